#pragma once

#include "Strings.h"

#include <string>
#include <string_view>

// Conversion between Unicode and any charset glibc's iconv knows by name. Conversions never
// fail: bytes that are not valid in the charset decode to U+FFFD, and characters the charset
// lacks encode to "?". An unknown charset decodes byte for byte and encodes every unit to
// "?". This unit knows nothing of the program's code page setting (CodePage.h builds on it).
UnicodeString DecodeCharset(std::string_view bytes, const char* charset);
std::string EncodeCharset(std::u16string_view text, const char* charset);
// True when iconv converts both from and to the charset.
bool CharsetConvertsBothWays(const char* charset);

UnicodeString Utf8ToUnicode(std::string_view utf8);
std::string UnicodeToUtf8(std::u16string_view text);
// For texts known to be ASCII, such as numbers.
UnicodeString AsciiToUnicode(std::string_view ascii);
