// Spawn to the first window: the time from starting a program until its main
// frame's caption announces that its first MDI child is open, qncorvel on the
// example project against a plain Qt 6 program (bench/spawn_peer.cpp) doing
// the same: a main window, an MDI area, one child, then the caption. Both
// run under one X server (DISPLAY, or an Xvfb this program starts), with the
// same environment, in turns (the side that starts alternates every round);
// each side's figure is the median of its rounds, in wall-clock time, since
// the wait is what a user sees. A round counts only when the caption came
// and the program was still running; then the program is ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/paired.h"

extern char** environ;

namespace {

constexpr int kRounds = 20;
constexpr double kRoundTimeoutSeconds = 15;
const char kCaption[] = "Hello started";

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// An Xvfb on a display of its own, used when DISPLAY is not set.
class OwnDisplay {
  public:
    OwnDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d && *d)
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
            return;
        }
        close(fds[1]);
        char buffer[32] = {};
        const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (n <= 0)
            return;
        setenv("DISPLAY", (":" + std::to_string(std::strtol(buffer, nullptr, 10))).c_str(), 1);
    }
    ~OwnDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

  private:
    pid_t pid_ = 0; // the Xvfb started here, 0 when DISPLAY was given
};

int IgnoreXError(Display*, XErrorEvent*) {
    return 0; // windows come and go while they are watched
}

// The window's caption: _NET_WM_NAME, else WM_NAME.
std::string Caption(Display* display, Window window) {
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!text.empty())
            return text;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

// Watches new top-level windows for the caption.
class CaptionWatch {
  public:
    explicit CaptionWatch(Display* display) : display_(display) {
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }

    // Drops what earlier rounds left queued.
    void Reset() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
    }

    // Waits until some top-level window shows the caption; false on timeout.
    bool Wait(double deadline, pid_t child) {
        for (;;) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                Window w = None;
                if (e.type == CreateNotify) {
                    w = e.xcreatewindow.window;
                    XSelectInput(display_, w, PropertyChangeMask);
                    XSync(display_, False);
                } else if (e.type == PropertyNotify) {
                    w = e.xproperty.window;
                }
                if (w != None && Caption(display_, w) == kCaption)
                    return true;
            }
            if (Now() > deadline || waitpid(child, nullptr, WNOHANG) == child)
                return false;
            usleep(200);
        }
    }

  private:
    Display* display_;
};

struct Side {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> times;
    int failures = 0;
};

void RunRound(CaptionWatch& watch, Side& side) {
    watch.Reset();
    std::vector<char*> argv;
    for (std::string& a : side.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const double start = Now();
    // The programs' own messages would only interleave with the results.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        ++side.failures;
        return;
    }
    const bool shown = watch.Wait(start + kRoundTimeoutSeconds, pid);
    const double elapsed = Now() - start;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        usleep(10000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (shown)
        side.times.push_back(elapsed);
    else
        ++side.failures;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_SpawnToFirstWindow(benchmark::State& state) {
    OwnDisplay own;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return state.SkipWithError("no X display (set DISPLAY or install Xvfb)");
    XSetErrorHandler(IgnoreXError);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    CaptionWatch watch(display);
    Side ours{"qncorvel", {QN_BENCH_QNCORVEL, QN_BENCH_PROJECT}, {}, 0};
    Side peer{"plain Qt MDI", {QN_BENCH_PEER}, {}, 0};
    // One unmeasured start of each warms the file cache and the font cache.
    RunRound(watch, ours);
    RunRound(watch, peer);
    ours.times.clear();
    peer.times.clear();
    for (int i = 0; i < kRounds; ++i) {
        RunRound(watch, i % 2 ? peer : ours);
        RunRound(watch, i % 2 ? ours : peer);
    }
    XCloseDisplay(display);
    bench::Paired p{Median(peer.times), Median(ours.times), ours.failures == 0 && peer.failures == 0};
    bench::Record("spawn to the first window (median)", peer.name, p, "ratio >= 0.67 and < 150 ms");
    if (!p.same)
        return state.SkipWithError("a program did not show its first window");
    for (auto _ : state)
        state.SetIterationTime(p.ours);
    state.counters["peer_ms"] = p.peer * 1e3;
    state.counters["ratio"] = p.ours > 0 ? p.peer / p.ours : 0;
}
BENCHMARK(BM_SpawnToFirstWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
