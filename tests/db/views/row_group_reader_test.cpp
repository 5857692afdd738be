/*
 * Reads row group definitions from text and checks which access rows they add, which reports they
 * raise and how a finished group is written back as nodes. The fixture holds two memory tables,
 * Orders with a foreign key to People. Read builds a group over one of them, passes the group's
 * first row to the reader as parent and returns the group with whatever rows were added. Reports
 * collect in one error list shared by a test's reads, so the case loops clear it before each read.
 */
#include <gtest/gtest.h>

#include "core/defs/node_builder.h"
#include "db/core/row_group.h"
#include "db/core/set.h"
#include "db/views/expression_row.h"
#include "db/views/foreign_key_row.h"
#include "db/views/row_group_reader.h"
#include "db/views/set_access_row.h"
#include "tests/db/core/node_shape.h"
#include "tests/db/views/views_test_support.h"

namespace {

using dbtest::Group;
using dbtest::Simple;
using viewstest::ViewsTest;

const char* kPeople = "Name(People) Field{Name(Id) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Name) DataType(VarString) Length(20) AllowNull(true)} Key{Part(Id)}";
// Buyer leads from Orders.Person to the one matching People.Id. The cases use it in both
// directions: ForeignKey goes from an order to its person, ToMany from a person to the orders.
const char* kOrders = "Name(Orders) Field{Name(No) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Person) DataType(LongInt) AllowNull(true)} Key{Part(No)} "
                      "ForeignKey{Name(Buyer) AllowNull(true) Part(Person) Table(People)}";

// Fills a composite handed in, so that the root and the nested Dependent accept the same row
// properties. The codes given here are the ones the written shape shows again, such as 2011 for
// Name.
void AddRowProperties(XiResCompositePropertyImp& row) {
    row.AddProperty(Simple("Name", 2011, kXiKindName), 0);
    row.AddProperty(Simple("Alias", 2196, kXiKindName), 0);
    row.AddProperty(Simple("ForeignKey", 2042, kXiKindName), 0);
    row.AddProperty(Simple("Table", 2033, kXiKindName), 0);
    row.AddProperty(Simple("Condition", 2102, kXiKindExpression), 0);
    row.AddProperty(Simple("Set", 2064, kXiKindName), 0);
    auto many = Group("ToMany", 2129);
    many->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    many->AddProperty(Simple("ForeignKey", 2042, kXiKindName), 0);
    row.AddProperty(XiResProperty(many.Get()), 0);
    auto search = Group("Search", 2200);
    search->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    row.AddProperty(XiResProperty(search.Get()), 0);
}

// Dependent gets the row properties but no Dependent of its own, so text read with this schema can
// nest one level only. The writer is not bound by that and nests deeper.
XiHandle<XiResCompositePropertyImp> RowsSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Rows"), -1);
    AddRowProperties(*root);
    auto nested = Group("Dependent", 2130);
    AddRowProperties(*nested);
    root->AddProperty(XiResProperty(nested.Get()), 0);
    return root;
}

class RowGroupReaderTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        people = Memory(kPeople);
        orders = Memory(kOrders);
    }
    // The group over the table after reading the definition with its first row as parent.
    XiDbRowGroup Read(XiDbTableImp& table, const char* text) {
        // A new group already has its first row, over the given table. That is why row 0 can serve
        // as parent here, and why a read that adds nothing leaves a count of 1.
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(table);
        XiResource reader = Reader(text, RowsSchema());
        XiDbReadRowGroupDefinition(*group, *reader, group->AccessRowAt(0), XiResScope(definitions.Get()));
        return group;
    }
    XiDbTable people, orders;
};

TEST_F(RowGroupReaderTest, DefinitionsBuildTheRowKinds) {
    struct Case {
        const char* text;
        bool fromOrders;   // else the group starts on People
        const char* names; // of the group's rows after the first
        // One mask for each name, in the same order. The row reached by a foreign key has 30;
        // ToMany and Condition rows have 31, which adds the lowest bit, the one for inserts.
        std::vector<uint32_t> masks;
    } cases[] = {
        {"ForeignKey(Buyer)", true, "People", {30}},
        {"Name(Kids) Alias(K) ToMany{Table(Orders) ForeignKey(Buyer)}", false, "Kids", {31}},
        {"Table(Orders) Condition(Orders.Person == People.Id)", false, "Orders", {31}},
        {"ToMany{Table(Orders) ForeignKey(Buyer)} Dependent{ForeignKey(Buyer) Name(Back)}",
         false,
         "Orders Back",
         {31, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors->Clear();
        XiDbRowGroup group = Read(c.fromOrders ? *orders : *people, c.text);
        EXPECT_TRUE(Errors().empty());
        std::string names;
        std::vector<uint32_t> masks;
        // Starts at 1 because row 0 was there before the definition was read.
        for (int32_t i = 1; i < group->GetAccessRowCount(); ++i) {
            names += (names.empty() ? "" : " ") + std::string(group->AccessRowAt(i)->GetName().c_str());
            masks.push_back(group->AccessRowAt(i)->GetChangeMask());
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(masks, c.masks);
    }
    XiDbRowGroup kids = Read(*people, "Alias(K) ToMany{Table(Orders) ForeignKey(Buyer)}");
    EXPECT_STREQ(kids->AccessRowAt(1)->GetAlias().c_str(), "K");
    XiDbRowGroup chained = Read(*people, "Table(Orders) Condition(Orders.Person == People.Id)");
    // The cast is unchecked and relies on a Condition definition building an expression row. The
    // test never calls Bind, so the condition must have been bound while reading.
    auto* row = static_cast<XiDbExpressionAccessRowImp*>(chained->AccessRowAt(1));
    EXPECT_TRUE(row->GetBoundCondition().IsSet());
}

TEST_F(RowGroupReaderTest, DefinitionsThatNameNothingAreReported) {
    struct Case {
        const char* text;
        // Compared as a whole and in order: an unknown key gives its own report, 602, and then
        // 2140 for the row that could not be made. The lone -1 is a marker for the case that
        // checks the count and code instead of ids.
        std::vector<int32_t> ids;
    } cases[] = {
        {"ForeignKey(Nope)", {602, 2140}},
        {"ToMany{Table(Orders)}", {2087, 2140}},
        {"ToMany{Table(Orders) ForeignKey(Nope)}", {2088, 2140}},
        {"ToMany{Table(Nowhere) ForeignKey(Buyer)}", {602, 2087, 2140}},
        {"Condition(1 == 1)", {2091, 2140}},
        {"Table(Orders)", {2140}},
        {"Table(Orders) Condition(Orders.Person == People.Nothing)", {-1}}, // the binder's own report
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors->Clear();
        XiDbRowGroup group = Read(*people, c.text);
        if (c.ids == std::vector<int32_t>{-1}) {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0].code, 101);         // reported at the property
            EXPECT_EQ(group->GetAccessRowCount(), 2); // the row stays, selected by its keys alone
            continue;
        }
        EXPECT_EQ(Ids(), c.ids);
        EXPECT_EQ(group->GetAccessRowCount(), 1);
    }
}

TEST_F(RowGroupReaderTest, ASetRowFollowsTheParentTablesSetToItsOtherTable) {
    // The text writes the set as buys, so the lookup must ignore case. The parent row lies on
    // People, the owner side, so the new row gets Orders.
    ASSERT_TRUE(people->AddSet(XiMake<XiDbSetImp>(XiString("Buys"), people.Get(), orders.Get())));
    struct Case {
        const char* name;
        const char* text;
        const char* table; // of the new row; null: no row, the value reported
    } cases[] = {
        {"owner side", "Name(Bought) Set(buys)", "Orders"},
        {"unknown set", "Name(Bought) Set(Sells)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors->Clear();
        XiDbRowGroup group = Read(*people, c.text);
        if (!c.table) {
            EXPECT_EQ(group->GetAccessRowCount(), 1);
            EXPECT_FALSE(Errors().empty());
            continue;
        }
        ASSERT_EQ(group->GetAccessRowCount(), 2);
        XiDbAccessRowImp* row = group->AccessRowAt(1);
        EXPECT_TRUE(row->IsKindOf(XiDbSetAccessRowImp::StaticTypeId()));
        EXPECT_EQ(std::string(row->GetName().c_str()), "Bought");
        EXPECT_EQ(std::string(row->GetTable()->GetName().c_str()), c.table);
        EXPECT_TRUE(row->DependsOn(group->AccessRowAt(0)));
    }
}

TEST_F(RowGroupReaderTest, ASearchRowOverAnotherDatabaseIsRefused) {
    XiDbDatabase other = XiMake<XiDbDatabaseImp>(XiString("Other"));
    context->AddDatabase(other);
    XiDbTable far(new XiDbMemoryTableImp(XiString("Far"), other.Get(), false));
    ASSERT_TRUE(other->AddTable(far));
    // The group starts in the first database; the parent row lies in the other.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
    XiDbAccessRow parent = XiMake<XiDbAccessRowImp>(XiString("F"), *far);
    // Far is found because the parent row lies in its database. ForeignKey(Nope) follows in the
    // text, and only the first two reports are compared, so later ones do not disturb the test.
    XiResource reader = Reader("Search{Table(Far)} ForeignKey(Nope)", RowsSchema());
    errors->Clear();
    XiDbReadRowGroupDefinition(*group, *reader, parent.Get(), XiResScope(definitions.Get()));
    EXPECT_EQ(group->GetAccessRowCount(), 1);
    // A memory table cannot search (2173); the group then refuses the row.
    ASSERT_GE(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0].id, 2173);
    EXPECT_EQ(Errors()[1].id, 2172);
    EXPECT_EQ(Errors()[1].code, 101);
}

using dbtest::Shape;

TEST_F(RowGroupReaderTest, WrittenDefinitionsNestTheFollowingRows) {
    XiDbRowGroup group =
        Read(*people,
             "Name(Kids) ToMany{Table(Orders) ForeignKey(Buyer)} Dependent{ForeignKey(Buyer) Name(Back)}");
    ASSERT_EQ(group->GetAccessRowCount(), 3);
    XiResNodeBuilder builder{XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp())};
    group->WriteDefinition(builder);
    // The first row gives 2011 and 2033. Kids follows as a 2130 with its name and ToMany, and Back
    // is written inside Kids rather than beside it, although the text read had Back's Dependent
    // next to the ToMany.
    EXPECT_EQ(Shape(*builder.Root()), "2011 2033 2130[2011 2129[2033 2042] 2130[2011 2042]]");
}

} // namespace
