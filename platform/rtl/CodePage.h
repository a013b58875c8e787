#pragma once

#include "Charset.h"
#include "Strings.h"

#include <string>
#include <string_view>

// The ANSI code page of the program, and conversion between it and Unicode through glibc's
// iconv (Charset.h). The code page is a Windows code page number taken from
// CODECOUNT_CODEPAGE (949 when unset); a value iconv cannot serve is refused, never quietly
// replaced by another.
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
