#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "xi/classes/control.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/controls/self_drawn.h"

// What the control kinds share for the layout.

// The rectangle shortened to the control's maximum height and width where
// it is larger, placed by the alignment words (1 at the end, 2 centred with
// half the difference rounded toward zero, otherwise at the start).
XiRect XiFitToMaximum(const XiControlImp& control, const XiRect& rect);

// Has the interface that holds the control lay itself out again; nothing
// while the control is detached.
void XiRelayoutInterfaceOf(const XiControlImp& control);

class XiLayeredBoxesImp;

// The per-position sizes that a box aligning its columns shares with its
// child boxes, so that their children line up. Grown to the largest child
// count at every measure; a maximum of -1 is a position no child set yet.
struct XiBoxColumns {
    std::vector<int32_t> preferred, minimum, maximum;
};

// An invisible self-drawn control that lays out its children in one row
// (horizontal) or one column: measuring combines the children's limits,
// arranging shares the length among them by their preferred sizes within
// their limits. The children belong to the interface or parent under which
// they were created; the box only points at them.
class XiBoxImp : public XiSelfDrawnImp {
public:
    static XiTypeId StaticTypeId() noexcept { return XiBoxTypeId(); }
    XiTypeId ClassId() const noexcept override { return StaticTypeId(); }
    bool IsKindOf(XiTypeId type) const noexcept override {
        return type == StaticTypeId() || XiSelfDrawnImp::IsKindOf(type);
    }

    // An empty box whose own object is never shown.
    XiBoxImp(int32_t id, bool horizontal);
    ~XiBoxImp() override = default;

    bool IsVisible() const override { return shown_; }
    int32_t GetChildCount() const override { return static_cast<int32_t>(children_.size()); }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override;
    bool IsSelfDrawn() const override { return true; }
    // Appends the child and marks it as held by a box; a line runs across
    // the box's direction. The child's definition stays where it is.
    void AddChild(const XiHandle<XiControlImp>& child) override;
    // Only the box: its children belong to the parents that hold them.
    void CollectSubtree(XiHandleArray& out) override;
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    void ApplyStoredRect() override;
    void SetLabelWidth(int32_t width) override;
    // The top box of an interface follows its window.
    void OnSize(XiSizeEvent& record) override;
    int32_t FirstTabStop() override;
    int32_t LinkTabOrder(int32_t id) override;
    void ApplyVisibility(bool shown) override;
    void BuildTabOrder() override;

    bool IsHorizontal() const noexcept { return horizontal_; }
    void SetMargin(int32_t margin) noexcept { margin_ = margin; }
    void SetMinMargin(int32_t margin) noexcept { minMargin_ = margin; }
    void SetMaxMargin(int32_t margin) noexcept { maxMargin_ = margin; }
    void SetEqualSizes(bool on) noexcept { equal_ = on; }
    void SetAlignColumns(bool on) noexcept { alignColumns_ = on; }
    void SetLabelFirst(bool on) noexcept { labelFirst_ = on; }
    // The stack of which this box is one layer: showing the box hides the
    // other layers.
    void SetLayeredGroup(XiLayeredBoxesImp* group) noexcept { layeredGroup_ = group; }
    // The equal main-axis sizes of the last measure.
    int32_t GetEqualPreferred() const noexcept { return equalPreferred_; }
    // Run on a child box: takes the parent's columns and raises them to
    // its own children's main-axis sizes.
    void ShareColumns(XiBoxColumns* columns);
    // Run on a child box: its main-axis sizes from the shared columns.
    void MeasureFromColumns();

private:
    // Whether the child takes part in measuring (a box by its preferred
    // sizes, another control by its own shown or reserve flag).
    bool CountsInMeasure(const XiControlImp& child) const;
    bool CountsInArrange(const XiControlImp& child) const;
    // The main-axis and cross-axis words of a size record.
    struct Axis {
        int32_t& preferred;
        int32_t& minimum;
        int32_t& maximum;
    };
    Axis Main(XiLayoutSizes& s) const;
    Axis Cross(XiLayoutSizes& s) const;
    // The steps of MeasureLayout, in its order.
    struct MeasureTotals {
        int32_t count;       // children that take part in measuring
        bool anyReal;        // one of them is more than a space holder
        bool mainUnbounded;  // a child without limit on the main axis
        bool crossUnbounded; // a child without limit on the cross axis
    };
    void GrowOwnColumns();
    void MeasureChildren(const XiHandle<XiWindowImp>& window);
    MeasureTotals SumChildren(const Axis& main, const Axis& cross, bool defaultUnbounded);
    // REQUIRES: count > 0.
    void ShareEqually(const Axis& main, const Axis& cross, int32_t count);
    void GiveWidestLabel(const Axis& cross, bool crossUnbounded);
    void CrossFromColumns(const Axis& cross);
    void PlaceAtPreferredSize(const XiLayoutSizes& s);
    // One pass of arranging at the scale: the fixed preferred and fixed
    // sizes that the clamps took.
    void ArrangePass(double scale, int32_t mainStart, int32_t mainSize, int32_t crossStart, int32_t crossSize,
                     int32_t& fixedPreferred, int32_t& fixedSize);

    bool shown_ = true;
    bool horizontal_;
    bool labelFirst_ = false;
    bool equal_ = false;
    bool alignColumns_ = false;
    int32_t margin_;
    int32_t minMargin_;
    int32_t maxMargin_; // 0: no limit
    std::vector<XiControlImp*> children_; // not counted
    int32_t widestLabel_ = 0;
    int32_t equalPreferred_ = 0, equalMinimum_ = 0, equalMaximum_ = 0;
    XiBoxColumns ownColumns_;            // when aligning columns
    XiBoxColumns* columns_ = nullptr;    // own or borrowed from the parent box
    XiLayeredBoxesImp* layeredGroup_ = nullptr; // not counted; the stack holding this box
};
