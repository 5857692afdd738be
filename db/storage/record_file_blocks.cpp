#include "db/storage/record_file.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <vector>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_journal.h"
#include "platform/os/raw_file.h"

// Removals of records, newest last; latest maps each address to the stamp
// of its latest removal.
struct KfsRemovalLog {
    std::deque<std::pair<uint32_t, uint64_t>> order;
    std::unordered_map<uint32_t, uint64_t> latest;
};

namespace {

// Forgets every removal: the log holds those after the stamp from now on.
void ResetRemovals(KfsDataFile* file, uint64_t since) {
    if (file->removals) {
        file->removals->order.clear();
        file->removals->latest.clear();
    }
    file->removalsSince = since;
}

uint64_t g_latestRemoval = 0; // over every set of the process

void NoteRemoval(KfsDataFile* file, uint32_t address) {
    g_latestRemoval = file->changes;
    KfsRemovalLog* log = file->removals;
    if (file->latestListing < file->removalsSince) {
        // No list was taken since the log began: none can ask about this
        // removal, and a list taken later asks about later ones only.
        ResetRemovals(file, file->changes);
        return;
    }
    if (!log) {
        // Without a log (it could not be made) nothing is known of later
        // removals either.
        file->removalsSince = file->changes;
        return;
    }
    if (log->order.size() >= kKfsRemovalLogLimit) {
        const auto [oldAddress, oldStamp] = log->order.front();
        log->order.pop_front();
        if (auto it = log->latest.find(oldAddress); it != log->latest.end() && it->second == oldStamp)
            log->latest.erase(it);
        file->removalsSince = oldStamp;
    }
    log->order.emplace_back(address, file->changes);
    log->latest[address] = file->changes;
}

} // namespace

namespace {

constexpr int32_t kInfHeader = 16;
constexpr uint16_t kInfMarker = 0xFFFF;
constexpr uint16_t kInfVersion = 2;
constexpr int32_t kOldBlockSize = 1024;
constexpr uint16_t kFreeSlot = 0xFFFF;
constexpr int32_t kSlotGrowth = 5;
constexpr int32_t kChainTrackAfter = 16; // chunks before a chain is checked for cycles

int32_t Even(int32_t n) {
    return (n + 1) & ~1;
}

} // namespace

// A cache element: the block and its number, kept beside the pointer so
// that a lookup reads no block. A block that was only read may stay where
// the mapping of .dat shows it (view): its buffer then holds nothing, until
// a caller that may change the block asks for it (Writable) and it is
// copied in. A view's block is never changed.
struct KfsCachedBlock {
    KfsBlock* block;
    int32_t number;
    const uint8_t* view; // the block's bytes in the mapping, or null
};

namespace {

using CacheEntry = KfsCachedBlock;

int32_t RingSlot(const KfsDataFile* file, int32_t i) {
    const int32_t at = file->cacheHead + i;
    return at < kKfsDataCacheLimit ? at : at - kKfsDataCacheLimit;
}

CacheEntry& EntryAt(KfsDataFile* file, int32_t i) {
    assert(i >= 0 && i < file->cacheCount);
    return file->cacheRing[RingSlot(file, i)];
}

uint8_t& NumberClass(KfsDataFile* file, int32_t number) {
    return file->cachedNumbers[static_cast<uint32_t>(number) % kKfsCachedNumberClasses];
}

// Every change of a cached element's number goes through here, so that the
// class counts stay those of the elements.
void SetNumber(KfsDataFile* file, int32_t i, int32_t number) {
    if (i < file->roomlessPrefix)
        file->roomlessPrefix = i;
    CacheEntry& entry = EntryAt(file, i);
    --NumberClass(file, entry.number);
    ++NumberClass(file, number);
    entry.number = number;
}

// Appends an element at the newest end; the cache has room for it.
void AppendEntry(KfsDataFile* file, const CacheEntry& entry) {
    assert(file->cacheCount < kKfsDataCacheLimit);
    file->cacheRing[RingSlot(file, file->cacheCount++)] = entry;
    ++NumberClass(file, entry.number);
}

void RemoveEntry(KfsDataFile* file, int32_t i) {
    if (i < file->roomlessPrefix)
        --file->roomlessPrefix;
    --NumberClass(file, EntryAt(file, i).number);
    for (int32_t k = i; k + 1 < file->cacheCount; ++k)
        EntryAt(file, k) = EntryAt(file, k + 1);
    --file->cacheCount;
}

KfsBlock* CacheAt(KfsDataFile* file, int32_t i) {
    return EntryAt(file, i).block;
}

// The entry's block in its buffer, copied there from the mapping first when
// the entry is a view.
KfsBlock* Writable(KfsDataFile* file, int32_t i) {
    CacheEntry& entry = EntryAt(file, i);
    if (entry.view) {
        assert(!entry.block->changed);
        std::memcpy(entry.block->bytes, entry.view, static_cast<size_t>(file->blockSize));
        entry.block->number = entry.number;
        entry.view = nullptr;
    }
    return entry.block;
}

const uint8_t* EntryBytes(KfsDataFile* file, int32_t i) {
    const CacheEntry& entry = EntryAt(file, i);
    return entry.view ? entry.view : entry.block->bytes;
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

// Numbers the block of the newest cache entry (the one CacheSlot gave).
void NumberNewest(KfsDataFile* file, int32_t number) {
    const int32_t newest = file->cacheCount - 1;
    EntryAt(file, newest).block->number = number;
    SetNumber(file, newest, number);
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

// The room tree (KfsDataFile::room). A block's room is what a new chunk
// may take of it; leaves past the block count have none.
constexpr int32_t kNoRoom = INT32_MIN;

int32_t RoomOf(const KfsDataFile* file, int32_t block) {
    if (block >= KfsBlockCount(file))
        return kNoRoom;
    return file->blockSize - KfsFillLevel(file, block) - kKfsBlockReserve;
}

void DropRoomTree(KfsDataFile* file) {
    std::free(file->room);
    file->room = nullptr;
    file->roomLeaves = file->roomPending = 0;
    file->roomLast = -1;
}

// The notes of changed blocks a tree keeps before it is dropped instead.
int32_t PendingRoom(int32_t leaves) {
    return leaves / 4;
}

// Built with leaves to spare for twice the blocks, so that a growing file
// builds it again only when its block count has doubled. False when memory
// is short (placement then walks the fill table).
bool BuildRoomTree(KfsDataFile* file) {
    int32_t leaves = 64;
    while (leaves < 2 * KfsBlockCount(file) && leaves < (1 << 28))
        leaves <<= 1;
    if (leaves < KfsBlockCount(file))
        return false;
    const size_t values = 2 * static_cast<size_t>(leaves) + static_cast<size_t>(PendingRoom(leaves));
    auto* room = static_cast<int32_t*>(std::malloc(values * sizeof(int32_t)));
    if (!room)
        return false;
    for (int32_t b = 0; b < leaves; ++b)
        room[leaves + b] = RoomOf(file, b);
    for (int32_t i = leaves - 1; i >= 1; --i)
        room[i] = std::max(room[2 * i], room[2 * i + 1]);
    DropRoomTree(file);
    file->room = room;
    file->roomLeaves = leaves;
    return true;
}

// Notes that the block's room changed (or it left the block count).
void NoteRoom(KfsDataFile* file, int32_t block) {
    if (!file->room || block == file->roomLast)
        return;
    if (block >= file->roomLeaves || file->roomPending == PendingRoom(file->roomLeaves)) {
        DropRoomTree(file); // the next placement builds it anew
        return;
    }
    file->room[2 * file->roomLeaves + file->roomPending++] = block;
    file->roomLast = block;
}

// Takes the noted blocks' room into their leaves and the maxima above.
void ApplyNotedRoom(KfsDataFile* file) {
    int32_t* room = file->room;
    const int32_t leaves = file->roomLeaves;
    for (int32_t n = 0; n < file->roomPending; ++n) {
        const int32_t block = room[2 * leaves + n];
        int32_t i = leaves + block;
        room[i] = RoomOf(file, block);
        for (i /= 2; i >= 1; i /= 2)
            room[i] = std::max(room[2 * i], room[2 * i + 1]);
    }
    file->roomPending = 0;
    file->roomLast = -1;
}

// The lowest block with room for length bytes, as a walk of the fill table
// from block 0 finds it; -1 when none has.
int32_t WalkForRoom(const KfsDataFile* file, int32_t length) {
    for (int32_t b = 0; b < KfsBlockCount(file); ++b) {
        if (RoomOf(file, b) >= length)
            return b;
    }
    return -1;
}

int32_t LowestBlockWithRoom(KfsDataFile* file, int32_t length) {
    if (!file->room && !BuildRoomTree(file))
        return WalkForRoom(file, length);
    ApplyNotedRoom(file);
    const int32_t* room = file->room;
    if (room[1] < length)
        return -1;
    int32_t i = 1;
    while (i < file->roomLeaves)
        i = room[2 * i] >= length ? 2 * i : 2 * i + 1;
    return i - file->roomLeaves;
}

// A failed positioned write is never retried elsewhere in the file: the
// block stays changed in memory and the next flush reports the failure.
bool WriteBlock(KfsDataFile* file, KfsBlock* block) {
    file->wroteBlocks = true;
    const int64_t offset = static_cast<int64_t>(block->number) * file->blockSize;
    if (!KfsWriteChangedAt(file->journal, kKfsDat, file->datFd, offset, block->bytes, file->blockSize)) {
        file->writeFailed = true;
        return false;
    }
    KfsMapWrote(&file->datMap, offset + file->blockSize);
    block->changed = false;
    return true;
}

// With write-through on, a fill entry or the block count that changed is
// written by the next flush (a commit), which writes every entry changed
// since the one before as one stretch, behind the blocks: one write per
// commit instead of one per placed chunk, and the files at every commit
// are the same. It still counts as written for a discard.
void SetFill(KfsDataFile* file, int32_t block, int32_t level) {
    if (level < KfsFillLevel(file, block))
        file->roomlessPrefix = 0;
    uint16_t v = static_cast<uint16_t>(level);
    std::memcpy(kfs_array_at(file->fill, block), &v, 2);
    NoteRoom(file, block);
    file->infChanged = true;
    if (!file->writeThrough)
        return;
    file->wroteBlocks = true;
    if (file->pendingLow < 0 || block < file->pendingLow)
        file->pendingLow = block;
    file->pendingHigh = std::max(file->pendingHigh, block);
}

void WriteBlockCount(KfsDataFile* file) {
    file->infChanged = true;
    if (!file->writeThrough)
        return;
    file->wroteBlocks = true;
    file->pendingCount = true;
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
    for (int32_t i = 0; i < count; ++i) {
        KfsBlock* block = CacheAt(file, i);
        if (block->changed && !WriteBlock(file, block) && i == 0)
            oldest = false;
    }
    return oldest;
}

// A cache entry at the newest end: a new one, or the oldest unchanged entry
// (the oldest, written first, when all are changed: with it the older half
// of the cache, saved by one write of the journal, so that the next misses
// find unchanged entries to take). Null on memory
// shortage, or when that write failed: the changed block is kept rather
// than overwritten.
KfsBlock* CacheSlot(KfsDataFile* file) {
    assert(file->cacheLimit <= kKfsDataCacheLimit);
    if (file->cacheCount < file->cacheLimit) {
        // Cleared once: no routine writes a block buffer past the block
        // size, so its tail stays clear through every later read into it.
        auto* block = static_cast<KfsBlock*>(std::calloc(1, sizeof(KfsBlock)));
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
        if (!WriteOldest(file, (file->cacheCount + 1) / 2)) {
            KfsSetError(kKfsErrorSeek);
            return nullptr;
        }
    }
    MoveToNewest(file, victim);
    EntryAt(file, file->cacheCount - 1).view = nullptr;
    return CacheAt(file, file->cacheCount - 1);
}

void FreeCache(KfsDataFile* file) {
    if (!file->cacheRing)
        return;
    for (int32_t i = 0; i < file->cacheCount; ++i)
        std::free(CacheAt(file, i));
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
bool ReadInfTable(KfsDataFile* file) {
    int64_t size = plat::RawSize(file->infFd);
    uint8_t head[kInfHeader] = {};
    int32_t got = plat::RawReadAt(file->infFd, 0, head, kInfHeader);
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
    std::vector<uint8_t> table(2 * static_cast<size_t>(count) + 1);
    if (count && plat::RawReadAt(file->infFd, file->tablePos, table.data(),
                                 static_cast<int32_t>(2 * count)) != 2 * count)
        return false;
    for (int64_t b = 0; b < count; ++b) {
        uint16_t v = KfsGet16(&table[2 * static_cast<size_t>(b)]);
        if ((g_kfsReadChecks && v > file->blockSize) || !kfs_array_append(file->fill, 1, &v))
            return false;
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

bool ReadInf(KfsDataFile* file) {
    if (ReadInfTable(file))
        return true;
    file->damagedInf = true;
    return false;
}

// Where a record's chunk lies, checked against its block.
struct Chunk {
    KfsBlock* block;      // null where the chunk was located for reading only
    const uint8_t* bytes; // the block's bytes
    int32_t slot;
    int32_t offset;
    int32_t length; // bytes, header included
    bool last;
    uint32_t next; // continued chunks: the next chunk's address
};

int32_t SlotCount(const KfsBlock* block) {
    return KfsGet16(block->bytes);
}
uint16_t SlotOffset(const KfsBlock* block, int32_t slot) {
    return KfsGet16(block->bytes + 2 * slot);
}
void SetSlot(KfsBlock* block, int32_t slot, uint16_t offset) {
    KfsPut16(block->bytes + 2 * slot, offset);
}

enum class Located { kFound, kFreeSlot, kDamaged };
// What the chunk is located for: reading leaves a block that is not cached
// where the mapping shows it (Chunk::block stays null).
enum class ChunkUse { kChange, kRead };
// Inlined into its one caller: every record read starts here.
[[gnu::always_inline]] inline Located LocateChunk(KfsDataFile* file, uint32_t address, Chunk& chunk,
                                                  ChunkUse use);

// Where the file outgrew its mapping, maps it again, the views into the old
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

// The bytes of a block for reading: the cached ones, else where the mapping
// shows them (the entry it gets in the cache is a view), else read into the
// cache as KfsBlockAt reads it. Null when it cannot be read.
const uint8_t* BlockForReadSearching(KfsDataFile* file, int32_t number);

[[gnu::always_inline]] inline const uint8_t* BlockForRead(KfsDataFile* file, int32_t number) {
    // A walk reads record after record from the block read last, the
    // newest entry: where it is that one, it is what the search finds. That
    // test is made inline; the search and the read go out of line.
    if (file->cacheCount > 0) {
        const int32_t newest = file->cacheCount - 1;
        if (EntryAt(file, newest).number == number)
            return EntryBytes(file, newest);
    }
    return BlockForReadSearching(file, number);
}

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

// A chunk that an address names must be there: anything else is damage (a
// block past the end of the file, a slot beyond the directory, an offset
// or a length word past its block), except a free slot at the start of a
// record, which is a record deleted since its address was taken. Inlined
// where it is called: a record read is little more than this.
[[gnu::always_inline]] inline bool FindChunk(KfsDataFile* file, uint32_t address, Chunk& chunk,
                                             bool recordStart = false, ChunkUse use = ChunkUse::kChange) {
    if (address == kKfsNone)
        return false;
    Located found = LocateChunk(file, address, chunk, use);
    if (found == Located::kFound)
        return true;
    if (found == Located::kDamaged || !recordStart)
        file->damagedDat = true;
    return false;
}

inline Located LocateChunk(KfsDataFile* file, uint32_t address, Chunk& chunk, ChunkUse use) {
    int32_t number = static_cast<int32_t>(address / static_cast<uint32_t>(file->blockSize));
    chunk.slot = static_cast<int32_t>(address % static_cast<uint32_t>(file->blockSize));
    if (number >= KfsBlockCount(file))
        return Located::kDamaged;
    if (use == ChunkUse::kRead) {
        chunk.block = nullptr;
        chunk.bytes = BlockForRead(file, number);
    } else {
        chunk.block = KfsBlockAt(file, number);
        chunk.bytes = chunk.block ? chunk.block->bytes : nullptr;
    }
    if (!chunk.bytes)
        return Located::kDamaged;
    int32_t slots = KfsGet16(chunk.bytes);
    int32_t fill = KfsFillLevel(file, number);
    if (chunk.slot < 1 || chunk.slot > slots || 2 + 2 * slots > fill || fill > file->blockSize)
        return Located::kDamaged;
    chunk.offset = KfsGet16(chunk.bytes + 2 * chunk.slot);
    if (chunk.offset == kFreeSlot)
        return Located::kFreeSlot;
    if ((chunk.offset & 1) || chunk.offset < 2 + 2 * slots || chunk.offset + 2 > fill)
        return Located::kDamaged;
    int16_t word = KfsGetI16(chunk.bytes + chunk.offset);
    chunk.last = word >= 0;
    chunk.length = chunk.last ? word : -static_cast<int32_t>(word);
    if (chunk.length < (chunk.last ? 2 : 6) || chunk.offset + chunk.length > fill)
        return Located::kDamaged;
    chunk.next = chunk.last ? kKfsNone : KfsGet32(chunk.bytes + chunk.offset + 2);
    return Located::kFound;
}

// A record's chunk addresses. Nearly every record is one chunk or a few,
// and a list is made for every write, rewrite and delete: the first ones are
// held in place, so those take no allocation.
class AddressList {
public:
    AddressList() = default;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;

    void push_back(uint32_t address) {
        if (count_ < kHeld) {
            held_[count_++] = address;
            return;
        }
        if (count_ == kHeld)
            more_.assign(held_, held_ + kHeld);
        more_.push_back(address);
        ++count_;
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    uint32_t front() const { return *begin(); }
    const uint32_t* begin() const { return count_ <= kHeld ? held_ : more_.data(); }
    const uint32_t* end() const { return begin() + count_; }

private:
    static constexpr size_t kHeld = 8;
    uint32_t held_[kHeld];
    size_t count_ = 0;
    std::vector<uint32_t> more_;
};

// The addresses of a record's chunks in chain order; false when the chain
// is damaged or returns to a chunk it passed.
bool CollectChain(KfsDataFile* file, uint32_t address, AddressList& chain) {
    std::optional<std::unordered_set<uint32_t>> seen; // once the chain is long
    for (;;) {
        Chunk chunk;
        if (!FindChunk(file, address, chunk, chain.empty(), ChunkUse::kRead))
            return false;
        if (chain.size() >= kChainTrackAfter && !seen->insert(address).second) {
            file->damagedDat = true; // a chain that loops
            return false;
        }
        chain.push_back(address);
        if (chunk.last)
            return true;
        if (chain.size() == kChainTrackAfter)
            seen.emplace(chain.begin(), chain.end());
        address = chunk.next;
    }
}

// Moves the offset of every slot whose chunk stands behind the offset down
// by length. Every slot is stored back, changed or not, so that the loop
// has no branch and runs several slots a step.
void ShiftSlotsBehind(KfsBlock* block, int32_t offset, int32_t length) {
    uint8_t* slot = block->bytes + 2;
    const int32_t slots = SlotCount(block);
    int32_t s = 0;
#ifdef __SSE2__
    if constexpr (std::endian::native == std::endian::little) {
        // Eight slots a step, as the loop below takes them one by one: the
        // offsets compare unsigned (biased by 0x8000 for the signed
        // comparison), free slots stay.
        const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        const __m128i at = _mm_xor_si128(_mm_set1_epi16(static_cast<int16_t>(offset)), bias);
        const __m128i by = _mm_set1_epi16(static_cast<int16_t>(length));
        const __m128i free = _mm_set1_epi16(static_cast<int16_t>(kFreeSlot));
        for (; s + 8 <= slots; s += 8, slot += 16) {
            const __m128i offs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot));
            const __m128i behind =
                _mm_andnot_si128(_mm_cmpeq_epi16(offs, free), _mm_cmpgt_epi16(_mm_xor_si128(offs, bias), at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(slot),
                             _mm_sub_epi16(offs, _mm_and_si128(behind, by)));
        }
    }
#endif
    for (; s < slots; ++s, slot += 2) {
        uint16_t off;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&off, slot, 2); // the stored order: one load, one store
        else
            off = KfsGet16(slot);
        const bool behind = off != kFreeSlot && off > offset;
        off = static_cast<uint16_t>(behind ? off - length : off);
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(slot, &off, 2);
        else
            KfsPut16(slot, off);
    }
}

void RemoveChunk(KfsDataFile* file, const Chunk& chunk) {
    int32_t number = chunk.block->number;
    int32_t fill = KfsFillLevel(file, number);
    uint8_t* bytes = chunk.block->bytes;
    std::memmove(bytes + chunk.offset, bytes + chunk.offset + chunk.length,
                 static_cast<size_t>(fill - chunk.offset - chunk.length));
    ShiftSlotsBehind(chunk.block, chunk.offset, chunk.length);
    SetSlot(chunk.block, chunk.slot, kFreeSlot);
    SetFill(file, number, fill - chunk.length);
    chunk.block->changed = true;
}

void RemoveChain(KfsDataFile* file, const AddressList& chain) {
    for (uint32_t address : chain) {
        Chunk chunk;
        if (FindChunk(file, address, chunk))
            RemoveChunk(file, chunk);
    }
}

// Where the building of a record's chunks stands.
struct Builder {
    int32_t field = 0;  // the next field to place
    int32_t offset = 0; // bytes of it already placed
};

const uint8_t* FieldData(KfsArray* const* values, int field, int32_t& length) {
    const KfsArray* value = values[field];
    length = value ? kfs_array_bytes(value) : 0;
    return value ? value->data : nullptr;
}

// Builds the next chunk of at most capacity bytes into out; its length.
int32_t BuildChunk(const KfsTypeDefState& def, KfsArray* const* values, Builder& at, int32_t capacity,
                   uint8_t* out, bool& last) {
    capacity &= ~1;
    int32_t run = 6;
    int32_t pos = 2;
    while (at.field < def.fieldCount && run < capacity) {
        int32_t length;
        const uint8_t* data = FieldData(values, at.field, length);
        int32_t fixed = KfsFieldFixedSize(def, at.field);
        if (fixed) {
            if (run + fixed > capacity)
                break;
            std::memcpy(out + pos, data, static_cast<size_t>(fixed));
            if (fixed & 1)
                out[pos + fixed] = 0; // the pad byte, never what the buffer held before
            pos += Even(fixed);
            run += Even(fixed);
            ++at.field;
            continue;
        }
        int32_t remaining = length - at.offset;
        if (run + 2 + remaining <= capacity) {
            KfsPut16(out + pos, static_cast<uint16_t>(remaining + 2));
            if (remaining)
                std::memcpy(out + pos + 2, data + at.offset, static_cast<size_t>(remaining));
            if (remaining & 1)
                out[pos + 2 + remaining] = 0;
            pos += Even(remaining + 2);
            run += Even(remaining + 2);
            ++at.field;
            at.offset = 0;
            continue;
        }
        int32_t room = capacity - run - 2;
        if (room >= 2) {
            KfsPut16(out + pos, static_cast<uint16_t>(-(room + 2)));
            std::memcpy(out + pos + 2, data + at.offset, static_cast<size_t>(room));
            pos += room + 2;
            run += room + 2;
            at.offset += room;
        }
        break;
    }
    last = at.field == def.fieldCount;
    if (last) {
        KfsPut16(out, static_cast<uint16_t>(run - 4));
        return run - 4;
    }
    std::memmove(out + 6, out + 2, static_cast<size_t>(pos - 2));
    KfsPut16(out, static_cast<uint16_t>(-run));
    KfsPut32(out + 2, kKfsNone);
    return run;
}

bool FixedSizesMatch(const KfsTypeDefState& def, KfsArray* const* values) {
    for (int f = 0; f < def.fieldCount; ++f) {
        int32_t fixed = KfsFieldFixedSize(def, f);
        int32_t length;
        FieldData(values, f, length);
        if (fixed && length != fixed)
            return false;
    }
    return true;
}

KfsBlock* NewBlock(KfsDataFile* file) {
    int32_t number = KfsBlockCount(file);
    if (static_cast<uint64_t>(number + 1) * static_cast<uint64_t>(file->blockSize) > kKfsNone)
        return nullptr; // its addresses would not fit 32 bits
    uint16_t fill = kKfsNewBlockFill;
    if (!kfs_array_append(file->fill, 1, &fill)) {
        KfsSetError(kKfsErrorMemory);
        return nullptr;
    }
    KfsBlock* block = CacheSlot(file);
    if (!block) {
        --file->fill->count;
        NoteRoom(file, number);
        return nullptr;
    }
    NumberNewest(file, number);
    std::memset(block->bytes, 0, kKfsBlockMax);
    KfsPut16(block->bytes, kSlotGrowth);
    for (int32_t s = 1; s <= kSlotGrowth; ++s)
        SetSlot(block, s, kFreeSlot);
    if (!WriteBlock(file, block)) {
        NumberNewest(file, -1);
        --file->fill->count;
        NoteRoom(file, number);
        return nullptr;
    }
    WriteBlockCount(file);
    SetFill(file, number, kKfsNewBlockFill);
    return block;
}

// A block with room for length bytes beside the reserve: the oldest cached
// one, else the lowest-numbered, else a new one.
KfsBlock* BlockWithRoom(KfsDataFile* file, int32_t length) {
    auto hasRoom = [&](int32_t i) {
        const CacheEntry& entry = EntryAt(file, i);
        return entry.number >= 0 &&
               file->blockSize - KfsFillLevel(file, entry.number) - kKfsBlockReserve >= length;
    };
#ifndef NDEBUG
    for (int32_t i = 0; i < file->roomlessPrefix; ++i) {
        const CacheEntry& entry = EntryAt(file, i);
        assert(entry.number < 0 ||
               file->blockSize - KfsFillLevel(file, entry.number) - kKfsBlockReserve < file->roomlessBelow);
    }
#endif
    // The numbers beside the cache's pointers: the walk reads no block.
    int32_t i = length >= file->roomlessBelow ? file->roomlessPrefix : 0;
    while (i < file->cacheCount && !hasRoom(i))
        ++i;
    // Every element before i has less room than length.
    file->roomlessPrefix = i;
    file->roomlessBelow = length;
    if (i < file->cacheCount)
        return Writable(file, i);
    const int32_t b = LowestBlockWithRoom(file, length);
    assert(b == WalkForRoom(file, length));
    return b >= 0 ? KfsBlockAt(file, b) : NewBlock(file);
}

// The lowest free slot among 1 to slots; -1 when every one is in use. A
// block filled in order has every slot in use, so the whole directory is
// read on each placement: entries are tested eight to a vector compare, the
// rest four to a 64-bit word (a free entry is all ones, whatever the byte
// order, so a lane of the inverted word is zero; the lowest flagged lane is
// always a true one).
int32_t LowestFreeSlot(const KfsBlock* block, int32_t slots) {
    constexpr uint64_t kLow = 0x0001000100010001ULL;
    constexpr uint64_t kHigh = 0x8000800080008000ULL;
    int32_t s = 1;
#ifdef __SSE2__
    const __m128i freeEntries = _mm_set1_epi16(-1);
    for (; s + 7 <= slots; s += 8) {
        const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block->bytes + 2 * s));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(entries, freeEntries)))
            return s + std::countr_zero(static_cast<unsigned>(mask)) / 2;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; s + 3 <= slots; s += 4) {
            uint64_t word;
            std::memcpy(&word, block->bytes + 2 * s, 8);
            const uint64_t inverted = ~word;
            if (const uint64_t zero = (inverted - kLow) & word & kHigh)
                return s + std::countr_zero(zero) / 16;
        }
    }
    for (; s <= slots; ++s) {
        if (SlotOffset(block, s) == kFreeSlot)
            return s;
    }
    return -1;
}

// The lowest free slot of the block, growing the directory when none is.
int32_t FreeSlot(KfsDataFile* file, KfsBlock* block) {
    int32_t slots = SlotCount(block);
    if (const int32_t s = LowestFreeSlot(block, slots); s > 0)
        return s;
    int32_t fill = KfsFillLevel(file, block->number);
    int32_t start = 2 + 2 * slots;
    int32_t grow = 2 * kSlotGrowth;
    if (fill < start || fill + grow > file->blockSize)
        return -1;
    std::memmove(block->bytes + start + grow, block->bytes + start, static_cast<size_t>(fill - start));
    for (int32_t s = 1; s <= slots; ++s)
        SetSlot(block, s, static_cast<uint16_t>(SlotOffset(block, s) + grow));
    for (int32_t s = slots + 1; s <= slots + kSlotGrowth; ++s)
        SetSlot(block, s, kFreeSlot);
    KfsPut16(block->bytes, static_cast<uint16_t>(slots + kSlotGrowth));
    SetFill(file, block->number, fill + grow);
    return slots + 1;
}

void AppendChunk(KfsDataFile* file, KfsBlock* block, int32_t slot, const uint8_t* chunk, int32_t length) {
    int32_t fill = KfsFillLevel(file, block->number);
    std::memcpy(block->bytes + fill, chunk, static_cast<size_t>(length));
    SetSlot(block, slot, static_cast<uint16_t>(fill));
    SetFill(file, block->number, fill + length);
    block->changed = true;
}

// Places a chunk: at the given address's slot, or in a block with room.
uint32_t PlaceChunk(KfsDataFile* file, const uint8_t* chunk, int32_t length, uint32_t address) {
    if (address != kKfsNone) {
        int32_t number = static_cast<int32_t>(address / static_cast<uint32_t>(file->blockSize));
        int32_t slot = static_cast<int32_t>(address % static_cast<uint32_t>(file->blockSize));
        KfsBlock* block = number < KfsBlockCount(file) ? KfsBlockAt(file, number) : nullptr;
        if (!block || slot < 1 || slot > SlotCount(block) ||
            KfsFillLevel(file, number) + length > file->blockSize)
            return kKfsNone;
        AppendChunk(file, block, slot, chunk, length);
        return address;
    }
    KfsBlock* block = BlockWithRoom(file, length);
    if (!block)
        return kKfsNone;
    int32_t slot = FreeSlot(file, block);
    if (slot < 0)
        return kKfsNone;
    AppendChunk(file, block, slot, chunk, length);
    return static_cast<uint32_t>(block->number) * static_cast<uint32_t>(file->blockSize) +
           static_cast<uint32_t>(slot);
}

void LinkChunk(KfsDataFile* file, uint32_t previous, uint32_t next) {
    Chunk chunk;
    if (!FindChunk(file, previous, chunk))
        return;
    KfsPut32(chunk.block->bytes + chunk.offset + 2, next);
    chunk.block->changed = true;
}

// Chunks placed by a failed write; the last of them still says "continued"
// with no next address, so they are removed by address, not by chain.
void Unplace(KfsDataFile* file, const AddressList& placed) {
    for (uint32_t address : placed) {
        Chunk chunk;
        if (FindChunk(file, address, chunk))
            RemoveChunk(file, chunk);
    }
}

bool AppendPiece(KfsArray* value, const uint8_t* data, int32_t length) {
    if (!value)
        return true;
    if (kfs_array_append(value, length / value->elementSize, data))
        return true;
    KfsSetError(kKfsErrorMemory);
    return false;
}

// Reads the pieces of one chunk into the values, those of the fields from
// limit on only checked; false when they do not fit the chunk or the type.
bool ReadPieces(const KfsTypeDefState& def, const uint8_t* bytes, int32_t pos, int32_t end,
                KfsArray* const* values, int32_t& field, int32_t limit) {
    while (pos < end) {
        if (field >= def.fieldCount)
            return false;
        int32_t fixed = KfsFieldFixedSize(def, field);
        if (fixed) {
            if (pos + fixed > end ||
                !AppendPiece(field < limit ? values[field] : nullptr, bytes + pos, fixed))
                return false;
            pos += Even(fixed);
            ++field;
            continue;
        }
        int16_t word = KfsGetI16(bytes + pos);
        int32_t size = word < 0 ? -static_cast<int32_t>(word) : word;
        if (size < 2 || pos + size > end ||
            !AppendPiece(field < limit ? values[field] : nullptr, bytes + pos + 2, size - 2))
            return false;
        pos += Even(size);
        if (word >= 0)
            ++field;
    }
    return true;
}

// A record whose pieces do not fit its chunks or its type (unless memory
// ran short); always 0.
int PiecesDamaged(KfsDataFile* file) {
    if (kfs_last_error() != kKfsErrorMemory)
        file->damagedDat = true;
    return 0;
}

} // namespace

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
    return KfsMapReadAt(&file->datMap, file->datFd, offset, buffer, file->blockSize) == file->blockSize ? buffer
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
    if (ok && file->infFd >= 0) {
        ok = ReadInf(file);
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
        plat::RawSize(file->datFd) < static_cast<int64_t>(KfsBlockCount(file)) * file->blockSize) {
        ok = false;
        file->damagedDat = true;
    }
    if (!ok) {
        KfsDataClose(file);
        return 0;
    }
    KfsMapOpen(&file->datMap, file->datFd);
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
    file->removals = new (std::nothrow) KfsRemovalLog;
    file->removalsSince = file->changes;
    return 1;
}

int KfsDataClose(KfsDataFile* file) {
    bool ok = true;
    KfsMapClose(&file->datMap);
    KfsMapClose(&file->infMap);
    ok = KfsJournalFileClosing(file->journal, kKfsDat, file->datFd) && ok;
    ok = KfsJournalFileClosing(file->journal, kKfsInf, file->infFd) && ok;
    if (file->datFd >= 0)
        ok = plat::RawClose(file->datFd) == 0 && ok;
    if (file->infFd >= 0)
        ok = plat::RawClose(file->infFd) == 0 && ok;
    file->datFd = file->infFd = -1;
    ForgetPending(file);
    FreeCache(file);
    DropRoomTree(file);
    kfs_array_free(file->fill);
    file->fill = nullptr;
    delete file->removals;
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
    bool ok = !WholeInfDue(file) || WriteInf(file);
    if (ok)
        file->infChanged = file->infRewrite = false;
    for (int32_t i = 0; i < file->cacheCount; ++i) {
        KfsBlock* block = CacheAt(file, i);
        if (block->changed)
            ok = WriteBlock(file, block) && ok;
    }
    // A block is in .dat before .inf counts it.
    if (file->writeThrough && !WritePending(file)) {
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

uint32_t KfsWriteRecord(KfsDataFile* file, const KfsTypeDefState& def, KfsArray* const* values,
                        uint32_t address) {
    file->changes = KfsNextChangeStamp();
    if (!FixedSizesMatch(def, values))
        return kKfsNone;
    static thread_local uint8_t chunk[kKfsBlockMax];
    AddressList placed;
    Builder at;
    uint32_t previous = kKfsNone;
    for (;;) {
        int32_t capacity = file->blockSize - 22;
        if (placed.empty() && address != kKfsNone) {
            int32_t number = static_cast<int32_t>(address / static_cast<uint32_t>(file->blockSize));
            capacity = number < KfsBlockCount(file) ? file->blockSize - KfsFillLevel(file, number) : 0;
        }
        if (capacity < 6) {
            Unplace(file, placed);
            return kKfsNone;
        }
        bool last;
        int32_t length = BuildChunk(def, values, at, capacity, chunk, last);
        uint32_t where = PlaceChunk(file, chunk, length, placed.empty() ? address : kKfsNone);
        if (where == kKfsNone) {
            Unplace(file, placed);
            return kKfsNone;
        }
        if (previous != kKfsNone)
            LinkChunk(file, previous, where);
        placed.push_back(where);
        previous = where;
        if (last)
            return placed.front();
    }
}

namespace {

// The mapped bytes of the block that holds the address, null where the
// mapping does not cover it.
const uint8_t* MappedBlockOf(const KfsDataFile* file, uint32_t address, int32_t& slot) {
    const auto number = static_cast<int32_t>(address / static_cast<uint32_t>(file->blockSize));
    slot = static_cast<int32_t>(address % static_cast<uint32_t>(file->blockSize));
    const int64_t offset = static_cast<int64_t>(number) * file->blockSize;
    if (address == kKfsNone || number >= KfsBlockCount(file) ||
        !KfsMapCovers(file->datMap, offset, file->blockSize))
        return nullptr;
    return file->datMap.base + offset;
}

// Addresses whose slot entries were asked for, oldest first: the chunk an
// entry names is asked for a few prefetches later, once the entry has come
// in. Addresses, not pointers, are kept, and looked up again in the file's
// mapping of that time, so that nothing is read through a mapping that
// ended or in a set that is no longer current.
constexpr int kPrefetchLag = 4;
static_assert((kPrefetchLag & (kPrefetchLag - 1)) == 0, "the lag wraps by a mask");
uint32_t g_prefetched[kPrefetchLag] = {kKfsNone, kKfsNone, kKfsNone, kKfsNone};
int g_prefetchNext = 0;

} // namespace

void KfsPrefetchRecordSlot(KfsDataFile* file, uint32_t address) {
    int32_t slot;
    if (const uint8_t* block = MappedBlockOf(file, address, slot)) {
        __builtin_prefetch(block);
        __builtin_prefetch(block + 2 * slot);
    }
}

void KfsPrefetchRecord(KfsDataFile* file, uint32_t address) {
    KfsPrefetchRecordSlot(file, address);
    KfsPrefetchRecordLater(file, address);
}

void KfsPrefetchRecordLater(KfsDataFile* file, uint32_t address) {
    int32_t slot;
    const uint32_t earlier = g_prefetched[g_prefetchNext];
    g_prefetched[g_prefetchNext] = address;
    g_prefetchNext = (g_prefetchNext + 1) & (kPrefetchLag - 1);
    const uint8_t* block = MappedBlockOf(file, earlier, slot);
    if (!block || 2 + 2 * slot > file->blockSize)
        return;
    const uint16_t offset = KfsGet16(block + 2 * slot);
    if (offset < file->blockSize) {
        __builtin_prefetch(block + offset);
        if (offset + 63 < file->blockSize)
            __builtin_prefetch(block + offset + 63);
    }
}

int KfsReadRecord(KfsDataFile* file, const KfsTypeDefState& def, uint32_t address, KfsArray* const* values,
                  int fieldLimit) {
    for (int f = 0; f < def.fieldCount; ++f) {
        if (values[f])
            values[f]->count = 0;
    }
    int32_t field = 0;
    // Most records are one chunk: read it where it was found.
    Chunk first;
    if (!FindChunk(file, address, first, true, ChunkUse::kRead))
        return 0;
    if (first.last) {
        if (ReadPieces(def, first.bytes, first.offset + 2, first.offset + first.length, values, field,
                       fieldLimit) &&
            field == def.fieldCount)
            return 1;
        return PiecesDamaged(file);
    }
    AddressList chain;
    if (!CollectChain(file, address, chain))
        return 0;
    for (uint32_t at : chain) {
        Chunk chunk;
        if (!FindChunk(file, at, chunk, false, ChunkUse::kRead))
            return 0;
        int32_t start = chunk.offset + (chunk.last ? 2 : 6);
        if (!ReadPieces(def, chunk.bytes, start, chunk.offset + chunk.length, values, field, fieldLimit) ||
            chunk.last != (field == def.fieldCount))
            return PiecesDamaged(file);
    }
    return 1;
}

namespace {

// ReadPieces for one chunk that holds one piece per field: the view of
// each field below limit is set where its piece lies, the later pieces only
// checked; false for anything ReadPieces would not take, and for a field
// continued in a further piece.
bool ViewPieces(const KfsTypeDefState& def, const uint8_t* bytes, int32_t pos, int32_t end, KfsArray* views,
                int32_t limit) {
    // Field by field: each takes one piece, which must begin before the
    // chunk ends; bytes left over after the last field are no record's.
    const int32_t fields = def.fieldCount;
    for (int32_t field = 0; field < fields; ++field) {
        if (pos >= end)
            return false;
        int32_t size = KfsFieldFixedSize(def, field);
        int32_t at = pos;
        int32_t step = size;
        if (!size) {
            const int16_t word = KfsGetI16(bytes + pos);
            if (word < 2)
                return false; // too short, or continued: left to the ordinary read
            size = word - 2;
            at = pos + 2;
            step = word;
        }
        if (pos + step > end)
            return false;
        if (field < limit) {
            KfsArray& view = views[field];
            view.data = const_cast<uint8_t*>(bytes + at);
            view.elementSize = 1;
            view.capacity = size;
            view.count = size;
        }
        pos += Even(step);
    }
    return pos >= end;
}

} // namespace

int KfsViewRecord(KfsDataFile* file, const KfsTypeDefState& def, uint32_t address, KfsArray* views,
                  int fieldLimit) {
    Chunk first;
    if (!FindChunk(file, address, first, true, ChunkUse::kRead) || !first.last)
        return 0;
    return ViewPieces(def, first.bytes, first.offset + 2, first.offset + first.length, views, fieldLimit) ? 1
                                                                                                          : 0;
}

uint32_t KfsRewriteRecord(KfsDataFile* file, const KfsTypeDefState& def, uint32_t address,
                          KfsArray* const* values) {
    file->changes = KfsNextChangeStamp();
    if (!FixedSizesMatch(def, values))
        return kKfsNone;
    Chunk old;
    AddressList chain;
    if (!CollectChain(file, address, chain) || !FindChunk(file, address, old))
        return kKfsNone;
    int32_t room = file->blockSize - KfsFillLevel(file, old.block->number) + old.length;
    if (room < 6)
        return kKfsNone;
    static thread_local uint8_t chunk[kKfsBlockMax];
    Builder at;
    bool last;
    int32_t length = BuildChunk(def, values, at, room, chunk, last);
    if (last && old.last) {
        if (length == old.length) {
            std::memcpy(old.block->bytes + old.offset, chunk, static_cast<size_t>(length));
            old.block->changed = true;
            return address;
        }
        RemoveChunk(file, old);
        AppendChunk(file, old.block, old.slot, chunk, length);
        return address;
    }
    // The chain goes before the new record is written; should the write
    // fail, the old record is put back under its address.
    KfsArray** saved = KfsNewValueList(def.fieldCount);
    if (!saved || !KfsReadRecord(file, def, address, saved)) {
        KfsFreeValueList(saved, def.fieldCount);
        return kKfsNone;
    }
    RemoveChain(file, chain);
    uint32_t result = KfsWriteRecord(file, def, values, address);
    if (result == kKfsNone)
        KfsWriteRecord(file, def, saved, address);
    KfsFreeValueList(saved, def.fieldCount);
    return result;
}

int KfsRecordChainSound(KfsDataFile* file, uint32_t address) {
    AddressList chain;
    return CollectChain(file, address, chain) ? 1 : 0;
}

int KfsDeleteRecord(KfsDataFile* file, uint32_t address) {
    file->changes = KfsNextChangeStamp();
    AddressList chain;
    if (!CollectChain(file, address, chain))
        return 0;
    RemoveChain(file, chain);
    NoteRemoval(file, address);
    return 1;
}

uint64_t kfs_latest_removal_stamp() {
    return g_latestRemoval;
}

int KfsRecordRemovedSince(const KfsDataFile* file, uint32_t address, uint64_t stamp) {
    if (stamp < file->removalsSince)
        return -1;
    if (stamp >= file->changes || !file->removals || file->removals->latest.empty())
        return 0;
    const auto it = file->removals->latest.find(address);
    return it != file->removals->latest.end() && it->second > stamp ? 1 : 0;
}
