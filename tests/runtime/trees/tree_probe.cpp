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
#include "core/expr/expr_identifier.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "platform/window/message_queue.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;
XiHandle<XiCvWindowImp> gWindow;
XiCvTreeImp* gTree = nullptr; // of gWindow

void Expression(XiResNodeBuilder& b, XiResKeywordId id, const XiExpr& expression) {
    b.AddProperty(id, kXiKindExpression);
    (void)b.SetExpression(expression);
}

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
    Expression(b, 3097, XiExpr(XiValue(int32_t{0xFF0000})));
    b.AddProperty(3608, kXiKindComposite);
    b.AddProperty(3152, kXiKindComposite);
    b.AddProperty(2033, kXiKindName);
    (void)b.SetValue(XiValue("Items"));
    b.EndComposite(3152);
    Expression(b, 3000, XiExpr(new XiExprIdentifierImp(XiString("Items.Id"))));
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

// Items (Id) with the records 1 to 30, a memory table.
XiHandle<XiDbTableImp> Items() {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Items"), nullptr, false);
    (void)table->AddField(
        XiMake<XiDbFieldImp>(XiString("Id"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true);
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    (void)table->AddKey(key);
    for (int32_t id = 1; id <= 30; ++id) {
        XiDbRow row(new XiDbRowImp(*table));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        if (!table->InsertRecord(*row, false))
            std::printf("error record %d\n", id);
    }
    return table;
}

// A point of the tree's window on the screen.
XiPoint OnScreen(int32_t x, int32_t y) {
    XinRect client{};
    XinWindowClientRectGet(gWindow->GetNativeWindow(), &client);
    XinWindowRectTranslate(gWindow->GetNativeWindow(), XinWindowTaskGet(), &client);
    return XiPoint{y + client.top, x + client.left};
}

// The node's row in the window's coordinates.
XiRect RowOf(const XiCvTreeAbstractNodeImp& node) {
    const XiRect area = gTree->GetVisibleArea();
    const int32_t dv = area.top - gTree->GetPaneScroll(), dh = area.left - gTree->GetHorizontalScroll();
    const XiRect& r = node.GetRect();
    return XiRect{r.top + dv, r.left + dh, r.bottom + dv, r.right + dh};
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
    XinAppBase app("RT-Tree-Probe");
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
