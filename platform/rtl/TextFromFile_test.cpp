#include "Charset.h"
#include "TextFromFile.h"

#include <gtest/gtest.h>

using namespace std::literals;

TEST(TextFromFileBytes, CutsAtNulAndNormalisesBreaks) {
    const CodePage korean = CodePageFromSetting("949");
    const struct {
        const char* name;
        std::string_view bytes;
        std::u16string_view text;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", u"a\nb\n"},
        {"lone LF", "a\nb", u"a\nb"},
        {"lone CR", "a\rb\r", u"a\nb\n"},
        {"CR CR LF", "a\r\r\nb", u"a\n\nb"},
        {"LF CR", "a\n\rb", u"a\n\nb"},
        {"only CRs", "\r\r\r", u"\n\n\n"},
        {"only LFs", "\n\n", u"\n\n"},
        {"NUL in the middle", "ab\0cd\r\n"sv, u"ab"},
        {"NUL at the start", "\0abc"sv, u""},
        {"NUL at the end", "abc\0"sv, u"abc"},
        {"Hangul", "\xB0\xA1\xB3\xAA\r\n111", u"가나\n111"},
        {"lone lead byte at the end", "a\xB0", u"a\uFFFD"},
        {"empty", "", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFromFileBytes(c.bytes, korean), c.text) << c.name;
}

// Fed in blocks of any size, split anywhere, the decoder gives what one decode of the whole
// gives: no character, break or replacement differs where a block ends.
TEST(TextFileDecoder, GivesTheWholeDecodeWhereverTheBlocksEnd) {
    const struct {
        const char* codePage;
        std::string_view bytes;
    } cases[] = {
        {"949", "111\r\n\xB0\xA1\xB3\xAA\r\n\r\n222\n\r333"},
        {"949", "a\xB0\nb\xB0\r\n\xFF\xFE\n\xB0"}, // lead bytes cut by a break, at the end
        {"949", "\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\n\xB0\xA1"},
        {"949", "ab\xB0\xA1"
                "cd\x81\x41\x41"
                "ef\xB0"
                "gh\xFF\x41"
                "ij\rkl\r\nmn\xB0"},
        {"65001", "\xEA\xB0\x80\n\xF0\x9F\x98\x80\r\n\xE2\x82\n\xC3"},
        {"1252", "caf\xE9\r\n\x80\n"},
        // Long lines, decoded in parts where two ASCII bytes stand side by side: lead bytes
        // with ASCII trails, invalid and cut sequences beside such a pair, CR LF across it.
        {"949", "ab\xB0\xA1"
                "cd\x81\x41\x41"
                "ef\xB0"
                "gh\xFF\x41"
                "ij\rkl\r\nmn\xB0"},
        {"932", "ab\x82\xA0\x81\x40"
                "cd\x81"
                "ef\xE0\x40\x40"
                "gh\x82"},
        {"65001", "ab\xEA\xB0\x80"
                  "cd\xF0\x9F\x98"
                  "gh\xC3\xA9"
                  "ij\xE2\x82"},
    };
    for (const auto& c : cases) {
        const CodePage codePage = CodePageFromSetting(c.codePage);
        const UnicodeString whole = TextFromFileBytes(c.bytes, codePage);
        for (std::size_t blockSize = 1; blockSize <= c.bytes.size(); ++blockSize) {
            for (std::size_t batch : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
                // A scratch of two units splits a surrogate pair's neighbours, CR from LF and
                // a replacement from what follows.
                const std::size_t scratch = batch == 3 ? 2 : blockSize % 2 == 0 ? 3 : 32 << 10;
                UnicodeString joined;
                std::size_t pieces = 0;
                TextFileDecoder decoder(
                    codePage,
                    [&](std::u16string_view piece) {
                        joined += piece;
                        ++pieces;
                    },
                    batch, scratch);
                for (std::size_t at = 0; at < c.bytes.size(); at += blockSize)
                    decoder.Feed(c.bytes.substr(at, blockSize));
                decoder.Finish();
                EXPECT_EQ(joined, whole) << c.codePage << " blocks of " << blockSize << ", batch "
                                         << batch << ", scratch " << scratch;
                if (batch == 1 && blockSize == 1) {
                    EXPECT_GT(pieces, 1U) << "decoded as it came";
                }
            }
        }
    }
}

// A big file's later part goes through the code page's table: the text is still iconv's
// decode of the bytes, with the breaks made single '\n's.
TEST(TextFileDecoder, DecodesABigFileAsIconvDoes) {
    for (const char* number : {"949", "65001"}) {
        const CodePage codePage = CodePageFromSetting(number);
        // 12 MiB of lines: Hangul (or its UTF-8), digits, and now and then stray high bytes.
        const std::string hangul = number == "949"sv ? "\xB0\xA1\xB3\xAA" : "\xEA\xB0\x80";
        std::string bytes;
        for (int line = 0; bytes.size() < (12u << 20); ++line) {
            bytes += std::to_string(line) + hangul;
            if (line % 97 == 0)
                bytes += "\xFF\x80\xB0";
            bytes += line % 5 == 0 ? "\r" : "\r\n";
        }
        UnicodeString expected;
        const UnicodeString decoded = DecodeCharset(bytes, codePage.iconvName.c_str());
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            if (decoded[i] == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n')
                continue;
            expected += decoded[i] == u'\r' ? u'\n' : decoded[i];
        }
        UnicodeString text;
        TextFileDecoder decoder(codePage, [&text](std::u16string_view piece) { text += piece; });
        for (std::size_t at = 0; at < bytes.size(); at += 1 << 20)
            decoder.Feed(std::string_view(bytes).substr(at, 1 << 20));
        decoder.Finish();
        EXPECT_TRUE(text == expected) << number;
    }
}

TEST(WithCrLf, WritesEveryBreakAsCrLf) {
    EXPECT_EQ(WithCrLf(u"a\nb\n\n"), u"a\r\nb\r\n\r\n");
    EXPECT_EQ(WithCrLf(u""), u"");
}
