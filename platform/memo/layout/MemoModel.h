#pragma once

#include "MemoHistory.h"
#include "MemoRowBreaker.h"
#include "MemoRowEstimate.h"
#include "MemoRowIndex.h"
#include "MemoText.h"

#include <cstdint>
#include <string>
#include <string_view>

// The memo's text model: the text (MemoText), the rows each line is drawn in (broken by
// MemoRowBreaker, kept beside the text in MemoRowIndex, which each edit's change feeds) and the
// undo history (MemoHistory), without a widget. The row index is the one place row starts are
// carried through an edit: a long line's, as far as they were broken, by its MemoLongLineRows,
// which the model tells each change of the text right after the index's Commit.
//
// Rows are counted only as far as something needs them. The memo line count (the rows less
// an empty last row) is asked for up to a limit, and the lines are broken from the top only
// until the limit is passed, so a caller that needs only the first so many rows never pays for
// the rest; so is a long line, which the breaker breaks only as far as its rows are wanted.
// A view that lands far past a long line's rows broken so far is shown rows estimated around
// where it lands (MemoRowEstimate, ShownStarts), which no count sees. The full count is computed
// when asked for and then kept, and an edit re-breaks only the lines it touches. A change of font
// or width drops every row.
class MemoModel {
public:
    MemoModel();

    void SetFormat(const QFont& font, qreal rowWidth);
    const MemoRowBreaker& Breaker() const noexcept { return breaker_; }
    MemoRowBreaker& Breaker() noexcept { return breaker_; }
    // For tests of the rows: MemoRowBreaker::SetAdvancesChecked.
    void SetAdvancesChecked(bool checked) noexcept { breaker_.SetAdvancesChecked(checked); }
    // The long lines' rows, kept by the row index through every edit (MemoLongLineRows).
    MemoLongLineRows& LongLines() { return rowIndex_.LongLines(); }
    // A line laid out as the memo draws it, by the model's breaker, a long line in the rows
    // kept of it (MemoLongLineRows::LayOut).
    void LayOut(QTextLayout& layout, MemoRowBreaker::LineKey key) {
        LongLines().LayOut(breaker_, layout, key);
    }
    // A long line's starts as far as they are wanted (MemoLongLineRows::RowStartsOf).
    const std::vector<int>& LongLineStarts(MemoLineStretches& line, MemoRowBreaker::Wanted wanted,
                                           bool& complete, MemoRowBreaker::LineKey key) {
        return LongLines().RowStartsOf(breaker_, line, wanted, complete, key);
    }
    // The rows of a long line the last edit told of changed (MemoLongLineRows::RowsEdited).
    MemoLongLineRows::EditedRows
    LongLineRowsEdited(MemoLineStretches& line, MemoRowBreaker::LineKey key, std::int64_t limit) {
        return LongLines().RowsEdited(breaker_, line, key, limit);
    }

    // Replaces the text (lines split at '\n' or U+2029) and forgets the history.
    void SetText(std::u16string_view text);
    void SetText(MemoText&& text);
    const MemoText& Text() const noexcept { return text_; }
    // Changes with every change of the text (never 0): with a line's number, it names what
    // was found in the line (its rows), which the row index is told every change of.
    std::uint64_t TextVersion() const noexcept { return textVersion_; }
    std::u16string PlainText() const { return text_.Text(); }
    // What the text decoded of a file's bytes and no longer needs given up, at any moment:
    // the text stays as it was, and so does its version, as no one knows a line by where its
    // text lies.
    void ForgetDecoded(std::size_t keptUnits = MemoText::DecodedKept) {
        text_.ForgetDecoded(keptUnits);
    }

    // The memo line count (the rows, less an empty last one; the text's LineCount is its
    // lines), but no more than `limit`: exact when below it.
    int MemoLineCountUpTo(int limit);
    int MemoLineCount() { return MemoLineCountUpTo(INT32_MAX); }
    // A line read in stretches, the text giving up what it decodes for them as they are read
    // (MemoLineStretches): no view of the text outlives a call into the model.
    MemoLineStretches Stretches(int line) { return MemoLineStretches(text_, line, &text_); }
    // Whether the last line is empty (not counted, but drawn), found by its length, which a
    // long line of a file's bytes is not decoded for.
    bool LastLineEmpty() const { return text_.LineLength(text_.LineCount() - 1) == 0; }
    // Each line's rows as far as they are known.
    const MemoRowIndex& RowIndex() const noexcept { return rowIndex_; }
    // The rows of one line, broken now if they are not known yet.
    int RowsOfLine(int line) { return RowsOfLineUpTo(line, INT32_MAX); }
    // The same, but broken only as far as `limit` rows: exact when below it, else at least
    // the limit. A long line's rows stay unknown until they are all broken; where they are
    // estimated (ShownStarts), so are these, as the view shows them. A count never is.
    int RowsOfLineUpTo(int line, std::int64_t limit);
    // The starts of a long line's rows as a view shows them: broken as far as `wanted`, but
    // where that lies further than FarUnits past the rows broken so far, estimated around it
    // (MemoRowEstimate), and the view's rows of that line with it; `complete` where every row
    // is broken. Good till the breaker is asked for another line.
    MemoRowEstimate::Shown ShownStarts(int line, MemoRowBreaker::Wanted wanted, bool& complete);
    // Rows [first, last] of a long line are to be drawn: where the estimate only spaced them,
    // it breaks them (its island moves there).
    void ShowRows(int line, std::int64_t first, std::int64_t last);
    // Breaks about `rows` more of a long line's own rows, from the last broken, as spare time
    // allows; true once all are.
    bool BreakFurther(int line, int rows);
    // Changes with every change of the estimated rows' numbers (MemoRowEstimate::Renumbered).
    std::uint64_t RowsRenumbered() const noexcept { return estimate_.Renumbered(); }
    // The line whose rows are estimated now, or -1.
    int EstimatedLine() const noexcept { return estimate_.Line(); }
    static constexpr std::size_t FarUnits = std::size_t{1} << 23;
    // Another bound, for tests of the estimate on lines of a few hundred thousand units.
    void SetFarUnits(std::size_t units) noexcept { farUnits_ = units; }

    // Rows of a line found by laying it out elsewhere (the view), with the same breaker.
    void KnowRowsOfLine(int line, int rows);
    // The rows above a line, breaking the lines above it that are not known yet.
    std::int64_t RowsBeforeLine(int line);
    // The line that holds a displayed row, and the row's index in it; rows up to it are
    // broken first. Past the last row: the last line's last row.
    MemoRowPlace PlaceOfRow(std::int64_t row);

    // An edit: replaces `length` code units at `position` with `text`, recorded for undo.
    // Past MovedEditUnits (removed and inserted together) the text's chunks move into the
    // history and back instead of being copied.
    MemoText::Change Replace(std::int64_t position, std::int64_t length, std::u16string_view text);
    // The same with a text of its own coming in (a paste of what MemoText::Share gave): past
    // MovedEditUnits its chunks move in as they are, shared with whoever else holds them.
    MemoText::Change Replace(std::int64_t position, std::int64_t length, MemoText&& incoming);
    static constexpr std::int64_t MovedEditUnits = 1 << 15;
    // Another bound, for tests that want every edit, or none, to move chunks.
    void SetMovedEditUnits(std::int64_t units) noexcept { movedEditUnits_ = units; }
    // Ends the current undo step: the next edit starts one of its own.
    void SealUndoStep() noexcept { history_.Seal(); }
    bool CanUndo() const noexcept { return history_.CanUndo(); }
    bool CanRedo() const noexcept { return history_.CanRedo(); }
    // Take back, or do again, one step: where it replaced what, and the first
    // `removedTextUnits` code units of the text that went out (for a screen reader, which is
    // told no more of it). The caret goes after what came in.
    struct Stepped {
        std::int64_t position = 0;
        std::int64_t removed = 0; // code units that went out of the text
        std::int64_t inserted = 0;
        std::u16string removedText;
    };
    Stepped Undo(std::int64_t removedTextUnits = 0);
    Stepped Redo(std::int64_t removedTextUnits = 0);

    std::size_t MemoryUse() const {
        return text_.MemoryUse() + rowIndex_.MemoryUse() + history_.MemoryUse();
    }

private:
    // Breaks the unknown lines before `end` one by one, found through the index, until none
    // is left, one starts at or past `limit` rows, or too many were broken so.
    enum class Breaking { AllKnown, LimitReached, TooMany };
    Breaking BreakFewUnknown(int end, std::int64_t limit);
    // Adds up the rows of lines [0, end) from the top, until the sum reaches `limit`; a line
    // whose rows are not known yet is broken, as far as the limit where `bounded` (a long line
    // that reaches it by itself is left unknown), else whole, and keeps its rows. Returns the
    // sum, which is exact when below `limit`. Lines past the stop are not looked at.
    std::int64_t CountRows(int end, std::int64_t limit, bool bounded);
    // The rows of line `line`, whose text is `text`, broken as far as `limit` (-1: at least
    // that many).
    int BreakLine(int line, std::u16string_view text, std::int64_t limit) {
        MemoLineStretches read(text);
        return LongLines().RowsOf(breaker_, read, limit, {line, textVersion_});
    }
    // The same, the line read from the text in stretches, never whole where it is long.
    int BreakLine(int line, std::int64_t limit) {
        MemoLineStretches read = Stretches(line);
        return LongLines().RowsOf(breaker_, read, limit, {line, textVersion_});
    }

    // RowsOfLineUpTo, never estimated: for counts.
    int ExactRowsOfLineUpTo(int line, std::int64_t limit);
    // An estimate of the rows of `line` around `row` (or where `position` >= 0, the row that
    // holds it), replacing any held, numbered as the one held numbers its rows where there is
    // one; none where the line ends before.
    void Estimate(MemoLineStretches& line, int number, std::int64_t row, std::int64_t position);
    // The estimate's island broken on as far as `wanted`, where that is not far past it.
    bool ReachInIsland(MemoLineStretches& line, MemoRowBreaker::Wanted wanted);
    // Gives the estimate up where the rows broken have reached it.
    void SettleEstimate(int line, const std::vector<int>& exact, bool complete);

    Stepped Step(bool undo, std::int64_t removedTextUnits);
    // The text's own replace, told to the row index. The version must have moved on by one
    // for it.
    MemoText::Change ReplaceText(std::int64_t position, std::int64_t length,
                                 std::u16string_view text);
    // A big edit's, or its undo's: `incoming` swapped in for the range, the rows of its lines
    // those `kept` beside it in the history where they are of this format; what went out, and
    // the rows of its lines, for the history to keep.
    struct Moved {
        MemoText text;
        std::unique_ptr<MemoHistory::Step::Beside> rows;
    };
    Moved SwapMoved(std::int64_t position, std::int64_t length, MemoText& incoming,
                    MemoHistory::Step::Beside* kept, MemoText::Change& change);

    MemoText text_;
    MemoRowIndex rowIndex_;
    MemoRowBreaker breaker_;
    MemoHistory history_;
    MemoRowEstimate estimate_;
    std::size_t farUnits_ = FarUnits;
    std::int64_t movedEditUnits_ = MovedEditUnits;
    std::uint64_t textVersion_ = 1;
    std::uint64_t format_ = 0; // changes with every SetFormat
};
