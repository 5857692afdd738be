#pragma once

#include "graphs/side_by_side_bars.h"

// The series bars with each bar after the first pulled back by a quarter
// of its width over the one before; later series lie in front. The data,
// widths, axes and statuses are those of the side-by-side bars.

class XiBgOverlappingBarGraphImp : public XiBgCloneOf<XiBgOverlappingBarGraphImp, XiBgSeriesBarsImp> {
public:
    explicit XiBgOverlappingBarGraphImp(XiBgControlImp* control)
        : XiBgCloneOf(kXiBgOverlappingBarGraph, control) {}
};

class XiBg3DOverlappingBarGraphImp : public XiBgCloneOf<XiBg3DOverlappingBarGraphImp, XiBgSeriesBarsImp> {
public:
    explicit XiBg3DOverlappingBarGraphImp(XiBgControlImp* control)
        : XiBgCloneOf(kXiBg3DOverlappingBarGraph, control) {}
};

class XiBgOverlappingHorzBarGraphImp : public XiBgCloneOf<XiBgOverlappingHorzBarGraphImp, XiBgSeriesBarsImp> {
public:
    explicit XiBgOverlappingHorzBarGraphImp(XiBgControlImp* control)
        : XiBgCloneOf(kXiBgOverlappingHorzBarGraph, control) {}
};

class XiBg3DOverlappingHorzBarGraphImp
    : public XiBgCloneOf<XiBg3DOverlappingHorzBarGraphImp, XiBgSeriesBarsImp> {
public:
    explicit XiBg3DOverlappingHorzBarGraphImp(XiBgControlImp* control)
        : XiBgCloneOf(kXiBg3DOverlappingHorzBarGraph, control) {}
};
