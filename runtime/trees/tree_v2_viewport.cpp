// A pane of the self-drawn tree: its scroll bar, the rows it lays out from
// its top row down, and their painting.
#include "runtime/trees/tree_v2_control.h"

#include <algorithm>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/preferences.h"
#include "xin/geometry.h"
#include "xin/scroll_clipboard.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

bool NoArea(const XiRect& r) {
    return r.top >= r.bottom || r.left >= r.right;
}

constexpr int32_t kXinVerticalBar = 8;
constexpr int16_t kVertical = 1;

int32_t VBarWidth() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
}

} // namespace

XiCvTreeViewportImp::XiCvTreeViewportImp(XiCvTreeV2Imp* tree, int32_t barId, const XiRect& rect,
                                         bool splitBox)
    : tree_(tree), barId_(barId), rect_(rect), splitBox_(splitBox) {
    tree_->GetSpacings(&spacing_[0], &spacing_[1], &spacing_[2], &spacing_[3]);
    XiHandle<XiInterfaceImp> itf;
    tree_->GetInterface(itf);
    XiRect place{rect.top + (splitBox ? kXiTreeV2SplitterHeight : 0), rect.right - VBarWidth(), rect.bottom,
                 rect.right};
    XinWindowDef def{};
    def.id = static_cast<uint32_t>(barId);
    def.kind = kXinVerticalBar;
    def.rect = &place;
    def.title = "";
    def.style = 6;
    def.visible = 1;
    def.enabled = 1;
    def.parent = itf.IsSet() ? itf->GetWindowHandle() : nullptr;
    def.app_data = reinterpret_cast<uintptr_t>(static_cast<XiControlImp*>(tree));
    if (barId > 0 && def.parent && XinWindowCreate(&bar_, &def) && !tree_->IsVisible())
        XinWindowVisibleSet(bar_, 0);
    UpdateScrollBar();
}

// The bar is a child of the interface's window, which destroys it.
XiCvTreeViewportImp::~XiCvTreeViewportImp() {
    ReleaseDrawn();
}

void XiCvTreeViewportImp::SetRect(const XiRect& rect, bool splitBox) {
    rect_ = rect;
    splitBox_ = splitBox;
    if (bar_) {
        XiRect place{rect.top + (splitBox ? kXiTreeV2SplitterHeight : 0), rect.right - VBarWidth(),
                     rect.bottom, rect.right};
        XinWindowRectSet(bar_, &place);
    }
}

void XiCvTreeViewportImp::SetShown(bool shown) {
    if (bar_)
        XinWindowVisibleSet(bar_, shown ? 1 : 0);
}

void XiCvTreeViewportImp::ReleaseDrawn() {
    for (int32_t i = 0; i < drawn_.GetCount(); ++i)
        drawn_.AtAs<XiCvTreeDisplayNodeImp>(i)->ReleaseKeep();
    drawn_.RemoveAll();
    drawnTops_.clear();
}

void XiCvTreeViewportImp::Refresh() {
    // The row numbers may have moved: lay the rows out again at once, so
    // that what the pane answers matches the rows it will paint.
    LayoutFromTop();
    UpdateScrollBar();
}

void XiCvTreeViewportImp::LayoutFromTop() {
    XiHandle<XiControlImp> keep(tree_);
    // Rows are kept while drawn: take the new set before letting go of the old.
    XiHandleArray before(10);
    for (int32_t i = 0; i < drawn_.GetCount(); ++i)
        before.Append(drawn_.At(i));
    drawn_.RemoveAll();
    drawnTops_.clear();
    const int32_t count = tree_->GetRowCount();
    topRow_ = std::clamp(topRow_, 0, std::max(0, count - 1));
    int32_t y = rect_.top + spacing_[0];
    const int32_t end = rect_.bottom - spacing_[2];
    for (int32_t row = topRow_; row < count && y < end; ++row) {
        XiHandle<XiCvTreeDisplayNodeImp> display;
        tree_->GetDisplayRow(display, row);
        if (display.IsEmpty())
            break;
        display->AddKeep();
        drawn_.Append(display);
        drawnTops_.push_back(y);
        y += display->Height();
    }
    for (int32_t i = 0; i < before.GetCount(); ++i)
        before.AtAs<XiCvTreeDisplayNodeImp>(i)->ReleaseKeep();
}

void XiCvTreeViewportImp::UpdateScrollBar() {
    if (!bar_)
        return;
    const int32_t count = tree_->IsRefreshed() ? tree_->GetRowCount() : 0;
    if (count <= 0) {
        XinScrollBarDataSet(bar_, kVertical, 0, 100, 100, 0);
        return;
    }
    const int32_t page = std::max(1, drawn_.GetCount());
    XinScrollBarDataSet(bar_, kVertical, 0, count, page, topRow_);
}

bool XiCvTreeViewportImp::OnScrollBarEvent(int32_t action, int32_t thumb) {
    const int32_t page = std::max(1, drawn_.GetCount() - 1);
    switch (action) {
    case 1:
        --topRow_;
        break;
    case 2:
        ++topRow_;
        break;
    case 3:
        topRow_ -= page;
        break;
    case 4:
        topRow_ += page;
        break;
    case 5:
    case 6:
        topRow_ = thumb;
        break;
    default:
        return true;
    }
    LayoutFromTop();
    UpdateScrollBar();
    tree_->InvalidateAll();
    return true;
}

void XiCvTreeViewportImp::Paint(const XiRect& clip) {
    if (frozen_)
        return;
    XiRect area{rect_.top, rect_.left, rect_.bottom, rect_.right - VBarWidth()};
    area = area.Intersect(clip);
    if (NoArea(area))
        return;
    XiHandle<XiInterfaceImp> itf;
    tree_->GetInterface(itf);
    XiHandle<XiWindowImp> window;
    if (itf.IsSet())
        itf->GetWindow(window);
    if (window.IsEmpty())
        return;
    LayoutFromTop();
    XiDrawContext context(window);
    context.SetClipRect(area);
    const XiColor back = tree_->GetBackgroundColour();
    context.SetPen(XiDrawPen{}.Set(back, kXiPenSolid, 1));
    context.SetBrush(XiDrawBrush{}.Set(back, kXiBrushSolid));
    context.Draw3DRect(area, XiDrawContext::kXiFramePlain, back);
    const int32_t left = rect_.left + spacing_[1] - tree_->GetHorizontalOffset();
    for (int32_t i = 0; i < drawn_.GetCount(); ++i)
        drawn_.AtAs<XiCvTreeDisplayNodeImp>(i)->Draw(context, drawnTops_[static_cast<size_t>(i)], left,
                                                     XiTreeDropMark::kNone);
    UpdateScrollBar();
}

int32_t XiCvTreeViewportImp::RowAtPoint(const XiPoint& point) const {
    for (int32_t i = 0; i < drawn_.GetCount(); ++i) {
        const int32_t top = drawnTops_[static_cast<size_t>(i)];
        auto* row = drawn_.AtAs<XiCvTreeDisplayNodeImp>(i);
        if (point.vertical >= top && point.vertical < top + row->Height())
            return row->GetRow();
    }
    return -1;
}

bool XiCvTreeViewportImp::RowOrigin(int32_t row, XiPoint& out) const {
    for (int32_t i = 0; i < drawn_.GetCount(); ++i)
        if (drawn_.AtAs<XiCvTreeDisplayNodeImp>(i)->GetRow() == row) {
            out = XiPoint{drawnTops_[static_cast<size_t>(i)],
                          rect_.left + spacing_[1] - tree_->GetHorizontalOffset()};
            return true;
        }
    return false;
}
