#include "CodePageDecoder.h"

#include "Charset.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr char16_t Replacement = u'\uFFFD';

// What iconv makes of each of `inputs`, decoded in one call with a line feed after each: the
// text split at its line feeds. Empty when a line feed went missing or came from elsewhere.
std::vector<std::u16string> DecodeEachOnItsLine(const std::vector<std::string>& inputs,
                                                const std::string& charset) {
    std::string joined;
    for (const std::string& input : inputs)
        joined.append(input).push_back('\n');
    const std::u16string text = DecodeCharset(joined, charset.c_str());
    std::vector<std::u16string> lines;
    lines.reserve(inputs.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            lines.emplace_back(text, start, i - start);
            start = i + 1;
        }
    }
    if (lines.size() != inputs.size() || start != text.size())
        return {};
    return lines;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many bytes at the start of `bytes` are ASCII, looked at a word at a time.
std::size_t AsciiPrefix(std::string_view bytes) {
    std::size_t i = 0;
    for (std::uint64_t word = 0; i + sizeof word <= bytes.size(); i += sizeof word) {
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if ((word & 0x8080808080808080u) != 0)
            break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

// Where iconv, decoding from a byte the table does not know, may hand back to the table: past
// the next line feed, or sooner after two bytes below 0x80 in a row (AfterTwoAscii), which
// start a character however the bytes before them are read. A long line with a stray byte near
// its start is not left to iconv, which is slower than the table, to its end; but iconv takes
// some kilobytes at a time, as each call opens it anew, so that bytes the table mostly does not
// know cost no more than before.
std::size_t IconvPart(std::string_view bytes) {
    constexpr std::size_t AtLeast = 4096;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if (bytes[i - 1] == '\n')
            return i;
        if (i >= AtLeast && CodePageDecoder::AfterTwoAscii(bytes, i + 1))
            return i + 1;
    }
    return bytes.size();
}

} // namespace

std::shared_ptr<const CodePageDecoder> CodePageDecoder::For(const std::string& charset) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const CodePageDecoder>> built;
    const std::lock_guard lock(mutex);
    if (const auto found = built.find(charset); found != built.end())
        return found->second;
    std::shared_ptr<CodePageDecoder> decoder(new CodePageDecoder(charset));
    if (!decoder->Build())
        decoder.reset();
    built.emplace(charset, decoder);
    return decoder;
}

bool CodePageDecoder::Build() {
    if (!CharsetConvertsBothWays(charset_.c_str()) ||
        DecodeCharset("\n", charset_.c_str()) != u"\n")
        return false;
    // Every byte but the line feed, each on its line: ASCII must come out as ASCII.
    std::vector<std::string> bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\n')
            bytes.emplace_back(1, static_cast<char>(b));
    const std::vector<std::u16string> alone = DecodeEachOnItsLine(bytes, charset_);
    if (alone.empty())
        return false;
    auto aloneOf = [&alone](int b) -> const std::u16string& {
        return alone[static_cast<std::size_t>(b < '\n' ? b : b - 1)];
    };
    for (int b = 0; b < 0x80; ++b)
        if (b != '\n' && aloneOf(b) != std::u16string(1, static_cast<char16_t>(b)))
            return false;
    for (int b = 0; b < 0x80; ++b)
        kinds_[static_cast<std::size_t>(b)] = Kind::Single;
    utf8_ = charset_ == "UTF-8";
    if (utf8_) {
        for (int b = 0xC2; b <= 0xF4; ++b)
            kinds_[static_cast<std::size_t>(b)] = Kind::Utf8Lead;
        return true;
    }
    // Every byte from 0x80 followed by every byte but the line feed, each pair on its line.
    std::vector<std::string> twos;
    twos.reserve(std::size_t{128} * 255);
    for (int b = 0x80; b < 256; ++b)
        for (int t = 0; t < 256; ++t)
            if (t != '\n')
                twos.push_back({static_cast<char>(b), static_cast<char>(t)});
    const std::vector<std::u16string> pairs = DecodeEachOnItsLine(twos, charset_);
    if (pairs.empty())
        return false;
    pairs_.assign(std::size_t{256} * 256, 0);
    for (int b = 0x80; b < 256; ++b) {
        const std::u16string& single = aloneOf(b);
        auto pairOf = [&](int t) -> const std::u16string& {
            return pairs[static_cast<std::size_t>(b - 0x80) * 255 +
                         static_cast<std::size_t>(t < '\n' ? t : t - 1)];
        };
        if (single.size() == 1 && single[0] != Replacement) {
            // A character of one byte, provided it decodes so before every other byte.
            bool alike = true;
            for (int t = 0; t < 256 && alike; ++t)
                alike = t == '\n' || pairOf(t) == single + aloneOf(t);
            if (alike) {
                kinds_[static_cast<std::size_t>(b)] = Kind::Single;
                singles_[static_cast<std::size_t>(b)] = single[0];
            }
            continue;
        }
        // A lead byte: the pairs that make one character.
        bool any = false;
        for (int t = 0; t < 256; ++t) {
            if (t == '\n')
                continue;
            const std::u16string& pair = pairOf(t);
            if (pair.size() == 1 && pair[0] != Replacement && pair[0] != 0) {
                pairs_[static_cast<std::size_t>(b) * 256 + static_cast<std::size_t>(t)] = pair[0];
                any = true;
            }
        }
        if (any)
            kinds_[static_cast<std::size_t>(b)] = Kind::Lead;
    }
    return true;
}

std::size_t CodePageDecoder::DecodeKnown(std::string_view bytes, char16_t*& out,
                                         const char16_t* end) const {
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const stop = begin + bytes.size();
    const auto* p = begin;
    while (p < stop && end - out >= 2) {
        const unsigned char b = *p;
        if (b < 0x80) {
            // A run of ASCII widened at once, which the compiler does many bytes at a time.
            const auto room =
                std::min(static_cast<std::size_t>(end - out), static_cast<std::size_t>(stop - p));
            const std::size_t run =
                AsciiPrefix(std::string_view(reinterpret_cast<const char*>(p), room));
            out = std::copy(p, p + run, out);
            p += run;
            continue;
        }
        switch (kinds_[b]) {
        case Kind::Single:
            *out++ = singles_[b];
            ++p;
            continue;
        case Kind::Lead:
            if (stop - p >= 2) {
                if (const char16_t unit = pairs_[b * 256u + p[1]]; unit != 0) {
                    *out++ = unit;
                    p += 2;
                    continue;
                }
            }
            break;
        case Kind::Utf8Lead: {
            // The standard forms only: no overlong one, no surrogate, nothing past U+10FFFF.
            const std::ptrdiff_t left = stop - p;
            if (b < 0xE0) {
                if (left >= 2 && IsContinuation(p[1])) {
                    *out++ = static_cast<char16_t>((b & 0x1F) << 6 | (p[1] & 0x3F));
                    p += 2;
                    continue;
                }
            } else if (b < 0xF0) {
                const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
                const unsigned char high = b == 0xED ? 0x9F : 0xBF;
                if (left >= 3 && p[1] >= low && p[1] <= high && IsContinuation(p[2])) {
                    *out++ = static_cast<char16_t>((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 |
                                                   (p[2] & 0x3F));
                    p += 3;
                    continue;
                }
            } else {
                const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
                const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
                if (left >= 4 && p[1] >= low && p[1] <= high && IsContinuation(p[2]) &&
                    IsContinuation(p[3])) {
                    const char32_t code =
                        static_cast<char32_t>((b & 0x07) << 18 | (p[1] & 0x3F) << 12 |
                                              (p[2] & 0x3F) << 6 | (p[3] & 0x3F)) -
                        0x10000;
                    *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
                    *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
                    p += 4;
                    continue;
                }
            }
            break;
        }
        case Kind::Unknown:
            break;
        }
        break; // a byte the table does not know
    }
    return static_cast<std::size_t>(p - begin);
}

void CodePageDecoder::Decode(std::string_view bytes, std::span<char16_t> scratch,
                             const Sink& onPiece) const {
    char16_t* out = scratch.data();
    const char16_t* const end = scratch.data() + scratch.size();
    auto flush = [&] {
        if (out > scratch.data())
            onPiece(scratch.first(static_cast<std::size_t>(out - scratch.data())));
        out = scratch.data();
    };
    while (!bytes.empty()) {
        bytes.remove_prefix(DecodeKnown(bytes, out, end));
        if (bytes.empty())
            break;
        if (end - out < 2) {
            flush();
            continue;
        }
        // A byte the table does not know: iconv decodes from it to where a character surely
        // starts, and the table goes on from there.
        const std::size_t size = IconvPart(bytes);
        flush();
        DecodeCharsetInPieces(bytes.substr(0, size), charset_.c_str(), scratch, onPiece);
        bytes.remove_prefix(size);
    }
    flush();
}

std::size_t CodePageDecoder::Units(std::string_view bytes) const {
    // Every byte below 0x80 is a character by itself here (Build makes sure of it), so ASCII
    // is counted where a character starts, and the rest is decoded as Decode does.
    std::array<char16_t, 64> scratch;
    std::size_t units = 0;
    while (!bytes.empty()) {
        const std::size_t ascii = AsciiPrefix(bytes);
        units += ascii;
        bytes.remove_prefix(ascii);
        if (bytes.empty())
            break;
        char16_t* out = scratch.data();
        const std::size_t known = DecodeKnown(bytes, out, scratch.data() + scratch.size());
        units += static_cast<std::size_t>(out - scratch.data());
        bytes.remove_prefix(known);
        if (known > 0 || bytes.empty())
            continue;
        // A byte the table does not know: as in Decode, iconv from it to where a character
        // surely starts.
        const std::size_t size = IconvPart(bytes);
        DecodeCharsetInPieces(bytes.substr(0, size), charset_.c_str(), scratch,
                              [&units](std::span<char16_t> piece) { units += piece.size(); });
        bytes.remove_prefix(size);
    }
    return units;
}
