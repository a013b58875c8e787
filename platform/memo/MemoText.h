#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The memo's text, held once in UTF-16, as lines (a '\n' between two lines, none after the
// last), with the displayed rows of each line cached beside it.
//
// The lines live in chunks of about a thousand code units, each a contiguous string of its
// lines' text with their lengths and rows alongside. An edit rewrites only the chunks that
// hold the lines it touches, so it costs in proportion to the edit and those lines, never to
// the whole text; and every line is one contiguous run of text, as a layout wants it. (A gap
// buffer would move its gap across the text on every jump of the caret, and a piece table
// would break lines into pieces.) Per-chunk totals sit in Fenwick trees, so that a position,
// a line and a row are found from one another in O(log chunks) plus the lines of one chunk.
//
// What this class does not do: lay anything out. Rows are given to it (SetRows) by the model
// that breaks lines; -1 means not known yet.
class MemoText {
public:
    MemoText();

    // Replaces the whole text; U+2029 breaks lines as '\n' does.
    void Assign(std::u16string_view text);

    // Builds a text from pieces (below).
    class Builder;

    // In code units, the separators counted.
    std::int64_t Length() const noexcept { return units_ - 1; }
    int LineCount() const noexcept { return lineCount_; }
    std::u16string_view Line(int line) const;
    std::int64_t LineStart(int line) const;
    // The line a position falls in (a separator belongs to the line it ends).
    int LineAt(std::int64_t position) const;

    // Lines [first, first + removed) were replaced by `inserted` new lines, rows unknown.
    struct Change {
        int first = 0;
        int removed = 0;
        int inserted = 0;
    };
    Change Replace(std::int64_t position, std::int64_t length, std::u16string_view text);

    // The same edit for big texts: the `length` code units at `position` are taken out and
    // returned as a text of their own, and `piece`'s text goes in their place, leaving `piece`
    // empty. Whole chunks move between the texts rather than being copied, and the lines in
    // them keep their rows, so the cost grows with the number of chunks, not with the
    // characters; only the two lines at the edges are rewritten. A failure changes neither.
    MemoText Swap(std::int64_t position, std::int64_t length, MemoText& piece, Change& change);

    std::u16string Mid(std::int64_t position, std::int64_t length) const;
    // The same range handed to `append(const char16_t*, std::size_t)` piece by piece (a
    // line's text or its '\n'), for a caller that keeps it in a string of its own.
    template <typename Append>
    void CopyRange(std::int64_t position, std::int64_t length, Append&& append) const;
    std::u16string Text() const { return Mid(0, Length()); }

    int Rows(int line) const;
    // The last line's length and rows, at once.
    std::uint32_t LastLineLength() const noexcept { return chunks_.back().lines.back().length; }
    int LastLineRows() const noexcept { return chunks_.back().lines.back().rows; }
    void SetRows(int line, int rows);
    void ForgetRows();
    // Rows of the lines [0, line); every one of them must be known.
    std::int64_t RowsBefore(int line) const;
    // The line that holds row `row` (counted from 0) and the row's index inside it; the rows
    // up to it must be known.
    struct RowPlace {
        int line = 0;
        int rowInLine = 0;
        bool operator==(const RowPlace&) const = default;
    };
    RowPlace LineOfRow(std::int64_t row) const;
    // The first line whose rows are not known before `end`, with the rows before it; gives it
    // `rowsOf(its text)` rows unless those rows before reach `limit`. False when there is no
    // such line.
    template <typename RowsOf>
    bool BreakFirstUnknown(int end, std::int64_t limit, std::int64_t& rowsBefore, RowsOf&& rowsOf);
    std::int64_t KnownRows() const noexcept { return knownRows_; }
    int UnknownLines() const noexcept { return unknownLines_; }

    // Adds up the rows of lines [0, end) from the top, until the sum reaches `limit`; a line
    // whose rows are not known yet gets them from `rowsOf(its text)`, and keeps them. Returns
    // the sum, which is exact when below `limit`. Lines past the stop are not looked at.
    template <typename RowsOf> std::int64_t CountRows(int end, std::int64_t limit, RowsOf&& rowsOf);

    // Bytes held by the text and its index, for the memory figures.
    std::size_t MemoryUse() const;

private:
    // Small chunks keep an edit's copying and scanning short; measured with a keystroke in
    // the middle of 100 MiB, these sizes bring it within twice the cost in a one-line text.
    static constexpr std::size_t ChunkUnits = 1024; // a chunk is split past twice this
    static constexpr std::size_t ChunkLines = 64;   // or past twice this many lines

    struct LineInfo {
        std::uint32_t length = 0;
        std::int32_t rows = -1;
    };
    struct Chunk {
        std::u16string text; // the lines' text, no separators
        std::vector<LineInfo> lines;
        std::int64_t knownRows = 0;
        int unknown = 0;
    };
    // What a chunk adds to the text's totals.
    struct Sums {
        std::int64_t lines = 0;
        std::int64_t units = 0; // the lines' text and their separators
        std::int64_t rows = 0;  // of the lines whose rows are known
        std::int64_t unknown = 0;
        Sums& operator+=(const Sums& other) {
            lines += other.lines;
            units += other.units;
            rows += other.rows;
            unknown += other.unknown;
            return *this;
        }
    };
    // A Fenwick tree of the chunks' sums: all four in one, so an update walks one path.
    class Totals {
    public:
        void Reset(std::size_t size) { tree_.assign(size + 1, Sums{}); }
        void Reserve(std::size_t size) { tree_.reserve(size + 1); }
        void Add(std::size_t index, const Sums& delta);
        Sums Before(std::size_t index) const; // the sums of the chunks [0, index)
        // The largest index whose prefix Before(index).*field is <= value: the chunk that holds
        // the value'th line, unit or row.
        std::size_t Find(std::int64_t Sums::*field, std::int64_t value) const;

    private:
        std::vector<Sums> tree_;
    };

    // Where a line is stored: its chunk, and its line inside the chunk.
    struct ChunkPlace {
        std::size_t chunk = 0;
        int line = 0; // inside the chunk
    };
    ChunkPlace PlaceOfLine(int line) const;
    // Where a position is: its chunk, its line (inside the chunk and in the text), where that
    // line starts in the text and in its chunk's string. One look-up in the trees.
    struct Located {
        ChunkPlace place;
        int line = 0;
        std::int64_t lineStart = 0;
        std::size_t offset = 0;
    };
    Located Locate(std::int64_t position) const;
    std::size_t OffsetInChunk(const Chunk& chunk, int line) const;
    static std::int64_t UnitsOf(const Chunk& chunk);
    static void AddLine(Chunk& chunk, std::u16string_view text, std::int32_t rows);
    // Adds the lines [from, to) of `source`, with their rows, starting at `offset` in its text.
    static void AddLines(Chunk& chunk, const Chunk& source, std::size_t from, std::size_t to,
                         std::size_t offset);
    void RebuildTotals();
    // Chunks for these lines (their text and their rows, -1 for unknown).
    static void AppendChunks(std::vector<Chunk>& chunks,
                             const std::vector<std::u16string_view>& texts,
                             const std::vector<std::int32_t>& rows);
    void SetRowsIn(std::size_t chunkIndex, int lineInChunk, int rows);

    std::vector<Chunk> chunks_;
    Totals totals_;
    int lineCount_ = 1;
    std::int64_t units_ = 1;
    std::int64_t knownRows_ = 0;
    int unknownLines_ = 1;

public:
    // Builds a text from pieces, as a file is decoded: each piece goes straight into the
    // chunks, so no copy of the whole text is held beside them. Lines break as in Assign,
    // also where a piece ends inside a line.
    class Builder {
    public:
        void Append(std::u16string_view piece);
        MemoText Finish();

    private:
        void EndLine(std::u16string_view line);
        void CloseChunk();

        std::vector<Chunk> chunks_;
        std::u16string chunkText_; // the chunk being filled
        std::vector<LineInfo> chunkLines_;
        std::u16string line_; // a line not ended yet
    };
};

template <typename RowsOf>
std::int64_t MemoText::CountRows(int end, std::int64_t limit, RowsOf&& rowsOf) {
    std::int64_t sum = 0;
    int line = 0;
    for (std::size_t c = 0; c < chunks_.size() && line < end && sum < limit; ++c) {
        Chunk& chunk = chunks_[c];
        const int count = static_cast<int>(chunk.lines.size());
        if (chunk.unknown == 0 && line + count <= end) {
            sum += chunk.knownRows;
            line += count;
            continue;
        }
        // The chunk's lines broken here go into the totals at once, not line by line, and
        // also when breaking a line fails.
        struct Broken {
            MemoText& text;
            std::size_t chunk;
            std::int64_t lines = 0;
            std::int64_t rows = 0;
            ~Broken() {
                if (lines == 0)
                    return;
                text.chunks_[chunk].knownRows += rows;
                text.chunks_[chunk].unknown -= static_cast<int>(lines);
                text.totals_.Add(chunk, {0, 0, rows, -lines});
                text.knownRows_ += rows;
                text.unknownLines_ -= static_cast<int>(lines);
            }
        } broken{*this, c};
        std::size_t offset = 0;
        for (int i = 0; i < count && line < end && sum < limit; ++i, ++line) {
            LineInfo& info = chunk.lines[static_cast<std::size_t>(i)];
            if (info.rows < 0) {
                const int rows =
                    rowsOf(std::u16string_view(chunk.text).substr(offset, info.length));
                info.rows = rows;
                ++broken.lines;
                broken.rows += rows;
            }
            sum += info.rows;
            offset += info.length;
        }
    }
    return sum;
}

template <typename RowsOf>
bool MemoText::BreakFirstUnknown(int end, std::int64_t limit, std::int64_t& rowsBefore,
                                 RowsOf&& rowsOf) {
    const std::size_t c = totals_.Find(&Sums::unknown, 0);
    if (c >= chunks_.size())
        return false;
    Chunk& chunk = chunks_[c];
    const Sums before = totals_.Before(c);
    int line = static_cast<int>(before.lines);
    std::int64_t rows = before.rows;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < chunk.lines.size() && line < end; ++i, ++line) {
        const LineInfo& info = chunk.lines[i];
        if (info.rows < 0) {
            rowsBefore = rows;
            if (rows >= limit)
                return true; // the caller needs no rows past its limit: leave the line be
            SetRowsIn(c, static_cast<int>(i),
                      rowsOf(std::u16string_view(chunk.text).substr(offset, info.length)));
            return true;
        }
        rows += info.rows;
        offset += info.length;
    }
    return false;
}

template <typename Append>
void MemoText::CopyRange(std::int64_t position, std::int64_t length, Append&& append) const {
    position = std::clamp<std::int64_t>(position, 0, Length());
    length = std::clamp<std::int64_t>(length, 0, Length() - position);
    if (length == 0)
        return;
    // Chunk by chunk from where the range starts: one look-up, then straight copies.
    auto left = static_cast<std::size_t>(length);
    const Located at = Locate(position);
    auto from = static_cast<std::size_t>(position - at.lineStart); // inside the first line
    std::size_t offset = at.offset;
    auto line = static_cast<std::size_t>(at.place.line);
    static constexpr char16_t Break = u'\n';
    for (std::size_t c = at.place.chunk; left > 0; ++c, line = 0, offset = 0) {
        const Chunk& chunk = chunks_[c];
        for (; line < chunk.lines.size() && left > 0; ++line) {
            const std::size_t size = chunk.lines[line].length;
            const std::size_t take = std::min(size - from, left);
            if (take > 0)
                append(chunk.text.data() + offset + from, take);
            left -= take;
            offset += size;
            from = 0;
            if (left > 0) {
                append(&Break, 1);
                --left;
            }
        }
    }
}
