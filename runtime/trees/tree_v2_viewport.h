#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/geometry.h"
#include "core/object.h"
#include "runtime/trees/tree_v2_display.h"

class XiBitmapImp;
class XiCvTreeV2Imp;
class XiDrawContext;
struct XiCvDropRecord;
struct XiKeyEvent;
struct XiMouseEvent;
struct XinWindow;

// The modifier keys held when the mouse button was pressed: the release
// acts on them, not on those it carries itself.
struct XiPressKeys {
    bool control = false;
    bool shift = false;
};

// The horizontal offset's range and steps.
constexpr int32_t kXiTreeV2MaxOffset = 300;
constexpr int32_t kXiTreeV2LineStep = 5;
constexpr int32_t kXiTreeV2PageStep = 30;
// The height of the splitter bar and the split box.
constexpr int32_t kXiTreeV2SplitterHeight = 6;

// A pane of the self-drawn tree: a rectangle of the control with its own
// vertical scroll bar at its right edge. It lays its rows out from a top
// row down (or from a last row up), paints them and keeps one keep count
// and one tool tip on each row it drew, maps points to rows and elements,
// turns presses, releases, double clicks, keys and scroll-bar actions into
// the tree's selection, focus, expansion and scrolling, and shows the drop
// target and two auto-scroll buttons while something is dragged over it.
// Rows are numbered in the tree's order of visible rows; the pane never
// makes rows, it asks the tree. Invariants: top row <= last row + 1; the
// drawn rows are consecutive from the top row.
class XiCvTreeViewportImp : public XiImp {
    XI_TYPE_OWN(XiCvTreeViewportImp)

public:
    // Where the pointer is during a drag, relative to the drop target.
    enum DropPosition : int32_t { kDropNone = 0, kDropOnto = 1, kDropBefore = 2, kDropAfter = 3 };
    // States of the auto-scroll buttons.
    enum ButtonState : int32_t { kButtonHidden = 1, kButtonResting = 2, kButtonShown = 3 };

    // rect includes the scroll bar, which takes its right edge.
    XiCvTreeViewportImp(XiCvTreeV2Imp* tree, int32_t barId, const XiRect& rect, bool splitBox);
    ~XiCvTreeViewportImp() override;
    XiCvTreeViewportImp(const XiCvTreeViewportImp&) = delete;
    XiCvTreeViewportImp& operator=(const XiCvTreeViewportImp&) = delete;

    void SetRect(const XiRect& rect, bool splitBox);
    // The drawing area: the rectangle given less the scroll bar.
    const XiRect& GetRect() const noexcept { return rect_; }
    bool HasSplitBox() const noexcept { return splitBox_; }
    void SetShown(bool shown);
    bool IsShown() const noexcept { return shown_; }
    // While frozen the scroll bar is not brought up to date; thawing does
    // what was held back.
    void SetFrozen(bool frozen);
    bool IsFrozen() const noexcept { return frozen_; }
    void UpdateScrollBar();
    void LayoutFromTop();
    // The last row ends wholly inside the pane; rows above fill it.
    void LayoutFromBottom();
    // The top row is found again by its row, and the rows laid out.
    void Refresh();
    void EnsureVisible(XiCvTreeDisplayNodeImp& row);
    void Paint(XiDrawContext& context, const XiRect& update);
    // 1 line up, 2 line down, 3 page up, 4 page down; others change nothing.
    void Scroll(int32_t code);
    // Always true.
    bool OnScrollBarEvent(int32_t action, int32_t thumb);
    // False when the key was handled.
    bool OnKey(const XiKeyEvent& key, XiCvTreeDisplayNodeImp& focus);
    // The drawn row under the window point (empty when none) and the point
    // in that row's coordinates.
    void HitTest(XiHandle<XiCvTreeDisplayNodeImp>& out, const XiPoint& point, XiPoint& local) const;
    void ElementAt(XiHandle<XiNodeElementV2Imp>& out, const XiPoint& point) const;
    // The hover text of the row under the point goes to the event; false
    // outside the pane.
    bool SetHoverText(XiMouseEvent& record);
    // True when the point lies in the pane.
    bool OnMouseDown(const XiMouseEvent& record);
    bool OnMouseUp(const XiMouseEvent& record, XiPressKeys atPress);
    bool OnDoubleClick(const XiMouseEvent& record);
    // True while a row is the drop target or an auto-scroll button acts.
    bool OnDragOver(XiCvDropRecord& record);
    // True when the drop went to a row.
    bool OnDrop(XiCvDropRecord& record);
    void OnDragLeave();

    int32_t GetTopRow() const noexcept { return topRow_; }
    int32_t GetLastRow() const noexcept { return lastRow_; }
    bool IsEndReached() const noexcept { return endReached_; }
    XiCvTreeDisplayNodeImp* GetDropTarget() const noexcept { return dropTarget_.Get(); }
    int32_t GetDropPosition() const noexcept { return dropPosition_; }
    int32_t GetUpButtonState() const noexcept { return upState_; }
    int32_t GetDownButtonState() const noexcept { return downState_; }
    int32_t GetToolTipCount() const noexcept { return static_cast<int32_t>(tipIds_.size()); }
    // The row under the window point among the drawn rows; -1 when none.
    int32_t RowAtPoint(const XiPoint& point) const;
    // Where a drawn row's origin stood in the last full paint.
    bool RowOrigin(int32_t row, XiPoint& out) const;
    XinWindow* GetScrollBar() const noexcept { return bar_; }
    // The squares of the auto-scroll buttons.
    XiRect UpButtonRect() const;
    XiRect DownButtonRect() const;

private:
    int32_t AvailableHeight() const noexcept { return rect_.bottom - rect_.top - spacing_[0] - spacing_[2]; }
    void PlaceBar();
    void ReleaseDrawn();
    void UpdateToolTips();
    void RemoveToolTips(size_t from);
    void InvalidateRect();
    // The pane at once, through a drawing context of the interface's window.
    void PaintNow();
    void DrawButton(XiDrawContext& context, const XiRect& square, int32_t state, XiBitmapImp* bitmap);
    // The shown row under a window point and its element there (empty when
    // none); false when no row is drawn there or the row is hidden.
    bool ShownRowAt(const XiPoint& point, XiHandle<XiCvTreeDisplayNodeImp>& row,
                    XiHandle<XiNodeElementV2Imp>& element) const;
    // The steps of a button event at the point: false outside the pane;
    // inside, act(row, element) runs for the shown row there (not when
    // there is none) while the tree is held, since an action may close its
    // window, and the answer is true.
    template <class Act> bool AtShownRow(const XiPoint& point, Act act);

    XiCvTreeV2Imp* tree_;      // not counted: the tree owns its panes
    XinWindow* bar_ = nullptr; // the vertical scroll bar; destroyed with its window
    bool splitBox_;
    bool shown_ = true;
    XiRect rect_;                       // drawing area, the bar excluded
    int32_t spacing_[4] = {6, 6, 0, 0}; // top, left, bottom, right
    int32_t topRow_ = 0;
    int32_t lastRow_ = 0;                      // -1 when there is no row
    XiHandleArray drawn_{10};                  // rows of the last full paint, each kept once
    std::vector<int32_t> drawnTops_;           // their tops, window coordinates
    bool endReached_ = false;                  // the last layout ran out of rows
    XiHandle<XiCvTreeDisplayNodeImp> topNode_; // the top row, found again after renumbering
    bool layoutDirty_ = true;                  // the bar is set up at the first paint
    bool frozen_ = false;
    bool updatePending_ = false; // an update came while frozen
    XiHandle<XiCvTreeDisplayNodeImp> dropTarget_;
    int32_t dropPosition_ = kDropNone;
    std::vector<int32_t> tipIds_; // one per visible row, in row order
    int32_t ticks_ = 0;           // drag-over events resting on a button
    int32_t upState_ = kButtonHidden, downState_ = kButtonHidden;
};
