// Where Qt's layout shapes a line apart, found a part at a time and again after edits, against
// the same found over the whole line at once (which the row breaker's tests hold against
// Qt's own layout); and the script of the run at a point, against the text before it.
#include "MemoPieceEnds.h"

#include <QTest>
#include <random>
#include <string>

namespace {

std::u16string Repeat(std::u16string_view piece, std::size_t units) {
    std::u16string text;
    while (text.size() < units)
        text += piece;
    text.resize(units);
    return text;
}

// Random pieces of every kind that starts an item or not: letters of three scripts, digits,
// tabs, objects, marks, pairs of surrogates, lone halves.
std::u16string RandomLine(std::mt19937& random, std::size_t units) {
    static const std::u16string_view pieces[] = {
        u"word ",      u"x",      u"12",     u"\t",   u"\uFFFC", u"e\u0301", u"\U0001F600",
        u"\U00020000", u"\xD800", u"\xDC00", u"가나", u"αβ",     u"漢字",
    };
    std::u16string line;
    while (line.size() < units) {
        const std::size_t kind =
            std::uniform_int_distribution<std::size_t>(0, std::size(pieces) + 2)(random);
        // Mostly long runs of one kind, so that pieces end inside them.
        const std::size_t run =
            kind < 3 ? 1 : std::uniform_int_distribution<std::size_t>(1, 3000)(random);
        line += kind < std::size(pieces) ? Repeat(pieces[kind], pieces[kind].size() * run)
                                         : Repeat(u"abcdefghij", run * 5);
    }
    return line;
}

// The script of the last character before `position` with one of its own, a mark left out.
QChar::Script ScriptBefore(std::u16string_view line, std::size_t position) {
    QChar::Script script = QChar::Script_Common;
    for (std::size_t at = 0; at < position;) {
        char32_t code = line[at];
        std::size_t units = 1;
        if (QChar::isHighSurrogate(code) && at + 1 < line.size() &&
            QChar::isLowSurrogate(line[at + 1])) {
            code = QChar::surrogateToUcs4(static_cast<char16_t>(code), line[at + 1]);
            units = 2;
        }
        const QChar::Category category = QChar::category(code);
        const bool mark = category == QChar::Mark_NonSpacing ||
                          category == QChar::Mark_SpacingCombining ||
                          category == QChar::Mark_Enclosing;
        if (!mark && QChar::script(code) > QChar::Script_Common)
            script = QChar::script(code);
        at += units;
    }
    return script;
}

// The script Qt gives the characters of no script of their own that start [from, to) of a
// line, where laid out alone they would take another (Common where none is needed): the
// script before them, or at the line's start the first one after them.
QChar::Script ScriptToGive(std::u16string_view line, std::size_t from, std::size_t to) {
    // The script of the first character with one of its own from `at` on, before `end`.
    auto firstAfter = [&](std::size_t at, std::size_t end) {
        for (; at < end; ++at)
            if (const QChar::Script script = ScriptBefore(line.substr(at), 1);
                script != QChar::Script_Common)
                return std::pair{at, script};
        return std::pair{end, QChar::Script_Common};
    };
    const auto [own, ownScript] = firstAfter(from, to);
    if (own == from)
        return QChar::Script_Common;
    const QChar::Script before = ScriptBefore(line, from);
    if (before != QChar::Script_Common)
        return before == ownScript ? QChar::Script_Common : before;
    return own < to ? QChar::Script_Common : firstAfter(to, line.size()).second;
}

} // namespace

class MemoPieceEndsTest : public QObject {
    Q_OBJECT

private slots:
    // Scanned a part at a time, to random points: the same ends as the whole line at once.
    void foundInPartsAsWhole() {
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            std::mt19937 random(seed);
            const std::u16string line = RandomLine(random, 40000);
            const std::vector<int> whole = MemoPieceEnds::Of(line);
            QVERIFY2(!whole.empty(), "no piece ends in a line of 40000");
            MemoPieceEnds scan;
            while (scan.Scanned() < line.size()) {
                const std::size_t to =
                    scan.Scanned() + std::uniform_int_distribution<std::size_t>(1, 9000)(random);
                scan.ScanTo(line, to);
                // Every end below the point scanned is there, and none past it.
                std::vector<int> below;
                for (const int end : whole)
                    if (static_cast<std::size_t>(end) < scan.Scanned())
                        below.push_back(end);
                QVERIFY2(
                    scan.Ends() == below,
                    qPrintable(QString("seed %1, scanned to %2").arg(seed).arg(scan.Scanned())));
                // And the script of the run at a point passed.
                const std::size_t at =
                    std::uniform_int_distribution<std::size_t>(0, scan.Scanned())(random);
                QVERIFY2(scan.ScriptAt(line, at) == ScriptBefore(line, at),
                         qPrintable(QString("seed %1, the script at %2").arg(seed).arg(at)));
            }
        }
    }

    // A line edited, and the scan taken back to the edit and on: the ends of the edited line.
    void foundAgainAfterAnEdit() {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            std::mt19937 random(seed);
            std::u16string line = RandomLine(random, 30000);
            MemoPieceEnds scan;
            scan.ScanTo(line, std::uniform_int_distribution<std::size_t>(0, line.size())(random));
            for (int edit = 0; edit < 5; ++edit) {
                const std::size_t position =
                    std::uniform_int_distribution<std::size_t>(0, line.size())(random);
                const std::size_t removed = std::min<std::size_t>(
                    line.size() - position,
                    std::uniform_int_distribution<std::size_t>(0, 5000)(random));
                const std::u16string inserted =
                    RandomLine(random, std::uniform_int_distribution<std::size_t>(0, 6000)(random));
                line.replace(position, removed, inserted);
                scan.ChangedFrom(line, position);
                scan.ScanTo(line, line.size());
                QVERIFY2(scan.Ends() == MemoPieceEnds::Of(line),
                         qPrintable(
                             QString("seed %1, edit %2 at %3").arg(seed).arg(edit).arg(position)));
            }
        }
    }

    // What gives a part of a line laid out alone the script its first characters take in the
    // whole line, against the text around it, in random lines and after edits (of the line's
    // first letter, and before it).
    void aScriptGiverForAPart() {
        auto check = [](MemoPieceEnds& scan, std::u16string_view line, std::size_t from,
                        std::size_t to, const QString& where) {
            const char32_t giver = scan.ScriptGiver(line, from, to);
            const QChar::Script expected = ScriptToGive(line, from, to);
            const QChar::Script given =
                giver == 0 ? QChar::Script_Common
                           : ScriptBefore(QString::fromUcs4(&giver, 1).toStdU16String(), 2);
            QVERIFY2(given == expected, qPrintable(QString("%1, [%2, %3): %4, not %5")
                                                       .arg(where)
                                                       .arg(from)
                                                       .arg(to)
                                                       .arg(given)
                                                       .arg(expected)));
        };
        for (std::uint32_t seed = 1; seed <= 30; ++seed) {
            std::mt19937 random(seed);
            std::u16string line = RandomLine(random, 30000);
            MemoPieceEnds scan;
            scan.ScanTo(line, line.size());
            for (int part = 0; part < 30; ++part) {
                const std::size_t from =
                    std::uniform_int_distribution<std::size_t>(0, line.size() - 1)(random);
                const std::size_t to =
                    std::min(line.size(),
                             from + std::uniform_int_distribution<std::size_t>(1, 3000)(random));
                check(scan, line, from, to, QString("seed %1").arg(seed));
            }
        }
        std::u16string line = Repeat(u"12 ", 9000) + u"가";
        MemoPieceEnds scan;
        scan.ScanTo(line, line.size());
        check(scan, line, 1000, 2000, "digits, then Hangul");
        line.back() = u'α';
        scan.ChangedFrom(line, line.size() - 1);
        scan.ScanTo(line, line.size());
        check(scan, line, 1000, 2000, "Greek after them instead");
        line = std::u16string(line, 0, 5) + u"x" + std::u16string(line, 5);
        scan.ChangedFrom(line, 5);
        scan.ScanTo(line, line.size());
        check(scan, line, 1000, 2000, "a letter put before them");
    }

    // An edit that makes a pair of surrogates of a lone half before it and its own first unit:
    // the pair is a character of another script, which starts an item at the half, just
    // before where the scan had passed a point to go back to.
    void anEditThatCompletesAPair() {
        const std::u16string head = Repeat(u"a", 8191) + u"\xD800";
        const std::u16string tail = Repeat(u"b", 9000);
        MemoPieceEnds scan;
        scan.ScanTo(head + tail, head.size() + tail.size());
        const std::u16string edited = head + u"\xDC00" + tail;
        scan.ChangedFrom(edited, head.size());
        scan.ScanTo(edited, edited.size());
        QCOMPARE(scan.Ends(), MemoPieceEnds::Of(edited));
    }
};

QTEST_MAIN(MemoPieceEndsTest)
#include "MemoPieceEnds_test.moc"
