// The program's command line, run as a user runs it: the real binary with no display
// (DISPLAY and WAYLAND_DISPLAY unset), its standard output, standard error and exit status.
#include "BoxWatcher.h"
#include "QtTestMain.h"
#include "StartupFixtures.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Ran {
    QString out;
    QString err;
    int status = -1;
};

// The language the command line is run in: English where the locale is not Korean, Korean
// where LANGUAGE and LANG ask for it.
enum class Language { English, Korean };

// How XDG_RUNTIME_DIR stands: unset (cron, ssh, a service), a folder Qt does not accept, or a
// session's own folder.
enum class Runtime { Unset, WrongPermissions, Proper };

struct Setting {
    Language language;
    Runtime runtime;
    const char* name;
};

const Setting Settings[] = {
    {Language::English, Runtime::Proper, "en"},
    {Language::English, Runtime::Unset, "en, runtime unset"},
    {Language::English, Runtime::WrongPermissions, "en, runtime 0777"},
    {Language::Korean, Runtime::Proper, "ko"},
    {Language::Korean, Runtime::Unset, "ko, runtime unset"},
    {Language::Korean, Runtime::WrongPermissions, "ko, runtime 0777"},
};

struct Place {
    QString runtime;   // a folder for XDG_RUNTIME_DIR, as the setting asks
    QString temporary; // TMPDIR, where a private runtime folder would go
};

// Runs codecount on the drive C of the test (CODECOUNT_DRIVE_C is set by TestDrive).
Ran RunCodecount(const QStringList& arguments, const QByteArray& codePage = {},
                 const Setting& setting = Settings[0], const Place& place = {}) {
    static QTemporaryDir proper; // a session's runtime folder: the user's own, mode 0700
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL",
                             "LC_MESSAGES", "XDG_RUNTIME_DIR"})
        environment.remove(name);
    environment.insert("LANG", setting.language == Language::Korean ? "ko_KR.UTF-8" : "C.UTF-8");
    if (setting.language == Language::Korean)
        environment.insert("LANGUAGE", "ko");
    if (setting.runtime == Runtime::Proper)
        environment.insert("XDG_RUNTIME_DIR", proper.path());
    else if (setting.runtime == Runtime::WrongPermissions)
        environment.insert("XDG_RUNTIME_DIR", place.runtime);
    if (!place.temporary.isEmpty())
        environment.insert("TMPDIR", place.temporary);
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

// What a run must give, in each language: patterns matched whole. Where a Korean pattern is
// null the run gives the English one in Korean too (counts, and texts the window shows as
// they are, such as the error box's).
struct Expected {
    QString out;
    QString err;
    int status;
    QString koreanOut;
    QString koreanErr;
};

// A wrong command line: the first line in English and in Korean, then the line that points to
// --help, exit status 2.
Expected Wrong(const QString& english, const QString& korean) {
    return {
        "",
        Exactly("codecount: " + english + "\n" + "Try 'codecount --help' for more information.\n"),
        2, "",
        Exactly("codecount: " + korean + "\n" +
                QString::fromUtf8("자세한 정보는 'codecount --help'를 입력하십시오.\n"))};
}

// An error box's text as a Korean locale gives it: the system's error messages (strerror) are
// the C library's, in the locale's language; the rest of the box stays as it is.
QString WithKoreanSystemErrors(QString box) {
    const locale_t english = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t korean = newlocale(LC_ALL_MASK, "ko_KR.UTF-8", nullptr);
    std::vector<std::pair<QString, QString>> messages;
    for (int error = 1; error < 200 && english && korean; ++error)
        messages.emplace_back(QString::fromUtf8(strerror_l(error, english)),
                              QString::fromUtf8(strerror_l(error, korean)));
    // The longest first, so that no message is taken for the start of a longer one.
    std::sort(messages.begin(), messages.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [inEnglish, inKorean] : messages) {
        if (box.contains(inEnglish)) {
            box.replace(inEnglish, inKorean);
            break;
        }
    }
    if (korean)
        freelocale(korean);
    if (english)
        freelocale(english);
    return box;
}

} // namespace

using Prepare = StartupFixture::Prepare;
Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(Expected)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The Korean rows need the locale itself, not only the catalogues: without it the C
        // library answers in English whatever LANGUAGE says. scripts/test makes it.
        QProcess locales;
        locales.start("locale", {"-a"});
        QVERIFY(locales.waitForFinished());
        QVERIFY2(QString::fromLocal8Bit(locales.readAllStandardOutput())
                     .contains(QRegularExpression("^ko_KR\\.utf-?8$",
                                                  QRegularExpression::MultilineOption |
                                                      QRegularExpression::CaseInsensitiveOption)),
                 "the ko_KR.UTF-8 locale is missing (localedef -i ko_KR -f UTF-8 ko_KR.UTF-8)");
    }

    void answers_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Prepare>("prepare"); // the data file
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<Expected>("expected");
        QTest::addColumn<int>("setting"); // index into Settings

        const QString usage = "Usage: codecount \\[OPTION\\]\\.\\.\\.\n.*--count CODE.*--help.*"
                              "--version.*man codecount\n";
        const QString koreanUsage =
            QString::fromUtf8("사용법: codecount \\[옵션\\]\\.\\.\\.\n.*--count "
                              "CODE.*--help.*--version.*man codecount\n");
        const Expected help{usage, "", 0, koreanUsage, ""};
        const QString versionText = Exactly("codecount " CODECOUNT_VERSION "\n");
        const Expected version{versionText, "", 0, {}, {}};
        auto counts = [](const QString& out) { return Expected{out, "", 0, {}, {}}; };
        auto file = [](std::string bytes) {
            return Prepare([bytes](const fs::path& at) { WriteBytes(at, bytes); });
        };
        auto sample = Prepare([](const fs::path& at) { fs::copy_file(CODECOUNT_SAMPLE, at); });
        const Prepare three = file(ThreeLines);
        const Prepare none;
        auto u = [](const char* text) { return QString::fromUtf8(text); };

        struct Case {
            const char* name;
            QStringList arguments;
            Prepare prepare;
            QByteArray codePage;
            Expected expected;
        };
        std::vector<Case> cases = {
            {"help", {"--help"}, none, {}, help},
            {"-h", {"-h"}, none, {}, help},
            {"help before anything else",
             {"--count", "111", "--version", "--help"},
             three,
             {},
             help},
            {"help before other arguments", {"--help", "extra"}, none, {}, help},
            {"help abbreviated", {"--he"}, none, {}, help},
            {"grouped short options, help first", {"-hv"}, none, {}, help},
            {"grouped short options, version first", {"-vh"}, none, {}, help},
            {"version", {"--version"}, none, {}, version},
            {"-v", {"-v"}, none, {}, version},
            {"version abbreviated", {"--vers"}, none, {}, version},
            {"version before other arguments",
             {"--version", "extra", "--count", "1"},
             none,
             {},
             version},
            {"unknown short option",
             {"-x", "foo"},
             none,
             {},
             Wrong("invalid option -- 'x'", u("부적절한 옵션 -- 'x'"))},
            {"unknown option in a group",
             {"-hx"},
             none,
             {},
             Wrong("invalid option -- 'x'", u("부적절한 옵션 -- 'x'"))},
            {"unknown long option",
             {"--counts", "111"},
             none,
             {},
             Wrong("unrecognized option '--counts'", u("인식할 수 없는 옵션 '--counts'"))},
            {"an option that takes no argument given one",
             {"--version=3"},
             none,
             {},
             Wrong("option '--version' doesn't allow an argument",
                   u("'--version' 옵션은 인수를 허용하지 않습니다"))},
            {"--count without a code",
             {"--count"},
             none,
             {},
             Wrong("option '--count' requires an argument",
                   u("'--count' 옵션은 인수가 필요합니다"))},
            {"not an option",
             {"test2.txt"},
             none,
             {},
             Wrong("unexpected argument 'test2.txt'", u("예상하지 못한 인수 'test2.txt'"))},
            {"-- ends the options",
             {"--", "--help"},
             none,
             {},
             Wrong("unexpected argument '--help'", u("예상하지 못한 인수 '--help'"))},
            {"-- ends Qt's options too",
             {"--count", "111", "--", "-reverse"},
             three,
             {},
             Wrong("unexpected argument '-reverse'", u("예상하지 못한 인수 '-reverse'"))},
            {"a toolkit option without its value",
             {"--count", "111", "-style"},
             three,
             {},
             Wrong("option '-style' requires a value", u("'-style' 옵션은 값이 필요합니다"))},

            {"counts on the sample file",
             {"--count", "111", "--count", "444", "--count=111", "--count", "", "--count", "1111"},
             sample,
             {},
             counts("120\n1\n120\n1\n0\n")},
            {"count abbreviated",
             {"--c", "111", "--cou=222", "--count", "111", "--"},
             three,
             {},
             counts("2\n1\n2\n")},
            {"a code that looks like an option",
             {"--count", "-11"},
             file("-11aaaaaaaaaa\r\n"),
             {},
             counts("1\n")},
            {"a code that looks like an option, abbreviated",
             {"--co", "--help"},
             three,
             {},
             counts("0\n")},
            {"a code that looks like Qt's option", {"--count", "-style"}, three, {}, counts("0\n")},
            {"Qt's options reach Qt",
             {"-style", "nosuchstyle", "-reverse", "--count", "111"},
             three,
             {},
             {"2\n",
              "QApplication: invalid style override 'nosuchstyle' passed, ignoring it\\..*",
              0,
              {},
              {}}},
            {"a count needs no display, whatever -platform says",
             {"-platform", "xcb", "--count", "222"},
             three,
             {},
             counts("1\n")},
            // 가 is B0 A1 in code page 949 and EA B0 80 in UTF-8.
            {"Hangul code, 949",
             {"--count", u("가1")},
             file("\xB0\xA1"
                  "1aaaaaaaaaa\r\n111aaaaaaaaaa\r\n"),
             "949",
             counts("1\n")},
            {"Hangul code, 65001",
             {"--count", u("가")},
             file("\xEA\xB0\x80"
                  "aaaaaaaaaa\r\n111aaaaaaaaaa\r\n"),
             "65001",
             counts("1\n")},
            {"Hangul code in another code page than the file's",
             {"--count", u("가")},
             file("\xEA\xB0\x80"
                  "aaaaaaaaaa\r\n"),
             "949",
             counts("0\n")},
            {"unusable code page",
             {"--count", "111"},
             three,
             "abc",
             {"", "codecount: CODECOUNT_CODEPAGE=\"abc\": [^\n]*\n", 1, {}, {}}},
            {"a code page of other than one- and two-byte characters",
             {"--count", "111"},
             three,
             "1200",
             {"",
              Exactly(
                  "codecount: CODECOUNT_CODEPAGE=\"1200\": code page 1200 is UTF-16: the program "
                  "takes code pages whose characters are one or two bytes, with ASCII as single "
                  "bytes (such as 949 or 1252), and 65001 (UTF-8)\n"),
              1,
              {},
              {}}},
        };

        // The window's start-up table: the same boxes, on standard error, and the same count.
        std::vector<std::string> names;
        names.reserve(StartupFixtures().size());
        for (const StartupFixture& fixture : StartupFixtures()) {
            if (fixture.needsUnprivilegedUser && geteuid() == 0)
                continue;
            QString err, koreanErr;
            for (const QString& box : fixture.boxes) {
                err += Exactly("codecount: " + box + "\n");
                koreanErr += Exactly("codecount: " + WithKoreanSystemErrors(box) + "\n");
            }
            names.push_back(std::string("start-up: ") + fixture.name);
            const QString count = QString::number(fixture.count111) + "\n";
            cases.push_back({names.back().c_str(),
                             {"--count", "111"},
                             fixture.prepare,
                             {},
                             {count, err, fixture.boxes.isEmpty() ? 0 : 1, {}, koreanErr}});
        }

        for (const Case& c : cases) {
            for (int setting = 0; setting < int(std::size(Settings)); ++setting)
                QTest::addRow("%s [%s]", c.name, Settings[setting].name)
                    << c.arguments << c.prepare << c.codePage << c.expected << setting;
        }
    }

    // Standard error holds only the program's own lines, whatever XDG_RUNTIME_DIR says, and
    // a private runtime folder made for a count is gone after it.
    void answers() {
        QFETCH(QStringList, arguments);
        QFETCH(Prepare, prepare);
        QFETCH(QByteArray, codePage);
        QFETCH(Expected, expected);
        QFETCH(int, setting);

        TestDrive drive;
        if (prepare)
            prepare(drive.Folder() / "test2.txt");
        QTemporaryDir wrong, temporary;
        QVERIFY(QFile::setPermissions(wrong.path(), QFileDevice::Permissions(0x7777)));
        const Ran ran =
            RunCodecount(arguments, codePage, Settings[setting], {wrong.path(), temporary.path()});
        const bool korean = Settings[setting].language == Language::Korean;
        ExpectMatch(ran.err,
                    korean && !expected.koreanErr.isNull() ? expected.koreanErr : expected.err);
        ExpectMatch(ran.out,
                    korean && !expected.koreanOut.isNull() ? expected.koreanOut : expected.out);
        QCOMPARE(ran.status, expected.status);
        QCOMPARE(QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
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
