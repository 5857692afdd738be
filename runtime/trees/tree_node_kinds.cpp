// The expression bitmap and the action node of the first-generation tree.
#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "runtime/controls/change_notice.h"
#include "runtime/trees/tree.h"
#include "runtime/trees/tree_node.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"

// --- Expression bitmaps -------------------------------------------------------------

XiCvTreeExpressionBitmapImp::XiCvTreeExpressionBitmapImp(XiResourceImp& reader) {
    // A definition that is not a composite leaves the bitmap and the condition empty. Test then
    // answers false, so ChooseBitmap passes over the entry.
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwTreeNodeBitmap: {
            ReadApplicationBitmap(reader, bitmap_);
            if (bitmap_.IsSet()) {
                // Offsets that came with the bitmap's definition are discarded.
                bitmap_->SetOffsetX(0);
                bitmap_->SetOffsetY(0);
            }
            break;
        }
        case kXiKwTreeNodeCondition:
            condition_.Read(reader);
            break;
        default:
            // An unknown composite has to be skipped as a whole, or the loop would go on with the
            // properties inside it. A simple property needs no skipping.
            if (reader.GetCurrent().IsSet() && reader.GetCurrent()->GetKind() == kXiKindComposite)
                reader.SkipRest(); // anything else is passed over quietly
            break;
        }
    }
}

XiCvTreeExpressionBitmapImp::XiCvTreeExpressionBitmapImp(const XiHandle<XiBitmapImp>& bitmap,
                                                         const XiExpr& condition)
    : bitmap_(bitmap) {
    condition_.Set(condition);
}

// The bitmap is shared through its handle. The condition is handed over in its bound form, not as
// it was defined.
XiHandle<XiCvTreeExpressionBitmapImp> XiCvTreeExpressionBitmapImp::Clone() const {
    return XiMake<XiCvTreeExpressionBitmapImp>(bitmap_, condition_.Bound);
}

// False stands for a missing condition as well as for one that could not be bound.
bool XiCvTreeExpressionBitmapImp::Bind(const XiResScope& context) {
    if (condition_.IsEmpty())
        return false;
    return condition_.Bind(context, XiHandle<XiExprParserImp>());
}

// An entry without a condition does not hold, so it cannot hide the entries after it or the node's
// plain bitmap.
bool XiCvTreeExpressionBitmapImp::Test(const XiExprContext& context) {
    if (condition_.IsEmpty())
        return false;
    XiValue value;
    condition_.Evaluate(value, context, false);
    // A condition that gives no value does not hold: the next one is tried.
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

// --- Action nodes ---------------------------------------------------------------------

XiCvTreeActionNodeImp::XiCvTreeActionNodeImp(XiResourceImp& reader, XiCvInterfaceImp* interface,
                                             XiCvTreeImp* tree, bool isRoot)
    : XiCvTreeAbstractNodeImp(reader, tree, isRoot), buttonFont_(DefaultFont()) {
    // Reading properties may create and drop handles to this node. The extra reference keeps the
    // count from reaching zero before the constructor ends, so no return may come between this
    // call and DecRef.
    IncRef();
    XiHierNodeImp::SetExpanded(false);
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            if (!ReadProperty(reader, interface))
                reader.ReportUnknownProperty();
    DecRef();
}

// The action is copied as a handle, so a clone's button runs the same action object as its source.
// The label goes through TakeBound instead of a plain copy. Elements are not built here;
// BuildElements does that for each clone.
XiCvTreeActionNodeImp::XiCvTreeActionNodeImp(const XiCvTreeActionNodeImp& source)
    : XiCvTreeAbstractNodeImp(source), buttonFont_(source.buttonFont_), action_(source.action_) {
    TakeBound(label_, source.label_);
}

// Takes the button property itself and leaves the rest to the base. A false answer from there
// makes the constructor report the property as unknown.
bool XiCvTreeActionNodeImp::ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    if (reader.GetKeywordId() != kXiKwTreeNodeButton)
        return XiCvTreeAbstractNodeImp::ReadProperty(reader, interface);
    ReadButton(reader, interface);
    return true;
}

void XiCvTreeActionNodeImp::ReadButton(XiResourceImp& reader, XiCvInterfaceImp* interface) {
    if (!reader.ExpectComposite())
        return;
    // Stays empty when there is no interface or it has no context; the action is then made without
    // one, and BindNames supplies the node's context later.
    const XiHandle<XiResVariableContextImp> context(
        interface && interface->GetContext().IsSet() ? interface->GetContext().Get() : nullptr);
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwTreeNodeText:
            label_.Read(reader);
            break;
        case kXiKwTreeNodeFont:
            (void)ReadFontDefinition(reader, buttonFont_);
            break;
        case kXiKwTreeNodeButtonAction:
            MakeGroupAction(action_, reader, context);
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

XiHandle<XiCvTreeAbstractNodeImp> XiCvTreeActionNodeImp::Clone() const {
    return XiHandle<XiCvTreeAbstractNodeImp>(new XiCvTreeActionNodeImp(*this));
}

void XiCvTreeActionNodeImp::BuildElements() {
    // Has to be read before the base call, which adds elements itself. A node with just its expand
    // box counts 1 here and 3 after the base has added a bitmap and a text, so a later test would
    // take it for built and leave out the button.
    const bool built = GetElementCount() > 1;
    XiCvTreeAbstractNodeImp::BuildElements();
    if (built || action_.IsEmpty())
        return;
    XiHandle<XiHierNodeImp> keep(this);
    // The label uses GetContext(false) throughout: it is bound in that context in BindNames and
    // evaluated in it here, in RefreshAll and in DataChanged.
    const XiExprContext context = GetContext(false);
    XiString label;
    if (!label_.IsEmpty()) {
        XiValue value;
        label_.Evaluate(value, context, false);
        if (value.IsSet())
            label = value.AsString();
    }
    XiCvTreeImp* tree = OwningTree();
    const XiFontHandle treeFont = tree ? tree->GetFont() : XiFontHandle();
    auto button = XiMake<XiNodeTextButtonElementImp>(label, treeFont);
    const XiFontHandle defaultFont = DefaultFont();
    // buttonFont_ starts out as the default font, so a difference from it shows that the
    // definition named one. The order is the button's font, then the node's, then the tree's.
    if (buttonFont_.IsSet() && buttonFont_ != defaultFont)
        button->SetFont(buttonFont_);
    else if (GetFont().IsSet() && GetFont() != defaultFont)
        button->SetFont(GetFont());
    else
        button->SetFont(treeFont);
    button->SetAction(action_);
    // Unlike the text element, the button is measured with the tree's window. Without a tree it is
    // added unmeasured.
    if (tree)
        button->CalcSize(tree->GetTreeWindow(), XiRect{});
    AddElement(button);
    DropIfConstant(label_);
}

// A selected action node answers true with an empty name, which differs from false: there is a
// selection, but no view belongs to it.
bool XiCvTreeActionNodeImp::GetSelectedViewName(XiString& out) {
    if (IsSelected()) {
        out = XiString();
        return true;
    }
    return XiCvTreeAbstractNodeImp::GetSelectedViewName(out);
}

// The action and the label are bound in the node's own context; the one passed in goes to the base
// alone. A label that cannot be bound is emptied, so the button is still built but has no text.
void XiCvTreeActionNodeImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    const XiResScope binding = GetContext(false);
    if (action_.IsSet())
        action_->Bind(XiHandle<XiResVariableContextImp>(
            binding.IsSet() ? static_cast<XiResVariableContextImp*>(binding.Get()) : nullptr));
    if (!label_.IsEmpty() && !label_.Bind(binding, XiHandle<XiExprParserImp>()))
        label_.Set(XiExpr());
    XiCvTreeAbstractNodeImp::BindNames(context);
}

// Saving and restoring must use the same keyword, or a saved state would not be matched to this
// kind of node.
void XiCvTreeActionNodeImp::RestoreState(XiResourceImp& reader, XiResKeywordId keyword) {
    RestoreKindState(reader, keyword, kXiKwTreeNodeAction);
}

void XiCvTreeActionNodeImp::SaveState(XiResNodeBuilder& builder) {
    SaveKindState(builder, kXiKwTreeNodeAction);
}

void XiCvTreeActionNodeImp::RefreshAll() {
    XiCvTreeAbstractNodeImp::RefreshAll();
    XiHandle<XiNodeElementImp> button = FindTextButtonElement();
    // An empty label here may be a constant that was dropped after building, so the button keeps
    // its text. There is no button before BuildElements has run or when the node has no action.
    if (label_.IsEmpty() || button.IsEmpty())
        return;
    XiValue value;
    label_.Evaluate(value, GetContext(false), false);
    button->SetText(value.IsSet() ? value.AsString() : XiString());
}

bool XiCvTreeActionNodeImp::DataChanged(const XiHandleArray& changes) {
    // The base call comes first and is unconditional because it also passes the changes on to the
    // children. Its answer is returned when the label is not affected.
    bool answer = XiCvTreeAbstractNodeImp::DataChanged(changes);
    XiHandle<XiNodeElementImp> button = FindTextButtonElement();
    const XiExprContext context = GetContext(false);
    if (button.IsEmpty() || !XiCvRefersToChangedContext(changes, label_, context.Get()))
        return answer;
    XiValue value;
    label_.Evaluate(value, context, false);
    button->SetText(value.IsSet() ? value.AsString() : XiString());
    return true;
}

void XiCvTreeActionNodeImp::WriteTestState(XiResNodeBuilder& builder) {
    if (!builder.BeginNode(kXiKwTreeNodeAction))
        return;
    XiCvTreeAbstractNodeImp::WriteTestState(builder);
    (void)builder.EndComposite(kXiKwTreeNodeAction);
}

// --- The database client ----------------------------------------------------------

void XiCvTreeClientImp::OnInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    if (!ignoreRows_ && node_)
        node_->OnRowInserted(table, row);
}

void XiCvTreeClientImp::OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    if (!ignoreRows_ && node_)
        node_->OnRowUpdated(table, oldRow, newRow);
}

void XiCvTreeClientImp::OnDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    if (!ignoreRows_ && node_)
        node_->OnRowDeleted(table, row);
}

void XiCvTreeClientImp::OnRefresh(XiDbTableImp& table, bool flag) {
    (void)table, (void)flag;
    // A reset is passed on even while ignoreRows_ is set; the flag holds back just the single row
    // changes above.
    if (node_)
        node_->OnViewReset();
}
