/*
 * Turns a filter into start and end values for walking one index, and keeps what those values do
 * not express as a remaining filter. The constructor takes the index's parts in order and gives
 * MatchPart the filter that the previous part left over. MatchPart splits AND nodes and hands
 * usable comparisons to TakeComparison, which sets the bounds. They share lastBoundPart_ and
 * fullKey_, which describe the part in hand during construction and the whole match afterwards.
 * Finished matches are ranked with IsBetterThan.
 */
#include "db/core/index_match.h"

#include "core/values/operator_tables.h"
#include "db/core/record_class.h"

namespace {

// The comparison read the other way round: 5 < a is a > 5.
int32_t Mirrored(int32_t code) {
    switch (code) {
    case kXiOpLessEqual:
        return kXiOpGreaterEqual;
    case kXiOpGreaterEqual:
        return kXiOpLessEqual;
    case kXiOpLess:
        return kXiOpGreater;
    case kXiOpGreater:
        return kXiOpLess;
    default:
        return code;
    }
}

bool IsComparison(int32_t code) {
    // TakeComparison treats a code that is none of the other four as greater-than, so this range
    // may hold only the five codes it handles.
    return code >= kXiOpLessEqual && code <= kXiOpEqual;
}

} // namespace

XiDbSortOrder XiDbStoredIndexOrder(const XiDbIndexImp& index, int32_t rowIndex) {
    XiDbSortOrder order(new XiDbSortOrderImp());
    for (int32_t i = 0; i < index.GetPartCount(); ++i)
        order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(
            XiMake<XiDbArrayPositionImp>(rowIndex, index.PartAt(i)->GetFieldPosition()), false));
    return order;
}

XiDbIndexMatch::XiDbIndexMatch(const XiDbIndex& index, const XiExpr& filter, const XiDbRowGroup& rowGroup,
                               XiDbKeyOrder keyOrder)
    : index_(index), keyOrder_(keyOrder), remaining_(filter) {
    assert(index.IsSet());
    // Without a first row no column can be recognized: MatchPart gives the filter back whole, the
    // loop ends at its first part and no bound is set.
    if (rowGroup.IsSet() && rowGroup->GetFirstRow().IsSet()) {
        row_ = rowGroup->GetFirstRow();
        rowContext_ = XiExprContext(row_->GetVariableContext().Get());
    }
    int32_t equalityParts = 0;
    for (int32_t i = 0; i < index->GetPartCount(); ++i) {
        // Must come before MatchPart, because BoundAt and SetBound work on the part this names.
        ++lastBoundPart_;
        fullKey_ = 0;
        remaining_ = MatchPart(*index->PartAt(i), remaining_);
        if (!fullKey_)
            break;
        ++equalityParts;
    }
    // The loop's counter includes a part that got no bound, so the last bound part is taken from
    // the arrays. On ascending parts a, b, c the filter a = 1 AND b > 5 leaves start values (1, 5)
    // and end values (1): last part 1, one equality, no full key. With a = 1 alone both arrays
    // hold one value: last part 0, a full key.
    lastBoundPart_ = std::max(startValues_.GetCount(), endValues_.GetCount()) - 1;
    fullKey_ = equalityParts > 0 && lastBoundPart_ + 1 == equalityParts ? 1 : 0;
}

bool XiDbIndexMatch::IsPartColumn(const XiExpr& operand, const XiDbIndexFieldImp& part) const {
    const XiDbColumnImp* column = row_->ColumnAtOrNull(part.GetFieldPosition());
    if (!column)
        return false;
    XiHandle<XiVariableImp> variable;
    operand->GetVariable(variable, rowContext_);
    // Compares the variable objects, not names, so a column of the same name in another row does
    // not match.
    return variable.IsSet() && variable.SameObject(column->GetVariable());
}

bool XiDbIndexMatch::RefersToRow(const XiExpr& operand) const {
    if (operand->IsDefinedIn(rowContext_))
        return true;
    // A node bound straight to a column's variable is part of the row even
    // where the context's name lookup does not see the record's members.
    XiHandle<XiVariableImp> variable;
    operand->GetVariable(variable, rowContext_);
    if (variable.IsEmpty())
        return false;
    for (int32_t i = 0; i < row_->GetColumnCount(); ++i)
        if (variable.SameObject(row_->ColumnAt(i)->GetVariable()))
            return true;
    return false;
}

XiExpr XiDbIndexMatch::MatchPart(const XiDbIndexFieldImp& part, const XiExpr& filter) {
    if (filter.IsEmpty() || row_.IsEmpty())
        return filter;
    const int32_t code = filter->GetOperatorCode();
    if (code == kXiOpAnd) {
        XiExpr left, right;
        filter->GetChild(left, 0);
        filter->GetChild(right, 1);
        // The sides are matched separately, so one can be used up while the other stays: for part
        // a, a = 1 AND c = 2 leaves c = 2.
        XiExpr leftRest = MatchPart(part, left);
        XiExpr rightRest = MatchPart(part, right);
        if (leftRest.IsSet() && rightRest.IsSet())
            return leftRest && rightRest;
        return leftRest.IsSet() ? leftRest : rightRest;
    }
    if (!IsComparison(code))
        return filter;
    XiExpr left, right;
    filter->GetChild(left, 0);
    filter->GetChild(right, 1);
    if (left.IsEmpty() || right.IsEmpty())
        return filter;
    // Just one side may belong to the row. A comparison of two of its columns, such as a < b, has
    // no fixed value to walk to and stays in the filter.
    const bool leftInRow = RefersToRow(left);
    const bool rightInRow = RefersToRow(right);
    XiExpr column = left, other = right;
    int32_t taken = code;
    if (!leftInRow && rightInRow) {
        column = right;
        other = left;
        taken = Mirrored(code);
    } else if (!(leftInRow && !rightInRow)) {
        return filter;
    }
    if (!IsPartColumn(column, part))
        return filter;
    XiValue value;
    // Evaluated here, once: the bound keeps the value the operand has during construction.
    other->Evaluate(value, rowContext_);
    if (value.IsEmpty())
        return filter;
    TakeComparison(part, value, taken);
    return XiExpr();
}

XiValue XiDbIndexMatch::BoundAt(const XiHandleArray& values) const {
    if (lastBoundPart_ < 0 || lastBoundPart_ >= values.GetCount())
        return XiValue();
    return XiValue(values.AtAs<XiValueImp>(lastBoundPart_));
}

void XiDbIndexMatch::TakeComparison(const XiDbIndexFieldImp& part, const XiValue& given, int32_t code) {
    // On a part kept descending the bounds follow the index, larger values
    // first: a > 5 ends the walk, and of two such bounds the larger is the
    // tighter.
    const bool turned = part.IsDescending() && keyOrder_ == XiDbKeyOrder::kPartDirections;
    if (turned)
        code = Mirrored(code);
    XiValue value(part.GetField()->ValueType());
    (void)value->AssignFrom(given);
    if (code == kXiOpEqual) {
        SetStartValue(value);
        SetEndValue(value);
        startInclusive_ = endInclusive_ = 1;
        fullKey_ = 1;
        return;
    }
    if (fullKey_)
        return;
    const bool upper = code == kXiOpLessEqual || code == kXiOpLess;
    const XiValue existing = BoundAt(upper ? endValues_ : startValues_);
    int32_t order = existing.IsSet() ? value->Compare(existing, kXiNullsFirst) : 0;
    // On a turned part, a > 5 followed by a > 8 compares as 1, which becomes -1, so the end bound
    // moves from 5 to 8.
    if (turned && (order == 1 || order == -1))
        order = -order;
    const bool inclusive = code == kXiOpLessEqual || code == kXiOpGreaterEqual;
    if (existing.IsSet()) {
        // The tightest bound wins; for equal values the exclusive one.
        const bool keep = code == kXiOpLessEqual      ? order != -1
                          : code == kXiOpLess         ? order == 1
                          : code == kXiOpGreaterEqual ? order != 1
                                                      : order == -1;
        if (keep)
            return;
    }
    if (upper) {
        SetEndValue(value);
        endInclusive_ = inclusive ? 1 : 0;
    } else {
        SetStartValue(value);
        startInclusive_ = inclusive ? 1 : 0;
    }
}

void XiDbIndexMatch::SetBound(XiHandleArray& values, const XiValue& value) {
    assert(lastBoundPart_ >= 0);
    // Earlier parts were all bound by equalities, which fill both arrays, so an appended value
    // lands exactly at lastBoundPart_. Each array gets a value object of its own, since an
    // equality passes the same one for start and end.
    if (lastBoundPart_ >= values.GetCount()) {
        XiValue stored(value->GetType());
        (void)stored->AssignFrom(value);
        values.Append(stored);
        return;
    }
    (void)values.AtAs<XiValueImp>(lastBoundPart_)->AssignFrom(value);
}

bool XiDbIndexMatch::IsBetterThan(const XiDbIndexMatch& other, const XiDbSortOrder& wanted) const {
    if (wanted.IsSet() && wanted->GetColumnCount() > 0) {
        const bool mine = wanted->IsPrefixOf(*GetDeliveredOrder(0));
        const bool theirs = wanted->IsPrefixOf(*other.GetDeliveredOrder(0));
        if (mine && !theirs)
            return true;
    }
    // Also reached when only the other index delivers the wanted order, so binding more parts can
    // still win here.
    return lastBoundPart_ > other.lastBoundPart_;
}

XiDbSortOrder XiDbIndexMatch::GetDeliveredOrder(int32_t rowIndex) const {
    if (keyOrder_ == XiDbKeyOrder::kAscending)
        return XiDbStoredIndexOrder(*index_, rowIndex);
    return index_->MakeSortOrder(rowIndex);
}
