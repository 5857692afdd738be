#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "xi/classes/control.h"
#include "xi/controls/layout_box.h"

class XiResourceImp;
class XiResInterfaceImp;

// XIN error of the line (severity 0, the control id as argument).
constexpr int32_t kXiErrLineStyleCreated = 18132; // SetStyle after creation

// The definition type code of a line.
constexpr XiResKeywordId kXiTypeLine = 1630;

// A straight horizontal or vertical separator line. In a layout it asks
// for 2 pixels across and any length along, and it collapses the rectangle
// it is given onto its top edge (horizontal) or its left edge (vertical).
class XiLineImp : public XiControlImp {
    XI_TYPE_KIND(XiLineImp, XiControlImp)

public:
    // A parentless line definition between the two points (form units),
    // shown, both colours 0, style 1; horizontal.
    XiLineImp(int32_t id, const XiPoint& first, const XiPoint& second);
    ~XiLineImp() override = default;

    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;

    bool IsVertical() const noexcept { return vertical_ != 0; }
    // Once created the interface lays itself out again.
    void SetVertical(int32_t vertical);
    // The style word (0 or 1) before creation; 18132 once created.
    void SetStyle(uint16_t style);

private:
    int32_t vertical_ = 0;
};

// A line read from its definition: keyword 1551 picks the style, the rest
// are the common control properties.
class XiResLineImp : public XiLineImp {
    XI_TYPE_KIND(XiResLineImp, XiLineImp)

public:
    XiResLineImp();
    explicit XiResLineImp(XiResourceImp& node);
    ~XiResLineImp() override = default;
};

// The line's creator, and its registration under its type code.
XiHandle<XiImp>& XiMakeResLine(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second);
void RegisterResLine();
