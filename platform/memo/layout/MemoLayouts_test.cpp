// A long line laid out by windows of its rows, against Qt's layout of the whole line: each
// row's text, the row each position is drawn in and its x, and the cursor's steps, across the
// windows' edges too; and a short line, laid out whole, the same way.
#include "FileText.h"
#include "MemoLayouts.h"
#include "MemoReference.h"
#include "MemoUnits.h"
#include "RowWidths.h"
#include "TestDecoder.h"

#include <QTest>
#include <QTextLayout>
#include <cstring>
#include <random>

namespace {

constexpr qreal RowWidth = 232;

QString Repeat(const QString& piece, int units) {
    QString text;
    while (text.size() < units)
        text += piece;
    return text.left(units);
}

// The model holding one line, at the test's font and width.
void HoldLine(MemoModel& model, const QString& line, qreal width = RowWidth) {
    model.SetFormat(MemoFont(), width);
    model.SetText(UnitsOf(line));
}

// The model's breaker as the memo runs it, its letters' advances checked against Qt on each
// line's first words, and unchecked, giving the advances' own rows, where a fault in them
// shows.
constexpr bool Checkings[] = {true, false};
QString Checking(bool checked) {
    return checked ? "advances checked: " : "advances unchecked: ";
}

// A row of the memo's against Qt's row of the whole line, holding the same text and as wide
// (RowWidthApart): a text that names the difference, or none.
QString RowApart(const MemoLayouts::LaidRow& laid, const QTextLine& qt, bool last) {
    const int qtEnd = qt.textStart() + qt.textLength();
    if (laid.Start() != qt.textStart() || laid.End() != qtEnd)
        return QString("holds %1-%2, in Qt's layout %3-%4")
            .arg(laid.Start())
            .arg(laid.End())
            .arg(qt.textStart())
            .arg(qtEnd);
    return RowWidthApart(laid.row, laid.layout->text(), qt.naturalTextWidth(), last,
                         laid.row.lineNumber() == laid.layout->lineCount() - 1);
}

// A line held by a model, laid out by the memo's layouts and by Qt's layout of it whole.
struct AgainstQt {
    AgainstQt(const QString& line, bool checked, qreal width = RowWidth) : whole(line) {
        model.SetAdvancesChecked(checked);
        HoldLine(model, line, width);
        layouts.SetRowMetricsOf(MemoFont());
        LayOutWholeAsQt(whole, width);
    }
    MemoModel model;
    MemoLayouts layouts;
    QTextLayout whole;
};

// Where each row of a line starts, as the layouts lay it out.
std::vector<int> StartsOf(MemoLayouts& layouts, MemoModel& model, int line) {
    std::vector<int> starts;
    const int rows = layouts.RowsOf(model, line);
    for (int row = 0; row < rows; ++row)
        starts.push_back(layouts.RowOf(model, line, row).Start());
    return starts;
}

} // namespace

class MemoLayoutsTest : public QObject {
    Q_OBJECT

private slots:
    void asTheWholeLine_data() {
        QTest::addColumn<QString>("line");
        const int windowed = MemoLayouts::WindowedUnits + 5000;
        QTest::newRow("a short line, laid out whole") << Repeat("lorem ipsum dolor ", 3000);
        QTest::newRow("one long word") << Repeat("abcdefghij", windowed);
        QTest::newRow("Latin words") << Repeat("lorem ipsum dolor sit amet, ", windowed);
        QTest::newRow("digits and spaces after Hangul")
            << QString::fromUtf8("가") + Repeat("12 ", windowed);
        QTest::newRow("digits and spaces before Hangul")
            << Repeat("12 ", windowed) + QString::fromUtf8("가");
        QTest::newRow("Hangul and marks")
            << Repeat(QString::fromUtf8("가나다 e\u0301 \U0001F600 한글입력 "), windowed);
    }
    void asTheWholeLine() {
        QFETCH(QString, line);
        for (const bool checked : Checkings) {
            AgainstQt laid(line, checked);
            // Positions in a stretch of rows that runs over the edges of several windows.
            const int from =
                laid.whole.lineAt(std::min(laid.whole.lineCount() - 1, 50)).textStart();
            CompareWithQt(laid, from, std::min<int>(line.size(), from + 12000));
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(Checking(checked) + "failed so"));
        }
    }

    // Lines of random pieces with tabs among them, long and short, laid out as the whole line
    // in every row and at every position: a tab reaches its stop from where its row places
    // it, so a row given its place wrongly, or a window laid out from elsewhere, moves it.
    void randomLinesWithTabs() {
        static const QString pieces[] = {
            "\t",
            "\t\t",
            "word ",
            "ab\t",
            "x",
            QString(5, ' '),
            QString(90, ' '),
            QString(400, 'm'),
            Repeat("abcdefghij", 3000),
            QString::fromUtf8("가나다 "),
            QString::fromUtf8("\t한글\t"),
            "12.5\t",
        };
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            std::mt19937 random(seed);
            const int units = std::uniform_int_distribution<int>(
                1, seed % 3 == 0 ? 2000 : 2 * MemoLayouts::WindowedUnits)(random);
            QString line;
            while (line.size() < units)
                line += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) -
                                                                                 1)(random)];
            for (const bool checked : Checkings) {
                AgainstQt laid(line, checked);
                CompareWithQt(laid, 0, static_cast<int>(line.size()));
                if (QTest::currentTestFailed())
                    QFAIL(
                        qPrintable(Checking(checked) +
                                   QString("the line of seed %1, %2 units").arg(seed).arg(units)));
            }
        }
    }

    // Tabs in a long line's windows, where a row starts inside one of Qt's items after a
    // surrogate pair or a mark shaped with its letter: Qt's layout of the whole line counts the
    // x its tabs go to their stops from by glyphs where it means characters, so they stand off
    // the stops, and the window's rows must draw them there too. Every position's x and every
    // row's width, at two widths.
    void tabsAfterPairsAndMarks_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        const int windowed = MemoLayouts::WindowedUnits + 600;
        const QString mixed = QString::fromUtf8("mixed 가나다 words\tand 😀 spaces  ");
        QTest::newRow("Hangul, a tab and a pair, narrow") << Repeat(mixed, windowed) << 240;
        QTest::newRow("Hangul, a tab and a pair, wide") << Repeat(mixed, windowed) << 331;
        QTest::newRow("several tabs mid-row")
            << Repeat(QString::fromUtf8("lorem \U0001F600 ipsum\t\tdolor sit\t"), windowed) << 240;
        QTest::newRow("a tab right before a row's end")
            << Repeat(QString::fromUtf8("abcdefgh \U00020000 ijklmn opq\t"), windowed) << 232;
        QTest::newRow("marks and tabs")
            << Repeat(QString::fromUtf8("cafe\u0301 na\u0308ive words\tand more\t"), windowed)
            << 240;
        QTest::newRow("a row of tabs after a pair")
            << Repeat(QString::fromUtf8("and \U0001F600 spaces  x\t\t\t"), windowed) << 240;
        QTest::newRow("a row of tabs after a mark")
            << Repeat(QString::fromUtf8("lorem e\u0301x ipsum dolor\t\t\t"), windowed) << 240;
        QTest::newRow("Hangul and tabs")
            << Repeat(QString::fromUtf8("가나다\t한글 \U0001F600 입력\t"), windowed) << 240;
    }
    void tabsAfterPairsAndMarks() {
        QFETCH(QString, line);
        QFETCH(int, width);
        AgainstQt laid(line, true, width);
        QCOMPARE(laid.layouts.RowsOf(laid.model, 0), laid.whole.lineCount());
        for (int row = 0; row < laid.whole.lineCount(); ++row) {
            const MemoLayouts::LaidRow memo = laid.layouts.RowOf(laid.model, 0, row);
            const QTextLine qt = laid.whole.lineAt(row);
            const QString apart = RowApart(memo, qt, row + 1 == laid.whole.lineCount());
            if (!apart.isEmpty())
                QFAIL(qPrintable(QString("row %1 ").arg(row) + apart));
            for (int position = qt.textStart(); position < qt.textStart() + qt.textLength();
                 ++position)
                if (std::abs(memo.CursorToX(position) - qt.cursorToX(position)) > 0.01)
                    QFAIL(qPrintable(QString("position %1 in row %2 at x %3, in Qt's layout %4")
                                         .arg(position)
                                         .arg(row)
                                         .arg(memo.CursorToX(position))
                                         .arg(qt.cursorToX(position))));
        }
    }

    // Long lines of random pieces with tabs, pairs and marks: every position's x in the
    // windows as in Qt's layout of the whole line. (Rows that end in tabs may be measured
    // otherwise, see RowWidthApart: only the positions are compared here.)
    void tabsInWindowsOfRandomLines() {
        static const QString pieces[] = {
            "word ",
            "ab\t",
            "\t",
            "lorem ",
            "x",
            "12.5\t",
            "ipsum dolor ",
            QString(60, 'm'),
            QString::fromUtf8("가나다\t한글 "),
            "\t\t\t",
            QString(30, ' '),
            QString::fromUtf8("and \U0001F600 spaces  "),
            QString::fromUtf8("e\u0301x "),
        };
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            std::mt19937 random(seed);
            QString line;
            while (line.size() < MemoLayouts::WindowedUnits + 600)
                line += pieces[random() % std::size(pieces)];
            AgainstQt laid(line, true, 240);
            QCOMPARE(laid.layouts.RowsOf(laid.model, 0), laid.whole.lineCount());
            for (int row = 0; row < laid.whole.lineCount(); ++row) {
                const MemoLayouts::LaidRow memo = laid.layouts.RowOf(laid.model, 0, row);
                const QTextLine qt = laid.whole.lineAt(row);
                for (int position = qt.textStart(); position < qt.textStart() + qt.textLength();
                     ++position)
                    if (std::abs(memo.CursorToX(position) - qt.cursorToX(position)) > 0.01)
                        QFAIL(qPrintable(
                            QString("seed %1: position %2 in row %3 at x %4, in Qt's layout %5")
                                .arg(seed)
                                .arg(position)
                                .arg(row)
                                .arg(memo.CursorToX(position))
                                .arg(qt.cursorToX(position))));
            }
        }
    }

    // Qt's layout shapes a long line in pieces of 4096 characters, each apart, and a row
    // across a piece's end holds what fits by the widths so shaped: lines and widths where
    // that changes the rows. And a window's last row ends its layout's text, without the
    // character after it, which the font may kern its last one with: a row that fits only
    // so. Only the rows' extents are compared here: a window's layout shapes its text in one
    // piece, and without that next character, so a glyph beside a piece's end may stand a
    // fraction of a pixel from where Qt's layout of the whole line has it, and a row be as
    // much wider, or a window's last row wider by that kerning.
    void rowsAtWindowsAndPiecesEnds_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        const int windowed = MemoLayouts::WindowedUnits + 5000;
        const QString words = "xxx" + Repeat("word ", windowed);
        QTest::newRow("a word cut by a piece's end, narrow rows") << words << 88;
        QTest::newRow("a word cut by a piece's end, wider rows") << words << 271;
        QTest::newRow("a long word cut by pieces' ends")
            << "xx" + Repeat("abcdefghij", windowed) << 88;
        const QString kerned = "AVAWATAYToTyLTLVkekorcrexexcFAPA";
        QTest::newRow("a long word of pairs the font kerns") << Repeat(kerned, windowed) << 232;
        QTest::newRow("the same, from another place in its rows")
            << QString(6, 'x') + Repeat(kerned, windowed) << 232;
    }
    void rowsAtWindowsAndPiecesEnds() {
        QFETCH(QString, line);
        QFETCH(int, width);
        for (const bool checked : Checkings) {
            AgainstQt laid(line, checked, width);
            QCOMPARE(laid.layouts.RowsOf(laid.model, 0), laid.whole.lineCount());
            for (int row = 0; row < laid.whole.lineCount(); ++row) {
                const MemoLayouts::LaidRow memo = laid.layouts.RowOf(laid.model, 0, row);
                const QTextLine qt = laid.whole.lineAt(row);
                if (memo.Start() != qt.textStart() ||
                    memo.End() != qt.textStart() + qt.textLength())
                    QFAIL(
                        qPrintable(Checking(checked) + QString("row %1 holds %2-%3, in Qt's "
                                                               "layout %4-%5")
                                                           .arg(row)
                                                           .arg(memo.Start())
                                                           .arg(memo.End())
                                                           .arg(qt.textStart())
                                                           .arg(qt.textStart() + qt.textLength())));
            }
        }
    }

    // Edits inside a long line keep the windows of rows they left: after each, every row
    // drawn holds the line's text where it stands now, at the x a layout made anew gives it.
    void windowsKeptThroughEdits_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        const int windowed = MemoLayouts::WindowedUnits + 5000;
        const QString words = Repeat("lorem ipsum dolor sit amet, ", windowed);
        const QString word = Repeat("abcdefghij", windowed);
        auto row = [](const char* name) { return &QTest::newRow(name); };
        *row("a letter typed among words") << words << 9000 << 0 << "x";
        *row("a letter taken from a word") << words << 9000 << 1 << "";
        *row("a space typed in a long word") << word << 9000 << 0 << " ";
        *row("a letter typed in a long word") << word << 9000 << 0 << "x";
        *row("a letter replaced by itself") << word << 9000 << 1 << word.mid(9000, 1);
        *row("a run pasted") << words << 9000 << 0 << Repeat("pasted ", 3000);
        *row("a run taken out") << words << 9000 << 3000 << "";
        // About a row more: the rows after it fall back into step one row down.
        *row("a row of words typed among words")
            << words << 9000 << 0 << "lorem ipsum dolor sit amet, lorem ipsum ";
        *row("a letter typed at the start") << words << 0 << 0 << "x";
        *row("a letter typed at the end") << words << windowed << 0 << "x";
        *row("Hangul typed among words") << words << 9000 << 0 << QString::fromUtf8("가나");
        // The script the digits after it take changes with it.
        *row("the letter before digits replaced")
            << QString::fromUtf8("가") + Repeat("12 ", windowed) << 0 << 1 << "a";
    }
    void windowsKeptThroughEdits() {
        QFETCH(QString, line);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        const QString now = QString(line).replace(at, removed, inserted);
        QTextLayout whole(now);
        LayOutWholeAsQt(whole, RowWidth);
        for (const bool checked : Checkings) {
            KeptThroughEdit(line, at, removed, inserted, whole, checked);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(Checking(checked) + "failed so"));
        }
    }

    // Two long lines of one length, the second the one the breaker broke last, and an edit
    // around them: each line's rows, asked for anew, are its own, as in a model made anew.
    void longLinesKnownByNumberThroughEdits_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("line"); // asked for after the edit
        const int head = 6;            // "short\n"
        const int length = MemoLayouts::WindowedUnits + 5000;
        auto row = [](const char* name) { return &QTest::newRow(name); };
        *row("a line put in above: the first now where the second was") << 0 << 0 << "x\n" << 2;
        *row("a line taken out above: the second now where the first was") << 0 << head << "" << 1;
        *row("lines put in below") << head + 2 * length + 1 << 0 << "\nmore\nlines" << 2;
        *row("a letter of the second replaced by a space")
            << head + length + 1 + 9000 << 1 << " " << 2;
        *row("the first joined to the line above") << head - 1 << 1 << "" << 1;
    }
    void longLinesKnownByNumberThroughEdits() {
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(int, line);
        const int length = MemoLayouts::WindowedUnits + 5000;
        const QString text = "short\n" + Repeat("lorem ipsum dolor sit amet, ", length) + "\n" +
                             Repeat("abcdefghij", length);
        MemoModel model;
        HoldLine(model, text);
        MemoLayouts before;
        before.SetRowMetricsOf(MemoFont());
        before.RowsOf(model, 1);
        before.RowsOf(model, 2);
        model.Replace(at, removed, UnitsOf(inserted));
        MemoLayouts after;
        after.SetRowMetricsOf(MemoFont());
        MemoModel anew;
        HoldLine(anew, QString(text).replace(at, removed, inserted));
        MemoLayouts fresh;
        fresh.SetRowMetricsOf(MemoFont());
        QCOMPARE(StartsOf(after, model, line), StartsOf(fresh, anew, line));
        QCOMPARE(model.MemoLineCount(), anew.MemoLineCount());
    }

    // Decoded text given up between every step, as the view may at any moment: a file kept as
    // bytes counts, breaks, lays out and edits as it does when nothing is given up, for a long
    // line and for a file of short lines.
    void decodedTextGivenUpBetweenSteps_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line"); // laid out and edited
        std::string longLine = "first line\r\n";
        for (int i = 0; longLine.size() < 60000; ++i)
            longLine += i % 9 == 0 ? "\xB0\xA1 " : "lorem ipsum ";
        longLine += "\nlast \xB0\xA2 line\n";
        std::string shortLines;
        for (int i = 0; shortLines.size() < (1 << 20); ++i)
            shortLines +=
                "line " + std::to_string(i) + (i % 7 == 0 ? " \xB0\xA1\xB0\xA2\r\n" : "\n");
        QTest::newRow("a long line") << QByteArray::fromStdString(longLine) << 1;
        QTest::newRow("short lines") << QByteArray::fromStdString(shortLines) << 20000;
    }
    void decodedTextGivenUpBetweenSteps() {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        // What each step gives, with the text given up between the steps and without.
        auto run = [&](bool givenUp) {
            QStringList seen;
            MemoModel model;
            model.SetFormat(MemoFont(), RowWidth);
            model.SetText(FileText(file.toStdString()));
            MemoLayouts layouts;
            layouts.SetRowMetricsOf(MemoFont());
            auto step = [&](const QString& what) {
                seen << what;
                if (givenUp)
                    model.ForgetDecoded(0);
            };
            auto rows = [&](const char* when) {
                QString starts;
                const int count = layouts.RowsOf(model, line);
                for (int row = 0; row < count; row += std::max(1, count / 50)) {
                    const MemoLayouts::LaidRow laid = layouts.RowOf(model, line, row);
                    starts += QString(" %1:").arg(laid.Start()) +
                              laid.layout->text().mid(laid.row.textStart(), laid.row.textLength());
                    if (givenUp)
                        model.ForgetDecoded(0);
                }
                step(QString("%1: %2 rows:%3").arg(when).arg(count).arg(starts));
            };
            step(QString("counted to 30: %1").arg(model.MemoLineCountUpTo(30)));
            step(QString("rows before the line: %1").arg(model.RowsBeforeLine(line)));
            rows("laid out");
            const std::int64_t at =
                model.Text().LineStart(line) + 4000 % (model.Text().LineLength(line) + 1);
            const MemoText::Change typed = model.Replace(at, 0, u"x");
            layouts.Changed(typed,
                            {line, static_cast<int>(at - model.Text().LineStart(line)), 0, 1});
            step("typed");
            const MemoLayouts::EditedRows edited = layouts.RowsEdited(model, line, 50);
            step(QString("rows edited: %1-%2").arg(edited.first).arg(edited.last));
            rows("after typing");
            layouts.Changed(model.Replace(0, 0, u"new\n"));
            step("a line put in at the top");
            ++line;
            rows("moved down");
            model.Undo();
            model.Undo();
            layouts.Clear();
            step("both undone");
            --line;
            rows("undone");
            step(QString("counted: %1").arg(model.MemoLineCount()));
            step(QString::fromStdU16String(model.PlainText()));
            return seen;
        };
        const QStringList kept = run(false);
        const QStringList givenUp = run(true);
        QCOMPARE(givenUp.size(), kept.size());
        for (qsizetype i = 0; i < kept.size(); ++i)
            if (givenUp[i] != kept[i])
                QFAIL(qPrintable(QString("step %1 with the text given up: %2; kept: %3")
                                     .arg(i)
                                     .arg(givenUp[i].left(300))
                                     .arg(kept[i].left(300))));
        QCOMPARE(kept.back(), TestDecoder::Whole(file.toStdString()));
    }

    // Word motions in a long line, where a word runs over the edges of windows: the steps of
    // Qt's layout of the whole line.
    void wordStepsAsTheWholeLine_data() {
        QTest::addColumn<QString>("line");
        const int windowed = MemoLayouts::WindowedUnits + 5000;
        QTest::newRow("one long word") << Repeat("abcdefghij", windowed);
        QTest::newRow("long words between spaces") << Repeat(Repeat("q", 700) + " ", windowed);
        QTest::newRow("Latin words") << Repeat("lorem ipsum dolor sit amet, ", windowed);
    }
    void wordStepsAsTheWholeLine() {
        QFETCH(QString, line);
        AgainstQt laid(line, true);
        MemoModel& model = laid.model;
        MemoLayouts& layouts = laid.layouts;
        const QTextLayout& whole = laid.whole;
        for (int position = 0; position <= line.size(); position += 97) {
            const int next = layouts.NextCursorPosition(model, 0, position, QTextLayout::SkipWords);
            const int previous =
                layouts.PreviousCursorPosition(model, 0, position, QTextLayout::SkipWords);
            if (next != whole.nextCursorPosition(position, QTextLayout::SkipWords) ||
                previous != whole.previousCursorPosition(position, QTextLayout::SkipWords))
                QFAIL(qPrintable(
                    QString("position %1: next word %2, previous %3; in Qt's layout "
                            "%4, %5")
                        .arg(position)
                        .arg(next)
                        .arg(previous)
                        .arg(whole.nextCursorPosition(position, QTextLayout::SkipWords))
                        .arg(whole.previousCursorPosition(position, QTextLayout::SkipWords))));
        }
    }

    // Lines of pieces whose steps Qt finds past a window's edge: a digit or an emoji that
    // starts a window, laid out after a character borrowed for its script; Hangul next to an
    // emoji and a letter of a surrogate pair between letters, one word in Qt's steps though
    // neither is a letter or digit on both sides; a combining mark on a space, which a row
    // may start with; runs of spaces and punctuation. Each position's steps, by words and by
    // characters, against Qt's layout of the whole line.
    void stepsAcrossWindowsAsTheWholeLine_data() {
        QTest::addColumn<QStringList>("pieces");
        // Whether a window starts with the mark on a space, as Qt's rows break after a
        // space that follows Hangul.
        QTest::addColumn<bool>("markStartsWindow");
        QTest::newRow("digits and emoji after Hangul and a space")
            << QStringList{"다 ", "1band ", "\U0001F600 ", "12 ", "가나", " ", "\U0001F600x"}
            << false;
        QTest::newRow("Hangul next to emoji")
            << QStringList{"sp가\U0001F600", "가\U0001F600나 ", "\U0001F600\U0001F600", " ", "ab"}
            << false;
        QTest::newRow("surrogate pairs between letters")
            << QStringList{"x\U00020000y", "\U00020000", "ab", " ", "x", "\U00020000 "} << false;
        QTest::newRow("combining marks on spaces")
            << QStringList{" \u0301",       "e\u0301 ",        "  ",    "a",
                           "\u0301\u0302 ", "가나 \u0308and ", "words "}
            << true;
        // Where a character ends depends on those before it, back to a space: regional
        // indicators pair up from the first of a run, wherever a window starts among them.
        QTest::newRow("runs of regional indicators")
            << QStringList{"\U0001F1E9\U0001F1EA", "\U0001F1E9", " ",
                           QString("\U0001F1E9\U0001F1EA").repeated(12)}
            << false;
        QTest::newRow("joined emoji and many marks")
            << QStringList{"\U0001F468\u200D\U0001F469\u200D\U0001F467",
                           "x" + QString("\u0301").repeated(24) + " ", " "}
            << false;
        QTest::newRow("spaces and punctuation")
            << QStringList{"...", " ", ", ", "word", "--", "   ", "a.b"} << false;
    }
    void stepsAcrossWindowsAsTheWholeLine() {
        QFETCH(QStringList, pieces);
        QFETCH(bool, markStartsWindow);
        std::mt19937 random(7);
        QString line;
        while (line.size() < MemoLayouts::WindowedUnits + 3000)
            line += pieces[std::uniform_int_distribution<qsizetype>(0, pieces.size() - 1)(random)];
        AgainstQt laid(line, true);
        const QTextLayout& whole = laid.whole;
        QCOMPARE(laid.layouts.RowsOf(laid.model, 0), whole.lineCount());
        if (markStartsWindow) {
            bool found = false;
            for (int row = MemoLayouts::WindowRows; row < whole.lineCount() && !found;
                 row += MemoLayouts::WindowRows) {
                const int start = whole.lineAt(row).textStart();
                found = whole.nextCursorPosition(start - 1) != start;
            }
            QVERIFY2(found, "no window starts inside a character");
        }
        for (const QTextLayout::CursorMode mode :
             {QTextLayout::SkipWords, QTextLayout::SkipCharacters}) {
            for (int position = 0; position <= line.size(); ++position) {
                const int next = laid.layouts.NextCursorPosition(laid.model, 0, position, mode);
                const int previous =
                    laid.layouts.PreviousCursorPosition(laid.model, 0, position, mode);
                const int qtNext = whole.nextCursorPosition(position, mode);
                const int qtPrevious = whole.previousCursorPosition(position, mode);
                if (next != qtNext || previous != qtPrevious)
                    QFAIL(
                        qPrintable(QString("%1, position %2 of row %3: next %4, previous %5; "
                                           "in Qt's layout %6, %7")
                                       .arg(mode == QTextLayout::SkipWords ? "words" : "characters")
                                       .arg(position)
                                       .arg(laid.layouts.RowAt(laid.model, 0, position).rowInLine)
                                       .arg(next)
                                       .arg(previous)
                                       .arg(qtNext)
                                       .arg(qtPrevious)));
            }
        }
    }

    // A file of one long line as bytes, counted to a bound, shown at its top and at its end,
    // typed in and edited back in the middle: each step reads the line in stretches, so that
    // the text, with what it decoded given up after each step as the view gives it up after
    // painting, holds the file's bytes and a few parts more, never the line decoded whole. Each
    // step must still lay out the rows it laid out before.
    void longLineOfBytesReadInStretches() {
        std::string file;
        while (file.size() < (std::size_t{4} << 20))
            file += "abcdefghij";
        MemoModel model;
        model.SetFormat(MemoFont(), RowWidth);
        model.SetText(FileText(file));
        MemoLayouts layouts;
        layouts.SetRowMetricsOf(MemoFont());
        // A few parts of the line (about 64 KiB of bytes each) decoded, and the edits' history.
        const std::size_t slack = std::size_t{1} << 20;
        std::size_t bound = model.Text().MemoryUse() + slack;
        const auto middle = static_cast<std::int64_t>(file.size() / 2);
        // What the text holds beyond the bound after a step: none.
        auto over = [&](const char* step) {
            model.ForgetDecoded(0);
            const std::size_t held = model.Text().MemoryUse();
            return held <= bound ? QString()
                                 : QString("%1: %2 bytes, bound %3").arg(step).arg(held).arg(bound);
        };
        // After an edit, what the text alone holds once edited so, where its edit holds more
        // than the bytes: that much more may be held, and no more.
        auto editedAlone = [&] {
            MemoText alone = FileText(file);
            alone.Replace(middle, 0, u"x");
            alone.ForgetDecoded(0);
            return std::max(bound, alone.MemoryUse() + slack);
        };
        auto rowText = [&](const MemoLayouts::LaidRow& laid) {
            return laid.layout->text().mid(laid.row.textStart(), laid.row.textLength());
        };
        QCOMPARE(model.MemoLineCountUpTo(5000), 5000);
        QCOMPARE(over("counted to the bound"), QString());
        const MemoLayouts::LaidRow top = layouts.RowOf(model, 0, 0);
        QCOMPARE(top.Start(), 0);
        QVERIFY(rowText(top).startsWith("abcdefghij"));
        for (int row = 1; row < 40; ++row)
            QCOMPARE(layouts.RowOf(model, 0, row).Start(), layouts.RowOf(model, 0, row - 1).End());
        QCOMPARE(over("shown at the top"), QString());
        const int rows = layouts.RowsOf(model, 0);
        QCOMPARE(model.MemoLineCount(), rows);
        const MemoLayouts::LaidRow last = layouts.RowOf(model, 0, rows - 1);
        QCOMPARE(last.End(), static_cast<int>(file.size()));
        for (int row = rows - 40; row < rows - 1; ++row)
            QCOMPARE(layouts.RowOf(model, 0, row).End(), layouts.RowOf(model, 0, row + 1).Start());
        QCOMPARE(over("shown at the end"), QString());
        const QString before = rowText(layouts.RowAt(model, 0, static_cast<int>(middle)));
        bound = editedAlone();
        layouts.Changed(model.Replace(middle, 0, u"x"), {0, static_cast<int>(middle), 0, 1});
        const MemoLayouts::EditedRows typed = layouts.RowsEdited(model, 0, 50);
        QVERIFY(typed.first >= 0);
        QVERIFY(rowText(layouts.RowAt(model, 0, static_cast<int>(middle))).contains("x"));
        QCOMPARE(over("typed in the middle"), QString());
        layouts.Changed(model.Replace(middle, 1, u""), {0, static_cast<int>(middle), 1, 0});
        layouts.RowsEdited(model, 0, 50);
        QCOMPARE(rowText(layouts.RowAt(model, 0, static_cast<int>(middle))), before);
        QCOMPARE(over("BackSpace"), QString());
        model.SealUndoStep();
        model.Undo();
        layouts.Clear();
        QVERIFY(rowText(layouts.RowAt(model, 0, static_cast<int>(middle))).contains("x"));
        QCOMPARE(model.MemoLineCount(), layouts.RowsOf(model, 0));
        QCOMPARE(over("undone"), QString());
    }

    // The input method's preedit in a long line, changed as a Korean letter is composed,
    // moved, taken away and put back: the line is laid out with it, by windows, as Qt lays out
    // the line with the preedit in it; the model's rows stay the line's own.
    void preeditInALongLine() {
        for (const bool checked : Checkings) {
            PreeditInALongLine(checked);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(Checking(checked) + "failed so"));
        }
    }

private:
    static void PreeditInALongLine(bool checked) {
        const QString line = Repeat("lorem ipsum dolor sit amet, ", MemoLayouts::WindowedUnits * 2);
        MemoModel model;
        model.SetAdvancesChecked(checked);
        HoldLine(model, line);
        const int rows = model.RowsOfLine(0);
        MemoLayouts layouts;
        layouts.SetRowMetricsOf(MemoFont());
        struct Step {
            int at;
            const char* preedit;
        };
        for (const Step step : {Step{20001, "가나다라"}, Step{20001, "각"}, Step{20003, "ㄱ"},
                                Step{0, ""}, Step{100, "가"}, Step{30000, "ㄴ"}}) {
            const QString preedit = QString::fromUtf8(step.preedit);
            const QString where = QString("\"%1\" at %2: ").arg(preedit).arg(step.at);
            layouts.SetPreedit(preedit.isEmpty() ? MemoLayouts::Preedit{}
                                                 : MemoLayouts::Preedit{0, step.at, preedit, {}});
            QTextLayout whole(QString(line).insert(step.at, preedit));
            LayOutWholeAsQt(whole, RowWidth);
            QCOMPARE(layouts.RowsOf(model, 0), whole.lineCount());
            for (int row = 0; row < whole.lineCount(); ++row)
                if (layouts.RowOf(model, 0, row).Start() != whole.lineAt(row).textStart())
                    QFAIL(qPrintable(where + QString("row %1 starts at %2, in Qt's layout at %3")
                                                 .arg(row)
                                                 .arg(layouts.RowOf(model, 0, row).Start())
                                                 .arg(whole.lineAt(row).textStart())));
            if (!preedit.isEmpty()) {
                const MemoLayouts::LaidRow laid = layouts.RowAt(model, 0, step.at + 1);
                QCOMPARE(laid.layout->text().mid(step.at - laid.offset, preedit.size()), preedit);
                QCOMPARE(laid.layout->text().mid(step.at - laid.offset + preedit.size(), 5),
                         line.mid(step.at, 5));
            }
            QCOMPARE(model.RowsOfLine(0), rows);
        }
    }

    // The memo's rows of a line against Qt's layout of it whole: each row's text and width,
    // and in [from, to] each position's row and x and the cursor's steps.
    static void CompareWithQt(AgainstQt& laid, int from, int to) {
        MemoModel& model = laid.model;
        MemoLayouts& layouts = laid.layouts;
        const QTextLayout& whole = laid.whole;

        QCOMPARE(layouts.RowsOf(model, 0), whole.lineCount());
        QCOMPARE(model.RowsOfLine(0), whole.lineCount());
        for (int row = 0; row < whole.lineCount(); ++row) {
            const QString apart = RowApart(layouts.RowOf(model, 0, row), whole.lineAt(row),
                                           row + 1 == whole.lineCount());
            if (!apart.isEmpty())
                QFAIL(qPrintable(QString("row %1 ").arg(row) + apart));
        }
        for (int position = from; position <= to; ++position) {
            const MemoLayouts::LaidRow laid = layouts.RowAt(model, 0, position);
            const QTextLine qt = whole.lineForTextPosition(position);
            const int qtRow = qt.isValid() ? qt.lineNumber() : whole.lineCount() - 1;
            const qreal qtX = whole.lineAt(qtRow).cursorToX(position);
            const int next = whole.nextCursorPosition(position);
            const int previous = whole.previousCursorPosition(position);
            if (laid.rowInLine != qtRow || laid.CursorToX(position) != qtX ||
                layouts.NextCursorPosition(model, 0, position, QTextLayout::SkipCharacters) !=
                    next ||
                layouts.PreviousCursorPosition(model, 0, position, QTextLayout::SkipCharacters) !=
                    previous)
                QFAIL(qPrintable(
                    QString("position %1: row %2, x %3, next %4, previous %5; in Qt's layout "
                            "row %6, x %7, next %8, previous %9")
                        .arg(position)
                        .arg(laid.rowInLine)
                        .arg(laid.CursorToX(position))
                        .arg(layouts.NextCursorPosition(model, 0, position,
                                                        QTextLayout::SkipCharacters))
                        .arg(layouts.PreviousCursorPosition(model, 0, position,
                                                            QTextLayout::SkipCharacters))
                        .arg(qtRow)
                        .arg(qtX)
                        .arg(next)
                        .arg(previous)));
        }
    }

    // The edit made in a model holding `line`, whose rows around it and far after it were
    // drawn: the rows drawn then against Qt's layout of the edited line whole (`whole`), as
    // a view asks for them, and against a layout of the same model made anew.
    static void KeptThroughEdit(const QString& line, int at, int removed, const QString& inserted,
                                const QTextLayout& whole, bool checked) {
        MemoModel model;
        model.SetAdvancesChecked(checked);
        HoldLine(model, line);
        MemoLayouts kept;
        kept.SetRowMetricsOf(MemoFont());
        // Rows around the edit drawn, and others far after it, before the edit.
        const int editRow = kept.RowAt(model, 0, at).rowInLine;
        for (int row = std::max(0, editRow - 30); row < editRow + 30; ++row)
            kept.RowOf(model, 0, row);
        for (int row = editRow + 200; row < editRow + 220; ++row)
            kept.RowOf(model, 0, row);

        const std::u16string_view units = UnitsOf(inserted);
        const MemoText::Change change = model.Replace(at, removed, units);
        kept.Changed(change, {0, at, removed, static_cast<int>(inserted.size())});
        // The rows it says the edit changed, asked for at once, as the editor does: those
        // before them start where they did, and those from where they fall back into step
        // where they did, moved with their text.
        const MemoLayouts::EditedRows edited = kept.RowsEdited(model, 0, 50);
        QVERIFY2(edited.first >= 0, "an edit inside a long line not told as such");
        {
            MemoModel old;
            HoldLine(old, line);
            MemoLayouts oldLaid;
            oldLaid.SetRowMetricsOf(MemoFont());
            const std::vector<int> before = StartsOf(oldLaid, old, 0);
            std::vector<int> after;
            for (int row = 0; row < whole.lineCount(); ++row)
                after.push_back(whole.lineAt(row).textStart());
            const int delta = static_cast<int>(inserted.size()) - removed;
            for (int row = 0; row < edited.first; ++row)
                if (after[static_cast<std::size_t>(row)] != before[static_cast<std::size_t>(row)])
                    QFAIL(qPrintable(QString("row %1, before the rows edited (%2 on), moved")
                                         .arg(row)
                                         .arg(edited.first)));
            if (edited.last >= 0) {
                QCOMPARE(after.size(), before.size());
                for (auto row = static_cast<std::size_t>(edited.last); row < after.size(); ++row)
                    if (after[row] != before[row] + delta)
                        QFAIL(qPrintable(QString("row %1, after the rows edited (%2 to %3), "
                                                 "starts at %4, before the edit at %5")
                                             .arg(row)
                                             .arg(edited.first)
                                             .arg(edited.last)
                                             .arg(after[row])
                                             .arg(before[row])));
            }
        }
        const QString now = whole.text();
        QCOMPARE(kept.RowsOf(model, 0), whole.lineCount());
        for (int row = std::max(0, editRow - 30); row < whole.lineCount(); ++row) {
            if (row >= editRow + 30 && (row < editRow + 190 || row >= editRow + 230))
                continue;
            const MemoLayouts::LaidRow laid = kept.RowOf(model, 0, row);
            const QTextLine qt = whole.lineAt(row);
            const QString apart = RowApart(laid, qt, row + 1 == whole.lineCount());
            if (!apart.isEmpty())
                QFAIL(qPrintable(QString("row %1 ").arg(row) + apart));
            for (int position = laid.Start(); position < laid.End(); ++position)
                if (laid.CursorToX(position) != qt.cursorToX(position))
                    QFAIL(qPrintable(QString("position %1 in row %2 at x %3, in Qt's layout %4")
                                         .arg(position)
                                         .arg(row)
                                         .arg(laid.CursorToX(position))
                                         .arg(qt.cursorToX(position))));
        }
        MemoLayouts fresh;
        fresh.SetRowMetricsOf(MemoFont());
        QCOMPARE(kept.RowsOf(model, 0), fresh.RowsOf(model, 0));
        for (int row = std::max(0, editRow - 30); row < kept.RowsOf(model, 0); ++row) {
            if (row >= editRow + 30 && (row < editRow + 190 || row >= editRow + 230))
                continue;
            const MemoLayouts::LaidRow laid = kept.RowOf(model, 0, row);
            const MemoLayouts::LaidRow anew = fresh.RowOf(model, 0, row);
            const QString held =
                laid.layout->text().mid(laid.row.textStart(), laid.row.textLength());
            if (laid.Start() != anew.Start() || laid.End() != anew.End() ||
                held != now.mid(laid.Start(), laid.End() - laid.Start()))
                QFAIL(qPrintable(QString("row %1 holds %2-%3 \"%4\", made anew %5-%6")
                                     .arg(row)
                                     .arg(laid.Start())
                                     .arg(laid.End())
                                     .arg(held)
                                     .arg(anew.Start())
                                     .arg(anew.End())));
            for (int position = laid.Start(); position < laid.End(); ++position)
                if (laid.CursorToX(position) != anew.CursorToX(position))
                    QFAIL(qPrintable(QString("position %1 in row %2 at x %3, made anew %4")
                                         .arg(position)
                                         .arg(row)
                                         .arg(laid.CursorToX(position))
                                         .arg(anew.CursorToX(position))));
        }
    }
};

QTEST_MAIN(MemoLayoutsTest)
#include "MemoLayouts_test.moc"
