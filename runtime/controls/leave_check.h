#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/object.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/classes/event_records.h"

class XiCvContextImp;
class XiCvInterfaceImp;
class XiResourceImp;
class XiResVariableContextImp;

// The property of a control that holds its leave check.
constexpr XiResKeywordId kXiKwLeaveCheck = 3810;

// The focus-leave check (3810) that a group, a bound column and a field
// own: actions that may keep the focus where it is, and a position variable
// that receives the focus move's code before they run. A copy is a check of
// its own (its actions cloned), so a cloned column never shares its
// owner's check.
struct LeaveCheck {
    LeaveCheck() = default;
    // Reads the composite the reader stands on: 3294 the actions (built in
    // the interface's context), 3495 the position variable; other ids are
    // reported.
    LeaveCheck(XiResourceImp& node, XiCvInterfaceImp* interface);
    LeaveCheck(const LeaveCheck& other);
    LeaveCheck& operator=(const LeaveCheck&) = delete;

    void Bind(const XiHandle<XiResVariableContextImp>& context);
    // The position variable takes the record's code as a ShortInt, then
    // the actions run with a true Boolean result; false when they keep the
    // focus (an abort, or a return with a false result). True without
    // actions, and without a context to run them in.
    [[nodiscard]] bool Run(const XiFocusEvent& record, const XiHandle<XiCvContextImp>& context);

    XiResAction action;               // 3294; empty: the check always passes
    uint8_t hasPositionVariable = 0;  // 3495 was given
    ActionExpression positionVariable; // 3495
};

// Whether an action status with its Boolean result refuses the event: an
// abort, or a return whose result is false.
bool XiCvIsVeto(ExecuteStatus status, const XiValue& result);
