// A window with a self-drawn tree on a real X server: action nodes three
// levels deep, every level open, the level lines drawn in red (0xFF0000).
// Prints "row <x> <y>" (the screen point of the origin of the depth-3 row
// c1, whose ancestors a and b both have following siblings) and "ready".
// Ends after 20 seconds.
#include <cstdio>
#include <string>

#include "core/defs/node_builder.h"
#include "platform/window/message_queue.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Expression;
XiHandle<XiCvWindowImp> gWindow;
XiCvTreeV2Imp* gTree = nullptr; // of gWindow

// An open action node with the text; children follow until EndComposite.
void Node(XiResNodeBuilder& b, const char* text) {
    b.AddProperty(3607, kXiKindComposite);
    ctlprobe::Text(b, 3000, text);
    Expression(b, 3609, XiExpr(XiValue(true)));
}

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::WindowPlace(b, 340, 420, "RT-Tree");
    ctlprobe::OpenControl(b, kXiTypeTreeV2, 5, XiRect{4, 4, 300, 380});
    Expression(b, 3097, XiExpr(XiValue(int32_t{0xFF0000})));
    Node(b, "a");
    Node(b, "b");
    Node(b, "c1");
    b.EndComposite(3607);
    Node(b, "c2");
    b.EndComposite(3607);
    b.EndComposite(3607);
    Node(b, "b2");
    b.EndComposite(3607);
    b.EndComposite(3607);
    Node(b, "a2");
    b.EndComposite(3607);
    b.EndComposite(kXiTypeTreeV2);
    return b.Root();
}

// A point of the tree's window on the screen.
XiPoint OnScreen(int32_t x, int32_t y) {
    return ctlprobe::OnScreen(*gWindow, x, y);
}

bool reported = false;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (reported || gWindow.IsEmpty() || gWindow->IsClosed() || !gTree || !gTree->Panes().GetFirstPane())
        return;
    XiPoint origin;
    if (!gTree->Panes().GetFirstPane()->RowOrigin(2, origin))
        return;
    const XiPoint at = OnScreen(origin.horizontal, origin.vertical);
    std::printf("row %d %d\nready\n", at.horizontal, at.vertical);
    std::fflush(stdout);
    reported = true;
}

} // namespace

int main() {
    XinAppBase app("RT-Tree-V2-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &ctlprobe::NoGroups))
        return 1;
    RegisterRuntimeTreeV2();
    const int code = ctlprobe::RunControlWindow(app, probe,
                                                {.definition = WindowDefinition(),
                                                 .windowName = "Tree",
                                                 .controlId = 5,
                                                 .missing = "no tree",
                                                 .watch = Watch},
                                                gWindow, gTree);
    probe.End();
    return code;
}
