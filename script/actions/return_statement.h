#pragma once

#include "core/defs/keyword.h"
#include "core/defs/stream.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Ends a script function: stores its value, if any, into the call's result
// and answers 4, which groups pass up and the function call consumes. After
// the function is bound, CheckReturn checks the value against the declared
// result type (706, 765 with code 101 and the statement's position).
class XiResActionReturnImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionReturnImp, XiResActionImp)

public:
    XiResActionReturnImp() = default;
    XiResActionReturnImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    XiResActionReturnImp(const XiResActionReturnImp& other);
    ~XiResActionReturnImp() override = default;

    // Binds the value; it is emptied when binding fails.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    ExecuteStatus ExecuteGeneral(const XiHandle<XiResVariableContextImp>& context,
                                 const XiValue& result) override;
    XiCompactStatement GetCompactForm() noexcept override;
    void Clone(XiResAction& out) const override;
    void CheckReturn(const XiValueType& resultType, const XiError& errors) override;

    static XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    void Report(const XiError& errors, int32_t code, int32_t id);

    ActionExpression value_;              // may be empty
    XiResErrorReference sourceReference_; // where the statement stands
};
