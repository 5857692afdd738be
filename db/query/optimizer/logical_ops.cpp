/*
 * Works out, for each logical operator of a query, what its result looks like and what the
 * operator costs by itself. Properties flow from the tables upwards: Get takes its numbers from
 * the table, and the operators above it build theirs from the properties of their inputs. The
 * local costs are computed from those finished properties, so an operator's own property and its
 * inputs' ones must be derived before its cost is asked for. The equality tests let the memo
 * recognise an expression it already holds. None of these methods changes the operator, which is
 * why several expressions can share one.
 */
#include "db/query/optimizer/logical_ops.h"

#include <cmath>

#include "core/expr/expr_node.h"
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "db/core/table.h"
#include "db/views/aggregate.h"

// The order counts: the join pairs (a = x, b = y) and (b = y, a = x) compare as different although
// they state the same condition. Two empty lists are equal.
bool XiDbOptSameAttributes(const XiHandleArray& a, const XiHandleArray& b) {
    if (a.GetCount() != b.GetCount())
        return false;
    for (int32_t i = 0; i < a.GetCount(); ++i) {
        if (!a.AtAs<XiDbArrayPositionImp>(i)->SamePlace(*b.AtAs<XiDbArrayPositionImp>(i)))
            return false;
    }
    return true;
}

namespace {

// The reference is borrowed from the list. An input without a derived property is caught by the
// assertion alone, so callers must supply one for each input they ask for.
const XiDbOptLogicalPropImp& InputProp(const XiHandleArray& inputs, int32_t i) {
    assert(i < inputs.GetCount() && inputs.At(i).IsSet());
    return *inputs.AtAs<XiDbOptLogicalPropImp>(i);
}

// The same access for the cost methods, which get plain pointers instead of handles. The count
// serves the assertion alone; the cast to void keeps it used where assertions are compiled out.
const XiDbOptLogicalPropImp& InputProp(const XiDbOptLogicalPropImp* const* inputs, int32_t count, int32_t i) {
    assert(i < count && inputs[i]);
    (void)count;
    return *inputs[i];
}

// x to the power of n. Most joins are on one pair, and x to the power of
// one is x itself, which std::pow also answers, at the cost of a call.
double PowerOf(double x, int n) {
    return n == 1 ? x : std::pow(x, n);
}

void CopyForeignKeys(const XiDbOptLogicalPropImp& from, XiDbOptLogicalPropImp& to) {
    for (int32_t i = 0; i < from.ForeignKeys().GetCount(); ++i)
        to.AddForeignKey(from.GetForeignKey(i));
}

// An aggregate may have no bound expression, and its dump line must still print, so an unset one
// is skipped rather than dereferenced.
XiString ScriptText(const XiExpr& expression) {
    XiString text("");
    if (expression.IsSet())
        expression->ToTextAs(text, 0);
    return text;
}

} // namespace

// ---- Get ----

XiDbOptGetOpImp::XiDbOptGetOpImp() : XiDbOptValueCostOp(0) {}

XiDbOptGetOpImp::XiDbOptGetOpImp(const XiHandle<XiDbTableImp>& table, int32_t rowIndex,
                                 const XiHandle<XiDbRowGroupImp>& group)
    : XiDbOptValueCostOp(0), table_(table), rowIndex_(rowIndex), rowGroup_(group) {}

// Defaulted here because the header only forward-declares the types behind the handles, while
// their full definitions are included above.
XiDbOptGetOpImp::~XiDbOptGetOpImp() = default;

XiDbOptOp XiDbOptGetOpImp::Copy() const {
    return XiMake<XiDbOptGetOpImp>(table_, rowIndex_, rowGroup_);
}

// The row index stands for the table occurrence, so a table joined with itself, say at indexes 0
// and 1, gives two different operators. The base comparison comes first because the cast relies on
// both being the same kind of operator.
bool XiDbOptGetOpImp::Equals(const XiDbOptOpImp& other) const {
    return XiDbOptOpImp::Equals(other) && rowIndex_ == static_cast<const XiDbOptGetOpImp&>(other).rowIndex_;
}

XiHandle<XiDbOptLogicalPropImp> XiDbOptGetOpImp::DeriveLogicalProp(const XiHandleArray&) const {
    assert(table_.IsSet() && rowGroup_.IsSet());
    int32_t n = table_->GetRecordCount();
    // A cardinality of -1 would turn the costs built on it negative. It would also look like the
    // join's marker for an estimate not made yet.
    if (n == -1)
        n = 0;
    auto prop = XiMake<XiDbOptLogicalPropImp>(static_cast<double>(n), 0.0);
    const XiDbRow& buffer = rowGroup_->AccessRowAt(rowIndex_)->GetRow();
    // Without a row buffer the property lists no columns, but its cardinality, key and foreign
    // keys are still derived.
    if (buffer.IsSet())
        prop->AddTableRow(*buffer, rowIndex_);
    // Index 0 alone supplies the key; further indexes are not looked at. A table without an index
    // leaves the key unset, which the join checks for.
    if (table_->GetIndexCount() > 0) {
        XiDbIndex index;
        table_->GetIndex(index, 0);
        prop->SetKey(XiMake<XiDbOptKeyPropImp>(*index, rowIndex_));
    }
    for (XiHandleArrayConstIterator it = table_->GetForeignKeyIterator(); it.IsValid(); it.Next()) {
        const auto* foreignKey = static_cast<const XiDbForeignKeyImp*>(it.Current().Get());
        XiHandle<XiDbTableImp> referenced = foreignKey->GetReferencedTable();
        // One property per occurrence, so that a join can match whichever one it reads. If this
        // table is at index 0 and the referenced one is read at 1 and 3, the key is added twice,
        // as 0 to 1 and as 0 to 3.
        for (int32_t i = 0; i < rowGroup_->GetAccessRowCount(); ++i) {
            // Tables are compared as objects, not by name. A foreign key whose table the row group
            // does not read adds nothing.
            if (referenced.IsSet() && rowGroup_->AccessRowAt(i)->GetTable() == referenced.Get())
                prop->AddForeignKey(XiMake<XiDbOptForeignKeyPropImp>(*foreignKey, rowIndex_, i));
        }
    }
    return prop;
}

bool XiDbOptGetOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const*,
                                     int32_t, XiDbOptLocalCost& out) const {
    // The whole table is charged as read: 1000 rows cost 1000 row reads plus 1000 times the row
    // I/O.
    out = {own.Cardinality() * (CostRowRead + CostRowIo), false};
    return true;
}

void XiDbOptGetOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sGet[%s,%d]", IndentText(depth).c_str(), table_.IsSet() ? table_->GetName().c_str() : "",
                rowIndex_);
}

// ---- EqJoin ----

XiDbOptEqJoinOpImp::XiDbOptEqJoinOpImp() : XiDbOptValueCostOp(2), pairs_(XiMake<XiDbOptJoinPairsImp>()) {}

XiDbOptEqJoinOpImp::XiDbOptEqJoinOpImp(const XiHandleArray& left, const XiHandleArray& right,
                                       int32_t joinKind)
    : XiDbOptValueCostOp(2), joinKind_(joinKind), pairs_(XiMake<XiDbOptJoinPairsImp>(left, right)) {}

XiDbOptEqJoinOpImp::XiDbOptEqJoinOpImp(const XiDbOptJoinPairs& pairs, int32_t joinKind)
    : XiDbOptValueCostOp(2), joinKind_(joinKind), pairs_(pairs) {
    assert(pairs_.IsSet());
}

bool XiDbOptEqJoinOpImp::Equals(const XiDbOptOpImp& other) const {
    if (!XiDbOptOpImp::Equals(other))
        return false;
    const auto& join = static_cast<const XiDbOptEqJoinOpImp&>(other);
    // Joins made from one another share their pairs, so the pointer test often spares the
    // comparison of the lists. Since all joins have the same operator hash, this test is what
    // separates joins over the same inputs that differ in kind or attributes.
    return joinKind_ == join.joinKind_ &&
           (pairs_.Get() == join.pairs_.Get() ||
            (XiDbOptSameAttributes(LeftAttributes(), join.LeftAttributes()) &&
             XiDbOptSameAttributes(RightAttributes(), join.RightAttributes())));
}

// The cardinality comes from the first of three ways that applies: the full product when there are
// no pairs, one side's cardinality when a foreign key matches the pairs, and otherwise a guess
// from the two sizes.
XiHandle<XiDbOptLogicalPropImp> XiDbOptEqJoinOpImp::DeriveLogicalProp(const XiHandleArray& inputs) const {
    const XiDbOptLogicalPropImp& l = InputProp(inputs, 0);
    const XiDbOptLogicalPropImp& r = InputProp(inputs, 1);
    // -1.0 marks an estimate not made yet. The exact comparison below is sound because the marker
    // is assigned, not computed.
    double card = -1.0;
    bool leftDetermines = false;
    bool rightDetermines = false;
    if (LeftAttributes().GetCount() == 0) {
        // Without pairs each left row meets each right row: 20 and 30 rows give 600.
        card = l.Cardinality() * r.Cardinality();
    } else {
        for (int32_t i = 0; l.GetForeignKey(i).IsSet(); ++i) {
            XiHandle<XiDbOptForeignKeyPropImp> fk = l.GetForeignKey(i);
            // A left side that refers to the right through a foreign key is taken to find one
            // partner per row, so 1000 left rows against 50 right rows stay 1000. A left row then
            // appears once, and the left key alone still identifies a result row.
            if (fk->Matches(LeftAttributes(), RightAttributes())) {
                card = l.Cardinality();
                leftDetermines = true;
                break;
            }
            if (fk->Matches(RightAttributes(), LeftAttributes())) {
                card = r.Cardinality();
                rightDetermines = true;
                break;
            }
        }
    }
    if (card == -1.0) {
        const double cl = l.Cardinality();
        const double cr = r.Cardinality();
        const int pairs = LeftAttributes().GetCount();
        // The larger side is divided by the smaller one once per pair: 1000 and 10 rows give 100
        // on one pair and 10 on two. The result is not rounded and can fall below one: 10 and 10
        // rows on two pairs give 0.1. A smaller side of zero would divide by zero, so the larger
        // cardinality is used as it is.
        if (cr < cl)
            card = cr == 0.0 ? cl : cl / PowerOf(cr, pairs);
        else
            card = cl == 0.0 ? cr : cr / PowerOf(cl, pairs);
    }
    auto prop = XiMake<XiDbOptLogicalPropImp>(card, 0.0);
    prop->AddRowsOf(l);
    prop->AddRowsOf(r);
    if (leftDetermines) {
        prop->SetKey(l.Key());
    } else if (rightDetermines) {
        prop->SetKey(r.Key());
    } else {
        // A row may now repeat on either side, so it takes the key parts of both to identify it.
        // They go into a new object because appending to an input's key would change a property
        // that belongs to the input's group.
        auto key = XiMake<XiDbOptKeyPropImp>();
        if (l.Key().IsSet())
            key->AppendParts(*l.Key());
        if (r.Key().IsSet())
            key->AppendParts(*r.Key());
        prop->SetKey(key);
    }
    // Foreign keys are handed upwards so that a join higher in the tree can still match one that
    // started at a table far below.
    CopyForeignKeys(l, *prop);
    CopyForeignKeys(r, *prop);
    return prop;
}

bool XiDbOptEqJoinOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                        const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                        XiDbOptLocalCost& out) const {
    const double pairs =
        InputProp(inputs, count, 0).Cardinality() * InputProp(inputs, count, 1).Cardinality();
    // This is the cost of nested loops: 100 by 50 rows with 100 results make 5000 predicate tests
    // and 100 row copies. It is the one operator here that sets the flag to true; EstimateValue
    // passes it to the total together with the left input's cardinality, and then takes a merge
    // instead if that is cheaper.
    out = {pairs * CostPredicate + own.Cardinality() * CostRowCopy, true};
    return true;
}

void XiDbOptEqJoinOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sEqJoin[%s]", IndentText(depth).c_str(),
                XiDbOptPairsText(LeftAttributes(), RightAttributes()).c_str());
}

// ---- Select ----

XiHandle<XiDbOptLogicalPropImp> XiDbOptSelectOpImp::DeriveLogicalProp(const XiHandleArray& inputs) const {
    const XiDbOptLogicalPropImp& l = InputProp(inputs, 0);
    const XiDbOptLogicalPropImp& p = InputProp(inputs, 1);
    // Input 1 is the predicate and contributes its selectivity alone. Rounding up keeps a small
    // positive estimate from becoming zero: 10 rows at 0.25 give 2.5 and count as 3.
    auto prop = XiMake<XiDbOptLogicalPropImp>(std::ceil(l.Cardinality() * p.Selectivity()), 0.0);
    prop->AddRowsOf(l);
    // Dropping rows cannot make two remaining ones alike, so the input's key still holds.
    prop->SetKey(l.Key());
    CopyForeignKeys(l, *prop);
    return prop;
}

bool XiDbOptSelectOpImp::LocalCostValue(const XiDbOptLogicalPropImp&,
                                        const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                        XiDbOptLocalCost& out) const {
    // The charge depends on the rows tested, not on those kept: 1000 input rows cost the same
    // whether 10 or 900 pass.
    out = {InputProp(inputs, count, 0).Cardinality() * (CostPredicate + CostRowIo), false};
    return true;
}

void XiDbOptSelectOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sSelect[]", IndentText(depth).c_str());
}

// ---- Project ----

XiDbOptProjectOpImp::XiDbOptProjectOpImp(const XiHandleArray& attributes) : XiDbOptValueCostOp(1) {
    // The operator fills a list of its own, so it does not depend on the caller's array
    // afterwards.
    XiDbOptAppendAll(attributes, attributes_);
}

// The list is in output order, so projecting a, b and projecting b, a are different operators.
bool XiDbOptProjectOpImp::Equals(const XiDbOptOpImp& other) const {
    return XiDbOptOpImp::Equals(other) &&
           XiDbOptSameAttributes(attributes_, static_cast<const XiDbOptProjectOpImp&>(other).attributes_);
}

XiHandle<XiDbOptLogicalPropImp> XiDbOptProjectOpImp::DeriveLogicalProp(const XiHandleArray& inputs) const {
    return InputProp(inputs, 0).Project(attributes_);
}

bool XiDbOptProjectOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                         const XiDbOptLogicalPropImp* const*, int32_t,
                                         XiDbOptLocalCost& out) const {
    // One copy per result row, however many attributes the list has.
    out = {own.Cardinality() * CostRowCopy, false};
    return true;
}

void XiDbOptProjectOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sProject[%s]", IndentText(depth).c_str(), XiDbOptAttributesText(attributes_).c_str());
}

// ---- RemoveDuplicates ----

XiHandle<XiDbOptLogicalPropImp>
XiDbOptRemoveDuplicatesOpImp::DeriveLogicalProp(const XiHandleArray& inputs) const {
    // Called for its assertions; the result is not needed.
    InputProp(inputs, 0);
    // The input's property object itself is returned, not a copy, so both groups hold the same one
    // and a change through either would show in both. The estimate is not lowered for the
    // duplicates removed.
    return XiHandle<XiDbOptLogicalPropImp>::Cast(inputs.At(0));
}

bool XiDbOptRemoveDuplicatesOpImp::LocalCostValue(const XiDbOptLogicalPropImp&,
                                                  const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                                  XiDbOptLocalCost& out) const {
    out = {InputProp(inputs, count, 0).Cardinality() * CostCompareMove, false};
    return true;
}

void XiDbOptRemoveDuplicatesOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sRemoveDuplicates[]", IndentText(depth).c_str());
}

// ---- Aggregate ----

namespace {

// Walks the expression from the top and appends the position of each column it reads. For price *
// quantity the two accessors give two positions, and a column read twice is appended twice.
void CollectAttributes(const XiExpr& node, const XiDbRowGroupImp& group, XiHandleArray& out) {
    if (node.IsNull())
        return;
    if (node->IsAccessor()) {
        XiString text;
        node->ToTextAs(text, 0);
        // An accessor is resolved by its whole text and its children are not visited, since part
        // of a qualified name could resolve to something else. A name that gives no position is
        // left out without an error reaching the caller.
        XiHandle<XiDbArrayPositionImp> position = group.ResolveColumn(text, false, XiError());
        if (position.IsSet())
            out.Append(position);
        return;
    }
    // The number of children is not asked for: the first unset child ends the walk.
    for (int32_t i = 0;; ++i) {
        XiExpr child;
        node->GetChild(child, i);
        if (child.IsNull())
            return;
        CollectAttributes(child, group, out);
    }
}

// The order of the names must follow the numbering of the kinds: kind 3 prints as MAX. A number
// outside 0 to 4 prints no name.
const char* AggregateKindName(int32_t kind) {
    static const char* const names[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};
    return kind >= 0 && kind < 5 ? names[kind] : "";
}

} // namespace

XiDbOptAggregateOpImp::XiDbOptAggregateOpImp() : XiDbOptValueCostOp(1) {}

XiDbOptAggregateOpImp::XiDbOptAggregateOpImp(const XiHandle<XiDbSortOrderImp>& groupOrder,
                                             const XiHandle<XiDbAggregateListImp>& aggregates,
                                             const XiDbRowGroupImp& group)
    : XiDbOptValueCostOp(1), groupOrder_(groupOrder), aggregates_(aggregates) {
    // Grouping without aggregates is allowed; the attribute list then stays empty.
    if (aggregates_.IsNull())
        return;
    for (int32_t i = 0; i < aggregates_->GetCount(); ++i)
        CollectAttributes(aggregates_->At(i)->GetBound(), group, attributes_);
}

XiDbOptAggregateOpImp::~XiDbOptAggregateOpImp() = default;

// The collecting constructor cannot be used here, because it needs the row group and the operator
// does not keep it. The copy starts from the pattern form and takes over the positions already
// resolved.
XiDbOptOp XiDbOptAggregateOpImp::Copy() const {
    auto copy = XiMake<XiDbOptAggregateOpImp>();
    copy->groupOrder_ = groupOrder_;
    copy->aggregates_ = aggregates_;
    XiDbOptAppendAll(attributes_, copy->attributes_);
    return copy;
}

// Appends without clearing, so callers pass an empty array. Without a group order nothing is
// added.
void XiDbOptAggregateOpImp::GroupingAttributes(XiHandleArray& out) const {
    if (groupOrder_.IsNull())
        return;
    for (int32_t i = 0; i < groupOrder_->GetColumnCount(); ++i)
        out.Append(groupOrder_->ColumnAt(i)->GetPosition());
}

bool XiDbOptAggregateOpImp::Equals(const XiDbOptOpImp& other) const {
    if (!XiDbOptOpImp::Equals(other))
        return false;
    const auto& aggregate = static_cast<const XiDbOptAggregateOpImp&>(other);
    // The aggregate lists must be the same object; two separate lists with equal contents count as
    // different. The group orders, in contrast, are compared by their column positions, so
    // separate objects can match.
    if (!aggregates_.SameObject(aggregate.aggregates_))
        return false;
    XiHandleArray mine(10), theirs(10);
    GroupingAttributes(mine);
    aggregate.GroupingAttributes(theirs);
    return XiDbOptSameAttributes(mine, theirs);
}

XiHandle<XiDbOptLogicalPropImp> XiDbOptAggregateOpImp::DeriveLogicalProp(const XiHandleArray& inputs) const {
    // The groups come out as result rows of row index 0: the grouping
    // columns, then one column per aggregate. Orders above the aggregation
    // name those columns, and the grouping columns are its key.
    const XiDbOptLogicalPropImp& l = InputProp(inputs, 0);
    // A fixed guess of 0.7 groups per input row, whatever the grouping columns: 1000 rows give
    // 700.
    auto prop = XiMake<XiDbOptLogicalPropImp>(l.Cardinality() * 0.7, 0.0);
    const int32_t groups = groupOrder_.IsSet() ? groupOrder_->GetColumnCount() : 0;
    const int32_t columns = groups + (aggregates_.IsSet() ? aggregates_->GetCount() : 0);
    auto row = XiMake<XiDbOptLogicalRowImp>();
    auto key = XiMake<XiDbOptKeyPropImp>();
    // With two grouping columns and one aggregate the result row has the attributes (0,0), (0,1)
    // and (0,2), and the first two form the key. Without grouping the key has no parts.
    for (int32_t i = 0; i < columns; ++i) {
        auto attribute = XiMake<XiDbArrayPositionImp>(0, i);
        row->Append(attribute);
        if (i < groups)
            key->AppendPart(XiMake<XiDbOptKeyAttrImp>(attribute, false));
    }
    if (columns > 0)
        prop->AddRow(row);
    // The input's foreign keys are not passed on, unlike in a join or select: they name attributes
    // from below the aggregation, and the result row numbers its columns anew.
    prop->SetKey(key);
    return prop;
}

bool XiDbOptAggregateOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                           const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                           XiDbOptLocalCost& out) const {
    const double aggregates = aggregates_.IsSet() ? aggregates_->GetCount() : 0;
    const double in = InputProp(inputs, count, 0).Cardinality();
    // Each input row pays one compare and move plus a step per aggregate, and each group is read
    // once. With 1000 rows, two aggregates and 700 groups that is 2000 steps, 1000 compares and
    // 700 reads.
    out = {in * (aggregates * CostAggregateStep + CostCompareMove) + own.Cardinality() * CostRowRead, false};
    return true;
}

// Builds a line such as Aggregate[Group(0,1 0,2 ) SUM(price) ], where each number pair is a row
// index and a column index. The group part is left out when there is no grouping.
void XiDbOptAggregateOpImp::DumpLine(int32_t depth) const {
    XiString text("");
    XiHandleArray grouping(10);
    GroupingAttributes(grouping);
    if (grouping.GetCount() > 0) {
        text += XiString("Group(");
        for (int32_t i = 0; i < grouping.GetCount(); ++i) {
            const XiDbArrayPositionImp* a = grouping.AtAs<XiDbArrayPositionImp>(i);
            XiString part;
            part.Format("%d,%d ", a->GetRowIndex(), a->GetColumnIndex());
            text += part;
        }
        text += XiString(") ");
    }
    for (int32_t i = 0; aggregates_.IsSet() && i < aggregates_->GetCount(); ++i) {
        const XiDbAggregateImp* aggregate = aggregates_->At(i);
        XiString part;
        part.Format("%s(%s) ", AggregateKindName(aggregate->GetKind()),
                    ScriptText(aggregate->GetBound()).c_str());
        text += part;
    }
    XinDebugLog("%sAggregate[%s]", IndentText(depth).c_str(), text.c_str());
}
