#include "MemoWordAdvances.h"

#include "MemoFixed.h"
#include "MemoUnits.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The glyphs of `text` laid out in one row: their x in 1/64 px, or none where Qt drew some
// unit otherwise than as a glyph of its own in one font.
std::vector<std::int64_t> GlyphXs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    std::vector<std::int64_t> xs;
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != text.size())
        return xs;
    for (const QPointF& position : runs[0].positions())
        xs.push_back(MemoFixed(position.x()));
    return xs;
}

} // namespace

void MemoWordAdvances::SetFormat(const QFont& font, qreal rowWidth) {
    width_ = MemoFixed(rowWidth);
    if (inHangul_)
        inHangul_->width_ = width_;
    // The letters' advances are the font's: a new width (the window resized) keeps them.
    if (font == font_ && !index_.empty())
        return;
    font_ = font;
    leastBearing_ = -std::min<std::int64_t>(0, MemoFixed(QFontMetricsF(font).minRightBearing()));
    index_.assign(LettersEnd, Unmeasured);
    for (char16_t unit = 0; unit < LettersEnd; ++unit)
        if (!Wraps(unit))
            index_[unit] = Refused;
    letters_.clear();
    alone_.clear();
    hanging_.clear();
    pairs_.assign(static_cast<std::size_t>(MostLetters) * MostLetters, Joined);
    hangul_.SetFont(font);
    hangulState_ = HangulState::Unknown;
    inHangul_.reset();
}

bool MemoWordAdvances::Knows(QStringView word, bool inHangul) {
    if (inHangul && !KnowsHangul())
        return false;
    return KnownPrefix<false>(word, true) == word.size();
}

qsizetype MemoWordAdvances::KnownWords(QStringView text, bool inHangul) {
    if (inHangul && !KnowsHangul())
        return 0;
    const qsizetype known = KnownPrefix<true>(text, true);
    // Punctuation only where it ends a word, or between digits: Qt's line breaking finds a
    // place to break after it before a digit ("a,1") or after spaces (" ,a"), as it does not
    // in "1,000".
    auto digit = [](char16_t unit) { return unit >= u'0' && unit <= u'9'; };
    // What is known is letters, syllables, spaces and this punctuation: only the punctuation
    // is looked at, by one test a unit without a branch on what kind of unit it is, as this
    // loop runs over every unit of a long line's words and the test is almost never true.
    static constexpr std::uint64_t Punctuation = BetweenWordsBits & ~MemoUnitBits(u" ");
    const auto* units = UnitsOf(text).data();
    for (qsizetype at = 0; at < known; ++at) {
        const char16_t unit = units[at];
        if (((Punctuation >> (unit & 63U)) & static_cast<unsigned>(unit < 64)) == 0)
            continue;
        if (at == 0 || at + 1 == text.size())
            return at;
        const char16_t before = text[at - 1].unicode();
        const char16_t after = text[at + 1].unicode();
        if (!(JoinsWords(before) && after == u' ') && !(digit(before) && digit(after)))
            return at;
    }
    return known;
}

template <bool Words> qsizetype MemoWordAdvances::KnownPrefix(QStringView text, bool hangul) {
    const auto* units = UnitsOf(text).data();
    const qsizetype size = text.size();
    // One pass while every letter is measured, up to a pair drawn as one glyph (a syllable is
    // in no pair); a letter not measured yet is measured with the others the text holds, and
    // the pass begins again. The tables stay where they are as letters are measured.
    const int* index = index_.data();
    const std::int32_t* pairs = pairs_.data();
    for (;;) {
        std::vector<char16_t> added;
        int before = -1;
        qsizetype known = 0;
        for (; known < size; ++known) {
            const char16_t code = units[known];
            if (code < LettersEnd) {
                const int letter = index[code];
                // Outside words, the spaces and punctuation between them are not known.
                if (letter == Refused ||
                    (!Words && code < 0x40 && ((BetweenWordsBits >> code) & 1)))
                    break;
                if (letter == Unmeasured) {
                    if (std::find(added.begin(), added.end(), code) == added.end())
                        added.push_back(code);
                    before = -1;
                    continue;
                }
                if (before >= 0 && pairs[PairIndex(before, letter)] == Joined && added.empty())
                    return known - 1;
                before = letter;
                continue;
            }
            if (!hangul || !MemoHangulAdvances::Is(code) || !KnowsHangul())
                break;
            hangul_.Measure(code);
            before = -1;
        }
        if (added.empty())
            return known;
        if (!TakeIn(added))
            return 0;
    }
}

bool MemoWordAdvances::KnowsHangul() {
    if (hangulState_ != HangulState::Unknown)
        return hangulState_ == HangulState::Known;
    hangulState_ = HangulState::Refused;
    if (!hangul_.Plain())
        return false;
    // In a run of Hangul Qt draws what the font of Hangul holds in that font: the units of no
    // script of their own are measured in it, beside one another.
    QFont font = font_;
    font.setFamilies({hangul_.Family()});
    inHangul_ = std::make_unique<MemoWordAdvances>();
    inHangul_->SetFormat(font, MemoPixels(width_));
    if (inHangul_->KnownPrefix<true>(Commons, false) != static_cast<qsizetype>(Commons.size()))
        return false;
    hangulState_ = HangulState::Known;
    return true;
}

bool MemoWordAdvances::TakeIn(const std::vector<char16_t>& added) {
    if (letters_.size() + added.size() > static_cast<std::size_t>(MostLetters)) {
        for (const char16_t code : added)
            index_[code] = Refused;
        return false;
    }
    const std::vector<char16_t> before = letters_;
    const QFontMetricsF metrics(font_);
    for (const char16_t code : added) {
        index_[code] = static_cast<int>(letters_.size());
        letters_.push_back(code);
        alone_.push_back(
            static_cast<std::int32_t>(MemoFixed(metrics.horizontalAdvance(QChar(code)))));
        hanging_.push_back(static_cast<std::int32_t>(
            -std::min<std::int64_t>(0, MemoFixed(metrics.rightBearing(QChar(code))))));
    }
    // Every pair with a new letter in it: the letters before beside the new ones, the new
    // ones beside all.
    for (const char16_t first : before)
        MeasurePairs(first, added);
    for (const char16_t first : added)
        MeasurePairs(first, letters_);
    return true;
}

void MemoWordAdvances::MeasurePairs(char16_t first, const std::vector<char16_t>& seconds) {
    // Each pair as the two letters and two spaces, all in one layout, shorter than a piece
    // Qt's layout shapes apart.
    constexpr qsizetype PairUnits = 4;
    QString text;
    for (const char16_t second : seconds) {
        text += QChar(first);
        text += QChar(second);
        text += QStringLiteral("  ");
    }
    const std::vector<std::int64_t> xs = GlyphXs(text, font_);
    for (std::size_t pair = 0; pair < seconds.size(); ++pair) {
        std::int32_t& advance = Pair(index_[first], index_[seconds[pair]]);
        if (!xs.empty()) {
            const auto glyph = static_cast<std::size_t>(static_cast<qsizetype>(pair) * PairUnits);
            advance = static_cast<std::int32_t>(xs[glyph + 1] - xs[glyph]);
            continue;
        }
        // Some pair is drawn otherwise (as a ligature): each by itself, to tell which.
        const std::vector<std::int64_t> two =
            GlyphXs(QString(QChar(first)) + QChar(seconds[pair]), font_);
        advance = two.size() == 2 ? static_cast<std::int32_t>(two[1] - two[0]) : Joined;
    }
}

// Walks a text's units in order, giving each one's advance as Qt shapes it: beside the next
// unit in the same run, or alone at the end of a run, of a piece, or beside a syllable, which
// the font of Hangul kerns with none. A Latin letter starts a run of Latin and a syllable one
// of Hangul; the rest go with the run they are in, and in a run of Hangul are drawn in the
// font of Hangul. Without `Hangul` the text holds none and starts in no run of it: the walk
// looks for neither, as fast as a walk of Latin letters can be.
template <bool Hangul> class MemoWordAdvances::Walker {
public:
    Walker(const MemoWordAdvances& advances, QStringView text, qsizetype offset,
           std::span<const int> pieceEnds, bool inHangul)
        : advances_(advances), units_(UnitsOf(text).data()), size_(text.size()), offset_(offset),
          pieceEnds_(pieceEnds),
          piece_(std::upper_bound(pieceEnds.begin(), pieceEnds.end(), offset)),
          pieceEnd_(NextEnd()), hangulRun_(inHangul), index_(advances.index_.data()),
          pairs_(advances.pairs_.data()), alone_(advances.alone_.data()) {}
    // The advance of the unit at `at`: the units are asked for one after another.
    std::int64_t Advance(qsizetype at) {
        const char16_t unit = units_[at];
        if constexpr (!Hangul) {
            if (at + 1 != pieceEnd_)
                return pairs_[PairIndex(index_[unit], index_[units_[at + 1]])];
            if (piece_ != pieceEnds_.end())
                ++piece_;
            pieceEnd_ = NextEnd();
            return alone_[index_[unit]];
        }
        const bool syllable = MemoHangulAdvances::Is(unit);
        if (syllable)
            hangulRun_ = true;
        else if (IsLatin(unit))
            hangulRun_ = false;
        const MemoWordAdvances& font = Font();
        if (at + 1 == pieceEnd_) {
            if (piece_ != pieceEnds_.end())
                ++piece_;
            pieceEnd_ = NextEnd();
        } else if (!syllable) {
            const char16_t next = units_[at + 1];
            if (!MemoHangulAdvances::Is(next) && !(hangulRun_ && IsLatin(next)))
                return font.Pair(font.index_[unit], font.index_[next]);
        }
        return syllable ? advances_.hangul_.Advance(unit)
                        : font.alone_[static_cast<std::size_t>(font.index_[unit])];
    }
    // The negative right bearing, made positive, of the unit last asked for, which is at `at`,
    // and the least of its font's.
    std::int64_t Hanging(qsizetype at) const {
        const char16_t unit = units_[at];
        if (MemoHangulAdvances::Is(unit))
            return advances_.hangul_.Hanging(unit);
        const MemoWordAdvances& font = Font();
        return font.hanging_[static_cast<std::size_t>(font.index_[unit])];
    }
    std::int64_t LeastBearing() const { return Font().leastBearing_; }

private:
    static bool IsLatin(char16_t unit) { return Measures(unit) && !IsCommon(unit); }
    const MemoWordAdvances& Font() const {
        return Hangul && hangulRun_ ? *advances_.inHangul_ : advances_;
    }
    qsizetype NextEnd() const {
        return piece_ != pieceEnds_.end() && *piece_ - offset_ < size_ ? *piece_ - offset_ : size_;
    }

    const MemoWordAdvances& advances_;
    const char16_t* units_;
    qsizetype size_;
    qsizetype offset_;
    std::span<const int> pieceEnds_;
    std::span<const int>::iterator piece_;
    qsizetype pieceEnd_;
    bool hangulRun_;
    // The Latin font's tables, read straight.
    const int* index_;
    const std::int32_t* pairs_;
    const std::int32_t* alone_;
};

void MemoWordAdvances::Break(QStringView word, qsizetype offset, std::span<const int> pieceEnds,
                             bool inHangul, std::vector<int>& starts,
                             std::vector<qreal>& advances) const {
    if (inHangul || HoldsHangul(word))
        BreakIn<Walker<true>>(word, offset, pieceEnds, inHangul, starts, advances);
    else
        BreakIn<Walker<false>>(word, offset, pieceEnds, false, starts, advances);
}

bool MemoWordAdvances::HoldsHangul(QStringView text) noexcept {
    // Four units at a time, looked at one by one only where one of them is 0x8000 or above,
    // which no Latin letter is.
    const auto* units = UnitsOf(text).data();
    constexpr std::uint64_t HighBits = 0x8000'8000'8000'8000;
    qsizetype at = 0;
    for (; at + 4 <= text.size(); at += 4) {
        std::uint64_t four = 0;
        std::memcpy(&four, units + at, sizeof four);
        if ((four & HighBits) != 0)
            break;
    }
    for (; at < text.size(); ++at)
        if (MemoHangulAdvances::Is(units[at]))
            return true;
    return false;
}

template <typename WalkerType>
void MemoWordAdvances::BreakIn(QStringView word, qsizetype offset, std::span<const int> pieceEnds,
                               bool inHangul, std::vector<int>& starts,
                               std::vector<qreal>& advances) const {
    starts.push_back(0);
    if (word.isEmpty()) {
        advances.push_back(0);
        return;
    }
    WalkerType walker(*this, word, offset, pieceEnds, inHangul);
    qsizetype rowStart = 0;
    std::int64_t row = 0;
    for (qsizetype at = 0; at < word.size(); ++at) {
        const std::int64_t advance = walker.Advance(at);
        std::int64_t with = row + advance;
        // Its bearing counts only near the edge, as Qt looks at it only there.
        if (with + walker.LeastBearing() > width_ && at > rowStart &&
            with + walker.Hanging(at) > width_) {
            advances.push_back(MemoPixels(row));
            starts.push_back(static_cast<int>(at));
            rowStart = at;
            with = advance;
        }
        row = with;
    }
    advances.push_back(MemoPixels(row));
}

bool MemoWordAdvances::Wrap(QStringView text, qsizetype offset, std::span<const int> pieceEnds,
                            bool inHangul, std::vector<int>& starts) const {
    if (inHangul || HoldsHangul(text))
        return WrapIn<Walker<true>>(text, offset, pieceEnds, inHangul, starts);
    return WrapIn<Walker<false>>(text, offset, pieceEnds, false, starts);
}

template <typename WalkerType>
bool MemoWordAdvances::WrapIn(QStringView text, qsizetype offset, std::span<const int> pieceEnds,
                              bool inHangul, std::vector<int>& starts) const {
    starts.push_back(0);
    const qsizetype size = text.size();
    if (size == 0)
        return true;
    const auto* units = UnitsOf(text).data();
    WalkerType walker(*this, text, offset, pieceEnds, inHangul);
    std::int64_t row = 0; // the row's words and the spaces between them
    bool rowHasWord = false;
    qsizetype at = 0;
    while (at < size) {
        std::int64_t spaces = 0;
        for (; at < size && units[at] == u' '; ++at)
            spaces += walker.Advance(at);
        // Spaces wider than the row end it among them.
        if (spaces > width_)
            return false;
        if (at == size)
            break;
        const qsizetype wordStart = at;
        std::int64_t word = 0;
        for (; at < size && units[at] != u' '; ++at)
            word += walker.Advance(at);
        const std::int64_t hanging = walker.Hanging(at - 1);
        const std::int64_t leastBearing = walker.LeastBearing();
        // Qt looks at the last glyph's bearing only where the font's least bearing could take
        // the row past its edge; where this one would, and that would not, its rows differ
        // in ways not followed here.
        auto over = [&](std::int64_t with) {
            const bool near = with + leastBearing > width_;
            if (!near && with + hanging > width_)
                return std::optional<bool>();
            return std::optional<bool>(near && with + hanging > width_);
        };
        std::optional<bool> full = over(row + spaces + word);
        if (!full)
            return false;
        if (*full && rowHasWord) {
            // The row ends before the word, the spaces hanging past its edge.
            starts.push_back(static_cast<int>(wordStart));
            full = over(word);
            if (!full)
                return false;
            row = 0;
            spaces = 0;
        }
        // A word wider than a row by itself is broken anywhere.
        if (*full)
            return false;
        row += spaces + word;
        rowHasWord = true;
    }
    return true;
}
