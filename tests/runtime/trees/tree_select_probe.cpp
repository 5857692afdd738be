// A window with a first-generation tree on a real X server: one database
// node over Items (5 records) whose row nodes run a select action. Prints
// "row <x> <y>" (the screen middle of the second row node's text) and
// "ready"; each time the select action runs, "selected <Id>" with the Id
// of the window's current Items record at that moment. Ends after 20
// seconds.
#include <cstdio>

#include "core/defs/node_builder.h"
#include "platform/window/message_queue.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "tests/runtime/trees/tree_probe_support.h"
#include "xi/controls/tree/node_elements.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

XiHandle<XiCvWindowImp> gWindow;
XiCvTreeImp* gTree = nullptr; // of gWindow

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::WindowPlace(b, 340, 420, "RT-Tree");
    ctlprobe::OpenControl(b, kXiTypeTree, 5, XiRect{4, 4, 300, 380});
    treeprobe::OpenRowLevel(b, "Items", "Items.Id");
    b.AddProperty(kXiKwTreeNodeSelect, kXiKindComposite);
    b.EndComposite(kXiKwTreeNodeSelect);
    b.EndComposite(3608);
    b.EndComposite(kXiTypeTree);
    return b.Root();
}

// The select action: tells which record the window holds as current.
class SelectAction : public XiResActionImp {
public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override {
        (void)context, (void)result;
        XiDbRowGroup current;
        if (gWindow.IsSet())
            gWindow->GetContext()->FindRowGroup(current, XiString("Items"));
        const bool known = current.IsSet() && current->GetFirstRow().IsSet();
        std::printf("selected %d\n",
                    known ? XiValue(current->GetFirstRow()->ColumnAt(0)->GetValue()).AsLongInt() : -1);
        std::fflush(stdout);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<SelectAction>(); }
};

XiResActionImp* Groups(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    ctlprobe::SkipComposite(reader);
    return new SelectAction();
}

bool reported = false;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (reported || gWindow.IsEmpty() || gWindow->IsClosed() || !gTree)
        return;
    XiCvTreeAbstractNodeImp& root = gTree->RootNode();
    if (root.GetChildCount() < 2)
        return;
    XiCvTreeAbstractNodeImp* second = root.ChildNodeAt(1);
    int32_t text = -1;
    for (int32_t i = 0; i < second->GetElementCount(); ++i)
        if (second->ElementAt(i)->IsKindOf(XiNodeTextElementImp::StaticTypeId()))
            text = i;
    if (text < 0)
        return;
    const XiRect area = gTree->GetVisibleArea();
    const XiRect box = second->ElementBox(text, second->GetRect());
    const XiPoint at =
        ctlprobe::OnScreen(*gWindow, (box.left + box.right) / 2 + area.left - gTree->GetHorizontalScroll(),
                           (box.top + box.bottom) / 2 + area.top - gTree->GetPaneScroll());
    std::printf("row %d %d\nready\n", at.horizontal, at.vertical);
    std::fflush(stdout);
    reported = true;
}

} // namespace

int main() {
    return treeprobe::RunOverItems("RT-Tree-Select-Probe", &Groups, 5, &WindowDefinition, Watch, gWindow,
                                   gTree);
}
