#include "platform/os/suspended_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace plat {
namespace {

// The program's path: argv[0] itself when it names a folder, else the first
// executable of that name on PATH.
std::string ProgramPath(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

} // namespace

SuspendedProcess* SuspendedProcess::Start(const std::vector<std::string>& argv) {
    if (argv.empty())
        return nullptr;
    const std::string program = ProgramPath(argv[0]);
    if (program.empty())
        return nullptr;
    // Everything the child needs is made before fork: between fork and exec
    // it may only make calls that are safe in a copy of a threaded process.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (pid == 0) {
        close(fds[1]);
        char go = 0;
        ssize_t n;
        do {
            n = read(fds[0], &go, 1);
        } while (n < 0 && errno == EINTR);
        if (n != 1)
            _exit(0); // never resumed: the program does not run
        close_range(3, ~0U, 0);
        execv(program.c_str(), args.data());
        _exit(127);
    }
    close(fds[0]);
    return new SuspendedProcess(pid, fds[1]);
}

SuspendedProcess::~SuspendedProcess() {
    if (go_fd_ >= 0) {
        close(go_fd_); // the child sees the end of the pipe and ends
        waitpid(pid_, nullptr, 0);
    }
}

bool SuspendedProcess::Resume() {
    if (go_fd_ < 0)
        return false;
    // A child killed meanwhile must not take this process down with SIGPIPE.
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    const char go = 1;
    ssize_t n;
    do {
        n = write(go_fd_, &go, 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(go_fd_);
    go_fd_ = -1;
    return n == 1;
}

} // namespace plat
