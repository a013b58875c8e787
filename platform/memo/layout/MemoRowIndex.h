#pragma once

#include "MemoLongLineRows.h"
#include "MemoPrefixSums.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// Where a displayed row is: the line that holds it and the row's index in that line.
struct MemoRowPlace {
    int line = 0;
    int rowInLine = 0;
    bool operator==(const MemoRowPlace&) const = default;
};

// The rows each line of the text is drawn in, as far as they are known, beside the text and
// fed by its edits (Replace, with the lines an edit of the text replaced), with a tree of
// them, so that the rows above a line and the line of a row are found in O(log lines).
//
// Lines are kept in blocks of about a thousand, a block holding no count until one of its
// lines' rows is known, so that a text of many lines whose rows no one asked for costs a few
// bytes a block.
//
// A long line's rows are known row by row, as far as they were broken: the index holds those
// too (LongLines), and the text's owner feeds it each change of the text (LineEdited,
// LinesChanged, after Commit), which it passes on to them; so the one place that carries row
// starts through an edit is the index's MemoLongLineRows (its CarryRows). What this class does
// not do: break a line, or read the text.
class MemoRowIndex {
public:
    MemoRowIndex() { Reset(1); }
    MemoRowIndex(MemoRowIndex&&) noexcept = default;
    MemoRowIndex& operator=(MemoRowIndex&&) noexcept = default;
    // `lines` lines, none of their rows known.
    void Reset(int lines);
    // Lines [first, first + removed) were replaced by `inserted` lines, their rows unknown.
    // An edit leaves a line at least, as a text has one: `inserted` >= 1.
    void Replace(int first, int removed, int inserted);

    // The same in two halves, for an edit of the text that must not leave the two apart:
    // Prepare makes every allocation (and may throw) before the text changes, Commit cannot
    // fail. A big edit that moves lines out of the text and others in keeps their rows: with
    // `in` (the rows of the lines coming in, as many as inserted, or none), Prepare keeps the
    // rows of the lines replaced for the edit to hand back (Taken), and Commit puts in's rows
    // in their place. The edge lines, which the edit cuts and joins, are unknown in both.
    // Prepare changes no row, only the room the index holds.
    class Edit;
    Edit Prepare(int first, int removed, int inserted);
    Edit Prepare(int first, int removed, MemoRowIndex& in);
    void Commit(Edit& edit) noexcept;

    int Lines() const noexcept { return static_cast<int>(total_.lines); }
    // A line's rows, -1 where not known.
    int Rows(int line) const;
    // Known (rows >= 0), or not known again (-1).
    void SetRows(int line, int rows);
    std::int64_t KnownRows() const noexcept { return total_.rows; }
    int UnknownLines() const noexcept { return static_cast<int>(total_.unknown); }
    // Rows of the lines [0, line) whose rows are known.
    std::int64_t RowsBefore(int line) const;
    // The first line whose rows are not known (Lines() where all are), and bounds of the rows
    // before it, found without adding up its block: for a caller that needs them exact only
    // near a limit.
    struct Bounds {
        std::int64_t least = 0;
        std::int64_t most = 0;
    };
    int FirstUnknown(Bounds* rowsBefore = nullptr) const;
    // The line that holds row `row` (from 0), and the row's index inside it, counting the
    // known rows only; past them, the last line's last row.
    MemoRowPlace LineOfRow(std::int64_t row) const;

    // Lines from `from` on, with their rows (-1: not known), in order, for a count that goes
    // down the text: block by block, each whole block all of whose rows are known at once.
    // The rows it sets reach the index's totals as it leaves a block or ends: the index is not
    // asked while a walk of it is under way.
    class Walk;

    // What is known of the long lines' rows, made when first asked for.
    MemoLongLineRows& LongLines();
    // Whether a long line's rows are kept, which an edit inside a line is to be told of.
    bool KeepsLongLine() const noexcept { return longLines_ && longLines_->KeepsLongLine(); }
    // A change of the text, told after it is made (MemoLongLineRows::LineEdited, LinesChanged):
    // the long lines' numbers move with it, and their starts are carried through it.
    void LineEdited(MemoRowBreaker::VersionedLine before, MemoRowBreaker::VersionedLine after,
                    std::size_t offset, std::size_t inserted);
    void LinesChanged(int first, int removed, int inserted, std::uint64_t from, std::uint64_t to);
    // The long lines' rows forgotten, as for a new format; Reset keeps them, as a text of the
    // same format may hold the same long line again.
    void ForgetLongLines() {
        if (longLines_)
            longLines_->Forget();
    }

    std::size_t MemoryUse() const;

private:
    // A block is split past twice this many lines; new lines come in blocks of this many.
    static constexpr int BlockLines = 1024;
    struct Sums {
        std::int64_t lines = 0;
        std::int64_t rows = 0; // of the lines whose rows are known
        std::int64_t unknown = 0;
        Sums& operator+=(const Sums& other) {
            lines += other.lines;
            rows += other.rows;
            unknown += other.unknown;
            return *this;
        }
    };
    struct Block {
        int lines = 0;
        std::vector<std::int32_t> rows; // empty, or one for each line (-1: not known)
        std::int64_t knownRows = 0;
        int unknown = 0;
        Sums SumsOf() const noexcept { return {lines, knownRows, unknown}; }
        int RowsAt(int line) const noexcept {
            return rows.empty() ? -1 : rows[static_cast<std::size_t>(line)];
        }
        void Set(int line, int rows);
        // The same, or the line left unknown where it finds no room; the change of the sums.
        Sums Know(int line, int rows) noexcept;
    };
    static Block Unknown(int lines) { return {lines, {}, 0, lines}; }
    // An index of no lines, which allocates nothing: an edit's until it takes rows.
    struct Empty {};
    explicit MemoRowIndex(Empty) noexcept {}
    Edit PrepareAny(int first, int removed, int inserted, MemoRowIndex* in);
    // A block of the lines [begin, end) of `block`, with their rows.
    static Block Part(const Block& block, int begin, int end);
    struct Place {
        std::size_t block = 0;
        int line = 0; // inside the block
    };
    Place PlaceOf(int line) const;
    // Sets a line's rows in a block, and the totals with it.
    void SetIn(std::size_t block, int line, int rows);
    // Appends `lines` unknown lines as blocks of BlockLines.
    static void AddUnknown(std::vector<Block>& to, int lines);
    void Rebuild();

    std::vector<Block> blocks_;
    MemoPrefixSums<Sums> tree_;
    Sums total_;
    std::unique_ptr<MemoLongLineRows> longLines_;
};

class MemoRowIndex::Edit {
public:
    // The rows of the lines a moved edit replaced, once committed.
    MemoRowIndex Taken() && noexcept { return std::move(taken); }

private:
    friend class MemoRowIndex;
    int first = 0;
    int removed = 0;
    int inserted = 0;
    bool inPlace = false; // within one block, its room made
    std::size_t fromBlock = 0;
    int inBlock = 0;         // the first line, inside its block
    std::size_t toBlock = 0; // the blocks replaced, [fromBlock, toBlock]
    std::vector<Block> head; // the first block's lines before, and the last's after
    std::vector<Block> tail;
    std::vector<Block> unknown; // the lines coming in, where no rows are given
    MemoRowIndex* in = nullptr; // or where they are
    MemoRowIndex taken{Empty{}};
};

class MemoRowIndex::Walk {
public:
    Walk(MemoRowIndex& index, int from);
    ~Walk() { Flush(); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    int Line() const noexcept { return line_; }
    bool AtEnd() const noexcept { return line_ >= index_.Lines(); }
    // The lines of the block from here on whose rows are all known, and their rows; 0
    // where the next line's rows are not known.
    int KnownRun(std::int64_t& rows) const;
    // The next line's rows (-1: not known), and set them.
    int Rows() const;
    void SetRows(int rows);
    void Skip(int lines);

private:
    void Settle();
    void Flush() noexcept;
    MemoRowIndex& index_;
    Sums pending_; // of the block, not in the tree yet
    std::size_t block_ = 0;
    int inBlock_ = 0;
    int line_ = 0;
};

// A count down the text goes through these for every line: inline, so its loop is tight.

inline void MemoRowIndex::Block::Set(int line, int count) {
    if (rows.empty()) {
        if (count < 0)
            return;
        rows.assign(static_cast<std::size_t>(lines), -1);
    }
    std::int32_t& slot = rows[static_cast<std::size_t>(line)];
    knownRows += std::max(0, count) - std::max(0, slot);
    unknown += (count < 0 ? 1 : 0) - (slot < 0 ? 1 : 0);
    slot = count;
}

inline void MemoRowIndex::Walk::Settle() {
    if (block_ + 1 < index_.blocks_.size() && inBlock_ >= index_.blocks_[block_].lines)
        Flush();
    while (block_ + 1 < index_.blocks_.size() && inBlock_ >= index_.blocks_[block_].lines) {
        inBlock_ -= index_.blocks_[block_].lines;
        ++block_;
    }
}

inline int MemoRowIndex::Walk::KnownRun(std::int64_t& rows) const {
    const Block& block = index_.blocks_[block_];
    if (AtEnd() || block.RowsAt(inBlock_) < 0)
        return 0;
    if (inBlock_ == 0 && block.unknown == 0) {
        rows = block.knownRows;
        return block.lines;
    }
    rows = block.RowsAt(inBlock_);
    return 1;
}

inline int MemoRowIndex::Walk::Rows() const {
    return index_.blocks_[block_].RowsAt(inBlock_);
}

inline void MemoRowIndex::Walk::SetRows(int rows) {
    pending_ += index_.blocks_[block_].Know(inBlock_, rows);
}

inline MemoRowIndex::Sums MemoRowIndex::Block::Know(int line, int count) noexcept {
    const Sums old = SumsOf();
    try {
        Set(line, count);
    } catch (const std::bad_alloc&) {
        // The block's first known rows find no room: they stay unknown, to be broken again
        // when asked for. What was found is given all the same, so a count or an edit never
        // fails for want of room to remember it.
        return {};
    }
    const Sums now = SumsOf();
    return {0, now.rows - old.rows, now.unknown - old.unknown};
}

inline void MemoRowIndex::Walk::Skip(int lines) {
    line_ = std::min(line_ + lines, index_.Lines());
    inBlock_ += lines;
    Settle();
}
