#pragma once

#include <cstdint>
#include <vector>

#include "xi/classes/control.h"
#include "xi/classes/interface.h"

// Small kinds over the control and interface bases: a control with an id
// and a rectangle, and an interface that finds the controls put into it.
namespace xi_test {

class TestControl : public XiControlImp {
    XI_TYPE_OWN(TestControl)

public:
    explicit TestControl(int32_t id = 0, XiRect rect = {}) : id_(id), rect_(rect) {}
    void FindById(XiHandle<XiControlImp>& out, int32_t id) override {
        out.FromPointer(id == id_ ? this : nullptr);
    }
    void GetRect(XiRect& out) const override { out = rect_; }

private:
    int32_t id_;
    XiRect rect_;
};

class TestInterface : public XiInterfaceImp {
    XI_TYPE_KIND(TestInterface, XiInterfaceImp)

public:
    // The interface holds the control and becomes its parent.
    void Add(const XiHandle<XiControlImp>& control) {
        children_.push_back(control);
        control->SetParent(XiHandle<XiControlImp>(this));
    }
    void FindById(XiHandle<XiControlImp>& out, int32_t id) override {
        out.Reset();
        for (const XiHandle<XiControlImp>& child : children_) {
            child->FindById(out, id);
            if (out.IsSet())
                return;
        }
    }
    void GetRect(XiRect& out) const override { out = {}; }

private:
    std::vector<XiHandle<XiControlImp>> children_;
};

} // namespace xi_test
