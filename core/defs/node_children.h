#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class XiResNodeImp;
class XiResBasePropertyImp;
struct XiResNodeExtra;

// The children of a definition node: counted references kept sorted by
// order, children of equal order in the order they were added. A reader
// adds children in source order, which is seldom the order of the schema
// (a project alternates windows and action lists), so an ordered addition
// is only noted at the end with its order; the first access by index puts
// the noted children in place with one stable sort and merge, the order
// that adding them one by one would give. Storage grows geometrically.
// Each node counts the lists that hold it, so that "is this node a child
// here" is answered without a scan for fresh nodes. Used by XiResNodeImp
// only, on one thread.
class XiResChildList {
public:
    XiResChildList() = default;
    ~XiResChildList() { Clear(); }

    XiResChildList(const XiResChildList&) = delete;
    XiResChildList& operator=(const XiResChildList&) = delete;

    int32_t GetCount() const noexcept { return store_ ? store_->count : 0; }
    // REQUIRES: 0 <= index < GetCount().
    XiResNodeImp* At(int32_t index) const {
        assert(index >= 0 && index < GetCount());
        if (store_->pendingOrders)
            Settle();
        return Slots(store_)[index];
    }
    // Adds a reference after every child whose order is not greater.
    void AddOrdered(XiResNodeImp* child, int32_t order);
    // Inserts a reference before the index (0 <= index <= GetCount()).
    void InsertAt(XiResNodeImp* child, int32_t index);
    // Removes the reference at the index; the child is let go of only once
    // the list is consistent again.
    void RemoveAt(int32_t index) noexcept;
    // Lets go of every child, in order; the list is empty before the first release.
    void Clear() noexcept;
    // True when a child has the definition.
    bool HoldsProperty(const XiResBasePropertyImp* property) const noexcept;
    // Clears the parent pointer of every child that names the owner.
    void UnlinkParent(const XiResNodeImp* owner) const noexcept;
    // The owner's extra record, kept here so that a node needs no field of
    // its own for it (most nodes have none); null when none is set. The list
    // does not own it: the owner takes it back (TakeExtra) and deletes it.
    XiResNodeExtra* GetExtra() const noexcept { return store_ ? store_->extra : nullptr; }
    // Makes the storage when there is none yet.
    // REQUIRES: no record is set.
    void SetExtra(XiResNodeExtra* extra);
    // The record, no longer kept here; null when none was set.
    XiResNodeExtra* TakeExtra() noexcept;

private:
    // Puts the noted children in place.
    void Settle() const;
    static int32_t OrderOf(const XiResNodeImp* child) noexcept;
    // Starts loading what releasing the child reads besides the line its
    // parent pointer lies on: the rest of the node, its child storage and
    // the object in its value slot.
    static void PrefetchForRelease(const XiResNodeImp* child) noexcept;
    // Starts loading the nodes of the node's children.
    static void PrefetchChildNodes(const XiResNodeImp* node) noexcept;

    // Most nodes are leaves: the storage is made with the first child (or
    // the owner's extra record, with room for none). It is
    // one block: this header, then the slots; the small sizes most
    // composites need come from pools.
    struct Store {
        int32_t count = 0;    // the children; the last pendingOrders->size() are noted
        int32_t capacity = 0; // slots the block has room for
        std::vector<int32_t>* pendingOrders =
            nullptr;                     // orders of the noted children, as added; null when none
        XiResNodeExtra* extra = nullptr; // the owner's record (see GetExtra)
    };
    static_assert(sizeof(Store) % alignof(XiResNodeImp*) == 0, "the slots follow the header");
    static XiResNodeImp** Slots(Store* store) noexcept { return reinterpret_cast<XiResNodeImp**>(store + 1); }
    static Store* NewStore(int32_t capacity);
    static void DeleteStore(Store* store) noexcept;
    // Room for one more child.
    void Reserve();
    void SettleIfNoted() const {
        if (store_ && store_->pendingOrders)
            Settle();
    }

    Store* store_ = nullptr; // null until the first child
};
