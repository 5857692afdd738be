#pragma once

#include <cstddef>
#include <cstdint>

// Descriptor-level binary files as the C runtime's _open/_read/_write give
// them on Windows: no sharing locks, positioned reads and writes. Paths may
// be written with '\' or in another letter case (ResolvePath).
namespace plat {

// Opens an existing file for reading and writing; -1 when it cannot.
int RawOpen(const char* path) noexcept;
// Creates a new file for reading and writing with read and write permission
// for the owner; -1 when it exists already or cannot be created.
int RawCreate(const char* path) noexcept;
// Closes the descriptor; 0, or -1 when the close failed.
int RawClose(int fd) noexcept;

// Reads up to n bytes at the absolute offset; the number read (short at the
// end of the file), or -1 when the seek or the read failed.
int32_t RawReadAt(int fd, int64_t offset, void* buffer, int32_t n) noexcept;
// Writes n bytes at the absolute offset; false when the seek failed (the
// write is then not done) or fewer than n bytes were written.
[[nodiscard]] bool RawWriteAt(int fd, int64_t offset, const void* buffer, int32_t n) noexcept;
// Writes n bytes at the descriptor's position, going on after short writes
// and interrupts; false when a write fails (part may have been written).
[[nodiscard]] bool RawWriteAll(int fd, const void* buffer, size_t n) noexcept;
// The length of the open file, -1 on failure.
int64_t RawSize(int fd) noexcept;
// Cuts or extends the open file to the length; false when it cannot.
bool RawTruncate(int fd, int64_t length) noexcept;

// Makes what was written through the descriptor durable: its bytes and the
// length needed to read them back are on the disk when it answers true
// (fdatasync; interrupts are retried). False when the system reports a
// failure, in which case nothing written since the last successful sync
// may be relied on.
[[nodiscard]] bool RawSync(int fd) noexcept;
// Makes the folder that holds the path durable (the path need not exist):
// a file created, renamed or removed in it stays so after a power cut once
// this answers true. A path without a folder names one in the working
// folder. False when the folder cannot be opened or synced.
[[nodiscard]] bool RawSyncFolderOf(const char* path) noexcept;
// RawSync for a file named by its path, opened for the sync alone (a file
// written by another descriptor, or already closed). False when it cannot
// be opened or synced.
[[nodiscard]] bool RawSyncPath(const char* path) noexcept;

// Removes the file; false when it cannot.
bool RawRemove(const char* path) noexcept;
// Renames from to to, replacing a file of that name; false when it cannot.
bool RawRename(const char* from, const char* to) noexcept;
// Gives the file at path the permission bits of the file at like, so that a
// file made to take an existing one's place (a reorganised or replaced set
// file, a set's journal) keeps what the user allowed of it. Nothing when like
// is not there. A file system that keeps no modes leaves the file as it was
// made: the file is still good to use, so the caller goes on.
void RawTakeMode(const char* path, const char* like) noexcept;
// As RawTakeMode for two open files.
void RawTakeModeOf(int fd, int like) noexcept;
// Gives the file at from a second name, to (a hard link); false when it
// cannot, or when a file of that name exists. An observer sees it as the
// creation of to.
bool RawLink(const char* from, const char* to) noexcept;
// True when the file can be opened for reading and writing.
bool RawCanOpen(const char* path) noexcept;
// True when anything (a file, a link) is under the path exactly as it is
// spelt, no other letter case or '\\' tried: for names made from a resolved
// one, where a missing name costs one system call instead of a search of
// its folder.
bool RawExistsAsSpelt(const char* path) noexcept;

// A read-only shared mapping of the first length bytes of the open file;
// null when it cannot be made. The mapping may run past the file's end:
// only bytes that lie inside the file may be read through it (a byte past
// the end faults), and what writes through the descriptor put there shows
// in it at once.
const uint8_t* RawMapRead(int fd, int64_t length) noexcept;
// Ends a mapping that RawMapRead made (null: nothing).
void RawUnmap(const uint8_t* base, int64_t length) noexcept;

// For tests that check the order in which files are written and synced:
// the operations a caller of this file can do to a file's contents or its
// folder.
enum class RawFileOp { kCreate, kWrite, kTruncate, kSync, kSyncFolder, kRemove, kRename };
// Called before each operation with its descriptor (-1 for one by path),
// its path (null for one by descriptor; the source of a rename), and for a
// write its offset, bytes and count (a truncate: the length in offset).
// Answering false makes the operation fail as the system would refuse it
// (errno EIO), without doing it. Unset (null), the calls pay one branch.
using RawFileObserver = bool (*)(RawFileOp op, int fd, const char* path, int64_t offset, const void* bytes,
                                 int64_t n);
// Sets the observer of every thread's calls (null: none); answers the one
// it replaces. Not for use while another thread writes files.
RawFileObserver SetRawFileObserver(RawFileObserver observer) noexcept;

} // namespace plat
