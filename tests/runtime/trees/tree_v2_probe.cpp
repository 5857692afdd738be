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

using ctlprobe::Int;
XiHandle<XiCvWindowImp> gWindow;
XiCvTreeV2Imp* gTree = nullptr; // of gWindow

void Expression(XiResNodeBuilder& b, XiResKeywordId id, const XiExpr& expression) {
    b.AddProperty(id, kXiKindExpression);
    (void)b.SetExpression(expression);
}

// An open action node with the text; children follow until EndComposite.
void Node(XiResNodeBuilder& b, const char* text) {
    b.AddProperty(3607, kXiKindComposite);
    ctlprobe::Text(b, 3000, text);
    Expression(b, 3609, XiExpr(XiValue(true)));
}

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    Int(b, 1513, 20);
    Int(b, 1514, 20);
    Int(b, 1515, 340);
    Int(b, 1516, 420);
    ctlprobe::Text(b, 1572, "RT-Tree");
    b.AddProperty(kXiTypeTreeV2, kXiKindComposite);
    Int(b, 1050, 5);
    Int(b, 1727, 4);
    Int(b, 1728, 4);
    Int(b, 1729, 300);
    Int(b, 1730, 380);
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
    XinRect client{};
    XinWindowClientRectGet(gWindow->GetNativeWindow(), &client);
    XinWindowRectTranslate(gWindow->GetNativeWindow(), XinWindowTaskGet(), &client);
    return XiPoint{y + client.top, x + client.left};
}

XiResActionImp* Groups(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    ctlprobe::SkipComposite(reader);
    return nullptr;
}

bool reported = false;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (reported || gWindow.IsEmpty() || gWindow->IsClosed() || !gTree || !gTree->GetFirstPane())
        return;
    XiPoint origin;
    if (!gTree->GetFirstPane()->RowOrigin(2, origin))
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
    if (!probe.Start("RT-Main", &Groups))
        return 1;
    RegisterRuntimeTreeV2();
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    gWindow = ctlprobe::ReadWindow(WindowDefinition(), errors, "Tree");
    gTree = ctlprobe::FindControl<XiCvTreeV2Imp>(*gWindow, 5);
    if (!gTree) {
        std::printf("no tree\n");
        return 1;
    }
    const int code = ctlprobe::ShowAndRun(app, *gWindow, errors, Watch, 20000, 0);
    gTree = nullptr;
    gWindow.Reset();
    probe.End();
    return code;
}
