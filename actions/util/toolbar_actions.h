#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "actions/util/statement_class.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The statements on the main frame's toolbars and docking windows. They
// only call the XIN toolbar functions, which do nothing while there is no
// main frame.

// ToolBarConfigure: opens the frame's toolbar customisation dialog.
class XiCvActionToolBarConfigureImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionToolBarConfigureImp)
    UTIL_STATEMENT(XiCvActionToolBarConfigureImp);
};

// ToolBarLoadState: reloads the saved toolbar state.
class XiCvActionToolBarLoadStateImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionToolBarLoadStateImp)
    UTIL_STATEMENT(XiCvActionToolBarLoadStateImp);
};

// DockingWindowLoadState: reloads the saved toolbar and docking state and
// shows each hidden docking window (window types 4 and 5) that the saved
// state marks visible.
class XiCvActionDockingWindowLoadStateImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDockingWindowLoadStateImp)
    UTIL_STATEMENT(XiCvActionDockingWindowLoadStateImp);
};

// ToolBarShow (3661) and ToolBarHide (3665): shows or hides the toolbar
// named by the node's value (case ignored), on behalf of the window that
// runs the statement (the main frame when it has none).
class XiCvActionToolBarShowImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionToolBarShowImp)

public:
    XiCvActionToolBarShowImp(XiResourceImp& reader, bool show);
    XiCvActionToolBarShowImp(const XiCvActionToolBarShowImp& other) = default;
    ~XiCvActionToolBarShowImp() override = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionToolBarShowImp>(*this); }
    [[nodiscard]] static bool RegisterShow(XiResKeywordId typeCode);
    [[nodiscard]] static bool RegisterHide(XiResKeywordId typeCode);

    bool Shows() const noexcept { return show_ != 0; }

private:
    ActionExpression name_; // the node's own value
    uint8_t show_;          // 1 shows, 0 hides
};

// ToolBarsVisibleSet: shows (3164 true) or hides each toolbar named by a
// 1764 property, in order.
class XiCvActionToolBarsVisibleSetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionToolBarsVisibleSetImp)

public:
    explicit XiCvActionToolBarsVisibleSetImp(XiResourceImp& reader);
    XiCvActionToolBarsVisibleSetImp(const XiCvActionToolBarsVisibleSetImp& other);
    ~XiCvActionToolBarsVisibleSetImp() override = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionToolBarsVisibleSetImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    int32_t GetNameCount() const noexcept { return static_cast<int32_t>(names_.size()); }

private:
    ActionExpression visible_;                             // 3164
    std::vector<std::unique_ptr<ActionExpression>> names_; // 1764, in definition order
};

// ToolBarControlEnable: enables (3460, true when absent) or greys the
// toolbar button and the menu item of the command id 3003.
class XiCvActionToolBarControlEnableImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionToolBarControlEnableImp)
    UTIL_STATEMENT(XiCvActionToolBarControlEnableImp);
    int32_t GetCommand() const noexcept { return command_; }
    bool GetFlag() const noexcept { return enabled_ != 0; }

private:
    int32_t command_ = 0;
    uint8_t enabled_ = 1;
};

// ToolBarButtonCheck: checks (3019, false when absent) or unchecks the
// toolbar button and the menu item of the command id 3003.
class XiCvActionToolBarButtonCheckImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionToolBarButtonCheckImp)
    UTIL_STATEMENT(XiCvActionToolBarButtonCheckImp);
    int32_t GetCommand() const noexcept { return command_; }
    bool GetFlag() const noexcept { return checked_ != 0; }

private:
    int32_t command_ = 0;
    uint8_t checked_ = 0;
};
