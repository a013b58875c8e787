// Times a window program from its start to the first paint of its window "Form1", and on to
// its exit after the window system asks the window to close. Prints one line:
//     <ms to first paint> <ms to exit> <peak RSS in KiB>
// The paint is seen when a pixel of the window stops being black, the colour an unpainted
// window has on Xvfb; the peak RSS is the kernel's, as /usr/bin/time reports it.
//
// With --accept-box NAME, a window of that name that shows up first (a message box the
// program shows while it starts, as codecount does for a file of more records than its
// table) is answered with Enter, as a user would, and the timing goes on to "Form1". A
// fourth figure then says when the program first painted a window, the box or "Form1": the
// end of its opening, as the box shows once the file is loaded.
//
// With --read FILE it times the floor of opening a file instead: a plain read(2) of the whole
// file into a freshly malloc'ed buffer, in a process of its own as a program's start is.
// Prints <ms> <peak RSS in KiB>.
//
// With --floor FILE it times the floor of opening a file to its lines (OpenFloor): a read
// into huge pages with the line feeds counted in vector lanes as it goes. Prints <ms> <peak
// RSS in KiB> <line feeds>.
//
// With --warm MiB it touches that much fresh memory and gives it back, so that the run after it
// finds memory the system has used lately: a virtual machine may hand free memory back to its
// host, and the next touch of it then costs far more than on a real machine (two seconds a GiB
// here). Each run measured after the same warming pays alike.
#include "OpenFloor.h"
#include "X11Window.h"

#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int PlainRead(const char* path) {
    const auto start = Clock::now();
    const int fd = open(path, O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror(path);
        return 1;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    std::unique_ptr<char[]> bytes(new char[size]);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes.get() + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %ld\n", ms, usage.ru_maxrss);
    return got == size ? 0 : 1;
}

int Floor(const char* path) {
    const auto start = Clock::now();
    const OpenFloorResult floor = OpenFloor(path);
    const double ms = Milliseconds(start, Clock::now());
    if (!floor.ok) {
        std::perror(path);
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %ld %llu\n", ms, usage.ru_maxrss,
                static_cast<unsigned long long>(floor.lineFeeds));
    return 0;
}

int Warm(std::size_t mib) {
    const std::size_t bytes = mib << 20;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("startup_timer: warm");
        return 1;
    }
    madvise(memory, bytes, MADV_HUGEPAGE);
    std::memset(memory, 1, bytes);
    munmap(memory, bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--warm") == 0)
        return Warm(std::strtoull(argv[2], nullptr, 10));
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0)
        return PlainRead(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0)
        return Floor(argv[2]);
    const char* boxName = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--accept-box") == 0) {
        boxName = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_timer [--accept-box NAME] PROGRAM [ARGS...]\n"
                             "       startup_timer --read FILE\n"
                             "       startup_timer --floor FILE\n"
                             "       startup_timer --warm MiB\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_timer: no X display\n");
        return 2;
    }
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    Window window = 0;
    const auto deadline = start + std::chrono::seconds(30);
    bool boxAnswered = false;
    std::optional<Clock::time_point> boxPainted;
    while (!(window = FindViewableWindow(display, DefaultRootWindow(display), "Form1")) ||
           !Painted(display, window)) {
        if (boxName && !boxAnswered) {
            const Window box = FindViewableWindow(display, DefaultRootWindow(display), boxName);
            if (box && Painted(display, box)) {
                boxPainted = Clock::now();
                const std::string command = "xdotool windowfocus --sync " + std::to_string(box) +
                                            " key --clearmodifiers Return";
                boxAnswered = std::system(command.c_str()) == 0;
            }
        }
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            std::fprintf(stderr, "startup_timer: no painted window\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto painted = Clock::now();

    RequestClose(display, window);

    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto exited = Clock::now();
    std::printf("%.1f %.1f %ld", Milliseconds(start, painted), Milliseconds(start, exited),
                usage.ru_maxrss);
    if (boxName)
        std::printf(" %.1f", Milliseconds(start, boxPainted.value_or(painted)));
    std::printf("\n");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
