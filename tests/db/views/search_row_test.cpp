/*
 * Builds search rows from Search{...} text and checks the join and search texts they produce, the
 * reports for names not found, and when a group accepts or copies such a row. The fixture's group
 * starts on People, and a row that is read takes the group's first row as its parent. Reading does
 * not add the row to the group; the test that needs it there calls AddAccessRow itself.
 */
#include <gtest/gtest.h>

#include "db/core/row_group.h"
#include "db/views/search_row.h"
#include "tests/db/views/views_test_support.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Simple;
using viewstest::ViewsTest;

const char* kPeople = "Name(People) Field{Name(Id) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Town) DataType(VarString) Length(20) AllowNull(true)} Key{Part(Id)}";
// Guest and No are numbers and Place is a string. The mix matters for the search text, where a
// number has to be cast before it can be joined to a string.
const char* kVisits = "Name(Visits) Field{Name(No) DataType(LongInt) AllowNull(true)} "
                      "Field{Name(Place) DataType(VarString) Length(20) AllowNull(true)} "
                      "Field{Name(Guest) DataType(LongInt) AllowNull(true)} Key{Part(No)} "
                      "ForeignKey{Name(Of) AllowNull(true) Part(Guest) Table(People)}";

// Pair sits inside Search and may be repeated in the text; each one names a field of the searched
// table and the parent's field it is matched with.
XiHandle<XiResCompositePropertyImp> SearchSchema() {
    auto pair = Group("Pair", 2203);
    pair->AddProperty(Simple("Own", 2201, kXiKindName), 0);
    pair->AddProperty(Simple("Parent", 2202, kXiKindName), 0);
    auto search = Group("Search", 2200);
    AddSimple(*search,
              {{"Table", 2033, kXiKindName}, {"Name", 2011, kXiKindName}, {"ForeignKey", 2042, kXiKindName}});
    search->AddProperty(XiResProperty(pair.Get()), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
    root->AddProperty(XiResProperty(search.Get()), 0);
    return root;
}

// A memory table that answers searches, as the file tables that hold search
// rows do.
class SearchableTable : public XiDbMemoryTableImp {
public:
    using XiDbMemoryTableImp::XiDbMemoryTableImp;
    // Without this answer a memory table is reported with 2173, as the test with the table Plain
    // shows.
    bool SupportsSearch() const override { return true; }
};

class SearchRowTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        people = Memory(kPeople);
        visits = Memory<SearchableTable>(kVisits);
        group = XiMake<XiDbRowGroupImp>(*people);
    }
    // The search row read from the text of one Search{...} composite.
    XiHandle<XiDbSearchAccessRowImp> Read(const char* text) {
        XiResource reader = Reader(text, SearchSchema());
        // Moves the reader onto the Search composite, which the constructor then reads from. The
        // constructor is not given the name of the property, so this step must come first.
        EXPECT_TRUE(reader->NextInOrder());
        return XiHandle<XiDbSearchAccessRowImp>(
            new XiDbSearchAccessRowImp(group->AccessRowAt(0), *reader, definitions.Get()));
    }
    XiDbTable people, visits;
    XiDbRowGroup group;
};

// ForeignKey(Of) works like one pair of Guest and Id. Several pairs are joined by + in the search
// texts and by && in the condition, in the order written. With Place and Guest, Guest is wrapped
// in a CAST; alone it is not. Name(V) shows in the condition as V.Place, while the search text
// leaves its own fields unqualified.
TEST_F(SearchRowTest, TextsDescribeTheJoinAndTheSearchedFields) {
    struct Case {
        const char* definition;
        const char* search;
        const char* qualified;
        const char* condition;
    } cases[] = {
        {"Search{Table(Visits) ForeignKey(Of)}", "\"Guest\"", "\"People\".\"Id\"",
         "People.Id == Visits.Guest"},
        {"Search{Table(Visits) Name(V) Pair{Own(Place) Parent(Town)} Pair{Own(Guest) Parent(Id)}}",
         "\"Place\"+CAST(\"Guest\" AS VARCHAR)", "\"People\".\"Town\"+CAST(\"People\".\"Id\" AS VARCHAR)",
         "People.Town == V.Place && People.Id == V.Guest"},
        {"Search{Table(Visits) Pair{Own(No) Parent(Id)}}", "\"No\"", "\"People\".\"Id\"",
         "People.Id == Visits.No"},
        // Without a table first, the key is passed over without a report.
        {"Search{ForeignKey(Of)}", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        errors->Clear();
        auto row = Read(c.definition);
        EXPECT_TRUE(Errors().empty());
        EXPECT_TRUE(row->IsSearch());
        XiString text;
        row->GetSearchText(text);
        EXPECT_STREQ(text.c_str(), c.search);
        row->GetQualifiedSearchText(text);
        EXPECT_STREQ(text.c_str(), c.qualified);
        row->GetConditionText(text);
        EXPECT_STREQ(text.c_str(), c.condition);
    }
}

TEST_F(SearchRowTest, NamesNotFoundAreReportedAndPassedOver) {
    struct Case {
        const char* definition;
        // A pair counts only when both sides are found: Own(Nothing) with Parent(Id) leaves 0,
        // although Id exists.
        int32_t pairs;
    } cases[] = {
        {"Search{Table(Nowhere)}", 0},
        {"Search{Table(Visits) ForeignKey(None)}", 0},
        {"Search{Table(Visits) Pair{Own(Nothing) Parent(Id)}}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        errors->Clear();
        auto row = Read(c.definition);
        EXPECT_EQ(row->GetPairCount(), c.pairs);
        ASSERT_FALSE(Errors().empty());
        EXPECT_EQ(Errors().back().id, 602);
    }
}

TEST_F(SearchRowTest, ATableThatCannotSearchIsReportedAndKept) {
    const char* kPlain = "Name(Plain) Field{Name(Ref) DataType(LongInt) AllowNull(true)} Key{Part(Ref)}";
    // Made without the SearchableTable argument, so it does not support searches. The row is told
    // so by 2173 but keeps the table and its pair.
    XiDbTable plain = Memory(kPlain);
    auto row = Read("Search{Table(Plain) Pair{Own(Ref) Parent(Id)}}");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].id, 2173);
    EXPECT_EQ(Errors()[0].args, "Plain");
    EXPECT_EQ(row->GetTable(), plain.Get());
    EXPECT_EQ(row->GetPairCount(), 1);
}

TEST_F(SearchRowTest, GroupsTakeItOverTheirOwnDatabaseAndCopyIt) {
    auto row = Read("Search{Table(Visits) Name(V) Pair{Own(Place) Parent(Town)}}");
    ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(row.Get()), XiError(errors)));
    XiHandleArray parents(10), owns(10);
    // The numbers 0 and 1 are the group's row indexes for the parent and for the search row. The
    // pair Place and Town gives one position in each array: column 1, Town, for the parent, and
    // row 1, column 1, Place, for the search row.
    row->GetSearchPositions(0, parents, 1, owns);
    ASSERT_EQ(parents.GetCount(), 1);
    ASSERT_EQ(owns.GetCount(), 1);
    EXPECT_EQ(parents.AtAs<XiDbArrayPositionImp>(0)->GetColumnIndex(), 1);
    EXPECT_EQ(owns.AtAs<XiDbArrayPositionImp>(0)->GetRowIndex(), 1);
    EXPECT_EQ(owns.AtAs<XiDbArrayPositionImp>(0)->GetColumnIndex(), 1);
    // A copied group's search row follows the copied first row.
    XiDbRowGroup copy(new XiDbRowGroupImp(*group));
    ASSERT_EQ(copy->GetAccessRowCount(), 2);
    XiHandle<XiDbAccessRowImp> parent;
    copy->AccessRowAt(1)->GetParent(parent);
    // The copied row must point at the first row of its own group, not at the one it was copied
    // from.
    EXPECT_EQ(parent.Get(), copy->AccessRowAt(0));
    XiString text;
    copy->AccessRowAt(1)->GetSearchText(text);
    EXPECT_STREQ(text.c_str(), "\"Place\"");
    // Over a table of another database the group refuses it: 101 with 2172.
    XiDbDatabase other = XiMake<XiDbDatabaseImp>(XiString("Other"));
    context->AddDatabase(other);
    XiDbTable far(new XiDbMemoryTableImp(XiString("Far"), other.Get(), false));
    ASSERT_TRUE(other->AddTable(far));
    XiResource reader = Reader("Search{Table(Far)}", SearchSchema());
    ASSERT_TRUE(reader->NextInOrder());
    // Adding Other to the context does not make Far reachable from here, as the parent row lies on
    // People. The row is still constructed, but without a table, and 602 is reported.
    XiDbAccessRow elsewhere(new XiDbSearchAccessRowImp(group->AccessRowAt(0), *reader, definitions.Get()));
    // The table is looked up in the parent's database only.
    EXPECT_EQ(elsewhere->GetTable(), nullptr);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back().id, 602);
    // A group whose first row lies in another database refuses it: 101 with 2172.
    errors->Clear();
    XiDbRowGroup farGroup = XiMake<XiDbRowGroupImp>(*far);
    // The row over Visits is the one the first group accepted. Against a group that starts on Far
    // it counts as foreign, and the refusal leaves that group with its first row alone.
    EXPECT_FALSE(farGroup->AddAccessRow(XiDbAccessRow(row.Get()), XiError(errors)));
    EXPECT_EQ(farGroup->GetAccessRowCount(), 1);
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back().code, 101);
    EXPECT_EQ(Errors().back().id, 2172);
}

} // namespace
