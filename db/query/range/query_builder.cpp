/*
 * Compiles a range's arguments into a tree of logical operators and has the optimizer turn that
 * tree into a pipe. The constructor does the compiling: it folds the filter's constants, works out
 * which joined rows the filter needs, builds the join tree from row 0 downwards, then puts the
 * selection and the aggregate on top. RunOptimizer copies the finished tree into a search space
 * and reads the plan out for the required order. Several members are scratch state that holds good
 * just while compiling: the per-row outer flags, and the rows, pairs and side filters of the join
 * being split. An empty tree stands for a query without a plan and gives an empty pipe.
 */
#include "db/query/range/query_builder.h"

#include <cassert>
#include <string>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/values/value.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/core/row.h"
#include "db/core/sort_order.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_table.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/views/aggregate.h"
#include "script/model/variable_context.h"

namespace {

// The values matter, not just the names: PrepareFilter tests the comparisons as the range 18 to
// 23, and BuildItem derives the number of inputs from ranges of codes.
enum : int32_t {
    kCodeNone = 0,
    kCodeIndex = 1,
    kCodeMember = 2,
    kCodeLessEqual = 18,
    kCodeGreaterEqual = 19,
    kCodeLess = 20,
    kCodeGreater = 21,
    kCodeEqual = 22,
    kCodeNotEqual = 23,
    kCodeLike = 24,
    kCodeExactly = 25,
    kCodeAnd = 29,
    kCodeConditional = 31,
};

// Gives a null handle past the last child; the loops below that count i upwards rely on this to
// end.
XiExpr Child(const XiExpr& e, int32_t i) {
    XiExpr child;
    e->GetChild(child, i);
    return child;
}

// A variable, member or index: an operand PrepareFilter keeps or folds whole.
bool IsOperand(int32_t code) {
    return code == kCodeNone || code == kCodeMember || code == kCodeIndex;
}

// A node that designates its variable object itself (a copy designates the
// same one).
bool IsVariable(const XiExpr& e) {
    return e.IsSet() && e->IsKindOf(XiExprVariableImp::StaticTypeId());
}

// Accepts a null handle, so the constructor can ask about a filter that was not given.
bool IsLiteral(const XiExpr& e) {
    return e.IsSet() && e->IsKindOf(XiExprValueImp::StaticTypeId());
}

// A null operand means "no condition" and adds nothing, so a filter can be gathered term by term
// from an empty handle without a needless AND node.
XiExpr AndOf(const XiExpr& a, const XiExpr& b) {
    if (a.IsNull())
        return b;
    if (b.IsNull())
        return a;
    return XiExpr(new XiExprBinaryImp(kCodeAnd, a, b));
}

XiDbOptExpr Node(const XiDbOptOp& op, const XiDbOptExpr& a = {}, const XiDbOptExpr& b = {},
                 const XiDbOptExpr& c = {}) {
    return XiMake<XiDbOptExprImp>(op, a, b, c);
}

} // namespace

// The columns of the left row's side and of the right row's side of each
// equality, in the order SplitJoinCondition takes them.
struct XiDbKFS2QueryBuilder::ColumnPairs {
    // A condition with a ninth equality does not fit; ColumnPairsOf then answers false and the
    // join goes through the general path of PrepareFilter and SplitJoinCondition.
    static constexpr int32_t kMost = 8;
    int32_t count = 0;
    int32_t left[kMost];
    int32_t right[kMost];
};

XiDbKFS2QueryBuilder::XiDbKFS2QueryBuilder(const XiDbRangeArgumentsImp& arguments)
    : rowGroup_(arguments.rowGroup) {
    assert(rowGroup_.IsSet());
    // Each row starts as one that may be missing (1). MarkRequiredRows clears the flag of rows the
    // filter cannot do without.
    outer_.assign(static_cast<size_t>(rowGroup_->GetAccessRowCount()), 1);
    XiExpr filter;
    if (arguments.filter.IsSet()) {
        // PrepareFilter replaces children in place, so it works on a clone and the caller's filter
        // keeps its variables.
        XiExpr copy;
        arguments.filter->Clone(copy);
        filter = PrepareFilter(copy);
    }
    if (filter.IsSet()) {
        XiExpr simplified;
        filter->CopyHandle(simplified);
        filter = simplified;
    }
    // Has to run before BuildJoinTree, which reads the flags to choose between inner and left
    // outer joins and to leave out search rows.
    if (filter.IsSet())
        MarkRequiredRows(filter);
    root_ = BuildJoinTree(0);
    // A filter that has come down to one literal needs no selection: when unset or false it
    // empties the tree, so the query has no plan; when true it is simply dropped.
    if (IsLiteral(filter)) {
        XiValue value;
        filter->Evaluate(value, XiMake<XiExprContextImp>(1));
        if (!value.IsSet() || !value.AsBoolean())
            root_.Reset();
        filter.Reset();
    }
    if (filter.IsSet()) {
        (void)filter->Recheck(XiExprContext(rowGroup_->GetContext().Get()));
        XiDbOptExpr item = BuildItem(filter);
        if (item.IsSet())
            root_ = Node(XiMake<XiDbOptSelectOpImp>(), root_, item);
    }
    auto grouping = XiHandle<XiDbSortOrderImp>::Cast(arguments.firstColumns);
    auto aggregates = XiHandle<XiDbAggregateListImp>::Cast(arguments.secondColumns);
    // The aggregate goes above the selection, so it sees just the records that passed the filter.
    // The cast handles are used as their types only after IsKindOf agrees; a grouping of another
    // kind is dropped and the aggregate is built without one.
    if (root_.IsSet() && aggregates.IsSet() && aggregates->IsKindOf(XiDbAggregateListImp::StaticTypeId())) {
        if (grouping.IsSet() && !grouping->IsKindOf(XiDbSortOrderImp::StaticTypeId()))
            grouping.Reset();
        root_ = Node(XiMake<XiDbOptAggregateOpImp>(grouping, aggregates, *rowGroup_), root_);
    }
    // Without a sort order the plan is free to deliver records in whatever order is cheapest. Key
    // parts are appended in the order of the sort columns, so the first one stays the leading one.
    required_ = XiMake<XiDbOptPhysicalPropImp>();
    if (arguments.sortOrder.IsSet()) {
        auto key = XiMake<XiDbOptKeyPropImp>();
        for (int32_t i = 0; i < arguments.sortOrder->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp& column = *arguments.sortOrder->ColumnAt(i);
            key->AppendPart(XiMake<XiDbOptKeyAttrImp>(column.GetPosition(), column.IsDescending()));
        }
        required_ = XiMake<XiDbOptPhysicalPropImp>(key, XiDbOptPhysicalPropImp::kOrdered);
    }
    // The flags end with compiling; the size asserts in MarkProbe and BuildJoinTree catch a later
    // call in debug builds.
    outer_.clear();
}

XiDbKFS2QueryBuilder::~XiDbKFS2QueryBuilder() = default;

// ---- columns ----

bool XiDbKFS2QueryBuilder::ColumnOf(const XiExpr& e, int32_t& row, int32_t& column) const {
    // The outputs are written only on success, and callers must not read them after false.
    if (e.IsNull() || !e->IsAccessor())
        return false;
    XiHandle<XiVariableImp> variable;
    e->GetVariable(variable, XiExprContext(rowGroup_->GetContext().Get()));
    if (variable.IsNull())
        return false;
    for (int32_t r = 0; r < rowGroup_->GetAccessRowCount(); ++r) {
        const XiDbRow& buffer = rowGroup_->AccessRowAt(r)->GetRow();
        for (int32_t c = 0; buffer.IsSet() && c < buffer->GetColumnCount(); ++c) {
            // A column is recognized by the identity of its variable object, not by name, so
            // equally named columns of two rows stay apart. A row without a buffer is passed over
            // by the loop condition.
            if (variable.SameObject(buffer->ColumnAt(c)->GetVariable())) {
                row = r;
                column = c;
                return true;
            }
        }
    }
    return false;
}

bool XiDbKFS2QueryBuilder::RefersToRowGroup(const XiExpr& e) const {
    if (e.IsNull())
        return false;
    int32_t row = 0, column = 0;
    if (ColumnOf(e, row, column))
        return true;
    // An accessor that is not itself a column can still contain one, for instance as an index, so
    // the children are searched too.
    for (int32_t i = 0;; ++i) {
        XiExpr child = Child(e, i);
        if (child.IsNull())
            return false;
        if (RefersToRowGroup(child))
            return true;
    }
}

bool XiDbKFS2QueryBuilder::DefinedIn(const XiExpr& e, int32_t row) const {
    // Tells whether the expression can be computed from this one row. Constants need no row and
    // count as defined in each: with x a column of row 0, x + 5 is defined in row 0 and not in row
    // 1, while 5 alone is defined in both.
    if (e.IsNull())
        return true;
    int32_t r = 0, column = 0;
    // An accessor that merely contains a column, without being one, is defined in no row, not even
    // in the one that holds the column.
    if (e->IsAccessor())
        return ColumnOf(e, r, column) ? r == row : !RefersToRowGroup(e);
    for (int32_t i = 0;; ++i) {
        XiExpr child = Child(e, i);
        if (child.IsNull())
            return true;
        if (!DefinedIn(child, row))
            return false;
    }
}

XiExpr XiDbKFS2QueryBuilder::Literal(const XiExpr& e) const {
    // The value is taken once, while compiling; a later change of the variable does not reach the
    // plan. An unset value is replaced by one made from an empty XiString, so the literal holds a
    // value either way.
    XiValue value;
    e->Evaluate(value, XiExprContext(rowGroup_->GetContext().Get()));
    if (!value.IsSet())
        value = XiValue(XiMake<XiValueImp>(XiString()));
    return XiExpr(new XiExprValueImp(value));
}

bool XiDbKFS2QueryBuilder::IsNullLiteral(const XiExpr& e) const {
    XiValue value;
    e->Evaluate(value, XiExprContext(rowGroup_->GetContext().Get()));
    return !value.IsSet() || value->IsNull();
}

// ---- the filter ----

XiExpr XiDbKFS2QueryBuilder::PrepareFilter(const XiExpr& e) {
    // Works from the leaves up and changes the tree in place. The result is either the node passed
    // in or a new literal, so the caller has to store it: with v = 5, "x = v" keeps its node but
    // gets the literal 5 as second child, whereas a lone v comes back as a different node.
    if (e.IsNull())
        return e;
    const int32_t code = e->GetOperatorCode();
    if (IsOperand(code))
        return RefersToRowGroup(e) ? e : Literal(e);
    // An operand child that refers to the group comes back as itself, any
    // other as a new literal: the padding checks below need not ask again.
    // Padding never makes a side refer to the group, so both checks share
    // what each side was found to refer to.
    SidesReferring sides;
    for (int32_t i = 0;; ++i) {
        XiExpr child = Child(e, i);
        if (child.IsNull())
            break;
        XiExpr prepared = PrepareFilter(child);
        // Just the first two children are noted, since the comparisons padded below have two
        // sides. A side that is not an operand stays unknown until SideRefersToRowGroup asks.
        if (i < 2 && IsOperand(child->GetOperatorCode()))
            sides.refers[i] = prepared.SameObject(child) ? 1 : 0;
        (void)e->SetChild(i, prepared);
    }
    // The constant may stand on either side, so both directions are tried. At most one takes
    // effect, because it needs one side that refers to the group and one that does not.
    if (code >= kCodeLessEqual && code <= kCodeNotEqual) {
        PadToFormat(e, 0, 1, sides);
        PadToFormat(e, 1, 0, sides);
    }
    // The pattern is evaluated here once and replaced by a text literal, so it is not converted
    // again for each record.
    if (code == kCodeLike || code == kCodeExactly) {
        XiExpr pattern = Child(e, 1);
        if (pattern.IsSet()) {
            XiValue value;
            pattern->Evaluate(value, XiExprContext());
            const XiString text = value.IsSet() ? value.AsString() : XiString();
            (void)e->SetChild(1, XiExpr(new XiExprValueImp(XiValue(XiMake<XiValueImp>(text)))));
        }
    }
    return e;
}

// A constant compared with a column whose type has a format text is padded
// on the left with the format's characters up to the format's length (a
// longer text keeps its last characters), as the column's values are
// stored.
bool XiDbKFS2QueryBuilder::SideRefersToRowGroup(const XiExpr& side, int32_t i, SidesReferring& sides) const {
    // A negative entry means not asked yet. The answer is kept, so the second PadToFormat call
    // does not walk the same side again.
    if (sides.refers[i] < 0)
        sides.refers[i] = RefersToRowGroup(side) ? 1 : 0;
    return sides.refers[i] != 0;
}

// Replaces the constant in place with a text literal, even where it was a number. With the format
// "00000", 42 gives "0000042", whose last five characters are "00042"; 1234567 gives "34567".
void XiDbKFS2QueryBuilder::PadToFormat(const XiExpr& e, int32_t column, int32_t constant,
                                       SidesReferring& sides) const {
    const XiExpr c = Child(e, column), k = Child(e, constant);
    if (c.IsNull() || k.IsNull() || !c->IsAccessor() || !SideRefersToRowGroup(c, column, sides) ||
        SideRefersToRowGroup(k, constant, sides))
        return;
    XiHandle<XiVariableImp> variable;
    c->GetVariable(variable, XiExprContext(rowGroup_->GetContext().Get()));
    XiHandle<XiValueTypeImp> type = variable.IsSet() ? variable->GetValueType() : XiHandle<XiValueTypeImp>();
    XiString format;
    // Without a format the constant keeps its value and its type.
    if (type.IsNull() || !type->GetFormat(format) || format.GetLength() == 0)
        return;
    XiValue value;
    k->Evaluate(value, XiExprContext(rowGroup_->GetContext().Get()));
    // The text starts with the whole format, so it is at least as long as the format and the
    // subtraction below cannot wrap. An unset value leaves just the format's own characters.
    const std::string text = std::string(format.c_str()) + (value.IsSet() ? value.AsString().c_str() : "");
    const std::string padded = text.substr(text.size() - static_cast<size_t>(format.GetLength()));
    (void)e->SetChild(constant, XiExpr(new XiExprValueImp(XiValue(XiMake<XiValueImp>(padded.c_str())))));
}

// Returns the operand that cannot be null if the condition holds, or null when there is no such
// operand. A missing row's columns count as null, and the cases treat null as lower than other
// values: "x > 5" fails for a missing row and returns x, while "x < 5" holds for one and returns
// nothing.
XiExpr XiDbKFS2QueryBuilder::Probe(const XiExpr& e) {
    const XiExpr a = Child(e, 0), b = Child(e, 1);
    switch (e->GetOperatorCode()) {
    // Two columns compared with each other give no probe, since both may be null and so equal.
    case kCodeEqual:
        if (IsLiteral(a))
            return !IsNullLiteral(a) ? b : XiExpr();
        return IsLiteral(b) && !IsNullLiteral(b) ? a : XiExpr();
    case kCodeNotEqual:
        if (IsLiteral(a))
            return IsNullLiteral(a) ? b : XiExpr();
        return IsLiteral(b) && IsNullLiteral(b) ? a : XiExpr();
    // Whatever is greater than something else cannot be the lowest value, so the left side is
    // required even when the right side is a column. The case for less mirrors this with the right
    // side.
    case kCodeGreater:
        if (IsLiteral(a))
            return IsNullLiteral(a) ? b : XiExpr();
        return a;
    case kCodeGreaterEqual:
        return IsLiteral(b) && !IsNullLiteral(b) ? a : XiExpr();
    case kCodeLess:
        if (IsLiteral(b))
            return IsNullLiteral(b) ? a : XiExpr();
        return b;
    case kCodeLessEqual:
        return IsLiteral(a) && !IsNullLiteral(a) ? b : XiExpr();
    case kCodeLike:
    case kCodeExactly:
        return a;
    // A bare operand used as a condition has to be true itself, which a null is not.
    case kCodeNone:
        return e;
    default:
        // NOT included: NOT(x == 5) holds for a missing row.
        return {};
    }
}

// Descends through AND alone, where both operands must hold. Under OR a row may be missing while
// the other operand holds, so nothing may be concluded from its parts.
void XiDbKFS2QueryBuilder::MarkRequiredRows(const XiExpr& e) {
    if (e.IsNull())
        return;
    if (e->GetOperatorCode() == kCodeAnd) {
        MarkRequiredRows(Child(e, 0));
        MarkRequiredRows(Child(e, 1));
        return;
    }
    XiExpr probe = Probe(e);
    // A probe without a column must not get to MarkProbe: DefinedIn is true of a constant for
    // whichever row is asked first, and that row would be marked although the filter does not need
    // it.
    if (probe.IsSet() && RefersToRowGroup(probe))
        MarkProbe(probe);
}

// Clears the flag of the row the probe is defined in, and of the rows that row depends on, as it
// cannot be present without them. A probe that mixes columns of two rows is defined in neither and
// marks nothing; those joins stay outer and the selection above still tests the records.
void XiDbKFS2QueryBuilder::MarkProbe(const XiExpr& probe) {
    const int32_t n = rowGroup_->GetAccessRowCount();
    assert(outer_.size() == static_cast<size_t>(n)); // only while compiling
    for (int32_t r = 0; r < n; ++r) {
        if (!outer_[r] || !DefinedIn(probe, r))
            continue;
        outer_[r] = 0;
        const XiDbAccessRowImp* row = rowGroup_->AccessRowAt(r);
        for (int32_t other = 0; other < n; ++other) {
            if (outer_[other] && row->DependsOn(rowGroup_->AccessRowAt(other)))
                outer_[other] = 0;
        }
        return;
    }
}

// ---- the join tree ----

bool XiDbKFS2QueryBuilder::JoinsUnder(int32_t i, int32_t k) const {
    // Row i hangs directly below row k, and its table is of the newer file database and in the
    // same database as row 0's table. A row that fails this gets no place in the tree.
    XiDbAccessRowImp& row = *rowGroup_->AccessRowAt(i);
    XiHandle<XiDbAccessRowImp> parent;
    row.GetParent(parent);
    XiDbTableImp* table = row.GetTable();
    const XiDbTableImp* first = rowGroup_->AccessRowAt(0)->GetTable();
    return parent.Get() == rowGroup_->AccessRowAt(k) && table && first &&
           table->GetDatabase() == first->GetDatabase() && table->IsKindOf(XiDbKFS2TableImp::StaticTypeId());
}

// Joins the rows hanging from k one after the other onto the tree, each with its own subtree on
// the right. With rows 1 and 3 under row 0, and row 2 under row 1, the result is ((0 join (1 join
// 2)) join 3). The scan starts at k + 1, so a row must come after its parent in the group.
XiDbOptExpr XiDbKFS2QueryBuilder::BuildJoinTree(int32_t k) {
    assert(k >= 0 && k < rowGroup_->GetAccessRowCount());
    assert(outer_.size() == static_cast<size_t>(rowGroup_->GetAccessRowCount()));
    XiDbAccessRowImp& row = *rowGroup_->AccessRowAt(k);
    XiDbOptExpr tree = Node(XiMake<XiDbOptGetOpImp>(XiHandle<XiDbTableImp>(row.GetTable()), k, rowGroup_));
    for (int32_t i = k + 1; i < rowGroup_->GetAccessRowCount(); ++i) {
        if (!JoinsUnder(i, k))
            continue;
        XiDbAccessRowImp& joined = *rowGroup_->AccessRowAt(i);
        if (!joined.IsSearch()) {
            tree = JoinByCondition(tree, k, i);
            continue;
        }
        // A search row that no filter needs reads nothing.
        if (outer_[i])
            continue;
        auto pairs = XiMake<XiDbOptJoinPairsImp>();
        joined.GetSearchPositions(k, pairs->left, i, pairs->right);
        // The join can be inner at once, since a search row gets here only when the filter needs
        // it.
        auto join = XiMake<XiDbOptEqJoinOpImp>(pairs, XiDbOptEqJoinOpImp::kInner);
        tree = Node(join, tree, BuildJoinTree(i));
    }
    return tree;
}

// Sorts the row's condition into three places: equalities between the two rows become the join's
// pairs, terms split off for one side become selections below the join, and what remains becomes a
// selection above it.
XiDbOptExpr XiDbKFS2QueryBuilder::JoinByCondition(const XiDbOptExpr& tree, int32_t k, int32_t i) {
    XiDbAccessRowImp& joined = *rowGroup_->AccessRowAt(i);
    XiExpr condition;
    joined.GetCondition(condition);
    // Both rows must be set before the condition is looked at, as CrossColumns and SplitTerm read
    // them from the members.
    leftRow_ = k;
    rightRow_ = i;
    leftFilter_.Reset();
    rightFilter_.Reset();
    pairs_ = XiMake<XiDbOptJoinPairsImp>();
    if (condition.IsSet())
        (void)condition->Recheck(XiExprContext(rowGroup_->GetContext().Get()));
    ColumnPairs plain;
    if (condition.IsSet() && ColumnPairsOf(condition, plain)) {
        // Preparing a copy would leave the same equalities, all of them
        // pairs: the join takes them as they are.
        for (int32_t p = 0; p < plain.count; ++p)
            AppendPair(leftRow_, plain.left[p], rightRow_, plain.right[p]);
        condition.Reset();
    }
    if (condition.IsSet()) {
        XiExpr copy;
        // The clone keeps the access row's own condition as it was, because PrepareFilter edits in
        // place.
        condition->Clone(copy);
        condition = PrepareFilter(copy);
        if (condition.IsSet()) {
            XiExpr simplified;
            condition->CopyHandle(simplified);
            condition = simplified;
        }
        if (condition.IsSet())
            condition = SplitJoinCondition(condition);
    }
    const int32_t kind = outer_[i] ? XiDbOptEqJoinOpImp::kLeftOuter : XiDbOptEqJoinOpImp::kInner;
    auto join = XiMake<XiDbOptEqJoinOpImp>(pairs_, kind);
    pairs_.Reset();
    XiDbOptExpr left = tree;
    if (leftFilter_.IsSet()) {
        XiDbOptExpr item = BuildItem(leftFilter_);
        if (item.IsSet())
            left = Node(XiMake<XiDbOptSelectOpImp>(), left, item);
    }
    // The right filter is taken out and its item built before BuildJoinTree(i), which comes back
    // into JoinByCondition for rows below i and overwrites the members.
    const XiExpr rightFilter = rightFilter_;
    XiDbOptExpr rightItem = rightFilter.IsSet() ? BuildItem(rightFilter) : XiDbOptExpr();
    XiDbOptExpr right = BuildJoinTree(i);
    if (rightItem.IsSet())
        right = Node(XiMake<XiDbOptSelectOpImp>(), right, rightItem);
    XiDbOptExpr result = Node(join, left, right);
    if (condition.IsSet()) {
        XiDbOptExpr item = BuildItem(condition);
        if (item.IsSet())
            result = Node(XiMake<XiDbOptSelectOpImp>(), result, item);
    }
    return result;
}

// Returns the part of the condition it could not place, or null when the pairs and side filters
// took it whole.
XiExpr XiDbKFS2QueryBuilder::SplitJoinCondition(const XiExpr& c) {
    if (c->GetOperatorCode() == kCodeAnd) {
        // The second operand first: the order of the pairs is the order of
        // the join's attributes, which the plans depend on.
        const XiExpr second = SplitJoinCondition(Child(c, 1));
        // The second operand has its own statement because C++ does not fix the order in which a
        // call's arguments are evaluated; nesting both calls could change the order of the pairs.
        return AndOf(SplitJoinCondition(Child(c, 0)), second);
    }
    if (c->GetOperatorCode() == kCodeEqual) {
        int32_t leftColumn = 0, rightColumn = 0;
        if (CrossColumns(Child(c, 0), Child(c, 1), leftColumn, rightColumn)) {
            AppendPair(leftRow_, leftColumn, rightRow_, rightColumn);
            return {};
        }
    }
    return SplitTerm(c);
}

// Both lists grow together: the entries at the same index form one equality.
void XiDbKFS2QueryBuilder::AppendPair(int32_t leftRow, int32_t leftColumn, int32_t rightRow,
                                      int32_t rightColumn) {
    assert(pairs_.IsSet()); // only while a join's condition is split
    pairs_->left.Append(XiMake<XiDbArrayPositionImp>(leftRow, leftColumn));
    pairs_->right.Append(XiMake<XiDbArrayPositionImp>(rightRow, rightColumn));
}

// True when the condition is only equalities (under AND) of a variable of
// one row's column with a variable of the other's, which is what most joins
// are. Preparing such a condition changes nothing: every side refers to the
// group, no constant is padded, and a copy of a variable node designates
// the same variable.
bool XiDbKFS2QueryBuilder::ColumnPairsOf(const XiExpr& c, ColumnPairs& pairs) const {
    if (c.IsNull())
        return false;
    const int32_t code = c->GetOperatorCode();
    // SplitJoinCondition takes the second operand's pairs first.
    if (code == kCodeAnd)
        return ColumnPairsOf(Child(c, 1), pairs) && ColumnPairsOf(Child(c, 0), pairs);
    // After false the pairs may be partly filled; the caller then ignores them and starts over on
    // the general path.
    if (code != kCodeEqual || pairs.count == ColumnPairs::kMost)
        return false;
    const XiExpr a = Child(c, 0), b = Child(c, 1);
    if (!IsVariable(a) || !IsVariable(b) ||
        !CrossColumns(a, b, pairs.left[pairs.count], pairs.right[pairs.count]))
        return false;
    ++pairs.count;
    return true;
}

// Sorts the two columns by row, whichever way round the equality is written: column 3 of the right
// row = column 1 of the left row gives leftColumn 1 and rightColumn 3. Two columns of the same row
// are no join pair and give false.
bool XiDbKFS2QueryBuilder::CrossColumns(const XiExpr& a, const XiExpr& b, int32_t& leftColumn,
                                        int32_t& rightColumn) const {
    int32_t ar = -1, ac = 0, br = -1, bc = 0;
    if (!ColumnOf(a, ar, ac) || !ColumnOf(b, br, bc))
        return false;
    if (ar == leftRow_ && br == rightRow_) {
        leftColumn = ac;
        rightColumn = bc;
        return true;
    }
    if (ar == rightRow_ && br == leftRow_) {
        leftColumn = bc;
        rightColumn = ac;
        return true;
    }
    return false;
}

XiExpr XiDbKFS2QueryBuilder::SplitTerm(const XiExpr& c) {
    const bool onLeft = DefinedIn(c, leftRow_);
    const bool onRight = DefinedIn(c, rightRow_);
    if (onLeft && !onRight) {
        leftFilter_ = AndOf(leftFilter_, c);
        return {};
    }
    if (!onLeft) {
        rightFilter_ = AndOf(rightFilter_, c);
        return {};
    }
    // A term defined in both rows uses no column of the group, so it belongs to neither side and
    // stays for the selection above the join.
    return PrepareFilter(c);
}

// ---- items ----

XiDbOptExpr XiDbKFS2QueryBuilder::BuildItem(const XiExpr& e) {
    // Translates an expression into optimizer nodes from the top down. A null from one operand
    // makes the whole item null, so a partly translated condition is not handed on.
    if (e.IsNull())
        return {};
    if (e->IsConstant()) {
        XiValue value;
        // Constants need no row, so they are evaluated in a separate variable context, made on
        // first use and kept for later ones.
        if (variables_.IsNull())
            variables_ = XiMake<XiResVariableContextImp>();
        e->Evaluate(value, XiExprContext(variables_.Get()));
        return value.IsSet() ? Node(XiMake<XiDbOptValueOpImp>(value)) : XiDbOptExpr();
    }
    if (e->IsAccessor()) {
        int32_t row = 0, column = 0;
        if (!ColumnOf(e, row, column))
            return {};
        return Node(XiMake<XiDbOptAttributeOpImp>(XiMake<XiDbArrayPositionImp>(row, column)));
    }
    const int32_t code = e->GetOperatorCode();
    // The code alone decides how many inputs are read: 22 (equal) lies in 11 to 30 and takes two,
    // 31 takes three. A code outside the ranges gives 0 and no item.
    const int32_t arity = code >= 8 && code <= 10    ? 1
                          : code >= 11 && code <= 30 ? 2
                          : code == kCodeConditional ? 3
                                                     : 0;
    if (arity == 0)
        return {};
    XiDbOptExpr inputs[3];
    for (int32_t i = 0; i < arity; ++i) {
        inputs[i] = BuildItem(Child(e, i));
        if (inputs[i].IsNull())
            return {};
    }
    return Node(XiMake<XiDbOptComparisonOpImp>(code), inputs[0], inputs[1], inputs[2]);
}

// ---- the optimization run ----

XiDbPipe XiDbKFS2QueryBuilder::RunOptimizer(bool debug) {
    // The search space is local, so each run starts from the compiled tree without results of an
    // earlier run.
    XiDbOptSearchSpace space = XiMake<XiDbOptSearchSpaceImp>();
    if (debug) {
        XinDebugLog("****QUERY");
        if (root_.IsSet())
            root_->Dump(0);
        else
            XinDebugLog("<NULL>");
    }
    // Tested after the debug output, so an empty query is still logged.
    if (root_.IsNull())
        return {};
    (void)space->CopyIn(*root_, space->RootGroup());
    // Optimize and CopyOut must be given the same required order: the plan is searched for that
    // property and then read out by it.
    space->Optimize(required_);
    XiDbPipe pipe = space->CopyOut(rowGroup_, *required_);
    if (debug) {
        XinDebugLog("****PIPE");
        if (pipe.IsSet())
            pipe->Dump(0);
    }
    return pipe;
}
