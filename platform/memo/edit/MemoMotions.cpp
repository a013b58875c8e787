#include "MemoMotions.h"

#include <QTextLine>
#include <algorithm>

namespace MemoMotions {

using MemoGeometry::SpotOf;

std::int64_t Next(MemoModel& model, MemoLayouts& layouts, std::int64_t position,
                  QTextLayout::CursorMode mode) {
    const MemoGeometry::Spot spot = SpotOf(model, layouts, position);
    const auto length = static_cast<int>(model.Text().LineLength(spot.line));
    if (spot.positionInLine >= length)
        return std::min(position + 1, model.Text().Length());
    const int from = layouts.ToLayout(spot.line, spot.positionInLine);
    const int next =
        layouts.FromLayout(spot.line, layouts.NextCursorPosition(model, spot.line, from, mode));
    return position + std::max(1, next - spot.positionInLine);
}

std::int64_t Previous(MemoModel& model, MemoLayouts& layouts, std::int64_t position,
                      QTextLayout::CursorMode mode) {
    const MemoGeometry::Spot spot = SpotOf(model, layouts, position);
    if (spot.positionInLine == 0)
        return std::max<std::int64_t>(position - 1, 0);
    const int from = layouts.ToLayout(spot.line, spot.positionInLine);
    const int previous =
        layouts.FromLayout(spot.line, layouts.PreviousCursorPosition(model, spot.line, from, mode));
    return position - std::max(1, spot.positionInLine - previous);
}

std::int64_t RowStart(MemoModel& model, MemoLayouts& layouts, std::int64_t position) {
    return MemoGeometry::RowSpan(model, layouts, PlaceOf(SpotOf(model, layouts, position))).start;
}

std::int64_t RowEnd(MemoModel& model, MemoLayouts& layouts, std::int64_t position) {
    const MemoGeometry::Spot spot = SpotOf(model, layouts, position);
    const MemoRange span = MemoGeometry::RowSpan(model, layouts, PlaceOf(spot));
    // A row that wraps at a space ends before it: its end is the next row's start.
    if (spot.rowInLine < layouts.RowsOfUpTo(model, spot.line, spot.rowInLine + 2) - 1 &&
        span.end > span.start) {
        const auto last =
            static_cast<std::size_t>(span.end - 1 - model.Text().LineStart(spot.line));
        const std::u16string unit = model.Text().LineMid(spot.line, last, 1);
        if (!unit.empty() && QChar(unit.front()).isSpace())
            return span.end - 1;
    }
    return span.end;
}

std::int64_t Vertical(MemoModel& model, MemoLayouts& layouts, std::int64_t position,
                      std::int64_t rows, qreal& goalX, bool toTextEnds) {
    const MemoGeometry::Spot spot = SpotOf(model, layouts, position);
    if (goalX < 0)
        goalX = layouts.RowOf(model, spot.line, spot.rowInLine)
                    .CursorToX(layouts.ToLayout(spot.line, spot.positionInLine));
    MemoRowPlace place = PlaceOf(spot);
    if (MemoGeometry::MoveRows(model, place, rows) == 0) {
        if (!toTextEnds || rows == 0)
            return position;
        // Gone sideways to an end of the text: the next vertical move starts from there.
        goalX = -1;
        return rows < 0 ? 0 : model.Text().Length();
    }
    return MemoGeometry::PositionInRow(model, layouts, place, goalX);
}

namespace {

// The characters that end a word as the word motions of Qt's text engine see them.
bool IsWordSeparator(char16_t c) {
    return std::u16string_view(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").find(c) !=
           std::u16string_view::npos;
}

bool IsSpace(char16_t c) {
    return QChar(c).isSpace();
}

// A word's end is looked for in stretches of its line, each twice the one before, so that a
// word costs about what it is long and a long line is never read whole for it.
constexpr std::size_t FirstWordStretch = 64;

// Where the run of units of line `line` from `from` that `inRun` takes ends, at `length` (the
// line's) at most.
template <typename InRun>
int RunEnd(const MemoText& text, int line, int from, int length, InRun inRun) {
    int end = from;
    for (std::size_t stretch = FirstWordStretch; end < length; stretch *= 2) {
        for (const char16_t unit : text.LineMid(line, static_cast<std::size_t>(end), stretch)) {
            if (!inRun(unit))
                return end;
            ++end;
        }
    }
    return end;
}

} // namespace

MemoRange WordAt(MemoModel& model, MemoLayouts& layouts, std::int64_t position) {
    const MemoGeometry::Spot spot = SpotOf(model, layouts, position);
    const std::int64_t lineStart = position - spot.positionInLine;
    const MemoText& text = model.Text();
    const auto length = static_cast<int>(text.LineLength(spot.line));
    const int at = spot.positionInLine;
    if (length == 0)
        return {position, position};
    auto unitAt = [&](int i) { return text.LineMid(spot.line, static_cast<std::size_t>(i), 1)[0]; };
    // The start of the word the position is in, or of the one before it; at the line's end
    // after a space or a separator, no word.
    int start = at;
    if (at > 0 && !(at == length && (IsSpace(unitAt(at - 1)) || IsWordSeparator(unitAt(at - 1))))) {
        const int from = layouts.ToLayout(spot.line, std::min(at + 1, length));
        start = layouts.FromLayout(spot.line, layouts.PreviousCursorPosition(
                                                  model, spot.line, from, QTextLayout::SkipWords));
    }
    // Its end: a run of separators, or of what is neither space nor separator.
    const int end = start < length && IsWordSeparator(unitAt(start))
                        ? RunEnd(text, spot.line, start, length, IsWordSeparator)
                        : RunEnd(text, spot.line, start, length,
                                 [](char16_t c) { return !IsSpace(c) && !IsWordSeparator(c); });
    return {lineStart + start, lineStart + end};
}

MemoRange LineAround(const MemoModel& model, std::int64_t position) {
    const MemoText& text = model.Text();
    const int line = text.LineAt(position);
    const std::int64_t start = text.LineStart(line);
    const std::int64_t end = start + static_cast<std::int64_t>(text.LineLength(line));
    // With its line break, as a selection of the whole line takes it.
    return {start, std::min(end + 1, text.Length())};
}

} // namespace MemoMotions
