/*
 * Lays out child controls in a row or a column, in two phases. MeasureLayout works up from the
 * children and sums their preferred, minimum and maximum sizes with margins; ArrangeLayout then
 * divides a real rectangle by scaling the preferred sizes and clamping them to the limits. Main
 * and Cross let the same code serve both directions. Boxes can share column widths with their
 * child boxes, give children equal sizes or line up labels. Arranging relies on the sizes of the
 * last measure, and ApplyStoredRect is passed on to the children afterwards.
 */
#include "xi/controls/layout_box.h"

#include <algorithm>
#include <cassert>

#include "xi/controls/layer_box.h"
#include "xi/controls/line.h"
#include "xi/controls/text.h"

namespace {

// The start of a span of size inside one of full size.
int32_t AlignedStart(int32_t start, int32_t full, int32_t size, int32_t alignment) {
    // With start 10, full 100 and size 40, word 1 gives 70, word 2 gives 40 and other words give
    // 10.
    if (alignment == 1)
        return start + full - size;
    if (alignment == 2)
        return start + (full - size) / 2;
    return start;
}

} // namespace

void XiRelayoutInterfaceOf(const XiControlImp& control) {
    XiHandle<XiInterfaceImp> itf;
    control.GetInterface(itf);
    if (itf.IsSet())
        itf->Relayout();
}

// Cuts each direction on its own, and only when its maximum is set; 0 means no limit. A height of
// 100 with a maximum of 40, centred, starts 30 lower and ends 40 after that.
XiRect XiFitToMaximum(const XiControlImp& control, const XiRect& rect) {
    const XiLayoutSizes& s = control.GetLayoutSizes();
    XiRect r = rect;
    const int32_t height = r.bottom - r.top;
    if (s.maximum_height > 0 && height > s.maximum_height) {
        r.top = AlignedStart(r.top, height, s.maximum_height, control.GetVerticalAlignment());
        r.bottom = r.top + s.maximum_height;
    }
    const int32_t width = r.right - r.left;
    if (s.maximum_width > 0 && width > s.maximum_width) {
        r.left = AlignedStart(r.left, width, s.maximum_width, control.GetHorizontalAlignment());
        r.right = r.left + s.maximum_width;
    }
    return r;
}

namespace {

// Keeps a product that lands a hair under a whole number from losing a pixel to truncation:
// 99.9999999 becomes 100 rather than 99.
constexpr double kXiScaleEpsilon = 0.000001;

int32_t Scaled(int32_t value, double scale) {
    return static_cast<int32_t>(value * scale + kXiScaleEpsilon);
}

// value / count to the nearest integer, halves up.
int32_t RoundedShare(int32_t value, int32_t count) {
    // Doubling both sides adds half a count without fractions: 7 shared by 2 is 16 / 4 = 4, and 10
    // by 3 is 23 / 6 = 3. The 64-bit type keeps the doubling from overflowing.
    assert(count > 0);
    return static_cast<int32_t>((2 * static_cast<int64_t>(value) + count) / (2 * static_cast<int64_t>(count)));
}

bool IsBox(const XiControlImp& control) {
    return control.IsKindOf(XiBoxImp::StaticTypeId());
}

// The three size rows of shared columns grow together, one entry per position.
[[maybe_unused]] bool ColumnsAreConsistent(const XiBoxColumns& columns) {
    // Only asserts call this, so builds with NDEBUG leave it without a caller.
    return columns.minimum.size() == columns.preferred.size() &&
           columns.maximum.size() == columns.preferred.size();
}

} // namespace

// Margins apply to both sides of every child, so neighbours stand two margins apart. A row starts
// with 5, allowed to shrink to 1; a column starts with 1, allowed to shrink to 0.
XiBoxImp::XiBoxImp(int32_t id, bool horizontal)
    : XiSelfDrawnImp(id, XiRect{}), horizontal_(horizontal), margin_(horizontal ? 5 : 1),
      minMargin_(horizontal ? 1 : 0), maxMargin_(horizontal ? 5 : 1) {
    // Only the children are ever shown, never the box's own object.
    XiControlImp::ApplyVisibility(false);
}

// The axis refers to the fields of s rather than copying them, so writing through it changes the
// sizes themselves. That is why even a const Axis can be assigned to.
XiBoxImp::Axis XiBoxImp::Main(XiLayoutSizes& s) const {
    return horizontal_ ? Axis{s.preferred_width, s.minimum_width, s.maximum_width}
                       : Axis{s.preferred_height, s.minimum_height, s.maximum_height};
}

XiBoxImp::Axis XiBoxImp::Cross(XiLayoutSizes& s) const {
    return horizontal_ ? Axis{s.preferred_height, s.minimum_height, s.maximum_height}
                       : Axis{s.preferred_width, s.minimum_width, s.maximum_width};
}

void XiBoxImp::GetChild(XiHandle<XiControlImp>& out, int32_t index) const {
    if (index >= 0 && index < GetChildCount())
        out.FromPointer(children_[static_cast<size_t>(index)]);
    else
        out.Reset();
}

// Keeps a bare pointer, not a counted one. A line is turned across the direction of the box:
// vertical in a row, horizontal in a column.
void XiBoxImp::AddChild(const XiHandle<XiControlImp>& child) {
    if (child.IsNull())
        return;
    if (child->IsKindOf(XiLineImp::StaticTypeId()))
        static_cast<XiLineImp&>(*child).SetVertical(horizontal_ ? 1 : 0);
    children_.push_back(child.Get());
    child->SetInLayoutBox(true);
}

// For a child box this reads its measured sizes, so the child must have been measured first. A box
// that came out empty in either direction takes no space and no margins.
bool XiBoxImp::CountsInMeasure(const XiControlImp& child) const {
    if (IsBox(child))
        return child.GetLayoutSizes().preferred_width != 0 && child.GetLayoutSizes().preferred_height != 0;
    return child.IsShownItself() || child.HasLayoutReserve();
}

// Looser than CountsInMeasure for boxes: only the size along the main direction has to be
// non-zero.
bool XiBoxImp::CountsInArrange(const XiControlImp& child) const {
    if (IsBox(child)) {
        const XiLayoutSizes& s = child.GetLayoutSizes();
        return (horizontal_ ? s.preferred_width : s.preferred_height) != 0;
    }
    return child.IsShownItself() || child.HasLayoutReserve();
}

void XiBoxImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    XiLayoutSizes& s = GetLayoutSizes();
    // Assigned in place, so that the axes taken next refer to the cleared fields and collect the
    // new sums.
    s = XiLayoutSizes{};
    const Axis main = Main(s), cross = Cross(s);
    equalPreferred_ = equalMinimum_ = equalMaximum_ = widestLabel_ = 0;
    // A maximum margin of 0 beside a real margin means the gaps may grow without limit, and then
    // so may the box.
    const bool defaultUnbounded = maxMargin_ == 0 && margin_ != 0;

    // Must run before the children are measured, because MeasureChildren lets each child box write
    // into these columns.
    if (alignColumns_)
        GrowOwnColumns();
    MeasureChildren(window);

    MeasureTotals totals = SumChildren(main, cross, defaultUnbounded);
    // A box with nothing but space holders collapses to zero, so that a parent box skips it along
    // with its margins.
    if (!totals.anyReal) {
        s = XiLayoutSizes{};
        equalPreferred_ = equalMinimum_ = equalMaximum_ = widestLabel_ = 0;
        totals.count = 0;
        totals.mainUnbounded = defaultUnbounded;
        totals.crossUnbounded = false;
    }
    // Done after summing: one unlimited child makes the total unlimited, whatever the finite
    // maxima of the others add up to.
    if (totals.mainUnbounded)
        main.maximum = 0;
    if (totals.crossUnbounded)
        cross.maximum = 0;

    if (labelFirst_ && !children_.empty()) {
        const XiLayoutSizes& first = children_.front()->GetLayoutSizes();
        // Equal preferred and maximum widths mark a first child that does not grow, and its width
        // serves as the label width. The base class is called directly, because this class's own
        // SetLabelWidth would also add the difference to the sizes just measured.
        if (first.preferred_width == first.maximum_width)
            XiControlImp::SetLabelWidth(first.preferred_width);
    }
    if (equal_ && totals.count > 0)
        ShareEqually(main, cross, totals.count);
    if (!horizontal_ && widestLabel_ != 0)
        GiveWidestLabel(cross, totals.crossUnbounded);
    // Comes last, because the cross size depends on columns that are complete only after all rows
    // have been merged.
    if (alignColumns_ && totals.anyReal)
        CrossFromColumns(cross);
    PlaceAtPreferredSize(s);
}

void XiBoxImp::GrowOwnColumns() {
    // Grown, never shrunk, so that a child box that gained children
    // since the last measure still finds its positions.
    size_t positions = 0;
    // The longest child decides the number of positions; a negative child count is taken as 0.
    for (XiControlImp* child : children_)
        positions = std::max(positions, static_cast<size_t>(std::max(child->GetChildCount(), 0)));
    if (ownColumns_.preferred.size() < positions) {
        ownColumns_.preferred.resize(positions, 0);
        ownColumns_.minimum.resize(positions, 0);
        // A maximum of -1 means no value yet. It cannot be 0, which stands for no limit and would
        // stick in ShareColumns.
        ownColumns_.maximum.resize(positions, -1);
    }
    columns_ = &ownColumns_;
}

void XiBoxImp::MeasureChildren(const XiHandle<XiWindowImp>& window) {
    for (XiControlImp* child : children_) {
        // Each child is measured before it shares its columns, since ShareColumns reads the sizes
        // of that child's own children.
        child->MeasureLayout(window);
        if (alignColumns_ && IsBox(*child))
            static_cast<XiBoxImp*>(child)->ShareColumns(&ownColumns_);
    }
}

XiBoxImp::MeasureTotals XiBoxImp::SumChildren(const Axis& main, const Axis& cross, bool defaultUnbounded) {
    MeasureTotals totals{0, false, defaultUnbounded, false};
    for (XiControlImp* child : children_) {
        if (!CountsInMeasure(*child))
            continue;
        ++totals.count;
        // Space holders add to the count and the sums, but do not by themselves keep the box from
        // collapsing.
        if (!child->IsKindOf(XiSpaceHolderImp::StaticTypeId()))
            totals.anyReal = true;
        XiLayoutSizes& c = child->GetLayoutSizes();
        const Axis cm = Main(c), cc = Cross(c);
        if (!equal_) {
            // Two children of 50 and 30 in a row with margin 5 add 60 and 40, a preferred width of
            // 100.
            main.preferred += cm.preferred + 2 * margin_;
            main.minimum += cm.minimum + 2 * minMargin_;
            main.maximum += cm.maximum + 2 * maxMargin_;
            if (cm.maximum == 0)
                totals.mainUnbounded = true;
            // With aligned columns the cross sizes are left at 0 here and filled in by
            // CrossFromColumns.
            if (!alignColumns_) {
                cross.preferred = std::max(cross.preferred, cc.preferred);
                cross.minimum = std::max(cross.minimum, cc.minimum);
                cross.maximum = std::max(cross.maximum, cc.maximum);
            }
            if (cc.maximum == 0)
                totals.crossUnbounded = true;
            if (!horizontal_)
                widestLabel_ = std::max(widestLabel_, child->GetLabelWidth());
        } else {
            equalMinimum_ = std::max(equalMinimum_, cm.minimum);
            if (equalMaximum_ == 0 || cm.maximum < equalMaximum_)
                equalMaximum_ = cm.maximum;
            // Only a sum at this point, like cross.preferred below; ShareEqually turns both into
            // averages.
            equalPreferred_ += cm.preferred;
            cross.minimum = std::max(cross.minimum, cc.minimum);
            if (cross.maximum == 0 || cc.maximum < cross.maximum)
                cross.maximum = cc.maximum;
            cross.preferred += cc.preferred;
        }
    }
    return totals;
}

// Turns the sums into one common child size and multiplies it back up. Preferred sizes 40 and 61
// sum to 101, which is shared as 51 each; with margin 5 the box prefers (51 + 10) * 2 = 122. The
// minimum wins over both the average and a smaller maximum.
void XiBoxImp::ShareEqually(const Axis& main, const Axis& cross, int32_t count) {
    assert(count > 0);
    equalPreferred_ = RoundedShare(equalPreferred_, count);
    if (equalMaximum_ != 0)
        equalMaximum_ = std::max(equalMaximum_, equalMinimum_);
    equalPreferred_ = std::max(equalPreferred_, equalMinimum_);
    main.minimum = (equalMinimum_ + 2 * minMargin_) * count;
    main.preferred = (equalPreferred_ + 2 * margin_) * count;
    // Children without a limit leave the box without one.
    main.maximum = equalMaximum_ != 0 ? (equalMaximum_ + 2 * maxMargin_) * count : 0;
    cross.preferred = std::max(RoundedShare(cross.preferred, count), cross.minimum);
    if (cross.maximum < cross.minimum)
        cross.maximum = cross.minimum;
}

void XiBoxImp::GiveWidestLabel(const Axis& cross, bool crossUnbounded) {
    // Every row gets the same label column.
    cross.preferred = cross.minimum = cross.maximum = 0;
    for (XiControlImp* child : children_) {
        // Widening the label changes the child's own widths, so the cross sizes are cleared above
        // and collected anew from the updated values.
        child->SetLabelWidth(widestLabel_);
        XiLayoutSizes& c = child->GetLayoutSizes();
        const Axis cc = Cross(c);
        cross.preferred = std::max(cross.preferred, cc.preferred);
        cross.minimum = std::max(cross.minimum, cc.minimum);
        cross.maximum = std::max(cross.maximum, cc.maximum);
    }
    if (crossUnbounded)
        cross.maximum = 0;
}

void XiBoxImp::CrossFromColumns(const Axis& cross) {
    bool crossOpen = false;
    for (XiControlImp* child : children_) {
        // Empty boxes are skipped and keep their zero size; measuring them from the columns could
        // give them margins they must not have.
        if (IsBox(*child) && child->GetLayoutSizes().preferred_width != 0 &&
            child->GetLayoutSizes().preferred_height != 0)
            static_cast<XiBoxImp*>(child)->MeasureFromColumns();
        XiLayoutSizes& c = child->GetLayoutSizes();
        const Axis cc = Cross(c);
        cross.preferred = std::max(cross.preferred, cc.preferred);
        cross.minimum = std::max(cross.minimum, cc.minimum);
        cross.maximum = std::max(cross.maximum, cc.maximum);
        if (cc.maximum == 0)
            crossOpen = true;
    }
    // Applied after the loop, because a later child with a finite maximum would otherwise raise
    // the 0 again.
    if (crossOpen)
        cross.maximum = 0;
}

void XiBoxImp::PlaceAtPreferredSize(const XiLayoutSizes& s) {
    // The box takes its preferred size at its top-left corner.
    if (IsCreated()) {
        XiRect r;
        GetRect(r);
        // Keeps the current corner and replaces only the size. Before the control is created the
        // same is done on the pixel rectangle of its definition; with neither, the sizes are just
        // kept for the parent.
        SetRect(XiRect{r.top, r.left, r.top + s.preferred_height, r.left + s.preferred_width}, true);
    } else if (GetDefinition()) {
        XiRect r;
        GetDefinedRect(r);
        SetPixelTop(r.top);
        SetPixelLeft(r.left);
        SetPixelBottom(r.top + s.preferred_height);
        SetPixelRight(r.left + s.preferred_width);
    }
}

// Merges this row into the columns of its parent, position by position, and remembers them for
// arranging. Null ends the sharing. The columns are borrowed, so they must outlive their use here.
// Children beyond the last column are left out.
void XiBoxImp::ShareColumns(XiBoxColumns* columns) {
    columns_ = columns;
    if (!columns)
        return;
    assert(ColumnsAreConsistent(*columns));
    for (size_t i = 0; i < children_.size() && i < columns->preferred.size(); ++i) {
        XiControlImp& child = *children_[i];
        if (!CountsInMeasure(child))
            continue;
        const Axis cm = Main(child.GetLayoutSizes());
        columns->preferred[i] = std::max(columns->preferred[i], cm.preferred);
        columns->minimum[i] = std::max(columns->minimum[i], cm.minimum);
        // No limit is final for a column: maxima of 80, 0 and 120 in successive rows give 80, then
        // 0, and stay 0.
        if (cm.maximum == 0)
            columns->maximum[i] = 0;
        else if (columns->maximum[i] != 0)
            columns->maximum[i] = std::max(columns->maximum[i], cm.maximum);
    }
}

// Replaces the size along the main direction with the sum of the shared columns, so rows with the
// same positions come out equally long. It has to wait until every row has gone through
// ShareColumns; before that, a wider cell in a later row would be missed.
void XiBoxImp::MeasureFromColumns() {
    if (!columns_)
        return;
    assert(ColumnsAreConsistent(*columns_));
    const Axis main = Main(GetLayoutSizes());
    main.preferred = main.minimum = main.maximum = 0;
    bool open = false;
    for (size_t i = 0; i < children_.size() && i < columns_->preferred.size(); ++i) {
        if (!CountsInMeasure(*children_[i]))
            continue;
        main.preferred += columns_->preferred[i] + 2 * margin_;
        main.minimum += columns_->minimum[i] + 2 * minMargin_;
        main.maximum += columns_->maximum[i] + 2 * maxMargin_;
        if (columns_->maximum[i] == 0)
            open = true;
    }
    if (open)
        main.maximum = 0;
}

// Places all children for one scale and reports what did not follow it: fixedPreferred is the part
// of the preferred size that hit a limit, fixedSize the pixels that part took instead.
// ArrangeLayout computes the next scale from the two.
void XiBoxImp::ArrangePass(double scale, int32_t mainStart, int32_t mainSize, int32_t crossStart,
                           int32_t crossSize, int32_t& fixedPreferred, int32_t& fixedSize) {
    (void)mainSize;
    fixedPreferred = 0;
    fixedSize = 0;
    bool gapLimited = false;
    // The outer margins at both ends. At margin 5, maximum 5 and scale 2 the scaled 10 is cut to
    // 5, and 10 preferred pixels are recorded as taking 10.
    int32_t m = Scaled(margin_, scale);
    if (maxMargin_ != 0 && m >= maxMargin_) {
        m = maxMargin_;
        fixedPreferred += 2 * margin_;
        fixedSize += 2 * maxMargin_;
    } else if (m < minMargin_) {
        m = minMargin_;
        fixedPreferred += 2 * margin_;
        fixedSize += 2 * minMargin_;
    }
    int32_t start = mainStart + m;
    // The space between neighbours is two margins, scaled as one number and limited separately
    // from the ends.
    int32_t gap = Scaled(2 * margin_, scale);
    if (gap < 2 * minMargin_) {
        gap = 2 * minMargin_;
        gapLimited = true;
    } else if (maxMargin_ != 0 && gap > 2 * maxMargin_) {
        gap = 2 * maxMargin_;
        gapLimited = true;
    }
    // Columns are borrowed when they come from the parent; a box that aligns its own child boxes
    // points at its own columns, which describe the children's cells and not its own.
    const bool borrowed = columns_ && !alignColumns_;
    assert(!borrowed || ColumnsAreConsistent(*columns_));
    int32_t count = 0;
    for (size_t i = 0; i < children_.size(); ++i) {
        XiControlImp& child = *children_[i];
        if (!CountsInArrange(child))
            continue;
        ++count;
        const Axis cm = Main(child.GetLayoutSizes());
        int32_t size = Scaled(cm.preferred, scale);
        // Takes the size out of scaling by fixing it at a limit and recording both its preferred
        // and its actual length.
        auto clamp = [&](int32_t preferred, int32_t to) {
            size = to;
            fixedPreferred += preferred;
            fixedSize += to;
        };
        // The order of the cases is a priority: equal sizes, then the parent's columns, then the
        // label width for the first child of a row, and last the child's own limits.
        if (equal_) {
            size = Scaled(equalPreferred_, scale);
            if (equalMaximum_ != 0 && size > equalMaximum_)
                clamp(equalPreferred_, equalMaximum_);
            else if (size < equalMinimum_)
                clamp(equalPreferred_, equalMinimum_);
        } else if (borrowed && i < columns_->preferred.size()) {
            size = Scaled(columns_->preferred[i], scale);
            if (columns_->maximum[i] != 0 && size >= columns_->maximum[i])
                clamp(columns_->preferred[i], columns_->maximum[i]);
            else if (size < columns_->minimum[i])
                clamp(columns_->preferred[i], columns_->minimum[i]);
        } else if (horizontal_ && GetLabelWidth() != 0 && i == 0) {
            // The label keeps its exact width at every scale, so labels in different rows stay
            // lined up.
            clamp(GetLabelWidth(), GetLabelWidth());
        } else if (cm.maximum != 0 && size >= cm.maximum) {
            clamp(cm.preferred, cm.maximum);
        } else if (size < cm.minimum) {
            clamp(cm.preferred, cm.minimum);
        }
        const XiRect r = horizontal_ ? XiRect{crossStart, start, crossStart + crossSize, start + size}
                                     : XiRect{start, crossStart, start + size, crossStart + crossSize};
        child.ArrangeLayout(r, equal_);
        start += size + gap;
    }
    // Settled after the loop, since the number of gaps, one fewer than the children placed, is
    // known only now.
    if (gapLimited && count > 1) {
        fixedPreferred += 2 * margin_ * (count - 1);
        fixedSize += gap * (count - 1);
    }
}

void XiBoxImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    XiLayoutSizes& s = GetLayoutSizes();
    // Raises the length to the minimum even if that runs past the rectangle, then cuts it to the
    // maximum and turns the rest into an offset. A length of 300 with maximum 200, centred, gives
    // 200 with offset 50.
    auto fit = [](int32_t full, int32_t minimum, int32_t maximum, int32_t alignment, int32_t& offset) {
        int32_t size = std::max(full, minimum);
        offset = 0;
        if (maximum != 0 && size > maximum) {
            const int32_t diff = size - maximum;
            size = maximum;
            offset = alignment == 1 ? diff : alignment == 2 ? diff / 2 : 0;
        }
        return size;
    };
    int32_t offsetV = 0, offsetH = 0;
    const int32_t height =
        fit(rect.bottom - rect.top, s.minimum_height, s.maximum_height, GetVerticalAlignment(), offsetV);
    const int32_t width =
        fit(rect.right - rect.left, s.minimum_width, s.maximum_width, GetHorizontalAlignment(), offsetH);
    // Rows on shared columns all start at the same edge; an offset of their own would push their
    // cells out of line.
    if (columns_ && !alignColumns_)
        (horizontal_ ? offsetH : offsetV) = 0;
    const int32_t mainStart = horizontal_ ? rect.left + offsetH : rect.top + offsetV;
    const int32_t crossStart = horizontal_ ? rect.top + offsetV : rect.left + offsetH;
    const int32_t mainSize = horizontal_ ? width : height;
    const int32_t crossSize = horizontal_ ? height : width;
    const int32_t mainPreferred = Main(s).preferred;
    int32_t fixedPreferred = 0, fixedSize = 0;
    if (mainPreferred == 0) {
        // Nothing to scale by: every child gets its minimum.
        ArrangePass(0.0, mainStart, mainSize, crossStart, crossSize, fixedPreferred, fixedSize);
        return;
    }
    double scale = static_cast<double>(mainSize) / mainPreferred;
    // Repeats until the unclamped children fill what the clamped ones leave. Take a row 200 wide
    // with margins fixed at 5 and two children preferring 40, the first limited to 40. At scale 2
    // the margins and the first child hold 60 of the preferred 100 and take 60 pixels, so the next
    // scale is 140 / 40 = 3.5. The second child gets 140, and the scale no longer changes. The cap
    // ends cases that would swing between limits.
    for (int pass = 0; pass < 100; ++pass) {
        ArrangePass(scale, mainStart, mainSize, crossStart, crossSize, fixedPreferred, fixedSize);
        // Everything hit a limit, so nothing is left to scale and the division below would be by
        // zero.
        if (mainPreferred == fixedPreferred)
            break;
        const double next = static_cast<double>(mainSize - fixedSize) / (mainPreferred - fixedPreferred);
        if (next == scale)
            break;
        scale = next;
    }
}

void XiBoxImp::ApplyStoredRect() {
    for (XiControlImp* child : children_)
        child->ApplyStoredRect();
}

// Changes the label and moves the measured widths by the same amount, which spares a new measure.
// Going from 40 to 60 adds 20 to the preferred and minimum widths and to a maximum that is set; 0
// stays unlimited. Without a label of its own the box asks its first child and reads back how far
// that really moved. A box of width 0 stays at 0.
void XiBoxImp::SetLabelWidth(int32_t width) {
    int32_t delta = 0;
    if (labelFirst_) {
        delta = width - GetLabelWidth();
        XiControlImp::SetLabelWidth(width);
    } else if (!children_.empty()) {
        XiControlImp& first = *children_.front();
        const int32_t before = first.GetLabelWidth();
        first.SetLabelWidth(width);
        delta = first.GetLabelWidth() - before;
    }
    XiLayoutSizes& s = GetLayoutSizes();
    if (s.preferred_width != 0) {
        s.preferred_width += delta;
        s.minimum_width += delta;
        if (s.maximum_width != 0)
            s.maximum_width += delta;
    }
}

// Only an outermost box reacts, since inner ones are arranged by their parents. The top-left
// corner stays, and the far edges go to the new width and height. Arranging comes first because
// ApplyStoredRect only passes on what it stored.
void XiBoxImp::OnSize(XiSizeEvent& record) {
    if (IsInLayoutBox() || record.minimized)
        return;
    XiRect r;
    GetRect(r);
    r.bottom = record.height;
    r.right = record.width;
    ArrangeLayout(r, false);
    ApplyStoredRect();
}

int32_t XiBoxImp::FirstTabStop() {
    for (XiControlImp* child : children_) {
        const int32_t id = child->FirstTabStop();
        if (id != -1)
            return id;
    }
    return -1;
}

// Goes from the last child to the first: each takes the id that comes after it and returns the id
// for the one before.
int32_t XiBoxImp::LinkTabOrder(int32_t id) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        id = (*it)->LinkTabOrder(id);
    return id;
}

void XiBoxImp::ApplyVisibility(bool shown) {
    // Runs before the check for no change, so the other layers are hidden even when this box
    // already counts as shown. It cannot loop, because the others are told to hide and hiding
    // skips this step.
    if (shown && layeredGroup_)
        layeredGroup_->ShowOnlyLayer(this);
    if (shown == shown_)
        return;
    for (XiControlImp* child : children_)
        child->SetContainerShown(shown);
    shown_ = shown;
}

// Done once, from the outermost box. The first stop is passed in as the id after the last child,
// which closes the order into a ring; without a tab stop nothing is linked.
void XiBoxImp::BuildTabOrder() {
    if (IsInLayoutBox())
        return;
    const int32_t first = FirstTabStop();
    if (first != -1)
        LinkTabOrder(first);
}

// Appends the box alone, and only when it has a definition or a C object; otherwise the array
// stays as it was.
void XiBoxImp::CollectSubtree(XiHandleArray& out) {
    // The members are collected through their own parents; collected here
    // too, each would give back its parent's reference twice.
    if (GetDefinition() || GetCObject())
        out.Append(Self());
}
