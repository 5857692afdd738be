// The insert list of the hierarchical editor and its popup window.

#include "runtime/controls/hier/hier_insert.h"

#include <cstring>

#include "runtime/controls/hier/edit_node.h"
#include "runtime/controls/hier/hier_edit.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xin/app.h"
#include "xin/host_paint.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/window_ops.h"
#include "xin/xin.h"

namespace {

constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyInsert = 312;
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kInsertWindowType = 6;
constexpr int32_t kInsertFrameKind = 2;
// Only a starting size: OnSize of the window later overwrites the right and bottom edges with
// those of the window.
constexpr XiRect kInsertControlRect{0, 0, 68, 200};

// Returns a reference, so the fallback is a static string that outlives the call. A row that is
// not an insert entry gets the static one, which lets the prefix search run over mixed rows
// without a cast that does not fit.
const XiString& EntryName(const XiHierNodeImp& row) {
    static const XiString none;
    if (!row.IsKindOf(XiInsertNodeImp::StaticTypeId()))
        return none;
    return static_cast<const XiInsertNodeImp&>(row).GetProperty()->GetName();
}

} // namespace

// ---- entries

XiInsertNodeImp::XiInsertNodeImp(const XiHierControlHandle& control, const XiResProperty& property,
                                 bool asChild)
    : XiHierNodeImp(control, false), property_(property), asChild_(asChild) {
    // The constructor makes handles to this object. The extra reference keeps the count from
    // falling to zero when such a temporary handle is released, which would destroy the object
    // while it is still being built.
    IncRef();
    const XiFontHandle font = control.IsSet() ? control->GetFont() : XiFontHandle();
    AddElement(XiMake<XiNodeTextElementImp>(XiHierNodeHandle(this), property->GetName(), font));
    if (!property->GetDescription().IsEmpty())
        SetNodeText(property->GetDescription());
    DecRef();
}

// ---- the insert control

XiHierInsertImp::XiHierInsertImp(int32_t id, const XiRect& rect, const XiHandle<XiEditNodeImp>& editRow,
                                 const XiHandle<XiHierEditImp>& editControl, bool openedByMouse)
    : XiHierControlImp(id, rect), editRow_(editRow), editControl_(editControl) {
    IncRef();
    Settings().SetMultipleSelection(true);
    Settings().SetClickReplacesSelection(true);
    Settings().SetWidenToContent(true);
    // The list's root is an edit row over the same node as the row being edited. It has to stand
    // before FillInsertList, which puts the entries under it.
    SetRoot(XiMake<XiEditNodeImp>(XiHierControlHandle(this), editRow_->GetNode(), kXiInsertRootRow));
    // When opened by mouse, the control starts as if the button were still down, so the release
    // that belongs to the opening click is not taken for a choice. Otherwise it is ready at once
    // and a start row is selected here; in the mouse case OnMouseUp selects it.
    state_ = openedByMouse ? kStatePressed : kStateReady;
    editRow_->FillInsertList(GetRoot());
    if (state_ == kStateReady) {
        XiHierNodeHandle start = StartRow();
        if (start.IsSet())
            XiHierControlImp::SetCurrentNode(start, true);
    }
    DecRef();
}

XiHierInsertImp::~XiHierInsertImp() = default;

XiHierNodeHandle XiHierInsertImp::FirstGroupWithChildren() const {
    const XiHierNodeHandle& root = GetRoot();
    const int32_t count = root->VisibleChildCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHierNodeHandle row = root->VisibleChildAt(i);
        if (row->VisibleChildCount() > 0)
            return row;
    }
    return XiHierNodeHandle();
}

// The first group that has visible children, else the first visible row. Callers test the handle
// before they use it.
XiHierNodeHandle XiHierInsertImp::StartRow() const {
    XiHierNodeHandle group = FirstGroupWithChildren();
    return group.IsSet() ? group : GetRoot()->VisibleChildAt(0);
}

// Does nothing without a window or when it is already closed, so repeated calls do no harm.
void XiHierInsertImp::CloseWindow() {
    XiWindowHandle window = GetTreeWindow();
    if (window.IsSet() && !window->IsClosed())
        (void)window->Close(false);
}

// Hands the entry to the edit row and closes the window. An empty handle, a disabled entry or a
// row that is no insert entry gives false and leaves the window open for another choice.
bool XiHierInsertImp::Pick(const XiHierNodeHandle& entry) {
    if (entry.IsEmpty() || !entry->IsEnabled() || !entry->IsKindOf(XiInsertNodeImp::StaticTypeId()))
        return false;
    // These two handles hold the control and the edit row until the function returns, since the
    // insertion and the closing may drop other references to them.
    XiHierControlHandle self(this);
    XiHandle<XiEditNodeImp> row = editRow_;
    row->InsertProperty(*static_cast<XiInsertNodeImp*>(entry.Get()));
    if (editControl_.IsSet())
        editControl_->Invalidate(true);
    CloseWindow();
    return true;
}

// ---- keys

bool XiHierInsertImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    const int32_t key = record.key;
    if (key == kKeyEnter) {
        (void)Pick(GetCurrentNode());
        return false;
    }
    // Space and Insert end here: they neither reach the base class nor disturb the search text.
    if (key == kKeySpace || key == kKeyInsert)
        return false;
    // Letters and Backspace drive the incremental search. Lower case counts only without Shift and
    // Control, upper case only without Control. Another key, such as a digit, clears the search
    // text and goes to the base class.
    const bool lower = (key >= 'a' && key <= 'z') || key == kKeyBackspace;
    const bool upper = key >= 'A' && key <= 'Z';
    if (!((lower && !record.control && !record.shift) || (upper && !record.control))) {
        searchText_.Empty();
        return XiHierControlImp::OnChar(control, record);
    }
    if (key == kKeyBackspace) {
        if (!searchText_.IsEmpty())
            searchText_ = searchText_.Mid(0, searchText_.GetLength() - 2);
    } else {
        // The first letter fixes where the search runs: among the children of a group if the
        // current row is a child entry, else among the top-level rows. The choice holds while
        // further letters are added and also decides which row is selected once Backspace has
        // emptied the text.
        if (searchText_.IsEmpty()) {
            const XiHierNodeHandle& current = GetCurrentNode();
            searchInChildren_ = current.IsSet() && current->IsKindOf(XiInsertNodeImp::StaticTypeId()) &&
                                static_cast<XiInsertNodeImp*>(current.Get())->IsChildEntry();
        }
        const char letter[2] = {static_cast<char>(key), 0};
        searchText_ += XiString(letter);
    }
    XiHierNodeHandle found;
    if (searchText_.IsEmpty()) {
        if (!searchInChildren_) {
            found = GetRoot()->VisibleChildAt(0);
        } else if (XiHierNodeHandle group = FirstGroupWithChildren(); group.IsSet()) {
            found = group->VisibleChildAt(0);
        }
    } else {
        XiHierNodeHandle group = GetRoot();
        if (searchInChildren_) {
            group = FirstGroupWithChildren();
            if (group.IsEmpty())
                group = GetRoot()->VisibleChildAt(GetRoot()->VisibleChildCount() - 1);
        }
        // The arithmetic here takes GetLength to count the terminating zero. For "co" it is 3, so
        // the prefix takes 2 characters of the name, and the shortening by GetLength() - 2 keeps
        // 1, the "c".
        const int32_t length = searchText_.GetLength();
        const int32_t count = group.IsSet() ? group->VisibleChildCount() : 0;
        for (int32_t i = 0; i < count; ++i) {
            XiHierNodeHandle row = group->VisibleChildAt(i);
            const XiString& name = EntryName(*row);
            const XiString prefix = name.Mid(0, length - 1);
            // Compares without regard to case. With "co", "Border" gives "Bo" and the loop goes
            // on, while "Color" gives "Co" and is the hit.
            const int32_t order = XinStringCompareNoCase(searchText_.c_str(), prefix.c_str());
            if (order == 0) {
                found = row;
                break;
            }
            // The early stop relies on the rows being in ascending order by name: with "co",
            // reaching "Data" ends the search because no later row can match.
            if (order < 0)
                break;
        }
    }
    if (found.IsSet()) {
        SetCurrentNode(found, true);
    } else {
        // A letter that leads to no row is taken back, so the next key continues from the text
        // before it.
        XinBeep();
        if (!searchText_.IsEmpty())
            searchText_ = searchText_.Mid(0, searchText_.GetLength() - 2);
    }
    return false;
}

// ---- mouse

bool XiHierInsertImp::OnMouseDown(XiMouseEvent& record) {
    XiRect own;
    GetRect(own);
    if (!own.Contains(record.point))
        return false;
    // If the focus cannot be moved here, the press is dropped before a row is marked as pressed.
    if (!MoveFocus(3))
        return false;
    pressed_ = HitTest(record.point.vertical);
    if (pressed_.IsSet()) {
        // The trap keeps the moves and the release coming to this window even when the pointer
        // leaves it. OnMouseUp lifts it.
        XiWindowHandle window = GetTreeWindow();
        if (window.IsSet() && window->GetNativeWindow())
            XinWindowMouseTrap(window->GetNativeWindow(), 1);
        SetCurrentNode(pressed_, true);
    }
    return true;
}

bool XiHierInsertImp::OnMouseMove(XiMouseEvent& record) {
    // Thins out the moves: one that comes sooner than kMoveInterval after the last handled one is
    // swallowed. An elapsed value of 0 is let through.
    const uint32_t elapsed = XinStopwatchElapsed();
    if (elapsed > 0 && elapsed < kMoveInterval)
        return true;
    XinStopwatchRestart();
    if (state_ == kStateReady && pressed_.IsEmpty())
        return XiHierControlImp::OnMouseMove(record);
    if (state_ == kStatePressed) {
        // A start point of zero in both directions means none is recorded yet. The distance is
        // therefore measured from the first move handled, not from the press that opened the
        // window.
        if (startPoint_.vertical == 0 && startPoint_.horizontal == 0) {
            startPoint_ = record.point;
        } else {
            const int32_t dv = record.point.vertical - startPoint_.vertical;
            const int32_t dh = record.point.horizontal - startPoint_.horizontal;
            // More than the threshold in either direction, vertical or horizontal, turns the
            // opening click into a drag. The same move then goes on to select the row under the
            // pointer.
            if (dv > kDragThreshold || dv < -kDragThreshold || dh > kDragThreshold || dh < -kDragThreshold)
                state_ = kStateDragging;
        }
    }
    if (state_ != kStateDragging)
        return true;
    (void)XiHierControlImp::OnMouseMove(record);
    XiHierNodeHandle under = HitTest(record.point.vertical);
    // Off the rows, the last one touched stays pressed. The identity test avoids selecting the
    // same row again on each move.
    if (under.IsSet() && under.Get() != pressed_.Get()) {
        pressed_ = under;
        SetCurrentNode(under, true);
    }
    return true;
}

bool XiHierInsertImp::OnMouseUp(XiMouseEvent& record) {
    if (state_ == kStateReady && pressed_.IsEmpty())
        return false;
    XinWindowMouseRelease();
    // A release chooses a row after a drag or after a press inside the ready list. The release of
    // an opening click without a drag falls through to the end, where the list stays open and
    // becomes ready.
    if (state_ != kStatePressed && pressed_.IsSet()) {
        XiHierControlHandle self(this);
        XiWindowHandle window = GetTreeWindow();
        // Without a window the release counts as inside. A release outside closes the list and
        // inserts nothing.
        const bool inside = window.IsEmpty() || window->GetPixelRect().Contains(record.point);
        if (inside) {
            // The pressed row is cleared before Pick, which may close the window. If Pick refuses
            // the entry, the list is left with no press pending.
            XiHierNodeHandle entry = pressed_;
            pressed_.Reset();
            (void)Pick(entry);
            return true;
        }
        CloseWindow();
        return true;
    }
    state_ = kStateReady;
    pressed_.Reset();
    XiHierNodeHandle group = FirstGroupWithChildren();
    if (group.IsSet()) {
        SetCurrentNode(group, true);
        ScrollSubtreeIntoView(group);
    } else if (XiHierNodeHandle first = GetRoot()->VisibleChildAt(0); first.IsSet()) {
        SetCurrentNode(first, true);
    }
    return true;
}

// ---- help

bool XiHierInsertImp::OnHelp() {
    const XiHierNodeHandle& current = GetCurrentNode();
    if (current.IsEmpty() || !current->IsKindOf(XiInsertNodeImp::StaticTypeId()) || editRow_.IsEmpty())
        return false;
    const auto* entry = static_cast<const XiInsertNodeImp*>(current.Get());
    const XiResBasePropertyImp& property = *entry->GetProperty();
    XiString topic = property.GetText32();
    if (property.GetKind() == kXiKindComposite) {
        if (topic.IsEmpty())
            topic = property.GetName();
    } else if (topic.IsEmpty()) {
        // The property that would contain the new one: for a child entry the edited row itself,
        // for a sibling entry that row's parent, or the row again when it has no parent.
        const XiEditNodeImp* parentRow = entry->IsChildEntry() ? editRow_.Get() : editRow_->GetParentNode();
        if (!parentRow)
            parentRow = editRow_.Get();
        const XiResBasePropertyImp& parent = *parentRow->GetNode()->GetProperty();
        const XiString& name = property.GetName();
        const XiString& parentName = parent.GetName();
        auto contains = [&](const char* part) { return std::strstr(parentName.c_str(), part) != nullptr; };
        // Decides between the property's own topic and its parent's. Under a parent named
        // "ActionList", a property "Color" gives "Color", but "ListId" gives the parent's
        // GetText32, or "ActionList" if that is empty. The match is case-sensitive.
        const bool own =
            !(name == "ListId") && !(name == "PerformOnParentList") &&
            (contains("Action") || contains("List") || parentName == "Window" || parentName == "Application");
        topic = own ? name : parent.GetText32().IsEmpty() ? parentName : parent.GetText32();
    }
    if (topic.IsEmpty())
        return false;
    XiWindowHandle window = GetTreeWindow();
    (void)XinHelpShow(window.IsSet() ? window->GetNativeWindow() : nullptr, topic.c_str());
    return true;
}

// ---- the window

void XiHierInsertWindowImp::Build(XiHandle<XiWindowImp>& out, const XiHandle<XiEditNodeImp>& editRow,
                                  const XiHandle<XiHierEditImp>& editControl, bool openedByMouse) {
    // The caller's handle is set first, so the window is already owned while its interface is
    // filled.
    out = XiHandle<XiWindowImp>(this);
    XiInterfaceImp& itf = *GetInterface();
    itf.SetOptionA(true);
    itf.SetOptionB(true);
    itf.SetSizeA(0);
    itf.SetSizeB(0);
    itf.SetWindowType(kInsertWindowType);
    itf.AddChild(XiMake<XiHierInsertImp>(kXiHierInsertControlId, kInsertControlRect, editRow, editControl,
                                         openedByMouse));
}

bool XiHierInsertWindowImp::Open(const XiRect& rect) {
    XiInterfaceImp& itf = *GetInterface();
    if (XinWindow* task = XinWindowTaskGet()) {
        auto parent = XiMake<XiWindowImp>(task);
        itf.AttachWindowId(*parent);
    }
    itf.SetFrameKind(kInsertFrameKind);
    itf.SetDefinitionRect(rect);
    return CreateFrame();
}

void XiHierInsertWindowImp::OnOpen() {
    XiWindowImp::OnOpen();
    XiHandle<XiControlImp> found;
    GetInterface()->FindById(found, kXiHierInsertControlId);
    if (found.IsEmpty() || !found->IsKindOf(XiHierInsertImp::StaticTypeId()))
        return;
    auto* control = static_cast<XiHierInsertImp*>(found.Get());
    (void)control->MoveFocus(0);
    // Selects the current row again now that the window exists; the constructor made its selection
    // before that. The layout is recalculated before scrolling so that the scroll works with
    // up-to-date row positions.
    XiHierNodeHandle current = control->GetCurrentNode();
    control->SetCurrentNode(current, true);
    if (current.IsSet()) {
        control->RecalcLayout();
        control->ScrollSubtreeIntoView(current);
    }
}

void XiHierInsertWindowImp::OnSize(XiSizeEvent& record) {
    XiWindowImp::OnSize(record);
    XiHandle<XiControlImp> found;
    GetInterface()->FindById(found, kXiHierInsertControlId);
    if (found.IsEmpty() || !found->IsKindOf(XiHierInsertImp::StaticTypeId()))
        return;
    auto* control = static_cast<XiHierInsertImp*>(found.Get());
    const XiRect pixels = GetPixelRect();
    // Only the right and bottom edges follow the window; the left and top stay as Build set them,
    // so the list fills the window from its corner.
    control->SetRight(pixels.right);
    control->SetBottom(pixels.bottom);
}
