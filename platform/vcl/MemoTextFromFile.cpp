#include "MemoTextFromFile.h"

#include "Charset.h"
#include "CodePageDecoder.h"
#include "MemoLineIndexer.h"
#include "TextFromFile.h"
#include "WholeFile.h"

#include <array>
#include <cstring>

namespace {

// A file kept as its bytes is read through the code page's table, which a smaller file does
// not pay for.
constexpr std::size_t KeptAsBytesFrom = CodePageDecoder::PaysFrom;

class CodePageMemoDecoder final : public MemoDecoder {
public:
    CodePageMemoDecoder(std::shared_ptr<const CodePageDecoder> table, std::string_view separator,
                        bool spacesAlone)
        : table_(std::move(table)), separator_(separator), spacesAlone_(spacesAlone) {}

    std::size_t Units(std::string_view bytes) const override { return table_->Units(bytes); }

    std::size_t Decode(std::string_view bytes, char16_t* out) const noexcept override {
        // Through a scratch of its own: iconv, where the table hands over, writes from the
        // scratch's start again. Nothing here throws: the sink is held in the function object
        // itself, iconv reports its failures, and where it cannot be opened the bytes are taken
        // one by one.
        std::array<char16_t, 4096> scratch;
        char16_t* at = out;
        table_->Decode(bytes, scratch, [&at](std::span<char16_t> piece) {
            at = std::copy(piece.begin(), piece.end(), at);
        });
        return static_cast<std::size_t>(at - out);
    }

    std::string_view ParagraphSeparator() const override { return separator_; }

    // As CodePageDecoder::AfterTwoAscii says of every charset the table takes; iconv, where
    // it decodes what the table does not know, reads these charsets without a state.
    bool CutsAfterTwoAscii() const noexcept override { return true; }
    // The table is built only for a charset whose bytes below 0x80 are ASCII.
    bool AsciiUnitEach() const noexcept override { return true; }
    bool SpacesAlone() const noexcept override { return spacesAlone_; }

private:
    std::shared_ptr<const CodePageDecoder> table_;
    std::string_view separator_;
    bool spacesAlone_;
};

MemoText DecodedWhole(std::string_view bytes, const CodePage& codePage) {
    MemoText::Builder text;
    TextFileDecoder decoder(codePage, [&text](std::u16string_view piece) { text.Append(piece); });
    decoder.Feed(bytes);
    decoder.Finish();
    return text.Finish();
}

// True when no byte from 0x80, nor any pair of them, takes `byte` after it into a character:
// the memo finds CRs on the bytes (the table's own making saw to line feeds), and runs of
// spaces where the code page keeps them so.
bool KeepsAlone(const CodePage& codePage, char byte) {
    std::string joined;
    std::size_t inputs = 0;
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int trail = -1; trail < 0x100; ++trail) {
            if (trail >= 0 && trail < 0x80)
                continue;
            joined += static_cast<char>(lead);
            if (trail >= 0)
                joined += static_cast<char>(trail);
            joined += byte;
            joined += '\n';
            ++inputs;
        }
    }
    const std::u16string text = DecodeCharset(joined, codePage.iconvName.c_str());
    const std::u16string kept{static_cast<char16_t>(byte), u'\n'};
    std::size_t found = 0;
    for (std::size_t at = text.find(kept); at != std::u16string::npos; at = text.find(kept, at + 2))
        ++found;
    return found == inputs;
}

} // namespace

std::shared_ptr<const MemoDecoder> MemoDecoderFor(const CodePage& codePage) {
    auto table = CodePageDecoder::For(codePage.iconvName);
    if (!table || !KeepsAlone(codePage, '\r'))
        return nullptr;
    const bool spacesAlone = KeepsAlone(codePage, ' ');
    // UTF-8's separator is one sequence that no other contains; elsewhere a code page that has
    // the character at all is decoded whole.
    static constexpr std::string_view Utf8Separator = "\xE2\x80\xA9";
    const std::string separator = EncodeCharset(u"\u2029", codePage.iconvName.c_str());
    if (separator == Utf8Separator && codePage.iconvName == "UTF-8")
        return std::make_shared<CodePageMemoDecoder>(std::move(table), Utf8Separator, spacesAlone);
    if (separator != "?")
        return nullptr;
    return std::make_shared<CodePageMemoDecoder>(std::move(table), std::string_view(), spacesAlone);
}

std::optional<MemoText> ReadMemoText(const AnsiString& fileName, std::int64_t capacity,
                                     const CodePage& codePage) {
    // A small file into a string; a big one (or one that grows big) into a block, whose lines
    // are found behind the read, as each piece of it is in place.
    std::string small;
    std::shared_ptr<MemoBlock> block;
    // Only UTF-8's separator is looked for on the bytes; a code page whose decoder could have
    // another is decoded whole (MemoDecoderFor).
    std::optional<MemoLineIndexer> indexer;
    const std::optional<std::size_t> size = ReadFileInto(
        fileName, capacity,
        [&](std::size_t bytes) -> char* {
            if (!block && bytes <= KeptAsBytesFrom) {
                small.resize(bytes);
                return small.data();
            }
            if (!block) {
                block = std::make_shared<MemoBlock>(bytes);
                std::memcpy(block->Data(), small.data(), small.size());
                std::string().swap(small);
                indexer.emplace(codePage.iconvName == "UTF-8", bytes);
            } else {
                indexer->Moving([&] {
                    block->Grow(bytes);
                    return block->Data();
                });
            }
            return block->Data();
        },
        [&](std::size_t read) {
            if (indexer)
                indexer->Read(block->Data(), read);
        });
    if (!size)
        return std::nullopt;
    const std::string_view bytes =
        block ? std::string_view(block->Data(), *size) : std::string_view(small.data(), *size);
    if (block) {
        // Made while the index catches up.
        if (auto decoder = MemoDecoderFor(codePage)) {
            const MemoLineIndex index = indexer->Finish(bytes);
            const std::size_t text = index.TextSize();
            block->Discard(bytes.data() + text, bytes.size() - text); // after a NUL: not text
            return MemoText::FromIndex(std::move(block), index, std::move(decoder));
        }
    }
    return DecodedWhole(bytes, codePage);
}
