/*
 * Routes both boxes through Application; error text travels as an Exception, which ShowException
 * unpacks.
 */
#include "Dialogs.h"

#include "Application.h"
#include "Exceptions.h"

void ShowMessage(const UnicodeString& message) {
    Application->ShowBox(TApplication::Box::Message, message);
}

void ShowErrorBox(const UnicodeString& message) {
    Application->ShowException(Exception(message));
}
