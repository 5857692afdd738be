// The list's test snapshot: its view's order and filter, every record of the
// view with its values and whether it is selected, each column's own
// snapshot, and what the XI list has selected, so that two runs of a
// recorded test can be compared.
#include "runtime/lists/list_snapshot.h"
#include "core/defs/node_builder.h"
#include "db/core/sort_order.h"
#include "runtime/lists/list.h"
#include "runtime/windows/hook.h"
#include "xi/lib/list_events.h"
#include "xi/list/cell_range.h"

namespace {

// The snapshot's keywords (the list itself is its type code, 3121).
enum : XiResKeywordId {
    kXiKwSnapshotId = 1050,
    kXiKwSnapshotView = 2145,
    kXiKwSnapshotOrder = 3052,
    kXiKwSnapshotOrderColumn = 3434,
    kXiKwSnapshotName = 1004,
    kXiKwSnapshotRow = 3037,
    kXiKwSnapshotColumn = 3172,
    kXiKwSnapshotDescending = 2031,
    kXiKwSnapshotFilter = 3142,
    kXiKwSnapshotRecord = 3842,
    kXiKwSnapshotSelected = 3638,
    kXiKwSnapshotValue = 1028,
    kXiKwSnapshotChild = 3123,
    kXiKwSnapshotSelection = 3840,
    kXiKwSnapshotSelectedRow = 3148,
    kXiKwSnapshotCell = 3841,
    kXiKwSnapshotCellNumber = 3579,
    kXiKwSnapshotCellColumn = 3123,
};
// The filter's text as a script writes it.
constexpr int32_t kXiExprTextScript = 3;

// A composite the schema knows by the id, else an anonymous one.
bool Open(XiResNodeBuilder& builder, XiResKeywordId id) {
    return builder.BeginNode(id) || builder.AddProperty(id, kXiKindComposite);
}

void AddInteger(XiResNodeBuilder& builder, XiResKeywordId id, int32_t value) {
    if (builder.AddProperty(id, kXiKindLong))
        (void)builder.SetValue(XiValue(value));
}

void AddBoolean(XiResNodeBuilder& builder, XiResKeywordId id, bool value) {
    if (builder.AddProperty(id, kXiKindBoolean))
        (void)builder.SetValue(XiValue(value));
}

void AddText(XiResNodeBuilder& builder, XiResKeywordId id, const XiString& text) {
    if (builder.AddProperty(id, kXiKindString))
        (void)builder.SetValue(XiValue(text));
}

} // namespace

void XiCvListSnapshot::Write(XiResNodeBuilder& builder) {
    if (!Open(builder, kXiTypeDataBoundList))
        return;
    AddInteger(builder, kXiKwSnapshotId, list_.GetId());
    if (list_.view_.IsSet() && Open(builder, kXiKwSnapshotView)) {
        WriteView(builder);
        (void)builder.EndComposite(kXiKwSnapshotView);
    }
    // Each child with a hook writes its own snapshot inside a composite.
    for (int32_t i = 0; i < list_.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        list_.GetChild(child, i);
        if (child.IsEmpty())
            continue;
        SendHookEvent(*child, [&](XiCvHookImp& hook) {
            if (!Open(builder, kXiKwSnapshotChild))
                return;
            hook.WriteState(builder);
            (void)builder.EndComposite(kXiKwSnapshotChild);
        });
    }
    WriteSelection(builder);
    (void)builder.EndComposite(kXiTypeDataBoundList);
}

void XiCvListSnapshot::WriteView(XiResNodeBuilder& builder) {
    assert(list_.view_.IsSet());
    const XiDbSortOrder order = list_.view_->GetSortOrder();
    const XiDbRowGroup& group = list_.view_->GetRowGroup();
    if (order.IsSet() && order->GetColumnCount() > 0 && Open(builder, kXiKwSnapshotOrder)) {
        for (int32_t i = 0; i < order->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp* column = order->ColumnAt(i);
            if (!column || column->GetPosition().IsEmpty() || !Open(builder, kXiKwSnapshotOrderColumn))
                continue;
            const XiDbArrayPositionImp& position = *column->GetPosition();
            const XiDbColumn named = group.IsSet() ? group->GetColumn(position) : XiDbColumn();
            AddText(builder, kXiKwSnapshotName, named.IsSet() ? named->GetName() : XiString());
            AddInteger(builder, kXiKwSnapshotRow, position.GetRowIndex());
            AddInteger(builder, kXiKwSnapshotColumn, position.GetColumnIndex());
            AddBoolean(builder, kXiKwSnapshotDescending, column->IsDescending());
            (void)builder.EndComposite(kXiKwSnapshotOrderColumn);
        }
        (void)builder.EndComposite(kXiKwSnapshotOrder);
    }
    if (XiExpr& filter = list_.view_->UserFilterRef(); filter.IsSet()) {
        XiString text;
        filter->ToTextAs(text, kXiExprTextScript);
        AddText(builder, kXiKwSnapshotFilter, text);
    }
    // The selection view is walked beside the view: both hold their records
    // in the same order, so one step of it per selected record.
    const XiCvListSelection& selection = list_.Selection();
    XiDbRowGroup selected;
    bool moreSelected =
        selection.GetView().IsSet() && selection.GetView()->First(selected) && selected.IsSet();
    XiDbRowGroup record;
    int32_t number = 0;
    for (bool more = list_.view_->First(record); more && record.IsSet();) {
        if (!Open(builder, kXiKwSnapshotRecord))
            break;
        AddInteger(builder, kXiKwSnapshotRow, ++number);
        const XiDbRow& row = record->GetFirstRow();
        bool isSelected = false;
        if (selection.GetView().IsSet()) {
            isSelected = moreSelected && row.IsSet() && selected->GetFirstRow().IsSet() &&
                         selected->GetFirstRow()->Compare(*row) == 0;
            if (isSelected) {
                XiDbRowGroup next;
                moreSelected = selection.GetView()->Next(selected, next) && next.IsSet();
                selected = next;
            }
        } else if (selection.GetTable().IsSet()) {
            isSelected = list_.IsRecordMarked(record);
        }
        if (isSelected)
            AddBoolean(builder, kXiKwSnapshotSelected, true);
        for (int32_t c = 0; row.IsSet() && c < row->GetColumnCount(); ++c)
            builder.AddValueProperty(kXiKwSnapshotValue, row->ColumnAt(c)->GetValue());
        (void)builder.EndComposite(kXiKwSnapshotRecord);
        XiDbRowGroup next;
        more = list_.view_->Next(record, next);
        record = next;
    }
}

void XiCvListSnapshot::WriteSelection(XiResNodeBuilder& builder) {
    if (!list_.IsCreated())
        return;
    LM lm = XiListLm(list_.GetCObject());
    if (!lm)
        return;
    XiCellRangeImp range(lm);
    if (range.IsColumnSelection()) {
        range.ResetColumns();
        int32_t column = range.NextColumn();
        if (column < 0 || !Open(builder, kXiKwSnapshotSelection))
            return;
        for (; column >= 0; column = range.NextColumn())
            AddInteger(builder, kXiKwSnapshotCellColumn, column);
        (void)builder.EndComposite(kXiKwSnapshotSelection);
        return;
    }
    range.ResetRows();
    int32_t row = range.NextRow();
    if (row < 0 || !Open(builder, kXiKwSnapshotSelection))
        return;
    // Whole rows are selected when the first row's selected columns run
    // from 0 without a gap through every column of the list.
    int32_t run = 0;
    range.ResetColumns();
    for (int32_t column = range.NextColumn(); column == run; column = range.NextColumn())
        ++run;
    const bool wholeRows = run == lm_get_nbr_columns(lm);
    int32_t cell = 0;
    for (; row >= 0; row = range.NextRow()) {
        if (wholeRows) {
            AddInteger(builder, kXiKwSnapshotSelectedRow, row);
            continue;
        }
        range.ResetColumns();
        for (int32_t column = range.NextColumn(); column >= 0; column = range.NextColumn()) {
            if (!Open(builder, kXiKwSnapshotCell))
                continue;
            AddInteger(builder, kXiKwSnapshotCellNumber, ++cell);
            AddInteger(builder, kXiKwSnapshotCellColumn, column);
            AddInteger(builder, kXiKwSnapshotSelectedRow, row);
            (void)builder.EndComposite(kXiKwSnapshotCell);
        }
    }
    (void)builder.EndComposite(kXiKwSnapshotSelection);
}
