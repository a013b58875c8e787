#include "CommandLine.h"

#include "Messages.h"

#include <algorithm>
#include <array>
#include <getopt.h>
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

// "-style" and "--style" both name "style".
std::string_view ToolkitName(std::string_view argument) {
    if (argument.size() < 2 || argument[0] != '-')
        return {};
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

// Whether getopt_long reads this argument as --count with its code in the next argument:
// "--count" or an abbreviation of it, none of which another option shares.
bool IsCountTakingNext(std::string_view argument) {
    if (!argument.starts_with("--") || argument.size() == 2 || argument.find('=') != argument.npos)
        return false;
    return std::string_view("count").starts_with(argument.substr(2));
}

CommandLine Failure(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = std::move(error);
    return line;
}

enum Option { Count = 256 };

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Qt's options come out first, each with its value (a count leaves out those that choose
    // a display: it needs none). The code after --count stays with it whatever it looks like,
    // and "--" ends the options for Qt as for getopt_long.
    std::vector<std::vector<std::string>> toolkit;
    std::vector<std::string> ours;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            ours.insert(ours.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.end());
            break;
        }
        if (IsCountTakingNext(argument)) {
            ours.push_back(argument);
            if (i + 1 < arguments.size())
                ours.push_back(arguments[++i]);
        } else if (const std::string_view name = ToolkitName(argument);
                   Contains(ToolkitOptionsWithValue, name)) {
            toolkit.push_back({argument});
            if (argument.find('=') == std::string::npos) {
                if (i + 1 == arguments.size())
                    return Failure(Format(Tr("option '%s' requires a value"), argument));
                toolkit.back().push_back(arguments[++i]);
            }
        } else if (Contains(ToolkitFlags, name) && argument.find('=') == std::string::npos) {
            toolkit.push_back({argument});
        } else {
            ours.push_back(argument);
        }
    }

    // getopt_long permutes what it is given, and tells a wrong option itself, naming the
    // program by its first argument.
    std::string program = "codecount";
    std::vector<char*> argv{program.data()};
    for (std::string& argument : ours)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    static const option longOptions[] = {
        {"count", required_argument, nullptr, Count},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    optind = 0; // a full new scan, as the first one
    opterr = 1;
    bool help = false;
    bool version = false;
    bool wrong = false;
    const int argc = static_cast<int>(argv.size()) - 1;
    for (int option; (option = getopt_long(argc, argv.data(), "hv", longOptions, nullptr)) != -1;) {
        switch (option) {
        case Count:
            line.codes.emplace_back(optarg);
            break;
        case 'h':
            help = true;
            break;
        case 'v':
            version = true;
            break;
        default:
            wrong = true;
            break;
        }
    }
    if (wrong)
        return Failure({});
    // As GNU programs do, --help wins over every other option and argument, then --version.
    if (help)
        line.action = CommandLine::Action::Help;
    else if (version)
        line.action = CommandLine::Action::Version;
    else if (optind < argc)
        return Failure(Format(Tr("unexpected argument '%s'"), argv[optind]));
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
    return Tr("Usage: codecount [OPTION]...\n"
              "Show the data file C:\\test2.txt in a window and count the records that carry a\n"
              "three-character code. With --count, print the counts without a window.\n"
              "\n"
              "      --count CODE  print how many records carry CODE, as the window's count box\n"
              "                    would, and exit; may be given more than once\n"
              "  -h, --help        show this help and exit\n"
              "  -v, --version     show the version and exit\n"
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
              "Full documentation: man codecount\n");
}

std::string VersionText() {
    return "codecount " CODECOUNT_VERSION "\n";
}

std::string TryHelpText() {
    return Tr("Try 'codecount --help' for more information.\n");
}
