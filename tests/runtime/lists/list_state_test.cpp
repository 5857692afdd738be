// A list's saved state: what SaveState writes (the sort order only when the
// view sorts, the filter only when it has one, the fixed columns always),
// and what RestoreState takes back: order columns outside the row group go,
// one position counts once, a filter that does not bind changes nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

class ListStateTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        std::vector<Item> rows;
        for (int32_t id = 1; id <= 10; ++id)
            rows.push_back({id, 10 - id, id % 2});
        Insert(rows);
        list = ReadList({Text(3008, "Items")}, window);
        ASSERT_NE(list, nullptr);
        list->GetView()->Bind(XiResScope(window->GetContext()));
        ASSERT_TRUE(window->Show());
    }
    // The keyword ids of the saved composite's children, nested ones in braces.
    static std::string Shape(const XiResNode& node) {
        std::string shape;
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            XiResNode child;
            node->GetChild(child, i);
            shape += (shape.empty() ? "" : " ") + std::to_string(child->GetKeywordId());
            if (child->GetChildCount() > 0 && child->GetKeywordId() != 3142)
                shape += "{" + Shape(child) + "}";
        }
        return shape;
    }
    std::string Saved() {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Layout"), -1));
        list->SaveState(builder);
        const XiResNode& root = builder.Root();
        if (root->GetChildCount() != 1)
            return "none";
        XiResNode state;
        root->GetChild(state, 0);
        return std::to_string(state->GetKeywordId()) + "{" + Shape(state) + "}";
    }
    void Restore(const std::vector<Prop>& properties, bool applySortOrder = true) {
        XiResource reader = Definition(properties, readErrors);
        XiCvLayoutOptions options;
        options.applySortOrder = applySortOrder;
        list->RestoreState(*reader, options);
    }
    static Prop OrderColumn(int32_t row, int32_t column, bool descending) {
        return Composite(3123, {Int(3037, row), Int(3172, column), Flag(2031, descending)});
    }
    // "row.column" and "-" for descending (the view adds its key) of each of the view's order columns.
    std::string Order() {
        std::string text;
        const XiDbSortOrder& order = list->GetView()->GetSortOrder();
        for (int32_t i = 0; order.IsSet() && i < order->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp* column = order->ColumnAt(i);
            text += (text.empty() ? "" : " ") + std::string(column->IsDescending() ? "-" : "") +
                    std::to_string(column->GetPosition()->GetRowIndex()) + "." +
                    std::to_string(column->GetPosition()->GetColumnIndex());
        }
        return text;
    }

    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = nullptr;
};

TEST_F(ListStateTest, TheSavedStateHoldsTheOrderAndFilterOnlyWhenTheViewHasThem) {
    // The view orders by its key at least.
    EXPECT_EQ(Saved(), "3170{1050 3052{3123{3037 3172 2031}} 1611}");
    Restore({Composite(3052, {OrderColumn(0, 1, true)}), Expr(3142, "Items.B")});
    EXPECT_EQ(Saved(), "3170{1050 3052{3123{3037 3172 2031} 3123{3037 3172 2031}} 3142 1611}");
}

TEST_F(ListStateTest, RestoringKeepsWhatFitsTheViewAndLeavesTheRest) {
    const struct {
        const char* name;
        std::vector<Prop> properties;
        bool apply;
        std::string order;
        int32_t records; // the view's count afterwards
    } cases[] = {
        {"an order column", {Composite(3052, {OrderColumn(0, 1, true)})}, true, "-0.1 0.0", 10},
        {"a place outside the row group goes",
         {Composite(3052, {OrderColumn(3, 0, false), OrderColumn(0, 9, false), OrderColumn(0, 2, false)})},
         true,
         "0.2 0.0",
         10},
        {"one place twice counts once",
         {Composite(3052, {OrderColumn(0, 1, false), OrderColumn(0, 1, true)})},
         true,
         "0.1 0.0",
         10},
        {"without applying, the view keeps its order",
         {Composite(3052, {OrderColumn(0, 1, true)})},
         false,
         "0.0",
         10},
        {"a filter that binds", {Expr(3142, "Items.B")}, true, "0.0", 5},
        {"a filter that does not bind changes nothing", {Expr(3142, "Nope")}, true, "0.0", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->GetView()->SetSortOrder(XiDbSortOrder());
        list->GetView()->SetFilter(XiExpr(XiValue(true)));
        Restore(c.properties, c.apply);
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(list->GetView()->GetRecordCount(), c.records);
    }
}

} // namespace
