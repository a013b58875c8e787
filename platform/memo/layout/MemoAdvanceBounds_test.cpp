// The bounds of the memo font's advances against Qt's layout of the same text in one row: what
// they call surely within a width is, and what a row surely takes for a text's characters
// is no more than Qt draws them in.
#include "MemoAdvanceBounds.h"
#include "MemoReference.h"
#include "MemoUnits.h"

#include <QTest>
#include <QTextLayout>

namespace {

// Qt's width of `text` laid out in one row, spaces and all.
qreal QtWidth(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    layout.endLayout();
    return row.naturalTextWidth();
}

} // namespace

class MemoAdvanceBoundsTest : public QObject {
    Q_OBJECT

private slots:
    void holdAgainstQt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ascii");
        QTest::newRow("words") << QString("The quick brown fox, jumps over: the lazy dog.") << true;
        QTest::newRow("pairs fonts kern") << QString("AVAVAV To Ty Wa LT yo P. ff fi") << true;
        QTest::newRow("digits and punctuation") << QString("30,000.50 - 1/2 (7) [8] {9}") << true;
        QTest::newRow("one wide letter") << QString("W") << true;
        QTest::newRow("Latin letters") << QString::fromUtf8("ÀÉÎõüß ŁŃŚŹ ǅǆ ȀȁȂ") << false;
        QTest::newRow("Hangul syllables")
            << QString::fromUtf8("한국어 문장 가나다라마바사") << false;
        QTest::newRow("a tab") << QString("tab\there") << false;
    }

    void holdAgainstQt() {
        QFETCH(QString, text);
        QFETCH(bool, ascii);
        const QFont font = MemoFont();
        MemoAdvanceBounds bounds;
        bounds.SetFont(font);
        MemoHangulAdvances syllables;
        syllables.SetFont(font);
        const qreal width = QtWidth(text, font);
        // Never within less than Qt's width; within a width that each character's widest
        // bound fills, where it is printable ASCII.
        QVERIFY(!bounds.SurelyWithin(UnitsOf(text), width - 0.5));
        QCOMPARE(bounds.SurelyWithin(UnitsOf(text),
                                     static_cast<qreal>(text.size()) * bounds.WidestAscii()),
                 ascii);
        qreal least = 0;
        for (const QChar unit : text)
            least += bounds.Least(unit.unicode(), syllables);
        QVERIFY2(least <= width, qPrintable(QString("%1 > %2").arg(least).arg(width)));
        QVERIFY(least > 0);
    }
};

QTEST_MAIN(MemoAdvanceBoundsTest)
#include "MemoAdvanceBounds_test.moc"
