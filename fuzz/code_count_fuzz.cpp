// The code count over an arbitrary table, line count and edit text, against the plain
// reading of the rule: the slot's bytes up to its first NUL, at most three, equal the text.
#include "CodeCount.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const int lineCount = ((data[0] | data[1] << 8) % 12000) - 10;
    const std::size_t textLength = std::min<std::size_t>(data[2] % 6, size - 3);
    const std::string_view text(reinterpret_cast<const char*>(data) + 3, textLength);
    static auto records = std::make_unique<TRecordTable>();
    std::memset(records.get(), 0, sizeof(TRecordTable));
    const std::size_t tableBytes = std::min(size - 3 - textLength, sizeof(TRecordTable));
    std::memcpy(records.get(), data + 3 + textLength, tableBytes);

    int expected = 0;
    for (int slot = 0; slot <= std::min(lineCount, RecordSlots - 1); ++slot) {
        const char* code = (*records)[static_cast<std::size_t>(slot)].Code;
        const std::size_t length = strnlen(code, 3);
        expected += std::string_view(code, length) == text;
    }
    if (CountCode(*records, lineCount, text) != expected)
        std::abort();
    return 0;
}
