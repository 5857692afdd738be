#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/expr/expr_unary.h"
#include "core/values/variable.h"

// The convert-to-variable operator (45): its operand's value is the name of a
// variable as text, and the node stands for that variable. Which variable is
// known only at run time: every evaluation evaluates the operand, reads the
// text as an expression in the evaluation context and takes the variable that
// it designates. The node is typed for run time (15) while it holds no
// variable, and it can be assigned to. It keeps the unary node's operand,
// rendering, binding and record. Nodes come from a pool of their own.
//
// States: no variable held; a variable held from a successful Recheck until
// the next Evaluate or DependsOn, which drop it again.
class XiExprConvertToVariableImp : public XiExprUnaryImp {
    XI_TYPE_KIND(XiExprConvertToVariableImp, XiExprUnaryImp)
    XI_POOLED(XiExprConvertToVariableImp, 100)

public:
    explicit XiExprConvertToVariableImp(const XiExpr& operand);
    ~XiExprConvertToVariableImp() override = default;

    // The held variable's type code; 15 while none is held.
    int32_t GetTypeCode() const override;
    // The held variable's type; else a type of code 15.
    void GetType(XiValueType& out) const override;
    // The class of the held variable's type; empty while none is held.
    void GetClassDef(XiHandle<XiValueObjectDefImp>& out) const override;
    // The held variable; the context is not used.
    void GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) override;
    bool IsAccessor() const override;
    // The operand's answer; when that is 0, 2 if the variable the operand
    // names now is in the list. No variable is held afterwards.
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    bool ContainsConvertToVariable() const override;
    // The operand must be a text (String, VarString) or typed at run time;
    // otherwise 778 with the operand's type name into set errors.
    bool TypeCheck(const XiError& errors) override;
    // A node over the simplified operand; nothing is folded.
    void Simplify(XiExpr& out) override;
    // The variable's own value object (so that an assignment reaches it);
    // empty when the text designates no variable.
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    void Clone(XiExpr& out) const override;
    // Reads the operand's text as an expression in the context and holds the
    // variable it designates; true when a variable is held (an earlier one
    // counts when the text is empty or does not designate one).
    bool Recheck(const XiExprContext& context) override;
    // A literal of the value in the evaluation context.
    void PartialEvaluate(XiExpr& out, const XiExprContext& keep, const XiExprContext& evaluation) override;

private:
    // The body of TypeCheck; shallow takes the operand's kept answer.
    bool CheckConversion(const XiError& errors, bool shallow);

    XiHandle<XiVariableImp> variable_; // found by the latest Recheck; empty otherwise
    XiValueType runTimeType_;          // code 15: the type while no variable is held
};

// Reads a text as one expression, bound in the context; errors go to the
// context's error collection. The script text reader installs one; until
// then no text is read (out stays empty).
using XiExprTextParser = void (*)(XiExpr& out, const XiString& text, const XiExprContext& context);
void SetExprTextParser(XiExprTextParser parser);
