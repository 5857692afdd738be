// The tree control's mouse, keyboard and scroll-bar events.

#include <algorithm>
#include <cassert>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/controls/tree/hier_control.h"
#include "xi/lib/preferences.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

// Key codes as the key event carries them. Some keys have two codes that OnChar treats alike: 307
// and 309 are both Home, 308 and 310 both End, and 313 and 314 act as Left and Right.
constexpr int32_t kKeyTab = 9, kKeyLineFeed = 10, kKeyReturn = 13, kKeySpace = 32;
constexpr int32_t kKeyUp = 301, kKeyDown = 302, kKeyRight = 303, kKeyLeft = 304;
constexpr int32_t kKeyPageUp = 305, kKeyPageDown = 306, kKeyHome = 307, kKeyEnd = 308;
constexpr int32_t kKeyHome2 = 309, kKeyEnd2 = 310, kKeyInsert = 312;
constexpr int32_t kKeyControlLeft = 313, kKeyControlRight = 314, kKeyBackTab = 315;
// The control id that an in-place editor's scroll events carry; OnTabChange hands them to the
// element being edited instead of scrolling the tree.
constexpr int32_t kEditorChildId = 31000;
constexpr int32_t kCursorNormal = 0, kCursorField = 1, kCursorSplit = 5;
// Content units that one click on a horizontal bar arrow moves by.
constexpr int32_t kHorizontalStep = 10;
constexpr int16_t kHorizontalBar = 0;

int32_t BarWidth() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
}

} // namespace

// ---- helpers

void XiHierControlImp::Capture() {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (XinWindow* w = itf.IsSet() ? itf->GetWindowHandle() : nullptr)
        XinWindowMouseTrap(w, 0);
}

void XiHierControlImp::SetCursorShape(int32_t shape) {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (itf.IsSet() && itf->IsCreated())
        itf->SetCursor(shape);
}

// The line is drawn in a not-xor mode, so drawing it a second time at the same position erases it.
// Callers rely on this: a drag draws at the old position to erase, then at the new one, and the
// release draws once more. A missing or extra call would leave a line on the screen.
void XiHierControlImp::DrawSplitLine(int32_t position) {
    const XiWindowHandle window = GetTreeWindow();
    if (window.IsEmpty())
        return;
    XiRect r;
    GetRect(r);
    XiDrawContext dc(window);
    dc.SetDrawMode(kXiDrawModeNotXor);
    dc.SetPen(XiDrawPen().Set(XiColor(), kXiPenDashed, 6));
    XiPoint from, to;
    dc.DrawLine(from.Set(r.left + settings_.GetMarginLeft(), r.top + position + 4),
                to.Set(r.right - settings_.GetMarginRight() - 6, r.top + position + 4), kXiDrawModeNotXor);
    // The copy mode is put back so that later drawing does not invert what is under it.
    dc.SetDrawMode(kXiDrawModeCopy);
}

// The bottom and right edges are excluded, so a box whose top equals its bottom contains no point
// and cannot be pressed.
bool XiHierControlImp::InSplitBox(const XiPoint& p) const {
    return panes_.splitBox_.top <= p.vertical && p.vertical < panes_.splitBox_.bottom &&
           panes_.splitBox_.left <= p.horizontal && p.horizontal < panes_.splitBox_.right;
}

bool XiHierControlImp::InNodeColumn(const XiPoint& p) const {
    XiRect r;
    GetRect(r);
    // The strip of the vertical bar at the right and the footer at the bottom do not belong to the
    // node area. With a right edge of 300 and a bar 16 wide, 283 is the last horizontal position
    // inside.
    return r.Contains(p) && p.horizontal < r.right - BarWidth() &&
           p.vertical < r.bottom - panes_.footerHeight_;
}

void XiHierControlImp::FocusFirstField(const XiHierNodeHandle& node) {
    if (node.IsEmpty())
        return;
    XiHandle<XiNodeElementImp> field = node->FirstFieldElement();
    // The answer is ignored: when the old element keeps its edit or the field cannot start one,
    // the node stays current without an edit of its own.
    if (field.IsSet())
        SetFocusElement(node, field);
}

void XiHierControlImp::Enter(const XiHierNodeHandle& node) {
    if (node.IsEmpty())
        return;
    // The node becomes current before its field takes the edit focus; a node without a field
    // element still becomes current.
    SetCurrentNode(node, true);
    FocusFirstField(node);
}

// Walks over the nodes in the given direction until one is enabled. Empty when the walk runs off
// the end or the start node is empty, so callers have to test the result.
XiHierNodeHandle XiHierControlImp::Enabled(XiHierNodeHandle node, bool forward) const {
    while (node.IsSet() && !node->IsEnabled())
        node = forward ? root_->NextNode(node.Get(), false) : root_->PreviousNode(node.Get(), false);
    return node;
}

XiHierNodeHandle XiHierControlImp::FirstEnabledChild(const XiHierNodeImp* node, bool last) const {
    assert(node != nullptr);
    const int32_t n = node->VisibleChildCount();
    for (int32_t k = 0; k < n; ++k) {
        // With last set the children are tried from the end: of 4 children, k = 0 looks at index
        // 3.
        XiHierNodeHandle child = node->VisibleChildAt(last ? n - 1 - k : k);
        if (child->IsEnabled())
            return child;
    }
    return XiHierNodeHandle();
}

// ---- mouse

bool XiHierControlImp::OnMouseDown(XiMouseEvent& record) {
    // Hit testing reads row positions, so an owed layout has to be settled before the press is
    // looked at.
    SettleLayout();
    inMouseDown_ = true;
    const bool answer = Press(record);
    // The flag goes down before the replay; otherwise OnMouseUp would store the release again
    // instead of handling it. One release is kept, so a later one during the same press replaces
    // it.
    inMouseDown_ = false;
    if (mouseUpPending_) {
        mouseUpPending_ = false;
        XiMouseEvent up(pendingUpPoint_, pendingUpShift_, pendingUpControl_, pendingUpButton_, 0);
        OnMouseUp(up);
    }
    return answer;
}

bool XiHierControlImp::OnMouseUp(XiMouseEvent& record) {
    if (inMouseDown_) {
        // A hook that runs actions may pump messages: the release is
        // replayed once the press is done.
        pendingUpPoint_ = record.point;
        pendingUpShift_ = record.shift;
        pendingUpControl_ = record.control;
        pendingUpButton_ = record.button;
        mouseUpPending_ = true;
        return false;
    }
    return Release(record);
}

// Finds the row, then tries in turn the split box, the node's own handling, a selection change
// left to the release, the popup of the right button, and at last the selection by a plain or
// shift press. pressedNode_ is what later moves and the release act on; when it ends up empty,
// Release does nothing.
bool XiHierControlImp::Press(XiMouseEvent& record) {
    XiRect r;
    GetRect(r);
    scrollShift_ = 0;
    XiHierNodeHandle hit = HitTest(record.point.vertical);
    // A press on a row makes the row's pane current; a press below the last row leaves the current
    // pane as it was.
    if (hit.IsSet())
        panes_.currentPane_ =
            IsSplit() && record.point.vertical >= r.top + panes_.splitPosition_ ? kLowerPane : kUpperPane;
    mouseUp_.MarkHandled();
    mouseDown_.Set(record, hit);
    if (!r.Contains(record.point) || record.point.vertical > r.bottom - panes_.footerHeight_)
        return false;
    if (!MoveFocus(3))
        return false;
    // A press in the split box starts a drag and goes no further, so the selection and
    // pressedNode_ stay untouched.
    if (InSplitBox(record.point)) {
        Capture();
        splitterDragging_ = true;
        DrawSplitLine(panes_.splitPosition_);
        return true;
    }
    pressedNode_ = hit;
    pressedRect_ = hit.IsSet() ? hit->GetRect() : XiRect{};
    // Hit testing takes the window position, but nodes work in content coordinates, so they get a
    // copy of the event with the point converted.
    XiMouseEvent content = record;
    content.point = ContentPointFromWindow(record.point);
    const bool took = hit.IsSet() && hit->OnMouseDown(SelfTree(), content);
    if (!record.shift && !record.control)
        selectionState_.ResetAnchor();
    // A control press, or a press on a node already selected, leaves that node's selection alone
    // for now: Release calls SetCurrentNode for it. Other selected rows therefore stay selected
    // while the button is down.
    if (!mouseDown_.GetShift() && (mouseDown_.GetControl() || (hit.IsSet() && hit->IsSelected()))) {
        bool deferred = true;
        // A control press on another node starts a multiple selection. If nothing is selected yet,
        // the current node is selected first, so that it belongs to the selection together with
        // the node the release adds.
        if (mouseDown_.GetControl() && hit.IsSet() && hit.Get() != current_.Get() && current_.IsSet() &&
            settings_.GetMultipleSelection() && !settings_.GetClickReplacesSelection()) {
            if (CanExtendSelection(current_, hit)) {
                if (selection_.GetCount() == 0)
                    current_->SetSelected(true, XiSelectReach::kNode, XiSelectPaint::kRepaint);
                RebuildSelection();
            } else {
                // Refused: the press goes on as a plain click.
                mouseDown_.SetControl(false);
                deferred = false;
            }
        }
        extendingSelection_ = false;
        if (deferred)
            return true;
    }
    // Only a node that took the press keeps it. Otherwise pressedNode_ is emptied below, and the
    // moves and the release that follow are not passed to the node.
    if (pressedNode_.IsSet() && took) {
        autoScrollTicks_ = 0;
        Capture();
        // The mouse is let go before the popup opens. If a popup came up, it ends the press and
        // pressedNode_ is emptied, which is why hit is the node made current below; if none did,
        // the mouse is captured again for the rest of the press.
        if (record.button == 1) {
            XinWindowMouseRelease();
            XiHandle<XiControlImp> popup;
            OpenPopup(popup, pressedNode_, record.point, true);
            if (popup.IsSet())
                pressedNode_.Reset();
            else
                Capture();
            SetCurrentNode(pressedNode_.IsSet() ? pressedNode_ : hit, !record.control);
        } else if (settings_.GetClickReplacesSelection()) {
            SetCurrentNode(pressedNode_, true);
        } else {
            bool plain = true;
            // Shift extends the selection from the current node among siblings, and control with
            // it keeps what is selected outside the range. extendingSelection_ tells Release not
            // to reduce the range to the pressed node.
            if (record.shift && current_.IsSet() && CanExtendSelection(current_, pressedNode_)) {
                extendingSelection_ = true;
                pressedRect_ = current_->GetRect();
                const XiExtendClear others =
                    record.control ? XiExtendClear::kKeepOthers : XiExtendClear::kClearOthers;
                ExtendSelectionTo(record.point.vertical, others, XiExtendWalk::kSiblingsOnly);
                plain = false;
            }
            if (plain) {
                extendingSelection_ = false;
                // SetCurrentNode may scroll the pane under a pointer that has not moved. The
                // difference is kept so OnMouseMove can still find the row that was pressed: a
                // scroll from 40 to 60 gives -20, and a pointer at 100 is then looked up at 80,
                // which is content position 140 as before.
                const int32_t before = GetPaneScroll();
                // The control state comes from mouseDown_ and not from the event, because a
                // refused extension clears it there to turn the press into a plain click.
                SetCurrentNode(pressedNode_, !mouseDown_.GetControl());
                scrollShift_ = before - GetPaneScroll();
            }
        }
    } else if (pressedNode_.IsSet()) {
        pressedNode_.Reset();
    }
    // A right press below the rows opens the popup for the first visible child, or for the root
    // when there is none. The root itself is not made current.
    if (hit.IsEmpty() && record.button == 1) {
        XiHierNodeHandle first = root_->VisibleChildAt(0);
        XiHierNodeHandle target = first.IsSet() ? first : root_;
        XinWindowMouseRelease();
        XiHandle<XiControlImp> popup;
        OpenPopup(popup, target, record.point, true);
        if (popup.IsSet() && target.Get() != root_.Get())
            SetCurrentNode(target, !record.control);
    }
    return true;
}

// Ends what Press began: a split drag is finished first and returns at once; otherwise the pressed
// node gets the release and the selection change that the press put off is made here.
bool XiHierControlImp::Release(XiMouseEvent& record) {
    XiRect r;
    GetRect(r);
    XiHierNodeHandle hit = HitTest(record.point.vertical);
    mouseUp_.Set(record, hit);
    if (splitterDragging_) {
        XinWindowMouseRelease();
        // Drawn at the last drag position to erase the line before the panes are laid out anew.
        DrawSplitLine(panes_.splitPosition_);
        splitterDragging_ = false;
        SetSplitPosition(record.point.vertical);
        SetCursorShape(InSplitBox(record.point) ? kCursorSplit : kCursorNormal);
        Invalidate(false);
        return true;
    }
    if (pressedNode_.IsEmpty())
        return false;
    XinWindowMouseRelease();
    // The handle is copied and the member emptied before the node runs its handler, so the node
    // stays alive and events arriving meanwhile find no press in progress.
    XiHierNodeHandle n = pressedNode_;
    pressedNode_.Reset();
    XiMouseEvent content = record;
    content.point = ContentPointFromWindow(record.point);
    n->OnMouseUp(SelfTree(), content);
    const XiHierNodeImp* parent = n->GetParentPointer();
    // The keys held at the release decide, not those at the press: control with the left button
    // toggles the node, anything else selects it alone. A range just made by shift is left as it
    // is, and so is the selection when the parent is disabled.
    if (!extendingSelection_ && parent && parent->IsEnabled())
        SetCurrentNode(n, !(mouseUp_.GetControl() && mouseUp_.GetButton() == 0));
    // A control click makes its node the anchor, the fixed end from which a later extension
    // starts.
    if (mouseUp_.GetControl() && !mouseUp_.GetShift())
        selectionState_.SetAnchorNode(n);
    scrollShift_ = 0;
    RebuildSelection();
    if (record.button == 1)
        OnRightButtonUp(record.point);
    return true;
}

bool XiHierControlImp::OnMouseDoubleClick(XiMouseEvent& record) {
    SettleLayout();
    if (!InNodeColumn(record.point))
        return false;
    if (!MoveFocus(3))
        return false;
    // pressedNode_ stays set after the double click, so a release that follows is handled as the
    // end of a press.
    pressedNode_ = HitTest(record.point.vertical);
    if (pressedNode_.IsEmpty())
        return false;
    XiHierNodeHandle node = pressedNode_;
    XiMouseEvent content = record;
    content.point = ContentPointFromWindow(record.point);
    node->OnDoubleClick(SelfTree(), content);
    RebuildSelection();
    return true;
}

bool XiHierControlImp::OnMouseMove(XiMouseEvent& record) {
    SettleLayout();
    XiRect r;
    GetRect(r);
    if (splitterDragging_) {
        // The split stays at least 1 below the top and 7 above the bottom: a height of 200 allows
        // 1 to 193. The inner maximum keeps the upper bound from dropping below the lower one in a
        // very low control, which std::clamp does not permit.
        const int32_t position =
            std::clamp(record.point.vertical - r.top, 1, std::max(1, r.bottom - r.top - 7));
        if (position != panes_.splitPosition_) {
            // The first call erases the line at the old position and the second draws it at the
            // new one, so splitPosition_ has to change between them. The panes are laid out again
            // at the release.
            DrawSplitLine(panes_.splitPosition_);
            panes_.splitPosition_ = static_cast<int16_t>(position);
            DrawSplitLine(panes_.splitPosition_);
        }
    }
    if (splitterDragging_ || InSplitBox(record.point)) {
        SetCursorShape(kCursorSplit);
        return true;
    }
    int32_t cursor = kCursorNormal;
    if (InNodeColumn(record.point)) {
        // scrollShift_ makes up for a scroll that the press itself caused; it is 0 at other times.
        XiHierNodeHandle hover = HitTest(record.point.vertical + scrollShift_);
        if (hover.IsSet()) {
            XiPoint p = ContentPointFromWindow(record.point);
            p.vertical += scrollShift_;
            XiHandle<XiNodeElementImp> element = hover->FindElementAt(p);
            if (element.IsSet() && element->IsKindOf(XiNodeFieldElementTypeId()))
                cursor = kCursorField;
        }
    }
    SetCursorShape(cursor);
    if (pressedNode_.IsEmpty())
        return false;
    XiHierNodeHandle node = pressedNode_;
    XiMouseEvent content = record;
    content.point = ContentPointFromWindow(record.point);
    node->OnMouseMove(SelfTree(), content);
    return true;
}

bool XiHierControlImp::OnMouseWheel(XiMouseEvent& record) {
    XiRect r;
    GetRect(r);
    if (splitterDragging_ || !IsVisible() || !r.Contains(record.point))
        return false;
    // The wheel scrolls the pane under the pointer, not the current one. ScrollVertical works on
    // the current pane, so that is switched for the call and then put back.
    const int32_t pane = PaneAt(record.point.vertical);
    if (pane != -1) {
        const int32_t saved = panes_.currentPane_;
        panes_.currentPane_ = pane;
        ScrollVertical(record.wheel_delta < 1 ? 1 : 0, 0);
        panes_.currentPane_ = saved;
    }
    return true;
}

// ---- keys

bool XiHierControlImp::MoveByKey(XiKeyEvent& record, bool down) {
    XiHierNodeHandle n =
        down ? root_->NextNode(current_.Get(), false) : root_->PreviousNode(current_.Get(), false);
    n = Enabled(n, down);
    if (n.IsEmpty())
        return true;
    if (!record.shift || settings_.GetClickReplacesSelection()) {
        // The row at the pane's edge may be reached next, so the pane scrolls one line before the
        // node is entered.
        if (!down && n.Get() == panes_.topNode_.Get())
            ScrollVertical(0, 0);
        if (down && n.Get() == panes_.bottomNode_.Get())
            ScrollVertical(1, 0);
        if (!record.control) {
            SetCurrentNode(n, true);
        } else {
            // With control the current node moves but the selection stays. Both rows are
            // repainted, as the old one no longer shows as current.
            XiHierNodeHandle old = current_;
            current_ = n;
            ScrollNodeIntoView(n);
            if (old.IsSet())
                old->PaintRow(SelfTree());
            n->PaintRow(SelfTree());
        }
        FocusFirstField(n);
        return true;
    }
    // The first shift move fixes the anchor at the current node and clears the rest. Later moves
    // keep that anchor, since OnChar resets it only for a key without shift, and the range is made
    // anew from it to n.
    if (selectionState_.GetAnchorNode().IsEmpty()) {
        selectionState_.SetAnchorNode(current_);
        ClearSelection();
    } else {
        current_->SetSelected(false, XiSelectReach::kNode, XiSelectPaint::kRepaint);
    }
    // Empty handles end the edit in place, as a range of rows is being selected instead of a
    // field.
    SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>());
    root_->SelectTo(n, selectionState_.GetAnchorNode(), false);
    ScrollNodeIntoView(current_);
    return true;
}

// Shift with Home or End: extends the selection to the first or last enabled node under the
// current node's parent. REQUIRES: a current node. When that is the current node already, it is
// simply selected alone.
void XiHierControlImp::SelectSibling(XiKeyEvent& record, bool last) {
    const XiHierNodeImp* parent = current_->GetParentPointer();
    XiHierNodeHandle f = parent ? FirstEnabledChild(parent, last) : XiHierNodeHandle();
    if (f.IsEmpty())
        return;
    if (f.Get() == current_.Get()) {
        SetCurrentNode(f, true);
        return;
    }
    if (selectionState_.GetAnchorNode().IsEmpty())
        selectionState_.SetAnchorNode(current_);
    current_ = f;
    SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>());
    root_->SelectTo(current_, selectionState_.GetAnchorNode(), record.control);
    ScrollNodeIntoView(current_);
    Invalidate(false);
}

// Opens the popup by keyboard. keyNode is empty when there is no current node or the current one
// is selected; the popup then belongs to the root and the key counts as consumed whether or not
// one opened.
bool XiHierControlImp::PopupKey(const XiHierNodeHandle& keyNode) {
    XiHandle<XiControlImp> popup;
    if (keyNode.IsEmpty()) {
        const XiRect a = GetVisibleArea();
        OpenPopup(popup, root_, XiPoint{a.top + 8, a.left + 50}, false);
        RebuildSelection();
        return false;
    }
    const XiRect& row = keyNode->GetRect();
    // The vertical position comes first: the middle of the row less the pane's scroll. A row from
    // 100 to 120 with a scroll of 40 gives 70.
    const XiPoint point{(row.top + row.bottom) / 2 - GetPaneScroll(),
                        row.left - panes_.horizontalScroll_ + 50};
    // The focus is taken off the field and given back, which ends the running edit and starts it
    // again before the popup opens. Node and element are copied because the first call empties the
    // edit focus. If either step is refused, no popup opens and the key is consumed.
    if (editFocus_.GetElement().IsSet() && editFocus_.GetElement()->IsKindOf(XiNodeFieldElementTypeId())) {
        XiHierNodeHandle node = editFocus_.GetNode();
        XiHandle<XiNodeElementImp> element = editFocus_.GetElement();
        if (!SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>()) ||
            !SetFocusElement(node, element))
            return false;
    }
    OpenPopup(popup, keyNode, point, false);
    if (popup.IsSet()) {
        SetCurrentNode(keyNode, true);
        return false;
    }
    return true;
}

bool XiHierControlImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    (void)control;
    SettleLayout();
    // The anchor lasts only while shift stays down from key to key; the first key without it
    // starts afresh.
    if (!record.shift)
        selectionState_.ResetAnchor();
    XiHierNodeHandle keyNode;
    // A current node that is not selected gets the key before the tree does. keyNode stays empty
    // for a selected one, whose keys go straight to the tree's own steps below.
    if (current_.IsSet() && !current_->IsSelected()) {
        keyNode = current_;
        ScrollNodeIntoView(keyNode);
        if (!keyNode->OnKey(SelfTree(), record))
            return false;
        if (editFocus_.GetElement().IsSet()) {
            XiHandle<XiNodeElementImp> element = editFocus_.GetElement();
            // When the element answers false, the key goes on to the caller and the tree's own
            // steps do not see it; when it answers true, they get their turn.
            if (!element->OnChar(record))
                return true;
        }
    }
    const int32_t key = record.key;
    const bool moves = key == kKeyUp || key == kKeyDown || key == kKeyRight || key == kKeyLeft ||
                       key == kKeyControlLeft || key == kKeyControlRight || key == '-';
    // With no current node a moving key enters the first enabled node from the top row on,
    // whichever way the key points.
    if (current_.IsEmpty() && moves) {
        Enter(Enabled(panes_.topNode_, true));
        RebuildSelection();
        return false;
    }
    switch (key) {
    case kKeyLineFeed:
    case kKeyReturn:
    case kKeySpace:
        if (!ExpandByKey())
            return true;
        break;
    case kKeyTab:
    case kKeyBackTab:
        TabByKey(key == kKeyBackTab);
        break;
    case kKeyUp:
    case kKeyDown:
        MoveByKey(record, key == kKeyDown);
        break;
    case kKeyRight:
    case kKeyControlRight:
        // With shift, where clicks do not replace the selection, Right does nothing but is still
        // consumed; Left below follows the same rule.
        if (!record.shift || settings_.GetClickReplacesSelection())
            EnterFirstChild();
        break;
    case kKeyLeft:
    case kKeyControlLeft:
    case '-':
        if (!record.shift || settings_.GetClickReplacesSelection())
            EnterParent();
        break;
    case kKeyPageUp:
    case kKeyPageDown:
        PageByKey(key == kKeyPageDown);
        break;
    case kKeyHome:
    case kKeyHome2:
    case kKeyEnd:
    case kKeyEnd2: {
        const bool end = key == kKeyEnd || key == kKeyEnd2;
        if (record.shift && !settings_.GetClickReplacesSelection() && current_.IsSet())
            SelectSibling(record, end);
        else if (end)
            EnterLastRow();
        else
            EnterFirstRowInView();
        break;
    }
    case 'I':
    case 'i':
        if (!record.control)
            return true;
        return PopupKey(keyNode);
    case kKeyInsert:
        return PopupKey(keyNode);
    default:
        return true;
    }
    RebuildSelection();
    return false;
}

bool XiHierControlImp::ExpandByKey() {
    if (current_.IsEmpty() || !current_->CanExpand())
        return false;
    for (int32_t i = 0; i < current_->GetElementCount(); ++i) {
        XiNodeElementImp* e = current_->ElementAt(i);
        if (e->IsKindOf(XiNodeExpandBoxElementImp::StaticTypeId()) ||
            e->IsKindOf(XiNodeExpandElementImp::StaticTypeId())) {
            // The loop stops at the first expand box or expand element, so one key press activates
            // no more than one element.
            ActivateElement(current_, XiHandle<XiNodeElementImp>(e));
            break;
        }
    }
    return true;
}

void XiHierControlImp::TabByKey(bool back) {
    if (current_.IsEmpty()) {
        if (panes_.topNode_.IsSet())
            Enter(panes_.topNode_);
        return;
    }
    // Unlike the arrow keys, Tab takes the neighbouring node as it is, without skipping disabled
    // ones.
    XiHierNodeHandle n =
        back ? root_->PreviousNode(current_.Get(), false) : root_->NextNode(current_.Get(), false);
    if (n.IsEmpty())
        return;
    if (back && n.Get() == panes_.topNode_.Get())
        ScrollVertical(0, 0);
    if (!back && n.Get() == panes_.bottomNode_.Get())
        ScrollVertical(1, 0);
    Enter(n);
}

void XiHierControlImp::EnterFirstChild() {
    assert(current_.IsSet());
    // The child is looked for before the node is opened, so a node without an enabled child stays
    // closed.
    XiHierNodeHandle c =
        current_->VisibleChildCount() > 0 ? FirstEnabledChild(current_.Get(), false) : XiHierNodeHandle();
    if (c.IsEmpty())
        return;
    if (!current_->IsExpanded()) {
        // The handle is copied because current_ may change while the node opens and is laid out.
        XiHierNodeHandle node = current_;
        node->SetExpanded(true);
        RefreshNode(node);
    }
    // Tested after the opening, since the layout may have changed which row is at the bottom.
    if (c.Get() == panes_.bottomNode_.Get())
        ScrollVertical(1, 0);
    Enter(c);
}

void XiHierControlImp::EnterParent() {
    assert(current_.IsSet());
    XiHierNodeHandle parent = current_->GetParent();
    if (parent.IsEmpty() || parent->IsRoot())
        return;
    ScrollNodeIntoView(parent);
    Enter(parent);
}

void XiHierControlImp::PageByKey(bool down) {
    // The current row's place in the pane has to be taken before the scroll. With a row top of
    // 200, a scroll of 150 and a top margin of 4 it is 55, and the row found at 55 after paging is
    // entered.
    const int32_t y =
        current_.IsSet() ? current_->GetRect().top - GetPaneScroll() + 1 + settings_.GetMarginTop() : 0;
    ScrollVertical(down ? 3 : 2, 0);
    if (current_.IsEmpty())
        return;
    XiHierNodeHandle n = Enabled(HitTest(y), down);
    // No enabled node in the paging direction: the first enabled one from the top row on is taken
    // instead.
    if (n.IsEmpty())
        n = Enabled(panes_.topNode_, true);
    if (n.IsSet())
        SetCurrentNode(n, true);
    FocusFirstField(current_);
}

void XiHierControlImp::EnterFirstRowInView() {
    // Code 5 scrolls to the content offset passed as the position, while codes 0 to 3 are steps
    // and pass 0.
    ScrollVertical(5, 0);
    const XiRect a = GetVisibleArea();
    XiHierNodeHandle n = Enabled(HitTest(a.top + GetPaneScroll() + settings_.GetMarginTop() + 1), true);
    if (n.IsSet())
        SetCurrentNode(n, true);
    FocusFirstField(current_);
}

void XiHierControlImp::EnterLastRow() {
    // The offset that puts the end of the content at the bottom of the node area. For content 1000
    // high, a pane of 300, margins of 4 and 4 and a footer of 16 it is 1000 - (300 - 24) = 724.
    ScrollVertical(5, panes_.contentHeight_ -
                          (PaneHeight() -
                           (settings_.GetMarginTop() + settings_.GetMarginBottom() + panes_.footerHeight_)));
    // Searched upwards, so a disabled last row gives way to the nearest enabled one above it.
    XiHierNodeHandle n = Enabled(panes_.bottomNode_, false);
    if (n.IsSet())
        SetCurrentNode(n, true);
    FocusFirstField(current_);
}

// ---- scroll bars

bool XiHierControlImp::OnTabChange(XiNotifyEvent& record) {
    const int32_t saved = panes_.currentPane_;
    const int32_t source = static_cast<int16_t>(record.control_id);
    // The bar that sent the event chooses the pane that ScrollVertical works on; the former pane
    // is put back at the end. An event carrying the tree's own id scrolls the pane that is
    // current.
    if (source == upperBarId_)
        panes_.currentPane_ = kUpperPane;
    else if (source == lowerBarId_ && lowerBarId_ != 0)
        panes_.currentPane_ = kLowerPane;
    const int32_t thumb = static_cast<int16_t>(record.thumb);
    bool answer = true;
    if (source == GetId() || source == upperBarId_ || source == lowerBarId_) {
        // Actions 1 to 4 are the scroll codes 0 to 3 plus one: line up, line down, page up, page
        // down. Actions 5 and 6 carry a thumb position, which goes in as code 4 here but as code 5
        // for the horizontal bar.
        if (record.action >= 1 && record.action <= 4)
            ScrollVertical(record.action - 1, 0);
        else if (record.action == 5 || record.action == 6)
            ScrollVertical(4, thumb);
    } else if (source == horizontalBarId_ && horizontalBar_) {
        if (record.action >= 1 && record.action <= 4)
            ScrollHorizontal(record.action - 1, 0);
        else if (record.action == 5 || record.action == 6)
            ScrollHorizontal(5, thumb);
    } else if (source == kEditorChildId && editFocus_.GetElement().IsSet()) {
        // The copied handle keeps the element alive while it handles the event, even if the edit
        // ends meanwhile.
        XiHandle<XiNodeElementImp> element = editFocus_.GetElement();
        answer = element->OnEditorScroll(record);
    }
    panes_.currentPane_ = saved;
    return answer;
}

void XiHierControlImp::ScrollHorizontal(int32_t code, int32_t position) {
    SettleLayout();
    const int32_t w = HorizontalPage();
    const int32_t content = GetContentWidth();
    const int32_t old = panes_.horizontalScroll_;
    // The edited row counts as shown when its left edge lies in the part of the content now
    // visible. Its edits are suspended before the pixels move and resumed after the scroll and the
    // repaint, so the editor does not stay at the old place.
    const bool editShown = EditRowInRange() && editFocus_.GetNode()->GetRect().left >= old &&
                           editFocus_.GetNode()->GetRect().left < old + w;
    if (editShown)
        editFocus_.GetNode()->SuspendEdits();
    // The largest offset, 0 when the content fits the page. For content 500 wide and a page of 300
    // it is 200, so a step right from 195 stops at 200 and not at 205.
    const int32_t most = std::max(0, content - w);
    int32_t offset = old;
    switch (code) {
    case 0:
        offset = std::max(0, old - kHorizontalStep);
        break;
    case 1:
        if (old + w < content)
            offset = std::min(most, old + kHorizontalStep);
        break;
    case 2:
        offset = std::max(0, old - w);
        break;
    case 3:
        offset = std::min(most, old + w);
        break;
    case 5:
        offset = position;
        break;
    default:
        break;
    }
    panes_.horizontalScroll_ = offset;
    if (offset != old) {
        const XiWindowHandle window = GetTreeWindow();
        if (window.IsSet()) {
            XiDrawContext dc(window);
            // The pixels move against the scroll: going from offset 0 to 10 shifts them by -10, to
            // the left.
            dc.ScrollRect(GetVisibleArea(), old - offset, 0);
        }
    }
    // The range is stored even when there is no bar or the offset did not change, because the
    // content width or the page may have.
    panes_.horizontalRange_ = XiHierScrollRange{0, content, w, panes_.horizontalScroll_};
    if (horizontalBar_)
        XinScrollBarDataSet(horizontalBar_, kHorizontalBar, 0, content, w, panes_.horizontalScroll_);
    if (editShown) {
        XiHierNodeHandle node = editFocus_.GetNode();
        node->PaintRow(SelfTree());
        node->ResumeEdits();
    }
}

// ---- ids and visibility

void XiHierControlImp::FindByIdDeep(XiHandle<XiControlImp>& out, int32_t id) {
    // The scroll bars are native windows without a control of their own, so their ids lead to the
    // tree.
    if (id == horizontalBarId_ || id == upperBarId_ || id == lowerBarId_)
        out.FromPointer(this);
    else
        out.Reset();
}

void XiHierControlImp::AssignIds(XiIdListImp& ids) {
    XiSelfDrawnImp::AssignIds(ids);
    for (int32_t* id : {&horizontalBarId_, &upperBarId_, &lowerBarId_})
        if (*id < 1)
            *id = ids.TakeNext();
}

void XiHierControlImp::ApplyVisibility(bool shown) {
    XiSelfDrawnImp::ApplyVisibility(shown);
    if (shown)
        UpdateToolTips();
    else
        RemoveToolTips(false);
    if (upperBar_)
        XinWindowVisibleSet(upperBar_, shown ? 1 : 0);
    // The lower bar is shown only while the panes are split, but it is hidden in either case.
    if (lowerBar_ && (IsSplit() || !shown))
        XinWindowVisibleSet(lowerBar_, shown ? 1 : 0);
    if (horizontalBar_)
        XinWindowVisibleSet(horizontalBar_, shown ? 1 : 0);
}
