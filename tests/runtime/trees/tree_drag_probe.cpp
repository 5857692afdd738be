// A window with a first-generation tree on a real X server: an open action
// node "Items" (with a click action) over a database node of Items (30
// records) whose row nodes take dropped Items rows and have their Id as
// shortcut. Prints "items <x> <y>" (screen point of the action node's text),
// "row <x> <y>" (of the second row node's text) and "ready"; "clicked" when
// the action node's click action ran; "focus <key>" each time the focus node
// is seen to change; "over" each time the rules are asked about a node under
// a drag; "dropped <target> <dragged>" when a drop ran, with the target
// node's key and the ids the package carried; "selected <keys>" each time
// the selection is seen to change. Ends after 20 seconds.
#include <cstdio>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "platform/window/message_queue.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/drop_info.h"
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
    b.AddProperty(3607, kXiKindComposite); // the action node over the rows
    Expression(b, 3000, XiExpr(XiValue("Items")));
    Expression(b, 3024, XiExpr(XiValue("Items")));
    b.AddProperty(3026, kXiKindComposite); // a click action: a click does not close the node
    b.EndComposite(3026);
    treeprobe::OpenRowLevel(b, "Items", "Items.Id");
    Expression(b, 3935, XiExpr(new XiExprIdentifierImp(XiString("Items.Id"))));
    b.AddProperty(3687, kXiKindComposite);
    b.AddProperty(3688, kXiKindBoolean);
    (void)b.SetValue(XiValue(true));
    b.AddProperty(3689, kXiKindComposite);
    b.AddProperty(3008, kXiKindName);
    (void)b.SetValue(XiValue("Items"));
    b.AddProperty(3694, kXiKindComposite);
    b.EndComposite(3694);
    b.AddProperty(3415, kXiKindComposite);
    b.EndComposite(3415);
    b.EndComposite(3689);
    b.EndComposite(3687);
    b.EndComposite(3608);
    b.EndComposite(3607);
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

// The keys of the node's path, the selected nodes' keys joined by ",".
std::string Key(XiCvTreeAbstractNodeImp& node) {
    XiString key;
    node.GetPath(key, false);
    return key.c_str();
}

std::string SelectedKeys() {
    std::string out;
    XiHandleArray nodes(10);
    gTree->RootNode().CollectSelected(nodes);
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        out += (i ? "," : "") + Key(*nodes.AtAs<XiCvTreeAbstractNodeImp>(i));
    return out.empty() ? "-" : out;
}

// The drop's action: tells the target and the ids of the rows dropped.
class DropAction : public XiResActionImp {
public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override {
        (void)context, (void)result;
        std::string ids;
        const std::vector<uint8_t>& package = XiCvGetDraggedData();
        XiHandle<XiResourceImp> data;
        XiCvReadPackageBlock(data, package.data(), static_cast<int64_t>(package.size()), XiString("Data"));
        const XiResNode root = data.IsSet() ? data->GetRoot() : XiResNode();
        const XiError errors(XiMake<XiErrorGroupImp>());
        for (int32_t i = 0; root.IsSet() && i < root->GetChildCount(); ++i) {
            XiResNode row;
            root->GetChild(row, i);
            if (row->GetProperty()->GetId() != kXiKwPackageRow)
                continue;
            XiResource values(new XiResourceImp(row, errors));
            if (!values->ExpectComposite() || !values->NextInOrder())
                continue;
            const XiExpr literal = values->GetValue(); // values travel as literals
            XiValue value;
            if (literal.IsSet())
                literal->Evaluate(value, XiExprContext());
            ids += (ids.empty() ? "" : ",") + std::string(value.IsSet() ? value.AsString().c_str() : "?");
        }
        const XiHandle<XiCvTreeAbstractNodeImp>& target = gTree->GetDropTarget();
        std::printf("dropped %s %s\n", target.IsSet() ? Key(*target).c_str() : "-",
                    ids.empty() ? "-" : ids.c_str());
        std::fflush(stdout);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<DropAction>(); }
};

// The rules' question while rows are dragged over a node: tells that a
// drag is over the tree.
class OverAction : public XiResActionImp {
public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override {
        (void)context, (void)result;
        std::printf("over\n");
        std::fflush(stdout);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<OverAction>(); }
};

// The action node's click action: tells that it ran.
class ClickAction : public XiResActionImp {
public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override {
        (void)context, (void)result;
        std::printf("clicked\n");
        std::fflush(stdout);
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<ClickAction>(); }
};

// The definition names the question's actions (3694) before the drop's.
XiResActionImp* Groups(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    const XiResKeywordId id = reader.GetKeywordId();
    ctlprobe::SkipComposite(reader);
    if (id == kXiKwDropCanDropActions)
        return new OverAction();
    if (id == kXiKwTreeNodeClick)
        return new ClickAction();
    return new DropAction();
}

// The screen point of the middle of the node's text.
XiPoint TextPoint(XiCvTreeAbstractNodeImp& node) {
    const XiRect row = RowOf(node);
    XiHandle<XiNodeElementImp> text = node.FindTextElement();
    int32_t index = 0;
    for (int32_t i = 0; i < node.GetElementCount(); ++i)
        if (node.ElementAt(i) == text.Get())
            index = i;
    const XiRect box = node.ElementBox(index, row);
    return OnScreen((box.left + box.right) / 2, (box.top + box.bottom) / 2);
}

bool reported = false;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (gWindow.IsEmpty() || gWindow->IsClosed() || !gTree || gTree->RootNode().GetChildCount() < 1)
        return;
    XiCvTreeAbstractNodeImp& items = *gTree->RootNode().ChildNodeAt(0);
    if (!items.IsExpanded()) {
        items.SetExpanded(true);
        gTree->Relayout();
    }
    // The rows are reported once they are laid out.
    if (items.GetChildCount() < 3 ||
        items.ChildNodeAt(1)->GetRect().bottom <= items.ChildNodeAt(1)->GetRect().top)
        return;
    if (!reported) {
        XiCvTreeAbstractNodeImp* second = items.ChildNodeAt(1);
        const XiPoint heading = TextPoint(items), at = TextPoint(*second);
        std::printf("items %d %d\nrow %d %d %d\nready\n", heading.horizontal, heading.vertical, at.horizontal,
                    at.vertical, second->GetRect().bottom - second->GetRect().top);
        std::fflush(stdout);
        reported = true;
        return;
    }
    // The focus node as it changes, so the script sees what a key chose.
    static std::string lastFocus;
    ctlprobe::PrintWhenChanged(lastFocus,
                               "focus " + (gTree->GetFocusNode() ? Key(*gTree->GetFocusNode()) : "-"));
    std::fflush(stdout);
    // The selection as it changes, so the script sees what a drag left.
    static std::string last;
    ctlprobe::PrintWhenChanged(last, "selected " + SelectedKeys());
    std::fflush(stdout);
}

} // namespace

int main() {
    return treeprobe::RunOverItems("RT-Tree-Drag-Probe", &Groups, 30, &WindowDefinition, Watch, gWindow,
                                   gTree);
}
