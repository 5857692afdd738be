#pragma once

#include <cstdint>
#include <memory>

#include "core/defs/keyword.h"
#include "runtime/controls/bound_control.h"
#include "runtime/controls/leave_check.h"
#include "xi/classes/event_records.h"
#include "xi/controls/control_group.h"
#include "xi/controls/res_box.h"

class XiCvInterfaceImp;

constexpr XiResKeywordId kXiTypeLayeredBoxes = 1898;
constexpr XiResKeywordId kXiTypeGroup = 3035;
// Properties of a group.
constexpr XiResKeywordId kXiKwGroupReturnActions = 3110;
constexpr XiResKeywordId kXiKwGroupLeaveActions = 3267;
// Message of a group member whose control is missing.
constexpr int32_t kXiMsgGroupMemberMissing = 3112;

// A box that lays out the controls defined inside it; 1884 builds it
// horizontal, 1885 vertical. It has no hook: the runtime's events reach its
// controls through the interface that holds them.
class XiCvBoxImp : public XiResBoxImp {
    XI_TYPE_KIND(XiCvBoxImp, XiResBoxImp)

public:
    XiCvBoxImp(XiResourceImp& node, XiCvInterfaceImp* interface, bool horizontal);
    ~XiCvBoxImp() override = default;
};

// A stack of boxes of which one shows at a time; every box after the first
// starts hidden. No hook, as the box.
class XiCvLayeredBoxesImp : public XiResLayeredBoxesImp {
    XI_TYPE_KIND(XiCvLayeredBoxesImp, XiResLayeredBoxesImp)

public:
    XiCvLayeredBoxesImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvLayeredBoxesImp() override = default;
};

// The group of controls with three focus clauses: leave actions that may
// veto leaving one of its controls, a leave check that also receives the
// focus move's code, and return actions run when a move out of one of its
// controls did not take place. A veto is an abort, or a return with a false
// result.
class XiCvGroupImp : public XiResGroupImp {
    XI_TYPE_KIND(XiCvGroupImp, XiResGroupImp)

public:
    XiCvGroupImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvGroupImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;

    // The focus is to leave one of the group's controls: false when the
    // leave actions or the leave check keep it.
    bool CanLeaveFocus(const XiFocusEvent& record);
    // The XI focus walk tells the group when the focus is to leave one of
    // its members: the answer of CanLeaveFocus.
    bool OnLoseFocus(XiFocusEvent& record) override { return CanLeaveFocus(record); }
    // A move out of one of its controls failed: false when the return
    // actions veto.
    bool FocusKept();

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    // Reports 3112 (code 101) for every member whose control is missing.
    void Refresh() override;

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);

    XiResAction returnActions_;              // 3110
    XiResAction leaveActions_;               // 3267
    std::unique_ptr<LeaveCheck> leaveCheck_; // 3810; none when not given
};

// Runs the actions with a true Boolean result in the control's interface;
// true when they veto (an abort, or a return with a false result).
bool XiCvRunVetoGroup(const XiResAction& group, const XiControlImp& control);

// Registers the boxes (1884, 1885), the layered boxes (1898) and the group
// (3035).
void RegisterRuntimeBoxes();
