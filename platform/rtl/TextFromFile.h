#pragma once

#include "CodePage.h"
#include "Strings.h"

#include <string_view>

// The text a memo shows for the bytes of a text file: cut at the first NUL byte (the edit
// control takes a C string), decoded from the code page, and with every line break, CR LF
// or a lone CR or LF, turned into a single '\n', the separator of the toolkit's documents.
UnicodeString TextFromFileBytes(std::string_view bytes,
                                const CodePage& codePage = ActiveCodePage());

// Text with '\n' separators written back with CR LF, as the memo reports its text.
UnicodeString WithCrLf(std::u16string_view text);
