#pragma once

#include "MemoHangulAdvances.h"

#include <QFont>
#include <string_view>
#include <vector>

// Bounds of the advances of a font's characters, from which a line's rows can be told without
// laying it out: above, of printable ASCII, each advance rounded up and a pixel more; below,
// of the characters that join words (MemoWordAdvances::JoinsWords), half of each advance, as
// a kerning pair or a ligature takes back far less than that. The Hangul syllables' are read
// from their own table, which measures each the first time a line holds it.
//
// What it does not do: say where Qt ends a row; its callers tell from it only that a line
// surely fits a row, or surely has at least so many rows.
class MemoAdvanceBounds {
public:
    void SetFont(const QFont& font);
    // Whether `line` is printable ASCII whose upper bounds add up to no more than `width`.
    bool SurelyWithin(std::u16string_view line, qreal width) const;
    // The largest upper bound of a printable ASCII character.
    qreal WidestAscii() const noexcept { return widestAscii_; }
    // The advance of a space, as it is.
    qreal SpaceAdvance() const noexcept { return spaceAdvance_; }
    // A lower bound of what a row takes for `unit`, whatever its neighbours: 0 but for the
    // characters that join words. A syllable not measured yet is measured in `syllables`.
    float Least(char16_t unit, MemoHangulAdvances& syllables) const;
    // The least lower bound of an ASCII letter or digit.
    qreal NarrowestLetter() const noexcept { return narrowestLeast_; }

private:
    std::vector<float> asciiBounds_; // each unit's below 0x80, 0 but for printable ones
    qreal widestAscii_ = 0;
    qreal spaceAdvance_ = 0;
    std::vector<float> latinLeast_; // each unit's below MemoWordAdvances::LettersEnd
    qreal narrowestLeast_ = 0;
};
