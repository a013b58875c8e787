#pragma once

#include <cstddef>
#include <cstdint>

// The floor of opening a text file: the fastest plain way to have its bytes in memory and its
// lines counted. The file is read with read(2) in blocks of 8 MiB into one anonymous mapping
// aligned to 2 MiB and advised MADV_HUGEPAGE before it is touched, and each block, while it is
// still in the cache, has its LF bytes counted in 32 byte-lanes (one byte counter a lane,
// summed into the total every 255 steps, before a counter could overflow), which is what a
// compiler's vectoriser makes of the loop. Single-threaded, as the program's open is.
struct OpenFloorResult {
    std::size_t bytes = 0;
    std::uint64_t lineFeeds = 0;
    bool ok = false;
};
OpenFloorResult OpenFloor(const char* path);

// The LF bytes of [data, data + size) counted as above.
std::uint64_t CountLineFeedsInLanes(const char* data, std::size_t size);
