#pragma once

#include "MemoEditor.h"

#include <QInputMethodEvent>
#include <QVariant>

// The input method's side of the memo, without a widget: its events become edits and the
// preedit, and its questions about the text are answered from the editor. Those about
// places and fonts are the view's.

// A commit is one undo step; the preedit is shown at the caret, underlined unless the input
// method gives formats of its own.
MemoUpdate ApplyInputMethodEvent(MemoEditor& editor, const QInputMethodEvent& event);
// The surrounding text (the caret's line), positions, selection and hints; an invalid
// QVariant for any other query.
QVariant AnswerInputMethodQuery(const MemoEditor& editor, Qt::InputMethodQuery query);
