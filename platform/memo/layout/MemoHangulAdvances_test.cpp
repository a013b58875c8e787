// Which fonts' Hangul syllables are known one by one: the reading of a font's kerning table,
// on small tables made here, and the fonts installed; and the rows of Hangul the memo breaks
// by those advances, against Qt's, in each Korean font installed.
#include "MemoHangulAdvances.h"
#include "MemoReference.h"
#include "MemoRowBreaker.h"
#include "MemoWordAdvances.h"
#include "RowWidths.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>
#include <QTextLayout>
#include <QtEndian>

namespace {

// A 'kern' table of the first version with one subtable of `format` holding `pairs`.
QByteArray KernTable(const std::vector<std::pair<quint16, quint16>>& pairs, quint16 format = 0,
                     quint16 version = 0) {
    QByteArray table;
    auto word = [&](quint16 value) {
        const quint16 big = qToBigEndian(value);
        table.append(reinterpret_cast<const char*>(&big), 2);
    };
    word(version);
    word(1); // subtables
    word(0); // the subtable's version
    word(static_cast<quint16>(14 + pairs.size() * 6));
    word(static_cast<quint16>(format << 8 | 1)); // horizontal
    word(static_cast<quint16>(pairs.size()));
    word(0); // search range, entry selector, range shift: not read
    word(0);
    word(0);
    for (const auto& [left, right] : pairs) {
        word(left);
        word(right);
        word(static_cast<quint16>(-64));
    }
    return table;
}

QString Repeat(const QString& piece, int units) {
    QString text;
    while (text.size() < units)
        text += piece;
    return text.left(units);
}

// Every syllable, in order, `between` of them at a time with a space after.
QString EverySyllable(int between) {
    QString text;
    for (char16_t syllable = MemoHangulAdvances::First; syllable <= MemoHangulAdvances::Last;
         ++syllable) {
        text += QChar(syllable);
        if (between > 0 && (syllable - MemoHangulAdvances::First) % between == between - 1)
            text += u' ';
    }
    return text;
}

} // namespace

class MemoHangulAdvancesTest : public QObject {
    Q_OBJECT

private slots:
    void kernTableRead_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("kernsNone");
        // Glyphs 10 and 11 are Hangul below; 3 and 4 are not.
        QTest::newRow("none") << QByteArray() << true;
        QTest::newRow("pairs of other glyphs") << KernTable({{3, 4}, {4, 3}}) << true;
        QTest::newRow("a syllable first") << KernTable({{3, 4}, {10, 3}}) << false;
        QTest::newRow("a syllable second") << KernTable({{4, 11}}) << false;
        QTest::newRow("a class table") << KernTable({}, 2) << false;
        QTest::newRow("another version") << KernTable({{3, 4}}, 0, 1) << false;
        QTest::newRow("cut short") << KernTable({{3, 4}, {10, 3}}).left(22) << false;
    }
    void kernTableRead() {
        QFETCH(QByteArray, table);
        QFETCH(bool, kernsNone);
        std::vector<bool> hangul(12, false);
        hangul[10] = hangul[11] = true;
        QCOMPARE(MemoHangulAdvances::KernsNone(table, hangul), kernsNone);
    }

    // The memo's font draws Hangul in a font of its own, plainly here; a font that draws
    // Hangul itself also draws the spaces and letters beside it, and may kern them with it.
    void fontsThatDrawHangulPlainly() {
        MemoHangulAdvances advances;
        advances.SetFont(MemoFont());
        QVERIFY(advances.Plain());
        QFont hangul = MemoFont();
        hangul.setFamilies({QStringLiteral("NanumGothic")});
        advances.SetFont(hangul);
        QVERIFY(!advances.Plain());
    }

    // Lines of Hangul broken into rows, against Qt's layout of the whole line: in each Korean
    // font installed, drawing the syllables beside the memo's Latin font (where it draws them
    // plainly, their rows are broken by their advances) and as the memo's font itself (which
    // draws all, and whose rows Qt breaks); each with the advances checked against Qt as the
    // memo runs, and unchecked, so that a wrong advance shows.
    void hangulRowsAsQtBreaksThem_data() {
        QTest::addColumn<QFont>("font");
        const QStringList families = QFontDatabase::families(QFontDatabase::Korean);
        if (families.isEmpty())
            QTest::newRow("no Korean font installed") << QFont();
        const QString latin = QFontInfo(MemoFont()).family();
        for (const QString& family : families) {
            QFont beside = MemoFont();
            beside.setFamilies({latin, family});
            QTest::newRow(qPrintable(family + " beside " + latin)) << beside;
            QFont own = MemoFont();
            own.setFamilies({family});
            QTest::newRow(qPrintable(family)) << own;
        }
    }
    void hangulRowsAsQtBreaksThem() {
        QFETCH(QFont, font);
        QVERIFY2(!font.families().isEmpty(), "no font supports the Korean writing system");
        MemoHangulAdvances advances;
        advances.SetFont(font);
        const QString plain = advances.Plain() ? "drawn plainly: " : "not drawn plainly: ";
        // Where the syllables are drawn plainly, a long word of every one of them by their
        // advances alone: where each row starts and how far it advances, to the 64th of a
        // pixel, as Qt breaks it anywhere; so a syllable's advance measured wrongly shows
        // wherever its row ends.
        if (advances.Plain()) {
            const QString word = EverySyllable(0);
            for (const qreal width : {23.0, 101.0, 232.0, 757.0}) {
                MemoWordAdvances words;
                words.SetFormat(font, width);
                QVERIFY2(words.Knows(word, true), qPrintable(plain + "left to Qt"));
                std::vector<int> starts;
                std::vector<qreal> rowAdvances;
                words.Break(word, 0, {}, true, starts, rowAdvances);
                QTextLayout anywhere(word, font);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAnywhere);
                anywhere.setTextOption(option);
                anywhere.beginLayout();
                std::size_t row = 0;
                for (QTextLine line = anywhere.createLine(); line.isValid();
                     line = anywhere.createLine(), ++row) {
                    line.setLineWidth(width);
                    if (row >= starts.size() || starts[row] != line.textStart() ||
                        rowAdvances[row] != line.horizontalAdvance())
                        QFAIL(
                            qPrintable(plain + QString("%1 wide: row %2 starts at %3, "
                                                       "advances %4; in Qt's layout %5, %6")
                                                   .arg(width)
                                                   .arg(row)
                                                   .arg(row < starts.size() ? starts[row] : -1)
                                                   .arg(row < starts.size() ? rowAdvances[row] : -1)
                                                   .arg(line.textStart())
                                                   .arg(line.horizontalAdvance())));
                }
                anywhere.endLayout();
                QCOMPARE(starts.size(), row);
            }
        }
        struct Line {
            const char* name;
            QString text;
        };
        const Line lines[] = {
            {"every syllable, as one word", EverySyllable(0)},
            {"every syllable, in words", EverySyllable(7)},
            {"syllables without spaces", Repeat(QString::fromUtf8("한글입력기"), 9000)},
            {"words of syllables",
             Repeat(QString::fromUtf8("가나다라마바사 아자차카 타파하 "), 9000)},
            {"syllables with digits and Latin",
             Repeat(QString::fromUtf8("111홍길동      222김철수   30,000.50 abc가 "), 9000)},
        };
        for (const qreal width : {232.0, 101.0}) {
            for (const Line& line : lines) {
                QTextLayout whole(line.text, font);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                whole.setTextOption(option);
                whole.beginLayout();
                std::vector<int> expected;
                for (QTextLine row = whole.createLine(); row.isValid(); row = whole.createLine()) {
                    row.setLineWidth(width);
                    expected.push_back(row.textStart());
                }
                whole.endLayout();
                for (const bool checked : {true, false}) {
                    const QString where = plain + line.name +
                                          QString(", %1 wide, advances %2: ")
                                              .arg(width)
                                              .arg(checked ? "checked" : "unchecked");
                    MemoRowBreaker breaker;
                    breaker.SetAdvancesChecked(checked);
                    breaker.SetFormat(font, width);
                    const std::vector<int> starts = breaker.RowStarts(View(line.text));
                    if (starts != expected) {
                        std::size_t at = 0;
                        while (at < starts.size() && at < expected.size() &&
                               starts[at] == expected[at])
                            ++at;
                        QFAIL(
                            qPrintable(where + QString("row %1 starts at %2, in Qt's layout %3")
                                                   .arg(at)
                                                   .arg(at < starts.size() ? starts[at] : -1)
                                                   .arg(at < expected.size() ? expected[at] : -1)));
                    }
                    QTextLayout memo(line.text);
                    breaker.LayOut(memo);
                    QCOMPARE(memo.lineCount(), whole.lineCount());
                    for (int row = 0; row < memo.lineCount(); ++row) {
                        const bool last = row + 1 == memo.lineCount();
                        const QString apart =
                            RowWidthApart(memo.lineAt(row), line.text,
                                          whole.lineAt(row).naturalTextWidth(), last, last);
                        if (!apart.isEmpty())
                            QFAIL(qPrintable(where + QString("row %1 ").arg(row) + apart));
                    }
                }
            }
        }
    }
};

QTEST_MAIN(MemoHangulAdvancesTest)
#include "MemoHangulAdvances_test.moc"
