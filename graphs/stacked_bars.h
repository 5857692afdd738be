#pragma once

#include <cstdint>
#include <vector>

#include "graphs/bar_graphs.h"

// The running sums at one data point of a stacked bar: the end of its
// piece away from zero, the sums of the values not below zero and of those
// below zero from series 0 up to its series, and whether the point is null.
// Its base is end - value. Made by LoadData only.
class XiBgStackInfoImp : public XiImp {
public:
    XiBgStackInfoImp(double end, double positiveSum, double negativeSum, bool missing)
        : end(end), positiveSum(positiveSum), negativeSum(negativeSum), missing(missing) {}
    ~XiBgStackInfoImp() override = default;

    const double end, positiveSum, negativeSum;
    const bool missing;
};

// One record class per stacked graph class, each its own kind.
class XiBgStkBarInfoImp final : public XiBgStackInfoImp {
    XI_TYPE_OWN(XiBgStkBarInfoImp)
public:
    using XiBgStackInfoImp::XiBgStackInfoImp;
};
class XiBg3DStkBarInfoImp final : public XiBgStackInfoImp {
    XI_TYPE_OWN(XiBg3DStkBarInfoImp)
public:
    using XiBgStackInfoImp::XiBgStackInfoImp;
};
class XiBgStkHrzBarGraphInfoImp final : public XiBgStackInfoImp {
    XI_TYPE_OWN(XiBgStkHrzBarGraphInfoImp)
public:
    using XiBgStackInfoImp::XiBgStackInfoImp;
};
class XiBg3DStkHrzBarGraphInfoImp final : public XiBgStackInfoImp {
    XI_TYPE_OWN(XiBg3DStkHrzBarGraphInfoImp)
public:
    using XiBgStackInfoImp::XiBgStackInfoImp;
};

// The values of all series at one position piled into one bar: values not
// below zero upwards (rightwards) from zero, values below zero the other
// way, each piece in its series' colour. Upright (class codes 10, 11) or
// lying (16, 17), flat or as boxes; the data are the series of the
// side-by-side bars. Init statuses: 0, 2 not in series shape, 3 no point,
// 5 too small, 6 a single point. The flat upright class draws null points
// (their 0 leaves the pile as it was); the others leave them out of range,
// drawing and value texts.
class XiBgStackedBarsImp : public XiBgBarFamilyImp {
public:
    using XiBgBarFamilyImp::XiBgBarFamilyImp;
    // A copy starts without records: PrepareForPrint reads the data again.
    XiBgStackedBarsImp(const XiBgStackedBarsImp& other) : XiBgBarFamilyImp(other) {}

    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                 const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t LoadData(const XiHandle<XiBgDataSetImp>& data) override;
    // The range over the ends of the pieces.
    void ComputeRange() override;
    void DrawData(XiDrawContext& dc) override;
    void DrawValues(XiDrawContext& dc) override;

    const std::vector<XiHandle<XiBgStackInfoImp>>& GetStackInfos() const noexcept { return stackInfos_; }

private:
    bool SkipsNull() const noexcept { return classCode_ != kXiBgStkBarGraph; }
    XiHandle<XiBgStackInfoImp> MakeInfo(double end, double positiveSum, double negativeSum,
                                        bool missing) const;

    std::vector<XiHandle<XiBgStackInfoImp>> stackInfos_; // one per data point, in data order
};

class XiBgStkBarGraphImp : public XiBgCloneOf<XiBgStkBarGraphImp, XiBgStackedBarsImp> {
public:
    explicit XiBgStkBarGraphImp(XiBgControlImp* control) : XiBgCloneOf(kXiBgStkBarGraph, control) {}
};

class XiBg3DStkBarGraphImp : public XiBgCloneOf<XiBg3DStkBarGraphImp, XiBgStackedBarsImp> {
public:
    explicit XiBg3DStkBarGraphImp(XiBgControlImp* control) : XiBgCloneOf(kXiBg3DStkBarGraph, control) {}
};

class XiBgStkHrzBarGraphImp : public XiBgCloneOf<XiBgStkHrzBarGraphImp, XiBgStackedBarsImp> {
public:
    explicit XiBgStkHrzBarGraphImp(XiBgControlImp* control) : XiBgCloneOf(kXiBgStkHrzBarGraph, control) {}
};

class XiBg3DStkHrzBarGraphImp : public XiBgCloneOf<XiBg3DStkHrzBarGraphImp, XiBgStackedBarsImp> {
public:
    explicit XiBg3DStkHrzBarGraphImp(XiBgControlImp* control) : XiBgCloneOf(kXiBg3DStkHrzBarGraph, control) {}
};
