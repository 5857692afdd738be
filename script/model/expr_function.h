#pragma once

#include <cstdint>
#include <utility>

#include "core/block_pool.h"
#include "core/defs/node.h"
#include "core/expr/expr_node.h"
#include "script/model/action.h"

// A resolved call: holds the statement that performs it (a user-function
// call, a built-in statement) and the bound call node. Evaluating the node
// executes the statement and hands out its result; a statement without
// result type gives a null Boolean. Prepared (the statement bound) once.
class XiExprFunctionImp : public XiExprImp {
    XI_TYPE_KIND(XiExprFunctionImp, XiExprImp)

public:
    XiExprFunctionImp(const XiResAction& statement, const XiResNode& callNode);
    ~XiExprFunctionImp() override = default;

    int32_t GetTypeCode() const override;
    void GetType(XiValueType& out) const override;
    void GetClassDef(XiHandle<XiValueObjectDefImp>& out) const override;
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    // Another function node holding the same call node object.
    bool Equals(const XiExpr& other) const override;
    // Once: binds the statement in the context.
    void Prepare(const XiExprContext& context) override;
    bool TypeCheck(const XiError& errors) override;
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // Record 10 with the function's name for a user-function call, else
    // record 11 followed by the call node.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    // An object result gives up its script reference.
    void Release() override;
    void Clone(XiExpr& out) const override;
    void PartialEvaluate(XiExpr& out, const XiExprContext& keep, const XiExprContext& evaluation) override;

    // The result the next evaluation hands out instead of making the call:
    // the call was made, and its result held, by a compact form that then
    // gave way to the general evaluation. An empty value clears it.
    void Preset(XiValue value) noexcept { preset_ = std::move(value); }

    // Evaluate for a calls form that wants the call's number, in the
    // statements' own run-time context: a call of a script function with a
    // LongInt result made as Evaluate makes it, into the same result value
    // handed out, without the general evaluation's dispatch; false, nothing
    // done (no focus check made), where Evaluate must run: a preset result,
    // a node not bound yet, any other statement or result type.
    bool EvaluateScriptCall(XiValue& out, const XiHandle<XiResVariableContextImp>& context);

    // The call of a script function with a LongInt result made through
    // its flat form (see XiResActionUserFunctionImp::RunFlatNumber), for
    // a calls form that keeps the number in a value of
    // its own: the number stored into own, which is made anew, of the
    // result type, unless it already is a value of that type held nowhere
    // else. The node's own result value is left as it was. False, nothing
    // done (own unchanged), where EvaluateScriptCall or Evaluate must run.
    bool ScriptCall(XiValue& own, const XiHandle<XiResVariableContextImp>& context);
    // Whether ScriptCall may ever run the call: a script function's.
    bool MayCallFlat() const noexcept { return scriptCall_ != 0; }

    const XiResAction& GetStatement() const noexcept { return statement_; }
    // Whether the statement was bound (Prepare ran).
    bool IsPrepared() const noexcept { return preparePending_ == 0; }
    const XiResNode& GetCallNode() const noexcept { return callNode_; }

private:
    XiResAction statement_; // what runs the call
    XiResNode callNode_;    // the bound arguments
    XiValue lastResult_;    // the latest evaluation's value
    XiValue preset_;        // see Preset
    XiValue resultBuffer_;  // the value an Object result is first returned into
    uint8_t preparePending_ = 1;
    uint8_t scriptCall_ = 0; // statement_ is exactly a script function's call
};

// Installs the call resolution of the script model into the call node by
// name (done once when the family is linked in).
void XiInstallCallResolution();
