#include "core/defs/node_children.h"

#include <algorithm>
#include <utility>

#include "core/defs/node.h"

int32_t XiResChildList::OrderOf(const XiResNodeImp* child) noexcept {
    return child->order_;
}

XiResChildList::Store& XiResChildList::MakeStore() {
    if (!store_)
        store_ = std::make_unique<Store>();
    return *store_;
}

void XiResChildList::AddOrdered(XiResNodeImp* child, int32_t order) {
    Store& store = MakeStore();
    XiBaseObject::AddRef(child);
    ++child->childListHolds_;
    // In place at once while the children stay sorted by appending.
    const bool inPlace =
        store.pendingOrders.empty() && (store.slots.empty() || OrderOf(store.slots.back()) <= order);
    // Most composites hold a handful of children: one allocation for them
    // instead of growing through one, two and four.
    if (store.slots.capacity() == 0)
        store.slots.reserve(4);
    store.slots.push_back(child);
    if (!inPlace)
        store.pendingOrders.push_back(order);
}

void XiResChildList::Settle() const {
    std::vector<XiResNodeImp*>& slots = store_->slots;
    std::vector<int32_t>& pendingOrders = store_->pendingOrders;
    const size_t pending = pendingOrders.size();
    const size_t sorted = slots.size() - pending;
    std::vector<std::pair<int32_t, XiResNodeImp*>> noted(pending);
    for (size_t i = 0; i < pending; ++i)
        noted[i] = {pendingOrders[i], slots[sorted + i]};
    auto byOrder = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(noted.begin(), noted.end(), byOrder);
    // Merging keeps the placed children before noted ones of equal order.
    std::vector<XiResNodeImp*> merged;
    merged.reserve(slots.size());
    size_t i = 0, j = 0;
    while (i < sorted || j < pending) {
        if (j == pending || (i < sorted && OrderOf(slots[i]) <= noted[j].first))
            merged.push_back(slots[i++]);
        else
            merged.push_back(noted[j++].second);
    }
    slots.swap(merged);
    pendingOrders.clear();
}

void XiResChildList::InsertAt(XiResNodeImp* child, int32_t index) {
    SettleIfNoted();
    assert(index >= 0 && index <= GetCount());
    std::vector<XiResNodeImp*>& slots = MakeStore().slots;
    XiBaseObject::AddRef(child);
    ++child->childListHolds_;
    slots.insert(slots.begin() + index, child);
}

void XiResChildList::RemoveAt(int32_t index) noexcept {
    SettleIfNoted();
    assert(index >= 0 && index < GetCount());
    std::vector<XiResNodeImp*>& slots = store_->slots;
    XiResNodeImp* removed = slots[static_cast<size_t>(index)];
    slots.erase(slots.begin() + index);
    --removed->childListHolds_;
    XiBaseObject::Release(removed);
}

void XiResChildList::Clear() noexcept {
    if (!store_)
        return;
    SettleIfNoted();
    // Detached first: releasing a child may run code that looks at this list.
    std::vector<XiResNodeImp*> slots;
    slots.swap(store_->slots);
    for (XiResNodeImp* child : slots) {
        --child->childListHolds_;
        XiBaseObject::Release(child);
    }
}
