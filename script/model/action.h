#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/expr/expr_context.h"
#include "core/object.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

class XiChangedVariableList;
class XiResVariableContextImp;
struct ActionExpression;
class XiResActionImp;

// What an action's Execute answers; it steers loops, groups and calls.
enum ExecuteStatus : int32_t {
    kXiExecuteGoOn = 0,     // finished normally
    kXiExecuteBreak = 1,    // a loop ends (and answers 0)
    kXiExecuteContinue = 2, // a loop runs its body again
    kXiExecuteAbort = 3,    // travels up to whoever started the actions
    kXiExecuteReturn = 4,   // consumed by the call of a script function
};

// What a group may run in place of a statement's Execute: a statement whose
// whole run, after its focus check, is its expression's compact form when
// that form answers (Do, the conditional jumps, Return of a LongInt).
struct XiCompactStatement {
    enum Kind : uint8_t {
        kNone,   // no compact form: Execute
        kDo,     // the expression run for its effect
        kJump,   // a Boolean condition: jump answers when it equals onTrue
        kReturn, // a LongInt value stored into a LongInt result
        kBranch, // a Boolean condition choosing one of two statements (either may be null)
    };
    ActionExpression* expression = nullptr; // the statement's own; lives as long as it
    Kind kind = kNone;
    bool onTrue = true;                  // kJump: the flag that jumps
    ExecuteStatus jump = kXiExecuteGoOn; // kJump: what a jump answers
    // kBranch: what runs when the flag is false, true; the statement's own.
    XiResActionImp* branches[2] = {nullptr, nullptr};
};

// Base of every statement and every action. An action is made from its
// definition node by the action factory, bound once against the scope of its
// definition, then executed any number of times with a run-time context.
// Actions are counted objects held by handles; an action owns its arguments
// and nested groups and holds no pointer back to the group that contains it.
// GUI thread only.
class XiResActionImp : public XiImp {
    XI_TYPE_KIND(XiResActionImp, XiImp)

public:
    // Empty result type, not executing.
    XiResActionImp() = default;
    ~XiResActionImp() override = default;
    XiResActionImp& operator=(const XiResActionImp&) = delete;

    // The action's own scope; empty here (a group answers its local context).
    virtual void GetLocalContext(XiHandle<XiResVariableContextImp>& out) const;
    // 0 when the action does not depend on the listed variables; 0 here.
    virtual int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                              const XiExprContext& lookup);
    // Resolves the action's names in the scope of its definition; nothing here.
    virtual void Bind(const XiHandle<XiResVariableContextImp>& context);
    // Runs the action in the run-time context; the result (may be empty)
    // receives the value of a call or of Return.
    virtual ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context,
                                  const XiValue& result) = 0;
    // An independent copy; its arguments start unbound.
    virtual void Clone(XiHandle<XiResActionImp>& out) const = 0;
    // Checks returned values against the enclosing function's result type
    // (empty: no result); nothing here.
    virtual void CheckReturn(const XiValueType& resultType, const XiError& errors);
    // The statement's compact form (see XiCompactStatement); none here.
    virtual XiCompactStatement GetCompactForm() noexcept { return XiCompactStatement(); }
    // What Execute does after its focus check once the compact form has
    // declined; asked only of a statement that has a compact form.
    virtual ExecuteStatus ExecuteGeneral(const XiHandle<XiResVariableContextImp>& context,
                                         const XiValue& result) {
        return Execute(context, result);
    }

    // True while a group runs one of its statements. A script function's
    // call also sets it on the function's body while a plain call passes
    // its arguments or runs the body's flat form: a call of the function
    // made then must not use the function's one local context either.
    bool IsExecuting() const noexcept { return executing_ != 0; }
    void SetExecuting(bool flag) noexcept { executing_ = flag ? 1 : 0; }
    // The code of the result type; Unknown (14) for a plain statement.
    int32_t GetResultTypeCode() const noexcept;
    const XiValueType& GetResultType() const noexcept { return resultType_; }
    void SetResultType(const XiValueType& type) { resultType_ = type; }

protected:
    // Shares the result type and copies the executing flag; the copy's
    // reference count starts at 0.
    XiResActionImp(const XiResActionImp& other) = default;

private:
    XiValueType resultType_; // the result's type when the action stands for a call
    uint8_t executing_ = 0;  // a group is inside one of its statements
};

using XiResAction = XiHandle<XiResActionImp>;

// Calls the run-time context's focus validation and ignores its answer, as
// every statement that evaluates arguments does first.
void XiValidateFocus(const XiHandle<XiResVariableContextImp>& context);
