#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/expr/expr_node.h"
#include "core/values/variable.h"

// Designates one variable once names are resolved: a variable of a scope, the
// member variable of an object that existed at bind time, a database column
// or field, or (kind 1) the temporary object variable of a constructor call.
// Evaluation hands out the variable's own value object, so an assignment
// through the node reaches the variable. Rendering and the record use the
// variable's second name (its alias), which may be dotted, such as a
// qualified column name. Scopes are asked for names through the expression
// services (only a scope of the script model answers). Nodes come from a pool.
class XiExprVariableImp : public XiExprImp {
    XI_TYPE_KIND(XiExprVariableImp, XiExprImp)
    XI_POOLED(XiExprVariableImp, 100)

public:
    enum Kind : int32_t {
        kPlain = 0,           // a plain reference
        kTemporaryObject = 1, // initialised on every evaluation, released by Release
    };

    // REQUIRES: variable is set.
    XiExprVariableImp(const XiHandle<XiVariableImp>& variable, int32_t kind);
    ~XiExprVariableImp() override = default;

    // The value's type code (Unknown while the variable has no value).
    int32_t GetTypeCode() const override;
    void GetType(XiValueType& out) const override;
    // The class of the object held by an initialised Object value, else the
    // class the type records.
    void GetClassDef(XiHandle<XiValueObjectDefImp>& out) const override;
    // The second name; in SQL a dotted name is quoted, with its qualifier only
    // when the text info asks for qualified names.
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    // The variable itself; the context is not used.
    void GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) override;
    bool IsAccessor() const override;
    // The context itself declares this very variable under its name.
    bool IsDefinedIn(const XiExprContext& context) override;
    // As IsDefinedIn, or the dotted second name leads through an object of
    // the context to this very variable.
    bool RefersTo(const XiExprContext& context) override;
    // 0 unless a listed variable shares this variable's value object; then 1
    // when the second name still resolves in the lookup scope to this very
    // variable, else 2.
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    // Another variable node whose variable has the same name (case-sensitive).
    bool Equals(const XiExpr& other) const override;
    // True when the variable has a value; nothing is reported.
    bool TypeCheck(const XiError& errors) override;
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // Record 0 with the second name.
    bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    // Kind 1: the variable gives up the objects it holds.
    void Release() override;
    void Clone(XiExpr& out) const override;
    // Moves to the variable that the second name designates in the context,
    // only when the whole path resolves.
    void Rebind(const XiExprContext& context) override;
    // A clone when the node refers to the keep context, else a literal of its
    // value in the evaluation context.
    void PartialEvaluate(XiExpr& out, const XiExprContext& keep, const XiExprContext& evaluation) override;

    int32_t GetKind() const noexcept { return kind_; }
    const XiHandle<XiVariableImp>& GetVariableHandle() const noexcept { return variable_; }

private:
    // The variable that the dotted name designates in the scope: the first
    // part declared there, each further part a member of the object found so
    // far. With strict, any break gives empty; without, a missing member ends
    // the walk on the variable found so far.
    static void ResolvePath(XiHandle<XiVariableImp>& out, const XiString& name, const XiExprContext& scope,
                            bool strict);
    // Kind 1: a fresh instance when scripts still hold the last one, then the
    // variable's own initialisation.
    void InitialiseTemporary(const XiExprContext& context);

    XiHandle<XiVariableImp> variable_; // the variable designated; never empty
    int32_t kind_;                     // Kind
};
