#pragma once

#include <string>
#include <vector>

// The program's command line, read before the toolkit starts so that --help, --version and
// mistakes are answered without a display. The toolkit's own options (Qt's -platform,
// -style, -reverse ...) are set apart for it, each with its value; everything else must be
// an option of the program's.
struct CommandLine {
    enum class Action { Window, Help, Version, Count, Error };
    Action action = Action::Window;
    std::vector<std::string> codes; // --count, in the order given
    // Passed on to Qt as given; a count leaves out -platform and -display, as it runs on
    // Qt's offscreen platform.
    std::vector<std::string> toolkitOptions;
    std::string error; // Action::Error: what was wrong, in English
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help, and of --version.
std::string UsageText();
std::string VersionText();
