#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/window/drag_drop.h"
#include "runtime/lists/list.h"
#include "runtime/windows/drag_rows.h"
#include "script/model/action_group.h"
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
        AddVariable(context, "May", XiValue(true));
        view = XiMake<XiDbViewImp>(*people);
        view->Bind(XiResScope(context));
        list = XiMake<XiCvListImp>();
        list->SetView(view, XiError());
        interface->Add(list);
        XiResource reader = PropertyReader(Composite(3687, {Expr(3688, "May")}), readErrors);
        info = XiHandle<XiCvDropInfoImp>(new XiCvDropInfoImp(*reader, XiResVariableContext(context)));
        info->Bind(XiResVariableContext(context));
        list->SetDropInfo(info);
    }
    void TearDown() override {
        plat::test::SetDragRunner(nullptr);
        info.Reset();
        list.Reset();
        view.Reset();
        interface.Reset();
        PeopleWindowTest::TearDown();
    }
    // The texts of the drags that event 47 for the row started.
    std::vector<std::string> Dragged(int32_t row) {
        return CaptureDragTexts([&] { list->OnEvent47(static_cast<uintptr_t>(row)); });
    }
    void Select(int32_t index) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list = XiMake<XiCvListImp>();
        list->SetView(view, XiError());
        interface->Add(list);
        list->SetDropInfo(info);
        list->SetKeepSelection(c.keeps);
        list->CreateSelectionTable(interface.Get(), XiError());
        for (int32_t index : c.selected)
            Select(index);
        ValueOf(context, "May").AssignValue(XiValue(c.may));
        EXPECT_EQ(Dragged(c.row), c.drags);
    }
}

TEST_F(RowDragTest, AListWithoutADragConditionStartsNoDrag) {
    list->SetDropInfo(XiHandle<XiCvDropInfoImp>());
    EXPECT_TRUE(Dragged(0).empty());
    XiResource reader = PropertyReader(Composite(3687), readErrors);
    list->SetDropInfo(XiHandle<XiCvDropInfoImp>(new XiCvDropInfoImp(*reader, XiResVariableContext(context))));
    EXPECT_TRUE(Dragged(0).empty());
}

// A list where a created one would stand in its window.
class PlacedList : public XiCvListImp {
public:
    void GetRect(XiRect& out) const override { out = at; }
    XiRect at{100, 10, 200, 300};
};

// Rows dragged over and dropped on the list: taken by the shape of People,
// inside the list only, the rules running in the drop row group's context
// (which reaches the window's names), that group's row back to its defaults
// when no row lies under the point, and the half of the list that the point
// is in going back as "above" and, on a drop, as the rules' "after".
TEST_F(RowDragTest, RowsOfTheListsTableShapeDropOntoTheList) {
    SetGroupActionCreator(&MakeTaggedGroup);
    AddVariable(context, "Copy", XiValue(false));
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
    list->SetDropInfo(rules);
    // Binding the list makes the drop row, named as the view's row is.
    list->BindNames(XiResVariableContext(context));
    ASSERT_TRUE(list->GetDropRowGroup().IsSet());
    EXPECT_STREQ(list->GetDropRowGroup()->AccessRowAt(0)->GetName().c_str(),
                 (view->GetName().IsEmpty() ? people->GetName() : view->GetName()).c_str());
    const XiRect rect = placed->at;

    auto package = [](const XiHandle<XiDbTableImp>& table) {
        XiCvDragRows drag(table);
        XiDbRow row(new XiDbRowImp(*table));
        drag.AddRow(*row);
        std::vector<uint8_t> bytes;
        XiString text;
        EXPECT_TRUE(drag.BuildPackage(bytes, text));
        return bytes;
    };
    const std::vector<uint8_t> people = package(this->people);
    const std::vector<uint8_t> orders = package(runtimetest::MemoryTable("Orders", {"Id", "Name"}));
    const int32_t middle = (rect.top + rect.bottom) / 2;
    const XiPoint upper = XiPoint().Set(rect.left, rect.top), lower = XiPoint().Set(rect.right, rect.bottom);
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
        TaggedRuns::Clear();
        if (c.refuse)
            TaggedRuns::statuses[1] = kXiExecuteReturn;
        XiDropEvent over;
        over.point = c.point;
        over.data = reinterpret_cast<uintptr_t>(c.bytes->data());
        over.size = static_cast<uint32_t>(c.bytes->size());
        EXPECT_EQ(list->CanDrop(over), c.taken);
        EXPECT_EQ(over.answers[0], c.accepted);
        EXPECT_EQ(over.answers[2], c.above);
        XiDropEvent drop = over;
        drop.answers[0] = drop.answers[2] = false;
        EXPECT_EQ(list->Drop(drop), c.taken);
        std::vector<int32_t> ran;
        for (size_t k = 0; k < TaggedRuns::log.size(); ++k) {
            const int32_t tag = TaggedRuns::log[k];
            XiResVariableContextImp* where = TaggedRuns::contexts[k];
            ASSERT_TRUE(list->GetDropRowGroup().IsSet());
            EXPECT_EQ(where, list->GetDropRowGroup()->GetContext().Get()) << "group " << tag;
            XiHandle<XiVariableImp> may;
            for (XiResVariableContextImp* at = where; at && may.IsEmpty(); at = at->GetParentContext())
                at->LookupVariable(may, XiString("May"));
            EXPECT_TRUE(may.IsSet()) << "group " << tag << " reaches the window's names";
            if (tag != 1)
                ran.push_back(tag);
        }
        EXPECT_EQ(ran, c.dropRuns);
        if (!c.dropRuns.empty()) {
            EXPECT_EQ(ValueOf(context, "Copy").AsBoolean(), c.above) << "the copy variable gets not after";
        }
    }

    // No row under the point: the drop row's values go back to their defaults.
    ASSERT_TRUE(list->GetDropRowGroup().IsSet());
    const XiDbRow& row = list->GetDropRowGroup()->GetFirstRow();
    ASSERT_TRUE(row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(7)));
    XiDropEvent over;
    over.point = upper;
    over.data = reinterpret_cast<uintptr_t>(people.data());
    over.size = static_cast<uint32_t>(people.size());
    EXPECT_TRUE(list->CanDrop(over));
    EXPECT_TRUE(row->ColumnAt(0)->GetValue()->IsNull());

    // Without rules, or disabled, the list takes nothing.
    list->SetDropInfo(XiHandle<XiCvDropInfoImp>());
    EXPECT_FALSE(list->CanDrop(over));
    list->SetDropInfo(rules);
    list->SetEnabled(false);
    EXPECT_FALSE(list->CanDrop(over));
    EXPECT_FALSE(list->Drop(over));
    SetGroupActionCreator(nullptr);
}

} // namespace
