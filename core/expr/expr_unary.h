#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/expr/expr_node.h"

// An operator with one operand: postfix and prefix increment and decrement
// (3-6), unary plus (7), negation (8), NOT (9) and bitwise complement (10).
// The convert-to-variable node (operator 45) derives from it and keeps its
// rendering, record, operand access and binding. The node is typed when made
// (nothing reported), keeps only its type code (GetType is empty), and its
// increments write back into the operand's own value object. Nodes come from
// a pool of 100 per chunk.
class XiExprUnaryImp : public XiExprImp {
    XI_TYPE_KIND(XiExprUnaryImp, XiExprImp)
    XI_POOLED(XiExprUnaryImp, 100)

public:
    XiExprUnaryImp(int32_t operatorCode, const XiExpr& operand);
    ~XiExprUnaryImp() override;

    int32_t GetTypeCode() const override;
    void GetChild(XiExpr& out, int32_t index) const override;
    int32_t GetOperatorCode() const override;
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    bool IsDefinedIn(const XiExprContext& context) override;
    bool RefersTo(const XiExprContext& context) override;
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    bool Equals(const XiExpr& other) const override;
    // True for an empty operand, else the operand's answer.
    bool ContainsConvertToVariable() const override;
    bool SetChild(int32_t index, const XiExpr& node) override;
    void Prepare(const XiExprContext& context) override;
    // Reports 637 with the operand's type name and the operator text.
    bool TypeCheck(const XiError& errors) override;
    bool LastTypeCheck() override { return lastCheck_ != 0; }
    void Bind(XiExpr& out, const XiExprParser& parser) override;
    // Folds a literal operand; moves NOT inwards over NOT, comparisons, AND, OR.
    void Simplify(XiExpr& out) override;
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // Record 7: operator byte, operand record.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    int32_t WriteOwnRecord(const XiHandle<XiResOutputImp>& output) override;
    void Release() override;
    void Clone(XiExpr& out) const override;
    // The type code becomes the operand's.
    bool Recheck(const XiExprContext& context) override;
    void PartialEvaluate(XiExpr& out, const XiExprContext& keep, const XiExprContext& evaluation) override;

protected:
    // The body of TypeCheck; shallow takes the operands' kept answers.
    bool CheckTypes(const XiError& errors, bool shallow);
    // One step of Simplify: this node over its operand already simplified
    // to s. checkOperand: the operand is type-checked afresh, else its kept
    // answer is taken (the node below has just been checked).
    void SimplifyOver(const XiExpr& s, bool checkOperand, XiExpr& out);
    // TypeCheck, with the operand's kept answer unless checkOperand.
    bool CheckOverOperand(bool checkOperand);
    // The operand's check, fresh or (shallow) as it was kept.
    static bool CheckOperand(const XiExpr& operand, const XiError& errors, bool shallow) {
        return shallow ? operand->LastTypeCheck() : operand->TypeCheck(errors);
    }

    uint8_t lastCheck_ = 0;                   // the answer of the last TypeCheck
    int32_t resultTypeCode_ = kXiTypeUnknown; // XiExprTypeCode, set by TypeCheck
    int32_t operatorCode_;                    // 3-10, or 45
    XiExpr operand_;                          // never empty in a node of a valid tree
};
