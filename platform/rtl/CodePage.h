#pragma once

#include "Strings.h"

#include <string>
#include <string_view>

// The ANSI code page of the program, and conversion between it and Unicode through glibc's
// iconv. The code page is a Windows code page number taken from CODECOUNT_CODEPAGE (949
// when unset); a value iconv cannot serve is refused, never quietly replaced by another.
// Conversions never fail: bytes that are not valid in the code page decode to U+FFFD, and
// characters the code page lacks encode to "?".
struct CodePage {
    int number = 0;
    std::string iconvName;
};

inline constexpr int DefaultCodePage = 949;

// The code page for a CODECOUNT_CODEPAGE value (nullptr or empty: the default). Throws
// Exception naming the value when it is not a number or not an 8-bit code page iconv has.
CodePage CodePageFromSetting(const char* setting);

// The code page the environment selects now.
const CodePage& ActiveCodePage();

UnicodeString AnsiToUnicode(std::string_view bytes, const CodePage& codePage = ActiveCodePage());
AnsiString UnicodeToAnsi(std::u16string_view text, const CodePage& codePage = ActiveCodePage());

UnicodeString Utf8ToUnicode(std::string_view utf8);
std::string UnicodeToUtf8(std::u16string_view text);
// For texts known to be ASCII, such as numbers.
UnicodeString AsciiToUnicode(std::string_view ascii);

// Decodes text in any charset iconv knows by name.
UnicodeString ConvertToUnicode(std::string_view bytes, const char* charset);
