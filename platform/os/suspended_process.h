#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program started but held before it runs: the child process waits on a
// pipe until Resume lets it replace itself with the program; destroyed
// without Resume, the child ends without running it. Before the program
// starts the child closes every descriptor it inherited, so it holds none of
// this process's files.
namespace plat {

class SuspendedProcess {
public:
    // Starts the child for argv (argv[0] a path, or a name looked up on
    // PATH); null when argv is empty, the program is not found or fork fails.
    static SuspendedProcess* Start(const std::vector<std::string>& argv);
    ~SuspendedProcess();
    SuspendedProcess(const SuspendedProcess&) = delete;
    SuspendedProcess& operator=(const SuspendedProcess&) = delete;

    // Lets the child run the program; false when it was resumed already or
    // the child is gone.
    bool Resume();
    pid_t Pid() const { return pid_; }

private:
    SuspendedProcess(pid_t pid, int go_fd) : pid_(pid), go_fd_(go_fd) {}
    pid_t pid_;
    int go_fd_; // the pipe's write end until Resume; -1 after
};

} // namespace plat
