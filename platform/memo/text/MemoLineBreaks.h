#pragma once

#include <string_view>
#include <vector>

// Where the text's lines break: at '\n' and at U+2029, one break each.
namespace MemoLineBreaks {

inline bool IsBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\u2029';
}

// The lines of a text, as views into it.
inline std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsBreak(text[i])) {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace MemoLineBreaks
