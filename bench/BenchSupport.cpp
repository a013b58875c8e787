/*
 * Gives a benchmark a temporary folder to stand for drive C, and builds the texts to put in it.
 * The constructor makes the folder and points CODECOUNT_DRIVE_C at it, WriteDataFile replaces
 * test2.txt there, and the destructor removes the folder with its contents. The text builders
 * depend on their size argument alone, so repeated runs measure the same bytes.
 */
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

BenchDrive::BenchDrive() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "codecount-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    setenv("CODECOUNT_DRIVE_C", folder_.c_str(), 1);
}

BenchDrive::~BenchDrive() {
    // With an error code a failed removal is not thrown; an exception leaving a destructor would
    // end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void BenchDrive::WriteDataFile(const std::string& bytes) const {
    std::ofstream out(folder_ / "test2.txt", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ShortLines(int n) {
    std::string text;
    text.reserve(static_cast<std::size_t>(n) * 15);
    // Thirteen digits, CR, LF and the closing null fill the 16 bytes exactly: 1234 gives
    // 2340000001234.
    char line[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%03d%010d\r\n", i % 1000, i);
        text += line;
    }
    return text;
}

std::string MixedText(std::size_t bytes) {
    std::string text;
    // The last line may run past the size asked for; the longest is 60 * 9 + 2 = 542 bytes, within
    // the spare 600.
    text.reserve(bytes + 600);
    for (int i = 0; text.size() < bytes; ++i) {
        if (i % 50 == 49) {
            for (int word = 0; word < 60; ++word)
                text += "wrapping ";
            text += "\r\n";
        } else {
            char line[16];
            std::snprintf(line, sizeof line, "%03d%010d\r\n", i % 1000, i);
            text += line;
        }
    }
    return text;
}

std::string KoreanMixedText(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 800);
    char line[32];
    for (int i = 0; text.size() < bytes; ++i) {
        if (i % 50 == 49) {
            for (int word = 0; word < 75; ++word)
                text += "wrapping ";
            text += "\r\n";
        } else if (i % 10 == 3) {
            // 가나다라 in code page 949, between digits.
            std::snprintf(line, sizeof line, "%03d\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3%04d\r\n",
                          i % 1000, i % 10000);
            text += line;
        } else {
            std::snprintf(line, sizeof line, "%03d%010d\r\n", i % 1000, i);
            text += line;
        }
    }
    return text;
}
