/*
 * Folds the updates of successive steps into one for the view, and bounds the text an announcement
 * carries. The overload taking a MemoText fetches just enough units and leaves the final cut to
 * the other.
 */
#include "MemoUpdate.h"

#include "MemoText.h"

#include <QChar>
#include <algorithm>

MemoUpdate& MemoUpdate::operator|=(const MemoUpdate& other) {
    textChanged = textChanged || other.textChanged;
    if (other.dirtyFrom >= 0) {
        if (dirtyFrom < 0) {
            dirtyFrom = other.dirtyFrom;
            dirtyTo = other.dirtyTo;
        } else {
            // A negative end means the bottom of the view, so it outranks a larger number: [2, 5)
            // joined with [4, -1) gives [2, -1).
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

QString MemoAnnouncedText(std::u16string_view head, std::int64_t length) {
    auto carried = static_cast<std::size_t>(std::min(length, MemoUpdate::AnnouncedUnits));
    carried = std::min(carried, head.size());
    // Compared with the full length, so a high surrogate is dropped only where text was cut off
    // after it.
    if (carried < static_cast<std::size_t>(length) && carried > 0 &&
        QChar::isHighSurrogate(head[carried - 1]))
        --carried;
    return QString::fromUtf16(head.data(), static_cast<qsizetype>(carried));
}

QString MemoAnnouncedText(const MemoText& text, std::int64_t position, std::int64_t length) {
    return MemoAnnouncedText(text.Mid(position, std::min(length, MemoUpdate::AnnouncedUnits)),
                             length);
}
