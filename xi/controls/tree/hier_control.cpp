/*
 * Runs a scrolling tree control: it lays out a tree of nodes held under one hidden root, keeps a
 * range of whole rows for the pane, and handles the current node, the selection and in-place
 * editing. Changes mark the layout dirty, and the next paint or scroll recomputes it. From there
 * control passes through RecalcLayout, UpdateVisibleRange and FillVisibleRange, which settle the
 * scroll position before the bars are told of it. Geometry comes from GetVisibleArea, which
 * answers for the current pane, so code that needs the other pane must switch currentPane_ first.
 * Rows are stored in content coordinates and turned into window coordinates by the pane's top and
 * its scroll offset.
 */
#include "xi/controls/tree/hier_control.h"

#include <algorithm>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/preferences.h"
#include "xin/geometry.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

constexpr int32_t kSplitBar = 6;      // height of the bar between the panes
constexpr int32_t kMinUpperPane = 20; // a split nearer the top is removed
constexpr int32_t kMinLowerPane = 30; // and one leaving less below it
constexpr int32_t kMinHeight = 40;
constexpr int32_t kMinWidth = 100;
constexpr int16_t kVerticalBar = 1;

} // namespace

XiHierControlImp::XiHierControlImp(int32_t id, const XiRect& rect)
    : XiSelfDrawnImp(id, rect), backColor_(XinColorSystemGet(1)) {
    // SelfTree() hands out a handle to an object that nobody owns yet. The extra reference keeps
    // the count above zero when that handle is released during construction.
    IncRef();
    XiFontGetDefault(font_);
    root_ = XiMake<XiHierNodeImp>(SelfTree(), true);
    DecRef();
}

// Copies look, settings and geometry, but not the nodes: the copy gets a fresh root of its own.
// The scroll bars are not copied either, since each control owns and destroys its own.
XiHierControlImp::XiHierControlImp(const XiHierControlImp& other)
    : XiSelfDrawnImp(other.GetId(), other.FormRectOf()), settings_(other.settings_),
      backColor_(other.backColor_), font_(other.font_), toolTip_(other.toolTip_), edgesSet_(other.edgesSet_),
      bottomEdge_(other.bottomEdge_), rightEdge_(other.rightEdge_), requiredWidth_(other.requiredWidth_),
      offsetH_(other.offsetH_), offsetV_(other.offsetV_) {
    IncRef();
    root_ = XiMake<XiHierNodeImp>(SelfTree(), true);
    DecRef();
}

// Without an interface there is nothing to convert with, so the pixel rectangle is returned as it
// is.
XiRect XiHierControlImp::FormRectOf() const {
    XiRect r;
    GetRect(r);
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    return itf.IsSet() ? itf->PixelRectToFormUnits(r) : r;
}

XiHierControlImp::~XiHierControlImp() {
    RemoveToolTips(true);
    // A handle elsewhere may keep the root alive after the control, so the root is told to drop
    // its link before the control goes.
    if (root_.IsSet())
        root_->ForgetControl();
    for (XinWindow* bar : {upperBar_, lowerBar_, horizontalBar_})
        if (bar)
            XinWindowDestroy(bar);
}

// The bars go with their parent window. Clearing the pointers keeps the destructor from destroying
// them a second time.
void XiHierControlImp::OnWindowDestroy() {
    upperBar_ = lowerBar_ = horizontalBar_ = nullptr;
}

int32_t XiHierControlImp::ScrollBarWidth() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
}
int32_t XiHierControlImp::ScrollBarHeight() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
}

XiWindowHandle XiHierControlImp::GetTreeWindow() const {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XiWindowHandle window;
    if (itf.IsSet())
        itf->GetWindow(window);
    return window;
}

// ---- control operations

void XiHierControlImp::GetRect(XiRect& out) const {
    XiSelfDrawnImp::GetRect(out);
    // Top and left come from the base class. Bottom and right come from the stored edges once
    // these are set, because SetBottom and SetRight may have raised them above what was asked.
    if (edgesSet_) {
        out.bottom = bottomEdge_;
        out.right = rightEdge_;
    }
}

void XiHierControlImp::GetClientRect(XiRect& out) const {
    // A stored row rectangle takes the place of the whole control as the client area for as long
    // as it is not null.
    if (!storedRowRect_.IsNull())
        out = storedRowRect_;
    else
        GetRect(out);
}

void XiHierControlImp::SetColor(int32_t part, XiColor color) {
    if (part != 1)
        return;
    backColor_ = color;
    Invalidate(false);
}

void XiHierControlImp::SetRect(const XiRect& rect, bool redraw) {
    // The base rectangle is shifted by the offsets, while SetBottom and SetRight get the unshifted
    // edges and apply the minimum sizes.
    XiSelfDrawnImp::SetRect(
        XiRect{rect.top + offsetV_, rect.left + offsetH_, rect.bottom + offsetV_, rect.right + offsetH_},
        redraw);
    SetBottom(rect.bottom);
    SetRight(rect.right);
    // Both edge setters return early when their edge has not changed, so a plain move would
    // otherwise leave the old layout standing.
    SetLayoutDirty(true);
}

void XiHierControlImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    (void)window;
    XiFontHandle font = font_;
    if (font.IsEmpty())
        XiFontGetDefault(font);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    panes_.lineHeight_ = leading + ascent + descent;
}

bool XiHierControlImp::OnLoseFocus(XiFocusEvent& record) {
    (void)record;
    // Empty handles mean "edit nothing". The result is false when the element being edited refuses
    // to end, and the focus then stays where it was.
    return SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>());
}

void XiHierControlImp::OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) {
    (void)control;
    if (current_.IsSet()) {
        // A local handle keeps the node alive if its command handler changes current_.
        XiHierNodeHandle node = current_;
        node->OnCommand(SelfTree(), record);
    }
    // The edit menu's cut, copy and paste act on the field being edited in
    // place: nothing else would hand them to it.
    if (editFocus_.GetElement().IsSet()) {
        XiHandle<XiNodeElementImp> element = editFocus_.GetElement();
        element->OnCommand(SelfTree(), record.tag);
    }
}

bool XiHierControlImp::OnTimer(XiTimerEvent& record) {
    if (editFocus_.GetNode().IsEmpty())
        return false;
    XiHierNodeHandle node = editFocus_.GetNode();
    return node->OnTimer(record.id);
}

void XiHierControlImp::OnWindowActive(bool active) {
    // A focus change already under way can itself deactivate a window; the IsChanging test keeps
    // that from starting a second change inside the first.
    if (active || editFocus_.IsChanging() || editFocus_.GetNode().IsEmpty() ||
        editFocus_.GetElement().IsEmpty())
        return;
    XiHierNodeHandle node = editFocus_.GetNode();
    XiHandle<XiNodeElementImp> element = editFocus_.GetElement();
    // Ending the edit and starting it again makes the element finish its pending input while the
    // focus ends up where it was. If the element refuses to end, the second call sees the same
    // element and returns at once.
    SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>());
    SetFocusElement(node, element);
}

void XiHierControlImp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    // With the flag off, GetRect reports the base rectangle, not edges left from before. The edges
    // are then raised so that a bar and one pixel fit inside.
    edgesSet_ = false;
    XiRect r;
    GetRect(r);
    bottomEdge_ = std::max(r.bottom, r.top + 1 + ScrollBarHeight());
    rightEdge_ = std::max(r.right, r.left + 1 + ScrollBarWidth());
    edgesSet_ = true;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XinWindow* parent = itf.IsSet() ? itf->GetWindowHandle() : nullptr;
    // A second attach keeps the bars that exist; creating them again would lose the first set.
    if (!parent || upperBar_)
        return;
    const int32_t w = ScrollBarWidth(), h = ScrollBarHeight();
    // With splitting enabled the upper bar starts lower to leave room for the split box: a control
    // at top 10 has its bar at 10 + 1 + 6 = 17.
    const XiRect vertical{r.top + 1 + (splitEnabled_ ? kSplitBar : 0), rightEdge_ - w - 1,
                          bottomEdge_ - h - 1, rightEdge_ - 1};
    // The cast to XiControlImp comes first because a base class can have another address than the
    // whole object. Code that turns the number back into a pointer must use the same type.
    const auto owner = reinterpret_cast<uintptr_t>(static_cast<XiControlImp*>(this));
    upperBar_ = XinControlBarCreate(parent, {.id = static_cast<uint32_t>(upperBarId_),
                                             .kind = kXinBarVertical,
                                             .rect = vertical,
                                             .visible = IsVisible(),
                                             .owner = owner});
    lowerBar_ =
        XinControlBarCreate(parent, {.id = static_cast<uint32_t>(lowerBarId_),
                                     .kind = kXinBarVertical,
                                     .rect = {r.top + 1, vertical.left, vertical.bottom, vertical.right},
                                     .visible = false,
                                     .owner = owner});
    horizontalBar_ = XinControlBarCreate(
        parent, {.id = static_cast<uint32_t>(horizontalBarId_),
                 .kind = kXinBarHorizontal,
                 .rect = {bottomEdge_ - h - 1, r.left + 1, bottomEdge_ - 1, rightEdge_ - w - 1},
                 .visible = IsVisible(),
                 .owner = owner});
    // From here on GetVisibleArea keeps rows clear of the horizontal bar.
    panes_.footerHeight_ = h;
}

// ---- current node, selection, edit focus

void XiHierControlImp::SetCurrentNode(const XiHierNodeHandle& node, bool single) {
    // The list is asked as it was before this call: a plain click in a
    // multiple selection clears it and still selects the clicked node.
    const bool listed = selection_.GetCount() > 0;
    SettleLayout();
    if (single)
        ClearSelection();
    // With multiple selection on and nothing selected before the call, the node becomes current
    // but is not selected. Otherwise a single click selects it, and a click that is not single
    // toggles it.
    if (node.IsSet() && (!settings_.GetMultipleSelection() || listed))
        node->SetSelected(single ? true : !node->IsSelected(), XiSelectReach::kNode, XiSelectPaint::kQuiet);
    if (current_.IsSet() && current_.Get() != node.Get()) {
        if (editFocus_.GetNode().Get() != node.Get())
            SetFocusElement(XiHierNodeHandle(), XiHandle<XiNodeElementImp>());
        XiHierNodeHandle old = current_;
        // current_ is emptied before the old row is repainted, so that painting no longer finds
        // that row to be the current one.
        current_.Reset();
        if (old->IsInView())
            old->PaintRow(SelfTree());
    }
    current_ = node;
    if (node.IsSet()) {
        // Scrolling comes first, so the row is painted at its final place.
        ScrollNodeIntoView(node);
        node->PaintRow(SelfTree());
    }
}

void XiHierControlImp::RebuildSelection() {
    // The nodes' own selected flags are the source here, and the list is rebuilt to match them.
    XiHandleArray found(10);
    root_->CollectSelected(found);
    selection_.RemoveAll();
    for (int32_t i = 0; i < found.GetCount(); ++i)
        selection_.Append(found.At(i));
}

void XiHierControlImp::ClearSelection() {
    // The flags in the nodes and the list must agree, so both are cleared together.
    root_->SetSelected(false, XiSelectReach::kSubtree, XiSelectPaint::kRepaint);
    selection_.RemoveAll();
}

void XiHierControlImp::DropCurrentOutside(const XiHierNodeHandle& node) {
    // Clears current_ without repainting or ending an edit. An empty node changes nothing.
    if (node.IsSet() && current_.IsSet() && !node->ContainsDescendant(current_.Get()))
        current_.Reset();
}

void XiHierControlImp::ActivateElement(const XiHierNodeHandle& node,
                                       const XiHandle<XiNodeElementImp>& element) {
    if (element.IsSet()) {
        // The extra handle keeps the element alive if activating it releases the caller's handle.
        XiHandle<XiNodeElementImp> keep = element;
        keep->Activate(SelfTree(), node);
    }
}

void XiHierControlImp::ExtendSelectionTo(int32_t position, XiExtendClear others, XiExtendWalk walk) {
    if (selectionState_.GetAnchorNode().IsEmpty())
        selectionState_.SetAnchorNode(current_);
    if (current_.IsEmpty())
        return;
    // Turns a window position into a content position, to match the row rectangles. With the
    // pane's top at 100 and a scroll of 40, position 130 becomes 70.
    const int32_t y = position - GetVisibleArea().top + GetPaneScroll();
    const bool siblingsOnly = walk == XiExtendWalk::kSiblingsOnly;
    XiHierNodeHandle reached = current_;
    // The walk starts at the current node and goes row by row towards y. Past either end of the
    // tree it stops at the last row reached, and inside the pressed rectangle it stays on the
    // current node.
    if (y >= pressedRect_.bottom) {
        while (y >= reached->GetRect().bottom) {
            XiHierNodeHandle next = root_->NextNode(reached.Get(), siblingsOnly);
            if (next.IsEmpty())
                break;
            reached = next;
        }
    } else if (y < pressedRect_.top) {
        while (y < reached->GetRect().top) {
            XiHierNodeHandle previous = root_->PreviousNode(reached.Get(), siblingsOnly);
            if (previous.IsEmpty())
                break;
            reached = previous;
        }
    }
    root_->SelectTo(reached, selectionState_.GetAnchorNode(), others == XiExtendClear::kClearOthers);
}

bool XiHierControlImp::SetFocusElement(const XiHierNodeHandle& node,
                                       const XiHandle<XiNodeElementImp>& element) {
    // Elements alone are compared, so asking for no element while none is being edited also
    // succeeds at once.
    if (element.Get() == editFocus_.GetElement().Get())
        return true;
    editFocus_.BeginChange();
    XiHandle<XiNodeElementImp> oldElement = editFocus_.GetElement();
    XiHierNodeHandle oldNode = editFocus_.GetNode();
    // The old element has the first say: if it will not end its edit, nothing has changed yet and
    // the call fails.
    if (oldElement.IsSet() && !oldElement->EndEdit(oldNode)) {
        editFocus_.EndChange();
        return false;
    }
    // StartEdit is called just for a node in view; for others the focus is recorded without it. If
    // the new element refuses, the old edit, already ended above, is started again.
    if (node.IsSet() && element.IsSet() && node->IsInView() && !element->StartEdit(node)) {
        if (oldElement.IsSet())
            oldElement->StartEdit(oldNode);
        editFocus_.EndChange();
        return false;
    }
    editFocus_.EndChange(node, element);
    return true;
}

void XiHierControlImp::RefreshNode(const XiHierNodeHandle& node) {
    SetLayoutDirty(true);
    RecalcLayout();
    ScrollSubtreeIntoView(node);
    // The scroll may have moved the rows since the layout above, so the next paint computes it
    // once more.
    SetLayoutDirty(true);
    Invalidate(false);
}

void XiHierControlImp::Invalidate(bool relayout) {
    // The mark is made before the early returns, so a detached or windowless tree still lays
    // itself out when it is next painted.
    if (relayout)
        SetLayoutDirty(true);
    if (IsDetached())
        return;
    XiWindowHandle window = GetTreeWindow();
    if (window.IsEmpty())
        return;
    XiRect r;
    GetRect(r);
    window->InvalidateRect(&r);
}

XiHierNodeHandle XiHierControlImp::HitTest(int32_t y) const {
    // y is a window coordinate, as the call with area.top - 1 in ScrollVertical shows.
    return root_->FindNodeAtY(y, false);
}

void XiHierControlImp::EndExpandBatch() {
    if (layoutDebt_.EndBatch())
        SettleLayout();
}

void XiHierControlImp::SettleOwedLayout() {
    // The same whole-tree layout a collapse outside a batch runs at once.
    root_->Layout(GetTreeWindow(), XiRect{});
    // Nothing in this method clears the debt: the root's layout is expected to do it.
    assert(!layoutDebt_.IsOwed());
}

// ---- panes

XiRect XiHierControlImp::GetVisibleArea() const {
    XiRect r;
    GetRect(r);
    XiRect a;
    a.left = r.left + settings_.GetMarginLeft();
    a.right = r.right - ScrollBarWidth() - 1 - settings_.GetMarginRight();
    const int32_t lowest = r.bottom - panes_.footerHeight_ - 1 - settings_.GetMarginBottom();
    // Example with no margins, top 0, bottom 300, a footer of 16 and the split at 100: the upper
    // pane runs from 1 to 100, the lower one from 107 to 283. The top margin applies to the upper
    // pane alone.
    if (panes_.currentPane_ == kLowerPane) {
        a.top = r.top + panes_.splitPosition_ + kSplitBar + 1;
        a.bottom = lowest;
    } else {
        a.top = r.top + settings_.GetMarginTop() + 1;
        a.bottom =
            IsSplit() && r.top + panes_.splitPosition_ < r.bottom ? r.top + panes_.splitPosition_ : lowest;
    }
    return a;
}

int32_t XiHierControlImp::PaneHeight() const {
    const XiRect a = GetVisibleArea();
    return a.bottom - a.top;
}

int32_t XiHierControlImp::PaneAt(int32_t y) const {
    XiRect r;
    GetRect(r);
    // Without a split the whole height counts as the upper pane. With top 0, bottom 300 and the
    // split at 100, rows 0 to 100 are upper, 106 to 300 are lower, and 101 to 105 on the bar give
    // -1, as does a point outside.
    const int32_t split = IsSplit() ? r.top + panes_.splitPosition_ : r.bottom;
    if (r.top <= y && y <= split)
        return kUpperPane;
    if (IsSplit() && split + kSplitBar <= y && y <= r.bottom)
        return kLowerPane;
    return -1;
}

void XiHierControlImp::SetSplitPosition(int32_t y) {
    XiRect r;
    GetRect(r);
    int32_t position = y - r.top;
    // Position 0 stands for no split. In a control from 50 to 250, y = 65 gives 15, under the
    // minimum of 20, and y = 225 passes the limit of 220; both remove the split. The lower pane is
    // then gone, so the upper one becomes current.
    if (r.bottom - kMinLowerPane < r.top + position || position < kMinUpperPane) {
        position = 0;
        panes_.currentPane_ = kUpperPane;
    }
    panes_.splitPosition_ = static_cast<int16_t>(position);
    if (IsSplit())
        RemoveToolTips(false); // a split view has none
    PlaceScrollBars();
    Invalidate(false);
}

void XiHierControlImp::SetSplitEnabled(bool flag) {
    splitEnabled_ = flag;
    panes_.currentPane_ = kUpperPane;
    SetLayoutDirty(true);
}

XiPoint XiHierControlImp::ContentPointFromWindow(const XiPoint& point) const {
    const XiRect a = GetVisibleArea();
    // The reverse of the shift in InvalidateContentRect; the two must change together.
    return XiPoint{point.vertical - a.top + GetPaneScroll(),
                   point.horizontal - a.left + panes_.horizontalScroll_};
}

void XiHierControlImp::InvalidateContentRect(const XiRect& rect) {
    const XiRect a = GetVisibleArea();
    const int32_t dv = a.top - GetPaneScroll(), dh = a.left - panes_.horizontalScroll_;
    const XiRect shown =
        XiRect{rect.top + dv, rect.left + dh, rect.bottom + dv, rect.right + dh}.Intersect(a);
    XiWindowHandle window = GetTreeWindow();
    // A rectangle scrolled wholly out of the pane leaves an empty intersection and causes no
    // repaint.
    if (window.IsSet() && shown.bottom > shown.top && shown.right > shown.left)
        window->InvalidateRect(&shown);
}

// ---- layout and scrolling

void XiHierControlImp::RecalcLayout() {
    const XiWindowHandle window = GetTreeWindow();
    const XiRect area = GetVisibleArea();
    panes_.contentHeight_ = root_->Layout(window, XiRect{}).bottom;
    contentWidth_ = 0;
    // The flag must be cleared before ScrollVertical is called below, because that method calls
    // back here while the layout is dirty.
    layoutDirty_ = false;
    // Nodes may have gone since the last layout. With a scroll of 500 and only 200 pixels of
    // content left, the offset drops to 200, and the scroll then steps back to rows that exist.
    if (panes_.contentHeight_ < GetPaneScroll()) {
        SetPaneScroll(panes_.contentHeight_);
        ScrollVertical(0, 0);
    }
    XiHierPaintContext context;
    context.pane = area;
    context.scrollV = GetPaneScroll();
    context.scrollH = panes_.horizontalScroll_;
    context.focusNode = current_;
    // Only the rows that could reach past the page decide whether the
    // horizontal bar is needed: the others need not be measured.
    const int32_t floor = settings_.GetWidenToContent() ? 0 : HorizontalPage();
    int32_t widest = floor;
    root_->PlaceEdits(window, context, widest);
    contentWidth_ = std::max(contentWidth_, widest);
    // The width is exact only if some row passed the floor. With a page of 300 and a widest row of
    // 250, widest stays 300 and the real width is unknown until SettleContentWidth measures it; a
    // row of 420 makes it known.
    contentWidthKnown_ = settings_.GetWidenToContent() || widest > floor;
    contentShift_ = area.left - panes_.horizontalScroll_;
    // This can reach SetRight, which runs RecalcLayout again. The nesting ends because the right
    // edge then meets the width asked for.
    if (settings_.GetWidenToContent())
        SetContentWidth(ScrollBarWidth() + widest + settings_.GetMarginLeft() + settings_.GetMarginRight());
    UpdateVisibleRange();
    UpdateHorizontalScrollBar();
}

int32_t XiHierControlImp::HorizontalPage() const {
    XiRect r;
    GetRect(r);
    // A control 400 wide with margins of 5 and 5 and a bar of 16 has a page of 374.
    return r.right - r.left - (settings_.GetMarginLeft() + settings_.GetMarginRight() + ScrollBarWidth());
}

void XiHierControlImp::SettleContentWidth() {
    SettleLayout();
    // Starts from zero, unlike RecalcLayout, so rows narrower than the page are measured too.
    int32_t widest = 0;
    root_->WidestRight(contentShift_, widest);
    contentWidth_ = std::max(0, widest);
    contentWidthKnown_ = true;
}

void XiHierControlImp::UpdateVisibleRange() {
    SettleLayout();
    panes_.topNode_.Reset();
    panes_.bottomNode_.Reset();
    const int32_t offset = GetPaneScroll();
    root_->FindRowsInRange(offset, offset + PaneHeight() + 1, panes_.topNode_, panes_.bottomNode_);
    // May move the scroll position, so the scroll bars are updated after it.
    FillVisibleRange();
    UpdateVerticalScrollBars();
    UpdateToolTips();
}

XiHierNodeHandle XiHierControlImp::NextDisplayed(const XiHierNodeImp* node) const {
    return root_->NextNode(node, false);
}

XiHierNodeHandle XiHierControlImp::PreviousDisplayed(const XiHierNodeImp* node) const {
    return root_->PreviousNode(node, false);
}

void XiHierControlImp::FillVisibleRange() {
    if (panes_.topNode_.IsEmpty() || panes_.bottomNode_.IsEmpty())
        return;
    const int32_t h = PaneHeight();
    const XiHierNodeImp* oldTop = panes_.topNode_.Get();
    const XiHierNodeImp* oldBottom = panes_.bottomNode_.Get();
    bool stopped = false;
    // Adds rows below while they fit whole. A next row that would not fit ends the search, and the
    // top is then left alone.
    while (panes_.bottomNode_->GetRect().bottom - panes_.topNode_->GetRect().top < h) {
        XiHierNodeHandle next = NextDisplayed(panes_.bottomNode_.Get());
        if (next.IsEmpty())
            break;
        if (next->GetRect().bottom - panes_.topNode_->GetRect().top > h) {
            stopped = true;
            break;
        }
        panes_.bottomNode_ = next;
    }
    if (!stopped) {
        // The content ended before the pane was full, so rows are added above. With rows of 20, a
        // content of 200, a pane of 100 and a start at 160, the top row moves back to 100 and no
        // blank space is left.
        while (panes_.bottomNode_->GetRect().bottom - panes_.topNode_->GetRect().top < h) {
            XiHierNodeHandle previous = PreviousDisplayed(panes_.topNode_.Get());
            if (previous.IsEmpty() || panes_.bottomNode_->GetRect().bottom - previous->GetRect().top > h)
                break;
            panes_.topNode_ = previous;
        }
    }
    if (panes_.topNode_.Get() != oldTop || panes_.bottomNode_.Get() != oldBottom)
        SetLayoutDirty(true);
    // Snaps the scroll to the top of the first row, so the final offset can differ from the one
    // ScrollVertical asked for.
    SetPaneScroll(panes_.topNode_->GetRect().top);
}

void XiHierControlImp::UpdateVerticalScrollBars() {
    const int32_t saved = panes_.currentPane_;
    const int32_t panes[2] = {kUpperPane, kLowerPane};
    for (int i = 0; i < (IsSplit() ? 2 : 1); ++i) {
        // PaneHeight and the scroll accessors work on the current pane, so it is switched for each
        // round and restored after the loop.
        panes_.currentPane_ = panes[i];
        const int32_t h = PaneHeight();
        XiHierScrollRange& range =
            panes_.currentPane_ == kLowerPane ? panes_.lowerRange_ : panes_.upperRange_;
        if (GetPaneScroll() >= panes_.contentHeight_)
            SetPaneScroll(panes_.contentHeight_ - h);
        // Content shorter than the pane cannot scroll: a page as large as the range leaves the bar
        // nowhere to go. Otherwise 500 pixels of content in a pane of 200 scrolled to 120 give 0,
        // 500, 200 and 120.
        if (panes_.contentHeight_ < h) {
            SetPaneScroll(0);
            range = XiHierScrollRange{0, 100, 100, 0};
        } else {
            range = XiHierScrollRange{0, panes_.contentHeight_, h, GetPaneScroll()};
        }
        XinWindow* bar = panes_.currentPane_ == kLowerPane ? lowerBar_ : upperBar_;
        if (bar)
            XinScrollBarDataSet(bar, kVerticalBar, range.minimum, range.maximum, range.page, range.position);
    }
    panes_.currentPane_ = saved;
}

bool XiHierControlImp::EditRowInRange() const {
    if (editFocus_.GetNode().IsEmpty() || editFocus_.GetElement().IsEmpty())
        return false;
    const XiRect& row = editFocus_.GetNode()->GetRect();
    const int32_t offset = GetPaneScroll();
    // A row partly in view counts. With a scroll of 100, a row from 90 to 110 is in range and one
    // from 80 to 100 is not.
    return row.bottom > offset && row.top < offset + PaneHeight();
}

void XiHierControlImp::ScrollVertical(int32_t code, int32_t position) {
    SettleLayout();
    const int32_t h = PaneHeight();
    // Taken before any new layout, which may itself move the scroll; the painted pixels still
    // match this offset.
    const int32_t old = GetPaneScroll();
    if (layoutDirty_)
        RecalcLayout();
    // Edit fields are suspended before the rows move and resumed below only if their row is still
    // in view.
    if (EditRowInRange())
        editFocus_.GetNode()->SuspendEdits();
    const XiRect area = GetVisibleArea();
    const int32_t start = GetPaneScroll();
    int32_t offset = start;
    // The row at a content position (the pane still scrolled as it was).
    auto topAt = [&](int32_t contentY) { return root_->FindNodeAtY(contentY - start + area.top, false); };
    switch (code) {
    // One row up. The offset lands two pixels inside the row above, and the snap in
    // FillVisibleRange settles it on a row's top.
    case 0:
        if (offset != 0) {
            XiHierNodeHandle above = HitTest(area.top - 1);
            if (above.IsSet())
                offset = above->GetRect().top + 2;
        }
        break;
    case 1:
        if (panes_.topNode_.IsSet() && offset + h < panes_.contentHeight_) {
            XiHierNodeHandle next = root_->NextNode(panes_.topNode_.Get(), false);
            if (next.IsSet())
                offset = next->GetRect().top;
        }
        break;
    // One page up: the present top row becomes the last one on the page. For a top row from 300 to
    // 320 and a pane of 200, the offset is 120.
    case 2:
        if (panes_.topNode_.IsEmpty() || offset - h <= 0)
            offset = 0;
        else
            offset = panes_.topNode_->GetRect().bottom - h;
        break;
    // One page down: the present bottom row becomes the first, so one row stays in view as a link
    // between the pages.
    case 3:
        if (panes_.bottomNode_.IsEmpty())
            offset = 0;
        else if (offset + h < panes_.contentHeight_)
            offset = panes_.bottomNode_->GetRect().top;
        break;
    case 4: {
        XiHierNodeHandle at = topAt(position);
        if (at.IsSet())
            offset = at->GetRect().top;
        // Near the end the top moves on one more row, or the last row could not be reached. With
        // rows of 20, a content of 500 and a pane of 190, position 305 falls in the row at 300,
        // where the last row would not fit; starting at 320 shows it.
        if (offset <= position && panes_.bottomNode_.IsSet() &&
            position + h >= panes_.contentHeight_ -
                                (panes_.bottomNode_->GetRect().bottom - panes_.bottomNode_->GetRect().top) &&
            at.IsSet()) {
            XiHierNodeHandle next = root_->NextNode(at.Get(), false);
            if (next.IsSet())
                offset = next->GetRect().top;
        }
        break;
    }
    case 5:
        offset = position;
        break;
    // Rounds up to a row's top. ScrollNodeIntoView asks for r.bottom - h, and rounding down would
    // cut that node off at the bottom: with rows of 20, position 110 becomes 120, not 100.
    case 6: {
        XiHierNodeHandle at = topAt(position);
        if (at.IsSet()) {
            offset = at->GetRect().top;
            if (offset < position) {
                XiHierNodeHandle below = topAt(at->GetRect().bottom + 1);
                if (below.IsSet())
                    offset = below->GetRect().top;
            }
        }
        break;
    }
    default:
        break;
    }
    SetPaneScroll(offset);
    UpdateVisibleRange();
    const int32_t now = GetPaneScroll();
    if (now != old) {
        XiWindowHandle window = GetTreeWindow();
        if (window.IsSet()) {
            XiDrawContext dc(window);
            // Moves the pixels already painted by the distance scrolled: going from 40 to 100
            // shifts them by -60, that is, upwards.
            dc.ScrollRect(area, 0, old - now);
        }
    }
    // Asked again because the scroll has changed. A row that has left the pane keeps its edits
    // suspended.
    if (EditRowInRange()) {
        XiHierNodeHandle node = editFocus_.GetNode();
        node->PaintRow(SelfTree());
        node->ResumeEdits();
    }
}

void XiHierControlImp::ScrollNodeIntoView(const XiHierNodeHandle& node) {
    if (node.IsEmpty())
        return;
    const XiRect& r = node->GetRect();
    const int32_t offset = GetPaneScroll(), h = PaneHeight();
    if (r.top < offset)
        ScrollVertical(5, r.top);
    else if (r.bottom > offset + h)
        ScrollVertical(6, r.bottom - h);
}

void XiHierControlImp::ScrollSubtreeIntoView(const XiHierNodeHandle& node) {
    if (node.IsEmpty())
        return;
    const XiHierNodeImp* last = node.Get();
    // Finds the last row shown under the node by following the last visible child of each expanded
    // level.
    while (last->IsExpanded() && last->VisibleChildCount() > 0)
        last = last->VisibleChildAt(last->VisibleChildCount() - 1).Get();
    const int32_t top = node->GetRect().top, bottom = last->GetRect().bottom;
    const int32_t offset = GetPaneScroll(), h = PaneHeight();
    if (bottom - top < h) {
        if (top < offset)
            ScrollVertical(5, top);
        else if (bottom > offset + h)
            ScrollVertical(6, bottom - h);
    } else {
        // A subtree that fills the pane or more cannot be shown whole, so the node itself goes to
        // the top.
        ScrollVertical(5, top);
    }
}

void XiHierControlImp::SetBottom(int32_t y) {
    XiRect r;
    if (IsCreated())
        GetRect(r);
    else
        GetDefinedRect(r);
    // Before creation the defined rectangle is used, since the edges are not yet live. A control
    // at top 10 asked for bottom 30 gets 50.
    y = std::max(y, r.top + kMinHeight);
    if (edgesSet_ && y == bottomEdge_)
        return;
    bottomEdge_ = y;
    if (!IsCreated()) {
        XiSelfDrawnImp::SetDefBottom(y);
        return;
    }
    // Set before the bars are placed and the rows are counted, because both need GetRect to report
    // the new edge.
    edgesSet_ = true;
    XiRect strip{y - settings_.GetMarginBottom(), r.left, y, rightEdge_};
    XiWindowHandle window = GetTreeWindow();
    if (window.IsSet())
        window->InvalidateRect(&strip);
    PlaceScrollBars();
    UpdateVisibleRange();
    GetRect(r);
    XiSelfDrawnImp::SetRect(XiRect{r.top - offsetV_, r.left, r.bottom - offsetV_, r.right}, true);
}

void XiHierControlImp::SetRight(int32_t x) {
    XiRect r;
    if (IsCreated())
        GetRect(r);
    else
        GetDefinedRect(r);
    const int32_t asked = x;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    // When the tree widens to its content, the edge may not fall below the width last required,
    // except in window types 4 and 5. In the other cases the minimum width applies.
    if (settings_.GetWidenToContent() && itf.IsSet() && itf->GetWindowType() != 4 &&
        itf->GetWindowType() != 5 && x < requiredWidth_)
        x = requiredWidth_;
    else
        x = std::max(x, r.left + kMinWidth);
    // An edge that had to be raised does not count as unchanged, so the layout still runs for it.
    if (edgesSet_ && x == rightEdge_ && x == asked)
        return;
    rightEdge_ = x;
    if (!IsCreated()) {
        XiSelfDrawnImp::SetDefRight(x);
        return;
    }
    edgesSet_ = true;
    XiRect strip{r.top, x - settings_.GetMarginRight(), bottomEdge_, x};
    XiWindowHandle window = GetTreeWindow();
    if (window.IsSet())
        window->InvalidateRect(&strip);
    PlaceScrollBars();
    RecalcLayout();
    // A window narrower than the tree is widened to show it, unless a
    // layout box places the tree.
    if (!IsInLayoutBox() && window.IsSet() && window->GetNativeWindow()) {
        XiRect client{};
        XinWindowClientRectGet(window->GetNativeWindow(), &client);
        if (client.right - client.left < rightEdge_) {
            XiRect outer{};
            XinWindowRectGet(window->GetNativeWindow(), &outer);
            outer.right = outer.left + rightEdge_;
            XinWindowRectSet(window->GetNativeWindow(), &outer);
        }
    }
    // Read again because RecalcLayout may have widened the control further through
    // SetContentWidth.
    GetRect(r);
    XiSelfDrawnImp::SetRect(XiRect{r.top, r.left - offsetH_, r.bottom, r.right - offsetH_}, true);
}

void XiHierControlImp::SetContentWidth(int32_t width) {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (itf.IsSet() && (itf->GetWindowType() == 4 || itf->GetWindowType() == 5))
        return;
    // Kept even when the control is already wide enough, so that a later SetRight cannot make it
    // narrower than its content.
    requiredWidth_ = width;
    XiRect r;
    GetRect(r);
    if (r.right < width)
        SetRight(width);
}

// ---- painting

void XiHierControlImp::OnPaint(const XiRect& update) {
    (void)update;
    // The update rectangle is ignored and the control is drawn whole. Layout comes after the
    // visibility test, so a hidden tree does not pay for it here.
    if (!IsVisible())
        return;
    SettleLayout();
    if (layoutDirty_)
        RecalcLayout();
    const XiWindowHandle window = GetTreeWindow();
    if (window.IsEmpty())
        return;
    XiRect r;
    GetRect(r);
    const int32_t barWidth = ScrollBarWidth();
    XiDrawContext dc(window);
    const XiDrawHold hold(dc);
    dc.SetClipRect(r);
    dc.SetBrush(XiDrawBrush().Set(backColor_, kXiBrushSolid));
    dc.SetPen(XiDrawPen().Set(backColor_, kXiPenSolid, 1));
    dc.Draw3DRect(XiRect{r.top, r.left, r.bottom - panes_.footerHeight_, r.right - barWidth},
                  XiDrawContext::kXiFramePlain, XiColor(0x808080u));
    if (panes_.footerHeight_ != 0)
        dc.Draw3DRect(XiRect{r.bottom - panes_.footerHeight_ - 1, r.right - barWidth - 2, r.bottom, r.right},
                      XiDrawContext::kXiFramePlain, XiColor(0x808080u));
    dc.SetPen(XiDrawPen().Set(settings_.GetLineColor(), kXiPenSolid, 1));
    // The hollow brush lets this last frame outline the control without filling over the two parts
    // just drawn.
    dc.SetBrush(XiDrawBrush().Set(backColor_, kXiBrushHollow));
    dc.Draw3DRect(r, XiDrawContext::kXiFramePlain, XiColor(0x808080u));

    const XiRect area = GetVisibleArea();
    // Keeps rows that reach past the pane from painting over the margins and the scroll bars.
    dc.SetClipRect(area);
    dc.SetBackColor(backColor_);
    XiHierPaintContext context;
    context.pane = area;
    context.scrollV = GetPaneScroll();
    context.scrollH = panes_.horizontalScroll_;
    context.topNode = panes_.topNode_;
    context.bottomNode = panes_.bottomNode_;
    context.focusNode = current_;
    root_->PaintTree(window, context);

    if (!splitEnabled_) {
        panes_.splitBox_ = XiRect{-1, -1, -1, -1};
    } else {
        // Unsplit, the box is a small handle above the vertical bar; split, it is a bar across the
        // control. With top 0 and the split at 100 it runs from 101 to 107, just above the lower
        // pane.
        if (!IsSplit())
            panes_.splitBox_ = XiRect{r.top + 1, r.right - barWidth - 1, r.top + 7, r.right - 1};
        else
            panes_.splitBox_ = XiRect{r.top + panes_.splitPosition_ + 1, r.left + 1,
                                      r.top + panes_.splitPosition_ + 7, r.right - 1};
        dc.SetBrush(XiDrawBrush().Set(XinColorSystemGet(2), kXiBrushSolid));
        dc.SetPen(XiDrawPen().Set(XinColorSystemGet(3), kXiPenSolid, 1));
        dc.SetClipRect(panes_.splitBox_);
        dc.Draw3DRect(panes_.splitBox_, XiDrawContext::kXiFrameRaised, XiColor(XinColorSystemGet(5)));
    }
    dc.SetClipRect(XiRect{});
}
