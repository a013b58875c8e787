// A long line laid out by windows of its rows, against Qt's layout of the whole line: each
// row's text, the row each position is drawn in and its x, and the cursor's steps, across the
// windows' edges too; and a short line, laid out whole, the same way.
#include "MemoLayouts.h"
#include "MemoReference.h"

#include <QTest>
#include <QTextLayout>

namespace {

constexpr qreal RowWidth = 232;

// The last copy may be cut anywhere to give exactly `units` units. The piece must not be empty, or
// the loop would not end.
QString Repeat(const QString& piece, int units) {
    QString text;
    while (text.size() < units)
        text += piece;
    return text.left(units);
}

} // namespace

class MemoLayoutsTest : public QObject {
    Q_OBJECT

private slots:
    void asTheWholeLine_data() {
        QTest::addColumn<QString>("line");
        // The length is derived from the layouts' own constant, so the long lines stay 5000 units
        // above it if it changes.
        const int windowed = MemoLayouts::WindowedUnits + 5000;
        QTest::newRow("a short line, laid out whole") << Repeat("lorem ipsum dolor ", 3000);
        // With no space to wrap at, the rows of this line must break inside the word.
        QTest::newRow("one long word") << Repeat("abcdefghij", windowed);
        QTest::newRow("Latin words") << Repeat("lorem ipsum dolor sit amet, ", windowed);
        QTest::newRow("Hangul and marks")
            << Repeat(QString::fromUtf8("가나다 e\u0301 \U0001F600 한글입력 "), windowed);
    }
    void asTheWholeLine() {
        QFETCH(QString, line);
        MemoModel model;
        // The model and the reference layout below get the same font source and the same width; a
        // difference in either would move the row breaks.
        model.SetFormat(MemoFont(), RowWidth);
        model.SetText(std::u16string_view(reinterpret_cast<const char16_t*>(line.constData()),
                                          static_cast<std::size_t>(line.size())));
        MemoLayouts layouts;
        layouts.SetRowMetricsOf(MemoFont());

        QTextLayout whole(line);
        LayOutWholeAsQt(whole, RowWidth);

        // The layouts are asked before the model, and both counts are held against Qt's, so
        // neither can be right only by agreeing with the other.
        QCOMPARE(layouts.RowsOf(model, 0), whole.lineCount());
        QCOMPARE(model.RowsOfLine(0), whole.lineCount());
        for (int row = 0; row < whole.lineCount(); ++row) {
            const MemoLayouts::LaidRow laid = layouts.RowOf(model, 0, row);
            const QTextLine qt = whole.lineAt(row);
            // Compared by hand so that a failure names the row and both ranges; QFAIL leaves the
            // test at the first row that differs.
            if (laid.Start() != qt.textStart() || laid.End() != qt.textStart() + qt.textLength())
                QFAIL(qPrintable(QString("row %1 holds %2-%3, in Qt's layout %4-%5")
                                     .arg(row)
                                     .arg(laid.Start())
                                     .arg(laid.End())
                                     .arg(qt.textStart())
                                     .arg(qt.textStart() + qt.textLength())));
        }
        // Positions in a stretch of rows that runs over the edges of several windows.
        const int from = whole.lineAt(std::min(whole.lineCount() - 1, 50)).textStart();
        // The end is included, so for the line of 3000 units the last position tested is 3000, the
        // caret's place after the last character.
        const int to = std::min<int>(line.size(), from + 12000);
        for (int position = from; position <= to; ++position) {
            const MemoLayouts::LaidRow laid = layouts.RowAt(model, 0, position);
            const QTextLine qt = whole.lineForTextPosition(position);
            // Where Qt finds no row for a position, the last row stands for it.
            const int qtRow = qt.isValid() ? qt.lineNumber() : whole.lineCount() - 1;
            const qreal qtX = whole.lineAt(qtRow).cursorToX(position);
            const int next = whole.nextCursorPosition(position);
            const int previous = whole.previousCursorPosition(position);
            // The x values are compared exactly, without a tolerance: a row laid out by windows
            // must round just as it does in the whole line.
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

    // The input method's preedit in a long line: the line is laid out with it, by windows,
    // as Qt lays out the line with the preedit in it; the model's rows stay the line's own.
    void preeditInALongLine() {
        const QString line = Repeat("lorem ipsum dolor sit amet, ", MemoLayouts::WindowedUnits * 2);
        // The repeated piece has 28 units and 20001 = 714 * 28 + 9, so the preedit splits a word,
        // after the "ips" of "ipsum", where it also affects how that word wraps.
        const int at = 20001;
        const QString preedit = QString::fromUtf8("가나다라");
        MemoModel model;
        model.SetFormat(MemoFont(), RowWidth);
        model.SetText(std::u16string_view(reinterpret_cast<const char16_t*>(line.constData()),
                                          static_cast<std::size_t>(line.size())));
        // Counted before the preedit is set, to be compared with the count at the end of the test.
        const int rows = model.RowsOfLine(0);
        MemoLayouts layouts;
        layouts.SetRowMetricsOf(MemoFont());
        layouts.SetPreedit({0, at, preedit, {}});

        // The reference holds the preedit as ordinary text, so its row starts count the preedit's
        // units, and the starts compared below must count them too.
        QTextLayout whole(QString(line).insert(at, preedit));
        LayOutWholeAsQt(whole, RowWidth);
        QCOMPARE(layouts.RowsOf(model, 0), whole.lineCount());
        for (int row = 0; row < whole.lineCount(); ++row)
            QCOMPARE(layouts.RowOf(model, 0, row).Start(), whole.lineAt(row).textStart());
        const MemoLayouts::LaidRow laid = layouts.RowAt(model, 0, at + 1);
        // Subtracting the offset turns a position into an index in the row's layout text. The
        // preedit must stand there at `at`, followed directly by the line's own units from `at`
        // on, here "um do".
        QCOMPARE(laid.layout->text().mid(at - laid.offset, preedit.size()), preedit);
        QCOMPARE(laid.layout->text().mid(at - laid.offset + preedit.size(), 5), line.mid(at, 5));
        // Laying the line out with its preedit must not have changed the row count the model keeps
        // for the line.
        QCOMPARE(model.RowsOfLine(0), rows);
    }
};

// QTEST_MAIN creates the application object that Qt's fonts need before the tests run.
QTEST_MAIN(MemoLayoutsTest)
#include "MemoLayouts_test.moc"
