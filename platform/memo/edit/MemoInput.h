#pragma once

#include "MemoEditor.h"

#include <QInputMethodEvent>
#include <QVariant>
#include <cstddef>

// The input method's side of the memo, without a widget: its events become edits and the
// preedit, and its questions about the text are answered from the editor. Those about
// places and fonts are the view's.

// How far either side of the caret the input method is told of its line: more than any input
// method looks at, and a long line is not copied whole for each of its questions.
constexpr std::size_t SurroundingReach = 1024;

// A commit is one undo step; the preedit is shown at the caret, underlined unless the input
// method gives formats of its own.
MemoUpdate ApplyInputMethodEvent(MemoEditor& editor, const QInputMethodEvent& event);
// The surrounding text (the caret's line, or of a long line the stretch of it within
// SurroundingReach units of the caret), positions in it, the selection and hints; an invalid
// QVariant for any other query.
QVariant AnswerInputMethodQuery(const MemoEditor& editor, Qt::InputMethodQuery query);
