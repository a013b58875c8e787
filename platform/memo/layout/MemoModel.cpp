#include "MemoModel.h"

#include <algorithm>

namespace {
// Up to this many unknown lines are broken one by one, found through the index.
constexpr int FewUnknownLines = 64;
} // namespace

MemoModel::MemoModel() {
    breaker_.SetFormat(QFont(), 0);
}

void MemoModel::SetFormat(const QFont& font, qreal rowWidth) {
    breaker_.SetFormat(font, rowWidth);
    text_.ForgetRows();
}

void MemoModel::SetText(std::u16string_view text) {
    MemoText assigned; // made whole first: should that fail, the text is as it was
    assigned.Assign(text);
    SetText(std::move(assigned));
}

void MemoModel::SetText(MemoText&& text) {
    ++textVersion_;
    text_ = std::move(text);
    history_.Clear();
}

MemoText::RowsOf MemoModel::BoundedRows() {
    return [this](std::u16string_view line, std::int64_t limit) {
        return breaker_.RowsOf(line, limit, textVersion_);
    };
}

MemoText::RowsOf MemoModel::WholeRows() {
    return [this](std::u16string_view line, std::int64_t) {
        return breaker_.RowsOf(line, INT32_MAX, textVersion_);
    };
}

MemoModel::Breaking MemoModel::BreakFewUnknown(int end, std::int64_t limit) {
    // After an edit, or below the rows in view, the unknown lines before `end` are few:
    // break those by themselves, in order, rather than walk the text from the top.
    const MemoText::RowsOf rowsOf = BoundedRows();
    std::int64_t before = 0;
    for (int broken = 0; broken < FewUnknownLines; ++broken) {
        if (!text_.BreakFirstUnknown(end, limit, before, rowsOf))
            return Breaking::AllKnown;
        if (before >= limit)
            return Breaking::LimitReached;
    }
    return Breaking::TooMany;
}

int MemoModel::LineCountUpTo(int limit) {
    if (limit <= 0)
        return 0;
    const int last = text_.LineCount() - 1;
    // Every row known: the count is the total, read at once.
    if (text_.UnknownLines() == 0) {
        const std::int64_t rows =
            text_.KnownRows() - (text_.LastLineLength() == 0 ? text_.LastLineRows() : 0);
        return static_cast<int>(std::min<std::int64_t>(rows, limit));
    }
    std::int64_t count = 0;
    switch (BreakFewUnknown(last, limit)) {
    case Breaking::LimitReached:
        return limit;
    case Breaking::AllKnown:
        count = text_.KnownRows() - std::max(0, text_.LastLineRows());
        break;
    case Breaking::TooMany:
        count = text_.CountRows(last, limit, BoundedRows());
        break;
    }
    // The last line adds its rows unless it is empty.
    if (count < limit && text_.LastLineLength() > 0)
        count += RowsOfLineUpTo(last, limit - count);
    return static_cast<int>(std::min<std::int64_t>(count, limit));
}

void MemoModel::KnowRowsOfLine(int line, int rows) {
    if (text_.Rows(line) < 0)
        text_.SetRows(line, std::max(1, rows));
}

std::int64_t MemoModel::RowsBeforeLine(int line) {
    if (BreakFewUnknown(line, INT64_MAX) == Breaking::TooMany)
        text_.CountRows(line, INT64_MAX, WholeRows());
    return text_.RowsBefore(line);
}

MemoText::RowPlace MemoModel::PlaceOfRow(std::int64_t row) {
    const int last = text_.LineCount() - 1;
    row = std::max<std::int64_t>(row, 0);
    const int wanted = static_cast<int>(std::min<std::int64_t>(row + 1, INT32_MAX));
    // The rows up to the one wanted, every line of them broken whole, so that the text can
    // find the row's line.
    text_.CountRows(last, wanted, WholeRows());
    // The rows drawn: the line count, and an empty last line's one row.
    std::int64_t drawn = LineCountUpTo(wanted);
    if (drawn < wanted && text_.LastLineLength() == 0)
        ++drawn;
    RowsOfLine(last);
    if (row >= drawn)
        return {last, RowsOfLine(last) - 1};
    return text_.LineOfRow(row);
}

int MemoModel::RowsOfLineUpTo(int line, std::int64_t limit) {
    int rows = text_.Rows(line);
    if (rows < 0) {
        rows = breaker_.RowsOf(text_.Line(line), limit, textVersion_);
        if (rows < 0)
            return static_cast<int>(std::min<std::int64_t>(limit, INT32_MAX));
        text_.SetRows(line, rows);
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

MemoText::Change MemoModel::Replace(std::int64_t position, std::int64_t length, MemoText&& piece) {
    position = std::clamp<std::int64_t>(position, 0, text_.Length());
    length = std::clamp<std::int64_t>(length, 0, text_.Length() - position);
    const std::int64_t inserted = piece.Length();
    if (length + inserted < movedEditUnits_ || (length == 0 && inserted == 0))
        return Replace(position, length, piece.Text());
    ++textVersion_;
    // What goes out moves into the history as the chunks it was in.
    MemoHistory::Prepared step = history_.PrepareMoved(position, length, inserted);
    MemoText::Change change;
    MemoText removed = text_.Swap(position, length, piece, change);
    history_.CommitMoved(std::move(step), std::move(removed));
    return change;
}

MemoText::Change MemoModel::ReplaceText(std::int64_t position, std::int64_t length,
                                        std::u16string_view text) {
    // Only the long line the breaker keeps is of use to it: a text of short lines is not
    // looked up.
    if (!breaker_.KeepsLongLine())
        return text_.Replace(position, length, text);
    // The line the edit starts in, as it was (the version is already the new one).
    const int line = text_.LineAt(position);
    const std::int64_t offset = position - text_.LineStart(line);
    const std::u16string_view before = text_.Line(line);
    const MemoText::Change change = text_.Replace(position, length, text);
    if (change.removed == 1 && change.inserted == 1) {
        const std::u16string_view after = text_.Line(line);
        breaker_.LineEdited({before.data(), before.size(), textVersion_ - 1},
                            {after.data(), after.size(), textVersion_},
                            static_cast<std::size_t>(offset), text.size());
    }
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
            MemoText out = text_.Swap(step.position, stepped.removed, *step.away, change);
            *step.away = std::move(out);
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
