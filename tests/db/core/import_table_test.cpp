// The table kind that stands for an import source: a schema without records.

#include <gtest/gtest.h>

#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/import_table.h"
#include "db/core/memory_table.h"
#include "db/core/row_group.h"
#include "db_test_support.h"

namespace {

class ImportTableTest : public dbtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        table = XiMake<XiDbImportTableImp>(XiString("Source"), database.Get());
        auto domain = XiMake<XiDbDomainImp>(kXiTypeVarString);
        ASSERT_TRUE(table->AddField(XiMake<XiDbFieldImp>(XiString("Name"), XiValueType(domain)), true));
    }
    XiHandle<XiDbImportTableImp> table;
};

TEST_F(ImportTableTest, StorageCallsSucceedAndKeepNoRecord) {
    EXPECT_TRUE(table->CreateStorage());
    EXPECT_TRUE(table->Open());
    EXPECT_TRUE(table->DeleteAll());
    EXPECT_TRUE(table->Close());
    EXPECT_EQ(table->GetRecordCount(), 0);
    EXPECT_EQ(table->GetFieldCount(), 1);
    XiDbRowImp row(*table);
    XiDbIndex none;
    EXPECT_TRUE(table->FindRecord(none, row, row, XiHandleBase()));
    EXPECT_FALSE(table->FindRecordAlt(none, row, row, XiHandleBase()));
    // Writes are refused by the table base; the database is not marked changed.
    ASSERT_TRUE(database->BeginTransaction(true));
    (void)row.ColumnAt(0)->GetValue()->AssignFrom(XiValue("a"));
    EXPECT_FALSE(table->InsertRecord(row, false));
    (void)database->EndTransaction(true);
    EXPECT_EQ(table->GetRecordCount(), 0);
    EXPECT_FALSE(database->IsChanged());
    // The kind answers for itself and for tables; a copy keeps the schema.
    EXPECT_TRUE(table->IsKindOf(XiDbImportTableImp::StaticTypeId()));
    EXPECT_TRUE(table->IsKindOf(XiDbTableImp::StaticTypeId()));
    EXPECT_FALSE(table->IsKindOf(XiDbMemoryTableImp::StaticTypeId()));
    XiDbImportTableImp copy(*table);
    EXPECT_EQ(copy.GetFieldCount(), 1);
    EXPECT_EQ(copy.GetName(), "Source");
}

TEST_F(ImportTableTest, ItsRangeCountsNothingAndALoopOverItEnds) {
    auto group = XiMake<XiDbRowGroupImp>(*table);
    XiHandle<XiDbRangeImp> range;
    table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), XiDbRowGroup(group)));
    ASSERT_TRUE(range.IsSet());
    EXPECT_TRUE(range->IsKindOf(XiDbImportTableRangeImp::StaticTypeId()));
    EXPECT_FALSE(range->IsKindOf(XiDbRangeImp::StaticTypeId()));
    EXPECT_EQ(range->GetRecordCount(false), 0);
    EXPECT_FALSE(range->MoveFirst(*group));
    EXPECT_FALSE(range->MoveNext(*group));
    XiHandle<XiDbRowImp> result;
    range->GetResultRow(result);
    EXPECT_TRUE(result.IsEmpty());
    int visited = 0;
    for (bool more = range->MoveFirst(*group); more && visited < 3; more = range->MoveNext(*group))
        ++visited;
    EXPECT_EQ(visited, 0);
}

} // namespace
