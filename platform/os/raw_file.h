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

// Removes the file; false when it cannot.
bool RawRemove(const char* path) noexcept;
// Renames from to to, replacing a file of that name; false when it cannot.
bool RawRename(const char* from, const char* to) noexcept;
// True when the file can be opened for reading and writing.
bool RawCanOpen(const char* path) noexcept;

// A read-only shared mapping of the first length bytes of the open file;
// null when it cannot be made. The mapping may run past the file's end:
// only bytes that lie inside the file may be read through it (a byte past
// the end faults), and what writes through the descriptor put there shows
// in it at once.
const uint8_t* RawMapRead(int fd, int64_t length) noexcept;
// Ends a mapping that RawMapRead made (null: nothing).
void RawUnmap(const uint8_t* base, int64_t length) noexcept;

} // namespace plat
