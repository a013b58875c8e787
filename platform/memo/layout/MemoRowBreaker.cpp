#include "MemoRowBreaker.h"

#include "MemoUnits.h"

#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <span>

namespace {
// Room left for the caret and rounding before a line counts as surely fitting.
constexpr qreal WidthReserve = 4;
constexpr qreal UnwrappedWidth = 1e7;
// The length of the pieces Qt's layout cuts a long run of one script into.
constexpr int QtPiece = MemoPieceEnds::Length;
// How many of the units before a stretch are laid out before it, for where Qt may break in it.
constexpr qsizetype BreakContextUnits = 16;
// How much of a long line a scan of it reads at a time.
constexpr std::size_t ScannedUnits = MemoLineStretches::WholeUnits;

} // namespace

void MemoRowBreaker::SetFormat(const QFont& font, qreal rowWidth) {
    font_ = font;
    rowWidth_ = rowWidth;
    option_ = QTextOption();
    option_.setWrapMode(rowWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
    anywhere_ = option_;
    anywhere_.setWrapMode(QTextOption::WrapAnywhere);
    bounds_.SetFont(font);
    lastLong_ = Kept();
    others_.clear();
    words_.SetFormat(font, rowWidth);
    wordsTrusted_ = true;
    wordsChecked_ = false;
    wrapTrusted_ = true;
    wrapChecked_ = false;
}

bool MemoRowBreaker::SurelyFits(MemoLineStretches& line) const {
    const qreal width = rowWidth_ - WidthReserve;
    if (line.IsWhole())
        return bounds_.SurelyWithin(line.Whole(), width);
    // Read in stretches: where even the widest would fit, each must be printable ASCII; else
    // the bounds, each at least a pixel, pass the width within its first units.
    if (static_cast<qreal>(line.size()) * bounds_.WidestAscii() > width)
        return bounds_.SurelyWithin(
            line.Stretch(0, static_cast<std::size_t>(std::max<qreal>(0, width)) + 2), width);
    for (std::size_t at = 0; at < line.size(); at += MemoLineStretches::WholeUnits)
        if (!bounds_.SurelyWithin(line.Stretch(at, MemoLineStretches::WholeUnits), width))
            return false;
    return true;
}

namespace {

// Lays `layout` out by the width of its rows, as Qt breaks them.
void LayOutByWidth(QTextLayout& layout, const QTextOption& option, qreal width) {
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
        row.setLineWidth(width);
    layout.endLayout();
}

// Lays `layout` out in the rows that start at `starts`; false where Qt could not make one
// of them so. The rows are given by their length, with breaking anywhere, which costs Qt
// time in step with the line (given a length while breaking at words, it looks for the end
// of the word each time, as when it breaks by itself). Qt counts a row's columns by glyphs,
// which may be fewer than the characters (a mark on a letter, a pair of surrogates) or more:
// a row is asked again until it has its characters, or none of a few counts gives them.
//
// The layout's last row is all that is left: where it ends the line, it fits, and is laid out
// by its width, as in a whole layout, which measures what trails it (a tab to its stop) the
// same way; in a window of a line's rows it is given by its length as the others. The first
// `undrawn` rows hold what is laid out before the window only to be shaped with it, and may be
// wider than a row.
bool LayOutGiven(QTextLayout& layout, const QTextOption& option, qreal width,
                 std::span<const int> starts, bool endsLine, std::size_t undrawn) {
    QTextOption given = option;
    given.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(given);
    layout.beginLayout();
    const auto length = static_cast<int>(layout.text().size() + layout.preeditAreaText().size());
    bool made = true;
    for (std::size_t row = 0; made && row < starts.size(); ++row) {
        QTextLine line = layout.createLine();
        if (!line.isValid() || line.textStart() != starts[row]) {
            made = false;
            break;
        }
        const bool last = row + 1 == starts.size();
        if (last && endsLine) {
            line.setLineWidth(width);
            break;
        }
        const int wanted = (last ? length : starts[row + 1]) - starts[row];
        auto give = [&](qreal room) {
            int columns = wanted;
            line.setNumColumns(columns, room);
            for (int attempt = 0; attempt < 8 && line.textLength() != wanted; ++attempt) {
                const int missing = wanted - line.textLength();
                columns += attempt == 0 ? missing : (missing > 0 ? 1 : -1);
                line.setNumColumns(std::max(1, columns), room);
            }
            // A tab counts as many columns as average characters would reach its stop: a row
            // of tabs may take many times its characters, found by doubling, then halving.
            if (line.textLength() < wanted) {
                int few = std::max(1, columns);
                int enough = few;
                while (line.textLength() < wanted && enough < (wanted + 1) * 64) {
                    few = enough;
                    enough *= 2;
                    line.setNumColumns(enough, room);
                }
                while (line.textLength() >= wanted && enough - few > 1) {
                    const int middle = few + (enough - few) / 2;
                    line.setNumColumns(middle, room);
                    (line.textLength() >= wanted ? enough : few) = middle;
                }
                line.setNumColumns(enough, room);
            }
            return line.textLength() == wanted;
        };
        made = give(row < undrawn ? UnwrappedWidth : width);
        // The last row of a window of the line's rows lacks the character after it, which the
        // line's layout kerns its last one with: so it may not fit the row, which Qt then
        // ends short. Given more room, as a row left to right is not aligned by it.
        if (!made && last && !layout.text().isRightToLeft())
            made = give(UnwrappedWidth);
    }
    layout.endLayout();
    return made && layout.lineCount() == static_cast<int>(starts.size());
}

} // namespace

void MemoRowBreaker::LayOut(QTextLayout& layout, LineKey key) {
    layout.setFont(font_);
    layout.setCacheEnabled(true);
    const QString preedit = layout.preeditAreaText();
    const qsizetype length = layout.text().size() + preedit.size();
    if (rowWidth_ <= 0) {
        // Unwrapped, a row is as wide as its text.
        LayOutByWidth(layout, option_, UnwrappedWidth);
        return;
    }
    if (length > LongLineUnits) {
        // A long line: its rows found a stretch at a time, on the text as drawn (with the
        // preedit in it), then given to Qt's layout one by one.
        QString drawn = layout.text();
        drawn.insert(layout.preeditAreaPosition(), preedit);
        MemoLineStretches line(UnitsOf(drawn));
        LayOutRows(layout, RowStartsOf(line, preedit.isEmpty() ? key : LineKey{}), true);
        return;
    }
    LayOutByWidth(layout, option_, rowWidth_);
}

void MemoRowBreaker::LayOutRows(QTextLayout& layout, std::span<const int> starts, bool endsLine,
                                std::size_t undrawn) const {
    layout.setFont(font_);
    layout.setCacheEnabled(true);
    if (LayOutGiven(layout, option_, rowWidth_, starts, endsLine, undrawn))
        return;
    // Rows Qt could not be given are broken by Qt itself, at its own cost.
    layout.clearLayout();
    LayOutByWidth(layout, option_, rowWidth_);
}

namespace {

// What a stretch of a line is laid out after, in rows that are dropped (see ContextBefore).
struct StretchContext {
    char32_t giver = 0;      // gives the characters after it their script, if not 0
    QString characters;      // the line's characters just before the stretch
    char32_t giverAlone = 0; // the giver the stretch takes without those characters
};

// The starts of the rows of `text`, the part of a line from `offset` on, as Qt's layout breaks
// it, from its own start on, and where `advances` is given, each row's advance. The line's
// pieces that end inside it are shaped apart, as in a layout of the whole line (a format range
// apiece cuts the layout's items there).
//
// Where `context` is not empty, it is laid out before the text, in rows that are not the
// text's and are dropped (see ContextBefore), so that Qt breaks and shapes the text's first
// rows as in the whole line.
void LayOutStretch(QStringView text, const QFont& font, const QTextOption& option, qreal width,
                   std::vector<int>& starts, qsizetype offset = 0,
                   std::span<const int> pieceEnds = {}, std::vector<qreal>* advances = nullptr,
                   const StretchContext& context = {}) {
    QString given;
    if (context.giver != 0)
        given = MemoRowBreaker::GivenBefore(context.giver);
    const qsizetype givenUnits = given.size();
    given += context.characters;
    if (!given.isEmpty())
        given += text;
    const qsizetype before = given.isEmpty() ? 0 : given.size() - text.size();
    QTextLayout layout(given.isEmpty() ? QString::fromRawData(text.data(), text.size()) : given,
                       font);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> pieces;
    qsizetype from = 0;
    // Shaped with what is laid out before it, as in the whole line, but where a piece of the
    // line ends at its start.
    if (before > 0 && std::binary_search(pieceEnds.begin(), pieceEnds.end(), offset)) {
        pieces.append({0, static_cast<int>(before), QTextCharFormat()});
        from = before;
    }
    for (auto end = std::upper_bound(pieceEnds.begin(), pieceEnds.end(), offset);
         end != pieceEnds.end() && *end < offset + text.size(); ++end) {
        const qsizetype to = *end - offset + before;
        pieces.append({static_cast<int>(from), static_cast<int>(to - from), QTextCharFormat()});
        from = to;
    }
    if (!pieces.isEmpty()) {
        pieces.append({static_cast<int>(from), static_cast<int>(text.size() + before - from),
                       QTextCharFormat()});
        layout.setFormats(pieces);
    }
    layout.beginLayout();
    // The giver's row, then rows of no width, a character or two each, up to the text's start.
    for (qsizetype taken = 0; taken < before;) {
        QTextLine row = layout.createLine();
        row.setLineWidth(0);
        const bool giverRow = row.textStart() == 0 && givenUnits > 0;
        taken = row.textStart() + row.textLength();
        if (row.textLength() == 0 || taken > before || (giverRow && taken != givenUnits)) {
            // The text's start is not a row's after all (spaces that start it hang after what
            // is before them): without the characters before it, then without the giver too.
            layout.endLayout();
            const StretchContext fewer = context.characters.isEmpty()
                                             ? StretchContext{}
                                             : StretchContext{context.giverAlone, {}, 0};
            LayOutStretch(text, font, option, width, starts, offset, pieceEnds, advances, fewer);
            return;
        }
    }
    for (;;) {
        QTextLine row = layout.createLine();
        if (!row.isValid())
            break;
        row.setLineWidth(width);
        starts.push_back(row.textStart() - static_cast<int>(before));
        if (advances)
            advances->push_back(row.horizontalAdvance());
    }
    layout.endLayout();
}

// What is laid out before a stretch of `line` from `at` (to `end`) in rows that are dropped:
// the characters just before it, since where Qt may break between two characters hangs on
// those before them too (no break after the slash of "2/2", one after a slash that starts a
// text), and before those, where characters of no script of their own start them, a character
// of the script they take in the whole line (MemoPieceEnds::ScriptGiver), as Qt shapes them in
// that script's font. Qt cuts a run longer than a piece from the run's start, which the
// characters before would move: a stretch that long has the script's character alone.
StretchContext ContextBefore(MemoLineStretches& line, MemoPieceEnds& pieces, qsizetype at,
                             qsizetype end) {
    StretchContext context;
    context.giverAlone =
        pieces.ScriptGiver(line, static_cast<std::size_t>(at), static_cast<std::size_t>(end));
    const qsizetype units = end - at + BreakContextUnits + 1 < QtPiece ? BreakContextUnits : 0;
    qsizetype from = std::max<qsizetype>(0, at - units);
    if (from > 0 && QChar::isLowSurrogate(line[static_cast<std::size_t>(from)]))
        ++from;
    context.characters =
        QtViewOf(line.Stretch(static_cast<std::size_t>(from), static_cast<std::size_t>(at - from)))
            .toString();
    context.giver = from == at ? context.giverAlone
                               : pieces.ScriptGiver(line, static_cast<std::size_t>(from),
                                                    static_cast<std::size_t>(end));
    return context;
}

// Where the run of characters that join words, from `from`, ends, looked for up to `limit`.
qsizetype WordRunEnd(MemoLineStretches& line, qsizetype from, qsizetype limit) {
    qsizetype at = from;
    while (at < limit && MemoWordAdvances::JoinsWords(line[static_cast<std::size_t>(at)]))
        ++at;
    return at;
}

// Takes the rows a stretch `found` from `at` into `starts`: all of them where it ends the line,
// else all but its last, which the next stretch starts with, and `at` moves there. What
// StretchStarts returns where the breaking stops (in step again, the line ended, or enough
// found), else nothing.
std::optional<bool> TakeRows(std::span<const int> found, bool endsLine, qsizetype& at,
                             const std::function<bool(int)>& inStep,
                             const std::function<bool(const std::vector<int>&)>& enough,
                             std::vector<int>& starts) {
    for (std::size_t row = 0; row + (endsLine ? 0 : 1) < found.size(); ++row) {
        const auto start = static_cast<int>(at + found[row]);
        starts.push_back(start);
        if (row > 0 && inStep(start))
            return true;
    }
    if (endsLine)
        return true;
    if (enough(starts))
        return false;
    at += found.back();
    return std::nullopt;
}

} // namespace

std::vector<int> MemoRowBreaker::RowStarts(MemoLineStretches& line) {
    std::vector<int> starts;
    wordsChecked_ = false;
    wrapChecked_ = false;
    MemoPieceEnds pieces;
    StretchStarts(
        line, pieces, 0, [](int) { return false; }, [](const std::vector<int>&) { return false; },
        starts);
    AddPieceEnds(line, starts);
    return starts;
}

std::vector<int> MemoRowBreaker::StartsFrom(MemoLineStretches& line, int from, Wanted wanted,
                                            bool& complete) {
    std::vector<int> starts;
    MemoPieceEnds pieces;
    pieces.StartAt(static_cast<std::size_t>(from));
    complete = StretchStarts(
        line, pieces, from, [](int) { return false; },
        [&](const std::vector<int>& found) { return wanted.MetBy(found); }, starts);
    return starts;
}

bool MemoRowBreaker::StretchStarts(MemoLineStretches& line, MemoPieceEnds& pieces, int from,
                                   const std::function<bool(int)>& inStep,
                                   const std::function<bool(const std::vector<int>&)>& enough,
                                   std::vector<int>& starts) {
    if (rowWidth_ <= 0 || line.size() <= static_cast<std::size_t>(LongLineUnits)) {
        WholeLineStarts(line, starts);
        return true;
    }
    Stretches stretches;
    qsizetype at = from;
    for (;;) {
        if (const std::vector<int> word = LongWordRows(line, pieces, at, stretches);
            !word.empty()) {
            if (const std::optional<bool> done = TakeRows(word, false, at, inStep, enough, starts))
                return *done;
            continue;
        }
        bool endsLine = false;
        if (const std::vector<int> wrapped = WrappedRows(line, pieces, at, stretches, endsLine);
            wrapped.size() > 1 || (endsLine && !wrapped.empty())) {
            if (const std::optional<bool> done =
                    TakeRows(wrapped, endsLine, at, inStep, enough, starts))
                return *done;
            stretches.words = std::min<qsizetype>(stretches.words * 2, AnywhereUnits);
            continue;
        }
        const std::vector<int> qtRows = QtStretchRows(line, pieces, at, stretches, endsLine);
        if (qtRows.empty() && !endsLine)
            continue;
        if (const std::optional<bool> done = TakeRows(qtRows, endsLine, at, inStep, enough, starts))
            return *done;
        stretches.qt = LongLineUnits;
    }
}

void MemoRowBreaker::WholeLineStarts(MemoLineStretches& line, std::vector<int>& starts) const {
    if (rowWidth_ <= 0)
        starts.push_back(0);
    else
        LayOutStretch(QtViewOf(line.Stretch(0, line.size())), font_, option_, rowWidth_, starts);
    if (starts.empty())
        starts.push_back(0);
}

std::vector<int> MemoRowBreaker::LongWordRows(MemoLineStretches& line, MemoPieceEnds& pieces,
                                              qsizetype at, Stretches& stretches) {
    // Inside a long word, Qt's layout breaks each row anywhere: it first takes the word
    // whole and, finding it wider than the row, lays the row out again breaking anywhere.
    // Such rows are laid out so at once, in a longer stretch, in time in step with it
    // (broken at words, Qt looks for the word's end anew for every row).
    const auto size = static_cast<qsizetype>(line.size());
    const qsizetype runEnd = WordRunEnd(line, at, std::min(size, at + AnywhereUnits));
    if (runEnd - at <= LongLineUnits)
        return {};
    // The first stretch of a word is short and those after it longer: rows broken again
    // after an edit mostly fall back into step at once. Its own copy, as the line is read on.
    const std::u16string wordUnits =
        line.Copy(static_cast<std::size_t>(at),
                  static_cast<std::size_t>(std::min(runEnd, at + stretches.word) - at));
    const QStringView word = QtViewOf(wordUnits);
    stretches.word = std::min<qsizetype>(stretches.word * 2, AnywhereUnits);
    pieces.ScanTo(line, static_cast<std::size_t>(at + word.size()));
    // Its letters' advances were measured in a run of Latin or of Hangul: is it shaped in one?
    const QChar::Script script = RunScript(line, pieces, at);
    const bool inHangul = script == QChar::Script_Hangul;
    const bool advanced = (script == QChar::Script_Latin || inHangul) && Trusts(word, inHangul);
    std::vector<int> rows;
    std::vector<qreal> advances;
    AnywhereRows(word, at, pieces.Ends(),
                 pieces.ScriptGiver(line, static_cast<std::size_t>(at),
                                    static_cast<std::size_t>(at + word.size())),
                 advanced, inHangul, rows, advances);
    // A row is one Qt breaks so where the word it starts is wider than the row: where the
    // word runs on past the row after it, and the two rows are wider together. The stretch
    // ends with the run: its last rows, which the cut may change, are left.
    std::size_t taken = 0;
    while (taken + 3 < rows.size() && advances[taken] + advances[taken + 1] > rowWidth_ + 1)
        ++taken;
    // Those rows, and the next one's start to go on from.
    rows.resize(taken > 0 ? taken + 1 : 0);
    return rows;
}

std::vector<int> MemoRowBreaker::QtStretchRows(MemoLineStretches& line, MemoPieceEnds& pieces,
                                               qsizetype at, Stretches& stretches,
                                               bool& endsLine) const {
    const auto size = static_cast<qsizetype>(line.size());
    const qsizetype end = std::min(size, at + stretches.qt);
    std::vector<int> rows;
    pieces.ScanTo(line, static_cast<std::size_t>(end));
    const StretchContext context = ContextBefore(line, pieces, at, end);
    LayOutStretch(
        QtViewOf(line.Stretch(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at))),
        font_, option_, rowWidth_, rows, at, pieces.Ends(), nullptr, context);
    endsLine = end == size;
    // One row may run past the stretch (spaces hang past a row's edge): a wider stretch.
    if (!endsLine && rows.size() <= 1) {
        stretches.qt *= 2;
        rows.clear();
    }
    return rows;
}

std::vector<int> MemoRowBreaker::WrappedRows(MemoLineStretches& line, MemoPieceEnds& pieces,
                                             qsizetype at, Stretches& stretches, bool& endsLine) {
    std::vector<int> starts;
    endsLine = false;
    if (!wrapTrusted_ || at < stretches.unwrappedTo)
        return starts;
    const auto size = static_cast<qsizetype>(line.size());
    // Measured in a run of Latin or of Hangul only; a stretch of no script of its own (digits
    // and spaces with no letter before or in it) Qt shapes as the Latin letters' pairs were.
    const QChar::Script script = RunScript(line, pieces, at);
    if (script != QChar::Script_Latin && script != QChar::Script_Hangul &&
        script != QChar::Script_Common) {
        stretches.unwrappedTo = at + 1;
        return starts;
    }
    const bool inHangul = script == QChar::Script_Hangul;
    qsizetype end =
        at + words_.KnownWords(QtViewOf(line.Stretch(static_cast<std::size_t>(at),
                                                     static_cast<std::size_t>(std::min<qsizetype>(
                                                         size - at, stretches.words)))),
                               inHangul);
    endsLine = end == size;
    if (!endsLine) {
        // Up to the start of its last word: a word cut by the end, or going on in characters
        // of other kinds, may not fit where its part does.
        const qsizetype known = end;
        while (end > at && !(line[static_cast<std::size_t>(end - 1)] == u' ' &&
                             line[static_cast<std::size_t>(end)] != u' '))
            --end;
        if (end == at) {
            // Nothing to break here: Qt lays out what it could not, on from this point.
            stretches.unwrappedTo = known + 1;
            return starts;
        }
    }
    pieces.ScanTo(line, static_cast<std::size_t>(end));
    // Its own copy, as the line is read on.
    const std::u16string wordsUnits =
        line.Copy(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at));
    const QStringView words = QtViewOf(wordsUnits);
    const bool sure = words_.Wrap(words, at, pieces.Ends(), inHangul, starts);
    if (!sure)
        endsLine = false;
    if (wrapChecked_ || !advancesChecked_)
        return starts;
    // The first words a line breaks so are laid out by Qt too: where the two differ, Qt lays
    // out the words of every line.
    wrapChecked_ = true;
    std::vector<int> laid;
    LayOutStretch(words, font_, option_, rowWidth_, laid, at, pieces.Ends(), nullptr,
                  ContextBefore(line, pieces, at, end));
    const bool same = sure ? laid == starts
                           : laid.size() >= starts.size() &&
                                 std::equal(starts.begin(), starts.end(), laid.begin());
    if (!same) {
        wrapTrusted_ = false;
        starts.clear();
        endsLine = false;
    }
    return starts;
}

QString MemoRowBreaker::GivenBefore(char32_t giver) {
    return QString::fromUcs4(&giver, 1) + QChar(QChar::LineSeparator);
}

char32_t MemoRowBreaker::ScriptGiver(MemoLineStretches& line, LineKey key, std::size_t from,
                                     std::size_t to) {
    if (lastLong_.broken.empty() || key.version == 0 ||
        KeptLine() != VersionedLine{key.line, line.size(), key.version} || from >= to)
        return 0;
    lastLong_.pieces.ScanTo(line, to);
    return lastLong_.pieces.ScriptGiver(line, from, to);
}

bool MemoRowBreaker::Trusts(QStringView word, bool inHangul) {
    return wordsTrusted_ && words_.Knows(word, inHangul);
}

QChar::Script MemoRowBreaker::RunScript(MemoLineStretches& line, MemoPieceEnds& pieces,
                                        qsizetype at) {
    const auto size = static_cast<qsizetype>(line.size());
    // Qt's runs give a character of no script of its own (a digit, a space) the script of the
    // last one before it that has one, or at the line's start of the first one after it.
    pieces.ScanTo(line, static_cast<std::size_t>(at + 1));
    const QChar::Script script = pieces.ScriptAt(line, static_cast<std::size_t>(at));
    if (script != QChar::Script_Common)
        return script;
    const qsizetype limit = std::min(size, at + AnywhereUnits);
    qsizetype first = at;
    while (first < limit &&
           QChar(line[static_cast<std::size_t>(first)]).script() <= QChar::Script_Common)
        ++first;
    if (first < limit)
        return QChar(line[static_cast<std::size_t>(first)]).script();
    if (limit == size)
        return QChar::Script_Common;
    // None so near, and none before: the line's first one, however far on (looked for once a
    // line), gives them its script.
    const char32_t giver =
        pieces.ScriptGiver(line, static_cast<std::size_t>(at), static_cast<std::size_t>(limit));
    return giver == 0 ? QChar::Script_Common : QChar::script(giver);
}

void MemoRowBreaker::AnywhereRows(QStringView word, qsizetype offset,
                                  std::span<const int> pieceEnds, char32_t giver, bool advanced,
                                  bool inHangul, std::vector<int>& starts,
                                  std::vector<qreal>& advances) {
    if (!advanced) {
        LayOutStretch(word, font_, anywhere_, rowWidth_, starts, offset, pieceEnds, &advances,
                      StretchContext{giver, {}, 0});
        return;
    }
    words_.Break(word, offset, pieceEnds, inHangul, starts, advances);
    if (wordsChecked_ || !advancesChecked_)
        return;
    // The first word a line breaks so is laid out by Qt too: where the two differ, in a font
    // that shapes letters otherwise than beside each other, Qt lays out every word.
    wordsChecked_ = true;
    std::vector<int> laid;
    std::vector<qreal> laidAdvances;
    LayOutStretch(word, font_, anywhere_, rowWidth_, laid, offset, pieceEnds, &laidAdvances,
                  StretchContext{giver, {}, 0});
    if (laid != starts || laidAdvances != advances) {
        wordsTrusted_ = false;
        starts = std::move(laid);
        advances = std::move(laidAdvances);
    }
}

std::size_t MemoRowBreaker::WideSpaces() const {
    // Only a run of spaces wider than a row can end a row so: most lines have none.
    return static_cast<std::size_t>(rowWidth_ / std::max<qreal>(bounds_.SpaceAdvance(), 0.01)) + 1;
}

bool MemoRowBreaker::HasWideSpaces(MemoLineStretches& line, std::size_t from,
                                   std::size_t to) const {
    if (line.size() <= static_cast<std::size_t>(QtPiece))
        return false;
    const std::size_t wide = WideSpaces();
    // The runs that touch [from, to).
    from = from > wide ? from - wide : 0;
    to = to >= line.size() ? line.size() : std::min(line.size(), to + wide);
    if (to - from < wide)
        return false;
    // Read a stretch at a time, the run carried from one to the next.
    std::size_t run = 0;
    for (std::size_t at = from; at < to;) {
        const std::u16string_view stretch = line.Stretch(at, std::min(to - at, ScannedUnits));
        for (const char16_t unit : stretch) {
            run = unit == u' ' ? run + 1 : 0;
            if (run >= wide)
                return true;
        }
        at += stretch.size();
    }
    return false;
}

void MemoRowBreaker::AddPieceEnds(MemoLineStretches& line, std::vector<int>& starts) const {
    // The spaces that hang past a row's edge end with their piece: where they are wider than
    // the row by then, the next row starts at the piece's end. A stretch of the line has its
    // pieces elsewhere, so those starts are put back here.
    if (!HasWideSpaces(line))
        return;
    std::vector<int> pieceEnds = MemoPieceEnds::Of(line);
    std::erase_if(pieceEnds,
                  [&](int piece) { return line[static_cast<std::size_t>(piece - 1)] != u' '; });
    std::vector<int> added;
    auto row = starts.begin();
    for (const int piece : pieceEnds) {
        while (row + 1 != starts.end() && *(row + 1) <= piece)
            ++row;
        if (*row == piece)
            continue;
        int spaces = piece;
        while (spaces > *row && line[static_cast<std::size_t>(spaces - 1)] == u' ')
            --spaces;
        if ((piece - spaces) * bounds_.SpaceAdvance() > rowWidth_)
            added.push_back(piece);
    }
    if (added.empty())
        return;
    starts.insert(starts.end(), added.begin(), added.end());
    std::sort(starts.begin(), starts.end());
}

namespace {

constexpr std::size_t HashedBlock = 4096;

// A hash of a block in four lanes of eight bytes, multiplied and mixed, which the processor
// works on side by side, twice as fast as the standard library's one lane: a whole line is
// hashed when a long line is first seen, or changed with no edit told. It only tells an
// edited block from an unchanged one.
std::size_t HashOf(std::u16string_view block) {
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::size_t size = block.size() * sizeof(char16_t);
    auto mix = [](std::uint64_t lane, const unsigned char* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        lane = (lane ^ word) * Multiplier;
        return lane ^ (lane >> 29);
    };
    std::uint64_t a = 1, b = 2, c = 3, d = 4;
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        a = mix(a, bytes + at);
        b = mix(b, bytes + at + 8);
        c = mix(c, bytes + at + 16);
        d = mix(d, bytes + at + 24);
    }
    std::uint64_t hash = size;
    for (; at < size; ++at)
        hash = (hash ^ bytes[at]) * Multiplier;
    for (const std::uint64_t lane : {a, b, c, d})
        hash = (hash ^ lane) * Multiplier;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// Whether the character whose unit is at `at` (either of a pair) has a script of its own,
// which it gives the characters of none after it: not a mark, a digit, a space.
QChar::Script OwnScript(MemoLineStretches& line, std::size_t at) {
    char32_t code = line[at];
    if (QChar::isHighSurrogate(code) && at + 1 < line.size() && QChar::isLowSurrogate(line[at + 1]))
        code = QChar::surrogateToUcs4(line[at], line[at + 1]);
    else if (QChar::isLowSurrogate(code) && at > 0 && QChar::isHighSurrogate(line[at - 1]))
        code = QChar::surrogateToUcs4(line[at - 1], line[at]);
    const QChar::Script script = QChar::script(code);
    return script > QChar::Script_Common ? script : QChar::Script_Common;
}

// The script of the last character before `at` of a script of its own: Common where none is.
QChar::Script ScriptBefore(MemoLineStretches& line, std::size_t at) {
    for (; at > 0; --at)
        if (const QChar::Script script = OwnScript(line, at - 1); script != QChar::Script_Common)
            return script;
    return QChar::Script_Common;
}

// The first character from `at` on of a script of its own, or the line's end.
std::size_t FirstOfOwnScript(MemoLineStretches& line, std::size_t at) {
    while (at < line.size() && OwnScript(line, at) == QChar::Script_Common)
        ++at;
    return at;
}

// Whether the characters of no script of their own next to a change of a line, which now
// holds `head` units as they were and from `tail` on the rest as they were, take the script
// they took: before it (`head`) and after it (`tail`).
struct ScriptsKept {
    bool head = false;
    bool tail = false;
};

ScriptsKept ScriptsKeptBy(MemoLineStretches& line, std::size_t head, std::int64_t tail,
                          std::int64_t delta) {
    // A character of no script of its own takes the script of the last one before it that
    // has one, or where none has, of the first one after it: next to the change, such
    // characters may take another script now, and be drawn in another font. After it, up to
    // its first character of a script of its own, where nothing was removed and the script
    // before them stays the one before the change; before it, where no character before it
    // has one, only where nothing was removed and nothing of a script of its own put in.
    const auto oldTail = static_cast<std::size_t>(tail - delta);
    const std::size_t removed = oldTail - std::min(head, oldTail);
    const QChar::Script scriptBefore = ScriptBefore(line, head);
    const QChar::Script scriptAfter = ScriptBefore(line, static_cast<std::size_t>(tail));
    ScriptsKept kept;
    kept.head = scriptBefore != QChar::Script_Common ||
                (removed == 0 && scriptAfter == QChar::Script_Common);
    kept.tail = removed == 0 && scriptAfter == scriptBefore;
    return kept;
}

std::size_t BlocksOf(MemoLineStretches& line) {
    return (line.size() + HashedBlock - 1) / HashedBlock;
}

// The hash of a line's block of HashedBlock characters, the `index`th counted from its start,
// or from its end.
std::size_t BlockHash(MemoLineStretches& line, std::size_t index, bool fromEnd) {
    const std::size_t done = index * HashedBlock;
    const std::size_t length = std::min(HashedBlock, line.size() - done);
    return HashOf(line.Stretch(fromEnd ? line.size() - done - length : done, length));
}

// Hashes of a line's blocks, counted from its start, and from its end: where an edit changed
// a long line is found by them, without a copy of the old text.
std::vector<std::size_t> BlockHashes(MemoLineStretches& line, bool fromEnd) {
    std::vector<std::size_t> hashes;
    hashes.reserve(BlocksOf(line));
    for (std::size_t block = 0; block < BlocksOf(line); ++block)
        hashes.push_back(BlockHash(line, block, fromEnd));
    return hashes;
}

} // namespace

const std::vector<int>& MemoRowBreaker::RowStartsOf(MemoLineStretches& line, LineKey key) {
    bool complete = false;
    return RowStartsOf(line, {INT32_MAX, -1}, complete, key);
}

const std::vector<int>& MemoRowBreaker::RowStartsOf(MemoLineStretches& line, Wanted wanted,
                                                    bool& complete, LineKey key) {
    const std::uint64_t version = key.version;
    const VersionedLine asked{key.line, line.size(), version};
    if (version != 0 && KeptLine() != asked) {
        const auto other = std::find_if(others_.begin(), others_.end(),
                                        [&](const Kept& kept) { return kept.known == asked; });
        if (other != others_.end()) {
            std::swap(lastLong_, *other);
            // The one it took the place of is now the most recent of the others.
            std::rotate(other, other + 1, others_.end());
        }
    }
    const bool known = version != 0 && KeptLine() == asked && !lastLong_.broken.empty();
    // The line a composed one was made of, asked for again: the composing taken back.
    if (!known && version != 0 && edit_.after != asked && KeptComposed() &&
        lastLong_.composedOf.before == asked)
        edit_ = Undone(lastLong_.composedOf);
    // Else the kept line as an edit told of it left it, or known by its length and the
    // hashes of its blocks: another line of the same length and hashes would have to be made
    // on purpose.
    const bool told = !known && version != 0 && edit_.after == asked &&
                      edit_.before == KeptLine() && !lastLong_.broken.empty();
    // A line of a text that a version names is hashed only if asked (HashFurther), as its
    // owner tells every change: first seen, there is nothing to compare it with yet, and
    // opening a file of one line would hash all of it twice before it is drawn; nor where the
    // kept line has no hashes to compare it with, or is another line.
    const bool firstSight = lastLong_.broken.empty();
    const bool hashedLater =
        version != 0 &&
        (firstSight ||
         (!known && !told && (lastLong_.heads.empty() || lastLong_.known.line != key.line)));
    std::vector<std::size_t> heads;
    if (!known && !told && !hashedLater)
        heads = BlockHashes(line, false);
    if (!known && (told || firstSight || hashedLater || lastLong_.known.size != line.size() ||
                   lastLong_.heads != heads)) {
        KeepLine(line, told, hashedLater, std::move(heads));
        if (composing_.after == asked)
            lastLong_.composedOf = composing_;
    }
    edit_ = {};
    composing_ = {};
    lastLong_.known = asked;
    BreakFurther(line, wanted);
    complete = lastLong_.complete;
    return lastLong_.wideSpaces ? lastLong_.starts : lastLong_.broken;
}

void MemoRowBreaker::KeepLine(MemoLineStretches& line, bool told, bool hashedLater,
                              std::vector<std::size_t> heads) {
    Kept kept;
    kept.known.size = line.size();
    // An edit told of leaves the hashes on both sides of it: the rest are still to come.
    kept.hashesPending = hashedLater || (told && lastLong_.hashesPending);
    if (!told && !hashedLater)
        kept.tails = BlockHashes(line, true);
    // Where the kept line had no wide run of spaces, an edit told of can make one only
    // around itself.
    kept.wideSpaces = told && !lastLong_.wideSpaces
                          ? HasWideSpaces(line, edit_.offset, edit_.offset + edit_.inserted)
                          : HasWideSpaces(line);
    if (!lastLong_.broken.empty() && line.size() > static_cast<std::size_t>(LongLineUnits))
        CarryRows(line, UnchangedOf(line, told, heads, kept.tails), kept);
    kept.heads = std::move(heads);
    // A line of a model's text, not composed, that another takes the place of is kept aside.
    const std::uint64_t version = lastLong_.known.version;
    if (!told && version != 0 && (version & ComposedVersions) == 0 && !lastLong_.broken.empty()) {
        if (others_.size() >= KeptOthers)
            others_.erase(others_.begin());
        others_.push_back(std::move(lastLong_));
    }
    lastLong_ = std::move(kept);
    // The check of the advances against Qt samples how the font shapes a line's letters;
    // a line edited as told is still the line checked, and checking it again would lay
    // out a stretch of it with Qt on every keystroke.
    if (!told) {
        wordsChecked_ = false;
        wrapChecked_ = false;
    }
}

MemoRowBreaker::Unchanged MemoRowBreaker::UnchangedOf(MemoLineStretches& line, bool told,
                                                      std::vector<std::size_t>& heads,
                                                      std::vector<std::size_t>& tails) const {
    if (told) {
        const std::size_t sameTail = (line.size() - edit_.offset - edit_.inserted) / HashedBlock;
        // The blocks the edit left where they were keep their hashes.
        heads.assign(lastLong_.heads.begin(),
                     lastLong_.heads.begin() +
                         static_cast<std::ptrdiff_t>(
                             std::min(lastLong_.heads.size(), edit_.offset / HashedBlock)));
        tails.assign(lastLong_.tails.begin(),
                     lastLong_.tails.begin() +
                         static_cast<std::ptrdiff_t>(std::min(lastLong_.tails.size(), sameTail)));
        return {edit_.offset, static_cast<std::int64_t>(edit_.offset + edit_.inserted)};
    }
    std::size_t same = 0;
    while (same < heads.size() && same < lastLong_.heads.size() &&
           heads[same] == lastLong_.heads[same] &&
           (same + 1) * HashedBlock <= std::min(line.size(), lastLong_.known.size))
        ++same;
    std::size_t sameTail = 0;
    while (sameTail < tails.size() && sameTail < lastLong_.tails.size() &&
           tails[sameTail] == lastLong_.tails[sameTail])
        ++sameTail;
    return {same * HashedBlock, static_cast<std::int64_t>(line.size()) -
                                    static_cast<std::int64_t>(sameTail * HashedBlock)};
}

void MemoRowBreaker::CarryRows(MemoLineStretches& line, Unchanged unchanged, Kept& kept) {
    const auto delta =
        static_cast<std::int64_t>(line.size()) - static_cast<std::int64_t>(lastLong_.known.size);
    const ScriptsKept scripts = ScriptsKeptBy(line, unchanged.head, unchanged.tail, delta);
    // Kept up to the row before the one the change starts in (a row's end depends on the
    // character after it); the old starts in the text the change left after it, moved, are
    // where the rows may fall back into step.
    // The old starts move over rather than being copied: a long line has a row every hundred
    // characters or so, and this runs on every keystroke in it.
    std::vector<int>& old = lastLong_.broken;
    auto moveInto = [&](const std::vector<int>& starts, std::vector<int>& moved) {
        const auto from = std::lower_bound(starts.begin(), starts.end(), unchanged.tail - delta);
        moved.resize(static_cast<std::size_t>(starts.end() - from));
        std::transform(from, starts.end(), moved.begin(),
                       [&](int start) { return static_cast<int>(start + delta); });
    };
    // Those after the change of the rows found, or where none was found that far, the old
    // ones to rejoin; never the two, which may have rows between them unknown. With them the
    // piece ends they were found with.
    moveInto(old, kept.rejoin);
    // What RowsEdited tells of the edit: the row it starts in, among the rows it had.
    kept.rejoinRow = old.size() - kept.rejoin.size();
    const auto editRow = std::upper_bound(old.begin(), old.end(), static_cast<int>(unchanged.head));
    kept.edited.known = true;
    kept.edited.editRow = static_cast<int>(std::max<std::ptrdiff_t>(0, editRow - old.begin() - 1));
    kept.edited.oldRows =
        lastLong_.complete && !lastLong_.wideSpaces ? static_cast<int>(old.size()) : -1;
    kept.edited.end = static_cast<int>(unchanged.tail);
    kept.edited.rowsMatch = !kept.rejoin.empty() && !lastLong_.wideSpaces && !kept.wideSpaces;
    std::size_t endsTo = lastLong_.pieces.Scanned();
    if (lastLong_.complete) {
        kept.rejoinComplete = true;
        moveInto(lastLong_.pieces.Ends(), kept.rejoinEnds);
    } else if (kept.rejoin.empty()) {
        moveInto(lastLong_.rejoin, kept.rejoin);
        kept.rejoinComplete = lastLong_.rejoinComplete;
        moveInto(lastLong_.rejoinEnds, kept.rejoinEnds);
        endsTo = lastLong_.rejoinEndsTo;
    } else {
        moveInto(lastLong_.pieces.Ends(), kept.rejoinEnds);
    }
    kept.rejoinEndsTo = static_cast<std::size_t>(
        std::max<std::int64_t>(0, static_cast<std::int64_t>(endsTo) + delta));
    if (!scripts.tail) {
        const auto own =
            static_cast<int>(FirstOfOwnScript(line, static_cast<std::size_t>(unchanged.tail)));
        const auto from = std::lower_bound(kept.rejoin.begin(), kept.rejoin.end(), own);
        kept.rejoinRow += static_cast<std::size_t>(from - kept.rejoin.begin());
        kept.rejoin.erase(kept.rejoin.begin(), from);
        if (kept.rejoin.empty())
            kept.rejoinComplete = false;
    }
    const auto unchangedHead = static_cast<int>(unchanged.head);
    auto resume =
        scripts.head ? std::upper_bound(old.begin(), old.end(), unchangedHead) : old.begin();
    resume = resume - old.begin() >= 2 ? resume - 2 : old.begin();
    old.erase(resume, old.end());
    kept.broken = std::move(old);
    kept.pieces = std::move(lastLong_.pieces);
    kept.pieces.ChangedFrom(line, static_cast<std::size_t>(unchangedHead));
}

bool MemoRowBreaker::HashFurther(MemoLineStretches& line, LineKey key, std::size_t units) {
    Kept& kept = lastLong_;
    if (!HashesPending() || key.version == 0 ||
        kept.known != VersionedLine{key.line, line.size(), key.version})
        return false;
    const std::size_t blocks = BlocksOf(line);
    for (std::size_t left = std::max<std::size_t>(1, units / HashedBlock); left > 0; --left) {
        if (kept.heads.size() < blocks)
            kept.heads.push_back(BlockHash(line, kept.heads.size(), false));
        else if (kept.tails.size() < blocks)
            kept.tails.push_back(BlockHash(line, kept.tails.size(), true));
        else
            break;
    }
    kept.hashesPending = kept.heads.size() < blocks || kept.tails.size() < blocks;
    return kept.hashesPending;
}

void MemoRowBreaker::BreakFurther(MemoLineStretches& line, Wanted wanted) {
    Kept& kept = lastLong_;
    const bool wasComplete = kept.complete;
    // A line with wide runs of spaces is broken whole, as the ends of its pieces need.
    auto done = [&] { return kept.complete || (!kept.wideSpaces && wanted.MetBy(kept.broken)); };
    while (!done()) {
        // From the last start known, which the stretches give again as their first.
        int from = 0;
        if (!kept.broken.empty()) {
            from = kept.broken.back();
            kept.broken.pop_back();
        }
        int joinedAt = -1;
        const bool ended = StretchStarts(
            line, kept.pieces, from,
            [&](int start) {
                if (!std::binary_search(kept.rejoin.begin(), kept.rejoin.end(), start))
                    return false;
                joinedAt = start;
                return true;
            },
            [&](const std::vector<int>& starts) {
                return !kept.wideSpaces && wanted.MetBy(starts);
            },
            kept.broken);
        if (joinedAt >= 0) {
            // In step again: the old rows from there on, as far as they were known, but for
            // the rows around the first piece end apart, broken again from the row before it.
            const std::size_t apart = FirstEndApart(line, static_cast<std::size_t>(joinedAt));
            const auto first = std::upper_bound(kept.rejoin.begin(), kept.rejoin.end(), joinedAt);
            // The same row as before the edit, where the old row that starts there had as many
            // rows before it.
            const std::size_t row = kept.broken.size() - 1;
            if (kept.edited.known && kept.edited.rowsMatch && kept.edited.inStepAt < 0 &&
                kept.rejoinRow + static_cast<std::size_t>(first - kept.rejoin.begin()) - 1 == row)
                kept.edited.inStepAt = static_cast<int>(row);
            const auto last = apart >= line.size() ? kept.rejoin.end()
                                                   : std::lower_bound(first, kept.rejoin.end(),
                                                                      static_cast<int>(apart) - 1);
            kept.broken.insert(kept.broken.end(), first, last);
            if (last == kept.rejoin.end()) {
                kept.complete = kept.rejoinComplete;
                kept.rejoin = {};
                kept.rejoinEnds = {};
                kept.rejoinComplete = false;
            } else {
                kept.rejoinRow += static_cast<std::size_t>(last - kept.rejoin.begin());
                kept.rejoin.erase(kept.rejoin.begin(), last);
            }
        } else if (ended) {
            kept.complete = true;
        }
    }
    if (kept.complete && !wasComplete) {
        kept.rejoin = {};
        kept.rejoinEnds = {};
        if (kept.wideSpaces) {
            kept.starts = kept.broken;
            AddPieceEnds(line, kept.starts);
        }
    }
}

std::size_t MemoRowBreaker::FirstEndApart(MemoLineStretches& line, std::size_t from) {
    Kept& kept = lastLong_;
    const std::size_t known = std::min(line.size(), kept.rejoinEndsTo);
    auto old =
        std::lower_bound(kept.rejoinEnds.begin(), kept.rejoinEnds.end(), static_cast<int>(from));
    for (std::size_t at = from; at < known;) {
        const std::size_t to = std::min(known, at + MemoPieceEnds::Length);
        kept.pieces.ScanTo(line, to);
        const std::vector<int>& ends = kept.pieces.Ends();
        auto own = std::lower_bound(ends.begin(), ends.end(), static_cast<int>(at));
        for (;;) {
            const bool ownIn = own != ends.end() && *own < static_cast<int>(to);
            const bool oldIn = old != kept.rejoinEnds.end() && *old < static_cast<int>(to);
            if (!ownIn && !oldIn)
                break;
            if (ownIn && oldIn && *own == *old) {
                ++own;
                ++old;
                continue;
            }
            const int end = !oldIn || (ownIn && *own < *old) ? *own++ : *old++;
            if (EndMatters(line, static_cast<std::size_t>(end)))
                return static_cast<std::size_t>(end);
        }
        at = to;
    }
    return known < line.size() ? known : SIZE_MAX;
}

bool MemoRowBreaker::EndMatters(MemoLineStretches& line, std::size_t end) const {
    // Among words of printable ASCII that each fit a row, the rows end at spaces, wherever
    // the pieces end; a run of spaces wider than a row, or a word Qt breaks anywhere, ends
    // its rows where the pieces' glyphs make them.
    if (lastLong_.wideSpaces || bounds_.WidestAscii() <= 0)
        return true;
    const auto fitting = static_cast<std::size_t>(std::max<qreal>(0, rowWidth_ - WidthReserve) /
                                                  bounds_.WidestAscii());
    const std::size_t from = end > fitting + 1 ? end - fitting - 1 : 0;
    const std::size_t to = std::min(line.size(), end + fitting + 1);
    std::size_t word = 0;
    for (std::size_t at = from; at < to; ++at) {
        const char16_t unit = line[at];
        if (unit < 0x20 || unit >= 0x7F)
            return true;
        word = unit == u' ' ? 0 : word + 1;
        if (word > fitting)
            return true;
    }
    // The two characters on either side of the end are shaped apart: where the font kerns
    // them, or joins them, the row that holds them may end elsewhere.
    if (end == 0 || end >= line.size())
        return false;
    const QChar pair[] = {QChar(line[end - 1]), QChar(line[end])};
    const QFontMetricsF metrics(font_);
    return metrics.horizontalAdvance(QString(pair, 2)) !=
           metrics.horizontalAdvance(pair[0]) + metrics.horizontalAdvance(pair[1]);
}

bool MemoRowBreaker::SurelyHasRows(MemoLineStretches& line, std::int64_t limit) {
    // Every row holds glyphs no wider together than the row, besides the spaces that hang
    // past its edge, unless it holds one cluster alone: so a line has at least as many rows
    // as the row's width goes into a lower bound of its glyphs' width, each counted as no
    // wider than the row.
    // A row holds a character at least.
    if (limit > static_cast<std::int64_t>(line.size()) || bounds_.NarrowestLetter() <= 0)
        return false;
    const qreal needed = static_cast<qreal>(limit) * rowWidth_;
    // Looked for no further than twice as far as the narrowest letters would need: a line
    // that is mostly something else is broken instead.
    const qreal looked = 2 * (needed / bounds_.NarrowestLetter() + static_cast<qreal>(limit));
    qreal width = 0;
    const auto units =
        static_cast<std::size_t>(std::min<qreal>(looked, static_cast<qreal>(line.size())));
    for (std::size_t at = 0; at < units; ++at) {
        const qreal least = bounds_.Least(line[at], words_.Syllables());
        width += std::min(least, rowWidth_);
        if (width >= needed)
            return true;
    }
    return false;
}

void MemoRowBreaker::LineEdited(VersionedLine before, VersionedLine after, std::size_t offset,
                                std::size_t inserted) {
    composing_ = {};
    Tell({before, after, offset, inserted});
}

void MemoRowBreaker::LinesChanged(int first, int removed, int inserted, std::uint64_t from,
                                  std::uint64_t to) {
    // A line the change left alone is the same line in the new text, moved by the lines it
    // added; one it touched is known no more (but as an edit told of it says). A composed
    // line keeps its own version, and moves with the line it was composed of.
    auto follow = [&](VersionedLine& line) {
        const bool composed = (line.version & ComposedVersions) != 0;
        if (line.line < 0 || (!composed && (line.version == 0 || line.version != from)))
            return;
        if (line.line >= first + removed)
            line.line += inserted - removed;
        else if (line.line >= first)
            return;
        if (!composed)
            line.version = to;
    };
    // Every key alike, so that those that were the same stay so.
    for (Edit* edit : {&lastLong_.composedOf, &edit_, &composing_}) {
        follow(edit->before);
        follow(edit->after);
    }
    follow(lastLong_.known);
    for (Kept& other : others_)
        follow(other.known);
    // Those the change touched are of no use any more.
    std::erase_if(others_, [&](const Kept& other) { return other.known.version != to; });
}

void MemoRowBreaker::LineComposed(VersionedLine line, VersionedLine composed, std::size_t offset,
                                  std::size_t inserted) {
    const Edit edit{line, composed, offset, inserted};
    Tell(edit);
    composing_ = Fits(edit) ? edit : Edit{};
}

bool MemoRowBreaker::Fits(const Edit& edit) {
    return edit.before.version != 0 && edit.after.version != 0 && edit.offset <= edit.after.size &&
           edit.inserted <= edit.after.size - edit.offset &&
           edit.after.size - edit.inserted <= edit.before.size;
}

void MemoRowBreaker::Tell(const Edit& edit) {
    // Only the kept line's edit is of use, and only till a line is asked for.
    const VersionedLine kept = KeptLine();
    Edit told;
    if (Fits(edit) && !lastLong_.broken.empty()) {
        if (edit.before == kept)
            told = edit;
        else if (edit_.before == kept && edit_.after == edit.before)
            told = Then(edit_, edit);
        else if (KeptComposed() && lastLong_.composedOf.before == edit.before)
            told = Then(Undone(lastLong_.composedOf), edit);
    }
    // An edit of another line leaves the one told of the kept line (LinesChanged moves it).
    if (told.before.version != 0 || edit.before == edit_.after)
        edit_ = told;
}

MemoRowBreaker::Edit MemoRowBreaker::Then(const Edit& first, const Edit& second) {
    // What neither touched: the units before both, and as many at the end as both left.
    const std::size_t offset = std::min(first.offset, second.offset);
    const std::size_t tail = std::min(first.after.size - first.offset - first.inserted,
                                      second.after.size - second.offset - second.inserted);
    return {first.before, second.after, offset, second.after.size - offset - tail};
}

MemoRowBreaker::Edit MemoRowBreaker::Undone(const Edit& edit) {
    const std::size_t tail = edit.after.size - edit.offset - edit.inserted;
    return {edit.after, edit.before, edit.offset, edit.before.size - edit.offset - tail};
}

MemoRowBreaker::EditedRows MemoRowBreaker::RowsEdited(MemoLineStretches& line, LineKey key,
                                                      std::int64_t limit) {
    // Asked for, the line takes in the edit told of it.
    bool complete = false;
    RowStartsOf(line, {1, -1}, complete, key);
    Kept::Edited& edited = lastLong_.edited;
    if (!edited.known || key.version == 0 ||
        KeptLine() != VersionedLine{key.line, line.size(), key.version})
        return {};
    EditedRows rows;
    rows.first = std::max(0, edited.editRow - 1);
    const std::vector<int>& starts = RowStartsOf(
        line, {static_cast<std::int64_t>(rows.first) + limit + 1, edited.end}, complete, key);
    if (edited.inStepAt >= 0 && edited.inStepAt <= rows.first + limit)
        rows.last = edited.inStepAt;
    // Or the line ends after as many rows as before.
    else if (edited.inStepAt < 0 && complete && edited.oldRows >= 0 &&
             static_cast<int>(starts.size()) == edited.oldRows &&
             edited.oldRows >= edited.editRow + 1 && edited.oldRows <= rows.first + limit + 1)
        rows.last = edited.oldRows;
    edited = {};
    return rows;
}

bool MemoRowBreaker::KnowsOf(const VersionedLine& asked) const noexcept {
    return asked.version != 0 && !lastLong_.broken.empty() &&
           (KeptLine() == asked || edit_.after == asked ||
            (KeptComposed() && lastLong_.composedOf.before == asked));
}

int MemoRowBreaker::RowsOf(MemoLineStretches& line, std::int64_t limit, LineKey key) {
    if (rowWidth_ <= 0 || SurelyFits(line))
        return 1;
    if (line.size() > static_cast<std::size_t>(LongLineUnits)) {
        // Told by widths only where the line's rows are not being broken already (the kept
        // line, maybe edited, where it stands): there its rows answer sooner.
        const bool kept = KnowsOf({key.line, line.size(), key.version});
        if (!kept && limit < INT32_MAX && SurelyHasRows(line, limit))
            return -1;
        bool complete = false;
        const std::vector<int>& starts = RowStartsOf(line, {limit, -1}, complete, key);
        return complete ? static_cast<int>(starts.size()) : -1;
    }
    return static_cast<int>(RowStarts(line).size());
}
