// The record file's blocks: the cache that holds them, the .inf that counts
// them and their fill levels, and the open, conversion, flush and reload of
// the pair of files.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_journal.h"
#include "db/storage/record_file.h"
#include "db/storage/record_file_blocks.h"
#include "platform/os/raw_file.h"

using namespace kfsrecord;

namespace {

constexpr int32_t kInfHeader = 16;
constexpr uint16_t kInfMarker = 0xFFFF;
constexpr uint16_t kInfVersion = 2;
constexpr int32_t kOldBlockSize = 1024;

// Appends an element at the newest end; the cache has room for it.
void AppendEntry(KfsDataFile* file, const CacheEntry& entry) {
    assert(file->cacheCount < kKfsDataCacheLimit);
    file->cacheRing[RingSlot(file, file->cacheCount++)] = entry;
    ++NumberClass(file, entry.number);
}

void RemoveEntry(KfsDataFile* file, int32_t i) {
    if (i < file->roomlessPrefix)
        --file->roomlessPrefix;
    assert(NumberClass(file, EntryAt(file, i).number) > 0);
    --NumberClass(file, EntryAt(file, i).number);
    for (int32_t k = i; k + 1 < file->cacheCount; ++k)
        EntryAt(file, k) = EntryAt(file, k + 1);
    --file->cacheCount;
}

// Copies every view into its buffer: the mapping they point into is about
// to be replaced.
void DetachViews(KfsDataFile* file) {
    for (int32_t i = 0; i < file->cacheCount; ++i)
        (void)Writable(file, i);
}

int32_t CacheFind(KfsDataFile* file, int32_t number) {
    if (NumberClass(file, number) == 0)
        return -1;
    for (int32_t i = file->cacheCount - 1; i >= 0; --i) {
        if (EntryAt(file, i).number == number)
            return i;
    }
    return -1;
}

void MoveToNewest(KfsDataFile* file, int32_t i) {
    const int32_t last = file->cacheCount - 1;
    if (i == last)
        return;
    if (i < file->roomlessPrefix)
        --file->roomlessPrefix; // the ones behind it move up a place
    if (i == 0) {
        // The oldest goes behind the newest: with the ring full that is
        // where it already lies.
        if (file->cacheCount < kKfsDataCacheLimit)
            file->cacheRing[RingSlot(file, file->cacheCount)] = EntryAt(file, 0);
        file->cacheHead = RingSlot(file, 1);
        return;
    }
    const CacheEntry moved = EntryAt(file, i);
    for (int32_t k = i; k < last; ++k)
        EntryAt(file, k) = EntryAt(file, k + 1);
    EntryAt(file, last) = moved;
}

void ForgetPending(KfsDataFile* file) {
    file->pendingLow = file->pendingHigh = -1;
    file->pendingCount = false;
}

// The .inf stretch of the pending fill entries.
int64_t PendingOffset(const KfsDataFile* file) {
    return file->tablePos + 2 * static_cast<int64_t>(file->pendingLow);
}
int32_t PendingBytes(const KfsDataFile* file) {
    return 2 * (file->pendingHigh - file->pendingLow + 1);
}

// Writes bytes of .inf, which its mapping then shows.
bool WriteInfAt(KfsDataFile* file, int64_t offset, const void* bytes, int32_t n) {
    if (!KfsWriteAt(file->journal, kKfsInf, file->infFd, offset, bytes, n))
        return false;
    KfsMapWrote(&file->infMap, offset + n);
    return true;
}

// Writes the pending write-through changes; a failed write keeps them for
// the next flush.
bool WritePending(KfsDataFile* file) {
    if (file->pendingCount) {
        uint8_t bytes[4];
        KfsPut32(bytes, static_cast<uint32_t>(file->fill->count));
        if (!WriteInfAt(file, file->countPos, bytes, 4))
            return false;
        file->pendingCount = false;
    }
    if (file->pendingLow < 0)
        return true;
    std::vector<uint8_t> table(static_cast<size_t>(PendingBytes(file)));
    for (int32_t b = file->pendingLow; b <= file->pendingHigh; ++b)
        KfsPut16(&table[2 * static_cast<size_t>(b - file->pendingLow)], KfsFillLevel(file, b));
    if (!WriteInfAt(file, PendingOffset(file), table.data(), static_cast<int32_t>(table.size())))
        return false;
    file->pendingLow = file->pendingHigh = -1;
    return true;
}

// Writes the changed blocks of a run of block numbers, one after the other,
// as one write where each goes out whole (a growing file's new blocks).
bool WriteRun(KfsDataFile* file, KfsBlock* const* blocks, int32_t count) {
    file->wroteBlocks = true;
    const uint8_t* bytes[kKfsWriteRunLimit];
    for (int32_t k = 0; k < count; ++k)
        bytes[k] = blocks[k]->bytes;
    const int64_t offset = static_cast<int64_t>(blocks[0]->number) * file->blockSize;
    if (!KfsWriteChangedRun(file->journal, kKfsDat, file->datFd, offset, bytes, count, file->blockSize)) {
        file->writeFailed = true;
        return false;
    }
    KfsMapWrote(&file->datMap, offset + static_cast<int64_t>(count) * file->blockSize);
    for (int32_t k = 0; k < count; ++k)
        blocks[k]->changed = false;
    return true;
}

// Writes the changed blocks of the cache's oldest count entries, neighbours
// in the cache that are neighbours in the file together; false when a write
// failed, and *oldest false when the oldest entry's did. A failed run keeps
// all its blocks changed (a later write of the same bytes is harmless).
bool WriteChanged(KfsDataFile* file, int32_t count, bool* oldest) {
    bool ok = true;
    KfsBlock* run[kKfsWriteRunLimit];
    for (int32_t i = 0; i < count;) {
        KfsBlock* block = CacheAt(file, i);
        if (!block->changed) {
            ++i;
            continue;
        }
        const int32_t first = i;
        int32_t n = 0;
        run[n++] = block;
        ++i;
        while (i < count && n < kKfsWriteRunLimit && CacheAt(file, i)->changed &&
               CacheAt(file, i)->number == run[n - 1]->number + 1)
            run[n++] = CacheAt(file, i++);
        if (!WriteRun(file, run, n)) {
            ok = false;
            if (first == 0)
                *oldest = false;
        }
    }
    return ok;
}

// Writes the changed blocks of the cache's oldest count entries, saved by
// one write of the journal; false when the oldest entry's write failed.
bool WriteOldest(KfsDataFile* file, int32_t count) {
    KfsJournalGather(file->journal);
    for (int32_t i = 0; i < count; ++i) {
        const KfsBlock* block = CacheAt(file, i);
        if (block->changed)
            KfsJournalSaveChanged(file->journal, kKfsDat, file->datFd,
                                  static_cast<int64_t>(block->number) * file->blockSize, block->bytes,
                                  file->blockSize);
    }
    (void)KfsJournalWriteGathered(file->journal); // a failure fails the writes
    bool oldest = true;
    (void)WriteChanged(file, count, &oldest);
    return oldest;
}

} // namespace

namespace kfsrecord {

// A failed positioned write is never retried elsewhere in the file: the
// block stays changed in memory and the next flush reports the failure.
bool WriteBlock(KfsDataFile* file, KfsBlock* block) {
    return WriteRun(file, &block, 1);
}

namespace {

// The block buffers of closed files' caches, for the caches of the files
// opened next: a close that freed a whole cache of them one by one, and a
// session after it that allocated and cleared as many again, cost more
// than the rest of the close. Their bytes are whatever their last block
// left (every taker reads or makes its block over them, as over a buffer
// an unchanged block gives up), and beyond the block size of the files
// they served they are clear but up to `extent`, the largest such size.
// Never destroyed: a set may be closed while the process ends.
struct SpareBlocks {
    KfsBlock* blocks[kKfsDataCacheLimit];
    int32_t count;
    int32_t extent;
};

SpareBlocks& Spares() {
    static SpareBlocks spares;
    return spares;
}

// A spare buffer as a new one would be for a block of the size (its
// header cleared, clear past the block), or null when none is left.
KfsBlock* TakeSpareBlock(int32_t blockSize) {
    SpareBlocks& spares = Spares();
    if (spares.count == 0)
        return nullptr;
    KfsBlock* block = spares.blocks[--spares.count];
    const int32_t extent = spares.extent;
    if (spares.count == 0)
        spares.extent = 0;
    block->number = 0;
    block->changed = false;
    if (blockSize >= 0 && blockSize < extent)
        std::memset(block->bytes + blockSize, 0, static_cast<size_t>(extent - blockSize));
    return block;
}

// Keeps the buffer of a file whose blocks have the size for a later
// cache, or frees it when enough are kept.
void GiveBackBlock(KfsBlock* block, int32_t blockSize) {
    SpareBlocks& spares = Spares();
    if (spares.count == kKfsDataCacheLimit || blockSize < 0 || blockSize > kKfsBlockMax) {
        std::free(block);
        return;
    }
    spares.blocks[spares.count++] = block;
    spares.extent = std::max(spares.extent, blockSize);
}

} // namespace

// A cache entry at the newest end: a new one, or the oldest unchanged entry
// (the oldest, written first, when all are changed: with it every other
// block of the cache, saved by one write of the journal, so that the next
// misses find unchanged entries to take for a whole cache of them, and a
// transaction that changes more blocks than the cache holds syncs the
// journal once per cache of them, not per half of one). Null on memory
// shortage, or when that write failed: the changed block is kept rather
// than overwritten.
KfsBlock* CacheSlot(KfsDataFile* file) {
    assert(file->cacheLimit <= kKfsDataCacheLimit);
    if (file->cacheCount < file->cacheLimit) {
        // Cleared once: no routine writes a block buffer past the block
        // size, so its tail stays clear through every later read into it.
        KfsBlock* block = TakeSpareBlock(file->blockSize);
        if (!block)
            block = static_cast<KfsBlock*>(std::calloc(1, sizeof(KfsBlock)));
        if (!block) {
            KfsSetError(kKfsErrorMemory);
            return nullptr;
        }
        AppendEntry(file, CacheEntry{block, -1, nullptr});
        return block;
    }
    int32_t victim = 0;
    while (victim < file->cacheCount && CacheAt(file, victim)->changed)
        ++victim;
    if (victim == file->cacheCount) {
        victim = 0;
        if (!WriteOldest(file, file->cacheCount)) {
            KfsSetError(kKfsErrorSeek);
            return nullptr;
        }
    }
    MoveToNewest(file, victim);
    EntryAt(file, file->cacheCount - 1).view = nullptr;
    return CacheAt(file, file->cacheCount - 1);
}

} // namespace kfsrecord

namespace {

void FreeCache(KfsDataFile* file) {
    if (!file->cacheRing)
        return;
    for (int32_t i = 0; i < file->cacheCount; ++i)
        GiveBackBlock(CacheAt(file, i), file->blockSize);
    std::free(file->cacheRing);
    file->cacheRing = nullptr;
    file->cacheHead = file->cacheCount = 0;
    file->roomlessPrefix = 0;
    std::memset(file->cachedNumbers, 0, sizeof file->cachedNumbers);
}

void DropChanged(KfsDataFile* file) {
    for (int32_t i = file->cacheCount - 1; i >= 0; --i) {
        if (CacheAt(file, i)->changed) {
            std::free(CacheAt(file, i));
            RemoveEntry(file, i);
        }
    }
}

bool WriteInf(KfsDataFile* file) {
    uint8_t header[kInfHeader] = {};
    KfsPut16(header, kInfMarker);
    KfsPut16(header + 2, kInfVersion);
    KfsPut32(header + 4, static_cast<uint32_t>(file->fill->count));
    KfsPut16(header + 8, static_cast<uint16_t>(file->blockSize));
    if (!WriteInfAt(file, 0, header, kInfHeader))
        return false;
    if (file->fill->count == 0)
        return true;
    std::vector<uint8_t> table(2 * static_cast<size_t>(file->fill->count));
    for (int32_t b = 0; b < file->fill->count; ++b)
        KfsPut16(&table[2 * static_cast<size_t>(b)], KfsFillLevel(file, b));
    return WriteInfAt(file, kInfHeader, table.data(), static_cast<int32_t>(table.size()));
}

// Reads .inf into the fill table; nothing in it is trusted: a short file,
// an unknown version, an unusable block size or a fill level past the block
// fail.
// size: the file's length, -1 to ask the system.
bool ReadInfTable(KfsDataFile* file, int64_t size) {
    if (size < 0)
        size = plat::RawSize(file->infFd);
    uint8_t head[kInfHeader] = {};
    int32_t got = KfsMapReadAt(&file->infMap, file->infFd, 0, head, kInfHeader);
    if (got < 2)
        return false;
    bool old = KfsGet16(head) != kInfMarker;
    int64_t count;
    if (old) {
        count = KfsGet16(head);
        file->blockSize = kOldBlockSize;
        file->tablePos = 2;
    } else {
        if (got < kInfHeader || KfsGet16(head + 2) != kInfVersion)
            return false;
        count = KfsGet32(head + 4);
        file->blockSize = KfsGet16(head + 8);
        file->tablePos = kInfHeader;
    }
    if (file->blockSize < 64 || file->blockSize > kKfsBlockMax || (file->blockSize & 1))
        return false;
    if (size < file->tablePos + 2 * count || count > INT32_MAX / 2)
        return false;
    DropRoomTree(file);
    kfs_array_free(file->fill);
    file->roomlessPrefix = 0;
    file->fill = kfs_array_new(2, count > 10 ? static_cast<int32_t>(count) : 10);
    if (!file->fill)
        return false;
    // The table is read straight into the fill array, which holds each
    // level as a host number, and then checked as a whole: a table of
    // thousands of blocks is read at every open.
    if (count && !kfs_array_append(file->fill, static_cast<int32_t>(count), nullptr))
        return false;
    auto* levels = reinterpret_cast<uint16_t*>(file->fill->data);
    if (count && KfsMapReadAt(&file->infMap, file->infFd, file->tablePos, levels,
                              static_cast<int32_t>(2 * count)) != 2 * count) {
        file->fill->count = 0;
        return false;
    }
    if constexpr (std::endian::native != std::endian::little)
        for (int64_t b = 0; b < count; ++b)
            levels[b] = KfsGet16(reinterpret_cast<const uint8_t*>(&levels[b]));
    if (g_kfsReadChecks && count) {
        uint16_t highest = 0;
        for (int64_t b = 0; b < count; ++b)
            highest = std::max(highest, levels[b]);
        if (highest > file->blockSize) {
            int32_t b = 0;
            while (levels[b] <= file->blockSize)
                ++b;
            file->fill->count = b; // the levels read before it, as a reader left them
            return false;
        }
    }
    file->countPos = 4;
    file->tablePos = kInfHeader;
    // An old layout is rewritten by the conversion, once the blocks have
    // been read and found to fit it; nothing is written while reading.
    if (old) {
        file->converted = true;
        file->infChanged = true;
    }
    return true;
}

bool ReadInf(KfsDataFile* file, int64_t size = -1) {
    if (ReadInfTable(file, size))
        return true;
    file->damagedInf = true;
    return false;
}

// mapping copied into their buffers first.
void KeepMapCovering(KfsDataFile* file, int64_t offset) {
    if (KfsMapOutgrown(file->datMap, offset, file->blockSize)) {
        DetachViews(file);
        KfsMapExtend(&file->datMap, file->datFd);
    }
}

// The cache entry of the block, moved to the newest end when the cache is
// full; -1 when the block is not cached.
int32_t CacheHit(KfsDataFile* file, int32_t number) {
    int32_t i = CacheFind(file, number);
    if (i >= 0 && file->cacheCount == file->cacheLimit) {
        MoveToNewest(file, i);
        i = file->cacheCount - 1;
    }
    return i;
}

} // namespace

namespace kfsrecord {

[[gnu::noinline]] const uint8_t* BlockForReadSearching(KfsDataFile* file, int32_t number) {
    if (const int32_t i = CacheHit(file, number); i >= 0)
        return EntryBytes(file, i);
    const int64_t offset = static_cast<int64_t>(number) * file->blockSize;
    if (number >= 0 && number < KfsBlockCount(file))
        KeepMapCovering(file, offset);
    if (number < 0 || number >= KfsBlockCount(file) || !KfsMapCovers(file->datMap, offset, file->blockSize)) {
        KfsBlock* block = KfsBlockAt(file, number);
        return block ? block->bytes : nullptr;
    }
    KfsBlock* block = CacheSlot(file);
    if (!block)
        return nullptr;
    block->changed = false;
    SetNumber(file, file->cacheCount - 1, number);
    CacheEntry& entry = EntryAt(file, file->cacheCount - 1);
    entry.view = file->datMap.base + offset;
    return entry.view;
}

} // namespace kfsrecord

const uint8_t* KfsBlockForRead(KfsDataFile* file, int32_t number) {
    return BlockForRead(file, number);
}

const uint8_t* KfsBlockForCheck(KfsDataFile* file, int32_t number, uint8_t* buffer) {
    if (number < 0 || number >= KfsBlockCount(file))
        return nullptr;
    if (const int32_t i = CacheFind(file, number); i >= 0)
        return EntryBytes(file, i);
    const int64_t offset = static_cast<int64_t>(number) * file->blockSize;
    KeepMapCovering(file, offset);
    if (KfsMapCovers(file->datMap, offset, file->blockSize))
        return file->datMap.base + offset;
    return KfsMapReadAt(&file->datMap, file->datFd, offset, buffer, file->blockSize) == file->blockSize
               ? buffer
               : nullptr;
}

KfsBlock* KfsBlockAt(KfsDataFile* file, int32_t number) {
    if (const int32_t i = CacheHit(file, number); i >= 0)
        return Writable(file, i);
    if (number < 0 || number >= KfsBlockCount(file))
        return nullptr;
    KeepMapCovering(file, static_cast<int64_t>(number) * file->blockSize);
    // Read straight into the newest slot (a miss is on every record read in
    // index order); the buffer's tail beyond the block is clear since it
    // was allocated. A failed read gives the slot up.
    KfsBlock* block = CacheSlot(file);
    if (!block)
        return nullptr;
    int32_t got = KfsMapReadAt(&file->datMap, file->datFd, static_cast<int64_t>(number) * file->blockSize,
                               block->bytes, file->blockSize);
    if (got != file->blockSize) {
        if (got < 0)
            KfsSetError(kKfsErrorSeek);
        file->damagedDat = true; // a block the fill table counts is not in the file
        std::free(block);
        RemoveEntry(file, file->cacheCount - 1);
        return nullptr;
    }
    NumberNewest(file, number);
    block->changed = false;
    return block;
}

namespace {

// Conversion: frees slots at odd offsets and brings the directory to the
// highest used slot (at least 5).
void NormaliseBlock(KfsDataFile* file, int32_t number) {
    KfsBlock* block = KfsBlockAt(file, number);
    if (!block)
        return;
    int32_t slots = SlotCount(block);
    int32_t fill = KfsFillLevel(file, number);
    int32_t start = 2 + 2 * slots;
    if (fill > file->blockSize || start > fill)
        return;
    int32_t highest = kSlotGrowth;
    for (int32_t s = 1; s <= slots; ++s) {
        uint16_t off = SlotOffset(block, s);
        if (off != kFreeSlot && (off & 1))
            SetSlot(block, s, kFreeSlot);
        else if (off != kFreeSlot && s > highest)
            highest = s;
    }
    int32_t shift = 2 * (highest - slots);
    if (shift > 0 && fill + shift > file->blockSize) {
        highest = slots;
        shift = 0;
    }
    if (shift != 0) {
        std::memmove(block->bytes + start + shift, block->bytes + start, static_cast<size_t>(fill - start));
        for (int32_t s = 1; s <= slots && s <= highest; ++s) {
            uint16_t off = SlotOffset(block, s);
            if (off != kFreeSlot)
                SetSlot(block, s, static_cast<uint16_t>(off + shift));
        }
        for (int32_t s = slots + 1; s <= highest; ++s)
            SetSlot(block, s, kFreeSlot);
    }
    KfsPut16(block->bytes, static_cast<uint16_t>(highest));
    SetFill(file, number, fill + shift);
    block->changed = true;
}

// What a conversion may rewrite: every block can be read, its directory
// lies inside its fill level and every used even offset points into its
// chunk area (odd offsets are the slots the conversion frees).
bool BlocksFitOldLayout(KfsDataFile* file) {
    for (int32_t b = 0; b < KfsBlockCount(file); ++b) {
        KfsBlock* block = KfsBlockAt(file, b);
        if (!block)
            return false;
        int32_t slots = SlotCount(block);
        int32_t fill = KfsFillLevel(file, b);
        if (2 + 2 * slots > fill)
            return false;
        for (int32_t s = 1; s <= slots; ++s) {
            uint16_t off = SlotOffset(block, s);
            if (off != kFreeSlot && !(off & 1) && (off < 2 + 2 * slots || off >= fill))
                return false;
        }
    }
    return true;
}

bool Block0HasOddSlot(KfsDataFile* file) {
    KfsBlock* block = KfsBlockAt(file, 0);
    if (!block)
        return false;
    int32_t slots = SlotCount(block);
    if (2 + 2 * slots > file->blockSize)
        return false;
    for (int32_t s = 1; s <= slots; ++s) {
        uint16_t off = SlotOffset(block, s);
        if (off != kFreeSlot && (off & 1))
            return true;
    }
    return false;
}

// The removal log of the last data file closed, emptied, for the next one
// opened: a session that removed many records leaves it large, and giving
// its memory back at each close (and growing it again in the next session)
// cost more than the rest of its data file's close. One is kept (the log's
// limit bounds its length). Never destroyed: a set may be closed while the
// process ends.
KfsRemovalLog*& SpareRemovals() {
    static KfsRemovalLog* spare = nullptr;
    return spare;
}

KfsRemovalLog* TakeSpareRemovals() {
    KfsRemovalLog* log = SpareRemovals();
    SpareRemovals() = nullptr;
    return log ? log : new (std::nothrow) KfsRemovalLog;
}

void KeepSpareRemovals(KfsRemovalLog* log) {
    if (!log || SpareRemovals()) {
        delete log;
        return;
    }
    log->order.Clear();
    log->latest.Clear();
    SpareRemovals() = log;
}

} // namespace

int KfsDataOpen(KfsDataFile* file, const char* datPath, const char* infPath, KfsJournal* journal) {
    std::memset(file, 0, sizeof *file);
    ForgetPending(file);
    file->datFd = -1;
    file->infFd = plat::RawOpen(infPath);
    const bool infCreated = file->infFd < 0;
    bool datCreated = false;
    file->cacheLimit = kKfsDataCacheLimit;
    file->countPos = 4;
    file->tablePos = kInfHeader;
    file->cacheRing = static_cast<CacheEntry*>(std::calloc(kKfsDataCacheLimit, sizeof(CacheEntry)));
    bool ok = file->cacheRing != nullptr;
    file->datFd = plat::RawOpen(datPath);
    // Files that are there are mapped first: the fill table is read from
    // the mapping, and the lengths it is checked against are the mappings'.
    if (file->infFd >= 0)
        KfsMapOpen(&file->infMap, file->infFd);
    if (file->datFd >= 0)
        KfsMapOpen(&file->datMap, file->datFd);
    if (ok && file->infFd >= 0) {
        ok = ReadInf(file, file->infMap.base ? file->infMap.inside : -1);
    } else if (ok && file->datFd >= 0 && plat::RawSize(file->datFd) > 0) {
        ok = false; // records without their fill table: nothing is created
        file->damagedInf = true;
    } else if (ok) {
        file->infFd = plat::RawCreate(infPath);
        file->blockSize = 4096;
        file->fill = kfs_array_new(2, 10);
        ok = file->infFd >= 0 && file->fill && WriteInf(file);
    }
    if (ok && file->datFd < 0 && KfsBlockCount(file) > 0) {
        ok = false; // a fill table of blocks that are gone
        file->damagedDat = true;
    } else if (ok && file->datFd < 0) {
        int fd = plat::RawCreate(datPath);
        datCreated = true;
        ok = fd >= 0 && plat::RawClose(fd) == 0 && WriteInf(file);
        file->datFd = ok ? plat::RawOpen(datPath) : -1;
        ok = ok && file->datFd >= 0;
    }
    // A new block is written before .inf counts it, so .dat may be longer
    // than the count says, never shorter.
    if (ok && g_kfsReadChecks &&
        (file->datMap.base ? file->datMap.inside : plat::RawSize(file->datFd)) <
            static_cast<int64_t>(KfsBlockCount(file)) * file->blockSize) {
        ok = false;
        file->damagedDat = true;
    }
    if (!ok) {
        KfsDataClose(file);
        return 0;
    }
    if (!file->datMap.base)
        KfsMapOpen(&file->datMap, file->datFd);
    if (!file->infMap.base)
        KfsMapOpen(&file->infMap, file->infFd);
    // Files created just now are not journaled: undoing would leave them
    // empty rather than new.
    file->journal = journal;
    KfsJournalForgetLengths(journal); // the files may be new under old names (a reorganisation)
    // Created files are synced, with their folder, at the first durable
    // commit.
    if (infCreated)
        KfsJournalNoteWritten(journal, kKfsInf, file->infFd, true);
    if (datCreated)
        KfsJournalNoteWritten(journal, kKfsDat, file->datFd, true);
    // An odd slot in block 0 beside a current .inf marks a set whose
    // conversion was cut short, which has the old block size; in a set of
    // any other block size it is damage, and nothing is converted.
    bool convert = file->converted || (KfsBlockCount(file) > 0 && Block0HasOddSlot(file));
    if (convert && ((!file->converted && file->blockSize != kOldBlockSize) || !BlocksFitOldLayout(file))) {
        file->damagedDat = true;
        KfsDataClose(file);
        return 0;
    }
    if (convert) {
        file->converted = true;
        for (int32_t b = 0; b < KfsBlockCount(file); ++b)
            NormaliseBlock(file, b);
        if (!KfsDataFlush(file)) {
            KfsDataClose(file);
            return 0;
        }
    }
    file->wroteBlocks = false;
    file->infChanged = false;
    file->changes = KfsNextChangeStamp();
    file->removals = TakeSpareRemovals();
    file->removalsSince = file->changes;
    return 1;
}

int KfsDataClose(KfsDataFile* file, int* keptDat, int* keptInf) {
    bool ok = true;
    KfsMapClose(&file->datMap);
    KfsMapClose(&file->infMap);
    ok = KfsJournalFileClosing(file->journal, kKfsDat, file->datFd) && ok;
    ok = KfsJournalFileClosing(file->journal, kKfsInf, file->infFd) && ok;
    const bool keep = keptDat && keptInf;
    if (keep) {
        *keptDat = file->datFd;
        *keptInf = file->infFd;
    }
    if (file->datFd >= 0 && !keep)
        ok = plat::RawClose(file->datFd) == 0 && ok;
    if (file->infFd >= 0 && !keep)
        ok = plat::RawClose(file->infFd) == 0 && ok;
    file->datFd = file->infFd = -1;
    ForgetPending(file);
    FreeCache(file);
    DropRoomTree(file);
    kfs_array_free(file->fill);
    file->fill = nullptr;
    KeepSpareRemovals(file->removals);
    file->removals = nullptr;
    file->changes = KfsNextChangeStamp();
    file->removalsSince = file->changes;
    return ok ? 1 : 0;
}

namespace {

// The flush writes all of .inf: with write-through off, or once after it
// was switched on over changes made while it was off.
bool WholeInfDue(const KfsDataFile* file) {
    return file->infChanged && (!file->writeThrough || file->infRewrite);
}

} // namespace

void KfsDataSetWriteThrough(KfsDataFile* file, bool on) {
    if (on && !file->writeThrough && file->infChanged)
        file->infRewrite = true;
    file->writeThrough = on;
}

void KfsDataPresave(KfsDataFile* file) {
    if (WholeInfDue(file)) {
        KfsJournalSave(file->journal, kKfsInf, file->infFd, 0, kInfHeader);
        if (file->fill->count > 0)
            KfsJournalSave(file->journal, kKfsInf, file->infFd, kInfHeader, 2 * file->fill->count);
    }
    if (file->writeThrough && file->pendingCount)
        KfsJournalSave(file->journal, kKfsInf, file->infFd, file->countPos, 4);
    if (file->writeThrough && file->pendingLow >= 0)
        KfsJournalSave(file->journal, kKfsInf, file->infFd, PendingOffset(file), PendingBytes(file));
    for (int32_t i = 0; i < file->cacheCount; ++i) {
        KfsBlock* block = CacheAt(file, i);
        if (block->changed)
            KfsJournalSaveChanged(file->journal, kKfsDat, file->datFd,
                                  static_cast<int64_t>(block->number) * file->blockSize, block->bytes,
                                  file->blockSize);
    }
}

int KfsDataFlush(KfsDataFile* file) {
    bool oldest = true;
    bool ok = WriteChanged(file, file->cacheCount, &oldest);
    // A block is in .dat before .inf counts it (a new block is first written
    // here or when it leaves the cache): after a failed block write .inf
    // waits for the next flush.
    if (ok && (!WholeInfDue(file) || WriteInf(file)))
        file->infChanged = file->infRewrite = false;
    else
        ok = false;
    if (file->writeThrough && (!ok || !WritePending(file))) {
        file->writeFailed = true;
        ok = false;
    }
    ok = ok && !file->writeFailed;
    file->writeFailed = false;
    return ok ? 1 : 0;
}

int KfsDataReload(KfsDataFile* file) {
    file->changes = KfsNextChangeStamp();
    // Changes dropped here may have put removed records back: what the log
    // says of earlier removals no longer holds.
    ResetRemovals(file, file->changes);
    DropChanged(file);
    ForgetPending(file);
    file->infRewrite = false;
    file->writeFailed = false;
    if (ReadInf(file))
        return 1;
    DropRoomTree(file);
    file->roomlessPrefix = 0;
    if (file->fill)
        file->fill->count = 0;
    return 0;
}
