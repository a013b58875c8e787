#include "RecordLoader.h"

#include "DataFile.h"
#include "Exceptions.h"

void LoadRecords(TRecordTable& records, TRecordFile<TCodeRecord>& recordFile,
                 const std::function<int()>& lineCount) {
    recordFile.Assign(DataFileName);
    recordFile.Reset();
    try {
        const int lines = lineCount();
        for (int slot = 0; slot <= lines; ++slot) {
            if (slot == RecordSlots)
                throw Exception(u"The record table holds 10001 records; the rest of the file "
                                u"was not loaded");
            recordFile.Read(records[static_cast<std::size_t>(slot)]);
            if (recordFile.Eof())
                break;
        }
    } catch (...) {
        recordFile.CloseQuietly();
        throw;
    }
    recordFile.Close();
}
