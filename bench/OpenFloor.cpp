/*
 * Reads a whole file into anonymous memory and counts its line feeds block by block as the bytes
 * arrive. OpenFloor passes each read's bytes to CountLineFeedsInLanes and adds up the results, so
 * a short read changes only the block sizes, not the count.
 */
#include "OpenFloor.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::size_t Block = std::size_t{8} << 20;
constexpr std::size_t Lanes = 32;
} // namespace

std::uint64_t CountLineFeedsInLanes(const char* data, std::size_t size) {
    std::uint64_t total = 0;
    std::size_t at = 0;
    while (size - at >= Lanes) {
        unsigned char lanes[Lanes] = {};
        // For 10000 bytes, the first round takes 255 steps (8160 bytes), the second 57 (1824), and
        // the last 16 bytes go to the loop below.
        const std::size_t steps = std::min<std::size_t>((size - at) / Lanes, 255);
        for (std::size_t step = 0; step < steps; ++step, at += Lanes)
            for (std::size_t lane = 0; lane < Lanes; ++lane)
                lanes[lane] = static_cast<unsigned char>(lanes[lane] + (data[at + lane] == '\n'));
        for (const unsigned char lane : lanes)
            total += lane;
    }
    for (; at < size; ++at)
        total += data[at] == '\n';
    return total;
}

OpenFloorResult OpenFloor(const char* path) {
    OpenFloorResult result;
    const int fd = open(path, O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0)
        return result;
    const auto size = static_cast<std::size_t>(info.st_size);
    // Mapped a huge page larger, so that a 2 MiB-aligned stretch of the size fits in it.
    const std::size_t room = (size + HugePage - 1) / HugePage * HugePage + HugePage;
    // The extra huge page pays for rounding the address up: a 5 MiB file gets a room of 8 MiB
    // within 10 MiB mapped.
    void* mapped =
        mmap(nullptr, room + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return result;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    auto* data = reinterpret_cast<char*>((address + HugePage - 1) / HugePage * HugePage);
    madvise(data, room, MADV_HUGEPAGE);
    std::size_t got = 0;
    for (;;) {
        // The room exceeds the size by at least 2 MiB, so the read at the expected end still asks
        // for bytes, and 0 means end of file.
        const ssize_t n = read(fd, data + got, std::min(Block, room - got));
        if (n <= 0)
            break;
        result.lineFeeds += CountLineFeedsInLanes(data + got, static_cast<std::size_t>(n));
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    result.bytes = got;
    // A read error also ends the loop; this comparison catches it when bytes are missing, as it
    // does a file whose length changed since fstat.
    result.ok = got == size;
    return result;
}
