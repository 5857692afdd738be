// A view writes itself back as a view definition and copies itself into a
// derived view under new names.

#include "core/defs/node_builder.h"
#include "core/values/value.h"
#include "db/core/domain.h"
#include "db/views/view.h"

namespace {

void WriteName(XiResNodeBuilder& builder, int32_t keyword, const XiString& text) {
    builder.AddProperty(keyword, kXiKindName);
    (void)builder.SetValue(XiValue(text));
}

void WriteExpression(XiResNodeBuilder& builder, int32_t keyword, const XiExpr& expression) {
    if (expression.IsEmpty())
        return;
    builder.AddProperty(keyword, kXiKindExpression);
    builder.SetExpression(expression);
}

XiString Derived(const XiString& prefix, const XiString& name, const XiString& suffix) {
    XiString text = prefix;
    text += name;
    text += suffix;
    return text;
}

// A clone of the expression, its row names changed when names change.
XiExpr CloneRenamed(const XiExpr& expression, bool rename, const XiStringArray& from,
                    const XiStringArray& to) {
    XiExpr clone;
    expression->Clone(clone);
    if (rename && clone.IsSet())
        clone->Rename(from, to);
    return clone;
}

} // namespace

XiString XiDbViewImp::OrderColumnText(const XiDbOrderColumnImp& column) const {
    const XiDbArrayPositionImp& p = *column.GetPosition();
    XiString text;
    if (resultRow_.IsSet()) {
        text = names_.recordName_;
        text += ".";
        if (XiDbColumnImp* c = resultRow_->ColumnAtOrNull(p.GetColumnIndex()))
            text += XiDbShortColumnName(*c);
        return text;
    }
    if (rowGroup_.IsEmpty() || p.GetRowIndex() < 0 || p.GetRowIndex() >= rowGroup_->GetAccessRowCount())
        return text;
    text = rowGroup_->AccessRowAt(p.GetRowIndex())->GetName();
    text += ".";
    XiDbColumn c = rowGroup_->GetColumn(p);
    if (c.IsSet())
        text += XiDbShortColumnName(*c);
    return text;
}

void XiDbViewImp::WriteDefinition(XiResNodeBuilder& builder) const {
    static const int32_t storageWords[] = {kXiKwViewStoreKeys, kXiKwViewStoreFirstRow, kXiKwViewStoreGroup};
    builder.AddProperty(kXiKwViewNode, kXiKindComposite);
    if (rowGroup_.IsSet())
        rowGroup_->WriteDefinition(builder);
    if (settings_.storageMode_ >= 0 && settings_.storageMode_ <= 2) {
        builder.AddProperty(kXiKwViewStorage, kXiKindKeyword);
        (void)builder.SetValue(XiValue(storageWords[settings_.storageMode_]));
    }
    // The two filters stay apart, so that a written view reads back with both.
    WriteExpression(builder, kXiKwViewFilter, filterArgument_.Defined);
    // The changeable filter as it stands; as defined while it is the bound
    // form of its definition, so that the written names bind afresh.
    const bool asDefined = !bound_ || userFilter_.SameObject(userFilterArgument_.Bound);
    WriteExpression(builder, kXiKwViewUserFilter, asDefined ? userFilterArgument_.Defined : userFilter_);
    if (sortOrder_.IsSet()) {
        builder.AddProperty(kXiKwViewSortOrder, kXiKindComposite);
        for (int32_t i = 0; i < sortOrder_->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp& column = *sortOrder_->ColumnAt(i);
            WriteName(builder, column.IsDescending() ? kXiKwViewDescending : kXiKwViewField,
                      OrderColumnText(column));
        }
        builder.EndComposite(kXiKwViewSortOrder);
    }
    builder.AddProperty(kXiKwViewOrderByKey, kXiKindBoolean);
    (void)builder.SetValue(XiValue(settings_.orderByKey_));
    builder.AddProperty(kXiKwViewLimit, kXiKindLong);
    (void)builder.SetValue(XiValue(settings_.recordLimit_));
    if (resultRow_.IsSet()) {
        builder.AddProperty(kXiKwViewAggregation, kXiKindComposite);
        WriteName(builder, kXiKwViewName, names_.recordName_);
        if (grouping_.aggregates_.IsSet())
            grouping_.aggregates_->WriteAll(builder);
        for (int32_t i = 0; grouping_.groupBy_.IsSet() && i < grouping_.groupBy_->GetColumnCount(); ++i)
            if (XiDbColumnImp* c = resultRow_->ColumnAtOrNull(i))
                WriteName(builder, kXiKwViewGroupColumn, XiDbShortColumnName(*c));
        builder.EndComposite(kXiKwViewAggregation);
    }
    for (int32_t i = 0; i < noRecordsHandlers_.GetCount(); ++i)
        noRecordsHandlers_.AtAs<XiDbNoRecordsImp>(i)->Write(builder);
    builder.EndComposite(kXiKwViewNode);
}

void XiDbViewImp::CopyInto(XiDbViewImp& target, const XiString& prefix, const XiString& suffix) const {
    if (rowGroup_.IsEmpty())
        return;
    const bool rename = !prefix.IsEmpty() || !suffix.IsEmpty();
    target.name_ = Derived(prefix, name_, suffix);
    target.names_.rowAlias_ = names_.rowAlias_;
    target.DetachTableClient();
    target.rowGroup_ = XiMake<XiDbRowGroupImp>(*rowGroup_);
    XiStringArray from(10), to(10);
    if (rename) {
        for (int32_t i = 0; i < target.rowGroup_->GetAccessRowCount(); ++i) {
            XiDbAccessRowImp& row = *target.rowGroup_->AccessRowAt(i);
            from.Append(row.GetName());
            to.Append(Derived(prefix, row.GetName(), suffix));
            row.SetName(to.At(i));
        }
        // A fresh copy, so that the group's context knows the new names.
        target.rowGroup_ = XiMake<XiDbRowGroupImp>(*target.rowGroup_);
    }
    if (filterArgument_.Defined.IsSet())
        target.filterArgument_.Set(CloneRenamed(filterArgument_.Defined, rename, from, to));
    if (userFilterArgument_.Defined.IsSet())
        target.userFilterArgument_.Set(CloneRenamed(userFilterArgument_.Defined, rename, from, to));
    target.settings_.orderByKey_ = settings_.orderByKey_;
    target.settings_.recordLimit_ = settings_.recordLimit_;
    target.settings_.storageMode_ = settings_.storageMode_;
    target.settings_.definitionLocked_ = true;
    target.sortOrderGiven_ = sortOrderGiven_;
    if (sortOrderGiven_ && sortOrder_.IsSet())
        target.sortOrder_ = XiMake<XiDbSortOrderImp>(*sortOrder_);
    target.names_.recordName_ = Derived(prefix, names_.recordName_, suffix);
    if (grouping_.groupBy_.IsSet() && grouping_.aggregates_.IsSet()) {
        target.resultRow_ = XiMake<XiDbRowImp>();
        target.grouping_.groupBy_ = XiMake<XiDbSortOrderImp>(*grouping_.groupBy_);
        target.grouping_.groupKeyFields_.RemoveAll();
        for (int32_t i = 0; i < grouping_.groupBy_->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp& orderColumn = *grouping_.groupBy_->ColumnAt(i);
            XiDbColumn column = target.rowGroup_->GetColumn(*orderColumn.GetPosition());
            if (column.IsEmpty())
                continue;
            target.resultRow_->AddColumn(orderColumn.GetText(), column->GetValue()->GetType(), false,
                                         column->GetInfo());
            XiDbColumnImp* made = target.resultRow_->ColumnAtOrNull(target.resultRow_->GetColumnCount() - 1);
            auto field =
                XiMake<XiDbFieldImp>(XiDbShortColumnName(*made), XiMake<XiDbDomainImp>(made->GetDataType()));
            field->SetPosition(i);
            target.grouping_.groupKeyFields_.Append(XiMake<XiDbIndexFieldImp>(field, false));
        }
        target.grouping_.aggregates_ = XiMake<XiDbAggregateListImp>();
        const XiResScope groupContext(target.rowGroup_->GetContext());
        for (int32_t i = 0; i < grouping_.aggregates_->GetCount(); ++i) {
            const XiDbAggregateImp& aggregate = *grouping_.aggregates_->At(i);
            XiExpr defined;
            if (aggregate.GetDefined().IsSet())
                defined = CloneRenamed(aggregate.GetDefined(), rename, from, to);
            ActionExpression argument;
            argument.Set(defined);
            XiExpr bound;
            if (defined.IsSet() && argument.Bind(groupContext, XiHandle<XiExprParserImp>()))
                bound = argument.Bound;
            auto copy = XiMake<XiDbAggregateImp>(aggregate.GetName(), aggregate.GetKind(), defined, bound,
                                                 aggregate.IsDistinct());
            copy->SetDisplayText(aggregate.GetDisplayText());
            target.grouping_.aggregates_->Add(copy);
            copy->AddResultColumn(*target.resultRow_);
        }
    }
    target.Prepare();
}

XiHandle<XiDbViewImp> XiDbViewImp::CreateSubView(const XiString& prefix, const XiString& suffix) const {
    auto view = XiMake<XiDbViewImp>();
    CopyInto(*view, prefix, suffix);
    return view;
}
