/*
 * Keeps a row count for each line of a text in blocks, with a prefix-sum tree and a total over the
 * blocks, so a question about a line or a row finds its block in the tree and scans at most that
 * block. Lines are replaced in two steps, Prepare, which allocates, and Commit, which applies; the
 * index must not change between them. A change inside one block reaches the tree as a difference,
 * others rebuild it. Blocks, tree and total must agree after each change, except during a Walk,
 * which hands over its differences block by block.
 */
#include "MemoRowIndex.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>
#include <numeric>

void MemoRowIndex::Reset(int lines) {
    blocks_.clear();
    AddUnknown(blocks_, std::max(1, lines));
    Rebuild();
}

void MemoRowIndex::AddUnknown(std::vector<Block>& to, int lines) {
    for (; lines > 0; lines -= BlockLines)
        to.push_back(Unknown(std::min(lines, BlockLines)));
}

void MemoRowIndex::Rebuild() {
    tree_.Reset(blocks_.size());
    total_ = {};
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const Sums sums = blocks_[b].SumsOf();
        tree_.Set(b, sums);
        total_ += sums;
    }
    tree_.Link();
}

MemoRowIndex::Place MemoRowIndex::PlaceOf(int line) const {
    // A line at or past the end falls in the last block, so an append at Lines() gets the place
    // just after that block's last line.
    const std::size_t b = std::min(tree_.Find(&Sums::lines, line), blocks_.size() - 1);
    return {b, line - static_cast<int>(tree_.Before(b).lines)};
}

int MemoRowIndex::Rows(int line) const {
    const Place place = PlaceOf(line);
    return blocks_[place.block].RowsAt(place.line);
}

void MemoRowIndex::SetIn(std::size_t block, int line, int rows) {
    const Sums delta = blocks_[block].Know(line, rows);
    tree_.Add(block, delta);
    total_ += delta;
}

void MemoRowIndex::SetRows(int line, int rows) {
    const Place place = PlaceOf(line);
    SetIn(place.block, place.line, rows);
}

void MemoRowIndex::Replace(int first, int removed, int inserted) {
    Edit edit = Prepare(first, removed, inserted);
    Commit(edit);
}

MemoRowIndex::Block MemoRowIndex::Part(const Block& block, int begin, int end) {
    Block part = Unknown(end - begin);
    if (!block.rows.empty() && begin < end) {
        part.rows.assign(block.rows.begin() + begin, block.rows.begin() + end);
        part.unknown = 0;
        for (const std::int32_t rows : part.rows) {
            part.knownRows += std::max(0, rows);
            part.unknown += rows < 0 ? 1 : 0;
        }
        if (part.unknown == part.lines)
            part.rows.clear();
    }
    return part;
}

MemoRowIndex::Edit MemoRowIndex::Prepare(int first, int removed, int inserted) {
    return PrepareAny(first, removed, inserted, nullptr);
}

// The edit keeps a pointer to `in`, which must live on unchanged until Commit: the room reserved
// is for the blocks it has now.
MemoRowIndex::Edit MemoRowIndex::Prepare(int first, int removed, MemoRowIndex& in) {
    return PrepareAny(first, removed, in.Lines(), &in);
}

MemoRowIndex::Edit MemoRowIndex::PrepareAny(int first, int removed, int inserted,
                                            MemoRowIndex* in) {
    Edit edit;
    edit.first = first;
    edit.removed = removed;
    edit.inserted = inserted;
    edit.in = in;
    const Place from = PlaceOf(first);
    const Place to = removed > 1 ? PlaceOf(first + removed - 1) : from;
    const int head = from.line;                                 // of the first block, kept
    const int tailFrom = removed > 0 ? to.line + 1 : from.line; // and of the last, after
    const int tail = blocks_[to.block].lines - tailFrom;
    if (in && removed > 0) {
        // The lines replaced, as blocks of their own; the first and the last are cut.
        std::vector<Block>& taken = edit.taken.blocks_;
        for (std::size_t b = from.block; b <= to.block; ++b) {
            const Block& block = blocks_[b];
            const int begin = b == from.block ? head : 0;
            const int end = b == to.block ? tailFrom : block.lines;
            if (begin < end)
                taken.push_back(Part(block, begin, end));
        }
        taken.front().Set(0, -1);
        taken.back().Set(taken.back().lines - 1, -1);
        edit.taken.Rebuild();
    }
    edit.fromBlock = from.block;
    edit.inBlock = from.line;
    edit.toBlock = to.block;
    if (!in && from.block == to.block && head + inserted + tail <= 2 * BlockLines) {
        // Within one block, as by a keystroke: its lines spliced in place, in room made here.
        edit.inPlace = true;
        // Commit's insert then finds its room ready; a block holding no counts needs none, as only
        // its numbers change.
        Block& block = blocks_[from.block];
        if (!block.rows.empty())
            block.rows.reserve(static_cast<std::size_t>(head) + static_cast<std::size_t>(inserted) +
                               static_cast<std::size_t>(tail));
        return edit;
    }
    // Across blocks, a block grown too big, or lines moved: the blocks from the first to the
    // last touched made anew, the lines not touched keeping their rows.
    if (head > 0)
        edit.head.push_back(Part(blocks_[from.block], 0, head));
    if (tail > 0)
        edit.tail.push_back(Part(blocks_[to.block], tailFrom, blocks_[to.block].lines));
    if (!in)
        AddUnknown(edit.unknown, inserted);
    // Room for the blocks Commit makes.
    blocks_.reserve(blocks_.size() + 2 + (in ? in->blocks_.size() : edit.unknown.size()));
    tree_.Reserve(blocks_.capacity());
    return edit;
}

void MemoRowIndex::Commit(Edit& edit) noexcept {
    if (edit.inPlace) {
        Block& block = blocks_[edit.fromBlock];
        const int head = edit.inBlock;
        const Sums old = block.SumsOf();
        if (edit.removed == 1 && edit.inserted == 1) {
            block.Set(head, -1); // a line edited in itself: no room needed
        } else if (!block.rows.empty()) {
            // Three lines with 2, unknown and 4 rows replaced by one line take 6 from knownRows,
            // leave `unknown` as it was (one out, one in) and take 2 from `lines`.
            const auto begin = block.rows.begin() + head;
            const auto end = begin + edit.removed;
            for (auto it = begin; it != end; ++it) {
                block.knownRows -= std::max(0, *it);
                block.unknown -= *it < 0 ? 1 : 0;
            }
            block.rows.insert(block.rows.erase(begin, end), static_cast<std::size_t>(edit.inserted),
                              -1);
            block.lines += edit.inserted - edit.removed;
            block.unknown += edit.inserted;
        } else {
            block.lines += edit.inserted - edit.removed;
            block.unknown += edit.inserted - edit.removed;
        }
        const Sums now = block.SumsOf();
        const Sums delta{now.lines - old.lines, now.rows - old.rows, now.unknown - old.unknown};
        tree_.Add(edit.fromBlock, delta);
        total_ += delta;
        return;
    }
    std::vector<Block>& coming = edit.in ? edit.in->blocks_ : edit.unknown;
    const auto at = blocks_.begin() + static_cast<std::ptrdiff_t>(edit.fromBlock);
    // The old blocks go first, then head, coming and tail are put in their place in that order;
    // moving the blocks carries their counts over uncopied.
    blocks_.erase(at, blocks_.begin() + static_cast<std::ptrdiff_t>(edit.toBlock) + 1);
    auto put = blocks_.begin() + static_cast<std::ptrdiff_t>(edit.fromBlock);
    for (std::vector<Block>* part : {&edit.head, &coming, &edit.tail}) {
        put = blocks_.insert(put, std::make_move_iterator(part->begin()),
                             std::make_move_iterator(part->end()));
        put += static_cast<std::ptrdiff_t>(part->size());
    }
    // No block of no lines: a text has one line at least, which an edit leaves.
    std::erase_if(blocks_, [](const Block& block) { return block.lines == 0; });
    // SetRows below finds its block through the tree, so the rebuild must come first.
    Rebuild();
    if (edit.in) {
        // The lines at the edges are joined with the text around them.
        edit.in->blocks_.clear();
        // Setting -1 in a block without counts returns before it allocates, so these cannot fail;
        // with one line inserted both name the same line.
        SetRows(edit.first, -1);
        SetRows(edit.first + edit.inserted - 1, -1);
    }
}

int MemoRowIndex::FirstUnknown(Bounds* rowsBefore) const {
    const std::size_t b = tree_.Find(&Sums::unknown, 0);
    if (b >= blocks_.size()) {
        if (rowsBefore)
            *rowsBefore = {total_.rows, total_.rows};
        return Lines();
    }
    const Sums sums = tree_.Before(b);
    const std::int64_t before = sums.lines;
    const Block& block = blocks_[b];
    // The unknown line may be anywhere in the block, so the rows before it are only bounded: 5000
    // before the block and 300 known in it give 5000 to 5300.
    if (rowsBefore)
        *rowsBefore = {sums.rows, sums.rows + block.knownRows};
    if (block.rows.empty())
        return static_cast<int>(before);
    // Sixteen at a time, their signs or-ed, which the compiler does in vector lanes.
    constexpr std::size_t Lanes = 16;
    const std::int32_t* rows = block.rows.data();
    const std::size_t size = block.rows.size();
    std::size_t at = 0;
    // A negative count sets the sign bit, so the or is negative where one of the sixteen is. With
    // the first unknown at 37, two groups pass, the third stops the loop, and the scan below goes
    // from 32 to 37.
    for (; at + Lanes <= size; at += Lanes) {
        std::int32_t any = 0;
        for (std::size_t lane = 0; lane < Lanes; ++lane)
            any |= rows[at + lane];
        if (any < 0)
            break;
    }
    while (at < size && rows[at] >= 0) // the tree says the block has an unknown line
        ++at;
    return static_cast<int>(before + static_cast<std::int64_t>(at));
}

std::int64_t MemoRowIndex::RowsBefore(int line) const {
    const Place place = PlaceOf(std::min(line, Lines() - 1));
    const Block& block = blocks_[place.block];
    std::int64_t rows = tree_.Before(place.block).rows;
    const int inBlock = line >= Lines() ? block.lines : place.line;
    if (inBlock == block.lines)
        return rows + block.knownRows;
    if (block.rows.empty())
        return rows;
    return std::transform_reduce(block.rows.begin(), block.rows.begin() + inBlock, rows,
                                 std::plus<>(),
                                 [](std::int32_t known) { return std::max(0, known); });
}

MemoRowPlace MemoRowIndex::LineOfRow(std::int64_t row) const {
    const std::size_t b = std::min(tree_.Find(&Sums::rows, row), blocks_.size() - 1);
    const Sums before = tree_.Before(b);
    std::int64_t left = row - before.rows;
    const Block& block = blocks_[b];
    int line = static_cast<int>(before.lines);
    // In a block with 2, -1 and 3 rows, its row 3 leaves 1 after the first line, passes over the
    // unknown one and is row 1 of the third.
    for (int i = 0; i < block.lines; ++i, ++line) {
        const int rows = std::max(0, block.RowsAt(i));
        if (left < rows)
            return {line, static_cast<int>(left)};
        left -= rows;
    }
    // Reached when the row is past all known ones: `line` has gone one too far, and an unknown
    // last line gives row 0 rather than -2.
    return {line - 1, std::max(0, block.RowsAt(block.lines - 1) - 1)};
}

std::size_t MemoRowIndex::MemoryUse() const {
    std::size_t bytes = blocks_.capacity() * sizeof(Block) + tree_.MemoryUse();
    for (const Block& block : blocks_)
        bytes += block.rows.capacity() * sizeof(std::int32_t);
    return bytes;
}

// A start at or past the end stands after the last block's last line, so AtEnd holds at once.
MemoRowIndex::Walk::Walk(MemoRowIndex& index, int from) : index_(index) {
    const Place place = index.PlaceOf(std::min(from, index.Lines() - 1));
    block_ = place.block;
    inBlock_ = from >= index.Lines() ? index.blocks_[block_].lines : place.line;
    line_ = std::min(from, index.Lines());
    Settle();
}

void MemoRowIndex::Walk::Flush() noexcept {
    if (pending_.rows == 0 && pending_.unknown == 0)
        return;
    // block_ must still be the block the changes were made in, which is why Settle flushes before
    // it moves on.
    index_.tree_.Add(block_, pending_);
    index_.total_ += pending_;
    pending_ = {};
}

MemoLongLineRows& MemoRowIndex::LongLines() {
    if (!longLines_)
        longLines_ = std::make_unique<MemoLongLineRows>();
    return *longLines_;
}

void MemoRowIndex::LineEdited(MemoRowBreaker::VersionedLine before,
                              MemoRowBreaker::VersionedLine after, std::size_t offset,
                              std::size_t inserted) {
    // Where no long line was ever asked about there are no starts to carry, and an edit costs only
    // this test.
    if (longLines_)
        longLines_->LineEdited(before, after, offset, inserted);
}

void MemoRowIndex::LinesChanged(int first, int removed, int inserted, std::uint64_t from,
                                std::uint64_t to) {
    if (longLines_)
        longLines_->LinesChanged(first, removed, inserted, from, to);
}
