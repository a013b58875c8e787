// The memo's rows against Qt's own layout of the whole line: where the rows start and end,
// how wide each is and where every position is drawn, for lines up to lengths Qt's layout
// still breaks quickly, with the memo's breaker laying the long ones out a window at a time.
#include "FileText.h"
#include "MemoLineStretches.h"
#include "MemoLongLineRows.h"
#include "MemoReference.h"
#include "MemoRowBreaker.h"
#include "MemoUnits.h"
#include "RowWidths.h"

#include <QFontMetricsF>
#include <QTest>
#include <QTextLayout>
#include <map>
#include <random>

namespace {

constexpr qreal RowWidth = 232;

// The rows and places of a layout, as a text that names the first difference.
struct Laid {
    std::vector<int> starts;
    std::vector<int> lengths;
    std::vector<qreal> widths; // natural, without what hangs past the row
    std::vector<qreal> xs;     // each position's x in its row
};

Laid Read(QTextLayout& layout) {
    Laid laid;
    for (int row = 0; row < layout.lineCount(); ++row) {
        const QTextLine line = layout.lineAt(row);
        laid.starts.push_back(line.textStart());
        laid.lengths.push_back(line.textLength());
        laid.widths.push_back(line.naturalTextWidth());
    }
    for (int position = 0; position <= layout.text().size(); ++position) {
        const QTextLine line = layout.lineForTextPosition(position);
        laid.xs.push_back(line.isValid() ? line.cursorToX(position) : -1);
    }
    return laid;
}

QString Repeat(const QString& piece, int units) {
    QString text;
    while (text.size() < units)
        text += piece;
    return text.left(units);
}

// Where Qt's layout of the whole line starts its rows.
std::vector<int> QtStarts(const QString& line, qreal width = RowWidth) {
    QTextLayout whole(line);
    LayOutWholeAsQt(whole, width);
    std::vector<int> starts;
    for (int row = 0; row < whole.lineCount(); ++row)
        starts.push_back(whole.lineAt(row).textStart());
    return starts;
}

// The same, only as far as its first `rows` rows, as Qt breaks each row after the one before
// it: what a long word's rows cost Qt grows with their number times the word's length.
struct QtRows {
    std::vector<int> starts;
    bool complete = false; // all the line's rows
};
QtRows QtStartsUpTo(const QString& line, std::size_t rows) {
    QTextLayout whole(line, MemoFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    whole.setTextOption(option);
    whole.beginLayout();
    QtRows laid;
    for (;;) {
        if (laid.starts.size() == rows)
            break;
        QTextLine row = whole.createLine();
        if (!row.isValid()) {
            laid.complete = true;
            break;
        }
        row.setLineWidth(RowWidth);
        laid.starts.push_back(row.textStart());
    }
    whole.endLayout();
    return laid;
}

// The breaker as the memo runs it, its letters' advances checked against Qt on each line's
// first words, and unchecked, giving the advances' own rows, where a fault in them shows.
constexpr bool Checkings[] = {true, false};
QString Checking(bool checked) {
    return checked ? "advances checked: " : "advances unchecked: ";
}

MemoRowBreaker Breaker(bool checked, qreal width = RowWidth) {
    MemoRowBreaker breaker;
    breaker.SetAdvancesChecked(checked);
    breaker.SetFormat(MemoFont(), width);
    return breaker;
}

// Where two lists of rows part first, for the failure's message.
template <typename T>
QString FirstDifference(const std::vector<T>& got, const std::vector<T>& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    auto around = [at](const std::vector<T>& list) {
        QStringList shown;
        for (std::size_t i = at > 2 ? at - 2 : 0; i < std::min(list.size(), at + 3); ++i)
            shown << QString::number(list[i]);
        return shown.join(", ");
    };
    return QString("row %1 of %2 (Qt's: %3): %4; Qt's: %5")
        .arg(at)
        .arg(got.size())
        .arg(want.size())
        .arg(around(got), around(want));
}

} // namespace

class MemoRowBreakerTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAsQtBreaksThem_data() {
        QTest::addColumn<QString>("line");
        const QFontMetricsF metrics(MemoFont());
        QString oneRow;
        while (metrics.horizontalAdvance(oneRow + 'x') <= RowWidth)
            oneRow += 'x';
        auto row = [](const char* name, const QString& line) { QTest::newRow(name) << line; };
        row("empty", "");
        row("short", "one two");
        row("exactly one row wide", oneRow);
        row("a letter more than one row", oneRow + 'x');
        row("Latin words", Repeat("lorem ipsum dolor sit amet, ", 6000));
        row("one long word", Repeat("abcdefghij", 20000));
        row("one long word, then words", Repeat("m", 3000) + Repeat(" word", 3000));
        row("runs of spaces", Repeat("a    b          c", 5000));
        row("a run of spaces longer than a window",
            "start" + QString(5000, ' ') + Repeat("x", 3000) + QString(3000, ' ') + "end");
        row("a line of spaces", QString(10000, ' '));
        // A line separator is an item by itself: the pieces after it are counted from it.
        row("a line separator before spaces across a piece's end",
            "ab" + QString(QChar::LineSeparator) + Repeat("cd ", 1360) + QString(3000, ' ') +
                "end");
        row("line separators before spaces across pieces' ends",
            Repeat("a" + QString(QChar::LineSeparator), 7) + Repeat("word ", 816) +
                QString(9000, ' ') + "end");
        row("spaces across two pieces' ends", "word" + QString(9000, ' ') + "word");
        row("a run of spaces narrower than a row across a piece's end",
            Repeat("ab ", 4090) + QString(20, ' ') + Repeat("cd ", 2000));
        row("a run of spaces in Hangul after Latin",
            "abc" + Repeat(QString::fromUtf8("가나다"), 3000) + QString(4000, ' ') + "end");
        row("rows exactly one row wide, one after another", Repeat(oneRow + ' ', 8000));
        row("Hangul", Repeat(QString::fromUtf8("가나다라마바사 아자차카 타파하 "), 6000));
        row("Hangul without spaces", Repeat(QString::fromUtf8("한글입력기"), 6000));
        row("mixed scripts", Repeat(QString::fromUtf8("abc 가나 αβγ 漢字かな кириллица "), 6000));
        row("combining marks and surrogates",
            Repeat(QString::fromUtf8("e\u0301a\u0308 \U0001F600\U0001F601x "), 6000));
        row("tabs", Repeat("a\tbb\tccc\t", 5000));
        row("punctuation between words", Repeat("(a)-b/c.d,e;f!g?h ", 5000));
        // Where Qt may break hangs on the characters before: none after the slash of "2/2",
        // one after a slash that starts a text. Rows broken anywhere start at the slash.
        row("a slash between digits in a long word", Repeat("xy2/2z", 3000));
        // Words broken by their letters' advances, and what stops that: a pair drawn as one
        // glyph, punctuation inside a word, a word wider than a row.
        row("words with ligatures among them", Repeat("the first file fits in flat fields ", 6000));
        row("punctuation inside words", Repeat("1,000.25 a.b,c x:y; z. Then, 3,a ", 5000));
        row("numbers only", Repeat("12,345.67 89 1011:12; 1314 ", 5000));
        row("records of numbers and Korean names",
            Repeat(QString::fromUtf8("111홍길동      222김철수   30,000.50  "), 5000));
        row("words, then a word wider than a row, then words",
            Repeat("word ", 3000) + Repeat("w", 300) + Repeat(" word", 3000));
        // Long words, whose rows Qt breaks anywhere, and what ends them.
        row("a long word of letters and digits, then words",
            Repeat("a1b2c3", 9000) + Repeat(" word", 2000));
        row("a long word of accented letters", Repeat(QString::fromUtf8("éàüçñŁő"), 12000));
        row("Hangul and Latin in one long word", Repeat(QString::fromUtf8("가나abc다라123"), 3000));
        row("a long word with a hyphen in it", Repeat("x", 3000) + "-" + Repeat("y", 3000));
        row("long words between spaces", Repeat(Repeat("q", 1500) + " ", 8));
        row("a long word, then a run of spaces", Repeat("z", 5000) + QString(400, ' ') + "end");
        // A long word of letters and digits in a run of another script, which Qt shapes in
        // that script's font: digits after Hangul, and letters after them.
        row("Hangul, then a long word of digits and letters",
            QString::fromUtf8("가나다") + Repeat("12ab", 20000));
        row("Hangul, then a long word of digits",
            QString::fromUtf8("가") + Repeat("0123456789", 3000) + Repeat("x", 3000));
        row("a long word of digits, then Hangul",
            Repeat("1234567890", 3000) + QString::fromUtf8("가나다"));
        // Characters of no script of their own (digits, spaces) far from the letters whose
        // script Qt gives them, in windows that start among them.
        row("Hangul, then digits and spaces", QString::fromUtf8("가") + Repeat("12 ", 9000));
        row("digits and spaces, then Hangul", Repeat("12 ", 9000) + QString::fromUtf8("가"));
        row("Hangul, then a longer word of digits",
            QString::fromUtf8("가") + Repeat("0123456789", 40000));
        row("digits and spaces, then Greek", Repeat("12 ", 9000) + QString::fromUtf8("αβγ"));
        row("Hangul, digits, then Latin words",
            QString::fromUtf8("가") + Repeat("12 ", 3000) + Repeat("word ", 2000));
        row("a long word of letters after Greek", QString::fromUtf8("αβγ") + Repeat("m", 6000));
        row("a long word with a mark in it",
            Repeat("w", 3000) + QString::fromUtf8("e\u0301") + Repeat("w", 3000));
    }
    void rowsAsQtBreaksThem() {
        QFETCH(QString, line);
        CompareWithQt(line);
    }

    // Qt's layout shapes a long line in pieces of 4096 characters, each apart: a glyph at a
    // piece's end may be narrower or wider than the same glyph inside a piece, and a row
    // across that end holds what fits by those widths. These lines and widths make rows
    // that cross a piece's end come out otherwise when the window shapes across it.
    void pieceEndsAreShapedApart_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        const QString words = "xxx" + Repeat("word ", 13000);
        const QString lorem = "xxxxx" + Repeat("lorem ipsum dolor sit amet, ", 13000);
        QTest::newRow("a word cut by a piece's end, narrow rows") << words << 88;
        QTest::newRow("a word cut by a piece's end, wider rows") << words << 271;
        QTest::newRow("Latin words cut by a piece's end") << lorem << 238;
        QTest::newRow("the same, as wide as the memo") << lorem << 757;
        const QString word = "xx" + Repeat("abcdefghij", 6000);
        QTest::newRow("a long word cut by pieces' ends, narrow rows") << word << 88;
        QTest::newRow("a long word as wide as the memo") << word << 757;
        QTest::newRow("a long word in rows wider than a window") << word << 9000;
    }
    void pieceEndsAreShapedApart() {
        QFETCH(QString, line);
        QFETCH(int, width);
        CompareStartsWithQt(line, width);
    }

    // Characters of no script of their own that start a line take the script of the first
    // one after them that has one, however far on: where that is past the longest window,
    // the rows broken by their advances must still be measured in its font. Only the rows'
    // starts are compared: Qt's layout looks for the text's direction from its start on at
    // every position asked for, which here runs over all the digits.
    void scriptFromFarOn_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        const int far = MemoRowBreaker::AnywhereUnits + 2000;
        QTest::newRow("digits and spaces, then Hangul")
            << Repeat("12 ", far) + QString::fromUtf8("가") << int(RowWidth);
        QTest::newRow("a long word of digits, then Hangul")
            << Repeat("0123456789", far) + QString::fromUtf8("가") << int(RowWidth);
        QTest::newRow("digits and spaces, then Greek")
            << Repeat("12 ", far) + QString::fromUtf8("αβγ") << int(RowWidth);
    }
    void scriptFromFarOn() {
        QFETCH(QString, line);
        QFETCH(int, width);
        CompareStartsWithQt(line, width);
    }

    // A long line of a file's bytes, in parts, is looked through for a run of spaces as wide as a
    // row on its bytes: the answer is the one its decoded text gives, for a run just as wide and
    // one space narrower, at the line's start, in its middle (where the bytes looked at fall
    // anywhere in the run) and at its end, after Hangul, and once an edit made part of it text
    // of its own.
    void wideSpacesAreFoundOnALongLinesBytes_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("spaces"); // from a row's width in spaces
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("everyShift"); // the run moved on a byte at a time, a row's worth
        const QByteArray words = QByteArray("word ").repeated(20000);
        const QByteArray hangul = QByteArray("\xB0\xA1\xB0\xA2 ").repeated(20000);
        for (const int spaces : {0, -1}) {
            const char* kind = spaces == 0 ? "as wide as a row" : "a space narrower";
            QTest::addRow("%s, at the start", kind)
                << QByteArray() << spaces << words << false << false;
            QTest::addRow("%s, in the middle", kind) << words << spaces << words << false << true;
            QTest::addRow("%s, at the end", kind)
                << words << spaces << QByteArray() << false << false;
            QTest::addRow("%s, after Hangul", kind) << hangul << spaces << hangul << false << false;
            QTest::addRow("%s, edited", kind) << words << spaces << words << true << false;
        }
        QTest::addRow("only single spaces") << words << -1000 << words << false << false;
    }
    void wideSpacesAreFoundOnALongLinesBytes() {
        QFETCH(QByteArray, before);
        QFETCH(int, spaces);
        QFETCH(QByteArray, after);
        QFETCH(bool, edited);
        QFETCH(bool, everyShift);
        const MemoRowBreaker breaker = Breaker(true);
        const qreal space = QFontMetricsF(MemoFont()).horizontalAdvance(QLatin1Char(' '));
        const int wide = static_cast<int>(RowWidth / space) + 1;
        const QByteArray run(std::max(0, wide + spaces), ' ');
        for (int shift = 0; shift <= (everyShift ? wide : 0); ++shift) {
            // Letters on both sides, so that the words' spaces do not join the run.
            const std::string file =
                "head\n" + (before + QByteArray(shift + 1, 'z') + run + "z" + after).toStdString() +
                "\ntail";
            MemoText bytes = FileText(file);
            MemoText decoded;
            decoded.Assign(bytes.Text());
            if (edited) {
                for (MemoText* text : {&bytes, &decoded})
                    text->Replace(text->LineStart(1) + 7, 1, u"y");
            }
            MemoLineStretches onBytes(bytes, 1);
            MemoLineStretches onUnits(decoded, 1);
            QVERIFY(!onBytes.IsWhole());
            QCOMPARE(breaker.HasWideSpaces(onBytes), breaker.HasWideSpaces(onUnits));
            QCOMPARE(breaker.HasWideSpaces(onUnits), spaces == 0);
        }
    }

    // A line longer than a few windows of MemoLineStretches, read from a text a stretch at a
    // time: the same rows as read whole, all of them and as far as wanted, with what is looked
    // for across the windows' edges (a run of wide spaces, a script far back or far on, a word
    // or a surrogate pair cut by an edge).
    void rowsReadInStretches_data() {
        QTest::addColumn<QString>("line");
        // Whether the rows read whole are Qt's too, where Qt breaks the line quickly.
        QTest::addColumn<bool>("againstQt");
        const auto window = static_cast<int>(MemoLineStretches::WholeUnits);
        const int units = 2 * window + 3000;
        QTest::newRow("Latin words") << Repeat("lorem ipsum dolor sit amet, ", units) << false;
        QTest::newRow("one long word") << Repeat("abcdefghij", units) << false;
        QTest::newRow("Hangul, marks and pairs")
            << Repeat(QString::fromUtf8("가나다 e\u0301 \U0001F600 한글입력 "), units) << false;
        QTest::newRow("a run of wide spaces in a window")
            << Repeat("word ", window - 150) + QString(300, ' ') + Repeat("word ", window) << true;
        // Cut by a window's edge into two runs each narrower than a row, with a piece's end
        // (a tab moves them off the windows' edges) after the edge, where the spaces before it
        // are wider than a row: the next row starts there.
        const qreal space = QFontMetricsF(MemoFont()).horizontalAdvance(QLatin1Char(' '));
        const int wide = static_cast<int>(RowWidth / space) + 1;
        const int spaces = window - (wide - 1);
        QTest::newRow("a run of wide spaces cut by a window's edge")
            << ("word\t" + Repeat("word ", spaces)).left(spaces - 1) + "x" +
                   QString(wide - 1 + 5 + 10, ' ') + Repeat("word ", window)
            << true;
        QTest::newRow("digits and spaces, then Hangul two windows on")
            << Repeat("12 ", units) + QString::fromUtf8("가") << false;
        QTest::newRow("Hangul, then digits and spaces two windows on")
            << QString::fromUtf8("가") + Repeat("12 ", units) << false;
    }
    void rowsReadInStretches() {
        QFETCH(QString, line);
        QFETCH(bool, againstQt);
        MemoText text;
        text.Assign(UnitsOf(line));
        const std::vector<int> whole = Breaker(true).RowStarts(UnitsOf(line));
        if (againstQt && whole != QtStarts(line))
            QFAIL(qPrintable("read whole: " + FirstDifference(whole, QtStarts(line))));
        MemoRowBreaker breaker = Breaker(true);
        MemoLineStretches stretches(text, 0);
        QVERIFY(!stretches.IsWhole());
        const std::vector<int> read = breaker.RowStarts(stretches);
        if (read != whole)
            QFAIL(qPrintable("read in stretches: " + FirstDifference(read, whole)));
        // As far as wanted, a line of a text asked for again and again.
        MemoRowBreaker asked = Breaker(true);
        MemoLongLineRows askedRows;
        bool complete = false;
        const auto rows = static_cast<std::int64_t>(whole.size());
        for (const std::int64_t wanted : {std::int64_t{3}, rows / 3, rows / 2 + 7, rows}) {
            MemoLineStretches again(text, 0);
            const std::vector<int>& starts =
                askedRows.RowStartsOf(asked, again, {wanted, -1}, complete, {0, 1});
            QVERIFY(static_cast<std::int64_t>(starts.size()) >= std::min(wanted, rows));
            const std::vector<int> head(
                whole.begin(),
                whole.begin() + static_cast<std::ptrdiff_t>(std::min(starts.size(), whole.size())));
            if (starts != head)
                QFAIL(qPrintable(QString("as far as %1 rows: ").arg(wanted) +
                                 FirstDifference(starts, head)));
        }
        QVERIFY(complete);
    }

    // Lines of random pieces of the kinds above, in random order.
    void randomLines() {
        static const QString pieces[] = {
            "word ",
            "ab",
            QString(7, ' '),
            QString(300, ' '),
            QString(600, 'm'),
            QString::fromUtf8("가나다 "),
            QString::fromUtf8("한글"),
            "\t",
            "x.",
            "(y)-",
            QString::fromUtf8("e\u0301"),
            QString::fromUtf8("\U0001F600"),
            QString::fromUtf8("αβ "),
        };
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            std::mt19937 random(seed);
            const int units = std::uniform_int_distribution<int>(1, 12000)(random);
            QString line;
            while (line.size() < units)
                line += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) -
                                                                                 1)(random)];
            CompareWithQt(line);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QString("the line of seed %1").arg(seed)));
        }
    }

    // Counted to a limit, a long line answers its rows exactly below the limit, and -1 (at
    // least the limit) only where it has that many: also where its width alone tells, without
    // breaking it.
    void rowsCountedToALimit_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        const QString word = Repeat("abcdefghij", 30000);
        auto row = [](const char* name, const QString& line, int width) {
            QTest::newRow(name) << line << width;
        };
        row("a long word", word, RowWidth);
        row("a long word in narrow rows", word, 40);
        row("a long word in rows narrower than a letter", Repeat("W", 20000), 3);
        row("the narrowest letter", Repeat("i", 40000), RowWidth);
        row("the widest letter", Repeat("W", 40000), RowWidth);
        row("Hangul without spaces", Repeat(QString::fromUtf8("한글입력기"), 6000), RowWidth);
        row("accented letters", Repeat(QString::fromUtf8("éàüçñŁő"), 6000), RowWidth);
        row("words", Repeat("lorem ipsum dolor sit amet, ", 2000), RowWidth);
        row("letters between tabs", Repeat("ab\tcd\t", 8000), RowWidth);
        row("letters between runs of spaces", Repeat("abc" + QString(40, ' '), 1000), RowWidth);
    }
    void rowsCountedToALimit() {
        QFETCH(QString, line);
        QFETCH(int, width);
        QTextLayout whole(line);
        LayOutWholeAsQt(whole, width);
        const int rows = whole.lineCount();
        const std::u16string_view units = UnitsOf(line);
        for (const bool checked : Checkings) {
            for (const int limit : {1, rows / 2, rows - 1, rows, rows + 1, rows + 100}) {
                if (limit <= 0)
                    continue;
                MemoRowBreaker breaker = Breaker(checked, width);
                const int counted = breaker.RowsOf(units, limit);
                const QString told =
                    Checking(checked) +
                    QString("to %1: %2 rows, in Qt's layout %3").arg(limit).arg(counted).arg(rows);
                if (limit > rows)
                    QVERIFY2(counted == rows, qPrintable(told));
                else
                    QVERIFY2(counted == rows || counted == -1, qPrintable(told));
            }
        }
    }

    // A long line edited: its rows broken again from the edited row on, joined to the old
    // ones where they fall back into step, are the rows of the edited line broken whole.
    void editsBreakAgain_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        const QString words = Repeat("lorem ipsum dolor sit amet, ", 60000);
        const QString word = Repeat("abcdefghij", 60000);
        auto row = [](const char* name, const QString& line, int position, int removed,
                      const QString& inserted) {
            QTest::newRow(name) << line << position << removed << inserted;
        };
        row("a letter typed in words", words, 30001, 0, "x");
        row("a letter deleted in words", words, 30001, 1, "");
        row("a space typed in a long word", word, 25003, 0, " ");
        row("a letter typed in a long word, as its period", word, 25003, 0, "abcdefghij");
        row("a letter typed at the start", word, 0, 0, "x");
        row("a letter typed at the end", words, words.size(), 0, "x");
        row("the end deleted", words, 100, words.size() - 100, "");
        row("a run of spaces pasted", words, 40000, 0, QString(5000, ' '));
        row("a stretch replaced by Hangul", words, 10000, 3000,
            Repeat(QString::fromUtf8("가나다 "), 2000));
        // The digits and spaces after the letter take its script, and are drawn in its font.
        const QString digits = QString::fromUtf8("가") + Repeat("12 ", 30000);
        row("the letter before digits replaced by another script's", digits, 0, 1, "a");
        row("a letter of another script typed before digits", Repeat("12 ", 30000), 0, 0,
            QString::fromUtf8("가"));
        row("a letter of another script typed among digits", digits, 15000, 0, "a");
        // Those that start the line take the script of the first letter after them.
        row("a letter typed among the digits that start a line", Repeat("12 ", 30000), 15000, 0,
            QString::fromUtf8("가"));
    }
    void editsBreakAgain() {
        QFETCH(QString, line);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        // Qt's rows are found apart, so that the breaker sees the calls only that the memo
        // makes: the line, the line edited, the line again.
        const std::vector<int> old = QtStarts(line);
        const QString edited = QString(line).replace(position, removed, inserted);
        const std::vector<int> whole = QtStarts(edited);
        for (const bool checked : Checkings) {
            MemoRowBreaker breaker = Breaker(checked);
            MemoLongLineRows kept;
            const std::vector<int> first = kept.RowStartsOf(breaker, View(line));
            if (first != old)
                QFAIL(qPrintable(Checking(checked) + "before the edit, rows start apart at " +
                                 FirstDifference(first, old)));
            const std::vector<int> again = kept.RowStartsOf(breaker, View(edited));
            if (again != whole)
                QFAIL(qPrintable(Checking(checked) + "broken again, rows start apart at " +
                                 FirstDifference(again, whole)));
            // And back: the edit taken back gives the old rows.
            const std::vector<int> back = kept.RowStartsOf(breaker, View(line));
            if (back != old)
                QFAIL(qPrintable(Checking(checked) + "taken back, rows start apart at " +
                                 FirstDifference(back, old)));
        }
    }

    // A long line's rows found only as far as they are wanted, with edits between: every
    // start given is one of the line's, and what was wanted is there. The steps: "rows N"
    // (at least N rows), "at P" (the row that holds position P, and the next one's start),
    // "all", "edit P R TEXT" (R units at P replaced by TEXT, '_' standing for a space; "change"
    // for the same never told, as an edit across lines is not), "idle"
    // (the line hashed as its caller may ask, HashFurther, or "idle N" for N blocks of it),
    // "complete" (the rows found last reached the line's end), "compose P TEXT" (the line
    // asked for with TEXT put in at P, a text of the caller's own, as a preedit is drawn, till
    // "uncompose" or an edit of the line).
    // Each script runs as a text of the caller's own and as a model's text, whose versions
    // tell an unchanged line without reading it.
    void rowsAreBrokenAsFarAsWanted_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("steps");
        const QString words = Repeat("lorem ipsum dolor sit amet, ", 60000);
        const QString word = Repeat("abcdefghij", 60000);
        const QString wideSpaces = Repeat("abcdefghij", 20000) + QString(3000, ' ') + words;
        auto row = [](const char* name, const QString& line, const char* steps) {
            QTest::newRow(name) << line << QString(steps).split(';');
        };
        row("a long word, further and further", word, "rows 1;rows 30;at 20000;rows 30;all");
        row("words, further and further", words, "rows 5;at 59999;all");
        row("typed in before the rows broken", word, "rows 50;edit 1000 0 x;at 30000;all");
        row("typed in past the rows broken", word, "rows 5;edit 30000 0 x;at 40000;all");
        row("typed in twice, the rows between not broken", word,
            "rows 5;edit 20000 0 x;rows 3;edit 50000 3 ;at 55000;all");
        row("typed in after all were broken, back into step", words,
            "all;edit 30000 0 x;at 30100;rows 10;all");
        row("a long word typed in after all were broken", word, "all;edit 30000 1 ;at 30100;all");
        row("a space typed, then taken out", word, "all;edit 25000 0 _;at 26000;edit 25000 1 ;all");
        row("a wide run of spaces: broken whole", wideSpaces, "rows 2;edit 100 0 x;rows 2;all");
        row("wanted past the end", word, "at 59999;rows 100000");
        row("a wide run of spaces pasted", word,
            qPrintable("rows 5;edit 32668 0 " + QString(100, '_') + ";rows 2000;all"));
        // Both ending a row at a piece's end, as a run wider than a row does there.
        const QString twoRuns = Repeat("abcdefghij", 298908) + QString(60, ' ') + "x" +
                                QString(60, ' ') + Repeat("abcdefghij", 300000);
        row("two runs of spaces joined into a wide one", twoRuns, "rows 5;edit 298968 1 ;all");
        // Back into step with rows that were themselves found only so far: the rows after
        // them are still to be broken.
        row("a letter changed before the rows broken, in step again", word,
            "rows 300;edit 0 1 b;at 20000;all");
        row("words changed before the rows broken, in step again", words,
            "rows 300;edit 3 1 X;rows 400;all");
        row("typed in twice before the rows broken", word,
            "rows 300;edit 100 1 b;rows 10;edit 50 1 c;at 30000;all");
        // A line first seen in a model's text is hashed only when asked (the memo tells every
        // change instead): then a change no edit told of keeps the rows on both sides of it, as
        // a text of the caller's own does, but from a piece's end that moved apart between two
        // letters the font kerns.
        row("hashed when idle: a letter typed, the rows after it kept to a kerned piece end", words,
            "all;idle;edit 30000 0 x;at 30100;all");
        row("hashed when idle: a new version of the same text keeps its rows", word,
            "all;idle;edit 0 0 ;rows 1;complete");
        row("hashed in part: a letter typed", word, "all;idle 40;edit 200000 0 x;at 200100;all");
        row("not hashed yet: a letter typed", words, "rows 10;edit 300 0 x;at 30000;all");
        row("a letter typed before it was hashed, then hashed", words,
            "all;edit 30000 0 x;all;idle;change 0 0 ;rows 1;complete");
        // A preedit in the line: the line with it is a text of its own, the line without it
        // the model's, known again from it.
        row("composed in a long word, changed, taken back", word,
            "rows 5;at 30000;compose 20000 \u3131;at 30000;compose 20000 \uAC00\uB098;"
            "at 30000;compose 20003 \uAC01;at 25000;uncompose;at 30000;all");
        row("composed in words after all were broken, taken back", words,
            "all;compose 40000 \uAC00;at 40100;all;uncompose;at 40100;all");
        row("composed, then committed with the next one composed at once", word,
            "all;compose 30000 \uAC00;at 30100;edit 30000 0 \uAC00;compose 30001 \u3134;"
            "at 30100;edit 30001 0 \uB098;at 30100;all");
        row("composed, committed, asked for, composed again", words,
            "rows 400;compose 3000 \uAC00;rows 400;edit 3000 0 \uAC00;rows 400;"
            "compose 3001 \uAC00;at 30000;uncompose;all");
        row("composed, then the line edited further on", word,
            "all;compose 20000 \uAC00;at 20100;edit 30000 0 x;at 30100;all");
        // Three letters more, which move the rows after the preedit's by as much as the
        // preedit moved them: were the edit taken to start at the preedit, they would fall
        // into step with the composed line's at once.
        row("composed and broken, then the line edited further on by three", word,
            "all;compose 20000 \uAC00;all;edit 30000 0 xxx;at 30100;all");
        row("composed before any row was broken", word, "compose 100 \uAC00;rows 3;uncompose;all");
        row("composed when not yet hashed, then hashed", words,
            "rows 10;compose 300 \uAC00;rows 10;idle;uncompose;idle;change 0 0 ;rows 1;all");
        row("a letter changed far from where it was composed", word,
            "all;compose 1000 \uAC00;at 2000;change 50000 1 b;all");
    }
    void rowsAreBrokenAsFarAsWanted() {
        QFETCH(QString, line);
        QFETCH(QStringList, steps);
        // Qt's rows of each text the steps make, laid out whole apart from the breaker, which
        // sees only the calls the memo makes; each text is laid out once for the three modes.
        // Where a step needs so far only, Qt's rows are found only so far.
        std::map<QString, QtRows> laidByQt;
        auto qtStarts = [&laidByQt](const QString& text,
                                    std::size_t rows) -> const std::vector<int>& {
            QtRows& laid = laidByQt[text];
            if (!laid.complete && laid.starts.size() < rows)
                laid = QtStartsUpTo(text, rows);
            return laid.starts;
        };
        // Unversioned, versioned, and versioned with each edit told as the model tells it;
        // each with the advances checked and unchecked.
        for (const int run : {0, 1, 2, 3, 4, 5}) {
            const int mode = run % 3;
            const bool checked = run < 3;
            const bool versioned = mode > 0;
            QString text = line;
            std::uint64_t version = versioned ? 1 : 0;
            // The line with a preedit in it, while `composing`.
            QString composed;
            bool composing = false;
            std::uint64_t composedVersion = 0;
            std::uint64_t composedTexts = 0;
            auto at = [](const QString& of, std::uint64_t inVersion) {
                return MemoRowBreaker::VersionedLine{0, View(of).size(), inVersion};
            };
            MemoRowBreaker breaker = Breaker(checked);
            MemoLongLineRows kept;
            bool lastComplete = false;
            for (const QString& step : steps) {
                const QStringList parts = step.split(' ');
                static const char* const modes[] = {"unversioned", "versioned", "told"};
                const QString where =
                    Checking(checked) + QString("%1, step \"%2\": ").arg(modes[mode], step);
                const QString& asked = composing ? composed : text;
                const std::uint64_t askedVersion = composing ? composedVersion : version;
                if (parts[0] == "idle") {
                    constexpr std::size_t Block = 4096;
                    const int times = parts.size() > 1 ? parts[1].toInt() : INT32_MAX;
                    for (int i = 0;
                         i < times && kept.HashFurther(View(asked), {0, askedVersion}, Block);
                         ++i) {
                    }
                    continue;
                }
                if (parts[0] == "compose") {
                    const QString preedit = QString(parts[2]).replace('_', ' ');
                    composed = QString(text).insert(parts[1].toInt(), preedit);
                    composing = true;
                    ++composedTexts;
                    composedVersion =
                        versioned ? MemoRowBreaker::ComposedVersions | composedTexts : 0;
                    if (mode == 2)
                        kept.LineComposed(at(text, version), at(composed, composedVersion),
                                          static_cast<std::size_t>(parts[1].toInt()),
                                          static_cast<std::size_t>(preedit.size()));
                    continue;
                }
                if (parts[0] == "uncompose") {
                    composing = false;
                    continue;
                }
                if (parts[0] == "complete") {
                    QVERIFY2(lastComplete, qPrintable(where + "not complete"));
                    continue;
                }
                if (parts[0] == "edit" || parts[0] == "change") {
                    // As an edit of the line ends its preedit in the memo.
                    composing = false;
                    const MemoRowBreaker::VersionedLine before = at(text, version);
                    const QString inserted = QString(parts.value(3)).replace('_', ' ');
                    text.replace(parts[1].toInt(), parts[2].toInt(), inserted);
                    if (versioned)
                        ++version;
                    if (mode == 2 && parts[0] == "edit")
                        kept.LineEdited(before, at(text, version),
                                        static_cast<std::size_t>(parts[1].toInt()),
                                        static_cast<std::size_t>(inserted.size()));
                    continue;
                }
                MemoRowBreaker::Wanted wanted{INT32_MAX, -1};
                if (parts[0] == "rows")
                    wanted = {parts[1].toInt(), -1};
                else if (parts[0] == "at")
                    wanted = {1, parts[1].toInt()};
                bool complete = false;
                const std::vector<int> starts =
                    kept.RowStartsOf(breaker, View(asked), wanted, complete, {0, askedVersion});
                lastComplete = complete;
                // Counted to a limit: exact, or -1 where the line has at least that many.
                const auto limit = static_cast<std::int64_t>(starts.size()) + 1;
                const int counted = kept.RowsOf(breaker, View(asked), limit, {0, askedVersion});
                // Qt's rows as far as the comparisons need them: all of them where the breaker
                // says it has all, else one more than it found.
                const std::vector<int>& whole =
                    qtStarts(asked, complete || counted >= 0 ? SIZE_MAX : starts.size() + 1);
                const std::vector<int> prefix(
                    whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(starts.size(), whole.size())));
                if (starts != prefix)
                    QFAIL(qPrintable(where + "rows start apart at " +
                                     FirstDifference(starts, prefix)));
                if (complete && starts.size() != whole.size())
                    QFAIL(qPrintable(where + QString("complete with %1 rows of %2")
                                                 .arg(starts.size())
                                                 .arg(whole.size())));
                if (!complete && (static_cast<std::int64_t>(starts.size()) < wanted.rows ||
                                  starts.back() <= wanted.position))
                    QFAIL(qPrintable(where + QString("%1 rows, up to %2: less than wanted")
                                                 .arg(starts.size())
                                                 .arg(starts.back())));
                if (counted >= 0)
                    QCOMPARE(counted, static_cast<int>(whole.size()));
                else
                    QVERIFY2(static_cast<std::int64_t>(whole.size()) >= limit,
                             qPrintable(where + "counted as more rows than it has"));
            }
        }
    }

private:
    // Where the memo's rows of `line` start, broken whole and kept, against a whole layout by
    // Qt.
    static void CompareStartsWithQt(const QString& line, int width) {
        const std::vector<int> expected = QtStarts(line, width);
        const std::u16string_view units = View(line);
        for (const bool checked : Checkings) {
            MemoRowBreaker breaker = Breaker(checked, width);
            const std::vector<int> starts = breaker.RowStarts(units);
            if (starts != expected)
                QFAIL(qPrintable(Checking(checked) + "rows start apart at " +
                                 FirstDifference(starts, expected)));
            bool complete = false;
            MemoLongLineRows keptRows;
            const std::vector<int> kept =
                keptRows.RowStartsOf(breaker, units, {INT32_MAX, -1}, complete);
            if (kept != expected)
                QFAIL(qPrintable(Checking(checked) + "kept, rows start apart at " +
                                 FirstDifference(kept, expected)));
        }
    }
    // The memo's rows of `line`, found and laid out, against a whole layout by Qt.
    static void CompareWithQt(const QString& line) {
        QTextLayout whole(line);
        LayOutWholeAsQt(whole, RowWidth);
        const Laid expected = Read(whole);
        for (const bool checked : Checkings) {
            MemoRowBreaker breaker = Breaker(checked);
            CompareWithQt(line, breaker, expected);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(Checking(checked) + "failed so"));
        }
    }
    static void CompareWithQt(const QString& line, MemoRowBreaker& breaker, const Laid& expected) {
        const std::u16string_view units = View(line);
        const std::vector<int> starts = breaker.RowStarts(units);
        if (starts != expected.starts)
            QFAIL(qPrintable("rows start apart at " + FirstDifference(starts, expected.starts)));
        QCOMPARE(breaker.RowsOf(units), static_cast<int>(starts.size()));
        QTextLayout memo(line);
        breaker.LayOut(memo);
        const Laid laid = Read(memo);
        if (laid.starts != expected.starts || laid.lengths != expected.lengths)
            QFAIL(qPrintable("laid out, rows start apart at " +
                             FirstDifference(laid.starts, expected.starts) + "; lengths " +
                             FirstDifference(laid.lengths, expected.lengths)));
        // Every row as wide as Qt's (RowWidthApart).
        for (int row = 0; row < memo.lineCount(); ++row) {
            const bool last = row + 1 == memo.lineCount();
            const QString apart = RowWidthApart(
                memo.lineAt(row), line, expected.widths[static_cast<std::size_t>(row)], last, last);
            if (!apart.isEmpty())
                QFAIL(qPrintable(QString("row %1 of %2 ").arg(row).arg(memo.lineCount()) + apart));
        }
        if (laid.widths.back() != expected.widths.back())
            QFAIL(qPrintable(QString("the last row is %1 wide, in Qt's layout %2")
                                 .arg(laid.widths.back())
                                 .arg(expected.widths.back())));
        for (std::size_t position = 0; position < expected.xs.size(); ++position)
            if (laid.xs[position] != expected.xs[position])
                QFAIL(qPrintable(QString("position %1 is drawn at x %2, in Qt's layout at %3")
                                     .arg(position)
                                     .arg(laid.xs[position])
                                     .arg(expected.xs[position])));
    }
};

QTEST_MAIN(MemoRowBreakerTest)
#include "MemoRowBreaker_test.moc"
