/*
 * Builds the fields and the primary key of a memory table from the first row of a view's row
 * group. The constructor walks that row once, asks the helpers for the database and the field
 * types, and puts the leading columns, as many as the view groups by, into the key. It makes a
 * definition and inserts no records.
 */
#include "runtime/lists/selection_table.h"

#include "core/values/variable.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"

namespace {

XiDbDatabaseImp* DatabaseOf(const XiDbViewImp& view) {
    return view.GetTable() ? view.GetTable()->GetDatabase() : nullptr;
}

// The field's type: a String column is stored as VarString; a column whose
// variable has a domain shares it.
XiValueType FieldTypeOf(const XiDbColumnImp& column) {
    if (column.GetDataType() == kXiTypeString)
        return XiValueType(XiMake<XiDbDomainImp>(kXiTypeVarString));
    if (column.GetVariable().IsSet()) {
        XiHandle<XiValueTypeImp> type = column.GetVariable()->GetValueType();
        if (type.IsSet() && type->IsKindOf(XiDbDomainImp::StaticTypeId()))
            return XiValueType(type);
    }
    return XiValueType(XiMake<XiDbDomainImp>(column.GetDataType()));
}

} // namespace

XiDbSelectionTableImp::XiDbSelectionTableImp(const XiDbViewImp& view)
    : XiDbMemoryTableImp(view.GetName(), DatabaseOf(view), false) {
    const XiDbRowGroup group = view.GetRowGroup();
    // Without a first row there is nothing to derive fields from: the table stays without them and
    // no key is added.
    if (group.IsEmpty() || group->GetAccessRowCount() == 0 || group->GetFirstRow().IsEmpty())
        return;
    const XiDbRowImp& row = *group->GetFirstRow();
    const int32_t grouped =
        view.Grouping().GetGroupBy().IsSet() ? view.Grouping().GetGroupBy()->GetColumnCount() : 0;
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        const XiDbColumnImp& column = *row.ColumnAt(i);
        auto field = XiMake<XiDbFieldImp>(XiDbShortColumnName(column), FieldTypeOf(column));
        if (!AddField(XiDbField(field.Get()), true))
            continue;
        // A refused field was skipped above, so positions in the table can fall behind i; the key
        // takes the last field instead of the one at i. With two grouping columns, i = 0 and i = 1
        // enter the key and i = 2 does not.
        if (i < grouped)
            key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(FieldAt(GetFieldCount() - 1)), false));
    }
    (void)AddKey(key);
}
