// The program's command line, run as a user runs it: the real binary with no display
// (DISPLAY and WAYLAND_DISPLAY unset), its standard output, standard error and exit status.
#include "BoxWatcher.h"
#include "QtTestMain.h"
#include "StartupFixtures.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Ran {
    QString out;
    QString err;
    int status = -1;
};

// Runs codecount on the drive C of the test (CODECOUNT_DRIVE_C is set by TestDrive).
Ran RunCodecount(const QStringList& arguments, const QByteArray& codePage = {}) {
    static QTemporaryDir runtime; // a session's runtime folder, which Qt asks for
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    if (codePage.isEmpty())
        environment.remove("CODECOUNT_CODEPAGE");
    else
        environment.insert("CODECOUNT_CODEPAGE", codePage);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(CODECOUNT_BINARY, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    Ran ran;
    ran.out = QString::fromUtf8(process.readAllStandardOutput());
    ran.err = QString::fromUtf8(process.readAllStandardError());
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

QString Exactly(const QString& text) {
    return QRegularExpression::escape(text);
}

void ExpectMatch(const QString& actual, const QString& pattern) {
    const QRegularExpression expected(QRegularExpression::anchoredPattern(pattern),
                                      QRegularExpression::DotMatchesEverythingOption);
    if (!expected.match(actual).hasMatch())
        QFAIL(qPrintable(QString("got\n%1\nexpected to match\n%2").arg(actual, pattern)));
}

const std::string ThreeLines = "111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n111cccccccccc\r\n";
const QString TryHelp = "Try 'codecount --help' for more information.\n";

} // namespace

using Prepare = StartupFixture::Prepare;
Q_DECLARE_METATYPE(Prepare)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Prepare>("prepare"); // the data file
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("out"); // patterns, matched whole
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("status");

        const QString usage = "Usage: codecount \\[OPTION\\]\\.\\.\\.\n.*--count CODE.*--help.*"
                              "--version.*man codecount\n";
        const QString version = Exactly("codecount " CODECOUNT_VERSION "\n");
        auto file = [](std::string bytes) {
            return Prepare([bytes](const fs::path& at) { WriteBytes(at, bytes); });
        };
        auto sample = Prepare([](const fs::path& at) { fs::copy_file(CODECOUNT_SAMPLE, at); });
        const Prepare three = file(ThreeLines);
        const Prepare none;
        auto row = [](const char* name) { return &QTest::newRow(name); };

        *row("help") << QStringList{"--help"} << none << QByteArray() << usage << "" << 0;
        *row("-h") << QStringList{"-h"} << none << QByteArray() << usage << "" << 0;
        *row("help before anything else") << QStringList{"--count", "111", "--version", "--help"}
                                          << three << QByteArray() << usage << "" << 0;
        *row("version") << QStringList{"--version"} << none << QByteArray() << version << "" << 0;
        *row("-v") << QStringList{"-v"} << none << QByteArray() << version << "" << 0;
        *row("unknown short option")
            << QStringList{"-x", "foo"} << none << QByteArray() << ""
            << Exactly("codecount: unrecognized option '-x'\n" + TryHelp) << 2;
        *row("unknown long option")
            << QStringList{"--counts", "111"} << none << QByteArray() << ""
            << Exactly("codecount: unrecognized option '--counts'\n" + TryHelp) << 2;
        *row("--count without a code")
            << QStringList{"--count"} << none << QByteArray() << ""
            << Exactly("codecount: option '--count' requires a code\n" + TryHelp) << 2;
        *row("not an option") << QStringList{"test2.txt"} << none << QByteArray() << ""
                              << Exactly("codecount: unexpected argument 'test2.txt'\n" + TryHelp)
                              << 2;
        *row("a toolkit option without its value")
            << QStringList{"--count", "111", "-style"} << three << QByteArray() << ""
            << Exactly("codecount: option '-style' requires a value\n" + TryHelp) << 2;

        *row("counts on the sample file")
            << QStringList{"--count", "111", "--count", "444", "--count=111",
                           "--count", "",    "--count", "1111"}
            << sample << QByteArray() << "120\n1\n120\n1\n0\n"
            << "" << 0;
        *row("a code that looks like an option")
            << QStringList{"--count", "-11"} << file("-11aaaaaaaaaa\r\n") << QByteArray() << "1\n"
            << "" << 0;
        *row("Qt's options reach Qt")
            << QStringList{"-style", "nosuchstyle", "-reverse", "--count", "111"} << three
            << QByteArray() << "2\n"
            << "QApplication: invalid style override 'nosuchstyle' passed, ignoring it\\..*" << 0;
        *row("a count needs no display, whatever -platform says")
            << QStringList{"-platform", "xcb", "--count", "222"} << three << QByteArray() << "1\n"
            << "" << 0;
        // 가 is B0 A1 in code page 949 and EA B0 80 in UTF-8.
        *row("Hangul code, 949") << QStringList{"--count", "가1"}
                                 << file("\xB0\xA1"
                                         "1aaaaaaaaaa\r\n111aaaaaaaaaa\r\n")
                                 << QByteArray("949") << "1\n"
                                 << "" << 0;
        *row("Hangul code, 65001") << QStringList{"--count", "가"}
                                   << file("\xEA\xB0\x80"
                                           "aaaaaaaaaa\r\n111aaaaaaaaaa\r\n")
                                   << QByteArray("65001") << "1\n"
                                   << "" << 0;
        *row("Hangul code in another code page than the file's") << QStringList{"--count", "가"}
                                                                 << file("\xEA\xB0\x80"
                                                                         "aaaaaaaaaa\r\n")
                                                                 << QByteArray("949") << "0\n"
                                                                 << "" << 0;
        *row("unusable code page")
            << QStringList{"--count", "111"} << three << QByteArray("abc") << ""
            << "codecount: CODECOUNT_CODEPAGE=\"abc\": [^\n]*\n"
            << 1;

        // The window's start-up table: the same boxes, on standard error, and the same count.
        for (const StartupFixture& fixture : StartupFixtures()) {
            if (fixture.needsUnprivilegedUser && geteuid() == 0)
                continue;
            QString err;
            for (const QString& box : fixture.boxes)
                err += Exactly("codecount: " + box + "\n");
            *row(qPrintable(QString("start-up: ") + fixture.name))
                << QStringList{"--count", "111"} << fixture.prepare << QByteArray()
                << QString::number(fixture.count111) + "\n"
                << err << (fixture.boxes.isEmpty() ? 0 : 1);
        }
    }

    void answers() {
        QFETCH(QStringList, arguments);
        QFETCH(Prepare, prepare);
        QFETCH(QByteArray, codePage);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, status);

        TestDrive drive;
        if (prepare)
            prepare(drive.Folder() / "test2.txt");
        const Ran ran = RunCodecount(arguments, codePage);
        ExpectMatch(ran.err, err);
        ExpectMatch(ran.out, out);
        QCOMPARE(ran.status, status);
    }

    // Lines wider than the memo count once per row, for the record loader and for the count:
    // --count must see the same rows as the window does.
    void countsAsTheWindowDoes() {
        TestDrive drive;
        std::string text;
        for (int line = 0; line < 12; ++line) {
            text += line % 3 == 0 ? "111" : "222";
            for (int word = 0; word < 40 + line * 7; ++word)
                text += " word";
            text += "\r\n";
        }
        drive.Write("test2.txt", text);
        const QStringList codes{"", "111", "222", " wo", "ord"};

        BoxWatcher watcher;
        TForm1 form(nullptr);
        form.Create();
        QVERIFY(form.Memo1->Lines->Count() > 24); // the lines do wrap
        auto* edit = static_cast<QLineEdit*>(form.Edit1->Handle().widget.data());
        QStringList fromWindow;
        for (const QString& code : codes) {
            edit->setText(code);
            form.Button3->Click();
            QVERIFY(!watcher.boxes.isEmpty());
            fromWindow << watcher.boxes.takeLast().text.section(QChar(u'개'), 0, 0);
        }

        QStringList arguments;
        for (const QString& code : codes)
            arguments << "--count" << code;
        const Ran ran = RunCodecount(arguments);
        QCOMPARE(ran.err, QString());
        QCOMPARE(ran.status, 0);
        QCOMPARE(ran.out, fromWindow.join('\n') + '\n');
    }
};

CODECOUNT_QTEST_MAIN(CommandLineTest)
#include "CommandLine_test.moc"
