// The data-bound list read from its definition in a window: its data
// source, the messages of a faulty definition, the insert-row keyword,
// ids, and the display suspension, popup menu and late columns of every
// runtime list.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/core/memory_table.h"
#include "runtime/lists/list_hook.h"
#include "runtime/windows/interface.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/lib/geometry.h"
#include "xi/lib/list_events.h"
#include "xi/lib/xi_obj.h"
#include "xi/list/list_manager.h"

namespace {

using namespace listtest;

// Property keyword used here only inside the composite 1723. Its value counts shown columns from
// 1, so a hidden column does not use up a number.
constexpr XiResKeywordId kColumnNumber = 1724;

// Adds nothing to ListTest. ReadList gives back a plain pointer and fills a window handle, so
// every test keeps that handle in scope for as long as it uses the list.
class ListDefinitionTest : public ListTest {};

// Reads one small definition per case and compares what was reported, in order, with the expected
// messages. A faulty property costs only itself: most faulty cases still end with a view over
// Items, and only those that name no usable table end without one.
TEST_F(ListDefinitionTest, TheDefinitionsFaultsAreReportedAndReadingGoesOn) {
    // A view written out in the definition itself. It is itself well formed, so its case fails
    // only because a table name has already given the list its data source.
    const Prop view = Composite(kXiKwListView, {Text(kXiKwViewTable, "Items")});
    const struct {
        const char* name;
        std::vector<Prop> properties;
        // Expected beginnings of the messages, in the order they are reported. In "3262 Items 1 0"
        // the numbers are the one key field of Items and the zero link values given.
        std::vector<std::string> messages;
        // False where the definition yields no data source; the list object is made all the same
        // and must answer record queries with nothing.
        bool hasView;
    } cases[] = {
        {"a table name", {Text(3008, "Items")}, {}, true},
        {"nothing to show", {}, {"2038"}, false},
        {"an unknown table", {Text(3008, "Nowhere")}, {"602 Nowhere", "2038"}, false},
        {"a second table name", {Text(3008, "Items"), Text(3008, "Items")}, {"3050"}, true},
        {"an inline view after a table", {Text(3008, "Items"), view}, {"3050"}, true},
        {"link values one short of the key",
         {Text(3008, "Items"), Composite(3499, {})},
         {"3262 Items 1 0"},
         true},
        {"1725 after 1724",
         {Text(3008, "Items"), Composite(1723, {Int(1724, 1), Int(1725, 2)})},
         {"672"},
         true},
        {"a foreign child of the search composite",
         {Text(3008, "Items"), Composite(1723, {Int(3000, 1)})},
         {"602"},
         true},
        {"a mark field without view", {Text(3407, "A"), Text(3008, "Items")}, {"3034"}, true},
        {"an unknown mark field", {Text(3008, "Items"), Text(3407, "Nope")}, {"2028 Nope Items"}, true},
        {"mark tables excluded by the XI list",
         {Text(3008, "Items"), Flag(1796), Flag(3625)},
         {"3236"},
         true},
        {"an insert row after link values",
         {Text(3008, "Items"), Composite(3499, {Expr(3495, "Key")}), Keyword(3973, 1513)},
         {"3277"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh error group for each case, so that the count below covers this case's messages
        // only.
        readErrors = XiMake<XiErrorGroupImp>();
        XiHandle<XiCvWindowImp> window;
        XiCvListImp* list = ReadList(c.properties, window);
        ASSERT_NE(list, nullptr);
        const std::vector<std::string> said = ReadMessages();
        // The counts must agree before the loop runs, because it walks the reported messages and
        // uses the same index into the expected ones.
        ASSERT_EQ(said.size(), c.messages.size()) << ::testing::PrintToString(MessagesOf(*readErrors));
        for (size_t i = 0; i < said.size(); ++i)
            EXPECT_EQ(said[i].rfind(c.messages[i], 0), 0u) << said[i];
        EXPECT_EQ(list->GetView().IsSet(), c.hasView);
        // Without a view there is nothing to delegate to, so fetching the first record or one by
        // index has to fail and the count has to be 0.
        if (!c.hasView) {
            XiDbRowGroup record;
            EXPECT_FALSE(list->FirstRecord(record));
            EXPECT_FALSE(list->RecordAt(0, record));
            EXPECT_EQ(list->GetRecordCount(), 0);
        }
    }
}

// Items has a key of one field, and the link is on only when the number of entries equals the
// number of key fields. With one entry 1 equals 1 and the attribute is set; with none or two it
// stays off.
TEST_F(ListDefinitionTest, LinkValuesThatFitTheKeyTurnTheLinkAttributeOn) {
    const struct {
        const char* name;
        std::vector<Prop> links;
        bool linked;
    } cases[] = {
        {"one entry for the one key field", {Expr(3495, "Key")}, true},
        {"one short", {}, false},
        {"one too many", {Expr(3495, "Key"), Expr(3495, "Other")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window;
        XiCvListImp* list = ReadList({Text(3008, "Items"), Composite(3499, c.links)}, window);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetMirrorOf1665(), c.linked);
        // A wrong number of entries switches off the link only. Two entries are still counted as
        // two, so the key values are not thrown away with the attribute.
        EXPECT_EQ(list->KeyValues().GetCount(), static_cast<int32_t>(c.links.size())) << "the entries stay";
    }
}

// A list built on the data-bound list reads its own definition.
class OwnList : public XiCvListImp {
    // Makes the subclass a kind of its own derived from XiCvListImp. It declares nothing else, so
    // in the test below it differs from the data-bound list by kind alone.
    XI_TYPE_KIND(OwnList, XiCvListImp)
};

// Each accepted keyword sets the insert position without a message. Keyword 1514 is passed over
// silently too, but keeps the position that was already set. A derived list refuses the property
// and reports it.
TEST_F(ListDefinitionTest, TheInsertRowKeywordBelongsToTheDataBoundListAlone) {
    const struct {
        const char* name;
        int32_t keyword;
        XiCvListImp::InsertRow position;
    } cases[] = {
        {"first", 1513, XiCvListImp::InsertRow::kFirst},
        {"last", 1515, XiCvListImp::InsertRow::kLast},
        {"none", 3629, XiCvListImp::InsertRow::kNone},
        {"another keyword leaves it", 1514, XiCvListImp::InsertRow::kLast},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Prop> properties = {Text(3008, "Items")};
        // The case that must change nothing first sets the position to last. The expected kLast
        // can then only come from the earlier keyword having survived the second one.
        if (c.keyword == 1514)
            properties.push_back(Keyword(3973, 1515));
        properties.push_back(Keyword(3973, c.keyword));
        XiHandle<XiCvWindowImp> window;
        XiCvListImp* list = ReadList(properties, window);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Records().GetInsertPosition(), c.position);
        EXPECT_TRUE(ReadMessages().empty());
    }
    // Any other list reports the keyword as not its own.
    readErrors = XiMake<XiErrorGroupImp>();
    // The derived list is made without a window and reads its definition directly, with an empty
    // interface handle, because only the property reading is under test.
    auto own = XiMake<OwnList>();
    XiResource reader = Definition({Keyword(3973, 1513)}, readErrors);
    own->ReadAll(*reader, XiHandle<XiResInterfaceImp>());
    // The refused property must leave the position at kNone, as well as produce exactly one
    // message that starts with 618.
    EXPECT_EQ(own->Records().GetInsertPosition(), XiCvListImp::InsertRow::kNone);
    ASSERT_EQ(ReadMessages().size(), 1u);
    EXPECT_EQ(ReadMessages()[0].rfind("618", 0), 0u) << ReadMessages()[0];
}

// Three columns are added and the middle one is hidden. All of them get ids, but only shown ones
// get a child control, and the search column number is turned into an id by counting the shown
// columns.
TEST_F(ListDefinitionTest, HiddenColumnsHaveIdsButNoControlAndTheColumnNumberBecomesAnId) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList({Text(3008, "Items"), Composite(1723, {Int(kColumnNumber, 2)})}, window);
    ASSERT_NE(list, nullptr);
    auto id = XiMake<XiCvColumnImp>(0, 6, XiString("Id"));
    auto hidden = XiMake<XiCvColumnImp>(0, 6, XiString("A"));
    // The column is hidden before the window is shown, so the list is created with it already
    // hidden and makes no control for it.
    hidden->SetVisible(false);
    auto b = XiMake<XiCvColumnImp>(0, 6, XiString("B"));
    // The order of adding decides the column numbers: Id is 1, the hidden A is skipped, and B
    // becomes 2.
    for (const auto& column : {id, hidden, b})
        list->AddMember(column);
    ASSERT_TRUE(window->Show());
    ASSERT_GT(hidden->GetId(), 0) << "a hidden column gets its id too";
    // Two lookups by the same id are compared: FindColumnObject searches the column objects,
    // hidden ones included, while FindShownColumn searches only the child controls.
    XiHandle<XiCvColumnImp> object;
    list->FindColumnObject(object, hidden->GetId());
    EXPECT_EQ(object.Get(), hidden.Get());
    XiHandle<XiControlImp> shown;
    list->FindShownColumn(shown, hidden->GetId());
    EXPECT_TRUE(shown.IsEmpty()) << "no child control for a hidden column";
    list->FindShownColumn(shown, b->GetId());
    ASSERT_TRUE(shown.IsSet()) << "a shown control carries its column's id";
    // The control on screen is a different object from the column it was made from. Only the
    // shared id ties the two together, so code that holds a column must not take it for its
    // control.
    EXPECT_NE(shown.Get(), static_cast<XiControlImp*>(b.Get()));
    EXPECT_TRUE(list->Mirrors().IsSearchColumnResolved());
    EXPECT_EQ(list->GetSearchColumn(), b->GetId()) << "column number 2 is the second shown column";
}

// A column that counts the hook events that reach it.
class CountingColumn : public XiCvColumnImp {
    XI_TYPE_KIND(CountingColumn, XiCvColumnImp)

public:
    CountingColumn() : XiCvColumnImp(0, 6, XiString("A")) {}
    // Records the call and does not pass it on to the base class, so this column's own names stay
    // unbound. Refresh below does call the base.
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override {
        (void)context;
        events.push_back("bind");
    }
    void Refresh() override {
        events.push_back("refresh");
        XiCvColumnImp::Refresh();
    }
    // Hands out the column itself where a copy is normally made; events sent to a copy would not
    // show up in this object's record. The method is const, so the writable pointer has to come
    // from the member self.
    void Clone(XiHandle<XiCvColumnImp>& out) const override { out = XiHandle<XiCvColumnImp>(self); }
    CountingColumn* self = this; // its own shown control, so that the events can be seen
    std::vector<std::string> events;
};

// Adds one column before the window is shown and one after. The first must wait for the list's own
// binding, while the second has to catch up at once with what the list has already been through.
TEST_F(ListDefinitionTest, AColumnAddedToARunningListIsBoundAndRefreshedAtOnce) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList({Text(3008, "Items")}, window);
    ASSERT_NE(list, nullptr);
    auto before = XiMake<CountingColumn>();
    list->AddMember(before);
    EXPECT_TRUE(before->events.empty()) << "nothing before the list runs";
    ASSERT_TRUE(window->Show());
    ASSERT_TRUE(list->AreNamesBound());
    ASSERT_TRUE(list->IsRefreshed());
    // Only the binds are counted. How often showing the window refreshes the column is left open
    // on purpose.
    EXPECT_EQ(std::count(before->events.begin(), before->events.end(), "bind"), 1)
        << "the list's binding binds its columns once";
    // Drops what showing the window recorded, so that the check for emptiness below sees only what
    // adding the second column causes.
    before->events.clear();
    auto after = XiMake<CountingColumn>();
    list->AddMember(after);
    // The order matters as well as the set: names are bound before the refresh that may use them,
    // and each happens exactly once.
    EXPECT_EQ(after->events, (std::vector<std::string>{"bind", "refresh"}));
    EXPECT_TRUE(before->events.empty()) << "the other columns are left alone";
}

// Resuming does not by itself show a list that has never been refreshed. In the first case the
// list is hidden after the suspension, still hidden after the resume, and shown by the refresh
// that follows. A list hidden by its owner beforehand stays hidden throughout.
TEST_F(ListDefinitionTest, AResumedDisplayWaitsForTheFirstRefresh) {
    const struct {
        const char* name;
        bool hiddenBefore;
        bool refreshedBefore;
        bool shownAfterResume;
        bool shownAfterRefresh;
    } cases[] = {
        {"resumed before the first refresh", false, false, false, true},
        {"resumed after it", false, true, true, true},
        {"hidden before the suspension", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A bare list without definition, view or window, so Refresh has no data to fetch and only
        // the shown state changes.
        auto list = XiMake<XiCvListImp>();
        if (c.hiddenBefore)
            list->SetShown(false);
        if (c.refreshedBefore)
            list->Refresh();
        list->SuspendDisplay();
        // The suspension hides the list in every case, whether or not it has been refreshed.
        EXPECT_FALSE(list->IsShownItself());
        list->ResumeDisplay();
        EXPECT_EQ(list->IsShownItself(), c.shownAfterResume);
        list->Refresh();
        EXPECT_EQ(list->IsShownItself(), c.shownAfterRefresh);
        // A later refresh does not show a list hidden since.
        list->SetShown(false);
        list->Refresh();
        EXPECT_FALSE(list->IsShownItself());
    }
}

// An interface that records the popup menus asked of it.
class MenuInterface : public ParentInterface {
public:
    // Notes the menu name, the point and the control id as one string in place of opening a menu,
    // so the test needs no user to close one.
    void ShowPopupMenu(const XiString& name, const XiPoint& point, int32_t controlId) override {
        shown.push_back(std::string(name.c_str()) + " " + std::to_string(point.horizontal) + "," +
                        std::to_string(point.vertical) + " " + std::to_string(controlId));
    }
    std::vector<std::string> shown;
};

// Opens the menu in two ways: from the keyboard, where the list chooses the point itself, and at a
// given point, which is passed on unchanged. Both use the list's menu name and its own id.
TEST_F(ListDefinitionTest, TheKeyboardPopupMenuOpensFiveSpacesIntoTheList) {
    auto interface = XiMake<MenuInterface>();
    readErrors = XiMake<XiErrorGroupImp>();
    XiResource reader = PropertyReader(
        Composite(kXiTypeDataBoundList, {Int(1050, 7), Text(3008, "Items"), Text(3627, "Rows")}), readErrors);
    // The list is built directly on the recording interface, so its popup requests end up in
    // MenuInterface and not in a real window.
    XiHandle<XiCvListImp> list(new XiCvListImp(*reader, interface.Get()));
    interface->Add(list);
    EXPECT_EQ(list->GetPopupMenuName(), "Rows");
    list->SetRect(XiRect{20, 10, 120, 210}, false);
    // The rectangle is read back from the list, so the expected point rests on what the list
    // reports and not on the numbers passed to SetRect.
    XiRect rect;
    list->GetRect(rect);
    EXPECT_TRUE(list->OnContextMenu());
    // A point given by the caller gets no offset of 5: 33 and 44 arrive exactly as they were
    // passed.
    list->ShowPopupMenuAt(XiPoint().Set(33, 44));
    ASSERT_EQ(interface->shown.size(), 2u);
    EXPECT_EQ(interface->shown[0], "Rows " + std::to_string(rect.left + 5) + "," +
                                       std::to_string(rect.top + 5) + " " + std::to_string(list->GetId()));
    EXPECT_EQ(interface->shown[1], "Rows 33,44 " + std::to_string(list->GetId()));
}

} // namespace

namespace {

// A list that records what its rows hand it.
class RowsSeen : public XiCvListImp {
    XI_TYPE_KIND(RowsSeen, XiCvListImp)

public:
    // Answers from the field below and skips the base class, so a case can make the row refuse
    // without any data behind it.
    bool EnterRow(XiCvRowImp& row) override {
        (void)row;
        calls.push_back("enter");
        return enter;
    }
    // Records whether the selection was a choice and then runs the normal handling, unlike
    // EnterRow and RowClick, which replace theirs.
    void OnRowSelect(bool choose) override {
        calls.push_back(choose ? "select chosen" : "select");
        XiCvListImp::OnRowSelect(choose);
    }
    // The answer true becomes the answer of the row's event handler, which is how a case can tell
    // that a plain click got this far.
    bool RowClick(int32_t position, const XiRowEventRecord& event) override {
        (void)event;
        calls.push_back("click " + std::to_string(position));
        return true;
    }
    // Calls in the order they arrive. The cases compare the whole sequence, so a missing, extra or
    // swapped call fails.
    std::vector<std::string> calls;
    bool enter = true;
};

// A column that keeps every click (it cycles its value) or none.
class CyclingColumn : public XiCvColumnImp {
    XI_TYPE_KIND(CyclingColumn, XiCvColumnImp)

public:
    explicit CyclingColumn(bool keeps) : XiCvColumnImp(0, 6, XiString("A")), keeps_(keeps) {}
    // The answer is the reverse of the setting: false means the column has kept the click and the
    // row must do nothing more, true lets the row go on.
    bool CycleValue(int32_t position, const XiDbRowGroup& record, bool choose) override {
        (void)position;
        (void)record;
        (void)choose;
        return !keeps_;
    }
    // Passes the setting on, so that a copy made for display treats clicks as its column does.
    void Clone(XiHandle<XiCvColumnImp>& out) const override { out = XiMake<CyclingColumn>(keeps_); }

private:
    bool keeps_;
};

// Sends made-up events straight to a row. A plain click is offered to its column, then the row is
// entered, then RowClick is called, and each step can end the chain. An activation that also
// chooses goes directly to the selection, without asking the column or entering the row.
TEST_F(ListDefinitionTest, ARowClickGoesToItsColumnFirstThenEntersTheRow) {
    const struct {
        const char* name;
        int32_t column; // 0 cycles, 1 does not, 5 no such column
        bool activation, choose, enter;
        std::vector<std::string> calls;
        bool answer;
    } cases[] = {
        {"a column that cycles keeps the click", 0, false, false, true, {}, false},
        {"a plain column: the row is entered and clicked", 1, false, false, true, {"enter", "click 0"}, true},
        {"no such column", 5, false, false, true, {"enter", "click 0"}, true},
        {"an activation selects, even on a cycling column", 0, true, true, true, {"select chosen"}, false},
        {"an activation on a plain column", 1, true, false, true, {"enter", "select"}, false},
        {"a row that refuses to be entered", 1, false, false, false, {"enter"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = XiMake<RowsSeen>();
        list->enter = c.enter;
        // The order of these two calls fixes the column indexes in the table: 0 keeps clicks and 1
        // does not. Index 5 is past both and is treated like a plain column.
        list->AddColumn(XiMake<CyclingColumn>(true));
        list->AddColumn(XiMake<CyclingColumn>(false));
        XiHandle<XiRowImp> row;
        list->MakeRow(row, XiObj{});
        ASSERT_TRUE(row.IsSet() && row->IsKindOf(XiCvRowImp::StaticTypeId()));
        XiRowEventRecord event;
        // The handler reads the event from these fields: the second flag tells an activation from
        // a click, the word holds the zero-based column index, and flag5 marks a choice.
        event.flags[1] = c.activation;
        event.word = static_cast<uintptr_t>(c.column);
        event.flag5 = c.choose;
        EXPECT_EQ(row->OnRowEvent(XiHandle<XiControlImp>(), event), c.answer);
        EXPECT_EQ(list->calls, c.calls);
    }
}

// Calls the list's handlers directly and counts the runs through GroupProbe. Each handler runs its
// action exactly once, and the first run is checked to have used the context of the list's window.
TEST_F(ListDefinitionTest, TheEventActionsRunInTheWindowsContext) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList({Text(3008, "Items"), Composite(3026), Composite(3163)}, window);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(window->Show());
    // The probe's counters are static, so they are cleared after the window is shown; whatever ran
    // earlier would otherwise be added to the counts below.
    GroupProbe::runs = 0;
    GroupProbe::ranIn.clear();
    list->OnRowSelect(false);
    EXPECT_EQ(GroupProbe::runs, 1) << "the select action";
    list->OnActivate(XiHandle<XiControlImp>());
    EXPECT_EQ(GroupProbe::runs, 2) << "the activate action";
    ASSERT_EQ(GroupProbe::ranIn.size(), 2u);
    EXPECT_EQ(GroupProbe::ranIn[0], static_cast<XiResVariableContextImp*>(window->GetContext().Get()));
    // A list without actions runs nothing.
    XiCvListImp* plain = ReadList({Text(3008, "Items")}, window);
    // The window handle now belongs to this second list, so the first list's pointer is not used
    // again from here on.
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(window->Show());
    plain->OnRowSelect(true);
    plain->OnActivate(XiHandle<XiControlImp>());
    // Still the two runs of the first list: the plain list's select and activate handlers have
    // added none.
    EXPECT_EQ(GroupProbe::runs, 2);
}

} // namespace

namespace {

// The row name may be read before or after the table, so a name that comes first has to be kept
// until there is a view to rename. Without one the row keeps the table's name.
TEST_F(ListDefinitionTest, TheRowNameRenamesTheViewsRowAndTheCurrentRow) {
    const struct {
        const char* name;
        std::vector<Prop> properties;
        const char* rowName;
    } cases[] = {
        {"after the table", {Text(3008, "Items"), Text(3350, "Shown")}, "Shown"},
        {"before the table: applied when the view comes",
         {Text(3350, "Shown"), Text(3008, "Items")},
         "Shown"},
        {"none", {Text(3008, "Items")}, "Items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window;
        XiCvListImp* list = ReadList(c.properties, window);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->GetView().IsSet());
        // The view's row group and the list's current row are reached separately and checked
        // separately; renaming just one of them would leave the other under the old name.
        EXPECT_STREQ(list->GetView()->GetRowGroup()->AccessRowAt(0)->GetName().c_str(), c.rowName);
        EXPECT_STREQ(list->CurrentRow().Group()->AccessRowAt(0)->GetName().c_str(), c.rowName);
    }
}

} // namespace

namespace {

using namespace listtest;

class SelectionViewDefinitionTest : public ListTest {};

// Both the flag 3625 and a name are needed. With either one missing no selection view exists, so
// code that asks for it must check the handle first.
TEST_F(SelectionViewDefinitionTest, TheSelectionViewIsMadeOnlyForAKeptSelectionWithAName) {
    const struct {
        const char* name;
        std::vector<Prop> properties;
        bool made;
    } cases[] = {
        {"kept selection and a name", {Text(3008, "Items"), Flag(3625), Text(3770, "Sel")}, true},
        {"no name", {Text(3008, "Items"), Flag(3625)}, false},
        {"no kept selection", {Text(3008, "Items"), Text(3770, "Sel")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window;
        XiCvListImp* list = ReadList(c.properties, window);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Selection().GetView().IsSet(), c.made);
        // The other cases have no selection view, so the checks below would go through an empty
        // handle.
        if (!c.made)
            continue;
        const std::string name = list->Selection().GetView()->GetName().c_str();
        // The selection view's name is the name of the list's view followed directly by the given
        // text, with no separator in between.
        EXPECT_EQ(name, std::string(list->GetView()->GetName().c_str()) + "Sel");
        EXPECT_EQ(list->Selection().GetView()->GetRecordCount(), 0) << "nothing selected yet";
    }
}

} // namespace

namespace {

using namespace listtest;

class KeyValuesTest : public ListTest {};

// Covers what becomes of a key value at a refresh. A variable is looked up at each refresh and
// kept, a null one skips the lookup, and a constant is dropped without being used. The record
// count goes to N whether or not the key is found.
TEST_F(KeyValuesTest, TheFirstRefreshPositionsOnTheKeyValueAndStoresTheCount) {
    Insert({{1, 10, 0}, {2, 20, 0}, {3, 30, 0}, {4, 40, 0}});
    const struct {
        const char* name;
        int32_t key;
        int32_t current; // the current record's A; 0 for none
    } cases[] = {{"a record's key", 3, 30}, {"no such record", 9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When Open returns, the first refresh has already run, so the position and the count can
        // be read without calling Refresh.
        XiHandle<XiCvWindowImp> window =
            Open({Composite(kXiTypeDataBoundList, {Int(1050, 7), Text(3008, "Items"), Expr(3375, "N"),
                                                   Composite(3499, {Expr(3495, "Key")})})},
                 {{"Key", XiValue(c.key)}, {"N", XiValue(int32_t{0})}});
        XiCvListImp* list = Find<XiCvListImp>(window, 7);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ValueOf(window->GetContext(), "N").AsLongInt(), 4) << "the record count";
        // Column 1 is A, so key 3 gives 30. After a miss the value is null, and it is mapped to 0
        // before any attempt to read it as a number.
        const XiValue a = list->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue();
        EXPECT_EQ(a->IsNull() ? 0 : a.AsLongInt(), c.current);
        EXPECT_EQ(list->KeyValues().GetCount(), 1) << "variables stay key values";
    }
    // A null key value stops only that refresh's positioning.
    {
        // Starts as an integer and is then marked null, so the variable has a value object but no
        // key to search for.
        XiValue none(int32_t{0});
        none->SetNull(true);
        XiHandle<XiCvWindowImp> window =
            Open({Composite(kXiTypeDataBoundList,
                            {Int(1050, 7), Text(3008, "Items"), Composite(3499, {Expr(3495, "Key")})})},
                 {{"Key", none}});
        XiCvListImp* list = Find<XiCvListImp>(window, 7);
        ASSERT_NE(list, nullptr);
        // This one row is read both before and after the next refresh, so the test also relies on
        // the list filling its current row in place and not replacing it.
        const XiDbRow& current = list->CurrentRow().Group()->GetFirstRow();
        EXPECT_TRUE(current->ColumnAt(1)->GetValue()->IsNull());
        ValueOf(window->GetContext(), "Key").AssignValue(XiValue(int32_t{2}));
        // Assigning the variable alone moves nothing; the refresh reads it again and finds record
        // 2, whose A is 20.
        list->Refresh();
        EXPECT_EQ(current->ColumnAt(1)->GetValue().AsLongInt(), 20) << "the next refresh positions";
    }
    // A constant key value stands for nothing to follow: dropped unused.
    XiHandle<XiCvWindowImp> window =
        Open({Composite(kXiTypeDataBoundList,
                        {Int(1050, 7), Text(3008, "Items"), Composite(3499, {Int(3495, 3)})})},
             {});
    XiCvListImp* list = Find<XiCvListImp>(window, 7);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->KeyValues().GetCount(), 0);
    // Record 3 is among the rows inserted at the start of the test, so a null here shows that the
    // constant was not used to position, and not that the lookup missed.
    EXPECT_TRUE(list->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue()->IsNull());
}

// Asks for the focus while the list has no control yet. The request is accepted, the focus index
// stays at -1, and the index is set once showing the window has brought the first refresh.
TEST_F(KeyValuesTest, AFocusRequestBeforeCreationWaitsForTheRefresh) {
    Insert({{1, 10, 0}, {2, 20, 0}, {3, 30, 0}});
    // Build leaves the window unshown, which the test needs in order to make its request before
    // the control exists.
    XiHandle<XiCvWindowImp> window = Build({Composite(
        kXiTypeDataBoundList, {Int(1050, 7), Text(3008, "Items"), Composite(3123, {Expr(3022, "Id")})})});
    XiCvListImp* list = Find<XiCvListImp>(window, 7);
    ASSERT_NE(list, nullptr);
    XiDbRowGroup record;
    // Record indexes start at 0, so index 2 is the third record, Id 3, and the focus index
    // expected at the end is 2 as well.
    ASSERT_TRUE(list->GetView()->GetRecordAt(2, record));
    EXPECT_TRUE(list->FocusRecord(record, nullptr)) << "remembered";
    EXPECT_EQ(list->Focus().GetIndex(), -1);
    ASSERT_TRUE(window->Show());
    EXPECT_EQ(list->Focus().GetIndex(), 2);
}

} // namespace

namespace {

using namespace listtest;

class ListBindingTest : public ListTest {
protected:
    // The XI list's search-state word; 0 before creation.
    static int32_t SearchState(XiCvListImp& list) {
        // Before creation there is no XI object to ask. The 0 returned then looks the same as a
        // real state of 0, so tests show the window before they rely on it.
        XiObj* object = list.GetCObject();
        return object ? lm_get_search_option(XiListLm(object)) : 0;
    }
    // The Id of the XI list's first shown row; "none" when it shows none.
    static std::string FirstShownId(XiCvListImp& list) {
        // Goes from the top visible XI row to the row record behind it. That record may be missing
        // or may hold no data yet; both give "none", which cannot be mistaken for an Id.
        const XiCvListRow* row = list.RowWindow().RowRecordAtXiRow(list.GetFirstVisibleRow());
        return row && row->GetRecord().IsSet() ? IdOf(row->GetRecord()) : "none";
    }
};

// Each case reads the same list with and without one property. The attribute must be 0 without it
// and nonzero with it, which rules out a default that happens to be on.
TEST_F(ListBindingTest, TheSearchDragAndDropPropertiesSetTheXiListsAttributesBeforeCreation) {
    const struct {
        const char* name;
        Prop property;
        // A pointer to a member of the XI list definition, so that one loop body can check a
        // different attribute in each case.
        uint16_t XiListDef::*attribute;
    } cases[] = {
        {"a search text variable matches as the user types", Composite(1723, {Expr(3763, "S")}),
         &XiListDef::unread_flag},
        {"drop rules let the rows take drops", Composite(3687, {}), &XiListDef::ole_drag},
        {"a row event lets the rows be dragged", Composite(3408, {}), &XiListDef::drag_rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two windows, because both lists have to exist at the same time for the comparison.
        XiHandle<XiCvWindowImp> plain, window;
        XiCvListImp* without = ReadList({Text(3008, "Items")}, plain);
        XiCvListImp* list = ReadList({Text(3008, "Items"), c.property}, window);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->Def(), nullptr) << "read before creation";
        EXPECT_EQ(without->Def()->*c.attribute, 0);
        EXPECT_NE(list->Def()->*c.attribute, 0);
    }
}

// The definition describes a new table in place of naming an existing one. The list, the window's
// interface and the work database must all refer to that same table object.
TEST_F(ListBindingTest, ATableDefinedInTheListIsKeptInTheWindowsWorkDatabase) {
    // Has to come before the definition is read: it ties the composite 2078 to the memory table
    // class, and the reader needs that to build the table.
    XiDbMemoryTableImp::Register(2078);
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList(
        {Composite(2078, {Text(2011, "Scratch"), Composite(2026, {Text(2011, "Id"), Keyword(2012, 2002)}),
                          Composite(2041, {Text(2026, "Id")})})},
        window);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(ReadMessages().empty()) << ::testing::PrintToString(MessagesOf(*readErrors));
    ASSERT_TRUE(list->GetView().IsSet());
    ASSERT_NE(list->GetTable(), nullptr);
    EXPECT_STREQ(list->GetTable()->GetName().c_str(), "Scratch");
    XiCvInterfaceImp& interface = window->GetCvInterface();
    ASSERT_EQ(interface.GetTableCount(), 1);
    XiHandle<XiDbTableImp> kept;
    interface.GetTable(kept, 0);
    // Compares addresses, so an equal copy of the table in the interface would not be enough.
    EXPECT_EQ(kept.Get(), list->GetTable());
    XiDbDatabase work;
    interface.GetContext()->GetWorkDatabase(work);
    ASSERT_TRUE(work.IsSet());
    XiDbTable found;
    work->FindTable(found, XiString("Scratch"));
    EXPECT_EQ(found.Get(), list->GetTable()) << "the work database holds it while the window is open";
}

// State 0 is expected with no search column, or with one that shows the text field the view sorts
// by first. A column on another field, or on a key that is not text, gives 1.
TEST_F(ListBindingTest, ASearchColumnMustShowTheTextFieldTheViewSortsByFirst) {
    const struct {
        const char* name;
        const char* table;
        int32_t columnNumber; // 0: no search column
        int32_t state;        // the XI list's search-state word once bound
    } cases[] = {
        {"no search column", "Names", 0, 0},
        {"the text key", "Names", 1, 0},
        {"another field", "Names", 2, 1},
        {"a key that is no text", "Items", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Prop> properties = {Text(3008, c.table)};
        // Case 0 leaves the composite out altogether, so it tests a list that was given no search
        // property and not one with a column number of 0.
        if (c.columnNumber)
            properties.push_back(Composite(1723, {Int(kColumnNumber, c.columnNumber)}));
        XiHandle<XiCvWindowImp> window;
        XiCvListImp* list = ReadList(properties, window);
        ASSERT_NE(list, nullptr);
        const bool names = std::string(c.table) == "Names";
        // The key column is added first, so column number 1 is the key of either table and number
        // 2 is a field the view does not sort by first.
        list->AddMember(XiMake<XiCvColumnImp>(0, 8, XiString(names ? "Name" : "Id")));
        list->AddMember(XiMake<XiCvColumnImp>(0, 8, XiString(names ? "N" : "A")));
        ASSERT_TRUE(window->Show());
        EXPECT_EQ(SearchState(*list), c.state);
    }
}

// Only a name declared in the window counts as a variable. A constant and an undeclared name are
// both marked, and the first refresh then empties the key values.
TEST_F(ListBindingTest, KeyValuesThatAreNoVariablesAreMarkedByTheBinding) {
    const struct {
        const char* name;
        Prop key;
        bool notVariables;
    } cases[] = {
        {"a variable", Expr(3495, "Key"), false},
        {"a constant", Int(3495, 3), true},
        {"a name nobody declared", Expr(3495, "Nowhere"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = Open(
            {Composite(kXiTypeDataBoundList, {Int(1050, 7), Text(3008, "Items"), Composite(3499, {c.key})})},
            {{"Key", XiValue(int32_t{1})}});
        XiCvListImp* list = Find<XiCvListImp>(window, 7);
        ASSERT_NE(list, nullptr);
        // The mark can still be read after the entries it describes have been dropped, so it tells
        // why the count below is 0.
        EXPECT_EQ(list->KeyValues().AreNotVariables(), c.notVariables);
        EXPECT_EQ(list->KeyValues().GetCount(), c.notVariables ? 0 : 1) << "the first refresh drops them";
    }
}

// Showing the window is enough to fill the list, with no separate fetch by the caller.
TEST_F(ListBindingTest, AShownListFetchesItsFirstRowsAtItsRefresh) {
    // Inserted out of order on purpose: a top row of 1 then shows that the rows come in the view's
    // order and not in the order of insertion.
    Insert({{3, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList({Text(3008, "Items"), Int(1732, 200)}, window); // 200 pixels high
    ASSERT_NE(list, nullptr);
    list->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Id")));
    ASSERT_TRUE(window->Show());
    EXPECT_EQ(FirstShownId(*list), "1");
    XiObj* object = list->GetCObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(lm_get_nbr_recs(XiListLm(object)), 3) << "every record of the view is a row";
}

// Follows one list through three refreshes: a key far down, which has to be scrolled to, a key
// that does not exist, and a key that is already on screen.
TEST_F(ListBindingTest, TheFoundRecordIsShownSelectedAndAMissGoesBackToTheStart) {
    std::vector<Item> rows;
    for (int32_t id = 1; id <= 60; ++id)
        rows.push_back({id, id * 10, 0});
    // Sixty rows are far more than 200 pixels can show, so record 45 cannot be visible unless the
    // list has moved.
    Insert(rows);
    XiHandle<XiCvWindowImp> window =
        Open({Composite(kXiTypeDataBoundList, {Int(1050, 7), Text(3008, "Items"), Int(1732, 200),
                                               Composite(3499, {Expr(3495, "Key")})})},
             {{"Key", XiValue(int32_t{45})}});
    XiCvListImp* list = Find<XiCvListImp>(window, 7);
    ASSERT_NE(list, nullptr);
    list->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Id")));
    // Work that the list has put off runs here; the rows and the selection are read only once
    // nothing is pending.
    plat::PumpUntilIdle();
    ASSERT_NE(list->CurrentRow().GetLoaded(), nullptr);
    EXPECT_EQ(IdOf(list->CurrentRow().GetLoaded()->GetRecord()), "45");
    // FindRow gives the row number in the XI list, or a negative number when the list does not
    // hold the record.
    const int32_t row = list->FindRow(list->CurrentRow().GetLoaded()->GetRecord());
    ASSERT_GE(row, 0) << "the XI list shows the found record";
    EXPECT_TRUE(list->IsRowSelected(row));
    EXPECT_NE(FirstShownId(*list), "1") << "scrolled down to it";
    EXPECT_EQ(list->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue().AsLongInt(), 450);
    // A key nobody has brings the list back to its first row.
    ValueOf(window->GetContext(), "Key").AssignValue(XiValue(int32_t{999}));
    // No record has the key 999, so the list returns to its top, and that puts record 2 on screen
    // for the next step.
    list->Refresh();
    plat::PumpUntilIdle();
    EXPECT_EQ(FirstShownId(*list), "1");
    // A record the XI list shows already is found among its rows.
    ValueOf(window->GetContext(), "Key").AssignValue(XiValue(int32_t{2}));
    list->Refresh();
    plat::PumpUntilIdle();
    ASSERT_NE(list->CurrentRow().GetLoaded(), nullptr);
    EXPECT_EQ(IdOf(list->CurrentRow().GetLoaded()->GetRecord()), "2");
    const int32_t shown = list->FindRow(list->CurrentRow().GetLoaded()->GetRecord());
    ASSERT_GE(shown, 0);
    EXPECT_TRUE(list->IsRowSelected(shown));
}

// Positions the same list twice. Each time the old rows are let go and new ones are fetched around
// the found record, and the row pool must hold exactly as many used entries as the XI list has
// rows.
TEST_F(ListBindingTest, KeyedPositioningFetchesTheRowsAfreshAroundTheFoundRecord) {
    std::vector<Item> rows;
    for (int32_t id = 1; id <= 60; ++id)
        rows.push_back({id, id * 10, 0});
    Insert(rows);
    XiValue none(int32_t{0});
    // A null key keeps the first refresh from positioning, so the list starts at Id 1 and the
    // moves below are the first ones.
    none->SetNull(true);
    XiHandle<XiCvWindowImp> window =
        Open({Composite(kXiTypeDataBoundList, {Int(1050, 7), Text(3008, "Items"), Int(1732, 200),
                                               Composite(3499, {Expr(3495, "Key")})})},
             {{"Key", none}});
    XiCvListImp* list = Find<XiCvListImp>(window, 7);
    ASSERT_NE(list, nullptr);
    list->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Id")));
    plat::PumpUntilIdle();
    ASSERT_EQ(FirstShownId(*list), "1");
    LM lm = XiListLm(list->GetCObject());
    // Every row record the XI list does not hold is back in the free pool.
    const auto inUse = [&] {
        return list->RowWindow().Rows().GetCount() - list->RowWindow().Rows().GetFreeCount();
    };
    XiDbRowGroup first;
    // The record at the very top, Id 1. It is looked up after each move to prove that the old rows
    // have really gone.
    ASSERT_TRUE(list->GetView()->GetRecordAt(0, first));
    XiDbRowGroup start;
    ASSERT_TRUE(list->GetView()->GetRecordAt(39, start)); // Id 40

    const struct {
        const char* name;
        int32_t key;
        bool withStart;
        const char* top;  // the first shown Id afterwards
        int32_t belowTop; // the found row's distance from the top row
    } cases[] = {{"no start record", 30, false, "30", 0},
                 {"the key beside the start record", 42, true, "40", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueOf(window->GetContext(), "Key").AssignValue(XiValue(c.key));
        // An empty handle means no start record, and the found record itself becomes the top row.
        // With Id 40 as the start, 40 goes to the top and key 42 is found two rows below it, 42 -
        // 40 = 2.
        ASSERT_TRUE(list->GoToKeyValues(true, c.withStart ? start : XiDbRowGroup()));
        plat::PumpUntilIdle();
        EXPECT_EQ(FirstShownId(*list), c.top);
        EXPECT_LT(list->FindRow(first), 0) << "the rows of the old position are gone";
        ASSERT_NE(list->CurrentRow().GetLoaded(), nullptr);
        EXPECT_EQ(IdOf(list->CurrentRow().GetLoaded()->GetRecord()), std::to_string(c.key));
        const int32_t at = list->FindRow(list->CurrentRow().GetLoaded()->GetRecord());
        ASSERT_GE(at, 0);
        EXPECT_EQ(at - list->GetFirstVisibleRow(), c.belowTop);
        EXPECT_TRUE(list->IsRowSelected(at));
        EXPECT_EQ(list->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue().AsLongInt(), c.key * 10);
        // A row record that was not returned to the pool when the old rows were dropped would make
        // the used count larger than the XI list's own count.
        EXPECT_EQ(inUse(), lm_get_nbr_recs(lm));
    }
}

// Checks when the list leaves a note of a visible change: at a refresh and at a successful
// positioning, but not when the key is missing, and not at all while recording is off.
TEST_F(ListBindingTest, RefreshingAndPositioningAreVisibleChangesWhileTheApplicationRecords) {
    Insert({{1, 10, 0}, {2, 20, 0}, {3, 30, 0}});
    XiHandle<XiCvWindowImp> window =
        Open({Composite(kXiTypeDataBoundList,
                        {Int(1050, 7), Text(3008, "Items"), Composite(3499, {Expr(3495, "Key")})})},
             {{"Key", XiValue(int32_t{2})}});
    XiCvListImp* list = Find<XiCvListImp>(window, 7);
    ASSERT_NE(list, nullptr);
    list->Refresh();
    EXPECT_FALSE(application->VisibleChanges().HasChange()) << "not recording: the note is dropped";
    application->VisibleChanges().SetRecording(true);
    ASSERT_FALSE(application->VisibleChanges().HasChange());
    list->Refresh();
    EXPECT_TRUE(application->VisibleChanges().HasChange());
    // Switching recording on again also clears the note left by the refresh above; otherwise the
    // check after the missed key would see that old note.
    application->VisibleChanges().SetRecording(true);
    ValueOf(window->GetContext(), "Key").AssignValue(XiValue(int32_t{9}));
    EXPECT_FALSE(list->GoToKeyValues(true));
    EXPECT_FALSE(application->VisibleChanges().HasChange()) << "a key nobody has changes nothing to note";
    ValueOf(window->GetContext(), "Key").AssignValue(XiValue(int32_t{3}));
    EXPECT_TRUE(list->GoToKeyValues(true));
    EXPECT_TRUE(application->VisibleChanges().HasChange());
    // Leaves recording off, as it was when the test began.
    application->VisibleChanges().SetRecording(false);
}

// Records the object events it is offered; takes them when told to, and
// may raise an event on the list again from inside its offering.
class RecordingHandler : public XiCvInterfaceEventHandler {
public:
    explicit RecordingHandler(bool takes) : takes_(takes) {}
    // Keeps a copy of the event and the bare address of the control. The addresses are only
    // compared later, so the handler does not keep any control alive.
    bool OnObjectEvent(const XiHandle<XiControlImp>& control, const XiCvObjectEvent& event) override {
        seen.push_back(event);
        controls.push_back(control.Get());
        // Raises a second event, marked 99, on the list while the first is still being offered. If
        // the list offered that one too, this method would call itself without end.
        if (again) {
            XiEvent48Record inner{99, 0};
            again->OnEvent48(inner);
        }
        return takes_;
    }
    std::vector<XiCvObjectEvent> seen;
    std::vector<XiControlImp*> controls;
    XiCvListImp* again = nullptr;

private:
    bool takes_;
};

// Handlers are asked in the order they were added, and the first that answers true ends the round.
// For events 38 and 39 the list still returns the base class's answer, so taking an event does not
// change the result.
TEST_F(ListBindingTest, ObjectEventsGoToTheInterfacesHandlersUntilOneTakesThem) {
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList({Text(3008, "Items")}, window);
    ASSERT_NE(list, nullptr);
    XiCvInterfaceImp* interface = &window->GetCvInterface();
    // Without handlers the events are handled as every control handles them.
    XiEvent38Record deleted{5, 0, 1};
    EXPECT_TRUE(list->OnEvent38(XiHandle<XiControlImp>(list), deleted));

    auto declines = XiMake<RecordingHandler>(false);
    auto takes = XiMake<RecordingHandler>(true);
    auto late = XiMake<RecordingHandler>(true);
    // The order of the three is the point of the test: one that declines, one that takes, and one
    // that must therefore never be asked.
    for (const auto& handler : {declines, takes, late})
        interface->EventHandlers().Add(XiHandle<XiCvInterfaceEventHandler>(handler.Get()));
    const struct {
        const char* name;
        int32_t kind;
        uintptr_t first, second;
        // Event 39 carries a yes or no, so it is given 1. Event 48 carries a whole byte, and 7
        // shows that it is passed on unchanged and not reduced to 1.
        uint8_t flag;
    } cases[] = {{"38", 38, 11, 0, 1}, {"39", 39, 21, 22, 1}, {"48", 48, 31, 0, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler keeps its events from case to case, so each case looks for exactly one more
        // than before.
        const size_t before = takes->seen.size();
        if (c.kind == 38) {
            XiEvent38Record r{c.first, c.second, c.flag};
            EXPECT_TRUE(list->OnEvent38(XiHandle<XiControlImp>(list), r)) << "the base answers after them";
        } else if (c.kind == 39) {
            XiEvent39Record r{c.first, c.second, c.flag != 0};
            EXPECT_TRUE(list->OnEvent39(XiHandle<XiControlImp>(list), r));
        } else {
            XiEvent48Record r{c.first, c.flag};
            list->OnEvent48(r);
        }
        ASSERT_EQ(takes->seen.size(), before + 1);
        const XiCvObjectEvent& seen = takes->seen.back();
        EXPECT_EQ(seen.kind, c.kind);
        EXPECT_EQ(seen.first, c.first);
        EXPECT_EQ(seen.second, c.second);
        EXPECT_EQ(seen.flag, c.flag);
        EXPECT_EQ(takes->controls.back(), list) << "the list hands itself";
        // Equal counts show that the first handler was offered every event the second one got,
        // since both were added together.
        EXPECT_EQ(declines->seen.size(), takes->seen.size()) << "asked first";
    }
    EXPECT_TRUE(late->seen.empty()) << "nobody is asked after a taker";
    // An event raised from inside an offering is not offered again.
    declines->again = list;
    XiEvent48Record outer{1, 0};
    list->OnEvent48(outer);
    // Cleared so that the handler raises nothing more and holds no pointer to the list afterwards.
    declines->again = nullptr;
    // The last event recorded is the outer one in both handlers. The inner event reached neither
    // of them, and the outer round still went on to the second.
    EXPECT_EQ(declines->seen.back().first, 1u);
    EXPECT_EQ(takes->seen.back().first, 1u) << "the outer offering went on";
    for (const XiCvObjectEvent& event : declines->seen)
        EXPECT_NE(event.first, 99u);
}

// A refresh replaces the new-row line, so anything typed there is lost, and by default it drops
// the user's sorts. A sort survives only if keeping is switched on and the view still sorts by
// that column.
TEST_F(ListBindingTest, EachRefreshStartsAFreshNewRowAndForgetsTheUsersSorts) {
    Insert({{1, 30, 0}, {2, 20, 0}, {3, 10, 0}});
    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = ReadList({Text(3008, "Items"), Keyword(3973, 1513)}, window);
    ASSERT_NE(list, nullptr);
    auto a = XiMake<XiCvColumnImp>(0, 6, XiString("A"));
    list->AddMember(a);
    ASSERT_TRUE(window->Show());
    // The insert-row keyword in the definition is what makes this row exist; the next step writes
    // into its column A.
    ASSERT_TRUE(list->Records().InsertGroup().IsSet());
    (void)list->Records().InsertGroup()->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(
        XiValue(int32_t{5}));
    list->Refresh();
    EXPECT_TRUE(list->Records().InsertGroup()->GetFirstRow()->ColumnAt(1)->GetValue()->IsNull())
        << "typed into the new-row line before the refresh";
    const struct {
        const char* name;
        bool keep;
        int32_t sorts; // after the refresh
    } cases[] = {{"not kept", false, 0}, {"kept while the view sorts by it", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->Sorting().SetKeepSortRecords(c.keep);
        list->SortByColumn(*a, false);
        // Holds in both cases because the first one ends with no sorts, so the second starts from
        // zero again.
        ASSERT_EQ(list->Sorting().GetSortColumnCount(), 1);
        list->Refresh();
        EXPECT_EQ(list->Sorting().GetSortColumnCount(), c.sorts);
    }
    // A kept sort whose column the view no longer sorts by goes too.
    auto byB = XiMake<XiDbSortOrderImp>();
    // Position (0, 2) is the third column of the first row, and A is at (0, 1), so this order no
    // longer includes the sort kept from the last case.
    ASSERT_TRUE(byB->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 2), false)));
    // Set on the view directly and not through SortByColumn, so the list still remembers its sort
    // by A until the refresh compares the two.
    list->GetView()->SetSortOrder(byB);
    list->Refresh();
    EXPECT_EQ(list->Sorting().GetSortColumnCount(), 0);
}

} // namespace

// Shows a list for each way of giving its size and measures the result. A size in rows fixes the
// number of visible rows, a size in characters fixes the width, and a height in pixels overrides
// the rows.
TEST_F(ListBindingTest, AListSizedInCharactersAndRowsShowsThatManyRowsUnlessPixelsAreGiven) {
    std::vector<Item> rows;
    for (int32_t id = 1; id <= 20; ++id)
        rows.push_back({id, 0, 0});
    // Twenty rows are more than the cases with a row size ask for, so what limits the visible rows
    // there is the height and not a lack of data.
    Insert(rows);
    const struct {
        const char* name;
        std::vector<Prop> size;
        int32_t rows;       // whole rows shown; 0: more than four
        int32_t characters; // the list's width with its bars; 0: as wide as its column
    } cases[] = {
        {"rows", {Int(1556, 4)}, 4, 0},
        {"characters and rows", {Int(1555, 30), Int(1556, 4)}, 4, 30},
        {"one row", {Int(1556, 1)}, 1, 0},
        {"pixels win over rows", {Int(1556, 4), Int(1732, 200)}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Prop> properties = {Text(3008, "Items")};
        properties.insert(properties.end(), c.size.begin(), c.size.end());
        XiHandle<XiCvWindowImp> window;
        XiCvListImp* list = ReadList(properties, window);
        ASSERT_NE(list, nullptr);
        list->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Id")));
        ASSERT_TRUE(window->Show());
        XiObj* object = list->GetCObject();
        ASSERT_NE(object, nullptr);
        if (c.rows > 0) {
            EXPECT_EQ(list->GetVisibleRowCount(), c.rows);
        } else {
            // This case also asks for 4 rows, so seeing more than 4 proves that the height in
            // pixels was used instead.
            EXPECT_GT(list->GetVisibleRowCount(), 4);
        }
        XiRect rect{};
        xi_get_rect(object, &rect);
        // The character width is taken from the running interface, since it depends on the font.
        // With a width of 8, for example, 30 characters would give 240 pixels, and the check
        // allows 8 either way.
        const int32_t cw = XiCharWidth(object->itf);
        if (c.characters > 0) {
            EXPECT_NEAR(rect.right - rect.left, c.characters * cw, 8) << "the frame and the bar beside them";
        }
        // Closes this case's window before the next one opens, and the pump then lets the closing
        // finish. The list and object pointers are not used after this.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}
