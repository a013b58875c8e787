// The memo's text preparation: cut at NUL, decode, normalise line breaks. The text never
// holds a CR or a NUL afterwards, and is never longer than its bytes.
#include "TextFromFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CodePage korean = CodePageFromSetting("949");
    static const CodePage utf8 = CodePageFromSetting("65001");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const CodePage* codePage : {&korean, &utf8}) {
        const UnicodeString text = TextFromFileBytes(bytes, *codePage);
        if (text.size() > bytes.size() || text.find(u'\r') != UnicodeString::npos ||
            text.find(u'\0') != UnicodeString::npos)
            std::abort();
        // The round trip back to bytes must not fail either.
        (void)UnicodeToAnsi(WithCrLf(text), *codePage);
    }
    return 0;
}
