// The chunks of lines found as a file's bytes are read, against the plain rule of the whole
// text (LineChunksRule): on the texts that cut a chunk where it can go wrong, and on the
// fuzzers' inputs; in one call or read in blocks of many sizes, counted in lanes or a byte at
// a time.
#include "LineChunksRule.h"
#include "MemoByteScan.h"
#include "MemoLineIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Stands outside the unnamed namespace because GoogleTest finds PrintTo through the namespace of
// the argument's type; PrintToString in AsTheRule gets its readable chunks from here.
void PrintTo(const MemoLineIndex::Chunk& chunk, std::ostream* out) {
    *out << "{bytes " << chunk.start << ".." << chunk.end << ", lines " << chunk.lines
         << ", break units " << chunk.breakUnits << (chunk.ascii ? ", ASCII" : "")
         << ", long line's break " << chunk.longLineBreak << "}";
}

namespace {

// 16384 bytes. Some texts below rely on that value with plain numbers: 255 lines of 64 bytes end
// at 16320, 256 of them fill a window exactly.
constexpr std::size_t Chunk = MemoLineIndex::ChunkBytes;
using Chunks = std::vector<MemoLineIndex::Chunk>;

testing::AssertionResult AsTheRule(const Chunks& found, const Chunks& rule) {
    // The chunks both lists have are compared first, so a failure names the first chunk cut
    // differently rather than only a difference in count.
    for (std::size_t c = 0; c < std::min(found.size(), rule.size()); ++c)
        if (found[c] != rule[c])
            return testing::AssertionFailure()
                   << "chunk " << c << " of " << rule.size() << ": "
                   << testing::PrintToString(found[c]) << ", the rule's "
                   << testing::PrintToString(rule[c]);
    // Here the shared chunks are equal, so the longer list has an element at the shorter one's
    // size, and the lookup below stays in range.
    if (found.size() != rule.size())
        return testing::AssertionFailure()
               << found.size() << " chunks, the rule's " << rule.size() << "; the first past "
               << std::min(found.size(), rule.size()) << ": "
               << testing::PrintToString(found.size() > rule.size() ? found[rule.size()]
                                                                    : rule[found.size()]);
    return testing::AssertionSuccess();
}

// The bytes read up to each of `reads` (growing, as a file's buffer does, and so moving), then
// all of them.
void ExpectAsTheRule(std::string_view bytes, const std::vector<std::size_t>& reads,
                     MemoByteScan::Counter counter, const std::string& way) {
    // Each setting gets its own index, since one that has finished finds no more chunks.
    for (const bool separators : {false, true}) {
        MemoLineIndex index(separators, counter);
        std::string read;
        for (const std::size_t end : reads) {
            // The ends must not decrease: a smaller one would wrap the length around and append
            // all the rest. One past the text is cut to its size by substr.
            read.append(bytes.substr(read.size(), end - read.size()));
            index.Add(read);
        }
        // Needed even when the reads covered every byte: Add waits while nothing follows a window
        // or a break, so the last chunk may still be open. The bytes also lie in another buffer
        // than `read`, which works because the index keeps offsets, not pointers.
        index.Finish(bytes);
        EXPECT_TRUE(AsTheRule(index.Chunks(), LineChunksRule::Chunks(bytes, separators)))
            << way << ", separators " << (separators ? "on" : "off");
        EXPECT_EQ(index.TextSize(), LineChunksRule::TextSize(bytes))
            << way << ", separators " << (separators ? "on" : "off");
    }
}

// The last end is the size itself, once: 10 bytes in blocks of 4 give 4, 8, 10, and 8 bytes give
// 4, 8. An empty text gives no reads. The block must not be 0, or the loop would not advance.
std::vector<std::size_t> InBlocksOf(std::size_t block, std::size_t size) {
    std::vector<std::size_t> reads;
    for (std::size_t end = block; end < size + block; end += block)
        reads.push_back(std::min(end, size));
    return reads;
}

struct Counter {
    const char* name;
    MemoByteScan::Counter count;
};
// Both ways of counting must lead to the same chunks; every text goes through each.
const Counter Counters[] = {{"lanes", MemoByteScan::Lanes},
                            {"a byte at a time", MemoByteScan::Scalar}};

void ExpectAsTheRuleInOneCall(std::string_view bytes, const std::string& what) {
    // With no reads Add is not called, and Finish finds all the chunks.
    for (const Counter& counter : Counters)
        ExpectAsTheRule(bytes, {}, counter.count, what + ", in one call, " + counter.name);
}

void ExpectAsTheRuleInBlocks(std::string_view bytes, const std::string& what) {
    // A window can be judged only with the byte after it. A first read of Chunk - 1 or Chunk bytes
    // therefore has to wait, one of Chunk + 1 may close a chunk, and one of 3 * Chunk can close
    // several in one call.
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, Chunk - 1,
                                    Chunk, Chunk + 1, 3 * Chunk})
        for (const Counter& counter : Counters)
            ExpectAsTheRule(bytes, InBlocksOf(block, bytes.size()), counter.count,
                            what + ", read in blocks of " + std::to_string(block) + ", " +
                                counter.name);
}

// --- Texts

std::string Letters(std::size_t size) {
    // Only lower-case letters, so the result holds no break, NUL or byte from 0x80 unless a caller
    // puts one in.
    std::string letters(size, 'a');
    for (std::size_t at = 0; at < size; ++at)
        letters[at] = static_cast<char>('a' + at % 26);
    return letters;
}

// Each line takes `length` plus the break's bytes, and the text ends with a break, so its last
// line is empty and counted too.
std::string Lines(std::size_t count, std::size_t length, std::string_view lineBreak) {
    std::string lines;
    for (std::size_t line = 0; line < count; ++line)
        lines += Letters(length) + std::string(lineBreak);
    return lines;
}

// `bytes` in place of those at `at`.
std::string With(std::string text, std::size_t at, std::string_view bytes) {
    // Overwrites without changing the size, so offsets after `at` still hold; `at` plus the new
    // bytes must fit in the text.
    std::copy(bytes.begin(), bytes.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
    return text;
}

// The length is given because a view made from the literal alone would end before the NUL and be
// empty.
constexpr std::string_view Nul("\0", 1);
constexpr std::string_view Separator = MemoLineIndex::Utf8Separator;

// Lines of 99 letters and an LF: the first chunk's lines end at 16300, and the line after them
// runs past its window.
constexpr std::size_t LinesOf100InAWindow = Chunk / 100 * 100;
// By default 491 lines, 49100 bytes. The second window starts at 16300, where the first chunk is
// cut, and so ends at 32684, not at 32768.
std::string LinesOf100(std::size_t count = 3 * Chunk / 100) {
    return Lines(count, 99, "\n");
}

// Short lines of each break, letters and bytes from 0x80, the same every run.
std::string ShortLinesOfEachBreak() {
    // LF CR is two breaks, unlike CR LF. A line may also have no letters, so a CR followed by an
    // empty line's LF becomes one CR LF.
    static constexpr std::string_view Breaks[] = {"\n", "\r", "\r\n", Separator, "\n\r"};
    std::uint32_t seed = 12345;
    // The unsigned product wraps at 32 bits, which is well defined, so the sequence is the same on
    // every platform. The upper 16 bits are used since the low bits of such a generator repeat
    // quickly.
    const auto next = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 16; };
    std::string text;
    while (text.size() < 5 * Chunk) {
        for (std::size_t length = next() % 41; length > 0; --length)
            text += next() % 16 == 0 ? '\xB0' : static_cast<char>('a' + next() % 26);
        text += Breaks[next() % std::size(Breaks)];
    }
    return text;
}

// With a break at every byte, a window's last byte is one too: a chunk ends at its window's end,
// or one byte later where a CR there is followed by an LF.
std::string BreaksOnly() {
    std::uint32_t seed = 54321;
    std::string text;
    while (text.size() < 3 * Chunk) {
        seed = seed * 1103515245 + 12345;
        text += (seed >> 16) % 2 ? '\r' : '\n';
    }
    return text;
}

struct Text {
    std::string bytes;
    std::vector<std::size_t> reads; // where a read ends that matters to it, besides blocks
};

struct Edge {
    const char* name;
    // A function rather than the text itself, so that each text is built only when its test runs.
    Text (*text)();
};

// Shows the name where GoogleTest prints the parameter.
void PrintTo(const Edge& edge, std::ostream* out) {
    *out << edge.name;
}

// Where a text has reads of its own, they mostly end just before or after the byte that decides a
// cut, to make the index wait there and take up the search again.
const Edge Edges[] = {
    {"Empty", [] { return Text{}; }},
    {"OneLineEndingWithABreak",
     [] {
         // One chunk of two lines: the one the break ends, and the empty last one.
         return Text{"abc\n", {3}};
     }},
    {"OneLineWithoutABreak",
     [] {
         return Text{"abc", {}};
     }},
    {"TextEndingWithLfPastAChunk",
     [] {
         // 38400 bytes: two chunks of 256 lines, then 88 lines left, which count as 89 with the
         // empty last one.
         return Text{Lines(600, 63, "\n"), {}};
     }},
    {"TextEndingWithCrLfPastAChunk",
     [] {
         // The read ends between the last CR and its LF.
         return Text{Lines(600, 62, "\r\n"), {600 * 64 - 1}};
     }},
    {"TextEndingWithCrPastAChunk",
     [] {
         return Text{Lines(600, 63, "\r"), {}};
     }},
    // Each chunk ends with a CR at its window's last byte and takes the LF after the window.
    {"CrAtEachWindowsLastByteLfAfter",
     [] {
         Text text;
         for (std::size_t line = 0; line < 4; ++line) {
             text.bytes += Letters(Chunk - 1) + "\r\n";
             // Neither read is enough to close the chunk: after the first the LF is missing, after
             // the second it is not known whether text follows.
             text.reads.push_back(text.bytes.size() - 1);
             text.reads.push_back(text.bytes.size());
         }
         text.bytes += "end";
         return text;
     }},
    {"CrAtWindowsLastByteLfAfterLines",
     [] {
         // 16320 bytes of lines and 63 letters put the CR at byte 16383 and the LF at 16384. The
         // first chunk takes both: 256 lines, but 257 break units.
         return Text{Lines(255, 63, "\n") + Letters(Chunk - 1 - 255 * 64) + "\r\n" +
                         Lines(300, 40, "\r\n"),
                     {Chunk, Chunk + 1}};
     }},
    {"CrAtWindowsLastByteWithoutLf",
     [] {
         // The same CR followed by a letter: the chunk ends at 16384, and its lines and break
         // units are both 256.
         return Text{Lines(255, 63, "\n") + Letters(63) + "\r" + Lines(300, 40, "\n"),
                     {Chunk, Chunk + 1}};
     }},
    {"LfAtWindowsLastByte",
     [] {
         return Text{Lines(256 + 300, 63, "\n"), {Chunk, Chunk + 1}};
     }},
    {"CrLfCutByAReadInALongLine",
     [] {
         // The CR is byte 16484. The first read ends right after it, so the search must start
         // again at the CR to see the pair as one break of 2 bytes.
         return Text{Letters(Chunk + 100) + "\r\n" + Lines(100, 30, "\n"),
                     {Chunk + 101, Chunk + 102}};
     }},
    {"NulAtTheFirstByte",
     [] {
         // The text is empty, yet it has one chunk, from 0 to 0, with one line.
         return Text{std::string(Nul) + Lines(400, 63, "\n"), {1}};
     }},
    {"NulRightAfterTheWindowsLastBreak",
     [] {
         // The text ends at 16300 with 163 breaks, so its only chunk has 164 lines, the last one
         // empty.
         return Text{With(LinesOf100(), LinesOf100InAWindow, Nul), {}};
     }},
    {"NulAtAWindowsLastByte",
     [] {
         return Text{With(LinesOf100(), Chunk - 1, Nul), {Chunk}};
     }},
    {"NulAtTheSecondWindowsLastByte",
     [] {
         return Text{With(LinesOf100(), LinesOf100InAWindow + Chunk - 1, Nul),
                     {LinesOf100InAWindow + Chunk}};
     }},
    {"NulAtTheByteAfterAWindow",
     [] {
         // This NUL is outside the window's counts and is seen only as the byte after it. The
         // chunk then keeps all 16384 bytes instead of being cut at 16300.
         return Text{With(LinesOf100(), Chunk, Nul), {Chunk, Chunk + 1}};
     }},
    {"NulAtTheByteAfterTheSecondWindow",
     [] {
         return Text{With(LinesOf100(), LinesOf100InAWindow + Chunk, Nul), {}};
     }},
    {"NulAtTheNextWindowsFirstByteAfterCrLfPastAWindow",
     [] {
         return Text{Letters(Chunk - 1) + "\r\n" + std::string(Nul) + Lines(10, 10, "\n"),
                     {Chunk + 1, Chunk + 2}};
     }},
    {"NulAtTheNextWindowsFirstByteAfterALongLine",
     [] {
         return Text{Letters(Chunk + 500) + "\n" + std::string(Nul) + Lines(10, 10, "\n"),
                     {Chunk + 501, Chunk + 502}};
     }},
    {"LineOfChunkBytesWithItsBreak",
     [] {
         return Text{Lines(3, Chunk - 1, "\n") + "z", {Chunk, 2 * Chunk}};
     }},
    {"LineOfChunkBytesBeforeItsBreak",
     [] {
         // One byte more than a window with the break, so the line is a long one, with its break
         // of 1 byte recorded; with Chunk - 1 letters it would be a chunk of whole lines.
         return Text{Lines(2, Chunk, "\n") + "z", {Chunk, Chunk + 1}};
     }},
    {"LineOfChunkBytesBeforeItsCrLf",
     [] {
         return Text{Lines(2, Chunk, "\r\n") + "z", {Chunk + 1, Chunk + 2}};
     }},
    {"LineOfChunkBytesPlusOne",
     [] {
         return Text{Lines(2, Chunk + 1, "\n") + LinesOf100(), {}};
     }},
    {"LineOfChunkBytesPlusOneEndsTheText",
     [] {
         // No break within the window and a letter after it make this a long line too, one that
         // ends with the bytes: its break is 0 and it counts as one line.
         return Text{Letters(Chunk + 1), {Chunk}};
     }},
    {"LongLineWithoutABreakEndsTheText",
     [] {
         // The second window starts at 3 and ends at 16387, so the read up to Chunk + 3 still
         // waits and the next byte shows the line to be long.
         return Text{"ab\n" + Letters(2 * Chunk + 7), {Chunk, Chunk + 3, Chunk + 4}};
     }},
    {"LongLineEndingWithCrAtTheEndOfARead",
     [] {
         return Text{Letters(Chunk + 50) + "\r" + Lines(100, 30, "\n"), {Chunk + 51}};
     }},
    {"LongLineEndingWithCrEndsTheText",
     [] {
         return Text{Letters(Chunk + 50) + "\r", {Chunk + 51}};
     }},
    {"LongLineEndingWithCrBeforeANul",
     [] {
         // The CR alone is the break; the LF lies past the text's end.
         return Text{Letters(Chunk + 50) + "\r" + std::string(Nul) + "\n", {Chunk + 51}};
     }},
    {"LongLineEndingAtANulBeforeItsBreak",
     [] {
         // The NUL comes before the CR LF, so the line ends without a break.
         return Text{Letters(Chunk + 500) + std::string(Nul) + "\r\n", {Chunk + 500}};
     }},
    {"LongLinesOfEachBreak",
     [] {
         return Text{Letters(Chunk + 10) + "\r" + Letters(Chunk + 20) + "\n" + Letters(Chunk + 30) +
                         "\r\n" + Letters(Chunk + 40),
                     {Chunk + 11, 2 * Chunk + 31, 3 * Chunk + 61, 3 * Chunk + 62}};
     }},
    {"SeparatorsInALongLine",
     [] {
         // Separators do not end a long line's chunk, they add to its counts: with them on, 4
         // separators and the LF make 5 lines and 5 break units, with them off 1 and 1. The one at
         // Chunk - 1 crosses the window's end.
         std::string line = Letters(2 * Chunk);
         for (const std::size_t at : {std::size_t{0}, std::size_t{100}, Chunk - 1, Chunk + 5})
             line = With(line, at, Separator);
         return Text{line + "\n" + LinesOf100(), {Chunk, Chunk + 1}};
     }},
    {"SeparatorAcrossTheWindowsEnd",
     [] {
         return Text{With(LinesOf100(), Chunk - 1, Separator), {}};
     }},
    {"SeparatorEndsTheWindow",
     [] {
         // Whole inside the window but after the cut at 16300, so it must be taken away from the
         // first chunk's counts and counted in the second's.
         return Text{With(LinesOf100(), Chunk - 3, Separator), {}};
     }},
    {"SeparatorStartsTheLineTheWindowCuts",
     [] {
         return Text{With(LinesOf100(), LinesOf100InAWindow, Separator), {}};
     }},
    {"HighByteStartsTheLineTheWindowCuts",
     [] {
         // The byte belongs to the second chunk, so the first must still be known as ASCII.
         return Text{With(LinesOf100(), LinesOf100InAWindow, "\x80"), {}};
     }},
    {"HighByteAtTheWindowsLastByte",
     [] {
         return Text{With(LinesOf100(), Chunk - 1, "\xC3"), {}};
     }},
    {"HighByteOnlyPastTheWindow",
     [] {
         return Text{With(LinesOf100(), Chunk, "\xC3"), {}};
     }},
    {"ShortLinesOfEachBreak",
     [] {
         return Text{ShortLinesOfEachBreak(), {}};
     }},
    {"BreaksOnly",
     [] {
         return Text{BreaksOnly(), {}};
     }},
};

class MemoLineIndexEdges : public testing::TestWithParam<Edge> {};

TEST_P(MemoLineIndexEdges, ChunksAsTheRuleCuts) {
    // The temporary text lives until the call returns, which is long enough for the view passed;
    // the next test keeps a named one for its several calls.
    ExpectAsTheRuleInOneCall(GetParam().text().bytes, GetParam().name);
}

TEST_P(MemoLineIndexEdges, SameChunksReadInBlocks) {
    const Text text = GetParam().text();
    ExpectAsTheRuleInBlocks(text.bytes, GetParam().name);
    for (const Counter& counter : Counters)
        ExpectAsTheRule(text.bytes, text.reads, counter.count,
                        std::string(GetParam().name) + ", read up to " +
                            testing::PrintToString(text.reads) + ", " + counter.name);
}

// The names become part of the test names, so each in Edges must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Texts, MemoLineIndexEdges, testing::ValuesIn(Edges),
                         [](const testing::TestParamInfo<Edge>& edge) { return edge.param.name; });

// --- The fuzzers' inputs

struct File {
    std::string path;
    std::string bytes;
};

std::vector<File> CorpusFiles() {
    std::vector<std::filesystem::path> paths;
    // Only files directly inside the corpus's subdirectories are taken, none beside or below them.
    for (const auto& harness : std::filesystem::directory_iterator(CODECOUNT_FUZZ_CORPUS))
        if (harness.is_directory())
            for (const auto& file : std::filesystem::directory_iterator(harness.path()))
                if (file.is_regular_file())
                    paths.push_back(file.path());
    // Directory order is unspecified; sorting keeps the joined text and the order of failures the
    // same from run to run.
    std::sort(paths.begin(), paths.end());
    std::vector<File> files;
    for (const std::filesystem::path& path : paths) {
        // Binary, so that no platform translates the line breaks being tested.
        std::ifstream in(path, std::ios::binary);
        files.push_back({path.string(),
                         {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    return files;
}

TEST(MemoLineIndexCorpus, ChunksAsTheRuleCutsEachFile) {
    const std::vector<File> files = CorpusFiles();
    // Keeps the test from passing with next to nothing compared when the corpus is missing its
    // files.
    ASSERT_GT(files.size(), 10U) << "no fuzzing corpus in " << CODECOUNT_FUZZ_CORPUS;
    for (const File& file : files) {
        ExpectAsTheRuleInOneCall(file.bytes, file.path);
        for (const Counter& counter : Counters)
            for (const std::size_t block : {1, 7, 4096})
                ExpectAsTheRule(file.bytes, InBlocksOf(block, file.bytes.size()), counter.count,
                                file.path + ", read in blocks of " + std::to_string(block) + ", " +
                                    counter.name);
    }
}

// All of them one after another, without their NULs: a text of many chunks.
TEST(MemoLineIndexCorpus, ChunksAsTheRuleCutsTheFilesJoined) {
    // The first NUL ends a text, so one left in would hide all the files after it.
    std::string joined;
    for (const File& file : CorpusFiles())
        std::copy_if(file.bytes.begin(), file.bytes.end(), std::back_inserter(joined),
                     [](char byte) { return byte != '\0'; });
    // More than 163840 bytes, so that the text really spans many windows.
    ASSERT_GT(joined.size(), 10 * Chunk);
    ExpectAsTheRuleInOneCall(joined, "the files joined");
    ExpectAsTheRuleInBlocks(joined, "the files joined");
}

} // namespace
