#pragma once

#include <string>

// An 8-bit string in the ANSI code page; its length is counted in bytes.
using AnsiString = std::string;

// Text in Unicode, UTF-16 like the toolkit's own strings, so handing it over costs no
// conversion pass.
using UnicodeString = std::u16string;
