#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "xi/controls/rect_frame.h"

struct XinWindow;

// A stand-alone scroll bar: a native scroll-bar window over an XI rectangle
// that only reserves the place (the rectangle itself is never shown). The
// window is made when the control is bound to its C-level object. The bar
// keeps a range, a line step and a page step, moves its position on scroll
// events and can show its range as "min-max" in a text control of its own.
// Derived scroll bars (the console's) reuse the construction, the range,
// the position, both steps and the native window.
class XiScrollBarImp : public XiRectangleImp {
    XI_TYPE_OWN(XiScrollBarImp)

public:
    XiScrollBarImp(int32_t id, const XiRect& rect, bool horizontal);
    ~XiScrollBarImp() override = default;

    bool IsVisible() const override { return shown_; }
    bool IsEnabled() const override { return enabled_; }
    void SetEnabled(bool on) override;
    // Moves the native window once created (the rectangle stays).
    void SetRect(const XiRect& rect, bool redraw) override;
    // Takes the control out of its parent, then destroys the native window.
    void Remove() override;
    // Scroll codes 1 to 4 step the position by a line or a page, 5 and 6
    // put it at the thumb; then the owner hears the event.
    bool OnTabChange(XiNotifyEvent& record) override;
    void OnEvent46(XiRectEvent& record) override;
    void ApplyVisibility(bool shown) override;
    void AttachCObject(XiObj* object) override;
    // A minimum above the maximum becomes the maximum. Unless a page step
    // was given, the page step is a tenth of the range, rounded up. Once
    // created the native bar takes the range with its position clamped
    // into it, and the range text shows "min-max".
    virtual void SetRange(int32_t minimum, int32_t maximum);

    // The native bar's position; 0 before creation.
    int32_t GetPosition() const;
    void SetPosition(int32_t position);
    void SetPageStep(int32_t step) noexcept {
        pageStep_ = step;
        pageStepGiven_ = true;
    }
    void SetLineStep(int32_t step) noexcept { lineStep_ = step; }
    void SetHorizontal(bool horizontal) noexcept { horizontal_ = horizontal; }
    void SetRangeText(const XiHandle<XiControlImp>& text) { rangeText_ = text; }
    void SetPixelRect(const XiRect& rect);
    int32_t GetMinimum() const noexcept { return minimum_; }
    int32_t GetMaximum() const noexcept { return maximum_; }
    int32_t GetPageStep() const noexcept { return pageStep_; }
    int32_t GetLineStep() const noexcept { return lineStep_; }
    bool IsHorizontal() const noexcept { return horizontal_; }
    const XiHandle<XiControlImp>& GetRangeText() const noexcept { return rangeText_; }
    XinWindow* GetNativeWindow() const noexcept { return native_; }

protected:
    // The scroll-bar window of the control kind.
    static constexpr int16_t kControlBar = 2;
    void SetNativeWindow(XinWindow* window) noexcept { native_ = window; }

private:
    int32_t minimum_ = 0;
    int32_t maximum_ = 100;
    int32_t pageStep_ = 10;
    int32_t lineStep_ = 1;
    XinWindow* native_ = nullptr; // made by AttachCObject; a child of the interface's window
    bool shown_ = true;
    bool enabled_ = true;
    bool horizontal_;
    bool pageStepGiven_ = false;
    XiHandle<XiControlImp> rangeText_;
};

// The type code of scroll-bar definitions.
constexpr int32_t kXiTypeScrollBar = 1604;

class XiResourceImp;
class XiResInterfaceImp;

// A scroll bar built from a definition node, horizontal unless it says
// otherwise: its range text (1065, a text definition; the text joins the
// label parent), orientation (1540), page step (1596), line step (1597),
// maximum (1598) and minimum (1599), then the common control properties.
class XiResScrollBarImp : public XiScrollBarImp {
    XI_TYPE_KIND(XiResScrollBarImp, XiScrollBarImp)

public:
    // Without a label parent a range text is built and kept, not added.
    explicit XiResScrollBarImp(XiResourceImp& node,
                               const XiHandle<XiControlImp>& labelParent = XiHandle<XiControlImp>());
    ~XiResScrollBarImp() override = default;

    // One property of a scroll-bar definition; true when it was taken.
    bool ReadScrollBarProperty(XiResourceImp& node, const XiHandle<XiControlImp>& labelParent);
    bool ReadScrollBarProperty(XiResourceImp& node) {
        return ReadScrollBarProperty(node, XiHandle<XiControlImp>());
    }
};

// Registers the creator of definition-built scroll bars under kXiTypeScrollBar.
void RegisterScrollBarMaker();
