#pragma once

#include <libintl.h>
#include <string>
#include <string_view>

// The command line's texts in the user's language, through gettext: LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG choose it as for every GNU program. The window's texts are not among
// them: the window is Korean by design.

// Sets the locale from the environment and finds the program's catalogues: beside an
// installed program in ../share/locale, or in the build tree's locale folder.
void StartMessages();

// A text of the command line, translated; xgettext collects the texts marked with it.
inline const char* Tr(const char* text) {
    return gettext(text);
}

// A translated text with its one "%s" replaced by value (a translation may move it, as
// printf's would, but never double it).
std::string Format(const char* text, std::string_view value);
