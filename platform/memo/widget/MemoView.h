#pragma once

#include "MemoEditor.h"
#include "MemoErrors.h"
#include "MemoMenu.h"
#include "MemoScrollBars.h"
#include "MemoSystemClipboard.h"

#include <QBasicTimer>
#include <QFrame>
#include <cstdint>

// The memo's widget: a multi-line edit box drawn from its editor (MemoEditor), row by row,
// only the rows in view. It routes Qt's events to the editor and shows what each command
// changed; it scrolls, runs the caret's blink and the drag's timers, and talks to the input
// method, the clipboard (and the X11 primary selection), its context menu and the screen
// reader (through MemoAccessible). The editing itself is the editor's.
//
// What this class does not do: rich text, or any row height but one, the font's (with its
// Hangul fallback) for every row.
class MemoView : public QFrame {
public:
    explicit MemoView(QWidget* parent);

    // The memo's editing, its text and its rows: what the view shows. Edits made from
    // outside go through Apply, so that the view shows them.
    MemoEditor& Editor() noexcept { return editor_; }
    const MemoEditor& Editor() const noexcept { return editor_; }

    // The text, lines split at '\n' (or U+2029); the history and the selection go.
    void SetText(std::u16string_view text);
    void SetText(const QString& text);
    void SetText(MemoText&& text);
    void Clear() { SetText(std::u16string_view()); }

    void SetWordWrap(bool wrap);
    void SetScrollBars(bool vertical, bool horizontal);
    // Sizes the widget and takes its row width at once, shown or not, so the text is counted
    // at the width it will be drawn at.
    void SetFinalGeometry(const QRect& geometry);
    void SetMenuTexts(MemoMenuTexts texts) { menuTexts_ = std::move(texts); }

    // The one way an edit, a move or a scroll reaches the editor, from every event of the
    // view, its menu, the accessibility interface and SetText: whether a screen reader is to
    // be told is decided here, at the time of the call, then what the call changed is shown.
    template <typename Call> void Apply(Call&& call) {
        PrepareToApply();
        Show(call(editor_));
    }
    // The context menu as it would open now (its commands' enabled states), for tests too.
    QMenu* CreateContextMenu();

    // For the accessibility interface and the input method: places as drawn.
    QRect CharacterRect(std::int64_t position);
    std::int64_t PositionAt(QPoint point);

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
    static constexpr int CaretWidth = 1;

    // Whether the editor records what its edits change for a screen reader: only while one
    // listens, which may begin at any time.
    void PrepareToApply();
    // Redraws, scrolls, announces and tells the input method what an update changed.
    void Show(const MemoUpdate& update);
    QRect TextArea() const;
    int PageRows() const;
    void UpdateFormat();
    // Places the caret's and the anchor's rectangles, which the input method reads through a
    // const query, and tells it they may have moved: after an update, a format or a scroll.
    void UpdateMicroFocus();
    QRect CaretRect(std::int64_t position);
    void RestartBlink();
    void UpdateScrollBars();
    void ScrollHorizontally(std::int64_t position);
    void CommitPreedit();

    MemoSystemClipboard clipboard_; // before the editor that holds it
    MemoEditor editor_;
    MemoMenuTexts menuTexts_;
    // The caret and anchor as last drawn, to redraw only what a move changes.
    std::int64_t shownCursor_ = 0;
    std::int64_t shownAnchor_ = 0;
    QRect cursorRect_; // as the input method is told them
    QRect anchorRect_;
    int xOffset_ = 0;     // unwrapped: how far the rows are scrolled to the left
    qreal widestRow_ = 0; // unwrapped: the widest row drawn since the text was set
    bool wordWrap_ = true;
    bool caretShown_ = true;
    QBasicTimer blink_;
    QBasicTimer dragScroll_;
    QBasicTimer tripleClick_;
    // Finds the rest of the rows of a long line in view while the program is idle, so that a
    // jump to its end finds them known, then hashes the line to know it again after a change.
    QBasicTimer idleBreaking_;
    // Rows broken between two events: few enough that a key pressed meanwhile is not kept
    // waiting.
    static constexpr int IdleRows = 256;
    QPoint tripleClickPoint_;
    MemoRowPlace tripleClickTop_;
    QPoint dragPoint_;
    bool dragging_ = false;
    int wheelDelta_ = 0; // eighths of a degree not yet scrolled
    MemoScrollBars bars_;
};
