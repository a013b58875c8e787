#pragma once

#include "MemoEditor.h"

class QObject;

// Tells a screen reader what an update of the memo `view` changed: its edits, each with the
// text it took and gave, and the caret and the selection. Qt hands such events on only while
// a screen reader listens.
void AnnounceMemoUpdate(QObject* view, const MemoEditor& editor, const MemoUpdate& update);
