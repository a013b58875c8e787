// Test helper: waits for a window with the given title on the X display and asks it to
// close through the window system (WM_DELETE_WINDOW), as a window manager's close button
// does; with --wait-only it leaves the window open. Exits 0 once the window showed (and the
// request is sent), 1 when no such window showed in time.
#include "X11Window.h"

#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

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
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[2]));
    Window window = 0;
    while (!(window = FindViewableWindow(display, DefaultRootWindow(display), argv[1]))) {
        if (std::chrono::steady_clock::now() > deadline) {
            (void)std::fprintf(stderr, "close_window: no window \"%s\" appeared\n", argv[1]);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!waitOnly)
        RequestClose(display, window);
    XCloseDisplay(display);
    return 0;
}
