#include "WholeFile.h"

#include "FileStream.h"

#include <algorithm>
#include <vector>

namespace {
// Large enough that a read costs little per byte, small enough to stay in the cache.
constexpr std::size_t BlockSize = 1 << 20;
// Read into place in pieces that stay in the cache, for a caller that looks at each as it
// arrives (ReadFileInto's onRead); the system calls still cost next to nothing.
constexpr std::size_t ReadSize = 2 << 20;
} // namespace

bool ReadFileInBlocks(const AnsiString& fileName, std::int64_t capacity,
                      const std::function<void(std::string_view block)>& onBlock) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    if (stream.Size() > capacity)
        return false;
    const auto limit = static_cast<std::uint64_t>(capacity);
    // The file may grow while it is read: go on until the end, or until one byte past the
    // capacity proves it too large.
    std::vector<char> block(BlockSize);
    std::uint64_t total = 0;
    while (total <= limit) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), limit + 1 - total));
        const std::size_t got = stream.Read(block.data(), wanted);
        if (got == 0)
            break;
        total += got;
        if (total > limit)
            return false;
        onBlock(std::string_view(block.data(), got));
    }
    return true;
}

std::optional<std::size_t> ReadFileInto(const AnsiString& fileName, std::int64_t capacity,
                                        const std::function<char*(std::size_t bytes)>& room,
                                        const std::function<void(std::size_t bytes)>& onRead) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const std::int64_t size = stream.Size();
    if (size > capacity)
        return std::nullopt;
    const auto limit = static_cast<std::uint64_t>(capacity);
    // Room for the size and one byte more, so that a file read to its end needs no second
    // call; one that grows (or reports no size) gets twice the room each time, up to one byte
    // past the capacity, which proves it too large.
    std::size_t held = static_cast<std::size_t>(std::max<std::int64_t>(size, 0)) + 1;
    char* data = room(held);
    std::size_t total = 0;
    for (;;) {
        if (total == held) {
            if (total > limit)
                return std::nullopt;
            held = static_cast<std::size_t>(std::min<std::uint64_t>(2 * held, limit + 1));
            data = room(held);
        }
        // Large reads straight into place: no block to copy from.
        const std::size_t got = stream.Read(data + total, std::min(held - total, ReadSize));
        if (got == 0)
            break;
        total += got;
        if (onRead && total <= limit)
            onRead(total);
    }
    if (total > limit)
        return std::nullopt;
    return total;
}

std::optional<std::string> ReadWholeFile(const AnsiString& fileName, std::int64_t capacity) {
    std::string bytes;
    if (!ReadFileInBlocks(fileName, capacity,
                          [&bytes](std::string_view block) { bytes.append(block); }))
        return std::nullopt;
    return bytes;
}
