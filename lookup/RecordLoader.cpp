#include "RecordLoader.h"

#include "DataFile.h"
#include "Exceptions.h"

#include <algorithm>

void LoadRecords(TRecordTable& records, TRecordFile<TCodeRecord>& recordFile,
                 const std::function<int()>& lineCount) {
    recordFile.Assign(DataFileName);
    recordFile.Reset();
    try {
        // One pass per line and one more, each a read and an end test; the passes that
        // fit in the table run as one block read with the same outcome.
        const int lines = lineCount();
        const std::size_t passes = lines < 0 ? 0 : static_cast<std::size_t>(lines) + 1;
        const std::size_t fitting = std::min(passes, records.size());
        const auto result = recordFile.Read(records.data(), fitting);
        if (passes > fitting && !result.atEnd)
            throw Exception(u"The record table holds 10001 records; the rest of the file "
                            u"was not loaded");
    } catch (...) {
        recordFile.CloseQuietly();
        throw;
    }
    recordFile.Close();
}
