#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

class MemoText;

// What a command did, for a view to show it.
struct MemoUpdate {
    bool textChanged = false;
    // Rows of the view to draw again, counted from its top row: [dirtyFrom, dirtyTo), or to
    // the bottom when dirtyTo is negative. None when dirtyFrom is negative.
    std::int64_t dirtyFrom = -1;
    std::int64_t dirtyTo = -1;
    bool scrolled = false;   // the top row moved: all is drawn again
    bool caretMoved = false; // the caret or the selection moved
    bool preeditChanged = false;
    // For assistive technology, when the editor announces: where an edit replaced what, with
    // the true lengths of what it took out and put in, and of each text no more than its
    // first AnnouncedUnits (MemoAnnouncedText).
    struct Edit {
        std::int64_t position = 0;
        std::int64_t removedLength = 0;
        std::int64_t insertedLength = 0;
        QString removed;
        QString inserted;
    };
    // A screen reader speaks a change of a few sentences, not of a book: a page of text (50
    // rows of 80 columns) still goes whole, while an edit of the whole of a large file costs
    // neither a copy of it nor a bus message the size of it.
    static constexpr std::int64_t AnnouncedUnits = 4096;
    std::vector<Edit> edits;
    bool replacedWhole = false; // the text was set anew

    MemoUpdate& operator|=(const MemoUpdate& other);
    void DirtyAll() {
        dirtyFrom = 0;
        dirtyTo = -1;
    }
};

// What an announcement carries of a changed text `length` code units long: its first
// MemoUpdate::AnnouncedUnits at most, one fewer where the bound would split a surrogate
// pair. `head` starts the text and holds at least as much of it as is carried.
QString MemoAnnouncedText(std::u16string_view head, std::int64_t length);
// The same of `length` units of `text` at `position`, copying only what is carried.
QString MemoAnnouncedText(const MemoText& text, std::int64_t position, std::int64_t length);
