#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/drag_drop.h"
#include "runtime/lists/list.h"
#include "tests/runtime/windows/drag_capture.h"
#include "tests/runtime/windows/people_fixture.h"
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

} // namespace
