#pragma once

// An interface whose children are held in the test (it is never created):
// what the window tests put controls into without a native window.

#include <vector>

#include "runtime/windows/interface.h"

namespace windowtest_common {

class HeldChildrenInterface : public XiCvInterfaceImp {
public:
    using XiCvInterfaceImp::XiCvInterfaceImp;
    void Add(const XiHandle<XiControlImp>& child) {
        child->SetParent(XiHandle<XiControlImp>(this));
        children_.push_back(child);
    }
    int32_t GetChildCount() const override { return static_cast<int32_t>(children_.size()); }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override {
        if (index >= 0 && index < GetChildCount())
            out = children_[static_cast<size_t>(index)];
        else
            out.Reset();
    }

private:
    std::vector<XiHandle<XiControlImp>> children_; // in the order added
};

} // namespace windowtest_common
