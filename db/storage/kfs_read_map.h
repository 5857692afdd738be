#pragma once

#include <cstdint>

#include "platform/os/file_stamp.h"

// Reads of a set's file through a shared read-only mapping instead of one
// positioned read per block or node: a cache miss then costs a copy from
// memory rather than a system call. The caches stay what they are (a
// changed block or node is always taken from its cache, and writes still go
// to the descriptor, whose changes show in the mapping at once); only where
// a missing block's bytes come from changes.
//
// The mapping reserves address space past the file's end so that the file
// can grow under it, but bytes are read through it only up to `inside`:
// what the file held when it was mapped and what writes of this process
// have put there since. Anything else, and every read when no mapping could
// be made, goes to the descriptor as before.
//
// Ending a mapping costs in proportion to the pages read through it, so a
// closed file's mapping is kept as a spare (a few, the oldest ended first)
// and taken again when the same file is opened next. Spares are ended when
// a set's opening is done (those it did not take), before the engine
// removes files, and after a reorganisation (which replaces a file), so
// that no spare keeps a removed file's space for long.
struct KfsReadMap {
    const uint8_t* base; // null: not mapped
    int64_t length;      // bytes of address space mapped from offset 0
    int64_t inside;      // bytes from offset 0 known to lie inside the file
    uint64_t device;     // the file's identity, for taking its spare again
    uint64_t inode;
    // The file's stamp as KfsMapOpen asked it, when it did (stamped): what
    // the file was as it was opened, whatever was written since, for the
    // open's check of a seal without asking the system again.
    plat::RawFileStamp opened;
    bool stamped;
};

// Maps the open file, or takes its spare (a failure leaves the map empty;
// reads then use the descriptor), and keeps the file's stamp.
void KfsMapOpen(KfsReadMap* map, int fd);
// Keeps the mapping as a spare; the map is empty afterwards.
void KfsMapClose(KfsReadMap* map);
// Ends every spare mapping.
void KfsMapDropSpares();
// Notes a write that succeeded: the file now reaches at least end.
inline void KfsMapWrote(KfsReadMap* map, int64_t end) {
    if (end > map->inside)
        map->inside = end;
}
// True when n bytes at offset can be read through the mapping.
inline bool KfsMapCovers(const KfsReadMap& map, int64_t offset, int32_t n) {
    return map.base && offset >= 0 && offset + n <= map.inside && offset + n <= map.length;
}
// True when the bytes lie inside the file but past the mapping (the file
// grew past the address space reserved for it).
inline bool KfsMapOutgrown(const KfsReadMap& map, int64_t offset, int32_t n) {
    return map.base && offset >= 0 && offset + n <= map.inside && offset + n > map.length;
}
// Maps the file again over all it holds; the old mapping ends, so pointers
// into it are void. A failure leaves the map empty.
void KfsMapExtend(KfsReadMap* map, int fd);
// Reads n bytes at offset as plat::RawReadAt does (the count read, short at
// the end of the file, or -1): through the mapping where it covers them,
// mapping again first where the file outgrew it (callers that keep pointers
// into the mapping call KfsMapExtend themselves first).
int32_t KfsMapReadAt(KfsReadMap* map, int fd, int64_t offset, void* out, int32_t n);
