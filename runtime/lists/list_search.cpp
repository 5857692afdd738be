// The list's text search: from the first record, or from the record after
// the focused row, the next record whose text in a column matches a pattern
// (without case, "*" any run, "?" any one character) is shown and its cell
// takes the focus.
#include "db/fileeng/validation.h"
#include "runtime/lists/list.h"
#include "runtime/windows/display_text.h"
#include "runtime/windows/interface.h"
#include "xin/services/scroll_clipboard.h"

XiValue XiCvColumnImp::EvaluateExpression(const XiExprContext& context) {
    XiValue value;
    if (value_.IsEmpty() || !value_.IsEvaluable() || context.IsEmpty())
        return value;
    value_.Evaluate(value, context, false);
    return value;
}

bool XiCvListImp::StartSearch(XiControlImp* column, const XiString& pattern, bool fromFocus,
                              XiControlImp* focusColumn) {
    if (!column)
        return false;
    XiDbRowGroup searchRow;
    return SearchText(column, searchRow, pattern, fromFocus, focusColumn);
}

bool XiCvListImp::SearchStart(XiDbRowGroup& searchRow, bool fromFocus, int32_t& index) {
    assert(view_.IsSet());
    if (!fromFocus) {
        index = 0;
        return view_->First(searchRow) && searchRow.IsSet();
    }
    // The record of the focused cell's row; a list the focus is not in
    // goes on from the record it focused last.
    XiDbRowGroup focused;
    XiHandle<XiControlImp> focus;
    if (HoldsFocus(focus) && focus->IsKindOf(XiCellImp::StaticTypeId())) {
        if (const XiCvListRow* row = RowRecordAtXiRow(static_cast<XiCellImp&>(*focus).GetRow()))
            focused = row->GetRecord();
    } else if (focusIndex_ >= 0) {
        (void)view_->GetRecordAt(focusIndex_, focused);
    }
    if (focused.IsEmpty() || IsInsertRow(focused))
        return false;
    index = view_->IndexOf(focused) + 1;
    return index > 0 && view_->Next(focused, searchRow) && searchRow.IsSet();
}

XiString XiCvListImp::SearchedText(XiControlImp& column, const XiDbRowGroup& searchRow, int32_t index) {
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
        const int32_t before = HasInsertRow() && insertRow_ == InsertRow::kFirst ? 1 : 0;
        value = XiValue(index + before + 1);
    } else {
        // The column's own expression sees the record through the cell row group.
        if (cellGroup_.IsEmpty())
            cellGroup_ = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
        cellGroup_->CopyFrom(*searchRow);
        value = runtime.EvaluateExpression(XiExprContext(cellGroup_->GetContext().Get()));
    }
    if (value.IsEmpty())
        return text;
    if (const XiDbValidateDef& format = runtime.GetFormat(); format.IsSet())
        return XiDbValidateDefImp::FormatValue(*format, text, value);
    return FormatValueText(text, value);
}

bool XiCvListImp::SearchText(XiControlImp* column, XiDbRowGroup& searchRow, const XiString& pattern,
                             bool fromFocus, XiControlImp* focusColumn) {
    if (view_.IsEmpty() || !column)
        return false;
    int32_t index = 0;
    if (!SearchStart(searchRow, fromFocus, index))
        return false;
    XiControlImp* focusAt = InputColumnFor(focusColumn ? focusColumn : column);
    // The whole text must match; letters are compared upper-cased.
    while (!XinWildcardMatch(SearchedText(*column, searchRow, index).c_str(), pattern.c_str(), 0)) {
        XiDbRowGroup next;
        if (!view_->Next(searchRow, next) || next.IsEmpty())
            return false;
        searchRow = next;
        ++index;
    }
    focusIndex_ = index;
    focusRecord_ = searchRow;
    focusColumn_ = focusAt;
    const int32_t row = ShowRecord(searchRow, 0);
    if (row >= 0 && focusAt && focusAt->IsKindOf(XiColumnImp::StaticTypeId())) {
        XiHandle<XiCellImp> cell;
        static_cast<XiColumnImp*>(focusAt)->GetCell(cell, row);
        if (cell.IsSet())
            cell->SetFocus();
    }
    return true;
}
