// The memo's text model against its reference, driven by fuzz bytes: each edit (insert,
// delete, replace a selection, undo, redo, a copy sharing the text's chunks and a paste of
// it) is applied to the model and to a plain QString, and after each the texts and the line
// counts agree, the reference's from QTextLayout, and so does the count up to a limit, and
// the copy still holds what was copied. The bytes also choose how many lines the text starts
// with (up to a few hundred, over many chunks, and maybe a line long enough to be broken in
// windows) and from what size on an edit's text moves into the history as chunks rather than
// being copied.
#include "MemoModel.h"
#include "MemoReference.h"

#include <QGuiApplication>
#include <cstdlib>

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
    model.SetText(View(reference));
    std::vector<QString> undone, redone;
    MemoText copy; // the last copy taken, and what it must still hold
    QString copied;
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
