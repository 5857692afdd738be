#pragma once

#include "script/model/action.h"
#include "script/model/action_expression.h"

// Runs a base class's constructor or destructor while an instance of a
// derived class is built or destroyed. Made in code by script functions,
// never read: the call expression and the Object type of the class it
// belongs to. The call is evaluated in that class's this-scope.
class XiResActionConstructImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionConstructImp, XiResActionImp)

public:
    XiResActionConstructImp(const XiExpr& expression, const XiValueType& classType);
    XiResActionConstructImp(const XiResActionConstructImp& other);
    ~XiResActionConstructImp() override = default;

    // Binds the call; it is emptied when binding fails.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    // 0 always; the call runs when it is set.
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override;

    const ActionExpression& GetExpression() const noexcept { return expression_; }

private:
    ActionExpression expression_; // the call
    XiValueType classType_;       // Object type of the class the call belongs to
};
