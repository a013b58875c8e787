#include "MemoLineIndex.h"

#include <algorithm>
#include <cstring>

void MemoLineIndex::Add(std::string_view read) {
    while (!done_ && Step(read, false)) {
    }
}

void MemoLineIndex::Finish(std::string_view all) {
    while (!done_ && Step(all, true)) {
    }
}

bool MemoLineIndex::Step(std::string_view bytes, bool all) {
    if (inLongLine_)
        return StepLongLine(bytes, all);
    // The chunk's window, and the byte after it: whether more text follows it decides whether
    // its bytes are more than a chunk's.
    const std::size_t windowEnd = start_ + ChunkBytes;
    if (!all && bytes.size() <= windowEnd)
        return false;
    const std::string_view window =
        bytes.substr(start_, std::min(windowEnd, bytes.size()) - start_);
    MemoByteCounts counts = counter_(window, separators_);
    if (counts.nuls > 0) {
        const auto* nul = static_cast<const char*>(std::memchr(window.data(), 0, window.size()));
        const auto size = static_cast<std::size_t>(nul - window.data());
        Close(start_ + size, counter_(window.substr(0, size), separators_), true, -1);
        return false;
    }
    if (bytes.size() <= windowEnd || bytes[windowEnd] == '\0') {
        Close(start_ + window.size(), counts, true, -1); // no more than a chunk is left
        return false;
    }
    if (counts.lineFeeds + counts.returns == 0) {
        inLongLine_ = true;
        longFrom_ = windowEnd;
        return true;
    }
    // Whole lines: up to the window's last break, after the LF of a CR LF, which may be the
    // byte after the window.
    const auto* feed = static_cast<const char*>(memrchr(window.data(), '\n', window.size()));
    const auto* ret = static_cast<const char*>(memrchr(window.data(), '\r', window.size()));
    const char* last = std::max(feed ? feed : window.data() - 1, ret ? ret : window.data() - 1);
    std::size_t end = start_ + static_cast<std::size_t>(last - window.data()) + 1;
    if (*last == '\r' && bytes[end] == '\n')
        ++end;
    if (end == bytes.size() && !all)
        return false; // whether text follows is not known yet
    const bool lastChunk = end == bytes.size() || bytes[end] == '\0';
    if (end <= windowEnd) {
        // The last line's bytes, which the next chunk counts, taken away: no pair or
        // separator crosses the break before them.
        counts -= counter_(bytes.substr(end, windowEnd - end), separators_);
    } else {
        ++counts.lineFeeds; // the LF after the window, of a CR LF at its end
        ++counts.pairs;
    }
    Close(end, counts, lastChunk, -1);
    return !lastChunk;
}

bool MemoLineIndex::StepLongLine(std::string_view bytes, bool all) {
    // The first LF or NUL from where the search stopped, and a CR before them.
    const char* from = bytes.data() + longFrom_;
    const std::size_t left = bytes.size() - longFrom_;
    const auto* feed = static_cast<const char*>(std::memchr(from, '\n', left));
    const std::size_t beforeFeed = feed ? static_cast<std::size_t>(feed - from) : left;
    const auto* nul = static_cast<const char*>(std::memchr(from, '\0', beforeFeed));
    const std::size_t beforeStop = nul ? static_cast<std::size_t>(nul - from) : beforeFeed;
    const auto* ret = static_cast<const char*>(std::memchr(from, '\r', beforeStop));
    const char* at = ret ? ret : nul ? nullptr : feed;
    if (!at) {
        if (!nul && !all) {
            longFrom_ = bytes.size();
            return false;
        }
        // The text ends inside the line: at a NUL, or with the bytes.
        const std::size_t end = nul ? static_cast<std::size_t>(nul - bytes.data()) : bytes.size();
        CloseLongLine(bytes, end, true, 0);
        return false;
    }
    const auto atBreak = static_cast<std::size_t>(at - bytes.data());
    std::size_t end = atBreak + 1;
    if (*at == '\r' && end < bytes.size() && bytes[end] == '\n')
        ++end;
    if (end == bytes.size() && !all) {
        longFrom_ = atBreak; // a CR's LF, and whether text follows the break, are not read yet
        return false;
    }
    const bool lastChunk = end == bytes.size() || bytes[end] == '\0';
    CloseLongLine(bytes, end, lastChunk, static_cast<int>(end - atBreak));
    return !lastChunk;
}

void MemoLineIndex::CloseLongLine(std::string_view bytes, std::size_t end, bool last,
                                  int lineBreak) {
    // Its separators only: its units are counted as it is cut in parts.
    MemoByteCounts counts;
    if (separators_)
        counts.separators = counter_(bytes.substr(start_, end - start_), true).separators;
    Close(end, counts, last, lineBreak);
}

void MemoLineIndex::Close(std::size_t end, MemoByteCounts counts, bool last, int longLineBreak) {
    Chunk chunk;
    chunk.start = start_;
    chunk.end = end;
    if (longLineBreak < 0) {
        chunk.lines = static_cast<std::uint32_t>(counts.lineFeeds + counts.returns - counts.pairs +
                                                 counts.separators);
        chunk.breakUnits = counts.lineFeeds + counts.returns + counts.separators;
        chunk.ascii = counts.high == 0;
    } else {
        const auto lineBreak = static_cast<std::size_t>(longLineBreak);
        chunk.lines = static_cast<std::uint32_t>((lineBreak > 0 ? 1 : 0) + counts.separators);
        chunk.breakUnits = lineBreak + counts.separators;
        chunk.longLineBreak = longLineBreak;
    }
    chunk.lines += last ? 1 : 0;
    chunks_.push_back(chunk);
    start_ = end;
    inLongLine_ = false;
    if (last) {
        done_ = true;
        textSize_ = end;
    }
}
