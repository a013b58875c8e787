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
// them: LayOut is the one place that does, for the count and for drawing, so the two cannot
// differ. A long line is broken a stretch at a time and only as far as its rows are wanted, and
// the last one asked for is kept, with what is known of it, through the edits it is told of (a
// few asked for before it are kept aside, unedited): the one place that keeps a long line's row
// starts and carries them through an edit. What it does not do: hold or read a text (a line is
// what its caller hands it, known again by the number and version the caller names, never by
// where its text lies), or place rows on the screen.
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
    // (LineEdited, LinesChanged), so a line is known by these alone, wherever its text lies.
    struct VersionedLine {
        int line = -1;
        std::size_t size = 0;
        std::uint64_t version = 0;
        bool operator==(const VersionedLine&) const = default;
    };
    using LineKey = MemoLineKey;

    // A line is what its caller hands it: a text of the caller's own, or a line of a model's
    // text read in stretches (MemoLineStretches), which a long line is never read whole from
    // but where its rows need it (a run of spaces wider than a row, or its blocks hashed).
    int RowsOf(MemoLineStretches& line) { return RowsOf(line, INT32_MAX); }
    int RowsOf(std::u16string_view line) { return RowsOf(line, INT32_MAX); }
    // The same, broken only as far as `limit` rows: -1 where the line has at least that many
    // and the rest of it was not broken. A long line that its letters' advances alone show to
    // reach the limit is not broken at all.
    int RowsOf(MemoLineStretches& line, std::int64_t limit, LineKey key = {});
    int RowsOf(std::u16string_view line, std::int64_t limit, LineKey key = {}) {
        MemoLineStretches read(line);
        return RowsOf(read, limit, key);
    }
    // Lays `layout` (holding one line's text, and maybe a preedit) out in rows as the memo
    // draws it: a long line in the rows RowStartsOf finds, given to Qt one by one, which costs
    // Qt time in step with the line. `key` names the line where the layout holds its text
    // alone, without a preedit.
    void LayOut(QTextLayout& layout, LineKey key = {});
    // Where the rows of a line start, the first at 0; laid out a stretch at a time.
    std::vector<int> RowStarts(MemoLineStretches& line);
    std::vector<int> RowStarts(std::u16string_view line) {
        MemoLineStretches read(line);
        return RowStarts(read);
    }
    // The same, kept for the last long line asked for: a line is counted, then laid out for
    // drawing, one after the other.
    const std::vector<int>& RowStartsOf(MemoLineStretches& line, LineKey key = {});
    const std::vector<int>& RowStartsOf(std::u16string_view line, LineKey key = {}) {
        MemoLineStretches read(line);
        return RowStartsOf(read, key);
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
    // The starts found so far of the last long line asked for, broken further until they give
    // what is `wanted` or the line ends (then `complete`). Every start given is exact: the
    // rows further on are broken only when asked for, so a long line opened at its top, or
    // edited in the middle, costs the rows in view, not the line.
    // The same line asked for by the same key is known without reading it again.
    const std::vector<int>& RowStartsOf(MemoLineStretches& line, Wanted wanted, bool& complete,
                                        LineKey key = {});
    const std::vector<int>& RowStartsOf(std::u16string_view line, Wanted wanted, bool& complete,
                                        LineKey key = {}) {
        MemoLineStretches read(line);
        return RowStartsOf(read, wanted, complete, key);
    }
    // Rows of a long line broken from `from`, taken to start a row, as far as `wanted` (its
    // rows counted from there) or the line's end (then `complete`): the first start is `from`.
    // For an estimate of rows far into a line whose rows before them are not broken: where
    // `from` is not a row's start, nor are those found after it, and the ends of Qt's pieces are
    // taken from there on. The kept line is left as it is.
    std::vector<int> StartsFrom(MemoLineStretches& line, int from, Wanted wanted, bool& complete);
    // An edit that starts inside one line, told by the text's owner before the line is asked
    // for again: `inserted` units at `offset` now stand where others were, and the rest of the
    // line after them is as it was. Where the line is the long one kept, its rows are then
    // broken again from the edit without reading the line to find where it changed.
    void LineEdited(VersionedLine before, VersionedLine after, std::size_t offset,
                    std::size_t inserted);
    // Lines [first, first + removed) of the text of version `from` replaced by `inserted`
    // lines in version `to`: the kept line, where the change left it alone, is known in `to`
    // at the number it moved to, without reading it; every change of the text is told so.
    void LinesChanged(int first, int removed, int inserted, std::uint64_t from, std::uint64_t to);
    // A line drawn with text of the caller's own in it (an input method's preedit): `composed`
    // is `line` with `inserted` units put in at `offset`, held by the caller while it is
    // drawn, its version one of ComposedVersions, which no model's text has. Told before it is
    // asked for, it is broken again from there as an edit told of; and `line` asked for again
    // after it, or edited as told, is known from it the same way, without reading either.
    void LineComposed(VersionedLine line, VersionedLine composed, std::size_t offset,
                      std::size_t inserted);
    static constexpr std::uint64_t ComposedVersions = std::uint64_t{1} << 63;
    // Whether a long line's rows are kept, which an edit may be told of.
    bool KeepsLongLine() const noexcept { return !lastLong_.broken.empty(); }
    // The rows of a long line that the last edit told of it changed, once broken again from
    // it, as `key` names the line the edit left: from the row before the edit's to `last`,
    // where the rows fall back into step with those before the edit (the same row at the same
    // start), looked for no further than `limit` rows on (else `last` is -1: all the rows after
    // may have moved). `first` is -1 where the line is not the kept one as an edit told of left
    // it. Asked for once an edit: then what the edit left is known no more.
    struct EditedRows {
        int first = -1;
        int last = -1;
    };
    EditedRows RowsEdited(MemoLineStretches& line, LineKey key, std::int64_t limit);
    EditedRows RowsEdited(std::u16string_view line, LineKey key, std::int64_t limit) {
        MemoLineStretches read(line);
        return RowsEdited(read, key, limit);
    }
    // A change no one told of (a text of the caller's own asked for again, or changed) is
    // found by hashes of the kept line's blocks, which keep the rows on both sides of it. A
    // line first seen in a text that a version names, whose owner tells every change, is
    // hashed only if asked: about `units` of it at a time. HashFurther is false once all of it
    // is hashed, or where `line` is not the kept line as it was.
    // A composed line is not: it is let go as soon as its preedit changes.
    bool HashesPending() const noexcept { return lastLong_.hashesPending && !KeptComposed(); }
    bool HashFurther(MemoLineStretches& line, LineKey key, std::size_t units);
    bool HashFurther(std::u16string_view line, LineKey key, std::size_t units) {
        MemoLineStretches read(line);
        return HashFurther(read, key, units);
    }
    // Lays `layout` out in rows that start at `starts` (in its text, the first at 0), as
    // RowStarts found them; the last row ends the line where `endsLine`, else it runs to the
    // end of the layout's text. The first `undrawn` rows, never drawn, are given any room.
    void LayOutRows(QTextLayout& layout, std::span<const int> starts, bool endsLine,
                    std::size_t undrawn = 0) const;
    // What to lay out before [from, to) of a long line, laid out apart from the rest, for its
    // first characters to take the script they take in the whole line
    // (MemoPieceEnds::ScriptGiver): of the long line kept only, else 0.
    char32_t ScriptGiver(MemoLineStretches& line, LineKey key, std::size_t from, std::size_t to);
    char32_t ScriptGiver(std::u16string_view line, LineKey key, std::size_t from, std::size_t to) {
        MemoLineStretches read(line);
        return ScriptGiver(read, key, from, to);
    }
    // What is laid out before such a part, in a row of its own: the giver, and a line
    // separator that ends the row there, as spaces after the giver would hang in its row and
    // be laid out alone, without its script.
    static QString GivenBefore(char32_t giver);
    // Lines up to this long are laid out whole; a longer one is a long line, broken a stretch
    // at a time.
    static constexpr int LongLineUnits = 1024;
    // The longest stretch of a long word's rows, which are broken anywhere.
    static constexpr int AnywhereUnits = 16384;

private:
    // Whether a line is one row without shaping: printable ASCII whose width surely fits, as
    // the sum of each character's advance rounded up, plus a pixel each, plus a reserve, stays
    // within the row. Any other line (tabs, marks, Hangul or any other script, whose
    // neighbours Qt may draw in another font) is laid out.
    bool SurelyFits(MemoLineStretches& line) const;
    // Whether the line has at least `limit` rows, told by its characters' advances alone.
    bool SurelyHasRows(MemoLineStretches& line, std::int64_t limit);
    // How many spaces in a run are wider than a row.
    std::size_t WideSpaces() const;
    // Whether a long line has such a run, all of it or (for an edit) touching [from, to).
    bool HasWideSpaces(MemoLineStretches& line, std::size_t from = 0,
                       std::size_t to = SIZE_MAX) const;
    void AddPieceEnds(MemoLineStretches& line, std::vector<int>& starts) const;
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
    // Breaks the kept line on from its last known start, as far as `wanted`.
    void BreakFurther(MemoLineStretches& line, Wanted wanted);
    // Where, from `from` on, the kept line's piece ends first differ from those the rows to
    // rejoin were found with, or where the latter are known no further.
    std::size_t FirstEndApart(MemoLineStretches& line, std::size_t from);
    // Whether a piece's end at `end` of the kept line can change what fits around it.
    bool EndMatters(MemoLineStretches& line, std::size_t end) const;

    QFont font_;
    qreal rowWidth_ = 0;
    QTextOption option_;
    QTextOption anywhere_; // the same, breaking anywhere
    // What the font's advances bound: that a line surely fits, or surely has some rows.
    MemoAdvanceBounds bounds_;
    // An edit inside one line: `inserted` units at `offset` of `after` stand where others were
    // in `before`.
    struct Edit {
        VersionedLine before;
        VersionedLine after;
        std::size_t offset = 0;
        std::size_t inserted = 0;
    };
    struct Kept {
        VersionedLine known;            // the line (version 0: none)
        std::vector<std::size_t> heads; // block hashes from the start
        std::vector<std::size_t> tails; // and from the end
        bool hashesPending = false;     // of a line first seen, till all are hashed
        std::vector<int> broken;        // the starts the stretches gave, from the line's start
        bool complete = false;          // to the line's end
        // Starts further on, from before an edit, in the text the edit left, every one from
        // the first to the last: once the breaking reaches one of them, it and those after it
        // are the line's, to the line's end where `rejoinComplete`.
        std::vector<int> rejoin;
        bool rejoinComplete = false;
        // The piece ends those starts were found with, moved as they were, and how far they
        // are known: the old rows hold only away from an end that the line's own ends lack,
        // or the other way round, since a piece's end changes what fits around it.
        std::vector<int> rejoinEnds;
        std::size_t rejoinEndsTo = 0;
        // A run of spaces wider than a row: the ends of Qt's pieces add rows, and the line
        // is broken whole.
        bool wideSpaces = false;
        std::vector<int> starts; // the broken starts with those ends, once complete
        MemoPieceEnds pieces;    // where Qt's layout shapes the line apart, as far as found
        // Where the line was composed (LineComposed): from the text's line to it.
        Edit composedOf;
        // The row of the old starts that `rejoin` starts at, and of the last edit told, till
        // RowsEdited asks: the row the edit started in, how many rows the line had where all
        // were found, where the edit's text ends, and the row where the rows fell back into
        // step with the old ones at the same row, once found.
        std::size_t rejoinRow = 0;
        struct Edited {
            bool known = false;
            int editRow = 0;
            int oldRows = -1;
            int end = 0;
            bool rowsMatch = false; // `rejoin`'s rows are those before this edit
            int inStepAt = -1;
        } edited;
    };
    Kept lastLong_;
    // Other long lines asked for before it, most recent last, for a view that shows more than
    // one: each is kept till an edit touches it or others take its place.
    std::vector<Kept> others_;
    static constexpr std::size_t KeptOthers = 3;
    // The kept line's text alike before and after a change: up to `head`, and from `tail` on
    // (in the new text).
    struct Unchanged {
        std::size_t head = 0;
        std::int64_t tail = 0;
    };
    // Keeps `line` as the long line, in place of the one kept: as the kept one changed (as
    // `told`, or found by the hashes of its blocks, `heads`), with what is known of it that
    // the change left. Hashed only later where `hashedLater`.
    void KeepLine(MemoLineStretches& line, bool told, bool hashedLater,
                  std::vector<std::size_t> heads);
    // What of the kept line stayed in `line`, as an edit told of it, or as the hashes of its
    // blocks from the start (`heads`) and from the end (`tails`) show; told, `heads` and
    // `tails` become the kept line's hashes of the blocks the edit left alone.
    Unchanged UnchangedOf(MemoLineStretches& line, bool told, std::vector<std::size_t>& heads,
                          std::vector<std::size_t>& tails) const;
    // Carries the kept line's rows through a change into `kept`: the rows before it, but for
    // the last two, and those after it, moved, to rejoin; with the piece ends they were found
    // with. The kept line is left without them.
    void CarryRows(MemoLineStretches& line, Unchanged unchanged, Kept& kept);
    // Whether an edit can be of two texts of the sizes it says, both of a version.
    static bool Fits(const Edit& edit);
    // Two edits one after the other as one, from the first's text to the second's.
    static Edit Then(const Edit& first, const Edit& second);
    // The edit that takes `edit` back.
    static Edit Undone(const Edit& edit);
    // An edit told of (LineEdited, LineComposed), from the kept line, from the line an edit
    // not asked for yet left, or from the line the kept one was composed of; else none.
    void Tell(const Edit& edit);
    const VersionedLine& KeptLine() const noexcept { return lastLong_.known; }
    // Whether `asked` is the kept line, as it is or as an edit told of, or composed, left it.
    bool KnowsOf(const VersionedLine& asked) const noexcept;
    bool KeptComposed() const noexcept {
        return lastLong_.composedOf.after.version != 0 && lastLong_.composedOf.after == KeptLine();
    }
    Edit edit_;      // the last told, of the kept line, till a line is asked for
    Edit composing_; // the last LineComposed, till a line is asked for
    // The letters' and syllables' advances, measured as lines hold them.
    MemoWordAdvances words_;
    bool wordsTrusted_ = true;  // till the advances broke a word otherwise than Qt
    bool wordsChecked_ = false; // against Qt, in this line
    bool wrapTrusted_ = true;   // the same for words between spaces
    bool wrapChecked_ = false;
    bool advancesChecked_ = true;
};
