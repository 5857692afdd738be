#pragma once

#include <cstdint>

#include "core/expr/expr_node.h"

// The conditional operator (code 31): a condition and two branches. It types
// itself from its branches, evaluates only the chosen branch, folds itself
// away when the condition is constant, and renders as the symbolic
// conditional, as a CASE expression in SQL and in words in English. It keeps
// only its type code (GetType is empty). Nodes come from the general heap.
class XiExprTernaryImp : public XiExprImp {
    XI_TYPE_KIND(XiExprTernaryImp, XiExprImp)

public:
    // Stores the four and type-checks without a receiver.
    XiExprTernaryImp(int32_t operatorCode, const XiExpr& condition, const XiExpr& thenBranch,
                     const XiExpr& elseBranch);
    ~XiExprTernaryImp() override;

    int32_t GetTypeCode() const override;
    // 0 condition, 1 then-branch, 2 else-branch.
    void GetChild(XiExpr& out, int32_t index) const override;
    int32_t GetOperatorCode() const override;
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    bool IsDefinedIn(const XiExprContext& context) override;
    bool RefersTo(const XiExprContext& context) override;
    // The largest of the three operands' answers.
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    bool Equals(const XiExpr& other) const override;
    bool ContainsConvertToVariable() const override;
    bool SetChild(int32_t index, const XiExpr& node) override;
    void Prepare(const XiExprContext& context) override;
    // Reports 639 (condition not Boolean) or 640 (branches do not fit).
    bool TypeCheck(const XiError& errors) override;
    bool LastTypeCheck() override { return lastCheck_ != 0; }
    void Bind(XiExpr& out, const XiExprParser& parser) override;
    // A literal condition leaves only the chosen branch, simplified.
    void Simplify(XiExpr& out) override;
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // Record 9: operator byte, condition, then-branch, else-branch.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    int32_t WriteOwnRecord(const XiHandle<XiResOutputImp>& output) override;
    void Release() override;
    void Clone(XiExpr& out) const override;
    bool Recheck(const XiExprContext& context) override;
    void PartialEvaluate(XiExpr& out, const XiExprContext& keep, const XiExprContext& evaluation) override;

private:
    // The body of TypeCheck; shallow takes the operands' kept answers.
    bool CheckTypes(const XiError& errors, bool shallow);
    // The operand's check, fresh or (shallow) as it was kept.
    static bool CheckOperand(const XiExpr& operand, const XiError& errors, bool shallow) {
        return shallow ? operand->LastTypeCheck() : operand->TypeCheck(errors);
    }

    uint8_t lastCheck_ = 0;       // the answer of the last TypeCheck
    int32_t resultTypeCode_ = 14; // XiExprTypeCode, set by TypeCheck
    int32_t operatorCode_;        // 31
    XiExpr condition_;
    XiExpr then_;
    XiExpr else_;
};
