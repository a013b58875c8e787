#pragma once

#include "MemoEditor.h"

#include <QBrush>
#include <QRect>

class QPainter;

// Draws the memo's rows in view, from the editor's top row down, with the selection, the
// caret and the input method's preedit: only the lines that meet the region to draw.
struct MemoPaint {
    QRect area;  // where the text is drawn
    QRect dirty; // what is to be drawn again
    int xOffset = 0;
    bool caret = false;
    int caretWidth = 1;
    QBrush text;
    QBrush highlight;
    QBrush highlightedText;
};

// Returns the widest row drawn, for the range of a horizontal scroll bar.
qreal PaintMemo(QPainter& painter, MemoEditor& editor, const MemoPaint& paint);
