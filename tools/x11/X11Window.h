#pragma once

#include <X11/Xlib.h>

// The test tools' way to the program's window on an X display: find it by its title once it
// is mapped, and ask it to close as a window manager's close button does.

// The viewable window titled `title` below `window`, or 0.
Window FindViewableWindow(Display* display, Window window, const char* title);
// Waits up to `seconds` for the viewable window titled `title` on the display; 0 when none
// showed in time (with the reason on stderr, naming `tool`).
Window WaitForViewableWindow(Display* display, const char* title, int seconds, const char* tool);
// Sends WM_DELETE_WINDOW to the window.
void RequestClose(Display* display, Window window);
// Whether the window shows anything yet: a pixel near its top left corner is no longer black,
// as it is before the first paint.
bool Painted(Display* display, Window window);
