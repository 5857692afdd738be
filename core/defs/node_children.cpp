#include "core/defs/node_children.h"

#include <algorithm>
#include <utility>

#include "core/defs/node.h"

int32_t XiResChildList::OrderOf(const XiResNodeImp* child) noexcept {
    return child->order_;
}

void XiResChildList::AddOrdered(XiResNodeImp* child, int32_t order) {
    XiBaseObject::AddRef(child);
    ++child->childListHolds_;
    // In place at once while the children stay sorted by appending.
    const bool inPlace = pendingOrders_.empty() && (slots_.empty() || OrderOf(slots_.back()) <= order);
    slots_.push_back(child);
    if (!inPlace)
        pendingOrders_.push_back(order);
}

void XiResChildList::Settle() const {
    const size_t pending = pendingOrders_.size();
    const size_t sorted = slots_.size() - pending;
    std::vector<std::pair<int32_t, XiResNodeImp*>> noted(pending);
    for (size_t i = 0; i < pending; ++i)
        noted[i] = {pendingOrders_[i], slots_[sorted + i]};
    auto byOrder = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(noted.begin(), noted.end(), byOrder);
    // Merging keeps the placed children before noted ones of equal order.
    std::vector<XiResNodeImp*> merged;
    merged.reserve(slots_.size());
    size_t i = 0, j = 0;
    while (i < sorted || j < pending) {
        if (j == pending || (i < sorted && OrderOf(slots_[i]) <= noted[j].first))
            merged.push_back(slots_[i++]);
        else
            merged.push_back(noted[j++].second);
    }
    slots_.swap(merged);
    pendingOrders_.clear();
}

void XiResChildList::InsertAt(XiResNodeImp* child, int32_t index) {
    if (!pendingOrders_.empty())
        Settle();
    assert(index >= 0 && index <= GetCount());
    XiBaseObject::AddRef(child);
    ++child->childListHolds_;
    slots_.insert(slots_.begin() + index, child);
}

void XiResChildList::RemoveAt(int32_t index) noexcept {
    if (!pendingOrders_.empty())
        Settle();
    assert(index >= 0 && index < GetCount());
    XiResNodeImp* removed = slots_[static_cast<size_t>(index)];
    slots_.erase(slots_.begin() + index);
    --removed->childListHolds_;
    XiBaseObject::Release(removed);
}

void XiResChildList::Clear() noexcept {
    if (!pendingOrders_.empty())
        Settle();
    // Detached first: releasing a child may run code that looks at this list.
    std::vector<XiResNodeImp*> slots;
    slots.swap(slots_);
    for (XiResNodeImp* child : slots) {
        --child->childListHolds_;
        XiBaseObject::Release(child);
    }
}
