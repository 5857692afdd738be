// A data-bound list's rows and the focus, in a shown window over a file
// database's table: a row that gets the focus back keeps the user's
// values; entering a row moves the focus into it (the row left is stored)
// unless the focused cell keeps it; a click that cycles a value on another
// row enters that row first; a validation of another row lets the focused
// cell go first; the cell menu moves the focus into the clicked row; the
// columns follow the variables their headings and decorations read; a
// width the user drags reaches the lists synchronised with this one; and
// an activated cell (also by typing) takes the focus into its row first.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "platform/window/shell.h"
#include "runtime/lists/list_hook.h"
#include "runtime/windows/sync_set.h"
#include "script/model/action_errors.h"
#include "tests/runtime/lists/list_fixture.h"
#include "tests/runtime/windows/popup_menu_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

namespace {

using namespace listtest;

// The reason a list gives the focus move of a click.
constexpr int32_t kClick = 3;

// The rows are addressed from 0 and the ids start at 1, so row 2 shows id 3 and row 3 shows id 4
// with the value 2. Ids 1 and 3 share the value 3, so a check that must tell these two records
// apart reads the id, not the value.
const std::vector<Item> kItems = {{1, 3, 0}, {2, 1, 0}, {3, 3, 0}, {4, 2, 0}, {5, 1, 0}};

// Show builds the window and keeps it in the member that Focus reads, so Focus needs an earlier
// Show. Get and Set work on a record in memory, such as the list's current row, while Stored reads
// the table through a view of its own. Comparing the two tells an edit still held by the list from
// one that was written.
class ListRowFocusTest : public NotedListTest {
protected:
    ListRowFocusTest() : NotedListTest(kItems) {}
    // A shown list of every record with a column Id whose leave check runs
    // the probe action, and a column A with the further properties.
    XiCvListImp* Show(std::vector<Prop> columnA = {}, std::vector<Prop> list = {},
                      std::vector<Prop> windowProperties = {}) {
        // The fixed properties go in front of the caller's, so the positions hold in each test: Id
        // is column 0, A is column 1, and a column passed in the list argument becomes column 2.
        columnA.insert(columnA.begin(), Expr(3022, "A"));
        list.insert(list.begin(), {Int(1050, 7), Text(3008, "Items"), Int(1731, 300), Int(1732, 220),
                                   Composite(3123, {Expr(3022, "Id"), Composite(3810, {Composite(3294)})}),
                                   Composite(3123, std::move(columnA))});
        windowProperties.push_back(Composite(kXiTypeDataBoundList, std::move(list)));
        window = Build(windowProperties);
        XiCvListImp* shown = Find<XiCvListImp>(window, 7);
        if (!shown)
            return nullptr;
        // The context belongs to the built window, so the variables can only be added after Build.
        // They are in place before Show, when the headings, cells and validations that name them
        // may first be read.
        AddVariable(window->GetContext(), "Old", XiValue(int32_t{0}));
        AddVariable(window->GetContext(), "Heading", XiValue("first"));
        AddVariable(window->GetContext(), "Bonus", XiValue(int32_t{5}));
        EXPECT_TRUE(window->Show());
        return shown;
    }
    // The shown column at the position as the bound column it is.
    static XiCvColumnImp& ShownColumn(XiCvListImp& list, int32_t position) {
        // The cast is unchecked: the position must be that of an existing column, counted from 0.
        return static_cast<XiCvColumnImp&>(*list.ColumnAt(position));
    }
    static XiHandle<XiCvRowImp> RowObject(XiCvListImp& list, int32_t row) {
        XiHandle<XiRowImp> made;
        list.GetRowObject(made, row);
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a failure the cast below still runs.
        EXPECT_TRUE(made.IsSet() && made->IsKindOf(XiCvRowImp::StaticTypeId()));
        return XiHandle<XiCvRowImp>::Cast(made);
    }
    // The focused cell as "row column", or "none" outside the list's cells.
    std::string Focus(XiCvListImp& list) {
        XiHandle<XiControlImp> focus;
        window->GetCvInterface().GetFocusControl(focus);
        // This test guards the cast below: only a focus inside the list is treated as a cell.
        // Focus on the window itself gives "none".
        if (!list.IsFocusInList())
            return "none";
        const auto& cell = static_cast<XiCellImp&>(*focus);
        return std::to_string(cell.GetRow()) + " " + std::to_string(cell.GetColumn());
    }
    // Columns here are fields of the record, not positions in the list: 0 is the id, 1 the value
    // shown by column A, and 2 a field that Show gives no column.
    static int32_t Get(const XiDbRowGroup& group, int32_t column) {
        return group->GetFirstRow()->ColumnAt(column)->GetValue().AsLong();
    }
    static void Set(const XiDbRowGroup& group, int32_t column, int32_t value) {
        // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(group->GetFirstRow()->ColumnAt(column)->GetValue()->AssignFrom(XiValue(value)));
    }
    // The value of the field of the stored record with the id.
    int32_t Stored(int32_t id, int32_t column) {
        // A fresh view for each call, so edits that are still only in the list's current row do
        // not show up here.
        XiDbView view = XiMake<XiDbViewImp>(*items);
        XiDbRowGroup record;
        for (int32_t i = 0; view->GetRecordAt(i, record); ++i)
            if (Get(record, 0) == id)
                return Get(record, column);
        // No item uses -1, so a missing record cannot pass for a stored value.
        return -1;
    }
    // The probe action (every leave check and validation here) refuses.
    static void Refuse(bool on) {
        // Both members are static, so the setting stays in force until the next call. A test that
        // refuses must call this with false before a step that needs the focus to move.
        GroupProbe::status = on ? kXiExecuteReturn : kXiExecuteGoOn;
        GroupProbe::result = on ? 0 : -1;
    }

    XiHandle<XiCvWindowImp> window;
};

TEST_F(ListRowFocusTest, ARowThatGetsTheFocusBackKeepsTheUsersValues) {
    XiCvListImp* list = Show();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetCurrentRow(1));
    // The reference is kept across the row change on purpose: the last two checks read the new
    // row's values, id 4 and value 2, through it.
    const XiDbRowGroup& current = list->CurrentRow().Group();
    Set(current, 1, 99); // typed, or left by a store the table refused
    ASSERT_TRUE(list->OnRowGetFocus(*RowObject(*list, 1)));
    EXPECT_EQ(Get(current, 1), 99) << "its own record again";
    // The record is fetched anew for the row that is already current. Making it current must be
    // recognised as no change, or the 99 would be replaced by the table's value 1.
    XiDbRowGroup same;
    ASSERT_TRUE(list->RecordAt(1, same));
    list->SetCurrentRecord(same);
    EXPECT_EQ(Get(current, 1), 99) << "found again by a search";
    ASSERT_TRUE(list->OnRowGetFocus(*RowObject(*list, 3)));
    EXPECT_EQ(list->CurrentRow().GetIndex(), 3);
    EXPECT_EQ(Get(current, 0), 4) << "another record's values";
    EXPECT_EQ(Get(current, 1), 2);
}

TEST_F(ListRowFocusTest, EnteringARowMovesTheFocusIntoItUnlessTheFocusedCellKeepsIt) {
    XiCvListImp* list = Show();
    ASSERT_NE(list, nullptr);
    // The focus first goes to column A, which has no leave check, and then to Id, which has one.
    // From there on, leaving the cell runs the probe.
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 1), 1, 0, 0, kClick), 0);
    ASSERT_EQ(list->CurrentRow().GetIndex(), 0);
    // Field 2 has no column in this list, so the 77 can reach the table only by the row being
    // stored, not by a cell handing over its text.
    Set(list->CurrentRow().Group(), 2, 77);
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 0), 1, 0, 0, kClick), 0);
    ASSERT_EQ(Focus(*list), "0 0");

    Refuse(true);
    // The count is compared with its value just before the call, so runs caused by the earlier
    // focus moves do not matter.
    const int runs = GroupProbe::runs;
    EXPECT_FALSE(list->EnterRow(*RowObject(*list, 2)));
    EXPECT_EQ(GroupProbe::runs, runs + 1) << "the focused cell's leave check was asked";
    EXPECT_EQ(Focus(*list), "0 0");
    EXPECT_EQ(list->CurrentRow().GetIndex(), 0);
    // The 77 is still only in the current row: neither the move between two cells of row 0 nor the
    // refused entry stored it.
    EXPECT_EQ(Stored(1, 2), 0) << "the row was not left";

    Refuse(false);
    // The same call with the probe letting go. Row 2 holds id 3, and leaving row 0 is what writes
    // the 77 to record 1.
    EXPECT_TRUE(list->EnterRow(*RowObject(*list, 2)));
    EXPECT_EQ(Focus(*list), "2 0") << "the first cell that takes input";
    EXPECT_EQ(list->CurrentRow().GetIndex(), 2);
    EXPECT_EQ(Get(list->CurrentRow().Group(), 0), 3);
    EXPECT_EQ(Stored(1, 2), 77) << "the row left was stored";
}

TEST_F(ListRowFocusTest, FocusingARecordShowsItsRowAndPutsTheFocusInItsCell) {
    // Sixty records are more than the list shows at once, so focusing a distant one forces a
    // scroll. They are inserted before Show so that the list opens over the full table.
    std::vector<Item> more;
    for (int32_t id = 6; id <= 60; ++id)
        more.push_back({id, id, 0});
    Insert(more);
    XiCvListImp* list = Show();
    ASSERT_NE(list, nullptr);
    // The ids run from 1 to 60 without a gap, so the record with id 50 is at index 49 of the view.
    auto recordOf = [&](int32_t id) {
        XiDbRowGroup record;
        EXPECT_TRUE(list->GetView()->GetRecordAt(id - 1, record));
        return record;
    };
    // After a scroll a row number no longer gives the id, so the record is looked up through the
    // list's row window. A row without a record gives -1.
    auto shownId = [&](int32_t row) {
        const XiCvListRow* shown = list->RowWindow().RowRecordAtXiRow(row);
        return shown && shown->GetRecord().IsSet() ? Get(shown->GetRecord(), 0) : -1;
    };
    ASSERT_LT(list->FindRow(recordOf(50)), 0) << "record 50 is past the shown rows";

    XiControlImp* columnA = list->ColumnAt(1);
    ASSERT_TRUE(list->FocusRecord(recordOf(50), columnA));
    ASSERT_TRUE(list->IsFocusInList());
    XiHandle<XiControlImp> focus;
    window->GetCvInterface().GetFocusControl(focus);
    // The row is taken from the focused cell, as the test does not fix where in the list the
    // record lands after the scroll. The cast relies on the focus check just above.
    const int32_t row = static_cast<XiCellImp&>(*focus).GetRow();
    EXPECT_EQ(Focus(*list), std::to_string(row) + " 1") << "the cell of the column asked for";
    EXPECT_EQ(shownId(row), 50) << "the list scrolled to the record";
    EXPECT_EQ(Get(list->CurrentRow().Group(), 0), 50) << "and made it current";

    // Record 2 may have been scrolled out by the step before, so this also covers the way back up.
    ASSERT_TRUE(list->FocusRecord(recordOf(2), nullptr));
    window->GetCvInterface().GetFocusControl(focus);
    EXPECT_EQ(shownId(static_cast<XiCellImp&>(*focus).GetRow()), 2);
    EXPECT_EQ(static_cast<XiCellImp&>(*focus).GetColumn(), 0) << "without a column: the first taking input";

    // A separate group made from record 3 and given the id 999, which lies outside 1 to 60. The
    // refusal must leave the focus exactly where it was.
    XiDbRowGroup gone = XiMake<XiDbRowGroupImp>(*recordOf(3));
    Set(gone, 0, 999);
    const std::string before = Focus(*list);
    EXPECT_FALSE(list->FocusRecord(gone, columnA)) << "a record the view does not hold";
    EXPECT_EQ(Focus(*list), before);
}

TEST_F(ListRowFocusTest, TheFocusedCellsFieldIsTheContextsCurrentVariableUntilItLeaves) {
    XiCvListImp* list = Show();
    ASSERT_NE(list, nullptr);
    const XiHandle<XiCvContextImp>& context = window->GetContext();
    // Gives the variable itself, or null when the context has no current field, so the checks
    // compare identity and not equal values.
    auto current = [&]() -> XiVariableImp* {
        const XiHandle<XiCvFieldValueObject>& field = context->GetCurrentField();
        return field.IsSet() ? field->variable.Get() : nullptr;
    };
    // Looks the variable up through the column and the current row's record, a path that does not
    // involve the focus.
    auto variableOf = [&](int32_t position) {
        return ShownColumn(*list, position).GetRowColumn(*list->CurrentRow().Group())->GetVariable().Get();
    };
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 1), 1, 0, 0, kClick), 0);
    // Without this check, two null pointers would compare equal and the next line would prove
    // nothing.
    ASSERT_NE(variableOf(1), nullptr);
    EXPECT_EQ(current(), variableOf(1));
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 0), 1, 0, 0, kClick), 0);
    EXPECT_EQ(current(), variableOf(0)) << "the next cell's field";

    XiHandle<XiControlImp> focus;
    window->GetCvInterface().GetFocusControl(focus);
    ASSERT_TRUE(focus.IsSet() && focus->IsKindOf(XiCvCellImp::StaticTypeId()));
    XiFocusEvent leaving;
    // The handler is called directly instead of moving the focus to another cell, because the next
    // cell would set its own variable at once and hide the clearing.
    ASSERT_TRUE(static_cast<XiCvCellImp&>(*focus).OnLoseFocus(leaving));
    EXPECT_EQ(current(), nullptr) << "cleared when the cell lets the focus go";
}

TEST_F(ListRowFocusTest, AClickThatCyclesAValueOnAnotherRowEntersThatRowFirst) {
    XiCvListImp* list = Show();
    ASSERT_NE(list, nullptr);
    XiCvColumnImp& a = ShownColumn(*list, 1);
    // Three value items matching 1, 2 and 3, added in that order. Record 3 holds 3, the last of
    // them, so one cycle has to wrap round to 1.
    for (int32_t match : {1, 2, 3})
        a.AddValueItem(XiMake<XiCvCellIconImp>(match, XiValue(match)));
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 0), 1, 0, 0, kClick), 0);
    XiDbRowGroup third;
    ASSERT_TRUE(list->RecordAt(2, third));

    Refuse(true);
    // The result is false here and also in the successful case below, so it cannot tell the two
    // apart. The current row and the stored value do.
    EXPECT_FALSE(a.CycleValue(2, third, true));
    EXPECT_EQ(list->CurrentRow().GetIndex(), 0) << "the focused cell kept the focus";
    EXPECT_EQ(Get(list->CurrentRow().Group(), 1), 3);
    EXPECT_EQ(Stored(3, 1), 3) << "nothing changed";

    Refuse(false);
    EXPECT_FALSE(a.CycleValue(2, third, true)) << "the column dealt with the click";
    EXPECT_EQ(list->CurrentRow().GetIndex(), 2);
    EXPECT_EQ(Focus(*list), "2 0");
    EXPECT_EQ(Get(list->CurrentRow().Group(), 1), 1) << "from the last item to the first";
    EXPECT_EQ(Stored(3, 1), 3) << "an edit of the current row, stored when it is left";
    // Leaving row 2 is what writes the cycled value: the table holds 3 before this call and 1
    // after it.
    ASSERT_TRUE(list->EnterRow(*RowObject(*list, 4)));
    EXPECT_EQ(Stored(3, 1), 1);
    EXPECT_EQ(window->GetCvInterface().GetChanges().GetCount(), 1) << "one undo record";
}

TEST_F(ListRowFocusTest, AValidationOfAnotherRowLetsTheFocusedCellGoFirst) {
    // The validation of column A runs the same probe as the leave check of Id, so the ids
    // collected below are what tells the two actions apart.
    XiCvListImp* list = Show({Composite(3139, {Composite(3294), Expr(3500, "Old")})});
    ASSERT_NE(list, nullptr);
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 0), 1, 0, 0, kClick), 0);
    std::vector<int32_t> seen; // the current record's id at each action
    GroupProbe::during = [&] { seen.push_back(Get(list->CurrentRow().Group(), 0)); };
    XiCvColumnImp& a = ShownColumn(*list, 1);

    Refuse(true);
    // Had the validation itself run, the id 3 would have been added after the 1.
    EXPECT_FALSE(a.ValidateValue(2, XiValue(int32_t{7})));
    EXPECT_EQ(seen, std::vector<int32_t>{1}) << "only the focused cell's leave check ran";
    EXPECT_EQ(Focus(*list), "0 0");

    seen.clear();
    Refuse(false);
    // Record 3 is made current just for the action, which is why the probe sees 3 although record
    // 1 is current again afterwards.
    EXPECT_TRUE(a.ValidateValue(2, XiValue(int32_t{7})));
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 3})) << "the leave check, then the action on row 3";
    EXPECT_EQ(Focus(*list), "none") << "the window holds the focus";
    EXPECT_EQ(Get(list->CurrentRow().Group(), 0), 1) << "the current row is back";

    // The current row's own validation moves no focus.
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 0), 1, 0, 0, kClick), 0);
    seen.clear();
    // One entry only: row 0 is already current, so the Id cell is not asked to let go and only the
    // validation runs.
    EXPECT_TRUE(a.ValidateValue(0, XiValue(int32_t{7})));
    EXPECT_EQ(seen, std::vector<int32_t>{1});
    EXPECT_EQ(Focus(*list), "0 0");
    // The hook is static and holds references to this test's locals, so it must not outlive them.
    GroupProbe::during = nullptr;
}

TEST_F(ListRowFocusTest, TheCellMenuMovesTheFocusIntoTheClickedRowFirst) {
    popuptest::PopupMenus menus;
    XiCvListImp* list = Show({Text(3641, "Cells")}, {Text(3627, "List")});
    ASSERT_NE(list, nullptr);
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 0), 1, 0, 0, kClick), 0);
    XiCvColumnImp& a = ShownColumn(*list, 1);
    // The expected name carries the column's own id, so a menu opened for the wrong column would
    // fail the comparison.
    const std::string cells = "Cells for " + std::to_string(a.GetId());
    // The middle of the row's cell in column A, taken from the rectangle the list reports, so the
    // clicks do not depend on fixed widths or heights.
    auto cellPoint = [&](int32_t row) {
        XiRect r{};
        lm_get_cell_rect(&r, XiListLm(list->GetCObject()), row, 1, false, true);
        return XiPoint().Set((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };

    a.ShowPopupMenuAt(cellPoint(0));
    EXPECT_EQ(popuptest::NamedShowings(menus), std::vector<std::string>{cells}) << "the current row";
    EXPECT_EQ(Focus(*list), "0 0") << "stays where it is";

    // Unlike the click on row 0, this one changes the row, and the focus lands in column 1, not in
    // the first column, because A itself takes input.
    a.ShowPopupMenuAt(cellPoint(3));
    EXPECT_EQ(popuptest::NamedShowings(menus), std::vector<std::string>{cells});
    EXPECT_EQ(Focus(*list), "3 1") << "the column's own cell";
    EXPECT_EQ(list->CurrentRow().GetIndex(), 3);

    a.SetAttribute(1, false); // takes no input: the first column that does
    a.ShowPopupMenuAt(cellPoint(1));
    EXPECT_EQ(popuptest::NamedShowings(menus), std::vector<std::string>{cells});
    EXPECT_EQ(Focus(*list), "1 0");

    Refuse(true); // the Id cell keeps the focus
    // A baseline, so that the refused click is shown to beep exactly once. The menu must stay
    // closed, as the focus could not enter the row.
    const int beeps = plat::test::BeepCount();
    a.ShowPopupMenuAt(cellPoint(2));
    EXPECT_TRUE(popuptest::NamedShowings(menus).empty());
    EXPECT_EQ(plat::test::BeepCount(), beeps + 1);
    EXPECT_EQ(Focus(*list), "1 0");
    Refuse(false);

    // Now neither column takes input, so there is no cell to move to. This case reports an error
    // message, unlike the refusal above, which just beeps, and row 1 stays current.
    ShownColumn(*list, 0).SetAttribute(1, false);
    a.ShowPopupMenuAt(cellPoint(2));
    EXPECT_TRUE(popuptest::NamedShowings(menus).empty()) << "no cell of the row takes input";
    EXPECT_EQ(notes->GetCode(), kXiErrRunTime);
    XiString message;
    // The expected text is looked up by its identifier, so rewording the message does not break
    // the test.
    LookupString(message, kXiMsgNoCellForMenu);
    EXPECT_STREQ(notes->GetMessage().c_str(), message.c_str());
    EXPECT_EQ(list->CurrentRow().GetIndex(), 1);

    // The middle of column A's heading. The focus is not needed for this menu: it opens although
    // no column takes input at this point.
    XiRect heading{};
    lm_get_rect(XiListLm(list->GetCObject()), kLmHeading, 1, &heading);
    a.ShowPopupMenuAt(XiPoint().Set((heading.left + heading.right) / 2, (heading.top + heading.bottom) / 2));
    EXPECT_EQ(popuptest::NamedShowings(menus), std::vector<std::string>{"List for 7"})
        << "without a heading menu, the list's";
}

TEST_F(ListRowFocusTest, ColumnsFollowTheVariablesTheirHeadingsAndCellsRead) {
    // A third column shows the window's variable Bonus in every row.
    XiCvListImp* list = Show({Expr(1065, "Heading")}, {Composite(3123, {Expr(3022, "Bonus")})});
    ASSERT_NE(list, nullptr);
    // The column shows a variable of the window and not a field of the table, so its cells have no
    // record change to follow.
    ASSERT_FALSE(ShownColumn(*list, 2).IsBound());
    LM lm = XiListLm(list->GetCObject());
    // The heading of column A, then the text of column 2 in rows 0 and 3, as in "first 5 5". Two
    // rows are read to show that the change is not limited to the current one.
    auto shown = [&] {
        XiString text;
        ShownColumn(*list, 1).GetText(text);
        std::string out = text.c_str();
        for (int32_t row : {0, 3})
            out += std::string(" ") + lm_get_text(lm, nullptr, 0, row, 2, 0);
        return out;
    };
    ASSERT_EQ(shown(), "first 5 5");
    // The values are assigned first and announced together afterwards through ObjectChanged, which
    // is handed the variables themselves and not their names.
    ValueOf(window->GetContext(), "Heading").AssignValue(XiValue("second"));
    ValueOf(window->GetContext(), "Bonus").AssignValue(XiValue(int32_t{8}));
    XiHandleArray changes(10);
    for (const char* name : {"Heading", "Bonus"}) {
        XiHandle<XiVariableImp> variable;
        window->GetContext()->LookupVariable(variable, XiString(name));
        ASSERT_TRUE(variable.IsSet());
        changes.Append(variable);
    }
    window->GetCvInterface().ObjectChanged(changes);
    EXPECT_EQ(shown(), "second 8 8") << "the window's change pass reaches the list's columns";
}

// A synchronisation set of the window that records the widths it is told
// of and takes none.
class WidthSet : public XiCvSyncSetBase {
public:
    void Attach(XiCvInterfaceImp&) override {}
    void Bind(XiCvInterfaceImp&) override {}
    int32_t GetListCount() const override { return 2; }
    bool Contains(const XiControlImp&) const override { return true; }
    void Resync(XiCvInterfaceImp&) override {}
    // Notes the call as list id, column id and width, then returns false, meaning that the set did
    // not take the width. The caller has to leave the change to the list.
    bool OnColumnWidth(int32_t listId, int32_t columnId, int32_t width) override {
        widths.push_back(std::to_string(listId) + " " + std::to_string(columnId) + " " +
                         std::to_string(width));
        return false;
    }
    bool OnColumnMoved(XiControlImp&, const XiCvColumnMove&) override { return false; }
    bool OnColumnRemoved(XiControlImp&, int32_t) override { return false; }
    bool OnColumnShown(XiControlImp&, XiControlImp&) override { return false; }
    bool OnHorizontalScroll(XiControlImp&, int32_t) override { return false; }

    // Static because the window makes the set through Make and the test has no pointer to it. The
    // entries outlast a set, so a test clears them before use.
    static inline std::vector<std::string> widths;
    static XiCvSyncSetBase* Make(XiResourceImp& reader) {
        // Reads to the end of the resource's composite without using its content, so that the
        // reader is left past it for what follows.
        if (reader.ExpectComposite())
            while (reader.Next()) {
            }
        return new WidthSet;
    }
};

TEST_F(ListRowFocusTest, AWidthTheUserDragsReachesTheSynchronisedLists) {
    // The maker is global. It is replaced only while Show builds the window and is put back before
    // the first ASSERT, so a failure cannot leave it in place for other tests.
    const XiCvSyncSetMaker before = SetSyncSetMaker(&WidthSet::Make);
    WidthSet::widths.clear();
    XiCvListImp* list = Show({}, {}, {Composite(kXiKwSyncSet)});
    SetSyncSetMaker(before);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(window->GetCvInterface().GetSyncSetCount(), 1);
    XiCvColumnImp& a = ShownColumn(*list, 1);
    // The record carries the width in both units. The entry expected at the end is in characters:
    // 12, not 96.
    XiEvent40Record drag{12 * 8, 96}; // 12 characters, 96 pixels
    // A laid-out list that fits its columns into its width takes no width
    // of the user's.
    ASSERT_TRUE(list->LayoutState().IsLaidOut());
    ASSERT_FALSE(list->LayoutState().ScrollsHorizontally());
    // The refusal must come before the sets are told; otherwise the synchronised lists would take
    // a width that this list does not have.
    EXPECT_FALSE(a.OnEvent40(XiHandle<XiControlImp>(), drag));
    EXPECT_TRUE(WidthSet::widths.empty()) << "a refused width is not passed on";
    list->LayoutState().SetLaidOut(false); // a list not laid out takes any width
    EXPECT_TRUE(a.OnEvent40(XiHandle<XiControlImp>(), drag)) << "no set took it: the XI list sets it";
    EXPECT_EQ(WidthSet::widths, std::vector<std::string>{"7 " + std::to_string(a.GetId()) + " 12"});
}

} // namespace

namespace {

using namespace listtest;

// Uses the window, the probe and the helpers of the fixture above. The tests written for that
// fixture are not run again under this one.
class ListCellActivationTest : public ListRowFocusTest {
protected:
    // The native cell of the shown column at the XI row.
    XiHandle<XiCvCellImp> CellAt(XiCvListImp& list, int32_t row, int32_t column) {
        XiHandle<XiCellImp> cell;
        // The cell comes from the column, whether or not it has the focus, so a test can activate
        // a cell while another one is focused.
        ShownColumn(list, column).GetCell(cell, row);
        EXPECT_TRUE(cell.IsSet() && cell->IsKindOf(XiCvCellImp::StaticTypeId()));
        return XiHandle<XiCvCellImp>::Cast(cell);
    }
};

TEST_F(ListCellActivationTest, AnActivatedCellTakesTheFocusIntoItsRowFirst) {
    // The activation of column A runs the same probe as the leave check of Id. Each entry in the
    // list below is therefore one of these two actions, told apart by order and by the current
    // record.
    XiCvListImp* list = Show({Composite(3031, {Composite(3294)})});
    ASSERT_NE(list, nullptr);
    std::vector<int32_t> seen; // the current record's id at each action
    GroupProbe::during = [&] { seen.push_back(Get(list->CurrentRow().Group(), 0)); };
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 0), 1, 0, 0, kClick), 0);

    Refuse(true);
    CellAt(*list, 2, 1)->OnActivate(XiHandle<XiControlImp>());
    EXPECT_EQ(seen, std::vector<int32_t>{1})
        << "the focused cell's leave check kept the focus: no activation";
    EXPECT_EQ(list->CurrentRow().GetIndex(), 0);

    Refuse(false);
    seen.clear();
    // Two entries in this order show that the row changed between the actions: record 1 was still
    // current for the leave check, and record 3 for the activation.
    CellAt(*list, 2, 1)->OnActivate(XiHandle<XiControlImp>());
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 3})) << "the leave check, then the activation in row 3";
    EXPECT_EQ(list->CurrentRow().GetIndex(), 2);

    // Another cell of the same row hands its edit over.
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 2, 0), 1, 0, 0, kClick), 0);
    seen.clear();
    CellAt(*list, 2, 1)->OnActivate(XiHandle<XiControlImp>());
    // Both actions see record 3, since no row is left. The first entry is the leave check of the
    // Id cell, which keeps the focus afterwards.
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(Focus(*list), "2 0");
    GroupProbe::during = nullptr;
}

TEST_F(ListCellActivationTest, TypingIntoAColumnThatActivatesOnTypingRunsTheActivationFirst) {
    XiCvListImp* list = Show({Composite(3031, {Flag(3986), Composite(3294)})});
    ASSERT_NE(list, nullptr);
    // Column A has no leave check here, so an increase in the probe's runs can only come from an
    // activation.
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 1, 1), 1, 0, 0, kClick), 0);
    XiHandle<XiCvCellImp> cell = CellAt(*list, 1, 1);
    const struct {
        const char* name;
        int32_t key;
        bool activates;
    } cases[] = {{"a letter", 'x', true}, {"a blank", ' ', true}, {"the key up", 301, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int runs = GroupProbe::runs;
        XiKeyEvent key;
        key.key = c.key;
        EXPECT_TRUE(cell->OnChar(XiHandle<XiControlImp>(), key)) << "no other window: the cell takes the key";
        // The expected rise is 1 or 0 for each key, measured from a count taken inside the loop,
        // so the cases do not depend on each other.
        EXPECT_EQ(GroupProbe::runs, runs + (c.activates ? 1 : 0));
    }
    // An activation that opens a window: the key goes there, not into the cell.
    XiHandle<XiCvWindowImp> other;
    GroupProbe::during = [&] {
        other = Build({}, "Other");
        EXPECT_TRUE(other->Show());
    };
    XiKeyEvent key;
    key.key = 'y';
    // False tells the caller not to type the key into this cell, as the action has opened and
    // shown another window.
    EXPECT_FALSE(cell->OnChar(XiHandle<XiControlImp>(), key));
    GroupProbe::during = nullptr;
}

TEST_F(ListCellActivationTest, TheNullKeyInTheFocusedCellStoresNullAndEmptiesTheSelection) {
    XiCvListImp* list = Show();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 1, 1), 1, 0, 0, kClick), 0);
    XiHandle<XiCvCellImp> cell = CellAt(*list, 1, 1);
    XiObj record = cell->GetRecord();
    // One character is selected first, so that the empty selection at the end must come from the
    // null key and not from the starting state.
    xi_set_sel(&record, 0, 1);
    // Starting at -1 shows whether the calls below really fill in the positions.
    int32_t start = -1, end = -1;
    xi_get_sel(&record, &start, &end);
    ASSERT_EQ(end, 1) << "the cell's text is selected";
    XiKeyEvent key;
    // The key is read from the application's definition, so the test follows that setting instead
    // of fixing a key code.
    key.key = application->Definition().GetNullKey();
    EXPECT_FALSE(cell->OnChar(XiHandle<XiControlImp>(), key)) << "the key is not typed";
    // The null is looked for in the list's current row, where the edit is held; the row has not
    // been left, and the table is not checked.
    EXPECT_TRUE(list->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue()->IsNull());
    xi_get_sel(&record, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0) << "no text selected";
}

} // namespace
