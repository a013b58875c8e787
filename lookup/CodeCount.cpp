#include "CodeCount.h"

#include "CodePage.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Counts the slots whose code is the `length` bytes of the text, ended by a NUL when it is
// shorter than three bytes: one fixed-size compare per slot against the text and its NUL.
template <std::size_t length>
int CountExact(const TCodeRecord* first, const TCodeRecord* last, std::string_view text) {
    constexpr std::size_t compared = length < CodeLength ? length + 1 : CodeLength;
    char pattern[CodeLength] = {};
    std::memcpy(pattern, text.data(), length);
    int count = 0;
    for (const TCodeRecord* record = first; record != last; ++record)
        count += std::memcmp(record->Code, pattern, compared) == 0;
    return count;
}

} // namespace

int CountCode(const TRecordTable& records, int lineCount, std::string_view text) {
    // A code text is at most three bytes and never holds a NUL: nothing else can match.
    if (text.size() > CodeLength || lineCount < 0 ||
        text.find('\0') != std::string_view::npos)
        return 0;
    const TCodeRecord* first = records.data();
    const TCodeRecord* last = first + std::min(lineCount, RecordSlots - 1) + 1;
    switch (text.size()) {
    case 0:
        return CountExact<0>(first, last, text);
    case 1:
        return CountExact<1>(first, last, text);
    case 2:
        return CountExact<2>(first, last, text);
    default:
        return CountExact<3>(first, last, text);
    }
}

UnicodeString CountMessage(int count) {
    return AsciiToUnicode(std::to_string(count)) + u"개가 검색되었습니다.";
}
