#include "Charset.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace {

const char* const Utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

Iconv OpenIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // (iconv_t)-1 is iconv_open's documented failure value.
    const auto failed = reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)
    return Iconv(cd == failed ? nullptr : cd);
}

// Runs the whole input through cd into `buffer`, handing on what it holds to `emit(bytes,
// size)` each time it fills, and at the end. Where iconv meets a sequence it cannot convert,
// the replacement is written and `skip(input, left)` input bytes are passed over: usually the
// first byte of the sequence, none when iconv has already passed the sequence itself.
template <typename Skip, typename Emit>
void ConvertInPieces(iconv_t cd, std::string_view input, std::string_view replacement,
                     std::span<char> buffer, Skip skip, Emit emit) {
    std::size_t written = 0;
    const auto flush = [&] {
        if (written > 0)
            emit(buffer.data(), written);
        written = 0;
    };
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    const char* lastFailure = nullptr;
    while (inLeft > 0) {
        char* out = buffer.data() + written;
        std::size_t outLeft = buffer.size() - written;
        const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        written = buffer.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            flush();
            continue;
        }
        // EILSEQ: an invalid or unmappable sequence; EINVAL: one cut off by the end.
        if (buffer.size() - written < replacement.size())
            flush();
        std::memcpy(buffer.data() + written, replacement.data(), replacement.size());
        written += replacement.size();
        if (errno == EINVAL || inLeft == 0)
            break;
        // Failing twice at one place means the skip found nothing to pass: pass a byte, so
        // the loop always advances.
        std::size_t passed = in == lastFailure ? 1 : skip(in, inLeft);
        passed = std::min(passed, inLeft);
        lastFailure = in;
        in += passed;
        inLeft -= passed;
    }
    // Flush any shift state the target charset keeps.
    for (;;) {
        char* out = buffer.data() + written;
        std::size_t outLeft = buffer.size() - written;
        if (iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1)) {
            written = buffer.size() - outLeft;
            break;
        }
        flush();
    }
    flush();
}

// The same into a string, reserved for `outputGuess` bytes and never cleared beforehand.
template <typename Skip>
std::string Convert(iconv_t cd, std::string_view input, std::string_view replacement,
                    std::size_t outputGuess, Skip skip) {
    std::string output;
    output.reserve(outputGuess);
    char buffer[16 << 10];
    ConvertInPieces(cd, input, replacement, buffer, skip,
                    [&output](const char* bytes, std::size_t size) { output.append(bytes, size); });
    return output;
}

// True when text starts with a sequence the charset converts: then an error reported at
// this place was about bytes iconv has already passed, as glibc's CP949 does for a lead
// byte followed by an unassigned trail byte.
bool StartsValid(iconv_t probe, const char* text, std::size_t left) {
    char* in = const_cast<char*>(text);
    std::size_t inLeft = std::min<std::size_t>(left, 4);
    char buffer[16];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const bool whole = inLeft == left;
    iconv(probe, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = iconv(probe, &in, &inLeft, &out, &outLeft);
    // A sequence cut off by the end of the input is valid as far as it goes; one cut off by
    // the probe's window is longer than any valid sequence.
    return result != static_cast<std::size_t>(-1) || in != text || (errno == EINVAL && whole);
}

} // namespace

void DecodeCharsetInPieces(std::string_view bytes, const char* charset, std::span<char16_t> scratch,
                           const std::function<void(std::span<char16_t> piece)>& onPiece) {
    Iconv cd = OpenIconv(Utf16, charset);
    if (!cd) {
        // Byte for byte.
        while (!bytes.empty()) {
            const std::size_t size = std::min(bytes.size(), scratch.size());
            std::copy_n(reinterpret_cast<const unsigned char*>(bytes.data()), size, scratch.data());
            onPiece(scratch.first(size));
            bytes.remove_prefix(size);
        }
        return;
    }
    const char16_t replacement = u'\uFFFD';
    const std::string_view replacementBytes(reinterpret_cast<const char*>(&replacement), 2);
    Iconv probe = OpenIconv(Utf16, charset);
    auto skip = [&probe](const char* in, std::size_t left) -> std::size_t {
        return probe && StartsValid(static_cast<iconv_t>(probe.get()), in, left) ? 0 : 1;
    };
    // iconv writes whole UTF-16 units: every piece is a whole number of them.
    const std::span<char> buffer(reinterpret_cast<char*>(scratch.data()), scratch.size_bytes());
    ConvertInPieces(static_cast<iconv_t>(cd.get()), bytes, replacementBytes, buffer, skip,
                    [&](const char* data, std::size_t size) {
                        onPiece({reinterpret_cast<char16_t*>(const_cast<char*>(data)), size / 2});
                    });
}

UnicodeString DecodeCharset(std::string_view bytes, const char* charset) {
    UnicodeString text;
    // Every input byte yields at most one UTF-16 unit (a four-byte UTF-8 sequence two).
    text.reserve(bytes.size());
    char16_t scratch[8 << 10];
    DecodeCharsetInPieces(bytes, charset, scratch, [&text](std::span<char16_t> piece) {
        text.append(piece.data(), piece.size());
    });
    return text;
}

std::string EncodeCharset(std::u16string_view text, const char* charset) {
    Iconv cd = OpenIconv(charset, Utf16);
    if (!cd)
        return std::string(text.size(), '?');
    const std::string_view input(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    // A character the target lacks is passed over whole: a surrogate pair is one character.
    auto skip = [](const char* in, std::size_t left) -> std::size_t {
        char16_t units[2] = {};
        std::memcpy(units, in, left >= 4 ? 4 : 2);
        const bool pair =
            units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000;
        return pair ? 4 : 2;
    };
    return Convert(static_cast<iconv_t>(cd.get()), input, "?", text.size() * 2, skip);
}

bool CharsetConvertsBothWays(const char* charset) {
    return OpenIconv(Utf16, charset) && OpenIconv(charset, Utf16);
}

UnicodeString Utf8ToUnicode(std::string_view utf8) {
    return DecodeCharset(utf8, "UTF-8");
}

std::string UnicodeToUtf8(std::u16string_view text) {
    // Unicode has every character, so only a lone surrogate turns into "?".
    return EncodeCharset(text, "UTF-8");
}

UnicodeString AsciiToUnicode(std::string_view ascii) {
    return UnicodeString(ascii.begin(), ascii.end());
}
