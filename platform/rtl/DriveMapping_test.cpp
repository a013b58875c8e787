/*
 * Tests the mapping of Windows paths to Linux ones and the choice of the folder that stands for
 * drive C. The paths are only computed, never opened, so folders such as /drive need not exist.
 * The environment variables that matter are set through ScopedEnv objects, which have to stay
 * alive while the mapping is called.
 */
#include "DriveMapping.h"
#include "TestDrive.h"

#include <gtest/gtest.h>

TEST(MapDrivePath, MapsDriveCOntoItsFolder) {
    ScopedEnv drive("CODECOUNT_DRIVE_C", "/drive");
    // The row with the bytes B0 A1 needs this: they are one Hangul syllable in code page 949 only
    // if that page is active.
    ScopedEnv codePage("CODECOUNT_CODEPAGE", "949");
    const struct {
        const char* windowsPath;
        const char* linuxPath;
    } cases[] = {
        {"C:\\test2.txt", "/drive/test2.txt"},
        {"c:\\test2.txt", "/drive/test2.txt"},
        {"C:/test2.txt", "/drive/test2.txt"},
        {"C:\\dir\\sub\\file", "/drive/dir/sub/file"},
        {"C:\\dir\\\\file\\", "/drive/dir/file"},
        {"C:\\.\\dir\\.\\file", "/drive/dir/file"},
        {"C:\\...\\x", "/drive/.../x"},
        {"C:\\", "/drive"},
        // Names are in the ANSI code page; Linux names are UTF-8.
        {"C:\\\xB0\xA1.txt", "/drive/가.txt"},
    };
    for (const auto& c : cases) {
        const auto mapped = MapDrivePath(c.windowsPath);
        ASSERT_TRUE(mapped) << c.windowsPath;
        // Both sides are normalised, so a difference in spelling alone, such as a doubled slash,
        // does not fail a row.
        EXPECT_EQ(mapped->lexically_normal(), std::filesystem::path(c.linuxPath).lexically_normal())
            << c.windowsPath;
    }
}

TEST(MapDrivePath, RefusesPathsOutsideDriveC) {
    ScopedEnv drive("CODECOUNT_DRIVE_C", "/drive");
    // The length is given because the constructor would otherwise stop at the NUL and leave the
    // valid path "C:\a".
    const std::string withNul("C:\\a\0b", 6);
    const char* cases[] = {
        "",
        "test2.txt",
        "\\test2.txt",
        "/etc/passwd",
        "C:",
        "C:test2.txt",
        "D:\\test2.txt",
        "\\\\server\\share\\test2.txt",
        "C:\\..\\etc\\passwd",
        "C:\\dir\\..\\..\\x",
        "C:/dir/../x",
        "C:\\..",
    };
    for (const char* path : cases)
        EXPECT_FALSE(MapDrivePath(path)) << path;
    EXPECT_FALSE(MapDrivePath(withNul));
}

TEST(DriveCFolder, DefaultsAfterTheXdgRules) {
    const struct {
        const char* name;
        const char* drive;
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"setting wins", "/mnt/c", "/xdg", "/home/u", "/mnt/c"},
        {"empty setting ignored", "", "/xdg", "/home/u", "/xdg/codecount/drive_c"},
        {"XDG_DATA_HOME", nullptr, "/xdg", "/home/u", "/xdg/codecount/drive_c"},
        {"relative XDG ignored", nullptr, "rel", "/home/u",
         "/home/u/.local/share/codecount/drive_c"},
        {"HOME", nullptr, nullptr, "/home/u", "/home/u/.local/share/codecount/drive_c"},
    };
    for (const auto& c : cases) {
        // All three variables are controlled in every row, including those the row expects to
        // lose, so the settings of the user running the test cannot change the outcome.
        ScopedEnv drive("CODECOUNT_DRIVE_C", c.drive);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DriveCFolder(), std::filesystem::path(c.folder)) << c.name;
    }
}
