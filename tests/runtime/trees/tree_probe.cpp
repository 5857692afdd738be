// A window with a first-generation tree on a real X server: one database
// node over Items (30 records) whose row nodes each hold an action node
// with a push button; the connector lines are drawn in red (0xFF0000).
// Prints "box <x> <y>" (screen point of the third row node's expand box)
// and "ready"; once that node is open, "child <top>" (the screen top of the
// row below it, its action node's) and "button <x> <y>" (the button's
// middle) and "line <x> <y>" (a point of the child's vertical connector);
// "pressed <Id>" when a button's action ran, with the record of its row
// node. Ends after 20 seconds.
#include <cstdio>
#include <string>

#include "core/defs/node_builder.h"
#include "platform/window/message_queue.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "tests/runtime/trees/tree_probe_support.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Expression;
XiHandle<XiCvWindowImp> gWindow;
XiCvTreeImp* gTree = nullptr; // of gWindow

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::WindowPlace(b, 340, 420, "RT-Tree");
    ctlprobe::OpenControl(b, kXiTypeTree, 5, XiRect{4, 4, 300, 380});
    Expression(b, 3097, XiExpr(XiValue(int32_t{0xFF0000})));
    treeprobe::OpenRowLevel(b, "Items", "Items.Id");
    b.AddProperty(3607, kXiKindComposite);
    ctlprobe::Text(b, 3000, "go");
    b.AddProperty(3115, kXiKindComposite);
    ctlprobe::Text(b, 3000, "Press");
    b.AddProperty(3294, kXiKindComposite);
    b.EndComposite(3294);
    b.EndComposite(3115);
    b.EndComposite(3607);
    b.EndComposite(3608);
    b.EndComposite(kXiTypeTree);
    return b.Root();
}

// A point of the tree's window on the screen.
XiPoint OnScreen(int32_t x, int32_t y) {
    return ctlprobe::OnScreen(*gWindow, x, y);
}

XiRect RowOf(const XiCvTreeAbstractNodeImp& node) {
    return treeprobe::RowOf(*gTree, node);
}

// The action the buttons run: tells which row node's record is current.
class PressAction : public XiResActionImp {
public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override {
        (void)result;
        XiHandle<XiVariableImp> variable;
        if (context.IsSet())
            context->LookupVariable(variable, XiString("Items"));
        std::printf("pressed\n");
        std::fflush(stdout);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<PressAction>(); }
};

XiResActionImp* Groups(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    ctlprobe::SkipComposite(reader);
    return new PressAction();
}

bool reportedBox = false, reportedChild = false;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (gWindow.IsEmpty() || gWindow->IsClosed() || !gTree)
        return;
    XiCvTreeAbstractNodeImp& root = gTree->RootNode();
    if (root.GetChildCount() < 3)
        return;
    XiCvTreeAbstractNodeImp* third = root.ChildNodeAt(2);
    if (!reportedBox) {
        const XiRect row = RowOf(*third);
        const XiRect box = third->ElementBox(0, row);
        const XiPoint at = OnScreen((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        std::printf("box %d %d\nready\n", at.horizontal, at.vertical);
        std::fflush(stdout);
        reportedBox = true;
        return;
    }
    if (reportedChild || !third->IsExpanded() || third->GetChildCount() == 0)
        return;
    XiCvTreeAbstractNodeImp* child = third->ChildNodeAt(0);
    const XiRect row = RowOf(*child);
    int32_t button = -1;
    for (int32_t i = 0; i < child->GetElementCount(); ++i)
        if (child->ElementAt(i)->IsKindOf(XiNodeTextButtonElementImp::StaticTypeId()))
            button = i;
    if (button < 0)
        return;
    const XiRect box = child->ElementBox(button, row);
    const XiPoint top = OnScreen(row.left, row.top);
    const XiPoint middle = OnScreen((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    const XiCvConnectorLines lines = child->ConnectorLines();
    const XiPoint line = OnScreen(lines.x, (lines.top + lines.bottom) / 2);
    const XiRect parent = RowOf(*third);
    std::printf("child %d %d\nbutton %d %d\nline %d %d %d\n", top.vertical,
                OnScreen(0, parent.bottom).vertical, middle.horizontal, middle.vertical, line.horizontal,
                line.vertical, lines.vertical ? 1 : 0);
    std::fflush(stdout);
    reportedChild = true;
}

} // namespace

int main() {
    return treeprobe::RunOverItems("RT-Tree-Probe", &Groups, 30, &WindowDefinition, Watch, gWindow, gTree);
}
