/*
 * Carries a query's aggregate columns between their stored definitions, their SQL-like text and
 * the result row. The reading constructor fills an aggregate from a composite, and Write turns it
 * back into one under the keyword that KeywordOfKind gives. Whether the argument could be bound
 * decides most results: the text, the type code and, except for COUNT, whether a result column
 * appears. A separate function spells out a sort order by looking up its positions in a row group.
 */
#include "db/views/aggregate.h"

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "db/core/domain.h"
#include "script/model/action_expression.h"

XiString XiDbSortOrderText(const XiDbSortOrderImp& order, const XiDbRowGroupImp& group) {
    XiString text;
    for (int32_t i = 0; i < order.GetColumnCount(); ++i) {
        const XiDbOrderColumnImp& column = *order.ColumnAt(i);
        const XiDbArrayPositionImp& position = *column.GetPosition();
        if (i > 0)
            text += ",";
        const int32_t row = position.GetRowIndex();
        // An index outside the group becomes a null access row, so the test below handles it
        // together with an empty row or a missing column. Such a position reads "?" and the
        // continue also skips its " DESC".
        XiDbAccessRowImp* access =
            row >= 0 && row < group.GetAccessRowCount() ? group.AccessRowAt(row) : nullptr;
        const int32_t index = position.GetColumnIndex();
        if (!access || access->GetRow().IsEmpty() || !access->GetRow()->ColumnAtOrNull(index)) {
            text += "?";
            continue;
        }
        text += access->GetAlias().IsEmpty() ? access->GetName() : access->GetAlias();
        text += ".";
        // Columns within the class's declarations take the declared name, later ones their own.
        // With 3 declarations, index 2 uses the declaration and index 3 the column itself.
        const XiDbRecordClassImp& recordClass = *access->GetRow()->GetRecordClass();
        text += index < recordClass.GetDeclarationCount() ? recordClass.DeclarationAt(index)->GetName()
                                                          : access->GetRow()->ColumnAt(index)->GetName();
        if (column.IsDescending())
            text += " DESC";
    }
    return text;
}

XiDbAggregateImp::XiDbAggregateImp(const XiString& name, int32_t kind, const XiExpr& defined,
                                   const XiExpr& bound, bool distinct)
    : name_(name), kind_(kind), bound_(bound), distinct_(kind == kXiAggregateCount && distinct ? 1 : 0),
      defined_(defined) {}

XiDbAggregateImp::XiDbAggregateImp(int32_t kind, XiResourceImp& reader, const XiResScope& context)
    : kind_(kind) {
    // Without a composite the name and both expressions stay empty; GetText then returns an empty
    // text.
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        switch (reader.GetKeywordId()) {
        case kXiKwAggregateName:
            name_ = reader.GetName();
            break;
        case kXiKwAggregateArgument: {
            ActionExpression argument;
            argument.Read(reader);
            // The expression as read is kept even when binding fails. bound_ then stays empty,
            // which is what the other methods test.
            defined_ = argument.Defined;
            if (argument.Bind(context, XiHandle<XiExprParserImp>()))
                bound_ = argument.Bound;
            break;
        }
        case kXiKwAggregateDistinct:
            // For other kinds the property counts as unknown, which matches the first constructor
            // dropping the flag for them.
            if (kind_ == kXiAggregateCount)
                distinct_ = reader.GetBoolean() ? 1 : 0;
            else
                reader.ReportUnknownProperty();
            break;
        case kXiKwAggregateText:
            text_ = reader.GetString();
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
}

int32_t XiDbAggregateImp::KeywordOfKind(int32_t kind) noexcept {
    // Indexed by kind, so the order must follow XiDbAggregateKind: kind 2 (MIN) gives 2109.
    static const int32_t keywords[] = {kXiKwAggregateSum, kXiKwAggregateAvg, kXiKwAggregateMin,
                                       kXiKwAggregateMax, kXiKwAggregateCount};
    return kind >= 0 && kind <= kXiAggregateCount ? keywords[kind] : 0;
}

XiString XiDbAggregateImp::GetText(int32_t form) const {
    // Tested before the COUNT(*) case, so a COUNT without a bound argument has no text either.
    if (bound_.IsEmpty())
        return XiString();
    if (kind_ == kXiAggregateCount && !distinct_)
        return XiString("COUNT(*)");
    XiString argument = text_;
    // A display text takes precedence; form matters just when there is none.
    if (argument.IsEmpty())
        bound_->ToTextAs(argument, form);
    // Plain COUNT has returned above, so entry 4 can carry DISTINCT: an argument "a.b" gives
    // "COUNT(DISTINCT a.b)".
    static const char* const words[] = {"SUM(", "AVG(", "MIN(", "MAX(", "COUNT(DISTINCT "};
    if (kind_ < 0 || kind_ > kXiAggregateCount)
        return XiString();
    XiString text(words[kind_]);
    text += argument;
    text += ")";
    return text;
}

int32_t XiDbAggregateImp::GetResultTypeCode() const {
    if (kind_ == kXiAggregateCount || bound_.IsEmpty())
        return kXiTypeLongInt;
    return bound_->GetTypeCode();
}

void XiDbAggregateImp::AddResultColumn(XiDbRowImp& row) const {
    XiValueType type;
    if (kind_ == kXiAggregateCount) {
        type = XiValueType(new XiValueTypeImp(int32_t(kXiTypeLongInt)));
    } else if (bound_.IsSet()) {
        bound_->GetType(type);
        // When the expression offers no type object, one is built from its code. Float, Double and
        // Numeric all become Double there; other codes, such as ShortInt, are kept.
        if (type.IsEmpty()) {
            int32_t code = bound_->GetTypeCode();
            if (code == kXiTypeFloat || code == kXiTypeDouble || code == kXiTypeNumeric)
                code = kXiTypeDouble;
            type = XiValueType(new XiDbDomainImp(code));
        }
    } else {
        return;
    }
    (void)row.AddColumn(name_, type, false, XiHandle<XiDbColumnInfoImp>());
}

void XiDbAggregateImp::Write(XiResNodeBuilder& builder) const {
    const int32_t keyword = KeywordOfKind(kind_);
    // Leaving before the first AddProperty means an unknown kind opens no composite that would
    // lack its end.
    if (keyword == 0)
        return;
    builder.AddProperty(keyword, kXiKindComposite);
    builder.AddProperty(kXiKwAggregateName, kXiKindName);
    (void)builder.SetValue(XiValue(name_));
    builder.AddProperty(kXiKwAggregateArgument, kXiKindExpression);
    (void)builder.SetExpression(bound_);
    // Written just when set, because a definition without the property reads back as not distinct.
    if (distinct_) {
        builder.AddProperty(kXiKwAggregateDistinct, kXiKindBoolean);
        (void)builder.SetValue(XiValue(true));
    }
    builder.EndComposite(keyword);
}

void XiDbAggregateListImp::WriteAll(XiResNodeBuilder& builder) const {
    for (int32_t i = 0; i < aggregates_.GetCount(); ++i)
        At(i)->Write(builder);
}
