#include "CodeCount.h"

#include "CodePage.h"

#include <algorithm>
#include <string>

int CountCode(const TRecordTable& records, int lineCount, std::string_view text) {
    // No code text is longer than its three bytes.
    if (text.size() > sizeof(TCodeRecord::Code) || lineCount < 0)
        return 0;
    const int last = std::min(lineCount, RecordSlots - 1);
    int count = 0;
    for (int slot = 0; slot <= last; ++slot)
        count += CodeText(records[static_cast<std::size_t>(slot)]) == text;
    return count;
}

UnicodeString CountMessage(int count) {
    return AsciiToUnicode(std::to_string(count)) + u"개가 검색되었습니다.";
}
