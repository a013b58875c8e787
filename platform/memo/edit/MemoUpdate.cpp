#include "MemoUpdate.h"

#include <algorithm>

MemoUpdate& MemoUpdate::operator|=(const MemoUpdate& other) {
    textChanged = textChanged || other.textChanged;
    if (other.dirtyFrom >= 0) {
        if (dirtyFrom < 0) {
            dirtyFrom = other.dirtyFrom;
            dirtyTo = other.dirtyTo;
        } else {
            dirtyTo = dirtyTo < 0 || other.dirtyTo < 0 ? -1 : std::max(dirtyTo, other.dirtyTo);
            dirtyFrom = std::min(dirtyFrom, other.dirtyFrom);
        }
    }
    scrolled = scrolled || other.scrolled;
    caretMoved = caretMoved || other.caretMoved;
    preeditChanged = preeditChanged || other.preeditChanged;
    edits.insert(edits.end(), other.edits.begin(), other.edits.end());
    replacedWhole = replacedWhole || other.replacedWhole;
    return *this;
}
