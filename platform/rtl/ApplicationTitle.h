#pragma once

#include <string>
#include <string_view>

// The title an application has when the program sets none: the executable's file name
// without its folder, cut at its first ".", and lower case after its first character.
std::string DefaultApplicationTitle(std::string_view executablePath);
