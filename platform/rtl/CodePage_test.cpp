/*
 * Tests how the CODECOUNT_CODEPAGE setting selects a code page and how byte strings convert to
 * UTF-16 and back under it. Most tests are tables: a row holds an input with its expected result,
 * and a loop runs the rows through the functions under test. The setting is checked first as a
 * plain argument and then through the environment. The conversion tests build their code pages
 * from literal settings, so they do not depend on the environment they run in.
 */
#include "CodePage.h"
#include "Exceptions.h"
#include "TestDrive.h"

#include <gtest/gtest.h>

using namespace std::literals;

TEST(CodePageFromSetting, AcceptsWindowsCodePageNumbers) {
    const struct {
        const char* setting;
        int number;
        const char* iconvName;
    } cases[] = {
        {nullptr, 949, "CP949"},   {"", 949, "CP949"},       {"949", 949, "CP949"},
        {"65001", 65001, "UTF-8"}, {"1252", 1252, "CP1252"}, {"28595", 28595, "ISO-8859-5"},
    };
    for (const auto& c : cases) {
        const CodePage codePage = CodePageFromSetting(c.setting);
        EXPECT_EQ(codePage.number, c.number) << (c.setting ? c.setting : "(unset)");
        EXPECT_EQ(codePage.iconvName, c.iconvName);
    }
}

TEST(CodePageFromSetting, RefusesWhatItCannotServeByName) {
    // The rows fall into three groups: text that is not a plain positive number, a number iconv
    // has no code page for, and real code pages turned away for their encoding. Parsing is strict,
    // so a leading space, a sign or a trailing letter is enough to refuse. 99999999999 does not
    // fit a 32-bit int and must be refused like a word, not wrapped round to some other number.
    const struct {
        const char* setting;
        const char* reason;
    } cases[] = {
        {"abc", "not a Windows code page number"},
        {"949x", "not a Windows code page number"},
        {" 949", "not a Windows code page number"},
        {"-949", "not a Windows code page number"},
        {"0", "not a Windows code page number"},
        {"99999999999", "not a Windows code page number"},
        {"12345", "iconv on this system has no code page 12345"},
        {"1200", "code page 1200 is UTF-16: the program takes code pages whose characters are one "
                 "or two bytes"},
        {"65000", "code page 65000 is UTF-7: the program takes code pages whose characters are "
                  "one or two bytes"},
        {"500", "code page 500 is not an 8-bit code page: the program takes code pages whose "
                "characters are one or two bytes"},
    };
    for (const auto& c : cases) {
        try {
            CodePageFromSetting(c.setting);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining rows
            // still run.
            ADD_FAILURE() << c.setting << " was accepted";
        } catch (const Exception& e) {
            const std::string message = e.what();
            // The message must quote the setting exactly as given, so that the leading space of "
            // 949" stays visible.
            EXPECT_NE(message.find("CODECOUNT_CODEPAGE=\""s + c.setting + "\""), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(ActiveCodePage, FollowsTheEnvironment) {
    {
        ScopedEnv env("CODECOUNT_CODEPAGE", nullptr);
        // The three expectations need ActiveCodePage to look at the environment on each call: a
        // result kept from this first one would still be 949 when 65001 is expected.
        EXPECT_EQ(ActiveCodePage().number, 949);
    }
    {
        ScopedEnv env("CODECOUNT_CODEPAGE", "65001");
        EXPECT_EQ(ActiveCodePage().number, 65001);
    }
    ScopedEnv env("CODECOUNT_CODEPAGE", "bogus");
    EXPECT_THROW(ActiveCodePage(), Exception);
}

TEST(AnsiConversion, RoundTripsAndReplaces) {
    const CodePage korean = CodePageFromSetting("949");
    const CodePage utf8 = CodePageFromSetting("65001");
    // The rows refer to the two code pages above instead of copying them, so those must outlive
    // the table. In the pair 81 41 the second byte is also ASCII "A": a decoder that lost track of
    // the lead byte would emit a stray letter. U+1F600 takes four bytes in UTF-8 and two units, a
    // surrogate pair, in UTF-16.
    const struct {
        const char* name;
        const CodePage& codePage;
        std::string_view bytes;
        std::u16string_view text;
    } roundTrips[] = {
        {"949 Hangul", korean, "\xB0\xA1\xB3\xAA\xB4\xD9 111", u"가나다 111"},
        {"949 extended Hangul", korean, "\x81\x41", u"갂"},
        {"949 ASCII and breaks", korean, "ab\r\nc\t", u"ab\r\nc\t"},
        {"65001 Hangul", utf8, "\xEA\xB0\x80", u"가"},
        {"65001 outside the BMP", utf8, "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"empty", korean, "", u""},
    };
    for (const auto& c : roundTrips) {
        EXPECT_EQ(AnsiToUnicode(c.bytes, c.codePage), c.text) << c.name;
        EXPECT_EQ(UnicodeToAnsi(c.text, c.codePage), c.bytes) << c.name;
    }

    // These rows go one way only, because U+FFFD cannot give the original bytes back. Decoding
    // must resume right after the bad bytes: B0 20 62 yields U+FFFD, the space and "b", so the
    // lead byte does not swallow the space. Some literals are split in two because a hex escape
    // takes in all hex digits that follow it; "\xFF1" would be read as one number.
    const struct {
        const char* name;
        const CodePage& codePage;
        std::string_view bytes;
        std::u16string_view text;
    } invalid[] = {
        {"949 lone lead byte at the end", korean, "a\xB0", u"a\uFFFD"},
        {"949 lead byte before a space", korean, "\xB0 b", u"\uFFFD b"},
        {"949 unused byte", korean,
         "\xFF"
         "1",
         u"\uFFFD1"},
        // glibc passes this unassigned pair before it reports it: found by fuzzing.
        {"949 unassigned pair at the end", korean, "\xA2\xE8", u"\uFFFD"},
        {"949 unassigned pair before a letter", korean,
         "\xA2\xE8"
         "A",
         u"\uFFFDA"},
        {"65001 stray continuation", utf8, "a\x80z", u"a\uFFFDz"},
        {"65001 cut sequence", utf8, "\xEA\xB0", u"\uFFFD"},
        {"65001 overlong slash", utf8, "\xC0\xAF", u"\uFFFD\uFFFD"},
        // A six-byte lead of old UTF-8 is one invalid byte, not two: found by fuzzing.
        {"65001 obsolete six-byte lead", utf8,
         "a\xFD\x93\x93\x93\x93"
         "A",
         u"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDA"},
        {"949 unassigned pair before a lone lead byte", korean, "\xA2\xE8\xB0", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : invalid)
        EXPECT_EQ(AnsiToUnicode(c.bytes, c.codePage), c.text) << c.name;

    // A replacement stands for a whole character, not for a UTF-16 unit: the emoji is two units
    // but becomes a single "?".
    const struct {
        const char* name;
        const CodePage& codePage;
        std::u16string_view text;
        std::string_view bytes;
    } unmappable[] = {
        {"949 Thai", korean, u"aก", "a?"},
        {"949 emoji is one character", korean, u"\U0001F600!", "?!"},
        {"65001 lone surrogate", utf8, u"x\xD800y", "x?y"},
    };
    for (const auto& c : unmappable)
        EXPECT_EQ(UnicodeToAnsi(c.text, c.codePage), c.bytes) << c.name;
}

TEST(AnsiConversion, EveryByteValueDecodesWithoutLoss) {
    // The bytes stand in ascending order from 0, so a conversion that stopped at the NUL would
    // return too little text for the ASCII comparison below. That comparison works on positions:
    // bytes 0 to 127 must become units 0 to 127.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (const char* setting : {"949", "65001", "1252"}) {
        const UnicodeString text = AnsiToUnicode(all, CodePageFromSetting(setting));
        // Each byte decodes to at most one unit, and ASCII is always itself.
        EXPECT_LE(text.size(), all.size()) << setting;
        EXPECT_EQ(text.substr(0, 128), AsciiToUnicode(all.substr(0, 128))) << setting;
    }
}
