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

TEST(WithCrLf, WritesEveryBreakAsCrLf) {
    EXPECT_EQ(WithCrLf(u"a\nb\n\n"), u"a\r\nb\r\n\r\n");
    EXPECT_EQ(WithCrLf(u""), u"");
}
