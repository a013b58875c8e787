#pragma once

#include "MemoModel.h"

#include <QString>
#include <QTextLayout>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The laid-out lines the memo's view draws and measures: each line laid out once by the
// model's row breaker (so it has exactly the rows the model counts) and kept until the line
// is edited, the format changes or it has long left the view. Every row of a layout is
// placed one row height below the one before, its baseline at the same depth in each row,
// so rows tile the view whatever fonts a row falls back to.
//
// A windowed line, longer than WindowedUnits, is never laid out whole: its rows' starts are found
// as far as something needs them, and kept by the model's breaker, and it is laid out in windows of
// WindowRows rows, each only when one of its rows is drawn or measured. Positions and rows are
// always the line's: a LaidRow says how its layout's positions relate to them.
//
// The caret's line may carry the input method's preedit; its layout then has the preedit
// in it (and may have more rows than the model counts, while it lasts).
class MemoLayouts {
public:
    struct Preedit {
        int line = -1;
        int position = 0; // in the line
        QString text;
        QList<QTextLayout::FormatRange> formats; // relative to the preedit
    };
    static constexpr int WindowedUnits = 16384;
    static constexpr int WindowRows = 4;

    // The rows' metrics for a font: every row is as tall as a row of the font, or of its
    // Hangul fallback where that is taller, its baseline at the same depth in every row.
    void SetRowMetricsOf(const QFont& font);
    qreal RowHeight() const noexcept { return rowHeight_; }

    // One row of a laid-out line. Positions are the line's as laid out (with the preedit in
    // it: see ToLayout); the row's layout holds the line from `offset` on.
    struct LaidRow {
        const QTextLayout* layout = nullptr;
        QTextLine row;
        int rowInLine = 0;
        int offset = 0;
        // Where the layout's own text starts in the line: past `offset` by the character
        // laid out before a window to give it its script (see LaidWindow).
        int first = 0;
        int Start() const { return offset + row.textStart(); }
        int End() const { return Start() + row.textLength(); }
        qreal CursorToX(int position) const { return row.cursorToX(position - offset); }
        int XToCursor(qreal x) const { return offset + row.xToCursor(x); }
    };
    // The rows of a line as laid out (the preedit's included).
    int RowsOf(MemoModel& model, int line) { return RowsOfUpTo(model, line, INT32_MAX); }
    // The same, a windowed line's found only as far as `limit` rows: exact below it, else the
    // limit.
    int RowsOfUpTo(MemoModel& model, int line, int limit);
    // A row of a line, clamped to its rows.
    LaidRow RowOf(MemoModel& model, int line, int rowInLine);
    // The row a position of a line (as laid out) is drawn in; past its end, its last row.
    LaidRow RowAt(MemoModel& model, int line, int position);
    // The next or previous cursor position in a line, as laid out.
    int NextCursorPosition(MemoModel& model, int line, int position, QTextLayout::CursorMode mode);
    int PreviousCursorPosition(MemoModel& model, int line, int position,
                               QTextLayout::CursorMode mode);
    // Each layout that holds rows of `line` from `first` to `last` (clamped), with the line's
    // row its first row is and its offset in the line, as a line's rows are drawn.
    template <typename Draw>
    void ForEachLayout(MemoModel& model, int line, int first, int last, Draw&& draw);
    // Lays a line out now (for its rows, up to `limit` of a windowed line's), as drawing it would.
    void LayOut(MemoModel& model, int line, int limit) { RowsOfUpTo(model, line, limit); }

    void SetPreedit(Preedit preedit);
    const Preedit& CurrentPreedit() const noexcept { return preedit_; }
    // Whether the input method's preedit stands in `line`.
    bool Composing(int line) const noexcept {
        return line == preedit_.line && !preedit_.text.isEmpty();
    }
    // A position in the line as the layout holds it: past the preedit, moved by its length.
    int ToLayout(int line, int position) const;
    int FromLayout(int line, int position) const;

    // Windowed lines laid out whose rows are not all found yet (those in view, or near it), but
    // for one with a preedit in it.
    bool HasUnfinishedLines() const;
    // Finds about `rows` more rows of one of them, as spare time allows; false once nothing is
    // left to do.
    bool BreakFurther(MemoModel& model, int rows);

    void Clear();
    // An edit inside one line: `inserted` units now stand at `offset` of `line` where
    // `removed` stood.
    struct InLine {
        int line = -1;
        int offset = 0;
        int removed = 0;
        int inserted = 0;
    };
    // The lines an edit changed are laid out again; an edit inside a windowed line (`inLine`)
    // keeps the windows of its rows the edit left as they were.
    void Changed(const MemoText::Change& change, InLine inLine);
    void Changed(const MemoText::Change& change);
    // The rows of a windowed line that an edit inside it (just told to Changed) changed: from
    // the row before the edit's to `last`, where the rows fall back into step with those before
    // the edit, looked for no further than `limit` rows on (else `last` is -1: all the rows
    // after may have moved). `first` is -1 where the line is not a windowed one kept through the
    // edit.
    struct EditedRows {
        int first = -1;
        int last = -1;
    };
    EditedRows RowsEdited(MemoModel& model, int line, int limit);
    // Drops the layouts of lines outside [first, last] but `also`, once there are many.
    void KeepOnly(int first, int last, int also);

private:
    // A window of a windowed line's rows, laid out: where its rows start in the line, where it
    // ends and whether the line ends there. Where characters of no script of their own start
    // it, the layout may hold before them a character of the script they take in the whole
    // line (MemoLongLineRows::ScriptGiver), in a first row that is never drawn; and where the
    // window holds a tab, the part of Qt's item its first row starts in that is before it, in
    // another (see ItemStartBefore in the .cpp): `given` units in `hidden` rows in all.
    struct LaidWindow {
        std::unique_ptr<QTextLayout> layout;
        std::vector<int> starts;
        int end = 0;
        bool endsLine = false;
        char32_t giver = 0;
        int given = 0;
        int hidden = 0;
        bool prefixed = false; // laid out from the start of Qt's item, before its first row
        // The layout's row that is the window's `row`.
        QTextLine Row(int row) const { return layout->lineAt(row + hidden); }
    };
    // A windowed line's rows, and the windows of them laid out so far.
    struct Windowed {
        int line = -1;
        int length = 0; // as laid out, with the preedit
        // With a preedit in it: its text as drawn, made once, under a version of its own
        // (MemoLongLineRows::LineComposed).
        QString composed;
        std::uint64_t composedVersion = 0;
        // Whether the breaker, which keeps the starts of its rows, found them all.
        bool complete = false;
        // The model's numbering of estimated rows its windows were laid out in.
        std::uint64_t renumbered = 0;
        std::map<int, LaidWindow> windows;
        // Windows laid out before an edit of the line, of text it left, moved with that text:
        // of use again where the same rows fall in the same window.
        std::map<int, LaidWindow> unsure;
    };
    // Where the model numbered its estimated rows anew since `windowed`'s windows were laid
    // out: they are laid out again, those laid out so far kept till the view is painted, as a
    // row of one may still be held (a LaidRow).
    void FollowRenumbering(const MemoModel& model, Windowed& windowed);
    // Keeps the windows of `windowed` that an edit inside it leaves alone, as unsure ones.
    static void KeepThroughEdit(Windowed& windowed, InLine edit);
    // The starts of a windowed line's rows found at least as far as `wanted`, or to its end, as
    // the model's breaker keeps them, or as the model estimates them far past those (then its
    // windows are laid out again whenever the model numbers them anew): good till the breaker
    // is asked for another line.
    MemoRowEstimate::Shown Reach(MemoModel& model, Windowed& windowed,
                                 MemoRowBreaker::Wanted wanted);
    QTextLayout& Of(MemoModel& model, int line);
    Windowed* WindowedOf(MemoModel& model, int line);
    const LaidWindow& Window(MemoModel& model, Windowed& windowed, int window);
    // Places a layout's rows one under the other, but for `hidden` first rows, which go out of
    // every view.
    void Place(QTextLayout& layout, int hidden = 0) const;
    // The next (or previous) cursor position in a line, as laid out.
    int CursorStep(MemoModel& model, int line, int position, QTextLayout::CursorMode mode,
                   bool next);
    // The same in a windowed line, found in a layout of the line around the position alone.
    int StepAround(const MemoModel& model, const Windowed& windowed, int position,
                   QTextLayout::CursorMode mode, bool next) const;
    void ApplyPreeditFormats(QTextLayout& layout, int line, int offset) const;
    // Positions [start, end) of a line as laid out, with the preedit in it.
    QString DrawnText(const MemoModel& model, int line, int start, int end) const;

    std::map<int, std::unique_ptr<QTextLayout>> layouts_;
    std::map<int, Windowed> windowed_;
    std::vector<LaidWindow> renumberedWindows_;
    Preedit preedit_;
    std::uint64_t composedLines_ = 0; // made so far
    qreal rowAscent_ = 0;
    qreal rowHeight_ = 1;
};

template <typename Draw>
void MemoLayouts::ForEachLayout(MemoModel& model, int line, int first, int last, Draw&& draw) {
    Windowed* windowed = WindowedOf(model, line);
    if (!windowed) {
        draw(static_cast<const QTextLayout&>(Of(model, line)), 0, 0);
        return;
    }
    const auto rows = static_cast<int>(
        Reach(model, *windowed, {static_cast<std::int64_t>(std::max(first, last)) + 1, -1}).size());
    first = std::clamp(first, 0, rows - 1);
    last = std::clamp(last, first, rows - 1);
    for (int window = first / WindowRows; window <= last / WindowRows; ++window) {
        const LaidWindow& laid = Window(model, *windowed, window);
        draw(static_cast<const QTextLayout&>(*laid.layout), window * WindowRows,
             laid.starts.front() - laid.given);
    }
}
