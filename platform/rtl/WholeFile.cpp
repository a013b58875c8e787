#include "WholeFile.h"

#include "FileStream.h"

#include <algorithm>

std::optional<std::string> ReadWholeFile(const AnsiString& fileName, std::int64_t capacity) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const std::int64_t size = stream.Size();
    if (size > capacity)
        return std::nullopt;
    const auto limit = static_cast<std::size_t>(capacity);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    // The file may have grown since its size was taken: go on until the end, or until one
    // byte past the capacity proves it too large.
    char more[4096];
    while (bytes.size() <= limit) {
        const std::size_t wanted = std::min(sizeof more, limit + 1 - bytes.size());
        const std::size_t got = stream.Read(more, wanted);
        if (got == 0)
            break;
        bytes.append(more, got);
    }
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}
