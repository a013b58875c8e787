// A file's text kept as bytes, where its bytes are cut. Each place where the memo or its decoders
// cut a file's bytes (a chunk of bytes, a long line's decoded part, where iconv hands back to
// the table, the decoders' scratch) gets in turn the bytes that must not come apart there: CR
// LF, a character's lead byte and its trail, a UTF-8 form, the paragraph separator, a NUL;
// each at the cut and a byte to either side, compared in lines and text with iconv's decode of
// the same bytes whole. Then files of short lines in each code page's own characters, with
// such bytes put across every chunk's end.
#include "Charset.h"
#include "CodePage.h"
#include "CodePageDecoder.h"
#include "MemoTextFromFile.h"
#include "TestDrive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Where the bytes are cut, as the memo and its decoders are built: these stand for their
// sizes, which are their own.
constexpr std::size_t ChunkOfBytes = 16 << 10;            // whole lines up to this many bytes
constexpr std::size_t DecodedPart = std::size_t{2} << 20; // a long line's bytes at a time
constexpr std::size_t IconvLeast = 4096;      // iconv's bytes, at least, from one the table lacks
constexpr std::size_t DecoderScratch = 4096;  // units: the memo decoder's scratch
constexpr std::size_t FileScratch = 32 << 10; // units: a small file's decoder's scratch
// A file this big is kept as its bytes (the code page's table pays for itself from there).
constexpr std::size_t KeptAsBytesFrom = CodePageDecoder::PaysFrom;

constexpr const char* TestedCodePages[] = {"949", "932", "936", "950", "1252", "65001"};

bool IsDoubleByte(const CodePage& codePage) {
    return codePage.number == 949 || codePage.number == 932 || codePage.number == 936 ||
           codePage.number == 950;
}

std::string Encoded(std::u16string_view text, const CodePage& codePage) {
    return EncodeCharset(text, codePage.iconvName.c_str());
}

// What the memo must show: the bytes up to the first NUL decoded whole by iconv, lines broken
// at CR LF, CR, LF and U+2029.
struct Expected {
    std::vector<std::u16string> lines;
    std::u16string text; // the lines with '\n' between them
};

Expected WholeDecode(std::string_view bytes, const CodePage& codePage) {
    bytes = bytes.substr(0, bytes.find('\0'));
    const std::u16string decoded = DecodeCharset(bytes, codePage.iconvName.c_str());
    Expected expected;
    std::u16string line;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const char16_t unit = decoded[i];
        if (unit != u'\r' && unit != u'\n' && unit != u'\u2029') {
            line += unit;
            continue;
        }
        expected.lines.push_back(std::move(line));
        line.clear();
        if (unit == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n')
            ++i;
    }
    expected.lines.push_back(std::move(line));
    for (std::size_t l = 0; l < expected.lines.size(); ++l) {
        if (l > 0)
            expected.text += u'\n';
        expected.text += expected.lines[l];
    }
    return expected;
}

// A line's units as hex around its first difference from `other`, for a failure's message.
std::string Around(std::u16string_view line, std::u16string_view other) {
    std::size_t at = 0;
    while (at < line.size() && at < other.size() && line[at] == other[at])
        ++at;
    std::string out = "from unit " + std::to_string(at > 4 ? at - 4 : 0) + ":";
    for (std::size_t i = at > 4 ? at - 4 : 0; i < std::min(line.size(), at + 4); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(line[i]));
        out += hex;
    }
    return out + " (" + std::to_string(line.size()) + " units)";
}

// The text against the whole decode: line count, each line and where it starts, and the text
// copied out; the lines read first (each chunk decoded and kept, a long line in parts) or the
// copy first (each chunk decoded whole and not kept).
enum class Order { LinesFirst, CopyFirst };

testing::AssertionResult ReadsAs(const MemoText& text, const Expected& expected, Order order) {
    if (text.LineCount() != static_cast<int>(expected.lines.size()))
        return testing::AssertionFailure()
               << text.LineCount() << " lines, not " << expected.lines.size();
    auto copy = [&]() -> testing::AssertionResult {
        if (text.Length() != static_cast<std::int64_t>(expected.text.size()))
            return testing::AssertionFailure()
                   << "length " << text.Length() << ", not " << expected.text.size();
        const std::u16string copied = text.Text();
        if (copied != expected.text)
            return testing::AssertionFailure()
                   << "the copy differs, " << Around(copied, expected.text) << " against "
                   << Around(expected.text, copied);
        return testing::AssertionSuccess();
    };
    if (order == Order::CopyFirst)
        if (auto copied = copy(); !copied)
            return copied;
    std::int64_t start = 0;
    for (int line = 0; line < text.LineCount(); ++line) {
        const std::u16string& want = expected.lines[static_cast<std::size_t>(line)];
        const std::u16string_view got = text.Line(line);
        if (got != want)
            return testing::AssertionFailure()
                   << "line " << line << " differs, " << Around(got, want) << " against "
                   << Around(want, got);
        if (text.LineStart(line) != start)
            return testing::AssertionFailure()
                   << "line " << line << " starts at " << text.LineStart(line) << ", not " << start;
        start += static_cast<std::int64_t>(want.size()) + 1;
    }
    return order == Order::LinesFirst ? copy() : testing::AssertionSuccess();
}

// The bytes kept as the memo keeps a big file's: up to its first NUL.
MemoText KeptAsBytes(std::string_view bytes, const CodePage& codePage) {
    bytes = bytes.substr(0, bytes.find('\0'));
    auto block = std::make_shared<MemoBlock>(bytes.size());
    std::memcpy(block->Data(), bytes.data(), bytes.size());
    // The decoder made once for each code page, as its making decodes some thousands of inputs.
    static std::map<int, std::shared_ptr<const MemoDecoder>> decoders;
    auto& decoder = decoders[codePage.number];
    if (!decoder)
        decoder = MemoDecoderFor(codePage);
    EXPECT_TRUE(decoder) << codePage.number;
    return MemoText::FromBytes(std::move(block), bytes.size(), decoder);
}

// Through the file, as the program reads it.
std::optional<MemoText> ReadThroughFile(const TestDrive& drive, std::string_view bytes,
                                        const CodePage& codePage) {
    drive.Write("edge.txt", bytes);
    return ReadMemoText("C:\\edge.txt", std::int64_t{64} << 20, codePage);
}

// --- The edges

// A place where bytes are cut, and the file around it: `prefix`, then what fills up to the
// bytes put across the edge at `at`, then `suffix`.
struct Edge {
    const char* name;
    std::string prefix;
    std::size_t at;
    std::size_t lineBytes; // lines of this many bytes (CR LF among them) fill; 0: one line
    std::string suffix;
    // A file of megabytes: not read through the file too (a small file's decoder has no cut
    // there), nor copied before its lines are read (a copy decodes the line whole, as it does
    // anywhere), and its bytes put only at the edge, not a byte to either side (each of their
    // own cuts falls on the edge already).
    bool big = false;
    // A NUL here read also through a file big enough to be kept as bytes, its pages after the
    // NUL given back.
    bool nulInABigFile = false;
};

std::string LinesOf(std::size_t lineBytes, std::size_t from, std::size_t to) {
    // Lines until a line would leave fewer than two bytes before `to`, then letters to it.
    std::string bytes;
    if (lineBytes > 0)
        while (from + bytes.size() + lineBytes + 2 <= to)
            bytes += std::string(lineBytes - 2, 'l') + "\r\n";
    bytes.append(to - from - bytes.size(), 'x');
    return bytes;
}

std::vector<Edge> Edges() {
    const std::string tail = "xx\r\nthe line after\r\nlast";
    const std::string longLine = std::string(20000, 'y') + "\r\n";
    return {
        // Lines of 16 bytes from the file's start: every chunk before the edge's ends on a
        // multiple of the chunk's size.
        {"the first chunk of bytes, short lines before", "", ChunkOfBytes, 16, tail, false, true},
        {"the first chunk of bytes, in a line of the whole chunk", "", ChunkOfBytes, 0, tail,
         false},
        {"the third chunk of bytes", "", 3 * ChunkOfBytes, 16, tail, false},
        {"the chunk after a line longer than a chunk", longLine, longLine.size() + ChunkOfBytes, 16,
         tail, false},
        // A line of more than a part's bytes, decoded a part at a time where it is read.
        {"a long line's decoded part", "first\r\n", 7 + DecodedPart, 0,
         std::string(1000, 'x') + "\r\nlast", true, true},
        // A byte the table does not know ("\x81 " is invalid in every tested code page), then
        // ASCII: iconv decodes from it to just after two bytes below 0x80 in a row, at least so
        // many bytes on, and the table goes on from there.
        {"where iconv hands back to the table", "first\r\n\x81 ", 7 + IconvLeast + 1, 0, tail,
         false},
        {"the memo decoder's scratch", "", DecoderScratch, 10, tail, false},
        {"a small file's decoder's scratch", "", FileScratch, 10, tail, false},
    };
}

// --- What goes across them

// Bytes put across an edge, the first `cut` of them before it.
struct Across {
    std::string bytes;
    std::size_t cut;
};

struct Kind {
    const char* name;
    std::vector<Across> (*of)(const CodePage& codePage);
};

std::vector<Across> LineBreaks(const CodePage&) {
    return {{"\r\n", 1}, {"\r\r\n", 1}, {"\r\r\n", 2}, {"\n\r", 1}, {"\n\n", 1}};
}

std::vector<Across> LeadAndTrail(const CodePage& codePage) {
    if (!IsDoubleByte(codePage))
        return {};
    // A character whose trail byte is from 0x80, and one whose trail is below it.
    const char16_t* characters = codePage.number == 949   ? u"가갂"
                                 : codePage.number == 932 ? u"あ表"
                                 : codePage.number == 936 ? u"中丂"
                                                          : u"中一";
    std::vector<Across> across;
    for (const char16_t character : std::u16string_view(characters)) {
        const std::string bytes = Encoded(std::u16string(1, character), codePage);
        EXPECT_EQ(bytes.size(), 2u) << codePage.number;
        across.push_back({bytes, 1});
    }
    EXPECT_GE(static_cast<unsigned char>(across[0].bytes[1]), 0x80);
    EXPECT_LT(static_cast<unsigned char>(across[1].bytes[1]), 0x80);
    return across;
}

// A byte that leads a character in the double-byte code pages (and is invalid in the others)
// with no trail: a break after it.
std::vector<Across> LeadBeforeABreak(const CodePage&) {
    return {{"\x81\r\n", 1}, {"\x81\r\n", 2}, {"\x81\n", 1}, {"\x81\r", 1}};
}

std::vector<Across> Utf8Forms(const CodePage& codePage) {
    if (codePage.number != 65001)
        return {};
    std::vector<Across> across;
    for (const char* form : {"\xC3\xA9", "\xEA\xB0\x80", "\xF0\x9F\x98\x80"})
        for (std::size_t cut = 1; cut < std::strlen(form); ++cut)
            across.push_back({form, cut});
    return across;
}

// Forms that end too soon, at the edge or across it.
std::vector<Across> CutUtf8Forms(const CodePage& codePage) {
    if (codePage.number != 65001)
        return {};
    return {{"\xE2\x80"
             "a",
             2},
            {"\xF0\x9F\x98\r\n", 3},
            {"\xF0\x9F\x98\r\n", 4},
            {"\xC3\xC3\xA9", 1},
            {"\xE2\x80\xE2\x80\xA9", 2}};
}

std::vector<Across> ParagraphSeparator(const CodePage& codePage) {
    if (codePage.number != 65001)
        return {};
    const std::string separator = "\xE2\x80\xA9";
    return {{separator, 1},          {separator, 2},        {separator + "\r\n", 3},
            {separator + "\r\n", 4}, {"\r" + separator, 1}, {separator + separator, 3},
            {"\r\n" + separator, 2}};
}

std::vector<Across> Nul(const CodePage& codePage) {
    std::vector<Across> across = {
        {std::string(1, '\0'), 0}, {std::string("\r\0\n", 3), 1}, {std::string("\x81\0", 2), 1}};
    if (codePage.number == 65001)
        across.push_back({std::string("\xE2\x80\0", 3), 2});
    return across;
}

const Kind Kinds[] = {
    {"LineBreaks", LineBreaks},
    {"LeadAndTrail", LeadAndTrail},
    {"LeadBeforeABreak", LeadBeforeABreak},
    {"Utf8Forms", Utf8Forms},
    {"CutUtf8Forms", CutUtf8Forms},
    {"ParagraphSeparator", ParagraphSeparator},
    {"Nul", Nul},
};

std::string Shown(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(byte));
        out += hex;
    }
    return out;
}

class BytesAcrossAnEdge : public testing::TestWithParam<Kind> {};

TEST_P(BytesAcrossAnEdge, ReadAsTheWholeDecode) {
    const TestDrive drive;
    int cases = 0;
    for (const char* number : TestedCodePages) {
        const CodePage codePage = CodePageFromSetting(number);
        for (const Across& across : GetParam().of(codePage)) {
            for (const Edge& edge : Edges()) {
                for (const int shift : {-1, 0, 1}) {
                    if (edge.big && shift != 0)
                        continue;
                    SCOPED_TRACE(std::string("code page ") + number + ", " + edge.name + ", " +
                                 "bytes" + Shown(across.bytes) + ", cut after " +
                                 std::to_string(across.cut) +
                                 (shift == 0  ? ""
                                  : shift < 0 ? ", a byte early"
                                              : ", a byte late"));
                    const std::size_t start =
                        edge.at - across.cut + static_cast<std::size_t>(shift);
                    std::string bytes =
                        edge.prefix + LinesOf(edge.lineBytes, edge.prefix.size(), start);
                    bytes += across.bytes + edge.suffix;
                    ASSERT_EQ(bytes.substr(start, across.bytes.size()), across.bytes);
                    const Expected expected = WholeDecode(bytes, codePage);
                    EXPECT_TRUE(ReadsAs(KeptAsBytes(bytes, codePage), expected, Order::LinesFirst));
                    if (!edge.big) {
                        EXPECT_TRUE(
                            ReadsAs(KeptAsBytes(bytes, codePage), expected, Order::CopyFirst));
                    }
                    if (!edge.big) {
                        const std::optional<MemoText> read =
                            ReadThroughFile(drive, bytes, codePage);
                        ASSERT_TRUE(read);
                        EXPECT_TRUE(ReadsAs(*read, expected, Order::LinesFirst))
                            << "through the file";
                    }
                    if (edge.nulInABigFile && bytes.find('\0') != std::string::npos) {
                        // The file made big enough to be kept as its bytes after the NUL.
                        bytes.resize(std::max(bytes.size(), KeptAsBytesFrom + 1), 'z');
                        const std::optional<MemoText> read =
                            ReadThroughFile(drive, bytes, codePage);
                        ASSERT_TRUE(read);
                        EXPECT_TRUE(ReadsAs(*read, expected, Order::LinesFirst))
                            << "through a big file";
                    }
                    ++cases;
                }
            }
        }
    }
    EXPECT_GT(cases, 0);
}

INSTANTIATE_TEST_SUITE_P(MemoTextFromFileEdges, BytesAcrossAnEdge, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<Kind>& info) { return info.param.name; });

// --- Short lines in each code page's own characters

// Characters of the code page, each as its bytes: letters of the scripts it may write that it
// encodes and decodes back to themselves, some of each script, picked by `random`.
std::vector<std::string> Alphabet(const CodePage& codePage, std::mt19937& random) {
    static constexpr std::pair<char32_t, char32_t> Scripts[] = {
        {0x21, 0x7E},     {0xA0, 0xFF},     {0x391, 0x3C9},    {0x410, 0x44F},
        {0x2010, 0x2030}, {0x3041, 0x3093}, {0x30A1, 0x30F6},  {0x4E00, 0x9FA5},
        {0xAC00, 0xD7A3}, {0xFF61, 0xFF9F}, {0x1F600, 0x1F64F}};
    // All at once, one a line, each way: iconv is opened once for them.
    std::u16string candidates;
    for (const auto& [first, last] : Scripts) {
        for (int n = 0; n < 40; ++n) {
            const char32_t code = first + random() % (last - first + 1);
            if (code >= 0x10000) {
                candidates += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                candidates += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                candidates += static_cast<char16_t>(code);
            }
            candidates += u'\n';
        }
    }
    auto split = [](const auto& text) {
        std::vector<std::decay_t<decltype(text)>> parts;
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != text.npos;
             start = end + 1)
            parts.push_back(text.substr(start, end - start));
        return parts;
    };
    const std::string encoded = Encoded(candidates, codePage);
    const std::vector<std::u16string> wanted = split(candidates);
    const std::vector<std::string> bytes = split(encoded);
    const std::vector<std::u16string> back =
        split(DecodeCharset(encoded, codePage.iconvName.c_str()));
    EXPECT_EQ(bytes.size(), wanted.size());
    EXPECT_EQ(back.size(), wanted.size());
    std::vector<std::string> letters;
    for (std::size_t i = 0; i < std::min({wanted.size(), bytes.size(), back.size()}); ++i)
        if (back[i] == wanted[i] && (bytes[i] != "?" || wanted[i] == u"?"))
            letters.push_back(bytes[i]);
    return letters;
}

// Where the chunk of bytes that starts at `start` ends, as the memo's chunks are made (whole
// lines up to a chunk's size): after the last CR or LF before its size, and after the LF of a
// CR LF. Only to aim bytes at the next chunk's end; what the memo makes is checked apart.
std::size_t ChunkEnd(std::string_view bytes, std::size_t start) {
    const std::size_t last = bytes.substr(0, start + ChunkOfBytes).find_last_of("\r\n");
    if (last == std::string_view::npos || last < start)
        return std::string_view::npos;
    return last +
           (bytes[last] == '\r' && last + 1 < bytes.size() && bytes[last + 1] == '\n' ? 2 : 1);
}

// Short lines of the code page's characters, breaks of every kind among them, now and then a
// lead byte before a break; and across the end of every chunk of bytes (and a byte to either
// side), bytes that must not come apart there. Gives how many chunk ends had them.
int ShortLines(std::string& bytes, std::size_t size, const CodePage& codePage,
               const std::vector<std::string>& letters, std::mt19937& random) {
    std::vector<Across> across;
    for (const Kind& kind : Kinds)
        if (kind.of != Nul)
            for (Across& each : kind.of(codePage))
                across.push_back(std::move(each));
    const bool utf8 = codePage.number == 65001;
    auto line = [&] {
        for (std::size_t n = random() % 100 < 3 ? 100 + random() % 300 : random() % 30; n > 0; --n)
            bytes += letters[random() % letters.size()];
        if (random() % 50 == 0)
            bytes += '\x81';
        const unsigned pick = random() % 100;
        bytes += pick < 40   ? "\r\n"
                 : pick < 65 ? "\n"
                 : pick < 80 ? "\r"
                 : pick < 85 ? "\n\r"
                 : pick < 90 ? "\r\r\n"
                 : utf8      ? "\xE2\x80\xA9"
                             : "\r\n";
    };
    int aimed = 0;
    for (std::size_t chunk = 0; bytes.size() < size;) {
        const std::size_t end = chunk + ChunkOfBytes;
        while (bytes.size() + 1000 < end)
            line();
        const Across& edge = across[random() % across.size()];
        const std::size_t start = end - edge.cut - 1 + random() % 3;
        while (bytes.size() < start)
            bytes += static_cast<char>('a' + random() % 26);
        bytes += edge.bytes;
        for (int n = 0; n < 3; ++n)
            line();
        chunk = ChunkEnd(bytes, chunk);
        EXPECT_NE(chunk, std::string::npos);
        if (chunk == std::string::npos)
            break;
        ++aimed;
    }
    return aimed;
}

TEST(MemoTextFromFileEdges, ShortLinesPastChunksInEachCodePagesOwnCharacters) {
    const TestDrive drive;
    for (const char* number : TestedCodePages) {
        const CodePage codePage = CodePageFromSetting(number);
        // Each code page its own random numbers, so that none gets another's bytes.
        std::seed_seq seed{20270102, codePage.number};
        std::mt19937 random(seed);
        const std::vector<std::string> letters = Alphabet(codePage, random);
        ASSERT_GT(letters.size(), 80u) << number;
        int aimed = 0;
        for (int run = 0; run < 8; ++run) {
            SCOPED_TRACE(std::string("code page ") + number + ", run " + std::to_string(run));
            std::string bytes;
            aimed +=
                ShortLines(bytes, (60 << 10) + random() % (120 << 10), codePage, letters, random);
            const Expected expected = WholeDecode(bytes, codePage);
            EXPECT_TRUE(ReadsAs(KeptAsBytes(bytes, codePage), expected, Order::LinesFirst));
            EXPECT_TRUE(ReadsAs(KeptAsBytes(bytes, codePage), expected, Order::CopyFirst));
            const std::optional<MemoText> read = ReadThroughFile(drive, bytes, codePage);
            ASSERT_TRUE(read);
            EXPECT_TRUE(ReadsAs(*read, expected, Order::LinesFirst)) << "through the file";
        }
        EXPECT_GE(aimed, 40) << number;
    }
}

} // namespace
