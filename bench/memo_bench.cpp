// The memo: loading a file and counting its rows, beside the floor of plain Qt code, reading
// the file and QPlainTextEdit::setPlainText of the same text.
#include "Application.h"
#include "BenchSupport.h"
#include "CodePage.h"
#include "private/MemoView.h"
#include "TextFromFile.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TForm1> NewWindow() {
    auto form = std::make_unique<TForm1>(nullptr);
    form->Create();
    return form;
}

MemoView* MemoOf(TForm1& form) {
    return static_cast<MemoView*>(form.Memo1->Handle().widget.data());
}

std::string TextOfSize(int which) {
    switch (which) {
    case 0:
        return ShortLines(10001);
    case 1:
        return MixedText(1 << 20);
    default:
        return MixedText(10 << 20);
    }
}

void RowCountArguments(benchmark::internal::Benchmark* b) {
    b->ArgName("text")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

// The first count after the text changed: rows of lines that may wrap are laid out.
void BM_MemoRowCount_First(benchmark::State& state) {
    BenchDrive drive;
    drive.WriteDataFile("Memo1........\r\n");
    auto form = NewWindow();
    const QString text = ToQString(TextFromFileBytes(TextOfSize(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        state.PauseTiming();
        MemoOf(*form)->SetText(text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(form->Memo1->Lines->Count());
    }
}
BENCHMARK(BM_MemoRowCount_First)->Apply(RowCountArguments)->Iterations(5);

void BM_MemoRowCount_Repeated(benchmark::State& state) {
    BenchDrive drive;
    drive.WriteDataFile("Memo1........\r\n");
    auto form = NewWindow();
    MemoOf(*form)->SetText(
        ToQString(TextFromFileBytes(TextOfSize(static_cast<int>(state.range(0))))));
    form->Memo1->Lines->Count();
    for (auto _ : state)
        benchmark::DoNotOptimize(form->Memo1->Lines->Count());
}
BENCHMARK(BM_MemoRowCount_Repeated)->Apply(RowCountArguments);

// Where the memo stops being quick: the text set and counted, past the capacity as well.
void BM_MemoSetText(benchmark::State& state) {
    BenchDrive drive;
    drive.WriteDataFile("Memo1........\r\n");
    auto form = NewWindow();
    const QString text = ToQString(
        TextFromFileBytes(MixedText(static_cast<std::size_t>(state.range(0)) << 20)));
    for (auto _ : state) {
        MemoOf(*form)->SetText(text);
        benchmark::DoNotOptimize(form->Memo1->Lines->Count());
    }
}
BENCHMARK(BM_MemoSetText)
    ->ArgName("MiB")
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void LoadSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("bytes")->Arg(150 << 10)->Arg(1 << 20)->Arg(4 << 20)->Arg(8 << 20);
    b->Unit(benchmark::kMillisecond);
}

void BM_MemoLoad(benchmark::State& state) {
    BenchDrive drive;
    drive.WriteDataFile("Memo1........\r\n");
    auto form = NewWindow();
    drive.WriteDataFile(MixedText(static_cast<std::size_t>(state.range(0)) - 600));
    for (auto _ : state) {
        form->Memo1->Lines->LoadFromFile("C:\\test2.txt");
        benchmark::DoNotOptimize(form->Memo1->Lines->Count());
    }
}
BENCHMARK(BM_MemoLoad)->Apply(LoadSizes);

void BM_MemoLoad_Floor_SetPlainText(benchmark::State& state) {
    BenchDrive drive;
    drive.WriteDataFile(MixedText(static_cast<std::size_t>(state.range(0)) - 600));
    QWidget window;
    QPlainTextEdit edit(&window);
    edit.setGeometry(0, 128, 697, 273);
    for (auto _ : state) {
        QFile file(QString::fromStdString((drive.Folder() / "test2.txt").string()));
        file.open(QIODevice::ReadOnly);
        edit.setPlainText(QString::fromLatin1(file.readAll()));
    }
}
BENCHMARK(BM_MemoLoad_Floor_SetPlainText)->Apply(LoadSizes);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
