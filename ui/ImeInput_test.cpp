// Korean typed through the desktop's input method reaches the count: run by ime_test.sh
// under Xvfb with ibus-hangul, the keys sent through the X server as a keyboard would.
#include "BoxWatcher.h"
#include "CodeCount.h"
#include "CodePage.h"
#include "QtTestMain.h"
#include "TestDrive.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QProcess>
#include <QWidget>

namespace {

void Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    QVERIFY(xdotool.waitForFinished(10000));
    QCOMPARE(xdotool.exitCode(), 0);
}

QString Message(int count) { return ToQString(CountMessage(count)); }

} // namespace

class ImeInputTest : public QObject {
    Q_OBJECT

private slots:
    void hangulTypedThroughIbusIsCounted() {
        TestDrive drive;
        ScopedEnv codePage("CODECOUNT_CODEPAGE", "949");
        // 가1…, 1가…, 가1…: lines of 13 bytes in code page 949.
        drive.Write("test2.txt", "\xB0\xA1" "1abcdefghij\r\n1\xB0\xA1" "abcdefghij\r\n\xB0\xA1"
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
};

CODECOUNT_QTEST_MAIN(ImeInputTest)
#include "ImeInput_test.moc"
