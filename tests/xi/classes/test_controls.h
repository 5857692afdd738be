#pragma once

#include <cstdint>
#include <vector>

#include "xi/classes/control.h"
#include "xi/classes/interface.h"
#include "xi/lib/def_builders.h"

// Small kinds over the control and interface bases, each over a definition
// of its own: a control with an id and a rectangle, and an interface that
// finds the controls put into it.
namespace xi_test {

// A definition of its own for a test kind: a self-drawn rectangle, which
// carries an id, an attribute word and a next-focus id. The control that
// takes it frees it (it has no parent).
inline XiObjDef* OwnDefinition(int32_t id) {
    auto* def = XiTreeNew<XiObjDef>(nullptr);
    def->type = XIT_SELF_DRAWN;
    def->cid = id;
    def->type_def = XiTreeNew<XiSelfDrawnDef>(def);
    return def;
}

class TestControl : public XiControlImp {
    XI_TYPE_OWN(TestControl)

public:
    explicit TestControl(int32_t id = 0, XiRect rect = {}) : XiControlImp(OwnDefinition(id)), rect_(rect) {}
    void GetRect(XiRect& out) const override { out = rect_; }

private:
    XiRect rect_;
};

// Children held the way a parent holds them, one reference each, for the
// kinds below and those of single tests.
class TestChildren {
public:
    void Add(XiControlImp* parent, const XiHandle<XiControlImp>& child) {
        children_.push_back(child);
        child->SetParent(XiHandle<XiControlImp>(parent));
    }
    // Gives up the reference to child (which may destroy it).
    void Drop(const XiControlImp* child) {
        for (auto it = children_.begin(); it != children_.end(); ++it) {
            if (it->Get() == child) {
                children_.erase(it);
                return;
            }
        }
    }
    int32_t Count() const { return static_cast<int32_t>(children_.size()); }
    void Get(XiHandle<XiControlImp>& out, int32_t index) const {
        if (index >= 0 && index < Count())
            out = children_[static_cast<size_t>(index)];
        else
            out.Reset();
    }

private:
    std::vector<XiHandle<XiControlImp>> children_;
};

class TestInterface : public XiInterfaceImp {
    XI_TYPE_KIND(TestInterface, XiInterfaceImp)

public:
    // Over an interface definition of its own, which it frees.
    TestInterface() : XiInterfaceImp(xi_create_itf_def(0, nullptr, nullptr, nullptr, 0)) {}
    // The interface holds the control and becomes its parent.
    void Add(const XiHandle<XiControlImp>& control) { children_.Add(this, control); }
    void GetRect(XiRect& out) const override { out = {}; }
    int32_t GetChildCount() const override { return children_.Count(); }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override { children_.Get(out, index); }

private:
    TestChildren children_;
};

} // namespace xi_test
