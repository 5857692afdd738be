/*
 * Keeps the view a wizard report is built on and a tree of its access rows in step. A new base
 * table replaces the view and the top node; after that, tables are joined or removed in the view's
 * row group together with their nodes, so a node stands for one access row. An edit ends in
 * Changed, which lays the tree out again and has the wizard window refill its field list. AddTable
 * joins to the node that AddTablesFor stored in current_, so a press on "Add Tables" has to come
 * first.
 */
#include "report/wizard/view_tree.h"

#include <strings.h>

#include <cassert>
#include <cstdio>
#include <cstring>

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/core/foreign_key.h"
#include "db/core/row_group.h"
#include "db/views/foreign_key_row.h"
#include "report/editor/display_names.h"
#include "report/wizard/report_wizard.h"
#include "report/wizard/wizard_window.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/error_receivers.h"
#include "runtime/controls/bound_control.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "script/reader/text_source_value.h"
#include "xi/classes/res_registry.h"

namespace {

constexpr int32_t kCodeDialog = 106;
// The prompt's buffer for an alias.
constexpr int32_t kAliasBufferSize = 500;

// Reports to a dialog receiver made for this one message, not to the application's current
// handler, so the message does not wait for collected errors to be flushed.
void ShowError(XiStringId id, const XiString& argument = XiString()) {
    XiString message;
    LookupString(message, id, argument);
    XiMake<XiCvErrorDialogImp>()->Report(kCodeDialog, message);
}

// Case is ignored: with a row named Orders in the group, the alias ORDERS counts as taken.
bool HasRowNamed(const XiDbRowGroupImp& group, const XiString& name) {
    for (int32_t i = 0; i < group.GetAccessRowCount(); ++i)
        if (strcasecmp(group.AccessRowAt(i)->GetName().c_str(), name.c_str()) == 0)
            return true;
    return false;
}

} // namespace

// ---- Nodes and their buttons ----

void XiRwViewTreeNodeImp::BuildElements() {
    // A node whose only element is its expand box is not built yet.
    if (GetElementCount() > 1 || row_.IsEmpty())
        return;
    // Handles to this node are made and dropped below. The extra count keeps such a temporary
    // handle from being the last one.
    XiHandle<XiHierNodeImp> keep(this);
    XiCvTreeImp* tree = OwningTree();
    const XiFontHandle font = tree ? tree->GetFont() : XiFontHandle();
    // Bitmap and text are added to every node that gets here, so a built node has at least two
    // elements. A second call then returns at the guard above, without visiting the children.
    AddElement(XiMake<XiNodeBitmapElementImp>(XiHandle<XiBitmapImp>()));
    const XiDbTableImp* table = row_->GetTable();
    auto text = XiMake<XiNodeTextElementImp>(XiHierNodeHandle(this),
                                             table ? TableDisplayName(*table) : row_->GetName(), font);
    if (tree)
        text->CalcSize(tree->GetTreeWindow(), XiRect{});
    AddElement(text);
    if (table && table->ForeignKeys().GetCount() > 0) {
        auto add = XiMake<XiRwViewNodeTextAddButtonElementImp>(XiString("Add Tables"), font);
        if (tree)
            add->CalcSize(tree->GetTreeWindow(), XiRect{});
        AddElement(add);
    }
    const XiHierNodeImp* parent = GetParentPointer();
    // The top node hangs under the tree's root node, which has no parent itself. Asking for a
    // grandparent therefore gives the button only to nodes below the top one.
    if (parent && parent->GetParentPointer()) {
        auto remove = XiMake<XiRwViewNodeTextRemoveButtonElementImp>(XiString("Remove"), font);
        if (tree)
            remove->CalcSize(tree->GetTreeWindow(), XiRect{});
        AddElement(remove);
    }
    for (int32_t i = 0; i < GetChildCount(); ++i)
        ChildNodeAt(i)->BuildElements();
}

void XiRwViewNodeTextAddButtonElementImp::Activate(const XiHierControlHandle& control,
                                                   const XiHierNodeHandle& node) {
    // Control and node come in as general handles. Both kinds are checked before the static casts;
    // a press with anything else has no effect.
    if (control.IsEmpty() || node.IsEmpty() || !control->IsKindOf(XiRwViewTreeImp::StaticTypeId()) ||
        !node->IsKindOf(XiRwViewTreeNodeImp::StaticTypeId()))
        return;
    const XiHandle<XiRwViewTreeImp> tree(static_cast<XiRwViewTreeImp*>(control.Get()));
    tree->AddTablesFor(static_cast<XiRwViewTreeNodeImp&>(*node));
}

void XiRwViewNodeTextRemoveButtonElementImp::Activate(const XiHierControlHandle& control,
                                                      const XiHierNodeHandle& node) {
    if (control.IsEmpty() || node.IsEmpty() || !control->IsKindOf(XiRwViewTreeImp::StaticTypeId()) ||
        !node->IsKindOf(XiRwViewTreeNodeImp::StaticTypeId()))
        return;
    // The handle keeps the tree alive through the removal, which also relayouts it and calls into
    // the window.
    const XiHandle<XiRwViewTreeImp> tree(static_cast<XiRwViewTreeImp*>(control.Get()));
    tree->RemoveNode(static_cast<XiRwViewTreeNodeImp&>(*node));
}

// ---- The tree ----

XiRwViewTreeImp::XiRwViewTreeImp(XiResourceImp& reader, XiCvInterfaceImp* interface) : interface_(interface) {
    // Holds the object while it is being built: a temporary handle made from this during reading
    // or registration could otherwise drop the count to zero and destroy it half built.
    IncRef();
    // Presses on a node's texts and buttons reach the tree.
    Settings().SetClickExpands(true);
    // A property that neither this class nor the base tree takes is reported, and reading goes on
    // with the next one.
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadProperty(reader, interface))
                reader.ReportUnknownProperty();
    }
    window_ = GetWizardWindow();
    if (window_)
        window_->SetViewTree(this);
    DecRef();
}

// The tree goes while its interface is being destroyed, after the window's
// own part: it must not walk up to them, only to a window still registered.
XiRwViewTreeImp::~XiRwViewTreeImp() {
    // The registration is cleared only if it is still this tree's, so another tree that has
    // registered with the window since keeps its place.
    if (window_ && window_->GetViewTree() == this)
        window_->SetViewTree(nullptr);
}

XiHandle<XiImp>& XiRwViewTreeImp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                         const XiHandleBase& argument,
                                         const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiRwViewTreeImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

// Only the add-tables actions belong to this class; other properties go to the base tree. The
// actions are made here but not bound: AddTablesFor does that on first use.
bool XiRwViewTreeImp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    if (reader.GetKeywordId() != kXiKwViewTreeAddTables)
        return XiCvTreeImp::ReadProperty(reader, interface);
    const XiHandle<XiResVariableContextImp> context(
        interface && interface->GetContext().IsSet() ? interface->GetContext().Get() : nullptr);
    MakeGroupAction(addTables_, reader, context);
    return true;
}

XiRwWizardWindowImp* XiRwViewTreeImp::GetWizardWindow() const {
    XiCvWindowImp* window = interface_ ? XiCvWindowOf(interface_) : nullptr;
    return window && window->IsKindOf(XiRwWizardWindowImp::StaticTypeId())
               ? static_cast<XiRwWizardWindowImp*>(window)
               : nullptr;
}

XiHandle<XiRwReportWizardImp> XiRwViewTreeImp::Wizard() const {
    XiRwWizardWindowImp* window = GetWizardWindow();
    return window ? window->GetWizard() : XiHandle<XiRwReportWizardImp>();
}

// An empty handle stands for a missing application as well as for an unknown name; the callers
// report both as an unknown table.
XiHandle<XiDbTableImp> XiRwViewTreeImp::FindTable(const XiString& name) const {
    XiHandle<XiDbTableImp> table;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return table;
    // The application's own context when the wizard's reports are its own;
    // a run without one looks in the application's context, as reports do.
    XiCvContext start;
    if (const auto wizard = Wizard(); wizard.IsSet() && wizard->IsOwnContext())
        application->GetOwnContext(start);
    if (start.IsEmpty())
        start = application->GetRootContext();
    FindTableOf(table, start.Get(), name, GlobalLookupScopeRef().Get());
    return table;
}

// Call this after the view has changed, not before: the window refills its field list from here.
void XiRwViewTreeImp::Changed() {
    SetLayoutDirty(true);
    Relayout();
    if (XiRwWizardWindowImp* window = GetWizardWindow())
        window->FillFields();
}

bool XiRwViewTreeImp::SetBaseTable(const XiString& name) {
    const XiHandle<XiControlImp> keep(this);
    // The old nodes go before the name is looked up, and current_ with them; it would otherwise
    // keep a removed node as the place for the next join.
    current_.Reset();
    RootNode().RemoveAllChildren();
    const XiHandle<XiDbTableImp> table = FindTable(name);
    const auto wizard = Wizard();
    if (table.IsEmpty()) {
        ShowError(kXiMsgUnknownTable, name);
        view_.Reset();
        if (wizard.IsSet())
            wizard->SetView(view_);
        SetLayoutDirty(true);
        Relayout();
        return false;
    }
    view_ = XiDbView(new XiDbViewImp(*table));
    view_->Bind(XiResScope());
    // The wizard gets the new view before Finish has the window refill its fields, so the two do
    // not disagree during the refill.
    if (wizard.IsSet())
        wizard->SetView(view_);
    const XiDbRowGroup group = view_->GetRowGroup();
    Finish(RootNode(), XiMake<XiRwViewTreeNodeImp>(this, XiDbAccessRow(group->AccessRowAt(0))));
    return true;
}

// The reduction serves only as a test: its result is discarded and the changed flag decides. With
// Orders as base table and Customers joined to it, "Orders.Id > 5 AND Customers.Id = 7" loses its
// right side, changed becomes true, and the text is refused as a whole. The filter set before then
// stays.
bool XiRwViewTreeImp::SetBaseFilter(const XiString& text) {
    if (view_.IsEmpty()) {
        ShowError(kRwMsgNoBaseTable);
        return false;
    }
    XiExpr filter;
    if (!text.IsEmpty()) {
        XiCvApplication* application = XiCvApplication::Get();
        {
            // Parse errors are collected and flushed within this block, so the guard has ended
            // before ShowError may run below.
            const XiCvErrorCollectGuard collect;
            const XiDbRowGroup group = view_->GetRowGroup();
            XiResTextSource source(application ? application->ErrorHandlers().GetCurrentHandler() : XiError(),
                                   text, XiResScope(group->GetContext().Get()));
            source.ParseExpression(filter, 0, XiString(), false);
            if (application)
                (void)application->FlushCollectedErrors();
        }
        // The text was not empty, so an empty filter means that parsing gave no expression.
        if (filter.IsEmpty())
            return false;
        bool changed = false;
        // The reduction works on a clone, which leaves the parsed filter to be set exactly as
        // typed.
        XiExpr copy;
        filter->Clone(copy);
        const auto wizard = Wizard();
        if (wizard.IsSet())
            (void)wizard->ReduceFilter(copy, changed);
        if (changed) {
            ShowError(kRwMsgFilterReduced);
            return false;
        }
    }
    view_->SetFilter(filter);
    return true;
}

void XiRwViewTreeImp::AddTable(const XiString& tableName, const XiString& foreignKey) {
    if (current_.IsEmpty() || view_.IsEmpty())
        return;
    const XiHandle<XiDbTableImp> table = FindTable(tableName);
    if (table.IsEmpty()) {
        ShowError(kXiMsgUnknownTable, tableName);
        return;
    }
    const XiDbRowGroup group = view_->GetRowGroup();
    XiString alias = table->GetName();
    XiCvApplication* application = XiCvApplication::Get();
    // Asks again until the alias is free; cancelling the prompt ends the call with nothing joined.
    // If Orders is taken, typing "orders" brings the prompt back, while "Orders2" ends the loop.
    while (HasRowNamed(*group, alias)) {
        if (!application)
            return;
        XiString message;
        LookupString(message, kRwMsgAliasTaken, alias);
        char buffer[kAliasBufferSize];
        // The prompt edits this buffer in place. A name longer than 499 characters is cut to leave
        // room for the terminator.
        std::snprintf(buffer, sizeof buffer, "%s", alias.c_str());
        if (!application->PromptString(message.c_str(), buffer, kAliasBufferSize))
            return;
        alias = XiString(buffer);
    }
    // The current node may have been removed since: its row is no longer
    // the view's, and a row joined to it would join nothing the report has.
    XiDbAccessRowImp* parentRow = current_->GetRow().Get();
    if (!parentRow || !parentRow->GetTable() || group->IndexOf(parentRow) < 0)
        return;
    XiDbForeignKey key;
    // The loop stops at the first match, since key is then set. Unlike the alias test, this
    // comparison respects case.
    for (auto it = parentRow->GetTable()->GetForeignKeyIterator(); it.IsValid() && key.IsEmpty(); it.Next())
        if (std::strcmp(it.CurrentAs<XiDbForeignKeyImp>()->GetName().c_str(), foreignKey.c_str()) == 0)
            key = XiDbForeignKey(it.CurrentAs<XiDbForeignKeyImp>());
    if (key.IsEmpty())
        return;
    const XiDbAccessRow row(new XiDbForeignKeyAccessRowImp(alias, *parentRow, key));
    if (!group->AddAccessRow(row, XiError())) {
        // The refused row is also taken off the parent row's dependents; otherwise the parent
        // would go on listing a row the group does not have.
        parentRow->RemoveDependent(row.Get());
        return;
    }
    // A count of its own keeps the parent node alive through Finish, even if current_ is given
    // another node meanwhile.
    const XiHandle<XiRwViewTreeNodeImp> current = current_;
    assert(group->IndexOf(row.Get()) >= 0);
    Finish(*current, XiMake<XiRwViewTreeNodeImp>(this, row));
}

void XiRwViewTreeImp::AddTablesFor(XiRwViewTreeNodeImp& node) {
    const XiHandle<XiControlImp> keep(this);
    XiRwWizardWindowImp* window = GetWizardWindow();
    if (!window || node.GetRow().IsEmpty())
        return;
    // The actions run below come from the project and may close the window, so window and tree are
    // both held until they are done.
    const XiHandle<XiWindowImp> holdWindow(window);
    if (!window->FillRelatedTables(*node.GetRow())) {
        ShowError(kRwMsgNoMoreTables);
        return;
    }
    // Set only once there are tables to offer: a press that finds none leaves the former current
    // node in place.
    current_ = XiHandle<XiRwViewTreeNodeImp>(&node);
    if (addTables_.IsEmpty())
        return;
    const XiHandle<XiResVariableContextImp> context(window->GetCvInterface().GetContext().Get());
    // Bound on the first press that gets here, and once only; later presses run the same bound
    // actions.
    if (!addTablesBound_) {
        addTables_->Bind(context);
        addTablesBound_ = true;
    }
    const XiResAction actions = addTables_;
    (void)actions->Execute(context, XiValue());
}

void XiRwViewTreeImp::RemoveNode(XiRwViewTreeNodeImp& node) {
    const XiHandle<XiControlImp> keep(this);
    // RemoveChild may drop the tree's last handle to the node, yet its row is still needed for the
    // row group afterwards.
    const XiHandle<XiRwViewTreeNodeImp> hold(&node);
    XiHierNodeImp* parent = node.GetParentPointer();
    // The top node has no "Remove": its row is the view's own.
    if (!parent || !parent->GetParentPointer() || view_.IsEmpty())
        return;
    (void)parent->RemoveChild(XiHierNodeHandle(&node));
    // current_ may still name the removed node. AddTable notices this because the node's row no
    // longer has an index in the group.
    view_->GetRowGroup()->RemoveAccessRow(node.GetRow().Get());
    Changed();
}

void XiRwViewTreeImp::Finish(XiCvTreeAbstractNodeImp& parent, const XiHandle<XiRwViewTreeNodeImp>& node) {
    // Nodes stand for access rows of the view: none without one.
    assert(node.IsSet() && view_.IsSet());
    (void)parent.AddChild(XiHierNodeHandle(node.Get()));
    // The node must already hang under its parent here: BuildElements looks at the ancestors to
    // decide on "Remove".
    node->BuildElements();
    if (interface_ && interface_->GetContext().IsSet())
        node->BindNames(XiHandle<XiResVariableContextImp>(interface_->GetContext().Get()));
    parent.SetExpanded(true);
    Changed();
}

void RegisterViewTree() {
    RegisterResMakeInfo(kXiTypeViewTree, &XiRwViewTreeImp::Create);
}
