/*
 * Runs the record reader over real files that each test places on its own TestDrive, with records
 * of five chars so that contents can be compared as text. The usual order is Assign, Reset, reads
 * with Eof tests between them, then Close, and failures are compared as numbers through
 * ErrorCodeOf. The two permission tests do their file work inside RunUnprivileged and bring the
 * outcome back as an int. The last test uses single reads as the reference for block reads of the
 * same file.
 */
#include "Exceptions.h"
#include "RecordFile.h"
#include "TestDrive.h"

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Record = std::array<char, 5>;

// Turns a raised EInOutError into its code and a normal return into 0, so success and failure
// compare in one EXPECT_EQ. Any other exception passes through to the caller.
int ErrorCodeOf(auto&& operation) {
    try {
        operation();
    } catch (const EInOutError& e) {
        return e.ErrorCode();
    }
    return 0;
}

} // namespace

TEST(TRecordFile, ReadsWholeRecordsUntilTheEnd) {
    // Sizes around whole records: the end counts whole records only, so a tail shorter
    // than a record is never reached by the end test.
    const struct {
        const char* name;
        std::string bytes;
        int recordsBeforeEof;
    } cases[] = {
        {"two records", "aaaaabbbbb", 2},
        {"two and a tail", "aaaaabbbbbcc", 2},
        {"one record", "aaaaa", 1},
    };
    for (const auto& c : cases) {
        TestDrive drive;
        drive.Write("f.dat", c.bytes);
        TRecordFile<Record> file;
        file.Assign("C:\\f.dat");
        file.Reset();
        int read = 0;
        Record record{};
        // The first read comes before any end test, so each row needs at least one whole record.
        // With 12 bytes, 12 / 5 gives two whole records: Eof turns true after the second read and
        // "cc" is never asked for.
        do {
            file.Read(record);
            // Must come before the increment: `read` still counts the earlier records, so the
            // second record is compared with the five bytes from offset 5.
            EXPECT_EQ(std::string(record.data(), 5), c.bytes.substr(read * 5, 5)) << c.name;
            ++read;
        } while (!file.Eof());
        EXPECT_EQ(read, c.recordsBeforeEof) << c.name;
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(TRecordFile, AShortReadKeepsItsBytesAndFails) {
    TestDrive drive;
    drive.Write("f.dat", "xyz");
    TRecordFile<Record> file;
    file.Assign("C:\\f.dat");
    file.Reset();
    // Three bytes hold 3 / 5 = 0 whole records, so the end is reached at position 0 although bytes
    // remain.
    EXPECT_TRUE(file.Eof());
    // Distinct digits show which bytes the failed read touched: "xyz" replaces "123", and "45"
    // stays.
    Record record{'1', '2', '3', '4', '5'};
    EXPECT_EQ(ErrorCodeOf([&] { file.Read(record); }), 100);
    EXPECT_EQ(std::string(record.data(), 5), "xyz45");
    EXPECT_FALSE(file.IsOpen()) << "a failure closes the file";
}

TEST(TRecordFile, EndTestSeesTheFileGrow) {
    TestDrive drive;
    const auto path = drive.Write("f.dat", "aaaaa");
    TRecordFile<Record> file;
    file.Assign("C:\\f.dat");
    file.Reset();
    Record record{};
    file.Read(record);
    EXPECT_TRUE(file.Eof());
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the next Eof takes its size: two whole records against position 1.
    std::ofstream(path, std::ios::app | std::ios::binary) << "bbbbb";
    EXPECT_FALSE(file.Eof());
    file.Read(record);
    EXPECT_EQ(std::string(record.data(), 5), "bbbbb");
    file.Close();
}

TEST(TRecordFile, ReportsFailuresWithTheLibraryCodes) {
    TestDrive drive;
    fs::create_directory(drive.Folder() / "dir");
    drive.Write("file", "aaaaa");
    const struct {
        const char* name;
        const char* path;
        int code;
    } cases[] = {
        {"missing", "C:\\test2.txt", 2},
        {"missing folder", "C:\\nowhere\\test2.txt", 2},
        {"through a file", "C:\\file\\test2.txt", 3},
        {"other drive", "D:\\test2.txt", 3},
        {"climbing out", "C:\\..\\test2.txt", 3},
        {"directory", "C:\\dir", 5},
    };
    for (const auto& c : cases) {
        TRecordFile<Record> file;
        file.Assign(c.path);
        EXPECT_EQ(ErrorCodeOf([&] { file.Reset(); }), c.code) << c.name;
        EXPECT_FALSE(file.IsOpen()) << c.name;
    }
    // Without a name, Reset fails with 102; the file therefore stays closed, and both Read and
    // Close then fail with 103.
    TRecordFile<Record> unassigned;
    EXPECT_EQ(ErrorCodeOf([&] { unassigned.Reset(); }), 102);
    Record record{};
    EXPECT_EQ(ErrorCodeOf([&] { unassigned.Read(record); }), 103);
    EXPECT_EQ(ErrorCodeOf([&] { unassigned.Close(); }), 103);
}

TEST(TRecordFile, OpensForReadingOnly) {
    TestDrive drive;
    const auto path = drive.Write("test2.txt", "aaaaa");
    TRecordFile<Record> file;
    file.Assign("C:\\test2.txt");
    file.Reset();
    // Comparing with a list of one checks the number of entries as well as the mode.
    EXPECT_EQ(AccessModesOf(path), std::vector<int>{O_RDONLY});
    file.Close();
    EXPECT_TRUE(AccessModesOf(path).empty());
}

// Root ignores permissions, so the check runs in a child that has dropped to nobody.
TEST(TRecordFile, LoadsAFileTheUserMayNotWrite) {
    TestDrive drive;
    const auto path = drive.Write("test2.txt", "aaaaa");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Results of the lambda: 0 for the right record, 1 for any exception, 2 for a wrong first
    // byte, 4 when write access is granted anyway and the test has nothing to show.
    const int result = RunUnprivileged(drive.Folder(), [&] {
        if (access(path.c_str(), W_OK) == 0)
            return 4;
        try {
            TRecordFile<Record> file;
            file.Assign("C:\\test2.txt");
            file.Reset();
            Record record{};
            file.Read(record);
            file.Close();
            return record[0] == 'a' ? 0 : 2;
        } catch (...) {
            return 1;
        }
    });
    if (result == 4)
        GTEST_SKIP() << "this user can write every file, so read-only access cannot be shown";
    EXPECT_EQ(result, 0) << "1: open or read failed, 99: could not drop to nobody";
}

TEST(TRecordFile, AFileTheUserMayNotReadIsAccessDenied) {
    TestDrive drive;
    const auto path = drive.Write("test2.txt", "aaaaa");
    // Leaves no read bit for owner, group or others, so Reset itself has to fail.
    fs::permissions(path, fs::perms::owner_write);
    const int result = RunUnprivileged(drive.Folder(), [&] {
        if (access(path.c_str(), R_OK) == 0)
            return 4;
        TRecordFile<Record> file;
        file.Assign("C:\\test2.txt");
        return ErrorCodeOf([&] { file.Reset(); });
    });
    if (result == 4)
        GTEST_SKIP() << "this user can read every file";
    EXPECT_EQ(result, 5);
}

// A block read must end exactly where Read-then-Eof, one record at a time, would.
TEST(TRecordFile, BlockReadEndsWhereSingleReadsWould) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t count;
    } cases[] = {
        {"fewer records than asked", "aaaaabbbbbccccc", 10},
        {"as many as asked", "aaaaabbbbbccccc", 3},
        {"more than asked", "aaaaabbbbbccccc", 2},
        {"a trailing piece", "aaaaabbbbbcc", 10},
        {"only a short record", "abc", 10},
        {"empty", "", 10},
        {"one record", "aaaaa", 1},
        {"nothing asked", "aaaaa", 0},
    };
    for (const auto& c : cases) {
        TestDrive drive;
        drive.Write("f.dat", c.bytes);
        struct Outcome {
            std::vector<Record> records;
            std::size_t read = 0;
            bool atEnd = false;
            int error = 0;
        } single, block;
        // Twelve slots exceed the largest count of 10, and the dashes make untouched slots and
        // bytes comparable: "abc" must leave "abc--" in the first slot either way.
        single.records.assign(12, Record{'-', '-', '-', '-', '-'});
        block.records = single.records;

        TRecordFile<Record> file;
        file.Assign("C:\\f.dat");
        file.Reset();
        single.error = ErrorCodeOf([&] {
            for (; single.read < c.count;) {
                // The slot is counted before the read can fail, so a failing read is included in
                // `single.read`. A count of 0 skips the loop, leaving `atEnd` false without an Eof
                // test.
                file.Read(single.records[single.read++]);
                if ((single.atEnd = file.Eof()))
                    break;
            }
        });
        // A failed read has already closed the file, and a second Close would raise 103.
        if (file.IsOpen())
            file.Close();

        file.Reset();
        block.error = ErrorCodeOf([&] {
            const auto result = file.Read(block.records.data(), c.count);
            block.read = result.records;
            block.atEnd = result.atEnd;
        });
        if (block.error != 0)
            block.read = single.read; // a failure reports no count; compare the slots
        EXPECT_EQ(block.error, single.error) << c.name;
        EXPECT_EQ(block.read, single.read) << c.name;
        EXPECT_EQ(block.atEnd, single.atEnd) << c.name;
        EXPECT_TRUE(block.records == single.records) << c.name;
        EXPECT_EQ(file.IsOpen(), block.error == 0) << c.name;
    }
}
