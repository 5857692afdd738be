#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row.h"

class XiDbTableImp;

// The least of access rows and row groups that the schema objects use: a
// foreign key keeps a group over its referenced table, whose first access row
// receives parent records. The view layer extends both classes with their
// expression context, refresh and dependent rows.

// A named row with the columns of a table. It holds the row it reads and
// writes, never the table: the table may own the object that holds the group.
class XiDbAccessRowImp : public XiImp {
    XI_TYPE_OWN(XiDbAccessRowImp)

public:
    XiDbAccessRowImp(const XiString& name, XiDbTableImp& table);

    const XiString& GetName() const noexcept { return name_; }
    const XiDbRow& GetRow() const noexcept { return row_; }
    // Copies the row's values into the current row: in order when both have
    // the same column count, else by column name.
    void AssignRow(const XiDbRowImp& row);

private:
    XiString name_;
    XiDbRow row_; // one column per field of the table
};

// A group of access rows; the first one's row is the current record into
// which ranges copy records.
class XiDbRowGroupImp : public XiImp {
    XI_TYPE_OWN(XiDbRowGroupImp)

public:
    // One access row over the table, named after it.
    explicit XiDbRowGroupImp(XiDbTableImp& table);
    // A group holding the access row.
    explicit XiDbRowGroupImp(const XiHandle<XiDbAccessRowImp>& accessRow);

    int32_t GetAccessRowCount() const noexcept { return rows_.GetCount(); }
    // REQUIRES: 0 <= index < GetAccessRowCount().
    XiDbAccessRowImp* AccessRowAt(int32_t index) const noexcept {
        return rows_.AtAs<XiDbAccessRowImp>(index);
    }
    // The row of the first access row.
    const XiDbRow& GetFirstRow() const noexcept { return AccessRowAt(0)->GetRow(); }
    // Copies the other group's rows into this one, position by position.
    void CopyFrom(const XiDbRowGroupImp& other);

private:
    XiHandleArray rows_{10}; // XiDbAccessRowImp, never empty
};

using XiDbRowGroup = XiHandle<XiDbRowGroupImp>;
