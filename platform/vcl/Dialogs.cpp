#include "Dialogs.h"

#include "Application.h"
#include "Exceptions.h"
#include "private/Handles.h"
#include "private/MessageBox.h"

void ShowMessage(const UnicodeString& message) {
    RunMessageBox(Application->MainForm(), QMessageBox::NoIcon, ToQString(Application->Title),
                  ToQString(message));
}

void ShowErrorBox(const UnicodeString& message) {
    Application->ShowException(Exception(message));
}
