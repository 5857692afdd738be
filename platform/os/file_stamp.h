#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// What tells one state of a file from another without reading it: for a
// caller that vouches for a file's contents at one time and must notice
// when anything has written it since, through any program.
namespace plat {

struct RawFileStamp {
    int64_t size;
    uint64_t inode; // another file put under the name has another one
    uint64_t device;
    int64_t modifiedNs; // time of the last write
    int64_t changedNs;  // time of the last change of contents or attributes; no program can set it
};

// The stamp of the open file; false when the system cannot give it.
inline bool RawStampOf(int fd, RawFileStamp& out) noexcept {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return false;
    out.size = static_cast<int64_t>(st.st_size);
    out.inode = static_cast<uint64_t>(st.st_ino);
    out.device = static_cast<uint64_t>(st.st_dev);
    out.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

// The length of a boot id's text.
constexpr int kBootIdLength = 36;

// The id of the system's current boot (kBootIdLength characters, no
// terminator): what a file's unsynced writes survive is the boot they were
// made in, since a crash or a power cut of the system ends it. False when
// the system does not give one.
inline bool BootId(char* out) noexcept {
    std::FILE* file = std::fopen("/proc/sys/kernel/random/boot_id", "r");
    if (!file)
        return false;
    const size_t got = std::fread(out, 1, kBootIdLength, file);
    std::fclose(file);
    return got == static_cast<size_t>(kBootIdLength);
}

} // namespace plat
