#include "db/core/row_group.h"

#include "db/core/table.h"

XiDbAccessRowImp::XiDbAccessRowImp(const XiString& name, XiDbTableImp& table)
    : name_(name), row_(new XiDbRowImp(table)) {}

void XiDbAccessRowImp::AssignRow(const XiDbRowImp& row) {
    if (row.GetColumnCount() == row_->GetColumnCount()) {
        row_->CopyValuesFrom(row);
        return;
    }
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        XiDbColumnImp* source = row.ColumnAt(i);
        XiDbColumn target = row_->FindColumn(source->GetName());
        if (target.IsSet())
            XiValue(target->GetValue()).AssignValue(source->GetValue());
    }
}

XiDbRowGroupImp::XiDbRowGroupImp(XiDbTableImp& table) {
    rows_.Append(XiMake<XiDbAccessRowImp>(table.GetName(), table));
}

XiDbRowGroupImp::XiDbRowGroupImp(const XiHandle<XiDbAccessRowImp>& accessRow) {
    assert(accessRow.IsSet());
    rows_.Append(accessRow);
}

void XiDbRowGroupImp::CopyFrom(const XiDbRowGroupImp& other) {
    for (int32_t i = 0; i < rows_.GetCount() && i < other.rows_.GetCount(); ++i)
        AccessRowAt(i)->AssignRow(*other.AccessRowAt(i)->GetRow());
}
