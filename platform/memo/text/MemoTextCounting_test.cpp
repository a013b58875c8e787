// A file's text counts the UTF-16 units of a chunk that is not ASCII only when a position in it
// or past it is asked for. Each question is asked of a text just opened, and its answer held
// against the plain decode of the whole file and against a text of the same bytes counted whole
// first; a decoder that notes what it is asked to count shows which chunks were counted.
#include "MemoLineIndex.h"
#include "MemoText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A double-byte code page of its own: a byte below 0x80 is itself; one from 0x80 is a
// character with the byte after it, but for a CR or LF, which stays a break (U+FFFD alone).
// It notes every stretch it is asked to count, and says as asked whether its bytes below 0x80
// are a unit each.
class CountingDecoder final : public MemoDecoder {
public:
    explicit CountingDecoder(bool asciiUnitEach) : asciiUnitEach_(asciiUnitEach) {}

    template <typename Unit> static void Each(std::string_view bytes, Unit&& unit) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80) {
                unit(static_cast<char16_t>(b));
            } else if (i + 1 < bytes.size() && bytes[i + 1] != '\r' && bytes[i + 1] != '\n') {
                const auto t = static_cast<unsigned char>(bytes[++i]);
                unit(static_cast<char16_t>(0xAC00 + ((b - 0x80) * 0x100 + t) % 11172));
            } else {
                unit(u'\uFFFD');
            }
        }
    }
    std::size_t Units(std::string_view bytes) const override {
        asked_.push_back(bytes);
        std::size_t units = 0;
        Each(bytes, [&units](char16_t) { ++units; });
        return units;
    }
    std::size_t Decode(std::string_view bytes, char16_t* out) const noexcept override {
        std::size_t units = 0;
        Each(bytes, [&](char16_t unit) { out[units++] = unit; });
        return units;
    }
    std::string_view ParagraphSeparator() const override { return {}; }
    bool AsciiUnitEach() const noexcept override { return asciiUnitEach_; }

    const std::vector<std::string_view>& Asked() const noexcept { return asked_; }
    std::size_t BytesAsked() const {
        std::size_t bytes = 0;
        for (const std::string_view stretch : asked_)
            bytes += stretch.size();
        return bytes;
    }

private:
    bool asciiUnitEach_;
    mutable std::vector<std::string_view> asked_;
};

// The text as a plain string, with where each line starts.
struct Plain {
    explicit Plain(std::u16string whole) : text(std::move(whole)) {
        starts.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == u'\n')
                starts.push_back(static_cast<std::int64_t>(i) + 1);
    }
    int Lines() const { return static_cast<int>(starts.size()); }
    std::int64_t Size() const { return static_cast<std::int64_t>(text.size()); }
    std::int64_t End(int line) const { // of its text, before its break
        return line + 1 < Lines() ? starts[static_cast<std::size_t>(line) + 1] - 1 : Size();
    }
    std::u16string_view Line(int line) const {
        const std::int64_t start = starts[static_cast<std::size_t>(line)];
        return std::u16string_view(text).substr(static_cast<std::size_t>(start),
                                                static_cast<std::size_t>(End(line) - start));
    }
    int LineAt(std::int64_t position) const {
        position = std::clamp<std::int64_t>(position, 0, Size());
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), position) -
                                starts.begin() - 1);
    }
    std::u16string text;
    std::vector<std::int64_t> starts;
};

std::u16string Decoded(std::string_view bytes) {
    std::u16string units;
    CountingDecoder::Each(bytes, [&units](char16_t unit) { units.push_back(unit); });
    std::u16string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == u'\r') {
            text.push_back(u'\n');
            if (i + 1 < units.size() && units[i + 1] == u'\n')
                ++i;
        } else {
            text.push_back(units[i]);
        }
    }
    return text;
}

// Where a chunk's bytes lie, the line it starts with and the position of that line.
struct ChunkSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    int firstLine = 0;
    std::int64_t start = 0;
};

// A file's bytes, their plain text and the chunks the text keeps them in.
struct File {
    std::string bytes;
    std::vector<std::size_t> lineBytes; // where each line starts
    Plain plain{u""};
    std::vector<ChunkSpan> chunks;
    int longLine = -1; // a line longer than a chunk, alone in its own
};

// A file's bytes kept as the memo keeps them, counted by a decoder of their own.
struct Opened {
    std::shared_ptr<MemoBlock> block;
    std::shared_ptr<CountingDecoder> decoder;
    MemoText text;
};

Opened Open(const File& file, bool asciiUnitEach = true) {
    Opened opened;
    opened.block = std::make_shared<MemoBlock>(std::max<std::size_t>(file.bytes.size(), 1));
    std::memcpy(opened.block->Data(), file.bytes.data(), file.bytes.size());
    opened.decoder = std::make_shared<CountingDecoder>(asciiUnitEach);
    opened.text = MemoText::FromBytes(opened.block, file.bytes.size(), opened.decoder);
    return opened;
}

// The chunks the text holds its bytes in, as the index finds them on the bytes.
void FindChunks(File& file) {
    MemoLineIndex index(false);
    index.Finish(file.bytes);
    for (const MemoLineIndex::Chunk& found : index.Chunks()) {
        ChunkSpan chunk;
        chunk.begin = found.start;
        chunk.end = found.end;
        file.chunks.push_back(chunk);
    }
    for (ChunkSpan& chunk : file.chunks) {
        chunk.firstLine = static_cast<int>(
            std::lower_bound(file.lineBytes.begin(), file.lineBytes.end(), chunk.begin) -
            file.lineBytes.begin());
        chunk.start = file.plain.starts[static_cast<std::size_t>(chunk.firstLine)];
    }
}

// Lines of letters and double-byte characters, their breaks LF, CR LF or CR; `pairs` of them
// in line `i`, and at line `longAt` one line longer than a chunk.
template <typename Pairs> File MakeFile(int lines, Pairs&& pairs, int longAt, bool finalBreak) {
    File file;
    file.longLine = longAt;
    for (int i = 0; i < lines; ++i) {
        file.lineBytes.push_back(file.bytes.size());
        const int letters = (i * 3) % 11;
        for (int j = 0; j < letters; ++j)
            file.bytes.push_back(static_cast<char>('a' + (i + j) % 26));
        const int count = i == longAt ? 12000 : pairs(i);
        for (int j = 0; j < count; ++j) {
            file.bytes.push_back(static_cast<char>(0x81 + (i + j) % 0x70));
            file.bytes.push_back(static_cast<char>(0x41 + (i * 7 + j) % 0x3E));
        }
        if (i + 1 == lines && !finalBreak)
            break;
        file.bytes += i % 17 == 16 ? "\r\n" : i % 29 == 28 ? "\r" : "\n";
    }
    if (finalBreak)
        file.lineBytes.push_back(file.bytes.size());
    file.plain = Plain(Decoded(file.bytes));
    FindChunks(file);
    return file;
}

constexpr int NoLongLine = -1;

// About a hundred chunks, each of them not ASCII, one of them a line of its own; the text ends
// with a break, so its last line is empty.
const File& Many() {
    static const File file = MakeFile(
        130000, [](int i) { return 1 + (i * 5) % 6; }, 50000, true);
    return file;
}
// A few chunks to put in, the last line not ended.
const File& Incoming() {
    static const File file = MakeFile(
        12000, [](int i) { return (i * 7) % 5; }, NoLongLine, false);
    return file;
}
const File& AsciiOnly() {
    static const File file = MakeFile(
        20000, [](int) { return 0; }, NoLongLine, false);
    return file;
}
// Chunks of ASCII lines between chunks of double-byte ones.
const File& Mixed() {
    static const File file = MakeFile(
        30000, [](int i) { return (i / 4000) % 2 == 1 ? 2 : 0; }, NoLongLine, false);
    return file;
}

// The chunks a decoder was asked to count, by their index in the file, in order; a stretch
// that is no chunk is -1.
std::vector<int> CountedChunks(const Opened& opened, const File& file) {
    std::vector<int> counted;
    for (const std::string_view asked : opened.decoder->Asked()) {
        const auto begin = static_cast<std::size_t>(asked.data() - opened.block->Data());
        const auto found =
            std::find_if(file.chunks.begin(), file.chunks.end(), [&](const ChunkSpan& chunk) {
                return chunk.begin == begin && chunk.end == begin + asked.size();
            });
        counted.push_back(
            found == file.chunks.end() ? -1 : static_cast<int>(found - file.chunks.begin()));
    }
    std::sort(counted.begin(), counted.end());
    return counted;
}
std::vector<int> FirstChunks(std::size_t count) {
    std::vector<int> chunks(count);
    for (std::size_t i = 0; i < count; ++i)
        chunks[i] = static_cast<int>(i);
    return chunks;
}

std::size_t FirstDifference(std::u16string_view a, std::u16string_view b) {
    const auto [at, other] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at == a.end() && other == b.end() ? std::u16string_view::npos
                                             : static_cast<std::size_t>(at - a.begin());
}
constexpr std::size_t Same = std::u16string_view::npos;

// Every question the text answers, asked of it and of the plain text: lines here and there,
// far ones first, then the whole.
void ExpectSame(const MemoText& text, const Plain& plain, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(text.LineCount(), plain.Lines());
    const int lines = plain.Lines();
    for (const int line : {lines / 2, 1, lines * 3 / 4, lines / 4 + 3, lines - 1, 0, lines - 2}) {
        if (line < 0 || line >= lines)
            continue;
        EXPECT_EQ(text.LineStart(line), plain.starts[static_cast<std::size_t>(line)])
            << "line " << line;
        const std::int64_t inside =
            (plain.starts[static_cast<std::size_t>(line)] + plain.End(line) + 1) / 2;
        EXPECT_EQ(text.Clamp(inside), inside) << "line " << line;
        EXPECT_EQ(text.LineAt(inside), line) << "line " << line;
        EXPECT_EQ(FirstDifference(text.Line(line), plain.Line(line)), Same) << "line " << line;
    }
    EXPECT_EQ(text.Clamp(plain.Size() + 7), plain.Size());
    EXPECT_EQ(text.Length(), plain.Size());
    EXPECT_EQ(FirstDifference(text.Text(), plain.text), Same);
    for (int line = 0; line < lines; line += 37) {
        ASSERT_EQ(text.LineStart(line), plain.starts[static_cast<std::size_t>(line)])
            << "line " << line;
        ASSERT_EQ(text.LineAt(plain.End(line)), line) << "line " << line;
    }
}

// Where in a chunk a question is asked.
enum class Spot {
    FirstLine,  // its first line's start
    Inside,     // inside a line in its middle
    LastUnit,   // its last line's end, before its break
    AfterBreak, // after that break: the next chunk's start
    TextEnd,    // the text's end (its last line)
    PastEnd,    // further
};
struct At {
    int chunk = 0; // -1: the long line's
    Spot spot = Spot::Inside;
};

// The chunk that holds a position (the last one past the text).
std::size_t ChunkAt(const File& file, std::int64_t position) {
    const auto found =
        std::upper_bound(file.chunks.begin(), file.chunks.end(), position,
                         [](std::int64_t p, const ChunkSpan& chunk) { return p < chunk.start; });
    return static_cast<std::size_t>(found - file.chunks.begin()) - 1;
}

// The line of a spot in a chunk.
int LineOf(const File& file, At at) {
    const auto& chunks = file.chunks;
    const std::size_t c =
        at.chunk < 0 ? ChunkAt(file, file.plain.starts[static_cast<std::size_t>(file.longLine)])
                     : static_cast<std::size_t>(at.chunk);
    const int next = c + 1 < chunks.size() ? chunks[c + 1].firstLine : file.plain.Lines();
    switch (at.spot) {
    case Spot::FirstLine:
        return chunks[c].firstLine;
    case Spot::Inside:
        return (chunks[c].firstLine + next) / 2;
    case Spot::LastUnit:
        return next - 1;
    case Spot::AfterBreak:
        return next;
    case Spot::TextEnd:
    case Spot::PastEnd:
        break;
    }
    return file.plain.Lines() - 1;
}
std::int64_t PositionOf(const File& file, At at) {
    const Plain& plain = file.plain;
    const int line = LineOf(file, at);
    switch (at.spot) {
    case Spot::FirstLine:
    case Spot::AfterBreak:
        return plain.starts[static_cast<std::size_t>(line)];
    case Spot::Inside:
        return plain.starts[static_cast<std::size_t>(line)] + 1;
    case Spot::LastUnit:
        return plain.End(line);
    case Spot::TextEnd:
        return plain.Size();
    case Spot::PastEnd:
        break;
    }
    return plain.Size() + 1000;
}
TEST(MemoTextCounting, OpeningCountsNoChunkAndAFarLineOnlyItsOwn) {
    const File& file = Many();
    ASSERT_GT(file.chunks.size(), 96U);
    Opened opened = Open(file);
    EXPECT_TRUE(opened.decoder->Asked().empty());
    EXPECT_EQ(opened.text.LineCount(), file.plain.Lines());
    EXPECT_TRUE(opened.decoder->Asked().empty());

    const At far{80, Spot::Inside};
    const int line = LineOf(file, far);
    EXPECT_EQ(FirstDifference(opened.text.Line(line), file.plain.Line(line)), Same);
    EXPECT_EQ(CountedChunks(opened, file), std::vector<int>{80});
    EXPECT_EQ(opened.text.LineLength(line + 1), file.plain.Line(line + 1).size());
    EXPECT_EQ(CountedChunks(opened, file), std::vector<int>{80});
    // The line alone in its chunk is counted for its length, not decoded.
    const int longLine = file.longLine;
    const auto longChunk = static_cast<int>(ChunkAt(file, file.plain.starts[longLine]));
    ASSERT_EQ(file.chunks[static_cast<std::size_t>(longChunk)].firstLine, longLine);
    EXPECT_EQ(opened.text.LineLength(longLine), file.plain.Line(longLine).size());
    EXPECT_EQ(CountedChunks(opened, file), (std::vector<int>{longChunk, 80}));
    ExpectSame(opened.text, file.plain, "then every question");
}

// Which question is asked.
enum class Ask { LineStart, LineAt, Clamp, ChangeOf };
struct Question {
    const char* name;
    Ask ask;
    At at;
};

void PrintTo(const Question& row, std::ostream* out) {
    *out << row.name;
}

class CountedAsFarAsAsked : public testing::TestWithParam<Question> {};

// The answer is the whole count's, and no chunk past the one that holds the position is counted
// (nor that one, for the start of its first line): many chunks at once, where the text's totals
// are made again, or a few, where each is told.
TEST_P(CountedAsFarAsAsked, AndAnswersAsTheWholeCount) {
    const Question& question = GetParam();
    const File& file = Many();
    const Plain& plain = file.plain;
    Opened fresh = Open(file);
    Opened whole = Open(file);
    ASSERT_EQ(whole.text.Length(), plain.Size());
    std::size_t counted = 0;
    if (question.ask == Ask::LineStart) {
        const int line = LineOf(file, question.at);
        const std::int64_t start = plain.starts[static_cast<std::size_t>(line)];
        EXPECT_EQ(fresh.text.LineStart(line), start);
        EXPECT_EQ(whole.text.LineStart(line), start);
        const std::size_t chunk = ChunkAt(file, start);
        counted = file.chunks[chunk].firstLine == line ? chunk : chunk + 1;
    } else {
        const std::int64_t position = PositionOf(file, question.at);
        const std::int64_t clamped = std::min(position, plain.Size());
        switch (question.ask) {
        case Ask::LineAt:
            EXPECT_EQ(fresh.text.LineAt(position), plain.LineAt(position));
            EXPECT_EQ(whole.text.LineAt(position), plain.LineAt(position));
            break;
        case Ask::Clamp:
            EXPECT_EQ(fresh.text.Clamp(position), clamped);
            EXPECT_EQ(whole.text.Clamp(position), clamped);
            break;
        case Ask::ChangeOf: {
            // Two lines typed over the break after the position.
            const MemoText::Change change{
                plain.LineAt(position), plain.LineAt(clamped + 1) - plain.LineAt(position) + 1, 2};
            EXPECT_EQ(fresh.text.ChangeOf(position, 1, u"a\nb"), change);
            EXPECT_EQ(whole.text.ChangeOf(position, 1, u"a\nb"), change);
            break;
        }
        case Ask::LineStart:
            break;
        }
        const std::int64_t through = question.ask == Ask::ChangeOf ? clamped + 1 : clamped;
        counted = std::min(ChunkAt(file, through) + 1, file.chunks.size());
    }
    EXPECT_EQ(CountedChunks(fresh, file), FirstChunks(counted));
    ExpectSame(fresh.text, plain, "then every question");
}

const Question Questions[] = {
    {"LineStartOfTheFirstLine", Ask::LineStart, {0, Spot::FirstLine}},
    {"LineStartInTheFirstChunk", Ask::LineStart, {0, Spot::Inside}},
    {"LineStartOfAFarChunksFirstLine", Ask::LineStart, {70, Spot::FirstLine}},
    {"LineStartInAFarChunk", Ask::LineStart, {70, Spot::Inside}},
    {"LineStartOfAFarChunksLastLine", Ask::LineStart, {70, Spot::LastUnit}},
    {"LineStartInANearChunk", Ask::LineStart, {20, Spot::Inside}},
    {"LineStartOfTheEmptyLastLine", Ask::LineStart, {0, Spot::TextEnd}},
    {"LineAtTheFirstChunksStart", Ask::LineAt, {0, Spot::FirstLine}},
    {"LineAtInsideAFarChunk", Ask::LineAt, {70, Spot::Inside}},
    {"LineAtAFarChunksLastUnit", Ask::LineAt, {70, Spot::LastUnit}},
    {"LineAtAfterAFarChunksLastBreak", Ask::LineAt, {70, Spot::AfterBreak}},
    {"LineAtTheTextsEnd", Ask::LineAt, {0, Spot::TextEnd}},
    {"LineAtPastTheEnd", Ask::LineAt, {0, Spot::PastEnd}},
    {"ClampInTheFirstChunk", Ask::Clamp, {0, Spot::Inside}},
    {"ClampAtTheSecondChunksStart", Ask::Clamp, {0, Spot::AfterBreak}},
    {"ClampInsideANearChunk", Ask::Clamp, {30, Spot::Inside}},
    {"ClampAtTheLastUnitOf64Chunks", Ask::Clamp, {63, Spot::LastUnit}},
    {"ClampAtTheLastUnitOf65Chunks", Ask::Clamp, {64, Spot::LastUnit}},
    {"ClampInsideAFarChunk", Ask::Clamp, {70, Spot::Inside}},
    {"ClampAtAFarChunksLastUnit", Ask::Clamp, {70, Spot::LastUnit}},
    {"ClampAfterAFarChunksLastBreak", Ask::Clamp, {70, Spot::AfterBreak}},
    {"ClampInTheLineAloneInItsChunk", Ask::Clamp, {-1, Spot::Inside}},
    {"ClampAtTheTextsEnd", Ask::Clamp, {0, Spot::TextEnd}},
    {"ClampPastTheEnd", Ask::Clamp, {0, Spot::PastEnd}},
    {"ChangeOfTypingOverAFarChunksLastBreak", Ask::ChangeOf, {70, Spot::LastUnit}},
    {"ChangeOfTypingPastTheEnd", Ask::ChangeOf, {0, Spot::PastEnd}},
};
INSTANTIATE_TEST_SUITE_P(MemoTextCounting, CountedAsFarAsAsked, testing::ValuesIn(Questions),
                         [](const testing::TestParamInfo<Question>& info) {
                             return std::string(info.param.name);
                         });

TEST(MemoTextCounting, LengthCountsEveryChunkOnce) {
    const File& file = Many();
    Opened opened = Open(file);
    EXPECT_EQ(opened.text.Length(), file.plain.Size());
    EXPECT_EQ(CountedChunks(opened, file), FirstChunks(file.chunks.size()));
    EXPECT_EQ(opened.text.Length(), file.plain.Size());
    EXPECT_EQ(opened.text.Clamp(file.plain.Size() + 1), file.plain.Size());
    ExpectSame(opened.text, file.plain, "then every question");
    EXPECT_EQ(opened.decoder->BytesAsked(), file.bytes.size());
}

// What a text kept as bytes is edited with.
enum class Way { Replace, Swap, Share };
struct Edit {
    const char* name;
    Way way;
    At from;
    At to; // chunk -1: where it starts
    const char16_t* text;
};
constexpr At Here{-1, Spot::FirstLine};

void PrintTo(const Edit& row, std::ostream* out) {
    *out << row.name;
}

class EditedPastUncountedChunks : public testing::TestWithParam<Edit> {};

// The same edit of a text just opened and of one counted whole: the same change, the same text,
// lines and positions after it as the plain text's. A text of bytes put in (Swap) is just
// opened too.
TEST_P(EditedPastUncountedChunks, AsOfATextCountedWhole) {
    const Edit& edit = GetParam();
    const File& file = Many();
    const Plain& plain = file.plain;
    const std::int64_t position = PositionOf(file, edit.from);
    const std::int64_t clamped = std::min(position, plain.Size());
    const std::int64_t length = edit.to.chunk < 0 && edit.to.spot == Spot::FirstLine
                                    ? 0
                                    : std::min(PositionOf(file, edit.to), plain.Size()) - clamped;
    Opened fresh = Open(file);
    Opened whole = Open(file);
    whole.text.Length();
    if (edit.way == Way::Share) {
        const MemoText shared = fresh.text.Share(position, length);
        const MemoText sharedWhole = whole.text.Share(position, length);
        const Plain expected(
            plain.text.substr(static_cast<std::size_t>(clamped), static_cast<std::size_t>(length)));
        ExpectSame(shared, expected, "the share");
        ExpectSame(sharedWhole, expected, "the share of the text counted whole");
        ExpectSame(fresh.text, plain, "the text shared");
        return;
    }
    std::u16string inserted = edit.text ? edit.text : u"";
    Opened incoming = Open(Incoming());
    Opened incomingWhole = Open(Incoming());
    if (edit.way == Way::Swap) {
        inserted = Incoming().plain.text;
        incomingWhole.text.Length();
    }
    const int first = plain.LineAt(clamped);
    const MemoText::Change change{
        first, plain.LineAt(clamped + length) - first + 1,
        1 + static_cast<int>(std::count(inserted.begin(), inserted.end(), u'\n'))};
    EXPECT_EQ(Open(file).text.ChangeOf(position, length, inserted), change);
    if (edit.way == Way::Replace) {
        EXPECT_EQ(fresh.text.Replace(position, length, edit.text), change);
        EXPECT_EQ(whole.text.Replace(position, length, edit.text), change);
    } else {
        EXPECT_EQ(Open(file).text.ChangeOf(position, length, incoming.text), change);
        const std::u16string taken =
            plain.text.substr(static_cast<std::size_t>(clamped), static_cast<std::size_t>(length));
        MemoText::Change swapped;
        const MemoText out = fresh.text.Swap(position, length, incoming.text, swapped);
        EXPECT_EQ(swapped, change);
        ExpectSame(out, Plain(taken), "what was taken out");
        const MemoText outWhole = whole.text.Swap(position, length, incomingWhole.text, swapped);
        EXPECT_EQ(swapped, change);
        ExpectSame(outWhole, Plain(taken), "what was taken out of the text counted whole");
    }
    std::u16string edited = plain.text;
    edited.replace(static_cast<std::size_t>(clamped), static_cast<std::size_t>(length), inserted);
    const Plain after(std::move(edited));
    ExpectSame(fresh.text, after, "the text just opened, edited");
    ExpectSame(whole.text, after, "the text counted whole, edited");
}

const Edit Edits[] = {
    {"TypedInAFarLine", Way::Replace, {80, Spot::Inside}, Here, u"x"},
    {"AFarChunksLastBreakDeleted", Way::Replace, {70, Spot::LastUnit}, {70, Spot::AfterBreak}, u""},
    {"LinesTypedAtAFarChunksStart", Way::Replace, {80, Spot::FirstLine}, Here, u"one\ntwo\n"},
    {"AStretchOfManyChunksReplaced",
     Way::Replace,
     {10, Spot::Inside},
     {75, Spot::Inside},
     u"joined"},
    {"FromAFarLineToPastTheEndReplaced",
     Way::Replace,
     {90, Spot::Inside},
     {0, Spot::PastEnd},
     u"end\n"},
    {"TypedPastTheEnd", Way::Replace, {0, Spot::PastEnd}, Here, u"tail"},
    {"TypedInTheLineAloneInItsChunk", Way::Replace, {-1, Spot::Inside}, Here, u"x"},
    {"AFarStretchSwappedForBytes", Way::Swap, {40, Spot::Inside}, {45, Spot::Inside}, nullptr},
    {"BytesSwappedInAtAFarChunksStart", Way::Swap, {70, Spot::FirstLine}, Here, nullptr},
    {"BytesSwappedInAtTheEnd", Way::Swap, {0, Spot::TextEnd}, Here, nullptr},
    {"AFarStretchOfManyChunksShared", Way::Share, {60, Spot::Inside}, {90, Spot::Inside}, nullptr},
    {"AFarChunksLastBreakShared",
     Way::Share,
     {70, Spot::LastUnit},
     {70, Spot::AfterBreak},
     nullptr},
    {"SharedToPastTheEnd", Way::Share, {95, Spot::Inside}, {0, Spot::PastEnd}, nullptr},
};
INSTANTIATE_TEST_SUITE_P(MemoTextCounting, EditedPastUncountedChunks, testing::ValuesIn(Edits),
                         [](const testing::TestParamInfo<Edit>& info) {
                             return std::string(info.param.name);
                         });

// Two texts that hold the same pieces before they are counted, one counting them (whole or
// halfway), the other asking afterwards: its totals learn what the other counted, and no
// piece is counted twice.
enum class Sharing {
    Copied,        // a copy of the text
    CopyShared,    // a copy, a stretch of it shared, counted by the copy
    SwappedIn,     // a text of bytes swapped into another, counted by the one it came from
    SwappedInThen, // the same, counted by the one it went into
};
struct Shared {
    const char* name;
    Sharing sharing;
    bool whole; // counted whole, else halfway
};

void PrintTo(const Shared& row, std::ostream* out) {
    *out << row.name;
}

class SharedPieces : public testing::TestWithParam<Shared> {};

TEST_P(SharedPieces, CountedThroughOneTextAreKnownToTheOther) {
    const Shared& row = GetParam();
    const File& file = Many();
    Opened opened = Open(file);
    Opened incoming = Open(Incoming());
    MemoText kept;
    const MemoText* counting = nullptr;
    const MemoText* asking = nullptr;
    std::u16string countingPlain;
    std::u16string askingPlain;
    MemoText copy;
    switch (row.sharing) {
    case Sharing::Copied:
    case Sharing::CopyShared: {
        copy = opened.text;
        counting = &copy;
        asking = &opened.text;
        countingPlain = askingPlain = file.plain.text;
        if (row.sharing == Sharing::CopyShared) {
            const std::int64_t from = PositionOf(file, {10, Spot::Inside});
            const std::int64_t to = PositionOf(file, {40, Spot::Inside});
            kept = copy.Share(from, to - from);
            ExpectSame(kept,
                       Plain(file.plain.text.substr(static_cast<std::size_t>(from),
                                                    static_cast<std::size_t>(to - from))),
                       "the share");
        }
        break;
    }
    case Sharing::SwappedIn:
    case Sharing::SwappedInThen: {
        kept = incoming.text;
        const std::int64_t at = PositionOf(file, {3, Spot::Inside});
        MemoText::Change change;
        opened.text.Swap(at, 0, incoming.text, change);
        std::u16string into = file.plain.text;
        into.insert(static_cast<std::size_t>(at), Incoming().plain.text);
        const bool there = row.sharing == Sharing::SwappedInThen;
        counting = there ? &opened.text : &kept;
        asking = there ? &kept : &opened.text;
        countingPlain = there ? into : Incoming().plain.text;
        askingPlain = there ? Incoming().plain.text : into;
        break;
    }
    }
    if (row.whole)
        EXPECT_EQ(counting->Length(), static_cast<std::int64_t>(countingPlain.size()));
    else
        counting->Clamp(static_cast<std::int64_t>(countingPlain.size() / 2));
    ExpectSame(*asking, Plain(askingPlain), "the text that did not count");
    ExpectSame(*counting, Plain(countingPlain), "the text that counted");
    EXPECT_EQ(CountedChunks(opened, file), FirstChunks(file.chunks.size()));
    if (row.sharing == Sharing::SwappedIn || row.sharing == Sharing::SwappedInThen) {
        EXPECT_EQ(CountedChunks(incoming, Incoming()), FirstChunks(Incoming().chunks.size()));
    }
}

const Shared SharedRows[] = {
    {"ACopyCountedWhole", Sharing::Copied, true},
    {"ACopyCountedHalfway", Sharing::Copied, false},
    {"ACopyCountedWholeAfterAShare", Sharing::CopyShared, true},
    {"ACopyCountedHalfwayAfterAShare", Sharing::CopyShared, false},
    {"SwappedInCountedWholeWhereItCameFrom", Sharing::SwappedIn, true},
    {"SwappedInCountedHalfwayWhereItCameFrom", Sharing::SwappedIn, false},
    {"SwappedInCountedWholeWhereItWent", Sharing::SwappedInThen, true},
    {"SwappedInCountedHalfwayWhereItWent", Sharing::SwappedInThen, false},
};
INSTANTIATE_TEST_SUITE_P(MemoTextCounting, SharedPieces, testing::ValuesIn(SharedRows),
                         [](const testing::TestParamInfo<Shared>& info) {
                             return std::string(info.param.name);
                         });

// What was decoded is given up, what was counted is not: positions are answered as before and
// nothing is counted again.
TEST(MemoTextCounting, ForgettingWhatWasDecodedKeepsWhatWasCounted) {
    const File& file = Many();
    Opened opened = Open(file);
    const Plain& plain = file.plain;
    for (int line = 0; line < plain.Lines() / 2; line += 500)
        EXPECT_EQ(FirstDifference(opened.text.Line(line), plain.Line(line)), Same);
    const std::int64_t far = PositionOf(file, {75, Spot::Inside});
    EXPECT_EQ(opened.text.LineAt(far), plain.LineAt(far));
    const std::vector<int> counted = CountedChunks(opened, file);
    EXPECT_EQ(counted, FirstChunks(76));
    EXPECT_TRUE(opened.text.ForgetDecoded(0));
    EXPECT_EQ(opened.text.LineAt(far), plain.LineAt(far));
    EXPECT_EQ(opened.text.LineStart(plain.LineAt(far)),
              plain.starts[static_cast<std::size_t>(plain.LineAt(far))]);
    EXPECT_EQ(CountedChunks(opened, file), counted);
    ExpectSame(opened.text, plain, "then every question");
    EXPECT_EQ(CountedChunks(opened, file), FirstChunks(file.chunks.size()));
}

// A chunk of ASCII counts itself where the decoder says its bytes are a unit each, and only
// there.
struct AsciiRow {
    const char* name;
    const File& (*file)();
    bool asciiUnitEach;
};

void PrintTo(const AsciiRow& row, std::ostream* out) {
    *out << row.name;
}

class AsciiChunks : public testing::TestWithParam<AsciiRow> {};

TEST_P(AsciiChunks, CountThemselvesOnlyWhereTheDecoderSaysSo) {
    const AsciiRow& row = GetParam();
    const File& file = row.file();
    Opened opened = Open(file, row.asciiUnitEach);
    EXPECT_TRUE(opened.decoder->Asked().empty());
    ExpectSame(opened.text, file.plain, "every question");
    std::vector<int> expected;
    for (std::size_t c = 0; c < file.chunks.size(); ++c) {
        const ChunkSpan& chunk = file.chunks[c];
        const bool ascii =
            std::all_of(file.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.begin),
                        file.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.end),
                        [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
        if (!ascii || !row.asciiUnitEach)
            expected.push_back(static_cast<int>(c));
    }
    if (row.asciiUnitEach) { // the fixture has chunks of ASCII
        EXPECT_LT(expected.size(), file.chunks.size());
    }
    EXPECT_EQ(CountedChunks(opened, file), expected);
}

const AsciiRow AsciiRows[] = {
    {"AsciiOnlyAUnitEach", &AsciiOnly, true},
    {"AsciiOnlyNotAUnitEach", &AsciiOnly, false},
    {"MixedAUnitEach", &Mixed, true},
    {"MixedNotAUnitEach", &Mixed, false},
};
INSTANTIATE_TEST_SUITE_P(MemoTextCounting, AsciiChunks, testing::ValuesIn(AsciiRows),
                         [](const testing::TestParamInfo<AsciiRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
