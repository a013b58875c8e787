#pragma once

#include "Strings.h"

#include <cstdint>
#include <optional>
#include <string>

// Reads a whole file on drive C into memory, up to a capacity. A file whose size is already
// past the capacity is refused before a byte is read, and one that grows past it while it is
// read (or that reports no size, as files under /proc do) is refused once the read has gone
// one byte past the capacity, so no more than capacity + 1 bytes are ever held.
//
// Returns nullopt when refused; the caller words the refusal. Opening and reading fail as
// TFileStream does (EFOpenError, EInOutError).
std::optional<std::string> ReadWholeFile(const AnsiString& fileName, std::int64_t capacity);
