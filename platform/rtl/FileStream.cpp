/*
 * Opens a file on drive C for reading and hands out its size and bytes. The constructor maps the
 * path, opens it and turns each failure into an EFOpenError, while later failures of Size and Read
 * become EInOutError. The object owns the descriptor until its destructor closes it.
 */
#include "FileStream.h"

#include "CodePage.h"
#include "DriveMapping.h"
#include "Exceptions.h"
#include "OsError.h"
#include "PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void FailOpen(const AnsiString& fileName, const UnicodeString& reason) {
    throw EFOpenError(u"Cannot open file \"" + AnsiToUnicode(fileName) + u"\". " + reason);
}

} // namespace

TFileStream::TFileStream(const AnsiString& fileName, std::uint16_t mode) {
    // The low two bits carry the access mode. fmShareDenyWrite (0x0020) lies outside the mask, so
    // it passes.
    if ((mode & 0x0003) != fmOpenRead)
        throw EInvalidOperation(u"TFileStream opens files for reading only");
    const auto path = MapDrivePath(fileName);
    if (!path)
        FailOpen(fileName, InOutErrorMessage(3));
    const OpenResult opened = OpenRegularFileForReading(*path);
    // Tested first because NotRegularFile is -1, not an errno value that SystemErrorText could
    // describe.
    if (opened.error == NotRegularFile)
        FailOpen(fileName, u"Not a regular file");
    if (opened.error != 0)
        FailOpen(fileName, SystemErrorText(opened.error));
    fd_ = opened.fd;
}

TFileStream::~TFileStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t TFileStream::Size() const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        throw EInOutError::FromErrno(errno);
    return status.st_size;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    const ReadResult result = ReadFully(fd_, buffer, count);
    if (result.error != 0)
        throw EInOutError::FromErrno(result.error);
    return result.bytes;
}
