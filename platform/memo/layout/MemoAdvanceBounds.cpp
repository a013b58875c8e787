/*
 * Turns a font's metrics into cheap limits on text width. SetFont fills both tables and must come
 * first, as Least indexes latinLeast_ unchecked. SurelyWithin adds up the upper bounds, while
 * Least answers for one unit, from its table or, for Hangul, through the caller's `syllables`,
 * which must be set to the same font.
 */
#include "MemoAdvanceBounds.h"

#include "MemoFixed.h"
#include "MemoWordAdvances.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace {
// How much of a character's advance a row surely takes for it, whatever its neighbours: a
// kerning pair or a ligature takes back far less than half.
constexpr qreal LeastAdvanceShare = 0.5;

bool IsPrintableAscii(char16_t unit) noexcept {
    return unit >= 0x20 && unit < 0x7F;
}
} // namespace

void MemoAdvanceBounds::SetFont(const QFont& font) {
    const QFontMetricsF metrics(font);
    spaceAdvance_ = metrics.horizontalAdvance(QLatin1Char(' '));
    asciiBounds_.assign(0x80, 0.0F);
    widestAscii_ = 0;
    for (char16_t unit = 0x20; unit < 0x7F; ++unit) {
        // An advance of 7.3 becomes 8 by rounding up, then 9.
        const auto bound =
            static_cast<float>(std::ceil(metrics.horizontalAdvance(QChar(unit))) + 1);
        asciiBounds_[unit] = bound;
        widestAscii_ = std::max<qreal>(widestAscii_, bound);
    }
    latinLeast_.assign(MemoWordAdvances::LettersEnd, 0.0F);
    narrowestLeast_ = 0;
    for (char16_t unit = 0; unit < MemoWordAdvances::LettersEnd; ++unit) {
        if (!MemoWordAdvances::Measures(unit))
            continue;
        latinLeast_[unit] =
            static_cast<float>(metrics.horizontalAdvance(QChar(unit)) * LeastAdvanceShare);
        // Zero means none found yet, so the first measured ASCII unit sets it.
        if (unit < 0x80 && (narrowestLeast_ == 0 || latinLeast_[unit] < narrowestLeast_))
            narrowestLeast_ = latinLeast_[unit];
    }
}

bool MemoAdvanceBounds::SurelyWithin(std::u16string_view line, qreal width) const {
    // Where the widest bound fits for every unit, no sum is needed: 10 units at 12 fit in 120. The
    // units are still checked, as the bounds cover printable ASCII only.
    if (static_cast<qreal>(line.size()) * widestAscii_ <= width)
        return std::all_of(line.begin(), line.end(), IsPrintableAscii);
    qreal sum = 0;
    for (const char16_t unit : line) {
        if (!IsPrintableAscii(unit))
            return false;
        sum += asciiBounds_[unit];
        if (sum > width)
            return false;
    }
    return true;
}

float MemoAdvanceBounds::Least(char16_t unit, MemoHangulAdvances& syllables) const {
    if (unit < MemoWordAdvances::LettersEnd)
        return latinLeast_[unit];
    if (!MemoHangulAdvances::Is(unit))
        return 0;
    syllables.Measure(unit);
    return static_cast<float>(
        std::max<qreal>(0, MemoPixels(syllables.Advance(unit)) * LeastAdvanceShare));
}
