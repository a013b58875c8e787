#pragma once

#include "MemoLineStretches.h"

#include <QChar>
#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

// Where Qt's layout shapes a line apart, found from the line's start only as far as asked.
// Its layout shapes a line in items: runs of one script (a character of no script of its own,
// such as a space or a digit, goes with the run before it, or at the line's start with the
// first run; a mark goes with its letter), each tab and each line separator (U+2028) an item by
// itself; and it cuts an item into pieces of Length characters from the item's start, shaped apart,
// so that a glyph's advance at a piece's end may differ from the same glyph's inside a piece.
//
// An item starts where the text before it says, so the ends before an edit stay the line's:
// the scan goes back to a point before the edit and on from there.
class MemoPieceEnds {
public:
    static constexpr int Length = 4096;

    // The script a character gives the item it is in: its own, or none (Common) for a
    // character of no script of its own or a mark, which go with the run before them.
    static QChar::Script ItemScriptOf(char32_t code);
    // Whether a character is an item by itself: a tab, a line separator, an object.
    static bool IsItemAlone(char32_t code);

    // Every end in the whole of `line`.
    static std::vector<int> Of(MemoLineStretches& line);
    static std::vector<int> Of(std::u16string_view line) {
        MemoLineStretches read(line);
        return Of(read);
    }
    // Finds the ends of `line` below `to` (at most the line's length). The line must be the
    // one scanned so far, as far as it was scanned.
    void ScanTo(MemoLineStretches& line, std::size_t to);
    void ScanTo(std::u16string_view line, std::size_t to) {
        MemoLineStretches read(line);
        ScanTo(read, to);
    }
    // Scans on from `at`, as though a run of no script started an item there, for rows broken
    // from a start guessed far into a line whose text before it was never read: its ends are
    // those of the text from there on, not the line's.
    void StartAt(std::size_t at);
    // The ends found: every one below Scanned().
    const std::vector<int>& Ends() const noexcept { return ends_; }
    std::size_t Scanned() const noexcept { return scanned_; }
    // The script of the run `position` is in, as far as the text before it tells (Common
    // where nothing before it has a script of its own). The scan must have passed it.
    QChar::Script ScriptAt(MemoLineStretches& line, std::size_t position) const;
    QChar::Script ScriptAt(std::u16string_view line, std::size_t position) const {
        MemoLineStretches read(line);
        return ScriptAt(read, position);
    }
    // A character to lay out before [from, to) of `line` (which the scan must have passed),
    // so that the characters of no script of their own that start it, laid out without the
    // text around them, take the script they take in the whole line: the last script before
    // them, or at the line's start the first one after them, which may lie past `to`. 0
    // where they would take it anyway, or there are none.
    char32_t ScriptGiver(MemoLineStretches& line, std::size_t from, std::size_t to);
    char32_t ScriptGiver(std::u16string_view line, std::size_t from, std::size_t to) {
        MemoLineStretches read(line);
        return ScriptGiver(read, from, to);
    }
    // Forgets what was found from `position` on, where `line` (from before or after the
    // change, alike up to it) changes: the scan goes on again from a point it passed before.
    void ChangedFrom(MemoLineStretches& line, std::size_t position);
    void ChangedFrom(std::u16string_view line, std::size_t position) {
        MemoLineStretches read(line);
        ChangedFrom(read, position);
    }

private:
    // The scan's state at `at`, before the character there: the item's start and its script.
    struct State {
        std::size_t at = 0;
        std::size_t itemStart = 0;
        QChar::Script script = QChar::Script_Common;
        char32_t scriptCode = 0; // a character of that script
    };
    // The line's first character of a script of its own, where `known`: none where `code`
    // is 0 (`at` is then the line's length).
    struct First {
        bool known = false;
        std::size_t at = 0;
        char32_t code = 0;
    };
    // The script of the run `position` is in, as ScriptAt, and a character of it.
    State ContextAt(MemoLineStretches& line, std::size_t position) const;

    std::vector<int> ends_;
    // One a piece's length or so: a deque, so that a scan that needs one more never copies
    // the others, which a keystroke at the end of a long line would pay for.
    std::deque<State> checkpoints_;
    State state_;
    std::size_t scanned_ = 0;
    First first_;
};
