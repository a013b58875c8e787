// The memo: loading a file and counting its rows, beside the floor of plain Qt code, reading
// the file and QPlainTextEdit::setPlainText of the same text.
#include "Application.h"
#include "BenchSupport.h"
#include "CodePage.h"
#include "MemoView.h"
#include "TextFromFile.h"
#include "Unit1.h"
#include "private/Handles.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>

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
    const QString text =
        ToQString(TextFromFileBytes(MixedText(static_cast<std::size_t>(state.range(0)) << 20)));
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

// The memo as the user edits it: the window shown, the caret in the middle of the text. The
// large memo holds 100 MiB of the mixed text (a tenth in Hangul, every fiftieth line wrapping
// to six rows); the floor is the same memo with one line, and a memo of 1 MiB of the same text
// shows what does not grow with the size. Made once: placing the caret in the middle of
// 100 MiB counts the rows above it.
struct EditedMemo {
    BenchDrive drive;
    std::unique_ptr<TForm1> form;
    MemoView* view = nullptr;
    std::int64_t middle = 0;
    void CaretToTheMiddle() const {
        view->Apply([this](MemoEditor& e) { return e.SetSelection(middle, middle); });
    }
};

// 0: one line; 1: 100 MiB; 2: 1 MiB. Released before the toolkit goes, at the end of main.
std::unique_ptr<EditedMemo> editedMemos[3];

EditedMemo& Edited(std::int64_t which) {
    std::unique_ptr<EditedMemo>& memo = editedMemos[which];
    if (!memo) {
        memo = std::make_unique<EditedMemo>();
        // The one line is a short line of the mix, as the one the caret stands in below.
        memo->drive.WriteDataFile("4900000004900\r\n");
        memo->form = NewWindow();
        if (which > 0) {
            memo->drive.WriteDataFile(
                KoreanMixedText((which == 1 ? std::size_t{100} : std::size_t{1}) << 20));
            memo->form->Memo1->Lines->LoadFromFile("C:\\test2.txt");
        }
        memo->form->Show();
        memo->view = MemoOf(*memo->form);
        // The middle of the first short line past half the text, the same in both memos.
        const MemoText& text = memo->view->Editor().Model().Text();
        int line = text.LineAt(text.Length() / 2);
        while (text.Line(line).size() != 13)
            ++line;
        memo->middle = text.LineStart(line) + 6;
        memo->CaretToTheMiddle();
        memo->view->repaint();
    }
    return *memo;
}

const char* const Labels[] = {"one line", "100 MiB", "1 MiB"};

void SendKey(QWidget* widget, Qt::Key key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

void EditArguments(benchmark::internal::Benchmark* b) {
    b->ArgName("memo")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}

// A character typed in the middle and taken back with Backspace, each to its repaint.
void BM_MemoKeystroke(benchmark::State& state) {
    MemoView* view = Edited(state.range(0)).view;
    for (auto _ : state) {
        SendKey(view, Qt::Key_A, QStringLiteral("a"));
        QApplication::processEvents();
        SendKey(view, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    state.SetLabel(Labels[state.range(0)]);
}
BENCHMARK(BM_MemoKeystroke)->Apply(EditArguments);

// Page Down from the middle, to its repaint: in the large memo every page is new text.
void BM_MemoPageDown(benchmark::State& state) {
    EditedMemo& memo = Edited(state.range(0));
    MemoView* view = memo.view;
    for (auto _ : state) {
        // At the end of the text, back to the middle: every page timed is one to scroll to.
        if (state.range(0) != 0 &&
            view->Editor().Cursor() == view->Editor().Model().Text().Length()) {
            state.PauseTiming();
            memo.CaretToTheMiddle();
            QApplication::processEvents();
            state.ResumeTiming();
        }
        SendKey(view, Qt::Key_PageDown);
        QApplication::processEvents();
    }
    state.SetLabel(Labels[state.range(0)]);
}
BENCHMARK(BM_MemoPageDown)->Apply(EditArguments);

// Ctrl+End and then Ctrl+Home, each to its repaint, the first time after the file was opened:
// the view is anchored to a line, so neither lays out the text between. In 1 MiB and in
// 100 MiB of the mixed text; the two should cost the same.
void SendCtrlKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(widget, &press);
}

void JumpArguments(benchmark::internal::Benchmark* b) {
    b->ArgName("MiB")->Arg(1)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
}

template <bool Home> void JumpFirstTime(benchmark::State& state) {
    BenchDrive drive;
    // The window starts on one line (a large file would bring the box that the table is full).
    drive.WriteDataFile("Memo1........\r\n");
    auto form = NewWindow();
    form->Show();
    drive.WriteDataFile(KoreanMixedText(static_cast<std::size_t>(state.range(0)) << 20));
    MemoView* view = MemoOf(*form);
    for (auto _ : state) {
        state.PauseTiming();
        form->Memo1->Lines->LoadFromFile("C:\\test2.txt");
        view->repaint();
        if (Home) {
            SendCtrlKey(view, Qt::Key_End);
            view->repaint();
        }
        state.ResumeTiming();
        SendCtrlKey(view, Home ? Qt::Key_Home : Qt::Key_End);
        view->repaint();
    }
}

void BM_MemoCtrlEnd_First(benchmark::State& state) {
    JumpFirstTime<false>(state);
}
BENCHMARK(BM_MemoCtrlEnd_First)->Apply(JumpArguments);

void BM_MemoCtrlHome_AfterEnd(benchmark::State& state) {
    JumpFirstTime<true>(state);
}
BENCHMARK(BM_MemoCtrlHome_AfterEnd)->Apply(JumpArguments);

// Big edits in 100 MiB of the mixed text, each to its repaint, the window shown: select all
// and Delete, its undo, its redo, a paste of the whole text (copied before) at the end, the
// copy of all of it to the clipboard, and selecting all (which under X11 claims the primary
// selection). Run under X11 (QT_QPA_PLATFORM=xcb) as well: only there is there a primary
// selection.
// The floor is one memcpy of the text's UTF-16. The memo is loaded anew for every step.
enum class BigEdit { Delete, Undo, Redo, Paste, Copy, SelectAll };

struct BigMemo {
    BenchDrive drive;
    std::unique_ptr<TForm1> form;
    MemoView* view = nullptr;
    BigMemo() {
        drive.WriteDataFile("Memo1........\r\n");
        form = NewWindow();
        form->Show();
        view = MemoOf(*form);
        drive.WriteDataFile(KoreanMixedText(std::size_t{100} << 20));
    }
    void Load() {
        form->Memo1->Lines->LoadFromFile("C:\\test2.txt");
        view->repaint();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(view, &press);
        view->repaint();
    }
    // Everything before the step timed.
    void Before(BigEdit edit) {
        // A copy made in an earlier run holds the text it was made of: it goes untimed.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        Load();
        if (edit == BigEdit::SelectAll)
            return;
        Key(Qt::Key_A);
        if (edit == BigEdit::Copy)
            return;
        if (edit == BigEdit::Paste) {
            Key(Qt::Key_C);
            Key(Qt::Key_End);
            return;
        }
        if (edit != BigEdit::Delete)
            Key(Qt::Key_Delete, Qt::NoModifier);
        if (edit == BigEdit::Redo)
            Key(Qt::Key_Z);
    }
    void Step(BigEdit edit) {
        switch (edit) {
        case BigEdit::Delete:
            return Key(Qt::Key_Delete, Qt::NoModifier);
        case BigEdit::Undo:
            return Key(Qt::Key_Z);
        case BigEdit::Redo:
            return Key(Qt::Key_Y);
        case BigEdit::Paste:
            return Key(Qt::Key_V);
        case BigEdit::Copy:
            return Key(Qt::Key_C);
        case BigEdit::SelectAll:
            return Key(Qt::Key_A);
        }
    }
};

std::unique_ptr<BigMemo> bigMemo; // released before the toolkit goes, at the end of main

BigMemo& Big() {
    if (!bigMemo)
        bigMemo = std::make_unique<BigMemo>();
    return *bigMemo;
}

void BM_MemoBigEdit(benchmark::State& state) {
    const auto edit = static_cast<BigEdit>(state.range(0));
    BigMemo& memo = Big();
    for (auto _ : state) {
        state.PauseTiming();
        memo.Before(edit);
        state.ResumeTiming();
        memo.Step(edit);
    }
    static const char* const labels[] = {"select all + Delete", "undo",     "redo",
                                         "paste all",           "copy all", "select all"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_MemoBigEdit)
    ->ArgName("edit")
    ->DenseRange(0, 5)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// One copy of the 100 MiB text's UTF-16, the plain way: into memory of its own (which, as any
// copy's, the system must first give and clear), and into memory already touched.
void BM_MemoBigEdit_Floor_Memcpy(benchmark::State& state) {
    BigMemo& memo = Big();
    memo.Load();
    const std::u16string text = memo.view->Editor().Model().PlainText();
    const std::size_t bytes = text.size() * sizeof(char16_t);
    std::unique_ptr<char[]> touched;
    if (state.range(0) == 1) {
        touched = std::make_unique<char[]>(bytes);
        std::memset(touched.get(), 1, bytes);
    }
    for (auto _ : state) {
        std::unique_ptr<char[]> fresh;
        char* to = touched.get();
        if (!to) {
            fresh.reset(new char[bytes]);
            to = fresh.get();
        }
        std::memcpy(to, text.data(), bytes);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) == 1 ? "into touched memory" : "into new memory");
}
BENCHMARK(BM_MemoBigEdit_Floor_Memcpy)
    ->ArgName("touched")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A data file of one 10 MiB line without spaces, beside its floor: the same bytes in lines of
// 13 characters; and lines of as many bytes of words between spaces, Latin and Korean. Beside
// them a second floor: the same letters in lines that each all but fill a row of the memo, so
// that a page of them draws about as many glyphs as a page of the long line does (a page of
// 13-character lines draws a fraction of them).
// Ctrl+End from the start, Page Down and a keystroke with its Backspace in the middle, each
// to its repaint (of what the memo asks to be drawn again, as the event loop paints it), the
// window shown; an edited memo as above.
using LongLineMemo = EditedMemo;

// 0: 13-character lines; 1: one line; 2: one line of words; 3: one line of Korean words;
// 4: lines of a letter fewer than a row holds.
constexpr std::int64_t LongLineKinds = 5;
std::unique_ptr<LongLineMemo> longLineMemos[LongLineKinds];
constexpr std::int64_t FullRows = 4;
// The letters of the line without spaces that its first row holds, once the memo is shown.
std::size_t lettersInRow = 0;

std::string LongLineText(std::int64_t kind) {
    const std::size_t size = std::size_t{10} << 20;
    std::string text;
    text.reserve(size + size / 6);
    if (kind == 2 || kind == 3) {
        // "가나다 라마바사 아자 차카타파하. 가 나다라마, 바사아 " in code page 949.
        static constexpr std::string_view Korean =
            "\xb0\xa1\xb3\xaa\xb4\xd9 \xb6\xf3\xb8\xb6\xb9\xd9\xbb\xe7 \xbe\xc6\xc0\xda "
            "\xc2\xf7\xc4\xab\xc5\xb8\xc6\xc4\xc7\xcf. \xb0\xa1 \xb3\xaa\xb4\xd9\xb6\xf3\xb8\xb6, "
            "\xb9\xd9\xbb\xe7\xbe\xc6 ";
        const std::string_view Words =
            kind == 3 ? Korean
                      : "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                        "tempor incididunt ut labore et dolore magna aliqua ";
        // Whole words, so that no character is cut, then spaces.
        while (text.size() + Words.size() <= size)
            text += Words;
        text.append(size - text.size(), ' ');
        return text;
    }
    // A letter short of a full row, so that a letter typed in a line still fits its row.
    const std::size_t lineLetters = kind == 0 ? 13 : kind == FullRows ? lettersInRow - 1 : 0;
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += static_cast<char>('a' + i % 10);
        if (lineLetters > 0 && i % lineLetters == lineLetters - 1)
            text += "\r\n";
    }
    return text;
}

// How many letters of the line without spaces its first row holds in the memo shown.
std::size_t LettersInRow(MemoView& view) {
    std::u16string sample;
    for (int i = 0; i < 4 * MemoRowBreaker::LongLineUnits; ++i)
        sample += static_cast<char16_t>(u'a' + i % 10);
    const std::vector<int> starts = view.Editor().Model().Breaker().RowStarts(sample);
    if (starts.size() < 2 || starts[1] < 2) {
        // Lines of that many letters would not be the floor they are meant to be.
        (void)std::fputs("memo_bench: the memo does not break a long word into rows\n", stderr);
        std::exit(1);
    }
    return static_cast<std::size_t>(starts[1]);
}

LongLineMemo& LongLine(std::int64_t which) {
    // Only the memo measured stays, as in the program: with another one open beside it,
    // what was measured after it took up to fifteen times as long (a floor after the long
    // line) or twice as long (the long line's keystroke after the floor), for a reason not
    // found.
    for (std::int64_t other = 0; other < LongLineKinds; ++other)
        if (other != which)
            longLineMemos[other].reset();
    std::unique_ptr<LongLineMemo>& memo = longLineMemos[which];
    if (!memo) {
        memo = std::make_unique<LongLineMemo>();
        memo->drive.WriteDataFile("Memo1........\r\n");
        memo->form = NewWindow();
        memo->form->Show();
        if (which == FullRows) {
            // The rows' width is the memo's once it has shown a text.
            QApplication::processEvents();
            MemoOf(*memo->form)->repaint();
            lettersInRow = LettersInRow(*MemoOf(*memo->form));
        }
        memo->drive.WriteDataFile(LongLineText(which));
        memo->form->Memo1->Lines->LoadFromFile("C:\\test2.txt");
        memo->view = MemoOf(*memo->form);
        memo->middle = memo->view->Editor().Model().Text().Length() / 2;
        QApplication::processEvents();
        memo->view->repaint();
    }
    return *memo;
}

// Paints what the memo asked to be drawn again after a key, as the event loop would, and
// nothing more (the idle breaking of a long line's rows waits): the number of paints it took.
class PendingPaints : public QObject {
public:
    explicit PendingPaints(QWidget* view) : view_(view) { view_->installEventFilter(this); }
    ~PendingPaints() override { view_->removeEventFilter(this); }
    int Paint() {
        painted_ = 0;
        QCoreApplication::sendPostedEvents(view_->window(), QEvent::UpdateRequest);
        return painted_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Paint)
            ++painted_;
        return false;
    }

private:
    QWidget* view_;
    int painted_ = 0;
};

void LongLineArguments(benchmark::internal::Benchmark* b) {
    b->ArgName("one_line")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
}

// The first Ctrl+End after the file was opened. Each time the file's text is moved on by a
// letter, so that no rows found before are of use: a long line's rows past the view are
// found only when asked for, or while the program is idle. Straight after the first paint
// the program has not been idle; once `ready` it has been, until it had nothing left to do,
// as a user who looks at the window a moment before the key finds it.
void CtrlEndAfterOpening(benchmark::State& state, bool ready) {
    LongLineMemo& memo = LongLine(state.range(0));
    std::string text = LongLineText(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // By a character: one byte, or two of Hangul in code page 949.
        std::rotate(text.begin(),
                    text.begin() + (static_cast<unsigned char>(text.front()) >= 0x80 ? 2 : 1),
                    text.end());
        memo.drive.WriteDataFile(text);
        memo.form->Memo1->Lines->LoadFromFile("C:\\test2.txt");
        // Shown as a user would see it, first paint included, before the key.
        QApplication::processEvents();
        memo.view->repaint();
        if (ready) {
            QElapsedTimer waited;
            waited.start();
            const MemoLayouts& layouts = memo.view->Editor().Layouts();
            while (layouts.HasUnfinishedLines() && waited.elapsed() < 60'000)
                QApplication::processEvents();
            if (layouts.HasUnfinishedLines()) {
                state.SkipWithError("the memo did not fall idle within a minute");
                break;
            }
        }
        PendingPaints paints(memo.view);
        state.ResumeTiming();
        SendCtrlKey(memo.view, Qt::Key_End);
        if (paints.Paint() < 1) {
            state.SkipWithError("Ctrl+End was not drawn");
            break;
        }
    }
}
void BM_MemoLongLine_CtrlEnd(benchmark::State& state) {
    CtrlEndAfterOpening(state, false);
}
BENCHMARK(BM_MemoLongLine_CtrlEnd)->Apply(LongLineArguments)->Iterations(3);
void BM_MemoLongLine_CtrlEnd_Ready(benchmark::State& state) {
    CtrlEndAfterOpening(state, true);
}
BENCHMARK(BM_MemoLongLine_CtrlEnd_Ready)->Apply(LongLineArguments)->Iterations(3);

void BM_MemoLongLine_PageDown(benchmark::State& state) {
    LongLineMemo& memo = LongLine(state.range(0));
    memo.CaretToTheMiddle();
    memo.view->repaint();
    PendingPaints paints(memo.view);
    const std::int64_t end = memo.view->Editor().Model().Text().Length();
    for (auto _ : state) {
        // At the text's end Page Down has nothing to show: back to the middle first.
        if (memo.view->Editor().Cursor() == end) {
            state.PauseTiming();
            memo.CaretToTheMiddle();
            paints.Paint();
            state.ResumeTiming();
        }
        SendKey(memo.view, Qt::Key_PageDown);
        if (paints.Paint() < 1) {
            state.SkipWithError("Page Down was not drawn");
            break;
        }
    }
}
BENCHMARK(BM_MemoLongLine_PageDown)->Apply(LongLineArguments);

void BM_MemoLongLine_Keystroke(benchmark::State& state) {
    LongLineMemo& memo = LongLine(state.range(0));
    memo.CaretToTheMiddle();
    memo.view->repaint();
    PendingPaints paints(memo.view);
    for (auto _ : state) {
        SendKey(memo.view, Qt::Key_A, QStringLiteral("a"));
        const int typed = paints.Paint();
        SendKey(memo.view, Qt::Key_Backspace);
        if (typed + paints.Paint() < 2) {
            state.SkipWithError("a key was not drawn");
            break;
        }
    }
}
BENCHMARK(BM_MemoLongLine_Keystroke)->Apply(LongLineArguments);

// A Korean letter being composed in the middle, as an input method shows it: a preedit, then
// the preedit taken away, each to its repaint.
void BM_MemoLongLine_Preedit(benchmark::State& state) {
    LongLineMemo& memo = LongLine(state.range(0));
    memo.CaretToTheMiddle();
    memo.view->repaint();
    PendingPaints paints(memo.view);
    for (auto _ : state) {
        QInputMethodEvent preedit(QString::fromUtf8("\u3131"), {});
        QApplication::sendEvent(memo.view, &preedit);
        const int shown = paints.Paint();
        QInputMethodEvent cleared;
        QApplication::sendEvent(memo.view, &cleared);
        if (shown + paints.Paint() < 2) {
            state.SkipWithError("the preedit was not drawn");
            break;
        }
    }
}
BENCHMARK(BM_MemoLongLine_Preedit)->Apply(LongLineArguments);

// Under X11: another X client (xclip) reading the clipboard after Ctrl+A, Ctrl+C in the
// memo, until it has the whole text; the floor is xclip itself serving the same text
// (UTF-8, LF) to the same reader. Beside them, Qt's own clipboard serving the same text set
// as a string (QClipboard::setText), to tell the memo's part from the toolkit's.
void ReadClipboardWithXclip() {
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop; // the memo's side of the transfer runs here
    QObject::connect(&xclip, &QProcess::finished, &loop, &QEventLoop::quit);
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    loop.exec();
}

void BM_MemoBigCopy_ReadByAnotherClient(benchmark::State& state) {
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        state.SkipWithError("another X client reads only under X11");
        return;
    }
    BigMemo& memo = Big();
    const auto server = state.range(0); // 0: the memo, 1: xclip, 2: Qt given a string
    const QTemporaryDir folder;
    const QString served = folder.filePath("served.txt");
    QString text;
    if (server != 0) {
        memo.Load();
        text = QString::fromStdU16String(memo.view->Editor().Model().PlainText());
        QFile file(served);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (server == 1) {
            // xclip takes the clipboard, serves it once in the background, then goes.
            QProcess::execute("xclip", {"-i", "-selection", "clipboard", "-loops", "1", served});
        } else if (server == 2) {
            QGuiApplication::clipboard()->setText(text);
        } else {
            memo.Before(BigEdit::Copy);
            memo.Step(BigEdit::Copy);
        }
        state.ResumeTiming();
        ReadClipboardWithXclip();
    }
    static const char* const labels[] = {"the memo's copy", "xclip serving the same text",
                                         "Qt serving it as a string"};
    state.SetLabel(labels[server]);
}
BENCHMARK(BM_MemoBigCopy_ReadByAnotherClient)
    ->ArgName("server")
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Peak memory across the four, one after the other, against the memory at rest (the text
// loaded, selected and copied to the clipboard).
std::int64_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtoll(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

void BM_MemoBigEdits_PeakRSS(benchmark::State& state) {
    BigMemo& memo = Big();
    for (auto _ : state) {
        memo.Load();
        memo.Key(Qt::Key_A);
        memo.Key(Qt::Key_C);
        const double pasted =
            static_cast<double>(memo.view->Editor().Model().Text().Length()) * 2 / 1024;
        const auto rest = static_cast<double>(StatusKiB("VmRSS:"));
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        memo.Key(Qt::Key_Delete, Qt::NoModifier);
        memo.Key(Qt::Key_Z);
        memo.Key(Qt::Key_Y);
        memo.Key(Qt::Key_V);
        const auto peak = static_cast<double>(StatusKiB("VmHWM:"));
        state.counters["rest_MiB"] = rest / 1024;
        state.counters["peak_MiB"] = peak / 1024;
        state.counters["pasted_MiB"] = pasted / 1024;
        state.counters["peak_vs_rest"] = peak / rest;
    }
}
BENCHMARK(BM_MemoBigEdits_PeakRSS)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (std::unique_ptr<EditedMemo>& memo : editedMemos)
        memo.reset();
    for (std::unique_ptr<LongLineMemo>& memo : longLineMemos)
        memo.reset();
    bigMemo.reset();
    return 0;
}
