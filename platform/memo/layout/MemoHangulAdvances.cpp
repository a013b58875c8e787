/*
 * Measures Hangul syllables lazily and judges, from the font's tables, whether each can be
 * measured alone. SetFont drops what was known of the former font; Plain then decides once and
 * keeps its answer in state_, using KernsNone for the kerning table. Measure fills advances_ and
 * hanging_ together, and must run for a syllable before Advance or Hanging reads it, as both
 * vectors start out empty.
 */
#include "MemoHangulAdvances.h"

#include "MemoFixed.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QString>
#include <QtEndian>
#include <algorithm>

bool MemoHangulAdvances::KernsNone(const QByteArray& table, const std::vector<bool>& glyphs) {
    if (table.isEmpty())
        return true;
    const auto* bytes = reinterpret_cast<const uchar*>(table.constData());
    const auto size = static_cast<std::size_t>(table.size());
    // Reads a big-endian word, or gives SIZE_MAX past the end, which no real word can equal, so a
    // truncated table fails the checks below.
    auto word = [&](std::size_t at) -> std::size_t {
        return at + 2 <= size ? qFromBigEndian<quint16>(bytes + at) : SIZE_MAX;
    };
    if (word(0) != 0)
        return false;
    const std::size_t tables = word(2);
    std::size_t at = 4;
    for (std::size_t t = 0; t < tables; ++t) {
        const std::size_t length = word(at + 2);
        const std::size_t coverage = word(at + 4);
        if (length == SIZE_MAX || coverage == SIZE_MAX || (coverage >> 8) != 0 || length < 14 ||
            at + length > size)
            return false;
        const std::size_t pairs = word(at + 6);
        // With at = 4 and two pairs, the table needs 4 + 14 + 12 = 30 bytes.
        if (at + 14 + pairs * 6 > size)
            return false;
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            const std::size_t left = word(at + 14 + pair * 6);
            const std::size_t right = word(at + 16 + pair * 6);
            if ((left < glyphs.size() && glyphs[left]) || (right < glyphs.size() && glyphs[right]))
                return false;
        }
        at += length;
    }
    return true;
}

void MemoHangulAdvances::SetFont(const QFont& font) {
    if (font == font_ && (state_ != State::Unknown || !advances_.empty()))
        return;
    font_ = font;
    state_ = State::Unknown;
    family_.clear();
    advances_.clear();
    hanging_.clear();
}

bool MemoHangulAdvances::Plain() {
    if (state_ != State::Unknown)
        return state_ == State::Plain;
    // Set before the checks, so that each early return leaves the refusal remembered and the
    // font's tables are not read again.
    state_ = State::Shaped;
    const QRawFont latin = QRawFont::fromFont(font_, QFontDatabase::Latin);
    const QRawFont hangul = QRawFont::fromFont(font_, QFontDatabase::Korean);
    if (!hangul.isValid() || !hangul.supportsCharacter(QChar(First)) ||
        (latin.isValid() && latin.supportsCharacter(QChar(First))))
        return false;
    for (const char* tag : {"GSUB", "GPOS", "morx", "kerx"})
        if (!hangul.fontTable(tag).isEmpty())
            return false;
    QString syllables;
    syllables.reserve(Last - First + 1);
    for (char16_t unit = First; unit <= Last; ++unit)
        syllables += QChar(unit);
    std::vector<bool> glyphs;
    for (const quint32 glyph : hangul.glyphIndexesForString(syllables)) {
        // Glyph indexes come in no promised order, so the flags grow to the largest met; KernsNone
        // takes indexes past the end as not Hangul.
        if (glyph >= glyphs.size())
            glyphs.resize(glyph + 1, false);
        glyphs[glyph] = true;
    }
    if (!KernsNone(hangul.fontTable("kern"), glyphs))
        return false;
    family_ = hangul.familyName();
    state_ = State::Plain;
    return true;
}

void MemoHangulAdvances::Measure(char16_t syllable) {
    if (advances_.empty()) {
        advances_.assign(Last - First + 1, -1);
        hanging_.assign(Last - First + 1, 0);
    }
    // The index is unchecked: the caller must pass a unit for which Is() holds.
    std::int32_t& advance = advances_[syllable - First];
    if (advance >= 0)
        return;
    const QFontMetricsF metrics(font_);
    advance = static_cast<std::int32_t>(MemoFixed(metrics.horizontalAdvance(QChar(syllable))));
    // A right bearing of -0.5 px is -32 in 1/64 px and is kept as 32; a positive one is kept as 0.
    hanging_[syllable - First] = static_cast<std::int32_t>(
        -std::min<std::int64_t>(0, MemoFixed(metrics.rightBearing(QChar(syllable)))));
}
