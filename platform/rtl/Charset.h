#pragma once

#include "Strings.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

// Conversion between Unicode and any charset glibc's iconv knows by name. Conversions never
// fail: bytes that are not valid in the charset decode to U+FFFD, and characters the charset
// lacks encode to "?". An unknown charset decodes byte for byte and encodes every unit to
// "?". This unit knows nothing of the program's code page setting (CodePage.h builds on it).
UnicodeString DecodeCharset(std::string_view bytes, const char* charset);
// DecodeCharset for large inputs: the text is decoded into `scratch` (at least two units: a
// character may take two) and handed on from there
// in pieces, each as soon as the scratch is full. Nothing is allocated or cleared per piece;
// the pieces may be changed in place. The pieces joined are DecodeCharset of the bytes.
void DecodeCharsetInPieces(std::string_view bytes, const char* charset, std::span<char16_t> scratch,
                           const std::function<void(std::span<char16_t> piece)>& onPiece);
std::string EncodeCharset(std::u16string_view text, const char* charset);
// True when iconv converts both from and to the charset.
bool CharsetConvertsBothWays(const char* charset);

UnicodeString Utf8ToUnicode(std::string_view utf8);
std::string UnicodeToUtf8(std::u16string_view text);
// For texts known to be ASCII, such as numbers.
UnicodeString AsciiToUnicode(std::string_view ascii);
