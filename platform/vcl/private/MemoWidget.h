#pragma once

#include <QPlainTextEdit>
#include <vector>

// The memo's widget: a plain text editor that wraps at its width and counts the rows it
// shows.
//
// The count must be right even before the window is shown and for rows scrolled out of
// view, where Qt has not laid the text out yet, and it must stay cheap for large texts.
// So only lines that could be wider than the memo are laid out (by the document's own
// layout, so the count is what the memo displays); every other line is one row. Whether a
// line may be too wide is judged from an upper bound of its width: the sum of each
// character's advance plus a pixel for kerning. The result is cached until the text, the
// font or the width changes.
class MemoWidget : public QPlainTextEdit {
public:
    explicit MemoWidget(QWidget* parent);

    // Rows displayed at the current width, less an empty last row.
    int RowCount();
    // Replaces the text; '\n' separates lines. Until the user edits it, the rows are counted
    // from this string rather than a copy of the document's text.
    void SetText(const QString& text);
    // Sizes the widget and, while it is hidden, lays out its viewport at once, so the text
    // wraps at the final width from the start rather than only when the window shows.
    void SetFinalGeometry(const QRect& geometry);

protected:
    void changeEvent(QEvent* event) override;

private:
    int RowsOf(QStringView line, qsizetype position, qreal available);
    bool FitsOnOneRow(QStringView line, qreal available);
    qreal AdvanceBound(char16_t unit);
    void MeasureFont();

    QString knownText_;
    int cachedRows_ = -1;
    qreal cachedWidth_ = -1;
    // Upper bounds of character advances for the current font; negative: not measured.
    std::vector<float> advanceBounds_;
    // The largest bound of a printable ASCII character: lines of those alone need only
    // their length to be judged.
    qreal asciiBound_ = 0;
};
