/*
 * Holds a call by name until it can be resolved, and passes the resolving on through two function
 * pointers that all call nodes share. Bind gives the node to the parser's Resolve, while
 * ResolveCall and ResolveConstructorCall jump through the pointers set by SetCallResolvers. Until
 * that has run, the fallbacks report the name as unknown, so resolvers must be installed before
 * calls are resolved.
 */
#include "core/defs/call_node.h"

#include "core/defs/node.h"
#include "core/defs/scope.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/output.h"
#include "core/values/value_type.h"

namespace {

void ReportUnresolved(const XiError& errors, int32_t id, const XiString& name) {
    XiString text;
    LookupString(text, id, name);
    if (errors.IsSet())
        errors->Report(1, text);
}

void NoCall(XiExpr& out, XiExprGenericFunctionImp& call, const XiResScope&, const XiError& errors,
            const XiExpr&) {
    ReportUnresolved(errors, kXiMsgUnknownFunction, call.GetName());
    // The call is its own result here, so the caller still holds a node, one of unknown type that
    // fails TypeCheck.
    out = XiExpr(&call);
}

// Clears both outputs, so an expression or type left from earlier use cannot pass for a match.
void NoConstructorCall(XiExpr& out, XiExprGenericFunctionImp& call, const XiResScope&, const XiError& errors,
                       XiValueType& type) {
    ReportUnresolved(errors, kXiMsgUnknownClass, call.GetName());
    out.Reset();
    type.Reset();
}

XiCallResolver gCallResolver = NoCall;
XiConstructorCallResolver gConstructorCallResolver = NoConstructorCall;

} // namespace

// Null brings back the fallback; the pointers are thus never null and are called without a test.
void SetCallResolvers(XiCallResolver call, XiConstructorCallResolver constructorCall) {
    gCallResolver = call ? call : NoCall;
    gConstructorCallResolver = constructorCall ? constructorCall : NoConstructorCall;
}

void XiExprGenericFunctionImp::ResolveCall(XiExpr& out, const XiResScope& scope, const XiError& errors,
                                           const XiExpr& object) {
    gCallResolver(out, *this, scope, errors, object);
}

void XiExprGenericFunctionImp::ResolveConstructorCall(XiExpr& out, const XiResScope& scope,
                                                      const XiError& errors, XiValueType& type) {
    gConstructorCallResolver(out, *this, scope, errors, type);
}

XiExprGenericFunctionImp::XiExprGenericFunctionImp(const XiString& name,
                                                   const XiHandle<XiResNodeImp>& callNode, int32_t form)
    : name_(name), callNode_(callNode), statementForm_(form == 1 ? 1 : 0) {}

XiExprGenericFunctionImp::~XiExprGenericFunctionImp() = default;

int32_t XiExprGenericFunctionImp::GetTypeCode() const {
    return kXiTypeUnknown;
}

void XiExprGenericFunctionImp::RenderText(XiString& out, const XiExprTextInfo&) {
    out.Empty();
    if (callNode_.IsSet())
        callNode_->GetText(out, 0, 0);
}

bool XiExprGenericFunctionImp::Equals(const XiExpr& other) const {
    if (other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return false;
    const auto* call = static_cast<const XiExprGenericFunctionImp*>(other.Get());
    // An empty name matches any other: "f" against "" goes on to the call nodes, "f" against "g"
    // fails. Equality is therefore not transitive.
    if (!name_.IsEmpty() && !call->name_.IsEmpty() && !name_.Equals(call->name_))
        return false;
    // Two missing call nodes are equal, one missing is not; past this test both can be
    // dereferenced.
    if (callNode_.IsEmpty() || call->callNode_.IsEmpty())
        return callNode_.IsEmpty() && call->callNode_.IsEmpty();
    return callNode_->IsEqual(*call->callNode_);
}

bool XiExprGenericFunctionImp::TypeCheck(const XiError&) {
    return false;
}

void XiExprGenericFunctionImp::Bind(XiExpr& out, const XiExprParser& parser) {
    if (parser.IsEmpty()) {
        out = Self();
        return;
    }
    parser->Resolve(out, Self());
}

void XiExprGenericFunctionImp::Evaluate(XiValue& out, const XiExprContext&) {
    out.Reset();
}

bool XiExprGenericFunctionImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    if (output.IsEmpty())
        return false;
    // The statement form does not write name_; only the token and the call node go out.
    if (statementForm_) {
        if (!output->WriteExprToken(kXiRecordCallNode, 0, nullptr))
            return false;
        return callNode_.IsSet() && callNode_->WriteTo(output, kXiWriteRootHeader, kXiWriteInOrder);
    }
    if (!XiWriteTextRecord(output, kXiRecordCallByName, name_))
        return false;
    return output->WriteExprList(callNode_);
}

void XiExprGenericFunctionImp::Clone(XiExpr& out) const {
    // The constructor takes only 1 as the statement form, so the flag is passed back as exactly 1
    // or 0.
    out = XiExpr(XiMake<XiExprGenericFunctionImp>(name_, callNode_, statementForm_ ? 1 : 0));
}
