#pragma once

#include "MemoLayouts.h"
#include "MemoModel.h"
#include "MemoRange.h"

#include <QTextLine>
#include <cstdint>

// Where things are in the memo as it is laid out: the row a position is drawn in, moves from
// row to row, the position at an x in a row. Rows are named by their line and their index in
// it (MemoRowPlace), never by their number from the top, so nothing here breaks the
// lines above the ones it looks at.
namespace MemoGeometry {

// Where a position is drawn in its line's layout: the line, the position in the layout and
// the layout's row it is in. The input method's preedit stands in the layout at the caret,
// and a position at the caret is where the preedit's own cursor is (`preeditCursor`, counted
// in the preedit).
struct Drawn {
    int line = 0;
    int inLayout = 0;
    MemoLayouts::LaidRow row;
};
Drawn DrawnAt(MemoModel& model, MemoLayouts& layouts, std::int64_t position, std::int64_t caret,
              int preeditCursor);

// A position's line, its offset in the line and the row of the line it is drawn in.
struct Spot {
    int line = 0;
    int positionInLine = 0;
    int rowInLine = 0;
};
Spot SpotOf(MemoModel& model, MemoLayouts& layouts, std::int64_t position);
inline MemoRowPlace PlaceOf(const Spot& spot) {
    return {spot.line, spot.rowInLine};
}

// The last row drawn: the last line's last row (an empty last line has one).
MemoRowPlace LastRow(MemoModel& model);
// Moves `place` by `rows` rows (up when negative), stopping at the first and the last row;
// returns how many rows it moved, with the sign of `rows`.
std::int64_t MoveRows(MemoModel& model, MemoRowPlace& place, std::int64_t rows);
// The rows from `from` down to `to` (negative when `to` is above), looked at only as far as
// `limit` rows: past that, limit + 1 (or its negative).
std::int64_t RowsBetween(MemoModel& model, MemoRowPlace from, MemoRowPlace to, std::int64_t limit);

// The text of a row, in the line: [start, end), its separator not included.
MemoRange RowSpan(MemoModel& model, MemoLayouts& layouts, MemoRowPlace place);
// The position at x (from the row's left edge) in a row; a row that wraps keeps to itself,
// ending before the space it wrapped at.
std::int64_t PositionInRow(MemoModel& model, MemoLayouts& layouts, MemoRowPlace place, qreal x);

} // namespace MemoGeometry
