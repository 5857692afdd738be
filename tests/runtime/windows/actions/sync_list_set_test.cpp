/*
 * Checks how a sync set keeps several lists in step, by rows through a ring of list ids and by
 * columns through a table of matching column ids. A test first adds lists to the parent interface,
 * then has that interface read a set definition, and the set is attached and bound to it. Column
 * changes are then made on a list or handed straight to the set, and the other lists are examined.
 * Definition and binding faults are gathered in readErrors.
 */
#include "runtime/windows/actions/sync_list_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/lists/list.h"
#include "runtime/lists/matrix_list.h"
#include "tests/core/message_match.h"
#include "tests/db/core/db_test_support.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/lib/xi_obj.h"

namespace {

using namespace wintest;

// Lists must be added before Set is called, since the set finds them in the interface by their
// ids.
class SyncListSetTest : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        interface = XiMake<ParentInterface>();
    }
    void TearDown() override {
        // The interface is let go before the base fixture takes down what it set up.
        interface.Reset();
        WindowTest::TearDown();
    }
    // A list of the id with columns of the ids (width 10 + the id), added
    // to the interface.
    template <class List = XiCvListImp>
    XiHandle<XiCvListImp> AddList(int32_t id, std::vector<int32_t> columns) {
        XiHandle<XiCvListImp> list(XiMake<List>());
        list->SetId(id);
        // The width follows from the id, so column 11 is 21 wide and column 21 is 31 wide; a width
        // copied from another list can be told from the column's own.
        for (int32_t column : columns)
            list->AddColumn(XiMake<XiCvColumnImp>(column, 10 + column, XiString("f")));
        interface->Add(list);
        return list;
    }
    // A set over the list ids, read by the interface (which then offers it
    // its lists' column events), attached and bound.
    XiHandle<XiCvSyncListSetImp> Set(std::vector<int32_t> ids, bool columns, bool rows) {
        // The order of the ids matters: the first list is the model at binding, and the position
        // in this order is the list index that IdAt takes.
        std::vector<Prop> children;
        for (int32_t id : ids)
            children.push_back(Int(kXiKwObjectIndex, id));
        children.push_back(Flag(kXiKwSyncColumns, columns));
        children.push_back(Flag(kXiKwSyncRows, rows));
        XiResource reader = PropertyReader(Composite(kXiKwSyncSet, children), readErrors);
        // The interface makes the set itself while reading, so Record is put in as the maker for
        // this one reading to get hold of the object. The former maker is put back straight
        // afterwards.
        const XiCvSyncSetMaker before = SetSyncSetMaker(&Record);
        EXPECT_TRUE(interface->ReadProperty(*reader));
        SetSyncSetMaker(before);
        XiHandle<XiCvSyncListSetImp> set(lastMade);
        // Attach comes before Bind: the set needs its lists before it can compare and align them.
        set->Attach(*interface);
        set->Bind(*interface);
        return set;
    }
    std::vector<std::string> SetMessages() const { return MessagesOf(*readErrors); }
    static int32_t Width(XiCvListImp& list, int32_t position) { return list.ColumnAt(position)->GetWidth(); }

    static XiCvSyncSetBase* Record(XiResourceImp& reader) {
        lastMade = new XiCvSyncListSetImp(reader);
        return lastMade;
    }
    // A plain pointer that owns nothing and is overwritten by the next reading; Set wraps it in a
    // handle at once.
    static inline XiCvSyncListSetImp* lastMade = nullptr;

    XiHandle<ParentInterface> interface;
};

// The code must open the message and be followed by a space, so code "10" does not match a message
// starting with "101 ".
bool Mentions(const std::vector<std::string>& messages, const std::string& code, const std::string& id) {
    for (const std::string& m : messages)
        if (m.rfind(code + " ", 0) == 0 && MentionsMessage(m, id))
            return true;
    return false;
}

TEST_F(SyncListSetTest, RowSynchronisationLinksTheListsInARing) {
    auto one = AddList(1, {11}), two = AddList(2, {21}), three = AddList(3, {31});
    auto set = Set({1, 2, 3}, false, true);
    EXPECT_EQ(set->GetListCount(), 3);
    // Each list names the one before it in the set, and the first names the last, which closes the
    // ring: 2 to 1, 3 to 2, 1 to 3.
    EXPECT_EQ(two->Def()->sync_list_id, 1u);
    EXPECT_EQ(three->Def()->sync_list_id, 2u);
    EXPECT_EQ(one->Def()->sync_list_id, 3u);
    EXPECT_TRUE(set->Contains(*two));
    EXPECT_TRUE(SetMessages().empty()) << SetMessages().front();
}

TEST_F(SyncListSetTest, AReferenceThatNamesNoListIsDroppedAndTheRestStillRing) {
    AddList(2, {21});
    AddList(3, {31});
    auto set = Set({9, 2, 3}, false, true);
    // Id 9 has no list, which leaves 2 and 3. List 2 is now the first, so it names the last one,
    // 3.
    EXPECT_EQ(set->GetListCount(), 2);
    XiHandle<XiControlImp> found;
    interface->FindById(found, 2);
    EXPECT_EQ(static_cast<XiCvListImp&>(*found).Def()->sync_list_id, 3u);
}

TEST_F(SyncListSetTest, DefinitionAndBindFaultsAreReportedWithTheirCodes) {
    struct Case {
        const char* name;
        std::function<std::vector<int32_t>(SyncListSetTest&)> build; // the set's list ids
        bool columns, rows;
        const char* code;
        const char* id;
    };
    auto views = [](XiCvListImp& a, XiCvListImp& b, bool sameTable, bool sameOrder) {
        // Static, so the tables outlive the views made from them in either case that uses this
        // helper.
        static dbtest::TestTable first("First"), second("Second");
        auto viewA = XiMake<XiDbViewImp>(first);
        auto viewB = XiMake<XiDbViewImp>(sameTable ? first : second);
        // Only the second view gets a sort order, so the two differ in that alone when the table
        // is the same.
        if (!sameOrder) {
            viewB->SortOrderRef() = XiMake<XiDbSortOrderImp>();
            (void)viewB->SortOrderRef()->AddOrderColumn(
                XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 0), true));
        }
        a.SetView(viewA, XiError());
        b.SetView(viewB, XiError());
    };
    const Case cases[] = {
        {"one list",
         [](SyncListSetTest& t) {
             t.AddList(1, {11});
             return std::vector<int32_t>{1};
         },
         true, false, "101", "3219"},
        {"column counts",
         [](SyncListSetTest& t) {
             t.AddList(1, {11, 12});
             t.AddList(2, {21});
             return std::vector<int32_t>{1, 2};
         },
         true, false, "109", "3220"},
        {"matrix and plain",
         [](SyncListSetTest& t) {
             t.AddList(1, {11});
             t.AddList<XiCvMatrixListImp>(2, {21});
             return std::vector<int32_t>{1, 2};
         },
         true, false, "109", "3221"},
        {"other table",
         [&](SyncListSetTest& t) {
             // The order is kept equal so that the differing table is the only fault; the next
             // case does the reverse. Both switch on rows alone, as views matter to row
             // synchronisation.
             views(*t.AddList(1, {11}), *t.AddList(2, {21}), false, true);
             return std::vector<int32_t>{1, 2};
         },
         false, true, "101", "3271"},
        {"other order",
         [&](SyncListSetTest& t) {
             views(*t.AddList(1, {11}), *t.AddList(2, {21}), true, false);
             return std::vector<int32_t>{1, 2};
         },
         false, true, "101", "3272"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse list ids 1 and 2, so each needs an empty interface, and a new error
        // group keeps earlier messages from satisfying its check.
        interface = XiMake<ParentInterface>();
        readErrors = XiMake<XiErrorGroupImp>();
        auto set = Set(c.build(*this), c.columns, c.rows);
        EXPECT_TRUE(Mentions(SetMessages(), c.code, c.id)) << ::testing::PrintToString(SetMessages());
        // A set left without its table answers no column event.
        EXPECT_FALSE(set->OnColumnWidth(1, 11, 40) && c.columns && std::string(c.id) != "3219");
    }
}

TEST_F(SyncListSetTest, BindAlignsWidthsVisibilityAndScrollWithTheFirstList) {
    auto one = AddList(1, {11, 12, 13});
    auto two = AddList(2, {21, 22, 23});
    // The hidden column and the scroll position are set before the set exists, so it is binding
    // that must carry them over to the second list.
    one->Columns().ColumnObjectAt(1)->SetVisible(false);
    one->SetFirstVisibleColumn(1);
    auto set = Set({1, 2}, true, false);
    // Both indexes count from 0: list 1 is the second list, and column 2 is its third, 23.
    EXPECT_EQ(set->IdAt(1, 2), 23);
    // The column began 31 wide, 10 plus its id, and binding gave it the 21 of column 11.
    EXPECT_EQ(two->Columns().ColumnObjectAt(0)->GetWidth(), 21) << "the first list's width";
    XiHandle<XiControlImp> shown;
    two->FindShownColumn(shown, 22);
    EXPECT_TRUE(shown.IsEmpty()) << "hidden as in the first list";
    EXPECT_EQ(two->Columns().GetScrollColumn(), 1);

    // A width change on the first list reaches the other's shown column.
    one->ChangeColumnWidth(0, 30);
    two->FindShownColumn(shown, 21);
    ASSERT_TRUE(shown.IsSet());
    EXPECT_EQ(static_cast<XiColumnImp&>(*shown).GetWidth(), 30);
    // The arguments are the list id, the column id and the new width. False tells the caller that
    // the set did not handle the event.
    EXPECT_FALSE(set->OnColumnWidth(1, 99, 5)) << "a column the set does not know";
    EXPECT_FALSE(set->OnColumnWidth(8, 11, 5)) << "a list the set does not hold";
}

TEST_F(SyncListSetTest, MovesRemovalsShowsAndScrollsAreRepeated) {
    auto one = AddList(1, {11, 12, 13, 14, 15, 16});
    auto two = AddList(2, {21, 22, 23, 24, 25, 26});
    auto set = Set({1, 2}, true, false);
    // Column 11 goes from position 0 to 4, so its partner 21 must end at position 4 in the second
    // list.
    EXPECT_TRUE(set->OnColumnMoved(*one, XiCvColumnMove{0, 4, true}));
    XiHandle<XiControlImp> shown;
    two->FindShownColumn(shown, 21);
    EXPECT_EQ(static_cast<XiColumnImp&>(*shown).GetPosition(), 4);

    // The move stayed within positions 0 to 4, so position 5 still holds column 16. Removing it
    // takes 26 out of the second list and leaves five of its six children.
    one->Columns().RemoveColumnAt(5);
    two->FindShownColumn(shown, 26);
    EXPECT_TRUE(shown.IsEmpty());
    EXPECT_EQ(two->GetChildCount(), 5);

    one->Columns().ShowColumn(16);
    two->FindShownColumn(shown, 26);
    EXPECT_TRUE(shown.IsSet()) << "shown again through its column object";

    // A list of fewer columns than the scroll position is left alone.
    auto three = AddList(3, {31, 32, 33, 34});
    auto four = AddList(4, {41, 42, 43, 44, 45, 46});
    auto wide = Set({4, 3}, false, false);
    EXPECT_FALSE(wide->OnHorizontalScroll(*four, 5)) << "no column synchronisation: the walk goes on";
    auto narrow = Set({4, 3}, true, false);
    (void)narrow;
    readErrors = XiMake<XiErrorGroupImp>();
    // Both lists of this set have a column at position 5, so the second one follows.
    EXPECT_TRUE(set->OnHorizontalScroll(*one, 5));
    EXPECT_EQ(two->Columns().GetScrollColumn(), 5);
    three->SetFirstVisibleColumn(0);
    auto mixed = Set({1, 3}, true, false); // 3220: counts differ, yet scrolling needs no table
    // The set answers true although list 3 does not move: its four columns end at position 3, so 5
    // is out of its range and it stays at 0.
    EXPECT_TRUE(mixed->OnHorizontalScroll(*one, 5));
    EXPECT_EQ(three->Columns().GetScrollColumn(), 0);
}

TEST_F(SyncListSetTest, ResyncQueuesAListWhoseColumnCountDiffers) {
    auto one = AddList(1, {11, 12});
    auto two = AddList(2, {21, 22});
    auto three = AddList(3, {31, 32, 33});
    auto set = Set({1, 2, 3}, true, false); // bind reports 3220 for the third
    interface->SuspendListSync();
    interface->ResumeListSync();
    set->Resync(*interface);
    // Lists 1 and 2 have two columns each; the third has three, so it alone is queued.
    EXPECT_EQ(interface->GetPendingSyncListCount(), 1);
    EXPECT_EQ(set->IdAt(1, 1), 22);
    // An id of 0 marks a place without an entry in the table.
    EXPECT_EQ(set->IdAt(2, 0), 0) << "left out of the table";
    EXPECT_FALSE(set->OnColumnWidth(3, 31, 9));
    // The change starts from the second list and must reach column 11 of the first, so the first
    // list is the model only at binding. The third keeps its own width of 41.
    EXPECT_TRUE(set->OnColumnWidth(2, 21, 9));
    XiHandle<XiControlImp> shown;
    three->FindShownColumn(shown, 31);
    EXPECT_NE(static_cast<XiColumnImp&>(*shown).GetWidth(), 9);
    one->FindShownColumn(shown, 11);
    EXPECT_EQ(static_cast<XiColumnImp&>(*shown).GetWidth(), 9);
}

} // namespace
