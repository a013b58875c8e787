#include "MemoEditor.h"

#include "MemoGeometry.h"
#include "MemoMotions.h"
#include "MemoUnits.h"

#include <QTextLine>
#include <algorithm>
#include <array>
#include <utility>

namespace {

// Each selecting move and the move whose way it extends the selection.
constexpr std::array<std::pair<MemoCommand, MemoCommand>, 12> SelectingMoves = {{
    {MemoCommand::SelectNextChar, MemoCommand::NextChar},
    {MemoCommand::SelectPreviousChar, MemoCommand::PreviousChar},
    {MemoCommand::SelectNextWord, MemoCommand::NextWord},
    {MemoCommand::SelectPreviousWord, MemoCommand::PreviousWord},
    {MemoCommand::SelectNextRow, MemoCommand::NextRow},
    {MemoCommand::SelectPreviousRow, MemoCommand::PreviousRow},
    {MemoCommand::SelectRowEnd, MemoCommand::RowEnd},
    {MemoCommand::SelectRowStart, MemoCommand::RowStart},
    {MemoCommand::SelectTextEnd, MemoCommand::TextEnd},
    {MemoCommand::SelectTextStart, MemoCommand::TextStart},
    {MemoCommand::SelectNextPage, MemoCommand::NextPage},
    {MemoCommand::SelectPreviousPage, MemoCommand::PreviousPage},
}};

// The rows of the lines [first, end) by `rowsOf`, or -1 where one of them has `bound` rows or
// more. Every line is asked, also after that.
template <typename RowsOfLine> int SumOfRows(int first, int end, int bound, RowsOfLine&& rowsOf) {
    int sum = 0;
    for (int line = first; line < end; ++line) {
        const int rows = rowsOf(line);
        sum = sum < 0 || rows >= bound ? -1 : sum + rows;
    }
    return sum;
}

} // namespace

MemoEditor::MemoEditor() {
    SetFormat(QFont(), 0);
}

// --- Format and text

void MemoEditor::SetFormat(const QFont& font, qreal rowWidth) {
    if (font == model_.Breaker().Font() && rowWidth == model_.Breaker().RowWidth() &&
        layouts_.RowHeight() > 1)
        return;
    model_.SetFormat(font, rowWidth);
    layouts_.SetRowMetricsOf(font);
    viewport_.Clamp();
}

MemoUpdate MemoEditor::SetText(std::u16string_view text) {
    MemoUpdate::Edit replaced = announce_ ? WholeTextGoing() : MemoUpdate::Edit();
    model_.SetText(text);
    return TextReplaced(std::move(replaced));
}

MemoUpdate MemoEditor::SetText(MemoText&& text) {
    MemoUpdate::Edit replaced = announce_ ? WholeTextGoing() : MemoUpdate::Edit();
    model_.SetText(std::move(text));
    return TextReplaced(std::move(replaced));
}

MemoUpdate::Edit MemoEditor::WholeTextGoing() const {
    const std::int64_t length = model_.Text().Length();
    return {0, length, 0, MemoAnnouncedText(model_.Text(), 0, length), QString()};
}

MemoUpdate MemoEditor::TextReplaced(MemoUpdate::Edit replaced) {
    layouts_.Clear();
    layouts_.SetPreedit({});
    ForgetClicked();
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
        range.append(QtViewOf({units, size}));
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

void MemoEditor::ForgetClicked() noexcept {
    clickedWord_.reset();
    clickedLine_.reset();
}

MemoUpdate MemoEditor::SetSelection(std::int64_t anchor, std::int64_t cursor) {
    selection_.goalX = -1;
    return Moved(cursor, anchor);
}

MemoUpdate MemoEditor::MoveTo(std::int64_t position, bool select) {
    selection_.goalX = -1;
    if (!select)
        ForgetClicked();
    return Moved(position, select ? selection_.anchor : position);
}

MemoUpdate MemoEditor::ExtendTo(std::int64_t position, qreal x) {
    if (clickedLine_) {
        const auto [lineStart, lineEnd] = *clickedLine_;
        if (position >= lineStart && position <= lineEnd)
            return SetSelection(lineStart, lineEnd);
        const MemoRange line = MemoMotions::LineAround(model_, position);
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
        position == text.LineStart(line) + static_cast<std::int64_t>(text.LineLength(line));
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
    const MemoRange line = MemoMotions::LineAround(model_, position);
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
    switch (command) {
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
    case SelectAll:
        return SelectWholeText();
    case DeleteWordBefore:
    case DeleteWordAfter:
    case Backspace:
    case Delete:
        return DeleteByKey(command);
    case NewLine:
        // A line break is a step of its own, and so is what is typed after it.
        return InUndoStepOfItsOwn(
            [this] { return ReplaceSelection(UnitsOf(QStringLiteral("\n"))); });
    default:
        break;
    }
    for (const auto& [selecting, move] : SelectingMoves) {
        if (command == selecting)
            return Move(move, true);
    }
    return Move(command, false);
}

MemoUpdate MemoEditor::Move(MemoCommand command, bool select) {
    using enum MemoCommand;
    using Mode = QTextLayout::CursorMode;
    const std::int64_t cursor = selection_.cursor;
    switch (command) {
    case NextChar:
        // Without Shift, an arrow collapses a selection to its side.
        return MoveCaret(select,
                         !select && HasSelection()
                             ? selection_.End()
                             : MemoMotions::Next(model_, layouts_, cursor, Mode::SkipCharacters));
    case PreviousChar:
        return MoveCaret(
            select, !select && HasSelection()
                        ? selection_.Start()
                        : MemoMotions::Previous(model_, layouts_, cursor, Mode::SkipCharacters));
    case NextWord:
        return MoveCaret(select, MemoMotions::Next(model_, layouts_, cursor, Mode::SkipWords));
    case PreviousWord:
        return MoveCaret(select, MemoMotions::Previous(model_, layouts_, cursor, Mode::SkipWords));
    case NextRow:
        return MoveVertically(select, 1);
    case PreviousRow:
        return MoveVertically(select, -1);
    case RowEnd:
        return MoveCaret(select, MemoMotions::RowEnd(model_, layouts_, cursor));
    case RowStart:
        return MoveCaret(select, MemoMotions::RowStart(model_, layouts_, cursor));
    case TextEnd:
        return MoveCaret(select, model_.Text().Length());
    case TextStart:
        return MoveCaret(select, 0);
    case NextPage:
        return MovePage(select, 1);
    case PreviousPage:
        return MovePage(select, -1);
    default:
        return {};
    }
}

MemoUpdate MemoEditor::MoveCaret(bool select, std::int64_t to) {
    // Vertical moves keep to the goal x they set; any other move forgets it.
    selection_.goalX = -1;
    return Moved(to, select ? selection_.anchor : to);
}

MemoUpdate MemoEditor::MoveVertically(bool select, std::int64_t rows) {
    const std::int64_t to =
        MemoMotions::Vertical(model_, layouts_, selection_.cursor, rows, selection_.goalX, true);
    return Moved(to, select ? selection_.anchor : to);
}

MemoUpdate MemoEditor::MovePage(bool select, int direction) {
    const std::int64_t rows = std::int64_t{direction} * viewport_.PageRows();
    const std::int64_t to =
        MemoMotions::Vertical(model_, layouts_, selection_.cursor, rows, selection_.goalX, false);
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
}

MemoUpdate MemoEditor::SelectWholeText() {
    // The view stays where it is, as in Qt's editors: the caret at the text's end may be out
    // of it, and a click after it lands on the text the user sees.
    selection_.goalX = -1;
    selection_.anchor = 0;
    selection_.cursor = model_.Text().Length();
    model_.SealUndoStep();
    MemoUpdate update;
    update.caretMoved = true;
    return update;
}

MemoUpdate MemoEditor::DeleteByKey(MemoCommand command) {
    using enum MemoCommand;
    using Mode = QTextLayout::CursorMode;
    // A key that deletes ends a run of vertical moves, also where it finds nothing to take.
    selection_.goalX = -1;
    if (HasSelection())
        return DeleteSelection();
    const std::int64_t cursor = selection_.cursor;
    switch (command) {
    case DeleteWordBefore:
        selection_.anchor = MemoMotions::Previous(model_, layouts_, cursor, Mode::SkipWords);
        return DeleteSelection();
    case DeleteWordAfter:
        selection_.anchor = MemoMotions::Next(model_, layouts_, cursor, Mode::SkipWords);
        return DeleteSelection();
    case Backspace: {
        if (cursor == 0)
            return {};
        // Back by one character, a surrogate pair whole.
        const QString before = TextRange(std::max<std::int64_t>(0, cursor - 2), cursor);
        const int units =
            before.size() == 2 && before[1].isLowSurrogate() && before[0].isHighSurrogate() ? 2 : 1;
        return Edit(cursor - units, units, std::u16string_view());
    }
    case Delete:
        if (cursor >= model_.Text().Length())
            return {};
        return Edit(cursor,
                    MemoMotions::Next(model_, layouts_, cursor, Mode::SkipCharacters) - cursor,
                    std::u16string_view());
    default:
        return {};
    }
}

// --- Edits

template <typename MakeEdit> MemoUpdate MemoEditor::InUndoStepOfItsOwn(MakeEdit&& edit) {
    model_.SealUndoStep();
    MemoUpdate update = edit();
    model_.SealUndoStep();
    return update;
}

MemoUpdate MemoEditor::Type(const QString& text) {
    return ReplaceSelection(UnitsOf(text));
}

MemoUpdate MemoEditor::Insert(const QString& text) {
    if (text.isEmpty())
        return {};
    return InUndoStepOfItsOwn([&] { return ReplaceSelection(UnitsOf(text)); });
}

MemoUpdate MemoEditor::Insert(MemoText&& text) {
    if (text.Length() == 0)
        return {};
    return InUndoStepOfItsOwn([&] { return ReplaceSelection(&text); });
}

MemoUpdate MemoEditor::DeleteSelection() {
    if (!HasSelection())
        return {};
    return InUndoStepOfItsOwn([this] { return ReplaceSelection(std::u16string_view()); });
}

MemoUpdate MemoEditor::Replace(std::int64_t position, std::int64_t length, const QString& text) {
    return InUndoStepOfItsOwn([&] { return Edit(position, length, UnitsOf(text)); });
}

MemoUpdate MemoEditor::ReplaceSelection(Incoming incoming) {
    const std::int64_t start = selection_.Start();
    return Edit(start, selection_.End() - start, incoming);
}

std::int64_t MemoEditor::LengthOf(const Incoming& incoming) {
    if (const auto* own = std::get_if<MemoText*>(&incoming))
        return (*own)->Length();
    return static_cast<std::int64_t>(std::get<std::u16string_view>(incoming).size());
}

MemoUpdate MemoEditor::Edit(std::int64_t position, std::int64_t length, Incoming incoming) {
    const std::int64_t size = model_.Text().Length();
    position = std::clamp<std::int64_t>(position, 0, size);
    length = std::clamp<std::int64_t>(length, 0, size - position);
    const std::int64_t inserted = LengthOf(incoming);
    MemoUpdate update;
    if (announce_) {
        auto* const own = std::get_if<MemoText*>(&incoming);
        update.edits.push_back(
            {position, length, inserted, MemoAnnouncedText(model_.Text(), position, length),
             own ? MemoAnnouncedText(**own, 0, inserted)
                 : MemoAnnouncedText(std::get<std::u16string_view>(incoming), inserted)});
    }
    // The rows the edited lines had, to tell whether the rows below them move.
    const MemoText& text = model_.Text();
    const int firstLine = text.LineAt(position);
    const int lastLine = text.LineAt(position + length);
    const int bound = RowsBound();
    const int rowsBefore =
        lastLine - firstLine < FewLines
            ? SumOfRows(firstLine, lastLine + 1, bound,
                        [&](int line) { return model_.RowsOfLineUpTo(line, bound); })
            : -1;
    // Inside one line, the layouts of a long one are kept where the edit left them.
    MemoLayouts::InLine inLine;
    if (firstLine == lastLine)
        inLine = {firstLine, static_cast<int>(position - text.LineStart(firstLine)),
                  static_cast<int>(length), static_cast<int>(inserted)};
    const MemoText::Change change = Replaced(position, length, incoming, inLine);
    KeepSelectionThrough(position, length, inserted);
    update.textChanged = update.caretMoved = true;
    MarkEditedRows(update, change, inLine, rowsBefore);
    update |= viewport_.ScrollToPosition(selection_.cursor);
    return update;
}

MemoText::Change MemoEditor::Replaced(std::int64_t position, std::int64_t length, Incoming incoming,
                                      const MemoLayouts::InLine& inLine) {
    auto* const own = std::get_if<MemoText*>(&incoming);
    const MemoText::Change change =
        own ? model_.Replace(position, length, std::move(**own))
            : model_.Replace(position, length, std::get<std::u16string_view>(incoming));
    layouts_.Changed(change, inLine);
    viewport_.FollowEdit(change);
    return change;
}

void MemoEditor::KeepSelectionThrough(std::int64_t position, std::int64_t length,
                                      std::int64_t inserted) {
    selection_.goalX = -1;
    // The text around the edit keeps the caret and the anchor it had; the caret of the one
    // who edits goes after what was inserted.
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
    ForgetClicked();
}

void MemoEditor::MarkEditedRows(MemoUpdate& update, const MemoText::Change& change,
                                const MemoLayouts::InLine& inLine, int rowsBefore) {
    // Only the edited lines are drawn again, unless their rows grew or shrank: then the rows
    // below them move too.
    const int bound = RowsBound();
    // To be drawn: laid out once, for its rows as well.
    const auto laidOutRows = [&](int line) {
        layouts_.LayOut(model_, line, bound);
        return model_.RowsOfLineUpTo(line, bound);
    };
    const int rowsAfter =
        rowsBefore >= 0 && change.inserted < FewLines
            ? SumOfRows(change.first, change.first + change.inserted, bound, laidOutRows)
            : -1;
    const std::int64_t from = std::max<std::int64_t>(0, viewport_.ViewRowOfLine(change.first));
    const MemoLayouts::EditedRows edited = inLine.line >= 0
                                               ? layouts_.RowsEdited(model_, inLine.line, bound)
                                               : MemoLayouts::EditedRows{};
    const MemoRowPlace top = viewport_.Top();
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
        update.dirtyTo = rowsAfter >= 0 && rowsAfter == rowsBefore ? from + rowsAfter : -1;
    }
}

MemoUpdate MemoEditor::StepThroughHistory(bool undo) {
    MemoUpdate update;
    const std::int64_t announced = announce_ ? MemoUpdate::AnnouncedUnits : 0;
    const MemoModel::Stepped stepped = undo ? model_.Undo(announced) : model_.Redo(announced);
    const std::int64_t at = stepped.position + stepped.inserted;
    selection_.goalX = -1;
    ForgetClicked();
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
    // A commit is one undo step.
    return InUndoStepOfItsOwn([&] {
        if (!HasSelection() && replacementLength > 0) {
            const std::int64_t length = model_.Text().Length();
            selection_.anchor =
                std::clamp<std::int64_t>(selection_.cursor + replacementStart, 0, length);
            selection_.cursor =
                std::clamp<std::int64_t>(selection_.anchor + replacementLength, 0, length);
        }
        return ReplaceSelection(UnitsOf(text));
    });
}

MemoUpdate MemoEditor::CommitPreedit() {
    const QString text = Preedit();
    if (text.isEmpty())
        return {};
    MemoUpdate update = SetPreedit(QString(), {}, 0, true);
    update |= Commit(text, 0, 0);
    return update;
}

bool MemoEditor::HasSpareWork() const {
    return layouts_.HasUnfinishedLines() || !model_.Text().FullyCounted();
}

bool MemoEditor::DoSpareWork(int rows) {
    // As many chunks a slice as make about as long a pause as rows do: some MiB of bytes.
    static constexpr std::size_t CountedChunks = 256;
    if (layouts_.HasUnfinishedLines())
        layouts_.BreakFurther(model_, rows);
    else
        model_.Text().CountFurther(CountedChunks);
    return HasSpareWork();
}

MemoUpdate MemoEditor::FollowRenumbering() {
    MemoUpdate update;
    if (model_.RowsRenumbered() == renumbered_)
        return update;
    renumbered_ = model_.RowsRenumbered();
    viewport_.Clamp();
    update.scrolled = true;
    update.DirtyAll();
    return update;
}
