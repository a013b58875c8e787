// The counts of a vector at a time against those of a byte at a time, on the same bytes: the
// fuzzers' inputs, and the places where lanes go wrong (a vector's ends, the tail after the
// last whole vector, the sums of the lanes' byte counters).
#include "MemoByteScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

void PrintTo(const MemoByteCounts& counts, std::ostream* out) {
    *out << "{LF " << counts.lineFeeds << ", CR " << counts.returns << ", CR LF " << counts.pairs
         << ", separators " << counts.separators << ", from 0x80 " << counts.high << ", NUL "
         << counts.nuls << "}";
}

namespace {

void ExpectLanesAsScalar(std::string_view bytes, const std::string& what) {
    for (const bool separators : {false, true})
        EXPECT_EQ(MemoByteScan::Lanes(bytes, separators), MemoByteScan::Scalar(bytes, separators))
            << what << " (" << bytes.size() << " bytes, separators " << (separators ? "on" : "off")
            << ")";
}

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& harness : std::filesystem::directory_iterator(CODECOUNT_FUZZ_CORPUS))
        if (harness.is_directory())
            for (const auto& file : std::filesystem::directory_iterator(harness.path()))
                if (file.is_regular_file())
                    files.push_back(file.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each from each start, which moves every byte to each lane of a vector of up to 32.
TEST(MemoByteScanCorpus, LanesCountAsScalarFromEachStart) {
    const std::vector<std::filesystem::path> files = CorpusFiles();
    ASSERT_GT(files.size(), 10U) << "no fuzzing corpus in " << CODECOUNT_FUZZ_CORPUS;
    for (const std::filesystem::path& path : files) {
        const std::string bytes = Contents(path);
        for (std::size_t start = 0; start <= 33 && start <= bytes.size(); ++start)
            ExpectLanesAsScalar(std::string_view(bytes).substr(start),
                                path.string() + " from " + std::to_string(start));
    }
}

// --- Edges

struct Input {
    std::string what;
    std::string bytes;
};

struct Edge {
    const char* name;
    std::vector<Input> (*inputs)();
};

void PrintTo(const Edge& edge, std::ostream* out) {
    *out << edge.name;
}

// Three vectors of 32 (six of 16) and the bytes the lanes leave to the tail: `bytes` put at each
// byte in turn, over `background`; where they run past the end, only their head is there.
constexpr std::size_t Span = 100;

std::vector<Input> AtEachByte(std::string_view bytes, char background = 'a') {
    std::vector<Input> inputs;
    for (std::size_t at = 0; at < Span; ++at) {
        std::string text(Span, background);
        text.replace(at, std::min(bytes.size(), Span - at), bytes.substr(0, Span - at));
        inputs.push_back({"at byte " + std::to_string(at), text});
    }
    return inputs;
}

std::vector<Input> EachAtEachByte(std::initializer_list<std::string_view> each) {
    std::vector<Input> inputs;
    for (const std::string_view bytes : each)
        for (Input& input : AtEachByte(bytes))
            inputs.push_back({testing::PrintToString(std::string(bytes)) + " " + input.what,
                              std::move(input.bytes)});
    return inputs;
}

// Every lane of a vector of a width holds the same byte for `steps` vectors; its counter of a
// byte overflows at 256.
std::vector<Input> SameInEachLaneFor(std::initializer_list<std::size_t> steps) {
    std::vector<Input> inputs;
    for (const std::string_view kind :
         {std::string_view("\n"), std::string_view("\r"), std::string_view("\r\n"),
          std::string_view("\x80"), std::string_view("\xFF"), std::string_view("\0", 1)})
        for (const std::size_t width : {16, 32})
            for (const std::size_t step : steps) {
                // The lanes stop two bytes before the end, which they read past each vector.
                const std::size_t size = step * width + 2;
                std::string text;
                while (text.size() < size)
                    text += kind;
                text.resize(size);
                inputs.push_back({testing::PrintToString(std::string(kind)) + " for " +
                                      std::to_string(step) + " vectors of " + std::to_string(width),
                                  text});
            }
    return inputs;
}

std::vector<Input> EachSizeUpTo70() {
    // Every byte that counts, beside each other in turn.
    static constexpr std::string_view Mixed("\r\n\xE2\x80\xA9\0\x80\r\r\n\n\xE2\xE2\x80\xA9"
                                            "a\xFF\n\r",
                                            19);
    std::vector<Input> inputs;
    for (std::size_t size = 0; size <= 70; ++size) {
        std::string mixed;
        for (std::size_t at = 0; at < size; ++at)
            mixed += Mixed[(at * 7 + size) % Mixed.size()];
        inputs.push_back({"mixed, " + std::to_string(size) + " bytes", mixed});
        for (const std::string_view kind :
             {std::string_view("\n"), std::string_view("\r"), std::string_view("\r\n"),
              std::string_view("\xE2\x80\xA9"), std::string_view("\0", 1),
              std::string_view("\x80")}) {
            const std::string name = testing::PrintToString(std::string(kind));
            const std::size_t head = std::min(kind.size(), size);
            inputs.push_back({name + " first of " + std::to_string(size) + " bytes",
                              std::string(kind.substr(0, head)) + std::string(size - head, 'a')});
            inputs.push_back(
                {name + " last of " + std::to_string(size) + " bytes",
                 std::string(size - head, 'a') + std::string(kind.substr(kind.size() - head))});
        }
    }
    return inputs;
}

const Edge Edges[] = {
    {"LineFeedAtEachByte", [] { return AtEachByte("\n"); }},
    {"ReturnAtEachByte", [] { return AtEachByte("\r"); }},
    // The pair whose LF is the next vector's first byte among them.
    {"PairAtEachByte", [] { return AtEachByte("\r\n"); }},
    {"LineFeedAtEachByteAmongReturns", [] { return AtEachByte("\n", '\r'); }},
    {"ReturnAtEachByteAmongLineFeeds", [] { return AtEachByte("\r", '\n'); }},
    // The separators across a vector's end among them.
    {"SeparatorAtEachByte", [] { return AtEachByte("\xE2\x80\xA9"); }},
    {"SeparatorsHeadOrTailAtEachByte",
     [] {
         return EachAtEachByte(
             {"\xE2\x80", "\x80\xA9", "\xE2\xA9", "\xE2\x80\xAA", "\xE3\x80\xA9"});
     }},
    // In the last lane of each vector among them.
    {"NulAtEachByte", [] { return AtEachByte(std::string_view("\0", 1)); }},
    {"HighByteAtEachByte",
     [] {
         return EachAtEachByte({"\x80", "\xFF", "\x7F", "\xC2\x85"});
     }},
    {"SameInEachLaneAroundASum",
     [] {
         return SameInEachLaneFor({254, 255, 256, 257});
     }},
    {"SameInEachLaneAroundTwoSums",
     [] {
         return SameInEachLaneFor({510, 511, 512, 513});
     }},
    {"EachSizeUpTo70", EachSizeUpTo70},
};

class MemoByteScanEdges : public testing::TestWithParam<Edge> {};

TEST_P(MemoByteScanEdges, LanesCountAsScalar) {
    for (const Input& input : GetParam().inputs())
        ExpectLanesAsScalar(input.bytes, input.what);
}

INSTANTIATE_TEST_SUITE_P(Edges, MemoByteScanEdges, testing::ValuesIn(Edges),
                         [](const testing::TestParamInfo<Edge>& edge) { return edge.param.name; });

// --- What the counts are

struct Fixture {
    const char* name;
    std::string_view bytes;
    bool separators;
    MemoByteCounts counts;
};

void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.name;
}

const Fixture Fixtures[] = {
    {"EachBreak", "a\r\nb\rc\n\n\r", false, {3, 3, 1, 0, 0, 0}},
    {"PairCutByTheEnd", "ab\r", false, {0, 1, 0, 0, 0, 0}},
    {"SeparatorsAsked", "x\xE2\x80\xA9y\xE2\x80", true, {0, 0, 0, 1, 5, 0}},
    {"SeparatorsNotAsked", "x\xE2\x80\xA9y", false, {0, 0, 0, 0, 3, 0}},
    {"Nuls", std::string_view("\0a\0\0", 4), false, {0, 0, 0, 0, 0, 3}},
    {"Empty", "", true, {}},
};

class MemoByteScanCounts : public testing::TestWithParam<Fixture> {};

TEST_P(MemoByteScanCounts, AreWhatTheBytesHold) {
    const Fixture& fixture = GetParam();
    EXPECT_EQ(MemoByteScan::Scalar(fixture.bytes, fixture.separators), fixture.counts);
    EXPECT_EQ(MemoByteScan::Lanes(fixture.bytes, fixture.separators), fixture.counts);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MemoByteScanCounts, testing::ValuesIn(Fixtures),
                         [](const testing::TestParamInfo<Fixture>& fixture) {
                             return fixture.param.name;
                         });

} // namespace
