#include "MemoRowBreaker.h"

#include "MemoUnits.h"

#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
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

void MemoRowBreaker::LayOut(QTextLayout& layout) {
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
        const QString drawn = DrawnText(layout);
        MemoLineStretches line(UnitsOf(drawn));
        LayOutRows(layout, RowStarts(line), true);
        return;
    }
    LayOutByWidth(layout, option_, rowWidth_);
}

QString MemoRowBreaker::DrawnText(const QTextLayout& layout) {
    QString drawn = layout.text();
    drawn.insert(layout.preeditAreaPosition(), layout.preeditAreaText());
    return drawn;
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
    // A whole long line still its bytes is looked through on them, not decoded.
    if (from == 0 && to >= line.size() && line.Text())
        if (const std::optional<bool> onBytes = line.Text()->HasSpaceRun(line.Line(), wide))
            return *onBytes;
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

bool MemoRowBreaker::EndMatters(MemoLineStretches& line, std::size_t end) const {
    // Among words of printable ASCII that each fit a row, the rows end at spaces, wherever
    // the pieces end; a word Qt breaks anywhere ends its rows where the pieces' glyphs make
    // them.
    if (bounds_.WidestAscii() <= 0)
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

int MemoRowBreaker::RowsOf(MemoLineStretches& line, std::int64_t limit) {
    if (SurelyOneRow(line))
        return 1;
    if (line.size() > static_cast<std::size_t>(LongLineUnits)) {
        if (limit < INT32_MAX && SurelyHasRows(line, limit))
            return -1;
        bool complete = false;
        const std::vector<int> starts = LongLineStarts(line, {limit, -1}, complete);
        return complete ? static_cast<int>(starts.size()) : -1;
    }
    return static_cast<int>(RowStarts(line).size());
}

std::vector<int> MemoRowBreaker::LongLineStarts(MemoLineStretches& line, Wanted wanted,
                                                bool& complete) {
    CheckAdvancesAgain();
    // A line with wide runs of spaces is broken whole, as the ends of its pieces need.
    const bool wideSpaces = HasWideSpaces(line);
    std::vector<int> starts;
    MemoPieceEnds pieces;
    complete = StretchStarts(
        line, pieces, 0, [](int) { return false; },
        [&](const std::vector<int>& found) { return !wideSpaces && wanted.MetBy(found); }, starts);
    if (complete && wideSpaces)
        AddPieceEnds(line, starts);
    return starts;
}
