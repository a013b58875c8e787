#include "MemoMotions.h"

#include <QTextLine>
#include <algorithm>

namespace MemoMotions {

using MemoGeometry::SpotOf;

std::int64_t Next(MemoModel& model, MemoLayouts& layouts, std::int64_t position,
                  QTextLayout::CursorMode mode) {
    const MemoGeometry::Spot spot = SpotOf(model, layouts, position);
    const auto length = static_cast<int>(model.Text().Line(spot.line).size());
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
        const std::u16string_view line = model.Text().Line(spot.line);
        const auto last =
            static_cast<std::size_t>(span.end - 1 - model.Text().LineStart(spot.line));
        if (last < line.size() && QChar(line[last]).isSpace())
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

} // namespace

MemoRange WordAt(MemoModel& model, MemoLayouts& layouts, std::int64_t position) {
    const MemoGeometry::Spot spot = SpotOf(model, layouts, position);
    const std::int64_t lineStart = position - spot.positionInLine;
    const std::u16string_view line = model.Text().Line(spot.line);
    const auto length = static_cast<int>(line.size());
    const int at = spot.positionInLine;
    if (length == 0)
        return {position, position};
    auto space = [&](int i) { return QChar(line[static_cast<std::size_t>(i)]).isSpace(); };
    auto separator = [&](int i) { return IsWordSeparator(line[static_cast<std::size_t>(i)]); };
    // The start of the word the position is in, or of the one before it; at the line's end
    // after a space or a separator, no word.
    int start = at;
    if (at > 0 && !(at == length && (space(at - 1) || separator(at - 1)))) {
        const int from = layouts.ToLayout(spot.line, std::min(at + 1, length));
        start = layouts.FromLayout(spot.line, layouts.PreviousCursorPosition(
                                                  model, spot.line, from, QTextLayout::SkipWords));
    }
    // Its end: a run of separators, or of what is neither space nor separator.
    int end = start;
    if (end < length && separator(end)) {
        while (end < length && separator(end))
            ++end;
    } else {
        while (end < length && !space(end) && !separator(end))
            ++end;
    }
    return {lineStart + start, lineStart + end};
}

MemoRange LineAround(const MemoModel& model, std::int64_t position) {
    const MemoText& text = model.Text();
    const int line = text.LineAt(position);
    const std::int64_t start = text.LineStart(line);
    const std::int64_t end = start + static_cast<std::int64_t>(text.Line(line).size());
    // With its line break, as a selection of the whole line takes it.
    return {start, std::min(end + 1, text.Length())};
}

} // namespace MemoMotions
