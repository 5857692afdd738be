#pragma once

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The conditional jumps. Each holds one condition (its property's value)
// and answers its status by it: Break 1 and Continue 2 when the condition is
// true, Abort 3 when it is false (no value and null count as false); 0 in
// every other case. A condition that did not bind, or no longer type-checks,
// never jumps.
class XiResActionJumpImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionJumpImp, XiResActionImp)

public:
    ~XiResActionJumpImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    ExecuteStatus ExecuteGeneral(const XiHandle<XiResVariableContextImp>& context,
                                 const XiValue& result) override;
    XiCompactStatement GetCompactForm() noexcept override;

protected:
    // status: what a jump answers; onTrue: whether it jumps on true.
    XiResActionJumpImp(ExecuteStatus status, bool onTrue) noexcept : status_(status), onTrue_(onTrue) {}
    XiResActionJumpImp(ExecuteStatus status, bool onTrue, XiResourceImp& reader);
    XiResActionJumpImp(const XiResActionJumpImp& other) = default;

private:
    ActionExpression condition_; // when to jump
    ExecuteStatus status_;       // the status of a jump
    bool onTrue_;                // jumps on true (Break, Continue) or on false (Abort)
};

class XiResActionBreakImp : public XiResActionJumpImp {
    XI_TYPE_KIND(XiResActionBreakImp, XiResActionJumpImp)

public:
    XiResActionBreakImp() noexcept : XiResActionJumpImp(kXiExecuteBreak, true) {}
    explicit XiResActionBreakImp(XiResourceImp& reader) : XiResActionJumpImp(kXiExecuteBreak, true, reader) {}
    XiResActionBreakImp(const XiResActionBreakImp& other) = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiResActionBreakImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

class XiResActionContinueImp : public XiResActionJumpImp {
    XI_TYPE_KIND(XiResActionContinueImp, XiResActionJumpImp)

public:
    XiResActionContinueImp() noexcept : XiResActionJumpImp(kXiExecuteContinue, true) {}
    explicit XiResActionContinueImp(XiResourceImp& reader)
        : XiResActionJumpImp(kXiExecuteContinue, true, reader) {}
    XiResActionContinueImp(const XiResActionContinueImp& other) = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiResActionContinueImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

class XiResActionAbortImp : public XiResActionJumpImp {
    XI_TYPE_KIND(XiResActionAbortImp, XiResActionJumpImp)

public:
    XiResActionAbortImp() noexcept : XiResActionJumpImp(kXiExecuteAbort, false) {}
    explicit XiResActionAbortImp(XiResourceImp& reader)
        : XiResActionJumpImp(kXiExecuteAbort, false, reader) {}
    XiResActionAbortImp(const XiResActionAbortImp& other) = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiResActionAbortImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};
