// The hierarchical edit control: the whole-tree side of the editor (the
// rows, edit_node*.cpp, do the single-row work).

#include "runtime/controls/hier/hier_edit.h"

#include <cassert>
#include <cctype>
#include <cstring>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "runtime/app/application.h"
#include "runtime/app/error_receivers.h"
#include "runtime/controls/hier/hier_clipboard.h"
#include "runtime/controls/hier/hier_insert.h"
#include "runtime/controls/hier/hier_messages.h"
#include "runtime/controls/resource_editor.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/menu.h"
#include "runtime/windows/window.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"
#include "xi/classes/interface.h"
#include "xi/classes/menu.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/geometry.h"
#include "xin/host_paint.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

// Pasted text is a fragment: the required children of the property it is
// read under (the parent's other children) are not in it, so the reading
// does not check them.
constexpr uint8_t kNoRequiredCheck = 0;
constexpr int32_t kKeyDelete = 127;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kButtonFaceColor = 2;
// Variable in the window interface's context that receives the composed heading; UpdateResName
// quietly does nothing when the context has no such variable.
constexpr const char* kResNameVariable = "res_name";

// The result is a borrowed pointer: the local handle is released on return, so it stays valid only
// while something else, such as the control, holds the interface. Null means no interface, or one
// of another type.
XiCvInterfaceImp* CvInterfaceOf(const XiControlImp& control) {
    XiHandle<XiInterfaceImp> itf;
    control.GetInterface(itf);
    if (itf.IsEmpty() || !itf->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvInterfaceImp*>(itf.Get());
}

// Borrowed in the same way as the result of CvInterfaceOf; null when the control has no window yet
// or sits in a window of another type.
XiCvWindowImp* CvWindowOf(const XiHierControlImp& control) {
    XiWindowHandle window = control.GetTreeWindow();
    if (window.IsEmpty() || !window->IsKindOf(XiCvWindowImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvWindowImp*>(window.Get());
}

// A null window or one without a menu bar is accepted and ignored, so callers can pass the result
// of CvWindowOf unchecked.
void EnableCommand(XiCvWindowImp* window, int32_t command, bool on) {
    if (window && window->GetMenuBar().IsSet())
        (void)window->GetMenuBar()->SetItemEnabled(XiWindowHandle(window), command, on);
}

// Case-sensitive match anywhere in the text: "List" is found in "ListWindow" but not in
// "Playlist".
bool Contains(const XiString& text, const char* part) {
    return std::strstr(text.c_str(), part) != nullptr;
}

} // namespace

// ---- construction

XiHierEditImp::XiHierEditImp(XiResourceImp& reader, int32_t displayMode) : mode_(displayMode) {
    assert(displayMode == kXiHierModeFull || displayMode == kXiHierModeOutline);
    // Holds a reference of its own while the constructor runs. Without it, a temporary handle
    // taken to this object during reading or Register could bring the count back to zero and
    // delete the half-built control. DecRef at the end gives it up.
    IncRef();
    if (reader.ExpectComposite())
        while (reader.Next())
            if (!ReadProperty(reader))
                reader.ReportUnknownProperty();
    if (mode_ == kXiHierModeOutline)
        Settings().SetClickReplacesSelection(true);
    Settings().SetMultipleSelection(true);
    SetBackColor(XiColor(XinColorSystemGet(kButtonFaceColor)));
    // The node to edit comes from the application, not from the reader. With no application or no
    // node the control starts empty, without title, label or observers. No rows are built here;
    // Refresh and SetEditedNode do that.
    if (XiCvApplication* application = XiCvApplication::Get())
        edited_ = application->GetHierEditNode();
    if (edited_.IsSet()) {
        XiResNode root;
        edited_->GetRoot(root);
        if (XiCvApplication* application = XiCvApplication::Get())
            application->GetTreeTitle(title_, root);
        label_ = edited_->GetProperty()->GetName();
        UpdateResName();
        Register();
    }
    assert(ObserversFollowNode());
    DecRef();
}

XiHierEditImp::~XiHierEditImp() {
    Unregister();
}

// Watches the edited node and, if it has one, its parent. Both observers lead back to this
// control, whose OnDefinitionUpdate closes the window when the edited node is released or is
// reported as a removed child.
void XiHierEditImp::Register() {
    // One observer pair at a time: a second would deliver every notice twice.
    assert(edited_.IsSet() && client_.IsEmpty() && parentClient_.IsEmpty());
    client_ = XiMake<XiEditClientImp>(this);
    edited_->AddClient(client_);
    XiResNode parent;
    edited_->GetParent(parent);
    if (parent.IsEmpty())
        return;
    // The parent is remembered in a handle of its own, because by the time of Unregister the
    // edited node may have left it and could no longer name it.
    parentNode_ = parent;
    parentClient_ = XiMake<XiEditClientImp>(this);
    parentNode_->AddClient(parentClient_);
}

// Undoes Register and may be called with nothing registered, as the destructor does for an empty
// control. It needs edited_ to hold the node that was registered, so it must run before edited_ is
// changed.
void XiHierEditImp::Unregister() {
    if (client_.IsSet()) {
        if (edited_.IsSet())
            edited_->RemoveClient(client_.Get());
        // Detached as well as removed, since the node's side may still hold a handle to the
        // observer for a while after the control has let go.
        client_->Detach();
        client_.Reset();
    }
    if (parentClient_.IsSet() && parentNode_.IsSet()) {
        parentNode_->RemoveClient(parentClient_.Get());
        parentClient_->Detach();
    }
    parentClient_.Reset();
    parentNode_.Reset();
}

// Takes the popup menu's name itself and leaves other keywords to the base class. A false result
// makes the constructor report the property as unknown.
bool XiHierEditImp::ReadProperty(XiResourceImp& reader) {
    if (reader.GetKeywordId() == kXiHierKwPopupMenu) {
        popupMenu_ = reader.GetName();
        return true;
    }
    return XiResHierControlImp::ReadProperty(reader);
}

// Supplies the hook whose Refresh is passed on to this control; other hook types are left to the
// base class.
void XiHierEditImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId()) {
        out = XiMake<XiHierEditHookImp>(this);
        return;
    }
    XiResHierControlImp::CreateHook(out, hookType);
}

void XiHierEditHookImp::Refresh() {
    if (XiControlImp* control = GetControl())
        static_cast<XiHierEditImp*>(control)->Refresh();
}

// Null when there is no root or it is not an edit row. The pointer is borrowed, so a caller that
// triggers changes takes a handle to the row first, as OnDefinitionUpdate and PasteAtTop do.
XiEditNodeImp* XiHierEditImp::GetRootRow() const {
    const XiHierNodeHandle& root = GetRoot();
    if (root.IsEmpty() || !root->IsKindOf(XiEditNodeImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiEditNodeImp*>(root.Get());
}

// Rebuilds the tree from the edited node with a new root row; without an edited node it does
// nothing.
void XiHierEditImp::Refresh() {
    if (edited_.IsEmpty())
        return;
    XiHierControlHandle self(this);
    // Calls the base version by name, so that the override's menu updates and outline caret move
    // are skipped. The current row is cleared first because it belongs to the tree about to be
    // replaced.
    if (GetCurrentNode().IsSet())
        XiHierControlImp::SetCurrentNode(XiHierNodeHandle(), true);
    SetRoot(XiMake<XiEditNodeImp>(self, edited_, kXiEditRootRow));
    label_ = edited_->GetProperty()->GetName();
    UpdateResName();
    SetLayoutDirty(true);
}

// The invariant asserted after construction and after a change of node: the node's observer exists
// exactly when a node is edited, the parent's observer exactly when a parent is remembered, and no
// parent is remembered without the node being observed.
bool XiHierEditImp::ObserversFollowNode() const noexcept {
    return client_.IsSet() == edited_.IsSet() && parentClient_.IsSet() == parentNode_.IsSet() &&
           (parentNode_.IsEmpty() || client_.IsSet());
}

void XiHierEditImp::UpdateResName() {
    XiCvInterfaceImp* itf = CvInterfaceOf(*this);
    if (!itf || itf->GetContext().IsEmpty() || edited_.IsEmpty())
        return;
    // Builds "title - label: value". With title "Main", label "Window" and value "w1" the text is
    // "Main - Window: w1"; with an empty value it ends after the label, as "Main - Window".
    XiString text = title_;
    text += XiString(" - ");
    text += label_;
    XiString value;
    // A composite has its value text composed by the same helper that serves the rows; other kinds
    // give their value text directly.
    if (edited_->GetKind() == kXiKindComposite)
        XiEditNodeValueText(value, *edited_, false);
    else
        edited_->GetValueText(value);
    if (!value.IsEmpty()) {
        text += XiString(": ");
        text += value;
    }
    XiHandle<XiVariableImp> variable;
    itf->GetContext()->LookupVariable(variable, XiString(kResNameVariable));
    if (variable.IsEmpty())
        return;
    XiValue out;
    variable->SetValue(out, XiValue(text));
}

// ---- change notices

void XiHierEditImp::CloseWindow() {
    // Drop has no result to wait for, unlike SetFocusElement, which can be refused, so a field
    // cannot hold up the closing.
    EditFocus().Drop();
    XiWindowHandle window = GetTreeWindow();
    if (window.IsSet())
        (void)window->Close(false);
}

void XiHierEditImp::OnDefinitionUpdate(const XiResNode& notifying, const XiResNode& subject, int32_t code,
                                       int32_t raisedCode) {
    // Closing the window or rebuilding rows can release the last outside reference to the control;
    // this handle keeps it alive until the method returns.
    XiHierControlHandle self(this);
    // The edited node is gone, or has been taken out of its parent, so there is nothing left to
    // show. This is tested first, before the rows are touched.
    if (code == kXiChangeReleased || (code == kXiChangeChildRemoved && subject.Get() == edited_.Get())) {
        CloseWindow();
        return;
    }
    XiEditNodeImp* root = GetRootRow();
    if (root) {
        XiHierNodeHandle held(root);
        // The rows are brought up to date first; the checks below then look at the tree as it is
        // after the change.
        root->OnDefinitionChanged(notifying, code);
        // A current row can outlive its definition. If its node is no longer anywhere under the
        // root's node, the current row is cleared, again through the base version to skip the
        // override's side effects.
        const XiHierNodeHandle& current = GetCurrentNode();
        if (current.IsSet() && current->IsKindOf(XiEditNodeImp::StaticTypeId()) &&
            !root->GetNode()->ContainsDeep(static_cast<XiEditNodeImp*>(current.Get())->GetNode().Get()))
            XiHierControlImp::SetCurrentNode(XiHierNodeHandle(), false);
        DropCurrentOutside(GetRoot());
        label_ = root->GetNode()->GetProperty()->GetName();
    }
    // A change raised as a value change causes no repaint here. If something else was raised, the
    // argument depends on the code delivered: false for a value change, true for other codes.
    if (raisedCode != kXiChangeValue)
        Invalidate(code != kXiChangeValue);
    UpdateResName();
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ProcessPendingRequests();
}

// ---- keys

bool XiHierEditImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    // Return is taken over only while a field has the focus and Control is up. Return without a
    // field, or with Control held, ends up in the base class.
    if (!record.control && record.key == kKeyReturn && EditFocus().GetElement().IsSet())
        return CommitKey();
    if (!record.control)
        return XiResHierControlImp::OnChar(control, record);
    if (record.key == 'S' || record.key == 's')
        return SaveKey();
    if (record.key == kKeyDelete)
        return DeleteKey();
    return XiResHierControlImp::OnChar(control, record);
}

bool XiHierEditImp::CommitKey() {
    XiHierControlHandle self(this);
    // Copies of the handles, because giving up the focus empties the ones that EditFocus holds.
    XiHierNodeHandle node = EditFocus().GetNode();
    XiHandle<XiNodeElementImp> element = EditFocus().GetElement();
    // Leaving the field stores its text; the field is then edited again.
    if (SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()) && node->GetParentPointer())
        (void)SetFocusElement(node, element);
    return false;
}

// Saves under the current title and then puts the focus back, so that the user can go on typing in
// the same field.
bool XiHierEditImp::SaveKey() {
    XiHierControlHandle self(this);
    XiHierNodeHandle node = EditFocus().GetNode();
    XiHandle<XiNodeElementImp> element = EditFocus().GetElement();
    // Taking the focus away commits a pending field text before the save.
    if (element.IsSet() && !SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()))
        element.Reset();
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->SaveTree(title_);
    if (element.IsSet())
        (void)SetFocusElement(node, element);
    return false;
}

// Returns true only when no edit row is current. The beep, the deletion and the message for a
// required property all return false.
bool XiHierEditImp::DeleteKey() {
    XiHierNodeHandle current = GetCurrentNode();
    if (current.IsEmpty() || !current->IsKindOf(XiEditNodeImp::StaticTypeId()))
        return true;
    XiHierControlHandle self(this);
    auto* row = static_cast<XiEditNodeImp*>(current.Get());
    // The root row's node has no parent to be removed from.
    if (row->IsRoot() || !row->GetNode()->GetParentPointer()) {
        XinBeep();
        return false;
    }
    if (row->MayDelete()) {
        // The current row is cleared before its definition is deleted, so that the tree does not
        // keep a current row that is being removed. The local handle keeps the row object alive
        // for the call that follows.
        SetCurrentNode(XiHierNodeHandle(), true);
        row->DeleteDefinition();
        return false;
    }
    // The property may not be deleted here, so the user is told which one is required.
    XiString message;
    LookupString(message, kXiMsgHierRequiredProperty, row->GetNode()->GetProperty()->GetName());
    XinDialogNote("%s", message.c_str());
    return false;
}

// ---- menu commands

void XiHierEditImp::SelectedSiblings(XiHandleArray& out) const {
    const XiHierNodeHandle& current = GetCurrentNode();
    const XiHierNodeImp* parent = current.IsSet() ? current->GetParentPointer() : nullptr;
    if (!parent)
        return;
    const int32_t count = parent->VisibleChildCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHierNodeHandle row = parent->VisibleChildAt(i);
        if (row->IsSelected() && row->IsKindOf(XiEditNodeImp::StaticTypeId()))
            out.Append(row);
    }
}

void XiHierEditImp::OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) {
    XiHierControlHandle self(this);
    // A range needs both a current row and an anchor. Without them, copy and cut fall through to
    // the base class, as does a paste while a row is current.
    const bool ranged = GetCurrentNode().IsSet() && SelectionState().GetAnchorNode().IsSet();
    if (ranged && (record.tag == kXiHierCmdCopy || record.tag == kXiHierCmdCut)) {
        CopyRows(record.tag == kXiHierCmdCut);
        return;
    }
    if (record.tag == kXiHierCmdPaste && GetCurrentNode().IsEmpty()) {
        PasteAtTop();
        return;
    }
    XiResHierControlImp::OnCommand(control, record);
}

void XiHierEditImp::CopyRows(bool cut) {
    // Moving the focus away stores a pending field text, so the copied text includes what was just
    // typed. The handles are kept to restore the focus after a copy.
    XiHierNodeHandle focusNode = EditFocus().GetNode();
    XiHandle<XiNodeElementImp> focusElement = EditFocus().GetElement();
    if (focusElement.IsSet() && !SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()))
        focusElement.Reset();
    XiHandleArray rows(10);
    SelectedSiblings(rows);
    XiString text;
    XiHandleArray deletable(10);
    for (int32_t i = 0; i < rows.GetCount(); ++i) {
        assert(rows.At(i).Get()->IsKindOf(XiEditNodeImp::StaticTypeId()));
        auto* row = rows.AtAs<XiEditNodeImp>(i);
        XiString part;
        row->GetNode()->GetText(part, 1, 0);
        text += part;
        text += XiString("\n");
        // Rows that may not be deleted still go into the text but stay in the tree. For example,
        // cutting three rows of which one is required copies three and removes two.
        if (cut && !row->IsRoot() && row->GetNode()->GetParentPointer() && row->MayDelete())
            deletable.Append(rows.At(i));
    }
    XiCvWindowImp* window = CvWindowOf(*this);
    // Each row adds at least its newline, so the text is empty only when no rows were collected.
    if (text.IsEmpty()) {
        XinBeep();
        if (!cut)
            EnableCommand(window, kXiHierCmdPaste, true);
        return;
    }
    if (cut) {
        SetCurrentNode(XiHierNodeHandle(), true);
        // Each parent is noted once, and its required children are added only after all removals.
        // Done inside the loop, a required child could be put back while its siblings are still
        // being removed.
        XiHandleArray parents(10);
        for (int32_t i = 0; i < deletable.GetCount(); ++i) {
            // The handle keeps the node alive through its removal. The parent is asked for again
            // here because an earlier removal in this loop may already have detached the node.
            XiResNode node = deletable.AtAs<XiEditNodeImp>(i)->GetNode();
            XiResNode parent(node->GetParentPointer());
            if (parent.IsEmpty())
                continue;
            bool noted = false;
            for (int32_t k = 0; k < parents.GetCount() && !noted; ++k)
                noted = parents.At(k).Get() == parent.Get();
            if (!noted)
                parents.Append(parent);
            (void)parent->RemoveChild(node);
        }
        for (int32_t k = 0; k < parents.GetCount(); ++k)
            parents.AtAs<XiResNodeImp>(k)->AddRequiredChildren();
    }
    XiHierPutOnClipboard(text);
    EnableCommand(window, kXiHierCmdPaste, true);
    // Only a copy restores the focus; after a cut the row that held it may be gone.
    if (!cut && focusElement.IsSet())
        (void)SetFocusElement(focusNode, focusElement);
}

// Pastes the clipboard's definitions as the last children of the edited node and leaves the focus
// in the first one pasted. Nothing in the tree changes until the whole text has been parsed
// without error.
void XiHierEditImp::PasteAtTop() {
    XiEditNodeImp* rootRow = GetRootRow();
    if (!rootRow)
        return;
    // Each insertion can send change notices that work on the rows, so the root row is held until
    // the paste is done.
    XiHierNodeHandle rootHold(rootRow);
    XiResNode target = rootRow->GetNode();
    // One group collects the errors of the stream, the parser and the reader, so a single count
    // below tells whether any of them failed.
    auto errors = XiMake<XiErrorGroupImp>(0);
    const XiString text = XiHierClipboardText();
    if (text.IsEmpty()) {
        XinBeep();
        return;
    }
    // Uses the application's script variables when there are any; otherwise the text is read
    // against a new, empty context.
    XiHandle<XiResVariableContextImp> context;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->GetScriptVariableContext(context);
    if (context.IsEmpty())
        context = XiMake<XiResVariableContextImp>();
    auto stream = XiMake<XiResStringStreamImp>(text, XiError(errors));
    auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), XiError(errors), 0);
    // The text is read under the target's own property, so that its top-level definitions are
    // parsed as children of that property.
    XiResource reader = XiMake<XiResourceImp>(XiResStream(parser), target->GetProperty(), context,
                                              XiError(errors), nullptr, 0, kNoRequiredCheck, 1);
    if (errors->GetErrorCount() > 0 || reader->GetRoot().IsEmpty()) {
        (void)errors->ForwardTo(XiMake<XiCvErrorDialogImp>());
        return;
    }
    const XiResNode root = reader->GetRoot();
    // The children are copied out first because each RemoveChild shortens the root's own list, and
    // walking that list directly would skip every second child.
    XiHandleArray parsed(10);
    XiHierPastedNodes(root, parsed);
    // Starts behind the last child and advances only after a successful insertion. With 4 children
    // in the target and three pasted, the second already held, the new ones land at 4 and 5.
    int32_t index = target->GetChildCount();
    XiResNode first;
    for (int32_t i = 0; i < parsed.GetCount(); ++i) {
        XiResNode child(parsed.AtAs<XiResNodeImp>(i));
        // Tested against the target as it stands now, including what this loop has inserted. A
        // property that may stand only once is therefore also skipped when the pasted text itself
        // repeats it.
        if (XiHierAlreadyHeld(*target, *child))
            continue;
        (void)root->RemoveChild(child);
        if (!target->InsertChildAt(index, child, kXiLinkParent))
            continue;
        ++index;
        if (first.IsEmpty())
            first = child;
        // The row looked up here exists only once the insertion's notice has reached the tree;
        // without a row there is nothing to expand.
        if (child->GetKind() == kXiKindComposite) {
            XiHandle<XiEditNodeImp> row = rootRow->FindChildNode(child.Get());
            if (row.IsSet())
                row->SetExpanded(true);
        }
    }
    // Everything was left out or refused, so the tree is unchanged and the user only hears a beep.
    if (first.IsEmpty()) {
        XinBeep();
        return;
    }
    XiHandle<XiEditNodeImp> row = rootRow->FindChildNode(first.Get());
    if (row.IsEmpty())
        return;
    // A composite has its fields in the rows below it, so the focus goes to the first visible
    // child row that has one. If none has, the pasted row itself becomes current.
    if (first->GetKind() == kXiKindComposite) {
        const int32_t count = row->VisibleChildCount();
        for (int32_t i = 0; i < count; ++i) {
            XiHierNodeHandle child = row->VisibleChildAt(i);
            XiHandle<XiNodeElementImp> field = child->FirstFieldElement();
            if (field.IsEmpty())
                continue;
            // The new rows have to be laid out before anything can be scrolled to them. The
            // subtree is scrolled first and the child row last, so the row to be edited has the
            // final say.
            RecalcLayout();
            ScrollSubtreeIntoView(row);
            ScrollNodeIntoView(child);
            SetCurrentNode(child, true);
            (void)SetFocusElement(child, field);
            return;
        }
        SetCurrentNode(row, true);
        return;
    }
    XiHandle<XiNodeElementImp> field = row->FirstFieldElement();
    if (field.IsSet()) {
        RecalcLayout();
        ScrollNodeIntoView(row);
    }
    SetCurrentNode(row, true);
    if (field.IsSet())
        (void)SetFocusElement(row, field);
}

// ---- the menu bar's edit commands

bool XiHierEditImp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    (void)control;
    // The clipboard may have been changed by another program while the control was without focus,
    // so the menu is brought up to date each time the focus arrives.
    UpdateEditMenu();
    return true;
}

void XiHierEditImp::UpdateEditMenu() {
    XiCvWindowImp* window = CvWindowOf(*this);
    if (!window || window->GetMenuBar().IsEmpty())
        return;
    // Cut and copy of a field need a field element with selected text; a focused element of
    // another type counts as no selection.
    const XiHandle<XiNodeElementImp>& element = EditFocus().GetElement();
    const bool fieldSelection = element.IsSet() && element->IsKindOf(XiNodeFieldElementImp::StaticTypeId()) &&
                                static_cast<XiNodeFieldElementImp*>(element.Get())->HasSelection();
    const bool clipboardText = !XiHierClipboardText().IsEmpty();
    XiCvMenuImp& menu = *window->GetMenuBar();
    XiHandle<XiMenuItemImp> cut = menu.FindItem(kXiHierCmdFieldCut);
    XiHandle<XiMenuItemImp> paste = menu.FindItem(kXiHierCmdFieldPaste);
    // A menu bar without the field commands is left as it is.
    if (cut.IsEmpty() || paste.IsEmpty())
        return;
    // The menu is left alone when both items already show the right state. Cut stands for copy as
    // well, since both are set from the same flag.
    if (cut->IsEnabled() == fieldSelection && paste->IsEnabled() == clipboardText)
        return;
    EnableCommand(window, kXiHierCmdFieldCut, fieldSelection);
    EnableCommand(window, kXiHierCmdFieldCopy, fieldSelection);
    EnableCommand(window, kXiHierCmdFieldPaste, clipboardText);
    EnableCommand(window, kXiHierCmdPaste, clipboardText);
}

void XiHierEditImp::OnWindowDestroy() {
    XiResHierControlImp::OnWindowDestroy();
    // Works on a copy, because a client may remove itself from the list while being told, which
    // would shift the remaining entries. The copied handles also keep each client alive until its
    // call.
    XiHandleArray clients(10);
    for (int32_t i = 0; i < closeClients_.GetCount(); ++i)
        clients.Append(closeClients_.At(i));
    for (int32_t i = 0; i < clients.GetCount(); ++i)
        clients.AtAs<XiNotifyCloseClientImp>(i)->OnWindowClosed();
}

// Empty handles are ignored, but duplicates are not: a client added twice is told twice.
void XiHierEditImp::AddNotifyCloseClient(const XiHandle<XiNotifyCloseClientImp>& client) {
    if (client.IsSet())
        closeClients_.Append(client);
}

// Removes the first match only, so a client added twice must also be removed twice.
void XiHierEditImp::RemoveNotifyCloseClient(const XiNotifyCloseClientImp* client) {
    for (int32_t i = 0; i < closeClients_.GetCount(); ++i) {
        if (closeClients_.At(i).Get() == client) {
            closeClients_.RemoveAt(i);
            return;
        }
    }
}

// ---- showing another node

void XiHierEditImp::SetEditedNode(const XiResNode& node, const XiString& title,
                                  const XiHandle<XiWindowImp>& activation) {
    // The same node again is no change at all: title and activation window keep their former
    // values too.
    if (node.Get() == edited_.Get())
        return;
    XiHierControlHandle self(this);
    // The focus is in the middle of a change, so the node cannot be exchanged now. The window
    // remembered from the previous call is brought to the front and the request is dropped.
    if (EditFocus().IsChanging()) {
        if (activation_.IsSet() && activation_->GetNativeWindow()) {
            XinWindowBringToTop(activation_->GetNativeWindow());
            XinWindowActivate(activation_->GetNativeWindow());
        }
        return;
    }
    // A field that will not give up its text keeps the old node in the editor; up to this point
    // nothing has been changed.
    if (EditFocus().GetElement().IsSet() &&
        !SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()))
        return;
    SetCurrentNode(XiHierNodeHandle(), true);
    // The order matters: the observers must come off while edited_ still names the old node, and
    // Register then needs the new one in place.
    Unregister();
    edited_ = node;
    title_ = title;
    label_ = node.IsSet() ? node->GetProperty()->GetName() : XiString();
    UpdateResName();
    if (edited_.IsSet()) {
        Register();
        SetRoot(XiMake<XiEditNodeImp>(self, edited_, kXiEditRootRow));
    }
    assert(ObserversFollowNode());
    SetLayoutDirty(true);
    Invalidate(false);
    ScrollVertical(5, 0);
    activation_ = activation;
}

void XiHierEditImp::RevealDefinition(const XiResNode& node) {
    XiEditNodeImp* root = GetRootRow();
    if (!root || node.IsEmpty())
        return;
    XiHandle<XiEditNodeImp> row = root->FindDescendantNode(node.Get());
    if (row.IsEmpty())
        return;
    // Opens the found row and each row above it; the root row is left out.
    for (XiHierNodeImp* at = row.Get(); at && !at->IsRoot(); at = at->GetParentPointer())
        if (!at->IsExpanded())
            at->SetExpanded(true);
    ScrollSubtreeIntoView(row);
}

// ---- selection

bool XiHierEditImp::CanExtendSelection(const XiHierNodeHandle& from, const XiHierNodeHandle& to) {
    if (from.IsEmpty() || to.IsEmpty())
        return false;
    if (from.Get() == to.Get())
        return true;
    return from->GetParentPointer() == to->GetParentPointer();
}

void XiHierEditImp::SetCurrentNode(const XiHierNodeHandle& node, bool single) {
    XiCvWindowImp* window = CvWindowOf(*this);
    if (window && window->HasOwnMenuBar()) {
        EnableCommand(window, kXiHierCmdCut, node.IsSet());
        EnableCommand(window, kXiHierCmdCopy, node.IsSet());
    }
    // In outline mode a row becomes current only if the text editor can follow. Clearing the
    // current row is not subject to this.
    if (mode_ == kXiHierModeOutline && node.IsSet() && node->IsKindOf(XiEditNodeImp::StaticTypeId()) &&
        !MoveOutlineCaret(*static_cast<XiEditNodeImp*>(node.Get())))
        return;
    XiResHierControlImp::SetCurrentNode(node, single);
}

// False means that no matching editor can follow, and SetCurrentNode then leaves the current row
// as it was.
bool XiHierEditImp::MoveOutlineCaret(const XiEditNodeImp& row) {
    XiCvInterfaceImp* itf = CvInterfaceOf(*this);
    if (!itf)
        return false;
    XiHandle<XiControlImp> found;
    itf->FindById(found, kXiHierOutlineEditorId);
    if (found.IsEmpty() || !found->IsKindOf(XiCvResourceEditorImp::StaticTypeId()))
        return false;
    auto* editor = static_cast<XiCvResourceEditorImp*>(found.Get());
    XiHandle<XiResEditBufferImp> buffer;
    editor->GetEditBuffer(buffer);
    // An editor showing another buffer (or none) cannot follow the outline.
    if (buffer.IsEmpty() || editor->GetBuffer() != buffer.Get())
        return false;
    int32_t offset = buffer->OffsetOfNode(row.GetNode().Get());
    // The node has no place in the buffer. The row may still become current; the caret just stays
    // where it is.
    if (offset == -1)
        return true;
    const int32_t length = buffer->GetLength();
    // Moves past leading white space to the definition itself: from offset 40, a newline and two
    // spaces put the caret at 43. The cast is needed because isspace is undefined for negative
    // char values.
    while (offset < length && std::isspace(static_cast<unsigned char>(buffer->GetChar(offset))))
        ++offset;
    editor->SetCaret(offset);
    return true;
}

// ---- the insert window and the context menu

void XiHierEditImp::OpenPopup(XiHandle<XiControlImp>& out, const XiHierNodeHandle& node, const XiPoint& point,
                              bool byMouse) {
    // The caller gets an empty handle when no window is opened: in outline mode, or for anything
    // but an edit row.
    out.Reset();
    (void)out;
    if (mode_ == kXiHierModeOutline || node.IsEmpty() || !node->IsKindOf(XiEditNodeImp::StaticTypeId()))
        return;
    XinCursorWaitBegin();
    auto itf = XiMake<XiInterfaceImp>(1);
    auto window = XiMake<XiHierInsertWindowImp>(itf);
    XiHandle<XiWindowImp> built;
    window->Build(built, XiHandle<XiEditNodeImp>(static_cast<XiEditNodeImp*>(node.Get())),
                  XiHandle<XiHierEditImp>(this), byMouse);
    XiRect client{};
    if (XinWindow* task = XinWindowTaskGet())
        XinWindowClientRectGet(task, &client);
    const XiRect own = itf->GetDefinitionRect();
    const int32_t height = own.bottom - own.top;
    XinPoint corners[2];
    // Both corners start at the same point, giving a rectangle without size that marks only where
    // the window is to open. It is translated from the tree window's coordinates to those of the
    // task window.
    corners[0].vertical = point.vertical, corners[0].horizontal = point.horizontal;
    corners[1] = corners[0];
    XiWindowHandle treeWindow = GetTreeWindow();
    if (treeWindow.IsSet() && treeWindow->GetNativeWindow())
        XinWindowPointsTranslate(treeWindow->GetNativeWindow(), XinWindowTaskGet(), corners, 2);
    XiRect at{corners[0].vertical, corners[0].horizontal, corners[1].vertical, corners[1].horizontal};
    // Moves the window up if it would pass the lower edge: with a bottom of 600, a height of 200
    // and a click at 450, it opens at 400. Only the vertical position is adjusted.
    if (at.top + height > client.bottom)
        at.top = at.bottom = client.bottom - height;
    (void)window->Open(at);
    XiHandle<XiControlImp> control;
    itf->FindById(control, kXiHierInsertControlId);
    out = control;
}

// Does nothing unless the definition named a popup menu, which ReadProperty stored.
void XiHierEditImp::OnRightButtonUp(const XiPoint& point) {
    if (popupMenu_.IsEmpty())
        return;
    if (XiCvInterfaceImp* itf = CvInterfaceOf(*this))
        itf->ShowPopupMenu(popupMenu_, point, GetId());
}

void XiHierEditImp::PressButton(const XiHierNodeHandle& row, const XiHandle<XiNodeElementImp>& element) {
    if (row.IsEmpty() || element.IsEmpty() || !row->IsKindOf(XiEditNodeImp::StaticTypeId()))
        return;
    auto* edit = static_cast<XiEditNodeImp*>(row.Get());
    // A text button is the application's business, whatever the kind of the row's property, so it
    // is handled before the kind is tested.
    if (element->IsKindOf(XiNodeTextButtonElementImp::StaticTypeId())) {
        if (XiCvApplication* application = XiCvApplication::Get())
            (void)application->OnNodeTextButton(edit->GetNode(), 0);
        return;
    }
    // Only keyword and boolean properties have a list to choose from; for other kinds the press is
    // ignored.
    const int32_t kind = edit->GetPropertyKind();
    if (kind != kXiKindKeyword && kind != kXiKindBoolean)
        return;
    const XiRect area = GetVisibleArea();
    // The origin of the scrolled content in window coordinates: with the area's top at 20 and a
    // scroll of 50, the vertical value is -30.
    const XiPoint point{area.top - GetPaneScroll(), area.left - GetHorizontalScroll()};
    edit->OpenChoiceList(GetTreeWindow(), point);
}

// ---- help

XiString XiHierEditImp::HelpTopic() const {
    const XiHierNodeHandle& current = GetCurrentNode();
    if (current.IsEmpty() || !current->IsKindOf(XiEditNodeImp::StaticTypeId()))
        return XiString();
    auto* row = static_cast<XiEditNodeImp*>(current.Get());
    const XiResBasePropertyImp& property = *row->GetNode()->GetProperty();
    // The property's own text comes first. Failing that, a composite uses its name, and a simple
    // property uses either its name or its parent's topic.
    const XiString& topic = property.GetText32();
    if (!topic.IsEmpty())
        return topic;
    if (property.GetKind() == kXiKindComposite)
        return property.GetName();
    XiEditNodeImp* parentRow = row->GetParentNode();
    if (!parentRow)
        return XiString();
    const XiResBasePropertyImp& parent = *parentRow->GetNode()->GetProperty();
    const XiString& name = property.GetName();
    const XiString& parentName = parent.GetName();
    // The properties of actions, lists, windows and the application have
    // topics of their own; any other simple property is told of by its parent.
    const bool own = !(name == "ListId") && !(name == "PerformOnParentList") &&
                     (Contains(parentName, "Action") || Contains(parentName, "List") ||
                      parentName == "Window" || parentName == "Application");
    // Under "Window", a property "Color" gives "Color". "ListId" is excepted and gives its
    // parent's topic, even where the parent's name contains "List".
    if (own)
        return name;
    return parent.GetText32().IsEmpty() ? parentName : parent.GetText32();
}

bool XiHierEditImp::OnHelp() {
    const XiString topic = HelpTopic();
    // Without a topic the base class decides what help to show.
    if (topic.IsEmpty())
        return XiResHierControlImp::OnHelp();
    XiWindowHandle window = GetTreeWindow();
    (void)XinHelpShow(window.IsSet() ? window->GetNativeWindow() : nullptr, topic.c_str());
    return true;
}

// ---- creators

XiHandle<XiImp>& MakeHierEdit(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                              const XiHandle<XiResInterfaceImp>& second) {
    (void)first, (void)second;
    // This creator and the outline one differ only in the mode they pass; neither uses the two
    // extra handles, which are there to fit the signature that RegisterResMakeInfo takes.
    out = XiMake<XiHierEditImp>(node, kXiHierModeFull);
    return out;
}

XiHandle<XiImp>& MakeHierEditOutline(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                     const XiHandle<XiResInterfaceImp>& second) {
    (void)first, (void)second;
    out = XiMake<XiHierEditImp>(node, kXiHierModeOutline);
    return out;
}

// Ties the creator to the type code chosen by the caller; definitions of that type can be made
// only after this has run.
void RegisterHierEdit(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, &MakeHierEdit);
}

void RegisterHierEditOutline(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, &MakeHierEditOutline);
}
