#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/activex_events.h"
#include "xi/controls/self_drawn.h"

class XiResourceImp;
struct XinEvent;
struct XinWindow;

// XIN error of the ActiveX host: the program id set once created.
constexpr int32_t kXiErrProgramIdCreated = 18234;
constexpr XiResKeywordId kXiKwProgramId = 1076;

// A rectangle that hosts an ActiveX control named by its program id in a
// native window of the native layer, kept at the control's rectangle and
// visibility, with the keyboard focus passed between it and the interface.
// On this platform there is no component system: the native layer makes no
// window, so the control has none and skips every native call, and it says
// so once in the debug log. The native window's notifications reach the two
// operations derived classes implement through HandleNativeEvent.
class XiActiveXImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiActiveXImp, XiSelfDrawnImp)

public:
    XiActiveXImp(int32_t id, const XiRect& rect, const XiString& programId);
    // A hosting window still there is told the control is gone, and goes.
    ~XiActiveXImp() override;

    bool IsSelfDrawn() const override { return true; }
    int32_t GetFocusKind() const override { return kXiFocusSelf; }
    void SetRect(const XiRect& rect, bool redraw) override;
    void Remove() override;
    // 50 x 50, stretched without limit.
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    bool OnLoseFocus(XiFocusEvent& record) override;
    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    void OnEvent46(XiRectEvent& record) override;
    void OnWindowActive(bool active) override;
    void ApplyVisibility(bool shown) override;
    // Asks the native layer for the hosting window.
    void AttachCObject(XiObj* object) override;
    // The hosted control's notifications: nothing here.
    virtual void OnActiveXNotify(XiActiveXNotification& record) { (void)record; }
    virtual void OnActiveXEvent(XiActiveXEvent& record) { (void)record; }

    // Before creation only; afterwards 18234 and the old id stays.
    void SetProgramId(const XiString& programId);
    const XiString& GetProgramId() const noexcept { return programId_; }
    XinWindow* GetNativeWindow() const noexcept { return native_; }
    // The handler of the hosting window, which finds the control through
    // the window's application data: a gained focus moves the XI focus
    // here (the interface's window is activated when it refuses), an
    // ActiveX event and the property notification go to the two operations
    // above; the window's end leaves the control without it; anything else
    // is ignored.
    static void HandleNativeEvent(XinWindow* window, XinEvent* event);

private:
    XinWindow* native_ = nullptr; // the hosting window; null when none could be made
    XiString programId_;
    bool shown_ = true; // the last ApplyVisibility
};

// The ActiveX host read from its definition: the program id and the common
// control properties.
class XiResActiveXImp : public XiActiveXImp {
    XI_TYPE_KIND(XiResActiveXImp, XiActiveXImp)

public:
    // The empty control, for the runtime kind that reads its node itself.
    XiResActiveXImp();
    explicit XiResActiveXImp(XiResourceImp& node);
    ~XiResActiveXImp() override = default;
};
