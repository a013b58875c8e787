#include "TextFromFile.h"

#include <algorithm>

UnicodeString TextFromFileBytes(std::string_view bytes, const CodePage& codePage) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    UnicodeString text = AnsiToUnicode(bytes, codePage);
    // CR and LF decode to themselves in every code page the program accepts, so breaks are
    // normalised after decoding, in place: the result is never longer.
    auto out = text.begin();
    for (auto in = text.begin(); in != text.end(); ++in) {
        if (*in == u'\r') {
            *out++ = u'\n';
            if (in + 1 != text.end() && in[1] == u'\n')
                ++in;
        } else {
            *out++ = *in;
        }
    }
    text.erase(out, text.end());
    return text;
}

UnicodeString WithCrLf(std::u16string_view text) {
    UnicodeString result;
    result.reserve(text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')));
    for (const char16_t c : text) {
        if (c == u'\n')
            result += u'\r';
        result += c;
    }
    return result;
}
