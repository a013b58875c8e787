/*
 * Tests TFileStream against real files, links, devices and sockets in a TestDrive folder. They
 * cover what may be opened, the exact message for what may not, and the access mode of the open
 * descriptor. The messages contain system error texts in English, so they depend on the locale.
 */
#include "Exceptions.h"
#include "FileStream.h"
#include "TestDrive.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(TFileStream, ReadsARegularFile) {
    TestDrive drive;
    drive.Write("test2.txt", "hello\r\nworld");
    TFileStream stream("C:\\test2.txt", fmOpenRead | fmShareDenyWrite);
    // 5 + 2 + 5 bytes: the CR and LF are both counted, as nothing translates line breaks.
    EXPECT_EQ(stream.Size(), 12);
    char buffer[32] = {};
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 12u);
    // The buffer was zeroed and is larger than the file, so the text is terminated even though
    // Read adds no NUL.
    EXPECT_EQ(std::string(buffer), "hello\r\nworld");
    // At the end of the file Read returns 0 and does not throw.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
}

TEST(TFileStream, FollowsASymlinkToARegularFile) {
    TestDrive drive;
    const auto target = drive.Write("real.txt", "abc");
    fs::create_symlink(target, drive.Folder() / "test2.txt");
    TFileStream stream("C:\\test2.txt", fmOpenRead);
    EXPECT_EQ(stream.Size(), 3);
}

// Each row prepares what stands at C:\test2.txt and the reason the open must give.
TEST(TFileStream, RefusesWhatIsNotARegularFileWithoutBlocking) {
    // The lambdas capture nothing, which lets them convert to plain function pointers. A directory
    // does open for reading on Linux, so its text comes from the later type check. A socket
    // already fails in open itself, hence the system's own wording in place of "Not a regular
    // file".
    const struct {
        const char* name;
        void (*prepare)(const fs::path& at);
        const char* message;
    } cases[] = {
        {"missing", [](const fs::path&) {}, "No such file or directory"},
        {"directory", [](const fs::path& at) { fs::create_directory(at); }, "Is a directory"},
        {"FIFO with no writer", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "Not a regular file"},
        {"character device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         "Not a regular file"},
        {"dangling symlink",
         [](const fs::path& at) { fs::create_symlink(at.string() + ".gone", at); },
         "No such file or directory"},
        {"symlink loop", [](const fs::path& at) { fs::create_symlink(at, at); },
         "Too many levels of symbolic links"},
        {"socket", [](const fs::path& at) { ASSERT_TRUE(MakeSocket(at)); },
         "No such device or address"},
    };
    for (const auto& c : cases) {
        // Each row gets a new drive, so the name test2.txt is free for the next kind of file.
        TestDrive drive;
        c.prepare(drive.Folder() / "test2.txt");
        try {
            TFileStream stream("C:\\test2.txt", fmOpenRead | fmShareDenyWrite);
            ADD_FAILURE() << c.name << " opened";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Cannot open file \"C:\\test2.txt\". ") + c.message)
                << c.name;
        }
    }
}

TEST(TFileStream, NamesThePathAsTheProgramGaveIt) {
    TestDrive drive;
    try {
        TFileStream stream("D:\\data.txt", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file \"D:\\data.txt\". Invalid filename");
    }
    // The mode is checked before the path, so C:\x need not exist.
    EXPECT_THROW(TFileStream("C:\\x", 0x0002), EInvalidOperation);
}

TEST(TFileStream, AFileTheUserMayNotReadFailsToOpen) {
    TestDrive drive;
    const auto path = drive.Write("test2.txt", "abc");
    // This replaces the whole mode, leaving write permission for the owner and no read permission
    // for anyone.
    fs::permissions(path, fs::perms::owner_write);
    // Root may read files whatever their mode, so the attempt runs as an unprivileged user. The
    // lambda reports its outcome as a number, decoded in the message of the last expectation.
    const int result = RunUnprivileged(drive.Folder(), [&] {
        // If the file is readable all the same, the open would prove nothing, so 4 makes the test
        // skip.
        if (access(path.c_str(), R_OK) == 0)
            return 4;
        try {
            TFileStream stream("C:\\test2.txt", fmOpenRead | fmShareDenyWrite);
        } catch (const EFOpenError& e) {
            return std::string(e.what()) == "Cannot open file \"C:\\test2.txt\". Permission denied"
                       ? 0
                       : 2;
        }
        return 1;
    });
    if (result == 4)
        GTEST_SKIP() << "this user can read every file";
    EXPECT_EQ(result, 0) << "1: opened, 2: another message, 99: could not drop to nobody";
}

TEST(TFileStream, OpensReadOnly) {
    TestDrive drive;
    const auto path = drive.Write("test2.txt", "abc");
    TFileStream stream("C:\\test2.txt", fmOpenRead | fmShareDenyWrite);
    // The stream must still be open here. One entry is expected: a second descriptor or a wider
    // access mode would fail the comparison.
    EXPECT_EQ(AccessModesOf(path), std::vector<int>{O_RDONLY});
}
