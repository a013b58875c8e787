#pragma once

#include "Strings.h"

#include <stdexcept>
#include <string>

// The exceptions of the run-time layer. Every failure the program can report is one of
// these, carrying the text the user is shown in the error box. They do not know about the
// box: the widget layer catches them where it calls a handler and shows them.
class Exception : public std::runtime_error {
public:
    explicit Exception(const UnicodeString& message);

    const UnicodeString& Message() const noexcept { return message_; }

private:
    UnicodeString message_;
};

// A failed file operation on a file of records. ErrorCode is the run-time library's code
// (2 file not found, 3 invalid filename, 5 access denied, 100 read beyond end of file, ...)
// or, for a system error without a counterpart, the errno value itself.
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode);
    // For a system error: maps errno onto the library's codes where one fits.
    static EInOutError FromErrno(int error);

    int ErrorCode() const noexcept { return errorCode_; }

private:
    EInOutError(int errorCode, const UnicodeString& message);
    int errorCode_;
};

// A file stream could not be opened.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// An operation the object cannot carry out in its state (a memo refusing a text, ...).
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// The library's text for an I/O error code: "File not found", ..., "I/O error 42".
UnicodeString InOutErrorMessage(int errorCode);
