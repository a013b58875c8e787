/*
 * Intercepts the program's reads and bends those of one chosen file. The wrappers pass calls to
 * FaultyRead, which compares the descriptor's file with the one recorded in the shared state,
 * works out the current pass and then fails, shortens or forwards the read. ScopedReadFault fills
 * that state and switches it off again. There is one state for the process, so one fault at a time
 * can be in force.
 */
#include "ReadFaults.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// The linker's --wrap fixes these names.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t __real_read(int fd, void* buffer, std::size_t count);
extern "C" ssize_t __real___read_chk(int fd, void* buffer, std::size_t count, std::size_t size);
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

struct State {
    bool active = false;
    ReadFault fault;
    dev_t device = 0;
    ino_t inode = 0;
    int passes = 0;
    int interrupted = 0; // EINTRs given for the read now being retried
    int injected = 0;
    int lastFd = -1;
    off_t lastOffset = -1;
};

State state;

// Compares device and inode, not names, so a descriptor matches however its file was opened, while
// a new file later put at the same path does not.
bool IsTarget(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && status.st_dev == state.device &&
           status.st_ino == state.inode;
}

ssize_t FaultyRead(int fd, void* buffer, std::size_t count) {
    if (!state.active || !IsTarget(fd))
        return __real_read(fd, buffer, count);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // A retried read at offset 0 is the same pass; so is the next read on the same descriptor.
    if (at == 0 && !(fd == state.lastFd && state.lastOffset == 0))
        ++state.passes;
    // Recorded before the pass check, so that reads in passes without the fault still help to tell
    // a retry from a new pass.
    state.lastFd = fd;
    state.lastOffset = at;
    const ReadFault& fault = state.fault;
    if (fault.pass != 0 && state.passes != fault.pass)
        return __real_read(fd, buffer, count);
    switch (fault.kind) {
    case ReadFault::Kind::IoErrorAt:
        // With offset 10, a read of 8 bytes at 4 is cut to 6 and counted; the next, at 10, fails
        // with EIO.
        if (at >= fault.offset) {
            ++state.injected;
            errno = EIO;
            return -1;
        }
        state.injected += count > static_cast<std::size_t>(fault.offset - at);
        return __real_read(fd, buffer,
                           std::min(count, static_cast<std::size_t>(fault.offset - at)));
    case ReadFault::Kind::OneByte:
        state.injected += count > 1;
        return __real_read(fd, buffer, std::min<std::size_t>(count, 1));
    case ReadFault::Kind::Interrupted:
        if (state.interrupted < fault.interruptions) {
            ++state.interrupted;
            ++state.injected;
            errno = EINTR;
            return -1;
        }
        // Starts the count afresh for the next read: with 3 interruptions, calls 1 to 3 fail, call
        // 4 reads, and call 5 fails again.
        state.interrupted = 0;
        return __real_read(fd, buffer, count);
    }
    return __real_read(fd, buffer, count);
}

} // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t count) {
    return FaultyRead(fd, buffer, count);
}

extern "C" ssize_t __wrap___read_chk(int fd, void* buffer, std::size_t count, std::size_t size) {
    if (count > size)
        return __real___read_chk(fd, buffer, count, size); // let glibc report the overflow
    return FaultyRead(fd, buffer, count);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

ScopedReadFault::ScopedReadFault(const std::filesystem::path& path, const ReadFault& fault) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return;
    state = State{};
    state.active = true;
    state.fault = fault;
    state.device = status.st_dev;
    state.inode = status.st_ino;
}

ScopedReadFault::~ScopedReadFault() {
    // The counters stay, so Injected still answers after the scope, until another fault resets
    // them.
    state.active = false;
}

int ScopedReadFault::Injected() {
    return state.injected;
}
