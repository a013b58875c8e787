/*
 * Maps positions in the model's text to drawn rows and pixels and back, and keeps the first row in
 * view, the horizontal offset, the caret and the anchor in step with them. The model splits the
 * text into lines and counts their rows, while the layouts give the shape of one line at a time.
 * Both depend on the font and row width set in UpdateFormat, which therefore runs again whenever
 * the size, font, wrapping or scroll bars change. Caret moves end in CursorMoved and vertical
 * scrolling in ScrollTo, which refresh whatever depends on them. Painting walks down from the
 * first row and lays out no line below the view, except the caret's.
 */
#include "MemoView.h"

// The memo's text, rows, scrolling and drawing; its editing is in MemoEditing.cpp.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTextLine>
#include <algorithm>
#include <cmath>

namespace {

// The room between the frame and the text, as in Qt's own text editors.
constexpr int Margin = 4;

} // namespace

// The view borrows the string's buffer, so it holds only while `text` lives unchanged. Lengths are
// in UTF-16 units: a character outside the basic plane counts as two.
std::u16string_view MemoView::ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Copies the units, so the result may outlive the view it came from.
QString MemoView::StringOf(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

namespace {

// A static inside the function is built at the first call, so an error reported early in the
// program's start still finds a handler. It is returned by reference so that SetErrorHandler can
// assign to it.
MemoView::ErrorHandler& CurrentErrorHandler() {
    static MemoView::ErrorHandler handler = [](const std::exception& error) {
        qWarning("memo: %s", error.what());
    };
    return handler;
}

} // namespace

void MemoView::SetErrorHandler(ErrorHandler handler) {
    // An empty handler would make the call in ReportError throw std::bad_function_call, which is
    // swallowed there, so errors would then go unreported.
    CurrentErrorHandler() = std::move(handler);
}

// Called from Guarded's catch blocks, which are noexcept too: an exception leaving here would end
// the program.
void MemoView::ReportError(const std::exception& error) noexcept {
    try {
        CurrentErrorHandler()(error);
    } catch (...) {
        // The handler itself failed (memory ran out showing the box): nothing more to do.
    }
}

MemoView::MemoView(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    // Qt fills the background with the Base colour before paintEvent runs, so that method draws
    // only text, selection and caret.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With compression off, Qt does not merge waiting key presses into one event with a longer
    // text.
    setAttribute(Qt::WA_KeyCompression, false);
    setCursor(Qt::IBeamCursor);
    // Takes the first row metrics; PageRows and PositionAt divide by the row height set here.
    UpdateFormat();
}

MemoView::~MemoView() = default;

// --- Text and format

void MemoView::SetText(std::u16string_view text) {
    // The old text has to be copied before the model lets go of it, and only when an accessibility
    // client is listening, as this copies the whole memo.
    const QString old = QAccessible::isActive() ? PlainText() : QString();
    model_.SetText(text); // first: should it fail, the memo is as it was
    TextReplaced(old);
}

void MemoView::SetText(MemoText&& text) {
    const QString old = QAccessible::isActive() ? PlainText() : QString();
    model_.SetText(std::move(text));
    TextReplaced(old);
}

// Puts every position and offset back to the start, since the old ones refer to text that is gone.
// The model must already hold the new text, because the scroll bars and the accessibility event
// below read it.
void MemoView::TextReplaced(const QString& old) {
    layouts_.Clear();
    layouts_.SetPreedit({});
    cursor_ = anchor_ = shownCursor_ = shownAnchor_ = 0;
    firstRow_ = 0;
    widestRow_ = 0;
    xOffset_ = 0;
    desiredX_ = -1;
    if (QAccessible::isActive()) {
        // The change is told as one replacement at position 0: all of the old text out, all of the
        // new text in.
        QAccessibleTextUpdateEvent event(this, 0, old, PlainText());
        QAccessible::updateAccessibility(&event);
    }
    UpdateScrollBars();
    update();
    updateMicroFocus();
}

void MemoView::SetText(const QString& text) {
    SetText(ViewOf(text));
}

QString MemoView::PlainText() const {
    return TextRange(0, model_.Text().Length());
}

// `end` is exclusive, and Mid takes a length: 3 to 8 gives the five units 3, 4, 5, 6 and 7.
QString MemoView::TextRange(std::int64_t start, std::int64_t end) const {
    return QString::fromStdU16String(model_.Text().Mid(start, end - start));
}

void MemoView::Clear() {
    SetText(std::u16string_view());
}

int MemoView::LineCountUpTo(int limit) {
    return model_.LineCountUpTo(limit);
}

void MemoView::SetWordWrap(bool wrap) {
    wordWrap_ = wrap;
    UpdateFormat();
}

void MemoView::SetScrollBars(bool vertical, bool horizontal) {
    // Makes one bar exist or not, as wanted. A bar already there is kept, so it is never connected
    // twice.
    auto place = [this](QPointer<QScrollBar>& bar, bool wanted, Qt::Orientation orientation) {
        if (!wanted) {
            // Deleting the bar clears the QPointer by itself, and the `if (vertical_)` and `if
            // (horizontal_)` tests elsewhere rely on that. Deleting null does nothing.
            delete bar.data();
            return;
        }
        if (bar)
            return;
        bar = new QScrollBar(orientation, this);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setCursor(Qt::ArrowCursor);
        // Reached when the user moves the bar: UpdateScrollBars blocks the bar's signals while it
        // sets the value itself.
        connect(bar.data(), &QScrollBar::valueChanged, this, [this, orientation](int value) {
            if (orientation == Qt::Vertical) {
                ScrollTo(value);
            } else {
                xOffset_ = value;
                update();
            }
        });
        bar->show();
    };
    place(vertical_, vertical, Qt::Vertical);
    place(horizontal_, horizontal, Qt::Horizontal);
    // The widget keeps its size, but its text area has changed. Running the resize handler by hand
    // places the bars, wraps the text to the new width and sets the ranges.
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
}

void MemoView::SetFinalGeometry(const QRect& geometry) {
    setGeometry(geometry);
    // Qt holds back a hidden widget's resize event until it is shown, so the width is taken here.
    // If the event has already run, UpdateFormat finds nothing changed and returns.
    UpdateFormat();
}

// Uses the bars' size hints and not their geometry, so the result is right even before resizeEvent
// has placed them. With contents 200 wide and a bar of 16, the text gets 200 - 8 - 16 = 176.
QRect MemoView::TextArea() const {
    QRect area = contentsRect().adjusted(Margin, Margin, -Margin, -Margin);
    if (vertical_)
        area.setRight(area.right() - vertical_->sizeHint().width());
    if (horizontal_)
        area.setBottom(area.bottom() - horizontal_->sizeHint().height());
    return area;
}

void MemoView::UpdateFormat() {
    // One caret's width is kept free for a caret after a full row: an area of 176 wraps at 175.
    // Zero stands for unwrapped, so a memo too narrow for any text must still give at least 1.
    const qreal width = wordWrap_ ? std::max(1, TextArea().width() - CaretWidth) : 0;
    // Laying out again is costly, so an unchanged font and width end here. The row height test
    // still lets the measuring go ahead when no real height has been set.
    if (font() == model_.Rows().Font() && width == model_.Rows().RowWidth() &&
        layouts_.RowHeight() > 1)
        return;
    // Keep the line at the top in view: its rows above change with the width.
    const int topLine = model_.PlaceOfRow(firstRow_).line;
    // From here row numbers count at the new width, so firstRow_ means nothing until it is set
    // again below. That is why the top line was looked up first.
    model_.SetFormat(font(), width);
    // Every row is as tall as the font's rows and its Hangul fallback's, whichever is more.
    QTextLayout probe(QStringLiteral("Ag\u00C5\uAC00\uD7A3"), font());
    probe.beginLayout();
    const QTextLine line = probe.createLine();
    probe.endLayout();
    const QFontMetricsF metrics(font());
    // Ascent and descent are rounded up separately, so both the row tops and the baselines fall on
    // whole pixels: 11.2 and 2.6 become 12 and 3, a row of 15.
    const qreal ascent = std::ceil(std::max(metrics.ascent(), line.ascent()));
    const qreal descent = std::ceil(std::max(metrics.descent(), line.descent()));
    layouts_.SetRowMetrics(ascent, ascent + descent);
    // The view moves to the first row of that line, even if it stood further down in it.
    firstRow_ = model_.RowsBeforeLine(topLine);
    ScrollTo(firstRow_);
    // ScrollTo returns without repainting when the row stays the same, yet the text may have
    // wrapped differently.
    update();
}

void MemoView::resizeEvent(QResizeEvent* event) {
    Guarded([&] {
        QFrame::resizeEvent(event);
        const QRect frame = contentsRect();
        const int barWidth = vertical_ ? vertical_->sizeHint().width() : 0;
        const int barHeight = horizontal_ ? horizontal_->sizeHint().height() : 0;
        // QRect's right edge is inclusive, hence the + 1: a frame from x = 2, 100 wide, ends at
        // 101, and a bar of 16 takes 86 to 101. Each bar stops short of the other, leaving the
        // corner free.
        if (vertical_)
            vertical_->setGeometry(frame.right() - barWidth + 1, frame.top(), barWidth,
                                   frame.height() - barHeight);
        if (horizontal_)
            horizontal_->setGeometry(frame.left(), frame.bottom() - barHeight + 1,
                                     frame.width() - barWidth, barHeight);
        UpdateFormat();
        // Needed even when UpdateFormat returned early: a change of height alone alters the page
        // and so the range.
        UpdateScrollBars();
    });
}

void MemoView::changeEvent(QEvent* event) {
    Guarded([&] {
        QFrame::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            UpdateFormat();
            updateMicroFocus();
        }
    });
}

// --- Rows

std::int64_t MemoView::DisplayRowsUpTo(std::int64_t limit) {
    // The model counts in int, so a wider limit is cut down to fit. For "a\n" the model counts one
    // row and this method two, while a limit of 1 still gives 1.
    const int bounded = static_cast<int>(std::min<std::int64_t>(limit, INT32_MAX));
    std::int64_t rows = model_.LineCountUpTo(bounded);
    // An empty last line is not counted, but it is drawn (the caret may stand in it).
    if (rows < bounded && model_.Text().LastLineLength() == 0)
        ++rows;
    return rows;
}

// Whole rows only: 100 pixels at 15 a row give 6. The minimum of 1 keeps paging and the scroll
// limits working in a memo lower than one row.
int MemoView::PageRows() const {
    return std::max(1, static_cast<int>(TextArea().height() / layouts_.RowHeight()));
}

// Rows above the view get a top above the text area. With the area at 6, rows of 15 and first row
// 3, row 5 starts at 36.
qreal MemoView::RowTop(std::int64_t row) const {
    return TextArea().top() + static_cast<qreal>(row - firstRow_) * layouts_.RowHeight();
}

// Positions outside the text are clamped to its ends. At a wrap, the position between two rows
// belongs to the lower one.
MemoView::Spot MemoView::SpotOf(std::int64_t position) {
    const MemoText& text = model_.Text();
    position = std::clamp<std::int64_t>(position, 0, text.Length());
    Spot spot;
    spot.line = text.LineAt(position);
    spot.positionInLine = static_cast<int>(position - text.LineStart(spot.line));
    QTextLayout& layout = layouts_.Of(model_, spot.line);
    // A preedit shown inline takes room in the layout but not in the text, so the two count
    // positions differently.
    const int inLayout = layouts_.ToLayout(spot.line, spot.positionInLine);
    const QTextLine row = layout.lineForTextPosition(inLayout);
    // A position that no row claims goes to the last row; the maximum keeps the index from going
    // negative in a layout without rows.
    spot.rowInLine = row.isValid() ? row.lineNumber() : std::max(0, layout.lineCount() - 1);
    return spot;
}

std::int64_t MemoView::RowOfPosition(std::int64_t position) {
    const Spot spot = SpotOf(position);
    return model_.RowsBeforeLine(spot.line) + spot.rowInLine;
}

MemoView::RowSpan MemoView::RowAround(std::int64_t position) {
    const Spot spot = SpotOf(position);
    QTextLayout& layout = layouts_.Of(model_, spot.line);
    const QTextLine row = layout.lineAt(spot.rowInLine);
    const std::int64_t lineStart = model_.Text().LineStart(spot.line);
    // Rows are measured in layout positions and returned in text positions. Without a preedit, a
    // row of 20 units from 20 in a line starting at 100 gives 120 to 140.
    const int start = layouts_.FromLayout(spot.line, row.textStart());
    const int end = layouts_.FromLayout(spot.line, row.textStart() + row.textLength());
    return {lineStart + start, lineStart + end};
}

// In widget coordinates, and possibly outside the view, since ScrollToPosition uses it to find how
// far to scroll.
QRect MemoView::CharacterRect(std::int64_t position) {
    const Spot spot = SpotOf(position);
    QTextLayout& layout = layouts_.Of(model_, spot.line);
    const QTextLine row = layout.lineAt(spot.rowInLine);
    int inLayout = layouts_.ToLayout(spot.line, spot.positionInLine);
    const MemoLayouts::Preedit& preedit = layouts_.CurrentPreedit();
    // While text is being composed, the caret stands inside the preedit and not at its position in
    // the text.
    if (position == cursor_ && preedit.line == spot.line && !preedit.text.isEmpty())
        inLayout = preedit.position + preeditCursor_;
    const qreal x = row.cursorToX(inLayout);
    // Held to the row's end, where both x values are equal and the rectangle becomes one caret
    // wide. The same minimum serves right-to-left text, where the next x is smaller.
    const qreal next = row.cursorToX(std::min(inLayout + 1, row.textStart() + row.textLength()));
    const qreal top = RowTop(model_.RowsBeforeLine(spot.line) + spot.rowInLine);
    const QRect area = TextArea();
    return QRectF(area.left() + x - xOffset_, top, std::max<qreal>(CaretWidth, next - x),
                  layouts_.RowHeight())
        .toAlignedRect();
}

std::int64_t MemoView::PositionAt(QPoint point) {
    const QRect area = TextArea();
    const qreal rowHeight = layouts_.RowHeight();
    // Floor and not truncation: 5 pixels above the area at 15 a row is -0.33, which must give the
    // row above, not the first row in view.
    std::int64_t row =
        firstRow_ + static_cast<std::int64_t>(std::floor((point.y() - area.top()) / rowHeight));
    // Counting one row past the target is enough to tell whether it exists, so a click near the
    // top does not count a long text to its end.
    const std::int64_t rows = DisplayRowsUpTo(std::max<std::int64_t>(row, 0) + 1);
    if (row < 0)
        return 0;
    if (row >= rows)
        return model_.Text().Length();
    const MemoText::RowPlace place = model_.PlaceOfRow(row);
    QTextLayout& layout = layouts_.Of(model_, place.line);
    const QTextLine textLine = layout.lineAt(place.rowInLine);
    int inLayout = textLine.xToCursor(point.x() - area.left() + xOffset_);
    // A wrapped row's end is the next row's start: stay on this row.
    if (place.rowInLine < layout.lineCount() - 1 &&
        inLayout >= textLine.textStart() + textLine.textLength() && textLine.textLength() > 0)
        inLayout = textLine.textStart() + textLine.textLength() - 1;
    return model_.Text().LineStart(place.line) + layouts_.FromLayout(place.line, inLayout);
}

// --- Scrolling

void MemoView::ScrollTo(std::int64_t firstRow) {
    const int page = PageRows();
    firstRow = std::max<std::int64_t>(firstRow, 0);
    // Only as many rows as the target page needs are counted. Asked for row 20 of 25 with a page
    // of 10, it settles on 15, so the last page stays full.
    const std::int64_t rows = DisplayRowsUpTo(firstRow + page);
    firstRow = std::min(firstRow, std::max<std::int64_t>(0, rows - page));
    if (firstRow == firstRow_)
        return;
    firstRow_ = firstRow;
    UpdateScrollBars();
    update();
    // The caret has moved on screen though not in the text, and input methods place their windows
    // by it.
    updateMicroFocus();
}

void MemoView::ScrollToPosition(std::int64_t position) {
    // Scrolls the least that shows the row: with a page of 10 from row 10, row 25 makes row 16 the
    // first and stands last itself.
    const std::int64_t row = RowOfPosition(position);
    const int page = PageRows();
    if (row < firstRow_)
        ScrollTo(row);
    else if (row >= firstRow_ + page)
        ScrollTo(row - page + 1);
    if (!wordWrap_) {
        // The rectangle already includes xOffset_, so the shortfall is a correction to it: area at
        // 6, character at -14 and an offset of 50 give 30.
        const QRect rect = CharacterRect(position);
        const QRect area = TextArea();
        if (rect.left() < area.left())
            xOffset_ = std::max(0, xOffset_ - (area.left() - rect.left()));
        else if (rect.right() + CaretWidth > area.right())
            xOffset_ += rect.right() + CaretWidth - area.right();
        UpdateScrollBars();
        update();
    }
}

void MemoView::EnsureCursorVisible() {
    ScrollToPosition(cursor_);
}

void MemoView::UpdateScrollBars() {
    if (vertical_) {
        // Without this, setRange or setValue could emit valueChanged and lead back through
        // ScrollTo to here.
        const QSignalBlocker blocker(vertical_.data());
        // The bar needs the full count, so the rows are counted to the end, but only for a memo
        // with a vertical bar.
        const std::int64_t rows = DisplayRowsUpTo(INT32_MAX);
        vertical_->setRange(0, static_cast<int>(std::max<std::int64_t>(0, rows - PageRows())));
        vertical_->setPageStep(PageRows());
        vertical_->setValue(static_cast<int>(firstRow_));
    }
    if (horizontal_) {
        const QSignalBlocker blocker(horizontal_.data());
        // Unwrapped rows are as wide as their text: the widest drawn so far sets the range.
        const int overhang =
            static_cast<int>(std::ceil(widestRow_)) + CaretWidth - TextArea().width();
        // The range never falls below the current offset, or setValue would be cut short and the
        // bar would disagree with the text. A widest row of 500.3 in an area of 176 gives 501 + 1
        // - 176 = 326.
        horizontal_->setRange(0, wordWrap_ ? 0 : std::max(xOffset_, overhang));
        horizontal_->setPageStep(TextArea().width());
        horizontal_->setValue(xOffset_);
    }
}

// --- Drawing

void MemoView::paintEvent(QPaintEvent* event) {
    Guarded([&] {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect area = TextArea();
        const QRect dirty = event->rect();
        painter.setClipRect(area.adjusted(0, 0, CaretWidth, 0) & contentsRect());
        const qreal rowHeight = layouts_.RowHeight();
        // One more than the whole rows, for the row cut off at the bottom.
        const int page = PageRows() + 1;
        // The result is dropped: the call is made for the model's counting, before the first row
        // is looked up.
        DisplayRowsUpTo(firstRow_ + page + 1);
        const MemoText::RowPlace first = model_.PlaceOfRow(firstRow_);
        const MemoText& text = model_.Text();
        const std::int64_t selectionStart = std::min(cursor_, anchor_);
        const std::int64_t selectionEnd = std::max(cursor_, anchor_);
        const Spot caret = SpotOf(cursor_);
        const bool drawCaret = hasFocus() && caretShown_ && isEnabled();

        QTextCharFormat selected;
        selected.setBackground(palette().brush(QPalette::Highlight));
        selected.setForeground(palette().brush(QPalette::HighlightedText));
        painter.setPen(palette().color(QPalette::Text));

        // A view that begins inside a wrapped line starts drawing above the area: at its third
        // row, with rows of 15, 30 pixels higher. The clip hides the excess.
        qreal top = area.top() - first.rowInLine * rowHeight;
        int line = first.line;
        for (; line < text.LineCount() && top < area.bottom() + 1; ++line) {
            QTextLayout& layout = layouts_.Of(model_, line);
            const qreal bottom = top + layout.lineCount() * rowHeight;
            // Lines outside the damaged part are not drawn, but their layouts are still needed for
            // their heights.
            if (bottom <= dirty.top() || top > dirty.bottom() + 1) {
                top = bottom;
                continue;
            }
            const std::int64_t lineStart = text.LineStart(line);
            const std::int64_t lineEnd =
                lineStart + static_cast<std::int64_t>(text.Line(line).size());
            QList<QTextLayout::FormatRange> selections;
            if (selectionStart < lineEnd && selectionEnd > lineStart) {
                const int from = layouts_.ToLayout(
                    line, static_cast<int>(std::max(selectionStart, lineStart) - lineStart));
                const int to = layouts_.ToLayout(
                    line, static_cast<int>(std::min(selectionEnd, lineEnd) - lineStart));
                selections.append({from, to - from, selected});
            }
            const QPointF origin(area.left() - xOffset_, top);
            if (!wordWrap_ && layout.maximumWidth() > widestRow_) {
                widestRow_ = layout.maximumWidth();
                // Queued so that the bar is not changed in the middle of painting; Qt drops the
                // call if the memo is destroyed first.
                if (horizontal_)
                    QMetaObject::invokeMethod(
                        this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
            }
            layout.draw(&painter, origin, selections, area);
            // A selected line break shows as a space's width of highlight after the line.
            if (selectionStart <= lineEnd && selectionEnd > lineEnd) {
                // In "ab\ncd" with 1 to 4 selected, the first line ends at 2 and shows the break;
                // the second ends at 5, beyond the selection, and does not.
                const QTextLine last = layout.lineAt(layout.lineCount() - 1);
                const qreal x = origin.x() + last.naturalTextWidth();
                painter.fillRect(QRectF(x, top + (layout.lineCount() - 1) * rowHeight,
                                        painter.fontMetrics().horizontalAdvance(QLatin1Char(' ')),
                                        rowHeight),
                                 palette().brush(QPalette::Highlight));
            }
            if (drawCaret && line == caret.line) {
                const MemoLayouts::Preedit& preedit = layouts_.CurrentPreedit();
                const bool composing = preedit.line == line && !preedit.text.isEmpty();
                if (!composing || preeditCursorVisible_) {
                    const int at = composing ? preedit.position + preeditCursor_
                                             : layouts_.ToLayout(line, caret.positionInLine);
                    const QTextLine row = layout.lineForTextPosition(at);
                    const QTextLine caretRow = row.isValid() ? row : layout.lineAt(caret.rowInLine);
                    const qreal x = origin.x() + caretRow.cursorToX(at);
                    painter.fillRect(
                        QRectF(x, top + caretRow.lineNumber() * rowHeight, CaretWidth, rowHeight),
                        palette().brush(QPalette::Text));
                }
            }
            top += layout.lineCount() * rowHeight;
        }
        // `line` is now one past the last line visited. The caret's line is named as well because
        // SpotOf lays it out even when it is out of view.
        layouts_.KeepOnly(first.line, line, caret.line);
    });
}

// --- Caret and selection

void MemoView::SetSelection(std::int64_t anchor, std::int64_t cursor) {
    const std::int64_t length = model_.Text().Length();
    anchor_ = std::clamp<std::int64_t>(anchor, 0, length);
    cursor_ = std::clamp<std::int64_t>(cursor, 0, length);
    // MoveCursor leaves this x alone, so a run of vertical moves can keep its column; setting a
    // selection outright ends the run.
    desiredX_ = -1;
    CursorMoved();
}

QString MemoView::SelectedText() const {
    return TextRange(std::min(cursor_, anchor_), std::max(cursor_, anchor_));
}

void MemoView::MoveCursor(std::int64_t position, bool select) {
    cursor_ = std::clamp<std::int64_t>(position, 0, model_.Text().Length());
    // Selecting leaves the anchor where it was, and the selection runs from there to the caret in
    // either direction.
    if (!select)
        anchor_ = cursor_;
    CursorMoved();
}

// Every change of caret or anchor ends here, with both already set and within the text.
void MemoView::CursorMoved() {
    model_.SealUndoStep();
    EnsureCursorVisible();
    RestartBlink();
    // Losing the selection does not clear the primary selection, so the text last selected can
    // still be pasted.
    if (HasSelection())
        SetPrimarySelection();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent cursorEvent(this, static_cast<int>(cursor_));
        QAccessible::updateAccessibility(&cursorEvent);
        QAccessibleTextSelectionEvent selectionEvent(this,
                                                     static_cast<int>(std::min(cursor_, anchor_)),
                                                     static_cast<int>(std::max(cursor_, anchor_)));
        QAccessible::updateAccessibility(&selectionEvent);
    }
    // A caret that moved without a selection before or after: only its two places change.
    if (shownCursor_ == shownAnchor_ && cursor_ == anchor_) {
        // The rectangles are taken after any scrolling. If the view did scroll, all of it is
        // already marked for repainting, so the old caret goes too.
        update(CaretRect(shownCursor_));
        update(CaretRect(cursor_));
    } else {
        update();
    }
    shownCursor_ = cursor_;
    shownAnchor_ = anchor_;
    updateMicroFocus();
}

void MemoView::SetPrimarySelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Platforms without a separate selection clipboard, such as Windows, skip the copy.
    if (clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void MemoView::RestartBlink() {
    // Each move shows the caret at once and starts a new half period, so it does not vanish while
    // it travels.
    caretShown_ = true;
    // The flash time covers a whole cycle, on and off: 1000 ms means a toggle every 500. At zero
    // or less the timer stays off and the caret steady.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void MemoView::focusInEvent(QFocusEvent* event) {
    Guarded([&] {
        QFrame::focusInEvent(event);
        RestartBlink();
        update();
    });
}

void MemoView::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    // The caret may be left in its hidden phase; RestartBlink shows it again when the focus
    // returns.
    blink_.stop();
    update();
}

void MemoView::timerEvent(QTimerEvent* event) {
    Guarded([&] {
        if (event->timerId() == blink_.timerId()) {
            caretShown_ = !caretShown_;
            update(CaretRect(cursor_));
        } else if (event->timerId() == dragScroll_.timerId()) {
            // A pointer held still outside the area sends no move events, so this timer keeps the
            // text scrolling, row by row.
            const QRect area = TextArea();
            if (dragPoint_.y() < area.top())
                ScrollTo(firstRow_ - 1);
            else if (dragPoint_.y() > area.bottom())
                ScrollTo(firstRow_ + 1);
            // After the scroll the same point lies over another row, so the caret follows while
            // the anchor stays, and the selection grows.
            cursor_ = PositionAt(dragPoint_);
            CursorMoved();
        } else if (event->timerId() == tripleClick_.timerId()) {
            // QBasicTimer repeats until stopped; stopping at the first tick makes it run once.
            tripleClick_.stop();
        } else {
            QFrame::timerEvent(event);
        }
    });
}
