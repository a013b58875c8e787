#include "MemoText.h"

#include "MemoLineBreaks.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <numeric>
#include <optional>

namespace {

using MemoLineBreaks::IsBreak;
using MemoLineBreaks::SplitLines;

std::size_t SeparatorsIn(std::string_view bytes, std::string_view separator) {
    std::size_t separators = 0;
    if (!separator.empty())
        for (std::size_t at = bytes.find(separator); at != std::string_view::npos;
             at = bytes.find(separator, at + separator.size()))
            ++separators;
    return separators;
}

} // namespace

// --- Sums and chunks

MemoText::Sums MemoText::SumsOf(const Chunk& chunk) {
    const auto lines = static_cast<std::int64_t>(chunk.piece->Lines());
    return {lines, static_cast<std::int64_t>(chunk.piece->KnownUnits()) + lines};
}

void MemoText::Piece::Count() const {
    unitCount = source->decoder->Units(bytes) - breakUnits;
    uncounted = false;
}

MemoText::Piece& MemoText::Own(Chunk& chunk) {
    Open(chunk);
    if (chunk.piece.use_count() > 1)
        chunk.piece = std::make_shared<Piece>(*chunk.piece);
    // Written from here on: its text is no longer what its bytes decode to.
    Piece& piece = *chunk.piece;
    piece.source.reset();
    piece.bytes = {};
    piece.cached = false;
    piece.parts.reset();
    return piece;
}

void MemoText::Adjust(std::size_t chunk, const Sums& delta) const {
    totals_.Add(chunk, delta);
    total_ += delta;
}

void MemoText::RebuildTotals() const {
    totals_.Reset(chunks_.size());
    total_ = {};
    counted_ = chunks_.size();
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        const Sums sums = SumsOf(chunks_[c]);
        if (chunks_[c].piece->uncounted)
            counted_ = std::min(counted_, c);
        totals_.Set(c, sums);
        total_ += sums;
    }
    totals_.Link();
}

void MemoText::CountPast(std::int64_t position) const {
    CountChunks(chunks_.size(), position);
}

void MemoText::CountChunks(std::size_t end, std::int64_t position) const {
    if (counted_ >= end)
        return;
    // A chunk past those counted may be counted already, through another text that shares it,
    // or not yet in the tree, which holds what was known when it was built: it is told the
    // difference.
    std::int64_t units = totals_.Before(counted_).units;
    std::size_t c = counted_;
    // Many chunks are counted first and the tree made again once, not walked for each: a walk
    // costs some steps for each of them, the tree's making one step for each of all, so a
    // slice of spare time in a big text still walks.
    const std::size_t CountedOneByOne = std::max<std::size_t>(64, chunks_.size() / 16);
    std::vector<std::pair<std::size_t, std::int64_t>> told;
    for (; c < end && units <= position; ++c) {
        const Piece& piece = *chunks_[c].piece;
        const auto now = static_cast<std::int64_t>(piece.Units() + piece.Lines());
        units += now;
        if (c - counted_ < CountedOneByOne) {
            const std::int64_t held = totals_.Before(c + 1).units - totals_.Before(c).units;
            told.emplace_back(c, now - held);
        }
    }
    if (c - counted_ > CountedOneByOne) {
        RebuildTotals();
        counted_ = std::max(counted_, c);
        return;
    }
    for (const auto& [chunk, delta] : told)
        if (delta != 0)
            Adjust(chunk, {0, delta});
    counted_ = c;
}

bool MemoText::CountFurther(std::size_t chunks) const {
    CountChunks(std::min(chunks_.size(), counted_ + chunks),
                std::numeric_limits<std::int64_t>::max());
    return !FullyCounted();
}

std::int64_t MemoText::Length() const {
    CountPast(std::numeric_limits<std::int64_t>::max());
    return total_.units - 1;
}

std::int64_t MemoText::Clamp(std::int64_t position) const {
    if (position <= 0)
        return 0;
    CountPast(position);
    return FullyCounted() ? std::min(position, total_.units - 1) : position;
}

// --- Pieces kept as bytes

const MemoText::Piece& MemoText::Open(const Chunk& chunk) {
    // A read of the text, but the first changes how it is held: the piece is not shared with
    // any other text's way of holding it, only with texts that read it alike.
    Piece& piece = *chunk.piece;
    // An edited copy of the line may hold parts of its bytes: then they stay.
    const auto partHeldElsewhere = [](const std::shared_ptr<Piece>& part) {
        return part.use_count() > 1;
    };
    if (piece.Decoded() || piece.bytes.size() < DiscardedFrom ||
        (piece.parts &&
         std::any_of(piece.parts->pieces.begin(), piece.parts->pieces.end(), partHeldElsewhere)))
        return Keep(chunk.piece);
    // No other piece holds these bytes: a big piece's (a long line's) go back as they are
    // decoded rather than with the file's last undecoded piece, and its text stays. Its parts
    // view the same bytes, and are read no more.
    Piece decoded;
    Decode(piece, decoded, Bytes::GivenBack);
    piece.source->block->Discard(piece.bytes.data(), piece.bytes.size());
    piece.bytes = {};
    piece.source.reset();
    piece.parts.reset();
    piece.text = std::move(decoded.text);
    piece.lengths = std::move(decoded.lengths);
    return piece;
}

const MemoText::Piece& MemoText::Keep(const std::shared_ptr<Piece>& held) {
    Piece& piece = *held;
    if (!piece.Decoded()) {
        Piece decoded;
        Decode(piece, decoded);
        piece.source->decoded.emplace_back(held, piece.Units());
        piece.source->decodedUnits += piece.Units();
        piece.cached = true;
        piece.text = std::move(decoded.text);
        piece.lengths = std::move(decoded.lengths);
    }
    return piece;
}

void MemoText::CutInParts(Piece& piece, std::size_t breakBytes) {
    // Counted a part at a time, which is what a count of the whole line costs: each cut is
    // where a character surely starts, so the parts' units add up to the line's. A line with
    // no two such bytes in a row past its first part stays in one, which is not kept.
    const std::string_view bytes = piece.bytes;
    const std::size_t content = bytes.size() - breakBytes;
    const MemoDecoder& decoder = *piece.source->decoder;
    LineParts parts;
    std::size_t units = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t cut = start + PartBytes;
        while (cut < content && !(static_cast<unsigned char>(bytes[cut - 2]) < 0x80 &&
                                  static_cast<unsigned char>(bytes[cut - 1]) < 0x80))
            ++cut;
        const bool last = cut >= content; // with the break, so that no part is a break alone
        if (last)
            cut = bytes.size();
        auto part = std::make_shared<Piece>();
        part->source = piece.source;
        part->bytes = bytes.substr(start, cut - start);
        part->lineCount = 1;
        part->unitCount = decoder.Units(part->bytes) - (last ? breakBytes : 0);
        parts.starts.push_back(units);
        units += part->unitCount;
        parts.pieces.push_back(std::move(part));
        start = cut;
    }
    piece.unitCount = units;
    if (parts.pieces.size() > 1)
        piece.parts = std::make_shared<LineParts>(std::move(parts));
}

const MemoText::Piece& MemoText::Read(const Chunk& chunk, Piece& scratch) {
    if (chunk.piece->Decoded())
        return *chunk.piece;
    Decode(*chunk.piece, scratch);
    return scratch;
}

void MemoText::Decode(const Piece& from, Piece& to, Bytes bytes) {
    if (from.PartsEdited()) {
        JoinParts(from, to);
        return;
    }
    // Into a string of its own, or for a big piece (a long line) into a block of huge pages,
    // which fills with a fault per 2 MiB; only as much of either is touched as is written.
    // Its breaks decode to a unit a byte, two at most a line (CR LF).
    const std::size_t room = from.Units() + 2 * std::size_t{from.lineCount};
    std::u16string own;
    std::shared_ptr<MemoBlock> block;
    char16_t* text = nullptr;
    if (from.bytes.size() >= DiscardedFrom) {
        block = std::make_shared<MemoBlock>(room * sizeof(char16_t));
        text = reinterpret_cast<char16_t*>(block->Data());
    } else {
        own.resize(room);
        text = own.data();
    }
    std::vector<std::uint32_t> lengths;
    lengths.reserve(from.lineCount);
    const MemoDecoder& decoder = *from.source->decoder;
    std::size_t decoded = 0;
    if (block && bytes == Bytes::GivenBack && decoder.CutsAfterTwoAscii()) {
        // A part at a time, so that the line's bytes and its text are not held whole at once.
        // Nothing is allocated from here on, so no failure can leave a part given back and
        // its text not kept.
        std::string_view rest = from.bytes;
        while (!rest.empty()) {
            std::size_t cut = std::min(rest.size(), DecodedPart);
            while (cut < rest.size() && !(static_cast<unsigned char>(rest[cut - 2]) < 0x80 &&
                                          static_cast<unsigned char>(rest[cut - 1]) < 0x80))
                ++cut;
            decoded += decoder.Decode(rest.substr(0, cut), text + decoded);
            from.source->block->Discard(rest.data(), cut);
            rest.remove_prefix(cut);
        }
    } else {
        decoded = decoder.Decode(from.bytes, text);
    }
    // The breaks taken out in place, the lengths of the lines between them noted. Up to the
    // first break nothing moves; a piece of one line (a long line) has its break, if any, at
    // its end, after its units, so its text is not read again.
    auto kept = std::min(from.unitCount, decoded);
    if (from.lineCount != 1)
        kept = static_cast<std::size_t>(
            std::find_if(text, text + decoded,
                         [](char16_t unit) { return unit == u'\r' || IsBreak(unit); }) -
            text);
    std::size_t lineStart = 0;
    for (std::size_t i = kept; i < decoded; ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r' || IsBreak(unit)) {
            lengths.push_back(static_cast<std::uint32_t>(kept - lineStart));
            lineStart = kept;
            if (unit == u'\r' && i + 1 < decoded && text[i + 1] == u'\n')
                ++i;
            continue;
        }
        text[kept++] = unit;
    }
    // The last line of the text has no break after it.
    if (lengths.size() < from.lineCount)
        lengths.push_back(static_cast<std::uint32_t>(kept - lineStart));
    assert(lengths.size() == from.lineCount && kept == from.unitCount);
    if (block) {
        to.text = PieceText(std::move(block), text, kept);
    } else {
        own.resize(kept);
        to.text = PieceText(std::move(own));
    }
    to.lengths = std::move(lengths);
}

std::u16string_view MemoText::TextOfPart(const Piece& part, Piece& scratch) {
    if (part.Decoded())
        return part.text;
    Decode(part, scratch);
    return scratch.text;
}

void MemoText::JoinParts(const Piece& from, Piece& to) {
    // Into a block of huge pages where it is big, as a long line's bytes are decoded. The parts
    // still bytes are decoded one at a time and not kept.
    const std::size_t units = from.unitCount;
    std::u16string own;
    std::shared_ptr<MemoBlock> block;
    char16_t* text = nullptr;
    if (units * sizeof(char16_t) >= DiscardedFrom) {
        block = std::make_shared<MemoBlock>(units * sizeof(char16_t));
        text = reinterpret_cast<char16_t*>(block->Data());
    } else {
        own.resize(units);
        text = own.data();
    }
    std::size_t joined = 0;
    Piece scratch;
    for (const std::shared_ptr<Piece>& part : from.parts->pieces) {
        const std::u16string_view partText = TextOfPart(*part, scratch);
        std::copy(partText.begin(), partText.end(), text + joined);
        joined += partText.size();
    }
    assert(joined == units);
    to.text = block ? PieceText(std::move(block), text, units) : PieceText(std::move(own));
    to.lengths.assign(1, static_cast<std::uint32_t>(units));
}

void MemoText::SpliceInParts(std::size_t chunk, std::size_t from, std::size_t length,
                             std::u16string_view text) {
    const Piece& line = *chunks_[chunk].piece;
    const LineParts& parts = *line.parts;
    const std::size_t count = parts.pieces.size();
    const auto partOf = [&parts](std::size_t unit) {
        return static_cast<std::size_t>(
            std::upper_bound(parts.starts.begin(), parts.starts.end(), unit) -
            parts.starts.begin() - 1);
    };
    const auto endOf = [&](std::size_t part) {
        return part + 1 < count ? parts.starts[part + 1] : line.unitCount;
    };
    // The parts the edit touches, [first, last], and a neighbour with them where what is left
    // of them would be small.
    std::size_t first = partOf(from);
    std::size_t last = length == 0 ? first : partOf(from + length - 1);
    const auto sizeAfter = [&] { return endOf(last) - parts.starts[first] - length + text.size(); };
    if (sizeAfter() < PartUnits / 2 && last - first + 1 < count) {
        if (last + 1 < count)
            ++last;
        else
            --first;
    }
    const std::size_t begin = parts.starts[first];
    const std::size_t end = endOf(last);
    const std::size_t size = sizeAfter();

    // Everything is built before the line changes: their text, spliced, then cut in parts.
    std::u16string spliced;
    spliced.reserve(size);
    Piece scratch;
    const auto copy = [&](std::size_t lo, std::size_t hi) { // units [lo, hi) of the line
        for (std::size_t part = first; part <= last && lo < hi; ++part) {
            const std::size_t start = parts.starts[part];
            const std::size_t stop = endOf(part);
            if (stop <= lo || start >= hi)
                continue;
            const std::u16string_view partText = TextOfPart(*parts.pieces[part], scratch);
            const std::size_t a = std::max(lo, start);
            spliced.append(partText.substr(a - start, std::min(hi, stop) - a));
        }
    };
    copy(begin, from);
    spliced.append(text);
    copy(from + length, end);
    assert(spliced.size() == size);
    const std::size_t pieces = std::max<std::size_t>(1, size / PartUnits);
    std::vector<std::shared_ptr<Piece>> fresh;
    std::vector<std::size_t> freshStarts;
    fresh.reserve(pieces);
    freshStarts.reserve(pieces);
    for (std::size_t i = 0, at = 0; i < pieces; ++i) {
        const std::size_t next = i + 1 == pieces ? size : (i + 1) * (size / pieces);
        auto part = std::make_shared<Piece>();
        part->text = PieceText(std::u16string_view(spliced).substr(at, next - at));
        part->lengths.push_back(static_cast<std::uint32_t>(next - at));
        fresh.push_back(std::move(part));
        freshStarts.push_back(begin + at);
        at = next;
    }
    const std::size_t grown = size - (end - begin);
    std::shared_ptr<Piece> held = chunks_[chunk].piece;
    const bool sharedLine = held.use_count() > 2;
    // The list of parts is edited where it stands where this line alone holds it: a copy of it
    // would cost a pointer a part on every keystroke, thousands in a long line.
    std::shared_ptr<LineParts> edited = line.parts;
    const std::size_t keptParts = count - (last - first + 1) + pieces;
    if (sharedLine || edited.use_count() > 2) {
        edited = std::make_shared<LineParts>(*line.parts);
    }
    edited->pieces.reserve(keptParts);
    edited->starts.reserve(keptParts);
    if (sharedLine) { // another text holds the line too: it keeps the old one
        held = std::make_shared<Piece>();
        held->source = line.source;
        held->lineCount = 1;
        held->unitCount = line.unitCount;
    }
    // From here on nothing allocates: the parts' room is made. The parts after the edit start
    // as far on as it grew the line.
    const auto at = static_cast<std::ptrdiff_t>(first);
    const auto past = static_cast<std::ptrdiff_t>(last + 1);
    edited->pieces.erase(edited->pieces.begin() + at, edited->pieces.begin() + past);
    edited->pieces.insert(edited->pieces.begin() + at, std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
    edited->starts.erase(edited->starts.begin() + at, edited->starts.begin() + past);
    edited->starts.insert(edited->starts.begin() + at, freshStarts.begin(), freshStarts.end());
    for (std::size_t part = first + pieces; part < edited->starts.size(); ++part)
        edited->starts[part] += grown;
    // What was decoded of the whole line is its old text.
    const Sums old = SumsOf(chunks_[chunk]);
    Piece& piece = *held;
    piece.text.Release();
    std::vector<std::uint32_t>().swap(piece.lengths);
    piece.cached = false;
    piece.bytes = {};
    piece.unitCount = line.unitCount - length + text.size();
    piece.parts = std::move(edited);
    chunks_[chunk].piece = std::move(held);
    const Sums now = SumsOf(chunks_[chunk]);
    Adjust(chunk, {now.lines - old.lines, now.units - old.units});
}

MemoText MemoText::FromBytes(std::shared_ptr<const MemoBlock> bytes, std::size_t size,
                             std::shared_ptr<const MemoDecoder> decoder) {
    MemoLineIndex index(SeparatorsInLanes(*decoder));
    index.Finish(std::string_view(bytes->Data(), size));
    return FromIndex(std::move(bytes), index, std::move(decoder));
}

bool MemoText::SeparatorsInLanes(const MemoDecoder& decoder) {
    return decoder.ParagraphSeparator() == MemoLineIndex::Utf8Separator;
}

MemoText MemoText::FromIndex(std::shared_ptr<const MemoBlock> bytes, const MemoLineIndex& index,
                             std::shared_ptr<const MemoDecoder> decoder) {
    const std::string_view all(bytes->Data(), index.TextSize());
    // A separator the index does not look for is counted here, in each chunk's bytes.
    const std::string_view separator = decoder->ParagraphSeparator();
    assert(!index.LooksForSeparators() || SeparatorsInLanes(*decoder));
    const bool separatorsCounted = index.LooksForSeparators() || separator.empty();
    const bool asciiCounts = decoder->AsciiUnitEach();
    auto made = std::make_shared<Source>();
    made->block = std::move(bytes);
    made->decoder = std::move(decoder);
    std::shared_ptr<const Source> source = std::move(made);
    std::vector<Chunk> chunks;
    chunks.reserve(index.Chunks().size());
    for (const MemoLineIndex::Chunk& found : index.Chunks()) {
        auto piece = std::make_shared<Piece>();
        piece->source = source;
        piece->bytes = all.substr(found.start, found.end - found.start);
        piece->lineCount = found.lines;
        // As many as its lines at most, which a piece counts in 32 bits too.
        piece->breakUnits = static_cast<std::uint32_t>(found.breakUnits);
        if (!separatorsCounted) {
            const std::size_t separators = SeparatorsIn(piece->bytes, separator);
            piece->lineCount += static_cast<std::uint32_t>(separators);
            piece->breakUnits += static_cast<std::uint32_t>(separators);
        }
        if (found.longLineBreak >= 0 && piece->lineCount == 1 &&
            source->decoder->CutsAfterTwoAscii()) {
            // A long line is cut in parts, each counted as it is cut.
            CutInParts(*piece, static_cast<std::size_t>(found.longLineBreak));
        } else if (found.ascii && asciiCounts) {
            piece->unitCount = piece->bytes.size() - piece->breakUnits;
        } else {
            piece->uncounted = true;
        }
        chunks.push_back(Chunk{std::move(piece)});
    }
    MemoText text;
    text.chunks_.swap(chunks);
    text.source_ = std::move(source);
    text.RebuildTotals();
    return text;
}

std::optional<bool> MemoText::HasSpaceRun(int line, std::size_t run) const {
    const Piece& piece = *chunks_[PlaceOfLine(line).chunk].piece;
    if (!piece.InParts() || piece.PartsEdited() || !piece.source->decoder->SpacesAlone())
        return std::nullopt;
    if (run == 0)
        return true;
    // A run that long holds a byte at every run'th place: only there is it looked for.
    const std::string_view bytes = piece.bytes;
    for (std::size_t at = run - 1; at < bytes.size(); at += run) {
        if (bytes[at] != ' ')
            continue;
        std::size_t begin = at;
        while (begin > 0 && bytes[begin - 1] == ' ')
            --begin;
        std::size_t end = at + 1;
        while (end < bytes.size() && end - begin < run && bytes[end] == ' ')
            ++end;
        if (end - begin >= run)
            return true;
    }
    return false;
}

bool MemoText::ForgetDecoded(std::size_t keptUnits) {
    if (!source_ || source_->decodedUnits <= keptUnits)
        return false;
    bool any = false;
    while (source_->decodedUnits > keptUnits / 2 && !source_->decoded.empty()) {
        const auto [held, units] = source_->decoded.front();
        source_->decoded.pop_front();
        source_->decodedUnits -= units;
        // Not if it was edited since (it is the text's own then), nor if it is gone.
        if (const auto piece = held.lock(); piece && piece->cached) {
            piece->text.Release();
            std::vector<std::uint32_t>().swap(piece->lengths);
            piece->cached = false;
            any = true;
        }
    }
    return any;
}

// --- Pieces in blocks

std::u16string& MemoText::PieceText::Writable(std::size_t units) {
    if (block_) {
        own_.reserve(std::max(units, size_));
        own_.assign(at_, size_);
        block_.reset();
        at_ = nullptr;
        size_ = 0;
    }
    return own_;
}

bool MemoText::PieceText::SpliceInBlock(std::size_t from, std::size_t length,
                                        std::u16string_view text) {
    if (!block_ || block_.use_count() != 1 ||
        at_ != reinterpret_cast<const char16_t*>(block_->Data()))
        return false;
    const std::size_t size = size_ - length + text.size();
    if (size * sizeof(char16_t) > block_->Size()) {
        // Room for more typing, an eighth more, as a string of its own would get.
        block_->Grow((size + size / 8) * sizeof(char16_t));
        at_ = reinterpret_cast<const char16_t*>(block_->Data());
    }
    auto* units = reinterpret_cast<char16_t*>(block_->Data());
    std::memmove(units + from + text.size(), units + from + length,
                 (size_ - from - length) * sizeof(char16_t));
    std::copy(text.begin(), text.end(), units + from);
    size_ = size;
    return true;
}

void MemoText::PieceText::Release() noexcept {
    // Swapped out, so that the memory goes.
    std::u16string().swap(own_);
    block_.reset();
    at_ = nullptr;
    size_ = 0;
}

MemoText::PieceText MemoText::BlockWriter::Write(std::u16string_view text) {
    written_ += text.size();
    if (written_ <= SmallUnits)
        return PieceText(text);
    static constexpr std::size_t BlockUnits = MemoBlock::HugePage / sizeof(char16_t);
    std::shared_ptr<MemoBlock> block;
    std::size_t at = 0;
    if (text.size() > BlockUnits / 4) {
        block = std::make_shared<MemoBlock>(text.size() * sizeof(char16_t)); // one of its own
    } else {
        if (!block_ || used_ + text.size() > BlockUnits) {
            block_ = std::make_shared<MemoBlock>(MemoBlock::HugePage);
            used_ = 0;
        }
        block = block_;
        at = used_;
        used_ += text.size();
    }
    char16_t* to = reinterpret_cast<char16_t*>(block->Data()) + at;
    std::copy(text.begin(), text.end(), to);
    return PieceText(std::move(block), to, text.size());
}

// --- Packer

MemoText::PieceText MemoText::Packer::TextOf(std::u16string_view text) const {
    return blocks_ ? blocks_->Write(text) : PieceText(text);
}

void MemoText::Packer::Add(std::u16string_view line) {
    if (!lengths_.empty() &&
        (lengths_.size() == ChunkLines || text_.size() + line.size() > ChunkUnits))
        Flush();
    if (line.size() > ChunkUnits) {
        AddLong(TextOf(line));
        return;
    }
    text_.append(line);
    lengths_.push_back(static_cast<std::uint32_t>(line.size()));
}

void MemoText::Packer::AddLong(PieceText line) {
    if (!lengths_.empty())
        Flush();
    {
        auto piece = std::make_shared<Piece>();
        const auto length = static_cast<std::uint32_t>(line.size());
        piece->text = std::move(line);
        piece->lengths.push_back(length);
        out_.push_back(Chunk{std::move(piece)});
    }
}

void MemoText::Packer::AddLines(const Chunk& source, std::size_t from, std::size_t to,
                                std::size_t offset) {
    if (from >= to)
        return; // a line in parts is not opened for none of its lines
    const Piece& piece = Open(source);
    for (std::size_t i = from; i < to; ++i) {
        const std::size_t length = piece.lengths[i];
        Add(std::u16string_view(piece.text).substr(offset, length));
        offset += length;
    }
}

void MemoText::Packer::Flush() {
    if (lengths_.empty())
        return;
    // Copies of exactly their size: the packer's buffers are reused, the chunks' kept.
    auto piece = std::make_shared<Piece>();
    piece->text = TextOf(text_);
    piece->lengths.assign(lengths_.begin(), lengths_.end());
    out_.push_back(Chunk{std::move(piece)});
    text_.clear();
    lengths_.clear();
}

// --- MemoText

MemoText::MemoText() {
    // One empty line.
    auto piece = std::make_shared<Piece>();
    piece->lengths.push_back(0);
    chunks_.push_back(Chunk{std::move(piece)});
    RebuildTotals();
}

void MemoText::Assign(std::u16string_view text) {
    // Built apart and swapped in: when memory runs out the old text stays.
    Builder builder;
    builder.Append(text);
    *this = builder.Finish();
}

void MemoText::LongLine::Append(std::u16string_view text) {
    const std::size_t bytes = (units_ + text.size()) * sizeof(char16_t);
    if (!block_)
        block_ = std::make_shared<MemoBlock>(bytes * 2);
    else if (bytes > block_->Size())
        block_->Grow(bytes * 2);
    std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(block_->Data()) + units_);
    units_ += text.size();
}

MemoText::PieceText MemoText::LongLine::Take() {
    const auto* data = reinterpret_cast<const char16_t*>(block_->Data());
    PieceText text(std::move(block_), data, units_);
    units_ = 0;
    return text;
}

void MemoText::Builder::AppendToLine(std::u16string_view text) {
    if (long_.Empty() && line_.size() + text.size() <= LongLineUnits) {
        line_.append(text);
        return;
    }
    if (!line_.empty()) {
        long_.Append(line_);
        std::u16string().swap(line_);
    }
    long_.Append(text);
}

void MemoText::Builder::EndLine(std::u16string_view rest) {
    if (!long_.Empty()) {
        long_.Append(rest);
        packer_.AddLong(long_.Take());
    } else if (line_.empty()) {
        packer_.Add(rest);
    } else {
        line_.append(rest);
        packer_.Add(line_);
        line_.clear();
    }
}

void MemoText::Builder::Append(std::u16string_view piece) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (!IsBreak(piece[i]))
            continue;
        EndLine(piece.substr(start, i - start));
        start = i + 1;
    }
    AppendToLine(piece.substr(start));
}

MemoText MemoText::Builder::Finish() {
    EndLine({}); // the last line, empty when the text ends with a break
    std::u16string().swap(line_);
    packer_.Flush();
    MemoText text;
    // Exactly as many as there are (shrink_to_fit would hide a failure to allocate them).
    std::vector<Chunk> exact;
    exact.reserve(chunks_.size());
    text.totals_.Reserve(chunks_.size());
    std::move(chunks_.begin(), chunks_.end(), std::back_inserter(exact));
    chunks_.clear();
    text.chunks_.swap(exact);
    text.RebuildTotals();
    return text;
}

MemoText::ChunkPlace MemoText::PlaceOfLine(int line) const {
    const std::size_t chunk = totals_.Find(&Sums::lines, line);
    return {chunk, static_cast<int>(line - totals_.Before(chunk).lines)};
}

std::size_t MemoText::OffsetInChunk(const Chunk& chunk, int line) {
    if (line == 0)
        return 0; // a long line alone in its chunk is not decoded for it
    const std::vector<std::uint32_t>& lengths = Open(chunk).lengths;
    return std::accumulate(lengths.begin(), lengths.begin() + line, std::size_t{0});
}

std::u16string_view MemoText::Line(int line) const {
    const ChunkPlace place = PlaceOfLine(line);
    const Chunk& chunk = chunks_[place.chunk];
    return std::u16string_view(Open(chunk).text)
        .substr(OffsetInChunk(chunk, place.line),
                Open(chunk).lengths[static_cast<std::size_t>(place.line)]);
}

std::size_t MemoText::LineLength(int line) const {
    const ChunkPlace place = PlaceOfLine(line);
    const Piece& piece = *chunks_[place.chunk].piece;
    if (!piece.Decoded() && piece.Lines() == 1)
        return piece.Units();
    return Open(chunks_[place.chunk]).lengths[static_cast<std::size_t>(place.line)];
}

std::u16string MemoText::LineMid(int line, std::size_t from, std::size_t length) const {
    const Piece& piece = *chunks_[PlaceOfLine(line).chunk].piece;
    if (piece.InParts()) {
        from = std::min(from, piece.unitCount);
        length = std::min(length, piece.unitCount - from);
        std::u16string out;
        out.reserve(length);
        CopyParts(piece, from, length,
                  [&out](const char16_t* units, std::size_t size) { out.append(units, size); });
        return out;
    }
    const std::u16string_view text = Line(line);
    from = std::min(from, text.size());
    return std::u16string(text.substr(from, length));
}

std::int64_t MemoText::LineStart(int line) const {
    const ChunkPlace place = PlaceOfLine(line);
    CountChunks(place.chunk, std::numeric_limits<std::int64_t>::max());
    return totals_.Before(place.chunk).units +
           static_cast<std::int64_t>(OffsetInChunk(chunks_[place.chunk], place.line)) + place.line;
}

MemoText::Located MemoText::Locate(std::int64_t position) const {
    position = Clamp(position);
    const std::size_t c = std::min(totals_.Find(&Sums::units, position), chunks_.size() - 1);
    Located located;
    const Sums before = totals_.Before(c);
    located.lineStart = before.units;
    located.line = static_cast<int>(before.lines);
    located.place.chunk = c;
    if (LinesIn(chunks_[c]) == 1)
        return located; // a long line alone in its chunk is not decoded for it
    const std::vector<std::uint32_t>& lengths = Open(chunks_[c]).lengths;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::uint32_t length = lengths[i];
        if (position <= located.lineStart + length || i + 1 == lengths.size())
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
    position = Clamp(position);
    length = ClampLength(position, length);
    const Located head = Locate(position);
    const Located tail = length == 0 ? head : Locate(position + length);
    if (head.line == tail.line && std::none_of(text.begin(), text.end(), IsBreak) &&
        SpliceInLine(head, static_cast<std::size_t>(position - head.lineStart),
                     static_cast<std::size_t>(length), text))
        return {head.line, 1, 1};
    const auto headLength = static_cast<std::size_t>(position - head.lineStart);
    const auto tailFrom = static_cast<std::size_t>(position + length - tail.lineStart);
    if (chunks_[head.place.chunk].piece->parts || chunks_[tail.place.chunk].piece->parts)
        return ReplaceAcrossParts(head, tail, headLength, tailFrom, text);
    const Piece& headPiece = Open(chunks_[head.place.chunk]);
    const Piece& tailPiece = Open(chunks_[tail.place.chunk]);
    const std::u16string_view firstLine =
        std::u16string_view(headPiece.text)
            .substr(head.offset, headPiece.lengths[static_cast<std::size_t>(head.place.line)]);
    const std::u16string_view lastLine =
        std::u16string_view(tailPiece.text)
            .substr(tail.offset, tailPiece.lengths[static_cast<std::size_t>(tail.place.line)]);
    // The new text of the lines touched: the first one's head, the text, the last one's tail.
    std::u16string joined;
    joined.reserve(headLength + text.size() + lastLine.size() - tailFrom);
    joined.append(firstLine.substr(0, headLength));
    joined.append(text);
    joined.append(lastLine.substr(tailFrom));
    const std::vector<std::u16string_view> lines = SplitLines(joined);
    const Change change{head.line, tail.line - head.line + 1, static_cast<int>(lines.size())};
    const Touched touched{head, tail, tail.offset + lastLine.size()};
    if (!SpliceInChunk(touched, lines))
        Repack(touched, lines);
    return change;
}

bool MemoText::SpliceInLine(const Located& at, std::size_t from, std::size_t length,
                            std::u16string_view text) {
    // Its text spliced where it stands. A long line is a chunk by itself, and a copy of it,
    // on every keystroke, would cost the whole line: where it is alone in a block of its own,
    // it is spliced there, else in a string of its own.
    Chunk& chunk = chunks_[at.place.chunk];
    if (chunk.piece->parts) {
        SpliceInParts(at.place.chunk, from, length, text);
        return true;
    }
    const std::size_t textSize = Open(chunk).text.size() - length + text.size();
    if (textSize > 2 * ChunkUnits && LinesIn(chunk) > 1)
        return false;
    Piece& piece = Own(chunk);
    const Sums old = SumsOf(chunk);
    if (!piece.text.SpliceInBlock(at.offset + from, length, text)) {
        std::u16string& pieceText = piece.text.Writable(textSize + textSize / 8);
        if (pieceText.capacity() < textSize) {
            // Room for more typing, an eighth more: the string's own growth would double a long
            // line.
            std::u16string grown;
            grown.reserve(textSize + textSize / 8);
            grown.append(pieceText);
            pieceText.swap(grown);
        }
        // From here on nothing allocates.
        pieceText.replace(at.offset + from, length, text);
    }
    const auto line = static_cast<std::size_t>(at.place.line);
    piece.lengths[line] = static_cast<std::uint32_t>(piece.lengths[line] - length + text.size());
    const Sums now = SumsOf(chunk);
    Adjust(at.place.chunk, {now.lines - old.lines, now.units - old.units});
    return true;
}

bool MemoText::SpliceInChunk(const Touched& touched,
                             const std::vector<std::u16string_view>& lines) {
    // Its text and its lines spliced in place. Their room is made first, so the splice itself
    // cannot fail: a failed allocation leaves the text as it was.
    const ChunkPlace from = touched.head.place;
    const ChunkPlace to = touched.tail.place;
    if (from.chunk != to.chunk)
        return false;
    Chunk& chunk = chunks_[from.chunk];
    const std::size_t begin = touched.head.offset;
    const std::size_t end = touched.end;
    std::size_t mergedSize = 0;
    for (const std::u16string_view line : lines)
        mergedSize += line.size();
    const std::size_t textSize = Open(chunk).text.size() - (end - begin) + mergedSize;
    const std::size_t lineCount = static_cast<std::size_t>(LinesIn(chunk)) -
                                  static_cast<std::size_t>(to.line - from.line + 1) + lines.size();
    if (textSize > 2 * ChunkUnits || lineCount > 2 * ChunkLines)
        return false;
    std::vector<std::uint32_t> freshLengths;
    freshLengths.reserve(lines.size());
    for (const std::u16string_view line : lines)
        freshLengths.push_back(static_cast<std::uint32_t>(line.size()));
    std::u16string merged;
    merged.reserve(mergedSize);
    for (const std::u16string_view line : lines)
        merged.append(line);
    // The views above may point into the piece Own replaces: they are not used below.
    Piece& piece = Own(chunk);
    std::u16string& pieceText = piece.text.Writable();
    pieceText.reserve(textSize);
    piece.lengths.reserve(lineCount);
    // From here on nothing allocates.
    const Sums old = SumsOf(chunk);
    pieceText.replace(begin, end - begin, merged);
    const auto at =
        piece.lengths.erase(piece.lengths.begin() + from.line, piece.lengths.begin() + to.line + 1);
    piece.lengths.insert(at, freshLengths.begin(), freshLengths.end());
    const Sums now = SumsOf(chunk);
    Adjust(from.chunk, {now.lines - old.lines, now.units - old.units});
    return true;
}

void MemoText::Repack(const Touched& touched, const std::vector<std::u16string_view>& lines) {
    // The chunks from the first to the last touched laid out anew. Everything is allocated
    // before the old chunks are given up, so a failure changes nothing.
    const ChunkPlace from = touched.head.place;
    const ChunkPlace to = touched.tail.place;
    std::vector<Chunk> fresh;
    Packer packer(fresh);
    packer.AddLines(chunks_[from.chunk], 0, static_cast<std::size_t>(from.line), 0);
    for (const std::u16string_view added : lines)
        packer.Add(added);
    const Chunk& tailChunk = chunks_[to.chunk];
    packer.AddLines(tailChunk, static_cast<std::size_t>(to.line) + 1,
                    static_cast<std::size_t>(LinesIn(tailChunk)), touched.end);
    packer.Flush();
    ReplaceChunks(from.chunk, to.chunk, fresh);
}

void MemoText::ReplaceChunks(std::size_t first, std::size_t last, std::vector<Chunk>& fresh) {
    const std::size_t replaced = last - first + 1;
    const std::size_t size = chunks_.size() - replaced + fresh.size();
    chunks_.reserve(size);
    totals_.Reserve(size);
    // From here on nothing allocates: chunks move, and the vectors have their room.
    const auto at = chunks_.begin() + static_cast<std::ptrdiff_t>(first);
    chunks_.erase(at, at + static_cast<std::ptrdiff_t>(replaced));
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(first),
                   std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    RebuildTotals();
}

MemoText::Change MemoText::ChangeOf(std::int64_t position, std::int64_t length,
                                    std::u16string_view text) const {
    position = Clamp(position);
    length = ClampLength(position, length);
    const int first = LineAt(position);
    const int last = length == 0 ? first : LineAt(position + length);
    return {first, last - first + 1,
            1 + static_cast<int>(std::count_if(text.begin(), text.end(), IsBreak))};
}

MemoText::Change MemoText::ChangeOf(std::int64_t position, std::int64_t length,
                                    const MemoText& incoming) const {
    position = Clamp(position);
    length = ClampLength(position, length);
    const int first = LineAt(position);
    return {first, LineAt(position + length) - first + 1, incoming.LineCount()};
}

MemoText::Cut MemoText::CutAt(std::int64_t position, std::int64_t length) const {
    position = Clamp(position);
    length = ClampLength(position, length);
    Cut cut;
    cut.head = Locate(position);
    cut.tail = Locate(position + length);
    cut.c0 = cut.head.place.chunk;
    cut.c1 = cut.tail.place.chunk;
    cut.i0 = static_cast<std::size_t>(cut.head.place.line);
    cut.i1 = static_cast<std::size_t>(cut.tail.place.line);
    cut.p0 = static_cast<std::size_t>(position - cut.head.lineStart);
    cut.p1 = static_cast<std::size_t>(position + length - cut.tail.lineStart);
    cut.lineA = CutLineOf(chunks_[cut.c0], cut.head.offset, cut.head.place.line);
    cut.lineB = CutLineOf(chunks_[cut.c1], cut.tail.offset, cut.tail.place.line);
    cut.afterA = cut.head.offset + cut.lineA.units;
    cut.afterB = cut.tail.offset + cut.lineB.units;
    return cut;
}

void MemoText::TakeOut(const Cut& cut, std::vector<Chunk>& head, std::vector<Chunk>& tail) const {
    // The first line's end, the lines after it in its chunk, and the last chunk's lines up to
    // the last line's start; the chunks between move later.
    const Chunk& a = chunks_[cut.c0];
    const Chunk& b = chunks_[cut.c1];
    Packer first(head);
    if (cut.c0 == cut.c1 && cut.i0 == cut.i1) {
        JoinedLine only;
        cut.lineA.AddTo(only, cut.p0, cut.p1);
        first.AddJoined(only);
    } else {
        JoinedLine firstEnd;
        cut.lineA.AddTo(firstEnd, cut.p0, cut.lineA.units);
        first.AddJoined(firstEnd);
        first.AddLines(a, cut.i0 + 1,
                       cut.c0 == cut.c1 ? cut.i1 : static_cast<std::size_t>(LinesIn(a)),
                       cut.afterA);
        JoinedLine lastStart;
        cut.lineB.AddTo(lastStart, 0, cut.p1);
        if (cut.c0 == cut.c1) {
            first.AddJoined(lastStart);
        } else {
            Packer last(tail);
            last.AddLines(b, 0, cut.i1, 0);
            last.AddJoined(lastStart);
            last.Flush();
        }
    }
    first.Flush();
}

void MemoText::PutIn(const Cut& cut, const MemoText& incoming, std::vector<Chunk>& front,
                     std::vector<Chunk>& back) const {
    // The incoming text's first line joins the start of the first line; its last line, the
    // end of the last. Its chunks between move in whole, later.
    const Chunk& a = chunks_[cut.c0];
    const Chunk& b = chunks_[cut.c1];
    const std::vector<Chunk>& pieces = incoming.chunks_;
    const Chunk& p = pieces.front();
    const Chunk& q = pieces.back();
    const bool oneLine = incoming.LineCount() == 1;
    const CutLine pieceFirst = CutLineOf(p, 0, 0);
    const int lastInQ = LinesIn(q) - 1;
    const CutLine pieceLast = CutLineOf(q, OffsetInChunk(q, lastInQ), lastInQ);
    const auto linesInB = static_cast<std::size_t>(LinesIn(b));
    Packer packer(front);
    packer.AddLines(a, 0, cut.i0, 0);
    JoinedLine joined;
    cut.lineA.AddTo(joined, 0, cut.p0);
    pieceFirst.AddTo(joined, 0, pieceFirst.units);
    if (oneLine) {
        cut.lineB.AddTo(joined, cut.p1, cut.lineB.units);
        packer.AddJoined(joined);
        packer.AddLines(b, cut.i1 + 1, linesInB, cut.afterB);
    } else {
        packer.AddJoined(joined);
        const auto linesInP = static_cast<std::size_t>(LinesIn(p));
        packer.AddLines(p, 1, pieces.size() == 1 ? linesInP - 1 : linesInP, pieceFirst.units);
        packer.Flush();
        Packer after(back);
        if (pieces.size() > 1)
            after.AddLines(q, 0, static_cast<std::size_t>(lastInQ), 0);
        JoinedLine ending;
        pieceLast.AddTo(ending, 0, pieceLast.units);
        cut.lineB.AddTo(ending, cut.p1, cut.lineB.units);
        after.AddJoined(ending);
        after.AddLines(b, cut.i1 + 1, linesInB, cut.afterB);
        after.Flush();
    }
    packer.Flush();
}

MemoText MemoText::Swap(std::int64_t position, std::int64_t length, MemoText& incoming,
                        Change& change) {
    // Everything is built and every room made first; the texts change only at the end, where
    // nothing allocates.
    const Cut cut = CutAt(position, length);
    std::vector<Chunk> takenHead;
    std::vector<Chunk> takenTail;
    TakeOut(cut, takenHead, takenTail);
    std::vector<Chunk> front; // up to the incoming first chunk, the rest of that chunk with it
    std::vector<Chunk> back;  // the rest of the incoming last chunk, and after it
    PutIn(cut, incoming, front, back);
    const bool oneLine = incoming.LineCount() == 1;
    const std::size_t pieces = incoming.chunks_.size();
    const std::size_t c0 = cut.c0;
    const std::size_t c1 = cut.c1;

    const std::size_t movedIn = pieces > 2 ? pieces - 2 : 0;
    std::vector<Chunk> next;
    next.reserve(chunks_.size() - (c1 - c0 + 1) + front.size() + back.size() + movedIn);
    std::vector<Chunk> taken;
    taken.reserve(takenHead.size() + (c1 > c0 ? c1 - c0 - 1 : 0) + takenTail.size());
    MemoText removed;
    removed.totals_.Reserve(taken.capacity());
    MemoText emptied;
    totals_.Reserve(next.capacity());
    change = {cut.head.line, cut.tail.line - cut.head.line + 1, incoming.LineCount()};

    // From here on nothing allocates: chunks move, and the vectors have their room.
    auto moveAll = [](std::vector<Chunk>& to, std::vector<Chunk>& from) {
        std::move(from.begin(), from.end(), std::back_inserter(to));
    };
    for (std::size_t c = 0; c < c0; ++c)
        next.push_back(std::move(chunks_[c]));
    moveAll(next, front);
    if (!oneLine) {
        for (std::size_t c = 1; c + 1 < pieces; ++c)
            next.push_back(std::move(incoming.chunks_[c]));
        moveAll(next, back);
    }
    for (std::size_t c = c1 + 1; c < chunks_.size(); ++c)
        next.push_back(std::move(chunks_[c]));
    moveAll(taken, takenHead);
    for (std::size_t c = c0 + 1; c < c1; ++c)
        taken.push_back(std::move(chunks_[c]));
    moveAll(taken, takenTail);
    chunks_.swap(next);
    RebuildTotals();
    removed.chunks_.swap(taken);
    removed.RebuildTotals();
    incoming = std::move(emptied);
    return removed;
}

MemoText MemoText::Share(std::int64_t position, std::int64_t length) const {
    const Cut cut = CutAt(position, length);
    const Chunk& a = chunks_[cut.c0];
    const Chunk& b = chunks_[cut.c1];
    // Copied: the lines of the first and the last chunk that are in the range. Shared: the
    // chunks between.
    std::vector<Chunk> chunks;
    chunks.reserve(cut.c1 - cut.c0 + 2);
    Packer packer(chunks);
    if (cut.c0 == cut.c1 && cut.i0 == cut.i1) {
        JoinedLine only;
        cut.lineA.AddTo(only, cut.p0, cut.p1);
        packer.AddJoined(only);
    } else {
        const bool oneChunk = cut.c0 == cut.c1;
        JoinedLine firstEnd;
        cut.lineA.AddTo(firstEnd, cut.p0, cut.lineA.units);
        packer.AddJoined(firstEnd);
        packer.AddLines(a, cut.i0 + 1, oneChunk ? cut.i1 : static_cast<std::size_t>(LinesIn(a)),
                        cut.afterA);
        if (!oneChunk) {
            packer.Flush();
            for (std::size_t c = cut.c0 + 1; c < cut.c1; ++c)
                chunks.push_back(Chunk{chunks_[c].piece});
            packer.AddLines(b, 0, cut.i1, 0);
        }
        JoinedLine lastStart;
        cut.lineB.AddTo(lastStart, 0, cut.p1);
        packer.AddJoined(lastStart);
    }
    packer.Flush();
    MemoText shared;
    shared.chunks_.swap(chunks);
    shared.RebuildTotals();
    return shared;
}

std::u16string MemoText::Mid(std::int64_t position, std::int64_t length) const {
    std::u16string out;
    position = Clamp(position);
    out.reserve(static_cast<std::size_t>(ClampLength(position, length)));
    CopyRange(position, length,
              [&out](const char16_t* units, std::size_t size) { out.append(units, size); });
    return out;
}

std::u16string_view MemoText::LineReader::ReadIn(int line, bool partsToo) {
    inParts_ = false;
    const int leftInChunk = piece_ ? static_cast<int>(piece_->lengths.size()) - inChunk_ : 0;
    if (piece_ && line >= line_ && line - line_ < leftInChunk) {
        for (; line_ < line; ++line_)
            offset_ += piece_->lengths[static_cast<std::size_t>(inChunk_++)];
    } else {
        // The first line of the next chunk, or looked up.
        ChunkPlace place{chunk_ + 1, 0};
        if (!piece_ || line != line_ + leftInChunk || chunk_ + 1 >= text_.chunks_.size())
            place = text_.PlaceOfLine(line);
        if (!partsToo && text_.chunks_[place.chunk].piece->InParts()) {
            inParts_ = true;
            piece_ = nullptr;
            return {};
        }
        chunk_ = place.chunk;
        inChunk_ = place.line;
        piece_ = &Open(text_.chunks_[chunk_]);
        offset_ = OffsetInChunk(text_.chunks_[chunk_], inChunk_);
        line_ = line;
    }
    return {piece_->text.data() + offset_, piece_->lengths[static_cast<std::size_t>(inChunk_)]};
}

std::size_t MemoText::MemoryUse() const {
    std::size_t bytes = chunks_.capacity() * sizeof(Chunk) + (chunks_.size() + 1) * sizeof(Sums);
    const auto held = [](const Piece& piece) {
        return sizeof(Piece) + piece.text.capacity() * sizeof(char16_t) +
               piece.lengths.capacity() * sizeof(std::uint32_t);
    };
    for (const Chunk& chunk : chunks_) {
        const Piece& piece = *chunk.piece;
        bytes += held(piece) + piece.bytes.size();
        if (!piece.parts)
            continue;
        const LineParts& parts = *piece.parts;
        bytes += sizeof(LineParts) + parts.pieces.capacity() * sizeof(std::shared_ptr<Piece>) +
                 parts.starts.capacity() * sizeof(std::size_t);
        // A part's bytes are the line's, counted above, but once the line was edited.
        for (const auto& part : parts.pieces)
            bytes += held(*part) + (piece.PartsEdited() ? part->bytes.size() : 0);
    }
    return bytes;
}
