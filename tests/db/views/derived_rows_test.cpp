#include <gtest/gtest.h>

#include "db/core/row_group.h"
#include "db/views/aggregate.h"
#include "db/views/foreign_key_row.h"
#include "tests/db/views/views_test_support.h"

namespace {

using viewstest::ViewsTest;

const char* kPeople = "Name(People) Field{Name(Id) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Name) DataType(VarString) Length(20) AllowNull(true)} Key{Part(Id)}";
const char* kOrders = "Name(Orders) Field{Name(No) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Person) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Item) DataType(VarString) Length(20) AllowNull(true)} Key{Part(No)} "
                      "ForeignKey{Name(Buyer) AllowNull(true) Part(Person) Table(People)}";

class DerivedRowsTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        people = Memory(kPeople);
        orders = Memory(kOrders);
        orders->FindForeignKey(buyer, XiString("Buyer"));
        ASSERT_TRUE(buyer.IsSet());
        ASSERT_TRUE(database->BeginTransaction(false));
        Insert(*people, {"1", "Ann"});
        Insert(*people, {"2", "Bob"});
        Insert(*people, {"3", "Cid"});
        Insert(*orders, {"10", "1", "tea"});
        Insert(*orders, {"11", "2", "jam"});
        Insert(*orders, {"12", "1", "oil"});
        ASSERT_TRUE(database->EndTransaction(true));
    }
    void Insert(XiDbTableImp& table, std::initializer_list<const char*> values) {
        XiDbRow row(new XiDbRowImp(table));
        int32_t i = 0;
        for (const char* v : values)
            Set(*row, i++, v);
        EXPECT_TRUE(table.InsertRecord(*row, true));
    }
    XiDbTable people, orders;
    XiDbForeignKey buyer;
};

TEST_F(DerivedRowsTest, ToOneRowReadsTheRecordTheParentNames) {
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*orders);
    XiDbAccessRowImp* parent = group->AccessRowAt(0);
    XiHandle<XiDbForeignKeyAccessRowImp> row(new XiDbForeignKeyAccessRowImp(XiString(), *parent, buyer));
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(row.Get()), XiError()));
    EXPECT_FALSE(row->IsToMany());
    EXPECT_EQ(row->GetChangeMask(), 30u);
    EXPECT_STREQ(row->GetName().c_str(), "People");
    EXPECT_TRUE(row->DependsOn(parent));
    struct Case {
        const char* person;
        const char* name; // of the referenced record after the re-read
    } cases[] = {{"2", "Bob"}, {"1", "Ann"}, {"9", "null"}, {nullptr, "null"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.person ? c.person : "null");
        Set(*parent->GetRow(), 1, c.person);
        group->Refresh();
        EXPECT_EQ(Text(*row->GetRow(), 1), c.name);
    }
    // The current referenced key is written into the parent's key column.
    Set(*row->GetRow(), 0, "3");
    row->LinkParent(XiExprContext(group->GetContext()));
    EXPECT_EQ(Text(*parent->GetRow(), 1), "3");
}

TEST_F(DerivedRowsTest, ToManyRowFollowsTheFirstChildAndEndsResetWithoutOne) {
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
    XiDbAccessRowImp* parent = group->AccessRowAt(0);
    XiHandle<XiDbForeignKeyAccessRowImp> row(new XiDbForeignKeyAccessRowImp(XiString(), *parent, buyer));
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(row.Get()), XiError()));
    EXPECT_TRUE(row->IsToMany());
    EXPECT_EQ(row->GetChangeMask(), 31u);
    EXPECT_STREQ(row->GetName().c_str(), "Orders");
    row->KeepSavedRow();
    struct Case {
        const char* id;
        const char* item; // of the first child record
        const char* person;
    } cases[] = {{"2", "jam", "2"}, {"1", "tea", "1"}, {"3", "null", "null"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Set(*parent->GetRow(), 0, c.id);
        group->Refresh();
        EXPECT_EQ(Text(*row->GetRow(), 2), c.item);
        EXPECT_EQ(Text(*row->GetRow(), 1), c.person);
        EXPECT_EQ(Text(*row->GetSavedRow(), 1), c.person); // the saved row follows
    }
    // A new child takes the parent's key.
    row->Evaluate(XiExprContext(group->GetContext()));
    EXPECT_EQ(Text(*row->GetRow(), 1), "3");
    // Order numbers make a sort over the children unique; the key field does not.
    XiDbSortOrderImp order;
    row->AddKeyToSortOrder(order, 1);
    EXPECT_STREQ(XiDbSortOrderText(order, *group).c_str(), "Orders.No");
}

TEST_F(DerivedRowsTest, PropagationReReadsOnlyForChangedParentKeys) {
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*orders);
    XiDbAccessRowImp* parent = group->AccessRowAt(0);
    XiHandle<XiDbForeignKeyAccessRowImp> row(new XiDbForeignKeyAccessRowImp(XiString("P"), *parent, buyer));
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(row.Get()), XiError()));
    Set(*parent->GetRow(), 1, "1");
    // Not in the list: nothing is read.
    XiChangedVariableList unrelated;
    group->Propagate(unrelated);
    EXPECT_EQ(Text(*row->GetRow(), 1), "null");
    XiChangedVariableList changed;
    changed.Append(parent->GetRow()->ColumnAt(1)->GetVariable());
    group->Propagate(changed);
    EXPECT_EQ(Text(*row->GetRow(), 1), "Ann");
    EXPECT_GE(changed.GetCount(), 3); // the parent's column, then the row's changed ones
    // A copy of the group follows the copied parent.
    XiDbRowGroup copy(new XiDbRowGroupImp(*group));
    ASSERT_EQ(copy->GetAccessRowCount(), 2);
    XiHandle<XiDbAccessRowImp> copiedParent;
    copy->AccessRowAt(1)->GetParent(copiedParent);
    EXPECT_EQ(copiedParent.Get(), copy->AccessRowAt(0));
    EXPECT_EQ(Text(*copy->AccessRowAt(1)->GetRow(), 1), "Ann");
}

} // namespace
