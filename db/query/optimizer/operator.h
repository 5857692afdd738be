#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "core/string.h"
#include "db/query/optimizer/properties.h"
#include "db/query/optimizer/task_blocks.h"

class XiDbOptGroupImp;
class XiDbPipeImp;
class XiDbRowGroupImp;
class XiExprImp;
class XiValueImp;

// The hash that every operator and the memo share: lookup2's mix of
// (golden ratio + (key << 8), golden ratio + (key << 16), init + (key << 24)),
// answering the third word. Inline: the memo mixes every input group of
// every expression it is given into its hash.
inline uint32_t OptimizerHash(uint32_t key, uint32_t init) noexcept {
    constexpr uint32_t kGolden = 0x9E3779B9u;
    uint32_t a = kGolden + (key << 8);
    uint32_t b = kGolden + (key << 16);
    uint32_t c = init + (key << 24);
    // lookup2's mix: nine subtract-and-xor rounds.
    a -= b;
    a -= c;
    a ^= (c >> 13);
    b -= c;
    b -= a;
    b ^= (a << 8);
    c -= a;
    c -= b;
    c ^= (b >> 13);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 16);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 3);
    b -= c;
    b -= a;
    b ^= (a << 10);
    c -= a;
    c -= b;
    c ^= (b >> 15);
    return c;
}
// Two spaces per depth; nothing for depth 0 or less.
XiString IndentText(int32_t depth);
// Appends every handle of from to to, in order; the objects are shared.
void XiDbOptAppendAll(const XiHandleArray& from, XiHandleArray& to);
// The debug text of attributes (XiDbArrayPositionImp): "(row,column)" each.
XiString XiDbOptAttributesText(const XiHandleArray& attributes);
// The debug text of join pairs: "(row,column)=(row,column) " per pair, up to
// the end of the shorter list.
XiString XiDbOptPairsText(const XiHandleArray& left, const XiHandleArray& right);

// Base of every operator of an optimizer expression: logical, physical, item
// or leaf. Operators are never changed after construction and are shared
// through handles. Operations that a kind does not supply answer an empty
// handle; Equals of the base compares only the classes.
class XiDbOptOpImp : public XiImp {
    XI_TYPE_OWN(XiDbOptOpImp)

public:
    int32_t Arity() const noexcept { return arity_; }
    // The kind, the same answer as IsKindOf of the kind's base class: the
    // search asks it of nearly every operator it touches.
    bool IsLogical() const noexcept { return kind_ == Kind::kLogical; }
    bool IsPhysical() const noexcept { return kind_ == Kind::kPhysical; }
    bool IsItem() const noexcept { return kind_ == Kind::kItem; }
    bool IsLeaf() const noexcept { return kind_ == Kind::kLeaf; }

    virtual uint32_t Hash() const = 0;
    // The group a leaf stands for; empty for every other operator.
    // (An untyped handle: the memo's group class stands above the operators.)
    virtual const XiHandleBase& LeafGroup() const;
    virtual XiHandle<XiDbOptOpImp> Copy() const = 0;
    virtual bool Equals(const XiDbOptOpImp& other) const { return ClassId() == other.ClassId(); }
    // inputs: XiDbOptLogicalPropImp of the inputs, input 0 first.
    virtual XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const;
    virtual XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp& own,
                                               const XiHandleArray& inputs) const;
    // LocalCost's answer as plain numbers, over the inputs' properties
    // inputs[0, count); false when LocalCost answers none. The search asks
    // it of every plan it costs: the system's operators answer it without a
    // list or a cost object (and their LocalCost through it), any other
    // through its LocalCost.
    virtual bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                                int32_t count, XiDbOptLocalCost& out) const;
    // inputs: XiDbOptPhysicalPropImp delivered by the inputs.
    virtual XiHandle<XiDbOptPhysicalPropImp> DeliveredPhysProp(const XiHandleArray& inputs) const;
    // What input number `input` must deliver so that this operator meets the
    // requirement; possible is cleared when it cannot be met at all.
    virtual XiHandle<XiDbOptPhysicalPropImp> InputRequirement(const XiDbOptPhysicalPropImp& required,
                                                              const XiDbOptLogicalPropImp& inputProp,
                                                              int32_t input, bool& possible) const;
    // InputRequirement's answer without a handle, for the search, which
    // asks it for every input of every plan it costs: the required property
    // itself, no order, one the operator keeps, or null (as InputRequirement
    // answers an empty handle). The object lives as long as the operator and
    // the required property do. The system's operators answer it directly
    // (and InputRequirement through it); any other is asked through its
    // InputRequirement, whose answer is then kept until the search ends
    // (XiDbOptForgetKeptRequirements).
    virtual const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                     const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                                     bool& possible) const;
    // The script expression of an item tree, evaluated by a filter against
    // the query's row group; inputGroups are the XiDbOptGroupImp of the
    // multi-expression. Empty for every operator but the items.
    virtual XiHandle<XiExprImp> MakeExpression(const XiDbRowGroupImp& group,
                                               const XiPtrArray& inputGroups) const;
    // The pipe of a plan node over the query's row group: physical operators
    // build their own and ask the winners of their input groups (the
    // XiDbOptGroupImp of the multi-expression) for the inputs' pipes, for the
    // order they require of each. Empty for every other operator, and when an
    // input has no plan.
    virtual XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                           const XiDbOptPhysicalPropImp& required,
                                           const XiPtrArray& inputGroups) const;
    // One line of the expression dump through XinDebugLog.
    virtual void DumpLine(int32_t depth) const = 0;

protected:
    // InputRequirement of an operator that answers RequiredOf itself.
    static XiHandle<XiDbOptPhysicalPropImp> RequirementHandle(const XiDbOptPhysicalPropImp* p) noexcept {
        return XiHandle<XiDbOptPhysicalPropImp>(const_cast<XiDbOptPhysicalPropImp*>(p));
    }
    // LocalCost of an operator that answers LocalCostValue itself.
    XiHandle<XiDbOptCostImp> LocalCostOfValue(const XiDbOptLogicalPropImp& own,
                                              const XiHandleArray& inputs) const;

    // Set by the constructor of each kind's base class.
    enum class Kind : uint8_t { kLogical, kPhysical, kItem, kLeaf };
    XiDbOptOpImp(int32_t arity, Kind kind) noexcept : arity_(arity), kind_(kind) {}

private:
    int32_t arity_; // number of inputs of an expression with this operator
    Kind kind_;
};

using XiDbOptOp = XiHandle<XiDbOptOpImp>;

// The logical properties of an operator's inputs, as LocalCostValue takes
// them: the first few in place, more from the heap.
class XiDbOptInputProps {
public:
    explicit XiDbOptInputProps(int32_t count)
        : data_(count > kInPlace ? (many_.resize(static_cast<size_t>(count)), many_.data()) : few_) {}
    XiDbOptInputProps(const XiDbOptInputProps&) = delete;
    XiDbOptInputProps& operator=(const XiDbOptInputProps&) = delete;

    // REQUIRES: 0 <= i < the count made with.
    const XiDbOptLogicalPropImp*& operator[](int32_t i) noexcept { return data_[i]; }
    const XiDbOptLogicalPropImp* const* Data() const noexcept { return data_; }

private:
    static constexpr int32_t kInPlace = 4;
    const XiDbOptLogicalPropImp* few_[kInPlace];
    std::vector<const XiDbOptLogicalPropImp*> many_;
    const XiDbOptLogicalPropImp** data_; // few_ or many_'s
};

// Lets go of the requirements that RequiredOf kept for operators answering
// only InputRequirement; the end of a search calls it.
void XiDbOptForgetKeptRequirements();

class XiDbOptLogicalOpImp : public XiDbOptOpImp {
    XI_TYPE_KIND(XiDbOptLogicalOpImp, XiDbOptOpImp)

protected:
    explicit XiDbOptLogicalOpImp(int32_t arity) noexcept : XiDbOptOpImp(arity, Kind::kLogical) {}
};

class XiDbOptPhysicalOpImp : public XiDbOptOpImp {
    XI_TYPE_KIND(XiDbOptPhysicalOpImp, XiDbOptOpImp)

protected:
    explicit XiDbOptPhysicalOpImp(int32_t arity) noexcept : XiDbOptOpImp(arity, Kind::kPhysical) {}
};

// The system's operators of a kind (XiDbOptLogicalOpImp or
// XiDbOptPhysicalOpImp, whose constructor it takes over): each answers
// LocalCostValue itself, and LocalCost through it, the other way round from
// the base, which serves operators that answer only LocalCost.
template <class OpKind> class XiDbOptValueCostOp : public OpKind {
public:
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp& own,
                                       const XiHandleArray& inputs) const final {
        return this->LocalCostOfValue(own, inputs);
    }
    bool LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const* inputs,
                        int32_t count, XiDbOptLocalCost& out) const override = 0;

protected:
    using OpKind::OpKind;
};

// The same for the system's operators with inputs to ask orders of: each
// also answers RequiredOf itself, and InputRequirement through it.
template <class OpKind> class XiDbOptValueRequirementOp : public XiDbOptValueCostOp<OpKind> {
public:
    XiHandle<XiDbOptPhysicalPropImp> InputRequirement(const XiDbOptPhysicalPropImp& required,
                                                      const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                                      bool& possible) const final {
        return XiDbOptOpImp::RequirementHandle(this->RequiredOf(required, inputProp, input, possible));
    }
    const XiDbOptPhysicalPropImp* RequiredOf(const XiDbOptPhysicalPropImp& required,
                                             const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                             bool& possible) const override = 0;

protected:
    using XiDbOptValueCostOp<OpKind>::XiDbOptValueCostOp;
};

// A piece of a predicate. Its expressions have item properties: cardinality
// -1 and a selectivity.
class XiDbOptItemOpImp : public XiDbOptOpImp {
    XI_TYPE_KIND(XiDbOptItemOpImp, XiDbOptOpImp)

public:
    // Whether the item can be evaluated over rows of the property.
    virtual bool IsBoundBy(const XiDbOptLogicalPropImp&) const { return true; }
    // Moves the item into the plan index's bounds; inputGroups are the
    // XiDbOptGroupImp of its multi-expression. False when not absorbed.
    virtual bool NarrowIndex(XiDbOptPlanIndexImp&, const XiPtrArray&) const { return false; }

protected:
    explicit XiDbOptItemOpImp(int32_t arity) noexcept : XiDbOptOpImp(arity, Kind::kItem) {}
};

// A placeholder of a rule pattern, or (with its group set) a whole group in
// a bound expression.
class XiDbOptLeafOpImp : public XiDbOptOpImp {
    XI_TYPE_KIND(XiDbOptLeafOpImp, XiDbOptOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptLeafOpImp)

public:
    explicit XiDbOptLeafOpImp(int32_t leafIndex) : XiDbOptOpImp(0, Kind::kLeaf), leafIndex_(leafIndex) {}
    XiDbOptLeafOpImp(int32_t leafIndex, const XiHandleBase& group)
        : XiDbOptOpImp(0, Kind::kLeaf), leafIndex_(leafIndex), group_(group) {}

    int32_t LeafIndex() const noexcept { return leafIndex_; }
    uint32_t Hash() const override { return 0; }
    const XiHandleBase& LeafGroup() const override { return group_; }
    XiDbOptOp Copy() const override;
    bool Equals(const XiDbOptOpImp& other) const override;
    void DumpLine(int32_t depth) const override;

private:
    int32_t leafIndex_;  // number within its pattern, from 0
    XiHandleBase group_; // XiDbOptGroupImp; empty in a pattern
};

class XiDbOptAttributeOpImp : public XiDbOptItemOpImp {
    XI_TYPE_KIND(XiDbOptAttributeOpImp, XiDbOptItemOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptAttributeOpImp)

public:
    explicit XiDbOptAttributeOpImp(const XiDbOptAttribute& attribute)
        : XiDbOptItemOpImp(0), attribute_(attribute) {}

    const XiDbOptAttribute& Attribute() const noexcept { return attribute_; }
    uint32_t Hash() const override;
    XiDbOptOp Copy() const override { return XiMake<XiDbOptAttributeOpImp>(attribute_); }
    bool Equals(const XiDbOptOpImp& other) const override;
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    bool IsBoundBy(const XiDbOptLogicalPropImp& prop) const override {
        return prop.ContainsAttribute(*attribute_);
    }
    // A variable expression over the row group's column; empty when the
    // position lies outside the group.
    XiHandle<XiExprImp> MakeExpression(const XiDbRowGroupImp& group,
                                       const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;

private:
    XiDbOptAttribute attribute_; // never empty
};

class XiDbOptValueOpImp : public XiDbOptItemOpImp {
    XI_TYPE_KIND(XiDbOptValueOpImp, XiDbOptItemOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptValueOpImp)

public:
    explicit XiDbOptValueOpImp(const XiHandle<XiValueImp>& value);
    ~XiDbOptValueOpImp() override;

    const XiHandle<XiValueImp>& Value() const noexcept { return value_; }
    // 269 mixed with every character of the value's text (signed bytes).
    uint32_t Hash() const override;
    XiDbOptOp Copy() const override { return XiMake<XiDbOptValueOpImp>(value_); }
    // The same value type code and equal in null mode 1.
    bool Equals(const XiDbOptOpImp& other) const override;
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    XiHandle<XiExprImp> MakeExpression(const XiDbRowGroupImp& group,
                                       const XiPtrArray& inputGroups) const override;
    void DumpLine(int32_t depth) const override;

private:
    XiHandle<XiValueImp> value_; // the constant; never empty
};

// Comparisons, LIKE, EXACTLY, AND, OR and NOT: one class, told apart by the
// operator code of the expression language.
class XiDbOptComparisonOpImp : public XiDbOptItemOpImp {
    XI_TYPE_KIND(XiDbOptComparisonOpImp, XiDbOptItemOpImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptComparisonOpImp)

public:
    // Arity 1 for codes 8, 9 and 10, 3 for 31, else 2.
    explicit XiDbOptComparisonOpImp(int32_t code);

    int32_t Code() const noexcept { return code_; }
    uint32_t Hash() const override { return OptimizerHash(static_cast<uint32_t>(code_), 277); }
    XiDbOptOp Copy() const override { return XiMake<XiDbOptComparisonOpImp>(code_); }
    bool Equals(const XiDbOptOpImp& other) const override;
    // Selectivity by code from the inputs' selectivities.
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray& inputs) const override;
    // Puts "left code right" into the plan index when one operand is an
    // attribute and the other a value (a value on the left mirrors the
    // code); false for every other shape or code.
    // Comparisons between an attribute and a value, and AND of two such
    // (the first operand's bounds stay when the second is refused).
    bool NarrowIndex(XiDbOptPlanIndexImp& plan, const XiPtrArray& inputGroups) const override;
    // Unary, binary or ternary over its inputs' expressions; empty when an
    // input has none.
    XiHandle<XiExprImp> MakeExpression(const XiDbRowGroupImp& group,
                                       const XiPtrArray& inputGroups) const override;
    static bool NarrowOperands(XiDbOptPlanIndexImp& plan, int32_t code, const XiDbOptOpImp& left,
                               const XiDbOptOpImp& right);
    void DumpLine(int32_t depth) const override;

private:
    int32_t code_; // XiOperatorCode
};

// The attribute pairs of an equality join (pair i: left i = right i). The
// logical join and the physical joins made of it share one: operators never
// change once made, so neither do the pairs they were given.
class XiDbOptJoinPairsImp : public XiImp {
    XI_TYPE_OWN(XiDbOptJoinPairsImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptJoinPairsImp)

public:
    XiDbOptJoinPairsImp() = default;
    // Copies the lists' elements (the attribute objects are shared).
    XiDbOptJoinPairsImp(const XiHandleArray& left, const XiHandleArray& right);

    // The same pairs with the sides exchanged, for the join with its inputs
    // exchanged. Made on first use and kept: every join over these pairs
    // asks for the same lists. REQUIRES: the lists are complete (nothing
    // appends to them any more).
    const XiHandle<XiDbOptJoinPairsImp>& Swapped() const;
    // Where the order ascending on one side's attributes (0 left, 1 right)
    // is kept once made: every merge join over these pairs asks for it each
    // time it is costed, and the lists never change once complete.
    XiHandle<XiDbOptPhysicalPropImp>& AscendingSlot(int32_t side) const {
        assert(side == 0 || side == 1);
        return ascending_[side];
    }

    XiHandleArray left{10};  // XiDbArrayPositionImp of the left input
    XiHandleArray right{10}; // XiDbArrayPositionImp of the right input

private:
    // Owned; it never points back here, so the two never hold each other.
    mutable XiHandle<XiDbOptJoinPairsImp> swapped_;         // empty until first asked
    mutable XiHandle<XiDbOptPhysicalPropImp> ascending_[2]; // AscendingSlot's; empty until first made
};

using XiDbOptJoinPairs = XiHandle<XiDbOptJoinPairsImp>;

// Item codes the optimizer treats specially.
enum : int32_t {
    kXiOptCodeNot = 9,
    kXiOptCodeNotEqual = 23,
    kXiOptCodeLike = 24,
    kXiOptCodeExactly = 25,
    kXiOptCodeAnd = 29,
    kXiOptCodeOr = 30,
    kXiOptCodeConditional = 31,
};
