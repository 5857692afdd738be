// A pane of the self-drawn tree: its scroll bar, the layouts from the top
// and from the bottom, painting with the auto-scroll buttons, tool tips,
// hit tests, the mouse, keys and scrolling, and the drop feedback.
#include "runtime/trees/tree_v2_viewport.h"

#include <algorithm>
#include <cassert>

#include "core/draw_tools.h"
#include "core/xin_services.h"
#include "runtime/trees/tree_v2_control.h"
#include "runtime/windows/interface.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/preferences.h"
#include "xin/geometry.h"
#include "xin/scroll_bar_create.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/tips_mdi.h"
#include "xin/window_ops.h"

namespace {

constexpr int16_t kVertical = 1;
// Colours of the native layer's system palette the buttons use.
constexpr int32_t kXinButtonHighlight = 3, kXinButtonShadow = 4;

// Key codes of the native layer.
enum Key : int32_t {
    kKeyMinus = 45,
    kKeyUp = 301,
    kKeyDown = 302,
    kKeyRight = 303,
    kKeyLeft = 304,
    kKeyPageUp = 305,
    kKeyPageDown = 306,
    kKeyHome = 307,
    kKeyEnd = 308,
    kKeyCtrlHome = 309,
    kKeyCtrlEnd = 310,
    kKeyCtrlLeft = 313,
    kKeyCtrlRight = 314,
};

// The width is read from the preference on each call, and it also gives the side of the square
// auto-scroll buttons.
int32_t VBarWidth() {
    return static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
}

// Edges that meet count as no area: top 10 with bottom 10 is empty.
bool NoArea(const XiRect& r) {
    return r.top >= r.bottom || r.left >= r.right;
}

// An empty handle is how the loops below learn that they have run past the last row, so callers
// test it before using the row.
XiHandle<XiCvTreeDisplayNodeImp> RowAt(XiCvTreeV2Imp& tree, int32_t number) {
    XiHandle<XiCvTreeDisplayNodeImp> row;
    tree.GetDisplayRow(row, number);
    return row;
}

} // namespace

// --- Construction and placement ------------------------------------------------------------------

XiCvTreeViewportImp::XiCvTreeViewportImp(XiCvTreeV2Imp* tree, int32_t barId, const XiRect& rect,
                                         bool splitBox)
    : tree_(tree), splitBox_(splitBox), shown_(tree->IsVisible()), rect_(rect) {
    // The given rectangle includes the scroll bar, but rect_ does not. With a right edge of 300
    // and a bar 16 wide, rect_.right becomes 284 and the bar takes 284 to 300.
    rect_.right -= VBarWidth();
    tree_->GetSpacings(&spacing_[0], &spacing_[1], &spacing_[2], &spacing_[3]);
    XiHandle<XiInterfaceImp> itf;
    tree_->GetInterface(itf);
    if (barId > 0) {
        // The owner is cast to XiControlImp* before it becomes an integer, so whoever reads it
        // back must cast to that same type; another class of the tree could have a different
        // address. With barId 0 or less no bar is made, which is why the other methods test bar_.
        bar_ = XinControlBarCreate(itf.IsSet() ? itf->GetWindowHandle() : nullptr,
                                   {.id = static_cast<uint32_t>(barId),
                                    .kind = kXinBarVertical,
                                    .visible = shown_,
                                    .owner = reinterpret_cast<uintptr_t>(static_cast<XiControlImp*>(tree))});
        if (bar_ && !shown_)
            XinWindowVisibleSet(bar_, 0);
    }
    PlaceBar();
}

// The bar is a child of the interface's window, which destroys it; the
// tips go with it too, but a pane that goes first takes its own away.
XiCvTreeViewportImp::~XiCvTreeViewportImp() {
    RemoveToolTips(0);
    ReleaseDrawn();
}

// Under a split box the bar starts lower by the box's height, so the two don't overlap. XiRect
// lists top, left, bottom, right.
void XiCvTreeViewportImp::PlaceBar() {
    if (!bar_)
        return;
    XiRect place{rect_.top + (splitBox_ ? kXiTreeV2SplitterHeight : 0), rect_.right, rect_.bottom,
                 rect_.right + VBarWidth()};
    XinWindowRectSet(bar_, &place);
}

// Takes the rectangle with the scroll bar included, as the constructor does. A hidden pane only
// moves its bar; a shown one leaves that to UpdateScrollBar, which places the bar itself unless
// the pane is frozen, and then does so after the thaw.
void XiCvTreeViewportImp::SetRect(const XiRect& rect, bool splitBox) {
    rect_ = rect;
    rect_.right -= VBarWidth();
    splitBox_ = splitBox;
    if (!shown_) {
        PlaceBar();
        return;
    }
    LayoutFromTop();
    UpdateScrollBar();
}

// Hiding gives up the drawn rows, and UpdateToolTips then removes the tips because it counts no
// rows for a pane that is not shown. shown_ must therefore change before that call.
void XiCvTreeViewportImp::SetShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    if (bar_)
        XinWindowVisibleSet(bar_, shown ? 1 : 0);
    if (shown)
        UpdateScrollBar();
    else
        ReleaseDrawn();
    UpdateToolTips();
}

// However many updates were asked for while frozen, one runs at the thaw. Freezing again with an
// update pending just leaves it pending, since UpdateScrollBar returns early.
void XiCvTreeViewportImp::SetFrozen(bool frozen) {
    frozen_ = frozen;
    if (updatePending_)
        UpdateScrollBar();
}

// Paint calls AddKeep on each row it appends here, so each needs its ReleaseKeep before the list
// is emptied. drawnTops_ runs parallel to drawn_ and must be cleared with it.
void XiCvTreeViewportImp::ReleaseDrawn() {
    for (int32_t i = 0; i < drawn_.GetCount(); ++i)
        drawn_.AtAs<XiCvTreeDisplayNodeImp>(i)->ReleaseKeep();
    drawn_.RemoveAll();
    drawnTops_.clear();
}

// The qualified call picks the control's own version and limits the repaint to this pane, without
// its scroll bar.
void XiCvTreeViewportImp::InvalidateRect() {
    tree_->XiControlImp::InvalidateRect(rect_);
}

// --- Layout ------------------------------------------------------------------------------------------

void XiCvTreeViewportImp::LayoutFromTop() {
    if (!tree_->PaintState().IsRefreshed()) {
        // Before the first refresh the node definitions have no levels.
        lastRow_ = -1;
        endReached_ = true;
        return;
    }
    tree_->RefreshRows();
    // topRow_ can be -1 after a layout from the bottom of an empty tree; the walk has to start at
    // a real row number.
    topRow_ = std::max(topRow_, 0);
    // Keeps topRow_ and finds lastRow_. With a height of 100 and rows of 20, the fifth row brings
    // the rest to 0, so lastRow_ is topRow_ + 4. endReached_ is then false even if that row is the
    // tree's last, because only running out of rows with space left sets it.
    int32_t remaining = AvailableHeight();
    for (int32_t r = topRow_;; ++r) {
        XiHandle<XiCvTreeDisplayNodeImp> row = RowAt(*tree_, r);
        if (row.IsEmpty()) {
            lastRow_ = r - 1;
            endReached_ = true;
            break;
        }
        // The node is remembered beside its number so that Refresh can find the same row again
        // after rows were added or removed above it.
        if (r == topRow_)
            topNode_ = row;
        remaining -= row->Height();
        if (remaining < 1) {
            // The last row may be cut off at the bottom.
            lastRow_ = r;
            endReached_ = false;
            break;
        }
    }
    // Equality is the case of no row at topRow_: an empty tree gives topRow_ 0 and lastRow_ -1.
    assert(lastRow_ >= topRow_ - 1);
    UpdateToolTips();
}

void XiCvTreeViewportImp::LayoutFromBottom() {
    if (tree_->PaintState().IsRefreshed())
        tree_->RefreshRows();
    // Keeps lastRow_ and finds topRow_, the reverse of LayoutFromTop. With a height of 100, rows
    // of 20 and lastRow_ 9, rows 9 to 6 leave 20; row 5 would leave 0, so it is dropped and
    // topRow_ is 6. A lastRow_ of -1 skips the walk. Neither endReached_ nor topNode_ is touched
    // here.
    topRow_ = lastRow_;
    if (topRow_ >= 0) {
        int32_t remaining = AvailableHeight();
        for (;;) {
            XiHandle<XiCvTreeDisplayNodeImp> row = RowAt(*tree_, topRow_);
            if (row.IsSet())
                remaining -= row->Height();
            // A row that does not fit wholly, or fills the rest exactly, is
            // left out at the top.
            if (row.IsEmpty() || remaining < 1) {
                ++topRow_;
                break;
            }
            if (topRow_ == 0)
                break;
            --topRow_;
        }
    }
    UpdateToolTips();
}

void XiCvTreeViewportImp::UpdateScrollBar() {
    // The request is only noted; the layout flags stay as they are until SetFrozen runs the
    // update.
    if (frozen_) {
        updatePending_ = true;
        return;
    }
    layoutDirty_ = false;
    updatePending_ = false;
    PlaceBar();
    // The rows end above the bottom of the pane while others are scrolled off the top, for
    // instance after a branch was closed. Laying out from the bottom fills the space. This has to
    // come before the page size is worked out from topRow_ and lastRow_.
    if (endReached_ && topRow_ != 0)
        LayoutFromBottom();
    if (!bar_)
        return;
    const int32_t count = tree_->PaintState().IsRefreshed() ? tree_->GetRowCount() : 0;
    if (count == 0) {
        // With no rows the page equals the whole range, so there is nothing to scroll.
        XinScrollBarDataSet(bar_, kVertical, 0, 100, 100, 0);
        return;
    }
    // When everything fits the thumb fills the bar.
    const int32_t page = endReached_ && topRow_ == 0 ? count + 1 : lastRow_ - topRow_ + 1;
    // Positions are row numbers, which lets OnScrollBarEvent use the thumb as topRow_. With 50
    // rows and rows 10 to 19 visible, the range ends at 51, the page is 10 and the position 10.
    XinScrollBarDataSet(bar_, kVertical, 0, count + 1, page, topRow_);
}

void XiCvTreeViewportImp::Refresh() {
    if (topNode_.IsSet()) {
        // Rows may have been renumbered, so the top row is looked up by its node. If the node is
        // gone, the row that now has its number takes over, and if there is none the pane goes
        // back to row 0.
        const int32_t found = tree_->RowOfNode(*topNode_);
        if (found != -1) {
            topRow_ = found;
        } else {
            topNode_ = RowAt(*tree_, topRow_);
            if (topNode_.IsEmpty())
                topRow_ = 0;
        }
    }
    LayoutFromTop();
    UpdateScrollBar();
}

void XiCvTreeViewportImp::EnsureVisible(XiCvTreeDisplayNodeImp& row) {
    // Holds the row through the refresh below, which may replace the tree's rows and topNode_.
    XiHandle<XiCvTreeDisplayNodeImp> keep(&row);
    const int32_t r = row.GetRow();
    // lastRow_ gets no early return, since it may be cut off at the bottom. The search by identity
    // also catches a drawn row whose own number is -1.
    if (r != lastRow_) {
        for (int32_t i = 0; i < drawn_.GetCount(); ++i)
            if (drawn_.AtAs<XiCvTreeDisplayNodeImp>(i) == &row)
                return;
        if (r != -1 && topRow_ <= r && r <= lastRow_)
            return;
    }
    // A row above the pane, or one without a number, is made the top node, and Refresh turns the
    // node into a row number.
    if (r == -1 || r < topRow_) {
        topNode_ = keep;
        Refresh();
    } else {
        // Below the visible rows, or the last one that may be cut off: it
        // ends at the bottom of the pane.
        lastRow_ = r;
        LayoutFromBottom();
        UpdateScrollBar();
    }
    tree_->InvalidateAll();
}

// --- Painting ------------------------------------------------------------------------------------------

XiRect XiCvTreeViewportImp::UpButtonRect() const {
    // The square lies in the pane's top right corner, over the rows and left of the scroll bar,
    // because rect_ leaves the bar out.
    return XiRect{rect_.top, rect_.right - VBarWidth(), rect_.top + VBarWidth(), rect_.right};
}

XiRect XiCvTreeViewportImp::DownButtonRect() const {
    return XiRect{rect_.bottom - VBarWidth(), rect_.right - VBarWidth(), rect_.bottom, rect_.right};
}

void XiCvTreeViewportImp::Paint(XiDrawContext& context, const XiRect& update) {
    // Drawing calls out to rows and nodes; the handle keeps the tree, and with it the fields used
    // here, until the end.
    XiHandle<XiControlImp> keepTree(tree_);
    if (layoutDirty_)
        UpdateScrollBar();
    // A partial paint draws only the rows whose look changed, over what is
    // on the screen, and leaves the drawn rows as they are.
    const bool partial = tree_->PaintState().GetRepaintCount() > 0;
    const XiRect clip = rect_.Intersect(update);
    if (NoArea(clip) && !partial)
        return;
    const XiRect saved = context.GetClipRect();
    // In a partial paint the changed rows may lie outside the update rectangle, so the clip is the
    // whole pane. For the same reason an empty intersection does not end a partial paint above.
    context.SetClipRect(partial ? rect_ : clip);
    const XiColor back = tree_->Look().GetBackgroundColour();
    context.SetPen(XiDrawPen{}.Set(back, kXiPenSolid, 1));
    context.SetBrush(XiDrawBrush{}.Set(back, kXiBrushSolid));
    if (!partial)
        context.Draw3DRect(clip, XiDrawContext::kXiFramePlain, back);
    int32_t top = rect_.top + spacing_[0];
    // Scrolling to the right moves the rows left, so this can be less than the pane's left edge;
    // the clip cuts off the rest.
    const int32_t left = rect_.left + spacing_[1] - tree_->Panes().GetHorizontalOffset();
    // The old rows are released before the loop below fills drawn_ and drawnTops_ again. A partial
    // paint keeps both lists, as hit tests still need them.
    if (!partial)
        ReleaseDrawn();
    if (topRow_ < 0) {
        lastRow_ = -1;
    } else {
        int32_t remaining = AvailableHeight();
        for (int32_t i = 0;; ++i) {
            XiHandle<XiCvTreeDisplayNodeImp> row = RowAt(*tree_, topRow_ + i);
            if (row.IsEmpty()) {
                lastRow_ = topRow_ + i - 1;
                endReached_ = true;
                break;
            }
            if (i == 0)
                topNode_ = row;
            if (!partial) {
                // Pairs with ReleaseKeep in ReleaseDrawn. The row, its keep and its top are
                // recorded together so that the two lists stay in step.
                row->AddKeep();
                drawn_.Append(row);
                drawnTops_.push_back(top);
            }
            if (!partial || tree_->IsInRepaint(*row)) {
                const auto mark = row.Get() == dropTarget_.Get() ? static_cast<XiTreeDropMark>(dropPosition_)
                                                                 : XiTreeDropMark::kNone;
                row->Draw(context, top, left, mark);
            }
            // Rows skipped by a partial paint still count, or the next changed row would be drawn
            // too high. The rest is tested only after drawing, so a row cut off at the bottom is
            // painted as far as the clip allows.
            top += row->Height();
            remaining -= row->Height();
            if (remaining < 1) {
                lastRow_ = topRow_ + i;
                endReached_ = false;
                break;
            }
        }
    }
    // The buttons come after the rows because they cover part of them.
    DrawButton(context, UpButtonRect(), upState_, tree_->Look().GetUpBitmap().Get());
    DrawButton(context, DownButtonRect(), downState_, tree_->Look().GetDownBitmap().Get());
    context.SetClipRect(saved);
}

void XiCvTreeViewportImp::DrawButton(XiDrawContext& context, const XiRect& square, int32_t state,
                                     XiBitmapImp* bitmap) {
    if (state == kButtonHidden)
        return;
    const XiColor shadow(XinColorSystemGet(kXinButtonShadow));
    context.SetBrush(XiDrawBrush{}.Set(tree_->GetTintColour(), kXiBrushSolid));
    // OnDragOver sets this state while the pointer is over the button; the button then looks
    // pressed in.
    if (state == kButtonResting) {
        context.SetPen(XiDrawPen{}.Set(shadow, kXiPenSolid, 1));
        context.Draw3DRect(square, XiDrawContext::kXiFrameSunken, shadow);
    } else {
        context.SetPen(XiDrawPen{}.Set(XiColor(XinColorSystemGet(kXinButtonHighlight)), kXiPenSolid, 2));
        const XiRect moved{square.top, square.left - 1, square.bottom, square.right - 1};
        context.Draw3DRect(moved, XiDrawContext::kXiFrameRaised, shadow);
    }
    // The bitmap is inset by one on each side to leave the frame visible. Without a bitmap the
    // button is just its frame and tint.
    if (bitmap)
        context.DrawBitmap(*bitmap, square.Inflate(-1));
}

// Paints at once rather than waiting for an invalidated area. OnDrop and OnDragLeave use it to
// clear the drop mark and the buttons.
void XiCvTreeViewportImp::PaintNow() {
    XiHandle<XiInterfaceImp> itf;
    tree_->GetInterface(itf);
    XiHandle<XiWindowImp> window;
    if (itf.IsSet())
        itf->GetWindow(window);
    if (window.IsEmpty() || !tree_->IsCreated())
        return;
    XiDrawContext context(window);
    Paint(context, rect_);
}

// --- Tool tips ------------------------------------------------------------------------------------------

void XiCvTreeViewportImp::UpdateToolTips() {
    XiHandle<XiInterfaceImp> itf;
    tree_->GetInterface(itf);
    XinWindow* native = itf.IsSet() ? itf->GetWindowHandle() : nullptr;
    // Without a native window there is nothing to remove tips from, so only the ids are forgotten.
    if (!native) {
        tipIds_.clear();
        return;
    }
    size_t used = 0;
    XiHandle<XiCvTreeDisplayNodeImp> first =
        shown_ && topRow_ >= 0 ? RowAt(*tree_, topRow_) : XiHandle<XiCvTreeDisplayNodeImp>();
    if (first.IsSet()) {
        XiRect tip{rect_.top + spacing_[0], rect_.left + spacing_[1], 0, rect_.right - spacing_[3]};
        // Tips are reused by position: going from 12 visible rows to 8 updates the first 8 and
        // lets the call after the loop remove the other 4. Going the other way adds 4 with new
        // ids.
        for (int32_t r = topRow_; r <= lastRow_; ++r) {
            XiHandle<XiCvTreeDisplayNodeImp> row = r == topRow_ ? first : RowAt(*tree_, r);
            if (row.IsEmpty())
                break;
            tip.bottom = tip.top + row->Height();
            XiString text;
            row->ToolTipText(text);
            if (used < tipIds_.size()) {
                XinWindowTooltipUpdate(native, static_cast<uint32_t>(tipIds_[used]), tip, text.c_str());
            } else {
                tipIds_.push_back(itf->NextFreeId());
                (void)XinWindowTooltipAdd(native, static_cast<uint32_t>(tipIds_.back()), tip, text.c_str());
            }
            ++used;
            tip.top = tip.bottom;
        }
    }
    RemoveToolTips(used);
}

// Removal runs from the back, so the first tips keep their ids and their places in the list. With
// from 0 all go.
void XiCvTreeViewportImp::RemoveToolTips(size_t from) {
    XiHandle<XiInterfaceImp> itf;
    tree_->GetInterface(itf);
    XinWindow* native = itf.IsSet() ? itf->GetWindowHandle() : nullptr;
    while (tipIds_.size() > from) {
        if (native)
            XinWindowTooltipRemove(native, static_cast<uint32_t>(tipIds_.back()));
        tipIds_.pop_back();
    }
}

// --- Scrolling and keys ----------------------------------------------------------------------------------

void XiCvTreeViewportImp::Scroll(int32_t code) {
    // Codes 1 and 2 move one row up and down, 3 and 4 one page up and down. The scroll bar's
    // events and the page keys use them, and OnDragOver uses the first two.
    switch (code) {
    case 1:
        if (topRow_ > 0) {
            --topRow_;
            LayoutFromTop();
        }
        break;
    case 2:
        if (!endReached_) {
            ++topRow_;
            LayoutFromTop();
        }
        break;
    case 3:
        // The old top row becomes the last row.
        lastRow_ = topRow_;
        LayoutFromBottom();
        break;
    case 4:
        // The old last row may have been cut off, so it becomes the top row and is seen whole. An
        // empty pane has lastRow_ -1, hence the lower limit of 0. If the rows then end early, the
        // second layout pulls the top up to fill the pane.
        topRow_ = std::max(lastRow_, 0);
        LayoutFromTop();
        if (endReached_)
            LayoutFromBottom();
        break;
    default:
        break;
    }
    // Only the position changes here; range and page stay as UpdateScrollBar set them.
    if (bar_)
        (void)XinScrollBarPositionSet(bar_, kVertical, topRow_);
    InvalidateRect();
}

bool XiCvTreeViewportImp::OnScrollBarEvent(int32_t action, int32_t thumb) {
    XiHandle<XiControlImp> keep(tree_);
    if (action >= 1 && action <= 4) {
        Scroll(action);
    } else if (action == 5 || action == 6) {
        // The thumb counts in rows from 0, so it needs no conversion. LayoutFromTop corrects a
        // negative one.
        topRow_ = thumb;
        LayoutFromTop();
        if (bar_)
            (void)XinScrollBarPositionSet(bar_, kVertical, topRow_);
        InvalidateRect();
    }
    return true;
}

bool XiCvTreeViewportImp::OnKey(const XiKeyEvent& key, XiCvTreeDisplayNodeImp& focusRow) {
    XiHandle<XiControlImp> keepTree(tree_);
    XiHandle<XiCvTreeDisplayNodeImp> focus(&focusRow);
    // The row's stored number can be -1; then the tree is searched. If that also gives -1, the up
    // and down loops do not run at all.
    int32_t number = focus->GetRow();
    if (number == -1)
        number = tree_->RowOfNode(*focus);
    // Selection comes first, then scrolling. The keys carry Shift and Ctrl into the selection, so
    // Shift with an arrow extends it and Ctrl toggles.
    const auto go = [&](XiCvTreeDisplayNodeImp& row) {
        tree_->SelectRow(row, {.extend = key.shift, .toggle = key.control, .setFocus = true});
        EnsureVisible(row);
    };
    switch (key.key) {
    case kKeyUp:
        // Hidden rows are stepped over; if only hidden ones remain in this direction, the focus
        // stays put.
        for (int32_t r = number - 1; number > 0 && r >= 0; --r) {
            XiHandle<XiCvTreeDisplayNodeImp> row = RowAt(*tree_, r);
            if (row.IsEmpty())
                break;
            if (!row->IsHidden()) {
                go(*row);
                break;
            }
        }
        return false;
    case kKeyDown:
        for (int32_t r = number + 1; number >= 0; ++r) {
            XiHandle<XiCvTreeDisplayNodeImp> row = RowAt(*tree_, r);
            if (row.IsEmpty())
                break;
            if (!row->IsHidden()) {
                go(*row);
                break;
            }
        }
        return false;
    case kKeyRight:
    case kKeyCtrlRight: {
        if (!focus->GetNode()->HasChildren(focus->ViewIndex()->GetPosition()))
            return false;
        const bool expand = true;
        focus->SetExpanded(expand, XiExpandMemory::kRemember);
        // Opening the row may have renumbered the rows, so the number read at the top is not used
        // again. The first child is the row right after its parent.
        const int32_t at = focus->GetRow() != -1 ? focus->GetRow() : tree_->RowOfNode(*focus);
        XiHandle<XiCvTreeDisplayNodeImp> child =
            at >= 0 ? RowAt(*tree_, at + 1) : XiHandle<XiCvTreeDisplayNodeImp>();
        if (child.IsSet())
            go(*child);
        return false;
    }
    case kKeyLeft:
    case kKeyCtrlLeft:
    case kKeyMinus: {
        // The focus row stays open; the focus goes to its parent row.
        XiHandle<XiCvTreeDisplayNodeImp> parent;
        focus->ParentRow(parent);
        if (parent.IsEmpty())
            return false;
        // EnsureVisible reads the number from the row itself, so a number found by searching is
        // stored there first.
        if (parent->GetRow() == -1)
            parent->SetRow(tree_->RowOfNode(*parent));
        go(*parent);
        return false;
    }
    case kKeyPageUp:
        // The page keys scroll the pane but leave selection and focus where they are.
        Scroll(3);
        return false;
    case kKeyPageDown:
        Scroll(4);
        return false;
    case kKeyHome:
    case kKeyCtrlHome:
        topRow_ = 0;
        InvalidateRect();
        UpdateScrollBar();
        return false;
    case kKeyEnd:
    case kKeyCtrlEnd: {
        // With fewer than two rows there is nowhere to go, and the layout is left alone.
        const int32_t n = tree_->GetRowCount() - 1;
        if (n >= 1) {
            lastRow_ = n;
            LayoutFromBottom();
            InvalidateRect();
            UpdateScrollBar();
        }
        return false;
    }
    default:
        return focus->OnKey(key);
    }
}

// --- Hit tests and the mouse -----------------------------------------------------------------------------

void XiCvTreeViewportImp::HitTest(XiHandle<XiCvTreeDisplayNodeImp>& out, const XiPoint& point,
                                  XiPoint& local) const {
    out.Reset();
    // Walks the rows as last painted, so a hit agrees with the screen even if the layout has
    // changed since. Only the vertical place decides: with the first row at 2 and rows of 20, a
    // point at 47 falls in the third row, with a local vertical of 5.
    int32_t y = rect_.top + spacing_[0];
    for (int32_t i = 0; i < drawn_.GetCount(); ++i) {
        auto* row = drawn_.AtAs<XiCvTreeDisplayNodeImp>(i);
        const int32_t height = row->Height();
        if (point.vertical >= y && point.vertical <= y + height - 1) {
            out = XiHandle<XiCvTreeDisplayNodeImp>(row);
            // The horizontal part undoes the shift used in painting: with left 10, spacing 3 and
            // offset 30 a row starts at -17, so a point at 50 is 67 into the row.
            local = XiPoint{point.vertical - y, point.horizontal - spacing_[1] - rect_.left +
                                                    tree_->Panes().GetHorizontalOffset()};
            return;
        }
        y += height;
    }
}

bool XiCvTreeViewportImp::ShownRowAt(const XiPoint& point, XiHandle<XiCvTreeDisplayNodeImp>& row,
                                     XiHandle<XiNodeElementV2Imp>& element) const {
    XiPoint local;
    // A hidden row gives false but is still left in row. True does not promise an element: the
    // point may be on the row and on none of its elements.
    HitTest(row, point, local);
    if (row.IsEmpty() || row->IsHidden())
        return false;
    row->ElementAt(element, local);
    return true;
}

void XiCvTreeViewportImp::ElementAt(XiHandle<XiNodeElementV2Imp>& out, const XiPoint& point) const {
    out.Reset();
    if (!rect_.Contains(point))
        return;
    XiHandle<XiCvTreeDisplayNodeImp> row;
    ShownRowAt(point, row, out);
}

// Gives -1 when no painted row is there, and also when the row itself has no number.
int32_t XiCvTreeViewportImp::RowAtPoint(const XiPoint& point) const {
    XiHandle<XiCvTreeDisplayNodeImp> row;
    XiPoint local;
    HitTest(row, point, local);
    return row.IsSet() ? row->GetRow() : -1;
}

// Only rows of the last full paint have an origin; for others the result is false and out is left
// unchanged.
bool XiCvTreeViewportImp::RowOrigin(int32_t row, XiPoint& out) const {
    for (int32_t i = 0; i < drawn_.GetCount(); ++i)
        if (drawn_.AtAs<XiCvTreeDisplayNodeImp>(i)->GetRow() == row) {
            out = XiPoint{drawnTops_[static_cast<size_t>(i)],
                          rect_.left + spacing_[1] - tree_->Panes().GetHorizontalOffset()};
            return true;
        }
    return false;
}

bool XiCvTreeViewportImp::SetHoverText(XiMouseEvent& record) {
    if (!rect_.Contains(record.point))
        return false;
    XiHandle<XiCvTreeDisplayNodeImp> row;
    XiPoint local;
    HitTest(row, record.point, local);
    if (row.IsSet())
        record.SetHoverText(row->GetNode()->GetHoverText(*row));
    // True means that the point belongs to this pane, even if no row was there to give a text.
    return true;
}

template <class Act> bool XiCvTreeViewportImp::AtShownRow(const XiPoint& point, Act act) {
    if (!rect_.Contains(point))
        return false;
    // The act may run code that lets go of the tree or the row, so both are held until it returns.
    // The result says only whether the point is in this pane, not whether the act ran.
    XiHandle<XiControlImp> keepTree(tree_);
    XiHandle<XiCvTreeDisplayNodeImp> row;
    XiHandle<XiNodeElementV2Imp> element;
    if (ShownRowAt(point, row, element))
        act(*row, element);
    return true;
}

bool XiCvTreeViewportImp::OnMouseDown(const XiMouseEvent& record) {
    const auto press = [&](XiCvTreeDisplayNodeImp& row, const XiHandle<XiNodeElementV2Imp>& element) {
        // An element that takes the press keeps it from changing the selection.
        if (element.IsSet() && element->OnPress()) {
            tree_->NoteElementPress();
            tree_->InvalidateAll();
            return;
        }
        const bool setFocus = true;
        // Ctrl with Shift does select at once, as an extension. Any other button selects only
        // without Shift or Ctrl, so a popup menu can be opened on an existing selection.
        if (record.button == 0) {
            // Ctrl alone leaves the selection to the release, which toggles.
            if (!(record.control && !record.shift))
                tree_->SelectRow(row,
                                 {.extend = record.shift, .toggle = record.control, .setFocus = setFocus});
        } else if (!record.shift && !record.control) {
            tree_->SelectRow(row, {.setFocus = setFocus});
        }
    };
    return AtShownRow(record.point, press);
}

bool XiCvTreeViewportImp::OnMouseUp(const XiMouseEvent& record, XiPressKeys atPress) {
    // The keys held at the press decide, not those at the release; otherwise letting go of Ctrl
    // early would lose the toggle that OnMouseDown left for here.
    const bool ctrlAtPress = atPress.control, shiftAtPress = atPress.shift;
    const auto release = [&](XiCvTreeDisplayNodeImp& row, const XiHandle<XiNodeElementV2Imp>& element) {
        if (element.IsSet() && element->OnRelease(row, element.Get())) {
            tree_->InvalidateAll();
            return;
        }
        if (record.button != 0) {
            if (shiftAtPress) {
                tree_->SelectRow(row, {});
            }
            const XiString& menu = row.GetNode()->GetPopupMenuName();
            XiCvInterfaceImp* itf = tree_->GetRuntimeInterface();
            if (!menu.IsEmpty() && itf) {
                // The menu's statements see the row's records; the focus row's
                // come back afterwards.
                XiHandle<XiCvTreeDisplayNodeImp> focus(tree_->GetFocusRow());
                const bool force = true;
                row.ViewIndex()->Activate(force);
                itf->ShowPopupMenu(menu, record.point, tree_->GetId());
                if (focus.IsSet())
                    focus->ViewIndex()->Activate(force);
                tree_->NoteRowPopup();
            }
        } else if (ctrlAtPress && !shiftAtPress) {
            tree_->SelectRow(row, {.toggle = true, .setFocus = true});
        }
    };
    return AtShownRow(record.point, release);
}

bool XiCvTreeViewportImp::OnDoubleClick(const XiMouseEvent& record) {
    const auto doubleClick = [&](XiCvTreeDisplayNodeImp& row, const XiHandle<XiNodeElementV2Imp>& element) {
        if (element.IsSet() && element->OnDoubleClick())
            tree_->InvalidateAll();
        else
            row.RunActivate();
    };
    return AtShownRow(record.point, doubleClick);
}

// --- Drop feedback -------------------------------------------------------------------------------------

bool XiCvTreeViewportImp::OnDragOver(XiCvDropRecord& record) {
    XiHandle<XiControlImp> keepTree(tree_);
    const XiPoint& point = record.point;
    // A button counts only while there is something to scroll to on its side; otherwise its corner
    // acts as part of the row beneath.
    const bool inUp = topRow_ >= 1 && UpButtonRect().Contains(point);
    const bool inDown = !endReached_ && DownButtonRect().Contains(point);
    const bool inside = rect_.Contains(point);
    XiHandle<XiCvTreeDisplayNodeImp> row;
    XiPoint local;
    if (inside)
        HitTest(row, point, local);
    bool repaint = false;
    if (inUp || inDown) {
        dropPosition_ = kDropNone;
        dropTarget_.Reset();
    } else {
        XiHandle<XiCvTreeDisplayNodeImp> candidate;
        // The node's own rules decide. A refused row leaves the candidate empty, which clears the
        // mark of the previous target.
        if (row.IsSet() && !row->IsHidden() && row->GetNode()->DragOver(record, *row))
            candidate = row;
        // The drag layer asks for no places between rows here: a drop goes
        // onto the row.
        if (candidate.Get() != dropTarget_.Get()) {
            dropPosition_ = kDropOnto;
            repaint = true;
        }
        dropTarget_ = candidate;
    }
    // The old states are kept to compare below, so the tree is repainted only when a button or the
    // target changed, not on each pointer event.
    const int32_t up = upState_, down = downState_;
    if (!inside) {
        upState_ = downState_ = kButtonHidden;
    } else {
        // The nearer the pointer rests to the edge, the faster the pane scrolls.
        if (inUp) {
            // Counts drag events, not time. At 10 below the top edge the limit is 5, so every
            // fifth event scrolls one row; at 0 or 1 below it every event does.
            if (++ticks_ >= (point.vertical - rect_.top) / 2) {
                Scroll(1);
                ticks_ = 0;
            }
            upState_ = kButtonResting;
        } else {
            upState_ = topRow_ < 1 ? kButtonHidden : kButtonShown;
        }
        if (inDown) {
            if (++ticks_ >= (rect_.bottom - point.vertical) / 2) {
                Scroll(2);
                ticks_ = 0;
            }
            downState_ = kButtonResting;
        } else {
            downState_ = endReached_ ? kButtonHidden : kButtonShown;
        }
    }
    if (repaint || up != upState_ || down != downState_)
        tree_->InvalidateAll();
    // Over a scroll button the answer is true without a target, so the drag stays accepted while
    // the pane scrolls.
    return dropTarget_.IsSet() || inUp || inDown;
}

bool XiCvTreeViewportImp::OnDrop(XiCvDropRecord& record) {
    XiHandle<XiControlImp> keepTree(tree_);
    upState_ = downState_ = kButtonHidden;
    bool dropped = false;
    if (rect_.Contains(record.point)) {
        XiHandle<XiCvTreeDisplayNodeImp> row;
        XiPoint local;
        HitTest(row, record.point, local);
        // Only a row whose rules accept the rows takes them (asking also
        // positions the node on the row); a drop on any other row goes to
        // the tree's own rules, as the drag-over events said, not lost.
        if (row.IsSet() && !row->IsHidden() && row->GetNode()->DragOver(record, *row)) {
            row->GetNode()->Drop(record, kDropOnto);
            dropped = true;
        }
    }
    // The feedback is cleared before PaintNow, which would otherwise draw the old mark once more.
    // The target is dropped whether or not a row took the rows.
    dropTarget_.Reset();
    dropPosition_ = kDropNone;
    ticks_ = 0;
    PaintNow();
    return dropped;
}

// Clears the same state as OnDrop, for a drag that goes away without a drop. Resetting ticks_
// makes the next drag start its scroll count from zero.
void XiCvTreeViewportImp::OnDragLeave() {
    XiHandle<XiControlImp> keepTree(tree_);
    dropTarget_.Reset();
    upState_ = downState_ = kButtonHidden;
    dropPosition_ = kDropNone;
    ticks_ = 0;
    PaintNow();
}
