#pragma once

#include "Strings.h"

// Shows a message in a modal box with one OK button (Enter and Escape close it), no icon,
// centred on the screen, titled with the application's title; returns once it is closed.
void ShowMessage(const UnicodeString& message);

// The error box: the message with a full stop added when its last character sorts after
// "." (ErrorBoxText), the stop icon, one OK button, the application's title; modal.
void ShowErrorBox(const UnicodeString& message);
