#pragma once

#include "MemoAdvanceBounds.h"
#include "MemoLineStretches.h"
#include "MemoPieceEnds.h"
#include "MemoWordAdvances.h"

#include <QFont>
#include <QTextOption>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

class QTextLayout;

// What a line is asked for as: its number and the version of the text it is in; version 0 for
// a text of the caller's own, which is known again only by the hashes of its blocks.
struct MemoLineKey {
    int line = -1;
    std::uint64_t version = 0;
};

// Breaks a memo line into the rows it is drawn in, at the memo's font, text options (word
// wrap, or anywhere where a word is wider than a row) and row width, and lays a line out in
// them: LayOut and LayOutRows are the one place that does, for the count and for drawing, so
// the two cannot differ. A long line is broken a stretch at a time (StretchStarts), and only as
// far as its rows are wanted. Its rows are a function of the format and the stretch of text it
// is handed, but for the table of the letters' advances it measures as it goes, which it keeps.
// What it does not do: keep any line's rows or carry them through an edit (MemoLongLineRows,
// fed by the row index, does, handing it the stretches to break), hold or read a text (a line
// is what its caller hands it), or place rows on the screen.
class MemoRowBreaker {
public:
    // rowWidth <= 0: no wrapping, every line is one row.
    void SetFormat(const QFont& font, qreal rowWidth);
    const QFont& Font() const noexcept { return font_; }
    qreal RowWidth() const noexcept { return rowWidth_; }
    // Whether the rows the letters' advances give are checked against Qt's layout on each
    // line's first words, Qt's rows taken in every line once they differ (as the memo runs,
    // the default). Unchecked, the advances' own rows are given, for a test that compares
    // them with Qt's to see a fault in them. A new format keeps it.
    void SetAdvancesChecked(bool checked) noexcept { advancesChecked_ = checked; }

    // A line of a text that a version names (MemoModel::TextVersion, or a composed version):
    // its number in the text, and its length. The text's owner tells every change of the text
    // (MemoLongLineRows::LineEdited, LinesChanged), so a line is known by these alone, wherever
    // its text lies.
    struct VersionedLine {
        int line = -1;
        std::size_t size = 0;
        std::uint64_t version = 0;
        bool operator==(const VersionedLine&) const = default;
    };
    using LineKey = MemoLineKey;

    // A line is what its caller hands it: a text of the caller's own, or a line of a model's
    // text read in stretches (MemoLineStretches), which a long line is never read whole from
    // but where its rows need it (a run of spaces wider than a row). Broken afresh: a long
    // line's rows kept from one call to the next are MemoLongLineRows'.
    int RowsOf(MemoLineStretches& line) { return RowsOf(line, INT32_MAX); }
    int RowsOf(std::u16string_view line) { return RowsOf(line, INT32_MAX); }
    // The same, broken only as far as `limit` rows: -1 where the line has at least that many
    // and the rest of it was not broken. A long line that its letters' advances alone show to
    // reach the limit is not broken at all.
    int RowsOf(MemoLineStretches& line, std::int64_t limit);
    int RowsOf(std::u16string_view line, std::int64_t limit) {
        MemoLineStretches read(line);
        return RowsOf(read, limit);
    }
    // Lays `layout` (holding one line's text, and maybe a preedit) out in rows as the memo
    // draws it: a long line in the rows RowStarts finds, given to Qt one by one, which costs
    // Qt time in step with the line.
    void LayOut(QTextLayout& layout);
    // The text a layout draws: its text with its preedit in it.
    static QString DrawnText(const QTextLayout& layout);
    // Where the rows of a line start, the first at 0; laid out a stretch at a time.
    std::vector<int> RowStarts(MemoLineStretches& line);
    std::vector<int> RowStarts(std::u16string_view line) {
        MemoLineStretches read(line);
        return RowStarts(read);
    }
    // As far as a long line's rows are wanted: at least `rows` of them, and the row that holds
    // `position` with the start of the one after it.
    struct Wanted {
        std::int64_t rows = 0;
        int position = -1;
        // Whether rows starting at `starts` (from the line's start) give what is wanted.
        bool MetBy(const std::vector<int>& starts) const noexcept {
            return !starts.empty() && static_cast<std::int64_t>(starts.size()) >= rows &&
                   starts.back() > position;
        }
    };
    // Rows of a long line broken from `from`, taken to start a row, as far as `wanted` (its
    // rows counted from there) or the line's end (then `complete`): the first start is `from`.
    // For an estimate of rows far into a line whose rows before them are not broken: where
    // `from` is not a row's start, nor are those found after it, and the ends of Qt's pieces are
    // taken from there on. The kept line is left as it is.
    std::vector<int> StartsFrom(MemoLineStretches& line, int from, Wanted wanted, bool& complete);
    static constexpr std::uint64_t ComposedVersions = std::uint64_t{1} << 63;
    // Lays `layout` out in rows that start at `starts` (in its text, the first at 0), as
    // RowStarts found them; the last row ends the line where `endsLine`, else it runs to the
    // end of the layout's text. The first `undrawn` rows, never drawn, are given any room.
    void LayOutRows(QTextLayout& layout, std::span<const int> starts, bool endsLine,
                    std::size_t undrawn = 0) const;
    // What is laid out before a part of a long line laid out apart from the rest, in a row of
    // its own, for the part's first characters to take the script they take in the whole line
    // (MemoLongLineRows::ScriptGiver): the giver, and a line separator that ends the row there,
    // as spaces after the giver would hang in its row and be laid out alone, without its script.
    static QString GivenBefore(char32_t giver);
    // Lines up to this long are laid out whole; a longer one is a long line, broken a stretch
    // at a time.
    static constexpr int LongLineUnits = 1024;
    // The longest stretch of a long word's rows, which are broken anywhere.
    static constexpr int AnywhereUnits = 16384;

    // What a long line's rows are found with, by whoever keeps them (MemoLongLineRows).
    //
    // Whether a line is one row, found without breaking it (no wrapping, or SurelyFits).
    bool SurelyOneRow(MemoLineStretches& line) const { return rowWidth_ <= 0 || SurelyFits(line); }
    // Whether the line has at least `limit` rows, told by its characters' advances alone.
    bool SurelyHasRows(MemoLineStretches& line, std::int64_t limit);
    // Whether a long line has a run of spaces wider than a row, all of it or (for an edit)
    // touching [from, to): then the ends of Qt's pieces add rows (AddPieceEnds).
    bool HasWideSpaces(MemoLineStretches& line, std::size_t from = 0,
                       std::size_t to = SIZE_MAX) const;
    void AddPieceEnds(MemoLineStretches& line, std::vector<int>& starts) const;
    // Whether a piece's end at `end` of a line without such runs can change what fits around
    // it.
    bool EndMatters(MemoLineStretches& line, std::size_t end) const;
    // The check of the advances against Qt samples how the font shapes a line's letters: made
    // again on the next line's first words, as for a line not seen before.
    void CheckAdvancesAgain() noexcept {
        wordsChecked_ = false;
        wrapChecked_ = false;
    }
    // Appends the starts the stretches give from the row that starts at `from`, until `inStep`
    // says a row's start (past the first) joins rows already known (true), the line ends
    // (true), or `enough` says the starts so far are enough (false).
    //
    // Qt's layout breaks a word longer than a row in time that grows far faster than the
    // word, so a long line is never broken whole: it is laid out in stretches that each start at
    // a row's start, each keeping all its rows but the last, which the stretch's end may have
    // cut. A row's end depends only on its own text and the next character, and a row starts
    // where the one before it ended, so the rows are the ones a whole layout gives; a stretch
    // shapes its text apart where the whole layout cuts the line into pieces (MemoPieceEnds),
    // as that changes what fits. Each stretch is a long word's rows (LongWordRows), words
    // between spaces broken by their advances (WrappedRows), or else Qt's (QtStretchRows).
    bool StretchStarts(MemoLineStretches& line, MemoPieceEnds& pieces, int from,
                       const std::function<bool(int)>& inStep,
                       const std::function<bool(const std::vector<int>&)>& enough,
                       std::vector<int>& starts);

private:
    // Whether a line is one row without shaping: printable ASCII whose width surely fits, as
    // the sum of each character's advance rounded up, plus a pixel each, plus a reserve, stays
    // within the row. Any other line (tabs, marks, Hangul or any other script, whose
    // neighbours Qt may draw in another font) is laid out.
    bool SurelyFits(MemoLineStretches& line) const;
    // How many spaces in a run are wider than a row.
    std::size_t WideSpaces() const;
    // A long line's starts from its start on, broken afresh, as far as `wanted` or to the
    // line's end (then `complete`).
    std::vector<int> LongLineStarts(MemoLineStretches& line, Wanted wanted, bool& complete);
    // How long the next stretches of a long line that StretchStarts lays out are, each kind
    // growing as its breaking goes on, and how far words between spaces are left to Qt.
    struct Stretches {
        // Of Qt's layout, doubled where one row fills it.
        qsizetype qt = LongLineUnits;
        // Of a long word, and of words between spaces, doubled up to AnywhereUnits.
        qsizetype word = qsizetype{2} * LongLineUnits;
        qsizetype words = LongLineUnits;
        // Before this, words between spaces are left to Qt.
        qsizetype unwrappedTo = 0;
    };
    // Short lines, and every line where nothing wraps: its starts, laid out whole.
    void WholeLineStarts(MemoLineStretches& line, std::vector<int>& starts) const;
    // The rows a long word that starts at `at` surely has, as Qt breaks them anywhere, with
    // the start of the row after them, from `at`: none where no such word starts there, or
    // where it does not run on far enough past a row for one.
    std::vector<int> LongWordRows(MemoLineStretches& line, MemoPieceEnds& pieces, qsizetype at,
                                  Stretches& stretches);
    // The starts, from `at`, of the rows Qt's layout gives a stretch that starts there, where
    // the stretch ends the line (then `endsLine`) or holds more than a row; else none, and the
    // next stretch is longer.
    std::vector<int> QtStretchRows(MemoLineStretches& line, MemoPieceEnds& pieces, qsizetype at,
                                   Stretches& stretches, bool& endsLine) const;
    // Whether a word can be broken by its letters' advances: all of them measured, none
    // joined, and the advances not found to differ from Qt; `inHangul` as for
    // MemoWordAdvances::Break.
    bool Trusts(QStringView word, bool inHangul);
    // The script of the run Qt shapes the characters at `at` of `line` in, as far as a long
    // word's or the words' stretch from there tells: Common where nothing does.
    static QChar::Script RunScript(MemoLineStretches& line, MemoPieceEnds& pieces, qsizetype at);
    // The rows of a long word (its starts from its own start, and their advances) as Qt
    // breaks them anywhere: by its letters' advances where `advanced` (Trusts it, and Qt
    // shapes it as Latin, or as Hangul where `inHangul`), else by Qt, with the `giver` of its
    // script before it. Inside a long word Qt breaks each row anywhere, so such rows are laid
    // out so at once, in longer stretches; the first word a line breaks by the advances is laid
    // out by Qt too, where SetAdvancesChecked says so.
    void AnywhereRows(QStringView word, qsizetype offset, std::span<const int> pieceEnds,
                      char32_t giver, bool advanced, bool inHangul, std::vector<int>& starts,
                      std::vector<qreal>& advances);
    // The starts of the rows of words between spaces (with punctuation that ends a word) from
    // `at`, which starts a row, by their letters' advances (MemoWordAdvances::Wrap), in a
    // stretch of at most `stretches.words`, each one sure: none where Qt is to lay them out.
    // The last start given begins a row that may go on past them, but where `endsLine`. Where
    // none are found, none are looked for again before `stretches.unwrappedTo`. The first words
    // a line breaks so are checked against Qt's layout, as for AnywhereRows.
    std::vector<int> WrappedRows(MemoLineStretches& line, MemoPieceEnds& pieces, qsizetype at,
                                 Stretches& stretches, bool& endsLine);

    QFont font_;
    qreal rowWidth_ = 0;
    QTextOption option_;
    QTextOption anywhere_; // the same, breaking anywhere
    // What the font's advances bound: that a line surely fits, or surely has some rows.
    MemoAdvanceBounds bounds_;
    // The letters' and syllables' advances, measured as lines hold them.
    MemoWordAdvances words_;
    bool wordsTrusted_ = true;  // till the advances broke a word otherwise than Qt
    bool wordsChecked_ = false; // against Qt, in this line
    bool wrapTrusted_ = true;   // the same for words between spaces
    bool wrapChecked_ = false;
    bool advancesChecked_ = true;
};
