#pragma once

#include "MemoLayouts.h"
#include "MemoModel.h"

#include <QBasicTimer>
#include <QFrame>
#include <QPointer>
#include <QTextLayout>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

class QMenu;
class QScrollBar;

// The memo's widget: a multi-line edit box drawn from its text model (MemoModel), row by
// row, only the rows in view. It edits as desktop edit boxes do: the keyboard's moves and
// selections, the clipboard and the X11 primary selection, undo, the mouse, a Korean context
// menu, input methods with their preedit drawn inline, and the accessibility text interfaces
// (in MemoAccessible).
//
// The only scroll state is the first row in view; rows are counted from the top only as far
// as the view, the caret or the caller needs. What this class does not do: rich text, or
// any row height but one, the font's (with its Hangul fallback) for every row.
class MemoView : public QFrame {
public:
    explicit MemoView(QWidget* parent);
    ~MemoView() override;

    // The text, lines split at '\n' (or U+2029); the history and the selection go.
    void SetText(std::u16string_view text);
    void SetText(const QString& text);
    void SetText(MemoText&& text);
    QString PlainText() const;
    void Clear();

    // Rows drawn, less an empty last row: the memo line count. Exact below `limit`.
    int LineCountUpTo(int limit);
    int LineCount() { return LineCountUpTo(INT32_MAX); }

    void SetWordWrap(bool wrap);
    void SetScrollBars(bool vertical, bool horizontal);
    // Sizes the widget and takes its row width at once, shown or not, so the text is counted
    // at the width it will be drawn at.
    void SetFinalGeometry(const QRect& geometry);

    // The caret and the selection, in UTF-16 code units of the text.
    std::int64_t CursorPosition() const noexcept { return cursor_; }
    std::int64_t Anchor() const noexcept { return anchor_; }
    bool HasSelection() const noexcept { return cursor_ != anchor_; }
    void SetSelection(std::int64_t anchor, std::int64_t cursor);
    QString SelectedText() const;
    std::int64_t FirstRow() const noexcept { return firstRow_; }
    QString Preedit() const { return preedit_; }

    // The edits the menu, the keys and the accessibility interface share.
    void Replace(std::int64_t position, std::int64_t length, const QString& text);
    void InsertText(const QString& text); // over the selection
    void Undo();
    void Redo();
    void Cut();
    void Copy() const;
    void Paste();
    void DeleteSelection();
    void SelectAll();
    // The context menu as it would open now (its commands' enabled states), for tests too.
    QMenu* CreateContextMenu();

    // Runs an action of the memo's own event handling. Qt's event delivery must not be
    // unwound through, so what the action throws (memory running out in a paste, say) goes
    // to the error handler: the program's error box, as a handler's error does.
    template <typename Action> static void Guarded(Action&& action) noexcept {
        try {
            action();
        } catch (const std::exception& error) {
            ReportError(error);
        } catch (...) {
            ReportError(std::runtime_error("Unknown error"));
        }
    }
    // Where the memo's errors go, for every memo; by default Qt's warning output.
    using ErrorHandler = std::function<void(const std::exception&)>;
    static void SetErrorHandler(ErrorHandler handler);

    // For the accessibility interface: rows as drawn.
    struct RowSpan {
        std::int64_t start = 0;
        std::int64_t end = 0; // the row's text without the line's separator
    };
    RowSpan RowAround(std::int64_t position);
    QRect CharacterRect(std::int64_t position);
    std::int64_t PositionAt(QPoint point);
    void ScrollToPosition(std::int64_t position);
    MemoModel& Model() noexcept { return model_; }
    QString TextRange(std::int64_t start, std::int64_t end) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    static void ReportError(const std::exception& error) noexcept;

    // The caret's width; edits of up to FewLines lines have their rows compared, so that only
    // what changed is drawn again.
    static constexpr int CaretWidth = 1;
    static constexpr int FewLines = 64;
    // UTF-16 views of Qt's strings, and strings of views.
    static std::u16string_view ViewOf(const QString& text);
    static QString StringOf(std::u16string_view text);

    void TextReplaced(const QString& old);

    // Where a position is drawn: its line, that line's layout and the row inside it.
    struct Spot {
        int line = 0;
        int positionInLine = 0;
        int rowInLine = 0;
    };
    Spot SpotOf(std::int64_t position);
    std::int64_t RowOfPosition(std::int64_t position);
    // Displayed rows (an empty last line has one), exact below `limit`.
    std::int64_t DisplayRowsUpTo(std::int64_t limit);
    int PageRows() const;
    QRect TextArea() const;
    qreal RowTop(std::int64_t row) const;

    void UpdateFormat();
    // After an edit: the layouts and the rows drawn again; `oldRows`, the rows the edited
    // lines had, or -1 when not known.
    void Edited(const MemoText::Change& change, int oldRows);
    QRect CaretRect(std::int64_t position);
    void MoveCursor(std::int64_t position, bool select);
    void CursorMoved();
    void ScrollTo(std::int64_t firstRow);
    void EnsureCursorVisible();
    void RestartBlink();
    void SetPrimarySelection() const;
    void UpdateScrollBars();
    void CommitPreedit();
    // Undo or redo one step (`step`), the caret going where the model says.
    void StepThroughHistory(std::int64_t (MemoModel::*step)());

    std::int64_t NextPosition(std::int64_t position, QTextLayout::CursorMode mode);
    std::int64_t PreviousPosition(std::int64_t position, QTextLayout::CursorMode mode);
    std::int64_t RowStart(std::int64_t position);
    std::int64_t RowEnd(std::int64_t position);
    std::int64_t VerticalMove(std::int64_t position, std::int64_t rows);
    void SelectWordAt(std::int64_t position);
    void SelectLineAt(std::int64_t position);
    bool HandleShortcut(QKeyEvent* event);
    bool HandleMove(QKeyEvent* event);

    MemoModel model_;
    MemoLayouts layouts_;
    std::int64_t cursor_ = 0;
    std::int64_t anchor_ = 0;
    std::int64_t firstRow_ = 0;
    // The caret and anchor as last drawn, to redraw only what a move changes.
    std::int64_t shownCursor_ = 0;
    std::int64_t shownAnchor_ = 0;
    int xOffset_ = 0;     // unwrapped: how far the rows are scrolled to the left
    qreal widestRow_ = 0; // unwrapped: the widest row drawn since the text was set
    qreal desiredX_ = -1; // Up and Down keep to this x; negative: the caret's own
    bool wordWrap_ = true;
    QString preedit_;
    std::vector<QTextLayout::FormatRange> preeditFormats_;
    int preeditCursor_ = 0;
    bool preeditCursorVisible_ = true;

    bool caretShown_ = true;
    QBasicTimer blink_;
    QBasicTimer dragScroll_;
    QBasicTimer tripleClick_;
    QPoint tripleClickPoint_;
    QPoint dragPoint_;
    bool dragging_ = false;
    int wheelDelta_ = 0; // eighths of a degree not yet scrolled
    QPointer<QScrollBar> vertical_;
    QPointer<QScrollBar> horizontal_;
};
