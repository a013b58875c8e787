#pragma once

#include "MemoEditor.h"

class QObject;

// Tells a screen reader what an update of the memo `view` changed: its edits, each with the
// text it took and gave as far as the editor kept it (MemoUpdate::AnnouncedUnits), and the
// caret and the selection. Qt hands such events on only while a screen reader listens. Qt's
// text events have no length but their text's size, and its AT-SPI bridge sends that size
// as the change's length: past the bound a screen reader hears the carried part's length,
// and reads the rest through the text interface.
void AnnounceMemoUpdate(QObject* view, const MemoEditor& editor, const MemoUpdate& update);
