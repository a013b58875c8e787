/*
 * Supplies the table of start-up cases: what to put at the data file's path, and the boxes, memo
 * text and table contents to expect from it. Each case carries a function that creates its file,
 * link, directory or device entry only when called with a path, so building the list touches no
 * disk. The helpers make such functions, MakeFixtures lists the cases, and StartupFixtures builds
 * the list once and shares it.
 */
#include "StartupFixtures.h"

#include "StdCtrls.h"
#include "TestDrive.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::literals;
namespace fs = std::filesystem;

namespace {

using Prepare = StartupFixture::Prepare;

// The bytes are captured by value, because the returned function runs long after this call has
// ended.
Prepare Bytes(std::string bytes) {
    return [bytes](const fs::path& at) { WriteBytes(at, bytes); };
}

// Extends an empty file to the given size without writing its content, so on a file system with
// sparse files even the 5 GiB case takes almost no space.
Prepare Sparse(std::uintmax_t size) {
    return [size](const fs::path& at) {
        WriteBytes(at, "");
        fs::resize_file(at, size);
    };
}

// Gives the byte values from `from` to 255 in order: 256 bytes from 0, 255 from 1. The counter is
// an int because a char could not reach the end value 256.
std::string AllBytes(int from) {
    std::string bytes;
    for (int b = from; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

const std::string ThreeLines = "111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n111cccccccccc\r\n";
const QString OpenError = "Cannot open file \"C:\\test2.txt\". ";
constexpr int Unchecked = StartupFixture::Unchecked;

// The two numbers closing a case are the file bytes that reach the table and the records counted
// for 111. A file of 32 bytes, for example, gives 30 and 1: two whole records, the second with
// code 222, and the last 2 bytes left out.
std::vector<StartupFixture> MakeFixtures() {
    const QStringList none;
    const QStringList readError{"Read beyond end of file."};
    // A file one byte over MemoCapacity is already refused. As with a failed open, the memo then
    // keeps its initial "Memo1" and no record is read.
    const QStringList capacity{"Text exceeds memo capacity."};
    auto opening = [](const char* reason) { return QStringList{OpenError + reason}; };
    // The memo turns a lone CR or LF into CR LF and stops at a NUL, while the table takes the
    // bytes as they are. So a file starting with a NUL has an empty memo but still fills one
    // record of 15 bytes.
    return {
        {"missing", [](const fs::path&) {}, false, opening("No such file or directory."), "Memo1",
         0, 0},
        {"empty", Bytes(""), false, readError, "", 0, 0},
        {"one byte", Bytes("1"), false, readError, "1", 1, 0},
        {"fourteen bytes", Bytes("111aaaaaaaaaa\r"), false, readError, "111aaaaaaaaaa\r\n", 14, 1},
        {"exactly one record", Bytes("111aaaaaaaaaa\r\n"), false, none, "111aaaaaaaaaa\r\n", 15, 1},
        {"a trailing partial record", Bytes(ThreeLines.substr(0, 32)), false, none,
         QString::fromLatin1(ThreeLines.substr(0, 32)), 30, 1},
        {"directory", [](const fs::path& at) { fs::create_directory(at); }, false,
         opening("Is a directory."), "Memo1", 0, 0},
        {"FIFO", [](const fs::path& at) { mkfifo(at.c_str(), 0600); }, false,
         opening("Not a regular file."), "Memo1", 0, 0},
        {"socket", [](const fs::path& at) { MakeSocket(at); }, false,
         opening("No such device or address."), "Memo1", 0, 0},
        {"character device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }, false,
         opening("Not a regular file."), "Memo1", 0, 0},
        {"dangling symlink", [](const fs::path& at) { fs::create_symlink("gone", at); }, false,
         opening("No such file or directory."), "Memo1", 0, 0},
        {"symlink loop", [](const fs::path& at) { fs::create_symlink(at, at); }, false,
         opening("Too many levels of symbolic links."), "Memo1", 0, 0},
        {"symlink to a good file",
         [](const fs::path& at) {
             WriteBytes(at.parent_path() / "real.txt", ThreeLines);
             // The relative target is resolved from the link's own folder, where real.txt was just
             // written.
             fs::create_symlink("real.txt", at);
         },
         false, none, QString::fromLatin1(ThreeLines), 45, 2},
        {"no read permission",
         [](const fs::path& at) {
             // The content has to be written while the file still has its normal permissions.
             // Permission bits do not stop root, so the refusal shows only for an ordinary user.
             WriteBytes(at, ThreeLines);
             fs::permissions(at, fs::perms::owner_write);
         },
         true, opening("Permission denied."), "Memo1", 0, 0},
        {"no write permission",
         [](const fs::path& at) {
             WriteBytes(at, ThreeLines);
             // Loading needs only read access, so this file must give the same result as a
             // writable one.
             fs::permissions(at, fs::perms::owner_read);
         },
         false, none, QString::fromLatin1(ThreeLines), 45, 2},
        {"over the memo capacity", Sparse(MemoCapacity + 1), false, capacity, "Memo1", 0, 0},
        {"sparse 5 GiB", Sparse(5ULL << 30), false, capacity, "Memo1", 0, 0},
        {"invalid CP949",
         Bytes("\x81\x20"
               "1aaaaaaaaaa\r\n"),
         false, none, "\uFFFD 1aaaaaaaaaa\r\n", 15, 0},
        {"a lone lead byte at the end", Bytes("111aaaaaaaaaa\r\n\xB0"), false, none,
         "111aaaaaaaaaa\r\n\uFFFD", 15, 1},
        {"every byte value from 0", Bytes(AllBytes(0)), false, none, "", 15, 0},
        {"every byte value from 1", Bytes(AllBytes(1)), false, none, QString(), Unchecked, 0},
        {"only CRs", Bytes("\r\r\r\r"), false, readError, "\r\n\r\n\r\n\r\n", 4, 0},
        {"only LFs", Bytes(std::string(20, '\n')), false, none, QString("\r\n").repeated(20), 15,
         0},
        {"NUL at the start", Bytes("\0"s + ThreeLines), false, none, "", 15, 0},
        {"NUL in the middle", Bytes(ThreeLines.substr(0, 20) + "\0"s + ThreeLines.substr(21)),
         false, none, "111aaaaaaaaaa\r\n222bb", 45, 2},
        {"NUL at the end", Bytes(ThreeLines + "\0"s), false, none, QString::fromLatin1(ThreeLines),
         45, 2},
    };
}

} // namespace

// The list is built on the first call and lives until the program ends, so references into it stay
// valid. Call it only once main is running: MakeFixtures uses this file's global strings, which
// must have been constructed.
const std::vector<StartupFixture>& StartupFixtures() {
    static const std::vector<StartupFixture> fixtures = MakeFixtures();
    return fixtures;
}

// Creates the file or replaces its content, and throws when it cannot be opened, so a test does
// not go on without its fixture.
void WriteBytes(const fs::path& at, const std::string& bytes) {
    FILE* file = std::fopen(at.c_str(), "wb");
    if (!file)
        throw fs::filesystem_error("cannot write the fixture", at,
                                   std::make_error_code(std::errc::io_error));
    // The length is passed explicitly, so NUL bytes inside the content are written like any
    // others.
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes the data, so callers can resize the file or change its permissions right
    // after this returns.
    std::fclose(file);
}
