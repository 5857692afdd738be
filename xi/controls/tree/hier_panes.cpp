// The tree control's scroll bars, size changes, drag scrolling and the
// tool tips of its rows.

#include <algorithm>

#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/controls/tree/hier_control.h"
#include "xi/lib/preferences.h"
#include "xin/geometry.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/tips_mdi.h"
#include "xin/window_ops.h"

namespace {

// Pixels kept free between the two vertical bars of a split, and also above the upper bar while
// splitting is enabled but not in use.
constexpr int32_t kSplitBar = 6;
// Least height left below the split line, the kSplitBar gap included; with less, PlaceScrollBars
// shows one bar over the full height.
constexpr int32_t kMinLowerPane = 30;
constexpr int32_t kDragZone = 16;
constexpr int16_t kHorizontalBar = 0;

// Read from the preferences on each call, so a changed setting takes effect the next time the bars
// are placed.
int32_t BarWidth() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
}
int32_t BarHeight() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
}

// The window's rectangle of a child window in its parent's client coordinates.
XiRect RectOf(XinWindow* w) {
    XiRect r{};
    XinWindowRectGet(w, &r);
    return r;
}

} // namespace

// Answers 0 without an interface; UpdateToolTips gets here only after it obtained a native window
// from one.
int32_t XiHierControlImp::NewControlId() {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    return itf.IsSet() ? itf->NextFreeId() : 0;
}

// The new height and width are used directly as the bottom and right edges, so top and left stay
// put. Minimizing changes nothing.
void XiHierControlImp::OnSize(XiSizeEvent& record) {
    if (record.minimized)
        return;
    if (settings_.GetFitHeight())
        SetBottom(record.height);
    if (settings_.GetFitWidth())
        SetRight(record.width);
}

// Keeps how far the event's rectangle lies from the control's own: a top of 40 against 25 gives
// offsetV_ 15; the offsets may be negative.
void XiHierControlImp::OnEvent46(XiRectEvent& record) {
    XiRect r;
    GetRect(r);
    offsetV_ = record.rect.top - r.top;
    offsetH_ = record.rect.left - r.left;
}

// Lays out each shown pane right after its bar is placed, by making that pane current for
// RecalcLayout. That layout can lead back here through UpdateHorizontalScrollBar, so the caller's
// pane is saved first and restored at the end.
void XiHierControlImp::PlaceScrollBars() {
    XiRect r;
    GetRect(r);
    const int32_t saved = panes_.currentPane_;
    const int32_t w = BarWidth(), h = BarHeight();
    const int32_t t = r.top + 1, b = r.bottom - panes_.footerHeight_;
    // With t = 1 and b = 201, a split at 100 leaves room (171 >= 101): the upper bar covers 1 to
    // 101, the lower one 107 to 201. A split at 180 does not (171 < 181), so the upper bar takes
    // the whole height.
    const bool whole = !IsSplit() || b - kMinLowerPane < t + panes_.splitPosition_;
    const int32_t upper = whole ? b - t : panes_.splitPosition_;
    XiRect old{};
    if (upperBar_) {
        old = RectOf(upperBar_);
        XiRect bar{t + (!IsSplit() && splitEnabled_ ? kSplitBar : 0), rightEdge_ - w - 1, t + upper,
                   rightEdge_ - 1};
        XinWindowRectSet(upperBar_, &bar);
        // Stretched to the new bottom so that the repaint below covers a bar that grew downwards.
        old.bottom = std::max(old.bottom, bar.bottom);
    }
    panes_.currentPane_ = kUpperPane;
    RecalcLayout();
    if (lowerBar_) {
        if (whole) {
            XinWindowVisibleSet(lowerBar_, 0);
        } else {
            XinWindowVisibleSet(lowerBar_, 1);
            old = RectOf(lowerBar_);
            XiRect bar{t + kSplitBar + upper, rightEdge_ - w - 1, b, rightEdge_ - 1};
            XinWindowRectSet(lowerBar_, &bar);
            old.bottom = std::max(old.bottom, bar.bottom);
            panes_.currentPane_ = kLowerPane;
            RecalcLayout();
        }
    }
    XiWindowHandle window = GetTreeWindow();
    if (window.IsSet() && !old.IsNull())
        window->InvalidateRect(&old);
    panes_.currentPane_ = saved;
    // Placed last because the layouts above may have created or destroyed this bar. Its right end
    // stops where the vertical bars begin.
    if (horizontalBar_) {
        XiRect bar{bottomEdge_ - h - 1, r.left + 1, bottomEdge_ - 1, rightEdge_ - w - 1};
        XinWindowRectSet(horizontalBar_, &bar);
    }
}

// Compares the page with the content width and makes, updates or destroys the bar. A change of the
// footer height alters the room for rows, so the vertical bars are then placed and the rows laid
// out again.
void XiHierControlImp::UpdateHorizontalScrollBar() {
    XiRect r;
    GetRect(r);
    const int32_t w = HorizontalPage();
    if (!contentWidthKnown_ && w < contentWidth_)
        SettleContentWidth(); // the page shrank since the layout
    if (w >= contentWidth_) {
        // Taken before the fields are cleared. The footer counts too, since it can be reserved
        // without a native bar. Once both are cleared, the nested call from PlaceScrollBars finds
        // nothing to remove and the recursion ends.
        const bool had = horizontalBar_ != nullptr || panes_.footerHeight_ != 0;
        if (horizontalBar_) {
            XinWindowDestroy(horizontalBar_);
            horizontalBar_ = nullptr;
        }
        panes_.footerHeight_ = 0;
        panes_.horizontalRange_ = XiHierScrollRange{};
        if (had) {
            PlaceScrollBars();
            ScrollVertical(5, GetPaneScroll());
        }
        return;
    }
    if (!horizontalBar_) {
        XiHandle<XiInterfaceImp> itf;
        GetInterface(itf);
        XinWindow* parent = itf.IsSet() ? itf->GetWindowHandle() : nullptr;
        if (parent) {
            XiRect rect{bottomEdge_ - BarHeight() - 1, r.left + 1, bottomEdge_ - 1,
                        rightEdge_ - BarWidth() - 1};
            // The owner value is the address of the XiControlImp base, so whoever turns it back
            // into a pointer must use that type.
            if (XinWindow* bar = XinControlBarCreate(
                    parent, {.id = static_cast<uint32_t>(horizontalBarId_),
                             .kind = kXinBarHorizontal,
                             .rect = rect,
                             .visible = IsVisible(),
                             .owner = reinterpret_cast<uintptr_t>(static_cast<XiControlImp*>(this))}))
                horizontalBar_ = bar;
        }
        // Without a native parent no bar is made: placing the bars again
        // for the same footer would lay out and come back here for ever.
        const bool footerChanged = panes_.footerHeight_ != BarHeight();
        // Must be set before PlaceScrollBars, which subtracts it from the height of the vertical
        // bars.
        panes_.footerHeight_ = BarHeight();
        if (horizontalBar_ || footerChanged)
            PlaceScrollBars();
    }
    panes_.horizontalRange_ = XiHierScrollRange{0, contentWidth_, w, panes_.horizontalScroll_};
    if (horizontalBar_)
        XinScrollBarDataSet(horizontalBar_, kHorizontalBar, 0, contentWidth_, w, panes_.horizontalScroll_);
}

// Expects to be called repeatedly during a drag; the call count sets the pace. Outside both zones
// only the count goes on, so the first step after entering a zone can come at once.
void XiHierControlImp::AutoScrollForDrag(int32_t y) {
    scrollShift_ = 0;
    ++autoScrollTicks_;
    const XiRect a = GetVisibleArea();
    if (y < a.top + kDragZone) {
        // The integer division comes first, giving two speeds: 0 to 7 pixels from the edge, or
        // beyond it, yields 0 and scrolls on every call; 8 to 15 yields 4 and scrolls on every
        // fourth.
        if ((y - a.top) / 8 * 4 <= autoScrollTicks_) {
            autoScrollTicks_ = 0;
            ScrollVertical(0, 0);
        }
    } else if (y > a.bottom - kDragZone) {
        if ((a.bottom - y) / 8 * 4 <= autoScrollTicks_) {
            autoScrollTicks_ = 0;
            ScrollVertical(1, 0);
        }
    }
}

// ---- tool tips

void XiHierControlImp::RemoveToolTips(bool interfaceGone) {
    // Stays null when the interface is gone; drop then merely forgets the ids without calling the
    // native window.
    XinWindow* native = nullptr;
    if (!interfaceGone) {
        XiHandle<XiInterfaceImp> itf;
        GetInterface(itf);
        native = itf.IsSet() ? itf->GetWindowHandle() : nullptr;
    }
    auto drop = [&](int32_t& id) {
        if (id != -1 && native)
            XinWindowTooltipRemove(native, static_cast<uint32_t>(id));
        id = -1;
    };
    while (!toolTips_.empty()) {
        for (int32_t& id : toolTips_.back().ids)
            drop(id);
        toolTips_.pop_back();
    }
    drop(upperTipId_);
    drop(lowerTipId_);
}

// Rebuilds the list of row tips, then matches the native tips to it. Slots are reused by position,
// so a tip that already has an id is updated in place. A split control has no tips.
void XiHierControlImp::UpdateToolTips() {
    if (!IsVisible())
        return;
    if (IsSplit()) {
        RemoveToolTips(false);
        return;
    }
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XinWindow* native = itf.IsSet() ? itf->GetWindowHandle() : nullptr;
    if (!native)
        return;
    XiRect r;
    GetRect(r);
    // The rows from the top node to the bottom node, in display order.
    size_t filled = 0;
    if (panes_.topNode_.IsSet()) {
        // Shifts from tree to window coordinates: with r.top 20, a margin of 2 and a scroll of 50,
        // dv is -28 and a row at 60 appears at 32.
        const int32_t dv = r.top + settings_.GetMarginTop() - GetPaneScroll(),
                      dh = r.left + settings_.GetMarginLeft() - panes_.horizontalScroll_;
        for (XiHierNodeHandle n = panes_.topNode_; n.IsSet(); n = root_->NextNode(n.Get(), false)) {
            XiString text = n->GetNodeText();
            // Rows without text before the first tip get no slot; the strip above the first tip
            // covers them. Later ones borrow the control's text.
            if (text.IsEmpty() && filled > 0)
                text = toolTip_;
            if (!text.IsEmpty()) {
                const XiRect& row = n->GetRect();
                const XiRect moved =
                    XiRect{row.top + dv, row.left + dh, row.bottom + dv, row.right + dh}.Intersect(r);
                if (filled == toolTips_.size())
                    toolTips_.emplace_back();
                toolTips_[filled].text = text;
                toolTips_[filled].rect = moved;
                ++filled;
            }
            // With an empty bottom node this never matches and the walk runs to the last row.
            if (n.Get() == panes_.bottomNode_.Get())
                break;
        }
    }
    auto drop = [&](int32_t& id) {
        if (id != -1)
            XinWindowTooltipRemove(native, static_cast<uint32_t>(id));
        id = -1;
    };
    auto put = [&](int32_t& id, const XiRect& rect, const XiString& text) {
        if (id == -1) {
            id = NewControlId();
            XinWindowTooltipAdd(native, static_cast<uint32_t>(id), rect, text.c_str());
        } else {
            XinWindowTooltipUpdate(native, static_cast<uint32_t>(id), rect, text.c_str());
        }
    };
    // Slots left from a longer list: their native tips must go before the slot, which holds the
    // only record of the ids.
    while (toolTips_.size() > filled) {
        for (int32_t& id : toolTips_.back().ids)
            drop(id);
        toolTips_.pop_back();
    }
    for (size_t k = toolTips_.size(); k-- > 0;) {
        RowTip& tip = toolTips_[k];
        const XiRect& row = tip.rect;
        // Up to three tips share a row: with r.left 10, a row from 30 to 120 and rightEdge_ 200,
        // the control's text covers 10 to 30 and 120 to 200, the row's own text the middle.
        if (!toolTip_.IsEmpty() && r.left < row.left)
            put(tip.ids[0], XiRect{row.top, r.left, row.bottom, row.left}, toolTip_);
        else
            drop(tip.ids[0]);
        if (!toolTip_.IsEmpty() && row.right < rightEdge_)
            put(tip.ids[2], XiRect{row.top, row.right, row.bottom, rightEdge_}, toolTip_);
        else
            drop(tip.ids[2]);
        if (r.left < row.right && row.left < rightEdge_)
            put(tip.ids[1], row, tip.text);
        else
            drop(tip.ids[1]);
    }
    // Without row tips this strip spans the whole control and the one below has no height, so
    // space drops the latter.
    const XiRect above{r.top, r.left, toolTips_.empty() ? r.bottom : toolTips_.front().rect.top, r.right};
    const XiRect below{toolTips_.empty() ? r.bottom : toolTips_.back().rect.bottom, r.left, r.bottom,
                       r.right};
    auto space = [&](int32_t& id, const XiRect& rect) {
        if (!toolTip_.IsEmpty() && rect.bottom > rect.top && rect.right > rect.left)
            put(id, rect, toolTip_);
        else
            drop(id);
    };
    space(upperTipId_, above);
    space(lowerTipId_, below);
}
