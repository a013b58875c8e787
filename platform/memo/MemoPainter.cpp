/*
 * Draws the visible lines of the memo from the viewport's top row down, each with its selection,
 * the highlight of a selected line break and the caret. Positions come from the text, pass through
 * the layouts to allow for the preedit, and are drawn at the scrolled origin. Asking for a layout
 * may build it and make its rows known to the model, so painting changes both caches, and it drops
 * distant layouts at its end.
 */
#include "MemoPainter.h"

#include "MemoGeometry.h"

#include <QPainter>
#include <QTextLine>
#include <algorithm>

qreal PaintMemo(QPainter& painter, MemoEditor& editor, const MemoPaint& paint) {
    MemoModel& model = editor.Model();
    MemoLayouts& layouts = editor.Layouts();
    const MemoText& text = model.Text();
    const QRect area = paint.area;
    const qreal rowHeight = layouts.RowHeight();
    const MemoText::RowPlace first = editor.Viewport().Top();
    const std::int64_t selectionStart = editor.Selection().Start();
    const std::int64_t selectionEnd = editor.Selection().End();
    const MemoGeometry::Spot caret = MemoGeometry::SpotOf(model, layouts, editor.Cursor());

    QTextCharFormat selected;
    selected.setBackground(paint.highlight);
    selected.setForeground(paint.highlightedText);
    painter.setPen(paint.text.color());

    qreal widest = 0;
    // The top line may start above the area: with its row 3 at the top and rows 20 high, drawing
    // starts 60 above.
    qreal top = area.top() - first.rowInLine * rowHeight;
    int line = first.line;
    for (; line < text.LineCount() && top < area.bottom() + 1; ++line) {
        QTextLayout& layout = layouts.Of(model, line);
        const qreal bottom = top + layout.lineCount() * rowHeight;
        // Measured before lines outside the dirty part are skipped, so the returned width covers
        // all the lines in view, however little is repainted.
        widest = std::max(widest, layout.maximumWidth());
        if (bottom <= paint.dirty.top() || top > paint.dirty.bottom() + 1) {
            top = bottom;
            continue;
        }
        const std::int64_t lineStart = text.LineStart(line);
        const std::int64_t lineEnd = lineStart + static_cast<std::int64_t>(text.Line(line).size());
        QList<QTextLayout::FormatRange> selections;
        // The selection is cut to the line: for a line from 100 to 120 and a selection from 110 to
        // 130, units 10 to 20 are marked, and the break at 120 is highlighted below.
        if (selectionStart < lineEnd && selectionEnd > lineStart) {
            const int from = layouts.ToLayout(
                line, static_cast<int>(std::max(selectionStart, lineStart) - lineStart));
            const int to = layouts.ToLayout(
                line, static_cast<int>(std::min(selectionEnd, lineEnd) - lineStart));
            selections.append({from, to - from, selected});
        }
        const QPointF origin(area.left() - paint.xOffset, top);
        layout.draw(&painter, origin, selections, area);
        // A selected line break shows as a space's width of highlight after the line.
        if (selectionStart <= lineEnd && selectionEnd > lineEnd) {
            const QTextLine last = layout.lineAt(layout.lineCount() - 1);
            const qreal x = origin.x() + last.naturalTextWidth();
            painter.fillRect(QRectF(x, top + (layout.lineCount() - 1) * rowHeight,
                                    painter.fontMetrics().horizontalAdvance(QLatin1Char(' ')),
                                    rowHeight),
                             paint.highlight);
        }
        if (paint.caret && line == caret.line) {
            const MemoLayouts::Preedit& preedit = layouts.CurrentPreedit();
            const bool composing = preedit.line == line && !preedit.text.isEmpty();
            // During composition the input method decides whether the caret shows.
            if (!composing || editor.PreeditCursorVisible()) {
                const MemoGeometry::Drawn drawn = MemoGeometry::DrawnAt(
                    model, layouts, editor.Cursor(), editor.Cursor(), editor.PreeditCursor());
                const QTextLine& caretRow = drawn.row;
                const qreal x = origin.x() + caretRow.cursorToX(drawn.inLayout);
                painter.fillRect(
                    QRectF(x, top + caretRow.lineNumber() * rowHeight, paint.caretWidth, rowHeight),
                    paint.text);
            }
        }
        top = bottom;
    }
    // `line` is now one past the last line visited, so one layout below the view is kept too. This
    // has to follow the loop, which uses references into the cache.
    layouts.KeepOnly(first.line, line, caret.line);
    return widest;
}
