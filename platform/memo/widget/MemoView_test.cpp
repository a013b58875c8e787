// The memo's view as a user drives it: keys, the mouse, the context menu, an input method
// and a screen reader, each leaving a text, a caret and a selection.
#include "MarkedText.h"
#include "MemoAccessible.h"
#include "MemoInput.h"
#include "MemoReference.h"
#include "MemoUnits.h"
#include "MemoView.h"
#include "TestDecoder.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QInputMethodEvent>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextLine>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QString MarkedOf(const MemoView& view) {
    return MarkedText::Mark(view.Editor().PlainText(), view.Editor().Cursor(),
                            view.Editor().Anchor());
}

// The menu's texts as the program gives them.
MemoMenuTexts KoreanMenu() {
    MemoMenuTexts texts;
    texts.undo = "실행 취소(&U)";
    texts.redo = "다시 실행(&R)";
    texts.cut = "잘라내기(&T)";
    texts.copy = "복사(&C)";
    texts.paste = "붙여넣기(&P)";
    texts.remove = "삭제";
    texts.selectAll = "모두 선택(&A)";
    return texts;
}

// A memo in a window of its own, shown and focused, in the memo's own font.
struct Memo {
    explicit Memo(const QString& marked, QSize size = QSize(240, 120)) {
        view = new MemoView(&window);
        view->SetMenuTexts(KoreanMenu());
        view->setFont(MemoFont());
        view->SetFinalGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        view->setFocus();
        const MarkedText parsed = MarkedText::Parse(marked);
        view->SetText(parsed.text);
        view->Apply([&](MemoEditor& e) { return e.SetSelection(parsed.anchor, parsed.cursor); });
    }
    Memo(const Memo&) = delete;
    Memo& operator=(const Memo&) = delete;
    // The rows Qt lays a line out in at the memo's font and width.
    std::vector<std::pair<int, int>> RowsOf(const QString& line) const {
        QTextLayout layout(line);
        view->Editor().Model().Breaker().LayOut(layout);
        std::vector<std::pair<int, int>> rows;
        for (int i = 0; i < layout.lineCount(); ++i)
            rows.emplace_back(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
        return rows;
    }
    QWidget window;
    MemoView* view = nullptr;
};

// Actions: a key sequence ("Ctrl+Left"), or "type:" and the text typed.
void Act(MemoView* view, const QStringList& actions) {
    for (const QString& action : actions) {
        if (action.startsWith("type:")) {
            // Qt Test sends ASCII keys only; other characters come as keys with their text.
            for (const QChar c : action.mid(5)) {
                if (c.unicode() < 0x80) {
                    QTest::keyClick(view, c.toLatin1());
                } else {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(view, &press);
                }
            }
            continue;
        }
        const QKeySequence sequence(action);
        QVERIFY2(!sequence.isEmpty(), qPrintable(action));
        const QKeyCombination key = sequence[0];
        QTest::keyClick(view, key.key(), key.keyboardModifiers());
    }
}

// What a screen reader is told of edits: "inserted POSITION TEXT" or "removed POSITION TEXT".
struct AccessibleEvents {
    static inline QStringList edits;
    static void Handler(QAccessibleEvent* event) {
        if (event->type() == QAccessible::TextInserted) {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            edits << QString("inserted %1 %2")
                         .arg(inserted->changePosition())
                         .arg(inserted->textInserted());
        } else if (event->type() == QAccessible::TextRemoved) {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            edits << QString("removed %1 %2")
                         .arg(removed->changePosition())
                         .arg(removed->textRemoved());
        } else if (event->type() == QAccessible::TextUpdated) {
            const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            edits << QString("updated %1 %2 -> %3")
                         .arg(updated->changePosition())
                         .arg(updated->textRemoved(), updated->textInserted());
        }
    }
};

// Numbered short lines, `units` code units of them.
QString NumberedLines(int units) {
    QString text;
    for (int line = 0; text.size() < units; ++line)
        text += QString("line %1\n").arg(line);
    return text.left(units);
}

// Turns the desktop's accessibility on as a screen reader starting does: the accessibility
// bus's IsEnabled, which Qt's AT-SPI bridge follows. False where there is no such bus, or Qt
// does not follow it within a few seconds. (Qt stays active once it is.)
bool SetScreenReader(bool on) {
    QDBusInterface status("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                          QDBusConnection::sessionBus());
    if (!status.isValid())
        return false;
    const QDBusMessage reply =
        status.call("Set", "org.a11y.Status", "IsEnabled", QVariant::fromValue(QDBusVariant(on)));
    if (reply.type() == QDBusMessage::ErrorMessage)
        return false;
    return QTest::qWaitFor([on] { return QAccessible::isActive() == on; }, 5000);
}

} // namespace

class MemoViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallMemoAccessibleFactory(); }

    // Keys reach the editor through the widget, the window's shortcuts notwithstanding; the
    // key table itself is the editor's test.
    void keysReachTheEditor_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after");
        QTest::newRow("typing") << "|" << QStringList{"type:one 가"} << "one 가|";
        QTest::newRow("a move with Shift") << "|ab" << QStringList{"Shift+Right"} << "^a|b";
        QTest::newRow("an edit key") << "ab|" << QStringList{"Backspace"} << "a|";
        QTest::newRow("undo") << "|" << QStringList{"type:one", "Ctrl+Z"} << "|";
        QTest::newRow("the clipboard")
            << "^ab|c" << QStringList{"Ctrl+X", "End", "Ctrl+V"} << "cab|";
    }
    void keysReachTheEditor() {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);
        Memo memo(before);
        QApplication::clipboard()->clear();
        // A window shortcut on an edit key does not take it from the memo.
        QAction shortcut(&memo.window);
        shortcut.setShortcut(QKeySequence::Undo);
        memo.window.addAction(&shortcut);
        Act(memo.view, keys);
        QCOMPARE(MarkedOf(*memo.view), after);
    }

    void tabMovesTheFocus() {
        QWidget window;
        auto* view = new MemoView(&window);
        auto* next = new QWidget(&window);
        next->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QApplication::setActiveWindow(&window);
        view->setFocus();
        view->SetText(QStringLiteral("ab"));
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(view->Editor().PlainText(), QString("ab"));
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // The first row in view follows the caret, and Page Down moves both by a page.
    void scrollingKeepsTheCaretInView() {
        QStringList lines;
        for (int i = 0; i < 500; ++i)
            lines << QString("line %1").arg(i);
        Memo memo("|" + lines.join('\n'));
        const int page = memo.view->height() / QFontMetrics(MemoFont()).height();
        QCOMPARE(memo.view->Editor().Viewport().TopRowNumber(), 0);
        Act(memo.view, {"PgDown"});
        const qint64 first = memo.view->Editor().Viewport().TopRowNumber();
        QVERIFY2(first >= page - 3 && first <= page + 1, qPrintable(QString::number(first)));
        QCOMPARE(memo.view->Editor().Model().Text().LineAt(memo.view->Editor().Cursor()), first);
        Act(memo.view, {"Ctrl+End"});
        // The last row at the bottom of the view: the rows above it fill a page, less the
        // rows the frame and margins take.
        const qint64 last = memo.view->Editor().Viewport().TopRowNumber();
        QVERIFY2(last >= 499 - page && last + (page - 3) <= 499, qPrintable(QString::number(last)));
        QVERIFY(memo.view->rect().contains(memo.view->CharacterRect(memo.view->Editor().Cursor())));
        Act(memo.view, {"Ctrl+Home"});
        QCOMPARE(memo.view->Editor().Viewport().TopRowNumber(), 0);
        for (int i = 0; i < 100; ++i)
            Act(memo.view, {"Down"});
        QVERIFY(memo.view->rect().contains(memo.view->CharacterRect(memo.view->Editor().Cursor())));
        QVERIFY(memo.view->Editor().Viewport().TopRowNumber() > 0);
        // Typing at the bottom keeps the new line in view.
        Act(memo.view, {"Ctrl+End", "Return", "type:new"});
        QVERIFY(memo.view->rect().contains(memo.view->CharacterRect(memo.view->Editor().Cursor())));
    }

    void mouseActions() {
        Memo memo("|one two three\nsecond line");
        auto pointAt = [&](qint64 position) {
            return memo.view->CharacterRect(position).topLeft() + QPoint(1, 2);
        };
        QTest::mouseClick(memo.view, Qt::LeftButton, {}, pointAt(4));
        QCOMPARE(MarkedOf(*memo.view), QString("one |two three\nsecond line"));
        QTest::mouseClick(memo.view, Qt::LeftButton, Qt::ShiftModifier, pointAt(17));
        QCOMPARE(MarkedOf(*memo.view), QString("one ^two three\nsec|ond line"));
        // A double click selects the word, a third click the line.
        QTest::mouseDClick(memo.view, Qt::LeftButton, {}, pointAt(9));
        QCOMPARE(memo.view->Editor().SelectedText(), QString("three"));
        QTest::mouseClick(memo.view, Qt::LeftButton, {}, pointAt(9));
        QCOMPARE(memo.view->Editor().SelectedText(), QString("one two three\n"));
        // A drag selects from where it started.
        QTest::qWait(QApplication::doubleClickInterval() + 10);
        QTest::mousePress(memo.view, Qt::LeftButton, {}, pointAt(14));
        QMouseEvent move(QEvent::MouseMove, pointAt(20), memo.view->mapToGlobal(pointAt(20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo.view, &move);
        QTest::mouseRelease(memo.view, Qt::LeftButton, {}, pointAt(20));
        QCOMPARE(memo.view->Editor().SelectedText(), QString("second"));
        // Clicking past the last row puts the caret at the end.
        QTest::mouseClick(memo.view, Qt::LeftButton, {}, QPoint(5, memo.view->height() - 6));
        QCOMPARE(memo.view->Editor().Cursor(), memo.view->Editor().Model().Text().Length());
    }

    void theWheelScrollsByRows() {
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QString::number(i);
        Memo memo("|" + lines.join('\n'));
        QWheelEvent wheel(QPointF(10, 10), memo.view->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo.view, &wheel);
        QCOMPARE(memo.view->Editor().Viewport().TopRowNumber(), QApplication::wheelScrollLines());
        QCOMPARE(memo.view->Editor().Cursor(), 0); // the caret stays where it was
        QWheelEvent back(QPointF(10, 10), memo.view->mapToGlobal(QPointF(10, 10)), QPoint(),
                         QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo.view, &back);
        QCOMPARE(memo.view->Editor().Viewport().TopRowNumber(), 0);
    }

    // Under X11: a selection becomes the primary selection, a middle click pastes it.
    void thePrimarySelection() {
        QClipboard* clipboard = QApplication::clipboard();
        if (!clipboard->supportsSelection())
            QSKIP("this platform has no primary selection (the X11 run has)");
        Memo memo("^hello| world");
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), QString("hello"));
        const QPoint end = memo.view->CharacterRect(11).topLeft() + QPoint(1, 2);
        QTest::mouseClick(memo.view, Qt::MiddleButton, {}, end);
        QCOMPARE(memo.view->Editor().PlainText(), QString("hello worldhello"));
    }

    // Under X11, with another X client (xclip) reading: the whole of a 100 MiB text comes
    // through the primary selection and the clipboard, a copy is what was selected when it
    // was made (edits after it, at both ends, change nothing of it), and a paste of it in the
    // memo inserts it whole. The text a file's bytes kept as read, as the program loads a
    // big file, or given as UTF-16 (a smaller one, as a big paste from another program is).
    void anotherProgramReadsTheWholeSelection_data() {
        QTest::addColumn<bool>("asBytes");
        QTest::addColumn<int>("mebibytes");
        // Under the address sanitizer, which checks the memory and not the scale, every step
        // takes many times as long: 16 MiB there.
#if defined(__SANITIZE_ADDRESS__)
        constexpr int Big = 16;
#else
        constexpr int Big = 100;
#endif
        QTest::newRow("a file's bytes, the big size") << true << Big;
        QTest::newRow("text, 16 MiB") << false << 16;
    }
    void anotherProgramReadsTheWholeSelection() {
        QFETCH(bool, asBytes);
        QFETCH(int, mebibytes);
        if (!QApplication::clipboard()->supportsSelection())
            QSKIP("this platform has no primary selection (the X11 run has)");
        QVERIFY2(!QStandardPaths::findExecutable("xclip").isEmpty(),
                 "xclip, one of the test packages, is not installed");
        // Short lines, a tenth in Hangul (pairs of bytes here), every fiftieth wrapping to
        // several rows; CR LF between them.
        std::string file;
        const auto size = static_cast<std::size_t>(mebibytes) << 20;
        file.reserve(size);
        for (int line = 0; file.size() < size; ++line) {
            if (line % 50 == 49)
                file += QString("words enough to wrap in the memo ").repeated(8).toStdString();
            else if (line % 10 == 3)
                file += "\xB0\xA1\xB3\xAA\xB4\xD9 " + std::to_string(line);
            else
                file += QString("%1 line").arg(line, 10, 10, QChar('0')).toStdString();
            file += "\r\n";
        }
        const QString text = TestDecoder::Whole(file);
        Memo memo("|");
        if (asBytes) {
            auto block = std::make_shared<MemoBlock>(file.size());
            std::copy(file.begin(), file.end(), block->Data());
            memo.view->SetText(MemoText::FromBytes(std::move(block), file.size(),
                                                   std::make_shared<TestDecoder>()));
        } else {
            memo.view->SetText(text);
        }
        std::string().swap(file);
        const QByteArray whole = text.toUtf8();
        const QTemporaryDir folder;
        auto read = [&folder](const char* selection) -> QByteArray {
            QProcess xclip;
            const QString file = folder.filePath("xclip.out");
            // Into a file: from a pipe this process would take the whole text into its memory,
            // in the same event loop that serves its side of the transfer.
            xclip.setStandardOutputFile(file);
            // Our side of the transfer runs in this event loop, which waits for nothing else.
            QEventLoop loop;
            QObject::connect(&xclip, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            xclip.start("xclip", {"-o", "-selection", selection});
            loop.exec();
            if (xclip.state() != QProcess::NotRunning)
                return "xclip did not finish";
            QFile out(file);
            out.open(QIODevice::ReadOnly);
            return out.readAll();
        };
        QTest::keyClick(memo.view, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(read("primary") == whole);
        QTest::keyClick(memo.view, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(memo.view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(memo.view, "y");
        QTest::keyClick(memo.view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(memo.view, "x");
        QVERIFY(read("clipboard") == whole);
        QTest::keyClick(memo.view, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(memo.view->Editor().PlainText() == "y" + text + "x" + text);
    }

    void contextMenuCommands_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clipboardText");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("empty") << "|" << false << false << QStringList{};
        QTest::newRow("text, nothing selected")
            << "a|b" << false << false << QStringList{"모두 선택(&A)"};
        QTest::newRow("a selection")
            << "^a|b" << false << false
            << QStringList{"잘라내기(&T)", "복사(&C)", "삭제", "모두 선택(&A)"};
        QTest::newRow("everything selected")
            << "^ab|" << false << false << QStringList{"잘라내기(&T)", "복사(&C)", "삭제"};
        QTest::newRow("text on the clipboard")
            << "a|b" << true << false << QStringList{"붙여넣기(&P)", "모두 선택(&A)"};
        QTest::newRow("after typing")
            << "|" << false << true << QStringList{"실행 취소(&U)", "모두 선택(&A)"};
    }
    void contextMenuCommands() {
        QFETCH(QString, text);
        QFETCH(bool, clipboardText);
        QFETCH(bool, typed);
        QFETCH(QStringList, enabled);
        QApplication::clipboard()->clear();
        if (clipboardText)
            QApplication::clipboard()->setText("pasted");
        Memo memo(text);
        if (typed)
            QTest::keyClicks(memo.view, "x");
        std::unique_ptr<QMenu> menu(memo.view->CreateContextMenu());
        QStringList titles;
        QStringList on;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString title = action->text().section(u'\t', 0, 0);
            titles << title;
            if (action->isEnabled())
                on << title;
        }
        QCOMPARE(titles, (QStringList{"실행 취소(&U)", "다시 실행(&R)", "잘라내기(&T)", "복사(&C)",
                                      "붙여넣기(&P)", "삭제", "모두 선택(&A)"}));
        QCOMPARE(on, enabled);
    }

    void contextMenuCommandsAct() {
        QApplication::clipboard()->clear();
        Memo memo("one ^two| three");
        auto trigger = [&](const QString& title) {
            std::unique_ptr<QMenu> menu(memo.view->CreateContextMenu());
            for (QAction* action : menu->actions())
                if (action->text().section(u'\t', 0, 0) == title)
                    action->trigger();
        };
        trigger("잘라내기(&T)");
        QCOMPARE(MarkedOf(*memo.view), QString("one | three"));
        QCOMPARE(QApplication::clipboard()->text(), QString("two"));
        trigger("붙여넣기(&P)");
        QCOMPARE(MarkedOf(*memo.view), QString("one two| three"));
        trigger("실행 취소(&U)");
        QCOMPARE(memo.view->Editor().PlainText(), QString("one  three"));
        trigger("모두 선택(&A)");
        QCOMPARE(memo.view->Editor().SelectedText(), QString("one  three"));
        trigger("삭제");
        QCOMPARE(MarkedOf(*memo.view), QString("|"));
    }

    // A preedit in a long line whose rows are still being found while idle stops that work,
    // which would copy the line as drawn for every slice; the commit starts it again, and the
    // rows found are the committed line's.
    void aPreeditInALongLinePausesItsIdleBreaking() {
        const QString line = QString("abcdefghij").repeated(30000);
        Memo memo(line.left(150) + "|" + line.mid(150));
        memo.view->repaint();
        const MemoLayouts& layouts = memo.view->Editor().Layouts();
        QVERIFY(layouts.HasUnfinishedLines());
        QInputMethodEvent preedit("가", {});
        QApplication::sendEvent(memo.view, &preedit);
        memo.view->repaint();
        QVERIFY(!layouts.HasUnfinishedLines());
        QInputMethodEvent commit;
        commit.setCommitString("가");
        QApplication::sendEvent(memo.view, &commit);
        memo.view->repaint();
        QVERIFY(layouts.HasUnfinishedLines());
        QTRY_VERIFY_WITH_TIMEOUT(!layouts.HasUnfinishedLines(), 20000);
        const QString committed = QString(line).insert(150, QString("가"));
        QCOMPARE(memo.view->Editor().Model().RowIndex().Rows(0),
                 static_cast<int>(
                     memo.view->Editor().Model().Breaker().RowStarts(View(committed)).size()));
    }

    // The preedit is drawn at the caret but is not in the text and not counted; the commit is
    // one edit, taken back in one step.
    void inputMethodPreeditAndCommit() {
        Memo memo("ab|");
        const QRect caretBefore = memo.view->CharacterRect(2);
        const QImage before = memo.view->grab().toImage();
        const QString longSyllables = QString("가").repeated(60); // wider than the memo
        QTextCharFormat imFormat;
        imFormat.setFontUnderline(true);
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::TextFormat, 0, static_cast<int>(longSyllables.size()), imFormat},
            {QInputMethodEvent::Cursor, static_cast<int>(longSyllables.size()), 1, QVariant()}};
        QInputMethodEvent preedit(longSyllables, attributes);
        QApplication::sendEvent(memo.view, &preedit);
        QCOMPARE(memo.view->Editor().Preedit(), longSyllables);
        QCOMPARE(memo.view->Editor().PlainText(), QString("ab"));
        QCOMPARE(memo.view->Editor().Model().MemoLineCount(), 1);
        const QRect cursor =
            static_cast<QWidget*>(memo.view)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(cursor.top() > caretBefore.top() || cursor.left() > caretBefore.left(),
                 "the candidate window follows the preedit");
        QCOMPARE(
            static_cast<QWidget*>(memo.view)->inputMethodQuery(Qt::ImSurroundingText).toString(),
            QString("ab"));
        QCOMPARE(static_cast<QWidget*>(memo.view)->inputMethodQuery(Qt::ImCursorPosition).toInt(),
                 2);
        QVERIFY(static_cast<QWidget*>(memo.view)->inputMethodQuery(Qt::ImHints).toInt() &
                Qt::ImhMultiLine);
        // Drawn inline, after the text, where the caret was.
        const QImage composing = memo.view->grab().toImage();
        const QRect afterText(caretBefore.right() + 2, caretBefore.top(), 40, caretBefore.height());
        QVERIFY(composing.copy(afterText) != before.copy(afterText));
        const QRect left(0, caretBefore.top(), caretBefore.left() - 1, caretBefore.height());
        QCOMPARE(composing.copy(left), before.copy(left));

        QInputMethodEvent commit;
        commit.setCommitString("가나");
        QApplication::sendEvent(memo.view, &commit);
        QCOMPARE(MarkedOf(*memo.view), QString("ab가나|"));
        QCOMPARE(memo.view->Editor().Preedit(), QString());
        QInputMethodEvent second;
        second.setCommitString("다");
        QApplication::sendEvent(memo.view, &second);
        QTest::keyClick(memo.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(MarkedOf(*memo.view), QString("ab가나|"));
        QTest::keyClick(memo.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(MarkedOf(*memo.view), QString("ab|"));
    }

    // A click while a syllable is composing keeps the syllable, committed.
    // The input method asks where the caret and the anchor are drawn, to put its candidate
    // window beside them: they are where they are drawn after whatever moved them.
    void theInputMethodFindsTheCaretAndTheAnchor() {
        using Action = std::function<void(Memo&)>;
        const std::vector<std::pair<const char*, Action>> cases = {
            {"a key", [](Memo& memo) { Act(memo.view, {"End"}); }},
            {"a selection", [](Memo& memo) { Act(memo.view, {"Shift+Home"}); }},
            {"a larger font",
             [](Memo& memo) {
                 QFont font = memo.view->font();
                 if (font.pixelSize() > 0)
                     font.setPixelSize(font.pixelSize() * 2);
                 else
                     font.setPointSizeF(font.pointSizeF() * 2);
                 memo.view->setFont(font);
             }},
            {"a narrower view",
             [](Memo& memo) { memo.view->SetFinalGeometry(QRect(0, 0, 120, 120)); }},
            {"a horizontal scroll",
             [](Memo& memo) {
                 memo.view->SetWordWrap(false);
                 memo.view->SetScrollBars(false, true);
                 // Drawn, for the widest row, which sets the bar's range.
                 memo.view->grab();
                 QCoreApplication::processEvents();
                 for (QScrollBar* bar : memo.view->findChildren<QScrollBar*>())
                     if (bar->orientation() == Qt::Horizontal)
                         bar->setValue(bar->maximum());
             }},
        };
        auto asked = [](Memo& memo, Qt::InputMethodQuery query) {
            return static_cast<QWidget*>(memo.view)->inputMethodQuery(query).toRect();
        };
        for (const auto& [name, action] : cases) {
            Memo memo("one two three four five ^six| seven eight nine ten eleven twelve");
            const QRect before = asked(memo, Qt::ImCursorRectangle);
            action(memo);
            const MemoEditor& editor = memo.view->Editor();
            QVERIFY2(asked(memo, Qt::ImCursorRectangle) != before, name);
            QVERIFY2(asked(memo, Qt::ImCursorRectangle) ==
                         memo.view->CharacterRect(editor.Cursor()),
                     name);
            QVERIFY2(asked(memo, Qt::ImAnchorRectangle) ==
                         memo.view->CharacterRect(editor.Anchor()),
                     name);
        }
    }

    void aClickCommitsThePreedit() {
        Memo memo("ab|");
        QInputMethodEvent preedit("가", {});
        QApplication::sendEvent(memo.view, &preedit);
        QTest::mouseClick(memo.view, Qt::LeftButton, {}, QPoint(6, 6));
        QCOMPARE(memo.view->Editor().PlainText(), QString("ab가"));
        QCOMPARE(memo.view->Editor().Preedit(), QString());
    }

    // Reading by lines meets exactly the rows drawn; an edit through the interface counts.
    void accessibleLinesAreTheRowsDrawn() {
        const QString wrapped = QString("word ").repeated(30) + "end";
        const QString hangul = QString("가나다라 ").repeated(12);
        const QString text = wrapped + "\n\n" + hangul + "\nlast";
        Memo memo("|" + text);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo.view);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().multiLine && accessible->state().editable);
        QAccessibleTextInterface* textInterface = accessible->textInterface();
        QVERIFY(textInterface);
        QCOMPARE(textInterface->characterCount(), text.size());

        QList<int> expected;
        int lineStart = 0;
        for (const QString& line : text.split('\n')) {
            for (const auto& row : memo.RowsOf(line))
                expected << lineStart + row.first;
            lineStart += line.size() + 1;
        }
        QList<int> met;
        int start = 0;
        int end = 0;
        for (int offset = 0; offset < text.size(); offset = end) {
            textInterface->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
            QCOMPARE(start, offset);
            QVERIFY(end > start);
            met << start;
        }
        QCOMPARE(met, expected);
        QVERIFY(expected.size() > text.count('\n') + 2);
        QCOMPARE(textInterface->textAtOffset(2, QAccessible::WordBoundary, &start, &end),
                 QString("word"));
        const QString second =
            textInterface->textAfterOffset(0, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, expected[1]);
        QCOMPARE(second, text.mid(expected[1], expected[2] - expected[1]));

        const int before = memo.view->Editor().Model().MemoLineCount();
        QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
        QVERIFY(editable);
        editable->insertText(0, "new\n");
        QCOMPARE(memo.view->Editor().Model().MemoLineCount(), before + 1);
        QCOMPARE(memo.view->Editor().PlainText(), "new\n" + text);
        editable->deleteText(0, 4);
        QCOMPARE(memo.view->Editor().PlainText(), text);
        textInterface->setSelection(0, 1, 3);
        QCOMPARE(memo.view->Editor().SelectedText(), QString("or"));
        QCOMPARE(textInterface->cursorPosition(), 3);
    }

    // A screen reader may start at any time: once one listens, every edit sends what it
    // changed, once, whatever way it came in. Every memo here is shown and has had a key
    // before the screen reader starts, as when one is started after the program.
    void accessibleEventsFollowEdits() {
        using Action = std::function<void(Memo&)>;
        struct Case {
            const char* name;
            QString before;
            Action action;
            QString after;
            QStringList events; // kind, position and text of each edit event
        };
        auto menu = [](const QString& title) {
            return Action([title](Memo& memo) {
                std::unique_ptr<QMenu> opened(memo.view->CreateContextMenu());
                for (QAction* action : opened->actions())
                    if (action->text().section(u'\t', 0, 0) == title)
                        action->trigger();
            });
        };
        auto accessible = [](auto call) {
            return Action([call](Memo& memo) {
                call(QAccessible::queryAccessibleInterface(memo.view)->editableTextInterface());
            });
        };
        using Editable = QAccessibleEditableTextInterface;
        std::vector<Case> cases = {
            {"a key",
             "ab|",
             [](Memo& memo) { QTest::keyClicks(memo.view, "c"); },
             "abc|",
             {"inserted 2 c"}},
            {"the menu's cut",
             "one ^two| three",
             menu("잘라내기(&T)"),
             "one | three",
             {"removed 4 two"}},
            {"the menu's paste",
             "one |three",
             menu("붙여넣기(&P)"),
             "one pasted|three",
             {"inserted 4 pasted"}},
            {"the menu's delete", "^one| three", menu("삭제"), "| three", {"removed 0 one"}},
            {"the accessible interface's insert",
             "ab|",
             accessible([](Editable* e) { e->insertText(1, "xy"); }),
             "axyb|",
             {"inserted 1 xy"}},
            {"the accessible interface's delete",
             "abcd|",
             accessible([](Editable* e) { e->deleteText(1, 3); }),
             "ad|",
             {"removed 1 bc"}},
            {"the accessible interface's replace",
             "abcd|",
             accessible([](Editable* e) { e->replaceText(1, 3, "X"); }),
             "aXd|",
             {"removed 1 bc", "inserted 1 X"}},
        };
        if (QApplication::clipboard()->supportsSelection()) {
            cases.push_back(
                {"a middle click's paste",
                 "hello| world",
                 [](Memo& memo) {
                     memo.view->Apply([&](MemoEditor& e) { return e.SetSelection(0, 5); });
                     QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection),
                                  QString("hello"));
                     const QPoint end = memo.view->CharacterRect(11).topLeft() + QPoint(1, 2);
                     QTest::mouseClick(memo.view, Qt::MiddleButton, {}, end);
                 },
                 "hello worldhello|",
                 {"inserted 11 hello"}});
        }
        std::vector<std::unique_ptr<Memo>> memos;
        for (const Case& c : cases) {
            memos.push_back(std::make_unique<Memo>(c.before));
            QTest::keyClick(memos.back()->view, Qt::Key_Shift);
        }
        if (!SetScreenReader(true))
            QSKIP("no accessibility bus here (the X11 run starts one)");
        QAccessible::installUpdateHandler(&AccessibleEvents::Handler);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            QApplication::clipboard()->setText("pasted");
            AccessibleEvents::edits.clear();
            cases[i].action(*memos[i]);
            const QString row = QString(" (%1)").arg(cases[i].name);
            QVERIFY2(MarkedOf(*memos[i]->view) == cases[i].after,
                     qPrintable(MarkedOf(*memos[i]->view) + row));
            QVERIFY2(AccessibleEvents::edits == cases[i].events,
                     qPrintable(AccessibleEvents::edits.join(", ") + row));
        }
        QAccessible::installUpdateHandler(nullptr);
    }

    // Each edit tells a screen reader where it was and how long a text it took out and put
    // in, with no more of either text than the bound, cut at a character's edge: a large
    // edit costs neither a copy of itself nor a bus message the size of it. The text
    // interface still reads any range whole.
    void announcementsAreBounded() {
        constexpr auto Bound = static_cast<int>(MemoUpdate::AnnouncedUnits);
        const QString face = QString::fromUtf16(u"\U0001F600");
        const QString big = NumberedLines(3 * Bound);
        const QString pairAcross = QString(Bound - 1, u'a') + face + "tail";
        const QString pairAtBound = QString(Bound - 2, u'b') + face + "more";
        using Action = std::function<MemoUpdate(MemoEditor&)>;
        auto insert = [](const QString& text) {
            return Action([text](MemoEditor& e) { return e.Insert(text); });
        };
        auto run = [](std::initializer_list<MemoCommand> commands) {
            return Action([commands = std::vector<MemoCommand>(commands)](MemoEditor& e) {
                MemoUpdate update;
                for (const MemoCommand command : commands)
                    update |= e.Run(command);
                return update;
            });
        };
        const Action none = [](MemoEditor&) { return MemoUpdate(); };
        struct Case {
            const char* name;
            QString before;
            Action prepare; // done first, and not looked at
            Action action;
            qint64 position;
            QString removed; // what the edit took out and put in, whole
            QString inserted;
            int removedCarried; // how much of each an announcement carries
            int insertedCarried;
        };
        const std::vector<Case> cases = {
            {"a small insert, whole", "ab|", none, insert("xyz"), 2, "", "xyz", 0, 3},
            {"an insert past the bound, cut at it", "ab|", none, insert(big), 2, "", big, 0, Bound},
            {"a cut that would split a surrogate pair leaves the pair out", "|", none,
             insert(pairAcross), 0, "", pairAcross, 0, Bound - 1},
            {"a cut right after a surrogate pair keeps the pair", "|", none, insert(pairAtBound), 0,
             "", pairAtBound, 0, Bound},
            {"a deletion past the bound", "^" + big + "|", none, run({MemoCommand::Delete}), 0, big,
             "", Bound, 0},
            {"a paste of the memo's own copy past the bound", "^" + big + "|",
             run({MemoCommand::Copy, MemoCommand::TextEnd}), run({MemoCommand::Paste}), big.size(),
             "", big, 0, Bound},
            {"the undo of a deletion past the bound", "^" + big + "|", run({MemoCommand::Delete}),
             run({MemoCommand::Undo}), 0, "", big, 0, Bound},
            {"the undo of an insert past the bound, cut before a pair", "|", insert(pairAcross),
             run({MemoCommand::Undo}), 0, pairAcross, "", Bound - 1, 0},
            {"the redo of a deletion past the bound", "^" + big + "|",
             run({MemoCommand::Delete, MemoCommand::Undo}), run({MemoCommand::Redo}), 0, big, "",
             Bound, 0},
            {"the text set anew", "|" + big, none,
             [&](MemoEditor& e) { return e.SetText(UnitsOf(pairAcross)); }, 0, big, pairAcross,
             Bound, Bound - 1},
        };
        // Offscreen there is no bus and so no events: there the editor is told to announce all
        // the same, and what it records is looked at.
        const bool bus = SetScreenReader(true);
        QAccessible::installUpdateHandler(&AccessibleEvents::Handler);
        for (const Case& c : cases) {
            const QString row = QString(" (%1)").arg(c.name);
            Memo memo(c.before);
            memo.view->Apply(c.prepare);
            AccessibleEvents::edits.clear();
            MemoUpdate update;
            memo.view->Apply([&](MemoEditor& e) {
                e.SetAnnounce(true);
                return update = c.action(e);
            });
            QVERIFY2(update.edits.size() == 1,
                     qPrintable(QString::number(update.edits.size()) + row));
            const MemoUpdate::Edit& edit = update.edits[0];
            QVERIFY2(edit.position == c.position, row.toUtf8());
            QVERIFY2(edit.removedLength == c.removed.size(), row.toUtf8());
            QVERIFY2(edit.insertedLength == c.inserted.size(), row.toUtf8());
            QVERIFY2(edit.removed == c.removed.left(c.removedCarried), row.toUtf8());
            QVERIFY2(edit.inserted == c.inserted.left(c.insertedCarried), row.toUtf8());
            const QString removed = c.removed.left(c.removedCarried);
            const QString inserted = c.inserted.left(c.insertedCarried);
            QStringList events;
            if (update.replacedWhole) {
                events << QString("updated %1 %2 -> %3").arg(c.position).arg(removed, inserted);
            } else {
                if (!removed.isEmpty())
                    events << QString("removed %1 %2").arg(c.position).arg(removed);
                if (!inserted.isEmpty())
                    events << QString("inserted %1 %2").arg(c.position).arg(inserted);
            }
            QVERIFY2(!bus || AccessibleEvents::edits == events,
                     qPrintable(QString("%1 events of %2 units")
                                    .arg(AccessibleEvents::edits.size())
                                    .arg(AccessibleEvents::edits.join("").size()) +
                                row));
            QAccessibleTextInterface* text =
                QAccessible::queryAccessibleInterface(memo.view)->textInterface();
            QVERIFY2(text->text(static_cast<int>(c.position),
                                static_cast<int>(c.position + c.inserted.size())) == c.inserted,
                     row.toUtf8());
            QVERIFY2(text->text(0, text->characterCount()) == memo.view->Editor().PlainText(),
                     row.toUtf8());
        }
        QAccessible::installUpdateHandler(nullptr);
    }

    // An undo gives no more of the text it takes out than it is asked for: a screen reader's
    // share, not the whole.
    void anUndoCopiesOnlyWhatIsAnnounced() {
        const QString big = NumberedLines(3 * static_cast<int>(MemoUpdate::AnnouncedUnits));
        Memo memo("|");
        memo.view->Apply([&](MemoEditor& e) { return e.Insert(big); });
        const MemoModel::Stepped undone =
            memo.view->Editor().Model().Undo(MemoUpdate::AnnouncedUnits);
        QCOMPARE(undone.removed, big.size());
        QCOMPARE(static_cast<qint64>(undone.removedText.size()), MemoUpdate::AnnouncedUnits);
        QVERIFY(undone.removedText == UnitsOf(big).substr(0, undone.removedText.size()));
    }

    // The accessible value is the text, of a large one no more than an announcement carries,
    // cut at a character's edge; the text interface still reads it whole.
    void theAccessibleValueIsBounded_data() {
        constexpr auto Bound = static_cast<int>(MemoUpdate::AnnouncedUnits);
        const QString face = QString::fromUtf16(u"\U0001F600");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("carried");
        QTest::newRow("a small text, whole") << QString("one\ntwo") << 7;
        QTest::newRow("a text of the bound, whole") << NumberedLines(Bound) << Bound;
        QTest::newRow("a large text, to the bound") << NumberedLines(3 * Bound) << Bound;
        QTest::newRow("a surrogate pair across the bound left out")
            << QString(Bound - 1, u'a') + face + "tail" << Bound - 1;
    }
    void theAccessibleValueIsBounded() {
        QFETCH(QString, text);
        QFETCH(int, carried);
        Memo memo("|" + text);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo.view);
        QCOMPARE(accessible->text(QAccessible::Value), text.left(carried));
        QAccessibleTextInterface* textInterface = accessible->textInterface();
        QCOMPARE(textInterface->text(0, textInterface->characterCount()), text);
    }

    // A screen reader's character, word and sentence at an offset are those of the whole line,
    // though a long line is read for them in stretches around the offset, grown as they need.
    void accessiblePiecesAreTheWholeLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("offsets");
        const QString face = QString::fromUtf16(u"\U0001F600");
        const QString marks = QString(600, QChar(0x0301));
        QTest::newRow("a short line")
            << QString("one two. Three four.\nfive") << QList<int>{0, 5, 9, 20};
        QTest::newRow("a long line of words and sentences")
            << QString("Some words here. ").repeated(200) << QList<int>{0, 1700, 1705, 3399};
        QTest::newRow("a word longer than the first stretch")
            << "a " + QString(3000, u'm') + " b" << QList<int>{1500, 2, 3001};
        QTest::newRow("a sentence longer than the first stretch")
            << QString("x ").repeated(1500) + "end. Next." << QList<int>{1500, 2998, 3003};
        QTest::newRow("a base with more marks than the first stretch reaches")
            << QString(700, u'a') + "e" + marks + QString(700, u'b') << QList<int>{700, 701, 1000};
        QTest::newRow("surrogate pairs cut at a stretch's start")
            << face.repeated(1500) << QList<int>{1000, 1001, 1513};
        QTest::newRow("a line's end inside the first stretch")
            << QString("ab ").repeated(200) + "tail\nnext" << QList<int>{550, 603, 604};
        // The first stretch reaches a unit short of the line's end, inside its last word.
        QTest::newRow("a line's end just past the first stretch")
            << QString("a ").repeated(300) + QString(533, u'm') << QList<int>{620, 1132};
    }
    void accessiblePiecesAreTheWholeLines() {
        QFETCH(QString, text);
        QFETCH(QList<int>, offsets);
        Memo memo("|" + text, QSize(410, 150));
        QAccessibleTextInterface* textInterface =
            QAccessible::queryAccessibleInterface(memo.view)->textInterface();
        const std::vector<
            std::pair<QAccessible::TextBoundaryType, QTextBoundaryFinder::BoundaryType>>
            types = {{QAccessible::CharBoundary, QTextBoundaryFinder::Grapheme},
                     {QAccessible::WordBoundary, QTextBoundaryFinder::Word},
                     {QAccessible::SentenceBoundary, QTextBoundaryFinder::Sentence}};
        for (const int offset : offsets) {
            const auto lineStart =
                offset == 0 ? 0 : static_cast<int>(text.lastIndexOf(u'\n', offset - 1) + 1);
            const qsizetype lineEnd = text.indexOf(u'\n', offset);
            const QString line = text.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart);
            for (const auto& [type, finderType] : types) {
                // As a finder over the whole line has it.
                QTextBoundaryFinder finder(finderType, line);
                finder.setPosition(offset - lineStart);
                const qsizetype next = finder.toNextBoundary();
                finder.setPosition(offset - lineStart);
                const qsizetype previous =
                    finder.isAtBoundary() ? offset - lineStart : finder.toPreviousBoundary();
                int start = lineStart + static_cast<int>(std::max<qsizetype>(previous, 0));
                int end = lineStart + static_cast<int>(next < 0 ? line.size() : next);
                // The line break is a piece of its own.
                if (offset == lineStart + line.size()) {
                    start = offset;
                    end = std::min(offset + 1, static_cast<int>(text.size()));
                }
                int gotStart = -1;
                int gotEnd = -1;
                const QString got = textInterface->textAtOffset(offset, type, &gotStart, &gotEnd);
                const QString row = QString("offset %1, boundary %2: %3-%4, not %5-%6")
                                        .arg(offset)
                                        .arg(type)
                                        .arg(gotStart)
                                        .arg(gotEnd)
                                        .arg(start)
                                        .arg(end);
                QVERIFY2(gotStart == start && gotEnd == end, qPrintable(row));
                QVERIFY2(got == text.mid(start, end - start), qPrintable(row));
            }
        }
    }

    // The input method is told of the caret's line, of a long one the stretch within a reach
    // either side of the caret, never half a surrogate pair; the caret and the anchor are
    // counted in what it is told, the anchor kept inside it.
    void theInputMethodIsToldOfTheCaretsLine_data() {
        constexpr auto Reach = static_cast<int>(SurroundingReach);
        QString line;
        for (int i = 0; i < 5000; ++i)
            line += QChar(u'a' + (i * 7) % 26);
        const QString face = QString::fromUtf16(u"\U0001F600");
        auto at = [](QString text, int position, char16_t mark) {
            return text.insert(position, mark);
        };
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("anchor");
        QTest::newRow("a short line, whole")
            << QString("one\ntwo ^thr|ee\nfour") << QString("two three") << 7 << 4;
        QTest::newRow("a long line, a reach either side")
            << at(line, 2500, u'|') << line.mid(2500 - Reach, 2 * Reach) << Reach << Reach;
        QTest::newRow("near a long line's start")
            << at(line, 100, u'|') << line.left(100 + Reach) << 100 << 100;
        QTest::newRow("near a long line's end")
            << at(line, 4990, u'|') + "\nnext" << line.mid(4990 - Reach) << Reach << Reach;
        QTest::newRow("an anchor before the stretch")
            << at(at(line, 2500, u'|'), 10, u'^') << line.mid(2500 - Reach, 2 * Reach) << Reach
            << 0;
        QTest::newRow("an anchor past the stretch")
            << at(at(line, 4000, u'^'), 2500, u'|') << line.mid(2500 - Reach, 2 * Reach) << Reach
            << 2 * Reach;
        const QString pairBefore = line.left(2500 - Reach - 1) + face + line.mid(2500 - Reach + 1);
        QTest::newRow("a pair cut at the stretch's start")
            << at(pairBefore, 2500, u'|') << pairBefore.mid(2500 - Reach + 1, 2 * Reach - 1)
            << Reach - 1 << Reach - 1;
        const QString pairAfter = line.left(2500 + Reach - 1) + face + line.mid(2500 + Reach + 1);
        QTest::newRow("a pair cut at the stretch's end")
            << at(pairAfter, 2500, u'|') << pairAfter.mid(2500 - Reach, 2 * Reach - 1) << Reach
            << Reach;
    }
    void theInputMethodIsToldOfTheCaretsLine() {
        QFETCH(QString, marked);
        QFETCH(QString, told);
        QFETCH(int, cursor);
        QFETCH(int, anchor);
        Memo memo(marked);
        auto* widget = static_cast<QWidget*>(memo.view);
        QCOMPARE(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), told);
        QCOMPARE(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), cursor);
        QCOMPARE(widget->inputMethodQuery(Qt::ImAnchorPosition).toInt(), anchor);
        QCOMPARE(widget->inputMethodQuery(Qt::ImTextBeforeCursor).toString(), told.left(cursor));
        QCOMPARE(widget->inputMethodQuery(Qt::ImTextAfterCursor).toString(), told.mid(cursor));
        QCOMPARE(widget->inputMethodQuery(Qt::ImAbsolutePosition).toLongLong(),
                 memo.view->Editor().Cursor());
    }

    // A selection to a line's end highlights its last character; one over the line break
    // shows a space's width of highlight after the line, and only then.
    void aSelectedLineBreakIsDrawn_data() {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<bool>("breakSelected");
        QTest::newRow("to the line's end") << QString("^ab|\ncd") << false;
        QTest::newRow("over the line break") << QString("^ab\n|cd") << true;
        QTest::newRow("the last character alone") << QString("a^b|\ncd") << false;
    }
    void aSelectedLineBreakIsDrawn() {
        QFETCH(QString, marked);
        QFETCH(bool, breakSelected);
        Memo memo(marked);
        const QColor highlight(200, 0, 0);
        QPalette palette = memo.view->palette();
        palette.setColor(QPalette::Highlight, highlight);
        memo.view->setPalette(palette);
        const QImage image = memo.view->grab().toImage();
        auto highlighted = [&](const QRect& area) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (image.pixelColor(x, y) == highlight)
                        return true;
            return false;
        };
        QVERIFY(highlighted(memo.view->CharacterRect(1)));
        const QRect last = memo.view->CharacterRect(2);
        const QRect afterTheLine(last.left() + 1, last.top() + 2, 2, last.height() - 4);
        QCOMPARE(highlighted(afterTheLine), breakSelected);
    }

    // The palette's colours, a dark one too: the base behind the text, the highlight behind
    // a selection.
    void drawsInThePaletteColours() {
        Memo memo("^" + QString("m").repeated(20) + "|\n\n\n");
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(200, 0, 0));
        dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
        memo.view->setPalette(dark);
        const QImage image = memo.view->grab().toImage();
        // Inside the selection every pixel is the highlight, the highlighted text, or the two
        // blended where a glyph's edge covers part of a pixel; the text's own colour and the
        // base are nowhere.
        const QRect selected = memo.view->CharacterRect(0);
        bool highlight = false;
        bool highlightedText = false;
        for (int y = selected.top(); y <= selected.bottom(); ++y) {
            for (int x = selected.left(); x <= selected.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                highlight |= pixel == QColor(200, 0, 0);
                highlightedText |= pixel == QColor(255, 255, 255);
                // Blended toward white: red rises 55 for every 255 of green and blue.
                const int share = pixel.green();
                const bool blend = pixel.blue() == share && pixel.red() >= 200 &&
                                   std::abs((pixel.red() - 200) * 255 - share * 55) <= 2 * 255;
                QVERIFY2(blend, qPrintable(QString("pixel %1,%2 is %3, no blend of the highlight "
                                                   "and its text")
                                               .arg(x)
                                               .arg(y)
                                               .arg(pixel.name())));
            }
        }
        QVERIFY2(highlight, "no pixel of the highlight in the selection");
        QVERIFY2(highlightedText, "no pixel of the highlighted text in the selection");
        QCOMPARE(image.pixelColor(memo.view->width() / 2, memo.view->height() - 12),
                 QColor(20, 20, 20));
    }

    // Whatever the width, the rows the view draws are the rows it counts.
    void countsTheRowsItDraws_data() {
        QTest::addColumn<int>("width");
        for (int width : {60, 97, 240, 701})
            QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    // A long line in view is broken only as far as the view needs at first; the rest of its
    // rows are found while the program is idle, and are the line's rows broken whole; then
    // they are kept through an edit elsewhere.
    void aLongLineInViewIsBrokenWhileIdle() {
        const QString line = QString("abcdefghij").repeated(30000);
        Memo memo("|" + line);
        memo.view->repaint();
        MemoModel& model = memo.view->Editor().Model();
        QVERIFY2(model.RowIndex().Rows(0) < 0, "the line was broken whole to be drawn");
        QVERIFY(memo.view->Editor().Layouts().HasUnfinishedLines());
        QTRY_VERIFY_WITH_TIMEOUT(!memo.view->Editor().Layouts().HasUnfinishedLines(), 20000);
        const std::u16string_view units = UnitsOf(line);
        QCOMPARE(model.RowIndex().Rows(0),
                 static_cast<int>(model.Breaker().RowStarts(units).size()));
        // The idle work done, a line begun after it leaves its rows as they were.
        QTRY_VERIFY_WITH_TIMEOUT(!memo.view->Editor().Layouts().HasUnfinishedLines(), 20000);
        Act(memo.view, {"Ctrl+End", "Return", "type:y"});
        memo.view->repaint();
        QCOMPARE(model.RowIndex().Rows(0),
                 static_cast<int>(model.Breaker().RowStarts(units).size()));
        Act(memo.view, {"Backspace", "Backspace"});
        QVERIFY(memo.view->rect().contains(memo.view->CharacterRect(memo.view->Editor().Cursor())));
        // Typed in the middle: broken again as far as the view needs, then on while idle.
        memo.view->Apply([&](MemoEditor& e) { return e.SetSelection(150000, 150000); });
        Act(memo.view, {"type:x"});
        memo.view->repaint();
        QVERIFY(model.RowIndex().Rows(0) < 0);
        QTRY_VERIFY_WITH_TIMEOUT(!memo.view->Editor().Layouts().HasUnfinishedLines(), 20000);
        const QString typed = QString(line).insert(150000, 'x');
        QCOMPARE(model.RowIndex().Rows(0),
                 static_cast<int>(model.Breaker().RowStarts(UnitsOf(typed)).size()));
    }

    void countsTheRowsItDraws() {
        QFETCH(int, width);
        QString text;
        for (const QString& piece : EditPieces())
            text += piece + " ";
        text = Normalised(text);
        Memo memo("|" + text, QSize(width, 200));
        const MemoRowBreaker& rows = memo.view->Editor().Model().Breaker();
        const ReferenceRows reference = Reference(text, rows.Font(), rows.RowWidth());
        QCOMPARE(memo.view->Editor().Model().MemoLineCount(), reference.count);
        QVERIFY(!reference.tooWide);
        // Walking the text by accessible lines meets as many rows as are counted.
        QAccessibleTextInterface* textInterface =
            QAccessible::queryAccessibleInterface(memo.view)->textInterface();
        int rowsMet = 0;
        int start = 0;
        int end = 0;
        for (int offset = 0; offset < text.size(); offset = end, ++rowsMet)
            textInterface->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(rowsMet, reference.count);
    }
};

QTEST_MAIN(MemoViewTest)
#include "MemoView_test.moc"
