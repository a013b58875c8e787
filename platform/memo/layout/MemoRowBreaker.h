#pragma once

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

// Breaks a memo line into the rows it is drawn in: the memo's font, its text options (word
// wrap, or anywhere when a word is wider than the row) and its row width. LayOut is the one
// place that lays a line out, for the count here and for drawing, so the two cannot differ.
//
// A line of printable ASCII whose width surely fits is one row without shaping: surely, as
// the sum of each character's advance rounded up, plus a pixel each, plus a reserve, stays
// within the row. Any other line (tabs, marks, Hangul or any other script, whose neighbours
// Qt may draw in another font) is laid out.
//
// Qt's layout breaks a word longer than a row in time that grows far faster than the word
// (a megabyte without a space takes it a quarter of a minute), so a long line is never
// broken whole: it is laid out in windows that each start at a row's start, each keeping all
// its rows but the last, which the window's end may have cut. A row's end depends only on
// its own text and the next character, and a row starts where the one before it ended, so
// the rows are the ones a whole layout gives; a window shapes its text apart where the whole
// layout cuts the line into pieces (MemoPieceEnds), as that changes what fits. A long line
// is then laid out for drawing with those rows given, which costs Qt time in step with the
// line. Its rows are broken only as far as they are wanted, and kept for the last long line
// asked for.
//
// Inside a long word Qt breaks each row anywhere; such rows are laid out so at once, in longer
// windows, and a word of Latin letters and digits, or of Hangul syllables where the font
// draws them plainly, is broken by its letters' advances (MemoWordAdvances), checked against
// Qt's layout once a line. A window that starts among characters of no script of their own
// is laid out after a character of the script Qt gives them in the whole line
// (MemoPieceEnds::ScriptGiver), in a row of its own that is dropped. Words of such letters
// between spaces (with punctuation that ends a word) are broken at the spaces by their
// advances too, also checked against Qt once a line. A count to a limit that the line's
// letters' advances alone show it reaches is answered without breaking the line.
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

    int RowsOf(std::u16string_view line) const { return RowsOf(line, INT32_MAX); }
    // The same, broken only as far as `limit` rows: -1 where the line has at least that many
    // and the rest of it was not broken.
    int RowsOf(std::u16string_view line, std::int64_t limit, std::uint64_t version = 0) const;
    // Lays `layout` (holding one line's text, and maybe a preedit) out in rows as the memo
    // draws it.
    void LayOut(QTextLayout& layout) const;
    // Where the rows of a line start, the first at 0; laid out a window at a time.
    std::vector<int> RowStarts(std::u16string_view line) const;
    // The same, kept for the last long line asked for: a line is counted, then laid out for
    // drawing, one after the other.
    const std::vector<int>& RowStartsOf(std::u16string_view line) const;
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
    // `version` names the text the line is in (MemoModel::TextVersion), or is 0 for a text of
    // the caller's own: the same line of the same version at the same place is known without
    // reading it again.
    const std::vector<int>& RowStartsOf(std::u16string_view line, Wanted wanted, bool& complete,
                                        std::uint64_t version = 0) const;
    // A line of a text that a version names, where it stood and how long it was.
    struct LineAt {
        const char16_t* data = nullptr;
        std::size_t size = 0;
        std::uint64_t version = 0;
        bool operator==(const LineAt&) const = default;
    };
    // An edit inside one line, told by the text's owner before the line is asked for again:
    // `inserted` units at `offset` now stand where others were. Where the line is the long
    // one kept, its rows are then broken again from the edit without reading the line to
    // find where it changed.
    void LineEdited(LineAt before, LineAt after, std::size_t offset, std::size_t inserted) const;
    // A line drawn with text of the caller's own in it (an input method's preedit): `composed`
    // is `line` with `inserted` units put in at `offset`, held by the caller while it is
    // drawn, its version one of ComposedVersions, which no model's text has. Told before it is
    // asked for, it is broken again from there as an edit told of; and `line` asked for again
    // after it, or edited as told, is known from it the same way, without reading either.
    void LineComposed(LineAt line, LineAt composed, std::size_t offset, std::size_t inserted) const;
    static constexpr std::uint64_t ComposedVersions = std::uint64_t{1} << 63;
    // Whether a long line's rows are kept, which an edit may be told of.
    bool KeepsLongLine() const noexcept { return !lastLong_.windowed.empty(); }
    // A long line first seen in a text of a version is hashed, to be known again after a
    // change that no edit told of (an edit elsewhere, a preedit in it), only afterwards: about
    // `units` of it at a time, while the program is idle. HashFurther is false once all of it
    // is hashed, or where `line` is not the kept line as it was.
    // A composed line is not: it is let go as soon as its preedit changes.
    bool HashesPending() const noexcept { return lastLong_.hashesPending && !KeptComposed(); }
    bool HashFurther(std::u16string_view line, std::uint64_t version, std::size_t units) const;
    // Lays `layout` out in rows that start at `starts` (in its text, the first at 0), as
    // RowStarts found them; the last row ends the line where `endsLine`, else it runs to the
    // end of the layout's text. The first `undrawn` rows, never drawn, are given any room.
    void LayOutRows(QTextLayout& layout, std::span<const int> starts, bool endsLine,
                    std::size_t undrawn = 0) const;
    // What to lay out before [from, to) of a long line, laid out apart from the rest, for its
    // first characters to take the script they take in the whole line
    // (MemoPieceEnds::ScriptGiver): of the long line kept only, else 0.
    char32_t ScriptGiver(std::u16string_view line, std::size_t from, std::size_t to) const;
    // What is laid out before such a part, in a row of its own: the giver, and a line
    // separator that ends the row there, as spaces after the giver would hang in its row and
    // be laid out alone, without its script.
    static QString GivenBefore(char32_t giver);
    // Lines up to this long are laid out whole.
    static constexpr int WindowUnits = 1024;
    // The longest window of a long word's rows, which are broken anywhere.
    static constexpr int AnywhereUnits = 16384;

private:
    bool SurelyFits(std::u16string_view line) const;
    // Whether the line has at least `limit` rows, told by its characters' advances alone.
    bool SurelyHasRows(std::u16string_view line, std::int64_t limit) const;
    // How many spaces in a run are wider than a row.
    std::size_t WideSpaces() const;
    // Whether a long line has such a run, all of it or (for an edit) touching [from, to).
    bool HasWideSpaces(std::u16string_view line, std::size_t from = 0,
                       std::size_t to = SIZE_MAX) const;
    void AddPieceEnds(std::u16string_view line, std::vector<int>& starts) const;
    // Appends the starts the windows give from the row that starts at `from`, until `inStep`
    // says a row's start (past the first) joins rows already known (true), the line ends
    // (true), or `enough` says the starts so far are enough (false).
    bool WindowStarts(std::u16string_view line, MemoPieceEnds& pieces, int from,
                      const std::function<bool(int)>& inStep,
                      const std::function<bool(const std::vector<int>&)>& enough,
                      std::vector<int>& starts) const;
    // Whether a word can be broken by its letters' advances: all of them measured, none
    // joined, and the advances not found to differ from Qt; `inHangul` as for
    // MemoWordAdvances::Break.
    bool Trusts(QStringView word, bool inHangul) const;
    // The script of the run Qt shapes the characters at `at` of `line` (`text`) in, as far as
    // a long word's or the words' stretch from there tells: Common where nothing does.
    QChar::Script RunScript(QStringView text, MemoPieceEnds& pieces, std::u16string_view line,
                            qsizetype at) const;
    // The rows of a long word (its starts from its own start, and their advances) as Qt
    // breaks them anywhere: by its letters' advances where `advanced` (Trusts it, and Qt
    // shapes it as Latin, or as Hangul where `inHangul`), else by Qt, with the `giver` of its
    // script before it.
    void AnywhereRows(QStringView word, qsizetype offset, std::span<const int> pieceEnds,
                      char32_t giver, bool advanced, bool inHangul, std::vector<int>& starts,
                      std::vector<qreal>& advances) const;
    // The starts of the rows of words between spaces from `at`, which starts a row, by their
    // letters' advances (MemoWordAdvances::Wrap), in a stretch of at most `stretch`, each one
    // sure: none where Qt is to lay them out. The last start given begins a row that may go on
    // past them, but where `endsLine`. Where none are found, none are looked for again before
    // `unwrappedTo`.
    std::vector<int> WrappedRows(QStringView text, MemoPieceEnds& pieces, std::u16string_view line,
                                 qsizetype at, qsizetype stretch, qsizetype& unwrappedTo,
                                 bool& endsLine) const;
    // Breaks the kept line on from its last known start, as far as `wanted`.
    void BreakFurther(std::u16string_view line, Wanted wanted) const;
    // Where, from `from` on, the kept line's piece ends first differ from those the rows to
    // rejoin were found with, or where the latter are known no further.
    std::size_t FirstEndApart(std::u16string_view line, std::size_t from) const;
    // Whether a piece's end at `end` of the kept line can change what fits around it.
    bool EndMatters(std::u16string_view line, std::size_t end) const;

    QFont font_;
    qreal rowWidth_ = 0;
    QTextOption option_;
    QTextOption anywhere_; // the same, breaking anywhere
    // Upper bounds of the advances of printable ASCII, and the largest of them.
    std::vector<float> asciiBounds_;
    qreal widestAscii_ = 0;
    qreal spaceAdvance_ = 0;
    // Lower bounds of the advances of the characters that join words (LatinEnd of them by a
    // table made at once, the Hangul syllables by one filled as a line holds them, since each
    // is a glyph the font loads), 0 for any other.
    std::vector<float> latinLeast_;
    mutable std::vector<float> hangulLeast_; // empty, or each syllable's; -1: not measured yet
    qreal narrowestLeast_ = 0;               // of the ASCII letters and digits
    // An edit inside one line: `inserted` units at `offset` of `after` stand where others were
    // in `before`.
    struct Edit {
        LineAt before;
        LineAt after;
        std::size_t offset = 0;
        std::size_t inserted = 0;
    };
    struct Kept {
        std::size_t size = 0;
        const char16_t* data = nullptr; // where the line was, in the text of
        std::uint64_t version = 0;      // this version (0: none)
        std::vector<std::size_t> heads; // block hashes from the start
        std::vector<std::size_t> tails; // and from the end
        bool hashesPending = false;     // of a line first seen, till all are hashed
        std::vector<int> windowed;      // the starts the windows gave, from the line's start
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
        std::vector<int> starts; // the windowed starts with those ends, once complete
        MemoPieceEnds pieces;    // where Qt's layout shapes the line apart, as far as found
        // Where the line was composed (LineComposed): from the text's line to it.
        Edit composedOf;
    };
    mutable Kept lastLong_;
    // Whether an edit can be of two texts of the sizes it says, both of a version.
    static bool Fits(const Edit& edit);
    // Two edits one after the other as one, from the first's text to the second's.
    static Edit Then(const Edit& first, const Edit& second);
    // The edit that takes `edit` back.
    static Edit Undone(const Edit& edit);
    // An edit told of (LineEdited, LineComposed), from the kept line, from the line an edit
    // not asked for yet left, or from the line the kept one was composed of; else none.
    void Tell(const Edit& edit) const;
    LineAt KeptAt() const noexcept { return {lastLong_.data, lastLong_.size, lastLong_.version}; }
    bool KeptComposed() const noexcept {
        return lastLong_.composedOf.after.version != 0 && lastLong_.composedOf.after == KeptAt();
    }
    mutable Edit edit_;      // the last told, of the kept line, till a line is asked for
    mutable Edit composing_; // the last LineComposed, till a line is asked for
    mutable MemoWordAdvances words_;
    mutable bool wordsTrusted_ = true;  // till the advances broke a word otherwise than Qt
    mutable bool wordsChecked_ = false; // against Qt, in this line
    mutable bool wrapTrusted_ = true;   // the same for words between spaces
    mutable bool wrapChecked_ = false;
    bool advancesChecked_ = true;
};
