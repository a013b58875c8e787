// The lines of any bytes found the same every way: their counts a vector at a time and a byte
// at a time; their chunks found in one call, as read up to points the input chooses, counted a
// byte at a time, and by the plain rule of the whole text.
//
// The input: a byte of flags (1: UTF-8 separators looked for; 2: the text put after letters
// about a chunk long, 128 bytes short of it and the next byte more; 4: the text repeated up to
// three chunks), that byte, four reads' lengths of two bytes each (taken in turn until the
// text is read), then the text.
#include "LineChunksRule.h"
#include "MemoByteScan.h"
#include "MemoLineIndex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t Header = 10;

void ExpectLanesAsScalar(std::string_view bytes, bool separators) {
    if (MemoByteScan::Lanes(bytes, separators) != MemoByteScan::Scalar(bytes, separators))
        std::abort();
}

void ExpectAsTheRule(const MemoLineIndex& index, std::string_view text, bool separators) {
    if (index.Chunks() != LineChunksRule::Chunks(text, separators) ||
        index.TextSize() != LineChunksRule::TextSize(text))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < Header)
        return 0;
    const bool separators = (data[0] & 1) != 0;
    const std::string_view body(reinterpret_cast<const char*>(data + Header), size - Header);
    std::string text;
    if ((data[0] & 2) != 0)
        text.assign(MemoLineIndex::ChunkBytes - 128 + data[1], 'a');
    do
        text += body;
    while ((data[0] & 4) != 0 && !body.empty() && text.size() < 3 * MemoLineIndex::ChunkBytes);

    ExpectLanesAsScalar(text, separators);
    for (std::size_t start = 0; start <= 33 && start <= body.size(); ++start)
        ExpectLanesAsScalar(body.substr(start), separators);

    MemoLineIndex whole(separators);
    whole.Finish(text);
    ExpectAsTheRule(whole, text, separators);

    MemoLineIndex scalar(separators, MemoByteScan::Scalar);
    scalar.Finish(text);
    ExpectAsTheRule(scalar, text, separators);

    // Read into a buffer that grows, and so moves, as a file's does.
    MemoLineIndex read(separators);
    std::string buffer;
    for (std::size_t next = 0; buffer.size() < text.size(); next = (next + 1) % 4) {
        const std::size_t length = 1 + (data[2 + 2 * next] | std::size_t{data[3 + 2 * next]} << 8);
        buffer.append(std::string_view(text).substr(buffer.size(), length));
        read.Add(buffer);
    }
    read.Finish(text);
    ExpectAsTheRule(read, text, separators);
    return 0;
}
