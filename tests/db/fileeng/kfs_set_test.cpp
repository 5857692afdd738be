// Sets of the older file database and the access rows that follow them.

#include "core/defs/node_builder.h"
#include "core/expr/expr_node.h"
#include "db/core/column_expr.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs_set.h"
#include "db/views/set_access_row.h"
#include "tests/db/core/node_shape.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

// Checks how sets of the older file database link owner rows (Shelf) to member rows (Book), and
// how an access row follows such a link. SetUp defines the database, creates its files and stores
// two shelves and four books without linking them; each test then adds its links with AddMember.
// Related reads them back from either side as a list of key texts. The expected lists depend on
// the order in which SetUp stores the books. Build replaces the database along with the table and
// set pointers taken from it, so it can also be run again in mid-test, before the files are
// reopened.
const char* const kLibrary = "Name( Library ) Version( \"1\" )\n"
                             "Table { Name( Shelf )\n"
                             "  Field { Name( No ) DataType( LongInt ) }\n"
                             "  Field { Name( Room ) DataType( VarString ) Length( 20 ) }\n"
                             "  Key { Part( No ) } }\n"
                             "Table { Name( Book )\n"
                             "  Field { Name( Id ) DataType( LongInt ) }\n"
                             "  Field { Name( Title ) DataType( VarString ) Length( 40 ) }\n"
                             "  Key { Part( Id ) } }\n"
                             "Set { Name( Holds ) Owner( Shelf ) Member( Book ) }\n";

using dbtest::Shape;

class KfsSetTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        // The base fixture comes first here and last in TearDown, so the database lives entirely
        // within its set-up.
        FileDbTest::SetUp();
        Build();
        ASSERT_TRUE(db->Create(XiString("library"), XiString(), XiString(), XiString()));
        for (const char* no : {"1", "2"})
            ASSERT_TRUE(Put(*shelf, {no, "hall"}));
        // The storing order fixes the record addresses, and with them the order in which members
        // are delivered.
        for (const char* id : {"10", "11", "12", "13"})
            ASSERT_TRUE(Put(*book, {id, "t"}));
    }
    void TearDown() override {
        // A test may have closed the database itself, or Build may have failed before there was
        // one.
        if (db.IsSet() && db->IsOpen())
            (void)db->Close(true);
        FileDbTest::TearDown();
    }
    void Build() {
        // Assigning db lets go of the previous database, so the three raw pointers below have to
        // be fetched again at once.
        db = DefineOld(kLibrary);
        shelf = Table(XiDbDatabase(db.Get()), "Shelf");
        book = Table(XiDbDatabase(db.Get()), "Book");
        auto it = shelf->GetSetIterator();
        set = it.IsValid() ? static_cast<XiDbKFSSetImp*>(it.CurrentAs<XiDbSetImp>()) : nullptr;
        ASSERT_NE(set, nullptr);
    }
    bool Put(XiDbTableImp& table, std::vector<const char*> values) {
        XiDbRow row = Row(table, values);
        return Insert(table, *row);
    }
    // Builds a row in memory with the texts SetUp stores. Nothing is looked up, so a number that
    // was never stored, such as 7, also gives a row.
    XiDbRow Shelf(const char* no) { return Row(*shelf, {no, "hall"}); }
    XiDbRow Book(const char* id) { return Row(*book, {id, "t"}); }
    // The key values a range over the row delivers, in order.
    std::vector<std::string> Related(const XiDbRowImp& row, int32_t side) {
        // The side tells where the given row stands, so the records delivered come from the
        // opposite table: an owner row yields books, a member row yields shelves.
        XiDbTableImp& target = side == XiDbSetImp::kOwnerSide ? *book : *shelf;
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(target);
        XiDbRange range;
        set->CreateRelatedRange(range, row, side, XiDbRowGroup());
        range->Open(XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::vector<std::string> out;
        // Results are read into a second group, apart from the one the range was opened with.
        XiDbRowGroup target2 = XiMake<XiDbRowGroupImp>(target);
        // MoveFirst answers false when nothing is linked, and the list stays empty.
        for (bool more = range->MoveFirst(*target2); more; more = range->MoveNext(*target2))
            out.push_back(Text(*target2->GetFirstRow(), 0));
        return out;
    }

    XiHandle<XiDbKFSDatabaseImp> db;
    // These pointers belong to the database held in db and are good only until Build runs again.
    XiDbTableImp* shelf = nullptr;
    XiDbTableImp* book = nullptr;
    XiDbKFSSetImp* set = nullptr;
};

TEST_F(KfsSetTest, MembersComeHighestAddressFirstAndOnce) {
    // Added as 10, 12, 11, so neither the order of adding nor its reverse equals the expected 12,
    // 11, 10.
    for (const char* id : {"10", "12", "11"})
        ASSERT_TRUE(set->AddMember(*Shelf("1"), *Book(id)));
    ASSERT_TRUE(set->AddMember(*Shelf("1"), *Book("12"))) << "a second add changes nothing";
    ASSERT_TRUE(set->AddMember(*Shelf("2"), *Book("13")));
    // Books were stored 10, 11, 12, 13: the highest address is the last stored.
    EXPECT_EQ(Related(*Shelf("1"), XiDbSetImp::kOwnerSide), (std::vector<std::string>{"12", "11", "10"}));
    EXPECT_EQ(Related(*Shelf("2"), XiDbSetImp::kOwnerSide), std::vector<std::string>{"13"});
    EXPECT_EQ(Related(*Book("11"), XiDbSetImp::kMemberSide), std::vector<std::string>{"1"});

    XiDbRange counted;
    set->CreateRelatedRange(counted, *Shelf("1"), XiDbSetImp::kOwnerSide, XiDbRowGroup());
    EXPECT_EQ(counted->GetRecordCount(true), 3);
    // A filter over the range's own group: counting then needs reading.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*book);
    // The filter refers to a column of the same group that is passed to Open, so it sees the
    // values of the record being read.
    const XiExpr id = XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(0));
    counted->Open(XiMake<XiDbRangeArgumentsImp>(id > XiExpr(XiValue(int32_t(10))), group));
    // With true the filtered range can't give a number and answers -1; with false it finds the two
    // books above 10, which are 11 and 12.
    EXPECT_EQ(counted->GetRecordCount(true), -1);
    EXPECT_EQ(counted->GetRecordCount(false), 2);

    ASSERT_TRUE(set->RemoveMember(*Shelf("1"), *Book("11")));
    EXPECT_EQ(Related(*Shelf("1"), XiDbSetImp::kOwnerSide), (std::vector<std::string>{"12", "10"}));
}

TEST_F(KfsSetTest, TheOwnerOfAMemberIsFoundOrAnsweredFalse) {
    ASSERT_TRUE(set->AddMember(*Shelf("2"), *Book("10")));
    struct Case {
        const char* book;
        bool found;
        // Book 11 is stored but not linked and book 99 isn't stored at all; both must give false
        // and an empty range.
        const char* shelf;
    } cases[] = {{"10", true, "2"}, {"11", false, nullptr}, {"99", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book);
        XiDbRow owner(new XiDbRowImp(*shelf));
        EXPECT_EQ(set->GetOwner(*Book(c.book), *owner), c.found);
        if (c.found) {
            EXPECT_EQ(Text(*owner, 0), c.shelf);
        }
        EXPECT_EQ(Related(*Book(c.book), XiDbSetImp::kMemberSide).size(), c.found ? 1u : 0u);
    }
    EXPECT_FALSE(set->AddMember(*Shelf("7"), *Book("10"))) << "no such shelf";
    // A set that belongs to no database has id 0 and refuses members, even for rows that are
    // stored.
    XiDbKFSSetImp loose;
    EXPECT_EQ(loose.GetSetId(), 0);
    EXPECT_FALSE(loose.AddMember(*Shelf("1"), *Book("10")));
}

TEST_F(KfsSetTest, ASetReadAgainKeepsItsIdAndFindsItsLinks) {
    // Taken before closing, because Build later replaces the set object.
    const int16_t first = set->GetSetId();
    ASSERT_TRUE(set->AddMember(*Shelf("1"), *Book("13")));
    ASSERT_TRUE(db->Close(true));
    // Other sets made meanwhile move the counter on, one id each.
    const int16_t a = XiDbKFSSetImp::IdFor(XiString("Other"), XiString("One"));
    const int16_t b = XiDbKFSSetImp::IdFor(XiString("Other"), XiString("Two"));
    // A name not met before takes the next id, while a known one gets its old id back, as the
    // lookup of library and holds shows.
    EXPECT_EQ(b, a + 1);
    EXPECT_GT(a, first);
    EXPECT_EQ(XiDbKFSSetImp::IdFor(XiString("library"), XiString("holds")), first)
        << "names compare without case";
    // The definition is read anew before the files are opened. Its set must come out with the same
    // id, and the link stored before closing must then be found through it.
    Build();
    EXPECT_EQ(set->GetSetId(), first);
    ASSERT_TRUE(db->Open(XiString("library"), XiString(), XiString(), XiString()));
    EXPECT_EQ(Related(*Shelf("1"), XiDbSetImp::kOwnerSide), std::vector<std::string>{"13"});
}

TEST_F(KfsSetTest, ASetRowFollowsItsParentAndWritesAsAPlainRow) {
    ASSERT_TRUE(set->AddMember(*Shelf("1"), *Book("10")));
    ASSERT_TRUE(set->AddMember(*Shelf("1"), *Book("12")));
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*shelf);
    XiDbAccessRowImp* parent = group->AccessRowAt(0);
    // The new row hangs on the group's first access row, a shelf, and holds a record of the book
    // table reached through the set.
    XiDbAccessRow row(new XiDbSetAccessRowImp(XiString("Books"), parent, XiHandle<XiDbSetImp>(set), *book));
    ASSERT_TRUE(group->AddAccessRow(row, XiError()));
    XiHandle<XiDbAccessRowImp> none;
    row->GetParent(none);
    // GetParent hands back nothing although the row depends on the shelf row; that tie shows only
    // in DependsOn.
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(row->DependsOn(parent));
    // 30 is 2 + 4 + 8 + 16: the lowest bit is clear and the next four are set.
    EXPECT_EQ(row->GetChangeMask(), 30u);

    // The cases build on one another, as the row carries its record from one to the next. Shelf 1
    // holds books 10 and 12 and gives 12, the highest address; shelf 2 holds none and gives null
    // once the row is told.
    struct Case {
        const char* shelf;
        bool inList;      // the parent's changed column is in the list
        const char* book; // what the row holds afterwards
    } cases[] = {
        {"1", true, "12"},
        {"2", false, "12"}, // not told: the row keeps its record
        {"2", true, "null"},
        {"1", true, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shelf) + (c.inList ? " told" : " not told"));
        (void)parent->GetRow()->ColumnAt(0)->GetValue()->AssignFrom(XiValue(c.shelf));
        // An empty list means that the row isn't told, although the parent's value has already
        // changed.
        XiChangedVariableList changed;
        if (c.inList)
            changed.Append(parent->GetRow()->ColumnAt(0)->GetVariable());
        row->Propagate(changed);
        EXPECT_EQ(Text(*row->GetRow(), 0), c.book);
    }
    (void)parent->GetRow()->ColumnAt(0)->GetValue()->AssignFrom(XiValue("1"));
    row->Recalculate();
    EXPECT_EQ(Text(*row->GetRow(), 0), "12");

    XiResNodeBuilder builder{XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp())};
    row->Write(builder);
    EXPECT_EQ(Shape(*builder.Root()), "2011 2033");

    XiDbRowGroup copy = XiMake<XiDbRowGroupImp>(*shelf);
    // The clone is tied to the parent passed in, here the first row of the other group, and no
    // longer to the original shelf row.
    XiDbAccessRow clone = row->Clone(copy->AccessRowAt(0), *copy);
    EXPECT_TRUE(clone->IsKindOf(XiDbSetAccessRowImp::StaticTypeId()));
    EXPECT_TRUE(clone->DependsOn(copy->AccessRowAt(0)));
    EXPECT_FALSE(clone->DependsOn(parent));
}

} // namespace
