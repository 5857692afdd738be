// The notice machinery of definition nodes: delivery to clients and up the
// parents, batching with merging, suppression, and release notices.

#include "core/defs/node_update.h"

#include "core/defs/node.h"

XiResNodeUpdateImp::XiResNodeUpdateImp() = default;

XiResNodeUpdateImp::~XiResNodeUpdateImp() = default;

void XiResNodeUpdateImp::SetNode(const XiHandle<XiResNodeImp>& node) {
    Node = node;
}

bool XiResNodeClientImp::NodeChanged() {
    return false;
}

namespace {

// True when the ancestor is the node or lies above it.
bool IsAtOrAbove(const XiResNodeImp* ancestor, const XiResNodeImp* node) {
    // A null node ends the walk at once with false, so the caller may pass the parent of a node
    // that has none.
    for (; node; node = node->GetParentPointer()) {
        if (node == ancestor)
            return true;
    }
    return false;
}

// How a node adds to listeningNodes_.
constexpr uint8_t kXiCountedListener = 1; // it has clients or batches notices
constexpr uint8_t kXiCountedOwnClass = 2; // a parent of a class with its own Notify

// Change and Kind start out equal. Deliver later overwrites Change on the way up, while
// MergePending decides by Kind alone.
XiResNodeUpdate NewNotice(uint32_t kind, XiResNodeImp* node, XiResNodeImp* via) {
    XiResNodeUpdate notice = XiMake<XiResNodeUpdateImp>();
    notice->Change = kind;
    notice->Kind = kind;
    notice->Node = XiResNode(node);
    notice->Via = XiResNode(via);
    return notice;
}

} // namespace

std::atomic<int32_t> XiResNodeImp::listeningNodes_{0};

// The bit in listenerCounts_ remembers whether the node is already counted, so a call without a
// change of state adds nothing. It has to run after updateDepth or the client list changes, or
// listeningNodes_ goes stale.
void XiResNodeImp::RecountListener() {
    const Extra* extra = ExtraPointer();
    const bool listens = extra && (extra->updateDepth > 0 || extra->clients.GetCount() > 0);
    if (listens == ((listenerCounts_ & kXiCountedListener) != 0))
        return;
    listenerCounts_ ^= kXiCountedListener;
    listeningNodes_.fetch_add(listens ? 1 : -1, std::memory_order_relaxed);
}

// typeid compares the exact dynamic class, so a derived node is counted even without clients. The
// bit stays set until DropListenerCounts, so further calls for the same node add nothing.
void XiResNodeImp::CountOwnClassParent() {
    if ((listenerCounts_ & kXiCountedOwnClass) || typeid(*this) == typeid(XiResNodeImp))
        return;
    listenerCounts_ |= kXiCountedOwnClass;
    listeningNodes_.fetch_add(1, std::memory_order_relaxed);
}

void XiResNodeImp::DropListenerCounts() {
    // A node can carry both bits: a derived node that also has a client gives back 2. With the
    // bits cleared, a second call subtracts nothing.
    const int32_t counted =
        (listenerCounts_ & kXiCountedListener ? 1 : 0) + (listenerCounts_ & kXiCountedOwnClass ? 1 : 0);
    listenerCounts_ = 0;
    if (counted)
        listeningNodes_.fetch_sub(counted, std::memory_order_relaxed);
}

bool XiResNodeImp::NoticeReachesListener() const {
    // Follows the way Notify and Deliver take: a suppressed node drops the
    // notice, a batching node keeps it, clients receive it, then the parent.
    for (const XiResNodeImp* node = this; node; node = node->parent_) {
        // Tested ahead of the extra record, so a node of a derived class answers true even while
        // it is suppressed.
        if (node->ClassId() != XiResNodeImp::StaticTypeId())
            return true;
        const Extra* extra = node->ExtraPointer();
        if (!extra)
            continue;
        if (extra->suppressed)
            return false;
        if (extra->updateDepth > 0 || extra->clients.GetCount() > 0)
            return true;
    }
    return false;
}

void XiResNodeImp::SendNoticeNow(uint32_t kind, XiResNodeImp* node, XiResNodeImp* removedFrom) {
    XiResNodeUpdate notice = NewNotice(kind, node, node);
    // MergePending takes the parent of a removal from the notice, not from the removed node's
    // parent_, so it is recorded here.
    if (removedFrom)
        notice->Parent = XiResNode(removedFrom);
    Notify(notice);
}

void XiResNodeImp::Notify(const XiResNodeUpdate& notice) {
    // A notice dropped here is not kept for later; EndUpdate makes up for it with a single
    // kXiChangeEverything notice.
    if (IsSuppressed())
        return;
    if (GetUpdateDepth() < 1)
        Deliver(notice);
    else
        MergePending(notice);
}

void XiResNodeImp::Deliver(const XiResNodeUpdate& notice) {
    // A client may let go of the node or the notice while it reacts; these two handles keep both
    // alive to the end.
    XiResNode self(this);
    XiResNodeUpdate held = notice;
    // Notices caused by the clients' reactions are held back until the end.
    BeginUpdate();
    XiHandleArray clients(10);
    // The clients are walked from a copy, so one that registers or leaves during the calls does
    // not shift the walk. The record is read without a null test, which relies on BeginUpdate
    // having made it.
    const Extra* extra = ExtraPointer();
    for (int32_t i = 0; i < extra->clients.GetCount(); ++i)
        clients.Append(extra->clients.At(i));
    for (int32_t i = 0; i < clients.GetCount(); ++i) {
        auto* client = clients.AtAs<XiResNodeClientImp>(i);
        if (held->Via.IsSet() || client->GetMode() == 1)
            client->NodeUpdated(self, held);
    }
    if (parent_) {
        // The same notice object travels up, so it is rewritten only after this node's clients
        // were told. A notice they saw as Change 1, Kind 1 reaches the parent as Change 3, Kind 1.
        held->Change = kXiChangeValue;
        held->Via = self;
        XiResNode parent(parent_);
        parent->Notify(held);
    }
    EndUpdate();
}

void XiResNodeImp::EndUpdate() {
    // The record, once made, stays until the node goes.
    Extra* extra = ExtraPointer();
    if (!extra)
        return;
    if (extra->suppressed) {
        // Cleared before the call, since Notify would otherwise drop this notice too. This path
        // leaves updateDepth as it is.
        extra->suppressed = 0;
        Notify(NewNotice(kXiChangeEverything, this, this));
        return;
    }
    // Delivery runs while the depth is still 1, so a notice caused by a client's reaction is
    // merged into the pending list and picked up by this same loop. Lowering the depth first would
    // let such notices overtake the held ones.
    if (extra->updateDepth == 1) {
        XiResNode self(this);
        XiHandleArray& pending = extra->pendingUpdates;
        while (pending.GetCount() > 0) {
            XiResNodeUpdate notice = XiResNodeUpdate::Cast(pending.At(0));
            pending.RemoveAt(0);
            Deliver(notice);
        }
    }
    if (extra->updateDepth > 0)
        --extra->updateDepth;
    RecountListener();
}

// Each round compares the notice with the held ones. It is dropped when one of them covers it,
// appended when nothing merges, or replaced by a value notice for a shared ancestor and tried
// again. A further round needs a target, and setting one removes a held notice, so the loop ends.
void XiResNodeImp::MergePending(XiResNodeUpdate notice) {
    XiHandleArray& heldNotices = MakeExtra().pendingUpdates;
    for (;;) {
        const uint32_t kind = notice->Kind;
        if (kind != kXiChangeChildAdded && kind != kXiChangeChildRemoved && kind != kXiChangeValue) {
            heldNotices.Append(notice);
            return;
        }
        XiResNodeImp* node = notice->Node.Get();
        XiResNodeImp* parent =
            kind == kXiChangeChildRemoved ? notice->Parent.Get() : (node ? node->parent_ : nullptr);
        XiResNodeImp* target = nullptr;
        XiResNode targetVia; // counted: the notice that named it may be dropped
        for (int32_t i = 0; i < heldNotices.GetCount();) {
            auto* pending = heldNotices.AtAs<XiResNodeUpdateImp>(i);
            XiResNodeImp* held = pending->Node.Get();
            XiResNodeImp* heldParent = held ? held->parent_ : nullptr;
            const bool heldAdded = pending->Kind == kXiChangeChildAdded;
            bool remove = false;
            if (kind == kXiChangeChildAdded) {
                if (parent && held == parent)
                    return; // the held notice already covers the new child
                // Two changes under one parent become one value notice for that parent. An
                // addition directly under a root is exempt and does not absorb the notices of its
                // siblings.
                if (parent && heldParent == parent && !parent->isRoot_) {
                    target = parent;
                    remove = true;
                } else if (heldAdded && held && IsAtOrAbove(held, parent)) {
                    return;
                }
            } else if (kind == kXiChangeChildRemoved) {
                if (held && held == node) {
                    heldNotices.RemoveAt(i);
                    if (heldAdded)
                        return; // added and removed within the batch: nothing happened
                    continue;
                }
                if (parent && held == parent)
                    return;
                if (parent && heldParent == parent) {
                    target = parent;
                    targetVia = XiResNode(held);
                    remove = true;
                } else if (held && node && held != node && IsAtOrAbove(node, held)) {
                    // Held notices from inside the removed subtree go without naming a target, so
                    // the removal notice itself is still kept.
                    remove = true;
                }
            } else {
                if (held && (held == node || (parent && held == parent)))
                    return;
                if (held && heldParent == node) {
                    target = node;
                    remove = true;
                } else if (parent && heldParent == parent) {
                    target = parent;
                    remove = true;
                } else if (heldAdded && held && IsAtOrAbove(held, parent)) {
                    return;
                }
            }
            if (remove) {
                // The following entry moves to index i, so i is not advanced.
                heldNotices.RemoveAt(i);
                continue;
            }
            ++i;
        }
        if (!target) {
            heldNotices.Append(notice);
            return;
        }
        XiResNodeUpdate merged =
            NewNotice(kXiChangeValue, target, targetVia.IsSet() ? targetVia.Get() : target);
        // Another round lets the change climb. With A and B under P, and P and S under Q, held
        // value notices for A and S and a new one for B become one for P, then one for Q.
        notice = merged;
    }
}

void XiResNodeImp::NotifyReleased() {
    XiResNode self(this);
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildAt(i)->NotifyReleased();
    const Extra* extra = ExtraPointer();
    if (!extra || extra->clients.GetCount() == 0)
        return;
    XiHandleArray clients(10);
    for (int32_t i = 0; i < extra->clients.GetCount(); ++i)
        clients.Append(extra->clients.At(i));
    for (int32_t i = 0; i < clients.GetCount(); ++i) {
        auto* client = clients.AtAs<XiResNodeClientImp>(i);
        bool registered = false;
        // A client that an earlier client's reaction unregistered is skipped; the copied handle
        // keeps its pointer valid for the comparison.
        for (int32_t j = 0; j < extra->clients.GetCount() && !registered; ++j)
            registered = extra->clients.At(j).Get() == client;
        // Sent straight to the client, past suppression, batching and the mode test in Deliver.
        if (registered)
            client->NodeUpdated(self, NewNotice(kXiChangeReleased, nullptr, nullptr));
    }
}
