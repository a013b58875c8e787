// A long word's rows found by its letters' advances against Qt's layout of the whole word
// breaking anywhere: where each row starts and how far it advances, in many row widths, and
// which words are left to Qt.
#include "MemoReference.h"
#include "MemoWordAdvances.h"

#include <QTest>
#include <QTextLayout>
#include <random>

namespace {

// The last copy is cut to fit: 16 letters for 9000 units take 563 copies, 9008 units, less 8.
// `piece` must not be empty, or the loop would not end.
QString Repeat(const QString& piece, int units) {
    QString text;
    while (text.size() < units)
        text += piece;
    return text.left(units);
}

// Qt's rows of `word` broken anywhere: their starts and advances.
void LayOutAnywhere(const QString& word, qreal width, std::vector<int>& starts,
                    std::vector<qreal>& advances) {
    // Results are appended, so the caller passes empty vectors.
    QTextLayout layout(word, MemoFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        // Setting the width is what breaks the row; its start and advance are read only
        // afterwards. createLine returns an invalid row once the text is used up.
        row.setLineWidth(width);
        starts.push_back(row.textStart());
        advances.push_back(row.horizontalAdvance());
    }
    layout.endLayout();
}

// Where Qt's layout shapes a word of one script apart: every 4096 units.
std::vector<int> PieceEnds(qsizetype size) {
    // Only the cuts inside the word are listed, not its end: 9000 units give 4096 and 8192, and
    // 4096 units give none.
    std::vector<int> ends;
    for (int end = 4096; end < size; end += 4096)
        ends.push_back(end);
    return ends;
}

} // namespace

// Qt Test runs each slot once for every row that the slot of the same name ending in _data adds.
class MemoWordAdvancesTest : public QObject {
    Q_OBJECT

private slots:
    // Each word here is longer than 4096 units, so every one crosses at least one of the ends that
    // PieceEnds gives.
    void rowsAsQtBreaksThemAnywhere_data() {
        QTest::addColumn<QString>("word");
        auto row = [](const char* name, const QString& word) { QTest::newRow(name) << word; };
        row("lower-case letters", Repeat("abcdeghijklmnopqrstuvwxyz", 20000));
        row("pairs the font kerns", Repeat("AVAWATAYToTyLTLVkekorcrexexcFAPA", 20000));
        row("letters and digits", Repeat("x0y1z2Q3W4E5R6T7", 9000));
        row("accented letters", Repeat(QString::fromUtf8("éàüçñŁőÆøß"), 9000));
        row("the widest and narrowest letters", Repeat("WiWWiiMlm", 9000));
        row("one letter", Repeat("m", 9000));
        // The fixed seed repeats the same word from run to run, so a failure can be reproduced.
        std::mt19937 random(7);
        const QString alphabet = "abcdeghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString shuffled;
        for (int i = 0; i < 12000; ++i)
            shuffled +=
                alphabet[std::uniform_int_distribution<qsizetype>(0, alphabet.size() - 1)(random)];
        row("random letters", shuffled);
    }
    void rowsAsQtBreaksThemAnywhere() {
        QFETCH(QString, word);
        // One object serves all the widths, so the test also covers changing the format after
        // words have been measured.
        MemoWordAdvances advances;
        // Each width is a third and a quarter pixel more than the last, 23, 30.92, 41.47 and so
        // on, which brings in fractional widths as well as narrow and wide rows.
        for (qreal width = 23; width < 1200; width += width / 3 + 0.25) {
            advances.SetFormat(MemoFont(), width);
            QVERIFY2(advances.Knows(word), "left to Qt");
            std::vector<int> starts;
            std::vector<qreal> rowAdvances;
            advances.Break(word, 0, PieceEnds(word.size()), starts, rowAdvances);
            std::vector<int> qtStarts;
            std::vector<qreal> qtAdvances;
            LayOutAnywhere(word, width, qtStarts, qtAdvances);
            std::size_t row = 0;
            // Advances are compared exactly, with no tolerance: a tiny difference could move a
            // later break.
            while (row < starts.size() && row < qtStarts.size() && starts[row] == qtStarts[row] &&
                   rowAdvances[row] == qtAdvances[row])
                ++row;
            // Rows left over on either side are a failure too, so a list that merely begins like
            // the other does not pass. The message prints -1 for a row that one side lacks.
            if (row < starts.size() || row < qtStarts.size())
                QFAIL(qPrintable(QString("%1 wide: row %2 of %3 (Qt's: %4) starts at %5, "
                                         "advances %6; in Qt's layout %7, %8")
                                     .arg(width)
                                     .arg(row)
                                     .arg(starts.size())
                                     .arg(qtStarts.size())
                                     .arg(row < starts.size() ? starts[row] : -1)
                                     .arg(row < starts.size() ? rowAdvances[row] : -1)
                                     .arg(row < qtStarts.size() ? qtStarts[row] : -1)
                                     .arg(row < qtStarts.size() ? qtAdvances[row] : -1)));
        }
    }

    // Words it leaves to Qt's layout, which breaks them otherwise than by advances.
    void leftToQt_data() {
        QTest::addColumn<QString>("word");
        auto row = [](const char* name, const QString& word) { QTest::newRow(name) << word; };
        row("a ligature", "fin");
        row("a space", "ab cd");
        row("a mark", QString::fromUtf8("ae\u0301b"));
        row("Hangul", QString::fromUtf8("가나다"));
        row("a surrogate pair", QString::fromUtf8("a\U0001F600b"));
        row("a hyphen", "ab-cd");
        // Keeps only letters that are measured singly, so it is their number and not any one of
        // them that makes the word unknown.
        QString many;
        for (char16_t unit = 0xC0; unit < 0x180; ++unit)
            if (MemoWordAdvances::Measures(unit))
                many += QChar(unit);
        row("more letters than it measures", many);
    }
    void leftToQt() {
        QFETCH(QString, word);
        MemoWordAdvances advances;
        advances.SetFormat(MemoFont(), 232);
        // The same object is asked about a plain word next, so a refusal must not spoil its later
        // answers.
        QVERIFY(!advances.Knows(word));
        // And what it knows stays known.
        QVERIFY(advances.Knows(QStringLiteral("abc")));
    }
};

// Creates the application object, which fonts and text layouts need, before running the tests.
QTEST_MAIN(MemoWordAdvancesTest)
#include "MemoWordAdvances_test.moc"
