/*
 * Turns key, mouse, menu and input method events into changes of the caret, the selection and the
 * text. A position is an offset into the whole text; cursor_ and anchor_ are the two ends of the
 * selection, in either order. Typing, pasting and deleting end in Replace, which changes the model
 * and then calls Edited to bring layouts, scroll bars and painting up to date; undo and redo reach
 * Edited through StepThroughHistory instead. Places inside a line are converted with ToLayout and
 * FromLayout around each question to a QTextLayout. Vertical moves share desiredX_, where -1 means
 * that no column is remembered.
 */
#include "MemoView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <algorithm>

// The memo's editing: moves of the caret, edits through the model, the keys, the mouse, the
// context menu and input methods. Drawing and scrolling are in MemoView.cpp.

namespace {

constexpr int DragScrollInterval = 50; // ms between rows while a drag is past an edge

// The tab makes QMenu show what follows in its shortcut column. It is text only and binds no key;
// a key without a binding on this platform gives an empty string, so the menu entry stands alone.
QString ShortcutText(QKeySequence::StandardKey key) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    return keys.isEmpty() ? QString()
                          : QLatin1Char('\t') + keys.first().toString(QKeySequence::NativeText);
}

} // namespace

// --- Moves

std::int64_t MemoView::NextPosition(std::int64_t position, QTextLayout::CursorMode mode) {
    // The layout knows a single line, so it can only answer for steps inside one; the step over a
    // line break is taken by hand below.
    const Spot spot = SpotOf(position);
    const auto length = static_cast<int>(model_.Text().Line(spot.line).size());
    // A line break counts as one position, so the step from a line's end leads to the start of the
    // next line. At the end of the text the cap leaves the position where it is.
    if (spot.positionInLine >= length)
        return std::min(position + 1, model_.Text().Length());
    QTextLayout& layout = layouts_.Of(model_, spot.line);
    const int from = layouts_.ToLayout(spot.line, spot.positionInLine);
    const int next = layouts_.FromLayout(spot.line, layout.nextCursorPosition(from, mode));
    // At least one unit, so that the move gets on even where the layout's answer maps back to the
    // same place in the text. A surrogate pair at 3 in its line has its next stop at 5, which adds
    // 2.
    return position + std::max(1, next - spot.positionInLine);
}

// The mirror of NextPosition: from a line's start it steps back over the break to the end of the
// line before, and from the start of the text it stays at 0.
std::int64_t MemoView::PreviousPosition(std::int64_t position, QTextLayout::CursorMode mode) {
    const Spot spot = SpotOf(position);
    if (spot.positionInLine == 0)
        return std::max<std::int64_t>(position - 1, 0);
    QTextLayout& layout = layouts_.Of(model_, spot.line);
    const int from = layouts_.ToLayout(spot.line, spot.positionInLine);
    const int previous = layouts_.FromLayout(spot.line, layout.previousCursorPosition(from, mode));
    return position - std::max(1, spot.positionInLine - previous);
}

std::int64_t MemoView::RowStart(std::int64_t position) {
    return RowAround(position).start;
}

std::int64_t MemoView::RowEnd(std::int64_t position) {
    const Spot spot = SpotOf(position);
    const RowSpan span = RowAround(position);
    QTextLayout& layout = layouts_.Of(model_, spot.line);
    // A wrapped row ends before the space it wrapped at; its end is the next row's start.
    if (spot.rowInLine < layout.lineCount() - 1 && span.end > span.start)
        return span.end - 1;
    // The last row of a line has no row after it in that line, so its end is a place of its own.
    // For a wrapped row spanning 10 to 20 the branch above gives 19, as 20 would put the caret on
    // the row below.
    return span.end;
}

// Moves by display rows, not by lines: the position becomes a row number over the whole text, the
// row is shifted and clamped, and the remembered x is looked up in the row found there.
std::int64_t MemoView::VerticalMove(std::int64_t position, std::int64_t rows) {
    const Spot spot = SpotOf(position);
    QTextLayout& layout = layouts_.Of(model_, spot.line);
    // Only the first of a run of vertical moves takes its x from the caret. The later ones reuse
    // it, so passing through a short row does not lose the column.
    if (desiredX_ < 0)
        desiredX_ = layout.lineAt(spot.rowInLine)
                        .cursorToX(layouts_.ToLayout(spot.line, spot.positionInLine));
    // With 12 rows in the lines before and the caret in the second row of its line, this is 12 + 1
    // = 13, counted from 0.
    const std::int64_t row = model_.RowsBeforeLine(spot.line) + spot.rowInLine;
    const std::int64_t target = std::max<std::int64_t>(0, row + rows);
    const std::int64_t available = DisplayRowsUpTo(target + 1);
    // Past the last row. A move down that starts on the last row goes to the end of the text; a
    // longer one is cut to land on the last row. With 20 rows, a page of 10 from row 15 aims at
    // 25, so it is tried again with 19 - 15 = 4.
    if (target >= available)
        return rows > 0 && row >= available - 1 ? model_.Text().Length()
                                                : VerticalMove(position, available - 1 - row);
    // After the clamp at 0, a move up can only find its own row when it starts on the first one,
    // and it then goes to the start of the text.
    if (target == row)
        return rows < 0 ? 0 : position;
    const MemoText::RowPlace place = model_.PlaceOfRow(target);
    QTextLayout& targetLayout = layouts_.Of(model_, place.line);
    const QTextLine textLine = targetLayout.lineAt(place.rowInLine);
    int inLayout = textLine.xToCursor(desiredX_);
    // An x beyond a wrapped row's text gives the position after its last unit, which belongs to
    // the next row. One step back keeps the caret on the row asked for: in a row of 40 units
    // starting at 0, 40 becomes 39. An empty row has no unit to step back over.
    if (place.rowInLine < targetLayout.lineCount() - 1 &&
        inLayout >= textLine.textStart() + textLine.textLength() && textLine.textLength() > 0)
        inLayout = textLine.textStart() + textLine.textLength() - 1;
    return model_.Text().LineStart(place.line) + layouts_.FromLayout(place.line, inLayout);
}

// Finds the first binding the key matches, moves the caret by it and returns true. False means
// that the key is no move, and keyPressEvent goes on with it.
bool MemoView::HandleMove(QKeyEvent* event) {
    struct Binding {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        int kind;
    };
    // The values start at 0, which has no negative, so a backward move is stored as -kind - 1:
    // Char is 0 forward and -1 back, Word is 1 and -2. Decoding -2 gives 2 - 1 = 1, Word again. A
    // new kind must stay at 0 or above for this to work.
    enum { Char, Word, Row, RowEdge, Text, Page };
    static const Binding bindings[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Char},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, -Char - 1},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Word},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, -Word - 1},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Row},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, -Row - 1},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, RowEdge},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, -RowEdge - 1},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Text},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, -Text - 1},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Page},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, -Page - 1},
    };
    for (const Binding& binding : bindings) {
        // Which of the two sequences matched decides whether the move extends the selection.
        const bool select = event->matches(binding.select);
        if (!select && !event->matches(binding.move))
            continue;
        const bool forward = binding.kind >= 0;
        const int kind = forward ? binding.kind : -binding.kind - 1;
        std::int64_t to = cursor_;
        const bool vertical = kind == Row || kind == Page;
        switch (kind) {
        case Char:
            // Without Shift, an arrow collapses a selection to its side.
            if (!select && HasSelection())
                to = forward ? std::max(cursor_, anchor_) : std::min(cursor_, anchor_);
            else
                to = forward ? NextPosition(cursor_, QTextLayout::SkipCharacters)
                             : PreviousPosition(cursor_, QTextLayout::SkipCharacters);
            break;
        case Word:
            to = forward ? NextPosition(cursor_, QTextLayout::SkipWords)
                         : PreviousPosition(cursor_, QTextLayout::SkipWords);
            break;
        case Row:
            to = VerticalMove(cursor_, forward ? 1 : -1);
            break;
        case RowEdge:
            to = forward ? RowEnd(cursor_) : RowStart(cursor_);
            break;
        case Text:
            to = forward ? model_.Text().Length() : 0;
            break;
        case Page:
            to = VerticalMove(cursor_, forward ? PageRows() : -PageRows());
            // The view moves by as many rows as the caret was asked to, so that the caret keeps
            // its height in the view where there are rows enough.
            ScrollTo(firstRow_ + (forward ? PageRows() : -PageRows()));
            break;
        }
        // Saved after VerticalMove has set it and put back after MoveCursor, so that the column
        // survives whatever the caret's move does to desiredX_. Every other move forgets it.
        const qreal keptX = desiredX_;
        MoveCursor(to, select);
        if (vertical)
            desiredX_ = keptX;
        else
            desiredX_ = -1;
        return true;
    }
    return false;
}

// --- Edits

void MemoView::Replace(std::int64_t position, std::int64_t length, const QString& text) {
    // Out of range arguments are cut to the text rather than refused: in a text of 10, position 8
    // with length 5 removes 2. The position is clamped first, as the limit for the length depends
    // on it.
    const std::int64_t size = model_.Text().Length();
    position = std::clamp<std::int64_t>(position, 0, size);
    length = std::clamp<std::int64_t>(length, 0, size - position);
    const bool announce = QAccessible::isActive();
    // Has to be read before the model changes, and is copied only when an accessibility client is
    // there to be told.
    const QString removed = announce ? TextRange(position, position + length) : QString();
    // The rows the edited lines had, to tell whether the rows below them move.
    const MemoText& store = model_.Text();
    const int firstLine = store.LineAt(position);
    const int lastLine = store.LineAt(position + length);
    // Rows are counted only for a small edit, and before it, while the model still has the old
    // lines. A value of -1 stands for not counted and makes Edited repaint down to the bottom.
    int oldRows = -1;
    if (lastLine - firstLine < FewLines) {
        oldRows = 0;
        for (int line = firstLine; line <= lastLine; ++line)
            oldRows += model_.RowsOfLine(line);
    }
    const MemoText::Change change = model_.Replace(position, length, ViewOf(text));
    Edited(change, oldRows);
    // Keep the caret and the anchor where they were in the text around the edit.
    const std::int64_t inserted = text.size();
    // Replacing 3 units at 5 by 1 unit leaves a position of 4 alone, takes 10 to 8, and takes 6,
    // inside the removed part, to the end of the new text, also 6. A position equal to the start
    // of the edit stays before the inserted text; InsertText moves the caret past it.
    auto moved = [&](std::int64_t at) -> std::int64_t {
        if (at <= position)
            return at;
        if (at >= position + length)
            return at - length + inserted;
        return position + inserted;
    };
    cursor_ = moved(cursor_);
    anchor_ = moved(anchor_);
    // Sent once the model and the caret are in their new state. A replacement is told as a removal
    // and then an insertion at the same position.
    if (announce) {
        if (!removed.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, static_cast<int>(position), removed);
            QAccessible::updateAccessibility(&event);
        }
        if (!text.isEmpty()) {
            QAccessibleTextInsertEvent event(this, static_cast<int>(position), text);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// Brings the view in line with a change the model has already made. oldRows is the number of rows
// the edited lines had before, or -1 where it is not known.
void MemoView::Edited(const MemoText::Change& change, int oldRows) {
    // Comes first, because the lines are laid out anew further down and the layouts must know of
    // the change by then.
    layouts_.Changed(change);
    desiredX_ = -1;
    UpdateScrollBars();
    // Only the edited lines are drawn again, unless their rows grew or shrank: then the rows
    // below them move too.
    int newRows = -1;
    if (oldRows >= 0 && change.inserted < FewLines) {
        newRows = 0;
        for (int line = change.first; line < change.first + change.inserted; ++line) {
            layouts_.Of(model_, line); // to be drawn: laid out once, for its rows as well
            newRows += model_.RowsOfLine(line);
        }
    }
    const QRect frame = contentsRect();
    const qreal top = std::max<qreal>(frame.top(), RowTop(model_.RowsBeforeLine(change.first)));
    // With the row count unchanged, the band to repaint is as high as the edited rows. Otherwise
    // it runs to the bottom of the frame, plus 1 because QRect::bottom() is the last pixel row
    // inside the rectangle.
    const qreal bottom = newRows >= 0 && newRows == oldRows ? top + newRows * layouts_.RowHeight()
                                                            : frame.bottom() + 1;
    // Rounded outwards so that no partly covered pixel row is missed: a top of 10.4 and a bottom
    // of 30.2 give 10 and a height of 21. An edit below the frame leaves nothing to paint.
    if (bottom > top)
        update(QRect(frame.left(), static_cast<int>(std::floor(top)), frame.width(),
                     static_cast<int>(std::ceil(bottom - std::floor(top))))
                   .intersected(frame));
    shownCursor_ = cursor_;
    shownAnchor_ = anchor_;
}

// One pixel wider than the caret on each side.
QRect MemoView::CaretRect(std::int64_t position) {
    const QRect character = CharacterRect(position);
    return QRect(character.left() - 1, character.top(), CaretWidth + 2, character.height());
}

// Puts the text in place of the selection, or at the caret where there is none, and leaves the
// caret after it with nothing selected. An empty text with a selection is a deletion, which is how
// DeleteSelection uses it.
void MemoView::InsertText(const QString& text) {
    const std::int64_t start = std::min(cursor_, anchor_);
    const std::int64_t length = std::max(cursor_, anchor_) - start;
    Replace(start, length, text);
    // Replace leaves a caret that stood at the start of the edit in front of the new text, so both
    // ends are set past it here.
    cursor_ = anchor_ = start + text.size();
    // Replace has Edited record the shown caret and anchor before it moves them, so they are
    // recorded again with the final place.
    shownCursor_ = shownAnchor_ = cursor_;
    EnsureCursorVisible();
    RestartBlink();
    updateMicroFocus();
}

// The seals on both sides set the deletion apart from the typing before and after it in the undo
// history.
void MemoView::DeleteSelection() {
    if (!HasSelection())
        return;
    model_.SealUndoStep();
    InsertText(QString());
    model_.SealUndoStep();
}

void MemoView::Undo() {
    if (model_.CanUndo())
        StepThroughHistory(&MemoModel::Undo);
}

void MemoView::Redo() {
    if (model_.CanRedo())
        StepThroughHistory(&MemoModel::Redo);
}

// Shared by Undo and Redo, which differ only in the model's method; its result is where the caret
// goes. The callers check first that there is a step to take.
void MemoView::StepThroughHistory(std::int64_t (MemoModel::*step)()) {
    // The step reports no range, so the accessibility event carries the whole text before and
    // after. The old text must be copied before the step runs, and is left out when nobody
    // listens.
    const QString before = QAccessible::isActive() ? PlainText() : QString();
    const std::int64_t at = (model_.*step)();
    // A step may have touched any line and says only where the caret goes, so no layout can be
    // kept.
    layouts_.Clear();
    cursor_ = anchor_ = at;
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, before, PlainText());
        QAccessible::updateAccessibility(&event);
    }
    // Runs after the caret is set, so that the new place is recorded as the shown one. The -1 asks
    // for a repaint down to the bottom.
    Edited({}, -1);
    CursorMoved();
}

void MemoView::Copy() const {
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void MemoView::Cut() {
    if (!HasSelection())
        return;
    // The copy has to come first, as the deletion takes away the selection it reads.
    Copy();
    DeleteSelection();
}

void MemoView::Paste() {
    const QString text = QGuiApplication::clipboard()->text();
    // Without this, InsertText would replace the selection with nothing: pasting from a clipboard
    // that has no text would delete it.
    if (text.isEmpty())
        return;
    model_.SealUndoStep();
    InsertText(text);
    model_.SealUndoStep();
}

void MemoView::SelectAll() {
    anchor_ = 0;
    cursor_ = model_.Text().Length();
    CursorMoved();
}

// Returns true for every key it recognises, even when there is nothing to do, such as Backspace at
// the start of the text, so the key is used up here and does not reach the parent.
bool MemoView::HandleShortcut(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (event->matches(QKeySequence::Redo) ||
               QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())) ==
                   QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
        // Ctrl+Y as well, which not every desktop binds to redo.
        Redo();
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        // The word is selected and then deleted as a selection. At the start of the text both ends
        // are 0, so DeleteSelection does nothing.
        if (!HasSelection())
            anchor_ = PreviousPosition(cursor_, QTextLayout::SkipWords);
        DeleteSelection();
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        if (!HasSelection())
            anchor_ = NextPosition(cursor_, QTextLayout::SkipWords);
        DeleteSelection();
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        // Sealed only before the break, so the new line does not join the typing ahead of it. Both
        // kinds of separator key insert a plain LF.
        model_.SealUndoStep();
        InsertText(QStringLiteral("\n"));
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (cursor_ > 0) {
            // Back by one character, a surrogate pair whole.
            const QString before = TextRange(std::max<std::int64_t>(0, cursor_ - 2), cursor_);
            const int units =
                before.size() == 2 && before[1].isLowSurrogate() && before[0].isHighSurrogate() ? 2
                                                                                                : 1;
            Replace(cursor_ - units, units, QString());
            cursor_ = anchor_;
            EnsureCursorVisible();
            RestartBlink();
            updateMicroFocus();
        }
    } else if (event->matches(QKeySequence::Delete)) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (cursor_ < model_.Text().Length()) {
            // Takes the whole cluster after the caret, with its combining marks, where Backspace
            // takes one code point. At a line's end NextPosition steps over the break, so the next
            // line is joined on. The caret stays where it is.
            Replace(cursor_, NextPosition(cursor_, QTextLayout::SkipCharacters) - cursor_,
                    QString());
            RestartBlink();
            updateMicroFocus();
        }
    } else {
        return false;
    }
    return true;
}

// Plain typing is tried first, then the edit keys, then the moves. Printable text with another
// modifier, such as Alt, is typed only after both have turned the key down.
void MemoView::keyPressEvent(QKeyEvent* event) {
    Guarded([&] {
        // Printable text with no command modifier is typed: no edit or move key has such text.
        const Qt::KeyboardModifiers typing =
            Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
        if (!event->text().isEmpty() && event->text().front().isPrint() &&
            !(event->modifiers() & ~typing)) {
            InsertText(event->text());
            event->accept();
            return;
        }
        if (HandleShortcut(event) || HandleMove(event)) {
            event->accept();
            return;
        }
        const QString text = event->text();
        const bool typed = !text.isEmpty() && text.front().isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (!typed) {
            // Hands the key on to the parent widget.
            event->ignore();
            return;
        }
        InsertText(text);
        event->accept();
    });
}

bool MemoView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The edit keys are the memo's while it has the focus, whatever shortcuts the window has.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Copy) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Delete) || key->matches(QKeySequence::DeleteStartOfWord) ||
            key->matches(QKeySequence::DeleteEndOfWord) ||
            (!key->text().isEmpty() && key->text().front().isPrint() &&
             !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))) {
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // firing a shortcut. Printable keys are included so that a single letter shortcut in
            // the window cannot swallow typing.
            event->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

// --- Mouse

void MemoView::CommitPreedit() {
    // Ends a composition at the place where it is shown. The mouse press and the context menu call
    // this before anything else, since moving the caret first would put the syllable elsewhere.
    if (preedit_.isEmpty())
        return;
    // Copied before the reset, because a commit delivered from inside it runs inputMethodEvent,
    // which overwrites preedit_.
    const QString text = preedit_;
    QGuiApplication::inputMethod()->reset();
    // reset() may have delivered the commit already; if not, the syllable is kept as shown.
    if (!preedit_.isEmpty()) {
        // Cleared before the insertion, so that the syllable is not laid out twice, once as
        // preedit and once as text.
        preedit_.clear();
        layouts_.SetPreedit({});
        model_.SealUndoStep();
        InsertText(text);
        model_.SealUndoStep();
    }
}

// Selects the stretch between the word boundaries around the position, within its line. In "foo
// bar", 5 gives 4 to 7, while 3, a boundary itself, gives 3 to 4, the space.
void MemoView::SelectWordAt(std::int64_t position) {
    const Spot spot = SpotOf(position);
    const std::u16string_view lineText = model_.Text().Line(spot.line);
    const QString line = StringOf(lineText);
    const std::int64_t lineStart = position - spot.positionInLine;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
    finder.setPosition(spot.positionInLine);
    qsizetype end = finder.toNextBoundary();
    // toNextBoundary moved the finder, so it is set back before looking the other way.
    finder.setPosition(spot.positionInLine);
    qsizetype start =
        finder.isAtBoundary() && end >= 0 ? spot.positionInLine : finder.toPreviousBoundary();
    // There is no boundary after the line's end, so the last stretch is taken: 7 in "foo bar"
    // gives 4 to 7. On an empty line start is -1, which the clamp below turns into an empty
    // selection.
    if (end < 0) {
        end = line.size();
        finder.setPosition(end);
        start = finder.toPreviousBoundary();
    }
    anchor_ = lineStart + std::max<qsizetype>(start, 0);
    cursor_ = lineStart + end;
    CursorMoved();
}

// Selects the line's text across all its wrapped rows, without the break that ends it.
void MemoView::SelectLineAt(std::int64_t position) {
    const MemoText& text = model_.Text();
    const int line = text.LineAt(position);
    anchor_ = text.LineStart(line);
    cursor_ = anchor_ + static_cast<std::int64_t>(text.Line(line).size());
    CursorMoved();
}

void MemoView::mousePressEvent(QMouseEvent* event) {
    Guarded([&] {
        CommitPreedit();
        const QPoint point = event->position().toPoint();
        if (event->button() == Qt::LeftButton) {
            // Qt has no triple click event. mouseDoubleClickEvent starts this timer, and a press
            // while it runs, close to the same point, counts as the third click.
            if (tripleClick_.isActive() &&
                (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
                tripleClick_.stop();
                SelectLineAt(PositionAt(point));
            } else {
                MoveCursor(PositionAt(point), event->modifiers() & Qt::ShiftModifier);
            }
            desiredX_ = -1;
            dragging_ = true;
            dragPoint_ = point;
        } else if (event->button() == Qt::MiddleButton) {
            // Middle click pastes the primary selection, on platforms that have one such as X11.
            // The caret goes to the click even if that selection holds no text.
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (clipboard->supportsSelection()) {
                MoveCursor(PositionAt(point), false);
                const QString text = clipboard->text(QClipboard::Selection);
                if (!text.isEmpty()) {
                    model_.SealUndoStep();
                    InsertText(text);
                    model_.SealUndoStep();
                }
            }
        }
        event->accept();
    });
}

void MemoView::mouseMoveEvent(QMouseEvent* event) {
    Guarded([&] {
        if (!dragging_ || !(event->buttons() & Qt::LeftButton))
            return;
        dragPoint_ = event->position().toPoint();
        const QRect area = TextArea();
        if (dragPoint_.y() < area.top() || dragPoint_.y() > area.bottom()) {
            // A pointer held still past an edge sends no more moves, so a timer keeps the
            // scrolling going. It is not restarted on each move, as that would put off its next
            // tick again and again.
            if (!dragScroll_.isActive())
                dragScroll_.start(DragScrollInterval, this);
        } else {
            dragScroll_.stop();
        }
        // Only this end moves; the anchor stays where the press left it, and the selection grows
        // between them.
        cursor_ = PositionAt(dragPoint_);
        CursorMoved();
    });
}

void MemoView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        dragScroll_.stop();
    }
}

void MemoView::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() != Qt::LeftButton)
            return;
        SelectWordAt(PositionAt(event->position().toPoint()));
        tripleClickPoint_ = event->position().toPoint();
        tripleClick_.start(QApplication::doubleClickInterval(), this);
        // Keeps a small movement before the button is released from turning the selected word into
        // a drag selection.
        dragging_ = false;
    });
}

void MemoView::wheelEvent(QWheelEvent* event) {
    Guarded([&] {
        wheelDelta_ += event->angleDelta().y();
        // A wheel notch is 120, but fine devices send less, so the deltas are added up until they
        // make a row. At 3 lines a notch, 50 gives 150 / 120 = 1 row.
        const int rows = wheelDelta_ * QApplication::wheelScrollLines() / 120;
        if (rows != 0) {
            // Takes off only what the rows used: 1 * 120 / 3 = 40 of those 50, leaving 10 for the
            // next event. With 0 lines a notch, rows is 0 and this division is not reached.
            wheelDelta_ -= rows * 120 / QApplication::wheelScrollLines();
            ScrollTo(firstRow_ - rows);
        }
        event->accept();
    });
}

// --- Context menu

QMenu* MemoView::CreateContextMenu() {
    auto* menu = new QMenu(this);
    auto add = [menu](const QString& text, QKeySequence::StandardKey key, bool enabled,
                      auto&& action) {
        QAction* item = menu->addAction(text + ShortcutText(key));
        item->setEnabled(enabled);
        // The menu is the connection's context, so the connection goes when the menu does.
        connect(item, &QAction::triggered, menu, [action] { Guarded(action); });
    };
    const bool selection = HasSelection();
    const bool canPaste = QGuiApplication::clipboard()->mimeData() &&
                          QGuiApplication::clipboard()->mimeData()->hasText();
    add(QStringLiteral("실행 취소(&U)"), QKeySequence::Undo, model_.CanUndo(), [this] { Undo(); });
    add(QStringLiteral("다시 실행(&R)"), QKeySequence::Redo, model_.CanRedo(), [this] { Redo(); });
    menu->addSeparator();
    add(QStringLiteral("잘라내기(&T)"), QKeySequence::Cut, selection, [this] { Cut(); });
    add(QStringLiteral("복사(&C)"), QKeySequence::Copy, selection, [this] { Copy(); });
    add(QStringLiteral("붙여넣기(&P)"), QKeySequence::Paste, canPaste, [this] { Paste(); });
    add(QStringLiteral("삭제"), QKeySequence::UnknownKey, selection, [this] { DeleteSelection(); });
    menu->addSeparator();
    const std::int64_t length = model_.Text().Length();
    // The caret may be at either end, so both orders count as everything selected.
    const bool all = std::min(cursor_, anchor_) == 0 && std::max(cursor_, anchor_) == length;
    add(QStringLiteral("모두 선택(&A)"), QKeySequence::SelectAll, length > 0 && !all,
        [this] { SelectAll(); });
    return menu;
}

void MemoView::contextMenuEvent(QContextMenuEvent* event) {
    Guarded([&] {
        CommitPreedit();
        QMenu* menu = CreateContextMenu();
        // popup() returns at once, so the menu has to outlive this function and deletes itself
        // when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // From the menu key, the menu opens at the caret rather than at the pointer.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                              ? mapToGlobal(CaretRect(cursor_).bottomLeft())
                              : event->globalPos();
        menu->popup(at);
    });
}

// --- Input methods

void MemoView::inputMethodEvent(QInputMethodEvent* event) {
    Guarded([&] {
        // The commit is handled before the new preedit, whose place is taken from the caret after
        // it. One event may finish a syllable and begin the next.
        if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
            model_.SealUndoStep();
            if (!HasSelection() && event->replacementLength() > 0) {
                // The range is relative to the caret: at 10, a start of -2 and a length of 2
                // select 8 to 10, which InsertText then replaces. An existing selection is
                // replaced instead.
                anchor_ = std::clamp<std::int64_t>(cursor_ + event->replacementStart(), 0,
                                                   model_.Text().Length());
                cursor_ = std::clamp<std::int64_t>(anchor_ + event->replacementLength(), 0,
                                                   model_.Text().Length());
            }
            InsertText(event->commitString());
            model_.SealUndoStep();
        }
        // The composing text is held here and in the layouts, not in the model; it becomes text
        // through a commit or CommitPreedit. An empty one clears what was shown.
        preedit_ = event->preeditString();
        preeditCursor_ = static_cast<int>(preedit_.size());
        preeditCursorVisible_ = true;
        MemoLayouts::Preedit preedit;
        if (!preedit_.isEmpty()) {
            const Spot spot = SpotOf(cursor_);
            preedit.line = spot.line;
            preedit.position = spot.positionInLine;
            preedit.text = preedit_;
            // Underlined unless the input method says otherwise.
            QTextCharFormat underline;
            underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            preedit.formats.append({0, static_cast<int>(preedit_.size()), underline});
        }
        for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
            if (attribute.type == QInputMethodEvent::Cursor) {
                preeditCursor_ = attribute.start;
                // In a Cursor attribute, a length of 0 means a hidden caret.
                preeditCursorVisible_ = attribute.length != 0;
            } else if (attribute.type == QInputMethodEvent::TextFormat && !preedit_.isEmpty()) {
                const QTextCharFormat format =
                    qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
                if (format.isValid())
                    preedit.formats.append({attribute.start, attribute.length, format});
            }
        }
        layouts_.SetPreedit(std::move(preedit));
        EnsureCursorVisible();
        update();
        updateMicroFocus();
        event->accept();
    });
}

QVariant MemoView::inputMethodQuery(Qt::InputMethodQuery query) const {
    // CharacterRect is not const, while Qt's query is.
    auto* self = const_cast<MemoView*>(this);
    const MemoText& text = model_.Text();
    const int line = text.LineAt(cursor_);
    const std::int64_t lineStart = text.LineStart(line);
    const std::u16string_view lineText = text.Line(line);
    const auto lineLength = static_cast<std::int64_t>(lineText.size());
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        return self->CharacterRect(cursor_);
    case Qt::ImAnchorRectangle:
        return self->CharacterRect(anchor_);
    case Qt::ImFont:
        return font();
    case Qt::ImSurroundingText:
        // The surrounding text is the caret's line alone, so the cursor and anchor positions below
        // count from its start: a caret at 104 in a line starting at 100 is 4.
        return StringOf(lineText);
    case Qt::ImCursorPosition:
        return static_cast<int>(cursor_ - lineStart);
    case Qt::ImAnchorPosition:
        // An anchor in another line is moved to the nearer end of this one: with the line starting
        // at 100, an anchor at 90 gives 0.
        return static_cast<int>(std::clamp<std::int64_t>(anchor_ - lineStart, 0, lineLength));
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(cursor_);
    case Qt::ImCurrentSelection:
        return SelectedText();
    case Qt::ImTextBeforeCursor:
        return StringOf(lineText.substr(0, static_cast<std::size_t>(cursor_ - lineStart)));
    case Qt::ImTextAfterCursor:
        return StringOf(lineText.substr(static_cast<std::size_t>(cursor_ - lineStart)));
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImMaximumTextLength:
        return QVariant();
    case Qt::ImReadOnly:
        return false;
    case Qt::ImEnterKeyType:
        return Qt::EnterKeyReturn;
    case Qt::ImInputItemClipRectangle:
        return TextArea();
    default:
        return QFrame::inputMethodQuery(query);
    }
}
