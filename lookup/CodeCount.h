#pragma once

#include "CodeRecord.h"
#include "Strings.h"

#include <string_view>

// The program's answer: how many of the slots 0 to lineCount (never past the last slot) carry
// exactly the code `text`, compared byte for byte: same length, same bytes, no trimming, no
// case folding, no conversion.
int CountCode(const TRecordTable& records, int lineCount, std::string_view text);

// The message that reports a count: its decimal digits followed at once by the Korean
// "items were found".
UnicodeString CountMessage(int count);
