#include "core/skip_list.h"

#include <ctime>
#include <new>

#include "platform/os/crt.h"

namespace {
bool g_randomSeeded = false;         // the random source is seeded once per process
constexpr int32_t kRandomBits = 15;  // bits of one plat::Rand value
}  // namespace

XiSkipList::XiSkipList(int32_t maxLevel) : maxLevel_(maxLevel < 1 ? 1 : maxLevel) {
    if (!g_randomSeeded) {
        plat::Srand(static_cast<uint32_t>(std::time(nullptr)));
        g_randomSeeded = true;
    }
    RefillRandom();
    header_ = NewNode(maxLevel_ - 1, nullptr);
    path_ = new XiSkipListNode*[static_cast<size_t>(maxLevel_)];
    tails_ = new XiSkipListNode*[static_cast<size_t>(maxLevel_)];
    for (int32_t i = 0; i < maxLevel_; ++i)
        path_[i] = tails_[i] = header_;
}

XiSkipList::~XiSkipList() {
    RemoveAll();
    delete[] path_;
    delete[] tails_;
    FreeNode(header_);
}

XiSkipListNode* XiSkipList::NewNode(int32_t level, void* item) {
    const size_t links = static_cast<size_t>(level) + 1;
    void* raw = ::operator new(sizeof(XiSkipListNode) + links * sizeof(XiSkipListNode*));
    auto* node = new (raw) XiSkipListNode{nullptr, nullptr, item, 0, 0};
    // The links follow the node in the same block.
    node->links = reinterpret_cast<XiSkipListNode**>(node + 1);
    for (size_t i = 0; i < links; ++i)
        node->links[i] = nullptr;
    return node;
}

void XiSkipList::FreeNode(XiSkipListNode* node) noexcept { ::operator delete(node); }

void XiSkipList::Discard(XiSkipListNode* node) noexcept {
    if (node->holds == 0) {
        FreeNode(node);
        return;
    }
    // Cleared links end the next step of every iterator that holds the node.
    node->removed = 1;
    node->prev = nullptr;
    node->links[0] = nullptr;
}

void XiSkipList::LetGo(XiSkipListNode* node) noexcept {
    if (--node->holds == 0 && node->removed)
        FreeNode(node);
}

XiSkipListNode* XiSkipList::Search(const void* key, XiSkipListCompareFn compare, int mode) {
    // Modes that look for the greatest item at or below, or the least above,
    // pass over equal items; the others stop in front of them.
    const bool passEqual = mode != kEqual && mode != kBelow && mode != kAtOrAbove;
    XiSkipListNode* x = header_;
    XiSkipListNode* next = nullptr;
    XiSkipListNode* stop = nullptr;  // node that ended the level above, with its answer
    int stopAnswer = 0;
    int answer = 0;
    for (int32_t level = topLevel_; level >= 0; --level) {
        for (;;) {
            next = x->links[level];
            if (!next)
                break;
            if (next == stop) {
                answer = stopAnswer;  // compared already on the level above
                break;
            }
            answer = compare(next->item, key);
            if (answer < 0 || (answer == 0 && passEqual)) {
                x = next;
                continue;
            }
            break;
        }
        stop = next;
        stopAnswer = answer;
        path_[level] = x;
    }
    switch (mode) {
    case kEqual:
        return (next && answer == 0) ? next : nullptr;
    case kBelow:
    case kAtOrBelow:
        return x == header_ ? nullptr : x;
    case kAbove:
    case kAtOrAbove:
        return next;
    default:
        return nullptr;
    }
}

bool XiSkipList::Insert(void* item, XiSkipListCompareFn compare) {
    XiSkipListNode* last = LastNode();
    // Items often arrive in order (numbered keys, sorted loads): one
    // comparison with the last item places them, and each level's last node
    // is its predecessor, so nothing is searched or walked.
    const bool append = last && compare(last->item, item) < 0;
    if (!append && Search(item, compare, kEqual))
        return false;
    int32_t level = RandomLevel();
    if (level > topLevel_) {
        level = ++topLevel_;
        path_[level] = header_;
    }
    XiSkipListNode* node = NewNode(level, item);
    XiSkipListNode** before = append ? tails_ : path_;
    for (int32_t i = 0; i <= level; ++i) {
        XiSkipListNode* next = before[i]->links[i];
        before[i]->links[i] = node;
        node->links[i] = next;
        if (!next)
            tails_[i] = node;
    }
    node->prev = append ? last : path_[0];
    if (node->links[0])
        node->links[0]->prev = node;
    else
        header_->prev = node;
    ++count_;
    return true;
}

void* XiSkipList::Remove(const void* key, XiSkipListCompareFn compare) {
    XiSkipListNode* node = Search(key, compare, kEqual);
    if (!node)
        return nullptr;
    for (int32_t i = 0; i <= topLevel_ && path_[i]->links[i] == node; ++i) {
        path_[i]->links[i] = node->links[i];
        if (!node->links[i])
            tails_[i] = path_[i];
    }
    XiSkipListNode* before = node->prev;
    if (node->links[0])
        node->links[0]->prev = before;
    else
        header_->prev = before == header_ ? nullptr : before;  // an emptied list has no last node
    void* item = node->item;
    Discard(node);
    while (topLevel_ > 0 && !header_->links[topLevel_])
        --topLevel_;
    --count_;
    return item;
}

void XiSkipList::RemoveAll() {
    XiSkipListNode* node = header_->links[0];
    while (node) {
        XiSkipListNode* next = node->links[0];
        Discard(node);
        node = next;
    }
    Reset();
}

void XiSkipList::Reset() {
    for (int32_t i = 0; i < maxLevel_; ++i) {
        header_->links[i] = nullptr;
        path_[i] = tails_[i] = header_;
    }
    header_->prev = nullptr;
    topLevel_ = 0;
    count_ = 0;
}

bool XiSkipList::CheckStructure(XiSkipListCompareFn compare) const {
    int32_t counted = 0;
    const XiSkipListNode* last = header_;
    for (const XiSkipListNode* next = last->links[0]; next; last = next, next = next->links[0]) {
        if (next->prev != last || (last != header_ && compare(last->item, next->item) >= 0))
            return false;
        ++counted;
    }
    if (counted != count_ || header_->prev != (last == header_ ? nullptr : last))
        return false;
    for (int32_t level = 0; level < maxLevel_; ++level) {
        if ((level > topLevel_ || (level > 0 && count_ == 0)) && header_->links[level])
            return false;
        // Each node of this level also stands, in the same order, on the level below.
        const XiSkipListNode* below = header_;
        const XiSkipListNode* x = header_;
        for (; x->links[level]; x = x->links[level]) {
            if (level == 0)
                continue;
            while (below && below != x->links[level])
                below = below->links[level - 1];
            if (!below)
                return false;
        }
        if (tails_[level] != x)
            return false;
    }
    return count_ == 0 || topLevel_ == 0 || header_->links[topLevel_];
}

void XiSkipList::RefillRandom() noexcept {
    randomBits_ = static_cast<uint32_t>(plat::Rand());
    randomBitsLeft_ = kRandomBits;
}

int32_t XiSkipList::RandomLevel() {
    const int32_t cap = maxLevel_ - 1;
    int32_t level = 0;
    while (level < cap) {
        const bool one = (randomBits_ & 1u) != 0;
        randomBits_ >>= 1;
        if (--randomBitsLeft_ == 0)
            RefillRandom();
        if (one)
            break;
        ++level;
    }
    return level;
}

bool XiSkipListIterator::Prev() noexcept {
    XiSkipListNode* target = node_ ? node_->prev : list_->LastNode();
    if (target && list_->IsHeader(target))
        target = nullptr;
    return StandOn(target);
}

void* XiSkipListIterator::RemoveCurrent(XiSkipListCompareFn compare) {
    if (!IsValid())
        return nullptr;
    void* item = node_->item;
    Next();
    return list_->Remove(item, compare);
}

void* XiSkipListIterator::DetachCurrent() noexcept {
    if (!IsValid())
        return nullptr;
    XiSkipListNode* left = node_;
    void* item = left->item;
    Next();
    XiSkipList::Discard(left);
    return item;
}
