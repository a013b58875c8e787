#pragma once

#include <string>
#include <vector>

// The program's command line, read before the toolkit starts so that --help, --version and
// mistakes are answered without a display. The toolkit's own options (Qt's -platform,
// -style, -reverse ...) are set apart for it first, each with its value; the rest is read by
// glibc's getopt_long, so abbreviations, grouped short options and "--" work as in every GNU
// program, and a wrong option is told in glibc's own words (translated by glibc).
struct CommandLine {
    enum class Action { Window, Help, Version, Count, Error };
    Action action = Action::Window;
    std::vector<std::string> codes; // --count, in the order given
    // Passed on to Qt as given; a count leaves out -platform and -display, as it runs on
    // Qt's offscreen platform.
    std::vector<std::string> toolkitOptions;
    // Action::Error: what was wrong, in the user's language; empty when getopt_long has told
    // it on standard error already.
    std::string error;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The texts of --help, of --version, and the line that follows every error, in the user's
// language.
std::string UsageText();
std::string VersionText();
std::string TryHelpText();
