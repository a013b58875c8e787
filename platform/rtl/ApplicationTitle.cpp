/*
 * Narrows a view of the path to the bare name, then copies it once to change its case.
 */
#include "ApplicationTitle.h"

#include <algorithm>

std::string DefaultApplicationTitle(std::string_view executablePath) {
    std::string_view name = executablePath;
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The folder is already gone, so its dots cannot cut the name; "/x/.hidden" leaves an empty
    // title.
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    std::string title(name);
    // Only ASCII letters change case: the bytes of other characters are left whole.
    if (title.size() > 1)
        std::transform(title.begin() + 1, title.end(), title.begin() + 1, [](unsigned char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        });
    return title;
}
