// Record writes: a record built into chunks and placed, rewritten in place
// or removed, and the log of removals that lists of addresses ask.

#include <bit>
#include <cassert>
#include <cstdint>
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

namespace kfsrecord {

// Forgets every removal: the log holds those after the stamp from now on.
void ResetRemovals(KfsDataFile* file, uint64_t since) {
    if (file->removals) {
        file->removals->order.Clear();
        file->removals->latest.Clear();
    }
    file->removalsSince = since;
}

} // namespace kfsrecord

uint64_t KfsRemovalStamps::Find(uint32_t address) const noexcept {
    if (slots_.empty())
        return 0;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(address);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (Free(slot))
            return 0;
        if (slot.address == address)
            return slot.stamp;
    }
}

void KfsRemovalStamps::Set(uint32_t address, uint64_t stamp) {
    assert(stamp > 0);
    // A stamp a clear has passed already would read as free: the cleared
    // slots are emptied for real first, and the floor goes.
    if (stamp <= floor_) {
        for (Slot& slot : slots_)
            if (Free(slot))
                slot = Slot{0, 0};
        floor_ = 0;
    }
    top_ = std::max(top_, stamp);
    // At most half full, so that every probe meets a free slot soon.
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(address);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (!Free(slot) && slot.address != address)
            continue;
        count_ += Free(slot) ? 1 : 0;
        slot = Slot{address, stamp};
        return;
    }
}

void KfsRemovalStamps::EraseIfAt(uint32_t address, uint64_t stamp) noexcept {
    if (slots_.empty())
        return;
    const size_t mask = slots_.size() - 1;
    size_t hole = Home(address);
    while (!Free(slots_[hole]) && slots_[hole].address != address)
        hole = (hole + 1) & mask;
    if (Free(slots_[hole]) || slots_[hole].stamp != stamp)
        return;
    // The slots behind the hole that probed past it move back into it, so
    // that no probe stops early at the freed slot.
    for (size_t next = (hole + 1) & mask; !Free(slots_[next]); next = (next + 1) & mask) {
        const size_t home = Home(slots_[next].address);
        const bool between = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (between)
            continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = Slot{0, 0};
    --count_;
}

void KfsRemovalStamps::Clear() noexcept {
    floor_ = std::max(floor_, top_);
    count_ = 0;
}

void KfsRemovalStamps::Grow() {
    std::vector<Slot> old = std::move(slots_);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    slots_.assign(size, Slot{0, 0});
    shift_ = 64;
    for (size_t n = size; n > 1; n >>= 1)
        --shift_;
    count_ = 0;
    for (const Slot& slot : old)
        if (!Free(slot))
            Set(slot.address, slot.stamp);
}

void KfsRemovalOrder::PushBack(uint32_t address, uint64_t stamp) {
    if (size_ == ring_.size()) {
        // Full: the removals move, oldest first, into a ring twice as long.
        std::vector<Removal> longer(ring_.empty() ? 64 : ring_.size() * 2);
        for (size_t i = 0; i < size_; ++i)
            longer[i] = ring_[(head_ + i) & (ring_.size() - 1)];
        ring_ = std::move(longer);
        head_ = 0;
    }
    ring_[(head_ + size_) & (ring_.size() - 1)] = Removal{address, stamp};
    ++size_;
}

namespace {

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
    if (log->order.Size() >= kKfsRemovalLogLimit) {
        const auto [oldAddress, oldStamp] = log->order.Front();
        log->order.PopFront();
        log->latest.EraseIfAt(oldAddress, oldStamp);
        file->removalsSince = oldStamp;
    }
    log->order.PushBack(address, file->changes);
    log->latest.Set(address, file->changes);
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

// REQUIRES: the chunk was located for a change (its block is cached).
void RemoveChunk(KfsDataFile* file, const Chunk& chunk) {
    assert(chunk.block);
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

// Removes the chunks at the addresses: a record's chain as CollectChain
// listed it, or the chunks a failed write placed, the last of which still
// says "continued" with no next address (so they go by address, never by
// following the chain).
void RemoveChunks(KfsDataFile* file, const AddressList& addresses) {
    for (uint32_t address : addresses) {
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
// REQUIRES: capacity >= 6 (a continued chunk's header and a piece's word).
int32_t BuildChunk(const KfsTypeDefState& def, KfsArray* const* values, Builder& at, int32_t capacity,
                   uint8_t* out, bool& last) {
    assert(capacity >= 6);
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

void LinkChunk(KfsDataFile* file, uint32_t previous, uint32_t next) {
    Chunk chunk;
    if (!FindChunk(file, previous, chunk))
        return;
    assert(!chunk.last); // built as a continued chunk, with room for the address
    KfsPut32(chunk.block->bytes + chunk.offset + 2, next);
    chunk.block->changed = true;
}

} // namespace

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
            RemoveChunks(file, placed);
            return kKfsNone;
        }
        bool last;
        int32_t length = BuildChunk(def, values, at, capacity, chunk, last);
        uint32_t where = PlaceChunk(file, chunk, length, placed.empty() ? address : kKfsNone);
        if (where == kKfsNone) {
            RemoveChunks(file, placed);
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
    RemoveChunks(file, chain);
    uint32_t result = KfsWriteRecord(file, def, values, address);
    if (result == kKfsNone)
        KfsWriteRecord(file, def, saved, address);
    KfsFreeValueList(saved, def.fieldCount);
    return result;
}

int KfsDeleteRecord(KfsDataFile* file, uint32_t address) {
    file->changes = KfsNextChangeStamp();
    AddressList chain;
    if (!CollectChain(file, address, chain))
        return 0;
    RemoveChunks(file, chain);
    NoteRemoval(file, address);
    return 1;
}

uint64_t kfs_latest_removal_stamp() {
    return g_latestRemoval;
}

int KfsRecordRemovedSince(const KfsDataFile* file, uint32_t address, uint64_t stamp) {
    if (stamp < file->removalsSince)
        return -1;
    if (stamp >= file->changes || !file->removals || file->removals->latest.Empty())
        return 0;
    // An address never removed has stamp 0, before every stamp asked.
    return file->removals->latest.Find(address) > stamp ? 1 : 0;
}
