// The memo's editing without a widget: keys, motions and edits on an editor alone, each
// leaving a text, a caret and a selection, written as marked text ("one ^two|").
#include "FileText.h"
#include "MarkedText.h"
#include "MemoEditor.h"
#include "MemoGeometry.h"
#include "MemoReference.h"

#include <QKeyEvent>
#include <QTest>
#include <QTextLayout>
#include <QTextLine>
#include <map>

namespace {

// Widths of the text area: the view test's memo, and one narrow enough that short lines
// wrap, so that the same keys move over rows.
constexpr qreal Wide = 232;
constexpr qreal Narrow = 40;

// A clipboard of the memo's own, as the system's is while the memo owns it.
class TextClipboard : public MemoClipboard {
public:
    bool HasText() const override { return text_.Length() > 0; }
    MemoText Text() const override { return text_.Share(0, text_.Length()); }
    void SetText(MemoText&& text) override { text_ = std::move(text); }
    QString String() const { return QString::fromStdU16String(text_.Text()); }

private:
    MemoText text_;
};

std::u16string_view ViewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// An editor at a row width, in the memo's own font, holding a marked text.
struct Editing {
    explicit Editing(const QString& marked, qreal rowWidth = Wide, int pageRows = 8) {
        editor.SetClipboard(&clipboard);
        editor.SetFormat(MemoFont(), rowWidth);
        editor.Viewport().SetPageRows(pageRows);
        const MarkedText parsed = MarkedText::Parse(marked);
        editor.SetText(ViewOf(parsed.text));
        editor.SetSelection(parsed.anchor, parsed.cursor);
    }
    QString Marked() const {
        return MarkedText::Mark(editor.PlainText(), editor.Cursor(), editor.Anchor());
    }
    // Actions: a key sequence ("Ctrl+Left"), or "type:" and the text typed, a key a
    // character, each going through the key table as a view's keys do.
    void Act(const QStringList& actions) {
        for (const QString& action : actions) {
            if (action.startsWith("type:")) {
                for (const QChar c : action.mid(5)) {
                    const QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                                          QString(c));
                    QVERIFY(editor.Key(press).has_value());
                }
                continue;
            }
            const QKeySequence sequence(action);
            QVERIFY2(!sequence.isEmpty(), qPrintable(action));
            const QKeyCombination key = sequence[0];
            const QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
            QVERIFY2(editor.Key(press).has_value(), qPrintable(action));
        }
    }
    // One action as Act takes it, the updates of its keys joined.
    MemoUpdate Press(const QString& action) {
        MemoUpdate all;
        if (action.startsWith("type:")) {
            for (const QChar c : action.mid(5))
                all |= editor
                           .Key(QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                                          QString(c)))
                           .value();
            return all;
        }
        const QKeyCombination key = QKeySequence(action)[0];
        return editor.Key(QKeyEvent(QEvent::KeyPress, key.key(), key.keyboardModifiers())).value();
    }
    // The rows Qt lays a line out in at the editor's font and width.
    std::vector<std::pair<int, int>> RowsOf(const QString& line) {
        QTextLayout layout(line);
        editor.Model().Breaker().LayOut(layout);
        std::vector<std::pair<int, int>> rows;
        for (int i = 0; i < layout.lineCount(); ++i)
            rows.emplace_back(layout.lineAt(i).textStart(), layout.lineAt(i).textLength());
        return rows;
    }
    TextClipboard clipboard;
    MemoEditor editor;
};

} // namespace

class MemoEditorTest : public QObject {
    Q_OBJECT

private slots:
    // Spare time counts what opening a file left uncounted, some of it a slice, to the end:
    // then there is no spare work left, and the length is the whole decode's.
    void spareTimeCountsTheTextsUnits() {
        std::string file;
        while (file.size() < (std::size_t{12} << 20)) // some slices of chunks
            file += "\xB0\xA1 Hangul line \xB0\xA2\r\n";
        MemoEditor editor;
        editor.SetText(FileText(file));
        QVERIFY(editor.HasSpareWork());
        int slices = 0;
        while (editor.DoSpareWork(256) && slices < 1000)
            ++slices;
        QVERIFY2(slices > 1, "counted in one slice: no spare time left to the view");
        QVERIFY(!editor.HasSpareWork());
        QVERIFY(editor.Model().Text().FullyCounted());
        QCOMPARE(editor.Model().Text().Length(), TestDecoder::Whole(file).size());
    }

    void keysLeaveTextCaretAndSelection_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after");
        // Where the narrow rows change what a key does; every other row ends the same.
        const std::map<QString, QString> narrow = {
            {"End stops before the space a row wraps at", "one| two"},
            {"End of a row broken inside a word", "mmm|mmmmmmm"},
            {"Up keeps the column across a wrap", "m|mm mmm"},
            {"Down to the second row of a wrapped line", "mmm m|mm"},
            {"Shift+End selects to the end of the row", "^mmm| mmm"},
            {"Home on the second row of a wrapped line", "mmm |mmm"},
        };
        auto row = [&](const char* name, const QString& before, const QStringList& keys,
                       const QString& after) {
            QTest::newRow(qPrintable(QString("wide: ") + name)) << Wide << before << keys << after;
            const auto differs = narrow.find(name);
            QTest::newRow(qPrintable(QString("narrow: ") + name))
                << Narrow << before << keys << (differs == narrow.end() ? after : differs->second);
        };
        row("Right moves one character", "|ab", {"Right"}, "a|b");
        row("Right passes a surrogate pair whole", "|\U0001F600b", {"Right"}, "\U0001F600|b");
        row("Right passes a mark with its base", "|e\u0301x", {"Right"}, "e\u0301|x");
        row("Left crosses the line break", "a\n|b", {"Left"}, "a|\nb");
        row("Right at the end stays", "ab|", {"Right"}, "ab|");
        row("Shift+Right selects", "|abc", {"Shift+Right", "Shift+Right"}, "^ab|c");
        row("Left collapses a selection to its start", "ab^c|d", {"Left"}, "ab|cd");
        row("Right collapses a selection to its end", "a|bc^d", {"Right"}, "abc|d");
        row("Ctrl+Right goes to the next word", "|one two", {"Ctrl+Right"}, "one |two");
        row("Ctrl+Left goes to the word's start", "one two|", {"Ctrl+Left"}, "one |two");
        row("Ctrl+Shift+Left selects a word", "one two|", {"Ctrl+Shift+Left"}, "one |two^");
        row("Home and End of a short line", "a|bc\nd", {"End"}, "abc|\nd");
        row("Home of a short line", "ab|c\nd", {"Home"}, "|abc\nd");
        row("Shift+Home selects to the row's start", "x\nab|c", {"Shift+Home"}, "x\n|ab^c");
        row("Ctrl+Home", "a\nb|c", {"Ctrl+Home"}, "|a\nbc");
        row("Ctrl+End", "a|\nbc", {"Ctrl+End"}, "a\nbc|");
        row("Ctrl+Shift+End selects to the end", "|a\nbc", {"Ctrl+Shift+End"}, "^a\nbc|");
        row("Ctrl+A selects everything", "a|b\nc", {"Ctrl+A"}, "^ab\nc|");
        row("Down keeps the column", "abc|\nd\nefg", {"Down", "Down"}, "abc\nd\nefg|");
        row("Up keeps the column", "abc\nd\nef|g", {"Up", "Up"}, "ab|c\nd\nefg");
        row("Shift+Down selects a row", "a|bc\ndef", {"Shift+Down"}, "a^bc\nd|ef");
        row("Up on the first row goes to the start", "a|bc", {"Up"}, "|abc");
        row("Down on the last row goes to the end", "a|bc", {"Down"}, "abc|");
        row("Backspace", "ab|c", {"Backspace"}, "a|c");
        row("Backspace joins lines", "a\n|b", {"Backspace"}, "a|b");
        row("Backspace takes a surrogate pair whole", "a\U0001F600|", {"Backspace"}, "a|");
        row("Backspace at the start does nothing", "|ab", {"Backspace"}, "|ab");
        row("Backspace takes the selection", "^ab|c", {"Backspace"}, "|c");
        row("Delete", "a|bc", {"Delete"}, "a|c");
        row("Delete takes a mark with its base", "|e\u0301x", {"Delete"}, "|x");
        row("Delete joins lines", "a|\nb", {"Delete"}, "a|b");
        row("Ctrl+Backspace takes the word before", "one two|", {"Ctrl+Backspace"}, "one |");
        row("Ctrl+Delete takes the word after", "|one two", {"Ctrl+Delete"}, "|two");
        row("Enter breaks the line", "ab|c", {"Return"}, "ab\n|c");
        row("Typing replaces the selection", "^ab|c", {"type:x"}, "x|c");
        row("Typed Hangul", "|", {"type:가나"}, "가나|");
        row("Ctrl+Z takes back a typed word", "|", {"type:one", "Ctrl+Z"}, "|");
        row("Ctrl+Z takes back the last word", "|", {"type:one two", "Ctrl+Z"}, "one|");
        row("Ctrl+Z takes back a run of Backspaces", "abc|", {"Backspace", "Backspace", "Ctrl+Z"},
            "abc|");
        row("Ctrl+Z after a move starts a new step", "|", {"type:ab", "Left", "type:x", "Ctrl+Z"},
            "a|b");
        row("Ctrl+Y does again", "|", {"type:one", "Ctrl+Z", "Ctrl+Y"}, "one|");
        row("Ctrl+Shift+Z does again", "|", {"type:one", "Ctrl+Z", "Ctrl+Shift+Z"}, "one|");
        row("Ctrl+Z takes back an Enter alone", "ab|", {"Return", "Ctrl+Z"}, "ab|");
        row("Ctrl+X and Ctrl+V move text", "^ab|c", {"Ctrl+X", "End", "Ctrl+V"}, "cab|");
        row("Shift+Delete cuts, Shift+Insert pastes", "^ab|c", {"Shift+Del", "End", "Shift+Ins"},
            "cab|");
        row("Ctrl+Insert copies", "^ab|c", {"Ctrl+Ins", "End", "Ctrl+V"}, "abcab|");
        row("Ctrl+C keeps the text", "^ab|c", {"Ctrl+C"}, "^ab|c");
        row("Ctrl+Z takes a paste back whole", "x|",
            {"Ctrl+A", "Ctrl+C", "End", "Ctrl+V", "Ctrl+Z"}, "x|");
        // Rows that wrap at a space, and inside a word that is wider than the row.
        row("End stops before the space a row wraps at", "|one two", {"End"}, "one two|");
        row("End of a row broken inside a word", "|mmmmmmmmmm", {"End"}, "mmmmmmmmmm|");
        row("Up keeps the column across a wrap", "mmm m|mm", {"Up"}, "|mmm mmm");
        row("Down to the second row of a wrapped line", "m|mm mmm", {"Down"}, "mmm mmm|");
        row("Shift+End selects to the end of the row", "|mmm mmm", {"Shift+End"}, "^mmm mmm|");
        row("Home on the second row of a wrapped line", "mmm mm|m", {"Home"}, "|mmm mmm");
        // Spaces that hang past the row's edge: Up from after the letter below stands after
        // the letter above, not past the spaces.
        row("Up to the end of a row's text before hanging spaces",
            "x" + QString(" ").repeated(80) + "y|", {"Up"}, "x|" + QString(" ").repeated(80) + "y");
        row("Typing over a selection is one step", "^abc|", {"type:f7", "Ctrl+Z"}, "abc|");
        // A key that deletes ends a run of Up and Down, also with nothing to delete.
        row("Delete at the end forgets the column", "mmm|\nm", {"Down", "Delete", "Up"}, "m|mm\nm");
        row("Ctrl+Delete at the end forgets the column", "mmm|\nm", {"Down", "Ctrl+Del", "Up"},
            "m|mm\nm");
    }
    void keysLeaveTextCaretAndSelection() {
        QFETCH(qreal, width);
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);
        Editing editing(before, width);
        editing.Act(keys);
        QCOMPARE(editing.Marked(), after);
    }

    // Rows as drawn decide Home, End, Up and Down in a line that wraps.
    void rowMovesFollowTheDrawnRows() {
        const QString line = QString("word ").repeated(40).trimmed();
        Editing memo("|" + line);
        const auto rows = memo.RowsOf(line);
        QVERIFY(rows.size() >= 3);
        memo.Act({"End"});
        // The first row ends before the space it wraps at.
        QCOMPARE(memo.editor.Cursor(), rows[0].first + rows[0].second - 1);
        memo.Act({"Home", "Down"});
        QCOMPARE(memo.editor.Cursor(), rows[1].first);
        memo.Act({"Down", "End"});
        QCOMPARE(memo.editor.Cursor(), rows[2].first + rows[2].second - (rows.size() > 3 ? 1 : 0));
        memo.Act({"Shift+Home"});
        QCOMPARE(memo.editor.Cursor(), rows[2].first);
        QCOMPARE(memo.editor.Model().MemoLineCount(), static_cast<int>(rows.size()));
    }

    // A Shift+click after a triple click reaches whole lines, unless the triple click
    // selected nothing (the empty last line).
    void shiftClickAfterTripleClick_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tripleClickAt");
        QTest::addColumn<int>("shiftClickAt");
        QTest::addColumn<QString>("after");
        QTest::newRow("up to the start of a line above")
            << "ab\ncd\nef" << 4 << 1 << "|ab\ncd\n^ef";
        QTest::newRow("down to the end of a line below")
            << "ab\ncd\nef" << 1 << 4 << "^ab\ncd\n|ef";
        QTest::newRow("inside the clicked line") << "ab\ncd" << 4 << 3 << "ab\n^cd|";
        QTest::newRow("from the empty last line") << "ab\n" << 3 << 1 << "a|b\n^";
    }
    void shiftClickAfterTripleClick() {
        QFETCH(QString, text);
        QFETCH(int, tripleClickAt);
        QFETCH(int, shiftClickAt);
        QFETCH(QString, after);
        Editing memo(text);
        memo.editor.SelectLineAt(tripleClickAt);
        memo.editor.ExtendTo(shiftClickAt, 0);
        QCOMPARE(memo.Marked(), after);
    }

    // What a screen reader is told of an edit, an undo and a redo: the text each took out
    // and put in, once, never the whole text.
    // What a view draws again after keys: the rows of the view counted from its top row,
    // [from, to) or to the bottom (to = -1), all of it after a scroll; none for a move.
    // All the keys' updates together, as the view would have drawn them one by one.
    void rowsDrawnAgain_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<int>("from"); // -1: no row
        QTest::addColumn<int>("to");   // -1: to the bottom
        QStringList numbered;
        for (int i = 0; i < 30; ++i)
            numbered << QString("line %1").arg(i);
        const QString thirty = numbered.join('\n');
        const QString atLine20 = QString(thirty).insert(thirty.indexOf("line 20") + 7, '|');
        auto row = [](const char* name) { return &QTest::newRow(name); };
        *row("a move draws no row")
            << "ab|c\nd" << Wide << QStringList{"Right", "Down"} << false << -1 << -1;
        *row("typing draws its row")
            << "a\nb|\nc" << Wide << QStringList{"type:xy"} << false << 1 << 2;
        *row("typing in a lower row of the view")
            << "a\nb\nc\nd|\ne" << Wide << QStringList{"type:x"} << false << 3 << 4;
        *row("typing that wraps the line draws to the bottom")
            << "a\nb|\nc" << Narrow << QStringList{"type:wwwwwwwwww"} << false << 1 << -1;
        *row("Enter draws from its line down")
            << "a|b\nc" << Wide << QStringList{"Return"} << false << 0 << -1;
        *row("Backspace joining two lines draws from the upper one down")
            << "a\n|b\nc" << Wide << QStringList{"Backspace"} << false << 0 << -1;
        *row("undo draws it all") << "|" << Wide << QStringList{"type:ab", "Ctrl+Z"} << false << 0
                                  << -1;
        *row("an edit in a scrolled view counts from its top row")
            << atLine20 << Wide << QStringList{"type:x"} << false << 7 << 8;
        *row("a jump scrolls and draws it all")
            << "|" + thirty << Wide << QStringList{"Ctrl+End"} << true << 0 << -1;
        *row("typing after a jump")
            << "|" + thirty << Wide << QStringList{"Ctrl+End", "type:x"} << true << 0 << -1;
    }
    void rowsDrawnAgain() {
        QFETCH(QString, before);
        QFETCH(qreal, width);
        QFETCH(QStringList, keys);
        QFETCH(bool, scrolled);
        QFETCH(int, from);
        QFETCH(int, to);
        Editing editing(before, width);
        MemoUpdate all;
        for (const QString& key : keys)
            all |= editing.Press(key);
        QCOMPARE(all.scrolled, scrolled);
        QCOMPARE(all.dirtyFrom, std::int64_t{from});
        QCOMPARE(all.dirtyTo, std::int64_t{to});
    }

    // In a long line, an edit draws again only the rows it changed: every row of the view
    // whose text the edit changed is in the rows the update names, and a line of words falls
    // back into step at once, where one long word may take longer.
    void longLineRowsDrawnAgain_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("bounded"); // not drawn to the bottom
        const QString words = QString("lorem ipsum dolor sit amet, ").repeated(1500);
        const QString word = QString("abcdefghij").repeated(4000);
        const auto middle = [](const QString& line) {
            return QString(line).insert(line.size() / 2 + 3, '|');
        };
        auto row = [](const char* name) { return &QTest::newRow(name); };
        *row("a letter typed among words") << middle(words) << QStringList{"type:x"} << true;
        *row("a word typed among words") << middle(words) << QStringList{"type:xyz"} << false;
        *row("Backspace among words") << middle(words) << QStringList{"Backspace"} << true;
        *row("a space typed among words") << middle(words) << QStringList{"type: "} << false;
        *row("a row's worth typed among words")
            << middle(words) << QStringList{"type:" + QString(40, 'w')} << false;
        *row("a letter typed in one long word") << middle(word) << QStringList{"type:x"} << false;
        *row("Backspace in one long word") << middle(word) << QStringList{"Backspace"} << false;
        *row("a space typed in one long word") << middle(word) << QStringList{"type: "} << false;
        *row("a letter typed in the first row") << "lo|" + words << QStringList{"type:x"} << true;
        *row("a letter typed in the last row") << words + "|" << QStringList{"type:x"} << true;
        *row("rows taken out of words")
            << QString(middle(words)).insert(words.size() / 2 + 300, '^') << QStringList{"Delete"}
            << false;
        *row("rows taken out of one long word")
            << QString(middle(word)).insert(word.size() / 2 + 300, '^') << QStringList{"Delete"}
            << false;
        // Keys with modifiers, and more than one key.
        *row("a word taken back with Ctrl+Backspace among words")
            << middle(words) << QStringList{"Ctrl+Backspace"} << false;
        *row("a word taken out with Ctrl+Delete in one long word")
            << middle(word) << QStringList{"Ctrl+Delete"} << false;
        *row("a letter typed over a Shift+Left selection among words")
            << middle(words) << QStringList{"Shift+Left", "type:x"} << true;
        *row("a letter typed and taken back among words")
            << middle(words) << QStringList{"type:x", "Backspace"} << true;
        *row("typed after Ctrl+Right among words")
            << middle(words) << QStringList{"Ctrl+Right", "type:x"} << true;
        // A letter typed over itself: the rows are as they were.
        *row("a letter typed over itself below a short line")
            << "short\nlorem ip^s|" + words << QStringList{"type:s"} << true;
        *row("a letter typed over itself in a long word")
            << QString(middle(word)).insert(word.size() / 2 + 3, '^').replace("^|", "^e|")
            << QStringList{"type:e"} << true;
    }
    void longLineRowsDrawnAgain() {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(bool, bounded);
        Editing editing(before, Wide, 8);
        MemoEditor& editor = editing.editor;
        // The caret in the middle of the view, where the line's rows go on past it.
        editor.Viewport().ScrollToPosition(editor.Cursor());
        const int pageRows = editor.Viewport().PageRows();
        const std::int64_t caretRow = editor.Viewport().ViewRowOf(editor.Cursor(), pageRows);
        if (caretRow > pageRows / 2)
            editor.Viewport().ScrollBy(caretRow - pageRows / 2);
        auto shown = [&] {
            QStringList rows;
            const QString text = editor.PlainText();
            for (int row = 0; row <= pageRows; ++row) {
                const std::int64_t start = editor.Viewport().PositionAt(row, 0);
                const std::int64_t end = editor.Viewport().PositionAt(row, 1e6);
                rows << text.mid(start, end - start);
            }
            return rows;
        };
        const QStringList old = shown();
        MemoUpdate all;
        for (const QString& key : keys)
            all |= editing.Press(key);
        QVERIFY(!all.scrolled);
        const QStringList now = shown();
        const auto drawn = [&](int row) {
            return all.dirtyFrom >= 0 && row >= all.dirtyFrom &&
                   (all.dirtyTo < 0 || row < all.dirtyTo);
        };
        for (int row = 0; row <= pageRows; ++row)
            if (old[row] != now[row] && !drawn(row))
                QFAIL(qPrintable(QString("row %1 changed (\"%2\" to \"%3\") and is not drawn "
                                         "again: %4 to %5 are")
                                     .arg(row)
                                     .arg(old[row], now[row])
                                     .arg(all.dirtyFrom)
                                     .arg(all.dirtyTo)));
        if (bounded)
            QVERIFY2(
                all.dirtyTo >= 0 && all.dirtyTo - all.dirtyFrom <= 3,
                qPrintable(QString("drawn again: %1 to %2").arg(all.dirtyFrom).arg(all.dirtyTo)));
    }

    // A jump far into a long line whose rows are not broken that far shows rows estimated
    // around where it lands at once, broken from a guessed start; the rows in view are always
    // rows as the breaker makes them (each fits, the next starting where it ends), a count
    // asked meanwhile is exact, and once the line's own rows are broken the view shows those,
    // with the caret still in view.
    void estimatedRowsSettleToTheBrokenOnes_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("scrolled"); // rows the view scrolls by after the keys
        QTest::addColumn<bool>("counted"); // the rows counted before spare time breaks them
        auto row = [](const char* name) { return &QTest::newRow(name); };
        const QStringList pagesUp(12, "PgUp");
        *row("Ctrl+End") << QStringList{"Ctrl+End"} << 0 << false;
        *row("Ctrl+End, counted") << QStringList{"Ctrl+End"} << 0 << true;
        *row("Ctrl+End, typed at the end")
            << QStringList{"Ctrl+End", "type:xy z", "Backspace"} << 0 << false;
        *row("Ctrl+End, typed two pages up, the rows after it in view")
            << QStringList{"Ctrl+End", "PgUp", "PgUp", "type:abcdefgh"} << 5 << false;
        *row("Ctrl+End, pages up past the rows broken around it")
            << QStringList{"Ctrl+End"} + pagesUp << 0 << false;
        *row("Ctrl+End, scrolled up past the rows broken around it")
            << QStringList{"Ctrl+End"} << -100 << false;
        *row("Ctrl+End, scrolled far up") << QStringList{"Ctrl+End"} << -3000 << false;
        *row("Ctrl+End, a line broken at the end")
            << QStringList{"Ctrl+End", "Return", "type:new"} << 0 << true;
        *row("Ctrl+End, typed at the start, Ctrl+End")
            << QStringList{"Ctrl+End", "Ctrl+Home", "type:abc de", "Ctrl+End"} << 0 << false;
        *row("Ctrl+End, Ctrl+Home and Ctrl+End again")
            << QStringList{"Ctrl+End", "Ctrl+Home", "Ctrl+End"} << 0 << true;
    }
    void estimatedRowsSettleToTheBrokenOnes() {
        QFETCH(QStringList, keys);
        QFETCH(int, scrolled);
        QFETCH(bool, counted);
        // Words of one to fourteen letters, so that rows hold more or fewer of them.
        QString line;
        for (std::uint32_t seed = 7; line.size() < 250000;) {
            seed = seed * 1103515245 + 12345;
            line += QString((seed >> 16) % 14 + 1, QChar('a' + (seed >> 8) % 26)) + ' ';
        }
        Editing editing("|" + line, Wide, 8);
        MemoEditor& editor = editing.editor;
        MemoModel& model = editor.Model();
        model.SetFarUnits(std::size_t{1} << 16);
        editing.Act(keys);
        const int pageRows = editor.Viewport().PageRows();
        editor.Viewport().ScrollBy(scrolled);
        auto caretShown = [&] {
            const std::int64_t row = editor.Viewport().ViewRowOf(editor.Cursor(), pageRows);
            return scrolled != 0 || (row >= 0 && row < pageRows);
        };
        // The rows in view, each as the breaker makes them from the first one's start.
        auto rowsInViewBroken = [&] {
            const MemoRowPlace top = editor.Viewport().Top();
            const int first = editor.Layouts().RowOf(model, top.line, top.rowInLine).Start();
            MemoLineStretches text = model.Stretches(top.line);
            bool complete = false;
            const std::vector<int> broken =
                model.Breaker().StartsFrom(text, first, {pageRows + 1, -1}, complete);
            for (int row = 0; row < pageRows && row < static_cast<int>(broken.size()); ++row) {
                const MemoLayouts::LaidRow laid =
                    editor.Layouts().RowOf(model, top.line, top.rowInLine + row);
                if (laid.rowInLine != top.rowInLine + row ||
                    laid.Start() != broken[static_cast<std::size_t>(row)] ||
                    laid.row.naturalTextWidth() > Wide + 0.5)
                    return false;
            }
            return true;
        };
        QVERIFY(caretShown());
        QVERIFY(rowsInViewBroken());
        // Estimated, not broken whole for the keys, nor (where it is the last line) for a
        // scroll bar's range.
        QCOMPARE(model.EstimatedLine(), 0);
        if (model.Text().LineCount() == 1) {
            const std::int64_t top = editor.Viewport().TopRowNumber();
            QVERIFY(editor.Viewport().DisplayRows() > top);
        }
        QVERIFY(model.RowIndex().Rows(0) < 0);
        // The text is the keys' on the line: a model of it alone, its rows broken whole.
        MemoModel reference;
        reference.SetFormat(MemoFont(), Wide);
        reference.SetText(ViewOf(editor.PlainText()));
        if (counted)
            QCOMPARE(model.MemoLineCountUpTo(10001), reference.MemoLineCountUpTo(10001));
        // The rows broken in spare time, as a view does, and the view kept where its text is.
        while (editor.Layouts().BreakFurther(model, 4096)) {
        }
        QCOMPARE(model.EstimatedLine(), -1);
        editor.Viewport().Clamp();
        QVERIFY(caretShown());
        QVERIFY(rowsInViewBroken());
        QCOMPARE(model.MemoLineCount(), reference.MemoLineCount());
        QCOMPARE(editor.Viewport().DisplayRows(), reference.MemoLineCount() + 0LL);
        const MemoRowPlace top = editor.Viewport().Top();
        const std::vector<int> starts =
            reference.Breaker().RowStarts(reference.Text().Line(top.line));
        for (int row = 0; row < pageRows && top.rowInLine + row < static_cast<int>(starts.size());
             ++row)
            QCOMPARE(editor.Layouts().RowOf(model, top.line, top.rowInLine + row).Start(),
                     starts[static_cast<std::size_t>(top.rowInLine + row)]);
    }

    void announcementsCarryWhatChanged_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("typing") << "ab|\ncd" << QStringList{"type:x"} << qint64{2} << ""
                                << "x";
        QTest::newRow("undo of typing")
            << "ab|\ncd" << QStringList{"type:xy", "Ctrl+Z"} << qint64{2} << "xy"
            << "";
        QTest::newRow("redo of typing")
            << "ab|\ncd" << QStringList{"type:xy", "Ctrl+Z", "Ctrl+Y"} << qint64{2} << ""
            << "xy";
        QTest::newRow("undo of a deleted selection")
            << "a^b\nc|d" << QStringList{"Delete", "Ctrl+Z"} << qint64{1} << ""
            << "b\nc";
    }
    void announcementsCarryWhatChanged() {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(qint64, position);
        QFETCH(QString, removed);
        QFETCH(QString, inserted);
        Editing memo(before);
        memo.editor.SetAnnounce(true);
        memo.Act(keys.mid(0, keys.size() - 1));
        const MemoUpdate update = memo.Press(keys.back());
        QVERIFY(!update.replacedWhole);
        QCOMPARE(update.edits.size(), std::size_t{1});
        QCOMPARE(update.edits[0].position, position);
        QCOMPARE(update.edits[0].removed, removed);
        QCOMPARE(update.edits[0].inserted, inserted);
    }

    // Up and Down go back to the column they left, past a shorter row between.
    // A copy is what was selected when it was made, whatever is edited afterwards, and a
    // paste of it inserts that, undone and redone as one step, at every size: a few lines
    // (copied into the history) and thousands over many chunks (moved there).
    void aCopyIsWhatWasSelected_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("a few lines") << 3;
        QTest::newRow("thousands of lines") << 8000;
    }
    void aCopyIsWhatWasSelected() {
        QFETCH(int, lines);
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QString("line %1\n").arg(i);
        Editing editing("|" + text + "end");
        MemoEditor& editor = editing.editor;
        editor.Run(MemoCommand::SelectAll);
        editor.Run(MemoCommand::Copy);
        const QString copied = text + "end";
        // Typed over in the middle, then everything after the first line deleted.
        editor.SetSelection(text.size() / 2, text.size() / 2);
        editor.Type("typed");
        editor.SetSelection(5, editor.Model().Text().Length());
        editor.Run(MemoCommand::Delete);
        QCOMPARE(editing.clipboard.String(), copied);
        editor.Run(MemoCommand::Paste);
        const QString pasted = "line " + copied;
        QCOMPARE(editor.PlainText(), pasted);
        QCOMPARE(editor.Cursor(), pasted.size());
        editor.Run(MemoCommand::Undo);
        QCOMPARE(editor.PlainText(), QString("line "));
        editor.Run(MemoCommand::Redo);
        QCOMPARE(editor.PlainText(), pasted);
        QCOMPARE(editor.Model().MemoLineCount(), lines + 1);
        QCOMPARE(editing.clipboard.String(), copied);
    }

    // A click right of a row, or left of it, puts the caret where Qt's layout of the whole
    // line puts it: past a row that wraps, before its last character, on the same row, but on
    // the right half of that character after it. A
    // long line is laid out a few rows at a time, and a row that ends such a stretch is not
    // the last of the line.
    void aClickBesideARowLandsAsInTheWholeLine_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("one long word") << QString("abcdefghij").repeated(4000);
        QTest::newRow("words") << QString("lorem ipsum dolor sit amet, ").repeated(1500);
        QTest::newRow("Hangul words") << QString("가나다라 마바사 아자차카타 ").repeated(2500);
        QTest::newRow("surrogate pairs") << QString("a\U0001F600").repeated(8000);
        QTest::newRow("a short word") << QString("abcdefghij").repeated(30);
    }
    void aClickBesideARowLandsAsInTheWholeLine() {
        QFETCH(QString, line);
        Editing editing("|" + line, Wide, 8);
        MemoEditor& editor = editing.editor;
        QTextLayout whole(line);
        editor.Model().Breaker().LayOut(whole);
        for (const int middle : {0, whole.lineCount() / 2, whole.lineCount() - 9}) {
            const QTextLine first = whole.lineAt(std::max(0, middle));
            editor.SetSelection(first.textStart(), first.textStart());
            editor.Viewport().ScrollToPosition(editor.Cursor());
            const std::int64_t top = editor.Viewport().ViewRowOf(editor.Cursor(), 100);
            for (int row = 0; row < 8; ++row) {
                const int inLine = std::max(0, middle) + row - static_cast<int>(top);
                if (inLine < 0 || inLine >= whole.lineCount())
                    continue;
                // Left of the row, on the right half of its last character, and past it.
                const QTextLine qtRow = whole.lineAt(inLine);
                const qreal lastRightHalf =
                    qtRow.cursorToX(qtRow.textStart() + qtRow.textLength()) - 0.5;
                for (const qreal x : {-10.0, lastRightHalf, 1e6}) {
                    const int expected = qtRow.xToCursor(x);
                    QVERIFY2(editor.Viewport().PositionAt(row, x) == expected,
                             qPrintable(QString("row %1 of the line at x %2: %3, Qt %4")
                                            .arg(inLine)
                                            .arg(x)
                                            .arg(editor.Viewport().PositionAt(row, x))
                                            .arg(expected)));
                }
            }
        }
    }

    // Up, Down and a click at the x a position is drawn at land on it, wherever it stands in
    // its row's text: right at the end of the text before spaces that hang past the row's
    // edge, and after a tab in a long line laid out a few rows at a time.
    void aPositionIsFoundWhereItIsDrawn_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qreal>("width");
        QTest::newRow("spaces hanging past a row's edge")
            << "x" + QString(" ").repeated(80) + "y" << Wide;
        QTest::newRow("a short line of tabs") << QString("ab\tcd\t\tef ").repeated(12) << Wide;
        for (const qreal width : {Wide, qreal(400)})
            QTest::newRow(qPrintable(QString("tabs in a long line, %1 wide").arg(width)))
                << QString("mixed 가나다 words\tand \U0001F600 spaces  ").repeated(80) << width;
    }
    void aPositionIsFoundWhereItIsDrawn() {
        QFETCH(QString, line);
        QFETCH(qreal, width);
        Editing editing("|" + line, width);
        MemoModel& model = editing.editor.Model();
        MemoLayouts& layouts = editing.editor.Layouts();
        const int rows = model.RowsOfLine(0);
        for (int rowInLine = 0; rowInLine < rows; ++rowInLine) {
            const MemoLayouts::LaidRow row = layouts.RowOf(model, 0, rowInLine);
            // Up to the end of the row's text; a wrapped row's end is the next one's start.
            int textEnd = row.End();
            while (textEnd > row.Start() && line[textEnd - 1].isSpace())
                --textEnd;
            const int last = rowInLine + 1 < rows ? std::min(textEnd, row.End() - 1) : textEnd;
            for (int at = row.Start(); at <= last; ++at) {
                if (!row.layout->isValidCursorPosition(at - row.offset))
                    continue;
                const qreal x = row.CursorToX(at);
                const std::int64_t found =
                    MemoGeometry::PositionInRow(model, layouts, {0, rowInLine}, x);
                QVERIFY2(found == at || row.CursorToX(static_cast<int>(found)) == x,
                         qPrintable(QString("row %1 at x %2: %3, drawn there %4")
                                        .arg(rowInLine)
                                        .arg(x)
                                        .arg(found)
                                        .arg(at)));
            }
        }
    }

    // Past the text of a row whose spaces hang beyond its edge, a click lands where Qt's
    // editor puts it, at the row's end, also where a mark sits on one of the spaces.
    void aClickPastARowsTextLandsAtItsEnd() {
        const QString line =
            "x" + QString(" ").repeated(30) + "\u0308" + QString(" ").repeated(60) + "y";
        Editing editing("|" + line, Wide);
        QTextLayout whole(line);
        editing.editor.Model().Breaker().LayOut(whole);
        QVERIFY(whole.lineCount() > 1);
        for (const qreal x : {50.0, 100.0, 150.0, 200.0}) {
            const std::int64_t found = MemoGeometry::PositionInRow(
                editing.editor.Model(), editing.editor.Layouts(), {0, 0}, x);
            QCOMPARE(found, std::int64_t{whole.lineAt(0).xToCursor(x)});
        }
    }

    void verticalMovesKeepTheirColumn() {
        Editing memo("mmmmmmmm|mm\nm\nmmmmmmmmmm");
        memo.Act({"Down"});
        QCOMPARE(memo.Marked(), QString("mmmmmmmmmm\nm|\nmmmmmmmmmm"));
        memo.Act({"Down"});
        QCOMPARE(memo.Marked(), QString("mmmmmmmmmm\nm\nmmmmmmmm|mm"));
        memo.Act({"Left", "Up", "Up"});
        QCOMPARE(memo.Marked(), QString("mmmmmmm|mmm\nm\nmmmmmmmmmm"));
    }
};

QTEST_MAIN(MemoEditorTest)
#include "MemoEditor_test.moc"
