#include "db/storage/tree_file_nodes.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/kfs_journal.h"
#include "db/storage/record_types.h"
#include "platform/os/raw_file.h"

uint64_t KfsNextChangeStamp() {
    static uint64_t count = 0;
    return ++count;
}

namespace kfstree {

// The position of the entry before the one at pos in a cached node.
int32_t CachedPrevPos(const KfsTree* tree, uint8_t* slot, int32_t pos) {
    int32_t count;
    const uint16_t* positions = EntryPositions(tree, slot, count);
    const uint16_t* at = std::lower_bound(positions, positions + count, static_cast<uint16_t>(pos));
    return at == positions ? kEntriesStart : *(at - 1);
}

bool WriteBlock(KfsTree* tree, uint32_t address, const uint8_t* bytes) {
    tree->wroteBlocks = true;
    if (KfsWriteChangedAt(tree->journal, tree->journalFile, tree->fd, address, bytes, kKfsNodeSize)) {
        KfsMapWrote(&tree->map, int64_t{address} + kKfsNodeSize);
        return true;
    }
    tree->writeFailed = true;
    return false;
}

// Writes a cached node with its changed flag cleared; a node whose write
// failed stays changed, so that the next flush tries it again.
bool WriteNode(KfsTree* tree, uint8_t* node) {
    node[9] = 0;
    if (WriteBlock(tree, NodeAddress(node), node))
        return true;
    node[9] = 1;
    return false;
}

// Saves what WriteNode will replace: the node as it writes it, with its
// changed flag cleared, so that both find the same changed stretch.
void SaveNode(KfsTree* tree, uint8_t* node) {
    node[9] = 0;
    KfsJournalSaveChanged(tree->journal, tree->journalFile, tree->fd, NodeAddress(node), node, kKfsNodeSize);
    node[9] = 1;
}

namespace {

// Writes a run of changed nodes at neighbouring addresses, as one write
// where each goes out whole (a growing file's new nodes), their changed
// flags cleared; a failed run keeps all of them changed (a later write of
// the same bytes is harmless).
bool WriteNodeRun(KfsTree* tree, uint8_t* const* nodes, int32_t count) {
    tree->wroteBlocks = true;
    const uint8_t* bytes[kKfsWriteRunLimit];
    for (int32_t k = 0; k < count; ++k) {
        nodes[k][9] = 0;
        bytes[k] = nodes[k];
    }
    const uint32_t address = NodeAddress(nodes[0]);
    if (!KfsWriteChangedRun(tree->journal, tree->journalFile, tree->fd, address, bytes, count,
                            kKfsNodeSize)) {
        for (int32_t k = 0; k < count; ++k)
            nodes[k][9] = 1;
        tree->writeFailed = true;
        return false;
    }
    KfsMapWrote(&tree->map, int64_t{address} + int64_t{count} * kKfsNodeSize);
    return true;
}

// Writes the changed nodes of the cache's oldest count entries in the order
// of their addresses, neighbours in the file together; false when a write
// failed, and *oldest false when the oldest entry's did.
bool WriteChangedNodes(KfsTree* tree, int32_t count, bool* oldest) {
    struct Changed {
        uint32_t address;
        int32_t at; // in the cache
    };
    Changed changed[kKfsTreeCacheLimit];
    std::vector<Changed> more; // a cache made larger than the usual one
    Changed* list = changed;
    if (count > kKfsTreeCacheLimit) {
        more.resize(static_cast<size_t>(count));
        list = more.data();
    }
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        if (CacheAt(tree, i)[9])
            list[n++] = Changed{NodeAddress(CacheAt(tree, i)), i};
    std::sort(list, list + n, [](const Changed& a, const Changed& b) { return a.address < b.address; });
    bool ok = true;
    uint8_t* run[kKfsWriteRunLimit];
    for (int32_t k = 0; k < n;) {
        int32_t length = 0;
        bool holdsOldest = false;
        do {
            holdsOldest = holdsOldest || list[k].at == 0;
            run[length++] = CacheAt(tree, list[k++].at);
        } while (k < n && length < kKfsWriteRunLimit &&
                 list[k].address == list[k - 1].address + kKfsNodeSize);
        if (!WriteNodeRun(tree, run, length)) {
            ok = false;
            if (holdsOldest && oldest)
                *oldest = false;
        }
    }
    return ok;
}

} // namespace

// Writes the changed nodes of the cache's oldest count entries, saved by
// one write of the journal; false when the oldest entry's write failed.
bool WriteOldest(KfsTree* tree, int32_t count) {
    KfsJournalGather(tree->journal);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* node = CacheAt(tree, i);
        if (node[9])
            SaveNode(tree, node);
    }
    (void)KfsJournalWriteGathered(tree->journal); // a failure fails the writes
    bool oldest = true;
    (void)WriteChangedNodes(tree, count, &oldest);
    return oldest;
}

namespace {

// The node buffers of closed trees' caches, for the caches of the trees
// opened next: a close freed a whole cache of them one by one and the
// next open allocated its first path's anew, which cost more than the rest
// of the close. Every buffer has the one size and no taker reads what it
// held before (see CacheSlot). Never destroyed: a set may be closed while
// the process ends.
struct SpareNodes {
    uint8_t* nodes[kKfsTreeCacheLimit];
    int32_t count;
};

SpareNodes& Spares() {
    static SpareNodes spares;
    return spares;
}

uint8_t* TakeSpareNode() {
    SpareNodes& spares = Spares();
    return spares.count > 0 ? spares.nodes[--spares.count] : nullptr;
}

// Keeps a closed tree's buffer for a later cache, or frees it when enough
// are kept.
void GiveBackNode(uint8_t* node) {
    if (!node)
        return;
    SpareNodes& spares = Spares();
    if (spares.count == kKfsTreeCacheLimit) {
        std::free(node);
        return;
    }
    spares.nodes[spares.count++] = node;
}

// The cache, path and freed-block arrays of closed trees, for the trees
// opened next: each open allocated the three (a header and elements each)
// and each close freed them, a dozen allocations and frees a reopen. Only arrays
// still of the size an open makes are kept, so a kept one holds no grown
// memory and is cleared as a new one would be. Never destroyed, as above.
struct TreeArrayKind {
    uint16_t elementSize;
    int32_t capacity;
    int8_t pool;
};

constexpr TreeArrayKind kCacheArray{sizeof(CacheEntry), kKfsTreeCacheLimit, 0};
constexpr TreeArrayKind kPathArray{sizeof(KfsPathStep), 4, 1};
constexpr TreeArrayKind kReleasedArray{sizeof(KfsReleased), 16, 2};
constexpr int32_t kSpareArrayLimit = 8; // of each kind: the trees of a few sets

struct SpareArrays {
    KfsArray* arrays[kSpareArrayLimit];
    int32_t count;
};

SpareArrays& SpareArraysOf(const TreeArrayKind& kind) {
    static SpareArrays spares[3];
    return spares[kind.pool];
}

// A kept array cleared to what kfs_array_new gives, else a new one.
KfsArray* TakeArray(const TreeArrayKind& kind) {
    SpareArrays& spares = SpareArraysOf(kind);
    if (spares.count == 0)
        return kfs_array_new(kind.elementSize, kind.capacity);
    KfsArray* array = spares.arrays[--spares.count];
    array->count = 0;
    std::memset(array->data, 0, static_cast<size_t>(kind.capacity) * kind.elementSize);
    return array;
}

void GiveBackArray(const TreeArrayKind& kind, KfsArray* array) {
    if (!array)
        return;
    SpareArrays& spares = SpareArraysOf(kind);
    if (spares.count == kSpareArrayLimit || array->capacity != kind.capacity) {
        kfs_array_free(array);
        return;
    }
    spares.arrays[spares.count++] = array;
}

} // namespace

// A buffer for a new cache entry at the newest end: a fresh one, or the
// buffer of the oldest unchanged entry of the older half, or else of the
// oldest entry, written first with every other changed entry (the older
// half all changed then), so that one write of the journal saves them and
// the next misses find unchanged entries to take for a whole cache of
// them: a transaction that changes more nodes than the cache holds syncs
// the journal once per cache of changed nodes, not per half of one (the
// writes are the ones a later eviction or the commit would make; a node
// changed again is saved whole by its second save, once). Hits move
// entries to the newest end, so the older half holds what was used least
// lately: a run of changes whose changed nodes fill it writes them rather
// than throwing out the few unchanged nodes every search passes through
// (the root and the levels below it) and reading them again on the next
// search. Null when memory is short, or when that write failed: the
// changed node is kept rather than overwritten.
uint8_t* CacheSlot(KfsTree* tree) {
    if (tree->cache->count < tree->cacheLimit) {
        // Every caller fills the node and the slack behind it and sets the
        // positions before anything reads them, so a buffer a drop or a
        // closed tree gave up serves as it is, and a new one need not be
        // cleared (an open reads each node it meets into a new buffer).
        uint8_t* node = tree->spareNode;
        tree->spareNode = nullptr;
        if (!node)
            node = TakeSpareNode();
        if (!node)
            node = static_cast<uint8_t*>(std::malloc(kCacheBufferSize));
        if (!node)
            return nullptr;
        const CacheEntry entry{node, kKfsNone};
        if (!kfs_array_append(tree->cache, 1, &entry)) {
            std::free(node);
            return nullptr;
        }
        return node;
    }
    const int32_t older = (tree->cache->count + 1) / 2;
    int32_t victim = 0;
    while (victim < older && CacheAt(tree, victim)[9])
        ++victim;
    if (victim == older) {
        victim = 0;
        if (!WriteOldest(tree, tree->cache->count))
            return nullptr;
    }
    MoveToNewest(tree, victim);
    EntryAt(tree, tree->cache->count - 1).address = kKfsNone; // until the caller fills it
    return CacheAt(tree, tree->cache->count - 1);
}

void CacheDrop(KfsTree* tree, uint32_t address) {
    int32_t i = CacheFind(tree, address);
    if (i < 0)
        return;
    if (tree->spareNode)
        std::free(CacheAt(tree, i));
    else
        tree->spareNode = CacheAt(tree, i);
    kfs_array_remove(tree->cache, i, 1);
}

// True when the used bytes of an index node are entries of one size, the
// first entry's, one after another: what the walk would find, without its
// chain of reads that each wait for the size before (keys of fixed-size
// values fill most nodes so). A cache buffer (slot) gets the positions.
bool EntriesOfOneSize(const KfsTree* tree, uint8_t* node, int32_t used, bool slot) {
    if (tree->entrySize != KfsKeySize)
        return false;
    const int size = KfsKeySize(node + kEntriesStart);
    if (size < 6 || used % size != 0)
        return false;
    const int32_t count = used / size;
    bool same = true;
    for (int32_t k = 1; k < count; ++k)
        same &= KfsKeySize(node + kEntriesStart + k * size) == size;
    if (!same)
        return false;
    if (slot) {
        auto* positions = reinterpret_cast<uint16_t*>(node + kPositionsAt + 4);
        for (int32_t k = 0; k < count; ++k)
            positions[k] = static_cast<uint16_t>(kEntriesStart + k * size);
        std::memcpy(node + kPositionsAt, &count, 4);
    }
    return true;
}

// The entry sizes of a node read from the file must add up to its bytes in
// use; a damaged node is never walked. A cache buffer (slot) gets the
// positions of the entries from the same walk.
bool NodeSound(const KfsTree* tree, uint8_t* node, bool slot) {
    int32_t used = NodeUsed(node);
    if (used < 1 || used > kKfsNodeRoom)
        return false;
    if (EntriesOfOneSize(tree, node, used, slot))
        return true;
    auto* positions = reinterpret_cast<uint16_t*>(node + kPositionsAt + 4);
    int32_t end = kEntriesStart + used;
    int32_t count = 0;
    for (int32_t pos = kEntriesStart; pos < end; ++count) {
        int size = EntrySize(tree, node + pos);
        if (size < 6 || pos + size > end)
            return false;
        if (slot)
            positions[count] = static_cast<uint16_t>(pos); // at most 4086 / 6 entries fit
        pos += size;
    }
    if (slot)
        std::memcpy(node + kPositionsAt, &count, 4);
    return true;
}

// A node as the file holds it; it must name its own address and the level
// it is reached at (a free block, a zeroed block or a pointer into another
// level never passes), and its entries must fill it exactly. A cache
// buffer (slot) comes with the positions of its entries, or without any.
bool ReadFromFile(KfsTree* tree, uint32_t address, int level, uint8_t* out, bool slot) {
    // The read fills the node; only the slack behind it needs clearing.
    std::memset(out + kKfsNodeSize, 0, kBufferSize - kKfsNodeSize);
    if (slot)
        ForgetPositions(out);
    if (!kfs_tree_valid_address(tree, address) ||
        KfsMapReadAt(&tree->map, tree->fd, address, out, kKfsNodeSize) != kKfsNodeSize ||
        (g_kfsReadChecks && (NodeAddress(out) != address || out[8] != static_cast<uint8_t>(level) ||
                             !NodeSound(tree, out, slot)))) {
        if (slot)
            ForgetPositions(out);
        tree->damaged = true;
        return false;
    }
    out[9] = 0;
    return true;
}

// A working copy of a node; sibling reads do not add to the cache.
bool CopyNode(KfsTree* tree, uint32_t address, int level, uint8_t* out, bool addToCache) {
    int32_t i = CacheFind(tree, address);
    if (i >= 0) {
        std::memcpy(out, CacheAt(tree, i), kBufferSize);
        return true;
    }
    if (!addToCache)
        return ReadFromFile(tree, address, level, out);
    uint8_t* node = NodeAt(tree, address, level);
    if (!node)
        return false;
    std::memcpy(out, node, kBufferSize);
    return true;
}

// A sibling as CopyNode (not adding it to the cache) would copy it: the
// cached node itself, else read into the buffer; null when it cannot be
// read. The pointer holds until the next cache operation.
const uint8_t* SiblingAt(KfsTree* tree, uint32_t address, int level, NodeBuffer& buffer) {
    const int32_t i = CacheFind(tree, address);
    if (i >= 0)
        return CacheAt(tree, i);
    return ReadFromFile(tree, address, level, buffer.bytes) ? buffer.bytes : nullptr;
}

// Stores a working copy: it replaces the cache copy (moved to the newest
// end when the cache is full) or is added.
bool StoreNode(KfsTree* tree, uint8_t* node) {
    node[9] = 1;
    int32_t i = CacheFind(tree, NodeAddress(node));
    if (i >= 0) {
        if (tree->cache->count == tree->cacheLimit) {
            MoveToNewest(tree, i);
            i = tree->cache->count - 1;
        }
        std::memcpy(CacheAt(tree, i), node, kBufferSize);
        ForgetPositions(CacheAt(tree, i));
        return true;
    }
    uint8_t* slot = CacheSlot(tree);
    if (!slot)
        return WriteNode(tree, node);
    std::memcpy(slot, node, kBufferSize);
    ForgetPositions(slot);
    EntryAt(tree, tree->cache->count - 1).address = NodeAddress(node);
    return true;
}

KfsReleased& ReleasedAt(KfsTree* tree, int32_t i) {
    return *reinterpret_cast<KfsReleased*>(kfs_array_at(tree->released, i));
}

// A free block as the file holds it: the next free address, 0xFF at 8.
void FreeBlockBytes(uint32_t next, uint8_t* block) {
    std::memset(block, 0, kKfsNodeSize);
    KfsPut32(block, next);
    block[8] = 0xFF;
}

// Writes the blocks freed since the last flush as free blocks; those whose
// write failed stay to be written by the next flush. False on a failure.
bool WriteReleased(KfsTree* tree) {
    bool ok = true;
    int32_t kept = 0;
    for (int32_t i = 0; i < tree->released->count; ++i) {
        const KfsReleased freed = ReleasedAt(tree, i);
        uint8_t block[kKfsNodeSize];
        FreeBlockBytes(freed.next, block);
        if (!WriteBlock(tree, freed.address, block)) {
            ok = false;
            ReleasedAt(tree, kept++) = freed;
        }
    }
    tree->released->count = kept;
    return ok;
}

// Free blocks first (one freed since the flush without reading the file),
// else a new block (written empty at once only with write-through off);
// kKfsNone when the file cannot grow (the block count is 16 bits and never
// wraps).
uint32_t AllocBlock(KfsTree* tree) {
    // The newest freed block leads the list unless its write failed at a
    // flush that wrote the ones after it.
    if (tree->released->count > 0 && ReleasedAt(tree, tree->released->count - 1).address == tree->freeHead) {
        const KfsReleased freed = ReleasedAt(tree, tree->released->count - 1);
        --tree->released->count;
        tree->freeHead = freed.next;
        return freed.address;
    }
    if (tree->freeHead != kKfsNone) {
        uint32_t address = tree->freeHead;
        uint8_t word[4];
        if (!kfs_tree_valid_address(tree, address) ||
            KfsMapReadAt(&tree->map, tree->fd, address, word, 4) != 4)
            return kKfsNone;
        uint32_t next = KfsGet32(word);
        if (next != kKfsNone && !kfs_tree_valid_address(tree, next)) {
            tree->damaged = true; // a free list that leaves the file
            return kKfsNone;
        }
        tree->freeHead = next;
        return address;
    }
    if (tree->blockCount >= kKfsTreeMaxBlocks)
        return kKfsNone;
    uint32_t address = static_cast<uint32_t>(tree->blockCount) * kKfsNodeSize;
    // With write-through on, not written yet: the node made in it goes to
    // the cache and is written once, with its entries, when it leaves the
    // cache or at the flush, which writes the nodes before the header that
    // counts them (written empty now, each new block of a growing file was
    // written twice). A block given up again is written as a freed one.
    if (!tree->writeThrough) {
        uint8_t zero[kKfsNodeSize] = {};
        if (!WriteBlock(tree, address, zero))
            return kKfsNone;
    }
    ++tree->blockCount;
    return address;
}

// The block joins the head of the free list; it is written as free with
// the next flush, unless a split takes it again first. Where memory for
// that note is short it is written at once.
void ReleaseBlock(KfsTree* tree, uint32_t address) {
    CacheDrop(tree, address);
    const KfsReleased freed{address, tree->freeHead};
    if (kfs_array_append(tree->released, 1, &freed)) {
        tree->freeHead = address;
        return;
    }
    uint8_t block[kKfsNodeSize];
    FreeBlockBytes(tree->freeHead, block);
    if (WriteBlock(tree, address, block))
        tree->freeHead = address;
}

void InitNode(uint8_t* node, uint32_t address, int level) {
    std::memset(node, 0, kBufferSize);
    KfsPut32(node, address);
    node[8] = static_cast<uint8_t>(level);
}

int32_t LastPos(const KfsTree* tree, const uint8_t* node) {
    int32_t end = NodeEnd(node);
    int32_t pos = kEntriesStart;
    for (;;) {
        int32_t next = pos + EntrySize(tree, node + pos);
        if (next >= end)
            return pos;
        pos = next;
    }
}

int32_t PrevPos(const KfsTree* tree, const uint8_t* node, int32_t pos) {
    int32_t at = kEntriesStart;
    for (;;) {
        int32_t next = at + EntrySize(tree, node + at);
        if (next >= pos)
            return at;
        at = next;
    }
}

// Descends from the node on the given level to level 0 along first (or
// last) entries, recording the path.
bool DescendEdge(KfsTree* tree, int level, bool last) {
    for (; level > 0; --level) {
        KfsPathStep& step = Step(tree, level);
        uint8_t* node = NodeAt(tree, step.node, level);
        if (!node)
            return false;
        uint32_t child = KfsGet32(node + step.pos);
        int32_t pos = kEntriesStart;
        uint8_t* childNode = NodeAt(tree, child, level - 1);
        if (!childNode)
            return false;
        if (last)
            pos = LastPos(tree, childNode);
        Step(tree, level - 1) = KfsPathStep{child, pos};
    }
    return true;
}

bool StepNext(KfsTree* tree, int level) {
    KfsPathStep& step = Step(tree, level);
    uint8_t* node = NodeAt(tree, step.node, level);
    if (!node)
        return false;
    int32_t pos = step.pos + EntrySize(tree, node + step.pos);
    if (pos < NodeEnd(node)) {
        step.pos = pos;
        return true;
    }
    if (level + 1 >= tree->height || !StepNext(tree, level + 1))
        return false;
    Step(tree, level).pos = kEntriesStart;
    uint8_t* parent = NodeAt(tree, Step(tree, level + 1).node, level + 1);
    if (!parent)
        return false;
    Step(tree, level).node = KfsGet32(parent + Step(tree, level + 1).pos);
    return NodeAt(tree, Step(tree, level).node, level) != nullptr;
}

bool StepPrev(KfsTree* tree, int level) {
    KfsPathStep& step = Step(tree, level);
    uint8_t* node = NodeAt(tree, step.node, level);
    if (!node)
        return false;
    if (step.pos > kEntriesStart) {
        step.pos = CachedPrevPos(tree, node, step.pos);
        return true;
    }
    if (level + 1 >= tree->height || !StepPrev(tree, level + 1))
        return false;
    uint8_t* parent = NodeAt(tree, Step(tree, level + 1).node, level + 1);
    if (!parent)
        return false;
    uint32_t child = KfsGet32(parent + Step(tree, level + 1).pos);
    uint8_t* childNode = NodeAt(tree, child, level);
    if (!childNode)
        return false;
    Step(tree, level) = KfsPathStep{child, LastPos(tree, childNode)};
    return true;
}

constexpr int32_t kHeaderSize = 4 + kHeaderFieldsSize;

// The header as the tree's fields give it; true when it differs from the
// file's.
bool BuildHeader(const KfsTree* tree, uint8_t* header) {
    std::memset(header, 0, kHeaderSize);
    KfsPut32(header, kKfsTreeVersion);
    KfsPut16(header + 4, static_cast<uint16_t>(tree->height));
    KfsPut16(header + 6, tree->blockCount);
    KfsPut32(header + 8, tree->root);
    KfsPut32(header + 12, tree->freeHead);
    std::memcpy(header + 16, tree->endEntry, kKfsEntryMax);
    return std::memcmp(header, tree->diskHeader, sizeof tree->diskHeader) != 0;
}

bool WriteHeader(KfsTree* tree) {
    uint8_t header[kHeaderSize];
    // An unchanged header is not written again: a set that was only read
    // stays byte for byte and time for time as it was.
    if (!BuildHeader(tree, header))
        return true;
    if (!KfsWriteAt(tree->journal, tree->journalFile, tree->fd, 0, header, sizeof header))
        return false;
    std::memcpy(tree->diskHeader, header, sizeof tree->diskHeader);
    return true;
}

// size: the file's length, -1 to ask the system.
bool ReadHeader(KfsTree* tree, int64_t size) {
    uint8_t fields[kHeaderFieldsSize];
    if (KfsMapReadAt(&tree->map, tree->fd, 4, fields, kHeaderFieldsSize) != kHeaderFieldsSize)
        return false;
    tree->height = KfsGetI16(fields);
    tree->blockCount = KfsGet16(fields + 2);
    tree->root = KfsGet32(fields + 4);
    tree->freeHead = KfsGet32(fields + 8);
    std::memcpy(tree->endEntry, fields + 12, kKfsEntryMax);
    tree->endLength = EntrySize(tree, tree->endEntry);
    if (tree->height < 1 || tree->height > kMaxHeight || tree->blockCount < 2)
        return false;
    if (tree->endLength < 6 || tree->endLength > kKfsEntryMax || !kfs_tree_valid_address(tree, tree->root))
        return false;
    if (g_kfsReadChecks && tree->freeHead != kKfsNone && !kfs_tree_valid_address(tree, tree->freeHead))
        return false;
    // Blocks are written before the header counts them, so a file may be
    // longer than its count says, never shorter.
    if (g_kfsReadChecks) {
        const int64_t length = size < 0 ? plat::RawSize(tree->fd) : size;
        if (length < static_cast<int64_t>(tree->blockCount) * kKfsNodeSize)
            return false;
    }
    KfsPut32(tree->diskHeader, kKfsTreeVersion);
    std::memcpy(tree->diskHeader + 4, fields, sizeof tree->diskHeader - 4);
    if (!kfs_array_reserve(tree->path, tree->height - tree->path->count))
        return false;
    tree->path->count = tree->height;
    return true;
}

void FreeCache(KfsTree* tree) {
    GiveBackArray(kReleasedArray, tree->released);
    tree->released = nullptr;
    GiveBackNode(tree->spareNode);
    tree->spareNode = nullptr;
    if (!tree->cache)
        return;
    for (int32_t i = 0; i < tree->cache->count; ++i)
        GiveBackNode(CacheAt(tree, i));
    GiveBackArray(kCacheArray, tree->cache);
    tree->cache = nullptr;
}

void DropChanged(KfsTree* tree) {
    for (int32_t i = tree->cache->count - 1; i >= 0; --i) {
        if (CacheAt(tree, i)[9]) {
            std::free(CacheAt(tree, i));
            kfs_array_remove(tree->cache, i, 1);
        }
    }
}
} // namespace kfstree

using namespace kfstree;

bool kfs_tree_valid_address(const KfsTree* tree, uint32_t address) {
    return address > 0 && address % kKfsNodeSize == 0 &&
           address < static_cast<uint32_t>(tree->blockCount) * kKfsNodeSize;
}

bool kfs_tree_is_end(const KfsTree* tree, const uint8_t* entry) {
    return EntrySize(tree, entry) == tree->endLength &&
           std::memcmp(entry + 4, tree->endEntry + 4, static_cast<size_t>(tree->endLength - 4)) == 0;
}

int kfs_tree_create(const char* path, const uint8_t* endEntry, int32_t endLength) {
    if (endLength < 6 || endLength > kKfsEntryMax)
        return -1;
    int fd = plat::RawCreate(path);
    if (fd < 0)
        return -1;
    uint8_t block[kKfsNodeSize] = {};
    KfsPut32(block, kKfsTreeVersion);
    KfsPut16(block + 4, 1);
    KfsPut16(block + 6, 2);
    KfsPut32(block + 8, kKfsNodeSize);
    KfsPut32(block + 12, kKfsNone);
    std::memcpy(block + 16, endEntry, static_cast<size_t>(endLength));
    bool ok = plat::RawWriteAt(fd, 0, block, kKfsNodeSize);
    uint8_t leaf[kKfsNodeSize] = {};
    KfsPut32(leaf, kKfsNodeSize);
    KfsPut32(leaf + 4, static_cast<uint32_t>(endLength));
    std::memcpy(leaf + kEntriesStart, endEntry, static_cast<size_t>(endLength));
    KfsPut32(leaf + kEntriesStart, kKfsNone);
    ok = ok && plat::RawWriteAt(fd, kKfsNodeSize, leaf, kKfsNodeSize);
    ok = plat::RawClose(fd) == 0 && ok;
    return ok ? 0 : -1;
}

int kfs_tree_open(const char* path, KfsTree* tree, KfsCompareFn compare, KfsEntrySizeFn entrySize) {
    std::memset(tree, 0, sizeof *tree);
    Changed(tree);
    tree->fd = plat::RawOpen(path);
    if (tree->fd < 0)
        return -1;
    // Mapped first: the header and the nodes of the first path come from
    // the mapping, and its length is the one the header is checked against.
    KfsMapOpen(&tree->map, tree->fd);
    uint8_t word[4];
    if (KfsMapReadAt(&tree->map, tree->fd, 0, word, 4) != 4 || KfsGet32(word) != kKfsTreeVersion) {
        KfsMapClose(&tree->map);
        plat::RawClose(tree->fd);
        tree->fd = -1;
        return -3;
    }
    tree->compare = compare;
    tree->entrySize = entrySize;
    tree->searchFromInserted = true;
    tree->cacheLimit = kKfsTreeCacheLimit;
    tree->cache = TakeArray(kCacheArray);
    tree->path = TakeArray(kPathArray);
    tree->released = TakeArray(kReleasedArray);
    if (!tree->cache || !tree->path || !tree->released ||
        !ReadHeader(tree, tree->map.base ? tree->map.inside : -1) || kfs_tree_first(tree) != 0) {
        tree->damaged = tree->cache && tree->path && tree->released;
        FreeCache(tree);
        GiveBackArray(kPathArray, tree->path);
        tree->path = nullptr;
        KfsMapClose(&tree->map);
        plat::RawClose(tree->fd);
        tree->fd = -1;
        return -1;
    }
    return 0;
}

void kfs_tree_presave(KfsTree* tree) {
    uint8_t header[kHeaderSize];
    if (BuildHeader(tree, header))
        KfsJournalSave(tree->journal, tree->journalFile, tree->fd, 0, kHeaderSize);
    for (int32_t i = 0; i < tree->released->count; ++i) {
        const KfsReleased freed = ReleasedAt(tree, i);
        uint8_t block[kKfsNodeSize];
        FreeBlockBytes(freed.next, block);
        KfsJournalSaveChanged(tree->journal, tree->journalFile, tree->fd, freed.address, block, kKfsNodeSize);
    }
    for (int32_t i = 0; i < tree->cache->count; ++i) {
        uint8_t* node = CacheAt(tree, i);
        if (node[9])
            SaveNode(tree, node);
    }
}

namespace {

bool HoldsChangedNodes(KfsTree* tree) {
    for (int32_t i = 0; i < tree->cache->count; ++i)
        if (CacheAt(tree, i)[9])
            return true;
    return false;
}

} // namespace

int kfs_tree_flush(KfsTree* tree) {
    // The nodes, then the freed blocks, then the header that counts and
    // leads to them all: the header never names a block the file does not
    // hold yet. After a failed node write (the node stays changed) the rest
    // waits for the next flush.
    bool ok = WriteChangedNodes(tree, tree->cache->count, nullptr);
    ok = ok && WriteReleased(tree);
    ok = ok && WriteHeader(tree);
    ok = ok && !tree->writeFailed;
    tree->writeFailed = false;
    return ok ? 0 : -1;
}

int kfs_tree_close(KfsTree* tree, int* kept) {
    if (kept)
        *kept = -1;
    if (tree->fd < 0)
        return -1;
    // Changed nodes left over go with the cache: neither the freed blocks
    // nor a header over them are written, which would give the file a root
    // or blocks whose nodes it does not hold (the journal undoes the rest).
    bool ok = !HoldsChangedNodes(tree);
    ok = ok && WriteReleased(tree);
    ok = ok && WriteHeader(tree);
    FreeCache(tree);
    GiveBackArray(kPathArray, tree->path);
    tree->path = nullptr;
    KfsMapClose(&tree->map);
    ok = KfsJournalFileClosing(tree->journal, tree->journalFile, tree->fd) && ok;
    if (kept)
        *kept = tree->fd;
    else
        ok = plat::RawClose(tree->fd) == 0 && ok;
    tree->fd = -1;
    return ok ? 0 : -1;
}

int kfs_tree_reload(KfsTree* tree) {
    Changed(tree);
    DropChanged(tree);
    tree->released->count = 0; // never written: the file's free list stands
    tree->writeFailed = false;
    if (!ReadHeader(tree, -1))
        return 0;
    return kfs_tree_first(tree) == 0 ? 1 : 0;
}

int kfs_tree_first(KfsTree* tree) {
    Step(tree, tree->height - 1) = KfsPathStep{tree->root, kEntriesStart};
    if (!NodeAt(tree, tree->root, tree->height - 1))
        return -1;
    return Guarded(tree, [&] { return DescendEdge(tree, tree->height - 1, false); }) ? 0 : -1;
}

int kfs_tree_end(KfsTree* tree) {
    uint8_t* root = NodeAt(tree, tree->root, tree->height - 1);
    if (!root)
        return -1;
    Step(tree, tree->height - 1) = KfsPathStep{tree->root, LastPos(tree, root)};
    return DescendEdge(tree, tree->height - 1, true) ? 0 : -1;
}

bool kfs_tree_read_raw(KfsTree* tree, uint32_t address, uint8_t* buffer) {
    std::memset(buffer, 0, kBufferSize);
    for (int32_t k = 0; k < tree->released->count; ++k) {
        if (ReleasedAt(tree, k).address == address) {
            FreeBlockBytes(ReleasedAt(tree, k).next, buffer);
            return true;
        }
    }
    int32_t i = CacheFind(tree, address);
    if (i >= 0) {
        std::memcpy(buffer, CacheAt(tree, i), kKfsNodeSize);
        buffer[9] = 0;
        return true;
    }
    return kfs_tree_valid_address(tree, address) &&
           KfsMapReadAt(&tree->map, tree->fd, address, buffer, kKfsNodeSize) == kKfsNodeSize;
}
