// Test helper: waits for a window with the given title on the X display and asks it to
// close through the window system (WM_DELETE_WINDOW), as a window manager's close button
// does; with --wait-only it leaves the window open. With --with-icon it first waits, within
// the same time, for the window to carry an icon (_NET_WM_ICON). Exits 0 once the window
// showed (and the request is sent), 1 when no such window (or icon) showed in time.
#include "X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

bool HasIcon(Display* display, Window window) {
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, icon, 0, 2, False, XA_CARDINAL, &type,
                                         &format, &items, &after, &data) == Success;
    if (data)
        XFree(data);
    return read && items == 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* option = argc == 4 ? argv[3] : "";
    const bool waitOnly = std::strcmp(option, "--wait-only") == 0;
    const bool withIcon = std::strcmp(option, "--with-icon") == 0;
    if (argc != 3 && !waitOnly && !withIcon) {
        (void)std::fprintf(stderr, "usage: close_window TITLE SECONDS [--wait-only|--with-icon]\n");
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
    if (withIcon) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[2]));
        while (!HasIcon(display, window)) {
            if (std::chrono::steady_clock::now() > until) {
                (void)std::fprintf(stderr, "close_window: the window \"%s\" has no icon\n",
                                   argv[1]);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!waitOnly)
        RequestClose(display, window);
    XCloseDisplay(display);
    return 0;
}
