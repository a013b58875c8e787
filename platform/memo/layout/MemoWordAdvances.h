#pragma once

#include "MemoHangulAdvances.h"

#include <QFont>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// A set of units below 0x40, one bit each.
constexpr std::uint64_t MemoUnitBits(std::u16string_view units) {
    std::uint64_t bits = 0;
    for (const char16_t unit : units)
        bits |= std::uint64_t{1} << unit;
    return bits;
}

// Breaks a long word of Latin letters and digits into the rows Qt's layout breaks it into
// anywhere, by the letters' advances, without shaping the word. Qt adds each cluster's
// advance to the row and ends the row before a cluster that would take it past the row's
// width, counting that cluster's negative right bearing where the row is near enough to its
// edge for it to matter; the row's first cluster it always takes.
//
// A letter's advance in a word is its advance beside the letter after it (the font kerns
// pairs), or alone at the end of a piece Qt shapes apart. Each letter is measured once, by
// Qt, beside every letter measured before and itself; a pair Qt draws as one glyph (a
// ligature) makes a word that holds it Qt's to lay out, as does any unit but these letters.
// It knows nothing of what the font does beyond pairs: the row breaker checks its rows
// against Qt's own in each line.
//
// It also breaks a run of such words between spaces at the spaces, as Qt breaks words that
// fit in a row (Wrap), leaving to Qt the rows it would break otherwise. Those words, and a
// long word, may hold Hangul syllables too, where the font draws them plainly
// (MemoHangulAdvances): Qt shapes each syllable by itself, and draws the digits, spaces and
// punctuation in a run of Hangul in the font of Hangul, which they are measured in.
class MemoWordAdvances {
public:
    void SetFormat(const QFont& font, qreal rowWidth);
    // Whether the rows of `word` can be found here, measuring the letters not measured yet;
    // Hangul syllables too, as in KnownWords.
    bool Knows(QStringView word, bool inHangul = false);
    // The same for words between spaces (units Wraps() holds and Hangul syllables, the
    // punctuation only at a word's end): how far from its start `text` is known so, up to the
    // first unit of another kind or a pair drawn as one glyph. `inHangul` as for Wrap.
    qsizetype KnownWords(QStringView text, bool inHangul = false);
    // The starts of the rows of `word` (the first at 0) and each row's advance, as Qt's
    // layout breaks it anywhere; `word` is the part of a line from `offset` on, and Qt's
    // layout shapes the line apart at `pieceEnds`. Knows(word) must have been true.
    // `inHangul` as for Wrap below.
    void Break(QStringView word, qsizetype offset, std::span<const int> pieceEnds, bool inHangul,
               std::vector<int>& starts, std::vector<qreal>& advances) const;
    // The starts of the rows of `text` (the first at 0), which starts a row and is the part of
    // a line from `offset` on, as Qt's layout breaks it at its spaces; KnownWords(text) must
    // have been its length. Qt takes each word with the spaces before it into the row while they
    // fit, and ends the row before the first word that does not; spaces past the edge hang.
    // False where it stops at a row that Qt would break otherwise: a word wider than a row,
    // a run of spaces wider than one, or a glyph that may reach past the edge where Qt does
    // not look. The starts given are then those up to that row's. The last row of a text that
    // does not end the line may end otherwise in the line.
    // `inHangul`: the text starts in a run of Hangul (of characters of no script of their own
    // after Hangul, or before it at the line's start).
    bool Wrap(QStringView text, qsizetype offset, std::span<const int> pieceEnds, bool inHangul,
              std::vector<int>& starts) const;
    // The letters it measures: every other unit is left to Qt.
    static bool Measures(char16_t unit) noexcept {
        if (unit < 0x80)
            return static_cast<unsigned>((unit | 0x20) - u'a') < 26 ||
                   static_cast<unsigned>(unit - u'0') < 10;
        return unit >= 0xC0 && unit < LettersEnd && unit != 0xD7 && unit != 0xF7;
    }
    // Whether Qt's line breaking (with its tailoring for Korean, which breaks Hangul at spaces
    // only) finds no place to break between any two of these: the letters it measures and
    // Hangul syllables, all of the classes AL and NU of Unicode's line breaking, between which
    // it never breaks. None of them is a space or joins the next into a cluster.
    static bool JoinsWords(char16_t unit) noexcept {
        return Measures(unit) || MemoHangulAdvances::Is(unit);
    }
    // What it breaks words between spaces of: the letters, spaces, and the punctuation of
    // the class IS, which Qt's line breaking breaks neither before nor after where it ends
    // a word.
    static bool Wraps(char16_t unit) noexcept {
        return Measures(unit) || unit == u' ' || unit == u',' || unit == u'.' || unit == u':' ||
               unit == u';';
    }
    // The units below this that it may measure.
    static constexpr char16_t LettersEnd = 0x250;
    // At most so many letters are measured: each new one is shaped beside all of them.
    static constexpr int MostLetters = 128;
    // The Hangul syllables' advances in the font, measured here as words hold them and by
    // whoever else needs one.
    MemoHangulAdvances& Syllables() noexcept { return hangul_; }

private:
    template <bool Hangul> class Walker;
    template <typename WalkerType>
    void BreakIn(QStringView word, qsizetype offset, std::span<const int> pieceEnds, bool inHangul,
                 std::vector<int>& starts, std::vector<qreal>& advances) const;
    template <typename WalkerType>
    bool WrapIn(QStringView text, qsizetype offset, std::span<const int> pieceEnds, bool inHangul,
                std::vector<int>& starts) const;
    static bool HoldsHangul(QStringView text) noexcept;
    // How far `text` is known: letters, or with `Words` all that Wraps() holds, and syllables
    // where `hangul`.
    template <bool Words> qsizetype KnownPrefix(QStringView text, bool hangul);
    // The units that Wraps() holds but Measures() does not.
    static constexpr std::uint64_t BetweenWordsBits = MemoUnitBits(u" ,.:;");
    // Whether Hangul syllables are known here: drawn plainly, and the units of no script of
    // their own measured beside one another in a run of Hangul.
    bool KnowsHangul();
    static constexpr std::u16string_view Commons = u"0123456789 ,.:;";
    static constexpr std::uint64_t CommonBits = MemoUnitBits(Commons);
    // Whether a unit is of no script of its own, among those.
    static bool IsCommon(char16_t unit) noexcept { return unit < 0x40 && (CommonBits >> unit) & 1; }
    bool TakeIn(const std::vector<char16_t>& added);
    // The advances of `first` beside each of `seconds`, into the pair table.
    void MeasurePairs(char16_t first, const std::vector<char16_t>& seconds);
    static std::size_t PairIndex(int first, int second) {
        return static_cast<std::size_t>(first) * MostLetters + static_cast<std::size_t>(second);
    }
    std::int32_t& Pair(int first, int second) { return pairs_[PairIndex(first, second)]; }
    std::int32_t Pair(int first, int second) const { return pairs_[PairIndex(first, second)]; }

    static constexpr std::int32_t Joined = INT32_MIN; // a pair drawn as one glyph
    static constexpr int Unmeasured = -1;
    static constexpr int Refused = -2;
    QFont font_;
    std::int64_t width_ = 0;        // the row's, in 1/64 px as Qt's layout holds widths
    std::int64_t leastBearing_ = 0; // the font's smallest right bearing, made positive
    std::vector<int> index_;        // each unit's letter, or Unmeasured or Refused
    std::vector<char16_t> letters_;
    std::vector<std::int32_t> alone_;   // each letter's advance, in 1/64 px
    std::vector<std::int32_t> hanging_; // its negative right bearing, made positive
    std::vector<std::int32_t> pairs_;   // the first letter's advance beside the second
    MemoHangulAdvances hangul_;
    enum class HangulState { Unknown, Known, Refused };
    HangulState hangulState_ = HangulState::Unknown;
    // The units of no script of their own as Qt draws them in a run of Hangul: in the font
    // that draws Hangul, measured as this one measures its letters.
    std::unique_ptr<MemoWordAdvances> inHangul_;
};
