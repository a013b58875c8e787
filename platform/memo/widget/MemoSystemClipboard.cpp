#include "MemoSystemClipboard.h"

#include "MemoMimeData.h"
#include "MemoUnits.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// What a paste from the clipboard or the primary selection inserts: a memo's own copy as
// the text it is, shared again; another program's text made into one.
MemoText PastedText(QClipboard::Mode mode) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    if (const MemoMimeData* own = MemoMimeData::Own(data))
        return own->Text().Share(0, own->Text().Length());
    MemoText text;
    if (data && data->hasText())
        text.Assign(UnitsOf(data->text()));
    return text;
}

} // namespace

bool MemoSystemClipboard::HasText() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

MemoText MemoSystemClipboard::Text() const {
    return PastedText(QClipboard::Clipboard);
}

void MemoSystemClipboard::SetText(MemoText&& text) {
    QGuiApplication::clipboard()->setMimeData(new MemoMimeData(std::move(text)));
}

bool MemoSystemClipboard::HasSelection() const {
    return QGuiApplication::clipboard()->supportsSelection();
}

MemoText MemoSystemClipboard::SelectionText() const {
    return PastedText(QClipboard::Selection);
}

void MemoSystemClipboard::SetSelection(MemoText&& text) {
    QGuiApplication::clipboard()->setMimeData(new MemoMimeData(std::move(text)),
                                              QClipboard::Selection);
}
