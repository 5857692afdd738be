#pragma once

#include "core/defs/keyword.h"
#include "core/expr/expr_node.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The loop: runs its body again and again until the body answers break (the
// loop then answers 0), abort or return (passed up). It has no condition and
// no iteration limit of its own; the statements in its body end it.
class XiResActionWhileImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionWhileImp, XiResActionImp)

public:
    XiResActionWhileImp() = default;
    // The statement's own composite is the body, made with MakeGroupAction.
    XiResActionWhileImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // The body is cloned.
    XiResActionWhileImp(const XiResActionWhileImp& other);
    ~XiResActionWhileImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionWhileImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    XiResAction body_; // the statement group run by the loop; may be empty
    // Bind found the body a group of the plain class, whose loop of runs
    // the group makes itself (see ExecuteAsLoopBody).
    bool plainGroupBody_ = false;
};

// The expression statement: evaluates its expression for its effect (an
// assignment, a call) and discards the value; always answers 0.
class XiResActionDoImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionDoImp, XiResActionImp)

public:
    XiResActionDoImp() = default;
    explicit XiResActionDoImp(XiResourceImp& reader);
    // Runs the given expression (built in code).
    explicit XiResActionDoImp(const XiExpr& expression);
    XiResActionDoImp(const XiResActionDoImp& other) = default;
    ~XiResActionDoImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    ExecuteStatus ExecuteGeneral(const XiHandle<XiResVariableContextImp>& context,
                                 const XiValue& result) override;
    XiCompactStatement GetCompactForm() noexcept override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionDoImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression expression_; // what is evaluated
};
