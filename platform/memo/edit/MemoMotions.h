#pragma once

#include "MemoGeometry.h"

#include <QTextLayout>
#include <cstdint>

// The caret's motions, as functions of the text as it is laid out: where a key would take a
// caret at `position`. None of them changes the text or knows of a widget; each looks only at
// the lines it passes.
namespace MemoMotions {

// By character (a surrogate pair, or a base with its marks, whole) or by word; a line break
// counts as one character.
std::int64_t Next(MemoModel& model, MemoLayouts& layouts, std::int64_t position,
                  QTextLayout::CursorMode mode);
std::int64_t Previous(MemoModel& model, MemoLayouts& layouts, std::int64_t position,
                      QTextLayout::CursorMode mode);
// The start and the end of the displayed row. A row that wraps at a space ends before it;
// one broken inside a word ends after its last letter.
std::int64_t RowStart(MemoModel& model, MemoLayouts& layouts, std::int64_t position);
std::int64_t RowEnd(MemoModel& model, MemoLayouts& layouts, std::int64_t position);
// `rows` rows down (up when negative), at the x `goalX` (a negative one is taken from the
// position, and set). With no row to move to, `toTextEnds` goes to the start of the text
// (up) or its end (down), as an arrow does, and forgets the goal x; otherwise the position
// stays.
std::int64_t Vertical(MemoModel& model, MemoLayouts& layouts, std::int64_t position,
                      std::int64_t rows, qreal& goalX, bool toTextEnds);

// The word at a position, for a double click, as Qt's editors take it: the word the
// position is in or ends, else the one before it (in spaces after a word); nothing on an
// empty line or after the last word of a line.
MemoRange WordAt(MemoModel& model, MemoLayouts& layouts, std::int64_t position);
// The line around a position with its line break, for a triple click.
MemoRange LineAround(const MemoModel& model, std::int64_t position);

} // namespace MemoMotions
