#pragma once

#include "MemoHistory.h"
#include "MemoRowBreaker.h"
#include "MemoText.h"

#include <cstdint>
#include <string>
#include <string_view>

// The memo's text model: the text (MemoText), the rows each line is drawn in (MemoRowBreaker)
// and the undo history (MemoHistory), without a widget.
//
// Rows are counted only as far as something needs them. The memo line count (the rows less
// an empty last row) is asked for up to a limit, and the lines are broken from the top only
// until the limit is passed; the record loader and the code count never need more than the
// table's slots. The full count is computed when asked for and then kept, and an edit
// re-breaks only the lines it touches. A change of font or width drops every row.
class MemoModel {
public:
    MemoModel();

    void SetFormat(const QFont& font, qreal rowWidth);
    const MemoRowBreaker& Rows() const noexcept { return breaker_; }

    // Replaces the text (lines split at '\n' or U+2029) and forgets the history.
    void SetText(std::u16string_view text);
    void SetText(MemoText&& text);
    const MemoText& Text() const noexcept { return text_; }
    std::u16string PlainText() const { return text_.Text(); }

    // The memo line count, but no more than `limit`: exact when below it.
    int LineCountUpTo(int limit);
    int LineCount() { return LineCountUpTo(INT32_MAX); }
    // The rows of one line, broken now if they are not known yet.
    int RowsOfLine(int line);
    // Rows of a line found by laying it out elsewhere (the view), with the same breaker.
    void KnowRowsOfLine(int line, int rows);
    // The rows above a line, breaking the lines above it that are not known yet.
    std::int64_t RowsBeforeLine(int line);
    // The line that holds a displayed row, and the row's index in it; rows up to it are
    // broken first. Past the last row: the last line's last row.
    MemoText::RowPlace PlaceOfRow(std::int64_t row);

    // An edit: replaces `length` code units at `position` with `text`, recorded for undo.
    MemoText::Change Replace(std::int64_t position, std::int64_t length, std::u16string_view text);
    // Ends the current undo step: the next edit starts one of its own.
    void SealUndoStep() noexcept { history_.Seal(); }
    bool CanUndo() const noexcept { return history_.CanUndo(); }
    bool CanRedo() const noexcept { return history_.CanRedo(); }
    // Take back, or do again, one step; the caret goes to the returned position.
    std::int64_t Undo();
    std::int64_t Redo();

    std::size_t MemoryUse() const { return text_.MemoryUse() + history_.MemoryUse(); }

private:
    // Breaks the unknown lines before `end` one by one, found through the index, until none
    // is left, one starts at or past `limit` rows, or too many were broken so.
    enum class Breaking { AllKnown, LimitReached, TooMany };
    Breaking BreakFewUnknown(int end, std::int64_t limit);

    MemoText text_;
    MemoRowBreaker breaker_;
    MemoHistory history_;
};
