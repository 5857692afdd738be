#pragma once

#include <cstdint>

#include "core/array.h"
#include "script/model/action.h"
#include "script/model/function_def.h"

class XiResourceImp;
class XiResVariableContextImp;
class XiResDllFunctionDefImp;

// The call of a declared library function: the statement that a call node of
// such a function runs. It owns the call's argument expressions by position
// (element i holds argument i + 1, empty where the call gives none). Running
// it puts each argument's value into the function's parameter variable of
// the same position (a by-reference parameter shares the caller's value
// object for the length of the call), resets the parameters the call leaves
// out and makes the native call. It always answers 0; failures of the call
// are reported by the function.
class XiResActionDllFunctionImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionDllFunctionImp, XiResActionImp)

public:
    // Every property of the call node is one argument: its keyword id is its
    // position (1 for the first), a later one of a position replacing an
    // earlier one. The call is made only when the function is a library
    // function.
    XiResActionDllFunctionImp(XiResourceImp& callReader, const XiValueType& resultType,
                              const XiHandle<XiResVariableContextImp>& parameters,
                              const XiResFunctionDef& function, int32_t argumentCount);
    // The same function and parameters, clones of the argument expressions.
    XiResActionDllFunctionImp(const XiResActionDllFunctionImp& other);
    ~XiResActionDllFunctionImp() override = default;

    // Binds each argument in the context of the definition: the first that
    // does not bind ends the binding; a by-reference parameter needs a
    // variable, member or element of its own type (663, 662, code 1, to the
    // context's errors; a text parameter also takes fixed-length text).
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionDllFunctionImp>(*this); }

    int32_t GetArgumentCount() const noexcept { return argumentCount_; }
    const XiHandleArray& GetArguments() const noexcept { return arguments_; }

private:
    void CheckReferenceArgument(XiVariableImp& parameter, const XiExpr& argument,
                                const XiHandle<XiResVariableContextImp>& context);
    // Puts the argument's value into the parameter, or resets the parameter.
    void PassArgument(int32_t position, XiVariableImp& parameter,
                      const XiHandle<XiResVariableContextImp>& context);

    XiHandleArray arguments_{10};                   // XiExprImp by position; empty where none
    XiHandle<XiResVariableContextImp> parameters_;  // the function's local scope, shared by its calls
    int32_t argumentCount_ = 0;                     // declared arguments
    XiResFunctionDef function_;                     // kept alive by the call
    XiResDllFunctionDefImp* dllFunction_ = nullptr; // function_ when it is a library function
};
