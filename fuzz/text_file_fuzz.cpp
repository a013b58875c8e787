// The memo's reading and text preparation: the capped whole-file read, then cut at NUL,
// decode, normalise line breaks. The read returns the file's bytes exactly when they fit the
// capacity and refuses them otherwise; the text never holds a CR or a NUL afterwards, and is
// never longer than its bytes. Decoded in blocks as the memo reads, the text is exactly the
// whole decode. The first input byte sets the capacity and the block size.
#include "FuzzDrive.h"
#include "TextFromFile.h"
#include "WholeFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CodePage korean = CodePageFromSetting("949");
    static const CodePage utf8 = CodePageFromSetting("65001");
    if (size == 0)
        return 0;
    const std::int64_t capacity = data[0] * 8;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    WriteDataFile(file);
    const std::optional<std::string> read = ReadWholeFile("C:\\test2.txt", capacity);
    if (read.has_value() != (static_cast<std::int64_t>(file.size()) <= capacity) ||
        (read && *read != file))
        std::abort();
    for (const CodePage* codePage : {&korean, &utf8}) {
        const UnicodeString text = TextFromFileBytes(file, *codePage);
        if (text.size() > file.size() || text.find(u'\r') != UnicodeString::npos ||
            text.find(u'\0') != UnicodeString::npos)
            std::abort();
        // The round trip back to bytes must not fail either.
        (void)UnicodeToAnsi(WithCrLf(text), *codePage);
        UnicodeString joined;
        TextFileDecoder decoder(
            *codePage, [&joined](std::u16string_view piece) { joined += piece; }, data[0] % 5);
        const std::size_t block = 1 + data[0] % 13;
        for (std::size_t at = 0; at < file.size(); at += block)
            decoder.Feed(file.substr(at, block));
        decoder.Finish();
        if (joined != text)
            std::abort();
    }
    return 0;
}
