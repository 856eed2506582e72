// Starts a program on the X display in $DISPLAY and watches it from the
// outside, without its help:
//  - how long from the start until its top-level window named NAME is mapped
//    (the display should have no window manager, so top-level windows are
//    children of the root and their MapNotify comes to us at once), and the
//    CPU time it had used by then;
//  - its peak resident memory (VmHWM), read once it has settled, just
//    before it is asked to close;
//  - optionally, its context switches over an idle spell, summed over all
//    its threads: each one is a wake-up.
// Then closes the window as a window manager would (WM_DELETE_WINDOW) and
// waits for the program to end.
//
//   window_watch --name NAME [--settle MS] [--idle S] -- PROGRAM [ARGS...]
//   window_watch --pid PID [--settle MS] [--idle S]
//
// The second form takes a program already running with its window shown,
// on any display, from the settling on; it closes nothing (bench/sway_watch.py
// uses it on Wayland, so that both read a process alike).
//
// Prints `key = value` lines.

#include "bench/ProcReading.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void usage()
{
    std::fputs("usage: window_watch --name NAME [--settle MS] [--idle S] -- PROGRAM [ARGS...]\n"
               "       window_watch --pid PID [--settle MS] [--idle S]\n",
               stderr);
    std::exit(2);
}

std::optional<std::string> textProperty(Display *dpy, Window w, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 1024, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success
        || !data)
        return std::nullopt;
    std::string text;
    if (format == 8)
        text.assign(reinterpret_cast<const char *>(data), items);
    XFree(data);
    if (type == None)
        return std::nullopt;
    return text;
}

bool hasName(Display *dpy, Window w, const std::string &name)
{
    static const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    for (Atom property : {netWmName, static_cast<Atom>(XA_WM_NAME)}) {
        if (auto text = textProperty(dpy, w, property); text && *text == name)
            return true;
    }
    return false;
}

// From the settling on: the wake-ups over an idle spell, if asked for, and
// the memory.
void settledFigures(pid_t pid, int settleMs, double idleSeconds)
{
    const std::string proc = std::to_string(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    if (idleSeconds > 0) {
        const TSwitches before = ContextSwitches(proc);
        const auto from = TClock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        const TSwitches after = ContextSwitches(proc);
        const double span = std::chrono::duration<double>(TClock::now() - from).count();
        const long voluntary = after.voluntary - before.voluntary;
        const long involuntary = after.involuntary - before.involuntary;
        std::printf("idle_seconds = %.2f\n", span);
        std::printf("idle_threads = %d\n", after.threads);
        std::printf("idle_voluntary_switches = %ld\n", voluntary);
        std::printf("idle_involuntary_switches = %ld\n", involuntary);
        std::printf("idle_wakeups_per_s = %.2f\n", static_cast<double>(voluntary + involuntary) / span);
    }
    const std::string status = "/proc/" + proc + "/status";
    std::printf("vmhwm_kb = %ld\n", StatusField(status, "VmHWM"));
    std::printf("vmrss_kb = %ld\n", StatusField(status, "VmRSS"));
    std::fflush(stdout);
}

bool exited(pid_t pid, int timeoutMs)
{
    const auto until = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (TClock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string name;
    pid_t running = 0;
    int settleMs = 1000;
    double idleSeconds = 0;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--" ) {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            usage();
        if (a == "--name")
            name = argv[++i];
        else if (a == "--pid")
            running = static_cast<pid_t>(std::atol(argv[++i]));
        else if (a == "--settle")
            settleMs = std::atoi(argv[++i]);
        else if (a == "--idle")
            idleSeconds = std::atof(argv[++i]);
        else
            usage();
    }
    if (running > 0 && name.empty() && i >= argc) {
        if (kill(running, 0) != 0) {
            std::fprintf(stderr, "window_watch: no process %d\n", static_cast<int>(running));
            return 1;
        }
        settledFigures(running, settleMs, idleSeconds);
        return 0;
    }
    if (name.empty() || running > 0 || i >= argc)
        usage();

    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fputs("window_watch: cannot open the display\n", stderr);
        return 2;
    }
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto start = TClock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ConnectionNumber(dpy));
        execvp(argv[i], argv + i);
        std::perror("window_watch: exec");
        _exit(127);
    }

    // Until the named window is mapped: 20 s at most.
    Window window = None;
    std::set<Window> unnamed;  // mapped before they had the name, checked again
    const auto deadline = start + std::chrono::seconds(20);
    while (window == None && TClock::now() < deadline) {
        while (window == None && XPending(dpy) > 0) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == MapNotify && e.xmap.event == root) {
                if (hasName(dpy, e.xmap.window, name))
                    window = e.xmap.window;
                else
                    unnamed.insert(e.xmap.window);
            } else if (e.type == DestroyNotify) {
                unnamed.erase(e.xdestroywindow.window);
            }
        }
        if (window != None)
            break;
        for (Window w : unnamed) {
            if (hasName(dpy, w, name)) {
                window = w;
                break;
            }
        }
        if (window != None)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fputs("window_watch: the program ended before its window showed\n", stderr);
            return 1;
        }
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, 2);
    }
    const auto mapped = TClock::now();
    const double cpuAtMap = window != None ? CpuMs(std::to_string(pid)) : 0;
    if (window == None) {
        std::fprintf(stderr, "window_watch: no window named '%s' within 20 s\n", name.c_str());
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return 1;
    }
    std::printf("map_ms = %.1f\n", std::chrono::duration<double, std::milli>(mapped - start).count());
    std::printf("cpu_at_map_ms = %.1f\n", cpuAtMap);
    std::fflush(stdout);

    settledFigures(pid, settleMs, idleSeconds);

    // Close it as a window manager would; failing that, end it.
    XClientMessageEvent close{};
    close.type = ClientMessage;
    close.window = window;
    close.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    close.format = 32;
    close.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    close.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, reinterpret_cast<XEvent *>(&close));
    XFlush(dpy);
    if (!exited(pid, 5000)) {
        kill(pid, SIGTERM);
        if (!exited(pid, 2000)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::fputs("window_watch: the program did not close on WM_DELETE_WINDOW\n", stderr);
    }
    XCloseDisplay(dpy);
    return 0;
}
