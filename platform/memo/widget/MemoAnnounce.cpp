/*
 * Turns one memo update into Qt accessibility events, sent at once from the stack: the edits in
 * their listed order, then the caret, then the selection.
 */
#include "MemoAnnounce.h"

#include <QAccessible>
#include <algorithm>

void AnnounceMemoUpdate(QObject* view, const MemoEditor& editor, const MemoUpdate& update) {
    for (const MemoUpdate::Edit& edit : update.edits) {
        // A whole replacement goes out as one event at offset 0, even when both carried texts are
        // empty.
        if (update.replacedWhole) {
            QAccessibleTextUpdateEvent event(view, 0, edit.removed, edit.inserted);
            QAccessible::updateAccessibility(&event);
            continue;
        }
        // Removal goes first, as both events use the same offset: "ab" replaced by "c" at 5 is
        // "ab" removed at 5, then "c" inserted at 5.
        if (!edit.removed.isEmpty()) {
            QAccessibleTextRemoveEvent event(view, static_cast<int>(edit.position), edit.removed);
            QAccessible::updateAccessibility(&event);
        }
        if (!edit.inserted.isEmpty()) {
            QAccessibleTextInsertEvent event(view, static_cast<int>(edit.position), edit.inserted);
            QAccessible::updateAccessibility(&event);
        }
    }
    if (update.caretMoved) {
        const MemoSelection& selection = editor.Selection();
        QAccessibleTextCursorEvent cursorEvent(view, static_cast<int>(selection.cursor));
        QAccessible::updateAccessibility(&cursorEvent);
        // Sent for an empty selection too, with start equal to end.
        QAccessibleTextSelectionEvent selectionEvent(view, static_cast<int>(selection.Start()),
                                                     static_cast<int>(selection.End()));
        QAccessible::updateAccessibility(&selectionEvent);
    }
}
