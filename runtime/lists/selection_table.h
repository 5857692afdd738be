#pragma once

#include "db/core/memory_table.h"
#include "db/views/view.h"

// The selection table of a list over an aggregating view: a memory table
// named after the view, in the database of the view's table, with one field
// per column of the view's row (named after the column; a String column
// gives a VarString field, a column whose variable has a domain shares it)
// and a primary key "Primary" over the fields of the grouping columns,
// which come first. It stores the values of the selected grouped rows, so
// its rows are never checked against foreign keys.
class XiDbSelectionTableImp : public XiDbMemoryTableImp {
    XI_TYPE_KIND(XiDbSelectionTableImp, XiDbMemoryTableImp)

public:
    explicit XiDbSelectionTableImp(const XiDbViewImp& view);

    bool CheckReferences(const XiDbRowImp& row, bool isInsert) override {
        (void)row;
        (void)isInsert;
        return true;
    }
};
