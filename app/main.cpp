#include "Application.h"
#include "Charset.h"
#include "CodePage.h"
#include "CommandLine.h"
#include "Messages.h"
#include "RuntimeFolder.h"
#include "StartupNotification.h"
#include "Unit1.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What would come up in the error box, on standard error instead.
void PrintError(const std::exception& error) {
    const std::string message = UnicodeToUtf8(ErrorBoxText(ExceptionMessage(error)));
    (void)std::fprintf(stderr, "codecount: %s\n", message.c_str());
}

// Standard output is checked once at the end, as GNU programs do: a full disk or a closed
// pipe is an error, not a silent loss of the counts.
int FlushStandardOutput(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const std::string error = std::strerror(errno);
        (void)std::fprintf(stderr, "codecount: %s\n", Format(Tr("write error: %s"), error).c_str());
        return 1;
    }
    return status;
}

int RunWindow(const CommandLine& line) {
    Application->Initialize(line.toolkitOptions);
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}

// Starts up exactly as the window does, on Qt's offscreen platform so that no display is
// needed: the memo is loaded and broken into rows at its own font and width, the records
// are loaded as far as those rows reach. Then each code is counted as the count box would.
int RunCounts(const CommandLine& line) {
    (void)setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const PrivateRuntimeFolder runtime;
    bool failed = false;
    Application->OnException = [&failed](const std::exception& error) {
        PrintError(error);
        failed = true;
    };
    Application->Initialize(line.toolkitOptions);
    Application->CreateForm(Form1);
    for (const std::string& code : line.codes) {
        // As the edit box's text is: Unicode (Qt reads the command line as UTF-8), then the
        // code page.
        const int count = Form1->CodeCount(UnicodeToAnsi(Utf8ToUnicode(code)));
        (void)std::printf("%d\n", count);
    }
    Application->Finalize();
    return failed ? 1 : 0;
}

int Run(int argc, char** argv) {
    StartMessages();
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case CommandLine::Action::Help:
        (void)std::fputs(UsageText().c_str(), stdout);
        return FlushStandardOutput(0);
    case CommandLine::Action::Version:
        (void)std::fputs(VersionText().c_str(), stdout);
        return FlushStandardOutput(0);
    case CommandLine::Action::Error:
        if (!line.error.empty())
            (void)std::fprintf(stderr, "codecount: %s\n", line.error.c_str());
        (void)std::fputs(TryHelpText().c_str(), stderr);
        return 2;
    case CommandLine::Action::Count:
    case CommandLine::Action::Window:
        break;
    }
    const bool counting = line.action == CommandLine::Action::Count;
    try {
        return FlushStandardOutput(counting ? RunCounts(line) : RunWindow(line));
    } catch (const std::exception& error) {
        // Only a fault of the program itself or an unusable setting ends up here: the
        // window's own failures are reported by the layer and the program goes on.
        PrintError(error);
        if (!counting)
            Application->ShowException(error);
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    const int status = Run(argc, argv);
    // A run that showed a window has had its launcher's startup notification ended by the
    // toolkit; any other (help, version, a mistake, the counts) ends it here, so that the
    // launcher does not show the program busy after it is gone.
    EndStartupNotification();
    return status;
}
