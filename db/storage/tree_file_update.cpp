// Insert, split, delete and merge in a tree file.

#include <cassert>
#include <cstdint>
#include <cstring>

#include "db/storage/tree_file.h"
#include "db/storage/tree_file_nodes.h"

using namespace kfstree;

namespace {

// The positions after an entry of the given length went in at pos (where
// an entry stood) of a cached node.
void InsertPosition(uint8_t* slot, int32_t pos, int32_t length) {
    int32_t count;
    std::memcpy(&count, slot + kPositionsAt, 4);
    if (count < 0)
        return;
    if (count >= kMaxEntries) {
        ForgetPositions(slot);
        return;
    }
    auto* positions = reinterpret_cast<uint16_t*>(slot + kPositionsAt + 4);
    uint16_t* at = std::lower_bound(positions, positions + count, static_cast<uint16_t>(pos));
    for (uint16_t* p = positions + count; p > at; --p)
        *p = static_cast<uint16_t>(p[-1] + length);
    *at = static_cast<uint16_t>(pos);
    ++count;
    std::memcpy(slot + kPositionsAt, &count, 4);
}

// The positions after the entry of the given length at pos of a cached
// node went.
void RemovePosition(uint8_t* slot, int32_t pos, int32_t length) {
    int32_t count;
    std::memcpy(&count, slot + kPositionsAt, 4);
    if (count < 0)
        return;
    auto* positions = reinterpret_cast<uint16_t*>(slot + kPositionsAt + 4);
    uint16_t* at = std::lower_bound(positions, positions + count, static_cast<uint16_t>(pos));
    if (at == positions + count || *at != pos) {
        ForgetPositions(slot);
        return;
    }
    for (uint16_t* p = at; p + 1 < positions + count; ++p)
        *p = static_cast<uint16_t>(p[1] - length);
    --count;
    std::memcpy(slot + kPositionsAt, &count, 4);
}

int InsertAt(KfsTree* tree, int level, const uint8_t* entry, int32_t length, const uint8_t* prepared);

// A new root above the old one: the separator, then the end entry pointing
// to the old root. The path gains its top element, past the separator.
int NewRoot(KfsTree* tree, const uint8_t* separator, int32_t length) {
    if (tree->height >= kMaxHeight || !kfs_array_reserve(tree->path, 1))
        return -1;
    uint32_t address = AllocBlock(tree);
    if (address == kKfsNone)
        return -1;
    NodeBuffer root;
    InitNode(root.bytes, address, tree->height);
    std::memcpy(root.bytes + kEntriesStart, separator, static_cast<size_t>(length));
    std::memcpy(root.bytes + kEntriesStart + length, tree->endEntry, static_cast<size_t>(tree->endLength));
    KfsPut32(root.bytes + kEntriesStart + length, tree->root);
    SetUsed(root.bytes, length + tree->endLength);
    if (!StoreNode(tree, root.bytes)) {
        ReleaseBlock(tree, address);
        return -1;
    }
    KfsPathStep top{address, kEntriesStart + length};
    [[maybe_unused]] int room = kfs_array_append(tree->path, 1, &top);
    assert(room);
    tree->root = address;
    ++tree->height;
    return 0;
}

// Splits the node (combined entries in work) into a new left block and the
// old node; the cursor moves behind the inserted entry at byte q of work.
int Split(KfsTree* tree, int level, const uint8_t* work, int32_t combined, int32_t q) {
    int32_t half = combined / 2;
    int32_t mStart = 0;
    int32_t s = 0;
    for (int32_t pos = 0; pos < half;) {
        int32_t size = EntrySize(tree, work + pos);
        if (pos + size >= combined)
            break; // the right part keeps at least one entry
        mStart = pos;
        s = pos + size;
        pos = s;
    }
    assert(s > 0 && s < combined);
    uint32_t left = AllocBlock(tree);
    if (left == kKfsNone)
        return -1;
    uint8_t separator[kKfsEntryMax];
    int32_t sepLength = s - mStart;
    std::memcpy(separator, work + mStart, static_cast<size_t>(sepLength));
    KfsPut32(separator, left);
    uint32_t old = Step(tree, level).node;
    // The new node is stored before its separator goes up, so that a store
    // that fails (no buffer and no write) leaves no separator leading to a
    // block that holds nothing; a failure above gives the block up with
    // its cached node.
    NodeBuffer node;
    InitNode(node.bytes, left, level);
    std::memcpy(node.bytes + kEntriesStart, work, static_cast<size_t>(s));
    SetUsed(node.bytes, s);
    if (!StoreNode(tree, node.bytes)) {
        ReleaseBlock(tree, left);
        return -1;
    }
    int up = level + 1 < tree->height ? InsertAt(tree, level + 1, separator, sepLength, nullptr)
                                      : NewRoot(tree, separator, sepLength);
    if (up != 0) {
        ReleaseBlock(tree, left);
        return -1;
    }
    InitNode(node.bytes, old, level);
    std::memcpy(node.bytes + kEntriesStart, work + s, static_cast<size_t>(combined - s));
    SetUsed(node.bytes, combined - s);
    if (!StoreNode(tree, node.bytes))
        return -1;
    if (q < s) {
        Step(tree, level) = KfsPathStep{left, kEntriesStart + q};
        // The parent stands behind the separator; put it back on it.
        return StepPrev(tree, level + 1) ? 0 : -1;
    }
    Step(tree, level) = KfsPathStep{old, kEntriesStart + q - s};
    return 0;
}

// Inserts the entry at the level's path position (prepared: a working copy
// of that node to use instead of the stored one). Afterwards the level's
// position stands on the entry that followed the inserted one.
int InsertAt(KfsTree* tree, int level, const uint8_t* entry, int32_t length, const uint8_t* prepared) {
    KfsPathStep step = Step(tree, level);
    if (!prepared) {
        // An entry that fits goes into the cached node where it stands, as
        // StoreNode would leave it, without a working copy.
        uint8_t* cached = NodeAt(tree, step.node, level);
        if (!cached)
            return -1;
        int32_t used = NodeUsed(cached);
        if (used + length <= kKfsNodeRoom) {
            std::memmove(cached + step.pos + length, cached + step.pos,
                         static_cast<size_t>(kEntriesStart + used - step.pos));
            std::memcpy(cached + step.pos, entry, static_cast<size_t>(length));
            SetUsed(cached, used + length);
            InsertPosition(cached, step.pos, length);
            cached[9] = 1;
            if (tree->cache->count == tree->cacheLimit)
                MoveToNewest(tree, CacheFind(tree, step.node));
            Step(tree, level).pos = step.pos + length;
            return 0;
        }
    }
    NodeBuffer node;
    if (prepared)
        std::memcpy(node.bytes, prepared, kBufferSize);
    else if (!CopyNode(tree, step.node, level, node.bytes, true))
        return -1;
    int32_t used = NodeUsed(node.bytes);
    int32_t pos = step.pos;
    int32_t tail = kEntriesStart + used - pos;
    if (used + length <= kKfsNodeRoom) {
        std::memmove(node.bytes + pos + length, node.bytes + pos, static_cast<size_t>(tail));
        std::memcpy(node.bytes + pos, entry, static_cast<size_t>(length));
        SetUsed(node.bytes, used + length);
        if (!StoreNode(tree, node.bytes))
            return -1;
        Step(tree, level).pos = pos + length;
        return 0;
    }
    uint8_t work[kKfsNodeRoom + kKfsEntryMax + 16] = {};
    int32_t head = pos - kEntriesStart;
    std::memcpy(work, node.bytes + kEntriesStart, static_cast<size_t>(head));
    std::memcpy(work + head, entry, static_cast<size_t>(length));
    std::memcpy(work + head + length, node.bytes + pos, static_cast<size_t>(tail));
    return Split(tree, level, work, used + length, head + length);
}

int DeleteAt(KfsTree* tree, int level);

// Replaces the entry at the level's path position; separators above are
// replaced first while the entry is its node's last.
int ReplaceAt(KfsTree* tree, int level, const uint8_t* entry, int32_t length) {
    KfsPathStep step = Step(tree, level);
    NodeBuffer node;
    if (!CopyNode(tree, step.node, level, node.bytes, true))
        return -1;
    int32_t old = EntrySize(tree, node.bytes + step.pos);
    bool last = step.pos + old >= NodeEnd(node.bytes);
    if (last && level + 1 < tree->height) {
        uint8_t separator[kKfsEntryMax];
        std::memcpy(separator, entry, static_cast<size_t>(length));
        KfsPut32(separator, step.node);
        if (ReplaceAt(tree, level + 1, separator, length) != 0)
            return -1;
    }
    int32_t used = NodeUsed(node.bytes);
    int32_t end = kEntriesStart + used;
    std::memmove(node.bytes + step.pos, node.bytes + step.pos + old,
                 static_cast<size_t>(end - step.pos - old));
    SetUsed(node.bytes, used - old);
    if (used - old + length <= kKfsNodeRoom) {
        int32_t tail = kEntriesStart + used - old - step.pos;
        std::memmove(node.bytes + step.pos + length, node.bytes + step.pos, static_cast<size_t>(tail));
        std::memcpy(node.bytes + step.pos, entry, static_cast<size_t>(length));
        SetUsed(node.bytes, used - old + length);
        return StoreNode(tree, node.bytes) ? 0 : -1;
    }
    if (InsertAt(tree, level, entry, length, node.bytes) != 0)
        return -1;
    return StepPrev(tree, level) ? 0 : -1;
}

// While the root holds only the end entry above level 0, its child becomes
// the root.
void CollapseRoot(KfsTree* tree) {
    while (tree->height > 1) {
        uint8_t* root = NodeAt(tree, tree->root, tree->height - 1);
        if (!root || !kfs_tree_is_end(tree, root + kEntriesStart))
            return;
        uint32_t child = KfsGet32(root + kEntriesStart);
        uint32_t old = tree->root;
        tree->root = child;
        --tree->height;
        --tree->path->count;
        ReleaseBlock(tree, old);
    }
}

// How an underfull node of the level's path position merges: with the
// sibling before it under the same parent when both fit one node, else with
// the one after it, else with neither; or a read failed.
struct MergeChoice {
    enum Kind { kFailed, kNone, kLeft, kRight } kind;
    uint32_t sibling;     // kLeft, kRight: the sibling's address
    int32_t prev;         // kLeft: the position of the sibling's entry in the parent
    const uint8_t* bytes; // the sibling: cached, or in the caller's buffer
};

// The merge for the node once it holds used bytes. The parent and the
// siblings are only read (a sibling that is not cached goes to the buffer);
// the sibling's bytes hold until the cache changes next.
MergeChoice ChooseMerge(KfsTree* tree, int level, int32_t used, NodeBuffer& buffer) {
    const KfsPathStep parentStep = Step(tree, level + 1);
    const uint8_t* parent = CachedNodeAt(tree, parentStep.node, level + 1);
    if (!parent)
        return {MergeChoice::kFailed, 0, 0, nullptr};
    if (parentStep.pos > kEntriesStart) {
        const int32_t prev = PrevPos(tree, parent, parentStep.pos);
        const uint32_t leftAddress = KfsGet32(parent + prev);
        const uint8_t* left = SiblingAt(tree, leftAddress, level, buffer);
        if (!left)
            return {MergeChoice::kFailed, 0, 0, nullptr};
        if (NodeUsed(left) + used <= kKfsNodeRoom)
            return {MergeChoice::kLeft, leftAddress, prev, left};
    }
    const int32_t next = parentStep.pos + EntrySize(tree, parent + parentStep.pos);
    if (next < NodeEnd(parent)) {
        const uint32_t rightAddress = KfsGet32(parent + next);
        const uint8_t* right = SiblingAt(tree, rightAddress, level, buffer);
        if (!right)
            return {MergeChoice::kFailed, 0, 0, nullptr};
        if (NodeUsed(right) + used <= kKfsNodeRoom)
            return {MergeChoice::kRight, rightAddress, 0, right};
    }
    return {MergeChoice::kNone, 0, 0, nullptr};
}

// Carries out the choice for an underfull node (working copy); buffer is
// the one ChooseMerge was given.
int Merge(KfsTree* tree, int level, uint8_t* node, const MergeChoice& choice, NodeBuffer& buffer) {
    const int32_t used = NodeUsed(node);
    switch (choice.kind) {
    case MergeChoice::kFailed:
        return -1;
    case MergeChoice::kLeft: {
        const int32_t leftUsed = NodeUsed(choice.bytes);
        std::memmove(node + kEntriesStart + leftUsed, node + kEntriesStart, static_cast<size_t>(used));
        std::memcpy(node + kEntriesStart, choice.bytes + kEntriesStart, static_cast<size_t>(leftUsed));
        SetUsed(node, leftUsed + used);
        if (!StoreNode(tree, node))
            return -1;
        ReleaseBlock(tree, choice.sibling);
        Step(tree, level + 1).pos = choice.prev;
        return DeleteAt(tree, level + 1);
    }
    case MergeChoice::kRight: {
        const int32_t rightUsed = NodeUsed(choice.bytes);
        if (choice.bytes != buffer.bytes)
            std::memcpy(buffer.bytes, choice.bytes, kBufferSize);
        std::memmove(buffer.bytes + kEntriesStart + used, buffer.bytes + kEntriesStart,
                     static_cast<size_t>(rightUsed));
        std::memcpy(buffer.bytes + kEntriesStart, node + kEntriesStart, static_cast<size_t>(used));
        SetUsed(buffer.bytes, rightUsed + used);
        if (!StoreNode(tree, buffer.bytes))
            return -1;
        ReleaseBlock(tree, NodeAddress(node));
        return DeleteAt(tree, level + 1);
    }
    case MergeChoice::kNone:
        break;
    }
    return StoreNode(tree, node) ? 0 : -1;
}

// Merges an underfull node (working copy) with a sibling under the same
// parent when both fit one node; else stores it underfull.
int Rebalance(KfsTree* tree, int level, uint8_t* node) {
    NodeBuffer sibling;
    const MergeChoice choice = ChooseMerge(tree, level, NodeUsed(node), sibling);
    return Merge(tree, level, node, choice, sibling);
}

// Removes the entry of the given length at pos from a cached node where it
// stands, as StoreNode would leave the node, keeping its entries' positions
// for the next search.
void RemoveInPlace(KfsTree* tree, uint8_t* cached, int32_t pos, int32_t length) {
    const int32_t used = NodeUsed(cached);
    std::memmove(cached + pos, cached + pos + length,
                 static_cast<size_t>(kEntriesStart + used - pos - length));
    SetUsed(cached, used - length);
    RemovePosition(cached, pos, length);
    cached[9] = 1;
    if (tree->cache->count == tree->cacheLimit)
        MoveToNewest(tree, CacheFind(tree, NodeAddress(cached)));
}

// Removes the entry at the level's path position, then keeps the tree's
// invariants: empty nodes go, separators follow a node's last entry,
// underfull nodes merge, a root with a single child collapses.
int DeleteAt(KfsTree* tree, int level) {
    KfsPathStep step = Step(tree, level);
    bool root = level == tree->height - 1;
    if (!root) {
        // An entry whose removal leaves the node neither underfull nor
        // without its last entry goes from the cached node where it stands,
        // as StoreNode would leave it, and the node keeps its entries'
        // positions for the next search.
        uint8_t* cached = NodeAt(tree, step.node, level);
        if (!cached)
            return -1;
        const int32_t length = EntrySize(tree, cached + step.pos);
        const int32_t used = NodeUsed(cached);
        const int32_t end = kEntriesStart + used;
        if (step.pos + length < end && used - length >= kKfsNodeUnderfull) {
            RemoveInPlace(tree, cached, step.pos, length);
            return 0;
        }
        // Underfull then, but not without its last entry: the merge is
        // chosen first, and a node that merges with neither sibling loses
        // the entry where it stands too, rather than through a working
        // copy (and its positions with it).
        if (step.pos + length < end) {
            NodeBuffer sibling;
            const MergeChoice choice = ChooseMerge(tree, level, used - length, sibling);
            if (choice.kind == MergeChoice::kFailed)
                return -1;
            // The node stays cached through those reads (the lookup above
            // put it among the newest); were it not, the way below serves.
            const int32_t i = CacheFind(tree, step.node);
            if (i >= 0 && choice.kind == MergeChoice::kNone) {
                RemoveInPlace(tree, CacheAt(tree, i), step.pos, length);
                return 0;
            }
            if (i >= 0) {
                NodeBuffer node;
                std::memcpy(node.bytes, CacheAt(tree, i), kBufferSize);
                std::memmove(node.bytes + step.pos, node.bytes + step.pos + length,
                             static_cast<size_t>(end - step.pos - length));
                SetUsed(node.bytes, used - length);
                return Merge(tree, level, node.bytes, choice, sibling);
            }
        }
    }
    NodeBuffer node;
    if (!CopyNode(tree, step.node, level, node.bytes, true))
        return -1;
    int32_t length = EntrySize(tree, node.bytes + step.pos);
    int32_t used = NodeUsed(node.bytes);
    int32_t end = kEntriesStart + used;
    std::memmove(node.bytes + step.pos, node.bytes + step.pos + length,
                 static_cast<size_t>(end - step.pos - length));
    used -= length;
    SetUsed(node.bytes, used);
    if (root) {
        if (used == 0)
            return -1; // the end entry is never removed
        if (!StoreNode(tree, node.bytes))
            return -1;
        CollapseRoot(tree);
        return 0;
    }
    if (used == 0) {
        ReleaseBlock(tree, step.node);
        return DeleteAt(tree, level + 1);
    }
    if (step.pos >= kEntriesStart + used) {
        uint8_t separator[kKfsEntryMax];
        int32_t last = LastPos(tree, node.bytes);
        int32_t sepLength = EntrySize(tree, node.bytes + last);
        std::memcpy(separator, node.bytes + last, static_cast<size_t>(sepLength));
        KfsPut32(separator, step.node);
        if (ReplaceAt(tree, level + 1, separator, sepLength) != 0)
            return -1;
    }
    if (used < kKfsNodeUnderfull)
        return Rebalance(tree, level, node.bytes);
    return StoreNode(tree, node.bytes) ? 0 : -1;
}

} // namespace

int kfs_tree_overwrite_current(const uint8_t* entry, KfsTree* tree) {
    KfsPathStep step = Step(tree, 0);
    // An entry of the same length changes the cached node where it stands,
    // as StoreNode would leave it; the positions of its entries hold.
    uint8_t* node = NodeAt(tree, step.node, 0);
    if (!node)
        return -1;
    int32_t length = EntrySize(tree, node + step.pos);
    if (length != EntrySize(tree, entry))
        return -1;
    std::memcpy(node + step.pos, entry, static_cast<size_t>(length));
    Changed(tree);
    node[9] = 1;
    if (tree->cache->count == tree->cacheLimit)
        MoveToNewest(tree, CacheFind(tree, step.node));
    return 0;
}

int kfs_tree_insert(const uint8_t* entry, KfsTree* tree) {
    int32_t length = EntrySize(tree, entry);
    if (length < 6 || length > kKfsEntryMax)
        return -1;
    Changed(tree);
    if (InsertAt(tree, 0, entry, length, nullptr) != 0)
        return -1;
    // The entry went in just before the cursor's; a split may have left it
    // at the end of the node before.
    const KfsPathStep cursor = Step(tree, 0);
    tree->insertedChanges = cursor.pos - length >= kEntriesStart ? tree->changes : 0;
    tree->insertedLeaf = cursor.node;
    tree->insertedPos = cursor.pos - length;
    tree->insertedCursor = cursor.pos;
    return 0;
}

int kfs_tree_delete_exact(const uint8_t* entry, KfsTree* tree) {
    if (kfs_tree_find_exact(entry, tree) != 0)
        return -1;
    return kfs_tree_delete_current(tree);
}

int kfs_tree_add_exact(const uint8_t* entry, KfsTree* tree) {
    if (kfs_tree_find_exact(entry, tree) == 0)
        return -1;
    return kfs_tree_insert(entry, tree);
}

int kfs_tree_delete_current(KfsTree* tree) {
    // The cursor's entry is looked at where it stands (taken as
    // kfs_tree_current takes it, so the cache sees the same lookup).
    const KfsPathStep step = Step(tree, 0);
    const uint8_t* node = NodeAt(tree, step.node, 0);
    if (!node || kfs_tree_is_end(tree, node + step.pos))
        return -1;
    Changed(tree);
    return DeleteAt(tree, 0);
}
