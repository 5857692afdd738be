#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "tests/xi/controls/tree/tree_fixture.h"
#include "xin/drawing.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {
namespace {

using Node = XiHierNodeHandle;

// The tree painted into its window's backing store, read back by pixel.
class TreePaintTest : public TreeTest {
protected:
    void Open() {
        w = itf->GetWindowHandle();
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        dc = XinWindowDrawContextGet(w, nullptr)->DC();
    }
    void TearDown() override {
        if (w)
            XinWindowDrawClose(w);
        TreeTest::TearDown();
    }
    XiColor At(int v, int h) const { return XinColorToNative(plat::GetPixel(dc, h, v)); }
    // A top row with an expand box and three children.
    Node Group() {
        Node n = XiMake<XiHierNodeImp>(tree, false);
        auto box = XiMake<XiNodeExpandBoxElementImp>(n);
        box->SetShown(true);
        n->AddElement(box);
        n->AddElement(XiMake<FixedElement>(16, 40));
        tree->GetRoot()->AddChild(n);
        for (int i = 0; i < 3; ++i)
            Row(n);
        return n;
    }
    XinWindow* w = nullptr;
    plat::HDC dc = nullptr;
};

TEST_F(TreePaintTest, TheCurrentRowIsFramedAndBoxesShowPlusOrMinus) {
    Create();
    tree->SetColor(1, XiColor(0xFFFFFFu));
    Node open = Group(), closed = Group();
    closed->SetExpanded(false);
    tree->RecalcLayout();
    tree->SetCurrentNode(open, true);
    Open();
    tree->OnPaint(XiRect{});

    const XiRect a = tree->GetVisibleArea();
    auto corner = [&](const Node& n) {
        return XiPoint{a.top + n->GetRect().top, a.left + n->GetRect().left};
    };
    const XiColor black(0u), white(0xFFFFFFu);
    // The current row's one-pixel black frame; other rows are plain.
    const XiPoint o = corner(open), c = corner(closed);
    EXPECT_EQ(At(o.vertical, o.horizontal + 30), black);
    EXPECT_EQ(At(o.vertical + 1, o.horizontal + 30), white);
    EXPECT_EQ(At(c.vertical, c.horizontal + 30), white);
    // The boxes: 12 pixels, 2 pixels into the row's element box; the outline
    // 2 pixels further in, the bars through its middle.
    auto box = [&](const Node& n) {
        const XiRect b = n->ElementBox(0, n->GetRect());
        return XiPoint{a.top + b.top + 2, a.left + b.left + 2};
    };
    const XiPoint po = box(open), pc = box(closed);
    EXPECT_EQ(At(po.vertical + 4, po.horizontal + 3), black); // minus bar of both
    EXPECT_EQ(At(pc.vertical + 4, pc.horizontal + 3), black);
    EXPECT_EQ(At(po.vertical + 3, po.horizontal + 4), white); // the plus only when collapsed
    EXPECT_EQ(At(pc.vertical + 3, pc.horizontal + 4), black);
}

} // namespace
} // namespace xi_test
