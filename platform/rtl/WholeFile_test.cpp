#include "Exceptions.h"
#include "TestDrive.h"
#include "WholeFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets the length without writing data, so even the 5 GiB row is quick to prepare; the bytes read
// back as zeros. The inner scope closes the stream before the resize.
void SparseFile(const fs::path& path, std::uintmax_t size) {
    { std::ofstream create(path, std::ios::binary); }
    fs::resize_file(path, size);
}

} // namespace

// Each row puts something at C:\test2.txt and reads it with a capacity, into a string and
// into memory given by the caller.
TEST(ReadWholeFile, ReadsUpToTheCapacityAndRefusesMore) {
    const struct {
        const char* name;
        void (*prepare)(const fs::path& at);
        std::int64_t capacity;
        bool refused;
        std::optional<std::size_t> size; // of what is read, when known beforehand
    } cases[] = {
        {"small file", [](const fs::path& at) { std::ofstream(at) << "abc\r\n"; }, 10, false, 5},
        {"empty file", [](const fs::path& at) { std::ofstream{at}; }, 10, false, 0},
        {"exactly the capacity", [](const fs::path& at) { SparseFile(at, 4096 * 3); }, 4096 * 3,
         false, 4096 * 3},
        {"read in several pieces", [](const fs::path& at) { SparseFile(at, 5 << 20); }, 8 << 20,
         false, 5 << 20},
        {"one byte past the capacity", [](const fs::path& at) { SparseFile(at, 4097); }, 4096, true,
         0},
        {"far past the capacity, never read",
         [](const fs::path& at) { SparseFile(at, 5ULL << 30); }, 8 << 20, true, 0},
        // Files under /proc report a size of 0 and then deliver their text: they stand for a
        // file that grows after its size was taken.
        {"growing past the capacity",
         [](const fs::path& at) { fs::create_symlink("/proc/self/status", at); },
         64,
         true,
         {}},
        {"growing within the capacity",
         [](const fs::path& at) { fs::create_symlink("/proc/self/status", at); },
         1 << 20,
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDrive drive;
        c.prepare(drive.Folder() / "test2.txt");
        const auto bytes = ReadWholeFile("C:\\test2.txt", c.capacity);
        ASSERT_EQ(!bytes, c.refused);
        if (!bytes)
            continue;
        if (c.size)
            EXPECT_EQ(bytes->size(), *c.size);
        else
            EXPECT_EQ(bytes->substr(0, 5), "Name:");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("into given memory: ") + c.name);
        TestDrive drive;
        c.prepare(drive.Folder() / "test2.txt");
        std::string given;
        std::size_t asked = 0;
        // Told after each read how far the bytes are in place: ever further, never past the
        // capacity, the bytes so far already there (a sparse file reads as zeros).
        std::vector<std::size_t> told;
        const auto size = ReadFileInto(
            "C:\\test2.txt", c.capacity,
            [&](std::size_t bytes) {
                EXPECT_GT(bytes, given.size()) << "asked again for no more room";
                ++asked;
                given.resize(bytes, '~');
                return given.data();
            },
            [&](std::size_t bytes) {
                EXPECT_TRUE(told.empty() || bytes > told.back()) << bytes;
                EXPECT_LE(bytes, static_cast<std::size_t>(c.capacity));
                EXPECT_EQ(given.find('~'), bytes < given.size() ? bytes : std::string::npos);
                told.push_back(bytes);
            });
        ASSERT_EQ(!size, c.refused);
        if (size) {
            EXPECT_EQ(told.empty() ? 0 : told.back(), *size) << "the last read not told";
        }
        if (size && *size > (2 << 20)) {
            EXPECT_GT(told.size(), 1U) << "a big file told only once it was whole";
        }
        EXPECT_LE(given.size(), static_cast<std::size_t>(c.capacity) + 1);
        if (!size)
            continue;
        if (c.size) {
            EXPECT_EQ(*size, *c.size);
            EXPECT_EQ(asked, 1U) << "a file of a known size asked for room more than once";
            EXPECT_EQ(given.substr(0, *size), ReadWholeFile("C:\\test2.txt", c.capacity));
        } else {
            EXPECT_EQ(given.substr(0, 5), "Name:");
        }
    }
}

TEST(ReadWholeFile, FailsToOpenAsTheFileStreamDoes) {
    TestDrive drive;
    try {
        (void)ReadWholeFile("C:\\test2.txt", 10);
        FAIL() << "a missing file was read";
    } catch (const EFOpenError& error) {
        // The message carries the name as the caller gave it, drive letter included.
        EXPECT_STREQ(error.what(), "Cannot open file \"C:\\test2.txt\". No such file or directory");
    }
}
