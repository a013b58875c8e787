#pragma once

// The toolkit side of the layer, shared by its own sources and nobody else.

#include "Strings.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class TComponent;

inline QString ToQString(const UnicodeString& text) { return QString::fromStdU16String(text); }
inline UnicodeString FromQString(const QString& text) { return text.toStdU16String(); }

// A control's widget. The control deletes it; Qt's parent only lays it out.
struct TControlHandle {
    explicit TControlHandle(QWidget* widget) : widget(widget) {}
    virtual ~TControlHandle() { delete widget.data(); }
    QPointer<QWidget> widget;
    // The place and size as designed, before the form scales them.
    QRect designed;
};

#include "FormWindow.h"

struct TFormHandle {
    FormWindow* window = nullptr;
    QFont font;
    // The form's design resolution and text height, from its layout.
    int pixelsPerInch = 96;
    int textHeight = 13;
};

// The window a new control goes into: its owner's, which must be a form.
QWidget* ParentWindowFor(TComponent* owner);
