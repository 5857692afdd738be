// The selection table a list makes when it keeps its selection: the shape
// of its rows for a plain view and for an aggregating one.

#include "runtime/lists/selection_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/key.h"
#include "runtime/lists/list.h"
#include "tests/db/views/views_test_support.h"

namespace {

// Positions matter below: Id is 0, Region 1, City 2. Region is a String and City a VarString, so a
// grouping over both covers the two text types.
const char* const kSales = "Name(Sales) Field{Name(Id) DataType(LongInt)} "
                           "Field{Name(Region) DataType(String) Length(10) AllowNull(true)} "
                           "Field{Name(City) DataType(VarString) Length(20) AllowNull(true)} "
                           "Field{Name(Amount) DataType(LongInt) AllowNull(true)} Key{Part(Id)}";

// Each test builds a view, passes it through SelectionOf to get the table a list would make for
// it, and compares that table's fields, by name and order, with the expected ones.
class SelectionTableTest : public viewstest::ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        sales = Memory(kSales);
    }
    // Grouped by Region and City, with three counts: five columns.
    XiDbView Totals() {
        auto arguments = XiMake<XiDbAggregateViewArgsImp>();
        arguments->name = XiString("Totals");
        arguments->tableName = XiString("Sales");
        // The row group made from sales is what the positions in the grouping columns refer to, so
        // both must describe the same table.
        arguments->rowGroup = XiMake<XiDbRowGroupImp>(*sales);
        arguments->groupBy = XiMake<XiDbSortOrderImp>();
        // Each pair holds a column's position in the table and its name; Region is 1 because Id
        // takes 0.
        for (auto [column, name] : {std::pair{1, "Region"}, std::pair{2, "City"}}) {
            arguments->groupBy->AddOrderColumn(
                XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, column), false));
            // The column just added is the last one, hence the count minus one: 0 for Region, 1
            // for City.
            arguments->groupBy->ColumnAt(arguments->groupBy->GetColumnCount() - 1)->SetText(XiString(name));
        }
        arguments->aggregates = XiMake<XiDbAggregateListImp>();
        for (const char* name : {"N1", "N2", "N3"})
            arguments->aggregates->Add(
                XiMake<XiDbAggregateImp>(XiString(name), kXiAggregateCount, XiExpr(), XiExpr(), false));
        return XiMake<XiDbViewImp>(*arguments, database.Get(), definitions.Get());
    }
    // SetKeep has to come before CreateSelectionTable, because with keep false no table results
    // and the returned handle is empty. The list is local, so callers hold only the table.
    static XiHandle<XiDbTableImp> SelectionOf(const XiDbView& view, bool keep) {
        auto list = XiMake<XiCvListImp>();
        list->SetView(view, XiError());
        list->Selection().SetKeep(keep);
        list->CreateSelectionTable(nullptr, XiError());
        return list->Selection().GetTable();
    }
    // Names come back in field order, so one vector comparison checks count, order and spelling
    // together.
    static std::vector<std::string> FieldsOf(const XiDbTableImp& table) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < table.GetFieldCount(); ++i)
            names.push_back(table.FieldAt(i)->GetName().c_str());
        return names;
    }
    XiDbTable sales;
};

TEST_F(SelectionTableTest, AnAggregatingViewsSelectionKeepsItsGroupedRows) {
    const XiDbView totals = Totals();
    ASSERT_TRUE(totals->HasAggregates());
    const XiHandle<XiDbTableImp> selection = SelectionOf(totals, true);
    ASSERT_TRUE(selection.IsSet());
    EXPECT_TRUE(selection->IsKindOf(XiDbSelectionTableImp::StaticTypeId()));
    EXPECT_STREQ(selection->GetName().c_str(), "Totals");
    EXPECT_EQ(FieldsOf(*selection), (std::vector<std::string>{"Region", "City", "N1", "N2", "N3"}));
    // Establishes that the source column is a String, so that the VarString expected next is a
    // real change of type and not a copy.
    ASSERT_EQ(totals->GetRowGroup()->GetFirstRow()->ColumnAt(0)->GetDataType(), kXiTypeString);
    EXPECT_EQ(selection->FieldAt(0)->ValueType()->GetTypeCode(), kXiTypeVarString) << "a String column";
    const XiDbKeyImp* key = selection->PrimaryKey();
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key->GetName().c_str(), "Primary");
    // Two grouping columns give two key parts; the three counts stay out of the key. The assertion
    // also guards PartAt(1) below.
    ASSERT_EQ(key->GetPartCount(), 2);
    EXPECT_STREQ(key->PartAt(1)->GetField()->GetName().c_str(), "City");
    // Grouped rows are stored whatever the base table's references.
    XiDbRow row(new XiDbRowImp(*selection));
    EXPECT_TRUE(selection->CheckReferences(*row, true));
}

TEST_F(SelectionTableTest, APlainViewsSelectionIsAnEmptyCopyOfItsTable) {
    const XiDbView plain = XiMake<XiDbViewImp>(*sales);
    const XiHandle<XiDbTableImp> selection = SelectionOf(plain, true);
    ASSERT_TRUE(selection.IsSet());
    EXPECT_FALSE(selection->IsKindOf(XiDbSelectionTableImp::StaticTypeId()));
    // Compared with the source table itself, so the expectation follows kSales if its fields
    // change.
    EXPECT_EQ(FieldsOf(*selection), FieldsOf(*sales));
    EXPECT_EQ(selection->GetRecordCount(), 0);
    EXPECT_FALSE(selection->Switches().NumbersAutomatically()) << "selected records keep their keys";
    EXPECT_TRUE(SelectionOf(plain, false).IsEmpty()) << "a list that keeps no selection";
}

} // namespace
