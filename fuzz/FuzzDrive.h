/*
 * Writing the data file is enough to set up the drive: the first write also creates the temporary
 * folder and points CODECOUNT_DRIVE_C at it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

// One drive C folder for the whole fuzzing process, with test2.txt rewritten per input.
inline const std::filesystem::path& FuzzDriveFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "codecount-fuzz-XXXXXX").string();
        // mkdtemp fills in the X's in place, so pattern then holds the real path.
        if (!mkdtemp(pattern.data()))
            std::abort();
        setenv("CODECOUNT_DRIVE_C", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline void WriteDataFile(std::string_view bytes) {
    std::ofstream out(FuzzDriveFolder() / "test2.txt", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
