// The lines an edit makes at the ends of what it replaces, moves out or copies, where a line
// it cuts may be a long line in parts: the parts it keeps stay as they are, shared with
// whoever else holds them.

#include "MemoLineBreaks.h"
#include "MemoText.h"

#include <algorithm>

void MemoText::JoinedLine::AddParts(const Piece& line, std::size_t from, std::size_t to) {
    if (!source_)
        source_ = line.source;
    const LineParts& parts = *line.parts;
    const std::size_t count = parts.pieces.size();
    auto part =
        static_cast<std::size_t>(std::upper_bound(parts.starts.begin(), parts.starts.end(), from) -
                                 parts.starts.begin() - 1);
    const auto lastPart = static_cast<std::size_t>(
        std::lower_bound(parts.starts.begin(), parts.starts.end(), to) - parts.starts.begin());
    parts_.pieces.reserve(parts_.pieces.size() + lastPart - part);
    parts_.starts.reserve(parts_.pieces.capacity());
    Piece scratch;
    for (; from < to; ++part) {
        const std::size_t start = parts.starts[part];
        const std::size_t end = part + 1 < count ? parts.starts[part + 1] : line.unitCount;
        const std::size_t stop = std::min(end, to);
        // A part taken whole is shared, unless it is small or follows a little gathered text:
        // then it is gathered too, so that edits in one place do not leave ever smaller parts.
        const bool whole = from == start && stop == end;
        const bool standsAlone = gathered_.empty() || gathered_.size() >= PartUnits / 2;
        if (whole && standsAlone && end - start >= PartUnits / 4) {
            Close();
            parts_.starts.push_back(units_);
            parts_.pieces.push_back(parts.pieces[part]);
            units_ += end - start;
        } else if (stop > from) {
            gathered_.append(
                TextOfPart(*parts.pieces[part], scratch).substr(from - start, stop - from));
        }
        from = stop;
    }
}

void MemoText::JoinedLine::AddText(std::u16string_view text) {
    gathered_.append(text);
}

void MemoText::JoinedLine::Close() {
    // Cut evenly, as SpliceInParts cuts what it splices.
    const std::size_t size = gathered_.size();
    if (size == 0)
        return;
    const std::size_t pieces = std::max<std::size_t>(1, size / PartUnits);
    for (std::size_t i = 0, at = 0; i < pieces; ++i) {
        const std::size_t next = i + 1 == pieces ? size : (i + 1) * (size / pieces);
        auto part = std::make_shared<Piece>();
        part->text = PieceText(std::u16string_view(gathered_).substr(at, next - at));
        part->lengths.push_back(static_cast<std::uint32_t>(next - at));
        parts_.starts.push_back(units_ + at);
        parts_.pieces.push_back(std::move(part));
        at = next;
    }
    units_ += size;
    std::u16string().swap(gathered_);
}

std::shared_ptr<MemoText::Piece> MemoText::JoinedLine::TakePiece() {
    Close();
    auto line = std::make_shared<Piece>();
    line->source = std::move(source_);
    line->lineCount = 1;
    line->unitCount = units_;
    line->parts = std::make_shared<LineParts>(std::move(parts_));
    parts_ = {};
    units_ = 0;
    return line;
}

std::u16string MemoText::JoinedLine::TakeText() {
    if (parts_.pieces.empty())
        return std::move(gathered_);
    std::u16string text;
    text.reserve(units_ + gathered_.size());
    Piece scratch;
    for (const std::shared_ptr<Piece>& part : parts_.pieces)
        text.append(TextOfPart(*part, scratch));
    text.append(gathered_);
    return text;
}

MemoText::CutLine MemoText::CutLineOf(const Chunk& chunk, std::size_t offset, int line) {
    CutLine cut;
    if (chunk.piece->parts) {
        cut.inParts = chunk.piece.get();
        cut.units = chunk.piece->unitCount;
        return cut;
    }
    const Piece& piece = Open(chunk);
    cut.text = std::u16string_view(piece.text)
                   .substr(offset, piece.lengths[static_cast<std::size_t>(line)]);
    cut.units = cut.text.size();
    return cut;
}

void MemoText::CutLine::AddTo(JoinedLine& line, std::size_t from, std::size_t to) const {
    if (inParts)
        line.AddParts(*inParts, from, to);
    else
        line.AddText(text.substr(from, to - from));
}

void MemoText::Packer::AddJoined(JoinedLine& line) {
    if (line.InParts()) {
        if (!lengths_.empty())
            Flush();
        out_.push_back(Chunk{line.TakePiece()});
        return;
    }
    std::u16string text = line.TakeText();
    if (text.size() > ChunkUnits)
        AddLong(PieceText(std::move(text))); // moved in, not copied
    else
        Add(text);
}

MemoText::Change MemoText::ReplaceAcrossParts(const Located& head, const Located& tail,
                                              std::size_t headLength, std::size_t tailFrom,
                                              std::u16string_view text) {
    const Chunk& headChunk = chunks_[head.place.chunk];
    const Chunk& tailChunk = chunks_[tail.place.chunk];
    const CutLine first = CutLineOf(headChunk, head.offset, head.place.line);
    const CutLine last = CutLineOf(tailChunk, tail.offset, tail.place.line);
    // Everything is built before the text changes: the first line's head with the text's first
    // line, the text's last line with the last line's tail, and the lines between.
    const std::vector<std::u16string_view> lines = MemoLineBreaks::SplitLines(text);
    JoinedLine front;
    JoinedLine back;
    first.AddTo(front, 0, headLength);
    front.AddText(lines.front());
    JoinedLine& ending = lines.size() == 1 ? front : back;
    if (lines.size() > 1)
        back.AddText(lines.back());
    last.AddTo(ending, tailFrom, last.units);
    std::vector<Chunk> fresh;
    Packer packer(fresh);
    packer.AddLines(headChunk, 0, static_cast<std::size_t>(head.place.line), 0);
    packer.AddJoined(front);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        packer.Add(lines[i]);
    if (lines.size() > 1)
        packer.AddJoined(back);
    packer.AddLines(tailChunk, static_cast<std::size_t>(tail.place.line) + 1,
                    static_cast<std::size_t>(LinesIn(tailChunk)), tail.offset + last.units);
    packer.Flush();
    const Change change{head.line, tail.line - head.line + 1, static_cast<int>(lines.size())};
    ReplaceChunks(head.place.chunk, tail.place.chunk, fresh);
    return change;
}
