#pragma once

// The toolkit side of the layer's public classes: what a control's and a form's Handle()
// holds, and the string conversions between the layer's Unicode and Qt's. Shared by the
// layer's own sources; tests that reach in include it as "private/Handles.h".

#include "private/FormWindow.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

// The layer's Unicode strings are UTF-16, as Qt's are.
inline QString ToQString(const std::u16string& text) {
    return QString::fromStdU16String(text);
}
inline std::u16string FromQString(const QString& text) {
    return text.toStdU16String();
}

// A control's widget. The control deletes it; Qt's parent only lays it out.
struct TControlHandle {
    explicit TControlHandle(QWidget* widget) : widget(widget) {}
    virtual ~TControlHandle() { delete widget.data(); }
    QPointer<QWidget> widget;
    // The place and size as designed, before the form scales them.
    QRect designed;
};

struct TFormHandle {
    FormWindow* window = nullptr;
    QFont font;
    // The form's design resolution and text height, from its layout.
    int pixelsPerInch = 96;
    int textHeight = 13;
};
