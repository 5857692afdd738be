// Record reads: a record's chain of chunks, its pieces read into values or
// seen where they lie, and the prefetch of records a walk reads next.

#include <cassert>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "db/storage/kfs.h"
#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/record_file.h"
#include "db/storage/record_file_blocks.h"

using namespace kfsrecord;

namespace {

constexpr int32_t kChainTrackAfter = 16; // chunks before a chain is checked for cycles

} // namespace

namespace kfsrecord {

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

} // namespace kfsrecord

namespace {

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

int KfsRecordChainSound(KfsDataFile* file, uint32_t address) {
    AddressList chain;
    return CollectChain(file, address, chain) ? 1 : 0;
}
