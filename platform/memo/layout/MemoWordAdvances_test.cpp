// A long word's rows found by its letters' advances against Qt's layout of the whole word
// breaking anywhere: where each row starts and how far it advances, in many row widths, and
// which words are left to Qt.
#include "MemoPieceEnds.h"
#include "MemoReference.h"
#include "MemoWordAdvances.h"

#include <QTest>
#include <QTextLayout>
#include <random>

namespace {

QString Repeat(const QString& piece, int units) {
    QString text;
    while (text.size() < units)
        text += piece;
    return text.left(units);
}

// Qt's rows of `word` broken anywhere: their starts and advances.
void LayOutAnywhere(const QString& word, qreal width, std::vector<int>& starts,
                    std::vector<qreal>& advances) {
    QTextLayout layout(word, MemoFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        starts.push_back(row.textStart());
        advances.push_back(row.horizontalAdvance());
    }
    layout.endLayout();
}

// Qt's rows of `text` broken at its spaces, as the memo wraps: their starts.
std::vector<int> LayOutAtSpaces(const QString& text, qreal width) {
    QTextLayout layout(text, MemoFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<int> starts;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        starts.push_back(row.textStart());
    }
    layout.endLayout();
    return starts;
}

// Whether Qt shapes the start of `text` in a run of Hangul: characters of no script of their
// own at the start take the first script after them.
bool StartsInHangul(const QString& text) {
    const auto strong = std::find_if(
        text.begin(), text.end(), [](QChar unit) { return unit.script() > QChar::Script_Common; });
    return strong != text.end() && strong->script() == QChar::Script_Hangul;
}

// Where Qt's layout shapes a text apart: every 4096 units into a run of one script.
std::vector<int> PieceEnds(const QString& text) {
    return MemoPieceEnds::Of(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<std::size_t>(text.size())));
}

} // namespace

class MemoWordAdvancesTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAsQtBreaksThemAnywhere_data() {
        QTest::addColumn<QString>("word");
        auto row = [](const char* name, const QString& word) { QTest::newRow(name) << word; };
        row("lower-case letters", Repeat("abcdeghijklmnopqrstuvwxyz", 20000));
        row("pairs the font kerns", Repeat("AVAWATAYToTyLTLVkekorcrexexcFAPA", 20000));
        row("letters and digits", Repeat("x0y1z2Q3W4E5R6T7", 9000));
        row("accented letters", Repeat(QString::fromUtf8("éàüçñŁőÆøß"), 9000));
        row("the widest and narrowest letters", Repeat("WiWWiiMlm", 9000));
        row("one letter", Repeat("m", 9000));
        std::mt19937 random(7);
        const QString alphabet = "abcdeghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString shuffled;
        for (int i = 0; i < 12000; ++i)
            shuffled +=
                alphabet[std::uniform_int_distribution<qsizetype>(0, alphabet.size() - 1)(random)];
        row("random letters", shuffled);
        // Hangul, each syllable alone in its font, and what is drawn beside it.
        row("Hangul syllables", Repeat(QString::fromUtf8("한글입력기뷁힣가"), 9000));
        row("Hangul and digits", Repeat(QString::fromUtf8("가나12다345라"), 9000));
        row("digits, then Hangul",
            Repeat("0123456789", 300) + Repeat(QString::fromUtf8("가나"), 6000));
        row("Hangul and Latin letters", Repeat(QString::fromUtf8("가나abc다라AV1"), 9000));
    }
    void rowsAsQtBreaksThemAnywhere() {
        QFETCH(QString, word);
        const bool inHangul = StartsInHangul(word);
        MemoWordAdvances advances;
        for (qreal width = 23; width < 1200; width += width / 3 + 0.25) {
            advances.SetFormat(MemoFont(), width);
            QVERIFY2(advances.Knows(word, inHangul), "left to Qt");
            std::vector<int> starts;
            std::vector<qreal> rowAdvances;
            advances.Break(word, 0, PieceEnds(word), inHangul, starts, rowAdvances);
            std::vector<int> qtStarts;
            std::vector<qreal> qtAdvances;
            LayOutAnywhere(word, width, qtStarts, qtAdvances);
            std::size_t row = 0;
            while (row < starts.size() && row < qtStarts.size() && starts[row] == qtStarts[row] &&
                   rowAdvances[row] == qtAdvances[row])
                ++row;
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

    // Words between spaces, broken at the spaces, against Qt's layout of the whole text: in
    // every width the rows it is sure of are Qt's, all of them where it says so, and it is
    // sure of them in most widths.
    void rowsAsQtBreaksThemAtSpaces_data() {
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, const QString& text) { QTest::newRow(name) << text; };
        row("words", Repeat("lorem ipsum dolor sit amet consectetur adipiscing elit ", 9000));
        row("pairs the font kerns, and beside spaces",
            Repeat("AV WA To Ty LT Y. V, P. T: L; Av oT yA ", 9000));
        row("runs of spaces", Repeat("a   bcd      efgh  i ", 9000));
        row("punctuation that ends words", Repeat("Lorem, ipsum. Dolor: sit; amet. ", 9000));
        row("letters and digits", Repeat("abc123 45 x9 Q0W7 ", 9000));
        row("accented letters", Repeat(QString::fromUtf8("éàü çñ Łő Æø ß "), 9000));
        row("spaces first", "    " + Repeat("lead ing ", 9000));
        row("spaces last", Repeat("trail ing ", 9000) + "      ");
        row("one letter words", Repeat("m i ", 9000));
        std::mt19937 random(11);
        const QString alphabet = "abcdeghijkmnopqrstuvwxyzABCDEGHIJKLMNOPQRSTUVWXYZ0123456789,.";
        QString words;
        while (words.size() < 12000) {
            const auto length = std::uniform_int_distribution<int>(1, 14)(random);
            // Punctuation only at a word's end (see knownWords).
            for (int i = 0; i < length; ++i)
                words += alphabet[std::uniform_int_distribution<qsizetype>(
                    0, alphabet.size() - (i + 1 < length || i == 0 ? 3 : 1))(random)];
            words += QString(std::uniform_int_distribution<int>(1, 3)(random), ' ');
        }
        row("random words", words);
        // Hangul, which Qt shapes in a font of its own, each syllable apart, and the digits,
        // spaces and punctuation in a run of it in its script.
        row("Korean words", Repeat(QString::fromUtf8("가나다라 마바사 아자차카타 파하 "), 9000));
        row("Korean sentences",
            Repeat(QString::fromUtf8("그는 집에 갔다. 그리고, 밥을: 먹었다; 끝. "), 9000) + ' ');
        row("Korean and Latin words",
            Repeat(QString::fromUtf8("abc 가나다 def123 라마 Tq. 바사, "), 9000));
        row("records of digits, names and spaces",
            Repeat(QString::fromUtf8("111홍길동      222김철수   30,000.50  "), 9000));
        row("digits and spaces after Hangul",
            QString::fromUtf8("가 ") + Repeat("12 345 6789, 0. ", 9000));
        row("Hangul and Latin in one word",
            Repeat(QString::fromUtf8("가나abc다라 x가1 AV가 "), 9000));
        QString korean;
        const QString syllables = QString::fromUtf8("한글입력기가나다라마바사아자차카타파하읽왔");
        while (korean.size() < 12000) {
            const auto length = std::uniform_int_distribution<int>(1, 8)(random);
            for (int i = 0; i < length; ++i) {
                const bool latin = std::uniform_int_distribution<int>(0, 4)(random) == 0;
                const QString& from = latin ? alphabet : syllables;
                korean += from[std::uniform_int_distribution<qsizetype>(
                    0, from.size() - (latin ? 3 : 1))(random)];
            }
            korean += QString(std::uniform_int_distribution<int>(1, 3)(random), ' ');
        }
        row("random Korean words", korean);
        QString numbers;
        while (numbers.size() < 12000) {
            numbers += QString::number(std::uniform_int_distribution<int>(0, 99999)(random));
            // Punctuation between digits a third of the time, else one to three spaces.
            const auto joint = std::uniform_int_distribution<int>(0, 11)(random);
            numbers += joint < 4 ? QString(",.:;"[joint]) : QString(joint % 3 + 1, ' ');
        }
        row("random numbers", numbers + "0 ");
    }
    void rowsAsQtBreaksThemAtSpaces() {
        QFETCH(QString, text);
        const bool inHangul = StartsInHangul(text);
        MemoWordAdvances advances;
        int sure = 0;
        int widths = 0;
        for (qreal width = 90; width < 1500; width += width / 5 + 0.25, ++widths) {
            advances.SetFormat(MemoFont(), width);
            const qsizetype known = advances.KnownWords(text, inHangul);
            if (known != text.size())
                QFAIL(qPrintable(QString("known up to %1 of %2: %3")
                                     .arg(known)
                                     .arg(text.size())
                                     .arg(text.mid(std::max<qsizetype>(0, known - 10), 20))));
            std::vector<int> starts;
            const bool whole = advances.Wrap(text, 0, PieceEnds(text), inHangul, starts);
            sure += whole ? 1 : 0;
            const std::vector<int> qtStarts = LayOutAtSpaces(text, width);
            std::size_t row = 0;
            while (row < starts.size() && row < qtStarts.size() && starts[row] == qtStarts[row])
                ++row;
            if (row < starts.size() || (whole && row < qtStarts.size()))
                QFAIL(qPrintable(QString("%1 wide: row %2 of %3 (Qt's: %4) starts at %5; in "
                                         "Qt's layout at %6")
                                     .arg(width)
                                     .arg(row)
                                     .arg(starts.size())
                                     .arg(qtStarts.size())
                                     .arg(row < starts.size() ? starts[row] : -1)
                                     .arg(row < qtStarts.size() ? qtStarts[row] : -1)));
        }
        QVERIFY2(sure * 2 > widths,
                 qPrintable(QString("sure in %1 of %2 widths").arg(sure).arg(widths)));
    }

    // What it leaves to Qt where it breaks words at spaces: the row it stops at, the rows
    // before it given.
    void wrapLeavesToQt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sureRows");
        auto row = [](const char* name, const QString& text, int sureRows) {
            QTest::newRow(name) << text << sureRows;
        };
        row("a word wider than a row", "ab cd " + QString(200, 'w') + " ef", 2);
        row("a word wider than a row first", QString(200, 'w') + " ab", 1);
        row("spaces wider than a row", "ab" + QString(200, ' ') + "cd", 1);
    }
    void wrapLeavesToQt() {
        QFETCH(QString, text);
        QFETCH(int, sureRows);
        MemoWordAdvances advances;
        advances.SetFormat(MemoFont(), 60);
        QCOMPARE(advances.KnownWords(text), text.size());
        std::vector<int> starts;
        QVERIFY(!advances.Wrap(text, 0, {}, false, starts));
        QCOMPARE(static_cast<int>(starts.size()), sureRows);
        const std::vector<int> qtStarts = LayOutAtSpaces(text, 60);
        QVERIFY(std::equal(starts.begin(), starts.end(), qtStarts.begin()));
    }

    // How far it knows words between spaces: up to what it does not measure, or a pair drawn
    // as one glyph.
    void knownWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("known");
        auto row = [](const char* name, const QString& text, int known) {
            QTest::newRow(name) << text << known;
        };
        row("all of it", "ab cd, ef. g; h: i", 18);
        // Punctuation where Qt may break after it: after spaces, or between a letter and a
        // digit; each of the four.
        row("up to a comma after spaces", "ab ,cd", 3);
        row("up to a full stop between a letter and a digit", "ab r.7", 4);
        row("up to a colon after spaces", "ab :cd", 3);
        row("up to a semicolon between a letter and a digit", "ab c;1", 4);
        row("a full stop between digits", "ab 1.5 c", 8);
        row("up to punctuation first", ".ab", 0);
        row("up to a hyphen", "ab cd-ef", 5);
        row("up to a ligature", "ab fin", 3);
        row("Hangul syllables", QString::fromUtf8("ab 가나, 다"), 8);
        row("up to a Hangul letter that joins others", QString::fromUtf8("ab \u1100\u1161"), 3);
        row("up to a tab", "ab\tcd", 2);
    }
    void knownWords() {
        QFETCH(QString, text);
        QFETCH(int, known);
        MemoWordAdvances advances;
        advances.SetFormat(MemoFont(), 232);
        QCOMPARE(advances.KnownWords(text), known);
    }

    // Words it leaves to Qt's layout, which breaks them otherwise than by advances.
    void leftToQt_data() {
        QTest::addColumn<QString>("word");
        auto row = [](const char* name, const QString& word) { QTest::newRow(name) << word; };
        row("a ligature", "fin");
        row("a space", "ab cd");
        row("a mark", QString::fromUtf8("ae\u0301b"));
        row("Hangul letters that join", QString::fromUtf8("\u1100\u1161\u11A8"));
        row("a surrogate pair", QString::fromUtf8("a\U0001F600b"));
        row("a hyphen", "ab-cd");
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
        QVERIFY(!advances.Knows(word));
        // And what it knows stays known.
        QVERIFY(advances.Knows(QStringLiteral("abc")));
    }
};

QTEST_MAIN(MemoWordAdvancesTest)
#include "MemoWordAdvances_test.moc"
