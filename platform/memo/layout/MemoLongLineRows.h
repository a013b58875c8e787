#pragma once

#include "MemoLineStretches.h"
#include "MemoPieceEnds.h"
#include "MemoRowBreaker.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class QTextLayout;

// What is known of the rows of long lines (over MemoRowBreaker::LongLineUnits): the last one
// asked for, with its starts as far as broken, the piece ends and block hashes they go with and
// the rows to rejoin after an edit, and a few asked for before it, kept aside. The row index
// owns it and passes on each change of the text (LineEdited, LinesChanged): it moves the lines'
// numbers and carries the last one's starts through the edit (CarryRows, the one place that
// does), having the breaker it is handed break again only from the edit to where the rows fall
// back into step. What it does not do: break a stretch itself, read a text (a line is what its
// caller hands it, known by the number and version named), or keep a short line's rows (the
// index does). Its rows are of one format: whoever changes the breaker's format calls Forget.
class MemoLongLineRows {
public:
    using VersionedLine = MemoRowBreaker::VersionedLine;
    using LineKey = MemoRowBreaker::LineKey;
    using Wanted = MemoRowBreaker::Wanted;

    // Every long line's rows forgotten, as for a new format.
    void Forget();

    // A line's rows broken by `breaker` as far as `limit` rows (-1: at least that many), a
    // long line's as far as they are wanted from those kept (MemoRowBreaker::RowsOf).
    int RowsOf(MemoRowBreaker& breaker, MemoLineStretches& line, std::int64_t limit,
               LineKey key = {});
    int RowsOf(MemoRowBreaker& breaker, std::u16string_view line, std::int64_t limit,
               LineKey key = {}) {
        MemoLineStretches read(line);
        return RowsOf(breaker, read, limit, key);
    }
    // MemoRowBreaker::LayOut, a long line in the rows RowStartsOf finds. `key` names the line
    // where the layout holds its text alone, without a preedit.
    void LayOut(MemoRowBreaker& breaker, QTextLayout& layout, LineKey key = {});
    // Where the rows of a long line start, kept as the last long line asked for: a line is
    // counted, then laid out for drawing, one after the other.
    const std::vector<int>& RowStartsOf(MemoRowBreaker& breaker, MemoLineStretches& line,
                                        LineKey key = {});
    const std::vector<int>& RowStartsOf(MemoRowBreaker& breaker, std::u16string_view line,
                                        LineKey key = {}) {
        MemoLineStretches read(line);
        return RowStartsOf(breaker, read, key);
    }
    // The starts found so far of the last long line asked for, broken further until they give
    // what is `wanted` or the line ends (then `complete`). Every start given is exact: the
    // rows further on are broken only when asked for, so a long line opened at its top, or
    // edited in the middle, costs the rows in view, not the line.
    // The same line asked for by the same key is known without reading it again.
    const std::vector<int>& RowStartsOf(MemoRowBreaker& breaker, MemoLineStretches& line,
                                        Wanted wanted, bool& complete, LineKey key = {});
    const std::vector<int>& RowStartsOf(MemoRowBreaker& breaker, std::u16string_view line,
                                        Wanted wanted, bool& complete, LineKey key = {}) {
        MemoLineStretches read(line);
        return RowStartsOf(breaker, read, wanted, complete, key);
    }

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
    // drawn, its version one of MemoRowBreaker::ComposedVersions, which no model's text has.
    // Told before it is asked for, it is broken again from there as an edit told of; and
    // `line` asked for again after it, or edited as told, is known from it the same way,
    // without reading either.
    void LineComposed(VersionedLine line, VersionedLine composed, std::size_t offset,
                      std::size_t inserted);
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
    EditedRows RowsEdited(MemoRowBreaker& breaker, MemoLineStretches& line, LineKey key,
                          std::int64_t limit);
    EditedRows RowsEdited(MemoRowBreaker& breaker, std::u16string_view line, LineKey key,
                          std::int64_t limit) {
        MemoLineStretches read(line);
        return RowsEdited(breaker, read, key, limit);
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
    // What to lay out before [from, to) of a long line, laid out apart from the rest, for its
    // first characters to take the script they take in the whole line
    // (MemoPieceEnds::ScriptGiver): of the long line kept only, else 0.
    char32_t ScriptGiver(MemoLineStretches& line, LineKey key, std::size_t from, std::size_t to);
    char32_t ScriptGiver(std::u16string_view line, LineKey key, std::size_t from, std::size_t to) {
        MemoLineStretches read(line);
        return ScriptGiver(read, key, from, to);
    }

private:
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
    // The kept line's text alike before and after a change: up to `head`, and from `tail` on
    // (in the new text).
    struct Unchanged {
        std::size_t head = 0;
        std::int64_t tail = 0;
    };

    // Breaks the kept line on from its last known start, as far as `wanted`.
    void BreakFurther(MemoRowBreaker& breaker, MemoLineStretches& line, Wanted wanted);
    // Where, from `from` on, the kept line's piece ends first differ from those the rows to
    // rejoin were found with, or where the latter are known no further.
    std::size_t FirstEndApart(const MemoRowBreaker& breaker, MemoLineStretches& line,
                              std::size_t from);
    // Keeps `line` as the long line, in place of the one kept: as the kept one changed (as
    // `told`, or found by the hashes of its blocks, `heads`), with what is known of it that
    // the change left. Hashed only later where `hashedLater`.
    void KeepLine(MemoRowBreaker& breaker, MemoLineStretches& line, bool told, bool hashedLater,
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

    Kept lastLong_;
    // Other long lines asked for before it, most recent last, for a view that shows more than
    // one: each is kept till an edit touches it or others take its place.
    std::vector<Kept> others_;
    static constexpr std::size_t KeptOthers = 3;
    Edit edit_;      // the last told, of the kept line, till a line is asked for
    Edit composing_; // the last LineComposed, till a line is asked for
};
