// Korean typed through the desktop's input method reaches the count: run by ime_test.sh
// under Xvfb with ibus-hangul, the keys sent through the X server as a keyboard would.
#include "BoxWatcher.h"
#include "CodeCount.h"
#include "CodePage.h"
#include "QtTestMain.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QWidget>

namespace {

void Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    QVERIFY(xdotool.waitForFinished(10000));
    QCOMPARE(xdotool.exitCode(), 0);
}

QString Message(int count) {
    return ToQString(CountMessage(count));
}

void Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(10000));
}

// The text a control holds, not counting what the input method is still composing.
QString TextOf(TControl* control) {
    QWidget* widget = control->Handle().widget;
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    return static_cast<QPlainTextEdit*>(widget)->toPlainText();
}

// Starts ibus-daemon as ime_test.sh does and waits until its Hangul engine is set.
void StartIbus() {
    Run("ibus-daemon", {"--daemonize", "--replace", "--xim", "--panel=disable"});
    for (int i = 0; i < 100; ++i) {
        QProcess engine;
        engine.start("ibus", {"engine", "hangul"});
        if (engine.waitForFinished(5000) && engine.exitCode() == 0)
            return;
        QTest::qWait(100);
    }
    QFAIL("ibus-daemon did not come back with its Hangul engine");
}

} // namespace

class ImeInputTest : public QObject {
    Q_OBJECT

private slots:
    void hangulTypedThroughIbusIsCounted() {
        TestDrive drive;
        ScopedEnv codePage("CODECOUNT_CODEPAGE", "949");
        // 가1…, 1가…, 가1…: lines of 13 bytes in code page 949.
        drive.Write("test2.txt", "\xB0\xA1"
                                 "1abcdefghij\r\n1\xB0\xA1"
                                 "abcdefghij\r\n\xB0\xA1"
                                 "1zzzzzzzzzz\r\n");
        auto form = std::make_unique<TForm1>(nullptr);
        form->Create();
        form->Show();
        QWidget* window = form->Handle().window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString id = QString::number(window->winId());
        auto clickOn = [&](TControl* control) {
            QWidget* widget = control->Handle().widget;
            const QPoint at = widget->mapTo(window, widget->rect().center());
            Xdotool({"mousemove", "--window", id, QString::number(at.x()), QString::number(at.y()),
                     "click", "1"});
        };
        Xdotool({"windowfocus", "--sync", id});
        clickOn(form->Edit1);
        QTRY_VERIFY(form->Edit1->Handle().widget->hasFocus());
        // The Hangul engine starts in Latin mode; the Hangul key switches it once.
        Xdotool({"key", "Hangul"});

        const struct {
            QStringList keys;
            QString edit;
            int count;
        } cases[] = {
            {{"r", "k", "1"}, "가1", 2},
            // The click itself commits the syllable still being composed.
            {{"1", "r", "k"}, "1가", 1},
        };
        for (const auto& c : cases) {
            clickOn(form->Edit1);
            QTRY_VERIFY(form->Edit1->Handle().widget->hasFocus());
            Xdotool(QStringList{"key", "--delay", "50", "ctrl+a", "BackSpace"} + c.keys);
            QTest::qWait(300);
            BoxWatcher watcher;
            clickOn(form->Button3);
            QTRY_COMPARE_WITH_TIMEOUT(watcher.Texts(), QStringList{Message(c.count)}, 5000);
            QCOMPARE(QString::fromStdU16String(AnsiToUnicode(form->Edit1->Text())), c.edit);
        }
    }

    // ibus-daemon killed while a syllable is composing: the program goes on, the syllable
    // is dropped, keys reach the control without an input method, and a restarted
    // ibus-daemon serves Korean input again. For the edit box and for the memo.
    void survivesTheInputMethodGoingAway() {
        TestDrive drive;
        drive.Write("test2.txt", "\xB0\xA1"
                                 "1abcdefghij\r\n");
        auto form = std::make_unique<TForm1>(nullptr);
        form->Create();
        form->Show();
        QWidget* window = form->Handle().window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString id = QString::number(window->winId());
        auto clickOn = [&](TControl* control) {
            QWidget* widget = control->Handle().widget;
            const QPoint at = widget->mapTo(window, widget->rect().center());
            Xdotool({"mousemove", "--window", id, QString::number(at.x()), QString::number(at.y()),
                     "click", "1"});
        };
        auto keys = [](const QStringList& names) {
            Xdotool(QStringList{"key", "--delay", "50"} + names);
            QTest::qWait(300);
        };
        // The engine may be in Latin or Hangul mode: a Latin "r" is committed at once, a
        // Hangul one stays composing. Either way it is taken back, then the mode is Hangul.
        auto hangulMode = [&](TControl* control) {
            const QString before = TextOf(control);
            keys({"r"});
            const bool latin = TextOf(control) != before;
            keys({"BackSpace"});
            if (latin)
                keys({"Hangul"});
        };

        Xdotool({"windowfocus", "--sync", id});
        for (TControl* control : std::initializer_list<TControl*>{form->Edit1, form->Memo1}) {
            clickOn(control);
            QTRY_VERIFY(control->Handle().widget->hasFocus());
            keys({"ctrl+a", "BackSpace"});
            QCOMPARE(TextOf(control), QString());
            hangulMode(control);
            keys({"r", "k"}); // 가, still composing
            QCOMPARE(TextOf(control), QString());

            Run("pkill", {"-KILL", "-x", "ibus-daemon"});
            QTest::qWait(1000);
            QVERIFY(window->isVisible());
            // The syllable being composed went with the input method.
            QCOMPARE(TextOf(control), QString());
            keys({"1", "2"});
            QCOMPARE(TextOf(control), QString("12"));

            StartIbus();
            QTest::qWait(1000);
            clickOn(control);
            hangulMode(control);
            keys({"r", "k"});
            // Clicking 클릭 commits the syllable, as with the input method there from the start.
            BoxWatcher watcher;
            clickOn(form->Button3);
            QTRY_VERIFY_WITH_TIMEOUT(!watcher.boxes.isEmpty(), 5000);
            QVERIFY2(TextOf(control).startsWith("12가"), qPrintable(TextOf(control)));
            QEXPECT_FAIL("",
                         "Qt 6.4's ibus plugin delivers each signal of the input context it makes "
                         "after ibus-daemon restarts twice, so a syllable is committed twice",
                         Continue);
            QCOMPARE(TextOf(control), QString("12가"));
        }
    }
};

CODECOUNT_QTEST_MAIN(ImeInputTest)
#include "ImeInput_test.moc"
