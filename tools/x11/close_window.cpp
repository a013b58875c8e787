// Test helper: waits for a window with the given title on the X display and asks it to
// close through the window system (WM_DELETE_WINDOW), as a window manager's close button
// does; with --wait-only it leaves the window open. Exits 0 once the window showed (and the
// request is sent), 1 when no such window showed in time.
#include "X11Window.h"

#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const bool waitOnly = argc == 4 && std::strcmp(argv[3], "--wait-only") == 0;
    if (argc != 3 && !waitOnly) {
        (void)std::fprintf(stderr, "usage: close_window TITLE SECONDS [--wait-only]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        (void)std::fprintf(stderr, "close_window: no X display\n");
        return 2;
    }
    const Window window =
        WaitForViewableWindow(display, argv[1], std::stoi(argv[2]), "close_window");
    if (!window)
        return 1;
    if (!waitOnly)
        RequestClose(display, window);
    XCloseDisplay(display);
    return 0;
}
