#pragma once

#include "db/core/field.h"
#include "db/core/table.h"

// What the report's windows show for a table or a field: its second name
// where the schema gives one, else its name.
inline const XiString& TableDisplayName(const XiDbTableImp& table) {
    return table.GlobalName().Get().IsEmpty() ? table.GetName() : table.GlobalName().Get();
}

inline const XiString& FieldDisplayName(const XiDbFieldImp& field) {
    return field.GetGlobalName().IsEmpty() ? field.GetName() : field.GetGlobalName();
}
