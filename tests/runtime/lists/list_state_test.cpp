// A list's saved state: what SaveState writes (the sort order only when the
// view sorts, the filter only when it has one, the fixed columns always),
// and what RestoreState takes back: order columns outside the row group go,
// one position counts once, a filter that does not bind changes nothing.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_record.h"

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

// The test snapshot of a list over three records that keeps its selection,
// with three shown columns (Id, A, B).
class ListSnapshotTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        Insert({{1, 10, 0}, {2, 20, 1}, {3, 30, 0}});
        list = ReadList({Text(3008, "Items"), Flag(3625), Int(1731, 300), Int(1732, 200)}, window);
        ASSERT_NE(list, nullptr);
        list->GetView()->Bind(XiResScope(window->GetContext()));
        list->AddColumn(XiMake<XiCvColumnImp>(10, 6, XiString("Id")));
        list->AddColumn(XiMake<XiCvColumnImp>(11, 6, XiString("A")));
        list->AddColumn(XiMake<XiCvColumnImp>(12, 6, XiString("B")));
        ASSERT_TRUE(window->Show());
        ASSERT_TRUE(list->IsCreated());
    }
    // Each node as its keyword id, a leaf with a number as id=number, a
    // composite's children in braces; the filter's text, the column states
    // and the values left out unless asked for.
    static std::string Dump(const XiResNode& node, bool values) {
        std::string out;
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            XiResNode child;
            node->GetChild(child, i);
            const XiResKeywordId id = child->GetKeywordId();
            if (id == 1028 && !values)
                continue;
            out += (out.empty() ? "" : " ") + std::to_string(id);
            XiString text;
            if (child->GetChildCount() > 0)
                out += "{" + Dump(child, values) + "}";
            else if (std::set<XiResKeywordId>{1004, 1028, 1050, 3037, 3123, 3148, 3172, 3579}.count(id) &&
                     (child->GetValueText(text), !text.IsEmpty()))
                out += "=" + std::string(text.c_str());
        }
        return out;
    }
    // The snapshot's part under the keyword (the list's whole when 3121).
    std::string Snapshot(XiResKeywordId part, bool values = false) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Snapshot"), -1));
        SendHookEvent(*list, [&](XiCvHookImp& hook) { hook.WriteState(builder); });
        const XiResNode& root = builder.Root();
        if (root->GetChildCount() != 1)
            return "none";
        XiResNode state;
        root->GetChild(state, 0);
        if (part == 3121)
            return Dump(state, values);
        for (int32_t i = 0; i < state->GetChildCount(); ++i) {
            XiResNode child;
            state->GetChild(child, i);
            if (child->GetKeywordId() == part)
                return Dump(child, values);
        }
        return "absent";
    }
    LM Lm() const { return XiListLm(list->GetCObject()); }

    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = nullptr;
};

TEST_F(ListSnapshotTest, RecordsAreNumberedWithTheirValuesAndOnlySelectedOnesAreMarked) {
    XiDbRowGroup second;
    ASSERT_TRUE(list->RecordAt(1, second));
    list->SelectRecord(second, true);
    EXPECT_EQ(Snapshot(2145, true), "3052{3434{1004=\"Items.Id\" 3037=0 3172=0 2031}} "
                                    "3842{3037=1 1028=1 1028=10 1028=0} "
                                    "3842{3037=2 3638 1028=2 1028=20 1028=1} "
                                    "3842{3037=3 1028=3 1028=30 1028=0}");
    // The columns write their own snapshots, one composite each; nothing is
    // selected in the XI list yet.
    EXPECT_EQ(Snapshot(3121),
              "1050=7 2145{3052{3434{1004=\"Items.Id\" 3037=0 3172=0 2031}} 3842{3037=1} "
              "3842{3037=2 3638} 3842{3037=3}} 3123{1050=10 1758 1065 3022} 3123{1050=11 1758 1065 3022} "
              "3123{1050=12 1758 1065 3022}");
    XiResource reader = Definition({Expr(3142, "Items.B")}, readErrors);
    list->RestoreState(*reader, XiCvLayoutOptions{});
    // A new filter is a change of the whole view: the selection goes.
    EXPECT_EQ(Snapshot(2145), "3052{3434{1004=\"Items.Id\" 3037=0 3172=0 2031}} 3142 3842{3037=1}");
}

TEST_F(ListSnapshotTest, TheXiSelectionIsWrittenAsRowsCellsOrColumns) {
    LM lm = Lm();
    ASSERT_NE(lm, nullptr);
    ASSERT_EQ(lm->nbr_rows, 3) << "every record is held";
    EXPECT_EQ(Snapshot(3840), "absent") << "nothing selected";
    // Selected whole rows are written as their indexes only.
    lm->single_select = 0;
    lm_set_attrib(lm, kLmRow, 0, 0, kLmSelected, 0);
    lm_set_attrib(lm, kLmRow, 2, 0, kLmSelected, 0);
    lm->selection_kind = kLmKindRows;
    EXPECT_EQ(Snapshot(3840), "3148=0 3148=2");
    lm_set_attrib(lm, kLmRow, 0, 0, 0, 0);
    lm_set_attrib(lm, kLmRow, 2, 0, 0, 0);
    // Two cells of one row: numbered from 1, with their column and row.
    lm->selection_kind = kLmKindCells;
    lm_set_attrib(lm, kLmCell, 1, 0, kLmSelected, 0);
    lm_set_attrib(lm, kLmCell, 1, 1, kLmSelected, 0);
    EXPECT_EQ(Snapshot(3840), "3841{3579=1 3123=0 3148=1} 3841{3579=2 3123=1 3148=1}");
    lm_set_attrib(lm, kLmCell, 1, 2, kLmSelected, 0);
    EXPECT_EQ(Snapshot(3840), "3148=1") << "every cell of the row makes a whole row";
    lm_set_attrib(lm, kLmCell, 1, 0, 0, 0);
    lm_set_attrib(lm, kLmCell, 1, 2, 0, 0);
    lm_set_attrib(lm, kLmCell, 2, 1, kLmSelected, 0);
    EXPECT_EQ(Snapshot(3840), "3841{3579=1 3123=1 3148=1} 3841{3579=2 3123=1 3148=2}");
    lm_set_attrib(lm, kLmCell, 1, 1, 0, 0);
    lm_set_attrib(lm, kLmCell, 2, 1, 0, 0);
    // Columns only.
    lm->selection_kind = kLmKindColumns;
    lm_set_attrib(lm, kLmColumn, 1, 0, kLmSelected, 0);
    EXPECT_EQ(Snapshot(3840), "3123=1");
}

TEST_F(ListSnapshotTest, TheFixedColumnsSetOnTheShownListAreTheOnesSavedAndRestored) {
    for (int32_t fixed : {1, 2, 0}) {
        SCOPED_TRACE(fixed);
        list->SetFixedColumnCount(fixed);
        EXPECT_EQ(list->GetFixedColumnCount(), fixed);
    }
    XiResource reader = Definition({Int(1611, 2)}, readErrors);
    list->RestoreState(*reader, XiCvLayoutOptions{});
    EXPECT_EQ(list->GetFixedColumnCount(), 2);
}

} // namespace
