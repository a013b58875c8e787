#pragma once

#include "Strings.h"

#include <filesystem>
#include <optional>

// Maps the program's Windows paths onto Linux. Drive C is a folder: CODECOUNT_DRIVE_C, else
// $XDG_DATA_HOME/codecount/drive_c (XDG_DATA_HOME defaulting to ~/.local/share). Only
// absolute paths on drive C are served, and no path may leave the drive folder; there are
// no other drives, no UNC names and no current directory.

// The folder drive C stands for, as the environment says now.
std::filesystem::path DriveCFolder();

// The Linux path for "C:\dir\file" (backslash or slash as separator; the drive letter in
// either case; names decoded from the ANSI code page to the file system's UTF-8), or nothing
// when the path is relative, on another drive, or climbs out with "..": the library's
// "Invalid filename".
std::optional<std::filesystem::path> MapDrivePath(const AnsiString& windowsPath);
