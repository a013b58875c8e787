#pragma once

#include "MemoEditor.h"

#include <QPointer>
#include <QRect>
#include <functional>

class QScrollBar;
class QWidget;

// The memo's scroll bars, where its layout asks for them: placed along the inside of its
// frame, their ranges taken from the editor. The vertical bar needs every row counted, so
// it costs a full count once; without bars nothing is counted for them.
class MemoScrollBars {
public:
    using Moved = std::function<void(Qt::Orientation, int value)>;
    MemoScrollBars(QWidget* owner, Moved moved) : owner_(owner), moved_(std::move(moved)) {}

    void Set(bool vertical, bool horizontal);
    // The room they take from the text area.
    int Width() const;
    int Height() const;
    void Place(const QRect& contents);
    // Ranges and values: the editor's rows, and for unwrapped text how far the widest row
    // drawn reaches past the view.
    void Update(MemoEditor& editor, int pageRows, int xOffset, int overhang, int pageWidth);
    bool HasHorizontal() const { return !horizontal_.isNull(); }

private:
    QWidget* owner_;
    Moved moved_;
    QPointer<QScrollBar> vertical_;
    QPointer<QScrollBar> horizontal_;
};
