#pragma once

#include "core/defs/scope.h"

// Hangs a scope under another parent for as long as the link lives, then
// gives it its former parent back: a statement that evaluates a row group's
// expressions in the caller's context links the group's scope for the
// evaluation only. The former parent is counted while the link lives, so it
// cannot go away before it is given back.
class XiResScopeLink {
public:
    XiResScopeLink(XiResScopeImp& scope, const XiResScope& parent)
        : scope_(scope), former_(scope.GetParentPointer()) {
        scope_.SetParent(parent);
    }
    ~XiResScopeLink() { scope_.SetParent(former_); }
    XiResScopeLink(const XiResScopeLink&) = delete;
    XiResScopeLink& operator=(const XiResScopeLink&) = delete;

private:
    XiResScopeImp& scope_; // the scope linked; outlives the link
    XiResScope former_;    // its parent before the link (empty for none)
};
