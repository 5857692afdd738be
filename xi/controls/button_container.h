#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "xi/classes/control.h"

class XiResourceImp;

// XIN errors of the container's setters once it is created.
constexpr int32_t kXiErrContainerOrientation = 18150;
constexpr int32_t kXiErrContainerItemHeight = 18156;
constexpr int32_t kXiErrContainerItemWidth = 18157;
constexpr int32_t kXiErrContainerPacked = 18158;
// The message of a button whose style differs from the container's first.
constexpr int32_t kXiMsgMixedButtons = 675;

// True when two buttons may share a container: the same button kind,
// native-control word and text-left flag (of the definitions before
// creation, else of the objects).
bool XiButtonsShareStyle(const XiControlImp& a, const XiControlImp& b);

// Buttons gathered into one XI container, which lays them out from its
// orientation (0 one column, 1 one row, 2 and 3 grids), button size and
// packing, and keeps its radio buttons exclusive. Showing and enabling
// the container does so to every button; its own attribute word stays.
class XiButtonContainerImp : public XiControlImp {
    XI_TYPE_OWN(XiButtonContainerImp)

public:
    XiButtonContainerImp(int32_t id, const XiRect& rect, uint32_t orientation);
    ~XiButtonContainerImp() override = default;

    int32_t GetFocusKind() const override { return kXiFocusContainer; }
    void SetShown(bool shown) override;
    void SetContainerShown(bool shown) override;
    void SetEnabled(bool on) override;

    // Before creation only; once created each reports its XIN error.
    void SetOrientation(uint32_t orientation);
    void SetItemHeight(int16_t height);
    void SetItemWidth(int16_t width);
    void SetPacked(bool packed);
};

// A container built from a definition node: orientation (1540), packing
// (1717), button height (1720) and width (1721), and buttons made by the
// button-container item registry; a button of another style than the
// first is reported (675) and dropped.
class XiResButtonContainerImp : public XiButtonContainerImp {
    XI_TYPE_KIND(XiResButtonContainerImp, XiButtonContainerImp)

public:
    XiResButtonContainerImp(XiResourceImp& node, const XiHandleBase& parent);
    ~XiResButtonContainerImp() override = default;

    // One property of a container definition; true when it was taken.
    bool ReadButtonContainerProperty(XiResourceImp& node, const XiHandleBase& parent);

protected:
    // An empty container, for a derived class that reads the node itself.
    XiResButtonContainerImp() : XiButtonContainerImp(0, XiRect{}, 0) {}
};
