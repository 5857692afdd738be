// Opens the window "XI-Tree-Probe" holding a tree of 50 collapsed top nodes
// of 5 children each, rows of an expand box and a text. Prints "box <x> <y>"
// (node 3's expand box on the screen), "ready", then every 300 ms "state
// <node 3 expanded> <node 4's row top> <row height> <current: top index>
// <current: child index, -1 for a top node> <current's row top> <scroll
// offset> <current row framed> <node 3's box minus only> <node 4's box plus>",
// row tops in content pixels, the last three 0/1 from the screen's pixels.
// Ends when its script is done, after 45 seconds at the latest.
#include <cstdio>
#include <string>

#include "platform/gdi/screen_grab.h"
#include "tests/xi/controls/probe_support.h"
#include "xi/controls/tree/hier_control.h"

namespace {

XiHandle<XiWindowImp> g_window;
XiHandle<XiHierControlImp> g_tree;
std::vector<XiHierNodeHandle> g_tops;

plat::POINT ScreenOf(int32_t x, int32_t y) {
    return ProbeScreenOf(*g_window, x, y);
}

// A content point of the tree in window coordinates.
XiPoint Shown(int32_t contentY, int32_t contentX) {
    const XiRect a = g_tree->GetVisibleArea();
    return XiPoint{a.top + contentY - g_tree->GetPaneScroll(),
                   a.left + contentX - g_tree->GetHorizontalScroll()};
}

bool Black(const XiPoint& p) {
    const plat::POINT s = ScreenOf(p.horizontal, p.vertical);
    return plat::ScreenPixelGet(s.x, s.y) == 0;
}

// The expand box's outline corner of the node's row.
XiPoint BoxCorner(const XiHierNodeHandle& node) {
    const XiRect b = node->ElementBox(0, node->GetRect());
    return Shown(b.top + 2, b.left + 2);
}

void Report(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    const XiHierNodeHandle& current = g_tree->GetCurrentNode();
    int32_t top = -1, child = -1, currentTop = -1;
    bool framed = false;
    if (current.IsSet()) {
        const XiHierNodeImp* parent = current->GetParentPointer();
        if (parent && !parent->IsRoot()) {
            child = parent->IndexOfChild(current.Get());
            top = g_tree->GetRoot()->IndexOfChild(parent);
        } else {
            top = g_tree->GetRoot()->IndexOfChild(current.Get());
        }
        currentTop = current->GetRect().top;
        framed = Black(Shown(current->GetRect().top, current->GetRect().left + 30)) &&
                 !Black(Shown(current->GetRect().top + 1, current->GetRect().left + 30));
    }
    const XiPoint open = BoxCorner(g_tops[3]), closed = BoxCorner(g_tops[4]);
    const bool minusOnly = Black(XiPoint{open.vertical + 4, open.horizontal + 3}) &&
                           !Black(XiPoint{open.vertical + 3, open.horizontal + 4});
    const bool plus = Black(XiPoint{closed.vertical + 4, closed.horizontal + 3}) &&
                      Black(XiPoint{closed.vertical + 3, closed.horizontal + 4});
    std::printf("state %d %d %d %d %d %d %d %d %d %d\n", g_tops[3]->IsExpanded() ? 1 : 0,
                g_tops[4]->GetRect().top, g_tops[0]->GetRect().bottom - g_tops[0]->GetRect().top, top, child,
                currentTop, g_tree->GetPaneScroll(), framed ? 1 : 0, minusOnly ? 1 : 0, plus ? 1 : 0);
    std::fflush(stdout);
}

} // namespace

int main() {
    XinAppBase app("XI-Tree-Probe");
    XiHandle<XiInterfaceImp> itf = ProbeInterface("XI-Tree-Main", "XI-Tree-Probe", XiRect{60, 60, 360, 460});
    if (itf.IsEmpty())
        return 1;
    g_tree = XiMake<XiHierControlImp>(50, XiRect{});
    g_tree->SetPixelRect(XiRect{10, 10, 270, 370});
    itf->AddChild(g_tree);
    const XiHierControlHandle tree(g_tree.Get());
    for (int32_t t = 0; t < 50; ++t) {
        auto node = XiMake<XiHierNodeImp>(tree, false);
        auto box = XiMake<XiNodeExpandBoxElementImp>(node);
        box->SetShown(true);
        node->AddElement(box);
        node->AddElement(XiMake<XiNodeTextElementImp>(node, XiString(("Node " + std::to_string(t)).c_str()),
                                                      g_tree->GetFont()));
        for (int32_t c = 0; c < 5; ++c) {
            auto leaf = XiMake<XiHierNodeImp>(tree, false);
            leaf->AddElement(XiMake<XiNodeTextElementImp>(
                leaf, XiString(("Child " + std::to_string(t) + "." + std::to_string(c)).c_str()),
                g_tree->GetFont()));
            (void)node->AddChild(leaf);
        }
        node->SetExpanded(false);
        (void)g_tree->GetRoot()->AddChild(node);
        g_tops.push_back(node);
    }
    g_window = XiMake<XiWindowImp>(itf);
    g_window->SetName(XiString("XI-Tree-Probe"));
    if (!g_window->CreateFrame())
        return 1;
    ProbeStopAnswering();
    g_tree->SetColor(1, XiColor(0xFFFFFFu));
    g_tree->RecalcLayout();
    XinWindowRectInvalidate(g_window->GetNativeWindow(), nullptr);
    plat::PumpUntilIdle();

    const XiPoint box = BoxCorner(g_tops[3]);
    const plat::POINT b = ScreenOf(box.horizontal + 4, box.vertical + 4);
    std::printf("box %d %d\nready\n", b.x, b.y);
    std::fflush(stdout);
    const bool ended = ProbeRun(app, Report, 45000);
    g_tops.clear();
    g_tree.Reset();
    ProbeShutDown();
    g_window.Reset();
    itf.Reset();
    ProbeLibraryEnd();
    return ended ? 0 : 1;
}
