#pragma once

#include <QMessageBox>
#include <QString>

class TForm;

// The one message box of the layer, under the count message and the error box alike: plain
// text (nothing in a path or a file can render as markup), a single "OK" button that is both
// the default and the Escape button, application-modal, centred on the screen. While the
// main form shows, the box is transient for its window, so the window system keeps it above
// that window; before (at start-up) it has no parent. Returns once it is closed.
void RunMessageBox(const TForm* mainForm, QMessageBox::Icon icon, const QString& title,
                   const QString& text);
