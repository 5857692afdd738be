#pragma once

// The parts of the record file that its block, space, read and write files
// share: the block cache, a block's slot directory and the location of a
// record's chunks. Private to db/storage/record_file_*.cpp; callers use
// db/storage/record_file.h. What every record read or placement calls (the
// cache lookup of the newest block, locating a chunk, setting a fill level)
// stays inline here, so that the files' split costs those paths no call.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/record_file.h"

// Each removed address with the stamp of its latest removal, in one array
// of slots (open addressing, linear probing): a session that removed many
// records lets them go in one step at its close instead of one node at a
// time. A slot is free when its stamp is at or below the floor: stamps
// start at 1 and only grow, so that a clear raises the floor past every
// stamp set so far and frees all slots at once, keeping the array for
// the removals that follow.
class KfsRemovalStamps {
public:
    bool Empty() const noexcept { return count_ == 0; }
    // The stamp of the address's latest removal; 0 when it has none.
    uint64_t Find(uint32_t address) const noexcept;
    // REQUIRES: stamp > 0.
    void Set(uint32_t address, uint64_t stamp);
    // Forgets the address when stamp is the one it holds.
    void EraseIfAt(uint32_t address, uint64_t stamp) noexcept;
    void Clear() noexcept;

private:
    struct Slot {
        uint32_t address;
        uint64_t stamp; // at or below floor_: free
    };
    bool Free(const Slot& slot) const noexcept { return slot.stamp <= floor_; }
    size_t Home(uint32_t address) const noexcept {
        return (address * size_t{0x9E3779B97F4A7C15u}) >> shift_;
    }
    void Grow();

    std::vector<Slot> slots_; // a power of two of them, or none
    size_t count_ = 0;        // slots in use
    int shift_ = 64;          // 64 - log2(slots_.size())
    uint64_t floor_ = 0;      // stamps cleared
    uint64_t top_ = 0;        // the highest stamp set
};

// Removals of records in the order they were made, oldest first, in a ring
// over one array: clearing it keeps its room.
class KfsRemovalOrder {
public:
    using Removal = std::pair<uint32_t, uint64_t>; // address, stamp
    size_t Size() const noexcept { return size_; }
    // REQUIRES: Size() > 0.
    const Removal& Front() const noexcept {
        assert(size_ > 0);
        return ring_[head_];
    }
    void PopFront() noexcept {
        assert(size_ > 0);
        head_ = (head_ + 1) & (ring_.size() - 1);
        --size_;
    }
    void PushBack(uint32_t address, uint64_t stamp);
    void Clear() noexcept { head_ = size_ = 0; }

private:
    std::vector<Removal> ring_; // a power of two of them, or none
    size_t head_ = 0;           // the oldest
    size_t size_ = 0;
};

// Removals of records, newest last; latest holds each address's latest.
struct KfsRemovalLog {
    KfsRemovalOrder order;
    KfsRemovalStamps latest;
};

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

namespace kfsrecord {

constexpr uint16_t kFreeSlot = 0xFFFF;
constexpr int32_t kSlotGrowth = 5;

inline int32_t Even(int32_t n) {
    return (n + 1) & ~1;
}

using CacheEntry = KfsCachedBlock;

inline int32_t RingSlot(const KfsDataFile* file, int32_t i) {
    const int32_t at = file->cacheHead + i;
    return at < kKfsDataCacheLimit ? at : at - kKfsDataCacheLimit;
}

inline CacheEntry& EntryAt(KfsDataFile* file, int32_t i) {
    assert(i >= 0 && i < file->cacheCount);
    return file->cacheRing[RingSlot(file, i)];
}

inline uint8_t& NumberClass(KfsDataFile* file, int32_t number) {
    return file->cachedNumbers[static_cast<uint32_t>(number) % kKfsCachedNumberClasses];
}

// Every change of a cached element's number goes through here, so that the
// class counts stay those of the elements.
inline void SetNumber(KfsDataFile* file, int32_t i, int32_t number) {
    if (i < file->roomlessPrefix)
        file->roomlessPrefix = i;
    CacheEntry& entry = EntryAt(file, i);
    assert(NumberClass(file, entry.number) > 0); // the element counts in its class
    --NumberClass(file, entry.number);
    ++NumberClass(file, number);
    entry.number = number;
}

inline KfsBlock* CacheAt(KfsDataFile* file, int32_t i) {
    return EntryAt(file, i).block;
}

// The entry's block in its buffer, copied there from the mapping first when
// the entry is a view.
inline KfsBlock* Writable(KfsDataFile* file, int32_t i) {
    CacheEntry& entry = EntryAt(file, i);
    if (entry.view) {
        assert(!entry.block->changed);
        std::memcpy(entry.block->bytes, entry.view, static_cast<size_t>(file->blockSize));
        entry.block->number = entry.number;
        entry.view = nullptr;
    }
    return entry.block;
}

inline const uint8_t* EntryBytes(KfsDataFile* file, int32_t i) {
    const CacheEntry& entry = EntryAt(file, i);
    return entry.view ? entry.view : entry.block->bytes;
}

// Numbers the block of the newest cache entry (the one CacheSlot gave).
inline void NumberNewest(KfsDataFile* file, int32_t number) {
    const int32_t newest = file->cacheCount - 1;
    EntryAt(file, newest).block->number = number;
    SetNumber(file, newest, number);
}

// A cache entry at the newest end for a block about to be read or made: a
// new one, or one an unchanged block gives up; null when memory is short or
// writing out a changed block failed.
KfsBlock* CacheSlot(KfsDataFile* file);
// Writes a changed block at its place in .dat; false when the write failed.
bool WriteBlock(KfsDataFile* file, KfsBlock* block);

// The room tree (KfsDataFile::room): dropped, and the notes it keeps.
void DropRoomTree(KfsDataFile* file);
// The notes of changed blocks a tree keeps before it is dropped instead.
inline int32_t PendingRoom(int32_t leaves) {
    return leaves / 4;
}

// Notes that the block's room changed (or it left the block count).
inline void NoteRoom(KfsDataFile* file, int32_t block) {
    if (!file->room || block == file->roomLast)
        return;
    if (block >= file->roomLeaves || file->roomPending == PendingRoom(file->roomLeaves)) {
        DropRoomTree(file); // the next placement builds it anew
        return;
    }
    file->room[2 * file->roomLeaves + file->roomPending++] = block;
    file->roomLast = block;
}

// With write-through on, a fill entry or the block count that changed is
// written by the next flush (a commit), which writes every entry changed
// since the one before as one stretch, behind the blocks: one write per
// commit instead of one per placed chunk, and the files at every commit
// are the same. It still counts as written for a discard.
// REQUIRES: block < KfsBlockCount(file), level <= the block size (the
// callers check what a placement or a growth of the directory takes).
inline void SetFill(KfsDataFile* file, int32_t block, int32_t level) {
    assert(block >= 0 && block < KfsBlockCount(file));
    assert(level >= 0 && level <= file->blockSize);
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

inline int32_t SlotCount(const KfsBlock* block) {
    return KfsGet16(block->bytes);
}
inline uint16_t SlotOffset(const KfsBlock* block, int32_t slot) {
    return KfsGet16(block->bytes + 2 * slot);
}
inline void SetSlot(KfsBlock* block, int32_t slot, uint16_t offset) {
    KfsPut16(block->bytes + 2 * slot, offset);
}

// Puts a chunk behind the block's fill level under the slot.
// REQUIRES: the slot is in the block's directory and the chunk fits.
inline void AppendChunk(KfsDataFile* file, KfsBlock* block, int32_t slot, const uint8_t* chunk,
                        int32_t length) {
    int32_t fill = KfsFillLevel(file, block->number);
    assert(slot >= 1 && slot <= SlotCount(block));
    assert(fill + length <= file->blockSize);
    std::memcpy(block->bytes + fill, chunk, static_cast<size_t>(length));
    SetSlot(block, slot, static_cast<uint16_t>(fill));
    SetFill(file, block->number, fill + length);
    block->changed = true;
}

enum class Located { kFound, kFreeSlot, kDamaged };
// What the chunk is located for: reading leaves a block that is not cached
// where the mapping shows it (Chunk::block stays null).
enum class ChunkUse { kChange, kRead };
// Inlined into its one caller: every record read starts here.
[[gnu::always_inline]] inline Located LocateChunk(KfsDataFile* file, uint32_t address, Chunk& chunk,
                                                  ChunkUse use);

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
bool CollectChain(KfsDataFile* file, uint32_t address, AddressList& chain);
// Places a chunk: at the given address's slot, or in a block with room; its
// address, or kKfsNone.
uint32_t PlaceChunk(KfsDataFile* file, const uint8_t* chunk, int32_t length, uint32_t address);
// Forgets every removal: the log holds those after the stamp from now on.
void ResetRemovals(KfsDataFile* file, uint64_t since);

} // namespace kfsrecord
