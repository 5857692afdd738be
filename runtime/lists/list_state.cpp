// The list's saved state: the view's sort order, the state of each column,
// the view's filter and the number of fixed columns, written as one
// composite of the window's layout and read back from it.
#include "runtime/lists/list_state.h"
#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "db/core/sort_order.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_steps.h"
#include "runtime/windows/hook.h"

namespace {

// Writes the list's layout state through a node builder and reads it back from the stored nodes.
// Save opens one composite and fills it in a fixed order, closing each nested composite before the
// next part. Restore walks the children as stored and hands each to RestoreProperty, which passes
// it to the view, a shown column or the list. Restore clears restoringColumns_ and RestoreColumn
// sets it at the first column it can show, so the old columns come down once per restore.
void AddInteger(XiResNodeBuilder& builder, XiResKeywordId id, int32_t value) {
    if (builder.AddProperty(id, kXiKindLong))
        (void)builder.SetValue(XiValue(value));
}

} // namespace

// Without a view the id, the part written by the hook and the fixed column count are still saved.
void XiCvListSavedState::Save(XiResNodeBuilder& builder) {
    if (!builder.AddProperty(kXiKwListState, kXiKindComposite))
        return;
    AddInteger(builder, kXiKwListStateId, list_.GetId());
    const XiDbSortOrder order = list_.view_.IsSet() ? list_.view_->GetSortOrder() : XiDbSortOrder();
    // An order without columns writes no 3052 at all, and a restore of that layout then leaves the
    // view's order as it is.
    if (order.IsSet() && order->GetColumnCount() > 0 &&
        builder.AddProperty(kXiKwListStateOrder, kXiKindComposite)) {
        for (int32_t i = 0; i < order->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp* column = order->ColumnAt(i);
            // The position is all that identifies a saved column, so one without a position is
            // left out and the later ones move up: of three columns whose second has none, the
            // first and third are saved.
            if (!column || column->GetPosition().IsEmpty() ||
                !builder.AddProperty(kXiKwListStateOrderColumn, kXiKindComposite))
                continue;
            AddInteger(builder, kXiKwListStateOrderRow, column->GetPosition()->GetRowIndex());
            AddInteger(builder, kXiKwListStateOrderField, column->GetPosition()->GetColumnIndex());
            if (builder.AddProperty(kXiKwListStateOrderDescending, kXiKindBoolean))
                (void)builder.SetValue(XiValue(column->IsDescending()));
            (void)builder.EndComposite(kXiKwListStateOrderColumn);
        }
        (void)builder.EndComposite(kXiKwListStateOrder);
    }
    // The sort composite is closed by now, so what the hook writes lands directly in the list's
    // composite.
    XiCvHookImp(&list_).XiCvHookImp::WriteLayout(builder);
    if (list_.view_.IsSet() && list_.view_->UserFilterRef().IsSet() &&
        builder.AddProperty(kXiKwListStateFilter, kXiKindExpression))
        (void)builder.SetExpression(list_.view_->UserFilterRef());
    // Written after the columns' state, so a restore, which follows the stored order, sets the
    // count when the columns are already back.
    AddInteger(builder, kXiKwListStateFixedColumns, list_.GetFixedColumnCount());
    (void)builder.EndComposite(kXiKwListState);
}

// The id is neither compared with the list's own nor reported as unknown. The sort marks are
// updated last, when both the view's order and the shown columns are final.
void XiCvListSavedState::Restore(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    restoringColumns_ = false;
    XiCvEachChildProperty(reader, [&](XiResourceImp& property) {
        if (property.GetKeywordId() != kXiKwListStateId && !RestoreProperty(property, options))
            property.ReportUnknownProperty();
    });
    list_.Sorting().UpdateSortMarks();
}

// True means that the keyword is one of the list's, not that its value took effect: an order held
// back by the options or a filter that does not bind also gives true.
bool XiCvListSavedState::RestoreProperty(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    switch (reader.GetKeywordId()) {
    case kXiKwListStateOrder: {
        XiDbSortOrder order;
        // The order is read even when the options hold it back, so unknown children in it are
        // still reported.
        ReadSortOrder(reader, order);
        if (list_.view_.IsSet() && options.applySortOrder)
            list_.view_->SetSortOrder(order);
        return true;
    }
    // The composite is read twice, first for the id and then by the column for its settings. That
    // works because XiCvEachChildProperty gives each child a reader of its own and does not
    // advance this one.
    case kXiKwListStateColumn:
        // The shown column takes back the user's width, colour, font and filter.
        if (XiCvColumnImp* shown = RestoreColumn(reader))
            shown->ReadConfig(reader, options);
        return true;
    case kXiKwListStateFilter: {
        ActionExpression filter;
        filter.Set(reader.GetValue());
        // A filter that no longer binds leaves the view's own.
        if (list_.view_.IsSet() && list_.view_->GetRowGroup().IsSet() &&
            filter.Bind(XiResScope(list_.view_->GetRowGroup()->GetContext()), XiHandle<XiExprParserImp>()) &&
            filter.Bound.IsSet())
            list_.view_->SetFilter(filter.Bound);
        return true;
    }
    case kXiKwListStateFixedColumns:
        list_.SetFixedColumnCount(XiCvIntegerOf(reader));
        return true;
    default:
        return false;
    }
}

XiCvColumnImp* XiCvListSavedState::RestoreColumn(XiResourceImp& reader) {
    // The id is the 1050 property; a column without value expression
    // writes it first, one with an expression second.
    int32_t id = 0;
    int32_t index = 0;
    bool byKeyword = false;
    XiCvEachChildProperty(reader, [&](XiResourceImp& property) {
        const bool isId = property.GetKeywordId() == kXiKwListStateId;
        // The first 1050 child wins; without one the second child counts. Children 1050 = 7, then
        // 20 give 7; a text, then 20 give 20; a text, 20, then 1050 = 7 take 20 first and end at
        // 7.
        if (isId && !byKeyword) {
            id = XiCvIntegerOf(property);
            byKeyword = true;
        } else if (index == 1 && !byKeyword) {
            id = XiCvIntegerOf(property);
        }
        ++index;
    });
    XiHandle<XiCvColumnImp> object;
    list_.FindColumnObject(object, id);
    XiHandle<XiControlImp> control;
    if (object.IsSet())
        object->MakeControl(control);
    if (control.IsEmpty())
        return nullptr; // nothing to show: the shown columns stay
    // The saved columns replace the ones the list shows: restoring twice
    // must not show a column twice.
    if (!restoringColumns_) {
        restoringColumns_ = true;
        // The children are collected before any is removed, since removing during the walk could
        // shift the indexes and skip a neighbour.
        std::vector<XiHandle<XiControlImp>> down;
        for (int32_t i = 0; i < list_.GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list_.GetChild(child, i);
            XiHandle<XiCvColumnImp> defined;
            // Only children whose id belongs to a defined column are taken down; the list's other
            // children stay.
            if (child.IsSet())
                list_.FindColumnObject(defined, child->GetId());
            if (defined.IsSet())
                down.push_back(child);
        }
        for (const XiHandle<XiControlImp>& child : down)
            list_.Columns().RemoveShownColumn(*child);
    }
    list_.AttachChild(control, false);
    // A control of another kind stays attached too, but the caller gets null and reads no settings
    // into it.
    return control->IsKindOf(XiCvColumnImp::StaticTypeId()) ? static_cast<XiCvColumnImp*>(control.Get())
                                                            : nullptr;
}

void XiCvListSavedState::ReadSortOrder(XiResourceImp& reader, XiDbSortOrder& out) {
    out = XiMake<XiDbSortOrderImp>();
    XiCvEachChildProperty(reader, [&](XiResourceImp& property) {
        if (property.GetKeywordId() != kXiKwListStateOrderColumn) {
            property.ReportUnknownProperty();
            return;
        }
        // A second column at a position already in the order is skipped.
        if (XiHandle<XiDbOrderColumnImp> column = ReadOrderColumn(property); column.IsSet())
            (void)out->AddOrderColumn(column);
    });
}

// The children may come in any order, and a missing one keeps its default: ascending, row 0,
// column 0.
XiHandle<XiDbOrderColumnImp> XiCvListSavedState::ReadOrderColumn(XiResourceImp& reader) {
    bool descending = false;
    int32_t row = 0;
    int32_t column = 0;
    XiCvEachChildProperty(reader, [&](XiResourceImp& property) {
        switch (property.GetKeywordId()) {
        case kXiKwListStateOrderDescending:
            descending = property.GetBoolean();
            break;
        case kXiKwListStateOrderRow:
            row = XiCvIntegerOf(property);
            break;
        case kXiKwListStateOrderField:
            column = XiCvIntegerOf(property);
            break;
        default:
            break;
        }
    });
    // A saved place outside the row group (the view changed) is dropped.
    const XiDbRowGroup group = list_.view_.IsSet() ? list_.view_->GetRowGroup() : XiDbRowGroup();
    // The row is checked before it is fetched, and the column once the row's values are known to
    // exist. With 2 access rows, row 2 is refused; with 5 columns in the row, column 4 is kept and
    // 5 refused.
    if (group.IsEmpty() || row < 0 || row >= group->GetAccessRowCount() || column < 0)
        return {};
    const XiDbRow& values = group->AccessRowAt(row)->GetRow();
    if (values.IsEmpty() || column >= values->GetColumnCount())
        return {};
    return XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(row, column), descending);
}
