#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "xi/classes/control.h"
#include "xi/controls/layout_box.h"
#include "xi/lib/xi_obj.h"

class XiBitmapImp;

// XIN error of a frame style changed after creation.
constexpr int32_t kXiErrRectStyleCreated = 18131;

// A framed rectangle drawn by the object library in one of seven frame
// styles, optionally with an icon, optionally holding one content control
// (normally a layout box) laid out inside the frame with a margin.
class XiRectangleImp : public XiControlImp {
    XI_TYPE_KIND(XiRectangleImp, XiControlImp)

public:
    XiRectangleImp(int32_t id, const XiRect& rect);
    ~XiRectangleImp() override;

    // The icon shown in the frame; the interface lays itself out again once
    // the control is created.
    virtual void SetIcon(const XiHandle<XiBitmapImp>& icon);
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    void ApplyStoredRect() override;
    int32_t FirstTabStop() override;
    int32_t LinkTabOrder(int32_t id) override;
    void ApplyVisibility(bool shown) override;

    // Frame styles 0 to 6, before creation only (18131 once created);
    // another code changes nothing. Raised is style 1, sunken style 2.
    void SetStyle(int32_t style);
    void SetRaised(bool raised) { SetStyle(raised ? 1 : 2); }
    int32_t GetStyle() const;
    // Pixels between the frame and the content on every side.
    void SetMargin(int32_t pixels) noexcept { margin_ = pixels; }
    int32_t GetMargin() const noexcept { return margin_; }
    void SetContent(const XiHandle<XiControlImp>& content);
    const XiHandle<XiControlImp>& GetContent() const noexcept { return content_; }
    // The definition's pixel rectangle before creation; once created the
    // control moves there.
    void SetPixelRect(const XiRect& rect);
    // Pixels of frame on each side by style: 1 for 0 to 2, 2 for 3 and 4,
    // none for 5 and 6.
    static int32_t FrameThickness(int32_t style) noexcept;

private:
    int32_t margin_ = 4;
    XiHandle<XiControlImp> content_;
    XiHandle<XiBitmapImp> icon_;
};

class XiResourceImp;
class XiResInterfaceImp;

// A rectangle frame built from a definition node: its frame style (1551;
// an unknown style keyword is reported as an invalid value), margin (1595)
// and icon (1704), then the common control properties.
class XiResRectangleImp : public XiRectangleImp {
    XI_TYPE_KIND(XiResRectangleImp, XiRectangleImp)

public:
    XiResRectangleImp() : XiRectangleImp(0, XiRect{}) {}
    // Box definitions and 1898 become the content, built by the interface
    // (none without one).
    explicit XiResRectangleImp(XiResourceImp& node,
                               const XiHandle<XiResInterfaceImp>& interface = XiHandle<XiResInterfaceImp>());
    ~XiResRectangleImp() override = default;

    // One property of a rectangle definition; false when nobody takes it.
    bool ReadRectangleProperty(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& interface);
};
