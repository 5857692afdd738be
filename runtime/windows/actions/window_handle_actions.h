#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "script/model/action.h"

class XiResourceImp;

// Type codes of the statements on the running window, on every window and
// on the way action errors are shown.
constexpr XiResKeywordId kXiKwCloseAllWindows = 3485;
constexpr XiResKeywordId kXiKwSetFrontWindow = 3487;
constexpr XiResKeywordId kXiKwAllWindowsUpdate = 3506;
constexpr XiResKeywordId kXiKwErrorDisplay = 3586;
constexpr XiResKeywordId kXiKwErrorsDisplayAlways = 3587;
constexpr XiResKeywordId kXiKwNativeWindowGet = 3593;

// Brings the running window to the front and activates it; nothing outside
// a window.
class XiCvActionSetFrontWindowImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSetFrontWindowImp, XiResActionImp)

public:
    XiCvActionSetFrontWindowImp() = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
};

// Asks every window but the main frame, in list order, to close; stops at
// the first that refuses. The result: whether all closed.
class XiCvActionCloseAllWindowsImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCloseAllWindowsImp, XiResActionImp)

public:
    XiCvActionCloseAllWindowsImp();
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
};

// Lets the focused control of the running window settle its input, then
// the application carry out its pending requests.
class XiCvActionAllWindowsUpdateImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAllWindowsUpdateImp, XiResActionImp)

public:
    XiCvActionAllWindowsUpdateImp() = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
};

// The window system's id of the running window, or of the main frame
// outside a window; -1 when there is none. A LongInt.
class XiCvActionNativeWindowGetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionNativeWindowGetImp, XiResActionImp)

public:
    XiCvActionNativeWindowGetImp();
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
};

// Shows the error that the action error receiver holds through the action
// note receiver; the receiver keeps it. Nothing when none is held.
class XiCvActionErrorDisplayImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionErrorDisplayImp, XiResActionImp)

public:
    XiCvActionErrorDisplayImp() = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
};

// Replaces the action error receiver: a note receiver that shows every
// later error at once, or an empty receiver that only keeps it. An error
// the old receiver held is dropped with it.
class XiCvActionErrorsDisplayAlwaysImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionErrorsDisplayAlwaysImp, XiResActionImp)

public:
    // The flag is the Boolean value of the statement's own node.
    explicit XiCvActionErrorsDisplayAlwaysImp(XiResourceImp& reader);
    explicit XiCvActionErrorsDisplayAlwaysImp(bool always) : always_(always ? 1 : 0) {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

private:
    uint8_t always_ = 0;
};

// The registration of the six statements, in ascending code order.
[[nodiscard]] bool RegisterWindowHandleStatements();
