#pragma once

#include <QString>
#include <cstdint>
#include <vector>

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
    // For assistive technology, when the editor announces: what an edit replaced.
    struct Edit {
        std::int64_t position = 0;
        QString removed;
        QString inserted;
    };
    std::vector<Edit> edits;
    bool replacedWhole = false; // the text was set anew

    MemoUpdate& operator|=(const MemoUpdate& other);
    void DirtyAll() {
        dirtyFrom = 0;
        dirtyTo = -1;
    }
};
