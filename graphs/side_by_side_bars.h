#pragma once

#include <cstdint>

#include "graphs/bar_graphs.h"

// Several series over the same categories, one bar per series in each
// category, in series order: side by side (class codes 8, 9, 14, 15) or
// each bar after the first pulled back over the last quarter of the one
// before (overlapping, 18 to 21), upright or lying, flat or as boxes. The
// data are S series of C points each, series after series. Init statuses:
// 0, 2 not in series shape, 3 no point, 5 too small, and 6 for a single
// point in the lying classes (an upright one shows it as one bar).
class XiBgSeriesBarsImp : public XiBgBarFamilyImp {
public:
    using XiBgBarFamilyImp::XiBgBarFamilyImp;
    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                 const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t LoadData(const XiHandle<XiBgDataSetImp>& data) override;
    void DrawData(XiDrawContext& dc) override;
    void DrawValues(XiDrawContext& dc) override;

    // Whether each bar after the first covers the last quarter of the one
    // before it.
    bool Overlaps() const noexcept;
    // The width (height, lying) of one bar.
    int32_t BarWidth() const noexcept { return seriesCount_ > 0 ? groupWidth_ / seriesCount_ : 0; }
    // How far bar s is pulled back towards the first bar of its category.
    int32_t Shift(int32_t s) const noexcept;
    // The edge of bar s of the category centred at c from which it spans
    // BarWidth: its left edge upright, its bottom edge lying.
    int32_t BarEdge(int32_t c, int32_t s) const noexcept;
    // How far the upright value text of series s starts into its group.
    int32_t TextOffset(int32_t s) const noexcept;
};

class XiBgSideBySideBarGraphImp : public XiBgCloneOf<XiBgSideBySideBarGraphImp, XiBgSeriesBarsImp> {
public:
    explicit XiBgSideBySideBarGraphImp(XiBgControlImp* control)
        : XiBgCloneOf(kXiBgSideBySideBarGraph, control) {}
};

class XiBg3DSideBySideBarGraphImp : public XiBgCloneOf<XiBg3DSideBySideBarGraphImp, XiBgSeriesBarsImp> {
public:
    explicit XiBg3DSideBySideBarGraphImp(XiBgControlImp* control)
        : XiBgCloneOf(kXiBg3DSideBySideBarGraph, control) {}
};

class XiBgHorzSideBySideBarGraphImp : public XiBgCloneOf<XiBgHorzSideBySideBarGraphImp, XiBgSeriesBarsImp> {
public:
    explicit XiBgHorzSideBySideBarGraphImp(XiBgControlImp* control)
        : XiBgCloneOf(kXiBgHorzSideBySideBarGraph, control) {}
};

class XiBg3DHorzSideBySideBarGraphImp
    : public XiBgCloneOf<XiBg3DHorzSideBySideBarGraphImp, XiBgSeriesBarsImp> {
public:
    explicit XiBg3DHorzSideBySideBarGraphImp(XiBgControlImp* control)
        : XiBgCloneOf(kXiBg3DHorzSideBySideBarGraph, control) {}
};
