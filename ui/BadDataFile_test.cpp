// Whatever stands at C:\test2.txt, start-up answers with a clear box or the sound result,
// never a crash, a hang or a full read of a huge file, and the window still opens.
#include "BoxWatcher.h"
#include "CodeCount.h"
#include "QtTestMain.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"
#include "private/MemoView.h"

#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::literals;
namespace fs = std::filesystem;

namespace {

using Prepare = std::function<void(const fs::path& dataFile)>;

Prepare Bytes(std::string bytes) {
    return [bytes](const fs::path& at) {
        FILE* file = std::fopen(at.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    };
}

Prepare Sparse(std::uintmax_t size) {
    return [size](const fs::path& at) {
        Bytes("")(at);
        fs::resize_file(at, size);
    };
}

std::string AllBytes(int from) {
    std::string bytes;
    for (int b = from; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

const std::string ThreeLines = "111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n111cccccccccc\r\n";
const QString OpenError = "Cannot open file \"C:\\test2.txt\". ";
constexpr int Unchecked = -1;

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

Q_DECLARE_METATYPE(Prepare)

class BadDataFileTest : public QObject {
    Q_OBJECT

private slots:
    void startUpCopes_data() {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<bool>("needsUnprivilegedUser");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("memo");    // as Unicode, CR LF between lines; null: unchecked
        QTest::addColumn<int>("filledBytes"); // the table holds the file's first bytes
        QTest::addColumn<int>("count111");

        const QStringList none;
        const QStringList readError{"Read beyond end of file."};
        const QStringList capacity{"Text exceeds memo capacity."};
        auto row = [](const char* name) { return &QTest::newRow(name); };

        *row("missing") << Prepare([](const fs::path&) {}) << false
                        << QStringList{OpenError + "No such file or directory."} << "Memo1" << 0
                        << 0;
        *row("empty") << Bytes("") << false << readError << "" << 0 << 0;
        *row("one byte") << Bytes("1") << false << readError << "1" << 1 << 0;
        *row("fourteen bytes") << Bytes("111aaaaaaaaaa\r") << false << readError
                               << "111aaaaaaaaaa\r\n"
                               << 14 << 1;
        *row("exactly one record")
            << Bytes("111aaaaaaaaaa\r\n") << false << none << "111aaaaaaaaaa\r\n"
            << 15 << 1;
        *row("a trailing partial record")
            << Bytes(ThreeLines.substr(0, 32)) << false << none
            << QString::fromLatin1(ThreeLines.substr(0, 32)) << 30 << 1;
        *row("directory") << Prepare([](const fs::path& at) { fs::create_directory(at); }) << false
                          << QStringList{OpenError + "Is a directory."} << "Memo1" << 0 << 0;
        *row("FIFO") << Prepare([](const fs::path& at) { mkfifo(at.c_str(), 0600); }) << false
                     << QStringList{OpenError + "Not a regular file."} << "Memo1" << 0 << 0;
        *row("socket") << Prepare([](const fs::path& at) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            at.string().copy(address.sun_path, sizeof address.sun_path - 1);
            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            close(fd);
        }) << false << QStringList{OpenError + "No such device or address."}
                       << "Memo1" << 0 << 0;
        *row("character device") << Prepare([](const fs::path& at) {
            fs::create_symlink("/dev/zero", at);
        }) << false << QStringList{OpenError + "Not a regular file."}
                                 << "Memo1" << 0 << 0;
        *row("dangling symlink") << Prepare([](const fs::path& at) {
            fs::create_symlink("gone", at);
        }) << false << QStringList{OpenError + "No such file or directory."}
                                 << "Memo1" << 0 << 0;
        *row("symlink loop") << Prepare([](const fs::path& at) { fs::create_symlink(at, at); })
                             << false
                             << QStringList{OpenError + "Too many levels of symbolic links."}
                             << "Memo1" << 0 << 0;
        *row("symlink to a good file") << Prepare([](const fs::path& at) {
            Bytes(ThreeLines)(at.parent_path() / "real.txt");
            fs::create_symlink("real.txt", at);
        }) << false << none << QString::fromLatin1(ThreeLines)
                                       << 45 << 2;
        *row("no read permission") << Prepare([](const fs::path& at) {
            Bytes(ThreeLines)(at);
            fs::permissions(at, fs::perms::owner_write);
        }) << true << QStringList{OpenError + "Permission denied."}
                                   << "Memo1" << 0 << 0;
        *row("no write permission") << Prepare([](const fs::path& at) {
            Bytes(ThreeLines)(at);
            fs::permissions(at, fs::perms::owner_read);
        }) << false << none << QString::fromLatin1(ThreeLines)
                                    << 45 << 2;
        *row("over the memo capacity")
            << Sparse(MemoCapacity + 1) << false << capacity << "Memo1" << 0 << 0;
        *row("sparse 5 GiB") << Sparse(5ULL << 30) << false << capacity << "Memo1" << 0 << 0;
        *row("invalid CP949") << Bytes("\x81\x20"
                                       "1aaaaaaaaaa\r\n")
                              << false << none << "\uFFFD 1aaaaaaaaaa\r\n"
                              << 15 << 0;
        *row("a lone lead byte at the end") << Bytes("111aaaaaaaaaa\r\n\xB0") << false << none
                                            << "111aaaaaaaaaa\r\n\uFFFD" << 15 << 1;
        *row("every byte value from 0") << Bytes(AllBytes(0)) << false << none << "" << 15 << 0;
        *row("every byte value from 1")
            << Bytes(AllBytes(1)) << false << none << QString() << Unchecked << 0;
        *row("only CRs") << Bytes("\r\r\r\r") << false << readError << "\r\n\r\n\r\n\r\n" << 4 << 0;
        *row("only LFs") << Bytes(std::string(20, '\n')) << false << none
                         << QString("\r\n").repeated(20) << 15 << 0;
        *row("NUL at the start") << Bytes("\0"s + ThreeLines) << false << none << "" << 15 << 0;
        *row("NUL in the middle") << Bytes(ThreeLines.substr(0, 20) + "\0"s + ThreeLines.substr(21))
                                  << false << none << "111aaaaaaaaaa\r\n222bb" << 45 << 2;
        *row("NUL at the end") << Bytes(ThreeLines + "\0"s) << false << none
                               << QString::fromLatin1(ThreeLines) << 45 << 2;
    }

    void startUpCopes() {
        QFETCH(Prepare, prepare);
        QFETCH(bool, needsUnprivilegedUser);
        QFETCH(QStringList, boxes);
        QFETCH(QString, memo);
        QFETCH(int, filledBytes);
        QFETCH(int, count111);
        if (needsUnprivilegedUser && geteuid() == 0)
            QSKIP("root reads every file; TFileStream's permission check is shown by rtl_test's "
                  "unprivileged child instead");

        TestDrive drive;
        const fs::path dataFile = drive.Folder() / "test2.txt";
        prepare(dataFile);
        std::string fileBytes;
        if (filledBytes > 0) {
            FILE* file = std::fopen(dataFile.c_str(), "rb");
            fileBytes.resize(static_cast<std::size_t>(filledBytes));
            QCOMPARE(std::fread(fileBytes.data(), 1, fileBytes.size(), file), fileBytes.size());
            std::fclose(file);
        }

        const long rssBefore = PeakRssKiB();
        BoxWatcher watcher;
        auto form = std::make_unique<TForm1>(nullptr);
        form->Create();
        QCOMPARE(watcher.Texts(), boxes);
        // Nothing close to the file's size was read into memory.
        QVERIFY(PeakRssKiB() - rssBefore < 64 * 1024);

        // The memo's own text, before any conversion back to the code page.
        if (!memo.isNull())
            QCOMPARE(static_cast<MemoView*>(form->Memo1->Handle().widget.data())->PlainText(),
                     QString(memo).replace("\r\n", "\n"));
        if (filledBytes != Unchecked) {
            std::string expected(sizeof(TRecordTable), '\0');
            expected.replace(0, fileBytes.size(), fileBytes);
            QVERIFY(std::string(reinterpret_cast<const char*>(form->Records.data()),
                                sizeof(TRecordTable)) == expected);
        }
        QVERIFY(!form->RecordFile.IsOpen());
        QCOMPARE(CountCode(form->Records, form->Memo1->Lines->Count(), "111"), count111);

        form->Show();
        QVERIFY(form->Visible());
    }
};

CODECOUNT_QTEST_MAIN(BadDataFileTest)
#include "BadDataFile_test.moc"
