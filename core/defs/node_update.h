#pragma once

#include <cstdint>

#include "core/object.h"

class XiResNodeImp;

// Kinds of node change notices.
enum XiResNodeChange : uint32_t {
    kXiChangeChildAdded = 1,
    kXiChangeChildRemoved = 2,
    kXiChangeValue = 3, // also what a notice becomes once passed up to a parent
    kXiChangeReleased = 4,
    kXiChangeEverything = 6, // after a suppression ends
};

// One change notice. The node that makes it sets Change and Kind to the same
// kind and fills the handles; passing it up to a parent turns Change into 3
// and Via into the child it came through, while Kind keeps the kind of the
// change where it happened.
class XiResNodeUpdateImp : public XiImp {
    XI_TYPE_KIND(XiResNodeUpdateImp, XiImp)

public:
    // Change and Kind 0, empty handles.
    XiResNodeUpdateImp();
    ~XiResNodeUpdateImp() override;

    XiResNodeUpdateImp(const XiResNodeUpdateImp&) = delete;
    XiResNodeUpdateImp& operator=(const XiResNodeUpdateImp&) = delete;

    void SetNode(const XiHandle<XiResNodeImp>& node);

    uint32_t Change = 0;           // what the receiving node's clients are told
    uint32_t Kind = 0;             // the change where it happened
    uint8_t FlagA = 1;             // true when made; kept for the clients
    XiHandle<XiResNodeImp> Node;   // the node concerned
    uint8_t FlagB = 1;             // true when made; kept for the clients
    XiHandle<XiResNodeImp> Parent; // for a removal: the node it was removed from
    XiHandle<XiResNodeImp> Via;    // the changed node or the child the notice came through
};

using XiResNodeUpdate = XiHandle<XiResNodeUpdateImp>;

// An observer of definition nodes. A node holds counted handles to its
// clients and tells them of every change of itself and below; a client of
// mode 1 also receives notices that carry no Via. Concrete clients supply their own type identity.
class XiResNodeClientImp : public XiImp {
public:
    explicit XiResNodeClientImp(uint32_t mode) : mode_(mode) {}
    ~XiResNodeClientImp() override = default;

    XiResNodeClientImp(const XiResNodeClientImp&) = delete;
    XiResNodeClientImp& operator=(const XiResNodeClientImp&) = delete;

    // A notice for a node that the client observes.
    virtual void NodeUpdated(const XiHandle<XiResNodeImp>& node, const XiResNodeUpdate& notice) = 0;
    // The client forgets the object it serves.
    virtual void Detach() = 0;
    // An observed node is being destroyed.
    virtual void NodeDestroyed() = 0;
    // False here; asked by no operation of the definition layer.
    virtual bool NodeChanged();

    uint32_t GetMode() const noexcept { return mode_; }

private:
    uint32_t mode_; // 1: also told of notices without a Via
};

using XiResNodeClient = XiHandle<XiResNodeClientImp>;
