// A window with a first-generation tree on a real X server: one database
// node over Items (5 records) whose row nodes run a select action. Prints
// "row <x> <y>" (the screen middle of the second row node's text) and
// "ready"; each time the select action runs, "selected <Id>" with the Id
// of the window's current Items record at that moment. Ends after 20
// seconds.
#include <cstdio>

#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "platform/window/message_queue.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "xi/controls/tree/node_elements.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;
XiHandle<XiCvWindowImp> gWindow;
XiCvTreeImp* gTree = nullptr; // of gWindow

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    Int(b, 1513, 20);
    Int(b, 1514, 20);
    Int(b, 1515, 340);
    Int(b, 1516, 420);
    ctlprobe::Text(b, 1572, "RT-Tree");
    b.AddProperty(kXiTypeTree, kXiKindComposite);
    Int(b, 1050, 5);
    Int(b, 1727, 4);
    Int(b, 1728, 4);
    Int(b, 1729, 300);
    Int(b, 1730, 380);
    b.AddProperty(3608, kXiKindComposite);
    b.AddProperty(3152, kXiKindComposite);
    b.AddProperty(2033, kXiKindName);
    (void)b.SetValue(XiValue("Items"));
    b.EndComposite(3152);
    b.AddProperty(3000, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString("Items.Id"))));
    b.AddProperty(kXiKwTreeNodeSelect, kXiKindComposite);
    b.EndComposite(kXiKwTreeNodeSelect);
    b.EndComposite(3608);
    b.EndComposite(kXiTypeTree);
    return b.Root();
}

// Items (Id) with the records 1 to 5, a memory table.
XiHandle<XiDbTableImp> Items() {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Items"), nullptr, false);
    (void)table->AddField(
        XiMake<XiDbFieldImp>(XiString("Id"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddKey(key);
    for (int32_t id = 1; id <= 5; ++id) {
        XiDbRow row(new XiDbRowImp(*table));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        if (!table->InsertRecord(*row, false))
            std::printf("error record %d\n", id);
    }
    return table;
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
    XinRect client{};
    XinWindowClientRectGet(gWindow->GetNativeWindow(), &client);
    XinWindowRectTranslate(gWindow->GetNativeWindow(), XinWindowTaskGet(), &client);
    const int32_t x = (box.left + box.right) / 2 + area.left - gTree->GetHorizontalScroll() + client.left;
    const int32_t y = (box.top + box.bottom) / 2 + area.top - gTree->GetPaneScroll() + client.top;
    std::printf("row %d %d\nready\n", x, y);
    std::fflush(stdout);
    reported = true;
}

} // namespace

int main() {
    XinAppBase app("RT-Tree-Select-Probe");
    ctlprobe::RuntimeProbe probe;
    if (!probe.Start("RT-Main", &Groups))
        return 1;
    RegisterRuntimeTree();
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    XiDbDatabase work;
    probe.Application()->GetRootContext()->GetWorkDatabase(work);
    XiHandle<XiDbTableImp> items = Items();
    if (work.IsEmpty() || !work->AddTable(items)) {
        std::printf("no work database\n");
        return 1;
    }
    gWindow = ctlprobe::ReadWindow(WindowDefinition(), errors, "Tree");
    gTree = ctlprobe::FindControl<XiCvTreeImp>(*gWindow, 5);
    if (!gTree) {
        std::printf("no tree\n");
        return 1;
    }
    const int code = ctlprobe::ShowAndRun(app, *gWindow, errors, Watch, 20000, 0);
    gTree = nullptr;
    gWindow.Reset();
    items.Reset();
    work.Reset();
    probe.End();
    return code;
}
