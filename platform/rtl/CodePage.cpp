#include "CodePage.h"

#include "Exceptions.h"

#include <charconv>
#include <cstdlib>

using namespace std::literals;

namespace {

std::string IconvNameFor(int number) {
    switch (number) {
    case 65001:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 51949:
        return "EUC-KR";
    case 51932:
        return "EUC-JP";
    case 28603:
        return "ISO-8859-13";
    case 28605:
        return "ISO-8859-15";
    default:
        if (number >= 28591 && number <= 28599)
            return "ISO-8859-" + std::to_string(number - 28590);
        return "CP" + std::to_string(number);
    }
}

// Windows numbers these Unicode forms as code pages too; iconv has them under other names,
// but their characters are not the one- and two-byte ones the program's strings are made of.
const char* UnicodeFormOf(int number) {
    switch (number) {
    case 1200:
        return "UTF-16";
    case 1201:
        return "UTF-16, big-endian";
    case 12000:
        return "UTF-32";
    case 12001:
        return "UTF-32, big-endian";
    case 65000:
        return "UTF-7";
    default:
        return nullptr;
    }
}

constexpr std::string_view WhatIsTaken =
    "the program takes code pages whose characters are one or two bytes, with ASCII as single "
    "bytes (such as 949 or 1252), and 65001 (UTF-8)";

Exception Refusal(std::string_view setting, std::string_view why) {
    return Exception(u"CODECOUNT_CODEPAGE=\"" + Utf8ToUnicode(setting) + u"\": " +
                     AsciiToUnicode(why));
}

} // namespace

CodePage CodePageFromSetting(const char* setting) {
    const std::string_view text = setting ? setting : "";
    if (text.empty())
        return CodePage{DefaultCodePage, IconvNameFor(DefaultCodePage)};
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number <= 0)
        throw Refusal(text, "not a Windows code page number (such as 949, or 65001 for UTF-8)");
    if (const char* form = UnicodeFormOf(number))
        throw Refusal(text, "code page " + std::to_string(number) + " is " + form + ": " +
                                std::string(WhatIsTaken));
    CodePage codePage{number, IconvNameFor(number)};
    if (!CharsetConvertsBothWays(codePage.iconvName.c_str()))
        throw Refusal(text, "iconv on this system has no code page " + std::to_string(number));
    // The program relies on ASCII, and on CR, LF and NUL being single bytes of their own:
    // UTF-16 and EBCDIC code pages are not ANSI code pages.
    const std::u16string_view probe = u"\r\n0Az~";
    if (EncodeCharset(probe, codePage.iconvName.c_str()) != std::string_view("\r\n0Az~") ||
        DecodeCharset(std::string_view("\0", 1), codePage.iconvName.c_str()) != u"\0"sv)
        throw Refusal(text, "code page " + std::to_string(number) +
                                " is not an 8-bit code page: " + std::string(WhatIsTaken));
    return codePage;
}

const CodePage& ActiveCodePage() {
    // Read once per distinct value, so tests may switch it and the hot paths do not pay.
    static std::string cachedSetting;
    static CodePage cached;
    static bool valid = false;
    const char* setting = std::getenv("CODECOUNT_CODEPAGE");
    const std::string current = setting ? setting : "";
    if (!valid || current != cachedSetting) {
        cached = CodePageFromSetting(setting);
        cachedSetting = current;
        valid = true;
    }
    return cached;
}

UnicodeString AnsiToUnicode(std::string_view bytes, const CodePage& codePage) {
    return DecodeCharset(bytes, codePage.iconvName.c_str());
}

AnsiString UnicodeToAnsi(std::u16string_view text, const CodePage& codePage) {
    return EncodeCharset(text, codePage.iconvName.c_str());
}
