#pragma once

// A tree control in an offscreen interface, elements of fixed sizes, and a
// way to build trees from a compact description.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/controls/tree/hier_control.h"
#include "xi/lib/preferences.h"

namespace xi_test {

// An element of a fixed size that counts what reaches it.
class FixedElement : public XiNodeElementImp {
public:
    FixedElement(int32_t height, int32_t width) { SetSize(height, width); }
    void CalcSize(const XiWindowHandle&, const XiRect&) override { ++measured; }
    void Paint(const XiWindowHandle&, const XiPoint& at, const XiRect&, bool) override {
        paintedAt.push_back(at);
    }
    void OnMouseUp(const XiHierControlHandle&, const XiHierNodeHandle&, bool inside, XiMouseEvent&) override {
        ups.push_back(inside);
    }
    void OnMouseDown(const XiHierControlHandle&, const XiHierNodeHandle&, XiMouseEvent&) override { ++downs; }

    int measured = 0;
    int downs = 0;
    std::vector<bool> ups;
    std::vector<XiPoint> paintedAt;
};

// A button that counts its activations instead of running an action.
class CountingButton : public XiNodeButtonElementImp {
public:
    CountingButton() : XiNodeButtonElementImp(16, 16, XiHandle<XiBitmapImp>()) {}
    void Activate(const XiHierControlHandle&, const XiHierNodeHandle&) override { ++activated; }
    int activated = 0;
};

inline XiMouseEvent Mouse(int32_t v, int32_t h, int16_t button = 0, bool shift = false,
                          bool control = false) {
    return XiMouseEvent(XiPoint{v, h}, shift, control, button, 0);
}

class TreeTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        tree = XiMake<XiHierControlImp>(7, XiRect{0, 0, 400, 400});
    }
    void TearDown() override {
        if (itf.IsSet())
            itf->SetWindow(nullptr);
        tree.Reset();
        ControlsTest::TearDown();
    }
    // Creates the tree in the interface, which then knows its window.
    void Create() {
        CreateWith({tree});
        itf->SetWindow(window.Get());
    }

    // A node with one element of the given size under the parent.
    XiHierNodeHandle Row(const XiHierNodeHandle& parent, int32_t height = 16, int32_t width = 40) {
        auto node = XiMake<XiHierNodeImp>(tree, false);
        node->AddElement(XiMake<FixedElement>(height, width));
        parent->AddChild(node);
        return node;
    }
    // count top rows, each with children rows below it.
    std::vector<XiHierNodeHandle> Rows(int count, int children = 0) {
        std::vector<XiHierNodeHandle> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(Row(tree->GetRoot()));
            for (int j = 0; j < children; ++j)
                Row(out.back());
        }
        return out;
    }

    XiHandle<XiHierControlImp> tree;
};

} // namespace xi_test
