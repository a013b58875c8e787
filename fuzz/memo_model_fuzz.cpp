// The memo's text model against its reference, driven by fuzz bytes: each edit (insert,
// delete, replace a selection, undo, redo, a copy sharing the text's chunks and a paste of
// it) is applied to the model and to a plain QString, and after each the texts and the line
// counts agree, the reference's from QTextLayout, and so does the count up to a limit, and
// the copy still holds what was copied; the rows of each long line the step changed, found
// as the view asks for them, start where Qt's layout of the whole line starts them. The bytes
// also choose how many lines the text starts with (up to a few hundred, over many chunks, and
// maybe a long line broken in windows: one piece repeated, or runs of Latin, Hangul, digits,
// punctuation and spaces up to 20,000 units, past Qt's shaping pieces) and from what size on
// an edit's text moves into the history as chunks rather than being copied. Now and then the
// text starts as a file's bytes that the model keeps as read (in a made-up double-byte code
// page), made up or given in the input itself, its reference their whole decode, and what was
// decoded of them is now and then given up again, a long line kept is now and then hashed as
// the view has it hashed while the program is idle, and now and then drawn with a preedit in
// it, its rows then those of the line with the preedit put in.
#include "MemoModel.h"
#include "MemoReference.h"
#include "TestDecoder.h"

#include <QGuiApplication>
#include <QHash>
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

// Lines up to this long have their rows compared with Qt's layout of the whole line, which
// takes Qt far longer than the memo's windows past a few thousand units.
constexpr qsizetype WholeLayoutUnits = 20000;

// A long line of runs in one script each, Latin or Hangul, many longer than Qt's shaping
// pieces: words of letters, digits and punctuation between spaces, now and then a run of
// spaces or a long word without any.
QString MixedLine(std::mt19937& random, qsizetype length) {
    QString line;
    while (line.size() < length) {
        const bool hangul = random() % 3 == 0;
        const qsizetype runEnd = line.size() + 64 + random() % 9000;
        while (line.size() < runEnd) {
            const unsigned pick = random() % 200;
            auto letter = [&] {
                return hangul ? QChar(static_cast<char16_t>(0xAC00 + random() % 11172))
                              : QChar(static_cast<char16_t>((random() % 8 == 0 ? 'A' : 'a') +
                                                            random() % 26));
            };
            if (pick < 22)
                line += ' ';
            else if (pick < 24)
                line += QString(static_cast<qsizetype>(2 + random() % 400), u' ');
            else if (pick < 31)
                line += QChar(u".,;:!?-()'"[random() % 10]);
            else if (pick < 46)
                line += QChar(static_cast<char16_t>('0' + random() % 10));
            else if (pick == 46)
                for (qsizetype n = 200 + random() % 6000; n > 0; --n)
                    line += letter();
            else
                line += letter();
        }
    }
    line.truncate(length);
    if (line.back().isHighSurrogate())
        line.chop(1);
    return line;
}

// Where Qt's layout of the whole line starts its rows, in the memo's font, width and options.
std::vector<int> WholeLineStarts(const QString& line, qreal width) {
    QTextLayout layout(line);
    LayOutWholeAsQt(layout, width);
    std::vector<int> starts;
    for (int row = 0; row < layout.lineCount(); ++row)
        starts.push_back(layout.lineAt(row).textStart());
    if (starts.empty())
        starts.push_back(0);
    return starts;
}

// The reference's rows, each line laid out whole by Qt once while it stays unchanged.
class QtRows {
public:
    explicit QtRows(qreal width) : width_(width) {}
    const std::vector<int>& Starts(const QString& line) {
        auto found = starts_.find(line);
        if (found == starts_.end())
            found = starts_.insert(line, WholeLineStarts(line, width_));
        return *found;
    }
    // The memo line count of `text`: its rows, less an empty last one.
    int Count(const QString& text) {
        const QStringList lines = QString(text).replace(QChar(0x2029), u'\n').split(u'\n');
        int count = 0;
        for (const QString& line : lines)
            count += static_cast<int>(Starts(line).size());
        return lines.back().isEmpty() ? count - 1 : count;
    }

private:
    qreal width_;
    QHash<QString, std::vector<int>> starts_;
};

// The rows of the model's long lines in [first, last], up to WholeLayoutUnits long, found as
// the view finds them (as far as `wanted` rows first, then all), start where Qt's layout of
// the whole line starts them.
void CompareRows(MemoModel& model, int first, int last, std::int64_t wanted, QtRows& qt) {
    for (int line = first; line <= last && line < model.Text().LineCount(); ++line) {
        const std::u16string_view text = model.Text().Line(line);
        if (text.size() <= MemoRowBreaker::LongLineUnits ||
            text.size() > static_cast<std::size_t>(WholeLayoutUnits))
            continue;
        const std::vector<int> expected =
            qt.Starts(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
        for (const std::int64_t rows : {wanted, std::int64_t{INT32_MAX}}) {
            bool complete = false;
            // Read in stretches, as the layouts read it.
            MemoLineStretches read = model.Stretches(line);
            const std::vector<int>& starts =
                model.LongLineStarts(read, {rows, -1}, complete, {line, model.TextVersion()});
            if (starts.size() > expected.size() ||
                !std::equal(starts.begin(), starts.end(), expected.begin()) ||
                (complete && starts.size() != expected.size()) || (rows == INT32_MAX && !complete))
                std::abort();
        }
    }
}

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
    if (const std::uint8_t longLine = bytes.Next(); longLine % 4 == 1) {
        const QString& piece = EditPieces()[bytes.Next() % EditPieces().size()];
        reference += piece.repeated(static_cast<int>(1200 + longLine * 12) /
                                    static_cast<int>(std::max<qsizetype>(1, piece.size()))) +
                     "\n";
    } else if (longLine % 4 == 3) {
        std::mt19937 random(bytes.Next() << 8 | bytes.Next());
        const qsizetype units =
            MemoRowBreaker::LongLineUnits + 1 +
            (bytes.Next() << 8 | bytes.Next()) % (WholeLayoutUnits - MemoRowBreaker::LongLineUnits);
        reference += MixedLine(random, units) + "\n";
    }
    reference = Normalised(reference);
    if (const std::uint8_t asBytes = bytes.Next(); asBytes == 0xFF) {
        // A file's bytes given whole in the input, its length in the three bytes before them:
        // bytes cut where the model's chunks end. The text ends at the first NUL.
        std::size_t size = std::size_t{bytes.Next()} << 16;
        size |= std::size_t{bytes.Next()} << 8;
        size |= bytes.Next();
        size = std::min(size, bytes.size);
        auto block = std::make_shared<MemoBlock>(size);
        std::memcpy(block->Data(), bytes.data, size);
        const std::string_view file(reinterpret_cast<const char*>(bytes.data), size);
        model.SetText(MemoText::FromBytes(std::move(block), size, std::make_shared<TestDecoder>()));
        reference = TestDecoder::Whole(file.substr(0, file.find('\0')));
        bytes.data += size;
        bytes.size -= size;
    } else if (asBytes % 3 == 0) {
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
    QtRows qt(width);
    for (int step = 0; step < 24 && bytes.size > 0; ++step) {
        const std::uint8_t kind = bytes.Next() % 7;
        const qsizetype length = reference.size();
        // Where the step changed the text: the lines from `changed` to `changed` + `changes`.
        std::int64_t changed = 0;
        std::int64_t changes = 0;
        // The caret never stands inside a surrogate pair.
        auto place = [&](qsizetype at) {
            at = std::min(at, length);
            return at > 0 && at < length && reference[at].isLowSurrogate() ? at + 1 : at;
        };
        if (kind == 3) {
            if (!model.CanUndo())
                continue;
            const MemoModel::Stepped step = model.Undo();
            changed = step.position;
            changes = step.inserted;
            redone.push_back(reference);
            reference = undone.back();
            undone.pop_back();
        } else if (kind == 4) {
            if (!model.CanRedo())
                continue;
            const MemoModel::Stepped step = model.Redo();
            changed = step.position;
            changes = step.inserted;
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
            changed = at;
            changes = inserted.size();
        }
        // What was decoded of the bytes now and then given up, as the view does after painting.
        if (const std::uint8_t forget = bytes.Next(); forget % 4 == 0)
            model.ForgetDecoded(std::size_t{forget} * 64);
        // Now and then the long line kept is hashed, as the view has it hashed while idle,
        // in steps of a few blocks or more.
        if (const std::uint8_t idle = bytes.Next(); idle % 4 == 1)
            for (int line = 0; line < model.Text().LineCount(); ++line)
                while (model.Text().Line(line).size() > MemoRowBreaker::LongLineUnits &&
                       model.LongLines().HashFurther(model.Text().Line(line),
                                                     {line, model.TextVersion()},
                                                     std::size_t{idle} * 256)) {
                }
        // Now and then a preedit in a long line, as the view lays the line out with it, its
        // rows found as far as some are wanted; the edits and counts after it find the line
        // again from it.
        if (const std::uint8_t preedit = bytes.Next(); preedit % 4 == 2)
            for (int line = 0; line < model.Text().LineCount(); ++line) {
                const std::u16string_view text = model.Text().Line(line);
                if (text.size() <= MemoRowBreaker::LongLineUnits)
                    continue;
                std::size_t at = (std::size_t{preedit} * 997) % (text.size() + 1);
                if (at > 0 && at < text.size() && QChar::isLowSurrogate(text[at]))
                    ++at;
                const std::u16string_view letters = preedit % 8 == 2 ? u"\u3131" : u"\uAC00\uB098";
                std::u16string composed(text.substr(0, at));
                composed += letters;
                composed += text.substr(at);
                const std::uint64_t version = MemoRowBreaker::ComposedVersions | ++composedTexts;
                model.LongLines().LineComposed({line, text.size(), model.TextVersion()},
                                               {line, composed.size(), version}, at,
                                               letters.size());
                bool complete = false;
                const std::vector<int> starts = model.LongLines().RowStartsOf(
                    model.Breaker(), composed, {1 + preedit / 4, -1}, complete, {line, version});
                // Qt's layout of the whole line where it is quick enough, else the breaker's
                // own windows from the line's start.
                const std::vector<int> whole =
                    composed.size() <= static_cast<std::size_t>(WholeLayoutUnits)
                        ? qt.Starts(QString::fromStdU16String(composed))
                        : model.Breaker().RowStarts(composed);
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
        // row's end: the rows' starts and counts are compared (the tests check their widths).
        // The count up to a limit first, which may leave a long line broken only so far.
        const int count = qt.Count(reference);
        const int limit = 1 + bytes.Next() * 2;
        if (model.MemoLineCountUpTo(limit) != std::min(count, limit))
            std::abort();
        if (bytes.Next() % 2 == 0 && model.MemoLineCount() != count)
            std::abort();
        CompareRows(model, model.Text().LineAt(changed), model.Text().LineAt(changed + changes),
                    1 + bytes.Next() % 16, qt);
    }
    // Whatever was left broken only so far, the full count at the end.
    if (model.MemoLineCount() != qt.Count(reference))
        std::abort();
    return 0;
}
