#pragma once

#include "MemoBlock.h"
#include "MemoDecoder.h"
#include "MemoLineIndex.h"
#include "MemoPrefixSums.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The memo's text, held once in UTF-16, as lines (a '\n' between two lines, none after the
// last).
//
// The lines live in chunks of about a thousand code units, each a contiguous string of its
// lines' text with their lengths alongside. An edit rewrites only the chunks that hold the
// lines it touches, so it costs in proportion to the edit and those lines, never to the whole
// text; and every line is one contiguous run of text, as a layout wants it. (A gap buffer
// would copy all the text between its gap and an edit far from the last one, and a piece
// table would break lines into pieces.) Per-chunk totals sit in a Fenwick tree, so that a
// position and a line are found from one another in O(log chunks) plus the lines of one
// chunk.
//
// A chunk's text is shared, never written while another text holds it: Share gives a text of
// a range whose whole chunks are the same strings as this one's, so a copy of any size (the
// clipboard's, a paste of it) costs a pointer per chunk, and stays as it was whatever is
// edited afterwards.
//
// A file's text is kept as its bytes were read, in bigger chunks of whole lines that know
// only how many lines and UTF-16 units they hold; a chunk is decoded (by the decoder the
// loader gives) the first time one of its lines is read, laid out or edited, and a copy of a
// range decodes the chunks it crosses without keeping them. Lines are found on the bytes as
// they are read (MemoLineIndex), so that the file's size is all that a text of short lines
// costs until it is read. A chunk that is not ASCII does not know its UTF-16 units until a
// position in it or past it is asked for (or the whole length): the chunks up to there are
// counted then, through the decoder, and the text's totals hold what is counted so far. A long
// line, alone in its chunk, is decoded only in the parts of it a stretch crosses (LineMid, Mid,
// CopyRange), where its decoder may be cut, and an edit makes only the parts it touches text of its
// own: one inside it, one that breaks it or joins it with its neighbours (the lines it becomes
// share its other parts), a big one that moves a stretch of it out (Swap), and a copy of a stretch
// of it (Share); read whole (Line), it is decoded whole (an edited one joined from its parts). What
// was decoded and not edited is given up again, oldest first, when the owner says no line's text is
// held (ForgetDecoded), so that reading the whole text does not keep it twice.
//
// What this class does not do: lay anything out, or know of rows. Each edit says which lines it
// replaced (Change), for whoever keeps something of each line beside the text.
class MemoText {
    struct Piece;

public:
    MemoText();

    // Replaces the whole text; U+2029 breaks lines as '\n' does.
    void Assign(std::u16string_view text);

    // Builds a text from pieces (below).
    class Builder;

    // The text of the first `size` bytes of `bytes` up to the first NUL byte among them (a
    // file's text ends there), kept as they are and decoded through `decoder` where they are
    // read; lines break at LF, CR, CR LF and the decoder's paragraph separator, as in the text
    // Assign would be given for them.
    static MemoText FromBytes(std::shared_ptr<const MemoBlock> bytes, std::size_t size,
                              std::shared_ptr<const MemoDecoder> decoder);
    // The same from the chunks an index found on the bytes as they were read, which must have
    // looked for the decoder's separator; the text is its TextSize() bytes.
    static MemoText FromIndex(std::shared_ptr<const MemoBlock> bytes, const MemoLineIndex& index,
                              std::shared_ptr<const MemoDecoder> decoder);
    // Whether an index looks for this decoder's separator by itself (else FromIndex counts them
    // again), and what to give it for that.
    static bool SeparatorsInLanes(const MemoDecoder& decoder);

    // In code units, the separators counted: every chunk is counted for it.
    std::int64_t Length() const;
    // Up to `chunks` more chunks counted, in spare time, so that a position asked for later
    // finds them counted: whether any is still to count.
    bool CountFurther(std::size_t chunks) const;
    bool FullyCounted() const noexcept { return counted_ >= chunks_.size(); }
    // `position` clamped to [0, Length()], counting chunks only as far as it.
    std::int64_t Clamp(std::int64_t position) const;
    // `length` clamped to [0, Length() - position], for a position so clamped, the same way.
    std::int64_t ClampLength(std::int64_t position, std::int64_t length) const {
        return Clamp(EndOf(position, length)) - position;
    }
    int LineCount() const noexcept { return static_cast<int>(total_.lines); }
    std::u16string_view Line(int line) const;
    // A line's length in code units: a line alone in its chunk of a file's bytes (a long one)
    // is not decoded for it.
    std::size_t LineLength(int line) const;
    // A stretch of a line: its units [from, from + length), clamped to the line, as a string
    // of the caller's own, so that nothing is held of the text once it changes or gives up
    // what it decoded. A long line of a file's bytes whose decoder may be cut is decoded only
    // in the parts the stretch crosses (see Piece::parts).
    std::u16string LineMid(int line, std::size_t from, std::size_t length) const;
    std::int64_t LineStart(int line) const;
    // The line a position falls in (a separator belongs to the line it ends).
    int LineAt(std::int64_t position) const;

    // Lines [first, first + removed) were replaced by `inserted` new lines.
    struct Change {
        bool operator==(const Change&) const = default;
        int first = 0;
        int removed = 0;
        int inserted = 0;
    };
    // `text` is the caller's own, never a view into this text, which the edit may move.
    Change Replace(std::int64_t position, std::int64_t length, std::u16string_view text);
    // The lines such an edit, or a Swap of `piece` in, replaces: known before it is made.
    Change ChangeOf(std::int64_t position, std::int64_t length, std::u16string_view text) const;
    Change ChangeOf(std::int64_t position, std::int64_t length, const MemoText& incoming) const;

    // The same edit for big texts: the `length` code units at `position` are taken out and
    // returned as a text of their own, and `incoming`'s text goes in their place, leaving
    // `incoming` empty. Whole chunks move between the texts rather than being copied, so the cost
    // grows with the number of chunks, not with the characters; only the two lines at the edges are
    // rewritten. A failure changes neither.
    MemoText Swap(std::int64_t position, std::int64_t length, MemoText& incoming, Change& change);

    // The range as a text of its own that shares this one's chunks (only the lines at its two
    // ends are copied).
    MemoText Share(std::int64_t position, std::int64_t length) const;

    std::u16string Mid(std::int64_t position, std::int64_t length) const;
    // The same range handed to `append(const char16_t*, std::size_t)` part by part (a line's
    // text or its '\n'), for a caller that keeps it in a string of its own.
    template <typename Append>
    void CopyRange(std::int64_t position, std::int64_t length, Append&& append) const;
    std::u16string Text() const { return Mid(0, Length()); }

    // Whether line `line` holds `run` spaces in a row, answered on its bytes where it is a long
    // line of them whose decoder keeps spaces alone; none where it would have to be decoded.
    std::optional<bool> HasSpaceRun(int line, std::size_t run) const;

    // The last line's length, at once.
    std::uint32_t LastLineLength() const { return Open(chunks_.back()).lengths.back(); }

    // Lines read one after the other, each chunk found once, as a count down the text reads
    // them. A line's view stays good until the text changes or gives up what it decoded.
    class LineReader {
    public:
        explicit LineReader(const MemoText& text) : text_(text) {}
        // The text of `line`: stepped to from the last line read where it is after it in the
        // same chunk, else looked up.
        std::u16string_view Read(int line) { return ReadIn(line, true); }
        // The same, but none for a long line kept in parts (then InParts), which a reader that
        // goes down the text reads in stretches rather than have it decoded whole.
        std::u16string_view ReadUnlessInParts(int line) { return ReadIn(line, false); }
        bool InParts() const noexcept { return inParts_; }

    private:
        std::u16string_view ReadIn(int line, bool partsToo);
        const MemoText& text_;
        bool inParts_ = false;         // the last line asked for
        const Piece* piece_ = nullptr; // of the last line read (none yet)
        std::size_t chunk_ = 0;
        int inChunk_ = 0; // that line, inside its chunk
        int line_ = 0;
        std::size_t offset_ = 0; // where it starts in its chunk's text
    };

    // Bytes held by the text and its index, for the memory figures.
    std::size_t MemoryUse() const;

    // Decoded chunks of the file's bytes (not edited ones) given up, oldest first, while more
    // than `keptUnits` are decoded, down to half of that. Every view of a line's text taken
    // before is void, and a line may be decoded anew at another address: true when any was
    // given up. The text itself is as it was.
    static constexpr std::size_t DecodedKept = 16 << 20;
    bool ForgetDecoded(std::size_t keptUnits = DecodedKept);

private:
    // Small chunks keep an edit's copying and scanning short, so that a keystroke anywhere in
    // a big text costs about what it costs in a text of one line (scripts/bench measures it).
    static constexpr std::size_t ChunkUnits = 1024; // a chunk is split past twice this
    static constexpr std::size_t ChunkLines = 64;   // or past twice this many lines
    // Bytes kept as read are not edited until decoded: their chunks are bigger, so that their
    // index is small beside them, and still small enough to decode as they are shown.
    static constexpr std::size_t ByteChunk = 16 << 10;
    // A decoded piece's bytes this big are given back to the system at once.
    static constexpr std::size_t DiscardedFrom = 1 << 20;
    // A long line's bytes are cut in parts of about this many, each decoded alone.
    static constexpr std::size_t PartBytes = 64 << 10;
    // A part an edit made text of its own is split past twice this many units, and merged with
    // a neighbour below half of it.
    static constexpr std::size_t PartUnits = 64 << 10;

    // A piece's text: a string of its own, or a stretch of a block of memory that many
    // pieces filled at once share (MemoBlock), as a big text is built.
    class PieceText {
    public:
        PieceText() = default;
        explicit PieceText(std::u16string_view text) : own_(text) {}
        explicit PieceText(std::u16string&& text) noexcept : own_(std::move(text)) {}
        PieceText(std::shared_ptr<MemoBlock> block, const char16_t* at, std::size_t size)
            : block_(std::move(block)), at_(at), size_(size) {}
        operator std::u16string_view() const noexcept { // NOLINT(google-explicit-constructor)
            return block_ ? std::u16string_view(at_, size_) : std::u16string_view(own_);
        }
        const char16_t* data() const noexcept { return block_ ? at_ : own_.data(); }
        std::size_t size() const noexcept { return block_ ? size_ : own_.size(); }
        // The units held for it, a block's counted as far as it holds this text.
        std::size_t capacity() const noexcept { return block_ ? size_ : own_.capacity(); }
        // The text to write in, a string of its own first (with room for `units` where it is
        // copied out of a block).
        std::u16string& Writable(std::size_t units = 0);
        // Where the text is alone in a block that no other text holds (a long line's), the
        // `length` units at `from` replaced by `text` in the block itself, grown first where it
        // lacks room (its pages moved, never copied): no copy of the line for a keystroke. False,
        // and nothing done, where it is not; throws std::bad_alloc, and nothing is done, where
        // the block cannot grow.
        bool SpliceInBlock(std::size_t from, std::size_t length, std::u16string_view text);
        // Its memory given up at once (an assignment may keep a string's).
        void Release() noexcept;

    private:
        std::u16string own_;
        std::shared_ptr<MemoBlock> block_;
        const char16_t* at_ = nullptr;
        std::size_t size_ = 0;
    };
    // Copies texts into blocks one after the other, a new block when one is full; small
    // texts, until a text has grown big, stay strings of their own, which cost no block.
    class BlockWriter {
    public:
        PieceText Write(std::u16string_view text);

    private:
        static constexpr std::size_t SmallUnits = 256 << 10; // written before blocks are used
        std::shared_ptr<MemoBlock> block_;
        std::size_t used_ = 0; // units of the block
        std::size_t written_ = 0;
    };

    // A line too long for a chunk as it loads, written straight into a block that grows
    // with it, so that it is neither copied as it grows nor once more when it ends.
    class LongLine {
    public:
        bool Empty() const noexcept { return units_ == 0; }
        std::size_t Size() const noexcept { return units_; }
        void Append(std::u16string_view text);
        // The line as a piece's text, leaving this empty.
        PieceText Take();

    private:
        std::shared_ptr<MemoBlock> block_;
        std::size_t units_ = 0;
    };

    // A file's bytes as read, how to decode them, and the pieces of them decoded and kept,
    // oldest first, with their units (shared by every text that holds the pieces).
    struct Source {
        std::shared_ptr<const MemoBlock> block;
        std::shared_ptr<const MemoDecoder> decoder;
        mutable std::deque<std::pair<std::weak_ptr<Piece>, std::size_t>> decoded;
        mutable std::size_t decodedUnits = 0;
    };
    // A long line of bytes whose decoder may be cut after two bytes below 0x80 in a row
    // (MemoDecoder::CutsAfterTwoAscii): its bytes cut there in parts of about PartBytes (the
    // last with the line's break), each a piece of one line, and the unit of the line each
    // starts at. Each part is decoded and kept alone, as a chunk is, so that a stretch of the
    // line costs the parts it crosses. An edit inside the line makes the parts it touches one
    // text of its own (SpliceInParts); the others stay bytes.
    struct LineParts {
        std::vector<std::shared_ptr<Piece>> pieces;
        std::vector<std::size_t> starts;
    };
    // What may be shared: a chunk's lines, their text with no separators and their lengths;
    // or, for a piece of a file, the bytes they are decoded from, and their text only while
    // it is decoded and kept (`cached`).
    struct Piece {
        PieceText text;
        std::vector<std::uint32_t> lengths;
        // A piece of a file's bytes: its lines' bytes with their breaks, and what they decode to.
        std::shared_ptr<const Source> source;
        std::string_view bytes;
        std::uint32_t lineCount = 0;
        std::uint32_t breakUnits = 0; // what the bytes' breaks decode to
        // Without the breaks. Of bytes that are not ASCII, counted the first time it is asked
        // for (Units): what it is does not change, so every text that shares the piece may learn
        // it.
        mutable std::size_t unitCount = 0;
        mutable bool uncounted = false;
        bool cached = false;
        // A long line's parts; none for a line in one part, for a decoder that cannot be cut
        // (its lines are decoded whole), and once the piece is written to whole. Once an edit
        // made one of them text of its own, the line's `bytes` are none: it is its parts, and
        // decoded whole (`cached`) it is their text joined.
        // Shared by the texts that share the piece; edited in place only where one holds it.
        std::shared_ptr<LineParts> parts;
        bool InParts() const noexcept { return !Decoded() && parts; }
        bool PartsEdited() const noexcept { return parts && bytes.empty(); }
        bool Decoded() const noexcept { return !source || cached; }
        std::size_t Lines() const noexcept { return source ? lineCount : lengths.size(); }
        std::size_t Units() const {
            if (uncounted)
                Count();
            return source ? unitCount : text.size();
        }
        // The units as far as known: none of a piece not counted yet.
        std::size_t KnownUnits() const noexcept {
            return uncounted ? 0 : source ? unitCount : text.size();
        }
        void Count() const;
    };
    // A text's place for a piece, which other texts may share.
    struct Chunk {
        std::shared_ptr<Piece> piece;
    };
    static int LinesIn(const Chunk& chunk) noexcept {
        return static_cast<int>(chunk.piece->Lines());
    }
    // The chunk's piece, decoded first where it is still bytes (and kept so).
    static const Piece& Open(const Chunk& chunk);
    // The piece decoded where it is still bytes, and kept so until ForgetDecoded.
    static const Piece& Keep(const std::shared_ptr<Piece>& piece);
    // A long line's bytes cut in parts (Piece::parts), its unit count found as they are:
    // `breakBytes` at its end are its break.
    static void CutInParts(Piece& piece, std::size_t breakBytes);
    // The text of an edited line's parts, joined, into `to`'s text and lengths.
    static void JoinParts(const Piece& from, Piece& to);
    // A part's text: its own, or decoded into `scratch`, which the part does not keep.
    static std::u16string_view TextOfPart(const Piece& part, Piece& scratch);
    // The `length` units at `from` of a line in parts replaced by `text` (no break in it): the
    // parts the edit touches become one text of its own (split or merged to stay near
    // PartUnits), the others are kept as they are, shared with whoever else holds them.
    void SpliceInParts(std::size_t chunk, std::size_t from, std::size_t length,
                       std::u16string_view text);
    // A line an edit makes at either end of what it replaces, moves out or copies: the
    // stretches of the lines it cuts that it keeps, and the text it gains, in order. Of a line
    // in parts, whole parts are shared, not decoded; the text between them (a cut part's
    // stretch, the text gained, a small part beside them) is gathered into parts of its own
    // near PartUnits.
    class JoinedLine {
    public:
        // Units [from, to) of a line in parts.
        void AddParts(const Piece& line, std::size_t from, std::size_t to);
        void AddText(std::u16string_view text);
        // Whether it is kept in parts (it holds some of a line in parts, and is long), else
        // made ordinary text.
        bool InParts() const noexcept { return source_ && units_ + gathered_.size() > PartUnits; }
        // The line in parts, a piece of one line; or its text whole. Either leaves it empty.
        std::shared_ptr<Piece> TakePiece();
        std::u16string TakeText();

    private:
        void Close(); // the text gathered made parts
        LineParts parts_;
        std::size_t units_ = 0; // of parts_
        std::u16string gathered_;
        std::shared_ptr<const Source> source_; // of the first line in parts added
    };
    // A line an edit cuts: one in parts, read in them (not opened, which would decode it
    // whole), or another's text.
    struct CutLine {
        const Piece* inParts = nullptr;
        std::u16string_view text;
        std::size_t units = 0;
        // Its units [from, to) added to `line`.
        void AddTo(JoinedLine& line, std::size_t from, std::size_t to) const;
    };
    // The line `line` of a chunk, starting at `offset` in its text.
    static CutLine CutLineOf(const Chunk& chunk, std::size_t offset, int line);
    // The units [from, from + length) of a line in parts, which holds them, handed to
    // `append(const char16_t*, std::size_t)` a part at a time, each part decoded and kept.
    template <typename Append>
    static void CopyParts(const Piece& piece, std::size_t from, std::size_t length,
                          Append&& append);
    // The piece's lines for a reader that will not keep them: its own, or decoded into
    // `scratch` where it is still bytes, which stays as it is.
    static const Piece& Read(const Chunk& chunk, Piece& scratch);
    // A piece's bytes decoded into `to`'s text and lengths; `from` stays as it is, but for a
    // big piece whose bytes are `givenBack` (its own, read no more): those go back to the
    // system as they are decoded, where the decoder can be given them in parts.
    enum class Bytes { Kept, GivenBack };
    static void Decode(const Piece& from, Piece& to, Bytes bytes = Bytes::Kept);
    // Bytes of a long line decoded at a time, where they are given back as they go.
    static constexpr std::size_t DecodedPart = std::size_t{2} << 20;
    // The piece to write in: copied first when another text holds it too.
    static Piece& Own(Chunk& chunk);

    // What a chunk adds to the text's totals.
    struct Sums {
        std::int64_t lines = 0;
        std::int64_t units = 0; // the lines' text and their separators
        Sums& operator+=(const Sums& other) {
            lines += other.lines;
            units += other.units;
            return *this;
        }
    };
    // As far as its units are known (KnownUnits).
    static Sums SumsOf(const Chunk& chunk);
    // The chunks' sums, both in one tree, so an update walks one path.
    using Totals = MemoPrefixSums<Sums>;
    // Adds a change of one chunk to the tree and to the total at once.
    void Adjust(std::size_t chunk, const Sums& delta) const;
    void RebuildTotals() const;
    // The chunks counted, and the totals told, until those counted hold more units than
    // `position` (or all are counted).
    void CountPast(std::int64_t position) const;
    // The same, but for the chunks before `end` only.
    void CountChunks(std::size_t end, std::int64_t position) const;
    // Where a range of `length` from `position` (both from 0) ends, as far as a position goes.
    static std::int64_t EndOf(std::int64_t position, std::int64_t length) noexcept {
        constexpr std::int64_t Far = std::numeric_limits<std::int64_t>::max();
        length = std::max<std::int64_t>(length, 0);
        return length > Far - position ? Far : position + length;
    }

    // Packs lines into chunks, as many whole lines to a chunk as fit its size and at least
    // one; a line longer than a chunk is a chunk by itself, copied once, straight into it.
    class Packer {
    public:
        // Pieces go into blocks through `blocks` where one is given.
        explicit Packer(std::vector<Chunk>& out, BlockWriter* blocks = nullptr)
            : out_(out), blocks_(blocks) {}
        void Add(std::u16string_view line);
        // A line longer than a chunk, its text made already: a chunk by itself.
        void AddLong(PieceText line);
        // A line an edit made of others (JoinedLine): where it is in parts, a chunk by itself.
        void AddJoined(JoinedLine& line);
        // The lines [from, to) of a chunk, starting at `offset` in its text.
        void AddLines(const Chunk& source, std::size_t from, std::size_t to, std::size_t offset);
        // Closes the chunk being filled, so that what is added next starts one of its own.
        void Flush();

    private:
        PieceText TextOf(std::u16string_view text) const;

        std::vector<Chunk>& out_;
        BlockWriter* blocks_;
        std::u16string text_; // the chunk being filled
        std::vector<std::uint32_t> lengths_;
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

    // The three ways Replace edits, from the cheapest: within one line (false where its chunk
    // would grow too big), within one chunk (the same), or its chunks laid out anew. The lines
    // touched run from `head` to `tail`, whose line ends at `end` of its chunk's text; `lines`
    // are those that replace them.
    bool SpliceInLine(const Located& at, std::size_t from, std::size_t length,
                      std::u16string_view text);
    struct Touched {
        Located head;
        Located tail;
        std::size_t end = 0;
    };
    bool SpliceInChunk(const Touched& touched, const std::vector<std::u16string_view>& lines);
    void Repack(const Touched& touched, const std::vector<std::u16string_view>& lines);
    // Replace's way where the first or the last line it touches is in parts: those lines
    // stay in parts as far as they are kept (JoinedLine), with the text's first and last line
    // joined to them; the lines between are laid out anew.
    Change ReplaceAcrossParts(const Located& head, const Located& tail, std::size_t headLength,
                              std::size_t tailFrom, std::u16string_view text);
    // The chunks [first, last] replaced by `fresh`, which moves in: the room is made first, so
    // a failure leaves the text as it was.
    void ReplaceChunks(std::size_t first, std::size_t last, std::vector<Chunk>& fresh);

    // Where a range starts and ends for Swap and Share: the chunks (c0, c1), the lines in them
    // (i0, i1) and in those lines (p0, p1), the two lines, and where each line ends in its
    // chunk's text.
    struct Cut {
        Located head;
        Located tail;
        std::size_t c0 = 0;
        std::size_t c1 = 0;
        std::size_t i0 = 0;
        std::size_t i1 = 0;
        std::size_t p0 = 0;
        std::size_t p1 = 0;
        CutLine lineA;
        CutLine lineB;
        std::size_t afterA = 0;
        std::size_t afterB = 0;
    };
    Cut CutAt(std::int64_t position, std::int64_t length) const;
    // Swap's two halves, built before anything moves: the chunks of what is taken out (but
    // for the whole chunks between, which move), and of what is put in around the incoming
    // text's chunks between.
    void TakeOut(const Cut& cut, std::vector<Chunk>& head, std::vector<Chunk>& tail) const;
    void PutIn(const Cut& cut, const MemoText& incoming, std::vector<Chunk>& front,
               std::vector<Chunk>& back) const;
    static std::size_t OffsetInChunk(const Chunk& chunk, int line);

    std::vector<Chunk> chunks_;
    // What is known of the chunks' sums, and how many chunks from the first are known to be
    // counted in them: the totals learn units as positions are asked for, which changes
    // nothing of the text.
    mutable Totals totals_;
    mutable Sums total_; // of every chunk
    mutable std::size_t counted_ = 0;
    std::shared_ptr<const Source> source_; // the file's bytes, for a text made of them

public:
    // Builds a text from pieces, as a file is decoded: each piece goes straight into the
    // chunks, so no copy of the whole text is held beside them. Lines break as in Assign,
    // also where a piece ends inside a line.
    class Builder {
    public:
        Builder() = default;
        Builder(const Builder&) = delete; // the packer writes into this builder's chunks
        Builder& operator=(const Builder&) = delete;
        void Append(std::u16string_view piece);
        MemoText Finish();

    private:
        std::vector<Chunk> chunks_;
        BlockWriter blocks_;
        Packer packer_{chunks_, &blocks_};
        // A line not ended yet, in the string while it is short, else in the long line.
        void AppendToLine(std::u16string_view text);
        void EndLine(std::u16string_view rest);
        std::u16string line_;
        LongLine long_;
        static constexpr std::size_t LongLineUnits = 256 << 10;
    };
};

template <typename Append>
void MemoText::CopyRange(std::int64_t position, std::int64_t length, Append&& append) const {
    position = Clamp(position);
    length = ClampLength(position, length);
    if (length == 0)
        return;
    // Chunk by chunk from where the range starts: one look-up, then straight copies.
    auto left = static_cast<std::size_t>(length);
    const Located at = Locate(position);
    auto from = static_cast<std::size_t>(position - at.lineStart); // inside the first line
    std::size_t offset = at.offset;
    auto line = static_cast<std::size_t>(at.place.line);
    static constexpr char16_t Break = u'\n';
    Piece scratch;
    for (std::size_t c = at.place.chunk; left > 0; ++c, line = 0, offset = 0) {
        if (const Piece& held = *chunks_[c].piece; held.InParts()) {
            // A long line of bytes: only the parts the range crosses are decoded.
            const std::size_t take = std::min(held.Units() - from, left);
            CopyParts(held, from, take, append);
            left -= take;
            from = 0;
            if (left > 0) {
                append(&Break, 1);
                --left;
            }
            continue;
        }
        const Piece& piece = Read(chunks_[c], scratch);
        for (; line < piece.lengths.size() && left > 0; ++line) {
            const std::size_t size = piece.lengths[line];
            const std::size_t take = std::min(size - from, left);
            if (take > 0)
                append(piece.text.data() + offset + from, take);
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

template <typename Append>
void MemoText::CopyParts(const Piece& piece, std::size_t from, std::size_t length,
                         Append&& append) {
    // The part `from` falls in: the last that starts at or before it.
    const LineParts& parts = *piece.parts;
    auto part =
        static_cast<std::size_t>(std::upper_bound(parts.starts.begin(), parts.starts.end(), from) -
                                 parts.starts.begin() - 1);
    for (; length > 0; ++part) {
        const Piece& decoded = Keep(parts.pieces[part]);
        const std::size_t inPart = from - parts.starts[part];
        const std::size_t take = std::min(decoded.text.size() - inPart, length);
        append(decoded.text.data() + inPart, take);
        from += take;
        length -= take;
    }
}
