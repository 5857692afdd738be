#include "core/defs/node_children.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "core/block_pool.h"

#include "core/defs/node.h"

int32_t XiResChildList::OrderOf(const XiResNodeImp* child) noexcept {
    return child->order_;
}

void XiResChildList::PrefetchForRelease(const XiResNodeImp* child) noexcept {
    const char* node = reinterpret_cast<const char*>(child);
    __builtin_prefetch(node + sizeof(XiResNodeImp) - 1, 1);
    __builtin_prefetch(child->children_.store_, 1);
    if (child->holdsExpression_)
        __builtin_prefetch(child->expression_.Get(), 1);
    else if (!child->literalInSlot_)
        __builtin_prefetch(child->value_.Get(), 1);
}

void XiResChildList::PrefetchChildNodes(const XiResNodeImp* node) noexcept {
    const Store* store = node->children_.store_;
    if (!store)
        return;
    XiResNodeImp* const* slots = Slots(const_cast<Store*>(store));
    for (int32_t i = 0; i < store->count; ++i) {
        const char* child = reinterpret_cast<const char*>(slots[i]);
        __builtin_prefetch(child, 1);
        __builtin_prefetch(child + sizeof(XiResNodeImp) - 1, 1);
    }
}

namespace {

// The pooled capacities: a first store, and the two it grows into. Growing
// by half again leaves a composite of a handful of children less room
// unused than doubling (six children fill a store of six, not one of eight).
constexpr int32_t kFirstCapacity = 4;
constexpr int32_t kPooledCapacities[] = {kFirstCapacity, 6, 9};
constexpr int32_t kPooledCount = sizeof kPooledCapacities / sizeof kPooledCapacities[0];
XiBlockPool* g_storePools[kPooledCount] = {};

constexpr int32_t GrownCapacity(int32_t capacity) noexcept {
    return capacity == 0 ? kFirstCapacity : capacity + capacity / 2;
}
static_assert(GrownCapacity(kPooledCapacities[0]) == kPooledCapacities[1] &&
              GrownCapacity(kPooledCapacities[1]) == kPooledCapacities[2]);

int32_t PoolIndexOf(int32_t capacity) noexcept {
    for (int32_t i = 0; i < kPooledCount; ++i) {
        if (kPooledCapacities[i] == capacity)
            return i;
    }
    return -1;
}

} // namespace

XiResChildList::Store* XiResChildList::NewStore(int32_t capacity) {
    const size_t bytes = sizeof(Store) + sizeof(XiResNodeImp*) * static_cast<size_t>(capacity);
    const int32_t pool = PoolIndexOf(capacity);
    void* raw = pool >= 0 ? XiPooledAlloc(g_storePools[pool], bytes, 0, bytes) : ::operator new(bytes);
    Store* store = new (raw) Store();
    store->capacity = capacity;
    return store;
}

void XiResChildList::DeleteStore(Store* store) noexcept {
    delete store->pendingOrders;
    const int32_t capacity = store->capacity;
    const size_t bytes = sizeof(Store) + sizeof(XiResNodeImp*) * static_cast<size_t>(capacity);
    store->~Store();
    const int32_t pool = PoolIndexOf(capacity);
    if (pool >= 0)
        XiPooledFree(g_storePools[pool], bytes, store, bytes);
    else
        ::operator delete(store);
}

void XiResChildList::Reserve() {
    // Most composites hold a handful of children: room for four at first,
    // then half as much again each time.
    if (!store_) {
        store_ = NewStore(kFirstCapacity);
        return;
    }
    if (store_->count < store_->capacity)
        return;
    Store* grown = NewStore(GrownCapacity(store_->capacity));
    grown->count = store_->count;
    grown->pendingOrders = store_->pendingOrders;
    grown->extra = store_->extra;
    store_->pendingOrders = nullptr;
    std::memcpy(Slots(grown), Slots(store_), sizeof(XiResNodeImp*) * static_cast<size_t>(store_->count));
    DeleteStore(store_);
    store_ = grown;
}

void XiResChildList::AddOrdered(XiResNodeImp* child, int32_t order) {
    Reserve();
    Store& store = *store_;
    XiBaseObject::AddRef(child);
    child->CountHoldingList();
    // In place at once while the children stay sorted by appending.
    if (!store.pendingOrders && (store.count == 0 || OrderOf(Slots(store_)[store.count - 1]) <= order)) {
        Slots(store_)[store.count++] = child;
        return;
    }
    if (!store.pendingOrders)
        store.pendingOrders = new std::vector<int32_t>();
    store.pendingOrders->push_back(order);
    Slots(store_)[store.count++] = child;
}

void XiResChildList::Settle() const {
    XiResNodeImp** slots = Slots(store_);
    std::vector<int32_t>& pendingOrders = *store_->pendingOrders;
    const size_t count = static_cast<size_t>(store_->count);
    const size_t pending = pendingOrders.size();
    const size_t sorted = count - pending;
    std::vector<std::pair<int32_t, XiResNodeImp*>> noted(pending);
    for (size_t i = 0; i < pending; ++i)
        noted[i] = {pendingOrders[i], slots[sorted + i]};
    auto byOrder = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(noted.begin(), noted.end(), byOrder);
    // Merging keeps the placed children before noted ones of equal order.
    std::vector<XiResNodeImp*> merged;
    merged.reserve(count);
    size_t i = 0, j = 0;
    while (i < sorted || j < pending) {
        if (j == pending || (i < sorted && OrderOf(slots[i]) <= noted[j].first))
            merged.push_back(slots[i++]);
        else
            merged.push_back(noted[j++].second);
    }
    std::memcpy(slots, merged.data(), sizeof(XiResNodeImp*) * count);
    delete store_->pendingOrders;
    store_->pendingOrders = nullptr;
}

void XiResChildList::InsertAt(XiResNodeImp* child, int32_t index) {
    SettleIfNoted();
    assert(index >= 0 && index <= GetCount());
    Reserve();
    XiResNodeImp** slots = Slots(store_);
    XiBaseObject::AddRef(child);
    child->CountHoldingList();
    std::memmove(slots + index + 1, slots + index,
                 sizeof(XiResNodeImp*) * static_cast<size_t>(store_->count - index));
    slots[index] = child;
    ++store_->count;
}

void XiResChildList::RemoveAt(int32_t index) noexcept {
    SettleIfNoted();
    assert(index >= 0 && index < GetCount());
    XiResNodeImp** slots = Slots(store_);
    XiResNodeImp* removed = slots[index];
    --store_->count;
    std::memmove(slots + index, slots + index + 1,
                 sizeof(XiResNodeImp*) * static_cast<size_t>(store_->count - index));
    removed->UncountHoldingList();
    XiBaseObject::Release(removed);
}

void XiResChildList::Clear() noexcept {
    if (!store_)
        return;
    assert(!store_->extra && "the owner takes its record back first");
    SettleIfNoted();
    // Detached first: releasing a child may run code that looks at this list.
    Store* store = store_;
    store_ = nullptr;
    XiResNodeImp** slots = Slots(store);
    const int32_t count = store->count;
    // A large tree lies far beyond the caches when it is released: loading
    // what every child's release reads at once, before the first child
    // goes, lets those misses overlap instead of each waiting for the one
    // before it.
    // And while a child goes, the nodes of the next child's children, which
    // its release reads first.
    for (int32_t i = 0; i < count; ++i)
        PrefetchForRelease(slots[i]);
    for (int32_t i = 0; i < count; ++i) {
        if (i + 1 < count)
            PrefetchChildNodes(slots[i + 1]);
        slots[i]->UncountHoldingList();
        XiBaseObject::Release(slots[i]);
    }
    DeleteStore(store);
}

void XiResChildList::SetExtra(XiResNodeExtra* extra) {
    assert(!GetExtra() && "the owner's record is set once");
    if (!store_)
        store_ = NewStore(0);
    store_->extra = extra;
}

XiResNodeExtra* XiResChildList::TakeExtra() noexcept {
    if (!store_)
        return nullptr;
    return std::exchange(store_->extra, nullptr);
}

void XiResChildList::UnlinkParent(const XiResNodeImp* owner) const noexcept {
    if (!store_)
        return;
    SettleIfNoted();
    XiResNodeImp** slots = Slots(store_);
    for (int32_t i = 0; i < store_->count; ++i) {
        if (slots[i]->parent_ == owner)
            slots[i]->parent_ = nullptr;
    }
}

bool XiResChildList::HoldsProperty(const XiResBasePropertyImp* property) const noexcept {
    if (!store_)
        return false;
    XiResNodeImp* const* slots = Slots(store_);
    for (int32_t i = 0; i < store_->count; ++i) {
        if (slots[i]->property_.Get() == property)
            return true;
    }
    return false;
}
