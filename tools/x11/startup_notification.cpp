// Test helper: plays a launcher's part of the X11 startup notification protocol for one run of
// a program. It announces a startup sequence ("new:" on the root window, as a launcher does
// before it starts a program from a desktop entry with StartupNotify=true), starts the
// program with DESKTOP_STARTUP_ID set to the sequence's ID and waits for the program's
// "remove:" that ends it.
//
//   startup_notification --shown SECONDS PROGRAM [ARGUMENT...]
//       the remove must come, and when it does a window of the program must already show;
//       the program is then stopped.
//   startup_notification --exits SECONDS PROGRAM [ARGUMENT...]
//       the program ends by itself; the remove must have come by then. Prints the program's
//       exit status.
//   startup_notification --none SECONDS PROGRAM [ARGUMENT...]
//       no sequence and no DESKTOP_STARTUP_ID: a window of the program must show and no
//       remove of any sequence may come; the program is then stopped.
//
// Exits 0 when the run went as its mode says, 1 when not (the reason on stderr), 2 on a
// usage or display error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Mode { Shown, Exits, Unannounced };

struct Atoms {
    Atom begin;
    Atom more;
    Atom pid;
};

// Broadcasts one message as the protocol has it: 20 bytes a client message, the first of
// type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, the last ending in a NUL.
void Broadcast(Display* display, Window sender, const Atoms& atoms, const std::string& message) {
    const Window root = DefaultRootWindow(display);
    const std::size_t length = message.size() + 1;
    for (std::size_t sent = 0; sent < length; sent += 20) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = sender;
        event.xclient.format = 8;
        event.xclient.message_type = sent == 0 ? atoms.begin : atoms.more;
        std::memcpy(event.xclient.data.b, message.c_str() + sent,
                    std::min<std::size_t>(20, length - sent));
        XSendEvent(display, root, False, PropertyChangeMask, &event);
    }
    XFlush(display);
}

// The value of `key` in a message's "KEY=VALUE" list, with the protocol's quoting undone.
std::optional<std::string> Value(const std::string& message, const std::string& key) {
    const std::size_t colon = message.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::size_t at = colon + 1;
    while (at < message.size()) {
        while (at < message.size() && message[at] == ' ')
            ++at;
        const std::size_t equals = message.find('=', at);
        if (equals == std::string::npos)
            return std::nullopt;
        const std::string name = message.substr(at, equals - at);
        std::string value;
        bool quoted = false;
        for (at = equals + 1; at < message.size() && (quoted || message[at] != ' '); ++at) {
            if (message[at] == '"')
                quoted = !quoted;
            else if (message[at] == '\\' && at + 1 < message.size())
                value += message[++at];
            else
                value += message[at];
        }
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// Collects the messages of the protocol from the client messages sent to the root window,
// each sender's pieces joined until the NUL.
class Receiver {
public:
    Receiver(Display* display, const Atoms& atoms) : display_(display), atoms_(atoms) {}

    // The messages complete among the events that have arrived.
    std::vector<std::string> Take() {
        std::vector<std::string> messages;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != ClientMessage || event.xclient.format != 8)
                continue;
            const Atom type = event.xclient.message_type;
            if (type != atoms_.begin && type != atoms_.more)
                continue;
            std::string& pieces = pending_[event.xclient.window];
            if (type == atoms_.begin)
                pieces.clear();
            const char* data = event.xclient.data.b;
            const std::size_t end = strnlen(data, 20);
            pieces.append(data, end);
            if (end < 20) {
                messages.push_back(pieces);
                pending_.erase(event.xclient.window);
            }
        }
        return messages;
    }

private:
    Display* display_;
    Atoms atoms_;
    std::map<Window, std::string> pending_;
};

bool HasPid(Display* display, Window window, Atom pidAtom, pid_t pid) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                         &format, &items, &after, &data) == Success;
    bool match = false;
    if (read && data && items == 1 && format == 32)
        match = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data)
        XFree(data);
    return match;
}

// Whether a top-level window of process `pid` shows on the screen.
bool ProgramWindowShows(Display* display, Atom pidAtom, pid_t pid) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool shows = false;
    for (unsigned int i = 0; i < count && !shows; ++i) {
        XWindowAttributes attributes;
        shows = XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && HasPid(display, children[i], pidAtom, pid);
    }
    if (children)
        XFree(children);
    return shows;
}

pid_t Start(char** argv, const std::string& id) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (id.empty())
            (void)unsetenv("DESKTOP_STARTUP_ID");
        else
            (void)setenv("DESKTOP_STARTUP_ID", id.c_str(), 1);
        execvp(argv[0], argv);
        std::perror("startup_notification: exec");
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    (void)kill(pid, SIGTERM);
    (void)waitpid(pid, nullptr, 0);
}

int Fail(const char* reason, pid_t pid) {
    (void)std::fprintf(stderr, "startup_notification: %s\n", reason);
    if (pid > 0)
        Stop(pid);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::map<std::string, Mode> modes = {
        {"--shown", Mode::Shown}, {"--exits", Mode::Exits}, {"--none", Mode::Unannounced}};
    if (argc < 4 || !modes.contains(argv[1])) {
        (void)std::fprintf(stderr, "usage: startup_notification --shown|--exits|--none SECONDS "
                                   "PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const Mode mode = modes.at(argv[1]);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[2]));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        (void)std::fprintf(stderr, "startup_notification: no X display\n");
        return 2;
    }
    // Closed on every way out, so that a sanitizer build finds nothing left of it.
    const std::unique_ptr<Display, int (*)(Display*)> closing(display, XCloseDisplay);
    const Atoms atoms = {XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False),
                         XInternAtom(display, "_NET_STARTUP_INFO", False),
                         XInternAtom(display, "_NET_WM_PID", False)};
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, PropertyChangeMask);
    const Window sender = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    Receiver receiver(display, atoms);

    std::string id;
    if (mode != Mode::Unannounced) {
        id = "codecount-test-" + std::to_string(getpid()) + "_TIME0";
        Broadcast(display, sender, atoms, "new: ID=" + id + " NAME=codecount SCREEN=0");
    }
    const pid_t pid = Start(argv + 3, id);

    bool removed = false;
    std::optional<int> status;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& message : receiver.Take()) {
            if (message.rfind("remove:", 0) != 0)
                continue;
            if (mode == Mode::Unannounced)
                return Fail(("a remove came with no sequence: " + message).c_str(), pid);
            if (Value(message, "ID") != id)
                continue;
            if (removed)
                return Fail("the sequence was removed twice", status ? 0 : pid);
            removed = true;
            // The program's requests reach the server in order, so a window it mapped before
            // it sent the remove shows by now.
            if (mode == Mode::Shown) {
                if (!ProgramWindowShows(display, atoms.pid, pid))
                    return Fail("the sequence was removed before any window showed", pid);
                Stop(pid);
                return 0;
            }
        }
        if (mode == Mode::Unannounced && ProgramWindowShows(display, atoms.pid, pid)) {
            // Whatever the program sent along with showing its window has arrived after a
            // round trip and a moment.
            XSync(display, False);
            usleep(300 * 1000);
            for (const std::string& message : receiver.Take())
                if (message.rfind("remove:", 0) == 0)
                    return Fail(("a remove came with no sequence: " + message).c_str(), pid);
            Stop(pid);
            return 0;
        }
        if (status) {
            if (mode != Mode::Exits)
                return Fail("the program ended before its window showed", 0);
            if (!removed)
                return Fail("the program ended and the sequence was not removed", 0);
            (void)std::printf("exit status %d\n", *status);
            return 0;
        }
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            // What it sent before it ended is read after one more round trip.
            XSync(display, False);
            continue;
        }
        pollfd descriptor = {ConnectionNumber(display), POLLIN, 0};
        (void)poll(&descriptor, 1, 10);
    }
    return Fail(removed ? "the program did not end in time" : "no remove came in time",
                status ? 0 : pid);
}
