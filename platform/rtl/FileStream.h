#pragma once

#include "Strings.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;

// A file opened for reading, by its Windows path on drive C. Only regular files open: a
// directory, FIFO, device or socket fails like a missing file, and the open never blocks,
// so a FIFO put in place of the data file cannot hang the program. Failures raise
// EFOpenError "Cannot open file "<path>". <reason>" with the path as the caller named it.
//
// Linux has no share modes: fmShareDenyWrite is accepted for the caller's intent, but other
// processes can still write to the file while it is open. Writing is not offered at all.
class TFileStream {
public:
    TFileStream(const AnsiString& fileName, std::uint16_t mode);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // The file's size now, so a caller can refuse a file too large before reading it.
    std::int64_t Size() const;
    // Reads up to count bytes; fewer only at the end of the file.
    std::size_t Read(void* buffer, std::size_t count);

private:
    int fd_ = -1;
};
