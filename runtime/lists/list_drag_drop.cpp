// Rows dragged out of a data-bound list and dropped onto it, as the list's
// drag-and-drop rules allow: the drag condition is evaluated with the row's
// record current, and a drag over or a drop lends the record under the
// point to the drop row group, in whose context the rules answer.
#include "runtime/lists/list_drag_drop.h"

#include "db/core/table.h"
#include "runtime/lists/list.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/interface.h"
#include "xi/classes/event_records.h"
#include "xi/lib/list_events.h"
#include "xi/lib/xi_obj.h"
#include "xi/list/list_manager.h"

void XiCvListDragDrop::BindRules(const XiHandle<XiResVariableContextImp>& context) {
    if (dropInfo_.IsSet() && MakeDropRowGroup(context))
        dropInfo_->Bind(XiHandle<XiResVariableContextImp>(dropGroup_->GetContext().Get()));
}

void XiCvListDragDrop::BeginRowDrag(int32_t index) {
    if (list_.view_.IsEmpty() || dropInfo_.IsEmpty() || dropInfo_->GetDropCondition().IsEmpty())
        return;
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    XiDbTableImp* table = list_.view_->GetTable();
    XiDbRowGroup current = list_.view_->GetRowGroup();
    // No record (the insert row among them): no drag.
    if (!interface || !table || current.IsEmpty() || !list_.RecordOfRow(index, current))
        return;
    XiHandle<XiControlImp> keep(&list_); // the condition may close the window
    XiValue allowed;
    dropInfo_->GetDropCondition().Evaluate(allowed, XiExprContext(interface->GetContext()), false);
    if (allowed.IsEmpty() || allowed->IsNull() || !allowed.AsBoolean())
        return;
    XiCvDragRows drag{XiHandle<XiDbTableImp>(table)};
    if (list_.Selection().Keeps()) {
        XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*list_.view_->GetRowGroup());
        for (const int32_t selected : list_.Selection().Indexes())
            if (list_.view_->GetRecordAt(selected, record))
                drag.AddRow(*record->GetFirstRow());
    }
    // Without a selection to drag the dragged row goes alone.
    if (drag.GetRowCount() == 0)
        drag.AddRow(*current->GetFirstRow());
    (void)drag.DoDragDrop();
}

bool XiCvListDragDrop::MakeDropRowGroup(const XiHandle<XiResVariableContextImp>& context) {
    XiDbTableImp* table = list_.view_.IsSet() ? list_.view_->GetTable() : nullptr;
    if (!table || context.IsEmpty())
        return false;
    dropGroup_ = XiMake<XiDbRowGroupImp>(*table);
    if (!list_.view_->GetName().IsEmpty())
        dropGroup_->RenameFirstRow(list_.view_->GetName());
    dropGroup_->Bind(XiResScope(context.Get()));
    return dropGroup_->GetAccessRowCount() > 0;
}

bool XiCvListDragDrop::DragOrDrop(XiCvDropRecord& record, bool drop, bool& upperHalf) {
    upperHalf = false;
    if (dropInfo_.IsEmpty() || list_.view_.IsEmpty() || !list_.IsVisible() || !list_.IsEnabled())
        return false;
    XiRect rect;
    list_.GetRect(rect);
    const XiPoint& p = record.point;
    if (p.horizontal < rect.left || p.horizontal > rect.right || p.vertical < rect.top ||
        p.vertical > rect.bottom)
        return false;
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (!interface || interface->GetContext().IsEmpty())
        return false;
    // The rows the XI list holds, from the first: the first one under the
    // point is the target; the last one looked at gives the half.
    XiRect examined = rect;
    int32_t target = -1;
    if (LM lm = list_.GetCObject() ? XiListLm(list_.GetCObject()) : nullptr) {
        const int32_t rows = lm_get_nbr_recs(lm);
        for (int32_t r = 0; r < rows && target < 0; ++r) {
            XiRect row{};
            lm_get_rect(lm, kLmRow, r, &row);
            examined = row;
            if (row.top <= p.vertical && p.vertical < row.bottom && row.left <= p.horizontal &&
                p.horizontal < row.right)
                target = r;
        }
    }
    // Rules that were never bound with the list get the group now, in the
    // window's context.
    if (dropGroup_.IsEmpty() &&
        !MakeDropRowGroup(XiHandle<XiResVariableContextImp>(interface->GetContext().Get())))
        return false;
    if (target < 0 || !list_.RecordOfRow(target, dropGroup_)) {
        const XiDbRow& row = dropGroup_->GetFirstRow();
        if (row.IsSet())
            row->ResetColumns();
    }
    upperHalf = p.vertical < (examined.top + examined.bottom) / 2;
    // The rules' actions may close the window: the list and its rules stay
    // until they are through.
    XiHandle<XiControlImp> keep(&list_);
    XiHandle<XiCvDropInfoImp> rules(dropInfo_);
    XiDbRowGroup group(dropGroup_);
    const XiHandle<XiResVariableContextImp> context(group->GetContext().Get());
    if (drop)
        rules->Drop(record, context, !upperHalf);
    else
        record.accept = rules->CanDrop(record, context, true);
    return true;
}

// --- The list's drop events ------------------------------------------------------------

bool XiCvListImp::CanDrop(XiDropEvent& drop) {
    XiCvDropRecord record = XiCvDropRecordOf(drop);
    bool upper = false;
    if (!dragDrop_.DragOver(record, upper))
        return false;
    drop.answers[0] = record.accept;
    drop.answers[2] = upper;
    return true;
}

bool XiCvListImp::Drop(XiDropEvent& drop) {
    XiCvDropRecord record = XiCvDropRecordOf(drop);
    bool upper = false;
    if (!dragDrop_.DropHere(record, upper))
        return false;
    drop.answers[0] = true;
    drop.answers[2] = upper;
    return true;
}
