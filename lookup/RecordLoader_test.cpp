/*
 * Runs LoadRecords on real files written to a TestDrive and compares the whole table, byte for
 * byte, with the part of the file that should have been loaded. Lines13 makes the input,
 * ExpectedTable the wanted bytes and TableBytes the actual ones. The line count callback doubles
 * as a probe: it runs between the open and the first read, so tests use it to look at the open
 * file, to throw, or to change the file on disk.
 */
#include "RecordLoader.h"

#include "Exceptions.h"
#include "TestDrive.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace std::literals;

namespace {

// n lines of 13 characters, each ended by CR LF: the file the records are meant for.
std::string Lines13(int n, bool finalBreak = true) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%03d%010d", i % 1000, i);
        text += line;
        if (finalBreak || i + 1 < n)
            text += "\r\n";
    }
    return text;
}

// What the loader leaves: the table's bytes are the file's first `filled` bytes, then zeros.
std::string TableBytes(const TRecordTable& table) {
    // The table is taken by reference, so sizeof gives the full 10001 * 15 = 150015 bytes, not the
    // size of a pointer.
    return std::string(reinterpret_cast<const char*>(table.data()), sizeof table);
}

std::string ExpectedTable(const std::string& file, std::size_t filled) {
    std::string bytes(sizeof(TRecordTable), '\0');
    // `filled` must not exceed the file's size: a shorter piece put in place of `filled` zeros
    // would shrink the result and no comparison could match.
    bytes.replace(0, filled, file.substr(0, filled));
    return bytes;
}

} // namespace

TEST(LoadRecords, FillsAtMostOneRecordMoreThanTheMemoHasLines) {
    constexpr int TableFull = -1;
    // The loader may take lineCount + 1 records. Three lines without the last break are 43 bytes:
    // two whole records, so 30 bytes are filled and the 13 left over are dropped without an error.
    // Only a file with no whole record at all gives error 100, and its short piece still lands in
    // the table. With 10001 lines the bound passes the table's end, and it then depends on whether
    // the file ends there too.
    const struct {
        const char* name;
        std::string file;
        int lineCount;
        int error; // 0, an I/O error code, or TableFull
        std::size_t filledBytes;
    } cases[] = {
        {"three lines of 13 with CR LF", Lines13(3), 3, 0, 45},
        {"no break after the last line", Lines13(3, false), 3, 0, 30},
        {"one line without a break", Lines13(1, false), 1, 100, 13},
        {"empty file", "", 0, 100, 0},
        {"seven bytes", "1234567", 1, 100, 7},
        {"fourteen bytes", "12345678901234", 1, 100, 14},
        {"exactly one record", "123456789012345", 1, 0, 15},
        {"a trailing partial record", Lines13(2) + "abc", 5, 0, 30},
        {"long lines: stops after n + 1 records", std::string(40, 'x') + "\r\n" +
                                                      std::string(40, 'y') + "\r\n", 2, 0, 45},
        {"short lines straddle the breaks", "11\r\n22\r\n33\r\n44\r\n55\r\n66\r\n77\r\n88\r\n", 8,
         0, 30},
        {"a NUL cut the memo short", "1\0"s + Lines13(4), 1, 0, 30},
        {"cleared memo reads one record", Lines13(3), 0, 0, 15},
        {"exactly 10001 records", Lines13(10001), 10001, 0, 10001 * 15},
        {"10002 records, bound 10000", Lines13(10002), 10000, 0, 10001 * 15},
        {"more records than the table holds", Lines13(10002), 10001, TableFull, 10001 * 15},
    };
    for (const auto& c : cases) {
        // Each case gets its own drive, table and file object, so bytes from an earlier case
        // cannot pass for loaded ones.
        TestDrive drive;
        drive.Write("test2.txt", c.file);
        auto records = std::make_unique<TRecordTable>();
        TRecordFile<TCodeRecord> recordFile;
        int error = 0;
        try {
            LoadRecords(*records, recordFile, [&] { return c.lineCount; });
        } catch (const EInOutError& e) {
            error = e.ErrorCode();
        } catch (const Exception& e) {
            // Reached only by an Exception that is not an EInOutError, since that handler comes
            // first; here it means the full table.
            error = TableFull;
            EXPECT_STREQ(e.what(), "The record table holds 10001 records; the rest of the file "
                                   "was not loaded");
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(recordFile.IsOpen()) << c.name;
        EXPECT_TRUE(TableBytes(*records) == ExpectedTable(c.file, c.filledBytes)) << c.name;
    }
}

TEST(LoadRecords, TakesTheLineCountOnceWithTheFileOpen) {
    TestDrive drive;
    drive.Write("test2.txt", Lines13(2));
    auto records = std::make_unique<TRecordTable>();
    TRecordFile<TCodeRecord> recordFile;
    int calls = 0;
    LoadRecords(*records, recordFile, [&] {
        ++calls;
        // The loader must open the file before it asks for the line count.
        EXPECT_TRUE(recordFile.IsOpen());
        return 2;
    });
    EXPECT_EQ(calls, 1);
}

TEST(LoadRecords, ClosesTheFileOnEveryFailure) {
    TestDrive drive;
    auto records = std::make_unique<TRecordTable>();
    TRecordFile<TCodeRecord> recordFile;
    bool asked = false;
    try {
        // The comma expression records the call and then returns 1 as the line count. The open
        // fails first, so `asked` must stay false.
        LoadRecords(*records, recordFile, [&] { return asked = true, 1; });
        FAIL() << "a missing file loaded";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 2);
        EXPECT_FALSE(asked) << "the line count is not needed when the open fails";
    }

    drive.Write("test2.txt", Lines13(2));
    // Now the file exists, so the open succeeds and the callback is what fails. Its return type is
    // spelled out because a body that only throws would be deduced as void, which does not fit the
    // loader's function type.
    EXPECT_THROW(LoadRecords(*records, recordFile, []() -> int { throw Exception(u"no lines"); }),
                 Exception);
    EXPECT_FALSE(recordFile.IsOpen());
}

// Another process may change the file while the loader has it open: the loader reads what
// is there, with checked results, and never reads past what it was asked for.
TEST(LoadRecords, CopesWithAFileChangingUnderIt) {
    // Each change runs inside the line count callback, when the file is already open but not yet
    // read. Cut to 20 bytes, it holds one record and a piece of five, so 15 bytes are expected.
    const struct {
        const char* name;
        void (*change)(const std::filesystem::path& file);
        int lineCount;
        int error;
        std::string expected; // the table's first bytes afterwards
    } cases[] = {
        {"shrinks to one record and a piece",
         [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 20); }, 3, 0,
         Lines13(3).substr(0, 15)},
        {"is emptied", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 0); }, 3,
         100, ""},
        {"grows",
         [](const std::filesystem::path& f) {
             std::ofstream(f, std::ios::app | std::ios::binary) << Lines13(5).substr(45);
         },
         5, 0, Lines13(5)},
        {"is replaced by another file",
         [](const std::filesystem::path& f) {
             // The rename gives the name to a new file, while the open handle still refers to the
             // old one; the old three records are expected.
             std::ofstream(f.string() + ".new", std::ios::binary) << "999zzzzzzzzzz\r\n";
             std::filesystem::rename(f.string() + ".new", f);
         },
         3, 0, Lines13(3)},
    };
    for (const auto& c : cases) {
        TestDrive drive;
        const auto path = drive.Write("test2.txt", Lines13(3));
        auto records = std::make_unique<TRecordTable>();
        TRecordFile<TCodeRecord> recordFile;
        int error = 0;
        try {
            LoadRecords(*records, recordFile, [&] {
                c.change(path);
                return c.lineCount;
            });
        } catch (const EInOutError& e) {
            error = e.ErrorCode();
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(recordFile.IsOpen()) << c.name;
        EXPECT_TRUE(TableBytes(*records) == ExpectedTable(c.expected, c.expected.size())) << c.name;
    }
}
