// The list's text search: from the first record, or from the record after
// the focused row, the next record whose text in a column matches a pattern
// (without case, "*" any run, "?" any one character) is shown and its cell
// takes the focus.
#include "runtime/lists/list_search.h"
#include "db/fileeng/validation.h"
#include "platform/os/string_compare.h"
#include "runtime/lists/list.h"
#include "runtime/windows/display_text.h"
#include "runtime/windows/interface.h"
#include "xin/app.h"
#include "xin/services/scroll_clipboard.h"

XiValue XiCvColumnImp::EvaluateExpression(const XiExprContext& context) {
    XiValue value;
    if (value_.IsEmpty() || !value_.IsEvaluable() || context.IsEmpty())
        return value;
    value_.Evaluate(value, context, false);
    return value;
}

bool XiCvListImp::FocusSearch(XiControlImp* column, const XiString& text, bool fromFocus,
                              XiControlImp* second) {
    return search_.StartSearch(column, text, fromFocus, second);
}

void XiCvListSearch::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // The search text is stored into it: only a place that can be assigned.
    if (!variable_.IsEmpty() && (!variable_.Bind(XiResScope(context), XiExprParser()) ||
                                 variable_.IsEmpty() || !variable_.Bound->IsAccessor()))
        variable_.Set(XiExpr());
    CheckSearchColumn();
}

void XiCvListSearch::CheckSearchColumn() {
    const int32_t id = list_.GetSearchColumn();
    if (id == 0 || list_.view_.IsEmpty())
        return;
    XiHandle<XiControlImp> found;
    list_.FindById(found, id);
    // The field the view finds records by first: its first sort column, else
    // the first field of its key.
    XiHandle<XiDbArrayPositionImp> sorted;
    if (const XiDbSortOrder& order = list_.view_->GetSortOrder();
        order.IsSet() && order->GetColumnCount() > 0) {
        sorted = order->ColumnAt(0)->GetPosition();
    } else if (const XiHandleArray* key = list_.view_->GetKeyFields(); key && key->GetCount() > 0) {
        if (const auto* part = key->AtAs<XiDbIndexFieldImp>(0))
            sorted = XiMake<XiDbArrayPositionImp>(0, part->GetFieldPosition());
    }
    bool accepted = false;
    if (sorted.IsSet() && found.IsSet() && found->IsKindOf(XiCvColumnImp::StaticTypeId())) {
        const XiDbRowGroup& group = list_.view_->GetRowGroup();
        const XiDbColumn field = group->FindColumn(static_cast<XiCvColumnImp&>(*found).GetFieldName(), true);
        const XiHandle<XiDbArrayPositionImp> bound =
            field.IsSet() ? group->PositionOfColumn(field) : XiHandle<XiDbArrayPositionImp>();
        const int32_t type = field.IsSet() ? field->GetValue()->GetTypeCode() : -1;
        accepted =
            bound.IsSet() && bound->SamePlace(*sorted) && (type == kXiTypeString || type == kXiTypeVarString);
    }
    if (!accepted)
        list_.EnableTypeAheadSearch();
}

bool XiCvListSearch::StartSearch(XiControlImp* column, const XiString& pattern, bool fromFocus,
                                 XiControlImp* focusColumn) {
    if (!column)
        return false;
    XiDbRowGroup searchRow;
    return list_.SearchText(column, searchRow, pattern, fromFocus, focusColumn);
}

bool XiCvListSearch::SearchStart(XiDbRowGroup& searchRow, bool fromFocus, int32_t& index) {
    assert(list_.view_.IsSet());
    if (!fromFocus) {
        index = 0;
        return list_.view_->First(searchRow) && searchRow.IsSet();
    }
    // The record of the focused cell's row; a list the focus is not in
    // goes on from the record it focused last.
    XiDbRowGroup focused;
    XiHandle<XiControlImp> focus;
    if (list_.focus_.Holds(focus) && focus->IsKindOf(XiCellImp::StaticTypeId())) {
        if (const XiCvListRow* row =
                list_.RowWindow().RowRecordAtXiRow(static_cast<XiCellImp&>(*focus).GetRow()))
            focused = row->GetRecord();
    } else if (list_.focus_.GetIndex() >= 0) {
        (void)list_.view_->GetRecordAt(list_.focus_.GetIndex(), focused);
    }
    if (focused.IsEmpty() || list_.records_.IsInsertRow(focused))
        return false;
    index = list_.view_->IndexOf(focused) + 1;
    return index > 0 && list_.view_->Next(focused, searchRow) && searchRow.IsSet();
}

XiString XiCvListSearch::SearchedText(XiControlImp& column, const XiDbRowGroup& searchRow, int32_t index) {
    XiString text;
    if (!column.IsKindOf(XiCvColumnImp::StaticTypeId()))
        return text;
    auto& runtime = static_cast<XiCvColumnImp&>(column);
    XiValue value;
    if (runtime.IsBound()) {
        if (XiDbColumnImp* field = runtime.GetRowColumn(*searchRow))
            value = field->GetValue();
    } else if (!runtime.GetFieldName().IsEmpty()) {
        // A column of a field that is not (yet) bound to the list's view.
        if (const XiDbColumn field = searchRow->FindColumn(runtime.GetFieldName(), true); field.IsSet())
            value = field->GetValue();
    } else if (runtime.IsRowNumberColumn()) {
        const int32_t before = list_.records_.HasInsertRow() &&
                                       list_.records_.GetInsertPosition() == XiCvListImp::InsertRow::kFirst
                                   ? 1
                                   : 0;
        value = XiValue(index + before + 1);
    } else {
        // The column's own expression sees the record through the cell row group.
        XiDbRowGroupImp& cells = list_.rowWindow_.LoadCellRowGroup(*searchRow);
        value = runtime.EvaluateExpression(XiExprContext(cells.GetContext().Get()));
    }
    if (value.IsEmpty())
        return text;
    if (const XiDbValidateDef& format = runtime.GetFormat(); format.IsSet())
        return XiDbValidateDefImp::FormatValue(*format, text, value);
    return FormatValueText(text, value);
}

bool XiCvListSearch::SearchText(XiControlImp* column, XiDbRowGroup& searchRow, const XiString& pattern,
                                bool fromFocus, XiControlImp* focusColumn) {
    if (list_.view_.IsEmpty() || !column)
        return false;
    int32_t index = 0;
    if (!SearchStart(searchRow, fromFocus, index))
        return false;
    XiControlImp* focusAt = list_.focus_.InputColumnFor(focusColumn ? focusColumn : column);
    // The whole text must match; letters are compared upper-cased.
    while (!XinWildcardMatch(SearchedText(*column, searchRow, index).c_str(), pattern.c_str(), 0)) {
        XiDbRowGroup next;
        if (!list_.view_->Next(searchRow, next) || next.IsEmpty())
            return false;
        searchRow = next;
        ++index;
    }
    list_.focus_.Set(searchRow, index, focusAt);
    const int32_t row = list_.reload_.ShowRecord(searchRow, 0);
    if (row >= 0 && focusAt && focusAt->IsKindOf(XiColumnImp::StaticTypeId())) {
        XiHandle<XiCellImp> cell;
        static_cast<XiColumnImp*>(focusAt)->GetCell(cell, row);
        if (cell.IsSet())
            cell->SetFocus();
    }
    return true;
}

void XiCvListSearch::OnSearchText(const XiCvSearchEvent& event) {
    if (!event.recordOnly && !SearchFor(event.text))
        return;
    searchText_ = event.text;
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (!variable_.IsEmpty() && interface && interface->GetContext().IsSet())
        (void)XiCvAssignThrough(variable_, XiHandle<XiResVariableContextImp>(interface->GetContext().Get()),
                                XiValue(event.text));
}

bool XiCvListSearch::SearchFor(const XiString& text) {
    if (text.IsEmpty()) {
        list_.XiScroll(kXiScrollSearchTop);
        XiDbRowGroup first;
        if (list_.XiRowCount() > 0 && list_.XiRowRecord(0, first)) {
            list_.XiSelectRow(0);
            list_.SetCurrentRecord(first);
            list_.AssignLinkValues(first);
        }
        return true;
    }
    if (list_.view_.IsEmpty()) {
        XinBeep();
        return false;
    }
    // The key: empty values but for the search column's field.
    XiDbRowGroup key = XiMake<XiDbRowGroupImp>(*list_.view_->GetRowGroup());
    for (int32_t i = 0; i < key->GetAccessRowCount(); ++i)
        if (const XiDbRow& row = key->AccessRowAt(i)->GetRow(); row.IsSet())
            row->SetAllNull();
    key->Refresh();
    XiHandle<XiCvColumnImp> column;
    list_.FindColumnObject(column, list_.GetSearchColumn());
    XiDbColumn field = column.IsSet() ? column->GetBoundColumn(*key) : XiDbColumn();
    if (field.IsSet())
        (void)field->GetValue()->AssignFrom(XiValue(text));
    XiDbRowGroup found;
    if (field.IsEmpty() || !list_.view_->Seek(key, found)) {
        XinBeep();
        return false;
    }
    XiString foundText;
    const XiDbColumn foundField = column->GetBoundColumn(*found);
    if (foundField.IsSet())
        FormatValueText(foundText, foundField->GetValue());
    const int32_t n = std::min(text.GetLength(), foundText.GetLength());
    const bool same = n != 0 && plat::XinStringCompareN(text.c_str(), foundText.c_str(), n) == 0;
    if (n != 0) {
        int32_t row = list_.FindRow(found);
        const bool visible = list_.IsCreated() && row >= 0 && row >= list_.GetFirstVisibleRow() &&
                             row <= list_.GetLastVisibleRow();
        if (!visible) {
            XiCvListRow* record = list_.TakeRowRecord();
            record->SetRecord(XiMake<XiDbRowGroupImp>(*found));
            if (list_.IsCreated())
                list_.ScrollToRecord(XiListPosition{0, record->GetNumber(), 0, 0});
            row = 0;
        }
        list_.XiSelectRow(row);
        list_.SetCurrentRecord(found);
        list_.AssignLinkValues(found);
    }
    if (!same) {
        XinBeep();
        return false;
    }
    return true;
}
