#include "MemoGeometry.h"

#include <QTextLine>
#include <algorithm>

namespace MemoGeometry {

Drawn DrawnAt(MemoModel& model, MemoLayouts& layouts, std::int64_t position, std::int64_t caret,
              int preeditCursor) {
    const MemoText& text = model.Text();
    position = text.Clamp(position);
    Drawn drawn;
    drawn.line = text.LineAt(position);
    drawn.inLayout =
        layouts.ToLayout(drawn.line, static_cast<int>(position - text.LineStart(drawn.line)));
    if (position == caret && layouts.Composing(drawn.line))
        drawn.inLayout = layouts.CurrentPreedit().position + preeditCursor;
    drawn.row = layouts.RowAt(model, drawn.line, drawn.inLayout);
    return drawn;
}

Spot SpotOf(MemoModel& model, MemoLayouts& layouts, std::int64_t position) {
    const MemoText& text = model.Text();
    position = text.Clamp(position);
    Spot spot;
    spot.line = text.LineAt(position);
    spot.positionInLine = static_cast<int>(position - text.LineStart(spot.line));
    spot.rowInLine =
        layouts.RowAt(model, spot.line, layouts.ToLayout(spot.line, spot.positionInLine)).rowInLine;
    return spot;
}

MemoRowPlace LastRow(MemoModel& model) {
    const int last = model.Text().LineCount() - 1;
    return {last, model.RowsOfLine(last) - 1};
}

namespace {
// A bound for RowsOfLineUpTo, kept within an int.
int Bound(std::int64_t rows) {
    return static_cast<int>(std::clamp<std::int64_t>(rows, 1, INT32_MAX));
}
} // namespace

std::int64_t MoveRows(MemoModel& model, MemoRowPlace& place, std::int64_t rows) {
    // A long line's rows are broken only as far as the move goes, down; up into a line, from
    // its end, needs them all.
    const int lines = model.Text().LineCount();
    place.line = std::clamp(place.line, 0, lines - 1);
    place.rowInLine = std::clamp(
        place.rowInLine, 0, model.RowsOfLineUpTo(place.line, Bound(place.rowInLine + 1LL)) - 1);
    std::int64_t moved = 0;
    if (rows > 0) {
        while (moved < rows) {
            const std::int64_t left = rows - moved;
            const int inLine = model.RowsOfLineUpTo(place.line, Bound(place.rowInLine + left + 1)) -
                               1 - place.rowInLine;
            if (left <= inLine) {
                place.rowInLine += static_cast<int>(left);
                return rows;
            }
            if (place.line == lines - 1) {
                place.rowInLine += inLine;
                return moved + inLine;
            }
            moved += inLine + 1;
            ++place.line;
            place.rowInLine = 0;
        }
    } else {
        while (moved > rows) {
            if (moved - rows <= place.rowInLine) {
                place.rowInLine -= static_cast<int>(moved - rows);
                return rows;
            }
            if (place.line == 0) {
                moved -= place.rowInLine;
                place.rowInLine = 0;
                return moved;
            }
            moved -= place.rowInLine + 1;
            --place.line;
            place.rowInLine = model.RowsOfLine(place.line) - 1;
        }
    }
    return moved;
}

std::int64_t RowsBetween(MemoModel& model, MemoRowPlace from, MemoRowPlace to, std::int64_t limit) {
    // Walks from `from` towards `to` only, in either direction, so a far place costs no more
    // than `limit` rows, also inside a long line.
    if (from.line == to.line) {
        const std::int64_t rows = to.rowInLine - from.rowInLine;
        return std::clamp<std::int64_t>(rows, -limit - 1, limit + 1);
    }
    std::int64_t rows = 0;
    if (to.line > from.line) {
        rows = model.RowsOfLineUpTo(from.line, Bound(from.rowInLine + limit + 2)) - from.rowInLine;
        for (int line = from.line + 1; line < to.line && rows <= limit; ++line)
            rows += model.RowsOfLineUpTo(line, Bound(limit + 2 - rows));
        return std::min(rows + to.rowInLine, limit + 1);
    }
    rows = from.rowInLine;
    for (int line = from.line - 1; line > to.line && rows <= limit; --line)
        rows += model.RowsOfLineUpTo(line, Bound(limit + 2 - rows));
    if (rows > limit)
        return -(limit + 1);
    return -std::min(rows + model.RowsOfLineUpTo(to.line, Bound(to.rowInLine + limit + 2 - rows)) -
                         to.rowInLine,
                     limit + 1);
}

MemoRange RowSpan(MemoModel& model, MemoLayouts& layouts, MemoRowPlace place) {
    const MemoLayouts::LaidRow row = layouts.RowOf(model, place.line, place.rowInLine);
    const std::int64_t lineStart = model.Text().LineStart(place.line);
    const int start = layouts.FromLayout(place.line, row.Start());
    const int end = layouts.FromLayout(place.line, row.End());
    return {lineStart + start, lineStart + end};
}

std::int64_t PositionInRow(MemoModel& model, MemoLayouts& layouts, MemoRowPlace place, qreal x) {
    const MemoLayouts::LaidRow row = layouts.RowOf(model, place.line, place.rowInLine);
    int inLayout = row.XToCursor(x);
    // Qt's engine takes an x past the row's natural width for one past its text and goes to
    // the row's end; but an x right at the end of its text is not past it, nor is one inside
    // it where that width falls short of where its letters stand (after a tab, in a long
    // line's window). Up from after a word below lands after the word above, not past the
    // spaces that hang beyond the row's edge: inside the row's text, the position nearest x.
    // The row's text ends before its last spaces, and the marks on them.
    int textEnd = row.End();
    while (textEnd > row.Start()) {
        int base = textEnd - 1;
        while (base > row.Start() && row.layout->text().at(base - row.offset).isMark())
            --base;
        if (!row.layout->text().at(base - row.offset).isSpace())
            break;
        textEnd = base;
    }
    if (x <= row.CursorToX(textEnd)) {
        inLayout = std::min(inLayout, textEnd);
        while (inLayout > row.Start() && x < row.CursorToX(inLayout)) {
            const int previous =
                row.offset + row.layout->previousCursorPosition(inLayout - row.offset);
            if (std::abs(row.CursorToX(previous) - x) >= std::abs(row.CursorToX(inLayout) - x))
                break;
            inLayout = previous;
        }
    }
    // A wrapped row's end is the next row's start: past the row's text, or anywhere on the
    // space it wrapped at, stay on this row, before its last character, as Qt does for every
    // row of a line but its last (on the right half of a last letter, its end is kept). A long
    // line's layout holds only some of its rows, and its last row there may not be the line's.
    const int end = row.End();
    if (row.rowInLine < layouts.RowsOfUpTo(model, place.line, row.rowInLine + 2) - 1 &&
        inLayout >= end && row.row.textLength() > 0 &&
        (row.layout->text().at(end - 1 - row.offset).isSpace() ||
         x >= row.row.x() + row.row.naturalTextWidth()))
        inLayout = row.offset + row.layout->previousCursorPosition(end - row.offset);
    return model.Text().LineStart(place.line) + layouts.FromLayout(place.line, inLayout);
}

} // namespace MemoGeometry
