// Whatever stands at C:\test2.txt, start-up answers with a clear box or the sound result,
// never a crash, a hang or a full read of a huge file, and the window still opens.
#include "BoxWatcher.h"
#include "CodeCount.h"
#include "MemoView.h"
#include "QtTestMain.h"
#include "StartupFixtures.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <filesystem>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

using Prepare = StartupFixture::Prepare;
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
        for (const StartupFixture& fixture : StartupFixtures())
            QTest::newRow(fixture.name)
                << fixture.prepare << fixture.needsUnprivilegedUser << fixture.boxes << fixture.memo
                << fixture.filledBytes << fixture.count111;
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
            QCOMPARE(
                static_cast<MemoView*>(form->Memo1->Handle().widget.data())->Editor().PlainText(),
                QString(memo).replace("\r\n", "\n"));
        if (filledBytes != StartupFixture::Unchecked) {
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
