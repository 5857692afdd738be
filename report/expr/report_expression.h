#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/date_time.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

class XiDbColumnImp;
class XiExprContextImp;
class XiRwExpr;

// Operator codes of report expressions, shared by the scanner (its operator
// tokens), the parser and the nodes. Codes 15 to 19 name the aggregate
// functions; 20, 21 and 23 are tokens of the conditional and the substring,
// which have node kinds of their own.
enum ReportExprOperator : uint32_t {
    kRwOpAdd = 1,
    kRwOpSubtract = 2,
    kRwOpMultiply = 3,
    kRwOpDivide = 4,
    kRwOpNegate = 5, // prefix minus, one operand
    kRwOpEqual = 6,
    kRwOpNotEqual = 7,
    kRwOpLessEqual = 8,
    kRwOpGreaterEqual = 9,
    kRwOpLess = 10,
    kRwOpGreater = 11,
    kRwOpNot = 12, // one operand
    kRwOpAnd = 13,
    kRwOpOr = 14,
    kRwOpMin = 15,
    kRwOpMax = 16,
    kRwOpTotal = 17,
    kRwOpCount = 18,
    kRwOpAverage = 19,
    kRwOpQuestion = 20,
    kRwOpColon = 21,
    kRwOpBracket = 23,
    kRwOpLike = 24,
};

// Null orderings handed to every comparison made while a tree is evaluated.
// Callers evaluate with kRwNullsFirst; only the running minimum uses
// kRwNullsLast.
enum : uint32_t {
    kRwNullsIncomparable = 0,
    kRwNullsFirst = 1,
    kRwNullsLast = 2,
};

// The type code that a type rule answers when no type fits.
constexpr uint32_t kRwInvalidType = kXiTypeUnknown;

// One node of a report expression tree. Nodes are counted and owned through
// XiRwExpr handles; a node owns its children the same way and never copies
// a subtree unless cloned. Building never fails: a failure is an error node
// (XiRwExprErrorImp) in place of the tree, and every node, an error node
// too, has a value. GUI thread only; nodes hold no locks.
class XiRwExprImp : public XiImp {
    XI_TYPE_OWN(XiRwExprImp)

public:
    ~XiRwExprImp() override = default;

    XiRwExprImp(const XiRwExprImp&) = delete;
    XiRwExprImp& operator=(const XiRwExprImp&) = delete;

    // The value type code of the node's result (14 when none fits).
    virtual uint32_t GetType() = 0;
    // The full type of the result: code, length and decimals.
    virtual XiValueType GetTypeHandle() = 0;
    // True only for value nodes.
    virtual bool IsConstant();
    // True only for column nodes.
    virtual bool IsColumn();
    // The value can only be taken at the moment of output (a page number),
    // not when the line is produced.
    virtual bool IsDeferred();
    // The message of an error node; empty for every other node.
    virtual XiString GetErrorText();
    // The column of a column node; empty for every other node.
    virtual XiHandle<XiDbColumnImp> GetColumn();
    // The function name of an aggregate ("Min" ...); empty otherwise.
    virtual XiString GetFunctionName();
    // True only for the constant written NULL.
    virtual bool IsNullConstant();
    // The node's current value; comparisons inside use the null ordering.
    // Never fails. Leaves and aggregates hand out their own value objects.
    virtual XiValue Evaluate(uint32_t nullOrder) = 0;
    // A new node of the same class and position with cloned children; the
    // caller takes the first reference.
    virtual XiRwExprImp* Clone() = 0;
    // Restarts the running values of the aggregates in the tree.
    virtual void Reset();
    // Takes the current row into the running values of the aggregates.
    virtual void Accumulate();
    // The tree as a system expression for the filter of the query named
    // queryName; an empty handle when it has no system form.
    virtual XiExpr MakeFilterExpr(const XiString& queryName) = 0;
    // A tree of the same meaning whose parts that are not deferred are
    // constants of their current values. Here: a value node at position 0
    // over a copy of Evaluate (nulls first).
    virtual XiRwExpr Freeze();
    // Appends every aggregate of the tree, an aggregate before the ones in
    // its operand, operands left to right.
    virtual void CollectIncrementals(XiHandleArray& out);
    // Appends the query name of each column in the tree that the array does
    // not hold yet (exact comparison), operands left to right.
    virtual void CollectQueryNames(XiStringArray& out);

    // Character index in the expression text at which the node's token starts.
    uint16_t GetPosition() const noexcept { return position_; }

protected:
    explicit XiRwExprImp(uint16_t position) noexcept : position_(position) {}

private:
    uint16_t position_; // copied by Clone; 0 for nodes the system builds by itself
};

// The counted handle of a report expression node, with the builders of
// trees. An empty handle is a valid value: the missing operand of a
// one-operand operator, the missing else-part of a conditional.
class XiRwExpr : public XiHandle<XiRwExprImp> {
public:
    XiRwExpr() noexcept = default;
    XiRwExpr(const XiHandle<XiRwExprImp>& other) noexcept : XiHandle<XiRwExprImp>(other) {}
    template <class U>
    requires std::is_convertible_v<U*, XiRwExprImp*> XiRwExpr(const XiHandle<U>& other)
    noexcept : XiHandle<XiRwExprImp>(other) {}
    explicit XiRwExpr(XiRwExprImp* node) noexcept : XiHandle<XiRwExprImp>(node) {}

    // This handle holds from's node, or a clone of it when clone is set and
    // from is not empty.
    XiRwExpr& Assign(const XiRwExpr& from, bool clone);

    // A value node sharing the value (not the NULL constant).
    static XiRwExpr MakeValue(const XiValue& value, uint16_t position);
    // The constant written NULL: a null LongInt.
    static XiRwExpr MakeNull(uint16_t position);
    // A column node reading the column of a query's current row.
    static XiRwExpr MakeColumn(const XiHandle<XiDbColumnImp>& column, const XiString& queryName,
                               uint16_t position);
    static XiRwExpr MakeError(uint16_t position, const XiString& message);
    // A variable node over a bound system expression evaluated in the context.
    static XiRwExpr MakeVariable(const XiExpr& expression, const XiHandle<XiExprContextImp>& context,
                                 uint16_t position);

    // Constants of fixed value types, each over a value of a type of its own:
    // texts are String of the text's length + 1; a date-time is Date, Time
    // or DateTime by its null parts; 16-bit numbers are ShortInt, 32-bit
    // numbers LongInt, float Float, double Double (6 decimals), bool Boolean.
    static XiRwExpr MakeConstant(const XiString& text, uint16_t position);
    static XiRwExpr MakeConstant(const char* text, uint16_t position);
    static XiRwExpr MakeConstant(const XiDateTime& dateTime, uint16_t position);
    static XiRwExpr MakeConstant(int16_t number, uint16_t position);
    static XiRwExpr MakeConstant(uint16_t number, uint16_t position);
    static XiRwExpr MakeConstant(int32_t number, uint16_t position);
    static XiRwExpr MakeConstant(uint32_t number, uint16_t position);
    static XiRwExpr MakeConstant(float number, uint16_t position);
    static XiRwExpr MakeConstant(double number, uint16_t position);
    static XiRwExpr MakeConstant(bool flag, uint16_t position);
    // The native int forms, which make ShortInt constants (a number outside
    // 16 bits converts as the value layer narrows it). On this platform the
    // native int is the 32-bit type, so they carry a name of their own.
    static XiRwExpr MakeIntConstant(int32_t number, uint16_t position);
    static XiRwExpr MakeIntConstant(uint32_t number, uint16_t position);

    // This constant re-made in the type (ShortInt, LongInt, Float, Boolean;
    // Double and Numeric give Double) at position 0, a null read as 0; any
    // other type, and a node that is not constant, give this node itself.
    XiRwExpr CoerceConstant(uint32_t typeCode) const;

    // The node of a one-operand operator or aggregate over this handle's
    // node (negation, logical not, Min, Max, Total, Count, Average), a
    // folded constant, or an error node. REQUIRES: not empty.
    XiRwExpr MakeUnary(uint32_t op, uint16_t position) const;
    // The node of a two-operand operator with this handle's node on the
    // left, a folded constant, or an error node. REQUIRES: both not empty.
    XiRwExpr MakeBinary(uint32_t op, const XiRwExpr& right, uint16_t position) const;

    // The node's own walks, nothing for an empty handle.
    XiRwExpr Freeze() const { return IsEmpty() ? XiRwExpr() : Get()->Freeze(); }
    void CollectIncrementals(XiHandleArray& out) const {
        if (IsSet())
            Get()->CollectIncrementals(out);
    }
    void CollectQueryNames(XiStringArray& out) const {
        if (IsSet())
            Get()->CollectQueryNames(out);
    }
};

// A new value type of the result code with an empty name: Float and Double
// with 6 decimals, Numeric with 6 decimals at length 13, the rest plain.
XiValueType XiRwNewResultType(uint32_t typeCode);

// The constant that a frozen part becomes: a value node at position 0 over
// a copy of the value (its type shared). Columns and aggregates hand out
// value objects that later rows change, and a frozen part must keep the
// value it had when its line was made.
XiRwExpr XiRwFrozenValueOf(const XiValue& value);
