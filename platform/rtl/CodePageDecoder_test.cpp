// The table's decoding against iconv's own (DecodeCharset) in each code page the tests use:
// every sequence of one and two bytes alone (so cut ones end the input); sequences of up to
// three bytes (four in UTF-8), each on a line, joined; and long random runs, decoded through
// scratches of every size. The count of units without decoding matches them too, but for the
// longest sequences (it goes the same way as the decoding).
#include "Charset.h"
#include "CodePageDecoder.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

std::u16string TableDecode(const CodePageDecoder& decoder, std::string_view bytes,
                           std::size_t scratchUnits = 4096) {
    std::u16string text;
    std::vector<char16_t> scratch(scratchUnits);
    decoder.Decode(bytes, scratch,
                   [&text](std::span<char16_t> piece) { text.append(piece.begin(), piece.end()); });
    return text;
}

// Bytes that stand for their kind after a lead: controls, digits, letters, the edges of the
// trail ranges of every tested code page, and the top.
constexpr unsigned char Representative[] = {0x00, 0x0D, 0x30, 0x39, 0x40, 0x41, 0x5C, 0x7E,
                                            0x7F, 0x80, 0x81, 0x8F, 0x90, 0x9F, 0xA0, 0xA1,
                                            0xBF, 0xC0, 0xE0, 0xEF, 0xF0, 0xFD, 0xFE, 0xFF};

constexpr const char* TestedCharsets[] = {"CP949", "CP932", "CP936", "CP950", "CP1252", "UTF-8"};

// The sequences joined on lines, decoded both ways, with the first that differs named; and
// where asked, their units counted without decoding.
void ExpectAlike(const char* charset, const std::vector<std::string>& sequences,
                 bool countUnits = false) {
    const auto decoder = CodePageDecoder::For(charset);
    ASSERT_TRUE(decoder) << charset;
    std::string joined;
    for (const std::string& sequence : sequences) {
        joined += sequence;
        joined += '\n';
    }
    const std::u16string table = TableDecode(*decoder, joined);
    const std::u16string iconv = DecodeCharset(joined, charset);
    if (countUnits) {
        EXPECT_EQ(decoder->Units(joined), iconv.size()) << charset;
    }
    if (table == iconv)
        return;
    std::size_t line = 0;
    const std::size_t size = std::min(table.size(), iconv.size());
    for (std::size_t i = 0; i < size && table[i] == iconv[i]; ++i)
        line += table[i] == u'\n';
    std::ostringstream bytes;
    for (const unsigned char byte : sequences[std::min(line, sequences.size() - 1)])
        bytes << ' ' << std::hex << static_cast<int>(byte);
    ADD_FAILURE() << charset << ": the table and iconv differ on the bytes" << bytes.str();
}

} // namespace

TEST(CodePageDecoder, EveryOneAndTwoByteSequenceAloneDecodesAsIconvDoes) {
    for (const char* charset : TestedCharsets) {
        const auto decoder = CodePageDecoder::For(charset);
        ASSERT_TRUE(decoder) << charset;
        int differences = 0;
        for (int first = 0; first < 256; ++first) {
            for (int second = -1; second < 256; ++second) {
                const char pair[] = {static_cast<char>(first), static_cast<char>(second)};
                const std::string_view bytes(pair, second >= 0 ? 2 : 1);
                // Sequences starting in ASCII are ASCII and what follows: the joined runs have
                // them.
                if (first < 0x80 && second >= 0)
                    continue;
                const std::u16string iconv = DecodeCharset(bytes, charset);
                if ((TableDecode(*decoder, bytes) != iconv ||
                     decoder->Units(bytes) != iconv.size()) &&
                    ++differences <= 5)
                    ADD_FAILURE() << charset << ": bytes " << first << " " << second;
            }
        }
        EXPECT_EQ(differences, 0) << charset;
    }
}

TEST(CodePageDecoder, SequencesOnLinesDecodeAsIconvDoes) {
    for (const char* charset : TestedCharsets) {
        std::vector<std::string> sequences;
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                if (a != '\n' && b != '\n')
                    sequences.push_back({static_cast<char>(a), static_cast<char>(b)});
        ExpectAlike(charset, sequences, true);
        // Three bytes after every byte from 0x80: all of them in UTF-8's three-byte range, else
        // the third a representative byte.
        sequences.clear();
        const bool utf8 = std::string_view(charset) == "UTF-8";
        for (int a = 0x80; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                if (b == '\n')
                    continue;
                if (utf8 && a >= 0xE0 && a < 0xF0) {
                    for (int c = 0; c < 256; ++c)
                        if (c != '\n')
                            sequences.push_back(
                                {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                } else {
                    for (const unsigned char c : Representative)
                        sequences.push_back(
                            {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                }
            }
        }
        ExpectAlike(charset, sequences);
        if (!utf8)
            continue;
        // Every four-byte lead with every second byte and representative others.
        sequences.clear();
        for (int a = 0xF0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                for (const unsigned char c : Representative)
                    for (const unsigned char d : Representative)
                        if (b != '\n')
                            sequences.push_back({static_cast<char>(a), static_cast<char>(b),
                                                 static_cast<char>(c), static_cast<char>(d)});
        ExpectAlike(charset, sequences);
    }
}

TEST(CodePageDecoder, RandomRunsDecodeAsIconvDoesThroughAnyScratch) {
    for (const char* charset : TestedCharsets) {
        const auto decoder = CodePageDecoder::For(charset);
        ASSERT_TRUE(decoder) << charset;
        std::mt19937 random(20261217);
        for (int run = 0; run < 20; ++run) {
            // Mostly high bytes, so leads, trails and invalid sequences meet; lines now and then,
            // or every other run none, so that iconv hands back to the table inside a line.
            const unsigned feeds = run % 2 == 0 ? 2 : 0;
            std::string bytes(64 << 10, '\0');
            for (char& byte : bytes) {
                const unsigned pick = random() % 100;
                byte = static_cast<char>(pick < feeds ? '\n'
                                         : pick < 4   ? '\r'
                                         : pick < 30  ? 0x20 + random() % 0x60
                                                      : 0x80 + random() % 0x80);
            }
            const std::u16string expected = DecodeCharset(bytes, charset);
            EXPECT_EQ(decoder->Units(bytes), expected.size()) << charset << ": run " << run;
            for (const std::size_t scratch : {2, 3, 17, 4096})
                EXPECT_TRUE(TableDecode(*decoder, bytes, scratch) == expected)
                    << charset << ": run " << run << ", scratch " << scratch;
        }
    }
}

TEST(CodePageDecoderFor, GivesNoTableWhereASCIIIsNotASCII) {
    EXPECT_FALSE(CodePageDecoder::For("UTF-16LE")); // two bytes to every character
    EXPECT_FALSE(CodePageDecoder::For("IBM037"));   // EBCDIC
    EXPECT_FALSE(CodePageDecoder::For("no-such-charset"));
    EXPECT_EQ(CodePageDecoder::For("CP949"), CodePageDecoder::For("CP949")); // built once
}
