// The memo's text model, each figure beside its floor: loading (read, decode, build the store,
// count rows as far as the record table needs) against reading and decoding the same bytes
// alone; a keystroke in the middle of 100 MiB against the same keystroke in a one-line text;
// the full count of 10 MiB with wrapping lines.
#include "BenchSupport.h"
#include "CodePage.h"
#include "CodePageDecoder.h"
#include "MemoModel.h"
#include "MemoReference.h"
#include "MemoTextFromFile.h"
#include "TextFromFile.h"
#include "WholeFile.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The memo's row width at 96 dpi: its designed width less its frame and the text's margins.
constexpr qreal RowWidth = 697 - 2 - 2 * 4;
// The record table's slots: no count needs more.
constexpr int TableSlots = 10001;

const CodePage& Korean() {
    static const CodePage codePage = CodePageFromSetting("949");
    return codePage;
}

// The data files, made once per size: 0 is the design point, 10001 lines of 13 characters.
const BenchDrive& DriveWith(std::int64_t mebibytes) {
    static std::map<std::int64_t, std::unique_ptr<BenchDrive>> drives;
    auto& drive = drives[mebibytes];
    if (!drive) {
        drive = std::make_unique<BenchDrive>();
        drive->WriteDataFile(mebibytes == 0
                                 ? ShortLines(10001)
                                 : KoreanMixedText(static_cast<std::size_t>(mebibytes) << 20));
    }
    setenv("CODECOUNT_DRIVE_C", drive->Folder().c_str(), 1);
    return *drive;
}

std::string ReadDataFile() {
    return *ReadWholeFile("C:\\test2.txt", std::int64_t{1} << 40);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("MiB")->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
}

void BM_ModelLoad(benchmark::State& state) {
    DriveWith(state.range(0));
    std::size_t file = 0;
    std::size_t memory = 0;
    for (auto _ : state) {
        MemoModel model;
        model.SetFormat(MemoFont(), RowWidth);
        const std::string bytes = ReadDataFile();
        file = bytes.size();
        model.SetText(TextFromFileBytes(bytes, Korean()));
        benchmark::DoNotOptimize(model.MemoLineCountUpTo(TableSlots));
        memory = model.MemoryUse();
    }
    state.counters["model_per_file_byte"] = static_cast<double>(memory) / static_cast<double>(file);
}
BENCHMARK(BM_ModelLoad)->Apply(Sizes);

void BM_ModelLoad_Floor_ReadAndDecode(benchmark::State& state) {
    DriveWith(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(AnsiToUnicode(ReadDataFile(), Korean()));
}
BENCHMARK(BM_ModelLoad_Floor_ReadAndDecode)->Apply(Sizes);

// As the memo loads a file: read in blocks, decoded as they come straight into the text's
// chunks, the rows counted as far as the record table needs.
void BM_ModelLoad_Streamed(benchmark::State& state) {
    DriveWith(state.range(0));
    for (auto _ : state) {
        MemoModel model;
        model.SetFormat(MemoFont(), RowWidth);
        MemoText::Builder text;
        TextFileDecoder decoder(Korean(),
                                [&text](std::u16string_view piece) { text.Append(piece); });
        ReadFileInBlocks("C:\\test2.txt", std::int64_t{1} << 40,
                         [&decoder](std::string_view block) { decoder.Feed(block); });
        decoder.Finish();
        model.SetText(text.Finish());
        benchmark::DoNotOptimize(model.MemoLineCountUpTo(TableSlots));
    }
}
BENCHMARK(BM_ModelLoad_Streamed)->Apply(Sizes);

// As the memo loads a file now: read into a block, kept as bytes where it is big, the rows
// counted as far as the record table needs.
void BM_ModelLoad_KeptAsBytes(benchmark::State& state) {
    DriveWith(state.range(0));
    std::size_t memory = 0;
    for (auto _ : state) {
        MemoModel model;
        model.SetFormat(MemoFont(), RowWidth);
        model.SetText(*ReadMemoText("C:\\test2.txt", std::int64_t{1} << 40, Korean()));
        benchmark::DoNotOptimize(model.MemoLineCountUpTo(TableSlots));
        memory = model.MemoryUse();
    }
    const auto file = static_cast<double>(ReadDataFile().size());
    state.counters["model_per_file_byte"] = static_cast<double>(memory) / file;
}
BENCHMARK(BM_ModelLoad_KeptAsBytes)->Apply(Sizes);

// The plain way, none of our code: read(2) the whole file into memory, and one iconv(3) of it
// to UTF-16. Into memory of its own each time (which the system must first give and clear),
// or (touched:1) into memory that already served.
void BM_Floor_ReadAndIconv(benchmark::State& state) {
    DriveWith(state.range(0));
    const std::string path = std::string(std::getenv("CODECOUNT_DRIVE_C")) + "/test2.txt";
    struct stat info {};
    stat(path.c_str(), &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<char[]> keptBytes;
    std::unique_ptr<char[]> keptText;
    if (state.range(1) == 1) {
        keptBytes.reset(new char[size]);
        keptText.reset(new char[2 * size + 16]);
        std::memset(keptBytes.get(), 0, size);
        std::memset(keptText.get(), 0, 2 * size + 16);
    }
    for (auto _ : state) {
        std::unique_ptr<char[]> bytes(keptBytes ? nullptr : new char[size]);
        std::unique_ptr<char[]> text(keptText ? nullptr : new char[2 * size + 16]);
        char* const into = keptBytes ? keptBytes.get() : bytes.get();
        const int fd = open(path.c_str(), O_RDONLY);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = read(fd, into + got, size - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        iconv_t cd = iconv_open("UTF-16LE", "CP949");
        char* in = into;
        std::size_t inLeft = got;
        char* out = keptText ? keptText.get() : text.get();
        std::size_t outLeft = 2 * size + 16;
        iconv(cd, &in, &inLeft, &out, &outLeft);
        iconv_close(cd);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor_ReadAndIconv)
    ->ArgNames({"MiB", "touched"})
    ->ArgsProduct({{0, 1, 10, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Decoding 100 MiB of the mixed text already in memory: through the code page's table, into
// a reused scratch as the memo's load does, against one plain iconv(3) into memory already
// touched.
const std::string& MixedBytes() {
    static const std::string bytes = KoreanMixedText(std::size_t{100} << 20);
    return bytes;
}

void BM_Decode100MiB_Table(benchmark::State& state) {
    const auto table = CodePageDecoder::For("CP949");
    const std::string& bytes = MixedBytes();
    std::vector<char16_t> scratch(32 << 10);
    for (auto _ : state) {
        std::size_t units = 0;
        table->Decode(bytes, scratch, [&units](std::span<char16_t> piece) {
            units += piece.size();
            benchmark::DoNotOptimize(piece.data());
        });
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Decode100MiB_Table)->Unit(benchmark::kMillisecond);

void BM_Decode100MiB_Floor_Iconv(benchmark::State& state) {
    const std::string& bytes = MixedBytes();
    std::vector<char> text(2 * bytes.size() + 16, 1);
    for (auto _ : state) {
        iconv_t cd = iconv_open("UTF-16LE", "CP949");
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char* out = text.data();
        std::size_t outLeft = text.size();
        iconv(cd, &in, &inLeft, &out, &outLeft);
        iconv_close(cd);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Decode100MiB_Floor_Iconv)->Unit(benchmark::kMillisecond);

// A key typed and taken back again, the count brought up to date after each.
void TypeAndUndo(MemoModel& model, std::int64_t at) {
    model.SealUndoStep();
    model.Replace(at, 0, u"x");
    benchmark::DoNotOptimize(model.MemoLineCount());
    model.Undo();
    benchmark::DoNotOptimize(model.MemoLineCount());
}

void BM_ModelKeystroke_Middle100MiB(benchmark::State& state) {
    DriveWith(100);
    MemoModel model;
    model.SetFormat(MemoFont(), RowWidth);
    model.SetText(TextFromFileBytes(ReadDataFile(), Korean()));
    model.MemoLineCount();
    const std::int64_t at = model.Text().LineStart(model.Text().LineCount() / 2) + 3;
    for (auto _ : state)
        TypeAndUndo(model, at);
}
BENCHMARK(BM_ModelKeystroke_Middle100MiB);

void BM_ModelKeystroke_Floor_OneLine(benchmark::State& state) {
    MemoModel model;
    model.SetFormat(MemoFont(), RowWidth);
    model.SetText(u"111aaaaaaaaaa");
    model.MemoLineCount();
    for (auto _ : state)
        TypeAndUndo(model, 3);
}
BENCHMARK(BM_ModelKeystroke_Floor_OneLine);

// The design point without the file: the decoded text made into the store and counted.
void BM_ModelStoreAndCount_DesignFile(benchmark::State& state) {
    DriveWith(0);
    const UnicodeString text = TextFromFileBytes(ReadDataFile(), Korean());
    MemoModel model;
    model.SetFormat(MemoFont(), RowWidth);
    for (auto _ : state) {
        model.SetText(text);
        benchmark::DoNotOptimize(model.MemoLineCountUpTo(TableSlots));
    }
}
BENCHMARK(BM_ModelStoreAndCount_DesignFile)->Unit(benchmark::kMillisecond);

// Every row of 10 MiB with wrapping lines, as the old memo counted them before it could stop.
void BM_ModelFullCount_10MiB(benchmark::State& state) {
    DriveWith(10);
    const UnicodeString text = TextFromFileBytes(ReadDataFile(), Korean());
    for (auto _ : state) {
        MemoModel model;
        model.SetFormat(MemoFont(), RowWidth);
        model.SetText(text);
        benchmark::DoNotOptimize(model.MemoLineCount());
    }
}
BENCHMARK(BM_ModelFullCount_10MiB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
