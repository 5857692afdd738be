#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Files opened the way the system's binary project files and script files
// are opened on Windows: paths written with '\' or in another letter case
// still name the file, and a file can be opened so that other openers are
// kept from reading or writing it while it is open.
//
// Sharing is mapped onto advisory whole-file locks (flock): an open that
// denies others reading and writing, or that writes, holds an exclusive
// lock; an open for reading that denies others writing holds a shared lock.
// Locks are taken without waiting: a file that another opener holds in a
// conflicting way does not open. The locks bind every opener that uses these
// functions, within this process as between processes.
namespace plat {

// Sharing modes of OpenShared.
constexpr int kShareDenyReadWrite = 0x10;
constexpr int kShareDenyWrite = 0x20;
// No lock: others may do anything.
constexpr int kShareDenyNone = 0x40;

// The path with every '\' turned into '/'. When that path does not exist
// as written, each component is looked up in its directory without regard
// to (ASCII) letter case, from the first component that is missing on; a
// component that matches nothing is kept as written, and so are the rest
// (so a file about to be created keeps its given name).
std::string ResolvePath(const char* path);

// The names in one folder, listed once, answering for any number of names in
// it what ResolvePath would answer while the folder is unchanged: for an
// open that asks after several side files of one set, one listing instead of
// one per missing name. Only names whose folder exists as spelt are
// answered (the folder part is not looked up again); a caller that changed
// the folder since the listing, or lets others change it, asks ResolvePath.
class FolderNames {
public:
    // Lists the folder that holds path (the part before its last '/' or
    // '\'; the working folder when there is none). False when that folder
    // does not exist as spelt or cannot be read.
    [[nodiscard]] bool ListFolderOf(const char* path);

    // The path as ResolvePath gives it at the time of the listing: its
    // folder part as written ('\' turned into '/') and the entry whose
    // name equals its last component, exactly or else without regard to
    // (ASCII) letter case; the component as written when none does.
    // REQUIRES: a listing of path's folder (InFolder).
    std::string Resolve(const char* path) const;

    // True when an entry in any letter case stands for path's last component.
    // REQUIRES: InFolder(path).
    bool Holds(const char* path) const;

    // True when a listing was taken and path's folder part names its folder
    // (as spelt, or as another name of the same folder).
    bool InFolder(const char* path) const;

private:
    // The entry standing for name; null when none.
    const std::string* Find(const std::string& name) const;

    bool listed_ = false;
    std::string folder_;             // the folder part as written, '/'-separated, with its final '/'
    std::vector<std::string> names_; // the folder's entries, in the order the system listed them
    unsigned long long device_ = 0;  // the folder's device and inode, for another name of it
    unsigned long long inode_ = 0;
};

// fopen with one of the modes "rb", "r+b", "w+b" (also without 'b'), under
// the sharing mode. The path is resolved first (ResolvePath). A "w" mode
// creates the file or empties it only once the lock is held, so a file that
// someone else holds keeps its contents. Null when the file cannot be
// opened or locked (errno tells why: EWOULDBLOCK for a sharing conflict).
FILE* OpenShared(const char* path, const char* mode, int share);
// OpenShared of a path that is already resolved (FolderNames::Resolve): the
// name is opened or created exactly as spelt, without a lookup.
FILE* OpenSharedAsSpelt(const std::string& resolved, const char* mode, int share);

// OpenShared(path, "rb", share) of a regular file only: the file actually
// opened is checked, whatever name or link reached it, and a device, pipe
// or directory is refused without waiting on it. Null when the file cannot
// be opened; *not_regular (when given) tells whether it exists but is no
// regular file.
FILE* OpenRegularForReading(const char* path, int share, bool* not_regular);

// True when the (resolved) path may be read, or written when write is set.
bool CanAccess(const char* path, bool write);

// The last-modification time of the (resolved) path; false when it has none.
bool GetModificationTime(const char* path, long long& seconds);

// Deletes the (resolved) file; false when it cannot.
[[nodiscard]] bool DeleteFile(const char* path);

// Moves the file from over to (replacing a file there) in one step, so that
// readers see either the old or the new file; false when it cannot. Both
// paths are resolved.
[[nodiscard]] bool ReplaceFile(const char* from, const char* to);

} // namespace plat
