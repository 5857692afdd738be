/*
 * Drives a list control through its drag, drop and row-event entry points without a real mouse
 * drag. The fixture gives each test one variable context, one view over People and one drop
 * definition whose condition is evaluated against that context, so changing a variable changes
 * what the list answers. Outgoing drags are captured as text, incoming ones are built as byte
 * packages and handed to CanDrop and then Drop, and row events are filled in by hand. Tests that
 * watch actions install a global creator of tagged groups before definitions are read, compare the
 * logged tags, and clear the creator at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "platform/window/drag_drop.h"
#include "runtime/lists/list.h"
#include "runtime/windows/drag_rows.h"
#include "script/model/action_group.h"
#include "tests/runtime/app/fixed_state_controller.h"
#include "tests/runtime/windows/drag_capture.h"
#include "tests/runtime/windows/people_fixture.h"
#include "tests/runtime/windows/tagged_group.h"
#include "xin/system_services.h"

namespace {

using namespace wintest;

// A list over People (Id, Age = 10 * Id; four rows) in a window whose
// context holds May, the list's drag condition. The list manager's drag-out
// event (47) drags rows out of the list; the drag is seen by its text.
class RowDragTest : public PeopleWindowTest {
protected:
    void SetUp() override {
        PeopleWindowTest::SetUp();
        interface = XiMake<ParentInterface>();
        context = interface->GetContext();
        // May has to exist before info is bound below, because expression 3688 of the drop
        // definition names it. Its value may change later without another Bind: the condition is
        // evaluated for each drag.
        AddVariable(context, "May", XiValue(true));
        view = XiMake<XiDbViewImp>(*people);
        view->Bind(XiResScope(context));
        list = XiMake<XiCvListImp>();
        list->SetView(view, XiError());
        interface->Add(list);
        XiResource reader = PropertyReader(Composite(3687, {Expr(3688, "May")}), readErrors);
        info = XiHandle<XiCvDropInfoImp>(new XiCvDropInfoImp(*reader, XiResVariableContext(context)));
        info->Bind(XiResVariableContext(context));
        list->DragDrop().SetDropInfo(info);
    }
    void TearDown() override {
        // The drag runner is global, so it is cleared before the objects go. The list is then
        // released ahead of the view it shows, and all of them before the base class tears down
        // its own part.
        plat::test::SetDragRunner(nullptr);
        info.Reset();
        list.Reset();
        view.Reset();
        interface.Reset();
        PeopleWindowTest::TearDown();
    }
    // The texts of the drags that event 47 for the row started.
    std::vector<std::string> Dragged(int32_t row) {
        // The drag runs inside the OnEvent47 call, so the capture has to enclose it. Rows count
        // from 0 as displayed, and an empty result means that no drag started.
        return CaptureDragTexts([&] { list->OnEvent47(static_cast<uintptr_t>(row)); });
    }
    void Select(int32_t index) {
        // The group is built from the view's own row group so that it has the layout GetRecordAt
        // fills. A failed ASSERT here leaves only this helper; the calling test goes on with the
        // failure recorded.
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
        ASSERT_TRUE(view->GetRecordAt(index, group));
        list->SelectRecord(group, true);
    }

    XiHandle<ParentInterface> interface;
    XiCvContext context;
    XiDbView view;
    XiHandle<XiCvListImp> list;
    XiHandle<XiCvDropInfoImp> info;
};

// A drag's text has one line per record, Id and Age parted by a tab. The selection replaces the
// event's row only when the list keeps a selection and it is not empty: indexes 0 and 3 are Ids 1
// and 4, so an event for row 1 still yields "1\t10\n4\t40". Otherwise row 1 gives Id 2, and row 9,
// past the four records, gives nothing.
TEST_F(RowDragTest, TheDraggedRowOrTheSelectionLeavesTheListWhenTheConditionAllows) {
    struct Case {
        const char* name;
        bool may;
        bool keeps;                    // the list keeps a selection
        std::vector<int32_t> selected; // view indexes
        int32_t row;
        std::vector<std::string> drags;
    } cases[] = {
        {"the row's record", true, false, {}, 1, {"2\t20"}},
        {"the whole selection, not the row", true, true, {0, 3}, 1, {"1\t10\n4\t40"}},
        {"marked rows of a list that keeps no selection: the row", true, false, {0, 3}, 1, {"2\t20"}},
        {"a false drag condition", false, false, {}, 1, {}},
        {"no record at the row", true, false, {}, 9, {}},
        {"a list that keeps a selection with none selected: the row", true, true, {}, 1, {"2\t20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case keeps one case's selection out of the next; the view and the
        // drop definition are shared.
        list = XiMake<XiCvListImp>();
        list->SetView(view, XiError());
        interface->Add(list);
        list->DragDrop().SetDropInfo(info);
        // The keep flag comes first, then the selection table, then the selecting, so that Select
        // meets a list already set up as the case wants.
        list->Selection().SetKeep(c.keeps);
        list->CreateSelectionTable(interface.Get(), XiError());
        for (int32_t index : c.selected)
            Select(index);
        // Set in each case because the context outlives the loop: the false of the fourth case
        // would otherwise also stop the drag expected in the last.
        ValueOf(context, "May").AssignValue(XiValue(c.may));
        EXPECT_EQ(Dragged(c.row), c.drags);
    }
}

// Event rows count the insert row too. Placed first it is row 0, which moves record index 0 (Id 1)
// to row 1; placed last it follows the four records at rows 0 to 3 and so is row 4.
TEST_F(RowDragTest, TheInsertRowIsNeverDragged) {
    const struct {
        const char* name;
        XiCvListImp::InsertRow insert;
        int32_t row;
        std::vector<std::string> drags;
    } cases[] = {
        {"insert row first: the insert row", XiCvListImp::InsertRow::kFirst, 0, {}},
        {"insert row first: the first record behind it", XiCvListImp::InsertRow::kFirst, 1, {"1\t10"}},
        {"insert row last: the insert row", XiCvListImp::InsertRow::kLast, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->Records().SetInsertPosition(c.insert);
        list->Refresh();
        EXPECT_EQ(Dragged(c.row), c.drags);
    }
}

// Covers both ways of having no condition: no drop definition at all, and a definition without
// child 3688. An absent condition counts as a refusal, not as consent.
TEST_F(RowDragTest, AListWithoutADragConditionStartsNoDrag) {
    list->DragDrop().SetDropInfo(XiHandle<XiCvDropInfoImp>());
    EXPECT_TRUE(Dragged(0).empty());
    XiResource reader = PropertyReader(Composite(3687), readErrors);
    list->DragDrop().SetDropInfo(
        XiHandle<XiCvDropInfoImp>(new XiCvDropInfoImp(*reader, XiResVariableContext(context))));
    EXPECT_TRUE(Dragged(0).empty());
}

// A list where a created one would stand in its window.
class PlacedList : public XiCvListImp {
public:
    // A fixed rectangle lets the test compute drop points without laying out a window.
    void GetRect(XiRect& out) const override { out = at; }
    XiRect at{100, 10, 200, 300};
};

// Rows dragged over and dropped on the list: taken by the shape of People,
// inside the list only, the rules running in the drop row group's context
// (which reaches the window's names), that group's row back to its defaults
// when no row lies under the point, and the half of the list that the point
// is in going back as "above" and, on a drop, as the rules' "after".
TEST_F(RowDragTest, RowsOfTheListsTableShapeDropOntoTheList) {
    // Installed before the definition is read, so that its action groups come out as tagged ones
    // that log their runs.
    SetGroupActionCreator(&MakeTaggedGroup);
    AddVariable(context, "Copy", XiValue(false));
    // One rule, for the table People: Copy receives the copy flag, group 1 (3694) holds the
    // can-drop actions and group 2 (3415) the drop actions. The tags are what the cases below
    // refer to.
    XiResource reader = PropertyReader(
        Composite(3687, {Composite(3689, {Text(3008, "People"), Expr(3691, "Copy"),
                                          Composite(3694, {Int(1, 1)}), Composite(3415, {Int(1, 2)})})}),
        readErrors);
    auto rules = XiHandle<XiCvDropInfoImp>(new XiCvDropInfoImp(*reader, XiResVariableContext(context)));
    rules->Bind(XiResVariableContext(context));
    auto placed = XiMake<PlacedList>();
    placed->SetView(view, XiError());
    interface->Add(placed);
    list = placed;
    list->DragDrop().SetDropInfo(rules);
    // Binding the list makes the drop row, named as the view's row is.
    list->BindNames(XiResVariableContext(context));
    ASSERT_TRUE(list->DragDrop().GetDropRowGroup().IsSet());
    EXPECT_STREQ(list->DragDrop().GetDropRowGroup()->AccessRowAt(0)->GetName().c_str(),
                 (view->GetName().IsEmpty() ? people->GetName() : view->GetName()).c_str());
    const XiRect rect = placed->at;

    // Packs one new row of the table, just as a drag would. Only the table's shape matters to the
    // cases, so no values are set.
    auto package = [](const XiHandle<XiDbTableImp>& table) {
        XiCvDragRows drag(table);
        XiDbRow row(new XiDbRowImp(*table));
        drag.AddRow(*row);
        std::vector<uint8_t> bytes;
        XiString text;
        EXPECT_TRUE(drag.BuildPackage(bytes, text));
        return bytes;
    };
    // From here on the local name hides the fixture's table, hence this->people in the call.
    const std::vector<uint8_t> people = package(this->people);
    const std::vector<uint8_t> orders = package(runtimetest::MemoryTable("Orders", {"Id", "Name"}));
    // With top 10 and bottom 300 the middle is 155: y 154 is still the upper half, 155 already the
    // lower.
    const int32_t middle = (rect.top + rect.bottom) / 2;
    const XiPoint upper = XiPoint().Set(rect.left, rect.top), lower = XiPoint().Set(rect.right, rect.bottom);
    // "taken" is the return value, which says that the point is inside the list; "accepted" is
    // answers[0] and "above" is answers[2]. A package of another shape is therefore taken but not
    // accepted. Drop is called even after a refusal, and group 2 then still runs: the refusal is
    // CanDrop's answer, which the caller has to heed.
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        XiPoint point;
        bool refuse;
        bool taken, accepted, above;
        std::vector<int32_t> dropRuns; // the groups the drop ran
    } cases[] = {
        {"the list's shape, upper half", &people, upper, false, true, true, true, {2}},
        {"the list's shape, lower half", &people, lower, false, true, true, false, {2}},
        {"just above the middle",
         &people,
         XiPoint().Set(rect.left, middle - 1),
         false,
         true,
         true,
         true,
         {2}},
        {"the middle is the lower half",
         &people,
         XiPoint().Set(rect.left, middle),
         false,
         true,
         true,
         false,
         {2}},
        {"refused by the can-drop actions", &people, upper, true, true, false, true, {2}},
        {"another table's shape", &orders, upper, false, true, false, true, {}},
        {"outside the list",
         &people,
         XiPoint().Set(rect.left, rect.bottom + 1),
         false,
         false,
         false,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is static, so without this a case would also count the runs of the one before.
        TaggedRuns::Clear();
        if (c.refuse)
            TaggedRuns::statuses[1] = kXiExecuteReturn;
        XiDropEvent over;
        over.point = c.point;
        // The event carries only an address and a size, so the package vectors have to outlive
        // both calls.
        over.data = reinterpret_cast<uintptr_t>(c.bytes->data());
        over.size = static_cast<uint32_t>(c.bytes->size());
        EXPECT_EQ(list->CanDrop(over), c.taken);
        EXPECT_EQ(over.answers[0], c.accepted);
        EXPECT_EQ(over.answers[2], c.above);
        XiDropEvent drop = over;
        // Drop starts with blank answers instead of those that CanDrop left in the copied event.
        drop.answers[0] = drop.answers[2] = false;
        EXPECT_EQ(list->Drop(drop), c.taken);
        std::vector<int32_t> ran;
        // Log and contexts run in parallel: entry k of each belongs to the same run.
        for (size_t k = 0; k < TaggedRuns::log.size(); ++k) {
            const int32_t tag = TaggedRuns::log[k];
            XiResVariableContextImp* where = TaggedRuns::contexts[k];
            ASSERT_TRUE(list->DragDrop().GetDropRowGroup().IsSet());
            EXPECT_EQ(where, list->DragDrop().GetDropRowGroup()->GetContext().Get()) << "group " << tag;
            XiHandle<XiVariableImp> may;
            // Climbs from the drop row group's context through its parents until May turns up,
            // which shows that the actions can see the window's names.
            for (XiResVariableContextImp* at = where; at && may.IsEmpty(); at = at->GetParentContext())
                at->LookupVariable(may, XiString("May"));
            EXPECT_TRUE(may.IsSet()) << "group " << tag << " reaches the window's names";
            // Runs of the can-drop group are left out, so that only the drop actions are compared.
            if (tag != 1)
                ran.push_back(tag);
        }
        EXPECT_EQ(ran, c.dropRuns);
        if (!c.dropRuns.empty()) {
            // In the upper half "after" is false, so Copy becomes true; in the lower half it is
            // the reverse. Checked only where the drop ran, since Copy otherwise still holds an
            // earlier case's value.
            EXPECT_EQ(ValueOf(context, "Copy").AsBoolean(), c.above) << "the copy variable gets not after";
        }
    }

    // No row under the point: the drop row's values go back to their defaults.
    ASSERT_TRUE(list->DragDrop().GetDropRowGroup().IsSet());
    const XiDbRow& row = list->DragDrop().GetDropRowGroup()->GetFirstRow();
    // The 7 makes the reset visible: the column must be null again after CanDrop.
    ASSERT_TRUE(row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(7)));
    XiDropEvent over;
    over.point = upper;
    over.data = reinterpret_cast<uintptr_t>(people.data());
    over.size = static_cast<uint32_t>(people.size());
    EXPECT_TRUE(list->CanDrop(over));
    EXPECT_TRUE(row->ColumnAt(0)->GetValue()->IsNull());

    // Without rules, or disabled, the list takes nothing.
    list->DragDrop().SetDropInfo(XiHandle<XiCvDropInfoImp>());
    EXPECT_FALSE(list->CanDrop(over));
    list->DragDrop().SetDropInfo(rules);
    list->SetEnabled(false);
    EXPECT_FALSE(list->CanDrop(over));
    EXPECT_FALSE(list->Drop(over));
    SetGroupActionCreator(nullptr);
}

// A list whose row records are the view's records, counted from 1 (0 names
// none), as a list that fetches its rows would hand them out.
class RecordList : public XiCvListImp {
protected:
    bool RecordOfRequest(uintptr_t record, XiDbRowGroup& out) override {
        if (record == 0 || GetView().IsEmpty())
            return false;
        // The new group is stored before the fetch, so a record past the end returns false with
        // out already replaced. Callers have to go by the return value.
        out = XiMake<XiDbRowGroupImp>(*GetView()->GetRowGroup());
        return GetView()->GetRecordAt(static_cast<int32_t>(record) - 1, out);
    }
};

// A row event as the list's row-event definition says: where the records
// go, what the event's column and flags go into, the reset-only form, a
// row that cannot take the record, and the actions.
TEST_F(RowDragTest, ARowEventFillsTheRowsAndVariablesItsDefinitionNames) {
    SetGroupActionCreator(&MakeTaggedGroup);
    TaggedRuns::Clear();
    for (const char* name : {"F1", "F2", "F3", "F4"})
        AddVariable(context, name, XiValue(false));
    AddVariable(context, "Col", XiValue(int32_t{0}));
    XiDbRowGroup target = runtimetest::GroupOf("Target", *people);
    XiDbRowGroup other = runtimetest::GroupOf("Other", *people);
    auto wide = runtimetest::MemoryTable("Wide", {"A", "B", "C"});
    XiDbRowGroup narrowless = runtimetest::GroupOf("Elsewhere", *wide);
    // The groups are pushed before any list is made, because BindNames looks up the definition's
    // row names in this context.
    for (const XiDbRowGroup& group : {target, other, narrowless})
        context->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    // Gives -1 for null, which no record's Id equals, so a reset row cannot pass for a filled one.
    auto idOf = [](const XiDbRowGroup& group) {
        const XiValue value = group->GetFirstRow()->ColumnAt(0)->GetValue();
        return value->IsNull() ? -1 : value.AsLong();
    };
    // Children 3409 and 3411 name the first and second row, 3410 the variable for the column,
    // 3412, 3413, 3416 and 3170 those for the four flags in order, 3414 the reset-only form and
    // 3415 the actions, tagged 7. Child 4321 is unknown on purpose and costs one error per list
    // made.
    auto make = [&](const char* first, bool resetOnly) {
        auto list = XiMake<RecordList>();
        list->SetView(view, XiError());
        interface->Add(list);
        XiResource reader = PropertyReader(
            Composite(3408, {Text(3409, first), Text(3411, "Other"), Expr(3410, "Col"), Expr(3412, "F1"),
                             Expr(3413, "F2"), Expr(3416, "F3"), Expr(3170, "F4"), Flag(3414, resetOnly),
                             Composite(3415, {Int(1, 7)}), Int(4321, 0)}),
            readErrors);
        EXPECT_TRUE(
            list->ReadProperty(*reader, XiHandleBase(), XiHandle<XiResInterfaceImp>(interface.Get())));
        list->BindNames(XiResVariableContext(context));
        return list;
    };
    const int32_t before = readErrors->GetErrorCount();
    auto list = make("Target", false);
    EXPECT_EQ(readErrors->GetErrorCount() - before, 1) << "the unknown child is reported";
    EXPECT_TRUE(list->RowEvent().IsDefined());
    EXPECT_TRUE(list->Mirrors().GetMirrorFlagA()) << "rows of the list can be dragged";
    XiHandle<XiControlImp> column = XiMake<XiCvColumnImp>(31, 10, XiString("Id"));

    // The cases run in order on the same two rows. Either of the first two flags resets the second
    // row even though the event names record 3. In the last case record 0 names none, so Target
    // keeps Id 1 from the case before, while Other takes record 2.
    struct Case {
        const char* name;
        uintptr_t first, second;
        uint8_t flags[4];
        int32_t targetId, otherId;
    } cases[] = {
        {"both records, third and fourth flags", 2, 3, {0, 0, 1, 1}, 2, 3},
        {"the first flag resets the second row", 4, 3, {1, 0, 0, 0}, 4, -1},
        {"the second flag too", 1, 3, {0, 1, 0, 0}, 1, -1},
        {"no record: the first row stays", 0, 2, {0, 0, 0, 1}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaggedRuns::log.clear();
        XiEvent41Record event;
        event.control = column;
        event.first = c.first;
        event.second = c.second;
        std::copy(std::begin(c.flags), std::end(c.flags), event.flags);
        list->OnEvent41(XiHandle<XiControlImp>(list.Get()), event);
        EXPECT_EQ(idOf(target), c.targetId);
        EXPECT_EQ(idOf(other), c.otherId);
        EXPECT_EQ(ValueOf(context, "Col").AsLong(), 31);
        const char* flags[] = {"F1", "F2", "F3", "F4"};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(ValueOf(context, flags[k]).AsBoolean(), c.flags[k] != 0) << flags[k];
        EXPECT_EQ(TaggedRuns::log, (std::vector<int32_t>{7})) << "the actions run once";
    }

    // The reset-only form puts the first row back to its defaults, whatever the record.
    auto resetting = make("Target", true);
    XiEvent41Record event;
    event.control = column;
    // Target still holds Id 1 here; ending at -1 rather than 2 shows that the record was ignored
    // and the row reset.
    event.first = 2;
    resetting->OnEvent41(XiHandle<XiControlImp>(resetting.Get()), event);
    EXPECT_EQ(idOf(target), -1);

    // A first row over another table of another layout refuses the record:
    // a note, and nothing else happens.
    runtimetest::FixedStateControllerScope fixedState;
    runtimetest::FixedStateController& controller = runtimetest::FixedStateControllerScope::Of(*application);
    controller.state = kXiTestRecording;
    auto refusing = make("Elsewhere", false);
    TaggedRuns::log.clear();
    // Put back to 0 because the earlier events left 31 in it. If it stays 0, the refusal came
    // before the variables were written.
    ValueOf(context, "Col").AssignValue(XiValue(int32_t{0}));
    event.first = 3;
    refusing->OnEvent41(XiHandle<XiControlImp>(refusing.Get()), event);
    XiString refused;
    LookupString(refused, kXiMsgRowEventRowRefused);
    EXPECT_EQ(controller.calls, std::vector<std::string>{std::string("record ") + refused.c_str()});
    EXPECT_EQ(ValueOf(context, "Col").AsLong(), 0);
    EXPECT_TRUE(TaggedRuns::log.empty());
    controller.state = kXiTestIdle;

    // A row the context does not know is reported when the list is bound.
    const int32_t unknownBefore = readErrors->GetErrorCount();
    (void)make("Nowhere", false);
    // The unknown child alone accounts for one error, so the unknown row has to add at least one
    // more.
    EXPECT_GT(readErrors->GetErrorCount(), unknownBefore + 1) << "the unknown child and the unknown row";
    for (const XiDbRowGroup& group : {target, other, narrowless})
        (void)context->PopRowScope(group.Get(), nullptr);
    SetGroupActionCreator(nullptr);
}

} // namespace
