#pragma once

#include <cstdint>

#include "report/expr/report_expression.h"
#include "report/expr/spare_value.h"

// The two nodes of three operands: the conditional (condition ? then : else,
// the else-part optional) and the substring (text [start, end]). Both own
// their operands through handles as given, without copying the subtrees.

// The conditional. Its result type comes from the then- and else-parts
// alone, when it is made; only the chosen part is evaluated, and its value
// object is handed out as it is.
class XiRwExprConditionalImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprConditionalImp, XiRwExprImp)

public:
    // REQUIRES: condition and thenPart are set; elsePart may be empty.
    XiRwExprConditionalImp(const XiRwExpr& condition, const XiRwExpr& thenPart, const XiRwExpr& elsePart,
                           uint16_t position);

    uint32_t GetType() override { return resultType_; }
    XiValueType GetTypeHandle() override { return XiRwNewResultType(resultType_); }
    bool IsDeferred() override;
    // A Boolean condition holds when true; any other condition only when its
    // text is exactly "TRUE". A failed test without else-part gives the
    // empty text.
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override;
    void Reset() override;
    void Accumulate() override;
    // The system conditional; beside a column the constant parts take the
    // type of the first column's current value.
    XiExpr MakeFilterExpr(const XiString& queryName) override;
    XiRwExpr Freeze() override;
    void CollectIncrementals(XiHandleArray& out) override;
    void CollectQueryNames(XiStringArray& out) override;

    // The result type of the parts' types (0 String when elsePart is empty).
    static uint32_t ResultTypeOf(const XiRwExpr& thenPart, const XiRwExpr& elsePart);

private:
    XiRwExpr condition_;
    XiRwExpr then_;
    XiRwExpr else_;       // empty when the text had no ':' part
    uint32_t resultType_; // fixed by the constructor
};

// The characters of a text from a start to an end position, both included,
// counted from 0. An end past the text is cut to the last character, a
// start below 0 is read as 0, and an end before the start gives the empty
// text; nothing outside the text is read. The result is VarString.
class XiRwExprSubstringImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprSubstringImp, XiRwExprImp)

public:
    // REQUIRES: all three are set.
    XiRwExprSubstringImp(const XiRwExpr& text, const XiRwExpr& start, const XiRwExpr& end, uint16_t position);

    uint32_t GetType() override { return kXiTypeVarString; }
    XiValueType GetTypeHandle() override;
    bool IsDeferred() override;
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override;
    void Reset() override;
    void Accumulate() override;
    // The text's own system form: start and end are left out.
    XiExpr MakeFilterExpr(const XiString& queryName) override { return text_->MakeFilterExpr(queryName); }
    XiRwExpr Freeze() override;
    void CollectIncrementals(XiHandleArray& out) override;
    void CollectQueryNames(XiStringArray& out) override;

private:
    XiRwExpr text_;
    XiRwExpr start_;
    XiRwExpr end_;
    XiValueType resultType_; // of every result, made at the first evaluation
    XiRwSpareValue result_;  // the last result, to serve again
};
