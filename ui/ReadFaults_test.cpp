// A disk that fails or is slow in the middle of a read, through the real start-up and
// through 로드: an I/O error reaches the error box as the platform's I/O error, the memo keeps
// its text, the table keeps what was read before the failure; one-byte reads and
// interrupted reads give exactly the result of whole reads, and nothing is reported for them.
#include "Application.h"
#include "BoxWatcher.h"
#include "CodeCount.h"
#include "MemoView.h"
#include "QtTestMain.h"
#include "ReadFaults.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

const std::string ThreeLines = "111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n111cccccccccc\r\n";
const std::string FourLines = ThreeLines + "333dddddddddd\r\n";

struct Outcome {
    QStringList boxes;
    QString memo;
    std::string table;
    int count111 = 0;
};

QString MemoTextOf(const TForm1& form) {
    return static_cast<MemoView*>(form.Memo1->Handle().widget.data())->Editor().PlainText();
}

std::string TableBytes(const TForm1& form) {
    return std::string(reinterpret_cast<const char*>(form.Records.data()), sizeof(TRecordTable));
}

// The table as the loader leaves it after reading the file's first `bytes` bytes.
std::string TableAfter(const std::string& file, std::size_t bytes) {
    std::string table(sizeof(TRecordTable), '\0');
    table.replace(0, bytes, file.substr(0, bytes));
    return table;
}

Outcome Observe(const TForm1& form, const QStringList& boxes) {
    return {boxes, MemoTextOf(form), TableBytes(form),
            CountCode(form.Records, form.Memo1->Lines->Count(), "111")};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

Q_DECLARE_METATYPE(ReadFault)
Q_DECLARE_METATYPE(std::optional<Outcome>)

class ReadFaultsTest : public QObject {
    Q_OBJECT

    using Kind = ReadFault::Kind;

private slots:
    void startUp_data() {
        QTest::addColumn<ReadFault>("fault");
        // Nothing: the same outcome as with whole reads.
        QTest::addColumn<std::optional<Outcome>>("expected");
        const QStringList ioError{"I/O error 5."};
        const QString memo = QString::fromLatin1(ThreeLines).replace("\r\n", "\n");
        QTest::newRow("memo read fails at its start")
            << ReadFault{Kind::IoErrorAt, 0, 0, 1}
            << std::optional(Outcome{ioError, "Memo1", TableAfter(ThreeLines, 0), 0});
        QTest::newRow("memo read fails after 20 bytes")
            << ReadFault{Kind::IoErrorAt, 20, 0, 1}
            << std::optional(Outcome{ioError, "Memo1", TableAfter(ThreeLines, 0), 0});
        // Records 0 and 1 are whole, and the 7 bytes of record 2 stay in slot 2: its code
        // "111" counts.
        QTest::newRow("record read fails inside record 2")
            << ReadFault{Kind::IoErrorAt, 37, 0, 2}
            << std::optional(Outcome{ioError, memo, TableAfter(ThreeLines, 37), 2});
        QTest::newRow("record read fails at its start")
            << ReadFault{Kind::IoErrorAt, 0, 0, 2}
            << std::optional(Outcome{ioError, memo, TableAfter(ThreeLines, 0), 0});
        QTest::newRow("one byte at a time, both reads")
            << ReadFault{Kind::OneByte, 0, 0, 0} << std::optional<Outcome>();
        QTest::newRow("interrupted reads, both reads")
            << ReadFault{Kind::Interrupted, 0, 5, 0} << std::optional<Outcome>();
    }
    void startUp() {
        QFETCH(ReadFault, fault);
        QFETCH(std::optional<Outcome>, expected);
        TestDrive drive;
        const fs::path file = drive.Write("test2.txt", ThreeLines);

        Outcome wholeReads;
        {
            BoxWatcher watcher;
            TForm1 form(nullptr);
            form.Create();
            wholeReads = Observe(form, watcher.Texts());
        }
        QVERIFY(wholeReads.boxes.isEmpty());

        BoxWatcher watcher;
        TForm1 form(nullptr);
        {
            ScopedReadFault faulty(file, fault);
            form.Create();
            QVERIFY2(ScopedReadFault::Injected() > 0, "the fault was put in");
        }
        const Outcome seen = Observe(form, watcher.Texts());
        const Outcome& want = expected ? *expected : wholeReads;
        QCOMPARE(seen.boxes, want.boxes);
        QCOMPARE(seen.memo, want.memo);
        QVERIFY(seen.table == want.table);
        QCOMPARE(seen.count111, want.count111);
        QVERIFY(!form.RecordFile.IsOpen());
        QVERIFY(ReadFile(file) == ThreeLines);
    }

    // 로드 after the file changed: a failed read leaves the memo as it was, a slow one loads
    // the new text; the table is never touched.
    void reload_data() {
        QTest::addColumn<ReadFault>("fault");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("loadsNewText");
        QTest::newRow("fails at the start")
            << ReadFault{Kind::IoErrorAt, 0, 0, 0} << QStringList{"I/O error 5."} << false;
        QTest::newRow("fails after 50 bytes")
            << ReadFault{Kind::IoErrorAt, 50, 0, 0} << QStringList{"I/O error 5."} << false;
        QTest::newRow("one byte at a time")
            << ReadFault{Kind::OneByte, 0, 0, 0} << QStringList{} << true;
        QTest::newRow("interrupted")
            << ReadFault{Kind::Interrupted, 0, 4, 0} << QStringList{} << true;
    }
    void reload() {
        QFETCH(ReadFault, fault);
        QFETCH(QStringList, boxes);
        QFETCH(bool, loadsNewText);
        TestDrive drive;
        const fs::path file = drive.Write("test2.txt", ThreeLines);
        TForm1 form(nullptr);
        form.Create();
        form.Show();
        const QString before = MemoTextOf(form);
        const std::string table = TableBytes(form);
        WriteFile(file, FourLines);

        BoxWatcher watcher;
        {
            ScopedReadFault faulty(file, fault);
            QTest::mouseClick(form.Button1->Handle().widget, Qt::LeftButton);
            QVERIFY2(ScopedReadFault::Injected() > 0, "the fault was put in");
        }
        QCOMPARE(watcher.Texts(), boxes);
        QCOMPARE(MemoTextOf(form),
                 loadsNewText ? QString::fromLatin1(FourLines).replace("\r\n", "\n") : before);
        QVERIFY(TableBytes(form) == table);
        QVERIFY(ReadFile(file) == FourLines);
    }
};

CODECOUNT_QTEST_MAIN(ReadFaultsTest)
#include "ReadFaults_test.moc"
