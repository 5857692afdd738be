/*
 * Checks a runtime list that has no window, so everything here happens before the list is created
 * on screen. A list keeps column objects and, apart from them, the child controls that show them;
 * hiding or removing a shown column leaves its object in place. The drop-down hook works on the
 * shown children, and the last test covers the focus, search and choice calls on a list that has
 * no view.
 */
#include "runtime/lists/list.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/windows/dropdown_window.h"

namespace {

TEST(RuntimeListTest, ColumnObjectsAndShownColumnsAreKeptApart) {
    auto list = XiMake<XiCvListImp>();
    auto hidden = XiMake<XiCvColumnImp>(5, 8, XiString("Name"));
    // The column must be hidden before it is added, since AddColumn gives a visible column its
    // shown control at once.
    hidden->SetVisible(false);
    list->AddColumn(XiMake<XiCvColumnImp>(4, 6, XiString("Id")));
    list->AddColumn(hidden);
    EXPECT_EQ(list->Columns().GetColumnObjectCount(), 2);
    EXPECT_EQ(list->GetChildCount(), 1) << "only the visible column is shown";

    XiHandle<XiCvColumnImp> object;
    list->FindColumnObject(object, 5);
    EXPECT_EQ(object.Get(), hidden.Get());
    XiHandle<XiControlImp> shown;
    list->FindShownColumn(shown, 5);
    EXPECT_TRUE(shown.IsEmpty());
    list->FindShownColumn(shown, 4);
    ASSERT_TRUE(shown.IsSet());
    // The shown control is a different object from the column object, so removing the one cannot
    // take the other away.
    EXPECT_NE(shown.Get(), static_cast<XiControlImp*>(list->Columns().ColumnObjectAt(0)))
        << "a control of its own";

    list->Columns().ShowColumn(5);
    list->FindShownColumn(shown, 5);
    EXPECT_TRUE(shown.IsSet());
    list->Columns().RemoveShownColumn(*shown);
    list->FindShownColumn(shown, 5);
    EXPECT_TRUE(shown.IsEmpty());
    list->FindColumnObject(object, 5);
    EXPECT_TRUE(object.IsSet()) << "the column object stays";

    XiHandle<XiCvColumnImp> copy;
    hidden->MakeCopy(copy);
    EXPECT_TRUE(copy->IsCopy());
    EXPECT_FALSE(hidden->IsCopy());
    EXPECT_EQ(copy->GetId(), 5);
    EXPECT_STREQ(copy->GetFieldName().c_str(), "Name");
}

// A drop-down choice with a second value brings column 4 forward once: the
// columns shown before follow it in their order.
TEST(RuntimeListTest, TheDropDownHookBringsColumnFourForwardOnce) {
    auto list = XiMake<XiCvListImp>();
    for (int32_t id : {1, 2, 4}) {
        auto column = XiMake<XiCvColumnImp>(id, 6, XiString("F"));
        // Only column 4 starts hidden, so the hook has to show it as well as put it first.
        column->SetVisible(id != 4);
        list->AddColumn(column);
    }
    const auto shown = [&list] {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < list->GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list->GetChild(child, i);
            ids.push_back(child->GetId());
        }
        return ids;
    };
    ASSERT_EQ(shown(), (std::vector<int32_t>{1, 2}));
    RegisterDropDownColumnHook();
    // Setting a null hook returns the one just registered, which lets the test call it directly
    // and leaves none installed.
    XiCvDropDownColumnHook hook = SetDropDownColumnHook(nullptr);
    ASSERT_NE(hook, nullptr);
    hook(*list);
    EXPECT_EQ(shown(), (std::vector<int32_t>{4, 1, 2}));
    hook(*list);
    EXPECT_EQ(shown(), (std::vector<int32_t>{4, 1, 2})) << "shown already: left alone";
    // A control that is no runtime list is passed over.
    auto other = XiMake<XiCvColumnImp>(9, 6, XiString("G"));
    // No expectation follows; the test passes when the call returns without touching the control
    // as a list.
    hook(*other);
}

TEST(RuntimeListTest, FocusBeforeCreationIsRememberedAndSearchNeedsAColumn) {
    auto list = XiMake<XiCvListImp>();
    auto group = XiMake<XiDbRowGroupImp>(XiDbAccessRow(XiMake<XiDbAccessRowImp>()));
    // The list can have no row to focus yet, so the call succeeds by storing the record, which the
    // next line reads back.
    EXPECT_TRUE(list->FocusRecord(group, nullptr));
    EXPECT_EQ(list->Focus().GetRecord().Get(), group.Get());
    EXPECT_FALSE(list->FocusSearch(nullptr, XiString("a*"), false, nullptr));
    XiHandle<XiControlImp> column = XiMake<XiCvColumnImp>(1, 5, XiString("f"));
    EXPECT_FALSE(list->FocusSearch(column.Get(), XiString("a*"), true, nullptr)) << "no view, no focus row";
    list->SetDropDownMark(true);
    EXPECT_TRUE(list->Choice().HasDropDownMark());
    EXPECT_FALSE(list->Choose(0)) << "nothing to choose without a view";
}

} // namespace
