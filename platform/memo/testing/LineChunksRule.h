#pragma once

#include "MemoLineIndex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The chunks a file's bytes are cut in, found with plain searches of the whole text, as the
// memo cut them before it counted bytes in lanes: what MemoLineIndex must find however its
// bytes arrive. The text ends at its first NUL; a chunk holds as many whole lines as fit
// MemoLineIndex::ChunkBytes (up to the last CR or LF inside them, with the LF of a CR LF after
// it), or, where no break is inside them, the one line that starts there, up to its first CR
// or LF (with the LF of a CR LF) or the text's end.
namespace LineChunksRule {

inline std::size_t AfterBreak(std::string_view text, std::size_t at) {
    return at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}

inline std::size_t CountOf(std::string_view bytes, std::string_view what) {
    std::size_t found = 0;
    for (std::size_t at = bytes.find(what); at != std::string_view::npos;
         at = bytes.find(what, at + what.size()))
        ++found;
    return found;
}

inline std::vector<MemoLineIndex::Chunk> Chunks(std::string_view file, bool separators) {
    constexpr std::size_t Size = MemoLineIndex::ChunkBytes;
    const std::string_view text = file.substr(0, file.find('\0'));
    std::vector<MemoLineIndex::Chunk> chunks;
    for (std::size_t start = 0;;) {
        MemoLineIndex::Chunk chunk;
        chunk.start = start;
        chunk.end = text.size();
        if (text.size() - start > Size) {
            const std::size_t last = text.find_last_of("\r\n", start + Size - 1);
            if (last != std::string_view::npos && last >= start) {
                chunk.end = AfterBreak(text, last);
            } else if (const std::size_t first = text.find_first_of("\r\n", start + Size);
                       first != std::string_view::npos) {
                chunk.end = AfterBreak(text, first);
                chunk.longLineBreak = static_cast<int>(chunk.end - first);
            } else {
                chunk.longLineBreak = 0;
            }
        }
        const std::string_view bytes = text.substr(start, chunk.end - start);
        const std::size_t separatorsIn = separators ? CountOf(bytes, "\xE2\x80\xA9") : 0;
        if (chunk.longLineBreak >= 0) {
            const auto lineBreak = static_cast<std::size_t>(chunk.longLineBreak);
            chunk.lines = static_cast<std::uint32_t>((lineBreak > 0 ? 1 : 0) + separatorsIn);
            chunk.breakUnits = lineBreak + separatorsIn;
        } else {
            const std::size_t feeds = CountOf(bytes, "\n");
            const std::size_t returns = CountOf(bytes, "\r");
            const std::size_t pairs = CountOf(bytes, "\r\n");
            chunk.lines = static_cast<std::uint32_t>(feeds + returns - pairs + separatorsIn);
            chunk.breakUnits = feeds + returns + separatorsIn;
            chunk.ascii = std::none_of(bytes.begin(), bytes.end(), [](char byte) {
                return static_cast<unsigned char>(byte) >= 0x80;
            });
        }
        const bool last = chunk.end == text.size();
        chunk.lines += last ? 1 : 0;
        chunks.push_back(chunk);
        if (last)
            return chunks;
        start = chunk.end;
    }
}

// Where the text of those chunks ends.
inline std::size_t TextSize(std::string_view file) {
    return std::min(file.find('\0'), file.size());
}

} // namespace LineChunksRule
