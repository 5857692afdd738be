#pragma once
// A step of a test's workload run in a child process that the test traces
// and kills just before one of its file-changing system calls, to show what
// a crash at that point leaves on the disk.

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace fileengtest {

// True for the system calls that change a file or a folder: the steps at
// which a stopped process can leave something half done.
inline bool ChangesFiles(const __ptrace_syscall_info& call) {
    switch (call.entry.nr) {
    case SYS_open:
        return (call.entry.args[1] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_openat:
        return (call.entry.args[2] & (O_CREAT | O_TRUNC)) != 0;
    case SYS_creat:
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_truncate:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_link:
    case SYS_linkat:
    case SYS_symlink:
    case SYS_copy_file_range:
    case SYS_sendfile:
        return true;
    default:
        return false;
    }
}

// Runs prepare and then step in a child process that this process traces.
// The child is killed when it is about to make its file-changing call number
// killAt of step (counted from 0); a negative killAt lets it finish. Before
// each such call, while the child waits, stopped is called. The answer is
// the number of such calls step began (all of them when it was let finish),
// or -1 when the child went wrong.
inline int RunKilledAt(const std::function<bool()>& prepare, const std::function<bool()>& step, int killAt,
                       const std::function<void()>& stopped = nullptr) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(10);
        alarm(60);
        raise(SIGSTOP); // the tracer sets its options
        if (!prepare())
            _exit(11);
        raise(SIGSTOP); // the step begins
        const bool ok = step();
        raise(SIGSTOP); // the step ended
        _exit(ok ? 0 : 12);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        return -1;
    (void)ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    (void)ptrace(PTRACE_CONT, child, nullptr, nullptr);
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGSTOP) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    int calls = 0;
    for (;;) {
        (void)ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
        if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
            return -1;
        if (WSTOPSIG(status) == SIGSTOP)
            break; // the step ended
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        __ptrace_syscall_info call{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof call, &call) <= 0 ||
            call.op != PTRACE_SYSCALL_INFO_ENTRY || !ChangesFiles(call))
            continue;
        if (stopped)
            stopped();
        if (calls == killAt) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return calls;
        }
        ++calls;
    }
    (void)ptrace(PTRACE_CONT, child, nullptr, nullptr);
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return calls;
}

} // namespace fileengtest
