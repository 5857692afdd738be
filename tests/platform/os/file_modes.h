#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

// What the tests of saves that write a file beside the old one and move it
// over it look at: the permission bits a file has, under a umask of the
// test's own choosing.
namespace filemodes {

// The permission bits of the file at path (through links); -1 when there is none.
inline int ModeOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// Makes the file's permission bits exactly mode (the umask left out).
inline void SetMode(const std::filesystem::path& path, int mode) {
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

// The process's umask for the scope. 002 by default: a new file is then
// 0664, which no mode the tests give their files is.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask = 002) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t old_;
};

// The modes of a user's file that a save keeps: readable by the group only,
// by others but not the group, by the owner alone.
constexpr int kKeptModes[] = {0640, 0604, 0600};

// The mode a new file gets under UmaskScope's default.
constexpr int kNewFileMode = 0664;

// A save over a file of the mode, with or without a link to another file
// put where the save's temporary file goes.
struct SaveCase {
    int mode;
    bool link;
    std::string Name() const { return std::to_string(mode) + (link ? " with a link planted" : ""); }
};
// Each kept mode, then one with a link planted.
inline std::vector<SaveCase> SaveCases() {
    std::vector<SaveCase> cases;
    for (const int mode : kKeptModes)
        cases.push_back({mode, false});
    cases.push_back({0640, true});
    return cases;
}

} // namespace filemodes
