#pragma once

#include "MemoEditor.h"

// The memo's clipboard on the desktop's: Qt's clipboard, and the X11 primary selection where
// the platform has one. The memo's copies go as MemoMimeData, sharing the memo's chunks; a
// paste of one takes its text again, another program's text is made into one.
class MemoSystemClipboard : public MemoClipboard {
public:
    bool HasText() const override;
    MemoText Text() const override;
    void SetText(MemoText&& text) override;

    // The primary selection: what is selected goes there as it is selected, and a middle
    // click pastes it. Only where the platform has one.
    bool HasSelection() const;
    MemoText SelectionText() const;
    void SetSelection(MemoText&& text);
};
