#pragma once

// Memory tables built from definition text for the view-layer tests.

#include "db/core/memory_table.h"
#include "db/core/row_group.h"
#include "tests/db/core/db_test_support.h"

namespace viewstest {

class ViewsTest : public dbtest::DbTest {
protected:
    // The table's kind may be a memory table of the test's own.
    template <class Table = XiDbMemoryTableImp> XiDbTable Memory(const char* text, bool ignoreCase = false) {
        XiDbTable table(new Table(XiString(), database.Get(), ignoreCase));
        ReadInto(table, text);
        return table;
    }
    // Sets column i of the row to the text (nullptr: null), converted.
    static void Set(const XiDbRowImp& row, int32_t i, const char* text) {
        const XiValue& value = row.ColumnAt(i)->GetValue();
        if (text)
            XiValue(value).AssignValue(XiValue(text));
        else
            value->SetNull(true);
    }
    static std::string Text(const XiDbRowImp& row, int32_t i) {
        const XiValue& value = row.ColumnAt(i)->GetValue();
        return value->IsNull() ? "null" : value.AsString().c_str();
    }
};

} // namespace viewstest
