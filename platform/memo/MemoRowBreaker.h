#pragma once

#include <QFont>
#include <QTextOption>
#include <string_view>
#include <vector>

class QTextLayout;

// Breaks a memo line into the rows it is drawn in: the memo's font, its text options (word
// wrap, or anywhere when a word is wider than the row) and its row width. LayOut is the one
// place that lays a line out, for the count here and for drawing, so the two cannot differ.
//
// A line of printable ASCII whose width surely fits is one row without shaping: surely, as
// the sum of each character's advance rounded up, plus a pixel each, plus a reserve, stays
// within the row. Any other line (tabs, marks, Hangul or any other script, whose neighbours
// Qt may draw in another font) is laid out.
class MemoRowBreaker {
public:
    // rowWidth <= 0: no wrapping, every line is one row.
    void SetFormat(const QFont& font, qreal rowWidth);
    const QFont& Font() const noexcept { return font_; }
    qreal RowWidth() const noexcept { return rowWidth_; }

    int RowsOf(std::u16string_view line) const;
    // Lays `layout` (holding one line's text) out in rows as the memo draws it.
    void LayOut(QTextLayout& layout) const;

private:
    bool SurelyFits(std::u16string_view line) const;

    QFont font_;
    qreal rowWidth_ = 0;
    QTextOption option_;
    // Upper bounds of the advances of printable ASCII, and the largest of them.
    std::vector<float> asciiBounds_;
    qreal widestAscii_ = 0;
};
