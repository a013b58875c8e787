#include "MemoEditor.h"

#include "MemoGeometry.h"
#include "MemoMotions.h"

#include <QTextLine>
#include <algorithm>

namespace {

std::u16string_view ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

MemoEditor::MemoEditor() {
    SetFormat(QFont(), 0);
}

// --- Format and text

void MemoEditor::SetFormat(const QFont& font, qreal rowWidth) {
    if (font == model_.Rows().Font() && rowWidth == model_.Rows().RowWidth() &&
        layouts_.RowHeight() > 1)
        return;
    model_.SetFormat(font, rowWidth);
    layouts_.SetRowMetricsOf(font);
    viewport_.Clamp();
}

MemoUpdate MemoEditor::SetText(std::u16string_view text) {
    MemoText assigned; // made whole first: should that fail, the memo is as it was
    assigned.Assign(text);
    return SetText(std::move(assigned));
}

MemoUpdate MemoEditor::SetText(MemoText&& text) {
    MemoUpdate::Edit replaced;
    if (announce_) {
        replaced.removedLength = model_.Text().Length();
        replaced.removed = MemoAnnouncedText(model_.Text(), 0, replaced.removedLength);
    }
    model_.SetText(std::move(text));
    return TextReplaced(std::move(replaced));
}

MemoUpdate MemoEditor::TextReplaced(MemoUpdate::Edit replaced) {
    layouts_.Clear();
    layouts_.SetPreedit({});
    clickedWord_.reset();
    clickedLine_.reset();
    selection_.cursor = selection_.anchor = 0;
    viewport_.Reset();
    selection_.goalX = -1;
    MemoUpdate update;
    update.textChanged = update.caretMoved = update.scrolled = update.replacedWhole = true;
    update.DirtyAll();
    if (announce_) {
        replaced.insertedLength = model_.Text().Length();
        replaced.inserted = MemoAnnouncedText(model_.Text(), 0, replaced.insertedLength);
        update.edits.push_back(std::move(replaced));
    }
    return update;
}

QString MemoEditor::PlainText() const {
    return TextRange(0, model_.Text().Length());
}

QString MemoEditor::TextRange(std::int64_t start, std::int64_t end) const {
    // Straight from the text's chunks: a large range is copied once, not twice.
    QString range;
    range.reserve(static_cast<qsizetype>(std::max<std::int64_t>(0, end - start)));
    model_.Text().CopyRange(start, end - start, [&range](const char16_t* units, std::size_t size) {
        range.append(reinterpret_cast<const QChar*>(units), static_cast<qsizetype>(size));
    });
    return range;
}

QString MemoEditor::SelectedText() const {
    return TextRange(selection_.Start(), selection_.End());
}

MemoText MemoEditor::SelectionCopy() const {
    return model_.Text().Share(selection_.Start(), selection_.End() - selection_.Start());
}

// --- Caret and selection

MemoUpdate MemoEditor::Moved(std::int64_t cursor, std::int64_t anchor) {
    const std::int64_t length = model_.Text().Length();
    selection_.cursor = std::clamp<std::int64_t>(cursor, 0, length);
    selection_.anchor = std::clamp<std::int64_t>(anchor, 0, length);
    // A move ends the undo step: typing after it starts one of its own.
    model_.SealUndoStep();
    MemoUpdate update = viewport_.ScrollToPosition(selection_.cursor);
    update.caretMoved = true;
    return update;
}

MemoUpdate MemoEditor::SetSelection(std::int64_t anchor, std::int64_t cursor) {
    selection_.goalX = -1;
    return Moved(cursor, anchor);
}

MemoUpdate MemoEditor::MoveTo(std::int64_t position, bool select) {
    selection_.goalX = -1;
    if (!select) {
        clickedWord_.reset();
        clickedLine_.reset();
    }
    return Moved(position, select ? selection_.anchor : position);
}

MemoUpdate MemoEditor::ExtendTo(std::int64_t position, qreal x) {
    if (clickedLine_) {
        const auto [lineStart, lineEnd] = *clickedLine_;
        if (position >= lineStart && position <= lineEnd)
            return SetSelection(lineStart, lineEnd);
        const MemoRange line = MemoMotions::LineAt(model_, position);
        return position < lineStart ? SetSelection(lineEnd, line.start)
                                    : SetSelection(lineStart, line.end);
    }
    if (!clickedWord_)
        return MoveTo(position, true);
    const auto [clickedStart, clickedEnd] = *clickedWord_;
    if (position >= clickedStart && position <= clickedEnd)
        return SetSelection(clickedStart, clickedEnd);
    // The word at the position, if it lies in one row and x falls within it. As in Qt's
    // editors, a position at the start of a line, or at its end after a space, reaches none.
    const MemoRange word = MemoMotions::WordAt(model_, layouts_, position);
    const MemoText& text = model_.Text();
    const int line = text.LineAt(position);
    const bool lineEdge =
        position == text.LineStart(line) ||
        position == text.LineStart(line) + static_cast<std::int64_t>(text.Line(line).size());
    if (word.start == word.end || (word.start == position && lineEdge))
        return {};
    const MemoGeometry::Spot start = MemoGeometry::SpotOf(model_, layouts_, word.start);
    const MemoGeometry::Spot end = MemoGeometry::SpotOf(model_, layouts_, word.end);
    if (start.line != end.line || start.rowInLine != end.rowInLine)
        return {};
    const MemoLayouts::LaidRow row = layouts_.RowOf(model_, start.line, start.rowInLine);
    const qreal startX = row.CursorToX(layouts_.ToLayout(start.line, start.positionInLine));
    const qreal endX = row.CursorToX(layouts_.ToLayout(end.line, end.positionInLine));
    if (x < startX || x > endX)
        return {};
    const std::int64_t anchor = position < clickedStart ? clickedEnd : clickedStart;
    const std::int64_t cursor = x - startX < endX - x ? word.start : word.end;
    selection_.goalX = -1;
    return Moved(cursor, anchor);
}

MemoUpdate MemoEditor::SelectWordAt(std::int64_t position) {
    const MemoRange word = MemoMotions::WordAt(model_, layouts_, position);
    MemoUpdate update = SetSelection(word.start, word.end);
    // A line a triple click selected before still rules Shift+clicks, as in Qt's editors.
    clickedWord_.reset();
    if (word.start != word.end)
        clickedWord_.emplace(word.start, word.end);
    return update;
}

MemoUpdate MemoEditor::SelectLineAt(std::int64_t position) {
    const MemoRange line = MemoMotions::LineAt(model_, position);
    MemoUpdate update = SetSelection(line.start, line.end);
    clickedWord_.reset();
    // The empty last line selects nothing, and nothing to extend by, as in Qt's editors.
    clickedLine_.reset();
    if (line.start != line.end)
        clickedLine_.emplace(line.start, line.end);
    return update;
}

// --- Commands

std::optional<MemoUpdate> MemoEditor::Key(const QKeyEvent& event) {
    if (const std::optional<MemoCommand> command = MemoCommandOf(event))
        return Run(*command);
    if (const QString text = MemoTypedText(event); !text.isEmpty())
        return Type(text);
    return std::nullopt;
}

MemoUpdate MemoEditor::Run(MemoCommand command) {
    using enum MemoCommand;
    using Mode = QTextLayout::CursorMode;
    // Moves, and their selecting twins.
    // Vertical moves keep to the goal x they set; any other move forgets it.
    const auto move = [&](bool select, auto&& target, bool vertical = false) {
        if (!vertical)
            selection_.goalX = -1;
        const std::int64_t to = target();
        return Moved(to, select ? selection_.anchor : to);
    };
    const auto nextChar = [&](bool select) {
        // Without Shift, an arrow collapses a selection to its side.
        return move(select, [&] {
            return !select && HasSelection()
                       ? selection_.End()
                       : MemoMotions::Next(model_, layouts_, selection_.cursor,
                                           Mode::SkipCharacters);
        });
    };
    const auto previousChar = [&](bool select) {
        return move(select, [&] {
            return !select && HasSelection()
                       ? selection_.Start()
                       : MemoMotions::Previous(model_, layouts_, selection_.cursor,
                                               Mode::SkipCharacters);
        });
    };
    const auto rows = [&](bool select, std::int64_t count) {
        return move(
            select,
            [&] {
                return MemoMotions::Vertical(model_, layouts_, selection_.cursor, count,
                                             selection_.goalX, true);
            },
            true);
    };
    const auto page = [&](bool select, int direction) {
        const std::int64_t rows = std::int64_t{direction} * viewport_.PageRows();
        const std::int64_t to = MemoMotions::Vertical(model_, layouts_, selection_.cursor, rows,
                                                      selection_.goalX, false);
        // On the first page (or the last), with no row to move to, the caret and the selection
        // stay as they are; the next vertical move starts from the caret's own x.
        if (to == selection_.cursor) {
            selection_.goalX = -1;
            return viewport_.ScrollBy(rows);
        }
        const qreal goal = selection_.goalX;
        MemoUpdate update = viewport_.ScrollBy(rows);
        update |= Moved(to, select ? selection_.anchor : to);
        selection_.goalX = goal;
        return update;
    };
    const auto word = [&](bool select, bool forward) {
        return move(select, [&] {
            return forward ? MemoMotions::Next(model_, layouts_, selection_.cursor, Mode::SkipWords)
                           : MemoMotions::Previous(model_, layouts_, selection_.cursor,
                                                   Mode::SkipWords);
        });
    };
    // A key that deletes ends a run of vertical moves, also where it finds nothing to take.
    if (command == Backspace || command == Delete || command == DeleteWordBefore ||
        command == DeleteWordAfter)
        selection_.goalX = -1;
    switch (command) {
    case NextChar:
    case SelectNextChar:
        return nextChar(command == SelectNextChar);
    case PreviousChar:
    case SelectPreviousChar:
        return previousChar(command == SelectPreviousChar);
    case NextWord:
    case SelectNextWord:
        return word(command == SelectNextWord, true);
    case PreviousWord:
    case SelectPreviousWord:
        return word(command == SelectPreviousWord, false);
    case NextRow:
    case SelectNextRow:
        return rows(command == SelectNextRow, 1);
    case PreviousRow:
    case SelectPreviousRow:
        return rows(command == SelectPreviousRow, -1);
    case RowEnd:
    case SelectRowEnd:
        return move(command == SelectRowEnd,
                    [&] { return MemoMotions::RowEnd(model_, layouts_, selection_.cursor); });
    case RowStart:
    case SelectRowStart:
        return move(command == SelectRowStart,
                    [&] { return MemoMotions::RowStart(model_, layouts_, selection_.cursor); });
    case TextEnd:
    case SelectTextEnd:
        return move(command == SelectTextEnd, [&] { return model_.Text().Length(); });
    case TextStart:
    case SelectTextStart:
        return move(command == SelectTextStart, [] { return std::int64_t{0}; });
    case NextPage:
    case SelectNextPage:
        return page(command == SelectNextPage, 1);
    case PreviousPage:
    case SelectPreviousPage:
        return page(command == SelectPreviousPage, -1);
    case Undo:
        return CanUndo() ? StepThroughHistory(true) : MemoUpdate();
    case Redo:
        return CanRedo() ? StepThroughHistory(false) : MemoUpdate();
    case Copy:
        if (HasSelection() && clipboard_)
            clipboard_->SetText(SelectionCopy());
        return {};
    case Cut:
        if (!HasSelection())
            return {};
        if (clipboard_)
            clipboard_->SetText(SelectionCopy());
        return DeleteSelection();
    case Paste:
        return clipboard_ ? Insert(clipboard_->Text()) : MemoUpdate();
    case SelectAll: {
        // The view stays where it is, as in Qt's editors: the caret at the text's end may be
        // out of it, and a click after it lands on the text the user sees.
        selection_.goalX = -1;
        selection_.anchor = 0;
        selection_.cursor = model_.Text().Length();
        model_.SealUndoStep();
        MemoUpdate update;
        update.caretMoved = true;
        return update;
    }
    case DeleteWordBefore:
        if (!HasSelection())
            selection_.anchor =
                MemoMotions::Previous(model_, layouts_, selection_.cursor, Mode::SkipWords);
        return DeleteSelection();
    case DeleteWordAfter:
        if (!HasSelection())
            selection_.anchor =
                MemoMotions::Next(model_, layouts_, selection_.cursor, Mode::SkipWords);
        return DeleteSelection();
    case NewLine: {
        // A line break is a step of its own, and so is what is typed after it.
        model_.SealUndoStep();
        MemoUpdate update = ReplaceSelection(QStringLiteral("\n"));
        model_.SealUndoStep();
        return update;
    }
    case Backspace: {
        if (HasSelection())
            return DeleteSelection();
        if (selection_.cursor == 0)
            return {};
        // Back by one character, a surrogate pair whole.
        const QString before =
            TextRange(std::max<std::int64_t>(0, selection_.cursor - 2), selection_.cursor);
        const int units =
            before.size() == 2 && before[1].isLowSurrogate() && before[0].isHighSurrogate() ? 2 : 1;
        return Edit(selection_.cursor - units, units, QString());
    }
    case Delete:
        if (HasSelection())
            return DeleteSelection();
        if (selection_.cursor >= model_.Text().Length())
            return {};
        return Edit(selection_.cursor,
                    MemoMotions::Next(model_, layouts_, selection_.cursor, Mode::SkipCharacters) -
                        selection_.cursor,
                    QString());
    }
    return {};
}

// --- Edits

MemoUpdate MemoEditor::Type(const QString& text) {
    return ReplaceSelection(text);
}

MemoUpdate MemoEditor::Insert(const QString& text) {
    if (text.isEmpty())
        return {};
    model_.SealUndoStep();
    MemoUpdate update = ReplaceSelection(text);
    model_.SealUndoStep();
    return update;
}

MemoUpdate MemoEditor::Insert(MemoText&& text) {
    if (text.Length() == 0)
        return {};
    model_.SealUndoStep();
    MemoUpdate update = ReplaceSelection(&text);
    model_.SealUndoStep();
    return update;
}

MemoUpdate MemoEditor::DeleteSelection() {
    if (!HasSelection())
        return {};
    model_.SealUndoStep();
    MemoUpdate update = ReplaceSelection(QString());
    model_.SealUndoStep();
    return update;
}

MemoUpdate MemoEditor::Replace(std::int64_t position, std::int64_t length, const QString& text) {
    model_.SealUndoStep();
    MemoUpdate update = Edit(position, length, text);
    model_.SealUndoStep();
    return update;
}

MemoUpdate MemoEditor::ReplaceSelection(Incoming incoming) {
    const std::int64_t start = selection_.Start();
    return Edit(start, selection_.End() - start, incoming);
}

MemoUpdate MemoEditor::ReplaceSelection(const QString& text) {
    return ReplaceSelection(ViewOf(text));
}

MemoUpdate MemoEditor::Edit(std::int64_t position, std::int64_t length, const QString& text) {
    return Edit(position, length, ViewOf(text));
}

MemoUpdate MemoEditor::Edit(std::int64_t position, std::int64_t length, Incoming incoming) {
    const std::int64_t size = model_.Text().Length();
    position = std::clamp<std::int64_t>(position, 0, size);
    length = std::clamp<std::int64_t>(length, 0, size - position);
    auto* const piece = std::get_if<MemoText*>(&incoming);
    const std::int64_t inserted =
        piece ? (*piece)->Length()
              : static_cast<std::int64_t>(std::get<std::u16string_view>(incoming).size());
    MemoUpdate update;
    if (announce_)
        update.edits.push_back(
            {position, length, inserted, MemoAnnouncedText(model_.Text(), position, length),
             piece ? MemoAnnouncedText(**piece, 0, inserted)
                   : MemoAnnouncedText(std::get<std::u16string_view>(incoming), inserted)});
    // The rows the edited lines had, to tell whether the rows below them move.
    const MemoText& store = model_.Text();
    const int firstLine = store.LineAt(position);
    const int lastLine = store.LineAt(position + length);
    // A line of more rows than a page (a long line is broken no further than that) counts as
    // changing its rows.
    const int pageBound = viewport_.PageRows() + 1;
    auto addRows = [pageBound](int& sum, int rows) {
        sum = sum < 0 || rows >= pageBound ? -1 : sum + rows;
    };
    int oldRows = -1;
    if (lastLine - firstLine < FewLines) {
        oldRows = 0;
        for (int line = firstLine; line <= lastLine; ++line)
            addRows(oldRows, model_.RowsOfLineUpTo(line, pageBound));
    }
    // Inside one line, the layouts of a long one are kept where the edit left them.
    MemoLayouts::InLine inLine;
    if (firstLine == lastLine)
        inLine = {firstLine, static_cast<int>(position - store.LineStart(firstLine)),
                  static_cast<int>(length), static_cast<int>(inserted)};
    const MemoText::Change change =
        piece ? model_.Replace(position, length, std::move(**piece))
              : model_.Replace(position, length, std::get<std::u16string_view>(incoming));
    layouts_.Changed(change, inLine);
    viewport_.FollowEdit(change);
    selection_.goalX = -1;
    // Keep the caret and the anchor where they were in the text around the edit; the caret
    // of the one who edits goes after what was inserted.
    auto moved = [&](std::int64_t at) -> std::int64_t {
        if (at <= position)
            return at;
        if (at >= position + length)
            return at - length + inserted;
        return position + inserted;
    };
    const bool atCaret = position == selection_.Start() && position + length == selection_.End();
    selection_.cursor = atCaret ? position + inserted : moved(selection_.cursor);
    selection_.anchor = atCaret ? selection_.cursor : moved(selection_.anchor);
    // An edit ends extending by the words or lines a click selected.
    clickedWord_.reset();
    clickedLine_.reset();
    update.textChanged = update.caretMoved = true;
    // Only the edited lines are drawn again, unless their rows grew or shrank: then the rows
    // below them move too.
    int newRows = -1;
    if (oldRows >= 0 && change.inserted < FewLines) {
        newRows = 0;
        for (int line = change.first; line < change.first + change.inserted; ++line) {
            // To be drawn: laid out once, for its rows as well.
            layouts_.LayOut(model_, line, pageBound);
            addRows(newRows, model_.RowsOfLineUpTo(line, pageBound));
        }
    }
    const std::int64_t from = std::max<std::int64_t>(0, viewport_.ViewRowOfLine(change.first));
    const MemoLayouts::EditedRows edited = inLine.line >= 0
                                               ? layouts_.RowsEdited(model_, inLine.line, pageBound)
                                               : MemoLayouts::EditedRows{};
    const MemoText::RowPlace top = viewport_.Top();
    if (edited.first >= 0 && top.line <= inLine.line) {
        // A long line edited inside itself: only the rows the edit changed.
        const std::int64_t lineRow =
            top.line == inLine.line ? -top.rowInLine : viewport_.ViewRowOfLine(inLine.line);
        const std::int64_t first = std::max<std::int64_t>(0, lineRow + edited.first);
        const std::int64_t last = edited.last < 0 ? -1 : lineRow + edited.last;
        if (first <= viewport_.PageRows() && (last < 0 || last > first)) {
            update.dirtyFrom = first;
            update.dirtyTo = last;
        }
    } else if (from <= viewport_.PageRows()) {
        update.dirtyFrom = from;
        update.dirtyTo = newRows >= 0 && newRows == oldRows ? from + newRows : -1;
    }
    update |= viewport_.ScrollToPosition(selection_.cursor);
    return update;
}

MemoUpdate MemoEditor::StepThroughHistory(bool undo) {
    MemoUpdate update;
    const std::int64_t announced = announce_ ? MemoUpdate::AnnouncedUnits : 0;
    const MemoModel::Stepped stepped = undo ? model_.Undo(announced) : model_.Redo(announced);
    const std::int64_t at = stepped.position + stepped.inserted;
    selection_.goalX = -1;
    clickedWord_.reset();
    clickedLine_.reset();
    layouts_.Clear();
    // The step may have taken lines from above the view: its top stays on the same line
    // number, kept in range.
    viewport_.Clamp();
    // What the step changed, once: never the whole text.
    if (announce_)
        update.edits.push_back(
            {stepped.position, stepped.removed, stepped.inserted,
             MemoAnnouncedText(stepped.removedText, stepped.removed),
             MemoAnnouncedText(model_.Text(), stepped.position, stepped.inserted)});
    update.textChanged = true;
    update.DirtyAll();
    update |= Moved(at, at);
    return update;
}

// --- Input method

MemoUpdate MemoEditor::SetPreedit(const QString& text,
                                  const QList<QTextLayout::FormatRange>& formats, int cursor,
                                  bool cursorVisible) {
    MemoLayouts::Preedit preedit;
    if (!text.isEmpty()) {
        const MemoGeometry::Spot spot = MemoGeometry::SpotOf(model_, layouts_, selection_.cursor);
        preedit.line = spot.line;
        preedit.position = spot.positionInLine;
        preedit.text = text;
        preedit.formats = formats;
    }
    preeditCursor_ = cursor;
    preeditCursorVisible_ = cursorVisible;
    layouts_.SetPreedit(std::move(preedit));
    MemoUpdate update = viewport_.ScrollToPosition(selection_.cursor);
    update.preeditChanged = true;
    update.DirtyAll();
    return update;
}

MemoUpdate MemoEditor::Commit(const QString& text, int replacementStart, int replacementLength) {
    if (text.isEmpty() && replacementLength <= 0)
        return {};
    model_.SealUndoStep();
    if (!HasSelection() && replacementLength > 0) {
        const std::int64_t length = model_.Text().Length();
        selection_.anchor =
            std::clamp<std::int64_t>(selection_.cursor + replacementStart, 0, length);
        selection_.cursor =
            std::clamp<std::int64_t>(selection_.anchor + replacementLength, 0, length);
    }
    // A commit is one undo step.
    MemoUpdate update = ReplaceSelection(text);
    model_.SealUndoStep();
    return update;
}

MemoUpdate MemoEditor::CommitPreedit() {
    const QString text = Preedit();
    if (text.isEmpty())
        return {};
    MemoUpdate update = SetPreedit(QString(), {}, 0, true);
    update |= Commit(text, 0, 0);
    return update;
}
