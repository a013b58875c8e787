#include "MemoModel.h"

#include <algorithm>
#include <memory>

namespace {
// Up to this many unknown lines are broken one by one, found through the index.
constexpr int FewUnknownLines = 64;
// Rows broken before and after where an estimate's island is wanted, for a page or so of
// scrolling either way; and the rows broken at least, for their average length.
constexpr std::int64_t IslandMargin = 64;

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
    estimate_.Drop();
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
    estimate_.Drop();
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
            const std::u16string_view text = lines.ReadUnlessInParts(walk.Line());
            const std::int64_t wanted = bounded ? limit - sum : INT32_MAX;
            found = lines.InParts() ? BreakLine(walk.Line(), wanted)
                                    : BreakLine(walk.Line(), text, wanted);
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
    // Every line but the last is a row at least: as many of them as the limit reach it, with
    // no line broken in rows (a file's first 10001 lines of Hangul would be laid out for it).
    if (last >= limit)
        return limit;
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
        count += ExactRowsOfLineUpTo(last, limit - count);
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
    const int lastRows = ExactRowsOfLineUpTo(last, INT32_MAX);
    if (row >= drawn)
        return {last, lastRows - 1};
    return rowIndex_.LineOfRow(row);
}

int MemoModel::RowsOfLineUpTo(int line, std::int64_t limit) {
    if (estimate_.Line() == line && rowIndex_.Rows(line) < 0) {
        bool complete = false;
        const MemoRowEstimate::Shown shown = ShownStarts(line, {1, -1}, complete);
        if (shown.Estimated())
            return static_cast<int>(
                std::min<std::int64_t>(limit, static_cast<std::int64_t>(shown.size())));
    }
    return ExactRowsOfLineUpTo(line, limit);
}

int MemoModel::ExactRowsOfLineUpTo(int line, std::int64_t limit) {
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
    position = text_.Clamp(position);
    length = text_.ClampLength(position, length);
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
    position = text_.Clamp(position);
    length = text_.ClampLength(position, length);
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
    estimate_.LinesChanged(change.first, change.removed, change.inserted);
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
    const int estimated = estimate_.Line();
    const std::int64_t inEstimated =
        estimated >= 0 && expected.first == estimated ? position - text_.LineStart(estimated) : -1;
    const MemoText::Change change = text_.Replace(position, length, text);
    rowIndex_.Commit(rows);
    if (inEstimated >= 0 && change.removed == 1 && change.inserted == 1)
        estimate_.LineEdited(estimated, static_cast<std::size_t>(inEstimated),
                             static_cast<std::size_t>(length), text.size());
    else
        estimate_.LinesChanged(change.first, change.removed, change.inserted);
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

MemoRowEstimate::Shown MemoModel::ShownStarts(int line, MemoRowBreaker::Wanted wanted,
                                              bool& complete) {
    MemoLineStretches read = Stretches(line);
    const MemoRowBreaker::LineKey key{line, textVersion_};
    const std::vector<int>& exact = LongLineStarts(read, {1, -1}, complete, key);
    SettleEstimate(line, exact, complete);
    if (!complete && !exact.empty()) {
        // A row asked for by its number is numbered as the estimate numbers it only where one
        // is held of this line; else the rows before it were counted, and are broken again.
        const bool farRows =
            estimate_.Line() == line &&
            (wanted.rows - static_cast<std::int64_t>(exact.size())) * IslandMargin >
                static_cast<std::int64_t>(farUnits_);
        const bool farPosition =
            wanted.position >= 0 && static_cast<std::size_t>(wanted.position) >=
                                        static_cast<std::size_t>(exact.back()) + farUnits_;
        // Far past the rows broken: found in the island, or one made there.
        if ((farRows || farPosition) &&
            (estimate_.Line() != line || !ReachInIsland(read, wanted))) {
            if (farPosition)
                Estimate(read, line, -1, wanted.position);
            else
                Estimate(read, line, wanted.rows, -1);
        }
        if ((farRows || farPosition) && estimate_.Line() == line)
            return {exact, &estimate_};
    }
    LongLineStarts(read, wanted, complete, key);
    SettleEstimate(line, exact, complete);
    return {exact, estimate_.Line() == line ? &estimate_ : nullptr};
}

void MemoModel::SettleEstimate(int line, const std::vector<int>& exact, bool complete) {
    if (estimate_.Line() == line && (complete || !estimate_.StandsAfter(exact)))
        estimate_.Drop();
}

void MemoModel::Estimate(MemoLineStretches& line, int number, std::int64_t row,
                         std::int64_t position) {
    const MemoRowBreaker::LineKey key{number, textVersion_};
    bool complete = false;
    // A few rows broken, for their length on average.
    const std::vector<int>& exact = LongLineStarts(line, {IslandMargin, -1}, complete, key);
    if (complete || exact.size() < 2)
        return;
    const auto lastExact = static_cast<std::int64_t>(exact.size()) - 1;
    const double unitsPerRow =
        std::max(1.0, static_cast<double>(exact.back()) / static_cast<double>(lastExact));
    if (position >= 0)
        row = lastExact +
              static_cast<std::int64_t>(static_cast<double>(position - exact.back()) / unitsPerRow);
    row = std::max(lastExact + 1, row - IslandMargin);
    // Numbered as the estimate held numbers its rows, where it holds this line; else spaced
    // evenly from the last row broken.
    std::int64_t from = exact.back() + static_cast<std::int64_t>(
                                           static_cast<double>(row - lastExact) * unitsPerRow);
    if (estimate_.Line() == number) {
        const MemoRowEstimate::Shown shown(exact, &estimate_);
        if (shown.Estimated() && static_cast<std::size_t>(row) < shown.size())
            from = shown[static_cast<std::size_t>(row)];
    }
    // Not inside a pair; and past a space where one is near, where rows of words start.
    static constexpr std::int64_t SpaceLookedFor = 256;
    const auto length = static_cast<std::int64_t>(line.size());
    for (std::int64_t at = from; at < std::min(length, from + SpaceLookedFor); ++at)
        if (line[static_cast<std::size_t>(at)] == u' ') {
            from = at + 1;
            break;
        }
    if (from < length && QChar::isLowSurrogate(line[static_cast<std::size_t>(from)]))
        ++from;
    if (from >= length || from <= exact.back())
        return;
    MemoRowEstimate::Island island;
    island.from = static_cast<int>(from);
    island.row = row;
    const std::int64_t wantedRows = 2 * IslandMargin;
    island.starts = breaker_.StartsFrom(line, island.from, {wantedRows, static_cast<int>(position)},
                                        island.complete);
    estimate_.Hold(number, line.size(), unitsPerRow, std::move(island));
}

bool MemoModel::ReachInIsland(MemoLineStretches& line, MemoRowBreaker::Wanted wanted) {
    const MemoRowEstimate::Island& island = estimate_.Held();
    const auto last = static_cast<std::size_t>(island.starts.back());
    // Before the island, or far past it: another island.
    if (wanted.position >= 0 && (wanted.position < island.from ||
                                 static_cast<std::size_t>(wanted.position) >= last + farUnits_))
        return false;
    const std::int64_t end = island.row + static_cast<std::int64_t>(island.starts.size());
    if (wanted.position < 0 &&
        wanted.rows > end + static_cast<std::int64_t>(farUnits_) / IslandMargin)
        return false;
    const MemoRowBreaker::Wanted further{
        std::max<std::int64_t>(1, wanted.rows - island.row) + IslandMargin, wanted.position};
    if (!island.complete && !further.MetBy(island.starts)) {
        bool complete = false;
        const std::vector<int> more =
            breaker_.StartsFrom(line, island.starts.back(), further, complete);
        estimate_.Extend(more, complete);
    }
    return true;
}

void MemoModel::ShowRows(int line, std::int64_t first, std::int64_t last) {
    if (estimate_.Line() != line)
        return;
    bool complete = false;
    const MemoRowEstimate::Shown shown = ShownStarts(line, {1, -1}, complete);
    if (!shown.Spaced(static_cast<std::size_t>(first)) &&
        !shown.Spaced(static_cast<std::size_t>(last)))
        return;
    MemoLineStretches read = Stretches(line);
    const MemoRowEstimate::Island& island = estimate_.Held();
    const std::int64_t end = island.row + static_cast<std::int64_t>(island.starts.size());
    // Just past the island: broken on; else it moves there.
    if (first >= island.row && first < end + IslandMargin && ReachInIsland(read, {last + 2, -1}))
        return;
    Estimate(read, line, first, -1);
}

bool MemoModel::BreakFurther(int line, int rows) {
    MemoLineStretches read = Stretches(line);
    const MemoRowBreaker::LineKey key{line, textVersion_};
    bool complete = false;
    const std::vector<int>& exact = LongLineStarts(read, {1, -1}, complete, key);
    if (!complete)
        LongLineStarts(read, {static_cast<std::int64_t>(exact.size()) + rows, -1}, complete, key);
    SettleEstimate(line, exact, complete);
    return complete;
}
