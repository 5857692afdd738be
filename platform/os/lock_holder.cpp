/*
 * Turns a path into the process that holds a lock on its file. Stat gives the device numbers and
 * inode, the text of /proc/locks is searched for the same three numbers, and the pid found there
 * is looked up under /proc for its program name. The search takes the table as a string, so it
 * works on any text of that format.
 */
#include "platform/os/lock_holder.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/os/file_share.h"

namespace plat {

namespace {

std::string ReadAll(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program name of the process: its command name, without the line end.
std::string ProgramOf(int pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/comm";
    std::string name = ReadAll(path.c_str());
    // The kernel ends the name with a line feed, which would otherwise end up in a message built
    // from it.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

} // namespace

int FindLockHolderIn(const std::string& table, unsigned major, unsigned minor, unsigned long long inode) {
    // A line: "N: FLOCK  ADVISORY  WRITE pid maj:min:inode start end"; a
    // process waiting for the lock has "->" after the number.
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, file;
        int pid = 0;
        if (!(fields >> number >> kind) || kind == "->")
            continue;
        // A lock tied to an open file description is listed with pid -1; it names no process, so
        // the search goes on.
        if (!(fields >> advisory >> access >> pid >> file) || pid <= 0)
            continue;
        unsigned fileMajor = 0, fileMinor = 0;
        unsigned long long fileInode = 0;
        // Device numbers are hexadecimal and the inode decimal: "08:10:131" reads as major 8,
        // minor 16, inode 131.
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &fileMajor, &fileMinor, &fileInode) != 3)
            continue;
        if (fileMajor == major && fileMinor == minor && fileInode == inode)
            return pid;
    }
    return 0;
}

bool FindLockHolder(const char* path, LockHolder& out) {
    out = LockHolder();
    struct stat st;
    if (!path || ::stat(ResolvePath(path).c_str(), &st) != 0)
        return false;
    const int pid = FindLockHolderIn(ReadAll("/proc/locks"), major(st.st_dev), minor(st.st_dev),
                                     static_cast<unsigned long long>(st.st_ino));
    if (pid <= 0 || pid == static_cast<int>(::getpid()))
        return false;
    out.pid = pid;
    // The holder may have exited since the table was read; its name is then empty and the answer
    // is false, though out.pid is already set.
    out.program = ProgramOf(pid);
    return !out.program.empty();
}

} // namespace plat
