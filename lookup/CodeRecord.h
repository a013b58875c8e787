#pragma once

#include <array>
#include <cstring>
#include <string_view>

// One 15-byte record of the data file: a three-byte code, then twelve bytes the program does
// not interpret. When every line of the file has 13 characters and CR LF, record k is line
// k and its code is the line's first three characters.
inline constexpr std::size_t CodeLength = 3;

struct TCodeRecord {
    char Code[CodeLength];
    char Rest[12];
};
static_assert(sizeof(TCodeRecord) == 15, "records lie back to back in the file");
static_assert(alignof(TCodeRecord) == 1);

// The record table: slots 0 to 10000, all zero until the loader fills them.
inline constexpr int RecordSlots = 10001;
using TRecordTable = std::array<TCodeRecord, RecordSlots>;

// The bytes of the slot's code up to its first NUL, at most three.
inline std::string_view CodeText(const TCodeRecord& record) {
    const void* nul = std::memchr(record.Code, '\0', CodeLength);
    const auto length = nul ? static_cast<const char*>(nul) - record.Code : CodeLength;
    return std::string_view(record.Code, static_cast<std::size_t>(length));
}
