#pragma once

#include <cstdint>
#include <filesystem>

// Faults put into read(2) on one file, for tests of what the program does when a disk fails
// or is slow in the middle of a read. Only a test binary linked with -Wl,--wrap=read (and
// --wrap=__read_chk) uses it: there every read of the program's own code comes through
// here, and reads of any other file go through untouched.
struct ReadFault {
    enum class Kind {
        IoErrorAt,   // reads deliver the file up to `offset`, then fail with EIO
        OneByte,     // every read delivers at most one byte
        Interrupted, // every read fails `interruptions` times with EINTR before it goes on
    };
    Kind kind = Kind::OneByte;
    std::int64_t offset = 0;
    int interruptions = 3;
    // Which pass over the file the fault is in: 0, every one; k, only the k-th. A pass starts
    // with a read at offset 0 (start-up reads the file twice: memo, then records).
    int pass = 0;
};

// Puts the fault into reads of the file at `path` while the object lives.
class ScopedReadFault {
public:
    ScopedReadFault(const std::filesystem::path& path, const ReadFault& fault);
    ~ScopedReadFault();
    ScopedReadFault(const ScopedReadFault&) = delete;
    ScopedReadFault& operator=(const ScopedReadFault&) = delete;

    // How many reads of the file the fault failed or cut short so far.
    static int Injected();
};
