#pragma once

#include "graphs/side_by_side_bars.h"

// The series bars with each bar after the first pulled back by a quarter
// of its width over the one before; later series lie in front. The data,
// widths, axes and statuses are those of the side-by-side bars.

class XiBgOverlappingBarGraphImp : public XiBgSeriesBarsImp {
public:
    explicit XiBgOverlappingBarGraphImp(XiBgControlImp* control)
        : XiBgSeriesBarsImp(kXiBgOverlappingBarGraph, control) {}
    XiHandle<XiBgObjectImp> Clone() const override;
};

class XiBg3DOverlappingBarGraphImp : public XiBgSeriesBarsImp {
public:
    explicit XiBg3DOverlappingBarGraphImp(XiBgControlImp* control)
        : XiBgSeriesBarsImp(kXiBg3DOverlappingBarGraph, control) {}
    XiHandle<XiBgObjectImp> Clone() const override;
};

class XiBgOverlappingHorzBarGraphImp : public XiBgSeriesBarsImp {
public:
    explicit XiBgOverlappingHorzBarGraphImp(XiBgControlImp* control)
        : XiBgSeriesBarsImp(kXiBgOverlappingHorzBarGraph, control) {}
    XiHandle<XiBgObjectImp> Clone() const override;
};

class XiBg3DOverlappingHorzBarGraphImp : public XiBgSeriesBarsImp {
public:
    explicit XiBg3DOverlappingHorzBarGraphImp(XiBgControlImp* control)
        : XiBgSeriesBarsImp(kXiBg3DOverlappingHorzBarGraph, control) {}
    XiHandle<XiBgObjectImp> Clone() const override;
};
