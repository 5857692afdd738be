// A form beside a list in one window: its fields, bound to the list's row
// name, show the list's current record and follow it when the list moves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app/copies.h"
#include "runtime/controls/field_control.h"
#include "runtime/controls/registration.h"
#include "runtime/windows/window.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

namespace {

using namespace listtest;

class ListFormTest : public ListTest {
protected:
    static void SetUpTestSuite() {
        static const bool registered = (RegisterRuntimeControls(), RegisterRuntimeWindows(), true);
        (void)registered;
    }
    void SetUp() override {
        ListTest::SetUp();
        Insert({{1, 10, 100}, {2, 20, 200}, {3, 30, 300}});
    }
    static Prop Control(XiResKeywordId type, int32_t id, std::vector<Prop> properties) {
        properties.insert(properties.begin(), Int(1050, id));
        return Composite(type, std::move(properties));
    }
    static std::string Shown(const XiCvFieldImp& field) {
        XiString text;
        field.GetText(text);
        return text.c_str();
    }
};

TEST_F(ListFormTest, FieldsNamedByTheListsRowFollowItsCurrentRecord) {
    XiHandle<XiCvWindowImp> window =
        Build({Control(kXiTypeDataBoundList, 7, {Text(3008, "Items"), Text(3350, "Item")}),
               Control(3117, 30, {Control(3122, 10, {Expr(3495, "Item.A")})})});
    ASSERT_TRUE(window->Show());
    plat::PumpUntilIdle();
    auto* list = Find<XiCvListImp>(window, 7);
    auto* field = Find<XiCvFieldImp>(window, 10);
    ASSERT_TRUE(list && field);
    EXPECT_GE(field->GetColumnIndex(), 0) << "the field names a column of the list's row";
    for (const auto& [row, shown] : std::vector<std::pair<int32_t, const char*>>{{0, "10"}, {2, "30"}}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(list->SetCurrentRow(row));
        application->ProcessPendingRequests();
        plat::PumpUntilIdle();
        EXPECT_EQ(Shown(*field), shown);
        EXPECT_TRUE(field->IsCreated());
        EXPECT_FALSE(field->IsReadOnlyControl()) << "a column of the row takes typing";
    }
}

// A window that took a copy of the list's row (as a detail window does)
// takes each new current record of the list.
TEST_F(ListFormTest, ACopyOfTheListsRowFollowsItsCurrentRecord) {
    XiHandle<XiCvWindowImp> master =
        Build({Control(kXiTypeDataBoundList, 7, {Text(3008, "Items"), Text(3350, "Item")})}, "Master");
    XiHandle<XiCvWindowImp> detail =
        Build({Control(kXiTypeDataBoundList, 8, {Text(3008, "Items"), Text(3350, "Picked")})}, "Detail");
    ASSERT_TRUE(master->Show() && detail->Show());
    auto* list = Find<XiCvListImp>(master, 7);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetCurrentRow(0));
    XiResource node = Definition(
        {Composite(kXiKwCopyRow, {Text(kXiKwCopySource, "Item"), Text(kXiKwCopyTarget, "Picked")})},
        readErrors);
    ASSERT_TRUE(node->NextInOrder());
    XiCvDefineCopyRow copy(*node, XiResVariableContext(master->GetContext().Get()));
    bool isAccept = true;
    copy.Execute(master->GetContext(), detail->GetContext(), isAccept);
    const auto picked = [&] {
        XiDbAccessRow row;
        detail->GetContext()->FindAccessRow(row, XiString("Picked"));
        return row.IsSet() ? std::string(XiValue(row->GetRow()->ColumnAt(1)->GetValue()).AsString().c_str())
                           : std::string("<none>");
    };
    EXPECT_EQ(picked(), "10");
    ASSERT_TRUE(list->SetCurrentRow(2));
    EXPECT_EQ(picked(), "30");
    ASSERT_TRUE(list->SetCurrentRow(1));
    EXPECT_EQ(picked(), "20");
}

// A detail window's own row (as the orders window of a customer has) takes
// the copy of the master list's current record; the change pass that
// follows must reach the detail's title and reload its list filtered by that
// row, for every record the master moves to.
TEST_F(ListFormTest, ADetailsTitleAndFilteredListFollowTheCopiedRow) {
    Insert({{4, 40, 0}}); // no record has a B of 400
    XiHandle<XiCvWindowImp> master =
        Build({Control(kXiTypeDataBoundList, 7, {Text(3008, "Items"), Text(3350, "Item")})}, "Master");
    XiHandle<XiCvWindowImp> detail =
        Build({Composite(3148, {Text(2011, "Picked"), Text(2033, "Items")}), Expr(3061, "Picked.A"),
               Control(kXiTypeDataBoundList, 8, {Text(3008, "Items"), Text(3350, "Other")})},
              "Detail");
    auto* list = Find<XiCvListImp>(master, 7);
    auto* filtered = Find<XiCvListImp>(detail, 8);
    ASSERT_TRUE(list && filtered);
    filtered->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Id")));
    ASSERT_TRUE(master->Show() && detail->Show());
    // The detail's list shows the records whose B is ten times the picked A.
    filtered->GetView()->Bind(XiResScope(detail->GetContext()));
    ActionExpression filter;
    filter.Set(XiExpr(new XiExprIdentifierImp(XiString("Other.B"))) ==
               XiExpr(new XiExprIdentifierImp(XiString("Picked.A"))) * XiExpr(XiValue(int32_t{10})));
    ASSERT_TRUE(filter.Bind(XiResScope(filtered->GetView()->GetRowGroup()->GetContext()),
                            XiHandle<XiExprParserImp>()));
    filtered->SetFilter(filter.Bound);
    filtered->Reload();
    XiResource node = Definition(
        {Composite(kXiKwCopyRow, {Text(kXiKwCopySource, "Item"), Text(kXiKwCopyTarget, "Picked")})},
        readErrors);
    ASSERT_TRUE(node->NextInOrder());
    XiCvDefineCopyRow copy(*node, XiResVariableContext(master->GetContext().Get()));
    bool isAccept = true;
    ASSERT_TRUE(list->SetCurrentRow(0));
    copy.Execute(master->GetContext(), detail->GetContext(), isAccept);
    application->ProcessPendingRequests();
    plat::PumpUntilIdle();
    // What the detail's list shows: the records of its rows.
    const auto shownIds = [&] {
        std::vector<std::string> out;
        LM lm = filtered->GetCObject() ? XiListLm(filtered->GetCObject()) : nullptr;
        for (int32_t row = 0; lm && row < lm_get_nbr_recs(lm); ++row)
            if (const XiCvListRow* record = filtered->RowRecordAtXiRow(row);
                record && record->GetRecord().IsSet())
                out.push_back(IdOf(record->GetRecord()));
        return out;
    };
    const auto title = [&] {
        XiString text;
        detail->GetCvInterface().GetText(text);
        return std::string(text.c_str());
    };
    EXPECT_EQ(title(), "10");
    EXPECT_EQ(shownIds(), std::vector<std::string>{"1"});
    const struct {
        int32_t row;
        const char* title;
        std::vector<std::string> shown;
    } cases[] = {{2, "30", {"3"}}, {3, "40", {}}, {1, "20", {"2"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(list->SetCurrentRow(c.row));
        application->ProcessPendingRequests();
        plat::PumpUntilIdle();
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(shownIds(), c.shown);
    }
}

} // namespace
