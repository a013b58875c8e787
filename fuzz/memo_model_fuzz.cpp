// The memo's text model against its reference, driven by fuzz bytes: each edit (insert,
// delete, replace a selection, undo, redo, a copy sharing the text's chunks and a paste of
// it) is applied to the model and to a plain QString, and after each the texts and the line
// counts agree, the reference's from QTextLayout, and so does the count up to a limit, and
// the copy still holds what was copied. The bytes also choose how many lines the text starts
// with (up to a few hundred, over many chunks, and maybe a line long enough to be broken in
// windows) and from what size on an edit's text moves into the history as chunks rather than
// being copied. Now and then the text starts as a file's bytes that the model keeps as read
// (in a made-up double-byte code page), its reference their whole decode, and what was
// decoded of them is now and then given up again, a long line kept is now and then hashed
// as the view has it hashed while the program is idle, and now and then drawn with a preedit
// in it, its rows then those of the line with the preedit put in.
#include "MemoModel.h"
#include "MemoReference.h"
#include "TestDecoder.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t Next() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QFont font = MemoFont();
    Bytes bytes{data, size};
    const qreal width = 40 + bytes.Next() * 3;
    MemoModel model;
    model.SetFormat(font, width);
    static constexpr std::int64_t movedFrom[] = {0, 1, 40, 500, MemoModel::MovedEditUnits};
    model.SetMovedEditUnits(movedFrom[bytes.Next() % std::size(movedFrom)]);
    QString reference;
    for (int line = bytes.Next() * 2; line > 0; --line)
        reference += EditPieces()[bytes.Next() % EditPieces().size()] + "\n";
    // Now and then a line long enough to be broken in windows, and only as far as a count
    // or the edits need.
    if (const std::uint8_t longLine = bytes.Next(); longLine % 2 == 1) {
        const QString& piece = EditPieces()[bytes.Next() % EditPieces().size()];
        reference += piece.repeated(static_cast<int>(1200 + longLine * 12) /
                                    static_cast<int>(std::max<qsizetype>(1, piece.size()))) +
                     "\n";
    }
    reference = Normalised(reference);
    if (const std::uint8_t asBytes = bytes.Next(); asBytes % 3 == 0) {
        // Bytes over several chunks: breaks of every kind, pairs and cut pairs, separators,
        // and maybe a line longer than a chunk.
        std::mt19937 random(bytes.Next() << 8 | bytes.Next());
        std::string file;
        const std::size_t size = std::size_t{asBytes} * 200;
        bool longLine = asBytes % 2 == 1;
        while (file.size() < size) {
            const unsigned pick = random() % 100;
            static constexpr const char* Breaks[] = {"\n", "\r", "\r\n", "\x1E"};
            if (pick < 4)
                file += Breaks[random() % std::size(Breaks)];
            else if (pick < 30)
                file += static_cast<char>(0x80 + random() % 0x80);
            else if (pick < 40)
                file += ' ';
            else
                file += static_cast<char>('a' + random() % 26);
            if (longLine && file.size() >= size / 2) {
                file.append(20000, 'w');
                longLine = false;
            }
        }
        auto block = std::make_shared<MemoBlock>(file.size());
        std::memcpy(block->Data(), file.data(), file.size());
        model.SetText(
            MemoText::FromBytes(std::move(block), file.size(), std::make_shared<TestDecoder>()));
        reference = TestDecoder::Whole(file);
    } else {
        model.SetText(View(reference));
    }
    std::vector<QString> undone, redone;
    MemoText copy; // the last copy taken, and what it must still hold
    QString copied;
    std::uint64_t composedTexts = 0;
    for (int step = 0; step < 24 && bytes.size > 0; ++step) {
        const std::uint8_t kind = bytes.Next() % 7;
        const qsizetype length = reference.size();
        // The caret never stands inside a surrogate pair.
        auto place = [&](qsizetype at) {
            at = std::min(at, length);
            return at > 0 && at < length && reference[at].isLowSurrogate() ? at + 1 : at;
        };
        if (kind == 3) {
            if (!model.CanUndo())
                continue;
            model.Undo();
            redone.push_back(reference);
            reference = undone.back();
            undone.pop_back();
        } else if (kind == 4) {
            if (!model.CanRedo())
                continue;
            model.Redo();
            undone.push_back(reference);
            reference = redone.back();
            redone.pop_back();
        } else {
            const qsizetype at = place((bytes.Next() << 8 | bytes.Next()) % (length + 1));
            // Mostly a few characters, now and then many lines.
            const std::uint8_t span = bytes.Next();
            const qsizetype end = kind == 0 ? at : place(at + (span < 224 ? span % 64 : span * 40));
            if (kind == 5) { // a copy, sharing the text's chunks
                copy = model.Text().Share(at, end - at);
                copied = reference.mid(at, end - at);
                continue;
            }
            QString inserted;
            if (kind != 1 && kind != 6)
                for (int n = bytes.Next() % 4; n >= 0; --n)
                    inserted += EditPieces()[bytes.Next() % EditPieces().size()];
            inserted = kind == 6 ? copied : Normalised(inserted); // 6: a paste of the copy
            if (end > at || !inserted.isEmpty()) {
                undone.push_back(reference);
                redone.clear();
            }
            model.SealUndoStep();
            if (kind == 6)
                model.Replace(at, end - at, copy.Share(0, copy.Length()));
            else
                model.Replace(at, end - at, View(inserted));
            reference.replace(at, end - at, inserted);
        }
        // What was decoded of the bytes now and then given up, as the view does after painting.
        if (const std::uint8_t forget = bytes.Next(); forget % 4 == 0)
            model.ForgetDecoded(std::size_t{forget} * 64);
        // Now and then the long line kept is hashed, as the view has it hashed while idle,
        // in steps of a few blocks or more.
        if (const std::uint8_t idle = bytes.Next(); idle % 4 == 1)
            for (int line = 0; line < model.Text().LineCount(); ++line)
                while (model.Text().Line(line).size() > MemoRowBreaker::WindowUnits &&
                       model.Rows().HashFurther(model.Text().Line(line), model.TextVersion(),
                                                std::size_t{idle} * 256)) {
                }
        // Now and then a preedit in a long line, as the view lays the line out with it, its
        // rows found as far as some are wanted; the edits and counts after it find the line
        // again from it.
        if (const std::uint8_t preedit = bytes.Next(); preedit % 4 == 2)
            for (int line = 0; line < model.Text().LineCount(); ++line) {
                const std::u16string_view text = model.Text().Line(line);
                if (text.size() <= MemoRowBreaker::WindowUnits)
                    continue;
                std::size_t at = (std::size_t{preedit} * 997) % (text.size() + 1);
                if (at > 0 && at < text.size() && QChar::isLowSurrogate(text[at]))
                    ++at;
                const std::u16string_view letters = preedit % 8 == 2 ? u"\u3131" : u"\uAC00\uB098";
                std::u16string composed(text.substr(0, at));
                composed += letters;
                composed += text.substr(at);
                const std::uint64_t version = MemoRowBreaker::ComposedVersions | ++composedTexts;
                model.Rows().LineComposed({text.data(), text.size(), model.TextVersion()},
                                          {composed.data(), composed.size(), version}, at,
                                          letters.size());
                bool complete = false;
                const std::vector<int> starts =
                    model.Rows().RowStartsOf(composed, {1 + preedit / 4, -1}, complete, version);
                const std::vector<int> whole = model.Rows().RowStarts(composed);
                if (starts.size() > whole.size() ||
                    !std::equal(starts.begin(), starts.end(), whole.begin()) ||
                    (complete && starts.size() != whole.size()))
                    std::abort();
                break;
            }
        if (QString::fromStdU16String(model.PlainText()) != reference ||
            QString::fromStdU16String(copy.Text()) != copied)
            std::abort();
        // Widths here go far below the memo's, where Qt lets whitespace and tabs hang past a
        // row's end: only the counts are compared (the tests check the rows' widths).
        // The count up to a limit first, which may leave a long line broken only so far.
        const ReferenceRows rows = Reference(reference, font, width);
        const int limit = 1 + bytes.Next() * 2;
        if (model.LineCountUpTo(limit) != std::min(rows.count, limit))
            std::abort();
        if (bytes.Next() % 2 == 0 && model.LineCount() != rows.count)
            std::abort();
    }
    // Whatever was left broken only so far, the full count at the end.
    if (model.LineCount() != Reference(reference, font, width).count)
        std::abort();
    return 0;
}
