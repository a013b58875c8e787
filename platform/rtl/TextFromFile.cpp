#include "TextFromFile.h"

#include <algorithm>

UnicodeString TextFromFileBytes(std::string_view bytes, const CodePage& codePage) {
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    UnicodeString text = AnsiToUnicode(bytes, codePage);
    // CR and LF decode to themselves in every code page the program accepts, so breaks are
    // normalised after decoding, in place: the result is never longer.
    auto out = text.begin();
    for (auto in = text.begin(); in != text.end(); ++in) {
        if (*in == u'\r') {
            *out++ = u'\n';
            if (in + 1 != text.end() && in[1] == u'\n')
                ++in;
        } else {
            *out++ = *in;
        }
    }
    text.erase(out, text.end());
    return text;
}

TextFileDecoder::TextFileDecoder(const CodePage& codePage, Sink sink, std::size_t batch)
    : codePage_(codePage), sink_(std::move(sink)), batch_(batch) {}

void TextFileDecoder::Decode(std::string_view bytes) {
    if (bytes.empty())
        return;
    const UnicodeString text = TextFromFileBytes(bytes, codePage_);
    sink_(text);
}

void TextFileDecoder::Feed(std::string_view block) {
    if (cut_)
        return;
    if (const auto nul = block.find('\0'); nul != std::string_view::npos) {
        cut_ = true;
        pending_.append(block.substr(0, nul));
        Decode(pending_);
        pending_.clear();
        return;
    }
    pending_.append(block);
    if (pending_.size() < batch_)
        return;
    const auto lastFeed = pending_.rfind('\n');
    if (lastFeed == std::string::npos)
        return; // one long line so far: wait for its end
    Decode(std::string_view(pending_).substr(0, lastFeed + 1));
    pending_.erase(0, lastFeed + 1);
}

void TextFileDecoder::Finish() {
    if (!cut_)
        Decode(pending_);
    pending_.clear();
    cut_ = true;
}

UnicodeString WithCrLf(std::u16string_view text) {
    UnicodeString result;
    result.reserve(text.size() +
                   static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n')));
    for (const char16_t c : text) {
        if (c == u'\n')
            result += u'\r';
        result += c;
    }
    return result;
}
