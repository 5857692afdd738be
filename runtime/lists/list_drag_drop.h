#pragma once

#include <cstdint>

#include "core/object.h"
#include "db/core/row_group.h"
#include "runtime/windows/drop_info.h"

class XiCvListImp;
class XiResVariableContextImp;

// Dragging rows out of a data-bound list and dropping onto it, by the
// list's drag-and-drop rules (3687). A member of its list: it holds the
// rules and the drop row group, a row of the view's table named after the
// view in which the rules answer for the row under the point. GUI thread
// only.
class XiCvListDragDrop {
public:
    explicit XiCvListDragDrop(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListDragDrop(const XiCvListDragDrop&) = delete;
    XiCvListDragDrop& operator=(const XiCvListDragDrop&) = delete;

    // The list's drag-and-drop rules; their drag condition allows a drag.
    void SetDropInfo(const XiHandle<XiCvDropInfoImp>& info) { dropInfo_ = info; }
    const XiHandle<XiCvDropInfoImp>& GetDropInfo() const noexcept { return dropInfo_; }
    // The values of the row under the last drag or drop; empty before one.
    const XiDbRowGroup& GetDropRowGroup() const noexcept { return dropGroup_; }
    // BindNames' step: the drop row group made in the context, and the
    // rules bound in its context, which reaches the window's names beyond
    // it. Nothing without rules.
    void BindRules(const XiHandle<XiResVariableContextImp>& context);
    // The row group names a table the list holds: it goes before the table.
    void ReleaseRowGroup() { dropGroup_.Reset(); }

    // Drags rows out of the list when the drag condition, evaluated with the
    // row's record current, is true: the selected records when the list
    // keeps a selection and has some, else the row's record. Nothing
    // without a record at the XI row (the insert row has none), a drag
    // condition, or when it is false.
    void BeginRowDrag(int32_t index);
    // A drag over the list (native event 29) and a drop on it (30). They
    // answer false (not taken) without drop rules, view or interface, while
    // the list is disabled or hidden, or when the point lies outside it.
    // Otherwise the row under the point lends its record to the drop row
    // group (an empty row of defaults when no row or record is there), the
    // rules answer in that group's context, which reaches the window's names
    // beyond it, and upperHalf tells whether the point lies above the middle
    // of that row (of the last row, or of the list when it shows none). A
    // drag sets the record's accept answer; a drop passes the rules "after"
    // (true when the point lies in the lower half).
    bool DragOver(XiCvDropRecord& record, bool& upperHalf) { return DragOrDrop(record, false, upperHalf); }
    bool DropHere(XiCvDropRecord& record, bool& upperHalf) { return DragOrDrop(record, true, upperHalf); }

private:
    // The drop row group: a row of the view's table named after the view,
    // bound in the context; false without a view's table or context.
    bool MakeDropRowGroup(const XiHandle<XiResVariableContextImp>& context);
    // DragOver and DropHere: the steps they share, then the rules' answer.
    bool DragOrDrop(XiCvDropRecord& record, bool drop, bool& upperHalf);

    XiCvListImp& list_;
    XiHandle<XiCvDropInfoImp> dropInfo_; // may be empty
    XiDbRowGroup dropGroup_;             // see MakeDropRowGroup; made by BindRules or the first drag over
};
