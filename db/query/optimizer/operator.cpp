/*
 * Supplies the base behaviour of optimizer operators and the predicate items built on it:
 * attributes, constants, and comparisons with AND, OR and NOT. The base answers most operations
 * with an empty handle and bridges two pairs of calls, so an operator may supply either the handle
 * form or the plain form of its cost and input requirement. Items derive a selectivity from their
 * inputs, can move bounds into an index plan, and turn themselves into script expressions. The
 * last two start at a comparison and reach its operands through the first logical multi-expression
 * of each input group. Requirements handed out as raw pointers stay alive in one shared list until
 * it is cleared.
 */
#include "db/query/optimizer/operator.h"

#include <vector>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_conditional.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"
#include "core/values/value.h"
#include "core/xin_services.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/query/optimizer/memo.h"
#include "db/query/pipe.h"

XiString IndentText(int32_t depth) {
    XiString text("");
    for (int32_t i = 0; i < depth; ++i)
        text += XiString("  ");
    return text;
}

// The two lists must be different objects: the count is read again on each pass, so appending a
// list to itself would keep moving the end.
void XiDbOptAppendAll(const XiHandleArray& from, XiHandleArray& to) {
    for (int32_t i = 0; i < from.GetCount(); ++i)
        to.Append(from.At(i));
}

XiString XiDbOptAttributesText(const XiHandleArray& attributes) {
    XiString text("");
    for (int32_t i = 0; i < attributes.GetCount(); ++i) {
        const XiDbArrayPositionImp* a = attributes.AtAs<XiDbArrayPositionImp>(i);
        XiString part;
        part.Format("(%d,%d)", a->GetRowIndex(), a->GetColumnIndex());
        text += part;
    }
    return text;
}

XiString XiDbOptPairsText(const XiHandleArray& left, const XiHandleArray& right) {
    XiString text("");
    const int32_t n = left.GetCount() < right.GetCount() ? left.GetCount() : right.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const XiDbArrayPositionImp* a = left.AtAs<XiDbArrayPositionImp>(i);
        const XiDbArrayPositionImp* b = right.AtAs<XiDbArrayPositionImp>(i);
        XiString part;
        part.Format("(%d,%d)=(%d,%d) ", a->GetRowIndex(), a->GetColumnIndex(), b->GetRowIndex(),
                    b->GetColumnIndex());
        text += part;
    }
    return text;
}

// ---- join pairs ----

XiDbOptJoinPairsImp::XiDbOptJoinPairsImp(const XiHandleArray& left, const XiHandleArray& right) {
    // The parameters hide the members of the same name, hence this->.
    XiDbOptAppendAll(left, this->left);
    XiDbOptAppendAll(right, this->right);
}

const XiHandle<XiDbOptJoinPairsImp>& XiDbOptJoinPairsImp::Swapped() const {
    // A const call may fill the mutable cache. The swapped object starts with an empty cache of
    // its own, so asking it for Swapped() builds a third object and does not return this one; a
    // link back would form a cycle of handles. The returned reference lives in this object.
    if (swapped_.IsNull())
        swapped_ = XiMake<XiDbOptJoinPairsImp>(right, left);
    return swapped_;
}

// ---- base ----

const XiHandleBase& XiDbOptOpImp::LeafGroup() const {
    // One empty handle serves all operators without a group. It is allocated and not deleted, so
    // references to it stay valid even during static destruction.
    static const XiHandleBase* const empty = new XiHandleBase();
    return *empty;
}

XiHandle<XiDbOptLogicalPropImp> XiDbOptOpImp::DeriveLogicalProp(const XiHandleArray&) const {
    return {};
}

XiHandle<XiDbOptCostImp> XiDbOptOpImp::LocalCost(const XiDbOptLogicalPropImp&, const XiHandleArray&) const {
    return {};
}

// Bridge for operators that supply only LocalCost: wraps the raw pointers in a handle list, asks
// LocalCost and unpacks the answer. When it answers false, out is left untouched.
bool XiDbOptOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                  const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                  XiDbOptLocalCost& out) const {
    XiHandleArray list(10);
    // The const is cast away because the handle type takes a non-const object; LocalCost receives
    // the list as const.
    for (int32_t i = 0; i < count; ++i)
        list.Append(XiHandle<XiDbOptLogicalPropImp>(const_cast<XiDbOptLogicalPropImp*>(inputs[i])));
    XiHandle<XiDbOptCostImp> cost = LocalCost(own, list);
    if (cost.IsNull())
        return false;
    out = XiDbOptLocalCost{cost->value, cost->multiplyInputs != 0};
    return true;
}

// The bridge in the other direction. A class may route LocalCost here only if it overrides
// LocalCostValue: the base version calls LocalCost, and the two would then call each other without
// end.
XiHandle<XiDbOptCostImp> XiDbOptOpImp::LocalCostOfValue(const XiDbOptLogicalPropImp& own,
                                                        const XiHandleArray& inputs) const {
    const int32_t count = inputs.GetCount();
    XiDbOptInputProps props(count);
    for (int32_t i = 0; i < count; ++i)
        props[i] = inputs.AtAs<XiDbOptLogicalPropImp>(i);
    XiDbOptLocalCost local;
    if (!LocalCostValue(own, props.Data(), count, local))
        return {};
    return XiMake<XiDbOptCostImp>(local.value, local.multiplyInputs);
}

XiHandle<XiDbOptPhysicalPropImp> XiDbOptOpImp::DeliveredPhysProp(const XiHandleArray&) const {
    return {};
}

// The default leaves possible as the caller set it, so the empty answer alone does not say that
// the requirement cannot be met.
XiHandle<XiDbOptPhysicalPropImp> XiDbOptOpImp::InputRequirement(const XiDbOptPhysicalPropImp&,
                                                                const XiDbOptLogicalPropImp&, int32_t,
                                                                bool&) const {
    return {};
}

namespace {

// What RequiredOf answered for operators that answer only InputRequirement.
std::vector<XiHandle<XiDbOptPhysicalPropImp>>& KeptRequirements() {
    // Shared by all operators, and not destroyed at exit. Entries are not checked for duplicates,
    // so the list grows with each non-empty answer until it is cleared.
    static auto* const kept = new std::vector<XiHandle<XiDbOptPhysicalPropImp>>();
    return *kept;
}

} // namespace

const XiDbOptPhysicalPropImp* XiDbOptOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                       const XiDbOptLogicalPropImp& inputProp, int32_t input,
                                                       bool& possible) const {
    XiHandle<XiDbOptPhysicalPropImp> answer = InputRequirement(required, inputProp, input, possible);
    if (answer.IsNull())
        return nullptr;
    // The local handle ends with this call; the kept copy is what lets the raw pointer outlive it.
    KeptRequirements().push_back(answer);
    return answer.Get();
}

void XiDbOptForgetKeptRequirements() {
    // Pointers obtained from the base RequiredOf may dangle after this, so call it once nothing
    // uses them any more.
    KeptRequirements().clear();
}

XiHandle<XiDbPipeImp> XiDbOptOpImp::MakePipe(const XiHandle<XiDbRowGroupImp>&, const XiDbOptPhysicalPropImp&,
                                             const XiPtrArray&) const {
    return {};
}

XiHandle<XiExprImp> XiDbOptOpImp::MakeExpression(const XiDbRowGroupImp&, const XiPtrArray&) const {
    return {};
}

// ---- leaf ----

XiDbOptOp XiDbOptLeafOpImp::Copy() const {
    return XiMake<XiDbOptLeafOpImp>(leafIndex_, group_);
}

bool XiDbOptLeafOpImp::Equals(const XiDbOptOpImp& other) const {
    if (!XiDbOptOpImp::Equals(other))
        return false;
    const auto& leaf = static_cast<const XiDbOptLeafOpImp&>(other);
    // Groups are compared by identity, not by content: two leaves match only if they stand for the
    // very same group object.
    return group_.SameObject(leaf.group_) && leafIndex_ == leaf.leafIndex_;
}

void XiDbOptLeafOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sLeaf[%d]", IndentText(depth).c_str(), leafIndex_);
}

// ---- attribute ----

uint32_t XiDbOptAttributeOpImp::Hash() const {
    // The row's hash seeds the column's, so position matters: (1,2) and (2,1) go through different
    // mixes.
    const uint32_t row = OptimizerHash(static_cast<uint32_t>(attribute_->GetRowIndex()), 257);
    return OptimizerHash(static_cast<uint32_t>(attribute_->GetColumnIndex()), row);
}

bool XiDbOptAttributeOpImp::Equals(const XiDbOptOpImp& other) const {
    return XiDbOptOpImp::Equals(other) &&
           attribute_->SamePlace(*static_cast<const XiDbOptAttributeOpImp&>(other).attribute_);
}

XiHandle<XiDbOptLogicalPropImp> XiDbOptAttributeOpImp::DeriveLogicalProp(const XiHandleArray&) const {
    // As an operand of AND or OR, a bare attribute counts as true for half the rows. The -1 marks
    // item properties, which have no cardinality.
    return XiMake<XiDbOptLogicalPropImp>(-1.0, 0.5);
}

XiHandle<XiExprImp> XiDbOptAttributeOpImp::MakeExpression(const XiDbRowGroupImp& group,
                                                          const XiPtrArray&) const {
    // An empty column makes the answer empty, and a comparison above this item then gives up its
    // whole expression too.
    XiDbColumn column = group.GetColumn(*attribute_);
    if (column.IsNull())
        return {};
    return XiMake<XiExprVariableImp>(column->GetVariable(), 0);
}

void XiDbOptAttributeOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sAttribute[%d,%d]", IndentText(depth).c_str(), attribute_->GetRowIndex(),
                attribute_->GetColumnIndex());
}

// ---- value ----

XiDbOptValueOpImp::XiDbOptValueOpImp(const XiHandle<XiValueImp>& value) : XiDbOptItemOpImp(0), value_(value) {
    // Hash, Equals and DumpLine dereference the value without testing it.
    assert(value.IsSet());
}

// Defaulted here, where core/values/value.h is included; the header only forward-declares
// XiValueImp.
XiDbOptValueOpImp::~XiDbOptValueOpImp() = default;

uint32_t XiDbOptValueOpImp::Hash() const {
    XiString text;
    value_->ToString(text);
    uint32_t h = 269;
    // Going through signed char fixes the sign extension whatever the platform's plain char is:
    // byte 0xE9 enters the mix as 0xFFFFFFE9 everywhere. Empty text leaves the hash at 269.
    for (const char* p = text.c_str(); *p; ++p)
        h = OptimizerHash(static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p))), h);
    return h;
}

bool XiDbOptValueOpImp::Equals(const XiDbOptOpImp& other) const {
    if (!XiDbOptOpImp::Equals(other))
        return false;
    const XiHandle<XiValueImp>& theirs = static_cast<const XiDbOptValueOpImp&>(other).value_;
    // Type codes are compared first, so constants of different types stay distinct operators even
    // if their values would compare equal.
    return value_->GetTypeCode() == theirs->GetTypeCode() && value_->Compare(theirs, 1) == 0;
}

XiHandle<XiDbOptLogicalPropImp> XiDbOptValueOpImp::DeriveLogicalProp(const XiHandleArray&) const {
    return XiMake<XiDbOptLogicalPropImp>(-1.0, 0.5);
}

XiHandle<XiExprImp> XiDbOptValueOpImp::MakeExpression(const XiDbRowGroupImp&, const XiPtrArray&) const {
    return XiMake<XiExprValueImp>(value_);
}

void XiDbOptValueOpImp::DumpLine(int32_t depth) const {
    XiString text;
    value_->ToString(text);
    XinDebugLog("%sValue[%s]", IndentText(depth).c_str(), text.c_str());
}

// ---- comparison ----

namespace {

// Codes not listed count as binary. The result also decides how many input groups MakeExpression
// needs and which expression class it builds, so a new unary code must be added here.
int32_t ArityOfCode(int32_t code) {
    if (code == 8 || code == kXiOptCodeNot || code == 10)
        return 1;
    return code == kXiOptCodeConditional ? 3 : 2;
}

// The fallback of 0.5 lets callers ask for inputs that do not exist, as DeriveLogicalProp does for
// the second input of NOT.
double SelectivityAt(const XiHandleArray& inputs, int32_t i) {
    if (i >= inputs.GetCount() || inputs.At(i).IsNull())
        return 0.5;
    return inputs.AtAs<XiDbOptLogicalPropImp>(i)->Selectivity();
}

// Used for the dump alone; a code without an entry, such as the conditional, prints as
// Comparison[].
const char* CodeText(int32_t code) {
    switch (code) {
    case kXiOptCodeNot:
        return "NOT";
    case kXiOptCodeLessEqual:
        return "<=";
    case kXiOptCodeGreaterEqual:
        return ">=";
    case kXiOptCodeLess:
        return "<";
    case kXiOptCodeGreater:
        return ">";
    case kXiOptCodeEqual:
        return "==";
    case kXiOptCodeNotEqual:
        return "!=";
    case kXiOptCodeLike:
        return "LIKE";
    case kXiOptCodeExactly:
        return "EXACTLY";
    case kXiOptCodeAnd:
        return "AND";
    case kXiOptCodeOr:
        return "OR";
    default:
        return "";
    }
}

// Swaps the sides of a comparison; it does not negate it. 5 < a becomes a > 5, not a >= 5.
// Equality and the remaining codes read the same from both sides or are passed through.
int32_t MirroredCode(int32_t code) {
    switch (code) {
    case kXiOptCodeLessEqual:
        return kXiOptCodeGreaterEqual;
    case kXiOptCodeGreaterEqual:
        return kXiOptCodeLessEqual;
    case kXiOptCodeLess:
        return kXiOptCodeGreater;
    case kXiOptCodeGreater:
        return kXiOptCodeLess;
    default:
        return code;
    }
}

} // namespace

XiDbOptComparisonOpImp::XiDbOptComparisonOpImp(int32_t code)
    : XiDbOptItemOpImp(ArityOfCode(code)), code_(code) {}

bool XiDbOptComparisonOpImp::Equals(const XiDbOptOpImp& other) const {
    return XiDbOptOpImp::Equals(other) && code_ == static_cast<const XiDbOptComparisonOpImp&>(other).code_;
}

// Fixed guesses by code, with no look at the data. The order comparisons and the conditional keep
// the default 0.5. NOT over an equality gives 1.0 - 0.1 = 0.9, the same as the not-equal code.
XiHandle<XiDbOptLogicalPropImp> XiDbOptComparisonOpImp::DeriveLogicalProp(const XiHandleArray& inputs) const {
    const double s0 = SelectivityAt(inputs, 0);
    const double s1 = SelectivityAt(inputs, 1);
    double s = 0.5;
    switch (code_) {
    case kXiOptCodeNot:
        s = 1.0 - s0;
        break;
    case kXiOptCodeEqual:
        s = 0.1;
        break;
    case kXiOptCodeNotEqual:
        s = 0.9;
        break;
    case kXiOptCodeLike:
    case kXiOptCodeExactly:
        s = 0.05;
        break;
    case kXiOptCodeAnd:
        // Treats the operands as independent: two equalities give 0.1 * 0.1 = 0.01.
        s = s0 * s1;
        break;
    case kXiOptCodeOr:
        // Subtracts the overlap counted twice, which also keeps the result within 0 and 1: two
        // equalities give 0.1 + 0.1 - 0.01 = 0.19.
        s = s0 + s1 - s0 * s1;
        break;
    default:
        break;
    }
    return XiMake<XiDbOptLogicalPropImp>(-1.0, s);
}

bool XiDbOptComparisonOpImp::NarrowOperands(XiDbOptPlanIndexImp& plan, int32_t code, const XiDbOptOpImp& left,
                                            const XiDbOptOpImp& right) {
    // Relies on the numbering of the codes: whatever lies between these two is taken as a bound,
    // so a code added inside the range would be let through.
    if (code < kXiOptCodeLessEqual || code > kXiOptCodeEqual)
        return false;
    const XiTypeId attributeId = XiDbOptAttributeOpImp::StaticTypeId();
    const XiTypeId valueId = XiDbOptValueOpImp::StaticTypeId();
    // A matching shape is not enough: AddBound has the last word and may still refuse.
    if (left.IsKindOf(attributeId) && right.IsKindOf(valueId)) {
        return plan.AddBound(code, *static_cast<const XiDbOptAttributeOpImp&>(left).Attribute(),
                             static_cast<const XiDbOptValueOpImp&>(right).Value());
    }
    if (left.IsKindOf(valueId) && right.IsKindOf(attributeId)) {
        // The plan index takes bounds with the attribute on the left, so 5 < (0,2) is added as
        // (0,2) > 5.
        return plan.AddBound(MirroredCode(code),
                             *static_cast<const XiDbOptAttributeOpImp&>(right).Attribute(),
                             static_cast<const XiDbOptValueOpImp&>(left).Value());
    }
    return false;
}

bool XiDbOptComparisonOpImp::NarrowIndex(XiDbOptPlanIndexImp& plan, const XiPtrArray& inputGroups) const {
    // Turns away unary codes such as NOT, which have no second group to read. Beyond this, each
    // group must hold a logical multi-expression, since the results are used unchecked.
    if (inputGroups.GetCount() < 2)
        return false;
    XiDbOptMultiExpr left = static_cast<XiDbOptGroupImp*>(inputGroups.At(0))->FirstLogicalMultiExpr();
    XiDbOptMultiExpr right = static_cast<XiDbOptGroupImp*>(inputGroups.At(1))->FirstLogicalMultiExpr();
    // The left operand goes first, and if it is refused the right one is not tried. A false answer
    // therefore does not mean that the plan is unchanged.
    if (code_ == kXiOptCodeAnd)
        return left->NarrowIndex(plan) && right->NarrowIndex(plan);
    return NarrowOperands(plan, code_, *left->Operator(), *right->Operator());
}

XiHandle<XiExprImp> XiDbOptComparisonOpImp::MakeExpression(const XiDbRowGroupImp& group,
                                                           const XiPtrArray& inputGroups) const {
    XiExpr e[3];
    const int32_t n = Arity();
    // Keeps n within the fixed array e and within the groups supplied.
    if (n < 1 || n > 3 || inputGroups.GetCount() < n)
        return {};
    for (int32_t i = 0; i < n; ++i) {
        e[i] =
            static_cast<XiDbOptGroupImp*>(inputGroups.At(i))->FirstLogicalMultiExpr()->MakeExpression(group);
        // One operand without an expression voids the whole: a partial predicate would select
        // different rows.
        if (e[i].IsNull())
            return {};
    }
    if (n == 1)
        return XiMake<XiExprUnaryImp>(code_, e[0]);
    if (n == 2)
        return XiMake<XiExprBinaryImp>(code_, e[0], e[1]);
    return XiMake<XiExprTernaryImp>(code_, e[0], e[1], e[2]);
}

void XiDbOptComparisonOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sComparison[%s]", IndentText(depth).c_str(), CodeText(code_));
}
