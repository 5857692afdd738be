// The rows of the hierarchical editor: building them from definition nodes
// and keeping them in step with the nodes' change notices.

#include "runtime/controls/hier/edit_node.h"

#include <cassert>

#include "core/message_text.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/controls/hier/hier_edit.h"
#include "runtime/controls/hier/hier_messages.h"
#include "xi/classes/bitmap.h"
#include "xi/lib/lib_init.h"
#include "xin/services/scroll_clipboard.h"

namespace {

constexpr int32_t kButtonFaceColor = 2;
constexpr int32_t kExpandWidth = 16;
constexpr int32_t kDiamondHeight = 15;
constexpr int32_t kChoiceButtonSize = 15;

bool IsComposite(const XiResNodeImp& node) {
    return node.GetKind() == kXiKindComposite;
}

XiHandle<XiNodeTextElementImp> MakeLabel(XiEditNodeImp* row, const XiString& text, const XiFontHandle& font) {
    auto label = XiMake<XiNodeTextElementImp>(XiHierNodeHandle(row), text, font);
    label->SetBackColor(XiColor(XinColorSystemGet(kButtonFaceColor)));
    return label;
}

// Where the value text stands among a composite row's elements.
int32_t ValueElementIndex(int32_t mode) {
    // Mode 0 rows hold expander, insert button, label and value, so the value is element 3. The
    // other modes have no insert button, which moves it to 2. These numbers follow the order in
    // AddCompositeElements, and RefreshCompositeValue casts what it finds there to a text element,
    // so an element added in front of the value has to be counted here.
    return mode == 0 ? 3 : 2;
}

// The drop-down bitmap the XI library loaded at start-up; none when it
// could not load it.
XiHandle<XiBitmapImp> ComboBitmap() {
    XI_BITMAP* shared = XiDropDownBitmap();
    return shared ? XiHandle<XiBitmapImp>(XiMake<XiBitmapImp>(shared)) : XiHandle<XiBitmapImp>();
}

// The width 300 is also a marker: AddLeafElements passes fieldWidth == 300 to the field as its
// third argument. Giving another kind this width, or changing the number in one place, changes
// that argument too.
int32_t FieldWidth(int32_t kind) {
    switch (kind) {
    case kXiKindBoolean:
        return 50;
    case kXiKindString:
    case kXiKindExpression:
    case kXiKindBinary:
        return 300;
    default:
        return 150;
    }
}

} // namespace

// ---- value texts

void XiEditNodeFieldText(XiString& out, XiResNodeImp& node) {
    // Counterpart of the string case in SetValueText, which takes one quote off each end again. An
    // unset string shows as two quotes with nothing between them.
    if (node.GetKind() != kXiKindString) {
        node.GetValueText(out);
        return;
    }
    // The definition text form quotes and escapes; the field shows the
    // string itself between plain quotes.
    XiString raw = node.GetValue().IsSet() ? node.GetValue().AsString() : XiString();
    out = XiString("\"");
    out += raw;
    out += XiString("\"");
}

void XiEditNodeValueText(XiString& out, XiResNodeImp& node, bool cut) {
    out.Empty();
    // The first display-value child decides, even when its text is empty, because the loop ends
    // there. With no such child the text stays empty and the row gets no value element.
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        XiResNode child;
        node.GetChild(child, i);
        if (!child->GetProperty()->IsDisplayValue())
            continue;
        if (child->GetKind() == kXiKindString)
            out = child->GetValue().IsSet() ? child->GetValue().AsString() : XiString();
        else
            child->GetValueText(out);
        break;
    }
    // Mid takes the first and the last index, both included. With the limit of 30, a text of 30
    // characters stays whole, while one of 31 keeps indexes 0 to 29 and gains three dots, 33
    // characters in total.
    if (cut && out.GetLength() > kXiHierValueTextLimit) {
        XiString shortened = out.Mid(0, kXiHierValueTextLimit - 1);
        shortened += XiString("...");
        out = shortened;
    }
}

void XiEditNodeReport(int32_t code, const XiString& message) {
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    XiHandle<XiResProjectImp> project;
    application->FindProjectOf(project, XiString());
    // A project without an error receiver counts like no project, and the report goes to the
    // application instead. Without an application the message is dropped.
    if (project.IsSet() && project->GetErrors().IsSet()) {
        (void)project->GetErrors()->Report(code, message);
        return;
    }
    application->ReportError(code, message);
}

// ---- observers

void XiEditNodeClientImp::NodeUpdated(const XiHandle<XiResNodeImp>& node, const XiResNodeUpdate& notice) {
    if (row_ && notice.IsSet())
        row_->OnDefinitionChanged(node, static_cast<int32_t>(notice->Change));
}

void XiEditClientImp::NodeUpdated(const XiHandle<XiResNodeImp>& node, const XiResNodeUpdate& notice) {
    if (control_ && notice.IsSet())
        control_->OnDefinitionUpdate(node, notice->Via, static_cast<int32_t>(notice->Change),
                                     static_cast<int32_t>(notice->Kind));
}

XiEditNodeImp* XiEditRowTicketImp::GetRow() const {
    if (!row_)
        return nullptr;
    // A row taken out of its tree is gone for the user even while a handle
    // still holds it.
    if (!row_->IsRoot() && !row_->GetParentPointer())
        return nullptr;
    return row_;
}

// ---- construction

XiEditNodeImp::XiEditNodeImp(const XiHierControlHandle& control, const XiResNode& node, XiEditRowShape shape)
    : XiHierNodeImp(control, shape.root), node_(node) {
    assert(node.IsSet());
    // The elements made below are given counted handles to this row before its creator holds one.
    // The extra reference keeps the count from falling to zero when such a handle is released, and
    // is given back as the last step.
    IncRef();
    if (control.IsSet() && control->IsKindOf(XiHierEditImp::StaticTypeId()))
        mode_ = static_cast<XiHierEditImp*>(control.Get())->GetDisplayMode();
    if (shape.observe)
        client_ = XiMake<XiEditNodeClientImp>(this);
    if (IsComposite(*node_)) {
        if (shape.observe)
            node_->AddClient(client_);
        if (!shape.root) {
            // Rows in modes 0 and 2 start collapsed, which is why Rebuild has to reopen them
            // afterwards. Mode 1 keeps the state the base class set.
            if (mode_ != 1)
                SetExpanded(false);
            AddCompositeElements();
        }
        if (!shape.noChildren)
            BuildChildRows();
    } else if (!shape.root) {
        if (shape.observe) {
            // A leaf listens to its parent as well, because OnDefinitionChanged refreshes the
            // field on a notice about the parent too.
            if (XiResNodeImp* parent = node_->GetParentPointer()) {
                observedParent_ = XiResNode(parent);
                parent->AddClient(client_);
            }
            node_->AddClient(client_);
        }
        AddLeafElements();
    }
    DecRef();
}

XiEditNodeImp::~XiEditNodeImp() {
    // The ticket is cleared first, so a pending choice finds no row. node_ has to outlast
    // StopObserving, which still calls RemoveClient on it.
    if (ticket_.IsSet())
        ticket_->Clear();
    StopObserving();
    node_.Reset();
}

void XiEditNodeImp::StopObserving() {
    // The child rows are handled even when this row has no client of its own, as with a root built
    // without observing. A second call finds client_ empty and skips the block below.
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (ChildAt(i)->IsKindOf(XiEditNodeImp::StaticTypeId()))
            static_cast<XiEditNodeImp*>(ChildAt(i))->StopObserving();
    if (client_.IsSet()) {
        node_->RemoveClient(client_.Get());
        // The parent registered with, even when the node has left it since
        // (a removed node's row goes after the removal).
        if (observedParent_.IsSet())
            observedParent_->RemoveClient(client_.Get());
        client_->Detach();
        client_.Reset();
    }
    observedParent_.Reset();
}

bool XiEditNodeImp::RemoveChild(const XiHierNodeHandle& child) {
    // The base call drops the tree's handle to the row. This copy keeps the row alive until its
    // observers are gone, even if the caller's handle is changed by the removal.
    XiHierNodeHandle held = child;
    if (!XiHierNodeImp::RemoveChild(child))
        return false;
    // The control may hold the row a while longer (its top and bottom
    // rows): out of the tree it follows no more changes.
    if (held->IsKindOf(XiEditNodeImp::StaticTypeId()))
        static_cast<XiEditNodeImp*>(held.Get())->StopObserving();
    return true;
}

void XiEditNodeImp::RemoveAllChildren() {
    // The handles are gathered first because the rows can no longer be reached by index once the
    // base class has emptied the list.
    XiHandleArray rows(10);
    for (int32_t i = 0; i < GetChildCount(); ++i)
        rows.Append(XiHierNodeHandle(ChildAt(i)));
    XiHierNodeImp::RemoveAllChildren();
    for (int32_t i = 0; i < rows.GetCount(); ++i)
        if (rows.AtAs<XiHierNodeImp>(i)->IsKindOf(XiEditNodeImp::StaticTypeId()))
            rows.AtAs<XiEditNodeImp>(i)->StopObserving();
}

void XiEditNodeImp::AddCompositeElements() {
    XiHierControlImp* control = GetControlPointer();
    const XiFontHandle font = control ? control->GetFont() : XiFontHandle();
    AddElement(XiMake<XiNodeExpandElementImp>(XiHierNodeHandle(this)));
    if (mode_ == 0) {
        XiString insert;
        LookupString(insert, kXiMsgHierInsertButton);
        AddElement(XiMake<XiNodeTextButtonElementImp>(insert, font));
    }
    XiString label = node_->GetProperty()->GetName();
    label += XiString(":");
    AddElement(MakeLabel(this, label, font));
    XiString value;
    XiEditNodeValueText(value, *node_);
    // An empty value adds no element, so the element count tells whether the row has one.
    // RefreshCompositeValue depends on this.
    if (!value.IsEmpty())
        AddElement(MakeLabel(this, value, font));
}

void XiEditNodeImp::AddLeafElements() {
    XiHierControlImp* control = GetControlPointer();
    const XiFontHandle font = control ? control->GetFont() : XiFontHandle();
    int32_t width = kExpandWidth;
    if (mode_ == 0) {
        XiString insert;
        LookupString(insert, kXiMsgHierInsertButton);
        // This button is measured and not added. The diamond is made as wide as the expander and
        // insert button of a composite row, so the labels of both row types line up: a button 40
        // wide gives 16 + 40 + 4 = 60.
        XiNodeTextButtonElementImp measure(insert, font);
        width += measure.GetWidth() + 4;
    }
    AddElement(XiMake<XiNodeDiamondElementImp>(kDiamondHeight, width));
    const int32_t kind = node_->GetKind();
    // Such a row ends with two elements, diamond and label. RefreshFieldText recognizes it by its
    // kind or by having fewer than three elements.
    if (kind == kXiKindNone) {
        AddElement(MakeLabel(this, node_->GetProperty()->GetName(), font));
        return;
    }
    XiString label = node_->GetProperty()->GetName();
    label += XiString(":");
    AddElement(MakeLabel(this, label, font));
    const int32_t fieldWidth = FieldWidth(kind);
    // The field has to be element 2, after diamond and label, since RefreshFieldText writes to
    // that index. A drop-down button has to follow it directly, since OnKey looks for one at the
    // next index.
    auto field = XiMake<XiNodeFieldElementImp>(fieldWidth, font, fieldWidth == 300);
    XiString text;
    XiEditNodeFieldText(text, *node_);
    field->SetText(text);
    AddElement(field);
    if (kind == kXiKindKeyword || kind == kXiKindBoolean)
        AddElement(XiMake<XiEditNodeButtonElementImp>(field.Get(), kChoiceButtonSize, kChoiceButtonSize,
                                                      ComboBitmap()));
}

// BuildChildRows and MergeChildren share this test. If they filtered differently, a merge would
// add rows that a fresh build leaves out.
bool XiEditNodeImp::ShownInMode(const XiResNodeImp& child) const {
    if (mode_ != 2)
        return true;
    return IsComposite(child) && child.GetProperty()->GetId() != kXiHierOutlineHiddenKeyword;
}

XiHandle<XiEditNodeImp> XiEditNodeImp::MakeChildRow(const XiResNode& child) {
    // The new row's constructor builds its own child rows, so one call yields the whole subtree of
    // the node. It is not linked to this row yet.
    return XiMake<XiEditNodeImp>(XiHierControlHandle(GetControlPointer()), child, kXiEditChildRow);
}

void XiEditNodeImp::PlaceBySequence(const XiHandle<XiEditNodeImp>& row) {
    assert(row.IsSet() && row->GetParentPointer() == nullptr);
    const int32_t sequence = row->GetNode()->GetOrder();
    XiHierNodeHandle previous;
    const int32_t count = VisibleChildCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHierNodeHandle at = VisibleChildAt(i);
        assert(at->IsKindOf(XiEditNodeImp::StaticTypeId())); // an edit row has edit rows below
        auto* edit = static_cast<XiEditNodeImp*>(at.Get());
        // The new row goes in front of the first row with a greater number, so equal numbers keep
        // their order of arrival. With rows 1, 3, 3 a new 3 goes last and a new 2 goes after the
        // 1. If the very first row is greater, previous is still empty and the new row goes to the
        // front.
        if (edit->GetNode()->GetOrder() > sequence) {
            (void)InsertChildAfter(previous, row);
            return;
        }
        previous = at;
    }
    (void)AddChild(row);
}

void XiEditNodeImp::BuildChildRows() {
    for (int32_t j = 0; j < node_->GetChildCount(); ++j) {
        XiResNode child;
        node_->GetChild(child, j);
        if (!ShownInMode(*child))
            continue;
        PlaceBySequence(MakeChildRow(child));
    }
}

XiEditNodeImp* XiEditNodeImp::GetParentNode() const {
    XiHierNodeImp* parent = GetParentPointer();
    if (!parent || !parent->IsKindOf(XiEditNodeImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiEditNodeImp*>(parent);
}

XiNodeFieldElementImp* XiEditNodeImp::Field() const {
    for (int32_t i = 0; i < GetElementCount(); ++i)
        if (ElementAt(i)->IsKindOf(XiNodeFieldElementImp::StaticTypeId()))
            return static_cast<XiNodeFieldElementImp*>(ElementAt(i));
    return nullptr;
}

void XiEditNodeImp::ResumeEdits() {
    for (int32_t i = 0; i < GetElementCount(); ++i)
        ElementAt(i)->ResumeEdit();
}

void XiEditNodeImp::SuspendEdits() {
    for (int32_t i = 0; i < GetElementCount(); ++i)
        ElementAt(i)->SuspendEdit();
}

XiHandle<XiEditRowTicketImp> XiEditNodeImp::MakeTicket() {
    // Repeated calls share one ticket, so the destructor has a single one to clear.
    if (ticket_.IsEmpty())
        ticket_ = XiMake<XiEditRowTicketImp>(this);
    return ticket_;
}

// ---- finding rows

namespace {

// The visible edit row below the row that shows the node: its children in
// order, and with deep each child's rows before the next child.
XiHandle<XiEditNodeImp> FindShowing(const XiEditNodeImp& parent, const XiResNodeImp* node, bool deep) {
    const int32_t count = parent.VisibleChildCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHierNodeHandle at = parent.VisibleChildAt(i);
        if (!at->IsKindOf(XiEditNodeImp::StaticTypeId()))
            continue;
        auto* row = static_cast<XiEditNodeImp*>(at.Get());
        // Rows are matched by the identity of the node, not by its keyword or value, so two nodes
        // with equal content stay distinct.
        if (row->GetNode().Get() == node)
            return XiHandle<XiEditNodeImp>(row);
        if (!deep)
            continue;
        XiHandle<XiEditNodeImp> found = FindShowing(*row, node, deep);
        if (found.IsSet())
            return found;
    }
    return XiHandle<XiEditNodeImp>();
}

} // namespace

XiHandle<XiEditNodeImp> XiEditNodeImp::FindChildNode(const XiResNodeImp* node) const {
    return FindShowing(*this, node, false);
}

XiHandle<XiEditNodeImp> XiEditNodeImp::FindDescendantNode(const XiResNodeImp* node) const {
    return FindShowing(*this, node, true);
}

void XiEditNodeImp::CollectExpanded(const XiHierNodeImp* row, XiHandleArray& out) {
    // The list holds nodes rather than rows, because Rebuild destroys the rows before it restores
    // them. The starting row is not listed, and what was expanded beneath a collapsed row is not
    // recorded.
    if (!row->IsExpanded())
        return;
    const int32_t count = row->VisibleChildCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHierNodeHandle child = row->VisibleChildAt(i);
        if (!child->IsExpanded() || !child->IsKindOf(XiEditNodeImp::StaticTypeId()))
            continue;
        out.Append(static_cast<XiEditNodeImp*>(child.Get())->GetNode());
        CollectExpanded(child.Get(), out);
    }
}

void XiEditNodeImp::RestoreExpanded(const XiHierNodeImp* row, const XiHandleArray& expanded) {
    const int32_t count = row->VisibleChildCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHierNodeHandle child = row->VisibleChildAt(i);
        if (!child->IsKindOf(XiEditNodeImp::StaticTypeId()))
            continue;
        const XiResNodeImp* node = static_cast<XiEditNodeImp*>(child.Get())->GetNode().Get();
        bool listed = false;
        for (int32_t k = 0; k < expanded.GetCount() && !listed; ++k)
            listed = expanded.At(k).Get() == node;
        // Stopping at an unlisted row loses nothing as long as the nodes kept their places:
        // CollectExpanded lists a row before it looks below it, so a listed node has its parents
        // in the list as well.
        if (!listed)
            continue;
        child->SetExpanded(true);
        RestoreExpanded(child.Get(), expanded);
    }
}

// ---- keeping in step

void XiEditNodeImp::OnDefinitionChanged(const XiResNode& changed, int32_t code) {
    if (code == kXiChangeReleased || changed.IsEmpty())
        return;
    // Merging or rebuilding can drop handles to rows, so this one keeps the row alive until the
    // notice is handled.
    XiHierNodeHandle hold(this);
    if (changed.Get() == node_.Get()) {
        if (!IsComposite(*node_)) {
            RefreshFieldText();
            return;
        }
        if (!IsRoot())
            RefreshCompositeValue();
        // A pure value change leaves the set of children as it was, so the merge below is skipped.
        if (code == kXiChangeValue)
            return;
        if (XiHierControlImp* control = GetControlPointer())
            control->SetLayoutDirty(true);
        if (!MergeChildren())
            Rebuild();
        return;
    }
    if (IsRoot())
        return;
    // Reached when a leaf's observed parent reports a change. If the parent no longer holds the
    // node, the field is left alone.
    if (changed->HasChild(node_.Get()) && node_->GetKind() != kXiKindNone && !IsComposite(*node_))
        RefreshFieldText();
}

void XiEditNodeImp::RefreshFieldText() {
    if (node_->GetKind() == kXiKindNone || GetElementCount() < 3)
        return;
    XiString text;
    XiEditNodeFieldText(text, *node_);
    ElementAt(2)->SetText(text);
    if (XiHierControlImp* control = GetControlPointer())
        PaintRow(XiHierControlHandle(control));
}

void XiEditNodeImp::RefreshCompositeValue() {
    XiString value;
    XiEditNodeValueText(value, *node_);
    const int32_t at = ValueElementIndex(mode_);
    XiHierControlImp* control = GetControlPointer();
    bool changed = false;
    // The value element exists exactly when the count is one above its index: 4 elements in mode
    // 0, otherwise 3. A value that becomes empty keeps its element with an empty text, so this
    // test still holds next time.
    if (GetElementCount() == at + 1) {
        auto* element = static_cast<XiNodeTextElementImp*>(ElementAt(at));
        if (element->GetText().NotEquals(value)) {
            element->SetText(value);
            changed = true;
        }
    } else if (!value.IsEmpty()) {
        AddElement(MakeLabel(this, value, control ? control->GetFont() : XiFontHandle()));
        changed = true;
    }
    if (!changed || !control)
        return;
    XiHierControlHandle held(control);
    // The row is painted before and after the layout, because the new text can change the area it
    // takes up.
    PaintRow(held);
    control->RecalcLayout();
    PaintRow(held);
}

bool XiEditNodeImp::MergeChildren() {
    // Here i walks the rows and j the node's children. Rows A B C against children A C lose B;
    // rows A C against A B C gain B. Two new neighbours in the middle, rows A D against A B C D,
    // are beyond the one-step lookahead and return false. Rows may have been changed by then,
    // which does no harm because Rebuild discards them.
    int32_t i = 0, j = 0;
    auto rowShows = [&](int32_t index, const XiResNodeImp* node) {
        return index < GetChildCount() && ChildAt(index)->IsKindOf(XiEditNodeImp::StaticTypeId()) &&
               static_cast<XiEditNodeImp*>(ChildAt(index))->GetNode().Get() == node;
    };
    while (i < GetChildCount() || j < node_->GetChildCount()) {
        XiResNode d;
        if (j < node_->GetChildCount())
            node_->GetChild(d, j);
        if (d.IsSet() && !ShownInMode(*d)) {
            ++j;
            continue;
        }
        // With the rows used up, the loop condition guarantees that j is still in range, so d is
        // set here.
        if (i >= GetChildCount()) {
            (void)AddChild(MakeChildRow(d));
            ++i, ++j;
            continue;
        }
        // The index i stays put after a removal, because the next row moves into its place.
        if (d.IsEmpty()) {
            (void)RemoveChild(XiHierNodeHandle(ChildAt(i)));
            continue;
        }
        if (rowShows(i, d.Get())) {
            ++i, ++j;
            continue;
        }
        if (rowShows(i + 1, d.Get())) {
            (void)RemoveChild(XiHierNodeHandle(ChildAt(i)));
            continue;
        }
        if (j + 1 < node_->GetChildCount()) {
            XiResNode next;
            node_->GetChild(next, j + 1);
            // The row at i already shows the following child, so d is the one new node in between.
            // Neither index moves: the next pass finds the inserted row at i and advances both.
            if (rowShows(i, next.Get())) {
                XiHierNodeHandle previous = i > 0 ? XiHierNodeHandle(ChildAt(i - 1)) : XiHierNodeHandle();
                (void)InsertChildAfter(previous, MakeChildRow(d));
                continue;
            }
        }
        return false;
    }
    return true;
}

void XiEditNodeImp::Rebuild() {
    // The expanded nodes have to be collected before the rows go, and reopened after the new ones
    // are built.
    XiHandleArray expanded(10);
    CollectExpanded(this, expanded);
    RemoveAllChildren();
    BuildChildRows();
    RestoreExpanded(this, expanded);
}
