#pragma once

#include "MemoByteScan.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Finds a file's lines on its bytes as they are read, and cuts them in chunks for the memo's
// text: as many whole lines as fit a chunk's bytes, or one line longer than that, alone. Each
// chunk knows where its bytes start and end, how many lines it ends and how many UTF-16 units
// its breaks decode to (one a CR or LF byte, one a separator), and whether it is ASCII. Lines
// break at LF, CR, CR LF and, where asked, the UTF-8 paragraph separator; the text ends at
// its first NUL byte.
//
// The bytes are counted a vector at a time while they are still in the cache from the read
// (MemoByteScan), once each but for a chunk's last line, which is counted again as the next
// chunk's first.
//
// What this class does not do: hold the bytes, or decode them (MemoText does, from its chunks).
class MemoLineIndex {
public:
    static constexpr std::size_t ChunkBytes = 16 << 10;
    // The paragraph separator it looks for where asked: UTF-8's.
    static constexpr std::string_view Utf8Separator = "\xE2\x80\xA9";

    struct Chunk {
        bool operator==(const Chunk&) const = default;
        std::size_t start = 0;
        std::size_t end = 0;
        std::uint32_t lines = 0;    // with the text's last line in the last chunk
        std::size_t breakUnits = 0; // what its breaks decode to
        bool ascii = false;         // known of the chunks of many lines only
        // For a line longer than a chunk, alone: the bytes of its break (0, 1 for CR or LF, 2
        // for CR LF); -1 for a chunk of whole lines.
        int longLineBreak = -1;
    };

    explicit MemoLineIndex(bool separators, MemoByteScan::Counter counter = MemoByteScan::Lanes)
        : separators_(separators), counter_(counter) {}

    // Room for the chunks of a file of `bytes`, made at once, so that the vector does not move
    // as it fills (in whichever thread finds them): twice as many as they mostly are, as a
    // chunk is cut before its window's end; the room not filled is never touched.
    void Reserve(std::size_t bytes) { chunks_.reserve(2 * (bytes / ChunkBytes) + 1); }
    // The bytes read so far, from the file's start (they may have moved since the last call):
    // the chunks they end are found.
    void Add(std::string_view read);
    // The whole file read: the last chunks are found.
    void Finish(std::string_view all);

    const std::vector<Chunk>& Chunks() const noexcept { return chunks_; }
    bool LooksForSeparators() const noexcept { return separators_; }
    // Where the text ends: its first NUL, or the end of the bytes. Known once finished.
    std::size_t TextSize() const noexcept { return textSize_; }

private:
    // As far as the bytes go: false where it must wait for more.
    bool Step(std::string_view bytes, bool all);
    bool StepLongLine(std::string_view bytes, bool all);
    void CloseLongLine(std::string_view bytes, std::size_t end, bool last, int lineBreak);
    // The chunk [start_, end) closed; `last` where the text ends with it.
    void Close(std::size_t end, MemoByteCounts counts, bool last, int longLineBreak);

    bool separators_;
    MemoByteScan::Counter counter_;
    std::vector<Chunk> chunks_;
    std::size_t start_ = 0;    // of the chunk being found
    std::size_t longFrom_ = 0; // where its break is looked for, in a long line
    bool inLongLine_ = false;
    bool done_ = false;
    std::size_t textSize_ = 0;
};
