#pragma once

#include <cassert>
#include <cstdint>

// Compare function of a skip list, called as (node's item, key): negative when
// the item orders before the key, 0 when equal, positive when after. Insert
// and Remove pass an item as the key.
using XiSkipListCompareFn = int (*)(const void* item, const void* key);

// One node of a skip list. Iterators hold the node they stand on, so that a
// node removed under an iterator stays allocated (marked removed, with its
// level-0 links cleared) until the last iterator lets go of it.
struct XiSkipListNode {
    XiSkipListNode* prev;    // level-0 predecessor (the header for the first node); null once removed
    XiSkipListNode** links;  // level + 1 next-node pointers, level 0 first
    void* item;              // never null; not owned
    uint32_t holds;          // iterators standing on the node
    uint8_t removed;         // 1 once unlinked (or detached) while held
};

// Ordered map of items by a caller's compare function: a probabilistic skip
// list with expected logarithmic search, insertion and removal. The list
// neither owns nor interprets its items (never null); equal items are
// refused. The search path lives in the list, so searches allocate nothing.
// Level choices are random (seeded with the time once per process), so no
// behaviour depends on them. One thread at a time.
class XiSkipList {
public:
    // Search modes.
    static constexpr int kEqual = 0;      // the equal item
    static constexpr int kBelow = 1;      // the greatest item below the key
    static constexpr int kAtOrBelow = 2;  // the greatest item at or below the key
    static constexpr int kAbove = 3;      // the least item above the key
    static constexpr int kAtOrAbove = 4;  // the least item at or above the key
    static constexpr int32_t kDefaultMaxLevel = 16;

    // maxLevel is the number of levels (at least 1).
    explicit XiSkipList(int32_t maxLevel = kDefaultMaxLevel);
    // Removes every node (nodes that iterators hold live on until let go).
    ~XiSkipList();

    XiSkipList(const XiSkipList&) = delete;
    XiSkipList& operator=(const XiSkipList&) = delete;

    // The node that the mode selects for the key, or null; fills the search
    // path with each level's predecessor.
    XiSkipListNode* Search(const void* key, XiSkipListCompareFn compare, int mode);
    // The item of the node that Search selects, or null.
    void* Find(const void* key, XiSkipListCompareFn compare, int mode = kEqual) {
        XiSkipListNode* node = Search(key, compare, mode);
        return node ? node->item : nullptr;
    }
    // Adds the item; false (and nothing stored) when an equal item is present.
    bool Insert(void* item, XiSkipListCompareFn compare);
    // Removes the node whose item equals the key and returns its item; null
    // when there is none.
    void* Remove(const void* key, XiSkipListCompareFn compare);
    // Removes every node; count 0, top level 0.
    void RemoveAll();
    // Level of a new node: each further level with probability one half,
    // capped at the maximum level - 1.
    int32_t RandomLevel();
    // Forgets every node without touching it (after a walk that detached and
    // freed them all): an empty list.
    void Reset();

    // Debug check of the links: every level ordered and drawn from the level
    // below, the last node of each level known, the level-0 back links and
    // the count right. True when all hold.
    bool CheckStructure(XiSkipListCompareFn compare) const;

    int32_t GetCount() const noexcept { return count_; }
    int32_t GetTopLevel() const noexcept { return topLevel_; }
    int32_t GetMaxLevel() const noexcept { return maxLevel_; }

private:
    friend class XiSkipListIterator;

    XiSkipListNode* FirstNode() const noexcept { return header_->links[0]; }
    XiSkipListNode* LastNode() const noexcept { return header_->prev; }
    bool IsHeader(const XiSkipListNode* node) const noexcept { return node == header_; }
    // Lets go of a node that an iterator held; frees it when it was removed
    // and no iterator holds it any more.
    static void LetGo(XiSkipListNode* node) noexcept;
    // Frees a node now, or marks it removed (links cleared) while held.
    static void Discard(XiSkipListNode* node) noexcept;
    static XiSkipListNode* NewNode(int32_t level, void* item);
    static void FreeNode(XiSkipListNode* node) noexcept;
    void RefillRandom() noexcept;

    XiSkipListNode* header_;      // links start every level; prev is the last node (null when empty)
    XiSkipListNode** path_;       // predecessor on each level found by the last search
    XiSkipListNode** tails_;      // last node of each level (the header on an empty level)
    int32_t maxLevel_;            // number of levels
    int32_t topLevel_ = 0;        // highest level in use (0 when empty)
    int32_t count_ = 0;           // items in the list
    int32_t randomBitsLeft_ = 0;  // unused bits in randomBits_
    uint32_t randomBits_ = 0;     // random buffer, consumed from the lowest bit
};

// Walks a skip list in order. The iterator holds the node it stands on, so a
// removed node never leaves it on freed memory: after a removal by other
// means IsValid is false and the next step ends the walk, while RemoveCurrent
// keeps the walk going. An iterator may outlive its list only while it stands
// on no node or on a removed one.
class XiSkipListIterator {
public:
    // Stands on the first node (or on none).
    explicit XiSkipListIterator(XiSkipList& list) noexcept : list_(&list) { StandOn(list.FirstNode()); }
    XiSkipListIterator(const XiSkipListIterator& other) noexcept : list_(other.list_) {
        StandOn(other.node_);
    }
    XiSkipListIterator& operator=(const XiSkipListIterator& other) noexcept {
        list_ = other.list_;
        StandOn(other.node_);
        return *this;
    }
    ~XiSkipListIterator() { StandOn(nullptr); }

    // Each move lets go of the node left and holds the node reached.
    bool First() noexcept { return StandOn(list_->FirstNode()); }
    bool Last() noexcept { return StandOn(list_->LastNode()); }
    // False when standing on no node; else moves to the level-0 successor.
    bool Next() noexcept {
        if (!node_)
            return false;
        return StandOn(node_->links[0]);
    }
    // From a node to its predecessor, from no node to the last node; false
    // (standing on no node) when that leaves the list.
    bool Prev() noexcept;
    // Stands on the node that XiSkipList::Search selects; answers IsValid.
    bool Seek(const void* key, XiSkipListCompareFn compare, int mode) {
        StandOn(list_->Search(key, compare, mode));
        return IsValid();
    }

    // The item of the next node (null at the end), read to start loading
    // it; the node after that starts loading too. A forward walk doing work
    // between its steps so finds them in the cache. Nothing changes.
    const void* PeekNextItem() const noexcept {
        const XiSkipListNode* next = node_ ? node_->links[0] : nullptr;
        if (!next)
            return nullptr;
        __builtin_prefetch(next->links[0]);
        return next->item;
    }

    // True when standing on a node that has not been removed.
    bool IsValid() const noexcept { return node_ && !node_->removed; }
    // The item of the current node (the iterator must stand on one).
    // REQUIRES: standing on a node (it may have been removed since).
    void* Current() const noexcept {
        assert(node_);
        return node_->item;
    }

    // Moves on with Next, then removes the left item from the list and
    // returns it; null (nothing removed) when the iterator is not valid.
    void* RemoveCurrent(XiSkipListCompareFn compare);
    // Moves on with Next, then frees the left node without unlinking it and
    // returns its item. Only for walks that free every node and then call
    // XiSkipList::Reset; null when the iterator is not valid.
    void* DetachCurrent() noexcept;

private:
    // Holds the new node before letting go of the old one; true for a node.
    bool StandOn(XiSkipListNode* node) noexcept {
        if (node)
            ++node->holds;
        XiSkipListNode* old = node_;
        node_ = node;
        if (old)
            XiSkipList::LetGo(old);
        return node != nullptr;
    }

    XiSkipList* list_;                // the list walked; not owned
    XiSkipListNode* node_ = nullptr;  // held node, or null
};

// The second iterator kind: the same walk and the same operations.
class XiSkipListConstIterator final : public XiSkipListIterator {
public:
    using XiSkipListIterator::XiSkipListIterator;
};
