#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The one message box of the layer, under the count message and the error box alike: plain
// text (nothing in a path or a file can render as markup), a single "OK" button that is both
// the default and the Escape button, application-modal, centred on the screen. With a
// parent (the main form's window, once it shows) the box is transient for it, so the window
// system keeps it above that window. Returns once it is closed.
void RunMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                   const QString& text);
