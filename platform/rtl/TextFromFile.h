#pragma once

#include "CodePage.h"
#include "CodePageDecoder.h"
#include "Strings.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The text a memo shows for the bytes of a text file: cut at the first NUL byte (the edit
// control takes a C string), decoded from the code page, and with every line break, CR LF
// or a lone CR or LF, turned into a single '\n', the separator of the toolkit's documents.
UnicodeString TextFromFileBytes(std::string_view bytes,
                                const CodePage& codePage = ActiveCodePage());

// TextFromFileBytes for bytes that come in blocks, as a file is read: the text is handed on
// in pieces as soon as whole lines are in, so neither the bytes nor the text need be held
// whole. The pieces joined are exactly TextFromFileBytes of the blocks joined; a piece ends
// with a '\n', or inside a long line where a character surely ends. (In every code page the
// program accepts, a line feed byte is never part of a longer sequence, so text decodes
// alike on either side of one.)
class TextFileDecoder {
public:
    using Sink = std::function<void(std::u16string_view piece)>;
    // Bytes are decoded once `batch` of them have gathered up to a line feed, through a
    // scratch of `scratchUnits` UTF-16 units (at least two).
    TextFileDecoder(const CodePage& codePage, Sink sink, std::size_t batch = 256 << 10,
                    std::size_t scratchUnits = 32 << 10);
    void Feed(std::string_view block);
    // The rest, once the last block is in.
    void Finish();

private:
    void Decode(std::string_view bytes);
    // Where `bytes`, the start of a line, can be cut so that both parts decode as the whole
    // does, looked for past its first `seen` bytes; 0 where no such place is known.
    std::size_t SurelyAfterACharacter(std::string_view bytes, std::size_t seen);
    // Line breaks made single '\n's in place, then handed on.
    void Normalise(std::span<char16_t> piece);

    const CodePage& codePage_;
    std::shared_ptr<const CodePageDecoder> table_;
    std::size_t decoded_ = 0;
    Sink sink_;
    std::size_t batch_;
    std::size_t scratchUnits_;
    std::string pending_; // bytes after the last line feed seen
    // Its first bytes, looked at for a cut already and holding none: a long line is looked
    // at once, not again with every block.
    std::size_t noCutIn_ = 0;
    bool cut_ = false;     // a NUL byte was met: the text has ended
    bool afterCr_ = false; // the last unit handed on was a CR's '\n'
    // What iconv writes into, reused and never cleared: the text goes from here straight
    // into the sink.
    std::unique_ptr<char16_t[]> scratch_;
};

// Text with '\n' separators written back with CR LF, as the memo reports its text.
UnicodeString WithCrLf(std::u16string_view text);
