// The memo against Qt's own editor: the same scripted and random sequences of keys and
// mouse actions played on a QPlainTextEdit (same font, width and wrapping) and on the memo,
// in one process, comparing the text, the caret, the selection, the row count and the views'
// top rows after every step. Each difference the memo has on purpose is listed below with its
// reason and what may differ by it; any other fails, with the sequence that led to it. After
// an excused step Qt's editor takes the memo's caret, selection, goal x and view, and the
// sequence goes on. Undo and redo are held to a model of the memo's own history rule; where
// an undo leaves the texts apart, Qt's editor takes the memo's text too and the sequence goes
// on, its undo steps judged by that model alone.
//
// CODECOUNT_CONFORMANCE_SEQUENCES sets how many random sequences run (300 by default, from
// seed 0), CODECOUNT_CONFORMANCE_SECONDS runs them for that long instead, from a seed of its
// own each run, printed (past five minutes, raise Qt Test's watchdog too:
// QTEST_FUNCTION_TIMEOUT, in ms), CODECOUNT_CONFORMANCE_SEED starts them at a given seed,
// CODECOUNT_CONFORMANCE_TRACE logs every step's state.
#include "MemoGeometry.h"
#include "MemoMotions.h"
#include "MemoReference.h"
#include "MemoView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <array>
#include <functional>
#include <iconv.h>
#include <limits>
#include <optional>
#include <random>

namespace {

// The widths the sequences are played at: rows of a few words, of a dozen, of many.
constexpr std::array Sizes = {QSize(240, 120), QSize(173, 120), QSize(410, 150)};

// One thing a user does.
struct Action {
    enum Kind { Key, Type, Click, ShiftClick, DoubleClick, TripleClick, Drag, Wheel } kind = Key;
    QKeySequence key;
    QString text;
    // Mouse actions aim at a place in the text, the same in both editors whatever their
    // scrolling: a fraction of the text's length, and how far into that character.
    double where = 0;
    QPoint nudge;
    double whereTo = 0; // a drag's end
    QPoint nudgeTo;
    QPoint at; // where it lands, in the widget that takes the mouse
    QPoint to;
    int wheel = 0; // eighths of a degree
    QString Describe() const {
        switch (kind) {
        case Key:
            return key.toString();
        case Type:
            return "type \"" + text + "\"";
        case Wheel:
            return QString("wheel %1").arg(wheel);
        default:
            break;
        }
        static const char* names[] = {
            "", "", "click", "shift+click", "double click", "triple click", "drag", ""};
        QString described = QString("%1 at %2 of the text +%3,%4")
                                .arg(names[kind])
                                .arg(where, 0, 'f', 3)
                                .arg(nudge.x())
                                .arg(nudge.y());
        if (kind == Drag)
            described +=
                QString(" to %1 +%2,%3").arg(whereTo, 0, 'f', 3).arg(nudgeTo.x()).arg(nudgeTo.y());
        return described;
    }
};

// What both editors show after a step.
struct State {
    QString text;
    qint64 cursor = 0;
    qint64 anchor = 0;
    int rows = 0;
    bool operator==(const State&) const = default;
    MemoSelection Selection() const { return {anchor, cursor}; }
    // Where the text differs from another's, a little of it around there.
    QString Describe(const State& other) const {
        qsizetype from = 0;
        while (from < text.size() && from < other.text.size() && text[from] == other.text[from])
            ++from;
        const QString part =
            from == text.size() && from == other.text.size()
                ? QString("the same text")
                : "text from " + QString::number(from) + " \"" +
                      text.mid(std::max<qsizetype>(0, from - 10), 40).replace('\n', "\\n") + "\"";
        const qsizetype around = std::max<qsizetype>(0, Selection().Start() - 20);
        return QString("caret %1, anchor %2, %3 rows, %4; near the caret \"%5\"")
            .arg(cursor)
            .arg(anchor)
            .arg(rows)
            .arg(part, text.mid(around, 50).replace('\n', "\\n"));
    }
};

bool IsKey(const Action& action, std::initializer_list<QKeySequence> keys) {
    if (action.kind != Action::Key)
        return false;
    return std::find(keys.begin(), keys.end(), action.key) != keys.end();
}

// The memo's undo history as its rule says, kept beside it from what each step did to its
// text: every edit is one replacement (where, what it took out, what it put in). Typing one
// character right after the last one typed grows the step (a space only after spaces, so a
// space after a word starts the next one), and so does Backspace or Delete of one character
// next to the last one taken. A move of the caret (a click included), an undo and a redo end
// the step; a line break, a paste, a cut, the deletion of a selection or of a word, and an
// edit of MovedEditUnits or more are steps of their own. Undo puts back what the step took
// out, with the caret after it; redo puts back what it put in, with the caret after that.
class HistoryModel {
public:
    struct Edit {
        qint64 position = 0;
        QString removed;
        QString inserted;
        bool alone = false; // a step of its own, ended at once
    };
    // What undo or redo must bring back: the text and the caret (no selection).
    struct Expected {
        QString text;
        qint64 caret = 0;
    };
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    void Seal() { sealed_ = true; }
    void Record(Edit edit) {
        if (edit.removed.isEmpty() && edit.inserted.isEmpty())
            return;
        edit.alone =
            edit.alone || edit.removed.size() + edit.inserted.size() >= MemoModel::MovedEditUnits;
        const bool last = done_ > 0 && done_ == steps_.size();
        if (!edit.alone && !sealed_ && last && Grows(steps_.back(), edit)) {
            Edit& step = steps_.back();
            if (!edit.inserted.isEmpty()) {
                step.inserted += edit.inserted;
            } else if (edit.position + 1 == step.position) {
                step.removed.prepend(edit.removed);
                step.position = edit.position;
            } else {
                step.removed += edit.removed;
            }
        } else {
            steps_.resize(done_);
            steps_.push_back(edit);
            done_ = steps_.size();
        }
        sealed_ = edit.alone;
    }
    Expected Undo(QString text) {
        const Edit& step = steps_[--done_];
        sealed_ = true;
        return {text.replace(step.position, step.inserted.size(), step.removed),
                step.position + step.removed.size()};
    }
    Expected Redo(QString text) {
        const Edit& step = steps_[done_++];
        sealed_ = true;
        return {text.replace(step.position, step.removed.size(), step.inserted),
                step.position + step.inserted.size()};
    }

private:
    static bool IsSpace(QChar c) { return c == ' ' || c == '\t' || c == '\n'; }
    static bool Grows(const Edit& step, const Edit& edit) {
        if (edit.removed.isEmpty() && edit.inserted.size() == 1 && !step.inserted.isEmpty() &&
            edit.position == step.position + step.inserted.size())
            return !IsSpace(edit.inserted[0]) || IsSpace(step.inserted.back());
        if (edit.inserted.isEmpty() && edit.removed.size() == 1 && step.inserted.isEmpty() &&
            !step.removed.isEmpty())
            return edit.position + 1 == step.position || edit.position == step.position;
        return false;
    }
    std::vector<Edit> steps_;
    std::size_t done_ = 0;
    bool sealed_ = true;
};

// Qt's editor, with the offset its control measures clicks by.
class QtEditor : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QPointF ContentOffset() const { return contentOffset(); }
};

QRect TextAreaOf(const MemoView& memo);

// The two editors, side by side, each in a window of its own.
struct Pair {
    explicit Pair(QSize size = Sizes[0]) {
        memo = new MemoView(&memoWindow);
        memo->setFont(MemoFont());
        memo->SetFinalGeometry(QRect(QPoint(0, 0), size));
        memoWindow.resize(size + QSize(0, 10));
        qt = new QtEditor(&qtWindow);
        qt->setFont(MemoFont());
        qt->setFrameStyle(memo->frameStyle());
        qt->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        qt->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        qt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The memo wants no tabs: Tab moves the focus on, in both, to a control beside each.
        qt->setTabChangesFocus(true);
        for (QWidget* window : {&memoWindow, &qtWindow}) {
            auto* next = new QWidget(window);
            next->setFocusPolicy(Qt::TabFocus);
            next->setGeometry(0, size.height(), 10, 10);
        }
        qt->setGeometry(QRect(QPoint(0, 0), size));
        qtWindow.resize(size + QSize(0, 10));
        // Far apart, so that a click on one and the next on the other are never taken for a
        // double click.
        memoWindow.move(0, 0);
        qtWindow.move(600, 300);
        memoWindow.show();
        qtWindow.show();
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    void SetText(const QString& text) {
        memo->SetText(text);
        qt->setPlainText(text);
        qt->moveCursor(QTextCursor::Start);
    }
    State MemoState() {
        return {memo->Editor().PlainText(), memo->Editor().Cursor(), memo->Editor().Anchor(),
                memo->Editor().Model().MemoLineCount()};
    }
    State QtState() const {
        QTextDocument* document = qt->document();
        auto* layout = static_cast<QPlainTextDocumentLayout*>(document->documentLayout());
        int rows = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            layout->ensureBlockLayout(block);
            rows += block.layout()->lineCount();
        }
        // The memo line count: an empty last line does not count.
        if (document->lastBlock().length() <= 1)
            --rows;
        const QTextCursor cursor = qt->textCursor();
        return {qt->toPlainText(), cursor.position(), cursor.anchor(), rows};
    }
    // Where a mouse action lands in each editor; false when that place is out of either's
    // view, and the action is played on neither.
    bool Aim(double where, QPoint nudge, QPoint& memoPoint, QPoint& qtPoint) {
        const qint64 length = memo->Editor().PlainText().size();
        const auto position = std::min<qint64>(length, static_cast<qint64>(where * (length + 1)));
        QTextCursor cursor(qt->document());
        cursor.setPosition(static_cast<int>(position));
        qtPoint = qt->cursorRect(cursor).topLeft() + nudge;
        if (MemoTop() == QtTop()) {
            // The views show the same rows: the same point on the screen in both, as a user's
            // click is, but for what sets their rows apart as a whole. Their text starts at
            // the same x; scrolled, the memo keeps the margin above its text that Qt's editor
            // scrolls away (inside its first line, only in part), and draws its rows that much
            // lower: as much as its top row is.
            MemoEditor& editor = memo->Editor();
            const qint64 top =
                MemoGeometry::RowSpan(editor.Model(), editor.Layouts(), editor.Viewport().Top())
                    .start;
            QTextCursor topCursor(qt->document());
            topCursor.setPosition(static_cast<int>(top));
            const int apart = memo->CharacterRect(top).top() -
                              (qt->cursorRect(topCursor).top() + qt->viewport()->y());
            memoPoint = qtPoint + qt->viewport()->pos() + QPoint(0, apart);
        } else {
            // Each editor's own row, where the views part.
            memoPoint = QPoint(qtPoint.x() + qt->viewport()->x(),
                               memo->CharacterRect(position).top() + nudge.y());
        }
        return memo->contentsRect().adjusted(4, 4, -4, -4).contains(memoPoint) &&
               qt->viewport()->rect().contains(qtPoint);
    }
    // Plays an action on both; false when it could not be aimed at the same place in both.
    bool Play(const Action& action) {
        Action onMemo = action;
        Action onQt = action;
        if (action.kind != Action::Key && action.kind != Action::Type) {
            if (!Aim(action.where, action.nudge, onMemo.at, onQt.at))
                return false;
            pressedAt = memo->PositionAt(onMemo.at);
            if (action.kind == Action::Drag &&
                !Aim(action.whereTo, action.nudgeTo, onMemo.to, onQt.to))
                return false;
        }
        memoPressAt = onMemo.at;
        qtPressAt = onQt.at;
        qtReleaseAt = action.kind == Action::Drag ? onQt.to : onQt.at;
        memoReleaseAt = action.kind == Action::Drag ? onMemo.to : onMemo.at;
        if (action.kind == Action::Drag) {
            // Aimed again once both are pressed, in case a press scrolled either.
            QTest::mousePress(memo, Qt::LeftButton, {}, onMemo.at);
            QTest::mousePress(qt->viewport(), Qt::LeftButton, {}, onQt.at);
            if (!Aim(action.whereTo, action.nudgeTo, onMemo.to, onQt.to)) {
                onMemo.to = onMemo.at;
                onQt.to = onQt.at;
            }
            memoDragEndsAt = memo->PositionAt(onMemo.to);
            MoveAndRelease(memo, onMemo.to);
            MoveAndRelease(qt->viewport(), onQt.to);
            memoReleaseAt = onMemo.to;
            qtReleaseAt = onQt.to;
            return true;
        }
        PlayOn(memo, memo, onMemo);
        PlayOn(qt, qt->viewport(), onQt);
        return true;
    }
    // Points in the widget that takes the mouse.
    static void PlayOn(QWidget* keys, QWidget* mouse, const Action& action) {
        const QPoint at = action.at;
        switch (action.kind) {
        case Action::Key: {
            const QKeyCombination key = action.key[0];
            QTest::keyClick(keys, key.key(), key.keyboardModifiers());
            break;
        }
        case Action::Type:
            for (const QString& c : CodePoints(action.text)) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
                QApplication::sendEvent(keys, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, c);
                QApplication::sendEvent(keys, &release);
            }
            break;
        case Action::Click:
            QTest::mouseClick(mouse, Qt::LeftButton, {}, at);
            break;
        case Action::ShiftClick:
            QTest::mouseClick(mouse, Qt::LeftButton, Qt::ShiftModifier, at);
            break;
        case Action::DoubleClick:
            QTest::mouseDClick(mouse, Qt::LeftButton, {}, at);
            break;
        case Action::TripleClick:
            QTest::mouseDClick(mouse, Qt::LeftButton, {}, at);
            QTest::mouseClick(mouse, Qt::LeftButton, {}, at);
            break;
        case Action::Drag:
            QTest::mousePress(mouse, Qt::LeftButton, {}, at);
            MoveAndRelease(mouse, action.to);
            break;
        case Action::Wheel: {
            QWheelEvent wheel(QPointF(at), QPointF(mouse->mapToGlobal(at)), QPoint(),
                              QPoint(0, action.wheel), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(mouse, &wheel);
            break;
        }
        }
    }
    // After an excused step, where the texts agree: Qt's editor takes the memo's caret,
    // anchor and goal x, so that what follows is compared on equal terms.
    void GiveQtTheMemosSelection() {
        QTextCursor cursor = qt->textCursor();
        cursor.setPosition(static_cast<int>(memo->Editor().Anchor()));
        cursor.setPosition(static_cast<int>(memo->Editor().Cursor()), QTextCursor::KeepAnchor);
        qt->setTextCursor(cursor);
        HandGoalXToQt();
    }
    void HandGoalXToQt() {
        const qreal goal = memo->Editor().GoalX();
        QTextCursor cursor = qt->textCursor();
        // Qt's editor measures it from the left of its document, which has a margin.
        const qreal margin = qt->document()->documentMargin();
        cursor.setVerticalMovementX(goal < 0 ? -1 : static_cast<int>(goal + margin));
        qt->setTextCursor(cursor);
    }
    // Where the texts were let differ (an undo), Qt's editor takes the memo's text, keeping
    // its view; its own history is then not the memo's any more.
    void GiveQtTheMemosText() {
        const int top = qt->verticalScrollBar()->value();
        qt->setPlainText(memo->Editor().PlainText());
        qt->verticalScrollBar()->setValue(top);
        // With its text Qt's editor lets go of its clicked word or line.
        qtMayExtendOtherwise = true;
    }
    // The memo's history as its rule says, followed through a step played on the memo: the
    // edits it made, the step ended by a move, or the text and caret an undo or a redo must
    // bring back. Returns what the memo did otherwise, if anything.
    HistoryModel history;
    QString FollowHistory(const Action& action, const State& before, const State& after) {
        const bool undo = IsKey(action, {QKeySequence("Ctrl+Z")});
        if (undo || IsKey(action, {QKeySequence("Ctrl+Y")})) {
            if (undo ? !history.CanUndo() : !history.CanRedo())
                return after.text == before.text ? QString()
                                                 : "nothing to take back, yet the text changed";
            const HistoryModel::Expected expected =
                undo ? history.Undo(before.text) : history.Redo(before.text);
            if (after.text == expected.text && after.cursor == expected.caret &&
                after.anchor == expected.caret)
                return QString();
            return QString("its history should bring back %1")
                .arg(State{expected.text, expected.caret, expected.caret, after.rows}.Describe(
                    after));
        }
        const qint64 start = before.Selection().Start();
        const QString selection = before.text.mid(start, before.Selection().End() - start);
        const bool selected = !selection.isEmpty();
        std::vector<HistoryModel::Edit> edits;
        if (action.kind == Action::Type) {
            // One character at a time (a surrogate pair whole), as typed; what is no printable
            // character (a CR) types nothing.
            qint64 at = start;
            for (const QString& typed : CodePoints(action.text)) {
                if (typed.size() == 1 && !typed[0].isPrint())
                    continue;
                edits.push_back({at, edits.empty() ? selection : QString(), typed});
                at += typed.size();
            }
        } else if (IsKey(action, {QKeySequence("Return")})) {
            edits.push_back({start, selection, "\n", true});
        } else if (IsKey(action, {QKeySequence("Ctrl+V")})) {
            const qint64 length = after.text.size() - before.text.size() + selection.size();
            edits.push_back({start, selection, after.text.mid(start, length), true});
        } else if (selected && IsKey(action, {QKeySequence("Backspace"), QKeySequence("Del"),
                                              QKeySequence("Ctrl+Backspace"),
                                              QKeySequence("Ctrl+Del"), QKeySequence("Ctrl+X")})) {
            edits.push_back({start, selection, QString(), true});
        } else if (IsKey(action, {QKeySequence("Backspace"), QKeySequence("Del"),
                                  QKeySequence("Ctrl+Backspace"), QKeySequence("Ctrl+Del")})) {
            // Nothing selected: what went is before the caret where it now stands.
            const qint64 length = before.text.size() - after.text.size();
            if (length > 0)
                edits.push_back({after.cursor, before.text.mid(after.cursor, length), QString(),
                                 action.key[0].keyboardModifiers().testFlag(Qt::ControlModifier)});
        } else if (action.kind == Action::Key) {
            // A move ends the step, even where the caret cannot go further; a Page key finding
            // no row to go to leaves the caret be and ends nothing; so do keys that move
            // nothing.
            const bool page =
                IsKey(action, {QKeySequence("PgUp"), QKeySequence("PgDown"),
                               QKeySequence("Shift+PgUp"), QKeySequence("Shift+PgDown")});
            const bool none =
                IsKey(action, {QKeySequence("Ctrl+C"), QKeySequence("Ctrl+X"), QKeySequence("Tab"),
                               QKeySequence("Ctrl+Up"), QKeySequence("Ctrl+Down")});
            if ((page && after.cursor != before.cursor) || (!page && !none))
                history.Seal();
        } else if (action.kind != Action::Wheel) {
            history.Seal(); // a press puts the caret
        }
        QString text = before.text;
        for (const HistoryModel::Edit& edit : edits) {
            text.replace(edit.position, edit.removed.size(), edit.inserted);
            history.Record(edit);
        }
        if (text != after.text)
            return QString("its edit should make %1")
                .arg(State{text, after.cursor, after.anchor, after.rows}.Describe(after));
        return QString();
    }
    static std::vector<QString> CodePoints(const QString& text) {
        std::vector<QString> points;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            points.push_back(text.mid(i, pair ? 2 : 1));
            i += pair ? 1 : 0;
        }
        return points;
    }
    static void MoveAndRelease(QWidget* mouse, QPoint to) {
        QMouseEvent move(QEvent::MouseMove, to, mouse->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mouse, &move);
        QTest::mouseRelease(mouse, Qt::LeftButton, {}, to);
    }
    // The memo's top row before the action being played.
    MemoRowPlace topBefore;
    // Where in the memo's text the last mouse action pressed; where in the memo it pressed
    // and let go.
    qint64 pressedAt = -1;
    QPoint memoPressAt;
    // Where in Qt's viewport it pressed and let go.
    QPoint qtPressAt;
    QPoint qtReleaseAt;
    // Whether Qt's editor, hit at a point of its viewport, takes a position other than the
    // memo's where, by its own cursor rectangles, the memo's is the nearer, in a row with a
    // combining mark: its hit test there may go to another character of the row.
    bool QtMissesTheMemosPosition(QPoint point, qint64 memosPosition) {
        const qint64 hit = qt->cursorForPosition(point).position();
        const auto marked = [&](qint64 position) {
            QTextCursor cursor(qt->document());
            cursor.setPosition(static_cast<int>(position));
            const QTextLine row =
                cursor.block().layout()->lineForTextPosition(cursor.positionInBlock());
            const QString text = cursor.block().text();
            for (int i = row.textStart(); row.isValid() && i < row.textStart() + row.textLength();
                 ++i)
                if (text[i].isMark())
                    return true;
            return false;
        };
        if (!marked(hit) && !marked(memosPosition))
            return false;
        const auto distance = [&](qint64 position) {
            QTextCursor cursor(qt->document());
            cursor.setPosition(static_cast<int>(position));
            const QRect rect = qt->cursorRect(cursor);
            const bool inRow = point.y() >= rect.top() && point.y() <= rect.bottom();
            return std::abs(rect.left() - point.x()) + (inRow ? 0 : 1000);
        };
        return hit != memosPosition && distance(memosPosition) < distance(hit);
    }
    QPoint memoReleaseAt;
    // Where a drag's end lands in the memo's text as its view is when the mouse gets there,
    // before the memo scrolls to the caret it puts there.
    qint64 memoDragEndsAt = -1;
    // The last double click, while a press near it may still be a third click: when, and
    // where. Each editor takes a press as a third click within the double-click interval and
    // the drag distance of it, measured in its own way: the memo on the screen, Qt's editor
    // in its control's coordinates (its viewport's less its content offset, which counts
    // from its top block), so that after a scroll the two can part.
    QElapsedTimer doubleClickTime;
    QPoint memoDoubleClickPoint;
    QPointF qtDoubleClickPoint;
    // Each editor's run of clicks ends at its own third click.
    bool memoRunOpen = false;
    bool qtRunOpen = false;
    // Whether the action being played is a third click, by each editor's measure.
    bool thirdClickNow = false;
    bool qtThirdClickNow = false;
    // Where the action being played is aimed, in each editor's measure.
    QPoint memoAimedAt;
    QPointF qtAimedAt;
    // The memo's top row before the last double click: a press is a third click in the memo
    // only where the view shows the rows it showed then (not while the double click's own
    // scroll, to keep the word it selects in view, or any other, has moved them), so that it
    // lands on the text it was on.
    MemoRowPlace topAtDoubleClick;
    static constexpr int TimingMargin = 100; // ms
    // Whether the key being played edits the memo's text, even where the text comes out the
    // same (a line break typed over a line break).
    bool editsNow = false;
    // Before an action is played: where it lands, whether it is a third click, and whether
    // it edits.
    // The memo's row of a position, and the x of a position in its row, by its layout.
    MemoRowPlace RowOf(qint64 position) {
        MemoEditor& editor = memo->Editor();
        return MemoGeometry::PlaceOf(
            MemoGeometry::SpotOf(editor.Model(), editor.Layouts(), position));
    }
    qreal XOf(qint64 position) {
        MemoEditor& editor = memo->Editor();
        const MemoGeometry::Spot spot =
            MemoGeometry::SpotOf(editor.Model(), editor.Layouts(), position);
        return editor.Layouts()
            .RowOf(editor.Model(), spot.line, spot.rowInLine)
            .CursorToX(editor.Layouts().ToLayout(spot.line, spot.positionInLine));
    }
    // The rows around each editor's caret, as spans of the text, the caret's x and the views'
    // tops, for CODECOUNT_CONFORMANCE_TRACE.
    QString DescribeCaretRows() {
        MemoEditor& editor = memo->Editor();
        const MemoRowPlace caret = RowOf(editor.Cursor());
        QString rows = QString("the memo's rows");
        for (int step = -1; step <= 1; ++step) {
            MemoRowPlace place = caret;
            if (MemoGeometry::MoveRows(editor.Model(), place, step) != step)
                continue;
            const MemoRange span = MemoGeometry::RowSpan(editor.Model(), editor.Layouts(), place);
            rows += QString(" %1-%2").arg(span.start).arg(span.end);
        }
        rows += QString(" (caret x %1); Qt's").arg(XOf(editor.Cursor()));
        const QTextCursor cursor = qt->textCursor();
        const QTextBlock block = cursor.block();
        const QTextLayout* layout = block.layout();
        const int in = cursor.position() - block.position();
        const QTextLine line = layout->lineForTextPosition(in);
        for (int i = std::max(0, line.lineNumber() - 1);
             i <= std::min(layout->lineCount() - 1, line.lineNumber() + 1); ++i)
            rows += QString(" %1-%2")
                        .arg(block.position() + layout->lineAt(i).textStart())
                        .arg(block.position() + layout->lineAt(i).textStart() +
                             layout->lineAt(i).textLength());
        rows += QString(" (caret x %1); tops %2 and %3, Qt's content offset %4")
                    .arg(line.isValid() ? line.cursorToX(in) : -1)
                    .arg(MemoTop())
                    .arg(QtTop())
                    .arg(qt->ContentOffset().y());
        return rows;
    }
    // The row `rows` rows from a row, stopping at the first and the last.
    MemoRowPlace RowsOn(MemoRowPlace place, qint64 rows) {
        MemoGeometry::MoveRows(memo->Editor().Model(), place, rows);
        return place;
    }
    // Whether `position` is in the row `place`, and of its cursor positions the one nearest
    // x by the layout, within a pixel. A row broken inside a word ends past its letters, at
    // the next row's start; one wrapped at a space ends before the space.
    bool NearestInRow(MemoRowPlace place, qreal x, qint64 position) {
        MemoEditor& editor = memo->Editor();
        const MemoRange span = MemoGeometry::RowSpan(editor.Model(), editor.Layouts(), place);
        const qint64 lineStart = editor.Model().Text().LineStart(place.line);
        const MemoLayouts::LaidRow row =
            editor.Layouts().RowOf(editor.Model(), place.line, place.rowInLine);
        const QString text = editor.PlainText();
        qint64 last = span.end;
        if (!(RowOf(last) == place) && last > span.start && text[last - 1].isSpace())
            --last;
        if (position < span.start || position > last)
            return false;
        const auto xOf = [&](qint64 at) {
            return row.CursorToX(
                editor.Layouts().ToLayout(place.line, static_cast<int>(at - lineStart)));
        };
        qreal nearest = std::numeric_limits<qreal>::max();
        qint64 beforeLast = span.start;
        for (qint64 at = span.start; at <= last; ++at) {
            const int inLayout =
                editor.Layouts().ToLayout(place.line, static_cast<int>(at - lineStart));
            if (row.layout->isValidCursorPosition(inLayout - row.offset)) {
                nearest = std::min(nearest, std::abs(xOf(at) - x));
                if (at < last)
                    beforeLast = at;
            }
        }
        // Past the end of a row that another row of its line follows, Qt's text engine takes
        // the character between the rows for a space and stays before it, also where the row
        // was broken inside a word (between two ideographs): there the memo, as Qt's editor,
        // lands before the row's last character.
        const bool wrapped = RowOf(span.end).line == place.line && !(RowOf(span.end) == place);
        if (wrapped && x >= xOf(last) - 1 && position == beforeLast)
            return true;
        return std::abs(xOf(position) - x) <= nearest + 1;
    }
    // The rows the memo's view shows whole, by its size and its rows' height.
    int RowsShown() { return TextAreaOf(*memo).height() / memo->CharacterRect(0).height(); }
    // The top rows of the two views, counted from the text's first row.
    qint64 MemoTop() { return memo->Editor().Viewport().TopRowNumber(); }
    int QtTop() const { return qt->verticalScrollBar()->value(); }
    // Qt's editor shown the memo's top row, where it can scroll there.
    void GiveQtTheMemosView() { qt->verticalScrollBar()->setValue(static_cast<int>(MemoTop())); }
    // A position's row, counted from the text's first row.
    qint64 RowNumberOf(qint64 position) {
        return MemoTop() + memo->Editor().Viewport().ViewRowOf(position, 1 << 30);
    }
    // The top row a view showing `shown` rows from `top` scrolls to, as little as brings
    // `row` into it.
    static qint64 ScrolledTo(qint64 top, qint64 row, qint64 shown) {
        return row < top ? row : row >= top + shown ? row - shown + 1 : top;
    }
    // Whether the memo's caret is in the rows it shows whole, its view scrolled as little as
    // brings it there from `from` (or through `through` first, where an action put the caret
    // there on its way; `from` kept in the view's range), where it can tell: where an edit left the
    // rows above the view's top as they were, beginning below its top line, or in it from its first
    // row.
    bool ShowsTheCaretScrolledAsLittle(const State& before, const State& after, qint64 from,
                                       std::optional<qint64> through = std::nullopt) {
        const qint64 shown = RowsShown();
        const qint64 top = MemoTop();
        const qint64 row = RowNumberOf(after.cursor);
        if (row < top || row >= top + shown)
            return false;
        qsizetype edited = 0;
        while (edited < before.text.size() && edited < after.text.size() &&
               before.text[edited] == after.text[edited])
            ++edited;
        if (before.text == after.text)
            edited = before.text.size() + 1;
        const int kept =
            topPlaceBefore.rowInLine == 0 ? topPlaceBefore.line : topPlaceBefore.line + 1;
        qsizetype keptFrom = 0;
        for (int line = 0; line < kept && keptFrom <= before.text.size(); ++line) {
            const qsizetype lineBreak = before.text.indexOf('\n', keptFrom);
            keptFrom = lineBreak < 0 ? before.text.size() + 1 : lineBreak + 1;
        }
        if (edited < keptFrom)
            return true;
        // The view kept full: its top no further down than shows the last row at its bottom.
        const qint64 last = RowNumberOf(after.text.size());
        from = std::min(from, std::max<qint64>(0, last + 1 - shown));
        return top == ScrolledTo(from, row, shown) ||
               (through && top == ScrolledTo(ScrolledTo(from, *through, shown), row, shown));
    }
    MemoRowPlace topPlaceBefore;
    // Before a key is played: the caret's row and the x a vertical move goes to.
    MemoRowPlace caretRowBefore;
    qreal goalBefore = 0;
    void Aiming(const Action& action) {
        caretRowBefore = RowOf(memo->Editor().Cursor());
        goalBefore =
            memo->Editor().GoalX() >= 0 ? memo->Editor().GoalX() : XOf(memo->Editor().Cursor());
        const bool selected = memo->Editor().Cursor() != memo->Editor().Anchor();
        // A typed CR types nothing.
        const bool types = std::any_of(action.text.begin(), action.text.end(),
                                       [](QChar c) { return c.isPrint() || c.isSurrogate(); });
        editsNow =
            (action.kind == Action::Type && types) ||
            IsKey(action, {QKeySequence("Return"), QKeySequence("Ctrl+V")}) ||
            (selected && IsKey(action, {QKeySequence("Backspace"), QKeySequence("Del"),
                                        QKeySequence("Ctrl+Backspace"), QKeySequence("Ctrl+Del"),
                                        QKeySequence("Ctrl+X")})) ||
            (memo->Editor().CanUndo() && IsKey(action, {QKeySequence("Ctrl+Z")})) ||
            (memo->Editor().CanRedo() && IsKey(action, {QKeySequence("Ctrl+Y")}));
        thirdClickNow = qtThirdClickNow = false;
        QPoint qtPoint;
        if (action.kind == Action::Key || action.kind == Action::Type ||
            !Aim(action.where, action.nudge, memoAimedAt, qtPoint))
            return;
        qtAimedAt = QPointF(qtPoint) - qt->ContentOffset();
        const bool press = action.kind == Action::Click || action.kind == Action::ShiftClick ||
                           action.kind == Action::Drag;
        // Well within the interval, both editors' timers are still running; near its end or
        // past it, the test waits for both to have run out, and for their timer events to be
        // delivered (nothing else here runs the event loop), so that neither can part from
        // what the test expects by a few milliseconds.
        const int interval = QApplication::doubleClickInterval();
        const bool soon = press && doubleClickTime.isValid() &&
                          doubleClickTime.elapsed() < interval - TimingMargin;
        if (press && doubleClickTime.isValid() && !soon) {
            QTest::qWait(static_cast<int>(
                std::max<qint64>(1, interval + TimingMargin - doubleClickTime.elapsed())));
            doubleClickTime.invalidate();
            memoRunOpen = qtRunOpen = false;
        }
        const int near = QApplication::startDragDistance();
        thirdClickNow =
            soon && memoRunOpen && (memoAimedAt - memoDoubleClickPoint).manhattanLength() < near;
        qtThirdClickNow =
            soon && qtRunOpen && (qtAimedAt - qtDoubleClickPoint).manhattanLength() < near;
    }
    // What the memo extends a Shift+click by, as its rule says: characters; the word its last
    // double click selected; or the line a third click selected. A plain press, an edit, an
    // undo and a redo each end the word or line.
    struct Extension {
        enum Kind { Characters, Word, Line } kind = Characters;
        qint64 start = 0;
        qint64 end = 0;
    };
    Extension memoExtends;
    // Whether Qt's editor may extend by another word or line than the memo's: it keeps its
    // clicked word and line through edits and through a press inside the selection (where it
    // might start a drag), and a mouse step that was excused may have left the two apart. Only
    // a plain press outside the selection brings them together again.
    bool qtMayExtendOtherwise = false;
    // The text line at a position, from its start to after its break (or to the text's end).
    static MemoRange TextLineAt(const QString& text, qint64 at) {
        const qint64 start = at == 0 ? 0 : text.lastIndexOf('\n', at - 1) + 1;
        const qint64 lineBreak = text.indexOf('\n', at);
        return {start, lineBreak < 0 ? text.size() : lineBreak + 1};
    }
    // Whether the memo took the press being played for a third click: one soon after a double
    // click, near its place, with its view where the double click left it.
    bool MemoThirdClick() const { return thirdClickNow && topBefore == topAtDoubleClick; }
    // Follows what each editor will extend a Shift+click by, after a step played on both.
    // Where it cannot tell whether Qt's editor holds the memo's word or line, it takes it
    // that Qt's may hold another: the memo must then follow its own rule all the same.
    void NoteClicks(const Action& action, const State& before, const State& after, bool excused) {
        const Action::Kind kind = action.kind;
        if (kind == Action::Key || kind == Action::Type) {
            if (editsNow || after.text != before.text) {
                qtMayExtendOtherwise =
                    qtMayExtendOtherwise || memoExtends.kind != Extension::Characters;
                memoExtends = {};
            }
            return;
        }
        if (kind == Action::Wheel)
            return;
        if (kind == Action::DoubleClick) {
            // As played here a double click brings no press of its own: both editors keep the
            // line a third click selected before it.
            topAtDoubleClick = topBefore;
            memoDoubleClickPoint = memoAimedAt;
            qtDoubleClickPoint = qtAimedAt;
            doubleClickTime.start();
            memoRunOpen = qtRunOpen = true;
            if (memoExtends.kind != Extension::Line)
                memoExtends = after.cursor == after.anchor
                                  ? Extension()
                                  : Extension{Extension::Word, after.Selection().Start(),
                                              after.Selection().End()};
        } else if (kind == Action::TripleClick) {
            // Both take the last click for a third one, unless the memo's view scrolled at
            // the double click: then the memo's is a plain click.
            memoRunOpen = qtRunOpen = false;
            const bool plain = after.cursor == after.anchor;
            memoExtends = plain ? Extension()
                                : Extension{Extension::Line, after.Selection().Start(),
                                            after.Selection().End()};
            qtMayExtendOtherwise = plain;
        } else {
            const bool memoThird = MemoThirdClick();
            // A press either takes for a plain one leaves its run open.
            if (memoThird)
                memoRunOpen = false;
            if (qtThirdClickNow)
                qtRunOpen = false;
            // Qt's editor keeps its clicked word and line through a plain press in the
            // selection; its third click selects the caret's line, which may be another.
            const bool inSelection = before.cursor != before.anchor &&
                                     pressedAt >= before.Selection().Start() &&
                                     pressedAt <= before.Selection().End();
            if (qtThirdClickNow)
                qtMayExtendOtherwise = true;
            else if (kind != Action::ShiftClick)
                qtMayExtendOtherwise = inSelection && (qtMayExtendOtherwise ||
                                                       memoExtends.kind != Extension::Characters);
            if (memoThird) {
                const MemoRange line = TextLineAt(before.text, pressedAt);
                memoExtends = line.start == line.end
                                  ? Extension()
                                  : Extension{Extension::Line, line.start, line.end};
            } else if (kind != Action::ShiftClick) {
                memoExtends = {};
            }
        }
        if (excused)
            qtMayExtendOtherwise = true;
    }
    static bool IsUndoOrRedo(const Action& action) {
        return action.kind == Action::Key &&
               (action.key == QKeySequence("Ctrl+Z") || action.key == QKeySequence("Ctrl+Y"));
    }
    QWidget memoWindow;
    QWidget qtWindow;
    MemoView* memo = nullptr;
    QtEditor* qt = nullptr;
};

QRect TextAreaOf(const MemoView& memo) {
    return memo.contentsRect().adjusted(4, 4, -4, -4);
}

// A difference the memo has on purpose: when it applies to a step, and why; and what must
// still hold for the difference to be that one: what may differ, and by what rule. A
// difference where the row applies but does not hold fails as any other.
struct Deliberate {
    const char* name;
    const char* reason;
    std::function<bool(Pair& pair, const Action& action, const State& before)> applies;
    std::function<bool(Pair& pair, const Action& action, const State& before, const State& memo,
                       const State& qt)>
        holds;
    // Whether the step may leave the two editors keeping different goal x for the next Up or
    // Down even where they show the same: the memo's is then handed to Qt's.
    bool partsGoalX = false;
};

// Up on the first row or Down on the last: the memo's caret goes to the text's end `end`,
// Qt's stays where it was; with Shift both keep the anchor, without it the memo's is on its
// caret and Qt's stays, or goes to its caret.
bool StaysAgainstTheEnd(const Action& action, const State& before, const State& memo,
                        const State& qt, qint64 end) {
    const bool select = action.key[0].keyboardModifiers() & Qt::ShiftModifier;
    return memo.text == qt.text && memo.cursor == end && qt.cursor == before.cursor &&
           (select ? memo.anchor == before.anchor && qt.anchor == before.anchor
                   : memo.anchor == end && (qt.anchor == before.anchor || qt.anchor == qt.cursor));
}

MemoGeometry::Spot CaretSpot(Pair& pair) {
    MemoEditor& editor = pair.memo->Editor();
    return MemoGeometry::SpotOf(editor.Model(), editor.Layouts(), editor.Cursor());
}

// Whether the memo's Shift+click or drag went as its own rule says: a drag's press is a plain
// one, and the drag extends by characters from it; a Shift+click extends by characters from
// the anchor, or by the word or line the memo's last double or third click selected.
// The word a Shift+click extends a clicked word to: the word at the press where it lies in
// one row and the press falls within it; none at a line's start, or at its end after a space,
// as in Qt's editors.
std::optional<MemoRange> WordTakingThePress(Pair& pair, qint64 at, int x) {
    MemoEditor& editor = pair.memo->Editor();
    const MemoRange word = MemoMotions::WordAt(editor.Model(), editor.Layouts(), at);
    const MemoRange line = Pair::TextLineAt(editor.PlainText(), at);
    const bool lineEdge = at == line.start || at == line.end ||
                          (at + 1 == line.end && editor.PlainText()[at] == '\n');
    if (word.start == word.end || (word.start == at && lineEdge) ||
        !(pair.RowOf(word.start) == pair.RowOf(word.end)) || x < pair.XOf(word.start) ||
        x > pair.XOf(word.end))
        return std::nullopt;
    return word;
}

bool ExtendedAsTheMemoSays(Pair& pair, const Action& action, const State& before,
                           const State& memo) {
    const qint64 at = pair.pressedAt;
    if (action.kind == Action::Drag)
        return memo.anchor == at;
    const Pair::Extension by = pair.memoExtends;
    switch (by.kind) {
    case Pair::Extension::Characters:
        return memo.anchor == before.anchor && memo.cursor == at;
    case Pair::Extension::Word:
        // Inside the clicked word, the word; before or after it, from its far end to the end
        // of the word at the press nearer the press; where no word takes the press, unmoved.
        if (at >= by.start && at <= by.end)
            return memo.anchor == by.start && memo.cursor == by.end;
        if (const std::optional<MemoRange> word = WordTakingThePress(
                pair, at, pair.memoPressAt.x() - TextAreaOf(*pair.memo).left())) {
            const qreal x = pair.memoPressAt.x() - TextAreaOf(*pair.memo).left();
            const qint64 end =
                x - pair.XOf(word->start) < pair.XOf(word->end) - x ? word->start : word->end;
            return memo.anchor == (at < by.start ? by.end : by.start) && memo.cursor == end;
        }
        return memo.cursor == before.cursor && memo.anchor == before.anchor;
    case Pair::Extension::Line: {
        // Inside the clicked line, the line; before or after it, from its far end to the
        // start or the end of the line at the press.
        const MemoRange line = Pair::TextLineAt(memo.text, at);
        if (at >= by.start && at <= by.end)
            return memo.anchor == by.start && memo.cursor == by.end;
        return at < by.start ? memo.anchor == by.end && memo.cursor == line.start
                             : memo.anchor == by.start && memo.cursor == line.end;
    }
    }
    return false;
}

// Whether the memo's caret and selection are what a mouse action makes by the memo's own
// rule, from where it pressed and let go in the memo.
bool MadeAsTheMemoSays(Pair& pair, const Action& action, const State& before, const State& memo) {
    MemoEditor& editor = pair.memo->Editor();
    const qint64 at = pair.pressedAt;
    switch (action.kind) {
    case Action::Click:
        if (pair.MemoThirdClick()) {
            const MemoRange line = Pair::TextLineAt(memo.text, at);
            return memo.anchor == line.start && memo.cursor == line.end;
        }
        return memo.cursor == at && memo.anchor == at;
    case Action::ShiftClick:
        return ExtendedAsTheMemoSays(pair, action, before, memo);
    case Action::DoubleClick: {
        const MemoRange word = MemoMotions::WordAt(editor.Model(), editor.Layouts(), at);
        return memo.anchor == word.start && memo.cursor == word.end;
    }
    case Action::TripleClick: {
        const MemoRange line = Pair::TextLineAt(memo.text, at);
        return memo.anchor == line.start && memo.cursor == line.end;
    }
    case Action::Drag:
        return memo.anchor == at && memo.cursor == pair.memoDragEndsAt;
    default:
        return false;
    }
}

const std::vector<Deliberate>& DeliberateDifferences() {
    static const std::vector<Deliberate> table = {
        {"Up on the first row and Down on the last go to that end of the text",
         "as in GTK's and the Windows edit boxes; Qt's editor stays where it is",
         [](Pair& pair, const Action& action, const State&) {
             const MemoGeometry::Spot spot = CaretSpot(pair);
             if (IsKey(action, {QKeySequence("Up"), QKeySequence("Shift+Up")}))
                 return spot.line == 0 && spot.rowInLine == 0;
             const MemoRowPlace last = MemoGeometry::LastRow(pair.memo->Editor().Model());
             return IsKey(action, {QKeySequence("Down"), QKeySequence("Shift+Down")}) &&
                    spot.line == last.line && spot.rowInLine == last.rowInLine;
         },
         // The text alike; the memo's caret at the start (Up) or the end (Down), Qt's where it
         // was; the anchor kept with Shift, on the caret without.
         [](Pair&, const Action& action, const State& before, const State& memo, const State& qt) {
             const bool up = action.key[0].key() == Qt::Key_Up;
             return StaysAgainstTheEnd(action, before, memo, qt, up ? 0 : memo.text.size());
         },
         true},
        {"Up and Down keep to the goal x exactly",
         "the memo keeps the x it goes up and down to as the text's layout gives it; Qt's editor "
         "cuts it to the whole pixel below, so among narrow characters (a run of spaces) the "
         "two can land a character apart: on the same row, or at the end of a row broken inside "
         "a word, one before the row's last letter and the other after it; and just past a "
         "row's last letter one can land after it and the other after the spaces that hang "
         "past the row's edge",
         [](Pair&, const Action& action, const State&) {
             return IsKey(action, {QKeySequence("Up"), QKeySequence("Down"),
                                   QKeySequence("Shift+Up"), QKeySequence("Shift+Down")});
         },
         // The text alike; the memo's caret in the next row up or down, at the position there
         // nearest the goal x by the layout; Qt's in that row too, or at its end where the
         // next row starts.
         [](Pair& pair, const Action& action, const State&, const State& memo, const State& qt) {
             const bool collapsed = memo.cursor == memo.anchor && qt.cursor == qt.anchor;
             const bool down = action.key[0].key() == Qt::Key_Down;
             const MemoRowPlace row = pair.RowsOn(pair.caretRowBefore, down ? 1 : -1);
             const MemoRowPlace qtRow = pair.RowOf(qt.cursor);
             return memo.text == qt.text && (memo.anchor == qt.anchor || collapsed) &&
                    pair.NearestInRow(row, pair.goalBefore, memo.cursor) &&
                    (qtRow == row || pair.RowsOn(row, 1) == qtRow);
         }},
        {"Undo takes back typing a word at a time",
         "the memo's history keeps a typed word as a step (a space after a word starts the "
         "next), a paste or a line break as a step of its own, and ends a step at every move "
         "of the caret, as Windows' and GTK's editors do; Qt's editor takes back a whole run "
         "of typing, and joins edits that touch, across moves and pastes. Undo and redo must "
         "still bring back the text at the boundary the memo's own rule names, with the caret "
         "after what they put back",
         [](Pair&, const Action& action, const State&) { return Pair::IsUndoOrRedo(action); },
         // The memo's text and caret as its history says (checked on every step before the
         // comparison: a step that parts from it fails there); Qt's text, caret and rows may
         // differ. The sequence goes on with Qt's editor given the memo's text.
         [](Pair&, const Action&, const State&, const State&, const State&) { return true; }},
        {"Qt's editor at fault: undo at the start of the text",
         "taking back an insertion at the very start of the text, Qt's editor puts its caret at "
         "the start of the second line; the memo puts it where the text was taken back",
         [](Pair&, const Action& action, const State&) { return Pair::IsUndoOrRedo(action); },
         [](Pair&, const Action&, const State&, const State& memo, const State& qt) {
             return memo.text == qt.text && memo.cursor == 0 && memo.anchor == 0 &&
                    qt.cursor == qt.anchor && qt.cursor == qt.text.indexOf('\n') + 1;
         }},
        {"A drag from inside the selection selects anew",
         "the memo has no drag and drop of text: a press in the selection starts a new one, "
         "as anywhere else; in Qt's editor it picks the selected text up to move it",
         [](Pair& pair, const Action& action, const State& before) {
             QPoint memoPoint;
             QPoint qtPoint;
             if (action.kind != Action::Drag || before.cursor == before.anchor ||
                 !pair.Aim(action.where, action.nudge, memoPoint, qtPoint))
                 return false;
             const qint64 at = pair.memo->PositionAt(memoPoint);
             return at >= before.Selection().Start() && at <= before.Selection().End();
         },
         // The text alike (Qt's editor did not move it), and the memo's new selection starts
         // where the press was; where Qt's caret and anchor are may differ.
         [](Pair& pair, const Action&, const State&, const State& memo, const State& qt) {
             return memo.text == qt.text && memo.rows == qt.rows && memo.anchor == pair.pressedAt;
         }},
        {"The memo lets go of a clicked word or line where Qt's editor keeps it",
         "after a double or triple click, Shift+click extends by words or lines in both "
         "editors until the next plain press; the memo lets them go at an edit, an undo or a "
         "redo too. Qt's editor keeps them through edits (a triple click's line then rules "
         "every later Shift+click, a double click on another word included) and through a "
         "press inside the selection, which we take for a fault of Qt's. Where the two may "
         "hold different ones, the memo's Shift+click must follow its own",
         [](Pair& pair, const Action& action, const State&) {
             return (action.kind == Action::ShiftClick || action.kind == Action::Drag) &&
                    !pair.thirdClickNow && !pair.qtThirdClickNow && pair.qtMayExtendOtherwise;
         },
         // The text alike; the memo extended as its clicked word or line says (a drag's
         // press is a plain one: by characters from it).
         [](Pair& pair, const Action& action, const State& before, const State& memo,
            const State& qt) {
             return memo.text == qt.text && memo.rows == qt.rows &&
                    ExtendedAsTheMemoSays(pair, action, before, memo);
         },
         true},
        {"A click past a wrapped row's last space stays on the row",
         "a row wrapped at a space (or a tab) ends before it in the memo, as its caret can stand "
         "there; a click past the middle of that space, where Qt's editor puts its caret after "
         "it (at the next row's start), puts the memo's before it, on the row clicked; a drag "
         "pressed there starts before it, and a double click there selects the word the memo "
         "finds there, on the row clicked, not the next row's first word",
         [](Pair&, const Action& action, const State&) {
             return action.kind == Action::Click || action.kind == Action::ShiftClick ||
                    action.kind == Action::Drag || action.kind == Action::DoubleClick;
         },
         // The text alike; the memo's caret one before Qt's, on a space or a tab that ends a
         // row the next row of the same line follows; the anchors alike, or on the carets. A
         // drag pressed there: the anchors so, the carets alike or so too. A double click:
         // the presses so, the memo's word as it finds it at its own.
         [](Pair& pair, const Action& action, const State& before, const State& memo,
            const State& qt) {
             const auto beforeTheWrap = [&](qint64 inMemo, qint64 inQt) {
                 if (inMemo + 1 != inQt || inMemo >= memo.text.size() ||
                     (memo.text[inMemo] != ' ' && memo.text[inMemo] != '\t'))
                     return false;
                 const MemoRowPlace row = pair.RowOf(inMemo);
                 const MemoRowPlace next = pair.RowOf(inQt);
                 return next.line == row.line && next.rowInLine == row.rowInLine + 1;
             };
             if (memo.text != qt.text)
                 return false;
             if (action.kind == Action::DoubleClick)
                 return beforeTheWrap(pair.pressedAt,
                                      pair.qt->cursorForPosition(pair.qtPressAt).position()) &&
                        MadeAsTheMemoSays(pair, action, before, memo);
             if (action.kind == Action::Drag && beforeTheWrap(memo.anchor, qt.anchor))
                 return memo.cursor == qt.cursor || beforeTheWrap(memo.cursor, qt.cursor);
             const bool anchors =
                 memo.anchor == qt.anchor || (memo.anchor == memo.cursor && qt.anchor == qt.cursor);
             return anchors && beforeTheWrap(memo.cursor, qt.cursor);
         }},
        {"Qt's editor at fault: its hit test in a row with combining marks",
         "in a row with combining marks (two stacked on a letter, e with acute and diaeresis, "
         "or one on a space), Qt's editor hit at a point may take a position far along the "
         "row, though its own cursor rectangles put another character under the mouse; the "
         "memo takes the position there",
         [](Pair&, const Action& action, const State&) {
             return action.kind != Action::Key && action.kind != Action::Type &&
                    action.kind != Action::Wheel;
         },
         // The text alike; Qt's editor missing the memo's position at the press, or at a
         // drag's end, by its own rectangles; the memo's caret and selection what the action
         // makes by its own rule. Qt's may be any.
         [](Pair& pair, const Action& action, const State& before, const State& memo,
            const State& qt) {
             const bool missed =
                 pair.QtMissesTheMemosPosition(pair.qtPressAt, pair.pressedAt) ||
                 (action.kind == Action::Drag &&
                  pair.QtMissesTheMemosPosition(pair.qtReleaseAt, pair.memoDragEndsAt));
             return memo.text == qt.text && missed && MadeAsTheMemoSays(pair, action, before, memo);
         }},
        {"A Shift+click on the anchor empties the selection",
         "the selection runs from the anchor to where Shift+click puts the caret, so on the "
         "anchor it is empty; Qt's editor then turns the old selection round instead",
         [](Pair& pair, const Action& action, const State& before) {
             QPoint memoPoint;
             QPoint qtPoint;
             return action.kind == Action::ShiftClick && before.cursor != before.anchor &&
                    pair.Aim(action.where, action.nudge, memoPoint, qtPoint) &&
                    pair.memo->PositionAt(memoPoint) == before.anchor;
         },
         // The text alike; the memo's selection empty at the anchor; Qt's may be any.
         [](Pair&, const Action&, const State& before, const State& memo, const State& qt) {
             return memo.text == qt.text && memo.cursor == before.anchor &&
                    memo.anchor == before.anchor;
         }},
        {"A third click selects the line it is on",
         "a click (or a Shift+click) soon after a double click, at its place on the screen, "
         "selects the line under the pointer; Qt's editor selects the line the caret is on, "
         "and measures the place from the top of its first shown line, so that after a scroll "
         "it takes a press elsewhere on the screen for a third click, or one at the same place "
         "for none. Where the memo's view shows other rows than before the double click (its "
         "own scroll to show the word it selected included), the same place on the screen "
         "shows other text, and the memo takes the press for a plain one. Sequences played faster "
         "than any hand "
         "meet this where a hand cannot",
         [](Pair& pair, const Action& action, const State&) {
             // A Shift+click or a drag's press is a third click as well.
             const bool press = action.kind == Action::Click || action.kind == Action::ShiftClick ||
                                action.kind == Action::Drag;
             return press && (pair.thirdClickNow || pair.qtThirdClickNow);
         },
         // The text alike. Where the memo took the press for a third click, its selection is
         // the text line at the press (a drag's, whole lines from it); Qt's may be another
         // line. Where it took it for a plain one, it went as a plain press goes.
         [](Pair& pair, const Action& action, const State& before, const State& memo,
            const State& qt) {
             if (memo.text != qt.text)
                 return false;
             const qint64 at = pair.pressedAt;
             if (!pair.MemoThirdClick())
                 return action.kind == Action::Click
                            ? memo.cursor == at && memo.anchor == at
                            : ExtendedAsTheMemoSays(pair, action, before, memo);
             const MemoRange line = Pair::TextLineAt(memo.text, at);
             const MemoSelection selection = memo.Selection();
             if (action.kind != Action::Drag)
                 return memo.anchor == line.start && memo.cursor == line.end;
             // The empty last line gives nothing to extend by: the drag goes by characters.
             if (line.start == line.end)
                 return memo.anchor == at;
             const auto lineStart = [&](qint64 place) {
                 return place == 0 || memo.text[place - 1] == '\n';
             };
             return lineStart(selection.Start()) && selection.Start() <= line.start &&
                    selection.End() >= line.end &&
                    (selection.End() == memo.text.size() || lineStart(selection.End()));
         }},
        {"The caret stays in view after a mouse action too",
         "the memo scrolls to keep the caret in view after every move, as the Windows edit "
         "boxes do, also where a click lands on a row it shows in part or a double click "
         "selects a word that wraps below the view; Qt's editor scrolls for keys only, and "
         "shows a row more, as its rows run into its margins. Where the memo scrolled at a "
         "press, the rest of the action (a double click's second press, a drag's end) lands "
         "on what the memo shows there then",
         [](Pair&, const Action& action, const State&) {
             return action.kind != Action::Key && action.kind != Action::Type &&
                    action.kind != Action::Wheel;
         },
         // The text alike; the memo scrolled; its caret and selection exactly what the action
         // makes on the text its view shows where the action let go (a drag's end: where the
         // view showed it when the mouse got there, as the memo may scroll again to show the
         // caret that end put on a row shown in part).
         [](Pair& pair, const Action& action, const State& before, const State& memo,
            const State& qt) {
             if (memo.text != qt.text || pair.memo->Editor().Viewport().Top() == pair.topBefore)
                 return false;
             MemoEditor& editor = pair.memo->Editor();
             const qint64 at = pair.memo->PositionAt(pair.memoReleaseAt);
             switch (action.kind) {
             case Action::Click:
                 return memo.cursor == pair.pressedAt && memo.anchor == pair.pressedAt;
             case Action::ShiftClick:
                 return ExtendedAsTheMemoSays(pair, action, before, memo);
             case Action::DoubleClick: {
                 const MemoRange word = MemoMotions::WordAt(editor.Model(), editor.Layouts(), at);
                 return memo.anchor == word.start && memo.cursor == word.end;
             }
             case Action::TripleClick: {
                 // The line there; or, where the view scrolled after the double click, the
                 // last click a plain one (see the third click's row), which may scroll the
                 // view again: the caret then alone, where that click put it.
                 const MemoRange line = Pair::TextLineAt(memo.text, at);
                 return (memo.anchor == line.start && memo.cursor == line.end) ||
                        memo.anchor == memo.cursor;
             }
             case Action::Drag:
                 return memo.anchor == pair.pressedAt && memo.cursor == pair.memoDragEndsAt;
             default:
                 return false;
             }
         }},
        {"Page keys move by the rows the view shows whole",
         "the memo keeps its margin above the text as it scrolls and moves caret and view by "
         "the same rows; Qt's editor scrolls its margin away and keeps the caret's height on "
         "the screen, so its first page is a row shorter than the others",
         [](Pair&, const Action& action, const State&) {
             return IsKey(action, {QKeySequence("PgUp"), QKeySequence("PgDown"),
                                   QKeySequence("Shift+PgDown"), QKeySequence("Shift+PgUp")});
         },
         // The text alike; with Shift both keep the anchor, without it both carets stand
         // alone; the memo's caret as many rows on as its view shows whole (to the first or
         // the last row, if fewer), nearest the goal x, or where it was if it stood there;
         // where Qt's lands (and the view) may differ.
         [](Pair& pair, const Action& action, const State& before, const State& memo,
            const State& qt) {
             const bool select = action.key[0].keyboardModifiers() & Qt::ShiftModifier;
             const bool down = action.key[0].key() == Qt::Key_PageDown;
             const MemoRowPlace row =
                 pair.RowsOn(pair.caretRowBefore, down ? pair.RowsShown() : -pair.RowsShown());
             const bool lands = row == pair.caretRowBefore
                                    ? memo.cursor == before.cursor
                                    : pair.NearestInRow(row, pair.goalBefore, memo.cursor);
             return memo.text == qt.text && lands &&
                    (select ? memo.anchor == before.anchor && qt.anchor == before.anchor
                            : memo.cursor == memo.anchor && qt.cursor == qt.anchor);
         },
         true},
    };
    return table;
}

// Where the two views may show different top rows on purpose, when, and what must hold of
// them then. Where both showed the same top row before a step, they show the same after it,
// or differ as a row below says; the memo's view keeps to its own rule all the same.
struct ViewDifference {
    const char* name;
    const char* reason;
    std::function<bool(const Action& action)> applies;
    std::function<bool(Pair& pair, const Action& action, const State& before, const State& memo,
                       qint64 topBefore, qint64 qtTop)>
        holds;
};

bool IsPageKey(const Action& action) {
    return IsKey(action, {QKeySequence("PgUp"), QKeySequence("PgDown"),
                          QKeySequence("Shift+PgDown"), QKeySequence("Shift+PgUp")});
}

const std::vector<ViewDifference>& ViewDifferences() {
    static const std::vector<ViewDifference> table = {
        {"The memo shows the caret's row whole, inside its margins",
         "the memo shows whole rows only, inside its margins, and scrolls as little as brings "
         "the caret's row into them; Qt's editor brings the caret's rectangle into its "
         "viewport, which reaches into its margins and shows part of a row more, so the two "
         "tops part by a row. In a line longer than a page of rows, Qt's editor may scroll "
         "anywhere after an edit, by the rows of the line's layout before it (a fault of Qt's)",
         [](const Action& action) {
             return (action.kind == Action::Key || action.kind == Action::Type) &&
                    !IsPageKey(action) && !IsKey(action, {QKeySequence("Ctrl+A")});
         },
         [](Pair& pair, const Action&, const State& before, const State& memo, qint64 topBefore,
            qint64 qtTop) {
             MemoEditor& editor = pair.memo->Editor();
             const int line = pair.RowOf(memo.cursor).line;
             // An edit, even one that leaves the text as it was (a paste of the selection).
             const bool longLine = (memo.text != before.text || pair.editsNow) &&
                                   editor.Model().RowsOfLine(line) > pair.RowsShown();
             return pair.ShowsTheCaretScrolledAsLittle(before, memo, topBefore) &&
                    (std::abs(pair.MemoTop() - qtTop) <= 1 || longLine);
         }},
        {"Qt's editor at fault: its view past the text's end",
         "where an edit takes out rows below the view's top, Qt's editor keeps its top row, "
         "with fewer rows below it than it shows or none, until something else sets its scroll "
         "range; the memo shows its caret with its view kept full",
         [](const Action&) { return true; },
         [](Pair& pair, const Action&, const State& before, const State& memo, qint64 topBefore,
            qint64 qtTop) {
             const qint64 fullFrom = std::max<qint64>(0, pair.QtState().rows - pair.RowsShown());
             return qtTop > fullFrom && pair.MemoTop() <= fullFrom &&
                    pair.ShowsTheCaretScrolledAsLittle(before, memo, topBefore);
         }},
        {"A key or a Shift+click that changes nothing leaves the view be",
         "the memo scrolls to the caret where a key moves it or edits the text; one that does "
         "neither (Delete at the text's end, Ctrl+C) leaves the view where the wheel or a "
         "Ctrl+A left it, the caret out of view maybe; so does a Shift+click that keeps the "
         "selection (after a double click, on a word that takes no press). Qt's editor brings "
         "the caret into view at every key and press it takes",
         [](const Action& action) {
             return action.kind == Action::Key || action.kind == Action::ShiftClick;
         },
         [](Pair& pair, const Action&, const State& before, const State& memo, qint64 topBefore,
            qint64) {
             return memo.text == before.text && memo.cursor == before.cursor &&
                    memo.anchor == before.anchor && pair.MemoTop() == topBefore;
         }},
        {"Page keys scroll by the rows the view shows whole",
         "the memo scrolls by the rows it shows whole, keeping its margin above the text; Qt's "
         "editor scrolls its margin away and keeps the caret's height on the screen, so its "
         "first page is a row shorter than the others",
         [](const Action& action) { return IsPageKey(action); },
         // The memo's view a page on, or stopped at the text's first row or its last; then
         // as little further as shows the caret, where it was out of the view. Where the
         // caret found no row to go to, it stays, in view or not.
         [](Pair& pair, const Action& action, const State& before, const State& memo,
            qint64 topBefore, qint64) {
             const qint64 shown = pair.RowsShown();
             const qint64 top = pair.MemoTop();
             MemoEditor& editor = pair.memo->Editor();
             const qint64 last = pair.RowNumberOf(editor.Model().Text().Length());
             const bool up = action.key[0].key() == Qt::Key_PageUp;
             if (memo.cursor == before.cursor && memo.anchor == before.anchor)
                 return up ? top == std::max<qint64>(0, topBefore - shown)
                           : top == topBefore + shown ||
                                 (top < topBefore + shown && last < top + shown);
             if (up)
                 return pair.ShowsTheCaretScrolledAsLittle(before, memo,
                                                           std::max<qint64>(0, topBefore - shown));
             return pair.ShowsTheCaretScrolledAsLittle(before, memo, topBefore + shown) ||
                    (top < topBefore + shown && last < top + shown &&
                     pair.ShowsTheCaretScrolledAsLittle(before, memo, top));
         }},
        {"The wheel scrolls by rows of the memo's own",
         "the memo scrolls its rows by the wheel, as many a notch as the desktop says, and "
         "stops at its first row and where its last row is at the bottom of its view; Qt's "
         "editor scrolls its document, whose last rows run into its margin",
         [](const Action& action) { return action.kind == Action::Wheel; },
         [](Pair& pair, const Action& action, const State&, const State&, qint64 topBefore,
            qint64) {
             const qint64 rows = action.wheel * QApplication::wheelScrollLines() / 120;
             const qint64 top = pair.MemoTop();
             MemoEditor& editor = pair.memo->Editor();
             const qint64 last = pair.RowNumberOf(editor.Model().Text().Length());
             return top == topBefore - rows ||
                    (rows > 0 ? top == 0 : top < topBefore - rows && last < top + pair.RowsShown());
         }},
        {"Undo and redo show the caret, each editor its own",
         "each editor brings its caret into view after an undo or a redo, the memo's after "
         "what the step put back, by its own history",
         [](const Action& action) { return Pair::IsUndoOrRedo(action); },
         [](Pair& pair, const Action&, const State& before, const State& memo, qint64 topBefore,
            qint64) { return pair.ShowsTheCaretScrolledAsLittle(before, memo, topBefore); }},
        {"The view follows the caret after a mouse action too",
         "the memo scrolls to keep the caret in view after every move, as the Windows edit "
         "boxes do, also where a click lands on a row it shows in part or a double click "
         "selects a word that wraps below the view; Qt's editor brings its own caret into its "
         "viewport, which shows part of a row more, and its caret may be elsewhere: a triple "
         "click's at the end of a long line, where the memo's scroll made the third click a "
         "plain one",
         [](const Action& action) {
             return action.kind != Action::Key && action.kind != Action::Type &&
                    action.kind != Action::Wheel;
         },
         // The memo's view as its rule says, scrolled to the press on the way; Qt's may be
         // any. A triple click scrolls at each of its clicks, to a place the test does not
         // follow: the caret in view, then.
         [](Pair& pair, const Action& action, const State& before, const State& memo,
            qint64 topBefore, qint64) {
             if (action.kind == Action::TripleClick) {
                 const qint64 row = pair.RowNumberOf(memo.cursor);
                 return row >= pair.MemoTop() && row < pair.MemoTop() + pair.RowsShown();
             }
             return pair.ShowsTheCaretScrolledAsLittle(before, memo, topBefore,
                                                       pair.RowNumberOf(pair.pressedAt));
         }},
    };
    return table;
}

// The texts the sequences are played on.
QString SampleText() {
    QFile file(CODECOUNT_SAMPLE);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    iconv_t convert = iconv_open("UTF-16LE", "CP949");
    QByteArray decoded(bytes.size() * 2 + 16, '\0');
    char* in = bytes.data();
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char* out = decoded.data();
    std::size_t outLeft = static_cast<std::size_t>(decoded.size());
    iconv(convert, &in, &inLeft, &out, &outLeft);
    iconv_close(convert);
    decoded.truncate(decoded.size() - static_cast<qsizetype>(outLeft));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(decoded.constData()),
                              decoded.size() / 2)
        .remove('\r')
        .left(2000);
}

QString LinesOneRowWide(qreal rowWidth) {
    const QFontMetricsF metrics(MemoFont());
    QStringList lines;
    for (const QChar c : QString("xim")) {
        QString line;
        while (metrics.horizontalAdvance(line + c) <= rowWidth)
            line += c;
        lines << line << line + c << line.left(line.size() - 1);
    }
    return lines.join('\n');
}

struct Text {
    const char* name;
    QString text;
};

std::vector<Text> Texts(qreal rowWidth) {
    return {
        {"the sample", SampleText()},
        {"wrapping words",
         QString("one two three four five six seven eight nine ten ").repeated(4) +
             "\nshort\n\nlast line of words that wraps"},
        {"long unbroken words", QString("m").repeated(70) + " x " + QString("ab").repeated(40) +
                                    "\n" + QString("w").repeated(30)},
        {"runs of spaces",
         "a    b     c\n      \n  lead and trail   \nx" + QString(" ").repeated(60) + "y"},
        {"lines exactly one row wide", LinesOneRowWide(rowWidth)},
        {"Korean", QString("가나다 라마바 사아자 차카타 파하 ").repeated(5) + "\n한글 입력\n\n끝"},
        // The row breaker takes lines past 1,024 units in windows, and past 16,384 in
        // windows it keeps apart.
        {"a line over 1,024 units",
         "short\n" + QString("words of a long line, ").repeated(50) + "\nend"},
        {"a line over 16,384 units",
         "a\n" + QString("mixed 가나다 words\tand 😀 spaces  ").repeated(560) +
             QString("x").repeated(300) + "\nb"},
        {"tabs", "\tlead\na\tb\t\tc\nend\t\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx"},
        {"combining marks and surrogate pairs",
         QString::fromUtf16(u"cafe\u0301 na\u0308\u0304ive \U0001F600\U0001F600 x\U00020000y "
                            u"\u1100\u1161\u11A8\u1102\u1165 e\u0301e\u0301e\u0301")
                 .repeated(6) +
             "\nlast"},
    };
}

// Random actions, within the memo's text area.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}
    Action Next() {
        static const char* keys[] = {
            "Left",
            "Right",
            "Up",
            "Down",
            "Home",
            "End",
            "Ctrl+Left",
            "Ctrl+Right",
            "Shift+Left",
            "Shift+Right",
            "Shift+Up",
            "Shift+Down",
            "Shift+Home",
            "Shift+End",
            "Ctrl+Shift+Left",
            "Ctrl+Shift+Right",
            "PgUp",
            "PgDown",
            "Shift+PgDown",
            "Ctrl+Home",
            "Ctrl+End",
            "Ctrl+Shift+End",
            "Ctrl+Shift+Home",
            "Shift+PgUp",
            "Ctrl+Up",
            "Ctrl+Down",
            "Tab",
            "Backspace",
            "Del",
            "Ctrl+Backspace",
            "Ctrl+Del",
            "Return",
            "Ctrl+Z",
            "Ctrl+Y",
            "Ctrl+A",
            "Ctrl+C",
            "Ctrl+X",
            "Ctrl+V",
        };
        // A CR types nothing in either; a combining mark joins the letter before it; a
        // surrogate pair is typed whole; conjoining jamo make one Hangul syllable.
        static const char16_t* typed[] = {u"a",
                                          u"b",
                                          u"x",
                                          u" ",
                                          u"1",
                                          u"word",
                                          u"가",
                                          u"한 글",
                                          u"  ",
                                          u"\r",
                                          u"e\u0301",
                                          u"\u0308",
                                          u"\U0001F600",
                                          u"x\U00020000y",
                                          u"\u1100\u1161\u11A8"};
        Action action;
        const int pick = Below(100);
        auto aim = [&](double& where, QPoint& nudge) {
            where = std::uniform_real_distribution<double>(0, 1)(random_);
            // Mostly inside the character, sometimes well past it (past a line's end); inside
            // the row, clear of its edges, where the two editors place a row a pixel apart.
            nudge = QPoint(Below(4) == 0 ? Below(60) : Below(8), 1 + Below(11));
        };
        if (pick < 55) {
            action.kind = Action::Key;
            action.key = QKeySequence(keys[Below(std::size(keys))]);
        } else if (pick < 75) {
            action.kind = Action::Type;
            action.text = QString::fromUtf16(typed[Below(std::size(typed))]);
        } else if (pick < 83) {
            action.kind = Action::Click;
            aim(action.where, action.nudge);
        } else if (pick < 86) {
            action.kind = Action::ShiftClick;
            aim(action.where, action.nudge);
        } else if (pick < 91) {
            action.kind = Action::DoubleClick;
            aim(action.where, action.nudge);
        } else if (pick < 94) {
            action.kind = Action::TripleClick;
            aim(action.where, action.nudge);
        } else if (pick < 97) {
            action.kind = Action::Drag;
            aim(action.where, action.nudge);
            aim(action.whereTo, action.nudgeTo);
        } else {
            action.kind = Action::Wheel;
            aim(action.where, action.nudge);
            action.wheel = Below(2) ? 120 : -120;
        }
        return action;
    }
    int Below(std::size_t bound) {
        return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_));
    }

private:
    std::mt19937 random_;
};

} // namespace

class MemoConformanceTest : public QObject {
    Q_OBJECT

    // Plays a sequence; returns an empty string when both editors agreed all along (or
    // parted only where a deliberate difference says, and as it says), otherwise what
    // differed. After an excused step Qt's editor is given the memo's caret, selection and
    // goal x, and the sequence goes on to its end; where the texts were let differ (an undo)
    // it is given the memo's text too, and from then on undo and redo are judged by the
    // memo's history alone, as Qt's history is not the memo's any more.
    QString PlaySequence(const Text& text, const std::vector<Action>& actions,
                         QSize size = Sizes[0]) {
        Pair pair(size);
        pair.SetText(text.text);
        // Each sequence finds the same on the clipboard, so that it plays again alone.
        QApplication::clipboard()->setText("clip");
        bool historiesApart = false;
        QString played;
        for (const Action& action : actions) {
            const State before = pair.MemoState();
            pair.Aiming(action);
            std::vector<const Deliberate*> deliberate;
            for (const Deliberate& row : DeliberateDifferences())
                if (row.applies(pair, action, before))
                    deliberate.push_back(&row);
            pair.topBefore = pair.topPlaceBefore = pair.memo->Editor().Viewport().Top();
            const qint64 topBefore = pair.MemoTop();
            const bool topsAgreed = topBefore == pair.QtTop();
            if (!pair.Play(action))
                continue;
            if (std::any_of(deliberate.begin(), deliberate.end(),
                            [](const Deliberate* row) { return row->partsGoalX; }))
                pair.HandGoalXToQt();
            played += "  " + action.Describe() + "\n";
            // CODECOUNT_CONFORMANCE_TRACE: every step's state as well.
            if (qEnvironmentVariableIsSet("CODECOUNT_CONFORMANCE_TRACE")) {
                QPoint memoPoint;
                QPoint qtPoint;
                if (action.kind != Action::Key && action.kind != Action::Type &&
                    pair.Aim(action.where, action.nudge, memoPoint, qtPoint))
                    played += QString("    aimed at %1,%2 (%3) and %4,%5 (%6)\n")
                                  .arg(memoPoint.x())
                                  .arg(memoPoint.y())
                                  .arg(pair.memo->PositionAt(memoPoint))
                                  .arg(qtPoint.x())
                                  .arg(qtPoint.y())
                                  .arg(pair.qt->cursorForPosition(qtPoint).position());
                played += "    " + pair.MemoState().Describe(pair.QtState()) +
                          QString("; goal x %1 and %2; the memo's top row %3.%4\n")
                              .arg(pair.memo->Editor().GoalX())
                              .arg(pair.qt->textCursor().verticalMovementX())
                              .arg(pair.memo->Editor().Viewport().Top().line)
                              .arg(pair.memo->Editor().Viewport().Top().rowInLine);
                played += "    " + pair.DescribeCaretRows() + "\n";
                // What the step was judged by: the click state before it.
                static const char* kinds[] = {"characters", "a word", "a line"};
                played +=
                    QString("    a third click for the memo %1, for Qt %2 (%7 ms after the "
                            "double click); the memo extended by %3 %4-%5, Qt's may "
                            "differ: %6\n")
                        .arg(pair.thirdClickNow)
                        .arg(pair.qtThirdClickNow)
                        .arg(kinds[pair.memoExtends.kind])
                        .arg(pair.memoExtends.start)
                        .arg(pair.memoExtends.end)
                        .arg(pair.qtMayExtendOtherwise)
                        .arg(pair.doubleClickTime.isValid() ? pair.doubleClickTime.elapsed() : -1);
            }
            ++stepsCompared_;
            const State memo = pair.MemoState();
            const State qt = pair.QtState();
            if (const QString fault = pair.FollowHistory(action, before, memo); !fault.isEmpty())
                return QString("on %1, after\n%2the memo's text or caret is not as %3")
                    .arg(text.name, played, fault);
            // The views: where both showed the same top row they still do, or part as a row
            // of ViewDifferences says; then Qt's is given the memo's.
            if (const qint64 qtTop = pair.QtTop(); topsAgreed && pair.MemoTop() != qtTop) {
                const auto& rows = ViewDifferences();
                const auto excused = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
                    return row.applies(action) &&
                           row.holds(pair, action, before, memo, topBefore, qtTop);
                });
                if (excused == rows.end())
                    return QString("on %1, after\n%2the views part: the memo's top row %3, "
                                   "Qt's %4, both %5 before\nmemo: %6")
                        .arg(text.name, played)
                        .arg(pair.MemoTop())
                        .arg(qtTop)
                        .arg(topBefore)
                        .arg(memo.Describe(qt));
                ++deliberateSeen_[excused->name];
            }
            pair.GiveQtTheMemosView();
            if (historiesApart && Pair::IsUndoOrRedo(action)) {
                // Judged above by the memo's history alone.
                ++undoneByTheMemosHistoryAlone_;
                pair.GiveQtTheMemosText();
                pair.GiveQtTheMemosSelection();
                continue;
            }
            if (memo == qt) {
                pair.NoteClicks(action, before, memo, false);
                continue;
            }
            const auto excused =
                std::find_if(deliberate.begin(), deliberate.end(), [&](const Deliberate* row) {
                    return row->holds(pair, action, before, memo, qt);
                });
            if (excused == deliberate.end())
                return QString("on %1, after\n%2memo: %3\nQt:   %4")
                    .arg(text.name, played, memo.Describe(qt), qt.Describe(memo));
            ++deliberateSeen_[(*excused)->name];
            pair.NoteClicks(action, before, memo, true);
            if (memo.text != qt.text) {
                historiesApart = true;
                pair.GiveQtTheMemosText();
            }
            pair.GiveQtTheMemosSelection();
        }
        ++(historiesApart ? wentOnPastAnUndo_ : playedToTheEnd_);
        return QString();
    }

    std::map<QString, int> deliberateSeen_;
    int stepsCompared_ = 0;
    // Sequences played to their end with both histories alike, and those that went on past
    // an undo that left the texts apart.
    int playedToTheEnd_ = 0;
    int wentOnPastAnUndo_ = 0;
    int undoneByTheMemosHistoryAlone_ = 0;

private slots:
    void initTestCase() {
        // Qt's editor crashes pasting when nothing owns the clipboard (QWidgetTextControl::
        // insertFromMimeData); the sequences always find something there.
        QApplication::clipboard()->setText("clip");
    }

    void scriptedSequences_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        auto row = [](const char* name, const QString& text, const QStringList& keys) {
            QTest::newRow(name) << text << keys;
        };
        const QString words = QString("one two three four five six seven ").repeated(3);
        row("End and Shift+End on wrapped rows", words, {"Down", "End", "Shift+Home", "End"});
        row("End on a row broken inside a word", QString("m").repeated(60), {"End", "type:1"});
        row("typing over a selection, undone at once", "abc def",
            {"Ctrl+A", "type:f", "type:7", "Ctrl+Z"});
        row("Page Down and Up", QString("line\n").repeated(60), {"PgDown", "PgDown", "PgUp"});
        row("Page Up on the first page keeps the selection", "ab\ncd", {"Shift+Right", "PgUp"});
        row("Enter then typing, undone", "ab", {"End", "Return", "type:x", "Ctrl+Z"});
        row("a character past the first plane typed whole, undone", "ab",
            {"End", "type:\U0001F600", "type:x", "Backspace", "Backspace", "Ctrl+Z", "Ctrl+Z"});
        row("Backspace and Delete runs undone each as a step", "one two three",
            {"End", "Backspace", "Backspace", "Home", "Del", "Del", "Ctrl+Z", "Ctrl+Z", "Ctrl+Y"});
        row("Ctrl+A keeps the view", QString("line\n").repeated(40),
            {"Ctrl+A", "type:x", "Ctrl+Z"});
        row("Shift+Page Up and Ctrl+Shift+Home and End", QString("row\n").repeated(30),
            {"Ctrl+End", "Shift+PgUp", "Shift+PgUp", "Ctrl+Shift+Home", "Ctrl+Shift+End"});
        // A double click's word is read from its line in stretches, the first of 64 units, each
        // twice the last: a word's end just inside, at and past their edges.
        const QString m64 = QString(64, u'm');
        row("a double click on a word longer than two stretches", "one " + m64.repeated(3) + " two",
            {"double:10"});
        row("a double click on a word that ends a unit short of the first stretch's end",
            m64.left(63) + " " + m64, {"double:5"});
        row("a double click on a word whose separator comes right after the first stretch",
            m64 + ".,tail more", {"double:5"});
        row("a double click on separators across the first stretch", "a" + QString(70, u'-') + "b",
            {"double:3"});
        row("a double click on a word with a combining mark across the first stretch's edge",
            m64.left(63) + QString::fromUtf16(u"e\u0301mm next"), {"double:5"});
        row("a double click on a word with a surrogate pair across the first stretch's edge",
            m64.left(63) + QString::fromUtf16(u"\U0001D400mm next"), {"double:5"});
        row("a double click on a word whose line ends inside the first stretch",
            m64.left(62) + "\nnext", {"double:5"});
        row("a double click on a word whose line ends just past the first stretch", m64 + "\nnext",
            {"double:5"});
    }
    void scriptedSequences() {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        std::vector<Action> actions;
        for (const QString& key : keys) {
            Action action;
            if (key.startsWith("type:")) {
                action.kind = Action::Type;
                action.text = key.mid(5);
            } else if (key.startsWith("double:")) {
                // A double click on the character at that position.
                action.kind = Action::DoubleClick;
                action.where = (key.mid(7).toDouble() + 0.5) / (text.size() + 1);
                action.nudge = QPoint(2, 5);
            } else {
                action.key = QKeySequence(key);
            }
            actions.push_back(action);
        }
        const QString differs = PlaySequence({"the scripted text", text}, actions);
        if (!differs.isEmpty()) {
            qInfo().noquote() << differs;
            QFAIL("the editors differ: the sequence is above");
        }
    }

    void randomSequences() {
        const int count = qEnvironmentVariableIsSet("CODECOUNT_CONFORMANCE_SEQUENCES")
                              ? qEnvironmentVariableIntValue("CODECOUNT_CONFORMANCE_SEQUENCES")
                              : 300;
        const int seconds = qEnvironmentVariableIntValue("CODECOUNT_CONFORMANCE_SECONDS");
        // The run for a time starts at a seed of its own each time, unless told one; the
        // default run always at the same.
        const bool seeded = qEnvironmentVariableIsSet("CODECOUNT_CONFORMANCE_SEED");
        const std::uint32_t seed = seeded
                                       ? qEnvironmentVariable("CODECOUNT_CONFORMANCE_SEED").toUInt()
                                   : seconds > 0 ? std::random_device()()
                                                 : 0;
        qInfo("starting at seed %u (CODECOUNT_CONFORMANCE_SEED plays it again)", seed);
        // The summary counts this run's sequences alone.
        deliberateSeen_.clear();
        stepsCompared_ = playedToTheEnd_ = wentOnPastAnUndo_ = undoneByTheMemosHistoryAlone_ = 0;
        // The texts at each width, the lines one row wide made for it.
        std::vector<std::vector<Text>> texts;
        for (const QSize size : Sizes) {
            Pair probe(size);
            texts.push_back(Texts(TextAreaOf(*probe.memo).width()));
        }
        QElapsedTimer clock;
        clock.start();
        int played = 0;
        int differing = 0;
        for (std::uint32_t sequence = seed;; ++sequence) {
            if (seconds > 0 ? clock.elapsed() >= seconds * 1000LL : played >= count)
                break;
            Generator generator(sequence);
            const std::size_t width = sequence / texts[0].size() % Sizes.size();
            const Text& text = texts[width][sequence % texts[0].size()];
            std::vector<Action> actions;
            const int length = 5 + generator.Below(36);
            for (int i = 0; i < length; ++i)
                actions.push_back(generator.Next());
            const QString differs = PlaySequence(text, actions, Sizes[width]);
            ++played;
            if (differs.isEmpty())
                continue;
            // Qt Test cuts long messages short: the whole sequence goes to the log. A run for
            // a time goes on, to count them all.
            qInfo().noquote()
                << QString("sequence %1 at width %2 ").arg(sequence).arg(Sizes[width].width()) +
                       differs;
            ++differing;
            if (seconds <= 0)
                QFAIL("the editors differ: the sequence is above");
        }
        QString seen;
        for (const auto& [name, times] : deliberateSeen_)
            seen += QString("\n  %1: %2").arg(name).arg(times);
        qInfo("%d sequences played: %d to their end, %d went on past an undo that left the "
              "texts apart, %d differed; %d steps compared, %d undo or redo steps judged by "
              "the memo's history alone; excused steps by row:%s",
              played, playedToTheEnd_, wentOnPastAnUndo_, differing, stepsCompared_,
              undoneByTheMemosHistoryAlone_, qPrintable(seen));
        if (differing > 0)
            QFAIL("the editors differ: the sequences are above");
    }
};

QTEST_MAIN(MemoConformanceTest)
#include "MemoConformance_test.moc"
