/*
 * Turns a Windows path on drive C into a path below one Linux folder. MapDrivePath checks the
 * prefix, then walks the rest name by name, appending each decoded name to the folder that
 * DriveCFolder picks from the environment. The environment is read again on every call, and the
 * mapped path is not looked up on disk, so it need not exist.
 */
#include "DriveMapping.h"

#include "CodePage.h"

#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

std::filesystem::path DriveCFolder() {
    if (const char* drive = std::getenv("CODECOUNT_DRIVE_C"); drive && *drive)
        return drive;
    std::filesystem::path dataHome;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        dataHome = xdg;
    else
        dataHome = HomeFolder() / ".local" / "share";
    return dataHome / "codecount" / "drive_c";
}

std::optional<std::filesystem::path> MapDrivePath(const AnsiString& windowsPath) {
    const std::string_view path = windowsPath;
    if (path.size() < 3 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':' ||
        !IsSeparator(path[2]))
        return std::nullopt;
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;

    std::filesystem::path mapped = DriveCFolder();
    std::size_t start = 3;
    // A trailing separator gives one last empty name, which is skipped: "C:\a\" yields "a" and
    // then "". After the last name, start is one past the size and the loop ends.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::string_view name = path.substr(start, end - start);
        // Refused even where it would stay inside the drive, as in "C:\dir\..\x".
        if (name == "..")
            return std::nullopt;
        if (!name.empty() && name != ".")
            mapped /= UnicodeToUtf8(AnsiToUnicode(name));
        start = end + 1;
    }
    return mapped;
}
