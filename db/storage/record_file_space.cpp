// Free space in the record file: which block a new chunk goes to (the
// room tree over the fill table, the cached blocks first), new blocks, and
// a free slot in a block's directory.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/record_file.h"
#include "db/storage/record_file_blocks.h"

using namespace kfsrecord;

namespace {

// The room tree (KfsDataFile::room). A block's room is what a new chunk
// may take of it; leaves past the block count have none.
constexpr int32_t kNoRoom = INT32_MIN;

int32_t RoomOf(const KfsDataFile* file, int32_t block) {
    if (block >= KfsBlockCount(file))
        return kNoRoom;
    return file->blockSize - KfsFillLevel(file, block) - kKfsBlockReserve;
}

} // namespace

namespace kfsrecord {

void DropRoomTree(KfsDataFile* file) {
    std::free(file->room);
    file->room = nullptr;
    file->roomLeaves = file->roomPending = 0;
    file->roomLast = -1;
}

} // namespace kfsrecord

namespace {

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

void WriteBlockCount(KfsDataFile* file) {
    file->infChanged = true;
    if (!file->writeThrough)
        return;
    file->wroteBlocks = true;
    file->pendingCount = true;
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
    // With write-through on, not written yet: the chunk it is made for goes
    // into it next, and an empty block written now would be written again
    // with that chunk (one write more per block of a growing file, and the
    // second compared with the first through the mapping). It leaves the
    // cache only written, and the flush writes it before .inf counts it;
    // past the committed end of the file, a rollback cuts it off like any
    // other growth. A working copy (write-through off) grows at once, so
    // that a full disk stops the change that grows it, not the close that
    // puts the copy in place.
    if (file->writeThrough) {
        block->changed = true;
    } else if (!WriteBlock(file, block)) {
        NumberNewest(file, -1);
        --file->fill->count;
        NoteRoom(file, number);
        return nullptr;
    }
    file->wroteBlocks = true;
    WriteBlockCount(file);
    SetFill(file, number, kKfsNewBlockFill);
    return block;
}

// A block with room for length bytes beside the reserve: the oldest cached
// one, else the lowest-numbered, else a new one.
KfsBlock* BlockWithRoom(KfsDataFile* file, int32_t length) {
    // The room of element i; none for an element that holds no block.
    auto roomAt = [&](int32_t i) {
        const CacheEntry& entry = EntryAt(file, i);
        return entry.number >= 0 ? file->blockSize - KfsFillLevel(file, entry.number) - kKfsBlockReserve
                                 : INT32_MIN + 1;
    };
#ifndef NDEBUG
    for (int32_t i = 0; i < file->roomlessPrefix; ++i) {
        const CacheEntry& entry = EntryAt(file, i);
        assert(entry.number < 0 ||
               file->blockSize - KfsFillLevel(file, entry.number) - kKfsBlockReserve < file->roomlessBelow);
    }
#endif
    // The numbers beside the cache's pointers: the walk reads no block.
    int32_t i = 0;
    int32_t below = INT32_MIN; // above the room of every element before i
    if (length >= file->roomlessBelow) {
        i = file->roomlessPrefix;
        below = file->roomlessBelow;
    }
    for (; i < file->cacheCount; ++i) {
        const int32_t room = roomAt(i);
        if (room >= length)
            break;
        below = std::max(below, room + 1);
    }
    // Every element before i has less room than below (at most length): the
    // largest room among them, not the length asked, so that a shorter chunk
    // that still fits none of them passes them too (chunks of records of
    // texts vary in length from one record to the next).
    file->roomlessPrefix = i;
    file->roomlessBelow = below;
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

} // namespace

namespace kfsrecord {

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

} // namespace kfsrecord
