#pragma once

#include <cstdint>
#include <string_view>

// What a stretch of a file's bytes holds that its lines are found by: its CR and LF bytes, the
// CR LF pairs among them, the UTF-8 paragraph separators (E2 80 A9) where asked, the bytes from
// 0x80 (none: the stretch is ASCII) and the NUL bytes. Each is counted inside the stretch
// alone: a pair or a separator it cuts is not counted. Counts of two stretches that no pair or
// separator crosses add up, and one of them taken from the counts of both leaves the other's.
struct MemoByteCounts {
    bool operator==(const MemoByteCounts&) const = default;
    MemoByteCounts& operator+=(const MemoByteCounts& other);
    MemoByteCounts& operator-=(const MemoByteCounts& other);
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;
    std::uint64_t pairs = 0;
    std::uint64_t separators = 0;
    std::uint64_t high = 0;
    std::uint64_t nuls = 0;
};

// Two ways to count them, with the same results: a vector of bytes at a time (as fast as the
// bytes arrive from the cache; what the compiler makes of the vector code for the CPU it runs
// on, chosen when the program starts), and a byte at a time, which any CPU runs and which the
// first is tested against.
namespace MemoByteScan {
using Counter = MemoByteCounts (*)(std::string_view bytes, bool separators);
MemoByteCounts Lanes(std::string_view bytes, bool separators);
MemoByteCounts Scalar(std::string_view bytes, bool separators);
} // namespace MemoByteScan
