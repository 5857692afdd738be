#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "script/model/action.h"

class XiResourceImp;

// CloseWindow: asks the calling window to close as a user would; the
// result is whether it closed (false without a window). The actions after
// it run either way.
class XiCvActionCloseWindowImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCloseWindowImp, XiResActionImp)

public:
    XiCvActionCloseWindowImp();
    XiCvActionCloseWindowImp(const XiCvActionCloseWindowImp& other) = default;
    ~XiCvActionCloseWindowImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionCloseWindowImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// CloseWindowByName: asks the open windows of the name (case ignored) to
// close, in the order of the window list; without the all flag only the
// first of them is asked, whatever it answers.
class XiCvActionCloseWindowByNameImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCloseWindowByNameImp, XiResActionImp)

public:
    explicit XiCvActionCloseWindowByNameImp(XiResourceImp& reader);
    XiCvActionCloseWindowByNameImp(const XiCvActionCloseWindowByNameImp& other) = default;
    ~XiCvActionCloseWindowByNameImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionCloseWindowByNameImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    XiString windowName;
    uint8_t allWindows = 1;
};

// CancelWindow: the calling window takes the focus without the leave checks
// and closes without its close checks; the action always aborts (status 3)
// so that nothing after it runs.
class XiCvActionCancelWindowImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCancelWindowImp, XiResActionImp)

public:
    XiCvActionCancelWindowImp() = default;
    XiCvActionCancelWindowImp(const XiCvActionCancelWindowImp& other) = default;
    ~XiCvActionCancelWindowImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionCancelWindowImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};
