/*
 * Reads a file of fixed-size records by its Windows path. Assign only stores the name, Reset opens
 * the file at its start, and reading, Eof and Close need it open. The position is counted in bytes
 * here and compared with the file's current size, so growth or shrinkage during reading is
 * noticed. Every error goes through Fail or FailErrno, which close the file before they throw, so
 * reading can go on only after another Reset.
 */
#include "RecordFile.h"

#include "DriveMapping.h"
#include "Exceptions.h"
#include "OsError.h"
#include "PosixFile.h"

#include <algorithm>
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

TRecordFileBase::~TRecordFileBase() {
    CloseQuietly();
}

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
    // NotRegularFile is not an errno value, so it gets its code here, before FailErrno could see
    // it.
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
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        FailErrno(errno);
    const auto recordSize = static_cast<std::int64_t>(recordSize_);
    // Both sides are rounded down to whole records, so an incomplete record at the end does not
    // count. With 4-byte records and 10 bytes, the end is reached at position 8, since 8 / 4 and
    // 10 / 4 are both 2.
    return position_ / recordSize >= status.st_size / recordSize;
}

TRecordFileBase::BlockResult TRecordFileBase::ReadRecords(void* records, std::size_t count) {
    if (!IsOpen())
        Fail(FileNotOpen);
    auto* out = static_cast<char*>(records);
    const auto recordSize = static_cast<std::int64_t>(recordSize_);
    std::size_t done = 0;
    // Reads in batches as large as the file's current size allows. With 4-byte records, a 10-byte
    // file and count 5, whole is 2, so 8 bytes are read; batch equals whole, Eof holds, and the
    // result is 2 records with the end reached.
    while (done < count) {
        struct stat status {};
        if (::fstat(fd_, &status) != 0)
            FailErrno(errno);
        const std::int64_t whole = status.st_size / recordSize - position_ / recordSize;
        if (whole <= 0 || position_ % recordSize != 0) {
            // At or past the end: one record the slow way gives Read's own outcome.
            ReadRecord(out + done * recordSize_);
            // Reached only if ReadRecord got a full record, which means the file has grown since
            // fstat; otherwise it has thrown.
            ++done;
            if (Eof())
                return {done, true};
            continue;
        }
        const std::size_t batch = std::min(count - done, static_cast<std::size_t>(whole));
        const ReadResult result = ReadFully(fd_, out + done * recordSize_, batch * recordSize_);
        position_ += static_cast<std::int64_t>(result.bytes);
        done += result.bytes / recordSize_;
        if (result.error != 0)
            FailErrno(result.error);
        if (result.bytes % recordSize_ != 0)
            Fail(ReadBeyondEnd); // the file shrank inside a record
        // The records the file had are read (or it shrank on a record boundary): test the end.
        if ((result.bytes < batch * recordSize_ || batch == static_cast<std::size_t>(whole)) &&
            Eof())
            return {done, true};
    }
    return {done, Eof()};
}

void TRecordFileBase::Close() {
    if (!IsOpen())
        Fail(FileNotOpen);
    const int error = CloseFile(fd_);
    // Cleared before FailErrno, whose CloseQuietly would otherwise close the same number again, by
    // then perhaps another file's.
    fd_ = -1;
    if (error != 0)
        FailErrno(error);
}

// Used by the destructor and on the way to a throw, so a failure of close is dropped and cannot
// hide the first error. Calling it with no file open does nothing.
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
