#include "CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Qt's own options (QGuiApplication's, QApplication's and the X11 platform's), with or
// without a value. Qt takes them with one dash or two, and a value either as the next
// argument or after "=".
constexpr std::array ToolkitOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",   "qmljsdebugger",
};
constexpr std::array ToolkitFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

template <typename Names> bool Contains(const Names& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// "-style" and "--style" both name "style"; a program option is never a toolkit one.
std::string_view ToolkitName(std::string_view argument) {
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

CommandLine Failure(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = std::move(error);
    return line;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Each toolkit option with its value, so that a count can leave out those that choose a
    // display: it needs none.
    std::vector<std::vector<std::string>> toolkit;
    bool help = false;
    bool version = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--version" || argument == "-v") {
            version = true;
        } else if (argument == "--count") {
            // The next argument is the code, whatever it looks like ("-1" is a code too).
            if (i + 1 == arguments.size())
                return Failure("option '--count' requires a code");
            line.codes.push_back(arguments[++i]);
        } else if (argument.starts_with("--count=")) {
            line.codes.push_back(argument.substr(8));
        } else if (const std::string_view name = ToolkitName(argument);
                   Contains(ToolkitOptionsWithValue, name)) {
            toolkit.push_back({argument});
            if (argument.find('=') == std::string::npos) {
                if (i + 1 == arguments.size())
                    return Failure("option '" + argument + "' requires a value");
                toolkit.back().push_back(arguments[++i]);
            }
        } else if (Contains(ToolkitFlags, name) && argument.find('=') == std::string::npos) {
            toolkit.push_back({argument});
        } else if (argument.starts_with('-') && argument != "-") {
            return Failure("unrecognized option '" + argument + "'");
        } else {
            return Failure("unexpected argument '" + argument + "'");
        }
    }
    // As GNU programs do, --help wins over everything else, then --version.
    if (help)
        line.action = CommandLine::Action::Help;
    else if (version)
        line.action = CommandLine::Action::Version;
    else if (!line.codes.empty())
        line.action = CommandLine::Action::Count;
    for (const std::vector<std::string>& option : toolkit) {
        const std::string_view name = ToolkitName(option.front());
        if (line.action == CommandLine::Action::Count && (name == "platform" || name == "display"))
            continue;
        line.toolkitOptions.insert(line.toolkitOptions.end(), option.begin(), option.end());
    }
    return line;
}

std::string UsageText() {
    return "Usage: codecount [OPTION]...\n"
           "Show the data file C:\\test2.txt in a window and count the records that carry a\n"
           "three-character code. With --count, print the counts without a window.\n"
           "\n"
           "  --count CODE   print how many records carry CODE, as the window's count box\n"
           "                 would, and exit; may be given more than once\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "\n"
           "Qt's own options, such as -platform, -style and -reverse, are passed to Qt.\n"
           "\n"
           "Drive C is the folder CODECOUNT_DRIVE_C (by default\n"
           "~/.local/share/codecount/drive_c); CODECOUNT_CODEPAGE is the code page of the\n"
           "data file and of the codes (by default 949, Korean).\n"
           "\n"
           "Exit status: 0 if all went well, 1 if start-up reported an error, 2 if the\n"
           "command line was wrong.\n"
           "\n"
           "Full documentation: man codecount\n";
}

std::string VersionText() {
    return "codecount " CODECOUNT_VERSION "\n";
}
