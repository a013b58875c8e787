/*
 * Translates errno values, either into the run-time library's codes or into the system's text in
 * the user's locale. InOutCodeForErrno answers 0 for values without a counterpart, on which
 * EInOutError::FromErrno falls back to the errno number.
 */
#include "OsError.h"

#include "Charset.h"

#include <cerrno>
#include <cstring>
#include <langinfo.h>

int InOutCodeForErrno(int error) {
    switch (error) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    default:
        return 0;
    }
}

UnicodeString SystemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns a pointer that may or may not be into the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    std::string_view view(text);
    // Strips in any order, so an ending such as ". " goes completely.
    while (!view.empty() &&
           (view.back() == ' ' || view.back() == '\r' || view.back() == '\n' || view.back() == '.'))
        view.remove_suffix(1);
    return DecodeCharset(view, nl_langinfo(CODESET));
}
