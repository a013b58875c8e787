/*
 * Walks down the lines from the viewport's top row, keeping in top the y of the current line's
 * first row, and paints those that meet the dirty rectangle. For such a line the text goes first,
 * with its selected ranges, then the highlight of a selected line break, then the caret over both.
 * The layouts come from the editor's shared store, which is told at the end which lines are still
 * wanted.
 */
#include "MemoPainter.h"

#include "MemoGeometry.h"

#include <QPainter>
#include <QTextLine>
#include <algorithm>
#include <cmath>

qreal PaintMemo(QPainter& painter, MemoEditor& editor, const MemoPaint& paint) {
    MemoModel& model = editor.Model();
    MemoLayouts& layouts = editor.Layouts();
    const MemoText& text = model.Text();
    const QRect area = paint.area;
    // Only the rows to be drawn again: a long line's window holds more. (An empty rectangle
    // would tell a layout to draw all its rows.)
    const QRectF drawn = QRectF(area.intersected(paint.dirty));
    const qreal rowHeight = layouts.RowHeight();
    const MemoRowPlace first = editor.Viewport().Top();
    const std::int64_t selectionStart = editor.Selection().Start();
    const std::int64_t selectionEnd = editor.Selection().End();
    const MemoGeometry::Spot caret = MemoGeometry::SpotOf(model, layouts, editor.Cursor());

    QTextCharFormat selected;
    selected.setBackground(paint.highlight);
    selected.setForeground(paint.highlightedText);
    painter.setPen(paint.text.color());

    qreal widest = 0;
    // The view can start inside a wrapped line, so top may lie above the area: with rowInLine 3
    // and rows 20 high it starts 60 above.
    qreal top = area.top() - first.rowInLine * rowHeight;
    int line = first.line;
    // QRect's bottom() is the last pixel inside, hence the + 1 here and below. The row limit is
    // one more than fills the area: for top 0, bottom() 99 and rows 20 high, ceil(100 / 20) + 1 =
    // 6.
    for (; line < text.LineCount() && top < area.bottom() + 1; ++line) {
        // A long line's rows only as far as the area goes.
        const int rows = layouts.RowsOfUpTo(
            model, line,
            static_cast<int>(std::clamp<qreal>(std::ceil((area.bottom() + 1 - top) / rowHeight) + 1,
                                               1, INT32_MAX)));
        const qreal bottom = top + rows * rowHeight;
        if (bottom <= paint.dirty.top() || top > paint.dirty.bottom() + 1) {
            // A skipped line still takes up its height, or the lines after it would be drawn too
            // high.
            top = bottom;
            continue;
        }
        const std::int64_t lineStart = text.LineStart(line);
        const std::int64_t lineEnd = lineStart + static_cast<std::int64_t>(text.LineLength(line));
        const QPointF origin(area.left() - paint.xOffset, top);
        // The rows in the part to paint: a long line is laid out in windows of its rows.
        const int firstRow = static_cast<int>(std::floor((paint.dirty.top() - top) / rowHeight));
        // Neither row is clamped to the line: firstRow is negative when the line starts below the
        // dirty top, and lastRow may pass the line's last row.
        const int lastRow =
            static_cast<int>(std::floor((paint.dirty.bottom() + 1 - top) / rowHeight));
        layouts.ForEachLayout(
            model, line, firstRow, lastRow, [&](const QTextLayout& layout, int row, int offset) {
                // Only layouts visited in this call count, so a partial repaint can return less
                // than a full one.
                widest = std::max(widest, layout.maximumWidth());
                QList<QTextLayout::FormatRange> selections;
                if (selectionStart < lineEnd && selectionEnd > lineStart) {
                    // The selection is cut to this line first, then moved into the layout's own
                    // positions by taking off offset. With offset 1000 and length 500, a selection
                    // from 900 to 1200 becomes 0 to 200.
                    const int from = layouts.ToLayout(
                        line, static_cast<int>(std::max(selectionStart, lineStart) - lineStart));
                    const int to = layouts.ToLayout(
                        line, static_cast<int>(std::min(selectionEnd, lineEnd) - lineStart));
                    // The preedit text is not part of layout.text(), but takes up positions in the
                    // layout, so both lengths are added.
                    const int length = static_cast<int>(layout.text().size()) +
                                       static_cast<int>(layout.preeditAreaText().size());
                    const int start = std::clamp(from - offset, 0, length);
                    const int end = std::clamp(to - offset, 0, length);
                    // A selection that misses this layout clamps to an empty range, as does an
                    // empty selection.
                    if (end > start)
                        selections.append({start, end - start, selected});
                }
                if (!drawn.isEmpty())
                    layout.draw(&painter, origin + QPointF(0, row * rowHeight), selections, drawn);
            });
        // A selected line break shows as a space's width of highlight after the line.
        if (selectionStart <= lineEnd && selectionEnd > lineEnd) {
            const MemoLayouts::LaidRow last = layouts.RowOf(model, line, rows - 1);
            const qreal x = origin.x() + last.row.naturalTextWidth();
            painter.fillRect(QRectF(x, top + (rows - 1) * rowHeight,
                                    painter.fontMetrics().horizontalAdvance(QLatin1Char(' ')),
                                    rowHeight),
                             paint.highlight);
        }
        if (paint.caret && line == caret.line) {
            // While an input method composes in this line, it decides whether the caret shows.
            if (!layouts.Composing(line) || editor.PreeditCursorVisible()) {
                const MemoGeometry::Drawn drawn = MemoGeometry::DrawnAt(
                    model, layouts, editor.Cursor(), editor.Cursor(), editor.PreeditCursor());
                const qreal x = origin.x() + drawn.row.CursorToX(drawn.inLayout);
                painter.fillRect(
                    QRectF(x, top + drawn.row.rowInLine * rowHeight, paint.caretWidth, rowHeight),
                    paint.text);
            }
        }
        top = bottom;
    }
    // Here line is one past the last line visited. The caret's line is passed separately because
    // it may be out of view.
    layouts.KeepOnly(first.line, line, caret.line);
    return widest;
}
