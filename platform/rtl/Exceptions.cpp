#include "Exceptions.h"

#include "Charset.h"
#include "OsError.h"

Exception::Exception(const UnicodeString& message)
    : std::runtime_error(UnicodeToUtf8(message)), message_(message) {}

UnicodeString InOutErrorMessage(int errorCode) {
    switch (errorCode) {
    case 2:
        return u"File not found";
    case 3:
        return u"Invalid filename";
    case 4:
        return u"Too many open files";
    case 5:
        return u"File access denied";
    case 100:
        return u"Read beyond end of file";
    case 101:
        return u"Disk full";
    case 106:
        return u"Invalid numeric input";
    default:
        return u"I/O error " + AsciiToUnicode(std::to_string(errorCode));
    }
}

EInOutError::EInOutError(int errorCode) : EInOutError(errorCode, InOutErrorMessage(errorCode)) {}

EInOutError::EInOutError(int errorCode, const UnicodeString& message)
    : Exception(message), errorCode_(errorCode) {}

EInOutError EInOutError::FromErrno(int error) {
    if (const int code = InOutCodeForErrno(error); code != 0)
        return EInOutError(code);
    // errno values such as EIO (5) share their number with a library code of another
    // meaning; spelling out "I/O error 5" keeps the message true to the cause.
    return EInOutError(error, u"I/O error " + AsciiToUnicode(std::to_string(error)));
}
