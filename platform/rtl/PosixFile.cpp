/*
 * Wraps open, read and close for the file classes and reports failures as values instead of
 * throwing. A successful open passes the descriptor to the caller, who must close it; on failure
 * nothing is left open.
 */
#include "PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OpenResult OpenRegularFileForReading(const std::filesystem::path& path) {
    int fd;
    // O_NONBLOCK keeps a FIFO with no writer from blocking the open; the type check below
    // then turns it away before anything is read.
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {-1, errno};
    struct stat status {};
    // The type is asked of the open descriptor, not of the path, so the file checked is the file
    // later read.
    if (::fstat(fd, &status) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return {-1, error};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return {-1, S_ISDIR(status.st_mode) ? EISDIR : NotRegularFile};
    }
    return {fd, 0};
}

ReadResult ReadFully(int fd, void* buffer, std::size_t count) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    // One read may return less than asked without being at the end; only a result of 0 ends the
    // file.
    while (done < count) {
        const ssize_t got = ::read(fd, bytes + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {done, errno};
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return {done, 0};
}

int CloseFile(int fd) {
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}
