/*
 * Drives the program's window through its real widgets and checks the boxes it shows, the text in
 * its memo and the bytes in its record table. Start writes the data file, creates the form and
 * returns it with the start-up boxes; Count then types a code, clicks Button3 and returns the
 * boxes of that click alone. The table is filled once, at start-up, while the memo can later be
 * reloaded, cleared or typed into. A count walks the slots from 0 up to and including the memo's
 * current line count, so the expected numbers depend on both. Each test declares its TestDrive
 * before the form, so the drive outlives it.
 */
#include "Application.h"
#include "BoxWatcher.h"
#include "CodeCount.h"
#include "CodePage.h"
#include "MemoView.h"
#include "QtTestMain.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QAccessible>
#include <QFile>
#include <QInputMethodEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

using namespace std::literals;

namespace {

// The fixtures are written byte for byte; lines of 13 characters and CR LF are the records
// the program is made for, in code page 949 where they hold Hangul.
const std::string ThreeLines = "111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n111cccccccccc\r\n";

// Owns the form, so the window lives as long as this result does. The boxes are those of start-up
// only; later ones need a BoxWatcher of the test's own.
struct Started {
    std::unique_ptr<TForm1> form;
    QStringList boxes;
};

// Starts the window as the program does, on a drive holding `file` as test2.txt (nothing:
// no file), and collects the boxes start-up shows.
Started Start(const TestDrive& drive, const std::optional<std::string>& file) {
    // Without a value nothing is written, but nothing is removed either: a file the test put on
    // the drive beforehand stays and is loaded.
    if (file)
        drive.Write("test2.txt", *file);
    // The watcher has to exist before Create, because a failed load shows its box from inside that
    // call.
    BoxWatcher watcher;
    Started started{std::make_unique<TForm1>(nullptr), {}};
    started.form->Create();
    started.boxes = watcher.Texts();
    return started;
}

// Replaces the edit box's text with the code, clicks Button3 and returns the texts of the boxes
// that follow. An empty code just leaves the edit box empty.
QStringList Count(TForm1& form, const QString& code) {
    auto* edit = static_cast<QLineEdit*>(form.Edit1->Handle().widget.data());
    edit->selectAll();
    edit->del();
    // Key clicks can stand only for ASCII characters here, so a single character from 0x80 up
    // sends the whole code down the input method path.
    bool ascii = true;
    for (const QChar c : code)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(edit, code);
    } else {
        // Hangul arrives as an input method's committed text.
        QInputMethodEvent commit;
        commit.setCommitString(code);
        QCoreApplication::sendEvent(edit, &commit);
    }
    // Created after the typing, so that only boxes caused by the click are collected.
    BoxWatcher watcher;
    QTest::mouseClick(form.Button3->Handle().widget, Qt::LeftButton);
    return watcher.Texts();
}

// Builds the expected text with the same CountMessage the form uses, so the tests pin the number
// and not the wording.
QString Message(int count) {
    return ToQString(CountMessage(count));
}

// Copies raw slots, including their line breaks and NULs, for comparison with file bytes. The
// range must stay inside the table: first + count may not exceed RecordSlots.
std::string SlotBytes(const TForm1& form, int first, int count) {
    return std::string(reinterpret_cast<const char*>(&form.Records[first]),
                       static_cast<std::size_t>(count) * sizeof(TCodeRecord));
}

} // namespace

class Unit1Test : public QObject {
    Q_OBJECT

private slots:
    void windowIsBuiltAsDesigned() {
        TestDrive drive;
        auto started = Start(drive, ThreeLines);
        TForm1& form = *started.form;
        QCOMPARE(form.Caption(), u"Form1");
        QCOMPARE(form.Button1->Caption(), u"로드");
        QCOMPARE(form.Button2->Caption(), u"클리어");
        QCOMPARE(form.Button3->Caption(), u"클릭");
        QCOMPARE(form.Label1->Caption(), u"111이나 앞에있는 새자리를 에디트 박스에 쓴뒤 클릭하면 "
                                         u"메모컨퍼넌트에 카운트수와 정보를 나타냄");
        QCOMPARE(form.Edit1->Text(), "0");
        QCOMPARE(form.Memo1->ImeName, "Microsoft IME 2003");
        QCOMPARE(form.Edit1->ImeName, "Microsoft IME 2003");
        // The label is one line high, whatever the layout said.
        QVERIFY(form.Label1->Height() < 57);
        // Create builds the controls but does not show the window; a test that needs it on the
        // screen calls Show itself.
        QVERIFY(!form.Visible());
    }

    // What a screen reader finds: every control named usefully, with its role.
    void controlsAreNamedForAssistiveTechnology() {
        TestDrive drive;
        auto started = Start(drive, ThreeLines);
        TForm1& form = *started.form;
        const struct {
            TControl* control;
            QAccessible::Role role;
            QString name;
        } cases[] = {
            {form.Label1, QAccessible::StaticText, ToQString(form.Label1->Caption())},
            {form.Memo1, QAccessible::EditableText, "메모"},
            {form.Edit1, QAccessible::EditableText, "찾을 코드 (세 자리)"},
            {form.Button1, QAccessible::Button, "로드"},
            {form.Button2, QAccessible::Button, "클리어"},
            {form.Button3, QAccessible::Button, "클릭"},
        };
        // The names are compared with literal texts for the memo and the edit box, which have no
        // caption to take one from; the label is checked against its own caption.
        for (const auto& c : cases) {
            QAccessibleInterface* accessible =
                QAccessible::queryAccessibleInterface(c.control->Handle().widget);
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), c.role);
            QCOMPARE(accessible->text(QAccessible::Name), c.name);
        }
        QAccessibleInterface* memo =
            QAccessible::queryAccessibleInterface(form.Memo1->Handle().widget);
        QCOMPARE(memo->text(QAccessible::Description), QString("자료 파일 test2.txt의 내용"));
        QVERIFY(memo->textInterface());
        // The end offset is exclusive: 0 to 13 gives the first line's 13 characters without its
        // break.
        QCOMPARE(memo->textInterface()->text(0, 13), QString("111aaaaaaaaaa"));
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(form.Button3->Handle().widget);
        QVERIFY(button->actionInterface());
        QVERIFY(button->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));

        // Driven the way an accessibility robot does: set the edit box, press the button.
        QAccessible::queryAccessibleInterface(form.Edit1->Handle().widget)
            ->setText(QAccessible::Value, "222");
        // Text set through the accessibility interface must reach the control that Button3Click
        // reads, or the count below would still be for the initial "0".
        QCOMPARE(form.Edit1->Text(), "222");
        BoxWatcher watcher;
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press may take effect only after doAction has returned, so the result is polled for
        // instead of compared at once. Code 222 stands in one record, hence 1.
        QTRY_COMPARE(watcher.Texts(), QStringList{Message(1)});
    }

    void startUpLoadsTheMemoAndTheTable_data() {
        QTest::addColumn<std::optional<std::string>>("file");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<int>("lines");
        // How many of the file's leading bytes must be in the table after start-up; every byte
        // behind them must be zero.
        QTest::addColumn<int>("filledBytes");

        const QString readError = "Read beyond end of file.";
        // Three records of 15 bytes give 45. The memo's three lines would allow a fourth record,
        // but the file ends there and that is no error.
        QTest::newRow("three lines of 13") << std::optional(ThreeLines) << QStringList{}
                                           << QString::fromLatin1(ThreeLines) << 3 << 45;
        QTest::newRow("missing")
            << std::optional<std::string>()
            << QStringList{"Cannot open file \"C:\\test2.txt\". No such file or directory."}
            << "Memo1" << 1 << 0;
        // The first record is read even when the file has no bytes, so an empty file reports a
        // read error although the memo loaded it.
        QTest::newRow("empty") << std::optional(""s) << QStringList{readError} << "" << 0 << 0;
        // A short first record is an error too, but the 13 bytes that did arrive stay in slot 0.
        QTest::newRow("one line without a break")
            << std::optional("111abcdefghij"s) << QStringList{readError} << "111abcdefghij" << 1
            << 13;
        // Cutting the last CR LF leaves 43 bytes: two whole records, 30 bytes, go into the table.
        // The remaining 13 bytes are left out without a box, though the memo shows them as its
        // third line.
        QTest::newRow("no final break") << std::optional(ThreeLines.substr(0, 43)) << QStringList{}
                                        << QString::fromLatin1(ThreeLines.substr(0, 43)) << 3 << 30;
        // The NUL at offset 15 ends the memo's text after one line, but the table takes the raw
        // bytes of that line's record and the next, 30 in all. The literal is split after \0
        // because "\022" would be read as one octal escape.
        QTest::newRow("a NUL cuts the memo") << std::optional("111aaaaaaaaaa\r\n\0"
                                                              "22bbbbbbbbbb\r\n111cccccccccc\r\n"s)
                                             << QStringList{} << "111aaaaaaaaaa\r\n"
                                             << 1 << 30;
    }
    void startUpLoadsTheMemoAndTheTable() {
        QFETCH(std::optional<std::string>, file);
        QFETCH(QStringList, boxes);
        QFETCH(QString, memo);
        QFETCH(int, lines);
        QFETCH(int, filledBytes);
        TestDrive drive;
        auto started = Start(drive, file);
        QCOMPARE(started.boxes, boxes);
        QCOMPARE(QString::fromStdString(started.form->Memo1->Lines->Text()), memo);
        QCOMPARE(started.form->Memo1->Lines->Count(), lines);
        // The whole table is compared, not just the filled part, so a byte written beyond the
        // expected ones also fails the test.
        std::string expected(sizeof(TRecordTable), '\0');
        if (file)
            expected.replace(0, static_cast<std::size_t>(filledBytes),
                             file->substr(0, filledBytes));
        QVERIFY(SlotBytes(*started.form, 0, RecordSlots) == expected);
        // Holds for the rows with a failed open or read as well: no start-up may leave the record
        // file open.
        QVERIFY(!started.form->RecordFile.IsOpen());
    }

    // Count gives the rows as wrapped on the screen, so a single long line raises the number of
    // records read. With 10 rows, for example, slots 0 to 10 would hold 165 times 'x' and slot 11
    // would stay zero.
    void aWrappingLineCountsItsRowsAtStartUp() {
        TestDrive drive;
        const std::string line(1500, 'x');
        auto started = Start(drive, line + "\r\n");
        const int rows = started.form->Memo1->Lines->Count();
        // The exact number depends on font and width, so only a lower bound is checked. The line's
        // 1500 bytes are 100 records, which is enough for the slots compared below as long as
        // there are at most 99 rows.
        QVERIFY2(rows > 5, qPrintable(QString::number(rows)));
        // The loader reads one record more than the rows the memo shows.
        QVERIFY(SlotBytes(*started.form, 0, rows + 1) == std::string(15 * (rows + 1), 'x'));
        QCOMPARE(SlotBytes(*started.form, rows + 1, 1), std::string(15, '\0'));
        QCOMPARE(started.boxes, QStringList{});
    }

    void countsTheTypedCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("count");
        // Three lines make the walk cover slots 0 to 3. Code 111 is in slots 0 and 2; slot 3 was
        // never filled, and its zero bytes compare equal to an empty code. A code matches only as
        // a whole, so "11" finds nothing.
        QTest::newRow("111") << "111" << 2;
        QTest::newRow("222") << "222" << 1;
        QTest::newRow("a prefix") << "11" << 0;
        QTest::newRow("empty: slot 3") << "" << 1;
        QTest::newRow("the initial 0") << "0" << 0;
        QTest::newRow("longer than a code") << "1111" << 0;
        QTest::newRow("case matters") << "AAA" << 0;
    }
    void countsTheTypedCode() {
        QFETCH(QString, code);
        QFETCH(int, count);
        TestDrive drive;
        auto started = Start(drive, ThreeLines);
        QCOMPARE(Count(*started.form, code), QStringList{Message(count)});
    }

    void theCountBoxIsPlainAndTitled() {
        TestDrive drive;
        auto started = Start(drive, ThreeLines);
        BoxWatcher watcher;
        // Nothing has been typed, so the edit box still holds "0", which no record carries.
        started.form->Button3->Click();
        QCOMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes[0].text, Message(0));
        QCOMPARE(watcher.boxes[0].title, ToQString(Application->Title));
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(watcher.boxes[0].buttons, QStringList{"OK"});
    }

    // Once the window shows, a box is transient for it, so the window system keeps the box
    // above it; at start-up, before the window, a box has no parent. Centred on the screen
    // either way.
    void boxesAreTransientForTheWindowOnceItShows() {
        TestDrive drive; // no data file: start-up shows the error box
        BoxWatcher watcher;
        TForm1* form = nullptr;
        Application->CreateForm(form);
        // The test takes ownership of the form that CreateForm made, so it is deleted when the
        // test returns, also after a failed check.
        const std::unique_ptr<TForm1> release(form);
        QCOMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes[0].parent, nullptr);
        form->Show();
        // A box can only be tied to a window that is on the screen, so the clicks wait until it is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(form->Handle().window));
        form->Button3->Click();
        form->Button1->Click();
        // One box from start-up, one with the count and one from Button1, whose load fails again
        // for want of the file.
        QCOMPARE(watcher.boxes.size(), 3);
        for (const SeenBox& box : watcher.boxes.mid(1))
            QCOMPARE(box.parent, form->Handle().window);
        // One pixel of tolerance allows for rounding when the difference between screen and box
        // size is odd.
        for (const SeenBox& box : watcher.boxes)
            QVERIFY2(std::abs(box.offCentre.x()) <= 1 && std::abs(box.offCentre.y()) <= 1,
                     qPrintable(QString("%1, %2").arg(box.offCentre.x()).arg(box.offCentre.y())));
    }

    // The toolkit's own texts are Korean like the rest of the window, but the boxes keep
    // their single "OK" button as designed.
    void toolkitTextsAreKoreanButTheBoxesSayOK() {
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ko.qm"))
            QSKIP("the toolkit's Korean catalogue (qt6-translations-l10n) is not installed");
        TestDrive drive;
        auto started = Start(drive, ThreeLines);
        auto* edit = static_cast<QLineEdit*>(started.form->Edit1->Handle().widget.data());
        // The caller owns the menu that createStandardContextMenu returns. It is never opened;
        // only its action texts are read.
        const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << action->text();
        const QString all = texts.join('|');
        // The texts are searched for as parts, since an action's text may also carry a mnemonic
        // and a shortcut.
        for (const char* word :
             {"실행 취소", "다시 실행", "잘라내기", "복사", "붙여넣기", "삭제", "모두 선택"})
            QVERIFY2(all.contains(QString::fromUtf8(word)), qPrintable(all));
        BoxWatcher watcher;
        started.form->Button3->Click();
        QCOMPARE(watcher.boxes.size(), 1);
        QCOMPARE(watcher.boxes[0].buttons, QStringList{"OK"});
    }

    // Each step changes the memo's line count while the table keeps the three start-up records,
    // which shows that the count takes its range from the memo and its codes from the table.
    void countsFollowTheMemoNotTheStartUp() {
        TestDrive drive;
        auto started = Start(drive, ThreeLines);
        TForm1& form = *started.form;

        // Cleared: only slot 0 is examined.
        QTest::mouseClick(form.Button2->Handle().widget, Qt::LeftButton);
        // With 0 lines the walk still includes slot 0, which holds 111; slot 1 with 222 is out of
        // reach.
        QCOMPARE(form.Memo1->Lines->Count(), 0);
        QCOMPARE(Count(form, "111"), QStringList{Message(1)});
        QCOMPARE(Count(form, "222"), QStringList{Message(0)});

        // Reloaded from a changed file: the memo follows it, the table does not.
        drive.Write("test2.txt", "222zzzzzzzzzz\r\n");
        QTest::mouseClick(form.Button1->Handle().widget, Qt::LeftButton);
        QCOMPARE(form.Memo1->Lines->Text(), "222zzzzzzzzzz\r\n");
        // One line now gives slots 0 and 1, so each code is found once. Had the table been
        // reloaded, 111 would give 0.
        QCOMPARE(Count(form, "222"), QStringList{Message(1)});
        QCOMPARE(Count(form, "111"), QStringList{Message(1)});

        // Lines the user adds widen the walk over empty slots.
        auto* memo = static_cast<MemoView*>(form.Memo1->Handle().widget.data());
        // The cursor goes behind the final line break, so the first Enter leaves an empty line
        // there before "more".
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        for (const char* line : {"more", "and more", "last"}) {
            QTest::keyClick(memo, Qt::Key_Return); // Enter breaks the line in the memo
            QTest::keyClicks(memo, line);
        }
        // "222…", the empty line the file ended with, then the three typed ones.
        QCOMPARE(form.Memo1->Lines->Count(), 5);
        // Five lines give slots 0 to 5: 111 is in slots 0 and 2, and the unfilled slots 3, 4 and 5
        // match the empty code.
        QCOMPARE(Count(form, "111"), QStringList{Message(2)});
        QCOMPARE(Count(form, ""), QStringList{Message(3)});
    }

    void reloadingAMissingFileKeepsTheMemo() {
        TestDrive drive;
        auto started = Start(drive, ThreeLines);
        // Removed only after start-up, so the memo already holds the three lines that the failed
        // load must leave in place.
        std::filesystem::remove(drive.Folder() / "test2.txt");
        BoxWatcher watcher;
        QTest::mouseClick(started.form->Button1->Handle().widget, Qt::LeftButton);
        QCOMPARE(watcher.Texts(),
                 QStringList{"Cannot open file \"C:\\test2.txt\". No such file or directory."});
        QCOMPARE(started.form->Memo1->Lines->Count(), 3);
    }

    // The data file and its folder see opens and reads only: no write, no write-mode close,
    // no attribute change, nothing created, moved or deleted, from start-up to the end.
    void nothingIsWritten() {
        TestDrive drive;
        // The file is written before the watches are set, so the fixture's own writing is not
        // recorded; for the same reason Start below gets no content.
        const auto path = drive.Write("test2.txt", ThreeLines);
        // Non-blocking, so that the reading loop below ends once the queue is empty instead of
        // waiting for another event.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const uint32_t changes = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                 IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
        QVERIFY(inotify_add_watch(watch, path.c_str(), changes | IN_OPEN) >= 0);
        // The folder is watched for files created, moved or deleted beside the data file. Opens
        // are counted on the file's own watch only.
        QVERIFY(inotify_add_watch(watch, drive.Folder().c_str(), changes) >= 0);
        {
            // The block ends the form's life before the events are read, so what its destruction
            // does to the file is covered too.
            auto started = Start(drive, std::nullopt);
            TForm1& form = *started.form;
            BoxWatcher watcher;
            for (TButton* button : {form.Button1, form.Button3, form.Button2, form.Button3})
                QTest::mouseClick(button->Handle().widget, Qt::LeftButton);
            form.Show();
            form.Close();
        }
        int opens = 0;
        QStringList seen;
        // The events are read in place from this buffer, so it needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
            // One read can return several events packed together. Each has a fixed header followed
            // by len bytes of name, and len is 0 when there is no name, so both parts make up the
            // step to the next event.
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->mask & IN_OPEN)
                    ++opens;
                if (event->mask & changes)
                    seen << QString("mask 0x%1 %2")
                                .arg(event->mask, 0, 16)
                                .arg(event->len ? event->name : "");
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(watch);
        QCOMPARE(seen, QStringList{});
        // The watch worked: the file was opened (inotify folds repeated identical events).
        QVERIFY(opens >= 1);
    }

    void koreanCodesCountInCodePage949() {
        TestDrive drive;
        // Set before the form is created, so that start-up already runs with code page 949.
        ScopedEnv codePage("CODECOUNT_CODEPAGE", "949");
        // Each Hangul syllable takes two bytes, so a line is still 13 bytes and a record 15. The
        // literals are split after \xA1 because a following digit or letter from a to f would be
        // taken into the hex escape.
        auto started = Start(drive, "\xB0\xA1"
                                    "1abcdefghij\r\n\xB0\xA1"
                                    "2abcdefghij\r\n");
        QCOMPARE(started.boxes, QStringList{});
        QCOMPARE(QString::fromStdU16String(AnsiToUnicode(started.form->Memo1->Lines->Text())),
                 QString("가1abcdefghij\r\n가2abcdefghij\r\n"));
        // "가1" is two characters but three bytes and fills the code; "가" alone is two bytes and,
        // as a mere prefix, matches nothing.
        QCOMPARE(Count(*started.form, "가1"), QStringList{Message(1)});
        QCOMPARE(Count(*started.form, "가"), QStringList{Message(0)});
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
CODECOUNT_QTEST_MAIN(Unit1Test)
#include "Unit1_test.moc"
