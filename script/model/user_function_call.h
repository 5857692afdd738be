#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/node.h"
#include "script/model/action.h"

class XiResourceImp;
class XiResArgumentImp;
class XiValueObjectImp;

// The call of a script function: the statement a function-call node runs.
// It shares the function's local scope, argument objects (its own copies of
// them) and body; a plain call passes the actual arguments into the
// argument variables, runs the body and undoes the bindings. A call made
// while the body runs (recursion) and a method call build the body afresh
// from its node in a fresh scope. A plain or recursive call answers 0
// whatever the body answered; a method call 3 after its failures.
class XiResActionUserFunctionImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionUserFunctionImp, XiResActionImp)

public:
    XiResActionUserFunctionImp(XiResourceImp& callReader, const XiValueType& resultType,
                               const XiHandle<XiResVariableContextImp>& localContext, XiResActionImp* body,
                               int32_t argumentCount, const XiString& name, const XiResNode& bodyNode,
                               const XiHandleArray& arguments, bool methodCall);
    XiResActionUserFunctionImp(const XiResActionUserFunctionImp& other);
    ~XiResActionUserFunctionImp() override = default;

    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override;

    void SetModes(bool methodCall, bool qualified) noexcept {
        methodCall_ = methodCall ? 1 : 0;
        qualified_ = qualified ? 1 : 0;
    }
    const XiString& GetName() const noexcept { return name_; }

protected:
    // The bound argument expressions by position ("this" first; empty where
    // a call gives none) and this call's copies of the declared arguments.
    const XiHandleArray& GetActuals() const noexcept { return actuals_; }
    const XiHandleArray& GetFormals() const noexcept { return formals_; }
    const XiHandle<XiResVariableContextImp>& GetCallLocalContext() const noexcept { return localContext_; }
    int32_t GetArgumentCount() const noexcept { return argumentCount_; }

private:
    bool IsConstructorOrDestructor() const;
    // Passes the pairs from first up to (not including) end, each actual
    // evaluated once; the failure code of the first pair that failed, 0
    // when none did.
    int32_t PassArguments(const XiHandleArray& formals, const XiHandle<XiResVariableContextImp>& scope,
                          const XiHandle<XiResVariableContextImp>& runtime, int32_t first, int32_t end);
    void UndoArguments(const XiHandleArray& formals, const XiHandle<XiResVariableContextImp>& scope,
                       const XiHandle<XiResVariableContextImp>& runtime);
    // A fresh scope beside the local one, holding copies of the formals.
    void MakeFreshScope(XiHandle<XiResVariableContextImp>& scope, XiHandleArray& formals, bool method);
    // Builds, binds and runs a body from the node in the scope.
    ExecuteStatus RunFreshBody(const XiResNode& bodyNode, const XiHandle<XiResVariableContextImp>& scope,
                               const XiHandle<XiResVariableContextImp>& runtime, const XiValue& result);
    ExecuteStatus PlainCall(const XiHandle<XiResVariableContextImp>& context, const XiValue& result);
    ExecuteStatus RecursiveCall(const XiHandle<XiResVariableContextImp>& context, const XiValue& result);
    ExecuteStatus MethodCall(const XiHandle<XiResVariableContextImp>& context, const XiValue& result);
    ExecuteStatus RunMethod(const XiHandle<XiValueObjectImp>& object, XiResArgumentImp* self,
                            const XiValue& thisValue, const XiHandle<XiResVariableContextImp>& scope,
                            const XiHandle<XiResVariableContextImp>& context, const XiValue& result);
    void ReportMissingReturn(const XiValue& result, ExecuteStatus status);

    XiHandleArray actuals_{10};                      // XiExprImp per position (empty where none)
    XiHandleArray formals_{10};                      // this call's copies of XiResArgumentImp
    XiHandle<XiResVariableContextImp> localContext_; // the function's, shared
    XiResActionImp* body_;                           // the function's body; not counted
    uint8_t methodCall_ = 0;                         // call mode 1 or 2
    uint8_t qualified_ = 0;                          // call mode 2
    int32_t argumentCount_;                          // position of the last argument
    XiString name_;                                  // the function's name
    XiResNode bodyNode_;                             // to build the body afresh
    uint8_t missingBodyReported_ = 0;                // 771 reported once
};
