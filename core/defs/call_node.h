#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"

class XiResNodeImp;
class XiResScopeImp;
class XiExprGenericFunctionImp;

// Call resolution lives in the script model, above this layer; it installs
// its resolvers here. Without them no call matches (642, and 657 for a
// constructor call).
using XiCallResolver = void (*)(XiExpr& out, XiExprGenericFunctionImp& call,
                                const XiHandle<XiResScopeImp>& scope, const XiError& errors,
                                const XiExpr& object);
using XiConstructorCallResolver = void (*)(XiExpr& out, XiExprGenericFunctionImp& call,
                                           const XiHandle<XiResScopeImp>& scope, const XiError& errors,
                                           XiValueType& type);
void SetCallResolvers(XiCallResolver call, XiConstructorCallResolver constructorCall);

// A call as written: a function name and a call node whose children are the
// arguments (named expression properties). It cannot be typed or evaluated;
// binding hands it to the resolver, which replaces it by the node that runs
// the call. The statement form (third constructor argument exactly 1) marks
// a call node that may describe a built-in statement.
class XiExprGenericFunctionImp : public XiExprImp {
    XI_TYPE_KIND(XiExprGenericFunctionImp, XiExprImp)

public:
    XiExprGenericFunctionImp(const XiString& name, const XiHandle<XiResNodeImp>& callNode, int32_t form);
    ~XiExprGenericFunctionImp() override;

    // Unknown (14).
    int32_t GetTypeCode() const override;
    // The call node's own text form, whatever the text form.
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    // A call by name whose names are equal (or one is empty) and whose call
    // nodes compare equal.
    bool Equals(const XiExpr& other) const override;
    // False, nothing reported.
    bool TypeCheck(const XiError& errors) override;
    // The parser's Resolve of this node.
    void Bind(XiExpr& out, const XiExprParser& parser) override;
    // An empty handle.
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // Record 10 (name, then the arguments) or, in statement form, record 11
    // followed by the call node.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    // The same name, the same call node (shared) and the same form.
    void Clone(XiExpr& out) const override;

    // The node that replaces this call: what the name means in the scope
    // (a built-in statement, a function, a method of "this" or of the
    // object expression, a constructor); this node itself when nothing
    // matched (reported), empty when the receiver already holds an error.
    void ResolveCall(XiExpr& out, const XiHandle<XiResScopeImp>& scope, const XiError& errors,
                     const XiExpr& object);
    // The constructor call of the class named like this node, with the
    // class's Object type; empty (657 or 658 reported) when there is none.
    void ResolveConstructorCall(XiExpr& out, const XiHandle<XiResScopeImp>& scope, const XiError& errors,
                                XiValueType& type);

    const XiString& GetName() const noexcept { return name_; }
    const XiHandle<XiResNodeImp>& GetCallNode() const noexcept { return callNode_; }
    bool IsStatementForm() const noexcept { return statementForm_ != 0; }

private:
    XiString name_;                   // as written; may hold "::"
    XiHandle<XiResNodeImp> callNode_; // the arguments
    uint8_t statementForm_;           // the call node may describe a statement
};
