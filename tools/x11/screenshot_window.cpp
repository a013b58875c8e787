// Tool for the documentation: waits for a window with the given title on the X display and
// saves what it shows as a PNG file. Exits 0 once saved, 1 when no such window showed in time
// or the file could not be written.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

// Xlib's macros (Status, Bool, None) must come after Qt's headers.
#include "X11Window.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) {
        (void)std::fprintf(stderr, "usage: screenshot_window TITLE SECONDS FILE.png\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        (void)std::fprintf(stderr, "screenshot_window: no X display\n");
        return 2;
    }
    const Window window =
        WaitForViewableWindow(display, argv[1], std::stoi(argv[2]), "screenshot_window");
    if (!window)
        return 1;
    XCloseDisplay(display);
    // Give the window time to paint its first frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int qtArgc = 1;
    char name[] = "screenshot_window";
    char* qtArgv[] = {name, nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        (void)std::fprintf(stderr, "screenshot_window: could not save %s\n", argv[3]);
        return 1;
    }
    return 0;
}
