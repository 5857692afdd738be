/*
 * Tests access rows whose record is derived from a parent row in the same row group, either
 * through a foreign key, in both directions, or through a condition expression. Each test changes
 * a column of the parent, lets the group or the row re-read, and compares the derived columns as
 * text, where "null" marks a row without a record. The fixtures build on each other: people and
 * orders come first, then a table that counts range requests, so tests can also tell whether a
 * read took place.
 */
#include <gtest/gtest.h>

#include "core/expr/expr_identifier.h"
#include "db/core/row_group.h"
#include "db/views/aggregate.h"
#include "db/views/expression_row.h"
#include "db/views/foreign_key_row.h"
#include "tests/db/views/views_test_support.h"

namespace {

using viewstest::ViewsTest;

const char* kPeople = "Name(People) Field{Name(Id) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Name) DataType(VarString) Length(20) AllowNull(true)} Key{Part(Id)}";
// Columns are addressed by position in the tests: No is 0, Person is 1 and Item is 2. Person is
// not part of the key, so several orders can name one person.
const char* kOrders = "Name(Orders) Field{Name(No) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Person) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Item) DataType(VarString) Length(20) AllowNull(true)} Key{Part(No)} "
                      "ForeignKey{Name(Buyer) AllowNull(true) Part(Person) Table(People)}";

// The data covers three situations: Ann (1) has orders 10 and 12, Bob (2) has order 11, and Cid
// (3) has none. Changing these rows changes the expected values in the tests below.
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
    // Values are taken in column order, starting at column 0. It must run inside a transaction
    // opened by the caller, as SetUp does.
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

// The group is built on orders, so the foreign key leads from the parent to a single person.
TEST_F(DerivedRowsTest, ToOneRowReadsTheRecordTheParentNames) {
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*orders);
    XiDbAccessRowImp* parent = group->AccessRowAt(0);
    XiHandle<XiDbForeignKeyAccessRowImp> row(new XiDbForeignKeyAccessRowImp(XiString(), *parent, buyer));
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(row.Get()), XiError()));
    EXPECT_FALSE(row->IsToMany());
    EXPECT_EQ(row->GetChangeMask(), 30u);
    EXPECT_STREQ(row->GetName().c_str(), "People");
    EXPECT_TRUE(row->DependsOn(parent));
    // The order matters: the two misses, an unknown person 9 and a null key, follow successful
    // reads. "null" therefore shows that Ann's record was reset and not left standing.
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
    // This goes the opposite way to Refresh. The last case left the parent's Person null, so the
    // "3" can only have come from the derived row's Id.
    row->LinkParent(XiExprContext(group->GetContext()));
    EXPECT_EQ(Text(*parent->GetRow(), 1), "3");
}

// Same foreign key, but the group is built on people, so the derived row stands for the orders
// that name the parent.
TEST_F(DerivedRowsTest, ToManyRowFollowsTheFirstChildAndEndsResetWithoutOne) {
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
    XiDbAccessRowImp* parent = group->AccessRowAt(0);
    XiHandle<XiDbForeignKeyAccessRowImp> row(new XiDbForeignKeyAccessRowImp(XiString(), *parent, buyer));
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(row.Get()), XiError()));
    EXPECT_TRUE(row->IsToMany());
    EXPECT_EQ(row->GetChangeMask(), 31u);
    EXPECT_STREQ(row->GetName().c_str(), "Orders");
    row->KeepSavedRow();
    // Person 1 has orders 10 and 12, and the row shows "tea" from order 10, the lower key. Person
    // 3 comes last so that the reset has an earlier record to clear.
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
    // The parent still has Id 3 from the last case and the row was reset, so Person is null until
    // this call fills it.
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
    // The group is deliberately not refreshed here, so the derived row stays unread until a
    // propagation reacts to the change.
    Set(*parent->GetRow(), 1, "1");
    // Not in the list: nothing is read.
    XiChangedVariableList unrelated;
    group->Propagate(unrelated);
    EXPECT_EQ(Text(*row->GetRow(), 1), "null");
    XiChangedVariableList changed;
    // The list carries the variable of the parent's Person column, which the foreign key uses.
    // Propagate also appends to it: Id and Name go from null to 1 and Ann, which makes at least
    // three entries with the one put in here.
    changed.Append(parent->GetRow()->ColumnAt(1)->GetVariable());
    group->Propagate(changed);
    EXPECT_EQ(Text(*row->GetRow(), 1), "Ann");
    EXPECT_GE(changed.GetCount(), 3); // the parent's column, then the row's changed ones
    // A copy of the group follows the copied parent.
    XiDbRowGroup copy(new XiDbRowGroupImp(*group));
    ASSERT_EQ(copy->GetAccessRowCount(), 2);
    XiHandle<XiDbAccessRowImp> copiedParent;
    copy->AccessRowAt(1)->GetParent(copiedParent);
    // The copied row must point at the parent inside the copy. If it still pointed at the
    // original's, changes in one group would drive rows of the other.
    EXPECT_EQ(copiedParent.Get(), copy->AccessRowAt(0));
    EXPECT_EQ(Text(*copy->AccessRowAt(1)->GetRow(), 1), "Ann");
}

// A memory table that counts the ranges asked of it.
class CountingTable : public XiDbMemoryTableImp {
public:
    using XiDbMemoryTableImp::XiDbMemoryTableImp;
    // Counting happens before the call is passed on, so a request is counted whatever the base
    // class makes of it.
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override {
        ++ranges;
        XiDbMemoryTableImp::CreateRange(out, arguments);
    }
    int32_t ranges = 0;
};

// Returning XiExpr makes the operators in the tests build expression trees instead of comparing in
// C++. A dotted name such as "I.Person" is resolved later, against the scope given to
// SetCondition.
XiExpr Name(const char* name) {
    return XiExpr(new XiExprIdentifierImp(XiString(name)));
}
XiExpr Number(int32_t n) {
    return XiExpr(XiValue(n));
}

// Adds a row named "I" over Items, with the people row as its parent. Item 20 belongs to person 2
// and item 21 to person 1; person 3 has none at first.
class ExpressionRowTest : public DerivedRowsTest {
protected:
    void SetUp() override {
        DerivedRowsTest::SetUp();
        counted =
            Memory<CountingTable>("Name(Items) Field{Name(No) DataType(LongInt) AllowNull(true)} "
                                  "Field{Name(Person) DataType(LongInt) AllowNull(true)} Key{Part(No)}");
        ASSERT_TRUE(database->BeginTransaction(false));
        Insert(*counted, {"20", "2"});
        Insert(*counted, {"21", "1"});
        ASSERT_TRUE(database->EndTransaction(true));
        group = XiMake<XiDbRowGroupImp>(*people);
        row = XiHandle<XiDbExpressionAccessRowImp>(
            new XiDbExpressionAccessRowImp(XiString("I"), *counted, group->AccessRowAt(0)));
        ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(row.Get()), XiError()));
    }
    // The cast holds because SetUp creates this table as a CountingTable.
    int32_t Ranges() const { return static_cast<CountingTable*>(counted.Get())->ranges; }
    XiDbTable counted;
    XiDbRowGroup group;
    XiHandle<XiDbExpressionAccessRowImp> row;
};

TEST_F(ExpressionRowTest, ConditionsThatCannotHoldOpenNoRange) {
    EXPECT_EQ(row->GetChangeMask(), 31u);
    XiExpr join = Name("I.Person") == Name("People.Id");
    // One false side settles an "and" in either position, while an "or" needs both sides false. So
    // "false or join" still finds item 20, and "false or false" resets the row without a read.
    struct Case {
        const char* name;
        XiExpr condition;
        const char* no; // the row's key after the parent moved to person 2
        bool opens;
    } cases[] = {
        {"join", join, "20", true},
        {"false and join", (Number(1) == Number(2)) && join, "null", false},
        {"join and false", join && (Number(3) > Number(4)), "null", false},
        {"false or join", (Number(1) == Number(2)) || join, "20", true},
        {"false or false", (Number(1) == Number(2)) || (Number(5) == Number(6)), "null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row->SetCondition(c.condition, XiResScope(group->GetContext()));
        ASSERT_TRUE(row->GetBoundCondition().IsSet());
        Set(*row->GetRow(), 0, "21"); // a key shown before: reset when nothing can be found
        // Together with key 21 this makes the row look like person 1's item. With the parent moved
        // to 2 the join no longer holds for it, so the row must change to 20 or be reset.
        Set(*row->GetRow(), 1, "1");
        Set(*group->GetFirstRow(), 0, "2");
        // Taken right before Refresh, so ranges opened while setting up the case are not counted.
        int32_t before = Ranges();
        row->Refresh();
        // A record found before is tried first, so a condition that can hold
        // need not open a range either; one that cannot never does.
        if (!c.opens) {
            EXPECT_EQ(Ranges(), before);
        }
        EXPECT_EQ(XiDbExpressionAccessRowImp::IsKnownFalse(row->GetBoundCondition(), *group), !c.opens);
        EXPECT_EQ(Text(*row->GetRow(), 0), c.no);
    }
}

TEST_F(ExpressionRowTest, FollowsTheParentAndTheTableThroughItsClient) {
    row->SetCondition(Name("I.Person") == Name("People.Id"), XiResScope(group->GetContext()));
    Set(*group->GetFirstRow(), 0, "1");
    group->Refresh();
    EXPECT_EQ(Text(*row->GetRow(), 0), "21");
    // Still true for the current record: nothing is read again.
    int32_t before = Ranges();
    group->Refresh();
    EXPECT_EQ(Ranges(), before);
    // The client re-reads on a table change; over another kind of row it does nothing.
    auto client = XiMake<XiDbExpressionAccessRowClientImp>(XiDbAccessRow(row.Get()));
    EXPECT_EQ(client->GetRow(), row.Get());
    counted->AddClient(XiDbClient(client.Get()), XiDbRow(), XiExpr(), 15);
    row->SetClient(client);
    auto idle = XiMake<XiDbExpressionAccessRowClientImp>(XiDbAccessRow(group->AccessRowAt(0)));
    EXPECT_EQ(idle->GetRow(), nullptr);
    // No Refresh follows this change. The "30" expected after the commit must therefore arrive
    // through the client registered on the table.
    Set(*group->GetFirstRow(), 0, "3");
    ASSERT_TRUE(database->BeginTransaction(false));
    Insert(*counted, {"30", "3"});
    ASSERT_TRUE(database->EndTransaction(true));
    EXPECT_EQ(Text(*row->GetRow(), 0), "30");
    // A row that dies takes its client off the table.
    int32_t clients = counted->GetClientCount();
    // The group and the test each hold a reference, so both must be given up before the row dies.
    // The test keeps the client alive to check that it no longer points at the row.
    group->RemoveAccessRow(row.Get());
    row.Reset();
    EXPECT_EQ(counted->GetClientCount(), clients - 1);
    EXPECT_EQ(client->GetRow(), nullptr);
}

TEST_F(ExpressionRowTest, SortKeysLeaveOutPartsTheConditionFixes) {
    // With I.No equal to People.Id, each parent leaves one possible No, so sorting by it adds
    // nothing, whichever side it stands on. Inside the "or" the true branch 1 = 1 lets any No
    // through, so the key part stays.
    struct Case {
        const char* name;
        XiExpr condition;
        const char* order;
    } cases[] = {
        {"fixed by this row", Name("I.No") == Name("People.Id"), ""},
        {"fixed on the right", Name("People.Id") == Name("I.No"), ""},
        {"other column", Name("I.Person") == Name("People.Id"), "I.No"},
        {"in an or", (Name("I.No") == Name("People.Id")) || (Number(1) == Number(1)), "I.No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row->SetCondition(c.condition, XiResScope(group->GetContext()));
        XiDbSortOrderImp order;
        row->AddKeyToSortOrder(order, 1);
        EXPECT_STREQ(XiDbSortOrderText(order, *group).c_str(), c.order);
    }
}

} // namespace
