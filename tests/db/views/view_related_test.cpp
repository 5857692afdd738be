/*
 * Checks views over a table of orders that show the records belonging to a parent person, reached
 * through a foreign key or through a set, and also the reading of set definitions. SetUp stores
 * two people and three orders: orders 1 and 2 point at person 1, order 3 at person 2, and the
 * expected lists follow from those rows. A test typically builds a view from definition text with
 * Make, passes a parent row from Person to Requery and reads the order numbers back with Nos.
 * Tests that compare reported ids clear the shared errors object first, so reports from earlier
 * steps don't count.
 */
#include <gtest/gtest.h>

#include "db/views/related_views.h"
#include "db/views/set_definition.h"
#include "tests/db/views/view_test_support.h"

namespace {

using dbtest::AddSimple;
using dbtest::Keywords;
using dbtest::Simple;
using viewstest::CountingTable;
using viewstest::ViewsTest;

// Each call builds a new tree, so views made in one test share no schema object. Filter is an
// expression because tests write conditions such as Orders.No > 1 in it, while Storage takes one
// of its two keywords.
XiHandle<XiResCompositePropertyImp> Schema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("View"), -1);
    for (auto [name, id] : std::vector<std::pair<const char*, int32_t>>{
             {"Name", 2011}, {"Table", 2033}, {"ForeignKey", 2042}, {"Set", 2064}, {"Prefix", 2220}})
        root->AddProperty(Simple(name, id, kXiKindName), 0);
    root->AddProperty(Simple("Filter", 2076, kXiKindExpression), 0);
    root->AddProperty(Simple("Alias", 2196, kXiKindName), 0);
    root->AddProperty(Keywords("Storage", 2108, {{"Keys", 2109}, {"FirstRow", 2110}}), 0);
    return root;
}

// A set whose related records are every member record; it notes the side
// and the row it was asked for.
class AllMembers : public XiDbSetImp {
public:
    AllMembers(XiDbTableImp* owner, XiDbTableImp* member) : XiDbSetImp(XiString("Owns"), owner, member) {}
    void CreateRelatedRange(XiDbRange& out, const XiDbRowImp& row, int32_t side,
                            const XiDbRowGroup& group) override {
        sides.push_back(side);
        parentIds.push_back(row.ColumnAt(0)->GetValue().AsString().c_str());
        // The empty expression sets no condition, so the parent row has no influence on the
        // records. Asked for person 2, the range still yields orders 1, 2 and 3, which tells a set
        // view's range apart from a foreign key's.
        GetMemberTable()->CreateRange(out, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    }
    std::vector<int32_t> sides;
    std::vector<std::string> parentIds;
};

// People is made before Orders because the foreign key of Orders names it. Orders is a counting
// table, so a test can see how often its ranges are opened.
class RelatedViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        people = Memory("Name(People) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}");
        XiDbTable made = Memory<CountingTable>(
            "Name(Orders) Field{Name(No) DataType(LongInt)} Field{Name(Person) DataType(LongInt) "
            "AllowNull(true)} "
            "Key{Part(No)} ForeignKey{Name(Buyer) AllowNull(true) Part(Person) Table(People)}");
        // Memory returns a plain table handle. The cast holds because the template argument made
        // the object a CountingTable.
        orders = XiHandle<CountingTable>(static_cast<CountingTable*>(made.Get()));
        // The people go in before the orders that refer to them, all in one transaction. A failed
        // assertion here keeps the test body from running.
        ASSERT_TRUE(database->BeginTransaction(false));
        for (const char* id : {"1", "2"}) {
            XiDbRow person(new XiDbRowImp(*people));
            Set(*person, 0, id);
            ASSERT_TRUE(people->InsertRecord(*person, true));
        }
        for (auto [no, person] :
             std::vector<std::pair<const char*, const char*>>{{"1", "1"}, {"2", "1"}, {"3", "2"}}) {
            XiDbRow order(new XiDbRowImp(*orders));
            Set(*order, 0, no);
            Set(*order, 1, person);
            ASSERT_TRUE(orders->InsertRecord(*order, true));
        }
        ASSERT_TRUE(database->EndTransaction(true));
    }
    // Creating and binding are separate steps. A test that has to add rows to the view's group
    // before names are resolved does both by hand instead of calling this.
    XiDbView Make(const char* text) {
        XiResource reader = Reader(text, Schema());
        XiDbView view = XiDbViewImp::Create(*reader, XiResScope(definitions), database.Get());
        view->Bind(XiResScope(definitions));
        return view;
    }
    // The row has the columns of People but is never inserted. Only its Id is set, which is the
    // column the Buyer key refers to.
    XiDbAccessRow Person(const char* id) {
        XiDbAccessRow row = XiMake<XiDbAccessRowImp>(XiString("P"), *people);
        Set(*row->GetRow(), 0, id);
        return row;
    }
    // Reads by position from 0 until GetRecordAt fails, so a view without records gives an empty
    // string and orders 1 and 2 give "1 2".
    static std::string Nos(const XiDbView& view) {
        std::string out;
        XiDbRowGroup row;
        for (int32_t i = 0; view->GetRecordAt(i, row); ++i)
            out += (out.empty() ? "" : " ") + Text(*row->GetFirstRow(), 0);
        return out;
    }
    XiDbTable people;
    XiHandle<CountingTable> orders;
};

TEST_F(RelatedViewTest, AForeignKeyViewFollowsEachParentInTurn) {
    struct Case {
        const char* text;
        std::vector<const char*> parents; // nullptr: no parent
        std::vector<const char*> records; // after each Requery
    } cases[] = {
        {"Table(Orders) ForeignKey(Buyer)", {"1", "2", "1", nullptr}, {"1 2", "3", "1 2", ""}},
        {"Table(Orders) ForeignKey(Buyer) Filter(Orders.No > 1)", {"1", "2", nullptr}, {"2", "3", "2 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiDbView view = Make(c.text);
        ASSERT_TRUE(view->IsKindOf(XiDbForeignKeyViewImp::StaticTypeId()));
        auto& keyed = static_cast<XiDbForeignKeyViewImp&>(*view);
        // The source is the table the parent rows come from, People, not the table the view lists.
        XiHandle<XiDbTableImp> source;
        keyed.GetSource(source);
        EXPECT_EQ(source.Get(), people.Get());
        for (size_t i = 0; i < c.parents.size(); ++i) {
            XiDbAccessRow parent = c.parents[i] ? Person(c.parents[i]) : XiDbAccessRow();
            keyed.Requery(parent);
            parent.Reset(); // the view keeps the row it follows
            EXPECT_EQ(Nos(view), c.records[i]);
            EXPECT_EQ(keyed.GetParentRow().IsSet(), c.parents[i] != nullptr);
        }
    }
}

TEST_F(RelatedViewTest, BecomingAForeignKeyViewKeepsWhatWasReadBefore) {
    // ForeignKey stands last in the text, so alias, storage and prefix come before it and must
    // still hold in the finished view. Keys gives storage mode 0, and the record name stays Orders
    // although the alias is O.
    XiDbView view = Make("Alias(O) Table(Orders) Storage(Keys) Prefix(Y) ForeignKey(Buyer)");
    ASSERT_TRUE(view->IsKindOf(XiDbForeignKeyViewImp::StaticTypeId()));
    EXPECT_STREQ(view->Names().GetRowAlias().c_str(), "O");
    EXPECT_EQ(view->Settings().GetStorageMode(), 0);
    EXPECT_STREQ(view->Names().NamePrefixRef().c_str(), "Y");
    EXPECT_STREQ(view->Names().GetRecordName().c_str(), "Orders");
    static_cast<XiDbForeignKeyViewImp&>(*view).Requery(Person("1"));
    EXPECT_EQ(Nos(view), "1 2");
}

TEST_F(RelatedViewTest, AForeignKeyViewCopiesItsKeyAndRefusesUnknownOnes) {
    errors->Clear();
    // An unknown key is reported as 602 but still leaves a usable foreign key view. It has no key
    // to follow, so a Requery for person 1 shows all three orders.
    XiDbView unknown = Make("Table(Orders) ForeignKey(Nope)");
    EXPECT_EQ(Ids(), std::vector<int32_t>{602});
    auto& plain = static_cast<XiDbForeignKeyViewImp&>(*unknown);
    plain.Requery(Person("1"));
    EXPECT_EQ(Nos(unknown), "1 2 3");
    XiDbView view = Make("Table(Orders) ForeignKey(Buyer)");
    // The copy refers to the same key object as the view it came from, but has to be bound itself
    // before it is queried.
    XiDbView copy = view->CreateSubView(XiString("X"), XiString());
    ASSERT_TRUE(copy->IsKindOf(XiDbForeignKeyViewImp::StaticTypeId()));
    auto& keyed = static_cast<XiDbForeignKeyViewImp&>(*copy);
    EXPECT_TRUE(keyed.GetForeignKey().SameObject(static_cast<XiDbForeignKeyViewImp&>(*view).GetForeignKey()));
    copy->Bind(XiResScope(definitions));
    keyed.Requery(Person("2"));
    EXPECT_EQ(Nos(copy), "3");
    // The table hears the condition on the view's own rows.
    EXPECT_TRUE(keyed.GetClientFilter().IsSet());
}

TEST_F(RelatedViewTest, TheTableTestsChangesOnlyAgainstTheFirstRowsConditions) {
    // Of the two conditions, one uses only the view's own table and the other needs P2. The table
    // can test a changed order against the first alone, so only that part may appear in the client
    // filter.
    XiResource reader =
        Reader("Table(Orders) ForeignKey(Buyer) Filter(Orders.No > 1 && P2.Id == 1)", Schema());
    XiDbView view = XiDbViewImp::Create(*reader, XiResScope(definitions), database.Get());
    // P2 isn't part of the definition text, so its row must join the group before Bind resolves
    // the filter's names.
    ASSERT_TRUE(
        view->GetRowGroup()->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("P2"), *people), XiError()));
    view->Bind(XiResScope(definitions));
    ASSERT_TRUE(view->GetFilter().IsSet());
    XiString text;
    view->GetClientFilter()->ToTextAs(text, kXiTextScript);
    EXPECT_STREQ(text.c_str(), "Orders.No > 1");
}

TEST_F(RelatedViewTest, ASetViewKeepsItsRangeAndCopiesFollowTheSameSide) {
    // The set has to be added to Orders before the view is made, since the definition finds it by
    // name. The text says "owns" and the set is called "Owns": the lookup ignores case.
    auto set = XiMake<AllMembers>(people.Get(), orders.Get());
    ASSERT_TRUE(orders->AddSet(set));
    XiDbView view = Make("Table(Orders) Set(owns)");
    ASSERT_TRUE(view->IsKindOf(XiDbSetViewImp::StaticTypeId()));
    auto& members = static_cast<XiDbSetViewImp&>(*view);
    EXPECT_TRUE(members.GetSet().SameObject(set));
    // Orders is the set's second, or member, table. The parents therefore come from People, and
    // the set is asked with the owner side.
    EXPECT_FALSE(members.IsOnFirstTable());
    XiHandle<XiDbTableImp> source;
    members.GetSource(source);
    EXPECT_EQ(source.Get(), people.Get());
    // No range before the first parent.
    XiDbRowGroup out;
    EXPECT_FALSE(view->First(out));
    members.Requery(Person("2"));
    EXPECT_EQ(set->sides, std::vector<int32_t>{XiDbSetImp::kOwnerSide});
    EXPECT_EQ(set->parentIds, std::vector<std::string>{"2"});
    EXPECT_EQ(Nos(view), "1 2 3");
    // Taken just before Invalidate, so the difference counts only the opens it causes: exactly
    // one, with a range still in place afterwards.
    const int32_t opens = orders->log.opens;
    view->Invalidate();
    EXPECT_TRUE(view->HasRange());
    EXPECT_EQ(orders->log.opens, opens + 1);
    EXPECT_EQ(Nos(view), "1 2 3");
    // Without a parent the view shows nothing.
    members.Requery(XiDbAccessRow());
    EXPECT_EQ(Nos(view), "");
    // The view has no parent at this point, yet its copy still gets the set and the side.
    XiDbView copy = view->CreateSubView(XiString(), XiString("2"));
    ASSERT_TRUE(copy->IsKindOf(XiDbSetViewImp::StaticTypeId()));
    EXPECT_TRUE(static_cast<XiDbSetViewImp&>(*copy).GetSet().SameObject(set));
    EXPECT_FALSE(static_cast<XiDbSetViewImp&>(*copy).IsOnFirstTable());
    errors->Clear();
    Make("Table(Orders) Set(Nope)");
    EXPECT_EQ(Ids(), std::vector<int32_t>{602});
}

TEST_F(RelatedViewTest, SetDefinitionsNameTablesFlagsAndModes) {
    auto schema = XiMake<XiResCompositePropertyImp>(XiString("Set"), -1);
    AddSimple(*schema, {{"Name", 2011, kXiKindName},
                        {"First", 2058, kXiKindName},
                        {"Second", 2059, kXiKindName},
                        {"FirstFlag", 2060, kXiKindBoolean},
                        {"SecondFlag", 2061, kXiKindBoolean}});
    // Odd is a keyword the schema accepts but which names none of the known rules, so a definition
    // can carry it as far as the set reader.
    std::vector<std::pair<const char*, int32_t>> modes{
        {"Restrict", 2035}, {"Cascade", 2036}, {"Disconnect", 2062}, {"Odd", 2999}};
    schema->AddProperty(Keywords("FirstMode", 2072, modes), 0);
    schema->AddProperty(Keywords("SecondMode", 2073, modes), 0);
    struct Case {
        const char* text;
        bool members; // the second table was found
        int32_t firstMode, secondMode;
        bool firstFlag, secondFlag;
        std::vector<int32_t> ids;
    } cases[] = {
        {"Name(S) First(People) Second(Orders) FirstMode(Cascade) SecondMode(Restrict)",
         true,
         1,
         0,
         true,
         false,
         {}},
        {"Name(S) First(People) Second(Nope) FirstMode(Odd) FirstFlag(false) SecondFlag(true)",
         false,
         2,
         2,
         false,
         true,
         {602, 602}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors->Clear();
        XiResource reader = Reader(c.text, schema);
        // A set is returned even when errors were reported. With Second(Nope) the owner is still
        // People and the member table is null.
        XiHandle<XiDbSetImp> set = XiDbReadSetDefinition(*reader, *database);
        ASSERT_TRUE(set.IsSet());
        EXPECT_EQ(Ids(), c.ids);
        EXPECT_STREQ(set->GetName().c_str(), "S");
        EXPECT_EQ(set->GetOwnerTable(), people.Get());
        EXPECT_EQ(set->GetMemberTable() != nullptr, c.members);
        EXPECT_EQ(set->GetOwnerDeleteRule(), c.firstMode);
        EXPECT_EQ(set->GetMemberDeleteRule(), c.secondMode);
        EXPECT_EQ(set->GetFirstFlag(), c.firstFlag);
        EXPECT_EQ(set->GetSecondFlag(), c.secondFlag);
    }
}

} // namespace
