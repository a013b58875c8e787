// The record loader and the code count, each beside its floor: a single read of the whole
// file into the table, and a plain loop of three-byte compares.
#include "BenchSupport.h"
#include "CodeCount.h"
#include "RecordLoader.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int Lines = 10001;

// The file is written and the table allocated before the loop, so a pass times LoadRecords alone,
// refilling the same table.
void BM_LoadRecords(benchmark::State& state) {
    BenchDrive drive;
    drive.WriteDataFile(ShortLines(Lines));
    auto records = std::make_unique<TRecordTable>();
    TRecordFile<TCodeRecord> file;
    for (auto _ : state) {
        LoadRecords(*records, file, [] { return Lines; });
        benchmark::DoNotOptimize(records->data());
    }
}
BENCHMARK(BM_LoadRecords);

// Opening and closing are timed too. The read asks for a full table at once and stops early if the
// file is shorter.
void BM_LoadRecords_Floor_OneRead(benchmark::State& state) {
    BenchDrive drive;
    drive.WriteDataFile(ShortLines(Lines));
    auto records = std::make_unique<TRecordTable>();
    const auto path = drive.Folder() / "test2.txt";
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(read(fd, records->data(), sizeof(TRecordTable)));
        close(fd);
    }
}
BENCHMARK(BM_LoadRecords_Floor_OneRead);

std::unique_ptr<TRecordTable> FilledTable() {
    auto records = std::make_unique<TRecordTable>();
    const std::string text = ShortLines(Lines);
    // The smaller of the two sizes bounds the copy, so it neither reads past the text nor writes
    // past the table.
    std::memcpy(records->data(), text.data(), std::min(text.size(), sizeof(TRecordTable)));
    return records;
}

void BM_CountCode(benchmark::State& state) {
    const auto records = FilledTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountCode(*records, Lines, "111"));
}
BENCHMARK(BM_CountCode);

void BM_CountCode_Floor_Memcmp(benchmark::State& state) {
    const auto records = FilledTable();
    const char* code = "111";
    for (auto _ : state) {
        int count = 0;
        // Walks the whole table rather than the first Lines records; each comparison adds 0 or 1,
        // and memcmp needs no null after the three bytes.
        for (const TCodeRecord& record : *records)
            count += std::memcmp(record.Code, code, 3) == 0;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CountCode_Floor_Memcmp);

} // namespace

BENCHMARK_MAIN();
