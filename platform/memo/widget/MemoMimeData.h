#pragma once

#include "MemoText.h"

#include <QMimeData>

// The memo's copy on the clipboard or as the X11 primary selection: a text that shares the
// memo's chunks (MemoText::Share), made into a string only when a program asks for it, such
// as another X client reading the selection or a paste into another widget. Later edits in
// the memo do not change it. A paste into a memo takes the text itself, not a string of it.
//
// What this class does not do: offer any format but plain text.
class MemoMimeData : public QMimeData {
public:
    explicit MemoMimeData(MemoText text);

    const MemoText& Text() const noexcept { return text_; }
    // The memo's own copy in `data`, or null when the data came from elsewhere.
    static const MemoMimeData* Own(const QMimeData* data);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    MemoText text_;
};
