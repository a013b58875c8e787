// Edits that break or join lines where a line they cut is a long line in parts: the parts
// the edit keeps stay as they are, shared with whoever else holds them.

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
    line->parts = std::make_shared<const LineParts>(std::move(parts_));
    parts_ = {};
    units_ = 0;
    return line;
}

std::u16string MemoText::JoinedLine::Text() const {
    std::u16string text;
    text.reserve(units_ + gathered_.size());
    Piece scratch;
    for (const std::shared_ptr<Piece>& part : parts_.pieces)
        text.append(TextOfPart(*part, scratch));
    text.append(gathered_);
    return text;
}

MemoText::Change MemoText::ReplaceAcrossParts(const Located& head, const Located& tail,
                                              std::size_t headLength, std::size_t tailFrom,
                                              std::u16string_view text) {
    // The lines at the edit's two ends: one in parts is read in them, not decoded whole (nor
    // opened, which would decode it); another is its text.
    struct Edge {
        const Piece* inParts = nullptr;
        std::u16string_view text;
        std::size_t units = 0;
    };
    const auto edgeOf = [](const Chunk& chunk, const Located& at) {
        Edge edge;
        if (chunk.piece->parts) {
            edge.inParts = chunk.piece.get();
            edge.units = chunk.piece->unitCount;
            return edge;
        }
        const Piece& piece = Open(chunk);
        edge.text = std::u16string_view(piece.text)
                        .substr(at.offset, piece.lengths[static_cast<std::size_t>(at.place.line)]);
        edge.units = edge.text.size();
        return edge;
    };
    const Chunk& headChunk = chunks_[head.place.chunk];
    const Chunk& tailChunk = chunks_[tail.place.chunk];
    const Edge first = edgeOf(headChunk, head);
    const Edge last = edgeOf(tailChunk, tail);
    const auto add = [](JoinedLine& line, const Edge& edge, std::size_t from, std::size_t to) {
        if (edge.inParts)
            line.AddParts(*edge.inParts, from, to);
        else
            line.AddText(edge.text.substr(from, to - from));
    };

    // Everything is built before the text changes: the first line's head with the text's first
    // line, the text's last line with the last line's tail, and the lines between.
    const std::vector<std::u16string_view> lines = MemoLineBreaks::SplitLines(text);
    JoinedLine front;
    JoinedLine back;
    add(front, first, 0, headLength);
    front.AddText(lines.front());
    JoinedLine& ending = lines.size() == 1 ? front : back;
    if (lines.size() > 1)
        back.AddText(lines.back());
    add(ending, last, tailFrom, last.units);
    std::vector<Chunk> fresh;
    Packer packer(fresh);
    const auto put = [&packer](JoinedLine& line) {
        if (line.InParts())
            packer.AddInParts(line.TakePiece());
        else
            packer.Add(line.Text());
    };
    if (head.place.line > 0)
        packer.AddLines(headChunk, 0, static_cast<std::size_t>(head.place.line), 0);
    put(front);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        packer.Add(lines[i]);
    if (lines.size() > 1)
        put(back);
    const auto after = static_cast<std::size_t>(tail.place.line) + 1;
    if (after < static_cast<std::size_t>(LinesIn(tailChunk)))
        packer.AddLines(tailChunk, after, static_cast<std::size_t>(LinesIn(tailChunk)),
                        tail.offset + last.units);
    packer.Flush();
    const Change change{head.line, tail.line - head.line + 1, static_cast<int>(lines.size())};
    ReplaceChunks(head.place.chunk, tail.place.chunk, fresh);
    return change;
}
