#pragma once

#include "CodeRecord.h"
#include "RecordFile.h"

#include <functional>

// Fills the record table from the data file, once, when the window is created. It reads at
// most one record more than the memo has lines: the line count is taken from the caller
// after the file is open and before the first read, so this code needs no widgets.
//
// Reading stops at the end of the file's whole records, after lineCount() + 1 records, or
// when the table is full. A full table with more of the file left is reported as an
// Exception: counts over a silently cut table would be wrong without a word. Failures of
// the file raise EInOutError; the file is closed on every stop, and slots filled before a
// failure stay filled.
void LoadRecords(TRecordTable& records, TRecordFile<TCodeRecord>& recordFile,
                 const std::function<int()>& lineCount);
