// What the rows of the hierarchical editor do to the definition nodes:
// typed values, choice lists, cut, copy, paste and insertion. Every change
// goes to the nodes only; the rows follow through the change notices.

#include <cctype>
#include <cstdlib>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/error_receivers.h"
#include "runtime/controls/hier/edit_node.h"
#include "runtime/controls/hier/hier_clipboard.h"
#include "runtime/controls/hier/hier_edit.h"
#include "runtime/controls/hier/hier_insert.h"
#include "runtime/controls/hier/hier_messages.h"
#include "runtime/windows/dropdown_window.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/menu.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"
#include "script/reader/text_source_value.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/geometry.h"
#include "xin/host_paint.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"

namespace {

// Pasted text is a fragment: the required children of the property it is
// read under (the parent's other children) are not in it, so the reading
// does not check them.
constexpr uint8_t kNoRequiredCheck = 0;
constexpr int32_t kKeyDown = 302;
constexpr int32_t kWindowKind = 3113;
constexpr const char* kChoiceWindowName = "DropDownList";

// A valid name starts with a letter and goes on with letters, digits, "_"
// and "." (ASCII classification, whatever the locale).
bool IsValidName(const XiString& text) {
    // The first test also turns down an empty text, since its terminating zero is not a letter.
    // The casts matter because the character functions are undefined for negative values, which a
    // plain char above 127 can have. So a1_b.c passes, while 1a and a-b do not.
    const char* at = text.c_str();
    if (!std::isalpha(static_cast<unsigned char>(at[0])))
        return false;
    for (const char* p = at + 1; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '_' && c != '.')
            return false;
    }
    return true;
}

void Flush() {
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->FlushCollectedErrors();
}

void ReportMessage(XiStringId id, const XiString& text) {
    // This hands the message on without showing it; the callers follow it with Flush.
    XiString message;
    LookupString(message, id, text);
    XiEditNodeReport(kXiHierErrorCode, message);
}

// Parses the text as one value expression; the errors go to the group.
XiExpr ParseText(const XiString& text, const XiResScope& context, const XiHandle<XiErrorGroupImp>& errors) {
    // Callers have to look at both the returned expression and the error count of the group before
    // they use the result.
    XiExpr parsed;
    XiResTextSource source{XiError(errors), text, context};
    source.ParseValue(parsed);
    return parsed;
}

// Hands what the group collected to the main project's receiver, where the
// application's collection picks it up.
void PassOn(const XiHandle<XiErrorGroupImp>& errors) {
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
        XiEditNodeReport(errors->GetErrorAt(i)->GetCode(), errors->GetErrorAt(i)->GetMessage());
}

// The result is never empty: without an application, or when it supplies no context, a fresh one
// is returned.
XiHandle<XiResVariableContextImp> ScriptContext() {
    XiHandle<XiResVariableContextImp> context;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->GetScriptVariableContext(context);
    if (context.IsEmpty())
        context = XiMake<XiResVariableContextImp>();
    return context;
}

void EnableInMenu(XiHierControlImp* control, int32_t command, bool on) {
    if (!control)
        return;
    // A control without a window, a window of another type or one without a menu bar is passed
    // over silently.
    XiWindowHandle window = control->GetTreeWindow();
    if (window.IsEmpty() || !window->IsKindOf(XiCvWindowImp::StaticTypeId()))
        return;
    auto* cv = static_cast<XiCvWindowImp*>(window.Get());
    if (cv->GetMenuBar().IsSet())
        (void)cv->GetMenuBar()->SetItemEnabled(window, command, on);
}

bool IsComposite(const XiResNodeImp& node) {
    return node.GetKind() == kXiKindComposite;
}

// The node of the row's parent row; null for the root row.
XiResNodeImp* ParentNodeOf(const XiEditNodeImp& row) {
    return row.GetNode()->GetParentPointer();
}

} // namespace

// ---- typed values

void XiEditNodeImp::OnElementTextChanged(const XiString& text, const XiHandle<XiNodeElementImp>& element) {
    (void)element;
    SetValueText(text);
}

void XiEditNodeImp::SetValueText(const XiString& text) {
    XiCvErrorCollectGuard collecting;
    // Storing a value sends change notices, and these may remove or rebuild rows, this one
    // included. The handle keeps the row alive, and the code below works on its own handle to the
    // node.
    XiHierNodeHandle hold(this);
    XiResNode node = node_;
    switch (node->GetKind()) {
    case kXiKindName:
        // An empty name is let through without a message, so emptiness has to be tested before
        // IsValidName, which would turn it down.
        if (!text.IsEmpty() && !IsValidName(text)) {
            ReportMessage(kXiMsgHierInvalidName, text);
            Flush();
        }
        (void)node->SetValue(XiValue(text));
        return;
    case kXiKindKeyword: {
        // Both 0 and kXiNoKeywordId count as no match. The node then keeps its old value and the
        // text is reported.
        const XiResKeywordId id = node->GetProperty()->GetKeywordId(text);
        if (id != 0 && id != kXiNoKeywordId) {
            (void)node->SetValue(XiValue(static_cast<int32_t>(id)));
            return;
        }
        ReportMessage(kXiMsgHierUnknownKeyword, text);
        Flush();
        return;
    }
    case kXiKindString: {
        // Both indexes are inclusive, as Mid expects. A quoted ab has length 4, so first becomes
        // 1, last becomes 2 and ab is stored. A single quote moves first to 1 while last stays 0,
        // an empty range. For an empty text last is -1 and neither test reads a character. Quotes
        // further inside are kept.
        int32_t first = 0, last = text.GetLength() - 1;
        if (last >= first && text.c_str()[first] == '"')
            ++first;
        if (last >= first && text.c_str()[last] == '"')
            --last;
        (void)node->SetValue(XiValue(text.Mid(first, last)));
        return;
    }
    case kXiKindInteger:
    case kXiKindLong: {
        // Numbers are read as expressions and evaluated at once against a fresh context, so the
        // node stores the result and not the expression. Text that fails to parse or to type-check
        // leaves the node unchanged.
        auto errors = XiMake<XiErrorGroupImp>(0);
        auto context = XiMake<XiResVariableContextImp>();
        XiExpr parsed = ParseText(text, XiResScope(context.Get()), errors);
        // TypeCheck writes to the same group, so it has to run before the error count is read.
        if (parsed.IsSet() && parsed->TypeCheck(XiError(errors)) && errors->GetErrorCount() == 0) {
            XiValue value;
            parsed->Evaluate(value, XiExprContext(context.Get()));
            if (value.IsSet())
                (void)node->SetValue(value);
            return;
        }
        PassOn(errors);
        Flush();
        return;
    }
    // TRUE in upper or lower case is stored as true; other texts, an empty one included, are
    // stored as false.
    case kXiKindBoolean:
        (void)node->SetValue(XiValue(static_cast<bool>(XinStringCompareNoCase(text.c_str(), "TRUE") == 0)));
        return;
    case kXiKindExpression: {
        // Errors collected before are shown first, apart from this text's.
        if (XiCvApplication* application = XiCvApplication::Get();
            application && application->ErrorHandlers().GetCollectHandler().IsSet() &&
            application->ErrorHandlers().GetCollectHandler()->GetErrorCount() > 0)
            Flush();
        // A separate group keeps earlier errors from blocking a correct expression. Unlike the
        // numbers above, the expression is stored unevaluated, and it is read in the application's
        // script context when there is one.
        auto errors = XiMake<XiErrorGroupImp>(0);
        XiHandle<XiResVariableContextImp> context = ScriptContext();
        XiExpr parsed = ParseText(text, XiResScope(context.Get()), errors);
        if (parsed.IsSet() && errors->GetErrorCount() == 0)
            node->SetExpression(parsed);
        PassOn(errors);
        Flush();
        return;
    }
    default:
        // The text itself is offered first, and a number when the node refuses it. atol reads
        // leading digits and gives 0 when there are none, so 12abc becomes 12 and abc becomes 0.
        if (!node->SetValue(XiValue(text)))
            (void)node->SetValue(XiValue(static_cast<int32_t>(std::atol(text.c_str()))));
        return;
    }
}

// ---- choice lists

namespace {

// The choice window of a row: holds the row's ticket for as long as the
// window lives, so the selection callback can tell whether the row is gone.
class XiEditChoiceWindowImp : public XiCvDDLWindowImp {
public:
    XiEditChoiceWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner,
                          const XiString& current, const XiHandle<XiEditRowTicketImp>& ticket)
        : XiCvDDLWindowImp(definition, owner, XiString(), XiResAction(), XiResAction(), current),
          ticket_(ticket) {
        // The callback context is a plain pointer that holds no reference. The counted ticket_
        // member is what keeps it valid while the window exists.
        SetCallback(ticket_.Get(), &XiEditNodeImp::ChoiceSelected);
    }

private:
    XiHandle<XiEditRowTicketImp> ticket_;
};

} // namespace

bool XiEditNodeImp::OnKey(const XiHierControlHandle& control, XiKeyEvent& key) {
    if (key.key != kKeyDown || !key.alt || control.IsEmpty())
        return true;
    const XiHandle<XiNodeElementImp>& focused = control->EditFocus().GetElement();
    if (focused.IsEmpty() || !focused->IsKindOf(XiNodeFieldElementImp::StaticTypeId()))
        return true;
    // The index stays -1 when the focused field belongs to another row, and the key is then passed
    // on.
    int32_t index = -1;
    for (int32_t i = 0; i < GetElementCount() && index < 0; ++i)
        if (ElementAt(i) == focused.Get())
            index = i;
    if (index < 0 || index + 1 >= GetElementCount())
        return true;
    XiNodeElementImp* next = ElementAt(index + 1);
    if (!next->IsKindOf(XiNodeButtonElementImp::StaticTypeId()))
        return true;
    // The key counts as taken once a button follows the field, even in a control of another type,
    // where nothing is pressed.
    if (control->IsKindOf(XiHierEditImp::StaticTypeId()))
        static_cast<XiHierEditImp*>(control.Get())
            ->PressButton(XiHierNodeHandle(this), XiHandle<XiNodeElementImp>(next));
    return false;
}

void XiEditNodeImp::OpenChoiceList(const XiHandle<XiWindowImp>& window, const XiPoint& point) {
    const int32_t kind = node_->GetKind();
    if (kind != kXiKindKeyword && kind != kXiKindBoolean)
        return;
    XinCursorWaitBegin();
    XiCvErrorCollectGuard collecting;
    XiCvApplication* application = XiCvApplication::Get();
    XiHandle<XiResProjectImp> project;
    if (application)
        application->FindProjectOf(project, XiString());
    XiResource definition;
    if (project.IsSet()) {
        const int32_t kinds[] = {kWindowKind};
        project->FindResource(definition, XiString(kChoiceWindowName), 1, XiString("Window"), kinds, 0);
    }
    // Without a usable definition no list opens, and what was collected during the search is shown
    // instead.
    if (definition.IsEmpty() ||
        (definition->GetErrors().IsSet() && definition->GetErrors()->GetCode() != 0)) {
        Flush();
        return;
    }
    XiString current;
    node_->GetValueText(current);
    auto list = XiMake<XiEditChoiceWindowImp>(definition.Get(), window, current, MakeTicket());
    if (kind == kXiKindKeyword) {
        XiStringArray names(10);
        node_->GetProperty()->GetKeywordNames(names);
        for (int32_t i = 0; i < names.GetCount(); ++i)
            list->AddItem(names.At(i), 0, 0);
    } else {
        // ChoiceSelected compares with the exact text True, so the spelling here and there has to
        // stay the same.
        list->AddItem(XiString("True"), 0, 0);
        list->AddItem(XiString("False"), 0, 0);
    }
    // The list is to appear right under the field. The row's rectangle is shifted by point, then
    // its left edge moves past the elements before the field and its top down by the field's
    // height. With a diamond 36 wide, a label 60 wide and a field 18 high, left grows by 96 and
    // top by 18.
    XiRect rect = GetRect();
    rect.top += point.vertical, rect.bottom += point.vertical;
    rect.left += point.horizontal, rect.right += point.horizontal;
    for (int32_t i = 0; i < GetElementCount(); ++i) {
        XiNodeElementImp* element = ElementAt(i);
        if (element->IsKindOf(XiNodeFieldElementImp::StaticTypeId())) {
            rect.top += element->GetHeight();
            // Text typed but not committed is dropped here, so it cannot compete with the choice.
            static_cast<XiNodeFieldElementImp*>(element)->Revert();
            break;
        }
        rect.left += element->GetWidth();
    }
    XinWindow* native = window.IsSet() ? window->GetNativeWindow() : nullptr;
    // The corners are translated from the window's coordinates to those of the task window.
    // Without a native window the rectangle is used as computed.
    if (native) {
        XinPoint corners[2];
        corners[0].vertical = rect.top, corners[0].horizontal = rect.left;
        corners[1].vertical = rect.bottom, corners[1].horizontal = rect.right;
        XinWindowPointsTranslate(native, XinWindowTaskGet(), corners, 2);
        rect = XiRect{corners[0].vertical, corners[0].horizontal, corners[1].vertical, corners[1].horizontal};
    }
    list->GetCvInterface().SetDefinitionRect(rect);
    list->GetCvInterface().PrepareContext(true);
    (void)list->Open();
    Flush();
}

void XiEditNodeImp::ChoiceSelected(void* ticket, const XiString* text) {
    XiEditNodeImp* row = ticket ? static_cast<XiEditRowTicketImp*>(ticket)->GetRow() : nullptr;
    // The rows may have been merged or rebuilt while the list was open: the
    // choice then has no row left to go to.
    if (!row || !text)
        return;
    // SetValue below can lead to this row being removed through the change notice. The handle
    // keeps the row, and the copied node handle keeps the node, until the function returns.
    XiHierNodeHandle hold(row);
    const XiResNode node = row->GetNode();
    int32_t value = 0;
    if (node->GetKind() == kXiKindKeyword)
        value = node->GetProperty()->GetKeywordId(*text);
    else
        value = *text == "True" ? 1 : 0;
    // The row's area is marked for painting before the value is stored, while the row is certain
    // to be still in its place.
    if (XiHierControlImp* control = row->GetControlPointer())
        control->InvalidateContentRect(row->GetRect());
    const XiValue& stored = node->GetValue();
    // An unset value is equal to no choice, so picking False on an unset boolean does store it.
    // Picking the value already stored sets nothing and so sends no notice.
    const bool same = node->GetKind() == kXiKindKeyword
                          ? stored.IsSet() && stored.AsInt() == value
                          : stored.IsSet() && stored.AsBoolean() == (value != 0);
    if (!same)
        (void)node->SetValue(XiValue(value));
}

void XiEditNodeButtonElementImp::OnMouseDown(const XiHierControlHandle& control, const XiHierNodeHandle& node,
                                             XiMouseEvent& mouse) {
    if (field_)
        field_->Revert();
    XiNodeButtonElementImp::OnMouseDown(control, node, mouse);
}

void XiEditNodeButtonElementImp::Activate(const XiHierControlHandle& control, const XiHierNodeHandle& node) {
    if (control.IsSet() && control->IsKindOf(XiHierEditImp::StaticTypeId()))
        static_cast<XiHierEditImp*>(control.Get())->PressButton(node, XiHandle<XiNodeElementImp>(this));
}

// ---- node commands

void XiEditNodeImp::OnCommand(const XiHierControlHandle& control, XiCommandEvent& command) {
    // A cut removes the node, and the notice that follows takes this row out of the tree while the
    // command is still running.
    XiHierNodeHandle hold(this);
    switch (command.tag) {
    case kXiHierCmdCut:
        Cut(control);
        return;
    case kXiHierCmdCopy:
        Copy(control);
        return;
    case kXiHierCmdPaste:
        Paste();
        return;
    case kXiHierCmdFieldCut:
    case kXiHierCmdFieldCopy:
    case kXiHierCmdFieldPaste:
        // The control hands these to the field being edited itself; any
        // other field of the row gets them here.
        if (XiNodeFieldElementImp* field = Field();
            field && (control.IsEmpty() || control->EditFocus().GetElement().Get() != field))
            field->OnCommand(control, command.tag);
        return;
    default:
        return;
    }
}

void XiEditNodeImp::DeleteDefinition() {
    // Removing the node makes the parent's row drop this one, so row and node are both held until
    // the call is over. A node without a parent is left as it is.
    XiHierNodeHandle hold(this);
    XiResNode node = node_;
    if (XiResNodeImp* parent = node->GetParentPointer())
        (void)XiResNode(parent)->RemoveChild(node);
}

bool XiEditNodeImp::MayDelete() const {
    const XiResBasePropertyImp& property = *node_->GetProperty();
    if (!property.IsRequired())
        return true;
    if (!property.IsRepeatable())
        return false;
    const XiHierNodeImp* parent = GetParentPointer();
    if (!parent)
        return false;
    // The rows are counted, not the nodes, and they are compared by property id. With two rows of
    // a required, repeatable property either may go; once one is gone, the other has to stay.
    const int32_t count = parent->VisibleChildCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHierNodeHandle other = parent->VisibleChildAt(i);
        if (other.Get() == this || !other->IsKindOf(XiEditNodeImp::StaticTypeId()))
            continue;
        if (static_cast<XiEditNodeImp*>(other.Get())->GetNode()->GetProperty()->GetId() == property.GetId())
            return true;
    }
    return false;
}

void XiEditNodeImp::Copy(const XiHierControlHandle& control) {
    XiHierNodeHandle node;
    XiHandle<XiNodeElementImp> element;
    if (control.IsSet() && control->GetCurrentNode().Get() == this &&
        control->EditFocus().GetElement().IsSet()) {
        // Focus row and element are remembered before the focus is cleared, so they can be
        // restored after the copy. If the control refuses to give up the focus, element is emptied
        // and nothing is restored.
        node = control->EditFocus().GetNode();
        element = control->EditFocus().GetElement();
        // Taking the focus away commits a pending field text first.
        if (!control->SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()))
            element.Reset();
    }
    XiString text;
    // The text is taken after the focus was released, so that a value just typed is part of it.
    node_->GetText(text, 1, 0);
    XiHierPutOnClipboard(text);
    EnableInMenu(control.Get(), kXiHierCmdPaste, true);
    if (element.IsSet())
        (void)control->SetFocusElement(node, element);
}

void XiEditNodeImp::Cut(const XiHierControlHandle& control) {
    XiHierNodeHandle focusNode;
    XiHandle<XiNodeElementImp> focusElement;
    if (control.IsSet() && control->EditFocus().GetNode().Get() == this &&
        control->EditFocus().GetElement().IsSet()) {
        focusNode = control->EditFocus().GetNode();
        focusElement = control->EditFocus().GetElement();
        if (!control->SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()))
            focusElement.Reset();
    }
    // The text reaches the clipboard before it is known whether the node may go. A refused cut
    // therefore still works as a copy, and Paste is enabled in either case.
    XiString text;
    node_->GetText(text, 1, 0);
    XiHierPutOnClipboard(text);
    // The root row's node has no parent to be cut from.
    if (IsRoot() || !node_->GetParentPointer()) {
        XinBeep();
    } else if (MayDelete()) {
        // The control lets go of the row as its current one before the deletion takes the row out
        // of the tree.
        if (control.IsSet())
            control->SetCurrentNode(XiHierNodeHandle(), true);
        DeleteDefinition();
    } else {
        XiString message;
        LookupString(message, kXiMsgHierRequiredProperty, node_->GetProperty()->GetName());
        // The message is passed as an argument and not as the format, so a percent sign in it is
        // printed as it stands.
        XinDialogNote("%s", message.c_str());
        if (focusElement.IsSet())
            (void)control->SetFocusElement(focusNode, focusElement);
    }
    EnableInMenu(control.Get(), kXiHierCmdPaste, true);
}

void XiEditNodeImp::Paste() {
    XiResNodeImp* parentNode = ParentNodeOf(*this);
    // An expanded composite takes the pasted nodes as its children. A leaf or a collapsed
    // composite takes them as siblings behind itself, for which it needs a parent; the root row
    // cannot do that.
    bool asSibling = !(IsComposite(*node_) && IsExpanded());
    if (asSibling && (IsRoot() || !parentNode)) {
        XinBeep();
        return;
    }
    auto errors = XiMake<XiErrorGroupImp>(0);
    const XiString text = XiHierClipboardText();
    if (text.IsEmpty()) {
        XinBeep();
        return;
    }
    // The text is read under the property of the node that will receive it, since that property
    // decides which children are possible.
    XiResProperty property = asSibling ? parentNode->GetProperty() : node_->GetProperty();
    bool done = PasteDefinitionText(text, property, errors, asSibling);
    // If an expanded composite cannot take the text as children, it is tried once more as
    // siblings. The group is emptied first, so a final report shows the errors of the second
    // attempt alone.
    if (!done && !asSibling && parentNode && !IsRoot()) {
        errors->Clear();
        done = PasteDefinitionText(text, parentNode->GetProperty(), errors, true);
    }
    if (done)
        return;
    // An attempt can fail without an error, for instance when no node could be inserted; then
    // there is nothing to show but a beep.
    if (errors->GetErrorCount() > 0)
        (void)errors->ForwardTo(XiMake<XiCvErrorDialogImp>());
    else
        XinBeep();
}

bool XiEditNodeImp::PasteDefinitionText(const XiString& text, const XiResProperty& property,
                                        const XiHandle<XiErrorGroupImp>& errors, bool asSibling) {
    XiHierNodeHandle hold(this);
    auto stream = XiMake<XiResStringStreamImp>(text, XiError(errors));
    auto parser = XiMake<XiResParseImp>(XiResCharStream(stream), XiError(errors), 0);
    XiResource reader = XiMake<XiResourceImp>(XiResStream(parser), property, ScriptContext(), XiError(errors),
                                              nullptr, 0, kNoRequiredCheck, 1);
    // Errors in the text end the paste before the target is touched, so a faulty fragment is not
    // inserted in part.
    if (errors->GetErrorCount() > 0 || reader->GetRoot().IsEmpty())
        return false;
    XiResNode target = asSibling ? XiResNode(node_->GetParentPointer()) : node_;
    XiEditNodeImp* targetRow = asSibling ? GetParentNode() : this;
    if (target.IsEmpty())
        return false;
    XiHandleArray parsed(10);
    const XiResNode& root = reader->GetRoot();
    // The nodes are listed with handles first, because the loop takes them out of root one after
    // another while it runs.
    XiHierPastedNodes(root, parsed);
    int32_t index = 0;
    // The anchor moves on with each inserted sibling, which preserves the order of the text: X and
    // Y pasted after B give B X Y, while a fixed anchor would give B Y X. As children they go to
    // index 0, 1 and so on, ahead of those already there.
    XiResNode anchor = node_;
    XiResNode first;
    for (int32_t i = 0; i < parsed.GetCount(); ++i) {
        XiResNode child(parsed.AtAs<XiResNodeImp>(i));
        if (XiHierAlreadyHeld(*target, *child))
            continue;
        (void)root->RemoveChild(child);
        const bool inserted = asSibling ? target->InsertChildAfter(anchor, child, kXiLinkParent)
                                        : target->InsertChildAt(index, child, kXiLinkParent);
        // A node the target refuses is dropped, and the rest of the text is still tried.
        if (!inserted)
            continue;
        if (asSibling)
            anchor = child;
        else
            ++index;
        if (first.IsEmpty())
            first = child;
        if (IsComposite(*child) && targetRow) {
            // The row was not made here: it appears through the notice sent by the insertion. It
            // may be missing, for example when the display mode hides the node.
            XiHandle<XiEditNodeImp> row = targetRow->FindChildNode(child.Get());
            if (row.IsSet())
                row->SetExpanded(true);
        }
    }
    // When nothing was inserted the result is false, which lets Paste try the text as siblings.
    if (first.IsEmpty())
        return false;
    if (targetRow) {
        XiHandle<XiEditNodeImp> row = targetRow->FindChildNode(first.Get());
        if (row.IsSet())
            FocusNewRow(row, !asSibling);
    }
    return true;
}

void XiEditNodeImp::FocusNewRow(const XiHandle<XiEditNodeImp>& row, bool asChild) {
    XiHierControlImp* control = GetControlPointer();
    if (!control)
        return;
    XiHierControlHandle held(control);
    // The layout has to be brought up to date first, because a row just added has no valid
    // position to scroll to.
    control->RecalcLayout();
    XiHandle<XiNodeElementImp> field = row->FirstFieldElement();
    if (field.IsSet()) {
        if (asChild)
            control->ScrollSubtreeIntoView(row);
        else
            control->ScrollNodeIntoView(row);
        control->SetCurrentNode(row, true);
        (void)control->SetFocusElement(row, field);
        return;
    }
    const int32_t count = row->VisibleChildCount();
    // A row without a field, such as a composite, passes the focus to its first visible child that
    // has one. The search goes one level deep; if it finds nothing, the row itself just becomes
    // current.
    for (int32_t i = 0; i < count; ++i) {
        XiHierNodeHandle child = row->VisibleChildAt(i);
        XiHandle<XiNodeElementImp> childField = child->FirstFieldElement();
        if (childField.IsEmpty())
            continue;
        // The subtree is scrolled first and the child last, so the child is in view even when the
        // subtree is higher than the window.
        control->ScrollSubtreeIntoView(row);
        control->ScrollNodeIntoView(child);
        control->SetCurrentNode(child, true);
        (void)control->SetFocusElement(child, childField);
        return;
    }
    control->SetCurrentNode(row, true);
}

// ---- insertion

void XiEditNodeImp::InsertProperty(const XiInsertNodeImp& entry) {
    XiHierNodeHandle hold(this);
    const XiResProperty& property = entry.GetProperty();
    XiResNode parent(node_->GetParentPointer());
    // The root row has no siblings to offer, so an entry chosen there is inserted below it
    // whatever the entry says.
    const bool asChild = entry.IsChildEntry() || IsRoot();
    // The sequence number decides where PlaceBySequence puts the row when it is built anew. It
    // comes from the property's position within the containing property, except with GetFlag21,
    // where a child gets 0 and a sibling gets this row's own number.
    int32_t sequence = 0;
    if (asChild) {
        if (!property->GetFlag21()) {
            XiResProperty found;
            node_->GetProperty()->FindPropertyByName(found, property->GetName(), &sequence);
        }
    } else if (property->GetFlag21()) {
        sequence = node_->GetOrder();
    } else {
        XiResProperty found;
        const XiResProperty& within = parent.IsSet() ? parent->GetProperty() : node_->GetProperty();
        within->FindPropertyByName(found, property->GetName(), &sequence);
    }
    auto created = XiMake<XiResNodeImp>(property, sequence, false);
    // A new boolean starts as true, while the other kinds take their default value.
    auto setValue = [&]() {
        if (property->GetKind() == kXiKindBoolean)
            (void)created->SetValue(XiValue(true));
        else
            created->SetDefaultValue();
    };
    // Value and required children are in place before the node is linked below, so the notice of
    // the insertion meets a finished node and its row is built complete.
    if (asChild) {
        created->AddRequiredChildren();
        setValue();
    } else {
        setValue();
        created->AddRequiredChildren();
    }
    if (asChild) {
        // A new node with the same number as the first child goes in front of it, otherwise
        // directly behind it. With a first child numbered 3, a new 3 gets index 0 and a new 5 gets
        // index 1.
        if (node_->GetChildCount() > 0) {
            XiResNode firstChild;
            node_->GetChild(firstChild, 0);
            if (firstChild->GetOrder() == sequence)
                (void)node_->InsertChildAt(0, created, kXiLinkParent);
            else
                (void)node_->InsertChildAfter(firstChild, created, kXiLinkParent);
        } else {
            (void)node_->AddChild(created, kXiLinkParent);
        }
    } else if (parent.IsSet()) {
        (void)parent->InsertChildAfter(node_, created, kXiLinkParent);
    } else {
        (void)node_->AddChild(created, kXiLinkParent);
    }
    XiEditNodeImp* parentRow = GetParentNode();
    // A sibling's row hangs below the parent row, so the search has to start there; a child's row
    // is found below this one.
    XiEditNodeImp* finder = asChild || !parentRow ? this : parentRow;
    XiHandle<XiEditNodeImp> row = finder->FindChildNode(created.Get());
    // The node is inserted even when no row shows it, as the display mode may hide it. There is
    // then nothing to expand or focus.
    if (row.IsEmpty())
        return;
    if (asChild) {
        SetExpanded(true);
        row->SetExpanded(true);
    } else if (IsComposite(*created)) {
        row->SetExpanded(true);
    }
    FocusNewRow(row, asChild);
}

void XiEditNodeImp::ListInsertable(const XiResBasePropertyImp& property, const XiHierNodeHandle& under,
                                   bool asChild, XiHierNodeHandle* found) {
    XiHandleArray definitions(10);
    property.CollectProperties(definitions);
    XiHierControlHandle control(under->GetControlPointer());
    for (int32_t d = 0; d < definitions.GetCount(); ++d) {
        XiResProperty definition(definitions.AtAs<XiResBasePropertyImp>(d));
        if (definition->IsHidden())
            continue;
        auto entry = XiMake<XiInsertNodeImp>(control, definition, asChild);
        const XiString& label = definition->GetName();
        XiHierNodeHandle previous;
        bool placed = false;
        // The count is read again for each definition, because the entries placed before have made
        // the list longer.
        const int32_t count = under->VisibleChildCount();
        for (int32_t i = 0; i < count && !placed; ++i) {
            XiHierNodeHandle at = under->VisibleChildAt(i);
            XiNodeElementImp* first = at->GetElementCount() > 0 ? at->ElementAt(0) : nullptr;
            // The entries are kept in alphabetical order regardless of case: the new one goes in
            // front of the first greater label. With Alpha and Gamma present, beta goes after
            // Alpha. Equal labels keep the order in which they came.
            if (first && first->IsKindOf(XiNodeTextElementImp::StaticTypeId()) &&
                XinStringCompareNoCase(static_cast<XiNodeTextElementImp*>(first)->GetText().c_str(),
                                       label.c_str()) > 0) {
                (void)under->InsertChildAfter(previous, entry);
                placed = true;
            }
            previous = at;
        }
        if (!placed)
            (void)under->AddChild(entry);
        // The entry for this row's own property is handed back, so that FillInsertList can hang
        // the possible children below it.
        if (found && definition.Get() == node_->GetProperty().Get())
            *found = entry;
    }
}

void XiEditNodeImp::FillInsertList(const XiHierNodeHandle& insertRoot) {
    XiEditNodeImp* parentRow = GetParentNode();
    // Without a parent row there are no siblings to list. The possible children stand at the top
    // level instead, and InsertProperty treats them as children because the row is the root.
    if (!parentRow || IsRoot()) {
        ListInsertable(*node_->GetProperty(), insertRoot, false, nullptr);
        MarkPresentProperties(*node_, *insertRoot);
        return;
    }
    XiHierNodeHandle own;
    ListInsertable(*parentRow->GetNode()->GetProperty(), insertRoot, false, &own);
    MarkPresentProperties(*parentRow->GetNode(), *insertRoot);
    const XiResBasePropertyImp& property = *node_->GetProperty();
    // own is empty when the parent's property does not offer this row's property. There is then no
    // entry to hang the children under, and the list stays at one level.
    if (property.IsHidden() || property.GetKind() != kXiKindComposite || own.IsEmpty())
        return;
    ListInsertable(property, own, true, nullptr);
    MarkPresentProperties(*node_, *own);
}

void XiEditNodeImp::MarkPresentProperties(const XiResNodeImp& node, const XiHierNodeImp& insertParent) {
    for (int32_t c = 0; c < node.GetChildCount(); ++c) {
        XiResNode child;
        node.GetChild(child, c);
        // A repeatable property may be inserted again, so its entry stays enabled. For the others
        // the entry remains visible but disabled: if a node already has its one title, say, the
        // title entry can be seen but not chosen.
        if (child->GetProperty()->IsRepeatable())
            continue;
        const int32_t count = insertParent.VisibleChildCount();
        for (int32_t i = 0; i < count; ++i) {
            XiHierNodeHandle at = insertParent.VisibleChildAt(i);
            if (at->IsKindOf(XiInsertNodeImp::StaticTypeId()) &&
                static_cast<XiInsertNodeImp*>(at.Get())->GetProperty().Get() == child->GetProperty().Get()) {
                at->SetEnabled(false);
                // The search stops at the first match, since ListInsertable adds one entry for
                // each collected definition.
                break;
            }
        }
    }
}
