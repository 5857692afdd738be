// The search of a tree file and the cursor's walk from entry to entry.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "db/storage/record_types.h"
#include "db/storage/tree_file.h"
#include "db/storage/tree_file_nodes.h"

using namespace kfstree;

namespace {

// One search's key against the entries it meets: index keys are prepared
// once for all of the search's comparisons, any other tree's keys go to its
// own routine.
class SearchCompare {
public:
    SearchCompare(const KfsTree* tree, const uint8_t* key, int parts)
        : tree_(tree), key_(key), parts_(parts), prepared_(tree->compare == KfsKeyCompare) {
        if (prepared_)
            KfsPrepareSearchKey(search_, key, parts);
    }
    SearchCompare(const SearchCompare&) = delete;
    SearchCompare& operator=(const SearchCompare&) = delete;

    int operator()(const uint8_t* entry) const {
        return prepared_ ? KfsSearchKeyCompare(search_, entry) : tree_->compare(key_, entry, parts_);
    }

private:
    const KfsTree* tree_;
    const uint8_t* key_;
    int parts_;
    bool prepared_;       // index keys: search_ holds the key
    KfsSearchKey search_; // left unset for other trees
};

// Where a search stands in a node: every entry before low sorts before the
// key, the one at high (when there is one) does not, and found is the
// comparison with it (1 while high is past the last entry). Each comparison
// with an entry between the two narrows it, whichever entry it is, so that
// comparisons with guessed entries are steps of the search, not spent.
struct Bracket {
    int32_t low;
    int32_t high;
    int found;
};

void Probe(const SearchCompare& compare, const uint8_t* node, const uint16_t* positions, int32_t i,
           Bracket& b) {
    assert(i >= b.low && i < b.high);
    const int c = compare(node + positions[i]);
    if (c <= 0) {
        b.high = i;
        b.found = c;
    } else {
        b.low = i + 1;
    }
}

// The places kept for a level that lie in the node a search reads there:
// the index of each one's entry, -1 for a place in another node. A place
// is where a search landed, with how many entries further on than the
// place before it that search landed (a run of keys that skips a like
// number of entries each time, such as every tenth record changed in key
// order, lands that far on again).
struct LandedInNode {
    int32_t at[4];
};

// Compares the entries around the places kept for the level in the node,
// newest first: the search for the key after an earlier one's lands where
// that one did, one entry behind it, or as many entries on as it did
// before. At each place the entry there is compared, then the one before it
// (when the key does not sort after it) or the one after it; only the
// places are found when probe is false. The slot whose comparisons found
// the place, else -1.
int ProbeLanded(const KfsTree* tree, int level, uint32_t address, const SearchCompare& compare,
                const uint8_t* node, const uint16_t* positions, int32_t count, Bracket& b, LandedInNode& in,
                bool probe) {
    for (int i = 0; i < 4; ++i) {
        const int slot = (tree->landedNext[level] + 3 - i) & 3;
        const KfsPathStep& step = tree->landed[level][slot];
        in.at[slot] = -1;
        if (step.node != address)
            continue;
        // The entry's index as the search that kept the place found it,
        // unless entries before it came or went since.
        int32_t at = tree->landedAt[level][slot];
        if (at >= count || positions[at] != step.pos)
            at = static_cast<int32_t>(
                std::lower_bound(positions, positions + count, static_cast<uint16_t>(step.pos)) - positions);
        in.at[slot] = at;
        const int32_t g = std::min(at + tree->landedStride[level][slot], count - 1);
        if (!probe || g < b.low || g >= b.high)
            continue;
        Probe(compare, node, positions, g, b);
        const int32_t next = b.high == g ? g - 1 : g + 1;
        if (next >= b.low && next < b.high)
            Probe(compare, node, positions, next, b);
        if (b.low == b.high)
            return slot; // the other places are not needed
    }
    return -1;
}

// Searches that missed a level's kept places in a row before the level
// stops trying them (but for one search in eight): keys in no order would
// otherwise pay the comparisons at every level each time.
constexpr uint8_t kGuessMissLimit = 2;

// The cache element of the address, tried first where it was found last
// and one before that (where the move of an older element to the newest
// end leaves it).
int32_t CacheFindNear(KfsTree* tree, uint32_t address, int32_t hint) {
    for (const int32_t i : {hint, hint - 1}) {
        if (i >= 0 && i < tree->cache->count && EntryAt(tree, i).address == address)
            return i;
    }
    return CacheFind(tree, address);
}

// Takes the nodes of a path found without the walk down (at[level]: the
// cache element of the path's node on each level) as the walk's lookups
// take them, so that the cache's order, and with it what is written when,
// is the same: as NodeAt from the root down, a hit in the older half of a
// full cache moves to the newest end, and those behind it one place up.
// at receives where the nodes stand then. Only the levels from the given
// one up are taken (the walk's own lookup takes the nodes below).
void TakePathAsTheWalk(KfsTree* tree, int32_t* at, int from = 0) {
    const int height = tree->height;
    const int32_t count = tree->cache->count;
    if (count == tree->cacheLimit) {
        for (int level = height - 1; level >= from; --level) {
            const int32_t i = at[level];
            if (i >= (count + 1) / 2)
                continue;
            MoveToNewest(tree, i);
            for (int other = from; other < height; ++other)
                at[other] -= at[other] > i ? 1 : 0;
            at[level] = count - 1;
        }
    }
    tree->foundAt = at[from];
}

// The search's answer for a key that sorts just behind the entry the last
// insert put in, from the cursor's path as it stands. That path is the one
// the walk down would take: in the leaf the key sorts after the inserted
// entry and not after the cursor's, and each level's node is the one its
// parent's entry names, so on every level the first entry not below the key
// is the one the path stands on (a node's entry above is a copy of its last
// entry). The path's nodes are then taken as the walk's lookups take them,
// so that the cache's order, and with it what is written when, is the same.
// False, with nothing changed but the hints, when a check does not hold or
// a node of the path is not cached.
bool SearchBehindInserted(KfsTree* tree, uint8_t* key, int parts, int& result) {
    const int height = tree->height;
    if (!tree->searchFromInserted || tree->insertedChanges != tree->changes || parts != 0 ||
        height > kKfsTreeGuessLevels || tree->path->count != height)
        return false;
    const KfsPathStep cursor = Step(tree, 0);
    if (cursor.node != tree->insertedLeaf || cursor.pos != tree->insertedCursor)
        return false;
    // Keys that do not come in order (a second index of the same records)
    // would pay the comparisons each time for nothing: after a miss they
    // are tried again only now and then.
    if (tree->insertedMissed && (++tree->insertedTurn & 63) != 0)
        return false;
    const int32_t leafAt = CacheFindNear(tree, cursor.node, tree->insertedAt[0]);
    if (leafAt < 0)
        return false;
    uint8_t* leaf = CacheAt(tree, leafAt);
    if (cursor.pos >= NodeEnd(leaf))
        return false;
    const int c = tree->compare(key, leaf + cursor.pos, 0);
    tree->insertedMissed = c > 0 || tree->compare(key, leaf + tree->insertedPos, 0) <= 0;
    if (tree->insertedMissed)
        return false;
    int32_t at[kKfsTreeGuessLevels];
    uint32_t address = tree->root;
    for (int level = height - 1; level > 0; --level) {
        const KfsPathStep step = Step(tree, level);
        if (step.node != address || address == kKfsNone)
            return false;
        const int32_t i = CacheFindNear(tree, address, tree->insertedAt[level]);
        if (i < 0)
            return false;
        const uint8_t* node = CacheAt(tree, i);
        if (step.pos < kEntriesStart || step.pos >= NodeEnd(node))
            return false;
        at[level] = i;
        address = KfsGet32(node + step.pos);
    }
    if (address != cursor.node)
        return false;
    at[0] = leafAt;
    TakePathAsTheWalk(tree, at);
    for (int level = 0; level < height; ++level)
        tree->insertedAt[level] = at[level];
    if (c == 0)
        std::memcpy(key, leaf + cursor.pos, 4);
    result = c == 0 ? 0 : -1;
    return true;
}

// Keeps the place a search took on the level (the entry at index low): in
// the slot of the place that found it, else of the nearest kept place in
// the node not behind it (the run this search most likely goes on), with
// the entries it went on from there; else in the oldest slot.
int KeepLanded(KfsTree* tree, int level, int slot, const LandedInNode& in, uint32_t address, int32_t pos,
               int32_t low) {
    if (slot < 0) {
        for (int s = 0; s < 4; ++s) {
            if (in.at[s] >= 0 && in.at[s] <= low && (slot < 0 || in.at[s] > in.at[slot]))
                slot = s;
        }
    }
    int32_t stride = 0;
    if (slot < 0) {
        slot = tree->landedNext[level];
        tree->landedNext[level] = static_cast<uint8_t>((slot + 1) & 3);
    } else {
        stride = std::min(low - in.at[slot], kMaxEntries);
    }
    tree->landed[level][slot] = KfsPathStep{address, pos};
    tree->landedAt[level][slot] = static_cast<int16_t>(low);
    tree->landedStride[level][slot] = static_cast<int16_t>(stride);
    return slot;
}

// The first bytes of a search key behind its pointer, as landedKey keeps
// them.
struct KeyHead {
    uint8_t bytes[16];
};

KeyHead HeadOf(const KfsTree* tree, const uint8_t* key) {
    KeyHead head{};
    const int size = EntrySize(tree, key);
    if (size > 4)
        std::memcpy(head.bytes, key + 4, static_cast<size_t>(std::min(size - 4, 16)));
    return head;
}

// How many of the first bytes of the two heads agree.
int HeadsAgree(const KeyHead& a, const uint8_t* b) {
    for (int half = 0; half < 2; ++half) {
        uint64_t x, y;
        std::memcpy(&x, a.bytes + 8 * half, 8);
        std::memcpy(&y, b + 8 * half, 8);
        if (x != y)
            return 8 * half + __builtin_ctzll(x ^ y) / 8; // the bytes stand little-endian
    }
    return 16;
}

// Keeps the cursor's path above the leaf for the leaf place kept in the
// slot, and the key's head; at[level] is the index of each level's entry.
void KeepLandedPath(KfsTree* tree, int slot, const int32_t* at, const KeyHead& head) {
    std::memcpy(tree->landedKey[slot], head.bytes, sizeof head.bytes);
    const int height = tree->height;
    for (int level = 1; level < height; ++level) {
        tree->landedPath[slot][level] = Step(tree, level);
        tree->landedPathAt[slot][level] = static_cast<int16_t>(at[level]);
    }
    tree->landedPathHeight[slot] = static_cast<int16_t>(height);
}

// The index of the node's entry that leads to the child, looked for at the
// index kept and beside it (an entry before it that came or went since, as
// a split or a merge of a sibling makes them, moves it one place); -1 when
// none of those does.
int32_t EntryLeadingTo(const uint8_t* node, const uint16_t* positions, int32_t count, int32_t index,
                       uint32_t child) {
    for (const int32_t i : {index, index - 1, index + 1}) {
        if (i >= 0 && i < count && KfsGet32(node + positions[i]) == child)
            return i;
    }
    return -1;
}

// The cache elements of the nodes on a kept leaf place's path (at[level],
// root to leaf): every node is cached, the top one is the root, and on each
// level an entry leads to the path's node below, ending at the place's
// leaf. Every node has one entry above it, so such a path is the one the
// walk down to that leaf takes; the kept positions and indexes are brought
// up to date. False when the path no longer holds.
bool LandedPathHolds(KfsTree* tree, int slot, int32_t* at) {
    const int height = tree->height;
    if (tree->landedPathHeight[slot] != height)
        return false;
    uint32_t address = tree->root;
    for (int level = height - 1; level > 0; --level) {
        KfsPathStep& step = tree->landedPath[slot][level];
        if (step.node != address)
            return false;
        const int32_t i = CacheFind(tree, address);
        if (i < 0)
            return false;
        uint8_t* node = CacheAt(tree, i);
        int32_t count;
        const uint16_t* positions = EntryPositions(tree, node, count);
        const uint32_t child =
            level > 1 ? tree->landedPath[slot][level - 1].node : tree->landed[0][slot].node;
        const int32_t index = EntryLeadingTo(node, positions, count, tree->landedPathAt[slot][level], child);
        if (index < 0)
            return false;
        step.pos = positions[index];
        tree->landedPathAt[slot][level] = static_cast<int16_t>(index);
        at[level] = i;
        address = child;
    }
    if (address == kKfsNone)
        return false;
    at[0] = CacheFind(tree, address);
    return at[0] >= 0;
}

// Narrows the bracket to the key's place in a leaf from the guessed entry,
// as ProbeLanded does, then to one entry, once the key is known to sort
// after one of the leaf's entries and not after another: the place is then
// the first entry not below the key in the whole tree, since all entries
// stand in key order from leaf to leaf. False when the key may sort before
// the leaf's first entry or after its last.
bool PlaceInLeaf(const SearchCompare& compare, const uint8_t* leaf, const uint16_t* positions, int32_t count,
                 int32_t guess, Bracket& b) {
    Probe(compare, leaf, positions, guess, b);
    const int32_t next = b.high == guess ? guess - 1 : guess + 1;
    if (next >= b.low && next < b.high)
        Probe(compare, leaf, positions, next, b);
    if (b.low == 0) {
        if (b.high == 0)
            return false;
        Probe(compare, leaf, positions, 0, b);
        if (b.low == 0)
            return false;
    }
    if (b.high == count) {
        if (b.low == count)
            return false;
        Probe(compare, leaf, positions, count - 1, b);
        if (b.high == count)
            return false;
    }
    while (b.low < b.high)
        Probe(compare, leaf, positions, b.low + (b.high - b.low) / 2, b);
    return true;
}

// The search's answer once a kept leaf's path led it to the entry at pos of
// the leaf (found: 0 when that entry equals the key): the place keeps the
// key's head, an equal entry hands out its pointer, and the kept leaves
// are worth trying again.
void AnswerFromKeptLeaf(KfsTree* tree, int slot, const KeyHead& head, const uint8_t* leaf, int32_t pos,
                        int found, uint8_t* key, int& result) {
    std::memcpy(tree->landedKey[slot], head.bytes, sizeof head.bytes);
    if (found == 0)
        std::memcpy(key, leaf + pos, 4);
    result = found == 0 ? 0 : -1;
    tree->leafMisses = 0;
}

// The answer for a key that sorts after the last entry of a kept leaf place's
// leaf (whose path holds: at as LandedPathHolds gives it) but not after the
// entry beside the path's in the leaf's parent: the walk goes down that
// entry to the leaf behind, as a run of keys does when it leaves one leaf
// for the next. From the parent up the path is taken as the walk takes it,
// then the leaf as its lookup does, read when it is not cached (a failed
// read answers kKfsTreeFailed, as the walk's would). The place kept moves
// to that leaf. False, with nothing changed, when that entry is not there
// or sorts before the key.
bool SearchNextLeaf(KfsTree* tree, int slot, const SearchCompare& compare, const KeyHead& head, int32_t* at,
                    uint8_t* key, int& result) {
    const int height = tree->height;
    assert(height > 1);
    uint8_t* parent = CacheAt(tree, at[1]);
    int32_t count;
    const uint16_t* positions = EntryPositions(tree, parent, count);
    const int32_t next = tree->landedPathAt[slot][1] + 1;
    if (next >= count || compare(parent + positions[next]) > 0)
        return false;
    const uint32_t address = KfsGet32(parent + positions[next]);
    tree->landedPath[slot][1].pos = positions[next];
    tree->landedPathAt[slot][1] = static_cast<int16_t>(next);
    for (int level = 1; level < height; ++level)
        Step(tree, level) = tree->landedPath[slot][level];
    TakePathAsTheWalk(tree, at, 1);
    result = kKfsTreeFailed;
    uint8_t* leaf = NodeAt(tree, address, 0);
    if (!leaf)
        return true;
    const uint16_t* entries = EntryPositions(tree, leaf, count);
    // A run that comes into the leaf lands near its first entry.
    Bracket b{0, count, 1};
    if (count > 0)
        Probe(compare, leaf, entries, 0, b);
    while (b.low < b.high)
        Probe(compare, leaf, entries, b.low + (b.high - b.low) / 2, b);
    if (b.low == count)
        return true; // no entry ends the level: a damaged tree
    const int32_t pos = entries[b.low];
    Step(tree, 0) = KfsPathStep{address, pos};
    tree->landed[0][slot] = KfsPathStep{address, pos};
    tree->landedAt[0][slot] = static_cast<int16_t>(b.low);
    AnswerFromKeptLeaf(tree, slot, head, leaf, pos, b.found, key, result);
    return true;
}

// Searches that found their key in none of the kept leaves in a row before
// those are tried only for one search in sixteen, and then only the one
// whose key agrees most: keys in no order would otherwise pay the
// comparisons each time (a walk that lands in a kept leaf tries them all
// again).
constexpr uint8_t kLeafMissLimit = 2;

// Whether this search tries the kept leaves: a tree that searches without
// walking, of few enough levels, while they held the last searches' keys or
// on the turns that try them again.
bool KeptLeavesWorthTrying(const KfsTree* tree) {
    return tree->searchFromInserted && tree->height <= kKfsTreeGuessLevels &&
           tree->path->count == tree->height &&
           (tree->leafMisses < kLeafMissLimit || (tree->guessTurn & 15) == 0);
}

// The search's answer from a kept leaf place whose leaf holds the key's
// place, along the path kept with it: the runs of keys that several
// indexes take turns in (an update removing one entry and adding another,
// an insert adding one to each index) find their leaf with two or three
// comparisons, without walking down. The cursor then stands as the walk
// would leave it, and the path's nodes are taken as the walk takes them.
// False, with nothing changed but the hints, when no kept leaf holds it.
// Out of line: searches in no order pass it by (KeptLeavesWorthTrying).
[[gnu::noinline]] bool SearchFromLanded(KfsTree* tree, uint8_t* key, const KeyHead& head,
                                        const SearchCompare& compare, int& result) {
    const int height = tree->height;
    const bool missing = tree->leafMisses >= kLeafMissLimit;
    // The slots by how far their keys agree with this one, the newest first
    // of those that agree as far.
    int order[4];
    int agree[4];
    for (int i = 0; i < 4; ++i) {
        const int slot = (tree->landedNext[0] + 3 - i) & 3;
        const int a = HeadsAgree(head, tree->landedKey[slot]);
        int k = i;
        for (; k > 0 && agree[k - 1] < a; --k) {
            order[k] = order[k - 1];
            agree[k] = agree[k - 1];
        }
        order[k] = slot;
        agree[k] = a;
    }
    for (int tried = 0; tried < (missing ? 1 : 4); ++tried) {
        const int slot = order[tried];
        int32_t at[kKfsTreeGuessLevels];
        if (!LandedPathHolds(tree, slot, at))
            continue;
        uint8_t* leaf = CacheAt(tree, at[0]);
        int32_t count;
        const uint16_t* positions = EntryPositions(tree, leaf, count);
        if (count == 0)
            continue;
        // The place's entry index, as ProbeLanded finds it.
        const KfsPathStep place = tree->landed[0][slot];
        int32_t index = tree->landedAt[0][slot];
        if (index >= count || positions[index] != place.pos)
            index = static_cast<int32_t>(
                std::lower_bound(positions, positions + count, static_cast<uint16_t>(place.pos)) - positions);
        const int32_t guess = std::clamp(index + tree->landedStride[0][slot], 0, count - 1);
        Bracket b{0, count, 1};
        if (!PlaceInLeaf(compare, leaf, positions, count, guess, b)) {
            if (b.low == count && height > 1 && SearchNextLeaf(tree, slot, compare, head, at, key, result))
                return true;
            continue;
        }
        for (int level = 1; level < height; ++level)
            Step(tree, level) = tree->landedPath[slot][level];
        TakePathAsTheWalk(tree, at);
        const int32_t pos = positions[b.low];
        Step(tree, 0) = KfsPathStep{place.node, pos};
        LandedInNode in{{-1, -1, -1, -1}};
        in.at[slot] = index;
        KeepLanded(tree, 0, slot, in, place.node, pos, b.low);
        AnswerFromKeptLeaf(tree, slot, head, leaf, pos, b.found, key, result);
        return true;
    }
    tree->leafMisses = static_cast<uint8_t>(std::min(tree->leafMisses + 1, int{kLeafMissLimit}));
    return false;
}

} // namespace

int kfs_tree_search(uint8_t* key, KfsTree* tree, int parts) {
    if (kfs_tree_is_end(tree, key))
        return kfs_tree_end(tree) == 0 ? 1 : kKfsTreeFailed;
    int behind;
    if (SearchBehindInserted(tree, key, parts, behind))
        return behind;
    const SearchCompare compare(tree, key, parts);
    const bool turn = (++tree->guessTurn & 7) == 0;
    const KeyHead head = HeadOf(tree, key);
    int fromLanded;
    if (KeptLeavesWorthTrying(tree) && SearchFromLanded(tree, key, head, compare, fromLanded))
        return fromLanded;
    uint32_t address = tree->root;
    int result = 1;
    int32_t at[kKfsTreeGuessLevels]; // each kept level's entry index
    for (int level = tree->height - 1; level >= 0; --level) {
        uint8_t* node = NodeAt(tree, address, level);
        if (!node)
            return kKfsTreeFailed;
        // The first entry not below the key: entries stand in key order.
        int32_t count;
        const uint16_t* positions = EntryPositions(tree, node, count);
        Bracket b{0, count, 1};
        const bool kept = level < kKfsTreeGuessLevels;
        int slot = -1;
        LandedInNode in;
        if (kept) {
            uint8_t& misses = tree->guessMisses[level];
            const bool probe = misses < kGuessMissLimit || turn;
            slot = ProbeLanded(tree, level, address, compare, node, positions, count, b, in, probe);
            if (probe)
                misses = slot >= 0 ? 0 : std::min<uint8_t>(misses + 1, kGuessMissLimit);
        }
        while (b.low < b.high)
            Probe(compare, node, positions, b.low + (b.high - b.low) / 2, b);
        const int32_t low = b.low;
        const int found = b.found;
        if (count == 0 || (low == count && level == 0))
            return kKfsTreeFailed; // no entry ends the level: a damaged tree
        int32_t pos = positions[low < count ? low : count - 1];
        result = low < count ? found : 1;
        Step(tree, level) = KfsPathStep{address, pos};
        if (kept) {
            at[level] = low < count ? low : count - 1;
            slot = KeepLanded(tree, level, slot, in, address, pos, low);
            // The leaf of a place kept before would have held the key: the
            // kept leaves are worth trying again.
            if (level == 0 && in.at[slot] >= 0)
                tree->leafMisses = 0;
            if (level == 0 && tree->height <= kKfsTreeGuessLevels)
                KeepLandedPath(tree, slot, at, head);
        }
        if (level > 0)
            address = KfsGet32(node + pos);
        else if (result == 0)
            std::memcpy(key, node + pos, 4);
    }
    return result == 0 ? 0 : -1;
}

int kfs_tree_current(uint8_t* buffer, KfsTree* tree) {
    KfsPathStep step = Step(tree, 0);
    uint8_t* node = NodeAt(tree, step.node, 0);
    if (!node)
        return -1;
    int32_t length = EntrySize(tree, node + step.pos);
    std::memcpy(buffer, node + step.pos, static_cast<size_t>(length));
    return length;
}

namespace {

// The cursor's leaf, its entries' positions and the cursor's index among
// them (memo kept); null when the leaf is not cached or the cursor is not
// on one of its entries.
uint8_t* CursorPlace(KfsTree* tree, const uint16_t*& positions, int32_t& count, int32_t& at) {
    const KfsPathStep step = Step(tree, 0);
    const int32_t i = CacheFind(tree, step.node);
    if (i < 0)
        return nullptr;
    uint8_t* node = CacheAt(tree, i);
    positions = EntryPositions(tree, node, count);
    at = -1;
    if (tree->aheadNode == step.node) {
        for (const int32_t near : {tree->aheadIndex + 1, tree->aheadIndex - 1, tree->aheadIndex}) {
            if (near >= 0 && near < count && positions[near] == step.pos) {
                at = near;
                break;
            }
        }
    }
    if (at < 0) {
        const uint16_t* found =
            std::lower_bound(positions, positions + count, static_cast<uint16_t>(step.pos));
        if (found == positions + count || *found != step.pos)
            return nullptr;
        at = static_cast<int32_t>(found - positions);
    }
    tree->aheadNode = step.node;
    tree->aheadIndex = at;
    return node;
}

} // namespace

uint32_t kfs_tree_pointer_ahead(KfsTree* tree, int ahead) {
    uint32_t out;
    kfs_tree_pointers_ahead(tree, ahead, 0, 1, &out);
    return out;
}

void kfs_tree_pointers_ahead(KfsTree* tree, int from, int step, int n, uint32_t* out) {
    const uint16_t* positions;
    int32_t count, at;
    const uint8_t* node = CursorPlace(tree, positions, count, at);
    for (int k = 0; k < n; ++k) {
        const int32_t index = at + from + k * step;
        out[k] = node && index >= 0 && index < count ? KfsGet32(node + positions[index]) : kKfsNone;
    }
}

bool kfs_tree_leaf_entries(KfsTree* tree, const uint8_t*& node, const uint16_t*& positions, int32_t& count,
                           int32_t& at) {
    const uint8_t* leaf = CursorPlace(tree, positions, count, at);
    if (!leaf)
        return false;
    node = leaf;
    return true;
}

void kfs_tree_stand_in_leaf(KfsTree* tree, int32_t at, int32_t pos) {
    assert(pos >= kEntriesStart && pos < kKfsNodeSize);
    Step(tree, 0).pos = pos;
    tree->aheadIndex = at;
}

int kfs_tree_next(uint8_t* buffer, KfsTree* tree) {
    // The end entry is looked at where it stands, not copied out.
    KfsPathStep step = Step(tree, 0);
    uint8_t* node = NodeAt(tree, step.node, 0);
    if (!node || kfs_tree_is_end(tree, node + step.pos))
        return -2;
    // A step within the leaf cannot fail, so it needs no guard, and the
    // entry is copied from the node at hand.
    const int32_t pos = step.pos + EntrySize(tree, node + step.pos);
    if (pos < NodeEnd(node)) {
        Step(tree, 0).pos = pos;
        std::memcpy(buffer, node + pos, static_cast<size_t>(EntrySize(tree, node + pos)));
        return 0;
    }
    if (!Guarded(tree, [&] { return StepNext(tree, 0); }))
        return -2;
    return kfs_tree_current(buffer, tree) < 0 ? -2 : 0;
}

int kfs_tree_prev(uint8_t* buffer, KfsTree* tree) {
    if (!Guarded(tree, [&] { return StepPrev(tree, 0); }))
        return -2;
    return kfs_tree_current(buffer, tree) < 0 ? -2 : 0;
}

int kfs_tree_find_exact(const uint8_t* entry, KfsTree* tree) {
    uint8_t key[kKfsEntryMax + 16];
    int32_t length = EntrySize(tree, entry);
    std::memcpy(key, entry, static_cast<size_t>(length));
    int result = kfs_tree_search(key, tree, 0);
    if (result == kKfsTreeFailed)
        return -1;
    // The entry the search landed on is looked at where it stands (taken
    // as kfs_tree_current takes it, so the cache sees the same lookup).
    const KfsPathStep step = Step(tree, 0);
    const uint8_t* landed = NodeAt(tree, step.node, 0);
    if (!landed)
        return -1;
    landed += step.pos;
    // An entry of an empty value never compares equal, yet it is the same
    // key when its bytes are the same: the walk accepts either. The search
    // compared the key with the entry it landed on: 0 equal, -1 sorting
    // before it; only the end entry's answer (1) comes without a comparison.
    auto sameBytes = [&](const uint8_t* other) {
        return EntrySize(tree, other) == length &&
               std::memcmp(entry + 4, other + 4, static_cast<size_t>(length - 4)) == 0;
    };
    if (result != 0 && !(result == 1 && tree->compare(entry, landed, 0) == 0) && !sameBytes(landed))
        return -1;
    if (std::memcmp(entry, landed, 4) == 0)
        return 0;
    uint8_t current[kKfsEntryMax + 16];
    for (;;) {
        if (kfs_tree_next(current, tree) != 0)
            return -1;
        if (tree->compare(entry, current, 0) != 0 && !sameBytes(current))
            return -1;
        if (std::memcmp(entry, current, 4) == 0)
            return 0;
    }
}
