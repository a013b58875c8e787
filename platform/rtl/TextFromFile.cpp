#include "TextFromFile.h"

#include "Charset.h"

#include <algorithm>

UnicodeString TextFromFileBytes(std::string_view bytes, const CodePage& codePage) {
    // The decoder given the bytes at once: one place that cuts, decodes and makes the breaks.
    UnicodeString text;
    text.reserve(bytes.size());
    TextFileDecoder decoder(codePage, [&text](std::u16string_view piece) { text += piece; });
    decoder.Feed(bytes);
    decoder.Finish();
    return text;
}

TextFileDecoder::TextFileDecoder(const CodePage& codePage, Sink sink, std::size_t batch,
                                 std::size_t scratchUnits)
    : codePage_(codePage), sink_(std::move(sink)), batch_(batch),
      scratchUnits_(std::max<std::size_t>(2, scratchUnits)) {}

void TextFileDecoder::Decode(std::string_view bytes) {
    if (bytes.empty())
        return;
    if (!scratch_)
        scratch_.reset(new char16_t[scratchUnits_]); // written before it is read
    const std::span<char16_t> scratch(scratch_.get(), scratchUnits_);
    auto normalise = [this](std::span<char16_t> piece) { Normalise(piece); };
    // The code page's table pays for the time it takes to build only in a big file: once that
    // much has been decoded, the rest goes through it.
    if (!table_ && decoded_ >= CodePageDecoder::PaysFrom)
        table_ = CodePageDecoder::For(codePage_.iconvName);
    decoded_ += bytes.size();
    if (table_)
        table_->Decode(bytes, scratch, normalise);
    else
        DecodeCharsetInPieces(bytes, codePage_.iconvName.c_str(), scratch, normalise);
}

void TextFileDecoder::Normalise(std::span<char16_t> piece) {
    // As TextFromFileBytes does, across pieces: CR LF and a lone CR become '\n'.
    auto out = piece.begin();
    for (const char16_t unit : piece) {
        if (afterCr_ && unit == u'\n') {
            afterCr_ = false;
            continue;
        }
        afterCr_ = unit == u'\r';
        *out++ = afterCr_ ? u'\n' : unit;
    }
    const auto size = static_cast<std::size_t>(out - piece.begin());
    if (size > 0)
        sink_(std::u16string_view(piece.data(), size));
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
    const auto lastFeed = block.rfind('\n');
    if (pending_.size() + block.size() < batch_) {
        pending_.append(block); // too little: wait for more
        return;
    }
    if (lastFeed == std::string_view::npos) {
        // One long line so far: decoded up to where a character surely ends, so that neither
        // its bytes nor their decode wait whole for its end.
        pending_.append(block);
        if (const std::size_t cut = SurelyAfterACharacter(pending_, noCutIn_); cut > 0) {
            Decode(std::string_view(pending_).substr(0, cut));
            pending_.erase(0, cut);
        }
        noCutIn_ = pending_.size();
        return;
    }
    // Up to the block's last line feed; decoded from the block itself when nothing waits.
    const std::string_view lines = block.substr(0, lastFeed + 1);
    if (pending_.empty()) {
        Decode(lines);
    } else {
        pending_.append(lines);
        Decode(pending_);
    }
    pending_.assign(block.substr(lastFeed + 1));
    noCutIn_ = 0;
}

std::size_t TextFileDecoder::SurelyAfterACharacter(std::string_view bytes, std::size_t seen) {
    // After two bytes below 0x80 in a row, where the code page has a table; a code page
    // without one (one with shift states, say) is decoded at line feeds only.
    if (!table_)
        table_ = CodePageDecoder::For(codePage_.iconvName);
    if (!table_)
        return 0;
    for (std::size_t end = bytes.size(); end >= std::max<std::size_t>(2, seen + 1); --end)
        if (CodePageDecoder::AfterTwoAscii(bytes, end))
            return end;
    return 0;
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
