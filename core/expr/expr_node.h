#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/error.h"
#include "core/expr/expr_context.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"

class XiExprImp;
class XiResOutputImp;
class XiVariableImp;
class XiValueObjectDefImp;
class XiChangedVariableList;

// Result type code of an expression node: a value type code 0-14 (14 means
// not typed or a type error) or this code, for a result whose type is known
// only at run time.
enum XiExprTypeCode : int32_t {
    kXiExprTypeRunTime = 15,
};

// Codes of the binary expression records. Each node writes one record: the
// code byte, its payload, then its operands' records, depth first. Texts are
// a u16 length (little-endian) and that many bytes; numbers little-endian.
enum XiExprRecordCode : uint8_t {
    kXiRecordIdentifier = 0, // text: the name
    kXiRecordString = 1,     // text; read back as VarString
    kXiRecordShortInt = 2,   // 2 bytes
    kXiRecordLongInt = 3,    // 4 bytes
    kXiRecordFloat = 4,      // 4-byte float; read back as Double
    kXiRecordDouble = 5,     // 8-byte double (also Numeric)
    kXiRecordBoolean = 6,    // 1 byte
    kXiRecordUnary = 7,      // operator byte, operand
    kXiRecordBinary = 8,     // operator byte, left, right
    kXiRecordTernary = 9,    // operator byte, condition, then, else
    kXiRecordCallByName = 10,
    kXiRecordCallNode = 11,
    kXiRecordNull = 12,     // text "NULL"
    kXiRecordEmpty = 13,    // nothing
    kXiRecordDate = 14,     // text "YYYYMMDD"
    kXiRecordTime = 15,     // text "HHmmssSSS"
    kXiRecordDateTime = 16, // date text followed by time text
};

// The counted handle of an expression node. An empty handle stands for no
// expression everywhere (a missing operand, a failed lookup). The operator
// functions build a new node over this handle and the argument (shared, not
// copied); each new node is typed at once and reports nothing.
class XiExpr : public XiHandle<XiExprImp> {
public:
    XiExpr() noexcept = default;
    XiExpr(const XiHandle<XiExprImp>& other) noexcept : XiHandle<XiExprImp>(other) {}
    template <class U>
    requires std::is_convertible_v<U*, XiExprImp*> XiExpr(const XiHandle<U>& other)
    noexcept : XiHandle<XiExprImp>(other) {}
    explicit XiExpr(XiExprImp* node) noexcept : XiHandle<XiExprImp>(node) {}
    // A new literal node holding the value handle (shared, not copied).
    explicit XiExpr(const XiHandle<XiValueImp>& value);

    // Unary nodes: negation (8), NOT (9), complement (10).
    XiExpr operator-() const;
    XiExpr operator!() const;
    XiExpr operator~() const;
    // Binary nodes with this handle as the left operand.
    XiExpr operator+(const XiExpr& right) const;
    XiExpr operator-(const XiExpr& right) const;
    XiExpr operator*(const XiExpr& right) const;
    XiExpr operator/(const XiExpr& right) const;
    XiExpr operator%(const XiExpr& right) const;
    XiExpr operator==(const XiExpr& right) const;
    XiExpr operator!=(const XiExpr& right) const;
    XiExpr operator<=(const XiExpr& right) const;
    XiExpr operator>=(const XiExpr& right) const;
    XiExpr operator<(const XiExpr& right) const;
    XiExpr operator>(const XiExpr& right) const;
    XiExpr operator&&(const XiExpr& right) const;
    XiExpr operator||(const XiExpr& right) const;
    XiExpr operator<<(const XiExpr& right) const;
    XiExpr operator>>(const XiExpr& right) const;
    XiExpr operator&(const XiExpr& right) const;
    XiExpr operator^(const XiExpr& right) const;
    XiExpr operator|(const XiExpr& right) const;
};

// Abstract node of an expression tree. A node is its virtual table and the
// reference count; concrete classes add their members. Trees are used in a
// fixed order: Simplify (a private copy), Bind (names resolved), Prepare,
// TypeCheck, then Evaluate as often as needed. Nodes change only in Bind,
// SetChild, TypeCheck and Recheck (the stored type) and Rename. Results that
// are handles or texts go into an out argument passed first. GUI thread only.
class XiExprImp : public XiImp {
    XI_TYPE_OWN(XiExprImp)

public:
    ~XiExprImp() override = default;

    XiExprImp& operator=(const XiExprImp&) = delete;

    // Result type code (XiValueTypeCode or kXiExprTypeRunTime).
    virtual int32_t GetTypeCode() const = 0;
    // The result's value type; empty here.
    virtual void GetType(XiValueType& out) const;
    // The class definition that the result type records; empty when none.
    virtual void GetClassDef(XiHandle<XiValueObjectDefImp>& out) const;
    // Operand i; empty for an index the node does not have.
    virtual void GetChild(XiExpr& out, int32_t index) const;
    // The operator code; 0 for a leaf.
    virtual int32_t GetOperatorCode() const;
    // The text under the text info (which calls back RenderText).
    virtual void ToText(XiString& out, const XiExprTextInfo& info);
    // The text in a form, with qualified names.
    virtual void ToTextAs(XiString& out, int32_t form);
    // The node's own text; operands give theirs through ToText.
    virtual void RenderText(XiString& out, const XiExprTextInfo& info) = 0;
    // The variable that the node designates; empty here.
    virtual void GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context);
    // True when the node designates a place that can be assigned.
    virtual bool IsAccessor() const;
    // True only for literals.
    virtual bool IsConstant() const;
    virtual bool IsDefinedIn(const XiExprContext& context);
    // True when the node names something of the context.
    virtual bool RefersTo(const XiExprContext& context);
    // 0 when no variable below is in the list, else 1 or 2 (1: the name
    // resolves in the lookup context to that same variable).
    virtual int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                              const XiExprContext& lookup);
    // Same kind of node and equal content.
    virtual bool Equals(const XiExpr& other) const = 0;
    virtual bool ContainsConvertToVariable() const;
    // Replaces operand i; false for an empty handle or a bad index.
    virtual bool SetChild(int32_t index, const XiExpr& node);
    // Second binding pass; errors go to the context's error collection.
    virtual void Prepare(const XiExprContext& context);
    // Computes and stores the result type; reports code 1 into the errors
    // when they are given. False when the node cannot be used.
    virtual bool TypeCheck(const XiError& errors) = 0;
    // What TypeCheck without reports would answer now. Operator nodes check
    // themselves when made and keep the answer, so that a node made over
    // operands never checks them again (deep trees would make that
    // quadratic and recursive); other nodes check now.
    virtual bool LastTypeCheck() { return TypeCheck(XiError()); }
    // The node that replaces this one once names are resolved; here itself.
    virtual void Bind(XiExpr& out, const XiExprParser& parser);
    // A simplified copy; here a clone.
    virtual void Simplify(XiExpr& out);
    // The value in the context; empty when the node cannot be evaluated.
    virtual void Evaluate(XiValue& out, const XiExprContext& context) = 0;
    // Writes the node's record; false as soon as a write fails.
    [[nodiscard]] virtual bool WriteBinary(const XiHandle<XiResOutputImp>& output) = 0;
    // Writes the node's own part of its record and answers how many
    // operands (GetChild 0, 1, ...) follow it in prefix order, or -1 when a
    // write fails. Here the whole record through WriteBinary, no operand.
    // Operator nodes write their operands through WriteTree, so that an
    // expression of any depth is written without recursion.
    virtual int32_t WriteOwnRecord(const XiHandle<XiResOutputImp>& output);
    // Nothing of the node or its operands has a record form that would read
    // back as something else; otherwise false with the reason. Here true.
    virtual bool CanWriteBinary(XiString& why) const;
    // Drops the object references that variable nodes below hold.
    virtual void Release();
    // A deep copy.
    virtual void Clone(XiExpr& out) const = 0;
    // Variable nodes re-resolve their names in the context; here the walk
    // over operands 0, 1, 2 up to the first empty one.
    virtual void Rebind(const XiExprContext& context);
    // Identifiers rename dotted name parts; here the same walk.
    virtual void Rename(const XiStringArray& from, const XiStringArray& to);
    // Derives the type again at run time; true here.
    virtual bool Recheck(const XiExprContext& context);
    // A copy in which what does not refer to the keep context is replaced by
    // literals of its values in the evaluation context; here a clone.
    virtual void PartialEvaluate(XiExpr& out, const XiExprContext& keep, const XiExprContext& evaluation);
    // As GetVariable; a member access may make an unknown member.
    virtual void GetOrCreateVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context);

    // The names by which the definition layer calls three of the slots.
    void TextInForm(XiString& out, int32_t form) { ToTextAs(out, form); }
    bool IsEqual(const XiExpr& other) const { return Equals(other); }
    void CopyHandle(XiExpr& out) { Simplify(out); }

    // The records of the tree under the node, operands after their node,
    // with an explicit stack instead of recursion.
    static bool WriteTree(const XiHandle<XiResOutputImp>& output, const XiExpr& root);
    // The first node of the tree (walked without recursion) that cannot be
    // written; true when there is none.
    static bool CanWriteTree(const XiExpr& root, XiString& why);

protected:
    XiExprImp() = default;
    XiExprImp(const XiExprImp& other) noexcept : XiImp(other) {}
    // Drops an operand the way destructors of operator nodes do: a node
    // whose last reference goes is destroyed by the outermost such release,
    // one after the other, so that a deep tree is destroyed without one
    // nested destructor call per level.
    static void ReleaseOperand(XiExpr& operand) noexcept;
    // ReleaseOperand of the first operand, then of the second.
    static void ReleaseOperands(XiExpr& first, XiExpr& second) noexcept;
    // A handle to this node (one more reference).
    XiExpr Self() { return XiExpr(this); }
};

// The generation of operator trees' shapes: every replacement of an
// operand of an operator node (binding, SetChild) moves it on, so that what
// a node keeps about the tree below it holds while the generation stays.
struct XiExprShape {
    static inline uint32_t generation = 1;
    static void Changed() noexcept { ++generation; }
};

// NumericPromote: ShortInt, LongInt and Boolean give LongInt; Float, Double
// and Numeric give Double; every other code gives Unknown.
int32_t NumericPromote(int32_t typeCode) noexcept;

// A fresh value of a new value type of the code, with the type's default
// content (null, as new types start initially null).
XiValue XiNewValueOfCode(int32_t typeCode);
// The operand's value in the context; an operand that yields no value counts
// as a null value of its own scalar type code (else VarString).
XiValue XiEvaluateOperand(const XiExpr& operand, const XiExprContext& context);

// The variables that an action changed, against which views, windows and
// lists test whether their expressions depend on one of them.
class XiChangedVariableList {
public:
    XiChangedVariableList() noexcept : variables_(10) {}
    // Appends every element of the other list.
    XiChangedVariableList(const XiChangedVariableList& other);
    XiChangedVariableList& operator=(const XiChangedVariableList&) = delete;

    // True when an element holds the same variable object.
    bool Contains(const XiHandle<XiVariableImp>& variable) const noexcept;
    // True when an element keeps its value in the same value object as the
    // given variable does.
    bool ContainsValueOf(const XiHandle<XiVariableImp>& variable) const noexcept;
    // False for an empty expression; else whether it depends on the list.
    bool IsUsedBy(const XiExpr& expr, const XiExprContext& context) const;
    // 0 for an empty expression; else the expression's DependsOn.
    int32_t DependencyOf(const XiExpr& expr, const XiExprContext& context, const XiExprContext& lookup) const;
    void Append(const XiHandle<XiVariableImp>& variable) { variables_.Append(variable); }

    int32_t GetCount() const noexcept { return variables_.GetCount(); }
    // The element at the index (0 <= index < GetCount()).
    XiVariableImp* At(int32_t index) const noexcept;

private:
    XiHandleArray variables_; // XiVariableImp handles, growth step 10
};
