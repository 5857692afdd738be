#include "runtime/lists/list.h"

#include <gtest/gtest.h>

namespace {

TEST(RuntimeListTest, ColumnObjectsAndShownColumnsAreKeptApart) {
    auto list = XiMake<XiCvListImp>();
    auto hidden = XiMake<XiCvColumnImp>(5, 8, XiString("Name"));
    hidden->SetVisible(false);
    list->AddColumn(XiMake<XiCvColumnImp>(4, 6, XiString("Id")));
    list->AddColumn(hidden);
    EXPECT_EQ(list->GetColumnObjectCount(), 2);
    EXPECT_EQ(list->GetChildCount(), 1) << "only the visible column is shown";

    XiHandle<XiCvColumnImp> object;
    list->FindColumnObject(object, 5);
    EXPECT_EQ(object.Get(), hidden.Get());
    XiHandle<XiControlImp> shown;
    list->FindShownColumn(shown, 5);
    EXPECT_TRUE(shown.IsEmpty());
    list->FindShownColumn(shown, 4);
    ASSERT_TRUE(shown.IsSet());
    EXPECT_NE(shown.Get(), static_cast<XiControlImp*>(list->ColumnObjectAt(0))) << "a control of its own";

    list->ShowColumn(5);
    list->FindShownColumn(shown, 5);
    EXPECT_TRUE(shown.IsSet());
    list->RemoveShownColumn(*shown);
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

TEST(RuntimeListTest, FocusBeforeCreationIsRememberedAndSearchNeedsAColumn) {
    auto list = XiMake<XiCvListImp>();
    auto group = XiMake<XiDbRowGroupImp>(XiDbAccessRow(XiMake<XiDbAccessRowImp>()));
    EXPECT_TRUE(list->FocusRecord(group, nullptr));
    EXPECT_EQ(list->GetFocusRecord().Get(), group.Get());
    EXPECT_FALSE(list->FocusSearch(nullptr, XiString("a*"), false, nullptr));
    XiHandle<XiControlImp> column = XiMake<XiCvColumnImp>(1, 5, XiString("f"));
    EXPECT_FALSE(list->FocusSearch(column.Get(), XiString("a*"), true, nullptr)) << "no view, no focus row";
    list->SetDropDownMark(true);
    EXPECT_TRUE(list->HasDropDownMark());
    EXPECT_FALSE(list->Choose(0)) << "nothing to choose without a view";
}

} // namespace
