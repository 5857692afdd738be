#include "core/defs/node_children.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "core/defs/node.h"

int32_t XiResChildList::OrderOf(const XiResNodeImp* child) noexcept {
    return child->order_;
}

XiResChildList::Store* XiResChildList::NewStore(int32_t capacity) {
    void* raw = ::operator new(sizeof(Store) + sizeof(XiResNodeImp*) * static_cast<size_t>(capacity));
    Store* store = new (raw) Store();
    store->capacity = capacity;
    return store;
}

void XiResChildList::DeleteStore(Store* store) noexcept {
    store->~Store();
    ::operator delete(store);
}

void XiResChildList::Reserve() {
    // Most composites hold a handful of children: room for four at first,
    // then doubling.
    if (!store_) {
        store_ = NewStore(4);
        return;
    }
    if (store_->count < store_->capacity)
        return;
    Store* grown = NewStore(store_->capacity * 2);
    grown->count = store_->count;
    grown->pendingOrders = std::move(store_->pendingOrders);
    std::memcpy(Slots(grown), Slots(store_), sizeof(XiResNodeImp*) * static_cast<size_t>(store_->count));
    DeleteStore(store_);
    store_ = grown;
}

void XiResChildList::AddOrdered(XiResNodeImp* child, int32_t order) {
    Reserve();
    Store& store = *store_;
    XiBaseObject::AddRef(child);
    ++child->childListHolds_;
    // In place at once while the children stay sorted by appending.
    const bool inPlace =
        store.pendingOrders.empty() && (store.count == 0 || OrderOf(Slots(store_)[store.count - 1]) <= order);
    Slots(store_)[store.count++] = child;
    if (!inPlace)
        store.pendingOrders.push_back(order);
}

void XiResChildList::Settle() const {
    XiResNodeImp** slots = Slots(store_);
    std::vector<int32_t>& pendingOrders = store_->pendingOrders;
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
    pendingOrders.clear();
}

void XiResChildList::InsertAt(XiResNodeImp* child, int32_t index) {
    SettleIfNoted();
    assert(index >= 0 && index <= GetCount());
    Reserve();
    XiResNodeImp** slots = Slots(store_);
    XiBaseObject::AddRef(child);
    ++child->childListHolds_;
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
    --removed->childListHolds_;
    XiBaseObject::Release(removed);
}

void XiResChildList::Clear() noexcept {
    if (!store_)
        return;
    SettleIfNoted();
    // Detached first: releasing a child may run code that looks at this list.
    Store* store = store_;
    store_ = nullptr;
    XiResNodeImp** slots = Slots(store);
    for (int32_t i = 0; i < store->count; ++i) {
        --slots[i]->childListHolds_;
        XiBaseObject::Release(slots[i]);
    }
    DeleteStore(store);
}
