#pragma once

#include "MemoDecoder.h"

#include <QString>
#include <string>
#include <string_view>

// A made-up double-byte code page for the memo's tests, which know no real one: ASCII is
// itself but 0x1E, the paragraph separator; a byte from 0x80 and one from 0x40 after it (but
// 0x7F) are a Hangul syllable; any other byte from 0x80 is U+FFFD.
class TestDecoder final : public MemoDecoder {
public:
    // Whether it says it may be cut after two ASCII bytes (it may): one that says not has its
    // long lines decoded whole.
    enum class Cuts { AfterTwoAscii, Never };
    explicit TestDecoder(Cuts cuts = Cuts::AfterTwoAscii) : cuts_(cuts) {}
    template <typename Unit> static void Each(std::string_view bytes, Unit&& unit) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1E) {
                unit(u'\u2029');
            } else if (b < 0x80) {
                unit(static_cast<char16_t>(b));
            } else if (i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x40 &&
                       bytes[i + 1] != 0x7F) {
                const auto t = static_cast<unsigned char>(bytes[++i]);
                unit(static_cast<char16_t>(0xAC00 + ((b - 0x80) * 0xC0 + (t - 0x40)) % 11172));
            } else {
                unit(u'\uFFFD');
            }
        }
    }
    std::size_t Units(std::string_view bytes) const override {
        std::size_t units = 0;
        Each(bytes, [&units](char16_t) { ++units; });
        return units;
    }
    std::size_t Decode(std::string_view bytes, char16_t* out) const noexcept override {
        std::size_t units = 0;
        Each(bytes, [&](char16_t unit) { out[units++] = unit; });
        return units;
    }
    std::string_view ParagraphSeparator() const override { return "\x1E"; }
    // A byte below 0x80 is a character alone or a lead's second byte.
    bool CutsAfterTwoAscii() const noexcept override { return cuts_ == Cuts::AfterTwoAscii; }
    bool AsciiUnitEach() const noexcept override { return true; }
    // A lead's second byte is from 0x40.
    bool SpacesAlone() const noexcept override { return true; }

    // The memo's text of `bytes` decoded whole, its breaks made '\n'.
    static QString Whole(std::string_view bytes) {
        QString text;
        Each(bytes, [&text](char16_t unit) { text += QChar(unit); });
        return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(u'\r', u'\n')
            .replace(QChar(0x2029), u'\n');
    }

private:
    Cuts cuts_;
};
