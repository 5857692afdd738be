#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/defs/scope.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/variable.h"

// The resolver that binding hands to every node of a freshly built tree: it
// turns names into references to the things of the script model, looked up
// in a scope and its parents. It reads no text. Every failure is reported to
// its error receiver with code 1 and the node handed in is kept, so one
// binding reports every unresolved name; the caller tests the receiver's code.
class XiResExprParserImp : public XiExprParserImp {
    XI_TYPE_KIND(XiResExprParserImp, XiExprParserImp)

public:
    XiResExprParserImp(const XiResScope& context, bool byAlias);
    // The first component aliasFrom (case-sensitive) is read as aliasTo.
    XiResExprParserImp(const XiResScope& context, const XiString& aliasFrom, const XiString& aliasTo);
    ~XiResExprParserImp() override = default;

    // The node that is to replace the given identifier, call or member
    // access; the node itself when nothing could be resolved.
    void Resolve(XiExpr& out, const XiExpr& node) override;
    // The node for a possibly dotted name, empty when its first component
    // names nothing in the scope or its parents. The name is left holding
    // the first component after trimming and alias substitution.
    void ResolveName(XiExpr& out, XiString& name, const XiResScope& scope);
    // Hands every operator node to CheckNode before its operands are bound.
    void NotifyBind(const XiExpr& node) override { CheckNode(node); }
    // The check of one operator node; nothing here. Parsers that refuse
    // some operators override it and report to GetErrors().
    virtual void CheckNode(const XiExpr& node);

    const XiResScope& GetContext() const noexcept { return context_; }

private:
    // A method call on an object: reports a left operand that is no object.
    void ResolveMemberCall(XiExpr& out, const XiExpr& node);
    enum Found { kNotFound, kFoundVariable, kFoundThroughThis };
    // The scope walk for the first component: a scope declares it (variable,
    // and for a class's member scope a member node in out), or it names a
    // member of a method's object (out: the whole path resolved through "this").
    Found FindInScopes(XiExpr& out, XiHandle<XiVariableImp>& variable, const XiString& name,
                       const XiString& whole, const XiResScope& scope);
    // One further component of a path from the variable found so far.
    void WalkComponent(XiExpr& result, XiHandle<XiVariableImp>& variable, const XiString& component);

    XiResScope context_;  // the innermost scope of the lookup
    uint8_t byAlias_ = 0; // variables are looked up by their alias
    XiString aliasFrom_;  // a first component to be read as aliasTo_
    XiString aliasTo_;
};

using XiResExprParser = XiHandle<XiResExprParserImp>;
