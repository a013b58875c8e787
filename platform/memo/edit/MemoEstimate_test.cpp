// Estimated rows of a long line under random keys, clicks, scrolls and idle breaking: after each
// action the rows in view are the rows the breaker makes from the first one's start, a count is
// the count of a model that breaks the same text whole, and once everything is broken the view
// shows the reference's rows with the caret where it stood.
#include "MemoEditor.h"
#include "MemoReference.h"

#include <QKeyEvent>
#include <QTest>
#include <QTextLine>
#include <random>

namespace {

constexpr qreal Wide = 232;
constexpr qreal Narrow = 90;
constexpr int PageRows = 8;
// Nearly four times the 65536 units the test hands to SetFarUnits, so the line starts well past
// that figure.
constexpr int LineUnits = 250000;

// The result points into the QString's own buffer and is valid only while that string lives and
// stays unchanged. A temporary passed straight into a call, as below, lives until that call has
// returned.
std::u16string_view ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The kinds differ in where a row may wrap: at spaces, nowhere but between letters, between
// syllables, or after tabs whose width depends on where they stand. The value travels through the
// test data as an int and is cast back.
enum class Kind { Words, OneWord, Hangul, Tabs };

// Appends whole pieces until the length is reached, so the line may run over: the longest piece is
// 14 letters and a space, which gives at most 249999 + 15 = 250014 units, inside the reserve. No
// piece holds a line separator, so the text is one line.
QString LongLine(Kind kind, std::mt19937& random) {
    QString line;
    line.reserve(LineUnits + 32);
    auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    while (line.size() < LineUnits) {
        switch (kind) {
        case Kind::Words:
            line += QString(pick(14) + 1, QChar('a' + pick(26))) + ' ';
            break;
        case Kind::OneWord:
            line += QChar('a' + pick(26));
            break;
        case Kind::Hangul:
            // The count is drawn once, in the loop's initialiser, so a group has 1 to 5 syllables.
            // The range runs from U+AC00 to U+D7A3, the precomposed Hangul syllables.
            for (int n = pick(5) + 1; n > 0; --n)
                line += QChar(0xAC00 + pick(11172));
            line += ' ';
            break;
        case Kind::Tabs:
            line += QString(pick(9) + 1, QChar('a' + pick(26)));
            line += pick(3) == 0 ? QChar('\t') : QChar(' ');
            break;
        }
    }
    return line;
}

// What a run did, for the message of a failed check.
QString Trail(const QStringList& done) {
    return done.mid(std::max(0LL, done.size() - 12)).join(", ");
}

} // namespace

// Qt Test runs each private slot as a test, and takes the rows for one from the slot of the same
// name ending in _data.
class MemoEstimateTest : public QObject {
    Q_OBJECT

private slots:
    void randomActionsKeepRowsAsBroken_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("actions");
        auto row = [](const char* name, quint32 seed, Kind kind, qreal width, int actions = 200) {
            QTest::newRow(name) << seed << static_cast<int>(kind) << width << actions;
        };
        row("words, wide", 11, Kind::Words, Wide);
        row("words, narrow", 12, Kind::Words, Narrow);
        row("one word, wide", 21, Kind::OneWord, Wide);
        row("one word, narrow", 22, Kind::OneWord, Narrow);
        row("Hangul, wide", 31, Kind::Hangul, Wide);
        row("Hangul, narrow", 32, Kind::Hangul, Narrow);
        row("tabs, wide", 41, Kind::Tabs, Wide);
        row("tabs, narrow", 42, Kind::Tabs, Narrow);
        row("words again, wide", 13, Kind::Words, Wide);
        row("one word again, narrow", 23, Kind::OneWord, Narrow);
        row("words, wide, the estimate given up as the view reads it", 413, Kind::Words, Wide);
        // The same seed, kind and width as "one word, narrow", so its 90 steps are that run's
        // first 90; it then settles from the state reached there.
        row("one word, narrow, settled with the caret at the foot of the view", 22, Kind::OneWord,
            Narrow, 90);
    }
    // One generator makes both the text and the actions, so a seed fixes the whole run. Adding or
    // removing a single pick changes everything drawn after it, and with it what the named seeds
    // reach.
    void randomActionsKeepRowsAsBroken() {
        QFETCH(quint32, seed);
        QFETCH(int, kind);
        QFETCH(qreal, width);
        QFETCH(int, actions);
        // Other seeds, to look further: MEMO_ESTIMATE_SEEDS=100 adds 100 to each.
        std::mt19937 random(seed + qEnvironmentVariableIntValue("MEMO_ESTIMATE_SEEDS"));
        // `below` must be above zero, which is why picks of a position use length() + 1: an empty
        // text still gives the one position 0.
        auto pick = [&](std::int64_t below) {
            return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(below));
        };
        MemoEditor editor;
        editor.SetFormat(MemoFont(), width);
        editor.Viewport().SetPageRows(PageRows);
        editor.SetText(ViewOf(LongLine(static_cast<Kind>(kind), random)));
        MemoModel& model = editor.Model();
        model.SetFarUnits(std::size_t{1} << 16);
        MemoLayouts& layouts = editor.Layouts();
        QStringList done;

        auto key = [&](const QString& name) {
            // The name is parsed as a key sequence, so "Ctrl+Shift+Z" becomes the key Z with Ctrl
            // and Shift held. The event carries no text, unlike those made by `type`.
            const QKeyCombination combination = QKeySequence(name)[0];
            editor.Key(
                QKeyEvent(QEvent::KeyPress, combination.key(), combination.keyboardModifiers()));
        };
        auto type = [&](const QString& text) {
            for (const QChar c : text)
                editor.Key(
                    QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c)));
        };
        auto length = [&] { return model.Text().Length(); };
        // The rows in view, each as the breaker makes them from the first one's start, and each
        // the row asked for.
        auto rowsInViewBroken = [&]() -> QString {
            const MemoRowPlace top = editor.Viewport().Top();
            if (top.line < 0 || top.line >= model.Text().LineCount() || top.rowInLine < 0)
                return "the top row is out of the text";
            const int rows = layouts.RowsOfUpTo(model, top.line, top.rowInLine + PageRows + 1);
            if (top.rowInLine >= rows)
                return QString("the top row %1 is past the line's %2 rows")
                    .arg(top.rowInLine)
                    .arg(rows);
            // The first start is the layouts' own answer. This check therefore shows that the rows
            // below follow from it, not that the top row's number is the true one; the comparison
            // by number at the end of the test does that.
            const int first = layouts.RowOf(model, top.line, top.rowInLine).Start();
            MemoLineStretches text = model.Stretches(top.line);
            bool complete = false;
            std::vector<int> broken =
                model.Breaker().StartsFrom(text, first, {PageRows + 1, -1}, complete);
            // A line short enough to be laid out whole is broken whole, from its start.
            if (broken.empty() || broken.front() != first) {
                broken = model.Breaker().RowStarts(model.Text().Line(top.line));
                // The starts ascend, so this drops the rows above the view: 0, 30, 61, 90 with
                // `first` 61 leaves 61, 90. Were `first` 50, no real start, 61 would come first
                // and the comparison below would report it.
                broken.erase(broken.begin(), std::lower_bound(broken.begin(), broken.end(), first));
            }
            // Stops early where the line ends inside the view; rows of the lines after it are not
            // looked at.
            for (int row = 0; row < PageRows && row < static_cast<int>(broken.size()); ++row) {
                const MemoLayouts::LaidRow laid =
                    layouts.RowOf(model, top.line, top.rowInLine + row);
                if (laid.rowInLine != top.rowInLine + row)
                    return QString("row %1 asked for, %2 given")
                        .arg(top.rowInLine + row)
                        .arg(laid.rowInLine);
                if (laid.Start() != broken[static_cast<std::size_t>(row)])
                    return QString("row %1 starts at %2, broken at %3")
                        .arg(top.rowInLine + row)
                        .arg(laid.Start())
                        .arg(broken[static_cast<std::size_t>(row)]);
                // Half a unit of slack for rounding in the summed letter widths.
                if (laid.row.naturalTextWidth() > width + 0.5)
                    return QString("row %1 is wider than the view").arg(top.rowInLine + row);
            }
            return {};
        };
        // The caret stands in the text, in the row laid out where it is.
        auto caretInItsRow = [&]() -> QString {
            const std::int64_t cursor = editor.Cursor();
            if (cursor < 0 || cursor > length())
                return "the caret is out of the text";
            const int line = model.Text().LineAt(cursor);
            const auto offset = static_cast<int>(cursor - model.Text().LineStart(line));
            // The offset in the line serves as the position in the layout. That holds because the
            // preedit action commits or clears its preedit before any check runs.
            const MemoLayouts::LaidRow laid = layouts.RowAt(model, line, offset);
            // The row's end counts as inside it, since the caret may stand after its last
            // character.
            if (offset < laid.Start() || offset > laid.End())
                return QString("the caret at %1 is drawn in the row [%2, %3]")
                    .arg(offset)
                    .arg(laid.Start())
                    .arg(laid.End());
            const MemoLayouts::LaidRow again = layouts.RowOf(model, line, laid.rowInLine);
            if (again.Start() != laid.Start())
                return "the caret's row, asked for by its number, is another";
            return {};
        };
        // A fresh model of the text as it is now, with no edits behind it. Font and width must
        // match the editor's, or the rows would differ for that reason alone.
        auto reference = [&] {
            auto made = std::make_unique<MemoModel>();
            made->SetFormat(MemoFont(), width);
            made->SetText(ViewOf(editor.PlainText()));
            return made;
        };

        for (int step = 0; step < actions; ++step) {
            QString action;
            switch (pick(16)) {
            case 0:
            case 1:
                action = "Ctrl+End";
                key(action);
                break;
            case 2:
                action = "Ctrl+Home";
                key(action);
                break;
            case 3:
                action = pick(2) ? "PgUp" : "PgDown";
                key(action);
                break;
            case 4:
                action = pick(2) ? "Up" : "Down";
                key(action);
                break;
            case 5: {
                QString text;
                for (std::int64_t n = pick(4) + 1; n > 0; --n)
                    text += pick(4) == 0 ? QChar(' ') : QChar('a' + static_cast<int>(pick(26)));
                action = "type:" + text;
                type(text);
                break;
            }
            case 6:
                action = "Backspace";
                key(action);
                break;
            case 7:
                // Two times in three the step is dropped whole: nothing is logged and no check
                // runs, the periodic count included. The long line is thus split less often.
                if (pick(3) != 0)
                    continue;
                action = "Return";
                key(action);
                break;
            case 8:
                action = "Ctrl+Z";
                key(action);
                break;
            case 9:
                action = "Ctrl+Shift+Z";
                key(action);
                break;
            case 10: {
                const std::int64_t at = pick(length() + 1);
                action = QString("click:%1").arg(at);
                editor.MoveTo(at, false);
                break;
            }
            case 11: {
                const std::int64_t rows = pick(6001) - 3000;
                action = QString("scroll:%1").arg(rows);
                editor.Viewport().ScrollBy(rows);
                break;
            }
            case 12:
            case 13: {
                const int rows = static_cast<int>(pick(4096) + 1);
                action = QString("idle:%1").arg(rows);
                layouts.BreakFurther(model, rows);
                // As a view does once rows in view were estimated and are broken now.
                editor.Viewport().Clamp();
                break;
            }
            case 14: {
                // A big span deleted, moved into the history as it is.
                const std::int64_t from = pick(length() + 1);
                // The end is held to the text: from 240000 with 50000 picked, a text of 250000
                // gives 250000. The span may also be empty.
                const std::int64_t to = std::min(length(), from + pick(60000));
                action = QString("delete:%1-%2").arg(from).arg(to);
                editor.SetSelection(from, to);
                key("Delete");
                break;
            }
            case 15: {
                action = "preedit";
                editor.SetPreedit(QString(QChar(0xAC00 + static_cast<int>(pick(100)))), {}, 1,
                                  true);
                // Either way the composition is over when the step ends, which `caretInItsRow`
                // relies on.
                if (pick(2))
                    editor.CommitPreedit();
                else
                    editor.SetPreedit({}, {}, 0, true);
                break;
            }
            }
            done << action;
            // Looked at as a view paints: where reading the rows numbered them anew (an estimate
            // given up, or moved), the view paints again, and then they must be right.
            QString fault;
            // A pass that renumbered rows may have compared old numbers with new ones, so its
            // fault is overwritten by the next pass. The first pass that leaves the counter alone
            // decides; if all three move it, the last one's fault stands.
            for (int paint = 0; paint < 3; ++paint) {
                const std::uint64_t renumbered = model.RowsRenumbered();
                fault = rowsInViewBroken();
                if (fault.isEmpty())
                    fault = caretInItsRow();
                if (model.RowsRenumbered() == renumbered)
                    break;
            }
            QVERIFY2(fault.isEmpty(), qPrintable(fault + " after " + Trail(done)));
            // Runs at steps 7, 22, 37 and so on, since each check builds a whole new reference
            // model.
            if (step % 15 == 7)
                QVERIFY2(model.MemoLineCountUpTo(10001) == reference()->MemoLineCountUpTo(10001),
                         qPrintable("the count differs after " + Trail(done)));
        }

        // Everything broken, as spare time does, and the view kept where its text is.
        const std::int64_t caretRow = editor.Viewport().ViewRowOf(editor.Cursor(), PageRows);
        const bool caretShown = caretRow >= 0 && caretRow < PageRows;
        while (layouts.BreakFurther(model, 4096)) {
        }
        editor.Viewport().Clamp();
        // No line is estimated any more, so from here on row numbers can be compared with the
        // reference's directly.
        QCOMPARE(model.EstimatedLine(), -1);
        const QString rows = rowsInViewBroken();
        QVERIFY2(rows.isEmpty(), qPrintable(rows + " once settled after " + Trail(done)));
        if (caretShown) {
            const std::int64_t row = editor.Viewport().ViewRowOf(editor.Cursor(), PageRows);
            QVERIFY2(row >= 0 && row < PageRows,
                     qPrintable("the caret left the view as it settled after " + Trail(done)));
        }
        const std::unique_ptr<MemoModel> settled = reference();
        QCOMPARE(model.MemoLineCount(), settled->MemoLineCount());
        const MemoRowPlace top = editor.Viewport().Top();
        // Compared by row number this time: with row 40 at the top, rows 40 to 47 must start at
        // starts[40] to starts[47], so a view numbered one row off fails even if its rows follow
        // each other correctly.
        const std::vector<int> starts =
            settled->Breaker().RowStarts(settled->Text().Line(top.line));
        for (int row = 0; row < PageRows && top.rowInLine + row < static_cast<int>(starts.size());
             ++row)
            QCOMPARE(layouts.RowOf(model, top.line, top.rowInLine + row).Start(),
                     starts[static_cast<std::size_t>(top.rowInLine + row)]);
    }
};

// Creates the application object before the tests run, which Qt needs for fonts and text layout.
QTEST_MAIN(MemoEstimateTest)
#include "MemoEstimate_test.moc"
