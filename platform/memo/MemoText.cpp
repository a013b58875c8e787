/*
 * Holds a text in chunks of whole lines, their units end to end without the breaks, with a length
 * and a row count for each line (-1 while unknown). A tree of sums over the chunks leads from a
 * line, position or row to its chunk, whose lines are then walked. Builder makes texts from
 * pieces; Replace and Swap edit them, allocating before they change anything. Lookups rely on
 * there being at least one chunk and on every chunk having a line, and the chunks, the tree and
 * the overall counts must change together.
 */
#include "MemoText.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace {

// A carriage return is no break here and stays in the line as a unit of text.
bool IsBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\u2029';
}

// The lines of a text, as views into it.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    // The views point into `text`, which must outlive them. There is one line more than there are
    // breaks: "a\nb\n" gives "a", "b" and an empty line, and an empty text gives one empty line.
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsBreak(text[i])) {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

// --- Totals

void MemoText::Totals::Add(std::size_t index, const Sums& delta) {
    // The tree is a Fenwick tree counted from 1, and `i & (~i + 1)` is the lowest set bit of i.
    // With 8 chunks, a change to chunk 4 goes to entries 5, 6 and 8, the ones whose stretches
    // contain it.
    for (std::size_t i = index + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += delta;
}

// Sums the chunks in front of `index`, not that chunk itself. For 6 it adds entry 6 (chunks 4 and
// 5) and entry 4 (chunks 0 to 3).
MemoText::Sums MemoText::Totals::Before(std::size_t index) const {
    Sums sum;
    for (std::size_t i = index; i > 0; i -= i & (~i + 1))
        sum += tree_[i];
    return sum;
}

std::size_t MemoText::Totals::Find(std::int64_t Sums::*field, std::int64_t value) const {
    const std::size_t size = tree_.size() - 1;
    std::size_t position = 0;
    for (std::size_t step = std::bit_floor(size); step > 0; step >>= 1) {
        if (position + step <= size && tree_[position + step].*field <= value) {
            position += step;
            value -= tree_[position].*field;
        }
    }
    return position;
}

// --- MemoText

MemoText::MemoText() {
    // One empty line, its rows unknown.
    Chunk& chunk = chunks_.emplace_back();
    chunk.lines.push_back({0, -1});
    chunk.unknown = 1;
    RebuildTotals();
}

// `texts` and `rows` go in step, one entry a line. The units are copied, so the views may point
// into chunks about to be replaced.
void MemoText::AppendChunks(std::vector<Chunk>& chunks,
                            const std::vector<std::u16string_view>& texts,
                            const std::vector<std::int32_t>& rows) {
    std::size_t first = 0;
    while (first < texts.size()) {
        // As many whole lines as fit the chunk's size, at least one.
        std::size_t last = first;
        // The first line is taken whatever its size, so a line longer than ChunkUnits gets a chunk
        // of its own and the outer loop still moves on.
        std::size_t units = texts[first].size();
        while (last + 1 < texts.size() && last + 1 - first < ChunkLines &&
               units + texts[last + 1].size() <= ChunkUnits) {
            ++last;
            units += texts[last].size();
        }
        Chunk& chunk = chunks.emplace_back();
        chunk.text.reserve(units);
        chunk.lines.reserve(last - first + 1);
        for (std::size_t i = first; i <= last; ++i) {
            chunk.text.append(texts[i]);
            chunk.lines.push_back({static_cast<std::uint32_t>(texts[i].size()), rows[i]});
            if (rows[i] < 0)
                ++chunk.unknown;
            else
                chunk.knownRows += rows[i];
        }
        first = last + 1;
    }
}

void MemoText::Assign(std::u16string_view text) {
    // Built apart and swapped in: when memory runs out the old text stays.
    Builder builder;
    builder.Append(text);
    *this = builder.Finish();
}

// Pieces may be cut anywhere, as an unfinished line waits in line_. After "ab", the piece "c\nd"
// ends the line "abc" and leaves "d" waiting. A line that lies whole within a piece is passed on
// without going through that buffer.
void MemoText::Builder::Append(std::u16string_view piece) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (!IsBreak(piece[i]))
            continue;
        const std::u16string_view rest = piece.substr(start, i - start);
        if (line_.empty()) {
            EndLine(rest);
        } else {
            line_.append(rest);
            EndLine(line_);
            line_.clear();
            // A long line's buffer goes with it, not kept for the next short one.
            if (line_.capacity() > ChunkUnits)
                std::u16string().swap(line_);
        }
        start = i + 1;
    }
    line_.append(piece.substr(start));
}

void MemoText::Builder::EndLine(std::u16string_view line) {
    // As many whole lines to a chunk as fit its size, at least one, as AppendChunks does.
    if (!chunkLines_.empty() &&
        (chunkLines_.size() == ChunkLines || chunkText_.size() + line.size() > ChunkUnits))
        CloseChunk();
    // A line longer than a chunk is a chunk by itself, copied once, straight into it.
    if (line.size() > ChunkUnits) {
        // The test above has closed any open chunk by now, since this line alone exceeds
        // ChunkUnits, so the lines stay in order.
        Chunk& chunk = chunks_.emplace_back();
        chunk.text.assign(line);
        chunk.lines.push_back({static_cast<std::uint32_t>(line.size()), -1});
        chunk.unknown = 1;
        return;
    }
    chunkText_.append(line);
    chunkLines_.push_back({static_cast<std::uint32_t>(line.size()), -1});
}

void MemoText::Builder::CloseChunk() {
    Chunk& chunk = chunks_.emplace_back();
    // Copies of exactly their size: the builder's buffers are reused, the chunks' kept.
    chunk.text.assign(chunkText_);
    chunk.lines.assign(chunkLines_.begin(), chunkLines_.end());
    chunk.unknown = static_cast<int>(chunkLines_.size());
    chunkText_.clear();
    chunkLines_.clear();
}

// Ends the line still waiting even when it is empty, so a builder given nothing still makes a text
// of one line. The chunks move out and leave the builder empty.
MemoText MemoText::Builder::Finish() {
    EndLine(line_); // the last line, empty when the text ends with a break
    std::u16string().swap(line_);
    // The last line may have been a chunk by itself.
    if (!chunkLines_.empty())
        CloseChunk();
    MemoText text;
    // Exactly as many as there are (shrink_to_fit would hide a failure to allocate them).
    std::vector<Chunk> exact;
    // Both reservations come before the chunks are moved, so running out of memory here loses none
    // of them.
    exact.reserve(chunks_.size());
    text.totals_.Reserve(chunks_.size());
    std::move(chunks_.begin(), chunks_.end(), std::back_inserter(exact));
    chunks_.clear();
    text.chunks_.swap(exact);
    text.RebuildTotals();
    return text;
}

// Each line counts one unit for its break, which is not stored: "ab", an empty line and "c" make 3
// + 3 = 6. The last line of the text counts one as well, though no break follows it.
std::int64_t MemoText::UnitsOf(const Chunk& chunk) {
    return static_cast<std::int64_t>(chunk.text.size() + chunk.lines.size());
}

// Needed whenever chunks are added or removed, as every later chunk then has another index in the
// tree. An edit that keeps the number of chunks adds its differences instead.
void MemoText::RebuildTotals() {
    totals_.Reset(chunks_.size());
    lineCount_ = 0;
    units_ = 0;
    knownRows_ = 0;
    unknownLines_ = 0;
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        const Chunk& chunk = chunks_[c];
        totals_.Add(c, {static_cast<std::int64_t>(chunk.lines.size()), UnitsOf(chunk),
                        chunk.knownRows, chunk.unknown});
        lineCount_ += static_cast<int>(chunk.lines.size());
        units_ += UnitsOf(chunk);
        knownRows_ += chunk.knownRows;
        unknownLines_ += chunk.unknown;
    }
}

// `line` must be an existing line: for one past the end, Find gives an index with no chunk behind
// it.
MemoText::ChunkPlace MemoText::PlaceOfLine(int line) const {
    const std::size_t chunk = totals_.Find(&Sums::lines, line);
    return {chunk, static_cast<int>(line - totals_.Before(chunk).lines)};
}

std::size_t MemoText::OffsetInChunk(const Chunk& chunk, int line) const {
    std::size_t offset = 0;
    for (int i = 0; i < line; ++i)
        offset += chunk.lines[static_cast<std::size_t>(i)].length;
    return offset;
}

// The view points into the chunk's text and holds only until the text is next changed.
std::u16string_view MemoText::Line(int line) const {
    const ChunkPlace place = PlaceOfLine(line);
    const Chunk& chunk = chunks_[place.chunk];
    return std::u16string_view(chunk.text)
        .substr(OffsetInChunk(chunk, place.line),
                chunk.lines[static_cast<std::size_t>(place.line)].length);
}

std::int64_t MemoText::LineStart(int line) const {
    const ChunkPlace place = PlaceOfLine(line);
    // The offset leaves breaks out, so one is added for each earlier line of the chunk. In a chunk
    // starting at 100 with "ab", "cde" and "f", the third line starts at 100 + 5 + 2 = 107.
    return totals_.Before(place.chunk).units +
           static_cast<std::int64_t>(OffsetInChunk(chunks_[place.chunk], place.line)) + place.line;
}

MemoText::Located MemoText::Locate(std::int64_t position) const {
    position = std::clamp<std::int64_t>(position, 0, Length());
    const std::size_t c = std::min(totals_.Find(&Sums::units, position), chunks_.size() - 1);
    Located located;
    const Sums before = totals_.Before(c);
    located.lineStart = before.units;
    located.line = static_cast<int>(before.lines);
    located.place.chunk = c;
    const Chunk& chunk = chunks_[c];
    for (std::size_t i = 0; i < chunk.lines.size(); ++i) {
        const std::uint32_t length = chunk.lines[i].length;
        if (position <= located.lineStart + length || i + 1 == chunk.lines.size())
            return located;
        located.lineStart += length + 1;
        located.offset += length;
        ++located.line;
        ++located.place.line;
    }
    return located;
}

int MemoText::LineAt(std::int64_t position) const {
    return Locate(position).line;
}

MemoText::Change MemoText::Replace(std::int64_t position, std::int64_t length,
                                   std::u16string_view text) {
    position = std::clamp<std::int64_t>(position, 0, Length());
    length = std::clamp<std::int64_t>(length, 0, Length() - position);
    const Located head = Locate(position);
    const Located tail = length == 0 ? head : Locate(position + length);
    const int first = head.line;
    const int last = tail.line;
    const std::int64_t firstStart = head.lineStart;
    const std::int64_t lastStart = tail.lineStart;
    const Chunk& headChunk = chunks_[head.place.chunk];
    const Chunk& tailChunk = chunks_[tail.place.chunk];
    const std::u16string_view firstLine =
        std::u16string_view(headChunk.text)
            .substr(head.offset, headChunk.lines[static_cast<std::size_t>(head.place.line)].length);
    const std::u16string_view lastLine =
        std::u16string_view(tailChunk.text)
            .substr(tail.offset, tailChunk.lines[static_cast<std::size_t>(tail.place.line)].length);
    // The new text of the lines touched: the first one's head, the text, the last one's tail.
    std::u16string joined;
    joined.reserve(static_cast<std::size_t>(position - firstStart) + text.size() + lastLine.size() -
                   static_cast<std::size_t>(position + length - lastStart));
    joined.append(firstLine.substr(0, static_cast<std::size_t>(position - firstStart)));
    joined.append(text);
    joined.append(lastLine.substr(static_cast<std::size_t>(position + length - lastStart)));
    const std::vector<std::u16string_view> lines = SplitLines(joined);
    const Change change{first, last - first + 1, static_cast<int>(lines.size())};

    const ChunkPlace from = head.place;
    const ChunkPlace to = tail.place;
    if (from.chunk == to.chunk) {
        // Within one chunk: splice its text and its lines in place. Their room is made first,
        // so the splice itself cannot fail: a failed allocation leaves the text as it was.
        Chunk& chunk = chunks_[from.chunk];
        const std::size_t begin = head.offset;
        const std::size_t end = tail.offset + lastLine.size();
        std::size_t mergedSize = 0;
        for (const std::u16string_view line : lines)
            mergedSize += line.size();
        const std::size_t textSize = chunk.text.size() - (end - begin) + mergedSize;
        const std::size_t lineCount =
            chunk.lines.size() - static_cast<std::size_t>(change.removed) + lines.size();
        // A chunk may grow to twice the size it is built with, so steady typing does not lay
        // chunks out anew at each key. A line longer than 2 * ChunkUnits does not pass this test
        // and takes the longer way below.
        if (textSize <= 2 * ChunkUnits && lineCount <= 2 * ChunkLines) {
            std::vector<LineInfo> fresh;
            fresh.reserve(lines.size());
            for (const std::u16string_view line : lines)
                fresh.push_back({static_cast<std::uint32_t>(line.size()), -1});
            std::u16string merged;
            merged.reserve(mergedSize);
            for (const std::u16string_view line : lines)
                merged.append(line);
            // Reserving may move the storage, so the iterators into the lines are taken only after
            // it.
            chunk.text.reserve(textSize);
            chunk.lines.reserve(lineCount);
            // From here on nothing allocates.
            const auto oldBegin = chunk.lines.begin() + from.line;
            const auto oldEnd = chunk.lines.begin() + to.line + 1;
            std::int64_t removedRows = 0;
            int removedUnknown = 0;
            for (auto it = oldBegin; it != oldEnd; ++it) {
                if (it->rows < 0)
                    ++removedUnknown;
                else
                    removedRows += it->rows;
            }
            // Read before the splice, as the difference in units is taken from it afterwards.
            const std::int64_t oldUnits = UnitsOf(chunk);
            chunk.text.replace(begin, end - begin, merged);
            chunk.lines.insert(chunk.lines.erase(oldBegin, oldEnd), fresh.begin(), fresh.end());
            chunk.knownRows -= removedRows;
            chunk.unknown += change.inserted - removedUnknown;
            const int lineDelta = change.inserted - change.removed;
            // The number of chunks is unchanged, so one tree entry takes the differences. If two
            // lines, one unknown and one of 3 rows, become one new line, lines change by -1, rows
            // by -3 and unknown lines by 1 - 1 = 0.
            totals_.Add(from.chunk, {lineDelta, UnitsOf(chunk) - oldUnits, -removedRows,
                                     change.inserted - removedUnknown});
            lineCount_ += lineDelta;
            units_ += UnitsOf(chunk) - oldUnits;
            knownRows_ -= removedRows;
            unknownLines_ += change.inserted - removedUnknown;
            return change;
        }
    }
    // Across chunks, or a chunk grown too large: lay the chunks from the first to the last
    // touched out anew, keeping the rows of the lines not touched. Everything is allocated
    // before the old chunks are given up, so a failure changes nothing.
    std::vector<std::u16string_view> texts;
    std::vector<std::int32_t> rows;
    const std::size_t lastChunk = to.chunk;
    // The number of the first line in the first touched chunk; it counts on through the loops, to
    // be compared with `first` and `last`.
    int line = static_cast<int>(totals_.Before(from.chunk).lines);
    for (std::size_t c = from.chunk; c <= lastChunk; ++c) {
        const Chunk& chunk = chunks_[c];
        std::size_t offset = 0;
        for (const LineInfo& info : chunk.lines) {
            const std::u16string_view lineText =
                std::u16string_view(chunk.text).substr(offset, info.length);
            offset += info.length;
            // The new lines go in once, where the first touched line stood; the touched lines
            // themselves are left out by the next test.
            if (line == first) {
                for (const std::u16string_view added : lines) {
                    texts.push_back(added);
                    rows.push_back(-1);
                }
            }
            if (line < first || line > last) {
                texts.push_back(lineText);
                rows.push_back(info.rows);
            }
            ++line;
        }
    }
    std::vector<Chunk> fresh;
    // The views in `texts` point into the old chunks and `joined`, so they have to be copied here,
    // before the old chunks are erased.
    AppendChunks(fresh, texts, rows);
    const std::size_t replaced = lastChunk - from.chunk + 1;
    const std::size_t size = chunks_.size() - replaced + fresh.size();
    chunks_.reserve(size);
    totals_.Reserve(size);
    // From here on nothing allocates: chunks move, and the vectors have their room.
    const auto at = chunks_.begin() + static_cast<std::ptrdiff_t>(from.chunk);
    chunks_.erase(at, at + static_cast<std::ptrdiff_t>(replaced));
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(from.chunk),
                   std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    RebuildTotals();
    return change;
}

void MemoText::AddLine(Chunk& chunk, std::u16string_view text, std::int32_t rows) {
    chunk.text.append(text);
    chunk.lines.push_back({static_cast<std::uint32_t>(text.size()), rows});
    if (rows < 0)
        ++chunk.unknown;
    else
        chunk.knownRows += rows;
}

// Copies lines [from, to) with their row counts. `offset` must be where line `from` starts in the
// source's text; an empty range adds nothing.
void MemoText::AddLines(Chunk& chunk, const Chunk& source, std::size_t from, std::size_t to,
                        std::size_t offset) {
    for (std::size_t i = from; i < to; ++i) {
        const LineInfo& info = source.lines[i];
        AddLine(chunk, std::u16string_view(source.text).substr(offset, info.length), info.rows);
        offset += info.length;
    }
}

// Puts `piece` in place of a range and returns what was there as a text of its own; `piece` is
// left as one empty line. Chunks wholly inside the range, the piece or the untouched text are
// moved, and only those at the edges are copied. Lines that stay whole keep their row counts, so
// the piece's known counts must hold for this text's font and width too.
MemoText MemoText::Swap(std::int64_t position, std::int64_t length, MemoText& piece,
                        Change& change) {
    position = std::clamp<std::int64_t>(position, 0, Length());
    length = std::clamp<std::int64_t>(length, 0, Length() - position);
    const Located head = Locate(position);
    const Located tail = Locate(position + length);
    const std::size_t c0 = head.place.chunk;
    const std::size_t c1 = tail.place.chunk;
    const auto i0 = static_cast<std::size_t>(head.place.line);
    const auto i1 = static_cast<std::size_t>(tail.place.line);
    const Chunk& a = chunks_[c0];
    const Chunk& b = chunks_[c1];
    const auto p0 = static_cast<std::size_t>(position - head.lineStart);
    const auto p1 = static_cast<std::size_t>(position + length - tail.lineStart);
    const std::u16string_view lineA =
        std::u16string_view(a.text).substr(head.offset, a.lines[i0].length);
    const std::u16string_view lineB =
        std::u16string_view(b.text).substr(tail.offset, b.lines[i1].length);
    const std::size_t afterA = head.offset + lineA.size();
    const std::size_t afterB = tail.offset + lineB.size();

    // Everything is built and every room made first; the texts change only at the end, where
    // nothing allocates. What is taken out: the first line's end, the lines after it in its
    // chunk, the chunks between (moved later), the last chunk's lines up to the last line's
    // start.
    std::vector<Chunk> taken;
    taken.reserve(c1 - c0 + 1);
    Chunk& takenHead = taken.emplace_back();
    Chunk takenTail;
    // Within a single line only the units between the two places are taken; otherwise the first
    // line's end and the last line's start become lines of their own, their rows unknown because
    // they were cut.
    if (c0 == c1 && i0 == i1) {
        AddLine(takenHead, lineA.substr(p0, p1 - p0), -1);
    } else {
        AddLine(takenHead, lineA.substr(p0), -1);
        AddLines(takenHead, a, i0 + 1, c0 == c1 ? i1 : a.lines.size(), afterA);
        // Within one chunk the lines between were already added above, so only the last line's
        // start is still to come, and it goes into the same chunk.
        Chunk& last = c0 == c1 ? takenHead : takenTail;
        AddLines(last, b, 0, c0 == c1 ? 0 : i1, 0);
        AddLine(last, lineB.substr(0, p1), -1);
    }

    // What goes in: the piece's first line joins the start of the first line; its last line,
    // the end of the last. Its chunks between move in whole.
    const std::vector<Chunk>& pieces = piece.chunks_;
    const Chunk& p = pieces.front();
    const Chunk& q = pieces.back();
    const bool oneLine = piece.lineCount_ == 1;
    const std::u16string_view pieceFirst = std::u16string_view(p.text).substr(0, p.lines[0].length);
    const std::u16string_view pieceLast =
        std::u16string_view(q.text).substr(q.text.size() - q.lines.back().length);
    Chunk front;
    AddLines(front, a, 0, i0, 0);
    std::u16string joined;
    joined.reserve(p0 + pieceFirst.size() + (oneLine ? lineB.size() - p1 : 0));
    joined.append(lineA.substr(0, p0)).append(pieceFirst);
    if (oneLine)
        joined.append(lineB.substr(p1));
    AddLine(front, joined, -1);
    Chunk pieceHead; // the rest of the piece's first chunk
    Chunk pieceTail; // and of its last
    Chunk back;
    // What follows the range goes after the last joined line, which is in `front` when the piece
    // has one line and in `back` otherwise.
    Chunk& end = oneLine ? front : back;
    if (!oneLine) {
        // In a piece of one chunk the last line is left out here, because it is joined to the end
        // of the range in `back`. With more chunks it lies in the last one, and the first chunk's
        // lines after its first are all taken.
        const std::size_t firstEnd = pieces.size() == 1 ? p.lines.size() - 1 : p.lines.size();
        AddLines(pieceHead, p, 1, firstEnd, pieceFirst.size());
        if (pieces.size() > 1)
            AddLines(pieceTail, q, 0, q.lines.size() - 1, 0);
        joined.assign(pieceLast).append(lineB.substr(p1));
        AddLine(back, joined, -1);
    }
    AddLines(end, b, i1 + 1, b.lines.size(), afterB);

    const std::size_t movedIn = pieces.size() > 2 ? pieces.size() - 2 : 0;
    std::vector<Chunk> next;
    // The 4 are the chunks built here at most: front, pieceHead, pieceTail and back.
    next.reserve(chunks_.size() - (c1 - c0 + 1) + 4 + movedIn);
    MemoText removed;
    removed.totals_.Reserve(c1 - c0 + 1);
    // Made now because even an empty text allocates its one line; at the end it is only moved into
    // `piece`.
    MemoText emptied;
    totals_.Reserve(next.capacity());
    change = {head.line, tail.line - head.line + 1, piece.lineCount_};

    // From here on nothing allocates: chunks move, and the vectors have their room.
    for (std::size_t c = 0; c < c0; ++c)
        next.push_back(std::move(chunks_[c]));
    next.push_back(std::move(front));
    if (!oneLine) {
        // A chunk without lines must not go in: LineOfRow, for one, reads the last line of the
        // chunk it ends in.
        if (!pieceHead.lines.empty())
            next.push_back(std::move(pieceHead));
        for (std::size_t c = 1; c + 1 < pieces.size(); ++c)
            next.push_back(std::move(piece.chunks_[c]));
        if (!pieceTail.lines.empty())
            next.push_back(std::move(pieceTail));
        next.push_back(std::move(back));
    }
    for (std::size_t c = c1 + 1; c < chunks_.size(); ++c)
        next.push_back(std::move(chunks_[c]));
    // Added in text order, after the head and before the tail. The two edge chunks are not moved,
    // as their lines have been copied; they go with the old vector.
    for (std::size_t c = c0 + 1; c < c1; ++c)
        taken.push_back(std::move(chunks_[c]));
    if (c0 != c1)
        taken.push_back(std::move(takenTail));
    chunks_.swap(next);
    RebuildTotals();
    removed.chunks_.swap(taken);
    removed.RebuildTotals();
    piece = std::move(emptied);
    return removed;
}

std::u16string MemoText::Mid(std::int64_t position, std::int64_t length) const {
    std::u16string out;
    // The length is cut to the text's for the reservation, so asking for more than there is does
    // not reserve more.
    out.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, Length())));
    CopyRange(position, length,
              [&out](const char16_t* units, std::size_t size) { out.append(units, size); });
    return out;
}

int MemoText::Rows(int line) const {
    const ChunkPlace place = PlaceOfLine(line);
    return chunks_[place.chunk].lines[static_cast<std::size_t>(place.line)].rows;
}

// Moves a line between known and unknown in its own record, the chunk, the tree and the overall
// counts. From unknown to 3 rows adds 3 known rows and takes one unknown line away; from 2 to 3
// adds only 1 row.
void MemoText::SetRowsIn(std::size_t chunkIndex, int lineInChunk, int rows) {
    Chunk& chunk = chunks_[chunkIndex];
    LineInfo& info = chunk.lines[static_cast<std::size_t>(lineInChunk)];
    const std::int64_t oldKnown = info.rows < 0 ? 0 : info.rows;
    const int oldUnknown = info.rows < 0 ? 1 : 0;
    info.rows = rows;
    const std::int64_t newKnown = rows < 0 ? 0 : rows;
    const int newUnknown = rows < 0 ? 1 : 0;
    chunk.knownRows += newKnown - oldKnown;
    chunk.unknown += newUnknown - oldUnknown;
    totals_.Add(chunkIndex, {0, 0, newKnown - oldKnown, newUnknown - oldUnknown});
    knownRows_ += newKnown - oldKnown;
    unknownLines_ += newUnknown - oldUnknown;
}

void MemoText::SetRows(int line, int rows) {
    const ChunkPlace place = PlaceOfLine(line);
    SetRowsIn(place.chunk, place.line, rows);
}

void MemoText::ForgetRows() {
    for (Chunk& chunk : chunks_) {
        for (LineInfo& info : chunk.lines)
            info.rows = -1;
        chunk.knownRows = 0;
        chunk.unknown = static_cast<int>(chunk.lines.size());
    }
    RebuildTotals();
}

// Unknown lines count as no rows, so the result is exact only once every line above is known. A
// `line` at or past the end gives the known rows of the whole text.
std::int64_t MemoText::RowsBefore(int line) const {
    const ChunkPlace place = PlaceOfLine(std::min(line, lineCount_ - 1));
    std::int64_t rows = totals_.Before(place.chunk).rows;
    const Chunk& chunk = chunks_[place.chunk];
    const int inChunk = line >= lineCount_ ? static_cast<int>(chunk.lines.size()) : place.line;
    for (int i = 0; i < inChunk; ++i)
        rows += std::max(0, chunk.lines[static_cast<std::size_t>(i)].rows);
    return rows;
}

MemoText::RowPlace MemoText::LineOfRow(std::int64_t row) const {
    const std::size_t c = std::min(totals_.Find(&Sums::rows, row), chunks_.size() - 1);
    const Sums before = totals_.Before(c);
    std::int64_t left = row - before.rows;
    const Chunk& chunk = chunks_[c];
    int line = static_cast<int>(before.lines);
    for (const LineInfo& info : chunk.lines) {
        const int rows = std::max(0, info.rows);
        if (left < rows)
            return {line, static_cast<int>(left)};
        left -= rows;
        ++line;
    }
    // Reached for a row past the known ones: the last line of the last chunk, at its last row, or
    // at row 0 when its rows are unknown.
    return {line - 1, std::max(0, chunk.lines.back().rows - 1)};
}

std::size_t MemoText::MemoryUse() const {
    // Counts capacities rather than sizes, as unused room is held too. The tree is reckoned as
    // four 64-bit sums an entry, with one entry more than there are chunks because it counts from
    // 1.
    std::size_t bytes =
        chunks_.capacity() * sizeof(Chunk) + 4 * (chunks_.size() + 1) * sizeof(std::int64_t);
    for (const Chunk& chunk : chunks_)
        bytes +=
            chunk.text.capacity() * sizeof(char16_t) + chunk.lines.capacity() * sizeof(LineInfo);
    return bytes;
}
