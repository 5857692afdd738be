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
        table->SetErrorReceiver(errors);
        XiResource reader = Reader(text);
        while (reader->NextInOrder()) {
            switch (reader->GetKeywordId()) {
            case 2011:
                table->SetName(reader->GetName());
                break;
            case 2026:
                (void)table->AddField(
                    XiDbField(new XiDbFieldImp(*reader, database.Get(), XiString(), definitions, true)),
                    true);
                break;
            case 2041:
                (void)table->AddKey(XiDbKey(new XiDbKeyImp(*reader, *table)));
                break;
            case 2030:
                (void)table->AddIndex(XiDbIndex(new XiDbIndexImp(*reader, *table)));
                break;
            case 2042:
                (void)table->AddForeignKey(
                    XiDbForeignKey(new XiDbForeignKeyImp(*reader, *table, database.Get(), definitions)));
                break;
            default:
                reader->ReportUnknownProperty();
            }
        }
        EXPECT_TRUE(database->AddTable(table));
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
