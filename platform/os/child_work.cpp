#include "platform/os/child_work.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#if defined(__SANITIZE_ADDRESS__)
#define QN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(QN_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

namespace plat {
namespace {

// The child's death is its own: none of the program's handlers of fatal
// signals (nor, in a sanitized build, its death callback) runs for it.
void DropFatalHandlers() {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU})
        signal(sig, SIG_DFL);
#if defined(QN_ADDRESS_SANITIZER)
    __sanitizer_set_death_callback(nullptr);
#endif
}

void Limit(int resource, rlim_t value) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0)
        return;
    // Only lowered: a limit the process already has stays.
    if (limit.rlim_max != RLIM_INFINITY && value > limit.rlim_max)
        value = limit.rlim_max;
    limit.rlim_cur = value;
    (void)setrlimit(resource, &limit);
}

[[noreturn]] void RunChild(const std::function<std::string()>& work, int fd, const ChildLimits& limits) {
    DropFatalHandlers();
    if (limits.cpuSeconds > 0)
        Limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds));
#if !defined(QN_ADDRESS_SANITIZER)
    // The sanitizer reserves far more address space than it uses.
    if (limits.addressSpaceBytes > 0)
        Limit(RLIMIT_AS, static_cast<rlim_t>(limits.addressSpaceBytes));
#endif
    // An exception must end the child here: unwound further, the copy of
    // the caller would go on running the caller's own code (a second
    // program writing its files and talking to its peers).
    std::string bytes;
    try {
        bytes = work();
    } catch (...) {
        _exit(4);
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(3);
        sent += static_cast<size_t>(n);
    }
    // No exit handlers and no flushing of buffers that are the parent's.
    _exit(0);
}

} // namespace

ChildOutcome RunInChild(const std::function<std::string()>& work, std::string& output,
                        const ChildLimits& limits) {
    output.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return ChildOutcome::kFailed;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return ChildOutcome::kFailed;
    }
    if (pid == 0) {
        close(fds[0]);
        RunChild(work, fds[1], limits);
    }
    close(fds[1]);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.wallSeconds);
    std::string received;
    bool timedOut = false, ended = false;
    char buffer[65536];
    while (!ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        struct pollfd p = {fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left > 1000000 ? 1000000 : left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue; // the deadline is checked again above
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            received.append(buffer, static_cast<size_t>(n));
        else
            ended = true; // the end of the pipe, or a read that failed: the child's status tells
    }
    close(fds[0]);
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (timedOut)
        return ChildOutcome::kTimedOut;
    if (waited != pid || !ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ChildOutcome::kFailed;
    output = std::move(received);
    return ChildOutcome::kDone;
}

} // namespace plat
