#pragma once

#include <cstddef>
#include <filesystem>

// The system calls the file classes share: opening read-only without blocking, and reading
// with interrupted calls retried. They report errno values and leave the choice of
// exception to their callers.

// Not an errno value: the path names something other than a regular file.
inline constexpr int NotRegularFile = -1;

struct OpenResult {
    int fd = -1;
    int error = 0;
};
OpenResult OpenRegularFileForReading(const std::filesystem::path& path);

struct ReadResult {
    std::size_t bytes = 0;
    int error = 0;
};
// Reads until count bytes or the end of the file.
ReadResult ReadFully(int fd, void* buffer, std::size_t count);

// Closes fd; returns errno on failure, 0 on success. EINTR counts as closed, as Linux
// releases the descriptor before it reports the interruption.
int CloseFile(int fd);
