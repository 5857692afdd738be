#pragma once

// Memory tables built from definition text for the view-layer tests.

#include <utility>
#include <vector>

#include "db/core/memory_table.h"
#include "db/core/row_group.h"
#include "tests/db/core/db_test_support.h"

namespace viewstest {

// The aggregation of a view definition (2139) as far as the tests write it:
// a name, group columns, and SUM and COUNT aggregates with a name and an
// argument.
inline XiHandle<XiResCompositePropertyImp> AggregationSchema() {
    using dbtest::Group;
    using dbtest::Simple;
    auto aggregation = Group("Aggregation", 2139);
    aggregation->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    aggregation->AddProperty(Simple("GroupBy", 2144, kXiKindName), 0);
    for (auto [name, id] : std::vector<std::pair<const char*, int32_t>>{{"Sum", 2140}, {"Count", 2143}}) {
        auto aggregate = Group(name, id);
        aggregate->AddProperty(Simple("Name", 2011, kXiKindName), 0);
        aggregate->AddProperty(Simple("Arg", 2102, kXiKindExpression), 0);
        aggregation->AddProperty(XiResProperty(aggregate), 0);
    }
    return aggregation;
}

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
