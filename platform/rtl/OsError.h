#pragma once

#include "Strings.h"

// The run-time library's I/O error code for an errno value, or 0 when the library has no
// code of that meaning.
int InOutCodeForErrno(int error);

// The system's text for errno, as the user's locale spells it, without the trailing spaces,
// line breaks and full stops that would clash with the sentence it is put into.
UnicodeString SystemErrorText(int error);
