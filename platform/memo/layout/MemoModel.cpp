#include "MemoModel.h"

#include <algorithm>
#include <memory>

namespace {
// Up to this many unknown lines are broken one by one, found through the index.
constexpr int FewUnknownLines = 64;

// The rows of the lines a big edit moved out, kept with them in the history, and the format
// they were broken in: in another, they are not the lines' rows.
struct RowsAway final : MemoHistory::Step::Beside {
    std::size_t MemoryUse() const override { return sizeof(*this) + rows.MemoryUse(); }
    MemoRowIndex rows;
    std::uint64_t format = 0;
};
} // namespace

MemoModel::MemoModel() {
    breaker_.SetFormat(QFont(), 0);
}

void MemoModel::SetFormat(const QFont& font, qreal rowWidth) {
    breaker_.SetFormat(font, rowWidth);
    ++format_;
    rowIndex_.Reset(text_.LineCount());
    rowIndex_.ForgetLongLines();
}

void MemoModel::SetText(std::u16string_view text) {
    MemoText assigned; // made whole first: should that fail, the text is as it was
    assigned.Assign(text);
    SetText(std::move(assigned));
}

void MemoModel::SetText(MemoText&& text) {
    ++textVersion_;
    text_ = std::move(text);
    rowIndex_.Reset(text_.LineCount());
    history_.Clear();
}

MemoModel::Breaking MemoModel::BreakFewUnknown(int end, std::int64_t limit) {
    // After an edit, or below the rows in view, the unknown lines before `end` are few:
    // break those by themselves, in order, rather than walk the text from the top.
    for (int broken = 0; broken < FewUnknownLines; ++broken) {
        MemoRowIndex::Bounds bounds;
        const int line = rowIndex_.FirstUnknown(&bounds);
        if (line >= end)
            return Breaking::AllKnown;
        // The line is broken as far as the limit less the rows before it, or (where those are
        // surely below the limit) less the fewest they can be, which breaks it no less far.
        std::int64_t before = bounds.least;
        if (bounds.most >= limit) {
            before = rowIndex_.RowsBefore(line);
            if (before >= limit)
                return Breaking::LimitReached; // no rows past the limit are needed: left be
        }
        const int rows = BreakLine(line, limit - before);
        if (rows < 0)
            return Breaking::LimitReached;
        rowIndex_.SetRows(line, rows);
    }
    return Breaking::TooMany;
}

std::int64_t MemoModel::CountRows(int end, std::int64_t limit, bool bounded) {
    std::int64_t sum = 0;
    MemoText::LineReader lines(text_);
    for (MemoRowIndex::Walk walk(rowIndex_, 0); walk.Line() < end && sum < limit;) {
        std::int64_t rows = 0;
        if (const int known = walk.KnownRun(rows); known > 0 && walk.Line() + known <= end) {
            sum += rows;
            walk.Skip(known);
            continue;
        }
        int found = walk.Rows();
        if (found < 0) {
            found =
                BreakLine(walk.Line(), lines.Read(walk.Line()), bounded ? limit - sum : INT32_MAX);
            if (found < 0)
                return limit; // a long line that reaches the limit by itself: left unknown
            walk.SetRows(found);
        }
        sum += found;
        walk.Skip(1);
    }
    return sum;
}

int MemoModel::MemoLineCountUpTo(int limit) {
    if (limit <= 0)
        return 0;
    const int last = text_.LineCount() - 1;
    // Every row known: the count is the total, read at once.
    if (rowIndex_.UnknownLines() == 0) {
        const std::int64_t rows =
            rowIndex_.KnownRows() - (LastLineEmpty() ? rowIndex_.Rows(last) : 0);
        return static_cast<int>(std::min<std::int64_t>(rows, limit));
    }
    std::int64_t count = 0;
    switch (BreakFewUnknown(last, limit)) {
    case Breaking::LimitReached:
        return limit;
    case Breaking::AllKnown:
        count = rowIndex_.KnownRows() - std::max(0, rowIndex_.Rows(last));
        break;
    case Breaking::TooMany:
        count = CountRows(last, limit, true);
        break;
    }
    // The last line adds its rows unless it is empty.
    if (count < limit && !LastLineEmpty())
        count += RowsOfLineUpTo(last, limit - count);
    return static_cast<int>(std::min<std::int64_t>(count, limit));
}

void MemoModel::KnowRowsOfLine(int line, int rows) {
    if (rowIndex_.Rows(line) < 0)
        rowIndex_.SetRows(line, std::max(1, rows));
}

std::int64_t MemoModel::RowsBeforeLine(int line) {
    if (BreakFewUnknown(line, INT64_MAX) == Breaking::TooMany)
        CountRows(line, INT64_MAX, false);
    return rowIndex_.RowsBefore(line);
}

MemoRowPlace MemoModel::PlaceOfRow(std::int64_t row) {
    const int last = text_.LineCount() - 1;
    row = std::max<std::int64_t>(row, 0);
    const int wanted = static_cast<int>(std::min<std::int64_t>(row + 1, INT32_MAX));
    // The rows up to the one wanted, every line of them broken whole, so that the text can
    // find the row's line.
    CountRows(last, wanted, false);
    // The rows drawn: the line count, and an empty last line's one row.
    std::int64_t drawn = MemoLineCountUpTo(wanted);
    if (drawn < wanted && LastLineEmpty())
        ++drawn;
    RowsOfLine(last);
    if (row >= drawn)
        return {last, RowsOfLine(last) - 1};
    return rowIndex_.LineOfRow(row);
}

int MemoModel::RowsOfLineUpTo(int line, std::int64_t limit) {
    int rows = rowIndex_.Rows(line);
    if (rows < 0) {
        rows = BreakLine(line, limit);
        if (rows < 0)
            return static_cast<int>(std::min<std::int64_t>(limit, INT32_MAX));
        rowIndex_.SetRows(line, rows);
    }
    return rows;
}

MemoText::Change MemoModel::Replace(std::int64_t position, std::int64_t length,
                                    std::u16string_view text) {
    position = std::clamp<std::int64_t>(position, 0, text_.Length());
    length = std::clamp<std::int64_t>(length, 0, text_.Length() - position);
    const auto inserted = static_cast<std::int64_t>(text.size());
    ++textVersion_;
    if (length + inserted < movedEditUnits_ || (length == 0 && inserted == 0)) {
        // Everything the history needs is allocated first and the text is changed only as a
        // whole, so when memory runs out neither is left half edited.
        MemoHistory::Prepared step =
            history_.Prepare(position, text_.Mid(position, length), std::u16string(text));
        const MemoText::Change change = ReplaceText(position, length, text);
        history_.Commit(std::move(step));
        return change;
    }
    // A big edit: what comes in is copied once, into chunks, which then move in.
    MemoText piece;
    piece.Assign(text);
    return Replace(position, length, std::move(piece));
}

MemoText::Change MemoModel::Replace(std::int64_t position, std::int64_t length,
                                    MemoText&& incoming) {
    position = std::clamp<std::int64_t>(position, 0, text_.Length());
    length = std::clamp<std::int64_t>(length, 0, text_.Length() - position);
    const std::int64_t inserted = incoming.Length();
    if (length + inserted < movedEditUnits_ || (length == 0 && inserted == 0))
        return Replace(position, length, incoming.Text());
    ++textVersion_;
    // What goes out moves into the history as the chunks it was in, with their rows.
    MemoHistory::Prepared step = history_.PrepareMoved(position, length, inserted);
    MemoText::Change change;
    Moved moved = SwapMoved(position, length, incoming, nullptr, change);
    history_.CommitMoved(std::move(step), std::move(moved.text), std::move(moved.rows));
    return change;
}

MemoModel::Moved MemoModel::SwapMoved(std::int64_t position, std::int64_t length,
                                      MemoText& incoming, MemoHistory::Step::Beside* kept,
                                      MemoText::Change& change) {
    // The rows of the lines coming in where they were kept in this format, else unknown.
    auto* keptRows = dynamic_cast<RowsAway*>(kept);
    const bool rowsKept =
        keptRows && keptRows->format == format_ && keptRows->rows.Lines() == incoming.LineCount();
    auto away = std::make_unique<RowsAway>();
    away->format = format_;
    if (!rowsKept)
        away->rows.Reset(incoming.LineCount());
    MemoRowIndex& in = rowsKept ? keptRows->rows : away->rows;
    // Every room is made before the text changes: then the text, and its rows with it.
    const MemoText::Change expected = text_.ChangeOf(position, length, incoming);
    MemoRowIndex::Edit rows = rowIndex_.Prepare(expected.first, expected.removed, in);
    Moved moved;
    moved.text = text_.Swap(position, length, incoming, change);
    rowIndex_.Commit(rows);
    rowIndex_.LinesChanged(change.first, change.removed, change.inserted, textVersion_ - 1,
                           textVersion_);
    away->rows = std::move(rows).Taken();
    moved.rows = std::move(away);
    return moved;
}

MemoText::Change MemoModel::ReplaceText(std::int64_t position, std::int64_t length,
                                        std::u16string_view text) {
    // The rows' room is made first: the text and its rows change together or not at all.
    const MemoText::Change expected = text_.ChangeOf(position, length, text);
    MemoRowIndex::Edit rows =
        rowIndex_.Prepare(expected.first, expected.removed, expected.inserted);
    // The line the edit starts in is told of as edited, where the index keeps a long line
    // that it may be: its rows before the edit hold, and those after it where it stays inside
    // the line. A text of short lines is not looked up.
    const bool told = rowIndex_.KeepsLongLine();
    const int line = told ? text_.LineAt(position) : 0;
    const std::int64_t offset = told ? position - text_.LineStart(line) : 0;
    const std::size_t before = told ? text_.LineLength(line) : 0;
    const MemoText::Change change = text_.Replace(position, length, text);
    rowIndex_.Commit(rows);
    if (told) {
        const std::size_t after = text_.LineLength(line);
        const bool inLine = change.removed == 1 && change.inserted == 1;
        rowIndex_.LineEdited({line, before, textVersion_ - 1}, {line, after, textVersion_},
                             static_cast<std::size_t>(offset),
                             inLine ? text.size() : after - static_cast<std::size_t>(offset));
    }
    rowIndex_.LinesChanged(change.first, change.removed, change.inserted, textVersion_ - 1,
                           textVersion_);
    return change;
}

MemoModel::Stepped MemoModel::Undo(std::int64_t removedTextUnits) {
    return Step(true, removedTextUnits);
}

MemoModel::Stepped MemoModel::Redo(std::int64_t removedTextUnits) {
    return Step(false, removedTextUnits);
}

MemoModel::Stepped MemoModel::Step(bool undo, std::int64_t removedTextUnits) {
    if (undo ? !history_.CanUndo() : !history_.CanRedo())
        return {};
    MemoHistory::Step& step = undo ? history_.Undo() : history_.Redo();
    // Undo takes out what the step inserted and puts back what it removed; redo the reverse.
    Stepped stepped;
    stepped.position = step.position;
    stepped.removed = undo ? step.InsertedLength() : step.RemovedLength();
    stepped.inserted = undo ? step.RemovedLength() : step.InsertedLength();
    ++textVersion_;
    try {
        if (removedTextUnits > 0)
            stepped.removedText =
                text_.Mid(step.position, std::min(stepped.removed, removedTextUnits));
        if (step.away) {
            MemoText::Change change;
            Moved moved =
                SwapMoved(step.position, stepped.removed, *step.away, step.beside.get(), change);
            *step.away = std::move(moved.text);
            step.beside = std::move(moved.rows);
        } else {
            ReplaceText(step.position, stepped.removed, undo ? step.removed : step.inserted);
        }
    } catch (...) {
        // The text is as it was: so is the history.
        if (undo)
            history_.Redo();
        else
            history_.Undo();
        throw;
    }
    return stepped;
}
