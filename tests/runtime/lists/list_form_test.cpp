// A form beside a list in one window: its fields, bound to the list's row
// name, show the list's current record and follow it when the list moves;
// a value typed into a field is stored on its record before the list
// moves to another row.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "runtime/app/copies.h"
#include "runtime/controls/field_control.h"
#include "runtime/controls/registration.h"
#include "runtime/windows/window.h"
#include "script/model/action_errors.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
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
            if (const XiCvListRow* record = filtered->RowWindow().RowRecordAtXiRow(row);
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

// Books whose list and form the user edits: 1 Dune 2019, 2 Emma 1815, 3 Ubik 1969.
class BookFormTest : public ListFormTest {
protected:
    void SetUp() override {
        ListFormTest::SetUp();
        shop->FindTable(books, XiString("Books"));
        ASSERT_TRUE(books.IsSet());
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const auto& [id, title, year] : kBooks)
            ASSERT_TRUE(books->InsertRecord(*dbtest::RowOf(*books, {id, title, year}), false));
        ASSERT_TRUE(shop->EndTransaction(true));
        GetActionNoteErrors(savedNotes);
        SetActionNoteErrors(notes);
    }
    void TearDown() override {
        SetActionNoteErrors(savedNotes);
        books.Reset();
        ListFormTest::TearDown();
    }
    // "<Id> <Title> <Year>" of each book the database holds, in key order.
    std::vector<std::string> StoredBooks() {
        std::vector<std::string> out;
        XiDbView view = XiMake<XiDbViewImp>(*books);
        XiDbRowGroup record;
        for (bool more = view->First(record); more && record.IsSet();) {
            const XiDbRow& row = record->GetFirstRow();
            out.push_back(std::string(row->ColumnAt(0)->GetValue().AsString().c_str()) + " " +
                          row->ColumnAt(1)->GetValue().AsString().c_str() + " " +
                          row->ColumnAt(2)->GetValue().AsString().c_str());
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        return out;
    }

    static constexpr std::tuple<const char*, const char*, const char*> kBooks[] = {
        {"1", "Dune", "2019"}, {"2", "Emma", "1815"}, {"3", "Ubik", "1969"}};
    XiDbTable books;
    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>();
    XiError savedNotes;
};

// The user clicks a book's row, then into a field of the form bound to the
// list's row (the row loses the focus to the field before anything is
// typed), types, and clicks another row: the typed value is stored on the
// book it was typed on before the list moves, or it is refused with its
// message and the list stays on that book with the typed value kept for
// another try. Never does the next book take the field's place with the
// value dropped.
TEST_F(BookFormTest, AValueTypedIntoTheFormIsStoredOrRefusedBeforeAClickMovesTheList) {
    const std::vector<std::string> unchanged = {"1 Dune 2019", "2 Emma 1815", "3 Ubik 1969"};
    const struct {
        const char* name;
        int32_t field; // 10 shows Book.Title, 11 Book.Year
        const char* typed;
        bool moves;    // the click makes the third book current
        int32_t notes; // the messages the store gave
        std::vector<std::string> stored;
    } cases[] = {
        {"nothing typed", 11, nullptr, true, 0, unchanged},
        {"a year the field refuses", 11, "20x8", false, 0, unchanged},
        {"a title the table refuses", 10, "Emma", false, 1, unchanged},
        {"a year typed", 11, "2018", true, 0, {"1 Dune 2018", "2 Emma 1815", "3 Ubik 1969"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notes->Clear();
        XiHandle<XiCvWindowImp> window =
            Build({Control(kXiTypeDataBoundList, 7,
                           {Text(3008, "Books"), Text(3350, "Book"), Int(1731, 300), Int(1732, 220)}),
                   Control(3117, 30,
                           {Control(3122, 10, {Expr(3495, "Book.Title")}),
                            Control(3122, 11, {Expr(3495, "Book.Year")})})});
        auto* list = Find<XiCvListImp>(window, 7);
        auto* field = Find<XiCvFieldImp>(window, c.field);
        ASSERT_TRUE(list && field);
        list->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Title")));
        list->AddMember(XiMake<XiCvColumnImp>(0, 6, XiString("Year")));
        ASSERT_TRUE(window->Show());
        plat::PumpUntilIdle();
        constexpr int32_t kClick = 3;
        ASSERT_NE(xi_focus_move(XiListCell(list->GetCObject(), 0, 1), 1, 0, 0, kClick), 0);
        ASSERT_EQ(list->CurrentRow().GetIndex(), 0);
        ASSERT_NE(xi_focus_set(xi_get_obj(window->GetCvInterface().GetCObject(), c.field), 0), 0);
        if (c.typed) {
            field->XiResFieldImp::SetText(XiString(c.typed));
            field->OnChange(XiHandle<XiControlImp>(field));
        }

        const bool moved = xi_focus_move(XiListCell(list->GetCObject(), 2, 1), 1, 0, 0, kClick) != 0;
        EXPECT_EQ(moved, c.moves);
        EXPECT_EQ(list->CurrentRow().GetIndex(), c.moves ? 2 : 0);
        EXPECT_EQ(notes->GetErrorCount(), c.notes);
        EXPECT_EQ(StoredBooks(), c.stored);
        application->ProcessPendingRequests();
        plat::PumpUntilIdle();
        if (c.moves) {
            EXPECT_EQ(Shown(*field), c.field == 11 ? "1969" : "Ubik") << "the form shows the clicked book";
        } else {
            EXPECT_EQ(Shown(*field), c.typed) << "the typed text stays";
            EXPECT_EQ(StoredBooks(), unchanged);
        }
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

} // namespace
