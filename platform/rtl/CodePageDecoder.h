#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Decodes text in one charset to UTF-16 exactly as DecodeCharset (Charset.h) does, but from a
// table built once from iconv's own answers: every byte alone, and every pair of bytes, is
// decoded by iconv when the table is made, and the table keeps what iconv gave for the
// characters that decode alike wherever they stand. UTF-8's valid sequences are decoded the
// standard way. Anything else (an invalid or cut sequence, a byte the table does not know) is
// left to iconv, from there to the end of its line or, some kilobytes on, to just after two
// bytes below 0x80 in a row: in the code pages the program takes, no byte of a character is a
// line feed and no character holds two bytes below 0x80 in a row, so decoding starts alike
// after either.
//
// What this class does not do: encode, or take charsets whose ASCII bytes are not ASCII (those
// have shift states that a table cannot follow; For gives null for them).
class CodePageDecoder {
public:
    // The decoder of a charset, built on first use and kept; null when the charset has no
    // table (iconv does not know it, or its bytes below 0x80 are not ASCII).
    static std::shared_ptr<const CodePageDecoder> For(const std::string& charset);
    // How many bytes of text pay for a table's building: it costs about what it saves against
    // iconv on some MiB of text, so less text is decoded sooner without one (scripts/bench
    // times both).
    static constexpr std::size_t PaysFrom = 8 << 20;
    // True where the two bytes before `at` are below 0x80: in a charset the table takes, whose
    // bytes below 0x80 are each a character alone, and in every code page the program takes,
    // whose characters of more bytes never hold two of them in a row, a character starts
    // there however the bytes before are read. Decoding may start there anew.
    static bool AfterTwoAscii(std::string_view bytes, std::size_t at) noexcept {
        return at >= 2 && static_cast<unsigned char>(bytes[at - 2]) < 0x80 &&
               static_cast<unsigned char>(bytes[at - 1]) < 0x80;
    }

    using Sink = std::function<void(std::span<char16_t> piece)>;
    // DecodeCharsetInPieces(bytes, charset, scratch, onPiece), faster: the text is written into
    // `scratch` (at least two units) and handed on each time it is full, and at the end.
    void Decode(std::string_view bytes, std::span<char16_t> scratch, const Sink& onPiece) const;
    // How many UTF-16 units Decode makes of `bytes`, without keeping them: ASCII is counted
    // eight bytes at a time, the rest decoded a little at a time on the stack.
    std::size_t Units(std::string_view bytes) const;

private:
    explicit CodePageDecoder(std::string charset) : charset_(std::move(charset)) {}
    bool Build();
    // The characters the table knows at the start of `bytes`, written to `out` until it has
    // room for fewer than two units: how many bytes they took (stops at one it does not know).
    std::size_t DecodeKnown(std::string_view bytes, char16_t*& out, const char16_t* end) const;

    enum class Kind : unsigned char { Unknown, Single, Lead, Utf8Lead };
    std::string charset_;
    bool utf8_ = false;
    std::array<Kind, 256> kinds_{};
    std::array<char16_t, 256> singles_{};
    std::vector<char16_t> pairs_; // [lead * 256 + trail]; 0: not a character the table knows
};
