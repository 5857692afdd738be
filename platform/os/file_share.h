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
// What the lookup of ResolvePath saw of the path it answers: there (it
// exists, or its folder lists it), absent (a component matched nothing),
// or unknown (not looked at as a whole).
enum class PathSeen { kUnknown, kThere, kAbsent };
// ResolvePath, telling what it saw: for a caller that would otherwise ask
// the system again whether the answer exists.
std::string ResolvePath(const char* path, PathSeen* seen);

// fopen with one of the modes "rb", "r+b", "w+b" (also without 'b'), under
// the sharing mode. The path is resolved first (ResolvePath). A "w" mode
// creates the file or empties it only once the lock is held, so a file that
// someone else holds keeps its contents. Null when the file cannot be
// opened or locked (errno tells why: EWOULDBLOCK for a sharing conflict).
FILE* OpenShared(const char* path, const char* mode, int share);

// OpenShared(path, "rb", share) of a regular file only: the file actually
// opened is checked, whatever name or link reached it, and a device, pipe
// or directory is refused without waiting on it. Null when the file cannot
// be opened; *not_regular (when given) tells whether it exists but is no
// regular file.
FILE* OpenRegularForReading(const char* path, int share, bool* not_regular);

// OpenShared(path, "w", kShareDenyReadWrite) of a lock file whose name the
// caller has already chosen as every opener spells it: the path is opened as
// given, never looked for in another letter case. A new file is created
// with O_CREAT|O_EXCL|O_NOFOLLOW; one left there is opened, and emptied
// once the lock is held when it is not empty. Null when it cannot be opened
// or locked (errno EWOULDBLOCK: another opener holds it).
FILE* OpenLockAsSpelt(const char* path);

// True when any of the paths names an entry (a file, a link), found as
// EntryExists finds one: as spelt or in another letter case. Paths in one
// folder that opens as spelt are answered by one listing of it.
bool AnyEntryExists(const char* const* paths, int count);

// One entry of a folder as a listing reads it: its name, and whether it is
// a regular file itself (false for a link, whatever it points to, and for
// an entry whose kind the file system does not tell).
struct ListedName {
    std::string name;
    bool regular;
};
// The entries of the folder spelt exactly as given ("" is the working
// folder), "." and ".." left out, in one pass over it: for a caller with
// several names of one folder to look for. Only names that begin with
// prefix, ASCII letters in any case, are kept (every name when it is
// empty): a caller whose names all begin alike takes no copies of the
// folder's other names. False, with out empty, when the folder does not
// open as spelt.
bool ListFolderAsSpelt(const std::string& folder, std::vector<ListedName>& out, const std::string& prefix = {});
// True when an entry of the listing bears one of the names in any (ASCII)
// letter case: what AnyEntryExists answers of paths in the listed folder.
bool ListingHasAny(const std::vector<ListedName>& listing, const char* const* names, int count);

// True when the (resolved) path may be read, or written when write is set.
bool CanAccess(const char* path, bool write);

// The last-modification time of the (resolved) path; false when it has none.
bool GetModificationTime(const char* path, long long& seconds);

// Deletes the (resolved) file; false when it cannot.
[[nodiscard]] bool DeleteFile(const char* path);

// Moves the file from over to (replacing a file there) in one step, so that
// readers see either the old or the new file; false when it cannot. The
// moved file takes the permission bits of the one it replaces
// (ReplaceKeepingMode). Both paths are resolved.
[[nodiscard]] bool ReplaceFile(const char* from, const char* to);

} // namespace plat
