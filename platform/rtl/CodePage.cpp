#include "CodePage.h"

#include "Exceptions.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iconv.h>
#include <cstring>
#include <memory>

using namespace std::literals;

namespace {

const char* const Utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

Iconv OpenIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // (iconv_t)-1 is iconv_open's documented failure value.
    return Iconv(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd); // NOLINT(performance-no-int-to-ptr)
}

// Runs the whole input through cd. Where iconv meets a sequence it cannot convert, the
// replacement is written and `skip(input, left)` input bytes are passed over: usually the
// first byte of the sequence, none when iconv has already passed the sequence itself.
template <typename Skip>
std::string Convert(iconv_t cd, std::string_view input, std::string_view replacement,
                    std::size_t outputGuess, Skip skip) {
    std::string output(outputGuess + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t written = 0;
    const char* lastFailure = nullptr;
    while (inLeft > 0) {
        char* out = output.data() + written;
        std::size_t outLeft = output.size() - written;
        const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        written = output.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        // EILSEQ: an invalid or unmappable sequence; EINVAL: one cut off by the end.
        if (output.size() - written < replacement.size())
            output.resize(output.size() * 2);
        std::memcpy(output.data() + written, replacement.data(), replacement.size());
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
        char* out = output.data() + written;
        std::size_t outLeft = output.size() - written;
        if (iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1)) {
            written = output.size() - outLeft;
            break;
        }
        output.resize(output.size() * 2);
    }
    output.resize(written);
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

UnicodeString BytesToUnicode(const std::string& bytes) {
    UnicodeString text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

UnicodeString Decode(std::string_view bytes, const char* charset) {
    Iconv cd = OpenIconv(Utf16, charset);
    if (!cd)
        return UnicodeString(bytes.begin(), bytes.end());
    const char16_t replacement = u'\uFFFD';
    const std::string_view replacementBytes(reinterpret_cast<const char*>(&replacement), 2);
    Iconv probe = OpenIconv(Utf16, charset);
    auto skip = [&probe](const char* in, std::size_t left) -> std::size_t {
        return probe && StartsValid(static_cast<iconv_t>(probe.get()), in, left) ? 0 : 1;
    };
    // Every input byte yields at most one UTF-16 unit (a four-byte UTF-8 sequence two).
    return BytesToUnicode(Convert(static_cast<iconv_t>(cd.get()), bytes, replacementBytes,
                                  bytes.size() * 2, skip));
}

std::string Encode(std::u16string_view text, const char* charset) {
    Iconv cd = OpenIconv(charset, Utf16);
    if (!cd)
        return std::string(text.size(), '?');
    const std::string_view input(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    // A character the target lacks is passed over whole: a surrogate pair is one character.
    auto skip = [](const char* in, std::size_t left) -> std::size_t {
        char16_t units[2] = {};
        std::memcpy(units, in, left >= 4 ? 4 : 2);
        const bool pair = units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 &&
                          units[1] < 0xE000;
        return pair ? 4 : 2;
    };
    return Convert(static_cast<iconv_t>(cd.get()), input, "?", text.size() * 2, skip);
}

std::string IconvNameFor(int number) {
    switch (number) {
    case 65001:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 51949:
        return "EUC-KR";
    case 51932:
        return "EUC-JP";
    case 28603:
        return "ISO-8859-13";
    case 28605:
        return "ISO-8859-15";
    default:
        if (number >= 28591 && number <= 28599)
            return "ISO-8859-" + std::to_string(number - 28590);
        return "CP" + std::to_string(number);
    }
}

Exception Refusal(std::string_view setting, std::string_view why) {
    return Exception(u"CODECOUNT_CODEPAGE=\"" + Utf8ToUnicode(setting) + u"\": " +
                     AsciiToUnicode(why));
}

} // namespace

CodePage CodePageFromSetting(const char* setting) {
    const std::string_view text = setting ? setting : "";
    if (text.empty())
        return CodePage{DefaultCodePage, IconvNameFor(DefaultCodePage)};
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number <= 0)
        throw Refusal(text, "not a Windows code page number (such as 949, or 65001 for UTF-8)");
    CodePage codePage{number, IconvNameFor(number)};
    if (!OpenIconv(Utf16, codePage.iconvName.c_str()) ||
        !OpenIconv(codePage.iconvName.c_str(), Utf16))
        throw Refusal(text, "iconv on this system has no code page " + std::to_string(number));
    // The program relies on ASCII, and on CR, LF and NUL being single bytes of their own:
    // UTF-16 and EBCDIC code pages are not ANSI code pages.
    const std::u16string_view probe = u"\r\n0Az~";
    if (Encode(probe, codePage.iconvName.c_str()) != std::string_view("\r\n0Az~") ||
        Decode(std::string_view("\0", 1), codePage.iconvName.c_str()) != u"\0"sv)
        throw Refusal(text, "code page " + std::to_string(number) + " is not an 8-bit code page");
    return codePage;
}

const CodePage& ActiveCodePage() {
    // Read once per distinct value, so tests may switch it and the hot paths do not pay.
    static std::string cachedSetting;
    static CodePage cached;
    static bool valid = false;
    const char* setting = std::getenv("CODECOUNT_CODEPAGE");
    const std::string current = setting ? setting : "";
    if (!valid || current != cachedSetting) {
        cached = CodePageFromSetting(setting);
        cachedSetting = current;
        valid = true;
    }
    return cached;
}

UnicodeString AnsiToUnicode(std::string_view bytes, const CodePage& codePage) {
    return Decode(bytes, codePage.iconvName.c_str());
}

AnsiString UnicodeToAnsi(std::u16string_view text, const CodePage& codePage) {
    return Encode(text, codePage.iconvName.c_str());
}

UnicodeString Utf8ToUnicode(std::string_view utf8) { return Decode(utf8, "UTF-8"); }

std::string UnicodeToUtf8(std::u16string_view text) {
    // Unicode has every character, so only a lone surrogate turns into "?".
    return Encode(text, "UTF-8");
}

UnicodeString AsciiToUnicode(std::string_view ascii) {
    return UnicodeString(ascii.begin(), ascii.end());
}

UnicodeString ConvertToUnicode(std::string_view bytes, const char* charset) {
    return Decode(bytes, charset);
}
