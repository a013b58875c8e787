// The memo's text model against a reference: a plain QString edited the same way, its rows
// counted by laying every line out with QTextLayout at the same font and width. No widget:
// a QGuiApplication only, for the fonts.
#include "FileText.h"
#include "MemoModel.h"
#include "MemoReference.h"
#include "TestDecoder.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>
#include <limits>

namespace {

// Random pieces of text: words, Hangul, breaks of every kind, long words, marks.
QString RandomPiece(QRandomGenerator& random) {
    const QStringList& pieces = EditPieces();
    QString text;
    const int count = 1 + static_cast<int>(random.bounded(4));
    for (int i = 0; i < count; ++i)
        text += pieces[static_cast<int>(random.bounded(pieces.size()))];
    return text;
}

// A model holding `count` short numbered lines, every one's rows counted.
QString NumberedLines(MemoModel& model, int count) {
    model.SetFormat(MemoFont(), 300);
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString("line %1\n").arg(i);
    model.SetText(View(text));
    model.MemoLineCount();
    return text;
}

} // namespace

class MemoModelTest : public QObject {
    Q_OBJECT

private slots:
    // Random edits, undos, redos, copies and pastes of them, applied to the model and to the
    // reference: after every step the texts and the line counts agree, and the last copy is
    // still what was copied. Edits are copied into the history, or (past a
    // bound) their text moves there as chunks, or both mixed.
    void editsAgreeWithTheReference_data() {
        QTest::addColumn<qint64>("movedEditUnits");
        QTest::newRow("edits copied") << qint64{INT64_MAX};
        QTest::newRow("edits moved as chunks") << qint64{0};
        QTest::newRow("big edits moved, small ones copied") << qint64{300};
    }
    void editsAgreeWithTheReference() {
        QFETCH(qint64, movedEditUnits);
        const QFont font = MemoFont();
        for (const qreal width : {120.0, 300.0, 689.0}) {
            for (int sequence = 0; sequence < 100; ++sequence) {
                QRandomGenerator random(static_cast<quint32>(sequence * 7919 + width));
                MemoModel model;
                model.SetFormat(font, width);
                model.SetMovedEditUnits(movedEditUnits);
                QString reference = Normalised(RandomPiece(random));
                model.SetText(View(reference));
                std::vector<QString> undo;
                std::vector<QString> redo;
                MemoText copy;
                QString copied;
                for (int step = 0; step < 30; ++step) {
                    const qsizetype length = reference.size();
                    // The caret never stands inside a surrogate pair.
                    auto between = [&](qsizetype at) {
                        return at > 0 && at < length && reference[at].isLowSurrogate() ? at + 1
                                                                                       : at;
                    };
                    const qsizetype at = between(
                        static_cast<qsizetype>(random.bounded(static_cast<quint32>(length + 1))));
                    const int kind = static_cast<int>(random.bounded(9));
                    const qsizetype end = between(at + static_cast<qsizetype>(random.bounded(
                                                           static_cast<quint32>(length - at + 1))));
                    if (kind == 7) {
                        copy = model.Text().Share(at, end - at);
                        copied = reference.mid(at, end - at);
                    } else if (kind == 8) {
                        if (end > at || !copied.isEmpty()) {
                            undo.push_back(reference);
                            redo.clear();
                        }
                        model.SealUndoStep();
                        model.Replace(at, end - at, copy.Share(0, copy.Length()));
                        reference.replace(at, end - at, copied);
                    } else if (kind == 5 && model.CanUndo()) {
                        model.Undo();
                        redo.push_back(reference);
                        reference = undo.back();
                        undo.pop_back();
                    } else if (kind == 6 && model.CanRedo()) {
                        model.Redo();
                        undo.push_back(reference);
                        reference = redo.back();
                        redo.pop_back();
                    } else {
                        // Insert, delete or replace a selection; a paste of many lines now and
                        // then, so that the text spans many chunks.
                        const qsizetype removed = kind == 0 ? 0 : end - at;
                        QString inserted = kind == 1 ? QString() : RandomPiece(random);
                        if (kind == 4)
                            inserted = QString("pasted line\r\n").repeated(100);
                        // An edit that changes nothing is no step to take back.
                        if (removed > 0 || !inserted.isEmpty()) {
                            undo.push_back(reference);
                            redo.clear();
                        }
                        model.SealUndoStep();
                        model.Replace(at, removed, View(Normalised(inserted)));
                        reference.replace(at, removed, Normalised(inserted));
                    }
                    QCOMPARE(QString::fromStdU16String(model.PlainText()), reference);
                    QCOMPARE(QString::fromStdU16String(copy.Text()), copied);
                    const ReferenceRows rows = Reference(reference, font, width);
                    QVERIFY(!rows.tooWide);
                    QCOMPARE(model.MemoLineCount(), rows.count);
                }
            }
        }
    }

    void rowsMatchTheLayout_data() {
        QTest::addColumn<QString>("text");
        const QString wide = QString("word ").repeated(300);
        QString edge;
        for (int length = 40; length <= 150; ++length)
            edge +=
                QString("m").repeated(length) + "\n" + QString("Wi").repeated(length / 2) + "\n";
        QTest::newRow("empty") << "";
        QTest::newRow("one line") << "Memo1";
        QTest::newRow("final break does not count") << "a\nb\n";
        QTest::newRow("only breaks") << "\n\n\n";
        QTest::newRow("a paragraph separator") << QString("a") + QChar(0x2029) + "b";
        QTest::newRow("a lone CR") << Normalised("a\rb\n");
        QTest::newRow("a 1500-character line") << QString("x").repeated(1500);
        QTest::newRow("wrapping words") << wide + "\nshort\n" + wide;
        QTest::newRow("wrapping Hangul") << QString("가나다라마바사 ").repeated(120);
        QTest::newRow("Hangul with digits") << QString("111가나다0005 ").repeated(60);
        QTest::newRow("tabs") << QString("\tab").repeated(200);
        QTest::newRow("lines around the width") << edge;
        QTest::newRow("combining marks") << QString("e\u0301a\u0308o\u0302 ").repeated(150);
        QTest::newRow("emoji") << QString("\U0001F600\U0001F44D\U0001F3FD ").repeated(80);
        QTest::newRow("right to left") << QString("שלום עולם مرحبا بالعالم ").repeated(40);
        QTest::newRow("a line separator") << QString("a") + QChar(0x2028) + "b";
    }
    void rowsMatchTheLayout() {
        QFETCH(QString, text);
        const QFont font = MemoFont();
        for (const qreal width : {50.0, 233.0, 689.0}) {
            MemoModel model;
            model.SetFormat(font, width);
            model.SetText(View(text));
            const ReferenceRows rows = Reference(text, font, width);
            QVERIFY(!rows.tooWide);
            QCOMPARE(model.MemoLineCount(), rows.count);
        }
    }

    // The bounded count breaks lines only until the limit is passed, and answers what the full
    // count would, capped: for texts with fewer and with more rows than the table has slots.
    void theBoundedCountAgreesWithTheFullOne() {
        const QFont font = MemoFont();
        const QString wrapping = QString("word ").repeated(200) + "\n";
        for (const int lines : {0, 9000, 10000, 10001, 10002, 30000}) {
            QString text;
            for (int i = 0; i < lines; ++i)
                text += i % 50 == 49 ? wrapping : QString("111aaaaaaaaaa\n");
            MemoModel bounded;
            bounded.SetFormat(font, 689);
            bounded.SetText(View(text));
            const int capped = bounded.MemoLineCountUpTo(10001);
            if (lines > 10001)
                QVERIFY2(bounded.RowIndex().UnknownLines() > 0, "lines past the limit were broken");
            MemoModel full;
            full.SetFormat(font, 689);
            full.SetText(View(text));
            const int total = full.MemoLineCount();
            QCOMPARE(capped, std::min(total, 10001));
            QCOMPARE(bounded.MemoLineCount(), total);
        }
    }

    // Every line but the last is a row at least: where there are more lines than the limit, the
    // count is the limit with no line broken; else it is the full count, capped. The lines are
    // `lines` short ones (one row each), after `wrapping` lines of many rows, the last one
    // empty or not.
    void theBoundedCountOfManyLinesBreaksNone_data() {
        QTest::addColumn<int>("wrapping");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("lastEmpty");
        QTest::addColumn<int>("limit");
        QTest::newRow("many more lines than the limit") << 0 << 300 << false << 50;
        QTest::newRow("lines one past the limit") << 0 << 31 << false << 30;
        QTest::newRow("lines one past the limit, the last empty") << 0 << 31 << true << 30;
        QTest::newRow("lines as many as the limit") << 0 << 30 << false << 30;
        QTest::newRow("lines as many as the limit, the last empty") << 0 << 30 << true << 30;
        QTest::newRow("lines one fewer than the limit") << 0 << 29 << false << 30;
        QTest::newRow("lines one fewer than the limit, the last empty") << 0 << 29 << true << 30;
        QTest::newRow("wrapping lines, as many as the limit, the last empty")
            << 10 << 20 << true << 30;
        QTest::newRow("wrapping lines reach the limit before the lines do")
            << 10 << 5 << false << 30;
        QTest::newRow("an empty text, a limit of one") << 0 << 1 << true << 1;
        QTest::newRow("two lines, a limit of one") << 0 << 2 << false << 1;
    }
    void theBoundedCountOfManyLinesBreaksNone() {
        QFETCH(int, wrapping);
        QFETCH(int, lines);
        QFETCH(bool, lastEmpty);
        QFETCH(int, limit);
        QString text = QString(QString("word ").repeated(60) + "\n").repeated(wrapping);
        for (int i = 0; i + 1 < lines; ++i)
            text += QString("line %1\n").arg(i);
        if (!lastEmpty)
            text += "last";
        const auto made = [&text](MemoModel& model) {
            model.SetFormat(MemoFont(), 300);
            model.SetText(View(text));
        };
        MemoModel full;
        made(full);
        QCOMPARE(full.Text().LineCount(), wrapping + lines);
        const int total = full.MemoLineCount();
        QVERIFY(wrapping == 0 || total > wrapping + lines); // the wrapping lines wrap
        MemoModel bounded;
        made(bounded);
        QCOMPARE(bounded.MemoLineCountUpTo(limit), std::min(total, limit));
        if (wrapping + lines > limit)
            QCOMPARE(bounded.RowIndex().UnknownLines(), wrapping + lines);
        QCOMPARE(bounded.MemoLineCount(), total);
    }

    // The bounded count stops inside a long line as it stops at lines: the line's rows are
    // broken only to the limit and stay unknown, and the count is the full one, capped.
    void theBoundedCountStopsInsideALongLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("longLine");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("typedAt"); // typed in the long line before counting; -1: not
        const QString word = QString("abcdefghij").repeated(20000);
        const QString words = QString("lorem ipsum dolor sit amet, ").repeated(8000);
        const QString shortLines = QString("111aaaaaaaaaa\n").repeated(500);
        QTest::newRow("a long word, a few of its rows") << word << 0 << 10 << -1;
        QTest::newRow("a long word, all of its rows and more") << word << 0 << 100000 << -1;
        QTest::newRow("words, past their first window") << words << 0 << 300 << -1;
        QTest::newRow("a long word after short lines") << shortLines + word << 500 << 600 << -1;
        QTest::newRow("the limit reached before the long line")
            << shortLines + word << 500 << 400 << -1;
        QTest::newRow("a long word typed in, its first rows") << word << 0 << 10 << 100000;
        QTest::newRow("a long word typed in, past the typing") << word << 0 << 1500 << 100000;
    }
    void theBoundedCountStopsInsideALongLine() {
        QFETCH(QString, text);
        QFETCH(int, longLine);
        QFETCH(int, limit);
        QFETCH(int, typedAt);
        const QFont font = MemoFont();
        auto made = [&](MemoModel& model) {
            model.SetFormat(font, 689);
            model.SetText(View(text));
            if (typedAt >= 0) {
                model.MemoLineCountUpTo(5); // its first rows found before the edit
                model.Replace(model.Text().LineStart(longLine) + typedAt, 0, u"x");
            }
        };
        MemoModel full;
        made(full);
        const int total = full.MemoLineCount();
        MemoModel bounded;
        made(bounded);
        QCOMPARE(bounded.MemoLineCountUpTo(limit), std::min(total, limit));
        const int rowsBefore = longLine; // one row each
        if (total > limit && rowsBefore < limit)
            QVERIFY2(bounded.RowIndex().Rows(longLine) < 0,
                     "the long line was broken past the limit");
        QCOMPARE(bounded.MemoLineCount(), total);
        QCOMPARE(bounded.RowsOfLine(longLine), full.RowsOfLine(longLine));
    }

    // Rows map to lines and back, for a view that scrolls by rows.
    void rowsMapToLinesAndBack() {
        MemoModel model;
        model.SetFormat(MemoFont(), 200);
        QString text;
        for (int i = 0; i < 3000; ++i)
            text +=
                i % 7 == 0 ? QString("word ").repeated(i % 40) + "\n" : QString("line %1\n").arg(i);
        model.SetText(View(text));
        const int count = model.MemoLineCount();
        const MemoText& store = model.Text();
        // The view breaks every line it shows, the empty last one too.
        for (int line = 0; line < store.LineCount(); ++line)
            model.RowsOfLine(line);
        std::int64_t row = 0;
        for (int line = 0; line < store.LineCount(); ++line) {
            QCOMPARE(model.RowIndex().RowsBefore(line), row);
            const int rows = model.RowIndex().Rows(line);
            for (int r = 0; r < rows; ++r, ++row) {
                const MemoRowPlace place = model.RowIndex().LineOfRow(row);
                QCOMPARE(place.line, line);
                QCOMPARE(place.rowInLine, r);
            }
        }
        QCOMPARE(row, count + 1); // the empty last line has its row too
    }

    // Positions and lines agree with the text, across the store's inner boundaries.
    void positionsMapToLines() {
        QString text;
        for (int i = 0; i < 5000; ++i)
            text += QString("x").repeated(i % 37) + "\n";
        MemoText store;
        store.Assign(View(text));
        qsizetype start = 0;
        const QStringList lines = text.split(u'\n');
        for (int line = 0; line < lines.size(); ++line) {
            QCOMPARE(store.LineStart(line), start);
            QCOMPARE(QString::fromStdU16String(std::u16string(store.Line(line))), lines[line]);
            QCOMPARE(store.LineAt(start), line);
            QCOMPARE(store.LineAt(start + lines[line].size()), line);
            start += lines[line].size() + 1;
        }
    }

    // A text built from pieces, cut anywhere (inside lines, between a line and its break,
    // inside a surrogate pair), is the text assigned whole, and edits alike afterwards.
    void aTextBuiltFromPiecesIsTheWholeText_data() {
        QTest::addColumn<QString>("text");
        QString lines;
        for (int i = 0; i < 3000; ++i)
            lines += QString("가x").repeated(i % 41) + (i % 7 ? "\n" : "\U0001F600\n");
        QTest::newRow("short lines") << lines + "tail";
        // Lines longer than a chunk are chunks by themselves, the last one too.
        QTest::newRow("lines longer than a chunk")
            << lines + QString("m").repeated(5000) + "\nshort\n" + QString("가").repeated(3000) +
                   "\n\n" + QString("w").repeated(9000);
        // A big text goes into blocks of memory, shared by its chunks; a very long line into
        // a block of its own.
        QTest::newRow("a text that fills blocks")
            << lines.repeated(20) + QString("b").repeated(600000) + "\n" + lines;
        // A line that outgrows the block it loads into: the block grows under it.
        QTest::newRow("a line that grows its block")
            << lines + QString("c").repeated(3 << 20) + "\n" + lines;
    }
    void aTextBuiltFromPiecesIsTheWholeText() {
        QFETCH(QString, text);
        MemoText whole;
        whole.Assign(View(text));
        for (qsizetype pieceSize : {1, 2, 5, 1000, 4096, 1 << 20}) {
            MemoText::Builder builder;
            for (qsizetype at = 0; at < text.size(); at += pieceSize)
                builder.Append(View(text).substr(static_cast<std::size_t>(at),
                                                 static_cast<std::size_t>(pieceSize)));
            MemoText built = builder.Finish();
            QCOMPARE(built.LineCount(), whole.LineCount());
            QCOMPARE(built.Length(), whole.Length());
            // The last line is in the last chunk, as in the text assigned whole.
            QCOMPARE(built.LastLineLength(), whole.LastLineLength());
            QVERIFY(built.Text() == whole.Text());
            QVERIFY(QString::fromStdU16String(built.Text()) == text);
            for (int line = 0; line < whole.LineCount(); line += 97)
                QCOMPARE(built.LineStart(line), whole.LineStart(line));
            // Edits inside one chunk, near the end (in a block in a big text), and across chunks.
            const std::int64_t late = built.LineStart(built.LineCount() - 40) + 1;
            const std::int64_t middle = built.Length() / 2;
            built.Replace(late, 1, u"y");
            built.Replace(middle, 0, u"z");
            built.Replace(10, 20000, u"edit\n");
            QVERIFY(QString::fromStdU16String(built.Text()) == QString(text)
                                                                   .replace(late, 1, "y")
                                                                   .insert(middle, 'z')
                                                                   .replace(10, 20000, "edit\n"));
        }
        MemoText::Builder empty;
        QCOMPARE(empty.Finish().LineCount(), 1);
    }

    // A typed word is one undo step; the next word, a deletion run, a paste are steps of
    // their own. Undo and redo give the texts back exactly.
    void undoTakesBackWholeWords() {
        MemoModel model;
        model.SetFormat(MemoFont(), 300);
        model.SetText(u"start");
        std::int64_t at = 5;
        for (const char16_t c : std::u16string_view(u" two words")) {
            model.Replace(at++, 0, std::u16string_view(&c, 1));
        }
        model.Replace(at - 1, 1, u"");
        model.Replace(at - 2, 1, u"");
        QCOMPARE(model.PlainText(), u"start two wor");
        const MemoModel::Stepped undone = model.Undo(true);
        QCOMPARE(undone.position + undone.inserted, 15); // the caret after "ds"
        QVERIFY(undone.removedText.empty());
        QCOMPARE(model.PlainText(), u"start two words");
        model.Undo();
        QCOMPARE(model.PlainText(), u"start two");
        model.Undo();
        QCOMPARE(model.PlainText(), u"start");
        QVERIFY(!model.CanUndo());
        model.Redo();
        model.Redo();
        QCOMPARE(model.PlainText(), u"start two words");
        QCOMPARE(model.MemoLineCount(), 1);
    }

    // An edit re-breaks only the lines it touches: the rows of the others stay known.
    void anEditForgetsOnlyTheLinesItTouches() {
        MemoModel model;
        NumberedLines(model, 20000);
        QCOMPARE(model.MemoLineCount(), 20000);
        const int unknown = model.RowIndex().UnknownLines(); // the empty last line is never needed
        const std::int64_t middle = model.Text().LineStart(10000) + 2;
        model.Replace(middle, 0, u"x");
        QCOMPARE(model.RowIndex().UnknownLines(), unknown + 1);
        model.Replace(middle, 0, QString("word ").repeated(100).toStdU16String());
        QVERIFY(model.MemoLineCount() > 20000);
        QCOMPARE(model.RowIndex().UnknownLines(), unknown);
    }

    // A copy shares the text's chunks: whatever is done to either afterwards, the other stays
    // as it was. The text spans hundreds of chunks; the copy is taken across many of them.
    void aCopyAndItsTextChangeApart_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("a keystroke inside a shared chunk") << 0;
        QTest::newRow("an edit across chunks") << 1;
        QTest::newRow("everything deleted, chunks moved out") << 2;
        QTest::newRow("the copy pasted back, then typed in") << 3;
        QTest::newRow("rows broken at a new width") << 4;
        QTest::newRow("an undo after an edit") << 5;
    }
    void aCopyAndItsTextChangeApart() {
        QFETCH(int, action);
        // Past its first 256 Ki units, the text is in blocks of memory that its chunks share.
        MemoModel model;
        const QString text = NumberedLines(model, 30000);
        const std::int64_t from = model.Text().LineStart(10) + 3;
        const std::int64_t to = model.Text().LineStart(29000) + 2;
        MemoText copy = model.Text().Share(from, to - from);
        const QString copied = text.mid(from, to - from);
        QCOMPARE(QString::fromStdU16String(copy.Text()), copied);
        QCOMPARE(copy.LineCount(), 28991);
        QString expected = text;
        const std::int64_t middle = model.Text().LineStart(27000) + 1;
        switch (action) {
        case 0:
            model.Replace(middle, 0, u"x");
            expected.insert(middle, "x");
            break;
        case 1:
            model.Replace(middle, 3000, u"y");
            expected.replace(middle, 3000, "y");
            break;
        case 2:
            model.Replace(0, model.Text().Length(), u"");
            expected.clear();
            break;
        case 3: {
            const std::int64_t end = model.Text().Length();
            model.Replace(end, 0, copy.Share(0, copy.Length()));
            expected += copied;
            const std::int64_t inPaste = end + 5000;
            model.Replace(inPaste, 0, u"z");
            expected.insert(inPaste, "z");
            copy.Replace(7, 0, u"w"); // and the copy edited: the text keeps what it pasted
            break;
        }
        case 4:
            model.SetFormat(MemoFont(), 60);
            break;
        case 5:
            model.Replace(middle, 0, u"typed");
            model.Undo();
            break;
        }
        QCOMPARE(QString::fromStdU16String(model.PlainText()), expected);
        QCOMPARE(model.MemoLineCount(),
                 Reference(expected, MemoFont(), action == 4 ? 60 : 300).count);
        QCOMPARE(QString::fromStdU16String(copy.Text()),
                 action == 3 ? QString(copied).insert(7, "w") : copied);
    }

    // The lines an edit will replace are known before it is made, so that what is kept of each
    // line beside the text can make its room first: they are the ones the edit then says.
    void anEditsChangeIsKnownBeforeItIsMade_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<bool>("swapped");
        QTest::newRow("typed in a line") << qint64{7} << qint64{0} << "x" << false;
        QTest::newRow("at a line's end") << qint64{9} << qint64{0} << "x" << false;
        QTest::newRow("a line break typed") << qint64{9} << qint64{0} << "\n" << false;
        QTest::newRow("a paragraph separator typed")
            << qint64{3} << qint64{0} << "a\u2029b" << false;
        QTest::newRow("a carriage return typed") << qint64{3} << qint64{0} << "\r" << false;
        QTest::newRow("a line break deleted") << qint64{9} << qint64{1} << "" << false;
        QTest::newRow("across many chunks") << qint64{5} << qint64{20000} << "y\nz" << false;
        QTest::newRow("past the end, clamped") << qint64{1 << 30} << qint64{5} << "x\n" << false;
        QTest::newRow("before the start, clamped") << qint64{-4} << qint64{2} << "" << false;
        QTest::newRow("everything") << qint64{0} << qint64{1 << 30} << "" << false;
        QTest::newRow("swapped in one line") << qint64{7} << qint64{3} << "one" << true;
        QTest::newRow("swapped across chunks") << qint64{12} << qint64{30000} << "a\nb\nc" << true;
        QTest::newRow("swapped at the end") << qint64{1 << 30} << qint64{0} << "a\n" << true;
    }
    void anEditsChangeIsKnownBeforeItIsMade() {
        QFETCH(qint64, position);
        QFETCH(qint64, length);
        QFETCH(QString, inserted);
        QFETCH(bool, swapped);
        QString lines;
        for (int i = 0; i < 5000; ++i)
            lines += QStringLiteral("line %1 of text\n").arg(i);
        MemoText text;
        text.Assign(View(lines));
        if (swapped) {
            MemoText incoming;
            incoming.Assign(View(inserted));
            const MemoText::Change expected = text.ChangeOf(position, length, incoming);
            MemoText::Change change;
            text.Swap(position, length, incoming, change);
            QCOMPARE(change, expected);
        } else {
            const MemoText::Change expected = text.ChangeOf(position, length, View(inserted));
            QCOMPARE(text.Replace(position, length, View(inserted)), expected);
        }
    }

    // A line too long for a chunk lies in a block of its own (built so, or decoded so from a
    // file's bytes): an edit inside it is made there, the line staying where it is, unless
    // another text shares it (then the edit goes to a copy, and the other keeps its text) or
    // the block must grow (its pages then move to a bigger block).
    void aLongLineIsEditedWhereItStands_data() {
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<qsizetype>("removed");
        QTest::addColumn<qsizetype>("inserted");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("fromBytes");
        constexpr qsizetype line = 300 << 10;
        QTest::newRow("typed at its start")
            << qsizetype{0} << qsizetype{0} << qsizetype{1} << false << true << false;
        QTest::newRow("typed in its middle")
            << line / 2 << qsizetype{0} << qsizetype{1} << false << true << false;
        QTest::newRow("typed at its end")
            << line << qsizetype{0} << qsizetype{1} << false << true << false;
        QTest::newRow("a word deleted")
            << line / 3 << qsizetype{7} << qsizetype{0} << false << true << false;
        QTest::newRow("a selection typed over")
            << qsizetype{5} << qsizetype{5000} << qsizetype{2} << false << true << false;
        QTest::newRow("grown past its block")
            << line / 2 << qsizetype{0} << qsizetype{1 << 20} << false << false << false;
        QTest::newRow("shared with a copy")
            << line / 2 << qsizetype{1} << qsizetype{1} << true << false << false;
        QTest::newRow("a file's line, typed in")
            << line / 2 << qsizetype{0} << qsizetype{1} << false << true << true;
        QTest::newRow("a file's line, shared")
            << line / 2 << qsizetype{2} << qsizetype{1} << true << false << true;
    }
    void aLongLineIsEditedWhereItStands() {
        QFETCH(qsizetype, at);
        QFETCH(qsizetype, removed);
        QFETCH(qsizetype, inserted);
        QFETCH(bool, shared);
        QFETCH(bool, inPlace);
        QFETCH(bool, fromBytes);
        // A file's line is decoded into a block of its own past a MiB of bytes.
        const qsizetype length = fromBytes ? (1 << 20) + 5 : 300 << 10;
        QString line;
        for (int i = 0; line.size() < length; ++i)
            line += QStringLiteral("word%1 ").arg(i % 1000);
        line.truncate(length);
        const QString text = QStringLiteral("short\n") + line + QStringLiteral("\nafter");
        MemoModel model;
        model.SetFormat(MemoFont(), 300);
        if (fromBytes) {
            const std::string file = text.toStdString();
            model.SetText(FileText(file));
        } else {
            model.SetText(View(text));
        }
        // Every edit here is one of the text's own, none moved into the history as chunks.
        model.SetMovedEditUnits(std::numeric_limits<std::int64_t>::max());
        MemoText copy = model.Text().Share(0, model.Text().Length());
        if (!shared)
            copy = MemoText();
        const char16_t* before = model.Text().Line(1).data();
        const QString typed = QString(inserted, QChar(u'\u00e9'));
        const std::int64_t position = model.Text().LineStart(1) + at;
        const MemoText::Change change = model.Replace(position, removed, View(typed));
        QCOMPARE(change.first, 1);
        QCOMPARE(change.removed, 1);
        QCOMPARE(change.inserted, 1);
        const QString expected = QString(text).replace(position, removed, typed);
        QCOMPARE(QString::fromStdU16String(model.PlainText()), expected);
        QCOMPARE(model.Text().Line(1).size(),
                 static_cast<std::size_t>(line.size() - removed + inserted));
        QCOMPARE(model.Text().Line(1).data() == before, inPlace);
        if (shared)
            QCOMPARE(QString::fromStdU16String(copy.Text()), text);
        // Typed again after it, and both taken back.
        model.Replace(position, 0, u"z");
        model.Undo();
        QCOMPARE(QString::fromStdU16String(model.PlainText()), expected);
        model.SealUndoStep();
        while (model.CanUndo())
            model.Undo();
        QCOMPARE(QString::fromStdU16String(model.PlainText()), text);
    }

    // A big edit moves the lines it takes into the history and back with their rows: undo and
    // redo of it leave only the two lines at its edges to break again.
    void aMovedEditKeepsTheRowsOfTheLinesItMoves() {
        MemoModel model;
        const QString text = NumberedLines(model, 20000);
        QCOMPARE(model.MemoLineCount(), 20000);
        const int unknown = model.RowIndex().UnknownLines();
        const std::int64_t from = model.Text().LineStart(100) + 2;
        const std::int64_t to = model.Text().LineStart(19900) + 3;
        QVERIFY(to - from >= MemoModel::MovedEditUnits);
        const MemoText::Change change = model.Replace(from, to - from, u"cut");
        QCOMPARE(change.first, 100);
        QCOMPARE(change.removed, 19801);
        QCOMPARE(change.inserted, 1);
        QCOMPARE(model.RowIndex().UnknownLines(), unknown + 1); // the joined line
        QCOMPARE(model.MemoLineCount(), 200);                   // 100 lines, the joined one, 99
        model.Undo();
        QCOMPARE(QString::fromStdU16String(model.PlainText()), text);
        QCOMPARE(model.RowIndex().UnknownLines(), unknown + 2); // the lines at the edges
        QCOMPARE(model.MemoLineCount(), 20000);
        model.Redo();
        QCOMPARE(model.MemoLineCount(), 200);
        QCOMPARE(QString::fromStdU16String(model.PlainText()),
                 QString(text).replace(from, to - from, "cut"));
    }

    // The rows a big edit took into the history are those of the format they were broken in:
    // after a change of font or width, its undo brings its lines back to be broken anew.
    void aMovedEditsRowsGoWithTheirFormat() {
        MemoModel model;
        const QString text = NumberedLines(model, 20000);
        const std::int64_t from = model.Text().LineStart(100) + 2;
        const std::int64_t to = model.Text().LineStart(19900) + 3;
        model.Replace(from, to - from, u"cut");
        model.SetFormat(MemoFont(), 25);
        model.Undo();
        QCOMPARE(QString::fromStdU16String(model.PlainText()), text);
        QCOMPARE(model.MemoLineCount(), Reference(text, MemoFont(), 25).count);
        // And back at the first width, the redo's lines too.
        model.SetFormat(MemoFont(), 300);
        model.Redo();
        const QString cut = QString(text).replace(from, to - from, "cut");
        QCOMPARE(model.MemoLineCount(), Reference(cut, MemoFont(), 300).count);
        model.Undo();
        QCOMPARE(model.MemoLineCount(), Reference(text, MemoFont(), 300).count);
    }

    // A file's text kept as bytes and read through from top to bottom, as paging through it
    // does, what was decoded given up again as the view does after each paint: no more than
    // the bound stays decoded, and what was given up reads, counts, edits and copies as before.
    void aFileReadThroughKeepsOnlySoMuchDecoded() {
        std::string file;
        for (int i = 0; file.size() < (2 << 20); ++i)
            file += "line " + std::to_string(i) + (i % 7 == 0 ? " \xB0\xA1\xB0\xA2\r\n" : "\n");
        MemoModel model;
        model.SetFormat(MemoFont(), 300);
        model.SetText(FileText(file));
        const QString whole = TestDecoder::Whole(file);
        const QStringList lines = whole.split(u'\n');
        QCOMPARE(model.Text().LineCount(), lines.size());
        const std::size_t atRest = model.Text().MemoryUse();
        constexpr std::size_t Kept = 64 << 10; // units
        std::size_t most = 0;
        for (int line = 0; line < lines.size(); ++line) {
            QCOMPARE(QString::fromStdU16String(std::u16string(model.Text().Line(line))),
                     lines[line]);
            if (line % 500 == 0) {
                model.ForgetDecoded(Kept);
                most = std::max(most, model.Text().MemoryUse());
            }
        }
        // Two chunks' worth over the bound at most, each of about 16 Ki units and lengths.
        QVERIFY2(most <= atRest + (Kept + 2 * (16 << 10)) * (sizeof(char16_t) + 1),
                 qPrintable(QString("%1 bytes at rest, %2 at most").arg(atRest).arg(most)));
        // Giving up decoded text changes nothing that a line is known by.
        const std::uint64_t version = model.TextVersion();
        model.ForgetDecoded(0);
        QCOMPARE(model.TextVersion(), version);
        QCOMPARE(QString::fromStdU16String(model.PlainText()), whole);
        QCOMPARE(model.MemoLineCount(), Reference(whole, MemoFont(), 300).count);
        // A copy, then an edit in a chunk given up: the copy keeps what it had.
        model.ForgetDecoded(0);
        const std::int64_t middle = model.Text().LineStart(lines.size() / 2);
        MemoText copy = model.Text().Share(middle - 100, 200);
        model.ForgetDecoded(0);
        model.Replace(middle, 4, u"edited");
        model.ForgetDecoded(0);
        QCOMPARE(QString::fromStdU16String(copy.Text()), whole.mid(middle - 100, 200));
        QCOMPARE(QString::fromStdU16String(model.PlainText()),
                 QString(whole).replace(middle, 4, "edited"));
    }

    // A line read in stretches, its length asked alone: the same units as the whole line
    // holds, clamped at its end, for a text of its own and for a file's bytes (a long line
    // alone in its chunk, short ones beside others).
    void aLineIsReadInStretches_data() {
        QTest::addColumn<bool>("fromBytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        for (const bool bytes : {false, true}) {
            const char* kind = bytes ? "bytes" : "own";
            QTest::addRow("%s: a short line whole", kind) << bytes << 0 << 0 << 100;
            QTest::addRow("%s: inside a short line", kind) << bytes << 2 << 3 << 4;
            QTest::addRow("%s: the long line's middle", kind) << bytes << 1 << 150000 << 5000;
            QTest::addRow("%s: past the long line's end", kind) << bytes << 1 << 399990 << 50;
            QTest::addRow("%s: from past its end", kind) << bytes << 1 << 500000 << 5;
            QTest::addRow("%s: the empty last line", kind) << bytes << 3 << 0 << 5;
        }
    }
    void aLineIsReadInStretches() {
        QFETCH(bool, fromBytes);
        QFETCH(int, line);
        QFETCH(int, from);
        QFETCH(int, length);
        std::string file = "first line\r\n";
        for (int i = 0; i < 300000; ++i)
            file += i % 3 == 0 ? "a\xB0\xA1" : "b";
        file += "\nthird \xB0\xA2 line\n";
        const QString whole = TestDecoder::Whole(file);
        MemoText text;
        if (fromBytes) {
            text = FileText(file);
        } else {
            text.Assign(View(whole));
        }
        const QString expected = whole.split(u'\n')[line];
        QCOMPARE(text.LineLength(line), static_cast<std::size_t>(expected.size()));
        QCOMPARE(QString::fromStdU16String(text.LineMid(line, static_cast<std::size_t>(from),
                                                        static_cast<std::size_t>(length))),
                 expected.mid(from, length));
    }

    // A long line of a file's bytes read in stretches near the places where its decoder may be
    // cut (after two ASCII bytes in a row), by LineMid and by Mid: the units a decode of the
    // whole file gives there, again after what was decoded is given up; for a decoder that may
    // be cut only the parts a stretch crosses are decoded and kept, and given up again; the
    // whole line still reads whole. The line is Hangul but for a marker every 100 KiB, a
    // character with an ASCII trail and an ASCII letter, the only places it may be cut.
    void aLongLineOfBytesIsDecodedInStretches_data() {
        QTest::addColumn<bool>("cuts");
        QTest::addColumn<int>("anchor"); // a marker's cut, or -1 the line's start, -2 its end
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        for (const bool cuts : {true, false}) {
            const char* kind = cuts ? "cut" : "decoded whole";
            QTest::addRow("%s: from a cut", kind) << cuts << 3 << 0 << 100;
            QTest::addRow("%s: up to a cut", kind) << cuts << 3 << -100 << 100;
            QTest::addRow("%s: across a cut", kind) << cuts << 3 << -1 << 2;
            QTest::addRow("%s: just after a cut", kind) << cuts << 3 << 1 << 3;
            QTest::addRow("%s: the character with an ASCII trail", kind) << cuts << 3 << -2 << 1;
            QTest::addRow("%s: across parts", kind) << cuts << 2 << -7 << 250000;
            QTest::addRow("%s: empty, at a cut", kind) << cuts << 1 << 0 << 0;
            QTest::addRow("%s: the line's start", kind) << cuts << -1 << 0 << 10;
            QTest::addRow("%s: the whole line", kind) << cuts << -1 << 0 << (1 << 30);
            QTest::addRow("%s: up to the line's end", kind) << cuts << -2 << -5 << 5;
            QTest::addRow("%s: past the line's end", kind) << cuts << -2 << -5 << 50;
            QTest::addRow("%s: from past the line's end", kind) << cuts << -2 << 3 << 5;
        }
    }
    void aLongLineOfBytesIsDecodedInStretches() {
        QFETCH(bool, cuts);
        QFETCH(int, anchor);
        QFETCH(int, offset);
        QFETCH(int, length);
        constexpr int Spacing = 100 << 10; // bytes between markers, more than a part's
        std::string file = "head\r\n";
        std::vector<int> markers; // the unit of the line each marker's cut is at
        int units = 0;
        std::string line;
        for (std::size_t next = Spacing; line.size() < (1200 << 10);) {
            if (line.size() >= next) {
                line += "\xB0zz";
                units += 2;
                markers.push_back(units);
                next += Spacing;
            } else {
                line += "\xB0\xA1";
                ++units;
            }
        }
        file += line + "\r\ntail \xB0\xA2";
        const QString whole = TestDecoder::Whole(file);
        const QString expected = whole.split(u'\n')[1];
        QCOMPARE(expected.size(), units);
        const int from = offset + (anchor >= 0    ? markers[static_cast<std::size_t>(anchor)]
                                   : anchor == -1 ? 0
                                                  : units);
        MemoText text =
            FileText(file, std::make_shared<TestDecoder>(cuts ? TestDecoder::Cuts::AfterTwoAscii
                                                              : TestDecoder::Cuts::Never));
        const std::size_t atRest = text.MemoryUse();
        QCOMPARE(text.LineLength(1), static_cast<std::size_t>(units));
        const auto stretch = [&] {
            return QString::fromStdU16String(
                text.LineMid(1, static_cast<std::size_t>(from), static_cast<std::size_t>(length)));
        };
        const auto range = [&] {
            return QString::fromStdU16String(text.Mid(text.LineStart(1) + from, length));
        };
        const int lineStart = static_cast<int>(whole.indexOf(u'\n')) + 1;
        QCOMPARE(stretch(), expected.mid(from, length));
        QCOMPARE(range(), whole.mid(lineStart + from, length));
        if (cuts) {
            // The parts the stretch and the range cross, each less than a marker's spacing.
            const std::size_t inLine =
                std::min<std::size_t>(static_cast<std::size_t>(length),
                                      static_cast<std::size_t>(std::max(units - from, 0)));
            const std::size_t grown = text.MemoryUse() - atRest;
            QVERIFY2(grown <= (inLine + 2 * Spacing) * sizeof(char16_t) + 4096,
                     qPrintable(QString("%1 bytes held for %2 units").arg(grown).arg(inLine)));
        }
        text.ForgetDecoded(0);
        if (cuts)
            QCOMPARE(text.MemoryUse(), atRest);
        QCOMPARE(stretch(), expected.mid(from, length));
        QCOMPARE(range(), whole.mid(lineStart + from, length));
        QCOMPARE(QString::fromStdU16String(std::u16string(text.Line(1))), expected);
        QCOMPARE(stretch(), expected.mid(from, length));
    }

    // Edits inside a long line of a file's bytes, held in parts: each edit, its undo and its
    // redo leave the text a reference string edited the same way holds, read in stretches,
    // whole, through a reader and through a copy, with what was decoded given up between some
    // steps and kept between others. The line is ASCII at every part's cut, so each part holds
    // 64 KiB of its bytes, with Hangul inside the parts. `at` is a unit of the line, from the
    // start of part `part` (-1 the line's start, -2 its end); a row of `repeat` keystrokes types
    // on after each.
    void anEditInALongLineOfBytesMatchesTheReference_data() {
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<bool>("moved"); // big edits move chunks into the history
        QTest::addColumn<bool>("twice"); // the long line, then another like it
        QTest::newRow("typed at a part's start") << 3 << 0 << 0 << "x" << 1 << false << false;
        QTest::newRow("typed at a part's end") << 3 << -1 << 0 << "x" << 1 << false << false;
        QTest::newRow("a part's last unit typed over")
            << 4 << -1 << 1 << "yz" << 1 << false << false;
        QTest::newRow("a part's first unit deleted") << 4 << 0 << 1 << "" << 1 << false << false;
        QTest::newRow("across two parts") << 4 << -3 << 6 << "zz" << 1 << false << false;
        QTest::newRow("deleted across a part boundary")
            << 5 << -1000 << 2000 << "" << 1 << false << false;
        QTest::newRow("deleted across parts") << 1 << 5 << 3 * 65536 << "" << 1 << false << false;
        QTest::newRow("deleted across parts, moved")
            << 1 << 5 << 3 * 65536 << "" << 1 << true << false;
        QTest::newRow("at the line's start") << -1 << 0 << 2 << "s" << 1 << false << false;
        QTest::newRow("at the line's end") << -2 << 0 << 0 << "e" << 1 << false << false;
        QTest::newRow("the line's last unit deleted") << -2 << -1 << 1 << "" << 1 << false << false;
        QTest::newRow("a break typed inside a part") << 2 << 100 << 0 << "\n"
                                                     << 1 << false << false;
        QTest::newRow("a break typed over a part boundary")
            << 5 << -2 << 4 << "a\nb" << 1 << false << false;
        QTest::newRow("keystrokes inside a part") << 2 << 77 << 0 << "k#" << 40 << false << false;
        QTest::newRow("keystrokes deleting inside a part")
            << 2 << 300 << 1 << "" << 40 << false << false;
        QTest::newRow("typed past the split bound")
            << 3 << 10 << 0 << QString(1000, u'#') << 80 << false << false;
        QTest::newRow("deleted below the merge bound")
            << 6 << 10 << 1000 << "" << 50 << false << false;
        QTest::newRow("Enter in the middle") << 8 << 500 << 0 << "\n" << 1 << false << false;
        QTest::newRow("Enter at the line's start") << -1 << 0 << 0 << "\n" << 1 << false << false;
        QTest::newRow("Enter at the line's end") << -2 << 0 << 0 << "\n" << 1 << false << false;
        QTest::newRow("Enter at a part's start") << 9 << 0 << 0 << "\n" << 1 << false << false;
        QTest::newRow("lines typed inside a part") << 3 << 50 << 0 << "#\n" << 20 << false << false;
        QTest::newRow("several lines pasted")
            << 6 << 17 << 0 << "one\ntwo\nthree" << 1 << false << false;
        QTest::newRow("several lines pasted over parts")
            << 6 << 17 << 2 * 65536 << "one\ntwo\nthree" << 1 << false << false;
        QTest::newRow("joined with the line before") << -1 << -1 << 1 << "" << 1 << false << false;
        QTest::newRow("joined with the line after") << -2 << 0 << 1 << "" << 1 << false << false;
        QTest::newRow("deleted across its start") << -1 << -3 << 70000 << "" << 1 << false << false;
        QTest::newRow("deleted across its end")
            << -2 << -70000 << 70002 << "" << 1 << false << false;
        QTest::newRow("its start typed over across lines")
            << -1 << -2 << 9 << "a\nb" << 1 << false << false;
        QTest::newRow("two long lines joined") << -2 << 0 << 1 << "" << 1 << false << true;
        QTest::newRow("two long lines joined inside them")
            << -2 << -50000 << 100000 << "" << 1 << false << true;
        QTest::newRow("two long lines joined across a break typed")
            << -2 << -50000 << 100000 << "j\nk" << 1 << false << true;
        QTest::newRow("several lines pasted over parts, moved")
            << 6 << 17 << 2 * 65536 << "one\ntwo\nthree" << 1 << true << false;
        QTest::newRow("deleted across its start, moved")
            << -1 << -3 << 70000 << "" << 1 << true << false;
        QTest::newRow("deleted across its end, moved")
            << -2 << -70000 << 70002 << "" << 1 << true << false;
        QTest::newRow("two long lines joined inside them, moved")
            << -2 << -50000 << 100000 << "" << 1 << true << true;
        QTest::newRow("two long lines joined across a break typed, moved")
            << -2 << -50000 << 100000 << "j\nk" << 1 << true << true;
        QTest::newRow("a long line pasted inside a part, moved")
            << 7 << 33 << 0 << QString(50000, u'q') << 1 << true << false;
        QTest::newRow("many lines pasted inside a part, moved")
            << 7 << 33 << 0 << QString("line #\n").repeated(6000) << 1 << true << false;
        QTest::newRow("lines with a long one pasted over parts, moved")
            << 7 << 33 << 70000 << "a\n" + QString(70000, u'p') + "\nb" << 1 << true << false;
    }
    void anEditInALongLineOfBytesMatchesTheReference() {
        QFETCH(int, part);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(int, repeat);
        QFETCH(bool, moved);
        QFETCH(bool, twice);
        constexpr int Part = 64 << 10; // bytes
        std::string line;
        for (int i = 0; line.size() < 17 * Part + 12345; ++i) { // given back as decoded whole
            const std::size_t inPart = line.size() % Part;
            if (inPart > 8 && inPart < Part - 8 && i % 5 == 0)
                line += "\xB0\xA1";
            else
                line += static_cast<char>('a' + i % 26);
        }
        const std::string file = "head\r\n" + line + (twice ? "\n" + line : "") + "\ntail";
        QString reference = TestDecoder::Whole(file);
        const int lineStart = static_cast<int>(reference.indexOf(u'\n')) + 1;
        const auto unitOf = [&](std::size_t byte) {
            return static_cast<int>(TestDecoder::Whole(line.substr(0, byte)).size());
        };
        const int units = unitOf(line.size());
        const int from = at + (part >= 0    ? unitOf(static_cast<std::size_t>(part) * Part)
                               : part == -1 ? 0
                                            : units);
        MemoModel model;
        model.SetFormat(MemoFont(), 300);
        model.SetText(FileText(file));
        if (!moved)
            model.SetMovedEditUnits(std::numeric_limits<std::int64_t>::max());
        // The text agrees with the reference in every way it is read; read whole last, as that
        // decodes the line whole. A copy of the whole text made before stays as it was, also
        // once read whole.
        const QString original = reference;
        const MemoText copy = model.Text().Share(0, model.Text().Length());
        int step = 0;
        const auto check = [&](const QString& expected, int near) {
            const MemoText& text = model.Text();
            const QStringList lines = expected.split(u'\n');
            QCOMPARE(text.LineCount(), lines.size());
            for (int i = 0; i < lines.size(); ++i)
                QCOMPARE(text.LineLength(i), static_cast<std::size_t>(lines[i].size()));
            const int edited = static_cast<int>(text.LineAt(near));
            const int inLine = static_cast<int>(near - text.LineStart(edited));
            QCOMPARE(QString::fromStdU16String(text.LineMid(
                         edited, static_cast<std::size_t>(std::max(inLine - 40, 0)), Part + 80)),
                     lines[edited].mid(std::max(inLine - 40, 0), Part + 80));
            const int around = std::max(near - 70000, 0);
            QCOMPARE(QString::fromStdU16String(text.Mid(around, 140000)),
                     expected.mid(around, 140000));
            QCOMPARE(QString::fromStdU16String(text.Text()), expected);
            if (step % 2 == 0) {
                const int shared = std::max(near - 9, 0);
                QCOMPARE(QString::fromStdU16String(text.Share(shared, 20).Text()),
                         expected.mid(shared, 20));
                MemoText::LineReader reader(text);
                for (int i = 0; i < lines.size(); ++i)
                    QCOMPARE(QString::fromStdU16String(std::u16string(reader.Read(i))), lines[i]);
                QCOMPARE(QString::fromStdU16String(std::u16string(text.Line(edited))),
                         lines[edited]);
            }
            if (step % 3 == 0)
                model.ForgetDecoded(0);
            ++step;
            QCOMPARE(QString::fromStdU16String(copy.Text()), original);
            // The copy's line decoded whole, its bytes read no more by it: the text's own
            // parts of them still read as they were.
            if (step == 2)
                QCOMPARE(QString::fromStdU16String(std::u16string(copy.Line(1))),
                         original.split(u'\n')[1]);
        };
        QStringList states{reference};
        int position = lineStart + from;
        for (int i = 0; i < repeat; ++i) {
            const QString typed = QString(inserted).replace(u'#', QChar(u'a' + i % 26));
            model.Replace(position, removed, View(typed));
            model.SealUndoStep();
            reference.replace(position, removed, typed);
            states << reference;
            check(reference, position);
            if (QTest::currentTestFailed())
                return;
            position += static_cast<int>(typed.size());
        }
        for (int i = repeat - 1; i >= 0; --i) {
            model.Undo();
            check(states[i], lineStart + from);
            if (QTest::currentTestFailed())
                return;
        }
        for (int i = 1; i <= repeat; ++i) {
            model.Redo();
            check(states[i], lineStart + from);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(units, static_cast<int>(original.split(u'\n')[1].size()));
    }

    // A count reads a long line of a file's bytes in stretches, whether it breaks it by
    // itself or going down many lines whose rows are not known: the text holds no more of it
    // decoded than a few of its parts, and the counts are those of the text read whole.
    void aCountReadsALongLineOfBytesInStretches_data() {
        QTest::addColumn<int>("before"); // short lines before and after it
        QTest::addColumn<int>("after");
        QTest::newRow("alone") << 0 << 0;
        QTest::newRow("after many short lines") << 200 << 0;
        QTest::newRow("among many short lines") << 200 << 200;
    }
    void aCountReadsALongLineOfBytesInStretches() {
        QFETCH(int, before);
        QFETCH(int, after);
        std::string file;
        for (int i = 0; i < before; ++i)
            file += "short line\n";
        for (std::size_t i = 0; i < (std::size_t{4} << 20); i += 10)
            file += "abcdefghij";
        for (int i = 0; i < after; ++i)
            file += "\nshort line";
        MemoModel model;
        model.SetFormat(MemoFont(), 232);
        model.SetText(FileText(file));
        MemoModel whole;
        whole.SetFormat(MemoFont(), 232);
        whole.SetText(View(TestDecoder::Whole(file)));
        // A few parts decoded (about 64 KiB of bytes each) and the short lines.
        const std::size_t bound = model.Text().MemoryUse() + (std::size_t{1} << 20);
        QCOMPARE(model.MemoLineCountUpTo(10001), whole.MemoLineCountUpTo(10001));
        QVERIFY2(model.Text().MemoryUse() <= bound,
                 qPrintable(QString("%1 bytes held").arg(model.Text().MemoryUse())));
        QCOMPARE(model.MemoLineCount(), whole.MemoLineCount());
        QVERIFY2(model.Text().MemoryUse() <= bound,
                 qPrintable(QString("%1 bytes held").arg(model.Text().MemoryUse())));
    }

    // A keystroke in the middle of a long line of a file's bytes decodes and holds one part of
    // it, not the line; more typing there holds no more, nor does its undo; what was decoded of
    // the rest is given up as before.
    void aKeystrokeInALongLineOfBytesHoldsOnePart() {
        constexpr std::size_t Length = 8 << 20;
        std::string file = "head\n";
        for (std::size_t i = 0; file.size() < Length; ++i)
            file += i % 7 == 0 ? "\xB0\xA1" : "w";
        file += "\ntail";
        QString reference = TestDecoder::Whole(file);
        MemoModel model;
        model.SetText(FileText(file));
        const std::size_t atRest = model.Text().MemoryUse();
        const std::int64_t middle = model.Text().LineStart(1) + (3 << 20);
        constexpr std::size_t OnePart = (64 << 10) * sizeof(char16_t) * 2;
        const auto grown = [&] { return model.Text().MemoryUse() - atRest; };
        for (int i = 0; i < 100; ++i) {
            model.Replace(middle + i, 0, u"k");
            reference.insert(middle + i, u'k');
        }
        QVERIFY2(grown() <= OnePart, qPrintable(QString("%1 bytes more").arg(grown())));
        QCOMPARE(QString::fromStdU16String(model.Text().Mid(middle - 10, 120)),
                 reference.mid(middle - 10, 120));
        model.ForgetDecoded(0);
        QVERIFY2(grown() <= OnePart, qPrintable(QString("%1 bytes more").arg(grown())));
        model.Undo();
        reference.remove(middle, 100);
        QVERIFY2(grown() <= OnePart, qPrintable(QString("%1 bytes more").arg(grown())));
        QCOMPARE(QString::fromStdU16String(model.PlainText()), reference);
        model.ForgetDecoded(0);
        QVERIFY2(grown() <= OnePart, qPrintable(QString("%1 bytes more").arg(grown())));
    }

    // An edit that breaks a long line of a file's bytes or joins it with a neighbour decodes
    // and holds the parts around where it cuts the line, not the line, whose other parts stay
    // its bytes, shared by the lines it becomes; so do the edit's undo and redo, also where it
    // is big enough to move the lines it takes out into the history. Each step reads as a
    // reference edited the same way, with what was decoded given up between steps. A decoder
    // that cannot be cut decodes the line whole, and reads the same. The file has short lines
    // around long ones (at 2, 5 and 6); `at` is a unit of long line `line`, from its start or
    // its end.
    void anEditBreakingALongLineOfBytesHoldsPartsAroundTheCut_data() {
        QTest::addColumn<bool>("cuts");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("fromEnd");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        constexpr int Middle = 2 << 20;
        for (const bool cuts : {true, false}) {
            const char* kind = cuts ? "cut" : "decoded whole";
            QTest::addRow("%s: Enter in the middle", kind)
                << cuts << 2 << false << Middle << 0 << "\n";
            QTest::addRow("%s: Enter at the start", kind) << cuts << 2 << false << 0 << 0 << "\n";
            QTest::addRow("%s: Enter at the end", kind) << cuts << 2 << true << 0 << 0 << "\n";
            QTest::addRow("%s: lines pasted in the middle", kind)
                << cuts << 2 << false << Middle << 0 << "one\ntwo\nthree";
            QTest::addRow("%s: a stretch typed over with lines", kind)
                << cuts << 2 << false << Middle << 20000 << "one\ntwo";
            QTest::addRow("%s: joined with the line before", kind)
                << cuts << 2 << false << -1 << 1 << "";
            QTest::addRow("%s: joined with the short line after", kind)
                << cuts << 2 << true << 0 << 1 << "";
            QTest::addRow("%s: joined with the long line after", kind)
                << cuts << 5 << true << 0 << 1 << "";
            QTest::addRow("%s: deleted across its start", kind)
                << cuts << 2 << false << -3 << 10 << "";
            QTest::addRow("%s: deleted across its end", kind) << cuts << 2 << true << -5 << 8 << "";
            QTest::addRow("%s: a long stretch typed over with lines", kind)
                << cuts << 2 << false << Middle << 50000 << "one\ntwo";
            QTest::addRow("%s: a long stretch deleted into the short lines after", kind)
                << cuts << 2 << true << -60000 << 60008 << "";
            QTest::addRow("%s: a long stretch deleted into the long line after", kind)
                << cuts << 5 << true << -60000 << 120000 << "";
        }
    }
    void anEditBreakingALongLineOfBytesHoldsPartsAroundTheCut() {
        QFETCH(bool, cuts);
        QFETCH(int, line);
        QFETCH(bool, fromEnd);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        constexpr std::size_t Length = 4 << 20;
        std::string bytes;
        for (std::size_t i = 0; bytes.size() < Length; ++i)
            bytes += i % 7 == 0 ? "\xB0\xA1" : "w";
        const std::string file =
            "one\nhead\n" + bytes + "\nshort\nlines\n" + bytes + "\n" + bytes + "\ntail\nend";
        const QString original = TestDecoder::Whole(file);
        QString reference = original;
        MemoModel model;
        model.SetText(
            FileText(file, std::make_shared<TestDecoder>(cuts ? TestDecoder::Cuts::AfterTwoAscii
                                                              : TestDecoder::Cuts::Never)));
        const std::int64_t position =
            model.Text().LineStart(line) + at +
            (fromEnd ? static_cast<std::int64_t>(model.Text().LineLength(line)) : 0);
        const std::size_t atRest = model.Text().MemoryUse();
        constexpr std::size_t FewParts = 4 * (64 << 10) * sizeof(char16_t) + 4096;
        const auto holdsFewParts = [&] {
            if (!cuts)
                return; // the line is decoded whole
            model.ForgetDecoded(0);
            const auto grown = static_cast<std::int64_t>(model.Text().MemoryUse()) -
                               static_cast<std::int64_t>(atRest);
            QVERIFY2(grown <= static_cast<std::int64_t>(FewParts),
                     qPrintable(QString("%1 bytes more").arg(grown)));
        };
        // Read near the cut, in stretches and by line.
        const auto readsAs = [&](const QString& expected) {
            const MemoText& text = model.Text();
            const QStringList lines = expected.split(u'\n');
            QCOMPARE(text.LineCount(), lines.size());
            for (int i = 0; i < lines.size(); ++i)
                QCOMPARE(text.LineLength(i), static_cast<std::size_t>(lines[i].size()));
            const std::int64_t around = std::max<std::int64_t>(position - 70000, 0);
            QCOMPARE(QString::fromStdU16String(text.Mid(around, 140000)),
                     expected.mid(around, 140000));
            const int cut = text.LineAt(position);
            const auto inLine = static_cast<std::size_t>(position - text.LineStart(cut));
            const std::size_t from = inLine > 100 ? inLine - 100 : 0;
            QCOMPARE(QString::fromStdU16String(text.LineMid(cut, from, 200)),
                     lines[cut].mid(static_cast<qsizetype>(from), 200));
        };
        model.Replace(position, removed, View(inserted));
        reference.replace(position, removed, inserted);
        holdsFewParts();
        readsAs(reference);
        holdsFewParts();
        model.Undo();
        holdsFewParts();
        readsAs(original);
        model.Redo();
        holdsFewParts();
        readsAs(reference);
        QCOMPARE(QString::fromStdU16String(model.PlainText()), reference);
        holdsFewParts();
    }
};

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    MemoModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MemoModel_test.moc"
