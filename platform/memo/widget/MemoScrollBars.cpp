/*
 * Creates and deletes the two scroll bars on demand, lays them along the frame and copies the
 * editor's scroll state into them. A user's move of a bar goes out through moved_, while Update
 * writes values back without calling it. A bar that is absent has a null pointer, counts as zero
 * width or height and is skipped.
 */
#include "MemoScrollBars.h"

#include <QScrollBar>
#include <algorithm>

void MemoScrollBars::Set(bool vertical, bool horizontal) {
    auto place = [this](QPointer<QScrollBar>& bar, bool wanted, Qt::Orientation orientation) {
        if (!wanted) {
            // Deleting the bar clears the QPointer, so the room it took is given back at the next
            // Place.
            delete bar.data();
            return;
        }
        if (bar)
            return;
        bar = new QScrollBar(orientation, owner_);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setCursor(Qt::ArrowCursor);
        QObject::connect(bar.data(), &QScrollBar::valueChanged, owner_,
                         [this, orientation](int value) { moved_(orientation, value); });
        bar->show();
    };
    place(vertical_, vertical, Qt::Vertical);
    place(horizontal_, horizontal, Qt::Horizontal);
}

int MemoScrollBars::Width() const {
    return vertical_ ? vertical_->sizeHint().width() : 0;
}

int MemoScrollBars::Height() const {
    return horizontal_ ? horizontal_->sizeHint().height() : 0;
}

void MemoScrollBars::Place(const QRect& frame) {
    // Each bar stops short of the other, leaving the corner free. QRect's right() is inclusive:
    // for a frame 200 wide from 0 and a bar of 16, x is 199 - 16 + 1 = 184.
    if (vertical_)
        vertical_->setGeometry(frame.right() - Width() + 1, frame.top(), Width(),
                               frame.height() - Height());
    if (horizontal_)
        horizontal_->setGeometry(frame.left(), frame.bottom() - Height() + 1,
                                 frame.width() - Width(), Height());
}

void MemoScrollBars::Update(MemoEditor& editor, int pageRows, int xOffset, int overhang,
                            int pageWidth) {
    if (vertical_) {
        // Without the blocker, setRange and setValue could report the editor's own scrolling back
        // through moved_.
        const QSignalBlocker blocker(vertical_.data());
        const std::int64_t rows = editor.Viewport().DisplayRows();
        // The value is the top row's number, so 100 rows with 30 to a page end at 70.
        vertical_->setRange(0, static_cast<int>(std::max<std::int64_t>(0, rows - pageRows)));
        vertical_->setPageStep(pageRows);
        vertical_->setValue(static_cast<int>(editor.Viewport().TopRowNumber()));
    }
    if (horizontal_) {
        const QSignalBlocker blocker(horizontal_.data());
        // The range takes in the current offset even when the rows now drawn are narrower: offset
        // 300 with overhang 120 gives 300, where a range of 120 would clamp the value.
        horizontal_->setRange(0, std::max(xOffset, overhang));
        horizontal_->setPageStep(pageWidth);
        horizontal_->setValue(xOffset);
    }
}
