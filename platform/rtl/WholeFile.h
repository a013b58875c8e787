#pragma once

#include "Strings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Reads a whole file on drive C into memory, up to a capacity. A file whose size is already
// past the capacity is refused before a byte is read, and one that grows past it while it is
// read (or that reports no size, as files under /proc do) is refused once the read has gone
// one byte past the capacity, so no more than capacity + 1 bytes are ever held.
//
// Returns nullopt when refused; the caller words the refusal. Opening and reading fail as
// TFileStream does (EFOpenError, EInOutError).
std::optional<std::string> ReadWholeFile(const AnsiString& fileName, std::int64_t capacity);

// The same read with the same checks, handing the bytes on in blocks as they are read
// instead of holding them, for a caller that turns them into something else as it goes.
// Returns false when refused; blocks handed on before then are the caller's to drop.
bool ReadFileInBlocks(const AnsiString& fileName, std::int64_t capacity,
                      const std::function<void(std::string_view block)>& onBlock);

// The same read with the same checks, straight into memory the caller gives, for a caller
// that keeps the bytes: `room(bytes)` gives where at least `bytes` may be written, what was
// read before kept at its start (it may move). It is asked once for the file's size and
// again only if the file grows. After each read, `onRead(bytes)` (where given) is told how many
// bytes are in place so far, for a caller that looks at them while they are still in the
// cache. Returns how many bytes were read, or nullopt when refused.
std::optional<std::size_t> ReadFileInto(const AnsiString& fileName, std::int64_t capacity,
                                        const std::function<char*(std::size_t bytes)>& room,
                                        const std::function<void(std::size_t bytes)>& onRead = {});
