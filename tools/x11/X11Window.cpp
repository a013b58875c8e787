/*
 * Finds a window by walking the X window tree, polls until one is viewable, and talks to it with
 * plain Xlib requests. The wait repeats the recursive search from the root window; the close
 * request and the paint check then take the window it returned.
 */
#include "X11Window.h"

#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

Window FindViewableWindow(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable)
            return window;
    }
    // A window whose title matches but is not viewable falls through to here, so its children are
    // still searched, depth first.
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = FindViewableWindow(display, children[i], title);
    if (children)
        XFree(children);
    return found;
}

Window WaitForViewableWindow(Display* display, const char* title, int seconds, const char* tool) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Window window = 0;
    while (!(window = FindViewableWindow(display, DefaultRootWindow(display), title))) {
        // Checked only after a failed search, so even with 0 seconds the tree is searched once.
        if (std::chrono::steady_clock::now() > deadline) {
            (void)std::fprintf(stderr, "%s: no window \"%s\" appeared\n", tool, title);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return window;
}

void RequestClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // No reply is awaited, so without the flush the event could stay in Xlib's output buffer.
    XFlush(display);
}

bool Painted(Display* display, Window window) {
    XImage* image = XGetImage(display, window, 20, 20, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel != 0;
}
