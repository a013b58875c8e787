#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <cstdint>
#include <vector>

// The advances of Hangul syllables in a font, the one place each is measured and kept, and
// whether each can be known by itself (Plain): the syllables are drawn by a font of their own,
// apart from the one that draws Latin letters, digits and spaces (so Qt shapes them apart from
// those), and that font neither substitutes glyphs nor moves them (no GSUB, GPOS, morx or kerx
// table) nor kerns a pair that holds a syllable. Each syllable is measured the first time it
// is asked for, as a text holds some hundreds of the 11,172 and each is a glyph the font
// loads; what is measured is in 1/64 px, as Qt's layout holds widths (MemoFixed).
//
// What it does not do: say how Qt breaks lines; the callers that break rows check theirs
// against Qt.
class MemoHangulAdvances {
public:
    static constexpr char16_t First = 0xAC00;
    static constexpr char16_t Last = 0xD7A3;
    static bool Is(char16_t unit) noexcept { return unit >= First && unit <= Last; }

    void SetFont(const QFont& font);
    // Whether the syllables' advances can be known one by one (looked at once a font).
    bool Plain();
    // The family of the font that draws them, once Plain() was true.
    const QString& Family() const noexcept { return family_; }
    // Measures the syllable where it is not yet. Its advance alone is the font's whether or
    // not Plain(); only a Plain() one is its advance in a row.
    void Measure(char16_t syllable);
    // A measured syllable's advance, and its negative right bearing made positive.
    std::int32_t Advance(char16_t syllable) const { return advances_[syllable - First]; }
    std::int32_t Hanging(char16_t syllable) const { return hanging_[syllable - First]; }

    // Whether a font's 'kern' table kerns no pair with one of `glyphs` in it: a table of the
    // first version with subtables of pairs (format 0) only is read; any other is taken to
    // kern them, as is one cut short.
    static bool KernsNone(const QByteArray& table, const std::vector<bool>& glyphs);

private:
    enum class State { Unknown, Plain, Shaped };
    QFont font_;
    State state_ = State::Unknown;
    QString family_;
    std::vector<std::int32_t> advances_; // each syllable's, once one is measured; -1: not yet
    std::vector<std::int32_t> hanging_;
};
