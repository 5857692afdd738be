#pragma once

#include <string>

// Who holds the sharing lock of a file that OpenShared refused: the kernel's
// table of file locks names the process, and the process table its program.
// Only what this machine's kernel sees is found: a lock taken on another
// machine over a network file system has no holder here.
namespace plat {

struct LockHolder {
    int pid = 0;         // the holding process, as this process's namespace numbers it
    std::string program; // its program's name, as the process table gives it
};

// The process other than this one that holds a lock (OpenShared) on the
// file at path; false when none is listed, the holder is this process, or
// the tables cannot be read.
[[nodiscard]] bool FindLockHolder(const char* path, LockHolder& out);

// The holder of the lock on the file with the device numbers and inode in a
// text of the kernel's lock table (the format of /proc/locks): the first
// lock that is held, not waited for; 0 when none.
int FindLockHolderIn(const std::string& table, unsigned major, unsigned minor, unsigned long long inode);

} // namespace plat
