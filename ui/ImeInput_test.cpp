// Korean typed through the desktop's input method reaches the count: run by ime_test.sh
// under Xvfb with ibus-hangul or fcitx5-hangul, the keys sent through the X server as a
// keyboard would.
#include "BoxWatcher.h"
#include "CodeCount.h"
#include "CodePage.h"
#include "MemoView.h"
#include "QtTestMain.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QLineEdit>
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
    return static_cast<MemoView*>(widget)->Editor().PlainText();
}

// The input method framework ime_test.sh started: "ibus" or "fcitx5".
QString Framework() {
    return qEnvironmentVariable("IME_TEST_FRAMEWORK", "ibus");
}

// fcitx5-remote's answer: 0 no input context has the focus, 1 Latin, 2 the input method.
QString Fcitx5State() {
    QProcess remote;
    remote.start("fcitx5-remote", {});
    remote.waitForFinished(5000);
    return QString::fromLatin1(remote.readAllStandardOutput()).trimmed();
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

// The program's window on the X display, driven as a user would: the pointer clicks and
// the keys go through the X server, and so through the input method.
struct Session {
    explicit Session(const std::string& file) {
        drive.Write("test2.txt", file);
        form = std::make_unique<TForm1>(nullptr);
        form->Create();
        form->Show();
        window = form->Handle().window;
    }
    bool Start() {
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        id = QString::number(window->winId());
        Xdotool({"windowfocus", "--sync", id});
        return true;
    }
    void ClickOn(TControl* control) const {
        QWidget* widget = control->Handle().widget;
        const QPoint at = widget->mapTo(window, widget->rect().center());
        Xdotool({"mousemove", "--window", id, QString::number(at.x()), QString::number(at.y()),
                 "click", "1"});
    }
    static void Keys(const QStringList& names) {
        Xdotool(QStringList{"key", "--delay", "50"} + names);
        QTest::qWait(300);
    }
    // The engine may be in Latin or Hangul mode: a Latin "r" is committed at once, a Hangul
    // one stays composing. Either way it is taken back, then the mode is Hangul. fcitx5 is
    // asked directly, once the focused control's input context has reached it.
    static void HangulMode(TControl* control) {
        if (Framework() == "fcitx5") {
            QTRY_VERIFY(Fcitx5State() != "0");
            Run("fcitx5-remote", {"-o"});
            QTRY_COMPARE(Fcitx5State(), QString("2"));
            return;
        }
        const QString before = TextOf(control);
        Keys({"r"});
        const bool latin = TextOf(control) != before;
        Keys({"BackSpace"});
        if (latin)
            Keys({"Hangul"});
    }

    TestDrive drive;
    std::unique_ptr<TForm1> form;
    QWidget* window = nullptr;
    QString id;
};

} // namespace

class ImeInputTest : public QObject {
    Q_OBJECT

private slots:
    void hangulTypedThroughTheInputMethodIsCounted() {
        ScopedEnv codePage("CODECOUNT_CODEPAGE", "949");
        // 가1…, 1가…, 가1…: lines of 13 bytes in code page 949.
        Session session("\xB0\xA1"
                        "1abcdefghij\r\n1\xB0\xA1"
                        "abcdefghij\r\n\xB0\xA1"
                        "1zzzzzzzzzz\r\n");
        QVERIFY(session.Start());
        TForm1& form = *session.form;
        session.ClickOn(form.Edit1);
        QTRY_VERIFY(form.Edit1->Handle().widget->hasFocus());
        Session::HangulMode(form.Edit1);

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
            session.ClickOn(form.Edit1);
            QTRY_VERIFY(form.Edit1->Handle().widget->hasFocus());
            Session::Keys(QStringList{"ctrl+a", "BackSpace"});
            Session::Keys(c.keys);
            BoxWatcher watcher;
            session.ClickOn(form.Button3);
            QTRY_COMPARE_WITH_TIMEOUT(watcher.Texts(), QStringList{Message(c.count)}, 5000);
            QCOMPARE(QString::fromStdU16String(AnsiToUnicode(form.Edit1->Text())), c.edit);
        }
    }

    // ibus-daemon killed while a syllable is composing: the program goes on, the syllable
    // is dropped, keys reach the control without an input method, and a restarted
    // ibus-daemon serves Korean input again. For the edit box and for the memo.
    void survivesTheInputMethodGoingAway() {
        if (Framework() != "ibus")
            QSKIP("the daemon that is stopped and started again is ibus-daemon");
        Session session("\xB0\xA1"
                        "1abcdefghij\r\n");
        QVERIFY(session.Start());
        TForm1& form = *session.form;
        for (TControl* control : std::initializer_list<TControl*>{form.Edit1, form.Memo1}) {
            session.ClickOn(control);
            QTRY_VERIFY(control->Handle().widget->hasFocus());
            Session::Keys({"ctrl+a", "BackSpace"});
            QCOMPARE(TextOf(control), QString());
            Session::HangulMode(control);
            Session::Keys({"r", "k"}); // 가, still composing
            QCOMPARE(TextOf(control), QString());

            Run("pkill", {"-KILL", "-x", "ibus-daemon"});
            QTest::qWait(1000);
            QVERIFY(session.window->isVisible());
            // The syllable being composed went with the input method.
            QCOMPARE(TextOf(control), QString());
            Session::Keys({"1", "2"});
            QCOMPARE(TextOf(control), QString("12"));

            StartIbus();
            QTest::qWait(1000);
            session.ClickOn(control);
            Session::HangulMode(control);
            Session::Keys({"r", "k"});
            // Clicking 클릭 commits the syllable, as with the input method there from the start.
            BoxWatcher watcher;
            session.ClickOn(form.Button3);
            QTRY_VERIFY_WITH_TIMEOUT(!watcher.boxes.isEmpty(), 5000);
            QVERIFY2(TextOf(control).startsWith("12가"), qPrintable(TextOf(control)));
            // Qt's doubled delivery reaches the edit box; the memo gets the syllable once.
            if (control == form.Edit1)
                QEXPECT_FAIL("",
                             "Qt 6.4's ibus plugin delivers each signal of the input context it "
                             "makes after ibus-daemon restarts twice, so a syllable is committed "
                             "twice",
                             Continue);
            QCOMPARE(TextOf(control), QString("12가"));
        }
    }
};

CODECOUNT_QTEST_MAIN(ImeInputTest)
#include "ImeInput_test.moc"
