#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

class XiValueObjectImp;

// The node of every operator with two operands: index, member access, the
// arithmetic, shift, comparison, pattern, bitwise and logical operators, plain
// and compound assignment and the object reference assignment ValueAssign.
// The node owns its operands through handles and is typed when it is made
// (result type code 14 when the operands do not fit; nothing is reported).
// Evaluation relies on the stored type code: it makes its result of that type
// and picks integer, floating-point, date or text arithmetic by it. Nodes come
// from a pool of 100 per chunk.
class XiExprBinaryImp : public XiExprImp {
    XI_TYPE_KIND(XiExprBinaryImp, XiExprImp)
    XI_POOLED(XiExprBinaryImp, 100)

public:
    // Stores the operator and both operands, then type-checks without a
    // receiver.
    XiExprBinaryImp(int32_t operatorCode, const XiExpr& left, const XiExpr& right);
    // The same, taking over the operands' handles (a builder's stack slots).
    XiExprBinaryImp(int32_t operatorCode, XiExpr&& left, XiExpr&& right);
    ~XiExprBinaryImp() override;

    int32_t GetTypeCode() const override;
    // The result type where the type rule names one; may be empty.
    void GetType(XiValueType& out) const override;
    void GetChild(XiExpr& out, int32_t index) const override;
    int32_t GetOperatorCode() const override;
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    // Index: a variable holding the element's own value; member access: the
    // object's member variable.
    void GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) override;
    // True for index and member access.
    bool IsAccessor() const override;
    bool IsDefinedIn(const XiExprContext& context) override;
    bool RefersTo(const XiExprContext& context) override;
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    bool Equals(const XiExpr& other) const override;
    bool ContainsConvertToVariable() const override;
    // Replaces an operand without typing the node again.
    bool SetChild(int32_t index, const XiExpr& node) override;
    // Both operands, except the member name of a member access.
    void Prepare(const XiExprContext& context) override;
    bool TypeCheck(const XiError& errors) override;
    bool LastTypeCheck() override { return lastCheck_ != 0; }
    // Member names are left for run time; a member access whose right side is
    // no name is resolved as a whole by the parser.
    void Bind(XiExpr& out, const XiExprParser& parser) override;
    // Folds literal operands, and AND / OR with one literal side.
    void Simplify(XiExpr& out) override;
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // Record 8: operator byte, left record, right record.
    [[nodiscard]] bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    int32_t WriteOwnRecord(const XiHandle<XiResOutputImp>& output) override;
    void Release() override;
    void Clone(XiExpr& out) const override;
    bool Recheck(const XiExprContext& context) override;
    void PartialEvaluate(XiExpr& out, const XiExprContext& keep, const XiExprContext& evaluation) override;
    // As GetVariable; an unknown member is reported (106 / 769) and given a
    // detached variable of its declared type, so its assignment is dropped.
    void GetOrCreateVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) override;

    // The right operand in script text (for a member access: the member's name).
    void MemberNameText(XiString& out) const;
    // The member of the object named by the right operand; a member that a
    // COM class declares is made on first access. Empty when none.
    void FindMemberVariable(XiHandle<XiVariableImp>& out, const XiHandle<XiValueObjectImp>& object);

private:
    // Type rules.
    bool TypeCheckMember(const XiError& errors);
    int32_t ComparisonResultType();
    int32_t AssignmentResultType();
    void ReplaceDateTexts();

    // Evaluation by operator family; result is the node's fresh value
    // (a member access: empty, made where the access yields it).
    void EvaluateIndex(XiValue& result, const XiExprContext& context);
    void EvaluateMember(XiValue& result, const XiExprContext& context);
    void EvaluatePlus(const XiExprContext& context, XiValue& result, bool compound);
    void EvaluateMinus(const XiExprContext& context, XiValue& result, bool compound);
    bool CompoundTarget(const XiExprContext& context, bool compound, XiHandle<XiVariableImp>& target);
    void RightThenLeft(const XiExprContext& context, bool compound, const XiHandle<XiVariableImp>& target,
                       XiValue& left, XiValue& right);
    void EvaluateTimes(const XiExprContext& context, XiValue& result, bool compound);
    void EvaluateDivide(const XiExprContext& context, XiValue& result, bool compound);
    void EvaluateRemainder(const XiExprContext& context, XiValue& result, bool compound);
    void EvaluateBitwise(const XiExprContext& context, XiValue& result, bool compound);
    void EvaluateComparison(const XiExprContext& context, XiValue& result);
    void EvaluatePattern(const XiExprContext& context, XiValue& result);
    void EvaluateLogic(const XiExprContext& context, XiValue& result);
    void EvaluateAssign(const XiExprContext& context, XiValue& result);
    void EvaluateObjectAssign(const XiExprContext& context, XiValue& result,
                              const XiHandle<XiVariableImp>& target);
    // The plain assignment of this node to the target where the node joins
    // texts onto the target's own (t = t + x, t = t + x + y, t a VarString
    // variable of the plain assignment): the right operands evaluated and
    // their texts appended where the target's stands, as the joins and
    // their assignment store it. Where that cannot be (the right operands
    // left the target no text to grow, a later one is the target itself),
    // joined takes the joins' value for the caller to assign. False,
    // nothing evaluated, for any other node or target.
    // REQUIRES: the node is of this very class.
    bool AppendOnto(const XiHandle<XiVariableImp>& target, const XiExprContext& context, XiValue& joined);
    void EvaluateValueAssign(const XiExprContext& context, XiValue& result);
    // Stores an operator's value: into the result, or for a compound
    // assignment into the target variable, the result taking what it holds.
    static void StoreResult(XiValue& result, const XiValue& value, const XiHandle<XiVariableImp>& target,
                            bool compound);
    // StoreResult of a LongInt number.
    static void StoreLongInt(XiValue& result, int32_t number, const XiHandle<XiVariableImp>& target,
                             bool compound);
    // StoreResult of a Double number.
    static void StoreDouble(XiValue& result, double number, const XiHandle<XiVariableImp>& target,
                            bool compound);
    // The fold of two literals of LongInt or Double numbers (null or not)
    // under an arithmetic, bitwise or comparison operator, straight into the
    // literal that the folded node's Evaluate gives, without the node and its
    // context. False, out untouched, for any other pair or operator and for a
    // zero divisor (its report goes the general way).
    static bool FoldNumbers(XiExpr& out, int32_t operatorCode, const XiExpr& left, const XiExpr& right);
    // FindMemberVariable's lookup of a member named by another operand than
    // an identifier (nothing kept: its text is made anew each time).
    void LookupMemberByText(XiHandle<XiVariableImp>& out, XiValueObjectImp& object);
    // Reports code and message id to the context's error collection.
    void ReportTo(const XiExprContext& context, int32_t code, int32_t messageId) const;

    // The body of TypeCheck; shallow takes the operands' kept answers.
    bool CheckTypes(const XiError& errors, bool shallow);
    // Its steps: both operands' checks (a member's name needs none), the
    // result type of the operator for the operand type codes (Unknown where
    // they do not fit; an index's element type into resultType_), and the
    // report of operands that do not fit.
    bool CheckOperands(const XiError& errors, bool shallow);
    int32_t OperatorResultType(int32_t l, int32_t r);
    void ReportOperandTypes(const XiError& errors) const;
    // The operand's check, fresh or (shallow) as it was kept.
    static bool CheckOperand(const XiExpr& operand, const XiError& errors, bool shallow) {
        return shallow ? operand->LastTypeCheck() : operand->TypeCheck(errors);
    }

    // True when a release of the tree below would let go of nothing: only
    // operator nodes, literals, names and variables other than temporary
    // objects below. Kept while the shape generation stays.
    bool NothingToRelease() const {
        RefreshShapeAnswers();
        return nothingToRelease_ != 0;
    }
    static bool NothingToReleaseIn(const XiExpr& operand);
    // Brings the kept answers of ContainsConvertToVariable and
    // NothingToRelease up to the shape generation. Asked at every
    // evaluation: the walks over the tree below (WalkShape) are kept while
    // no operand anywhere has been replaced.
    void RefreshShapeAnswers() const {
        if (shapeGeneration_ != XiExprShape::generation)
            WalkShape();
    }
    void WalkShape() const;

    // A fresh result value of the type code: the node's spare one put back
    // into the state of a new value when no one else holds it any more
    // (fixed-size number and Boolean results), else a new one.
    XiValue FreshResult();

    // The small fields first, packed behind the base: a node takes 64 bytes.
    int32_t resultTypeCode_ = kXiTypeUnknown; // XiExprTypeCode, set by TypeCheck
    int32_t operatorCode_;                    // 1-44
    uint8_t lastCheck_ = 0;                   // the answer of the last TypeCheck
    mutable uint8_t containsConvert_ = 0;     // ContainsConvertToVariable's kept answer
    mutable uint8_t nothingToRelease_ = 0;    // NothingToRelease's kept answer
    mutable uint32_t shapeGeneration_ = 0;    // the shape generation both answers hold for
    XiValueType resultType_;                  // named by index, member and object rules; else empty
    XiExpr left_;                             // never empty in a well-formed node
    XiExpr right_;                            // a member access: normally the member's identifier
    XiValue spare_;                           // the last fresh result; not copied
};
