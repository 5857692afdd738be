#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The Win32 file copy and a folder listing by path, for the disk files and
// directories of the class layer. Paths are resolved first (ResolvePath).
namespace plat {

// Copies the file's bytes to a new file; with fail_if_exists the target's
// name must be free (an existing one is left alone and the copy fails),
// else it is replaced by a whole copy only, keeping its permissions. A new
// target is written beside its name, synced and moved there without
// replacing anything, so that it is never seen cut short either. True
// only once the copy and its name are synced to the disk. False when
// anything fails, a short write, a failing close or sync included; a failed
// copy removes a target it made, and leaves an existing one as it was
// unless only the last sync of its folder failed (it then holds the copy).
[[nodiscard]] bool CopyFile(const char* from, const char* to, bool fail_if_exists);

// One name of a folder listing.
struct FolderEntry {
    std::string name;       // without the folder part
    bool directory = false; // a folder (a link is taken for what it leads to)
    int64_t size = 0;       // bytes
    int64_t modified = 0;   // seconds since 1970
};

// Every name of the folder, "." and ".." included, folders first, each
// group in ascending byte order of the names. The current directory is not
// touched. False (and no entries) when the folder cannot be read.
[[nodiscard]] bool ListFolder(const char* path, std::vector<FolderEntry>& out);

} // namespace plat
