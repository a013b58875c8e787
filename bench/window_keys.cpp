// Starts a window program on the X display, waits for the first paint of its window "Form1",
// then sends it keys through the X server as a keyboard would (xdotool's XTest), each once the
// program has gone idle after the one before, and measures each key as a user meets it:
//     window_keys [--accept-box NAME] [--at-paint] PROGRAM KEY...
// KEY is xdotool's name of a key or chord ("ctrl+End", "x", "BackSpace", "ctrl+z").
//
// Prints one line of JSON:
//   paint_ms        process start to the window's first paint
//   idle_ms         process start until the program went idle (absent with --at-paint)
//   rest_kib        resident memory once idle; start_peak_kib the peak until then
//   keys            per key: cpu_ms, the process's CPU time (all threads) from just before the
//                   key until it is idle again; idle_ms, the wall time until then; first_ms and
//                   settled_ms, the first and the last change of the window's picture after
//                   the key (-1: none)
//   peak_kib        the peak resident memory across the keys (from the idle state on)
//
// With --accept-box NAME a window of that name that shows up before "Form1" is answered with
// Enter, as startup_timer does. With --at-paint the first key goes straight after the first
// paint instead of once the program is idle.
//
// Idle: the program used under 1% of a CPU over the last 300 ms and its window's picture did
// not change in that time (a blinking caret is not a change: a change is more than a caret's
// worth of pixels). The CPU time to idle stops where that quiet stretch began.
#include "ProcessProbe.h"
#include "X11Window.h"

#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSample = std::chrono::milliseconds(10);
constexpr auto kQuiet = std::chrono::milliseconds(300);
// Under 1% of a CPU across the quiet stretch.
constexpr long long kQuietCpuNs = 3'000'000;
// A caret is about 2 x 16 pixels; a scrolled line of text changes hundreds.
constexpr long kChangedPixels = 200;
constexpr auto kStepLimit = std::chrono::seconds(180);

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// The window's picture, one 32-bit word per pixel.
std::vector<unsigned> Picture(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<unsigned> pixels;
    pixels.reserve(static_cast<std::size_t>(image->width) *
                   static_cast<std::size_t>(image->height));
    for (int y = 0; y < image->height; ++y) {
        const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < image->width; ++x) {
            unsigned pixel = 0;
            std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * (image->bits_per_pixel / 8),
                        image->bits_per_pixel / 8);
            pixels.push_back(pixel);
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool Changed(const std::vector<unsigned>& before, const std::vector<unsigned>& after) {
    if (before.size() != after.size())
        return true;
    long differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        differing += before[i] != after[i] ? 1 : 0;
    return differing > kChangedPixels;
}

bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

struct Quiet {
    Clock::time_point since; // where the quiet stretch began
    long long cpuNs = 0;     // the process's CPU time there
    Clock::time_point firstChange{};
    Clock::time_point lastChange{};
    bool changed = false;
};

// Waits until the program is idle, from `from` on, when the window showed `picture`. False
// when it never went idle in time or ended.
bool WaitIdle(Display* display, Window window, pid_t pid, Clock::time_point from,
              std::vector<unsigned> picture, Quiet& quiet) {
    std::deque<std::pair<Clock::time_point, long long>> samples;
    while (Clock::now() - from < kStepLimit) {
        std::this_thread::sleep_for(kSample);
        const auto now = Clock::now();
        const long long cpu = ProcessCpuNanoseconds(pid);
        if (cpu < 0)
            return false;
        std::vector<unsigned> next = Picture(display, window);
        if (Changed(picture, next)) {
            if (!quiet.changed)
                quiet.firstChange = now;
            quiet.changed = true;
            quiet.lastChange = now;
            picture = std::move(next);
            samples.clear();
        }
        samples.emplace_back(now, cpu);
        while (samples.size() > 1 && cpu - samples.front().second >= kQuietCpuNs)
            samples.pop_front();
        if (cpu - samples.front().second < kQuietCpuNs && now - samples.front().first >= kQuiet) {
            quiet.since = samples.front().first;
            quiet.cpuNs = samples.front().second;
            return true;
        }
    }
    return false;
}

struct Launched {
    pid_t pid = 0;
    Window window = 0;
    Clock::time_point start;
    Clock::time_point painted;
};

bool Launch(Display* display, char** argv, const char* boxName, Launched& launched) {
    launched.start = Clock::now();
    launched.pid = fork();
    if (launched.pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    const auto deadline = launched.start + std::chrono::seconds(120);
    bool boxAnswered = false;
    while (!(launched.window = FindViewableWindow(display, DefaultRootWindow(display), "Form1")) ||
           !Painted(display, launched.window)) {
        if (boxName && !boxAnswered) {
            const Window box = FindViewableWindow(display, DefaultRootWindow(display), boxName);
            if (box && Painted(display, box))
                boxAnswered = Xdotool("windowfocus --sync " + std::to_string(box) +
                                      " key --clearmodifiers Return");
        }
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    launched.painted = Clock::now();
    return true;
}

int Fail(pid_t pid, const char* why) {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    (void)std::fprintf(stderr, "window_keys: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const char* boxName = nullptr;
    bool atPaint = false;
    int next = 1;
    for (; next < argc && std::strncmp(argv[next], "--", 2) == 0; ++next) {
        if (std::strcmp(argv[next], "--accept-box") == 0 && next + 1 < argc)
            boxName = argv[++next];
        else if (std::strcmp(argv[next], "--at-paint") == 0)
            atPaint = true;
        else
            next = argc;
    }
    if (next >= argc) {
        (void)std::fprintf(stderr,
                           "usage: window_keys [--accept-box NAME] [--at-paint] PROGRAM KEY...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        (void)std::fprintf(stderr, "window_keys: no X display\n");
        return 2;
    }
    char* program[] = {argv[next], nullptr};
    Launched launched;
    if (!Launch(display, program, boxName, launched))
        return Fail(launched.pid, "no painted window");
    const pid_t pid = launched.pid;
    if (!Xdotool("windowfocus --sync " + std::to_string(launched.window)))
        return Fail(pid, "could not focus the window");

    std::string json =
        "{\"paint_ms\": " + std::to_string(Milliseconds(launched.painted - launched.start));
    if (!atPaint) {
        Quiet quiet;
        if (!WaitIdle(display, launched.window, pid, launched.painted,
                      Picture(display, launched.window), quiet))
            return Fail(pid, "the program did not go idle after opening");
        json += ", \"idle_ms\": " + std::to_string(Milliseconds(quiet.since - launched.start));
        json += ", \"rest_kib\": " + std::to_string(ResidentKiB(pid));
        json += ", \"start_peak_kib\": " + std::to_string(PeakResidentKiB(pid));
        if (!ResetPeakResident(pid))
            return Fail(pid, "could not reset the peak resident memory");
    }
    json += ", \"keys\": [";
    for (int key = next + 1; key < argc; ++key) {
        Quiet quiet;
        std::vector<unsigned> before = Picture(display, launched.window);
        const long long cpuBefore = ProcessCpuNanoseconds(pid);
        const auto sent = Clock::now();
        if (!Xdotool(std::string("key --clearmodifiers ") + argv[key]))
            return Fail(pid, "xdotool could not send a key");
        if (!WaitIdle(display, launched.window, pid, sent, std::move(before), quiet))
            return Fail(pid, "the program did not go idle after a key");
        json += std::string(key > next + 1 ? ", " : "") + "{\"key\": \"" + argv[key] + "\"";
        json +=
            ", \"cpu_ms\": " + std::to_string(static_cast<double>(quiet.cpuNs - cpuBefore) / 1e6);
        json += ", \"idle_ms\": " + std::to_string(Milliseconds(quiet.since - sent));
        json += ", \"first_ms\": " +
                std::to_string(quiet.changed ? Milliseconds(quiet.firstChange - sent) : -1.0);
        json += ", \"settled_ms\": " +
                std::to_string(quiet.changed ? Milliseconds(quiet.lastChange - sent) : -1.0) + "}";
    }
    json += "], \"peak_kib\": " + std::to_string(PeakResidentKiB(pid)) + "}";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::printf("%s\n", json.c_str());
    return 0;
}
