/*
 * Turns Qt events into calls on the memo editor and repaints what each call changed. Text, caret,
 * selection and vertical scrolling live in the editor and are changed through Apply, whose
 * returned update Show turns into dirty rectangles, scroll bar ranges, announcements and input
 * method rectangles. The view itself keeps the horizontal offset, the blink and drag state, and
 * the caret and anchor last shown. TextArea, CharacterRect and PositionAt convert between text
 * positions and pixels, so painting, the mouse and the input method agree. A change of font, size,
 * wrapping or bars has to pass through UpdateFormat before those conversions hold again.
 */
#include "MemoView.h"

#include "MemoAnnounce.h"
#include "MemoGeometry.h"
#include "MemoInput.h"
#include "MemoPainter.h"
#include "MemoUnits.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The room between the frame and the text, as in Qt's own text editors.
constexpr int Margin = 4;
constexpr int DragScrollInterval = 50; // ms between rows while a drag is past an edge

} // namespace

// The callback uses the editor and the horizontal offset, so bars_ is the last member declared:
// everything the callback touches is constructed before it.
MemoView::MemoView(QWidget* parent)
    : QFrame(parent), bars_(this, [this](Qt::Orientation orientation, int value) {
          MemoGuarded([&] {
              if (orientation == Qt::Vertical) {
                  Apply([&](MemoEditor& e) { return e.Viewport().ScrollToRowNumber(value); });
              } else {
                  // The horizontal offset belongs to the view and not to the editor, so there is
                  // no update to show: the input method's rectangles and the repaint are asked for
                  // by hand.
                  xOffset_ = value;
                  UpdateMicroFocus();
                  update();
              }
          });
      }) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Without key compression Qt does not merge repeated typed keys into one event, so each press
    // reaches the editor by itself.
    setAttribute(Qt::WA_KeyCompression, false);
    setCursor(Qt::IBeamCursor);
    editor_.SetClipboard(&clipboard_);
    UpdateFormat();
}

// --- Text and format

void MemoView::SetText(std::u16string_view text) {
    Apply([&](MemoEditor& e) { return e.SetText(text); });
}

void MemoView::SetText(const QString& text) {
    SetText(UnitsOf(text));
}

void MemoView::SetText(MemoText&& text) {
    // Apply runs the call exactly once, which is what allows the text to be moved out of the
    // captured reference.
    Apply([&](MemoEditor& e) { return e.SetText(std::move(text)); });
}

void MemoView::SetWordWrap(bool wrap) {
    wordWrap_ = wrap;
    UpdateFormat();
}

// The widget's size stays the same, so Qt would send no resize event. One with equal old and new
// sizes is handed straight to the handler, which places the bars and lays the text out in the room
// they leave, before this returns.
void MemoView::SetScrollBars(bool vertical, bool horizontal) {
    bars_.Set(vertical, horizontal);
    QResizeEvent resize(size(), size());
    resizeEvent(&resize);
}

// Qt holds back the resize event of a hidden widget until it is shown, so the format is updated
// here directly.
void MemoView::SetFinalGeometry(const QRect& geometry) {
    setGeometry(geometry);
    UpdateFormat();
}

// The bars take their room from the right and the bottom. With contents 238 wide and a vertical
// bar of 14, the text gets 238 - 4 - 4 - 14 = 216.
QRect MemoView::TextArea() const {
    return contentsRect().adjusted(Margin, Margin, -Margin - bars_.Width(),
                                   -Margin - bars_.Height());
}

// Whole rows only: a height of 110 with rows of 16 gives 6. The minimum of 1 keeps a very low
// widget scrolling by something.
int MemoView::PageRows() const {
    return std::max(1, static_cast<int>(TextArea().height() / editor_.Layouts().RowHeight()));
}

// A row width of 0 means no wrapping, so a wrapped text area squeezed to nothing is given a width
// of 1 instead.
void MemoView::UpdateFormat() {
    // The rows are as wide as the text area, as in Qt's own editors.
    editor_.SetFormat(font(), wordWrap_ ? std::max(1, TextArea().width()) : 0);
    // Follows SetFormat because PageRows divides by the row height, which the new font may have
    // changed.
    editor_.Viewport().SetPageRows(PageRows());
    UpdateScrollBars();
    UpdateMicroFocus();
    update();
}

void MemoView::resizeEvent(QResizeEvent* event) {
    MemoGuarded([&] {
        QFrame::resizeEvent(event);
        // The bars are placed in the new contents first, then the text is formatted for what
        // remains.
        bars_.Place(contentsRect());
        UpdateFormat();
    });
}

void MemoView::changeEvent(QEvent* event) {
    MemoGuarded([&] {
        QFrame::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            UpdateFormat();
    });
}

// --- Showing what changed

void MemoView::PrepareToApply() {
    editor_.SetAnnounce(QAccessible::isActive());
}

void MemoView::Show(const MemoUpdate& change) {
    if (change.replacedWhole) {
        // The scroll went with the text it showed.
        widestRow_ = 0;
        // Cleared before anything below measures a place, since CharacterRect and the scroll bars'
        // range both depend on it.
        xOffset_ = 0;
    }
    const qreal rowHeight = editor_.Layouts().RowHeight();
    const QRect frame = contentsRect();
    if (change.textChanged || change.scrolled)
        UpdateScrollBars();
    // A range from row 0 with a negative end is the whole view. A negative start means no rows to
    // redraw, and a negative end alone means down to the bottom of the frame.
    if (change.dirtyFrom == 0 && change.dirtyTo < 0) {
        update();
    } else if (change.dirtyFrom >= 0) {
        // Rows may have a fractional height, so the top is rounded down and the bottom up. With
        // the area's top at 5 and rows of 16.5, rows 1 to 3 span 21.5 to 54.5 and pixels 21 to 55
        // are redrawn.
        const qreal top = TextArea().top() + static_cast<qreal>(change.dirtyFrom) * rowHeight;
        const qreal bottom =
            change.dirtyTo < 0 ? frame.bottom() + 1
                               : TextArea().top() + static_cast<qreal>(change.dirtyTo) * rowHeight;
        // Redrawing the first row takes in the margin above it too.
        const int from = change.dirtyFrom == 0 ? frame.top() : static_cast<int>(std::floor(top));
        update(QRect(frame.left(), from, frame.width(), static_cast<int>(std::ceil(bottom)) - from)
                   .intersected(frame));
    }
    if (!wordWrap_ && (change.caretMoved || change.textChanged))
        ScrollHorizontally(editor_.Cursor());
    // The caret's old place can be computed only while the text is unchanged: shownCursor_ is a
    // position in the text as last shown, but CaretRect measures it in the present one.
    if (change.caretMoved && !change.textChanged) {
        // A caret that moved without a selection before or after: only its two places change.
        if (shownCursor_ == shownAnchor_ && !editor_.HasSelection()) {
            update(CaretRect(shownCursor_));
            update(CaretRect(editor_.Cursor()));
        } else {
            update();
        }
        if (editor_.HasSelection() && clipboard_.HasSelection())
            clipboard_.SetSelection(editor_.SelectionCopy());
    }
    if (QAccessible::isActive())
        AnnounceMemoUpdate(this, editor_, change);
    if (change.caretMoved || change.textChanged)
        RestartBlink();
    // Recorded only now, as the comparison above needs the old values. The input method's
    // rectangles come last because horizontal scrolling may have moved them.
    shownCursor_ = editor_.Cursor();
    shownAnchor_ = editor_.Anchor();
    UpdateMicroFocus();
}

void MemoView::UpdateMicroFocus() {
    cursorRect_ = CharacterRect(editor_.Cursor());
    anchorRect_ =
        editor_.Anchor() == editor_.Cursor() ? cursorRect_ : CharacterRect(editor_.Anchor());
    updateMicroFocus();
}

// --- Places

QRect MemoView::CharacterRect(std::int64_t position) {
    MemoLayouts& layouts = editor_.Layouts();
    position = editor_.Model().Text().Clamp(position);
    const MemoGeometry::Drawn drawn = MemoGeometry::DrawnAt(
        editor_.Model(), layouts, position, editor_.Cursor(), editor_.PreeditCursor());
    const int inLayout = drawn.inLayout;
    const MemoLayouts::LaidRow& row = drawn.row;
    const qreal x = row.CursorToX(inLayout);
    // The rectangle reaches to the next cursor place in the row. At the row's end both places are
    // the same, and the width falls back to the caret's.
    const qreal next = row.CursorToX(std::min(inLayout + 1, row.End()));
    // Far from the view only the lines up to a page past it are looked at: the place is
    // then off the view, which is all that matters of it.
    const std::int64_t viewRow = editor_.Viewport().ViewRowOf(position, 2LL * PageRows());
    const QRect area = TextArea();
    return QRectF(area.left() + x - xOffset_,
                  area.top() + static_cast<qreal>(viewRow) * layouts.RowHeight(),
                  std::max<qreal>(CaretWidth, next - x), layouts.RowHeight())
        .toAlignedRect();
}

// One pixel wider on each side than the caret, so that rounding leaves no trace of it: a character
// at 20 gives 19 to 21.
QRect MemoView::CaretRect(std::int64_t position) {
    const QRect character = CharacterRect(position);
    return QRect(character.left() - 1, character.top(), CaretWidth + 2, character.height());
}

std::int64_t MemoView::PositionAt(QPoint point) {
    const QRect area = TextArea();
    // Rounded down rather than toward zero, so a point 3 pixels above the text is in row -1 and
    // not row 0. A drag past the top relies on this.
    const auto row = static_cast<std::int64_t>(
        std::floor((point.y() - area.top()) / editor_.Layouts().RowHeight()));
    return editor_.Viewport().PositionAt(row, point.x() - area.left() + xOffset_);
}

// --- Scrolling

void MemoView::ScrollHorizontally(std::int64_t position) {
    // Moves the offset just far enough. With the area's right edge at 104 and the character's at
    // 120, it grows by 120 + 1 - 104 = 17, leaving room for the caret. To the left it shrinks by
    // the shortfall, but not below 0.
    const QRect rect = CharacterRect(position);
    const QRect area = TextArea();
    const int before = xOffset_;
    if (rect.left() < area.left())
        xOffset_ = std::max(0, xOffset_ - (area.left() - rect.left()));
    else if (rect.right() + CaretWidth > area.right())
        xOffset_ += rect.right() + CaretWidth - area.right();
    if (xOffset_ != before) {
        UpdateScrollBars();
        update();
    }
}

void MemoView::UpdateScrollBars() {
    // Unwrapped rows are as wide as their text: the widest drawn so far sets the range.
    const int overhang =
        wordWrap_ ? 0 : static_cast<int>(std::ceil(widestRow_)) + CaretWidth - TextArea().width();
    // The overhang is what the widest row lacks in room: 500.4 wide in an area of 300 gives 501 +
    // 1 - 300 = 202. It is negative when the row fits.
    bars_.Update(editor_, PageRows(), xOffset_, overhang, TextArea().width());
}

// --- Drawing

void MemoView::paintEvent(QPaintEvent* event) {
    MemoGuarded([&] {
        QFrame::paintEvent(event);
        QPainter painter(this);
        MemoPaint paint;
        paint.area = TextArea();
        paint.dirty = event->rect();
        paint.xOffset = xOffset_;
        paint.caret = hasFocus() && caretShown_ && isEnabled();
        paint.caretWidth = CaretWidth;
        paint.text = palette().brush(QPalette::Text);
        paint.highlight = palette().brush(QPalette::Highlight);
        paint.highlightedText = palette().brush(QPalette::HighlightedText);
        // The clip is one caret wider than the text area, so a caret after a row that fills the
        // width is still drawn.
        painter.setClipRect(paint.area.adjusted(0, 0, CaretWidth, 0) & contentsRect());
        const qreal widest = PaintMemo(painter, editor_, paint);
        // Reading the rows may have numbered estimated ones anew: painted again so.
        Apply([](MemoEditor& e) { return e.FollowRenumbering(); });
        // Painted: no line's text is held now.
        editor_.Model().ForgetDecoded();
        // A timer of 0 ms fires whenever the event loop has nothing else waiting, so the rest of
        // the rows are found between events.
        if (editor_.HasSpareWork() && !idleBreaking_.isActive())
            idleBreaking_.start(0, this);
        // The width only grows until the text is replaced whole. The bars are updated by a queued
        // call, once this paint event is over.
        if (!wordWrap_ && widest > widestRow_) {
            widestRow_ = widest;
            if (bars_.HasHorizontal())
                QMetaObject::invokeMethod(
                    this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
        }
    });
}

// --- Caret blink and timers

void MemoView::RestartBlink() {
    // Starts from a visible caret, so it does not vanish while it is moved or typed at. The flash
    // time is a full cycle: 1000 ms means 500 shown and 500 hidden. With a time of 0 or less the
    // caret stays on.
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void MemoView::focusInEvent(QFocusEvent* event) {
    MemoGuarded([&] {
        QFrame::focusInEvent(event);
        RestartBlink();
        update();
    });
}

void MemoView::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    blink_.stop();
    update();
}

void MemoView::timerEvent(QTimerEvent* event) {
    MemoGuarded([&] {
        if (event->timerId() == blink_.timerId()) {
            caretShown_ = !caretShown_;
            update(CaretRect(editor_.Cursor()));
        } else if (event->timerId() == dragScroll_.timerId()) {
            const QRect area = TextArea();
            // The comparison yields 1 below the area and 0 inside it, so a pointer back among the
            // rows scrolls nothing.
            const int rows = dragPoint_.y() < area.top() ? -1 : dragPoint_.y() > area.bottom();
            Apply([&](MemoEditor& e) {
                MemoUpdate update = e.Viewport().ScrollBy(rows);
                // PositionAt is asked after the scroll, so the selection reaches the row that has
                // just come under the pointer. Both changes are merged and shown once.
                update |= e.MoveTo(PositionAt(dragPoint_), true);
                return update;
            });
        } else if (event->timerId() == tripleClick_.timerId()) {
            tripleClick_.stop();
        } else if (event->timerId() == idleBreaking_.timerId()) {
            // Each tick does a bounded share of the work, and the timer stops when the editor
            // reports nothing left.
            if (!editor_.DoSpareWork(IdleRows))
                idleBreaking_.stop();
            Apply([](MemoEditor& e) { return e.FollowRenumbering(); });
        } else {
            QFrame::timerEvent(event);
        }
    });
}

// --- Keys

void MemoView::keyPressEvent(QKeyEvent* event) {
    MemoGuarded([&] {
        bool handled = false;
        Apply([&](MemoEditor& e) {
            // No value means the key is not the memo's. An empty update is then shown and the
            // event stays unaccepted, so Qt offers it to the parent.
            std::optional<MemoUpdate> update = e.Key(*event);
            handled = update.has_value();
            return update ? std::move(*update) : MemoUpdate();
        });
        event->setAccepted(handled);
    });
}

bool MemoView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The memo's keys are its own while it has the focus, whatever shortcuts the window has.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (MemoCommandOf(*key) || !MemoTypedText(*key).isEmpty()) {
            // An accepted override makes Qt send the key as an ordinary press instead of
            // triggering the shortcut: Ctrl+Z undoes in the memo even if the window has an undo
            // action.
            event->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

// --- Mouse

void MemoView::CommitPreedit() {
    if (editor_.Preedit().isEmpty())
        return;
    QGuiApplication::inputMethod()->reset();
    // reset() may have delivered the commit already; if not, the syllable is kept as shown.
    Apply([](MemoEditor& e) { return e.CommitPreedit(); });
}

void MemoView::mousePressEvent(QMouseEvent* event) {
    MemoGuarded([&] {
        const QPoint point = event->position().toPoint();
        event->accept();
        // The frame is no part of the text: a click on it does nothing, as in Qt's editors.
        if (!contentsRect().contains(point))
            return;
        // The commit changes the text, so it comes before the point is turned into a position.
        CommitPreedit();
        if (event->button() == Qt::LeftButton) {
            const std::int64_t position = PositionAt(point);
            // A press soon after a double click, on the place in the text it was on (the view
            // not scrolled since), is a third click.
            if (tripleClick_.isActive() && editor_.Viewport().Top() == tripleClickTop_ &&
                (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
                // Stopped so that a fourth press counts as a plain click again.
                tripleClick_.stop();
                Apply([&](MemoEditor& e) { return e.SelectLineAt(position); });
            } else if (event->modifiers() & Qt::ShiftModifier) {
                const qreal x = point.x() - TextArea().left() + xOffset_;
                Apply([&](MemoEditor& e) { return e.ExtendTo(position, x); });
            } else {
                Apply([&](MemoEditor& e) { return e.MoveTo(position, false); });
            }
            dragging_ = true;
            dragPoint_ = point;
        } else if (event->button() == Qt::MiddleButton) {
            if (clipboard_.HasSelection()) {
                // Fetched before the caret moves: the primary selection may be this memo's own,
                // which the move drops.
                MemoText text = clipboard_.SelectionText();
                Apply([&](MemoEditor& e) {
                    MemoUpdate update = e.MoveTo(PositionAt(point), false);
                    update |= e.Insert(std::move(text));
                    return update;
                });
            }
        }
    });
}

void MemoView::mouseMoveEvent(QMouseEvent* event) {
    MemoGuarded([&] {
        if (!dragging_ || !(event->buttons() & Qt::LeftButton))
            return;
        // Kept in widget coordinates for the drag timer, which goes on scrolling and selecting
        // while the pointer rests outside the area. A running timer is not started again, since
        // frequent moves would keep putting off its next tick.
        dragPoint_ = event->position().toPoint();
        const QRect area = TextArea();
        if (dragPoint_.y() < area.top() || dragPoint_.y() > area.bottom()) {
            if (!dragScroll_.isActive())
                dragScroll_.start(DragScrollInterval, this);
        } else {
            dragScroll_.stop();
        }
        const qreal x = dragPoint_.x() - TextArea().left() + xOffset_;
        Apply([&](MemoEditor& e) { return e.ExtendTo(PositionAt(dragPoint_), x); });
    });
}

void MemoView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        dragScroll_.stop();
    }
}

void MemoView::mouseDoubleClickEvent(QMouseEvent* event) {
    MemoGuarded([&] {
        const QPoint point = event->position().toPoint();
        if (event->button() != Qt::LeftButton || !contentsRect().contains(point))
            return;
        // Taken before the word is selected: should selecting scroll the view, the next press no
        // longer matches and is not a third click.
        tripleClickTop_ = editor_.Viewport().Top();
        Apply([&](MemoEditor& e) { return e.SelectWordAt(PositionAt(point)); });
        tripleClickPoint_ = point;
        tripleClick_.start(QApplication::doubleClickInterval(), this);
        dragging_ = false;
    });
}

void MemoView::wheelEvent(QWheelEvent* event) {
    MemoGuarded([&] {
        // Fine wheels send less than a row at a time, so the remainder is carried over. With 3
        // lines a notch, a delta of 50 gives 50 * 3 / 120 = 1 row, which uses up 40 and leaves 10.
        // If the system's line count is 0, rows is 0 as well and the division below is not
        // reached.
        wheelDelta_ += event->angleDelta().y();
        const int rows = wheelDelta_ * QApplication::wheelScrollLines() / 120;
        if (rows != 0) {
            wheelDelta_ -= rows * 120 / QApplication::wheelScrollLines();
            // A positive delta turns the wheel away from the user, toward the text's start, hence
            // the minus sign.
            Apply([&](MemoEditor& e) { return e.Viewport().ScrollBy(-rows); });
        }
        event->accept();
    });
}

// --- Context menu

QMenu* MemoView::CreateContextMenu() {
    // The command runs when its action is triggered, after the handler that opened the menu has
    // returned, so it brings its own guard and its own Apply.
    return CreateMemoMenu(this, editor_, menuTexts_, [this](MemoCommand command) {
        MemoGuarded([&] { Apply([&](MemoEditor& e) { return e.Run(command); }); });
    });
}

void MemoView::contextMenuEvent(QContextMenuEvent* event) {
    MemoGuarded([&] {
        // Committed first, so the menu's enabled commands are those for the text with the syllable
        // in it.
        CommitPreedit();
        QMenu* menu = CreateContextMenu();
        // popup() returns at once, so the menu has to delete itself on closing. This is set here
        // and not in CreateContextMenu, whose other callers may own the menu themselves.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // From the menu key, the menu opens at the caret rather than at the pointer.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                              ? mapToGlobal(CaretRect(editor_.Cursor()).bottomLeft())
                              : event->globalPos();
        menu->popup(at);
    });
}

// --- Input methods

void MemoView::inputMethodEvent(QInputMethodEvent* event) {
    MemoGuarded([&] {
        Apply([&](MemoEditor& e) { return ApplyInputMethodEvent(e, *event); });
        event->accept();
    });
}

// Places come from the rectangles last stored by UpdateMicroFocus, questions about the text from
// the editor, and whatever neither answers from QFrame.
QVariant MemoView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return isEnabled();
    case Qt::ImCursorRectangle:
        return cursorRect_;
    case Qt::ImAnchorRectangle:
        return anchorRect_;
    case Qt::ImFont:
        return font();
    case Qt::ImInputItemClipRectangle:
        return TextArea();
    case Qt::ImMaximumTextLength:
        // An invalid value tells the input method that the length has no limit. It is returned
        // directly, as below it would count as unanswered and be passed to QFrame.
        return QVariant();
    default:
        break;
    }
    const QVariant answer = AnswerInputMethodQuery(editor_, query);
    return answer.isValid() ? answer : QFrame::inputMethodQuery(query);
}
