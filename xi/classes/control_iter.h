#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "xi/classes/control.h"

// A short-lived event sink that a control makes on request (CreateHook with
// the hook's type id). The runtime's hook kinds derive from it, keep the
// control they serve and pass their calls down the control tree: each child
// is asked for a hook of the same type, children without one are skipped.
// The control keeps no pointer to a hook; the caller's handle owns it.
class XiHookImp : public XiImp {
    XI_TYPE_OWN(XiHookImp)
};

// A walk over a control's children: a snapshot of them, in child order, taken
// when the iterator is made. It holds no references, so the children must
// stay alive while it is used (their parent holds them); children added
// later are not seen. RemoveCurrent is the one safe way to remove children
// during a walk.
//
//     for (iter.First(); iter.HasCurrent(); iter.Next()) use(iter.Current());
class XiControlIterImp : public XiImp {
    XI_TYPE_OWN(XiControlIterImp)

public:
    explicit XiControlIterImp(const XiHandle<XiControlImp>& control);
    XiControlIterImp(const XiControlIterImp&) = delete;
    XiControlIterImp& operator=(const XiControlIterImp&) = delete;

    // Back to the first child; false when there is none.
    bool First() noexcept {
        index_ = 0;
        return !children_.empty();
    }
    bool HasCurrent() const noexcept { return index_ < static_cast<int32_t>(children_.size()); }
    // REQUIRES: HasCurrent().
    XiControlImp* Current() const noexcept {
        assert(HasCurrent());
        return children_[static_cast<size_t>(index_)];
    }
    // Steps on, never past the end; false once it is there.
    bool Next() noexcept {
        if (HasCurrent())
            ++index_;
        return HasCurrent();
    }
    // Takes the current child out of the snapshot and out of its parent
    // (its Remove); the index then names the next child. False, and nothing
    // removed, at the end.
    bool RemoveCurrent();

private:
    std::vector<XiControlImp*> children_; // not counted: the parent holds them
    int32_t index_ = 0;                   // the current child
};
