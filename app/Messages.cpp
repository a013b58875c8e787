#include "Messages.h"

#include <clocale>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* Domain = "codecount";

// The catalogues' folder, found from the program's own place so that an install under any
// prefix, and the build tree, find their own: PREFIX/bin/codecount reads
// PREFIX/share/locale, the build tree's binary the locale folder beside it. The Korean
// catalogue, the one the program ships, marks the folder.
fs::path CatalogueFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return CODECOUNT_LOCALEDIR;
    for (const fs::path& folder : {program.parent_path() / "locale",
                                   program.parent_path().parent_path() / "share" / "locale"}) {
        if (fs::is_regular_file(folder / "ko" / "LC_MESSAGES" / "codecount.mo", error))
            return folder;
    }
    return CODECOUNT_LOCALEDIR;
}

} // namespace

void StartMessages() {
    (void)std::setlocale(LC_ALL, "");
    (void)bindtextdomain(Domain, CatalogueFolder().c_str());
    (void)textdomain(Domain);
}

std::string Format(const char* text, std::string_view value) {
    std::string result = text;
    if (const std::size_t at = result.find("%s"); at != std::string::npos)
        result.replace(at, 2, value);
    return result;
}
