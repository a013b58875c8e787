#include "Dialogs.h"

#include "Forms.h"
#include "VclPrivate.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

void RunBox(QMessageBox::Icon icon, const UnicodeString& text) {
    // No parent: the box is centred on the screen, and application-modal all the same.
    QMessageBox box(icon, ToQString(Application->Title), ToQString(text), QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void ShowMessage(const UnicodeString& message) { RunBox(QMessageBox::NoIcon, message); }

UnicodeString ErrorBoxText(const UnicodeString& message) {
    if (!message.empty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ShowErrorBox(const UnicodeString& message) {
    RunBox(QMessageBox::Critical, ErrorBoxText(message));
}
