#pragma once

#include <cstdint>

// A stretch of the text, [start, end), in UTF-16 code units: of a row, a word, a line.
struct MemoRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
};
