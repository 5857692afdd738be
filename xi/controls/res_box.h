#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/object.h"
#include "xi/controls/layer_box.h"
#include "xi/controls/layout_box.h"

class XiResourceImp;
class XiResInterfaceImp;

// The definition type codes of a horizontal and a vertical box.
constexpr XiResKeywordId kXiTypeHorizontalBox = 1884;
constexpr XiResKeywordId kXiTypeVerticalBox = 1885;

// A layout box read from its definition: its margins and flags, and every
// other node a control that the interface reading the definition builds
// (and holds); the box lays out what the control stands for in a row (a
// field with a prompt: its labelled row).
class XiResBoxImp : public XiBoxImp {
    XI_TYPE_KIND(XiResBoxImp, XiBoxImp)

public:
    // Without a node, for a reader that feeds the properties itself.
    explicit XiResBoxImp(bool horizontal);
    XiResBoxImp(XiResourceImp& node, bool horizontal, const XiHandle<XiResInterfaceImp>& context);
    ~XiResBoxImp() override = default;

    // True when the property was taken. Without a context no control is
    // built.
    bool ReadProperty(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context);
};

// Layered boxes read from their definition: each box definition becomes a
// layer, the rest are the common control properties.
class XiResLayeredBoxesImp : public XiLayeredBoxesImp {
    XI_TYPE_KIND(XiResLayeredBoxesImp, XiLayeredBoxesImp)

public:
    XiResLayeredBoxesImp(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& interface);
    ~XiResLayeredBoxesImp() override = default;
};

// Builds the control of a child node through the interface and answers
// what stands for it in a layout (its focus target), the interface being
// the parent of what that adds; empty when nothing was built.
XiHandle<XiControlImp> XiBuildLayoutChild(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& interface);

// The creators of both boxes and of the layered boxes, and their
// registrations (the box under its two codes; the layered boxes under the
// code given).
XiHandle<XiImp>& XiMakeResHorizontalBox(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                        const XiHandle<XiResInterfaceImp>& second);
XiHandle<XiImp>& XiMakeResVerticalBox(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                      const XiHandle<XiResInterfaceImp>& second);
XiHandle<XiImp>& XiMakeResLayeredBoxes(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                       const XiHandle<XiResInterfaceImp>& second);
void RegisterResBoxes();
void RegisterResLayeredBoxes(XiResKeywordId typeCode);
