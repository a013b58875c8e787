// Which fonts' Hangul syllables are known one by one: the reading of a font's kerning table,
// on small tables made here, and the fonts installed.
#include "MemoHangulAdvances.h"
#include "MemoReference.h"

#include <QTest>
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
};

QTEST_MAIN(MemoHangulAdvancesTest)
#include "MemoHangulAdvances_test.moc"
