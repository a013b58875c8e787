#include "RecordFile.h"

#include "DriveMapping.h"
#include "Exceptions.h"
#include "OsError.h"
#include "PosixFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace {
// The library's codes for misuse of a file variable.
constexpr int FileNotAssigned = 102;
constexpr int FileNotOpen = 103;
constexpr int ReadBeyondEnd = 100;
constexpr int InvalidFilename = 3;
constexpr int AccessDenied = 5;
} // namespace

TRecordFileBase::~TRecordFileBase() { CloseQuietly(); }

void TRecordFileBase::Assign(const AnsiString& fileName) {
    CloseQuietly();
    fileName_ = fileName;
    assigned_ = true;
}

void TRecordFileBase::Reset() {
    if (!assigned_)
        Fail(FileNotAssigned);
    CloseQuietly();
    const auto path = MapDrivePath(fileName_);
    if (!path)
        Fail(InvalidFilename);
    const OpenResult opened = OpenRegularFileForReading(*path);
    if (opened.error == NotRegularFile)
        Fail(AccessDenied);
    if (opened.error != 0)
        FailErrno(opened.error);
    fd_ = opened.fd;
    position_ = 0;
}

void TRecordFileBase::ReadRecord(void* record) {
    if (!IsOpen())
        Fail(FileNotOpen);
    const ReadResult result = ReadFully(fd_, record, recordSize_);
    position_ += static_cast<std::int64_t>(result.bytes);
    if (result.error != 0)
        FailErrno(result.error);
    if (result.bytes < recordSize_)
        Fail(ReadBeyondEnd);
}

bool TRecordFileBase::Eof() {
    if (!IsOpen())
        Fail(FileNotOpen);
    struct stat status{};
    if (::fstat(fd_, &status) != 0)
        FailErrno(errno);
    const auto recordSize = static_cast<std::int64_t>(recordSize_);
    return position_ / recordSize >= status.st_size / recordSize;
}

void TRecordFileBase::Close() {
    if (!IsOpen())
        Fail(FileNotOpen);
    const int error = CloseFile(fd_);
    fd_ = -1;
    if (error != 0)
        FailErrno(error);
}

void TRecordFileBase::CloseQuietly() noexcept {
    if (IsOpen())
        CloseFile(fd_);
    fd_ = -1;
}

void TRecordFileBase::Fail(int errorCode) {
    CloseQuietly();
    throw EInOutError(errorCode);
}

void TRecordFileBase::FailErrno(int error) {
    CloseQuietly();
    throw EInOutError::FromErrno(error);
}
