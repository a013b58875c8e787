#pragma once

#include "MemoKeys.h"
#include "MemoLayouts.h"
#include "MemoModel.h"
#include "MemoSelection.h"
#include "MemoUpdate.h"
#include "MemoViewport.h"

#include <QList>
#include <QString>
#include <QTextLayout>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// Where the editor's cut, copy and paste go: the system clipboard in a view, a text in a
// test. What is copied is a text sharing the memo's chunks (MemoText::Share), so a copy of
// any size costs a pointer per chunk; it becomes a string only where another program asks.
class MemoClipboard {
public:
    virtual ~MemoClipboard() = default;
    // Whether a paste would insert anything, found without fetching the text.
    virtual bool HasText() const = 0;
    // What a paste inserts: a memo's own copy shares its chunks again, another program's
    // text is made into one.
    virtual MemoText Text() const = 0;
    virtual void SetText(MemoText&& text) = 0;
};

// The memo's editing without a widget: the model, the layouts of the lines near the view,
// the caret, the anchor and the goal x of vertical moves, the top row in view and the input
// method's preedit. Every command answers with one update that says what changed.
//
// The view is anchored to a line: its top row is a line and a row in it, so a jump (Ctrl+End,
// a click after it) lays out only the lines around where it lands, never those above.
// What this class does not do: draw, know pixels of the widget, or talk to the system.
class MemoEditor {
public:
    MemoEditor();

    MemoModel& Model() noexcept { return model_; }
    const MemoModel& Model() const noexcept { return model_; }
    MemoLayouts& Layouts() noexcept { return layouts_; }
    const MemoLayouts& Layouts() const noexcept { return layouts_; }

    // The font and the row width (none: no wrapping) the text is laid out in, and how many
    // rows the view shows. Row metrics are the font's, with its Hangul fallback.
    void SetFormat(const QFont& font, qreal rowWidth);
    void SetClipboard(MemoClipboard* clipboard) noexcept { clipboard_ = clipboard; }
    // With announcing on, updates carry the text of every edit.
    void SetAnnounce(bool announce) noexcept { announce_ = announce; }

    // The text, lines split at '\n' (or U+2029); the history and the selection go.
    MemoUpdate SetText(std::u16string_view text);
    MemoUpdate SetText(MemoText&& text);
    QString PlainText() const;
    QString TextRange(std::int64_t start, std::int64_t end) const;
    QString SelectedText() const;
    // The selection as a text that shares the memo's chunks, for the clipboard.
    MemoText SelectionCopy() const;

    std::int64_t Cursor() const noexcept { return selection_.cursor; }
    std::int64_t Anchor() const noexcept { return selection_.anchor; }
    // The x that Up and Down keep to, in the line's layout; negative when they start from the
    // caret's own.
    qreal GoalX() const noexcept { return selection_.goalX; }
    bool HasSelection() const noexcept { return !selection_.Empty(); }
    const MemoSelection& Selection() const noexcept { return selection_; }
    MemoUpdate SetSelection(std::int64_t anchor, std::int64_t cursor);
    // The caret to a position (a click), or the selection extended to it (Shift, a drag).
    MemoUpdate MoveTo(std::int64_t position, bool select);
    // A Shift+click or a drag: after a double click, by whole words as Qt's editors do (the
    // word that was clicked stays selected, the caret goes to the nearer end of the word at
    // x in its row); after a triple click, by whole lines; otherwise as MoveTo.
    MemoUpdate ExtendTo(std::int64_t position, qreal x);
    MemoUpdate SelectWordAt(std::int64_t position);
    MemoUpdate SelectLineAt(std::int64_t position);

    // A key: its command in the key table, or the text it types; nothing for any other key.
    std::optional<MemoUpdate> Key(const QKeyEvent& event);
    MemoUpdate Run(MemoCommand command);
    MemoUpdate Type(const QString& text);
    // Edits of their own undo step: a paste, a drop, the primary selection, a screen reader.
    MemoUpdate Insert(const QString& text);
    MemoUpdate Insert(MemoText&& text);
    MemoUpdate Replace(std::int64_t position, std::int64_t length, const QString& text);
    MemoUpdate DeleteSelection();
    bool CanUndo() const noexcept { return model_.CanUndo(); }
    bool CanRedo() const noexcept { return model_.CanRedo(); }
    bool CanPaste() const { return clipboard_ && clipboard_->HasText(); }

    // The input method: the preedit shown at the caret (not in the text), and its commit.
    MemoUpdate SetPreedit(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                          int cursor, bool cursorVisible);
    MemoUpdate Commit(const QString& text, int replacementStart, int replacementLength);
    // Commits the preedit as it is shown (a click while composing).
    MemoUpdate CommitPreedit();
    const QString& Preedit() const noexcept { return layouts_.CurrentPreedit().text; }
    int PreeditCursor() const noexcept { return preeditCursor_; }
    bool PreeditCursorVisible() const noexcept { return preeditCursorVisible_; }

    // The rows in view, and scrolling.
    MemoViewport& Viewport() noexcept { return viewport_; }
    const MemoViewport& Viewport() const noexcept { return viewport_; }
    // Where reading or breaking rows (a paint, spare time) numbered estimated rows anew since
    // last asked: the view kept on the text at its top, and drawn again whole.
    MemoUpdate FollowRenumbering();
    // What spare time does: the rows of the lines in view broken further (`rows` of them),
    // then the text's units counted further. Whether any is left.
    bool HasSpareWork() const;
    bool DoSpareWork(int rows);

private:
    // Edits of up to FewLines lines have their rows compared, so that only what changed is
    // drawn again.
    static constexpr int FewLines = 64;

    MemoUpdate Moved(std::int64_t cursor, std::int64_t anchor);
    // An edit or a step of history ends extending by the words or lines a click selected.
    void ForgetClicked() noexcept;

    // The commands: the caret's moves (a selecting one extends the selection instead), and the
    // rest.
    MemoUpdate Move(MemoCommand command, bool select);
    // To `to`, forgetting the goal x of vertical moves.
    MemoUpdate MoveCaret(bool select, std::int64_t to);
    // By `rows` rows, keeping to the goal x.
    MemoUpdate MoveVertically(bool select, std::int64_t rows);
    // A page down (`direction` 1) or up (-1), the view with the caret.
    MemoUpdate MovePage(bool select, int direction);
    MemoUpdate SelectWholeText();
    // Backspace, Delete and their word-wide twins: the selection, or what the key reaches.
    MemoUpdate DeleteByKey(MemoCommand command);

    // What an edit puts in: a string, or a text of its own whose chunks move in.
    using Incoming = std::variant<std::u16string_view, MemoText*>;
    static std::int64_t LengthOf(const Incoming& incoming);
    // Runs `edit` as an undo step of its own: what was typed before it, and what is typed after
    // it, are steps apart.
    template <typename MakeEdit> MemoUpdate InUndoStepOfItsOwn(MakeEdit&& edit);
    MemoUpdate Edit(std::int64_t position, std::int64_t length, Incoming incoming);
    MemoUpdate ReplaceSelection(Incoming incoming);
    // The edit on the text, its layouts and the view's top row.
    MemoText::Change Replaced(std::int64_t position, std::int64_t length, Incoming incoming,
                              const MemoLayouts::InLine& inLine);
    // Keeps the caret and the anchor where they were in the text around an edit.
    void KeepSelectionThrough(std::int64_t position, std::int64_t length, std::int64_t inserted);
    // The rows a line has, counted no further than a row past a page: a line of more rows
    // than a page (a long line is broken no further than that) counts as changing its rows.
    int RowsBound() const noexcept { return viewport_.PageRows() + 1; }
    // The rows of the view an edit draws again, given the rows its lines had before it (-1
    // when not compared).
    void MarkEditedRows(MemoUpdate& update, const MemoText::Change& change,
                        const MemoLayouts::InLine& inLine, int rowsBefore);
    MemoUpdate StepThroughHistory(bool undo);
    // What a text set anew takes out, for a screen reader; TextReplaced adds what it puts in.
    MemoUpdate::Edit WholeTextGoing() const;
    MemoUpdate TextReplaced(MemoUpdate::Edit replaced);

    MemoModel model_;
    MemoLayouts layouts_;
    MemoClipboard* clipboard_ = nullptr;
    bool announce_ = false;
    MemoSelection selection_;
    // The word a double click selected, or the line a triple click did, while a Shift+click
    // or a drag extends by words or lines.
    std::optional<std::pair<std::int64_t, std::int64_t>> clickedWord_;
    std::optional<std::pair<std::int64_t, std::int64_t>> clickedLine_;
    MemoViewport viewport_{model_, layouts_};
    int preeditCursor_ = 0;
    bool preeditCursorVisible_ = true;
    std::uint64_t renumbered_ = 0; // the model's numbering last followed
};
