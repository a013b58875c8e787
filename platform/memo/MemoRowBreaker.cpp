/*
 * Counts and lays out the rows of a line for one font and width. A count first tries the cheap
 * width bounds prepared by SetFormat and shapes the text only when they cannot prove that one row
 * is enough. SetFormat therefore has to come before the first count or layout.
 */
#include "MemoRowBreaker.h"

#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <cmath>

namespace {
// Room left for the caret and rounding before a line counts as surely fitting.
constexpr qreal WidthReserve = 4;
constexpr qreal UnwrappedWidth = 1e7;
} // namespace

void MemoRowBreaker::SetFormat(const QFont& font, qreal rowWidth) {
    font_ = font;
    rowWidth_ = rowWidth;
    option_ = QTextOption();
    option_.setWrapMode(rowWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
    const QFontMetricsF metrics(font_);
    asciiBounds_.assign(0x80, 0.0F);
    widestAscii_ = 0;
    // Units outside this range keep a bound of 0, which SurelyFits does not read: it turns such
    // lines down first.
    for (char16_t unit = 0x20; unit < 0x7F; ++unit) {
        const auto bound =
            static_cast<float>(std::ceil(metrics.horizontalAdvance(QChar(unit))) + 1);
        asciiBounds_[unit] = bound;
        widestAscii_ = std::max<qreal>(widestAscii_, bound);
    }
}

bool MemoRowBreaker::SurelyFits(std::u16string_view line) const {
    const qreal available = rowWidth_ - WidthReserve;
    // With a row of 232 and a widest bound of 13, 228 is available: 17 characters need at most 221
    // and fit without summing, while 18 could need 234 and are summed one by one.
    if (static_cast<qreal>(line.size()) * widestAscii_ <= available) {
        for (const char16_t unit : line)
            if (unit < 0x20 || unit >= 0x7F)
                return false;
        return true;
    }
    qreal width = 0;
    for (const char16_t unit : line) {
        if (unit < 0x20 || unit >= 0x7F)
            return false;
        width += asciiBounds_[unit];
        if (width > available)
            return false;
    }
    return true;
}

void MemoRowBreaker::LayOut(QTextLayout& layout) const {
    layout.setFont(font_);
    layout.setTextOption(option_);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (;;) {
        QTextLine row = layout.createLine();
        if (!row.isValid())
            break;
        // Unwrapped, a row is as wide as its text.
        row.setLineWidth(rowWidth_ > 0 ? rowWidth_ : UnwrappedWidth);
    }
    layout.endLayout();
}

int MemoRowBreaker::RowsOf(std::u16string_view line) const {
    if (rowWidth_ <= 0 || SurelyFits(line))
        return 1;
    // The string borrows the line's units without copying them, so the text must stay unchanged
    // while this layout lives; it ends with the function.
    const QString text = QString::fromRawData(reinterpret_cast<const QChar*>(line.data()),
                                              static_cast<qsizetype>(line.size()));
    QTextLayout layout(text);
    LayOut(layout);
    return std::max(1, layout.lineCount());
}
