#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstdint>

// The caret and the selection of a memo: where the selection was started (the anchor), where
// the caret is, and the x that Up and Down keep to. The selected text runs from Start() to
// End() whichever way it was made; with the anchor on the caret nothing is selected.
struct MemoSelection {
    std::int64_t anchor = 0;
    std::int64_t cursor = 0;
    qreal goalX = -1; // negative: Up and Down start from the caret's own x

    std::int64_t Start() const noexcept { return std::min(anchor, cursor); }
    std::int64_t End() const noexcept { return std::max(anchor, cursor); }
    bool Empty() const noexcept { return anchor == cursor; }
};
