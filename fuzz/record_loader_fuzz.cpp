// The record loader over arbitrary file bytes and memo line counts: it fills the slots it
// may and no others, closes the file, and fails only with the library's errors.
#include "Exceptions.h"
#include "FuzzDrive.h"
#include "RecordLoader.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes are the line count, up to past the table's end.
    const int lines = (data[0] | data[1] << 8) % 12000;
    const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
    WriteDataFile(file);
    static auto records = std::make_unique<TRecordTable>();
    std::memset(records.get(), 0, sizeof(TRecordTable));
    TRecordFile<TCodeRecord> recordFile;
    try {
        LoadRecords(*records, recordFile, [&] { return lines; });
    } catch (const Exception&) {
    }
    if (recordFile.IsOpen())
        std::abort();
    // The table holds the file's first bytes, as many as the loader may take, then zeros:
    // min(lines + 1, whole records, slots) records, or the short piece when there is no
    // whole record at all.
    const std::size_t whole = file.size() / 15;
    const std::size_t filled = whole == 0 ? file.size()
                                          : std::min({static_cast<std::size_t>(lines) + 1, whole,
                                                      static_cast<std::size_t>(RecordSlots)}) *
                                                15;
    const auto* table = reinterpret_cast<const char*>(records->data());
    if (std::memcmp(table, file.data(), filled) != 0)
        std::abort();
    for (std::size_t i = filled; i < sizeof(TRecordTable); ++i)
        if (table[i] != '\0')
            std::abort();
    return 0;
}
