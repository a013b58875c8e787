#include "Dialogs.h"

#include "Application.h"
#include "Exceptions.h"
#include "private/Handles.h"
#include "private/MessageBox.h"

void ShowMessage(const UnicodeString& message) {
    const TForm* form = Application->MainForm();
    // Before the window shows (at start-up) the box has no parent.
    RunMessageBox(form && form->Visible() ? form->Handle().window : nullptr, QMessageBox::NoIcon,
                  ToQString(Application->Title), ToQString(message));
}

void ShowErrorBox(const UnicodeString& message) {
    Application->ShowException(Exception(message));
}
