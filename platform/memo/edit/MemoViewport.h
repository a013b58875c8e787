#pragma once

#include "MemoLayouts.h"
#include "MemoModel.h"
#include "MemoUpdate.h"

#include <QtGlobal>
#include <cstdint>

// The rows of the text a view shows: its top row, how many rows a page holds, scrolling, and
// the look-ups between positions and rows of the view. The top row is a line and a row in
// it, so a jump (Ctrl+End, a click after it) lays out only the lines around where it lands,
// never those above. It keeps the top row in range after edits and changes of format; it
// does not move the caret, which is the editor's, nor know pixels.
class MemoViewport {
public:
    MemoViewport(MemoModel& model, MemoLayouts& layouts) : model_(model), layouts_(layouts) {}
    MemoViewport(const MemoViewport&) = delete;
    MemoViewport& operator=(const MemoViewport&) = delete;

    // Numbered as the model numbers the rows now (FollowRenumbering): a query of the rows may
    // have numbered them anew since the view last moved.
    MemoRowPlace Top() {
        FollowRenumbering();
        return top_;
    }
    int PageRows() const noexcept { return pageRows_; }
    void SetPageRows(int rows);
    // The view back at the text's start (a new text).
    void Reset() noexcept {
        top_ = {};
        topStart_ = -1;
        kept_ = -1;
    }

    MemoUpdate ScrollBy(std::int64_t rows);
    // Scrolls as little as brings the position's row into view.
    MemoUpdate ScrollToPosition(std::int64_t position);
    MemoUpdate ScrollToRowNumber(std::int64_t row);

    // The row of a position counted from the top row in view: negative above it. Looked at
    // only as far as `limit` rows; past that, the limit + 1 (or its negative).
    std::int64_t ViewRowOf(std::int64_t position, std::int64_t limit);
    // The same for a line's first row, looked at as far as a row past the page.
    std::int64_t ViewRowOfLine(int line);
    // The position at x in the row `row` of the view (counted from its top row); above the
    // first row, the start of the text, below the last, its end.
    std::int64_t PositionAt(std::int64_t row, qreal x);
    // For scroll bars only, which need it: the top row's number and the rows in all, which
    // break every line above (or every line, but a last one whose rows are estimated).
    std::int64_t TopRowNumber();
    std::int64_t DisplayRows();

    // Keeps the top row where the text around it still is after an edit, and in range.
    void FollowEdit(const MemoText::Change& change);
    // Keeps the top row in range after the rows changed (a new format, a step of history).
    void Clamp();

private:
    // After the top row was moved from `before`: kept in range, and whether the view scrolled.
    MemoUpdate ScrolledFrom(const MemoRowPlace& before);
    // Where the model numbered the estimated rows of the top line anew (MemoRowEstimate), the
    // top row is the one that now holds the text the top row started with, so the text in view
    // stays in view.
    void FollowRenumbering();

    MemoModel& model_;
    MemoLayouts& layouts_;
    MemoRowPlace top_;
    int pageRows_ = 1;
    // Where the top row starts in its line, where that line's rows are estimated (else -1),
    // and the numbering it was found in.
    std::int64_t topStart_ = -1;
    // The position last scrolled to (the caret); where it was in view in the top line, its
    // offset there and its row in view, kept in view as the rows are numbered anew.
    std::int64_t kept_ = -1;
    std::int64_t keptOffset_ = 0;
    std::int64_t keptRow_ = -1;
    std::uint64_t renumbered_ = 0;
};
