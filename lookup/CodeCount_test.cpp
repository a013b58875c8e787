/*
 * Checks the count and its message on tables built in memory, with no data file involved.
 * TableWithCodes places codes in the slots from 0 up, and one list of cases runs CountCode over
 * two such tables, pairing each line count and text with the count expected.
 */
#include "CodeCount.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace std::literals;

namespace {

// make_unique zeroes the table, so the slots past the list hold empty codes and a code shorter
// than three bytes is ended by a NUL.
std::unique_ptr<TRecordTable> TableWithCodes(std::initializer_list<std::string_view> codes) {
    auto table = std::make_unique<TRecordTable>();
    std::size_t slot = 0;
    for (const std::string_view code : codes)
        std::memcpy((*table)[slot++].Code, code.data(), std::min<std::size_t>(code.size(), 3));
    return table;
}

} // namespace

TEST(CountCode, CountsExactByteMatchesOverSlotsZeroToTheLineCount) {
    // The file "111…\r\n222…\r\n111…\r\n" (45 bytes): slots 0 to 2 filled, slot 3 empty.
    const auto threeLines = TableWithCodes({"111", "222", "111"});
    // The sv suffix keeps the embedded NULs. The split literals stop an escape from swallowing the
    // digits after it: \011 in one piece would be a single octal character.
    const auto oddCodes = TableWithCodes({"0\0\0"sv, "0 \0"sv, "\0" "11"sv, "\xB0\xA1" "1", "abc"});
    // Line count 10 examines slots 0 to 10, eleven in all; three are filled, so the empty text
    // counts 8.
    const struct {
        const char* name;
        const TRecordTable& table;
        int lineCount;
        std::string_view text;
        int count;
    } cases[] = {
        {"111 twice", *threeLines, 3, "111", 2},
        {"222 once", *threeLines, 3, "222", 1},
        {"a prefix is no match", *threeLines, 3, "11", 0},
        {"empty text matches the empty slot 3", *threeLines, 3, "", 1},
        {"longer than a code", *threeLines, 3, "1111", 0},
        {"nothing is trimmed", *threeLines, 3, "111 ", 0},
        {"after clearing only slot 0", *threeLines, 0, "111", 1},
        {"after clearing, slot 0 is not 222", *threeLines, 0, "222", 0},
        {"added memo lines reach empty slots", *threeLines, 10, "", 8},
        {"0 matches only 0 and NUL", *oddCodes, 4, "0", 1},
        {"a code starting with NUL is empty", *oddCodes, 4, "", 1},
        {"a double-byte character and a digit", *oddCodes, 4, "\xB0\xA1" "1", 1},
        {"case matters", *oddCodes, 4, "ABC", 0},
        {"a line count past the table stops at its end", *threeLines, 50000, "", 10001 - 3},
        {"a negative count examines nothing", *threeLines, -1, "111", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountCode(c.table, c.lineCount, c.text), c.count) << c.name;
}

TEST(CountMessage, PutsTheDigitsRightBeforeTheKoreanText) {
    EXPECT_EQ(CountMessage(3), u"3개가 검색되었습니다.");
    EXPECT_EQ(CountMessage(0), u"0개가 검색되었습니다.");
    EXPECT_EQ(CountMessage(10001), u"10001개가 검색되었습니다.");
}
