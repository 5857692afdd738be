#pragma once

#include <cstdint>

#include "db/storage/kfs_array.h"
#include "db/storage/kfs_read_map.h"
#include "db/storage/record_types.h"

struct KfsJournal;

// The record file (.dat: records in fixed-size blocks) and its companion
// (.inf: block size, block count and the fill level of every block).
//
// .inf, current layout:
//   offset  size          meaning
//   0       2             0xFFFF, marker of this layout
//   2       2             2, layout version
//   4       4             number of blocks in .dat
//   8       2             block size in bytes
//   10      6             zero
//   16      2 per block   fill level of block 0, 1, ...
// .inf, old layout: 0 u16 block count (not 0xFFFF), 2 a u16 fill level per
// block; block size 1024.
//
// .dat block b at b * blockSize:
//   0       2             slot count n
//   2       2 per slot    offset of a chunk, 0xFFFF free
//   2+2n    to fill level chunks, packed, at even offsets
// Chunk:
//   0       2             i16 length word: >= 0 last chunk of its record and
//                         its length; < 0 continued, -length with header
//   2       4             continued chunks only: address of the next chunk
//   2 / 6   rest          field pieces (fixed fields: their bytes; variable:
//                         i16 piece length = data + 2, negated when the field
//                         continues in the next chunk; odd pieces padded)
// A record address is block * blockSize + slot (1 to n).

constexpr int32_t kKfsBlockMax = 8192; // block buffers hold this much
constexpr int32_t kKfsDataCacheLimit = 50;
constexpr int32_t kKfsNewBlockFill = 12; // 5 free slots
constexpr int32_t kKfsBlockReserve = 10; // room kept for directory growth

struct KfsBlock {
    int32_t number; // block number
    bool changed;   // to be written
    uint8_t bytes[kKfsBlockMax];
};

struct KfsCachedBlock; // an element of the block cache (record_file_blocks.h)
struct KfsRemovalLog;  // the latest removals of records (record_file_blocks.h)
// Classes of block numbers (number % this) whose cached members are counted,
// so that a block that is not cached is known without looking at the cache.
constexpr int32_t kKfsCachedNumberClasses = 4096;

struct KfsDataFile {
    int datFd;         // -1 when closed
    KfsReadMap datMap; // .dat's blocks as reads of missing blocks take them
    int infFd;
    KfsReadMap infMap; // .inf's bytes, from which the journal saves what a flush replaces
    KfsArray* fill;    // u16 fill level per block
    // The block cache, oldest first: element i of cacheCount lies at
    // cacheRing[(cacheHead + i) % kKfsDataCacheLimit], so that the oldest
    // element becomes the newest without the others moving (what a read of
    // a missing block does once the cache is full). Null while closed.
    KfsCachedBlock* cacheRing;
    int32_t cacheHead;
    int32_t cacheCount;
    int32_t cacheLimit; // at most kKfsDataCacheLimit
    // How many cached elements' numbers fall in each class of numbers: a
    // read of a block whose class counts none (nearly every read in an
    // index's order) needs no search of the cache to miss.
    uint8_t cachedNumbers[kKfsCachedNumberClasses];
    // The oldest roomlessPrefix cache elements each have less room than
    // roomlessBelow bytes, so that placing a chunk at least that long
    // starts looking behind them (inserts meet a cache of full blocks).
    int32_t roomlessPrefix;
    int32_t roomlessBelow;
    bool writeThrough; // the flush writes the changed fill entries and count, not all of .inf
    bool converted;    // opening converted the old layout
    int32_t blockSize;
    int32_t countPos; // offset of the block count in .inf
    int32_t tablePos; // offset of the fill table in .inf
    bool wroteBlocks; // something was written since the open
    bool writeFailed; // a write failed since the last flush
    bool infChanged;  // the fill table or block count differs from .inf
    // Write-through was switched on over changes .inf does not hold yet
    // (made with it off, so never pending): the next flush writes .inf whole.
    bool infRewrite;
    // Write-through changes not yet in .inf: the fill entries of blocks
    // pendingLow to pendingHigh (pendingLow -1: none) and the block count.
    // The next flush writes them, after the blocks they describe.
    int32_t pendingLow;
    int32_t pendingHigh;
    bool pendingCount;
    bool damagedDat;     // something read from .dat did not fit the format
    bool damagedInf;     // .inf does not fit the format or .dat
    KfsJournal* journal; // saves what writes replace; null: written as they come
    // Each block's room for a new chunk as a tree of maxima, so that placing
    // a chunk finds the lowest block with room without walking the fill
    // table: 2 * roomLeaves values from the heap (node 1 the root, leaf b at
    // roomLeaves + b), or null until a placement builds it; dropped when the
    // fill table is read again, shrinks or goes. Fill changes are only noted
    // (roomPending block numbers behind the tree, roomLast the latest) and
    // taken into the tree by the next placement that asks it, so that a run
    // of inserts into one block pays nothing for it; too many notes drop the
    // tree instead.
    int32_t* room;
    int32_t roomLeaves;
    int32_t roomPending;
    int32_t roomLast;
    // Renewed at the open and close and by every write, rewrite and removal
    // of a record and every reload (KfsNextChangeStamp): while it holds,
    // every record reads as it read before.
    uint64_t changes;
    // Where records were removed, and at which stamp of changes, so that a
    // list of addresses taken earlier can tell a record that is gone, and
    // whose place another record may have taken since, from the one it
    // listed. It holds every removal after removalsSince (the open, a
    // reload, or the oldest removal it let go when it grew too long).
    KfsRemovalLog* removals;
    uint64_t removalsSince;
    // The stamp of the latest list of addresses taken (kfs_listing_stamp):
    // while it lies before removalsSince no list needs the log, and
    // removals are not entered.
    uint64_t latestListing;
};

// 1, or 0 (nothing left open; damagedDat or damagedInf tells a damaged
// file from one that cannot be opened). Missing files are created, but a
// missing .dat beside an .inf that counts blocks, or a missing .inf beside
// a .dat that holds blocks, is damage and nothing is created. A .dat
// shorter than block count x block size, or a fill level past the block
// size, fails the open too; nothing is written then.
int KfsDataOpen(KfsDataFile* file, const char* datPath, const char* infPath, KfsJournal* journal = nullptr);
// Closes both files and frees the caches; 1, or 0 when a close failed.
// With keptDat and keptInf, the two descriptors are handed to the caller
// there instead of closed (-1 for a file not open).
int KfsDataClose(KfsDataFile* file, int* keptDat = nullptr, int* keptInf = nullptr);
// Writes every changed block, then what changed of the .inf (write-through
// off: all of it); 1/0.
int KfsDataFlush(KfsDataFile* file);
// Saves into the journal what KfsDataFlush will replace.
void KfsDataPresave(KfsDataFile* file);
// Switches write-through mode (KfsDataFile::writeThrough) on or off.
void KfsDataSetWriteThrough(KfsDataFile* file, bool on);
// Drops changed blocks unwritten and reads .inf again; 1/0.
int KfsDataReload(KfsDataFile* file);

// Writes a record (address kKfsNone: a new one; else its first chunk goes
// to that slot); the first chunk's address, or kKfsNone.
uint32_t KfsWriteRecord(KfsDataFile* file, const KfsTypeDefState& def, KfsArray* const* values,
                        uint32_t address);
// Reads a record into the value list (null arrays skip their field); 1/0.
// The fields from fieldLimit on are checked as every read checks them, but
// their arrays are left empty.
int KfsReadRecord(KfsDataFile* file, const KfsTypeDefState& def, uint32_t address, KfsArray* const* values,
                  int fieldLimit = INT32_MAX);
// The fields of a record kept in one chunk, seen where they lie: views[f],
// for each of the type's fields, gets its bytes (data into the block, count
// its length, element size 1) without a copy, valid until the next call
// into the engine. 1 when the record is one chunk holding one piece per
// field, the pieces fitting the chunk and the type as KfsReadRecord checks
// them; else 0 with nothing changed but what locating the chunk changes (a
// record in several chunks, a field in several pieces, anything damaged):
// the caller then reads it with KfsReadRecord, which reports what it finds.
// The views of the fields from fieldLimit on are left as they were (their
// pieces are checked all the same).
// REQUIRES: views has room for the type's fields.
int KfsViewRecord(KfsDataFile* file, const KfsTypeDefState& def, uint32_t address, KfsArray* views,
                  int fieldLimit = INT32_MAX);
// Rewrites a record in place; the address, or kKfsNone with the old record
// unchanged when the new one cannot be placed.
uint32_t KfsRewriteRecord(KfsDataFile* file, const KfsTypeDefState& def, uint32_t address,
                          KfsArray* const* values);
// Removes every chunk of the record's chain; 1, or 0 with nothing removed.
// The removal is noted for KfsRecordRemovedSince.
int KfsDeleteRecord(KfsDataFile* file, uint32_t address);
// Whether the record at the address was removed after the change stamp
// (a value of file->changes, or kfs_record_stamp, when a list of addresses
// was taken): 1 removed since (the place may hold another record now), 0
// not, -1 unknown (the removals of that time are no longer kept).
int KfsRecordRemovedSince(const KfsDataFile* file, uint32_t address, uint64_t stamp);
// How many removals the log keeps before it lets the oldest go.
constexpr size_t kKfsRemovalLogLimit = size_t{1} << 17;
// 1 when the record's chain of chunks is sound (as a delete needs it).
int KfsRecordChainSound(KfsDataFile* file, uint32_t address);
// Starts bringing the record at the address into the processor's caches
// from the file's mapping, for a read a few records later; changes nothing
// and reads nothing the mapping does not cover. A walk in a record order
// that the blocks do not share (an index's) otherwise waits on memory for
// every record.
void KfsPrefetchRecord(KfsDataFile* file, uint32_t address);
// The first step of KfsPrefetchRecord alone: the record's block line and
// slot entry. Where records lie on pages far apart, each first touch waits
// for the page's translation; several taken one after another wait once.
void KfsPrefetchRecordSlot(KfsDataFile* file, uint32_t address);
// KfsPrefetchRecord for a record whose first step was taken already.
void KfsPrefetchRecordLater(KfsDataFile* file, uint32_t address);

// Verification: the cached copy of a block, null when it cannot be read.
KfsBlock* KfsBlockAt(KfsDataFile* file, int32_t block);
// The bytes of a block to be read only, without copying it out of the
// file's mapping where that shows it; valid until the next block is asked
// for. Null when it cannot be read, as for KfsBlockAt.
const uint8_t* KfsBlockForRead(KfsDataFile* file, int32_t block);
// KfsBlockForRead for a walk over the whole file (the verification's),
// which leaves the cache as it was, so that a walk in the middle of a
// session does not push out the blocks the session works in: the cached
// copy, else the mapping's bytes, else the block read into buffer (room for
// kKfsBlockMax bytes). Null when it cannot be read.
const uint8_t* KfsBlockForCheck(KfsDataFile* file, int32_t block, uint8_t* buffer);
inline int32_t KfsBlockCount(const KfsDataFile* file) {
    return file->fill->count;
}
inline uint16_t KfsFillLevel(const KfsDataFile* file, int32_t block) {
    uint16_t v;
    __builtin_memcpy(&v, kfs_array_at(file->fill, block), 2);
    return v;
}
