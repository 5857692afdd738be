// The second-generation list over a view of a file database: its record
// source's fetch modes and order against the view, its columns' fields and
// fonts, and a definition with two views.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/lists/list_v2.h"
#include "runtime/windows/interface.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/classes/def_readers.h"

namespace {

using namespace listtest;

// Each test builds its own list from a definition. The window is empty and serves only for the
// interface that the lists are constructed with.
class ListV2Test : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        Insert(rows);
        window = Build({});
    }
    void TearDown() override {
        // The window is released before the base fixture takes down what it was built on.
        window.Reset();
        ListTest::TearDown();
    }
    XiHandle<XiCvListV2Imp> Make(const std::vector<Prop>& properties) {
        XiResource reader = Definition(properties, readErrors);
        return XiMake<XiCvListV2Imp>(*reader, XiHandleBase(),
                                     XiHandle<XiResInterfaceImp>(&window->GetCvInterface()));
    }
    static Prop ViewOf(const char* table) { return Composite(kXiKwListV2View, {Text(2033, table)}); }
    static Prop Column(const char* field, std::vector<Prop> more = {}) {
        // The field goes in front of the further properties, so a column's definition always
        // begins with it.
        more.insert(more.begin(), Expr(kXiKwListV2Field, field));
        return Composite(kXiKwListV2Column, std::move(more));
    }
    // The Id the row shows, "none" for an empty row.
    static std::string IdOf(const XiHandle<XiRowV2Imp>& row) {
        if (row.IsEmpty())
            return "none";
        // The qualification is needed: inside the class the plain name finds this member, which
        // hides the fixture's function for records.
        return listtest::IdOf(static_cast<XiCvListV2RowImp&>(*row).GetRecord());
    }
    // Fetches by index and returns an empty handle when the view has no record there.
    XiHandle<XiRowV2Imp> RowOf(XiRecordSourceImp& source, int32_t index) {
        XiHandle<XiRowV2Imp> row;
        source.GetRow(row, XiRecordSourceImp::kAtPosition, {}, index);
        return row;
    }

    // The rows are inserted out of Id order, so a source that followed insertion instead of the
    // view's order would fail.
    const std::vector<Item> rows = {{4, 40, 1}, {1, 10, 2}, {3, 30, 3}, {2, 20, 4}};
    XiHandle<XiCvWindowImp> window;
};

TEST_F(ListV2Test, TheFiveFetchModesFollowTheView) {
    XiHandle<XiCvListV2Imp> list = Make({ViewOf("Items"), Column("A")});
    ASSERT_TRUE(list->GetRecordSource().IsSet());
    XiRecordSourceImp& source = *list->GetRecordSource();
    // The expected order comes from sqlite: "1", "2", "3", "4". The size check below guards the
    // indexing in the table of cases.
    const std::vector<std::string> order = SqliteIds(rows, "id");
    ASSERT_EQ(order.size(), 4u);
    // Modes 2 and 3 step from a reference row: after index 1 comes order[2], Id 3, and before
    // index 2 comes order[1], Id 2. Mode 4 reads only the position. The last mode stands at the
    // end because it fetches the whole view, which would otherwise be complete for every case
    // after it.
    const struct {
        const char* name;
        int32_t mode;
        int32_t reference; // index of the reference row, -1 none
        int32_t position;
        std::string id;
    } cases[] = {
        {"first", 0, -1, 0, order.front()},
        {"after the second", 2, 1, 0, order[2]},
        {"after the last: an empty row", 2, 3, 0, "none"},
        {"before the third", 3, 2, 0, order[1]},
        {"before the first: an empty row", 3, 0, 0, "none"},
        {"at index 2", 4, -1, 2, order[2]},
        {"beyond the records", 4, -1, 9, "none"},
        {"after without a reference", 2, -1, 0, "none"},
        {"an unknown mode", 7, -1, 0, "none"},
        {"last, after the others", 1, -1, 0, order.back()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiRowV2Imp> reference =
            c.reference >= 0 ? RowOf(source, c.reference) : XiHandle<XiRowV2Imp>();
        XiHandle<XiRowV2Imp> row;
        source.GetRow(row, c.mode, reference, c.position);
        EXPECT_EQ(IdOf(row), c.id);
    }
    EXPECT_EQ(source.GetCount(), 4);
    // Fetching by index and asking for the position must be inverse to each other.
    EXPECT_EQ(source.GetPosition(*RowOf(source, 3)), 3);
}

TEST_F(ListV2Test, TheLastModeLoadsTheWholeView) {
    XiHandle<XiCvListV2Imp> list = Make({ViewOf("Items")});
    XiHandle<XiRowV2Imp> row;
    // The last record is known only once all are fetched, so the fetch state must be complete
    // afterwards.
    list->GetRecordSource()->GetRow(row, XiRecordSourceImp::kLast, {}, 0);
    EXPECT_EQ(IdOf(row), "4");
    EXPECT_TRUE(list->GetView()->FetchState().IsFetchComplete());
}

TEST_F(ListV2Test, CompareMapsTheViewsOrderAndASuspendedViewComparesEqual) {
    XiHandle<XiCvListV2Imp> list = Make({ViewOf("Items")});
    XiRecordSourceImp& source = *list->GetRecordSource();
    const XiHandle<XiRowV2Imp> first = RowOf(source, 0), second = RowOf(source, 1);
    EXPECT_EQ(source.Compare(*first, *second), XiRecordSourceImp::kComesFirst);
    EXPECT_EQ(source.Compare(*second, *first), XiRecordSourceImp::kComesAfter);
    // The row is fetched anew, so equality has to come from the record and not from holding the
    // same handle.
    EXPECT_EQ(source.Compare(*first, *RowOf(source, 0)), XiRecordSourceImp::kSame);
    // While updates are suspended the source gives no order: two different rows compare as the
    // same and a position is -1, though both were valid just before.
    list->GetView()->SetUpdatesSuspended(true);
    EXPECT_EQ(source.Compare(*first, *second), XiRecordSourceImp::kSame);
    EXPECT_EQ(source.GetPosition(*second), -1);
    list->GetView()->SetUpdatesSuspended(false);
}

TEST_F(ListV2Test, ColumnsShowTheirFieldsByPlainAndQualifiedName) {
    // The bold font stands first under a condition and the plain one second without any. Size 14
    // in the cells therefore shows that the first entry is taken, where a source that weighed the
    // condition could give 9.
    const Prop bold = Composite(kXiKwListV2Font, {Int(kXiKwFontSize, 14), Flag(kXiKwFontBold)});
    const Prop plain = Composite(kXiKwListV2Font, {Int(kXiKwFontSize, 9)});
    XiHandle<XiCvListV2Imp> list =
        Make({ViewOf("Items"),
              Column("A", {Composite(kXiKwListV2CellFont, {Expr(3022, "Never"), bold}),
                           Composite(kXiKwListV2CellFont, {plain})}),
              Column("Items.B"), Column("Nope")});
    ASSERT_EQ(list->GetColumns().GetCount(), 3);
    XiRecordSourceImp& source = *list->GetRecordSource();
    for (int32_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        XiHandle<XiRowV2Imp> row = RowOf(source, index);
        // The cells must exist before they are loaded, one for each column.
        row->CreateCells(list->GetColumns());
        for (int32_t c = 0; c < 3; ++c)
            row->LoadCell(c, *list->GetColumns().AtAs<XiCellSourceImp>(c));
        // The item is looked up by the Id shown, as the view's order differs from that of rows:
        // index 0 shows Id 1, so its cells must read "10" and "2". The search result is used
        // without an end check because each shown Id comes from rows.
        const int32_t id = std::stoi(IdOf(row));
        const Item& item = *std::find_if(rows.begin(), rows.end(), [&](const Item& i) { return i.id == id; });
        EXPECT_EQ(std::string(row->GetCell(0)->text.c_str()), std::to_string(item.a));
        EXPECT_EQ(std::string(row->GetCell(1)->text.c_str()), std::to_string(item.b));
        EXPECT_EQ(std::string(row->GetCell(2)->text.c_str()), "") << "an unknown field shows nothing";
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_TRUE(row->GetCell(c)->loaded);
        ASSERT_TRUE(row->GetCell(0)->font.IsSet()) << "the first cell font, its condition not asked";
        EXPECT_EQ(row->GetCell(0)->font->GetSize(), 14);
        EXPECT_FALSE(row->GetCell(1)->font.IsSet());
    }
    // The plain and the qualified name must both resolve to a position in the same row of the
    // group. B is at index 2, after Id and A, and the unknown field has no position at all.
    const auto* a = list->GetColumns().AtAs<XiCvColumnV2Imp>(0);
    const auto* b = list->GetColumns().AtAs<XiCvColumnV2Imp>(1);
    ASSERT_TRUE(a->GetFieldPosition().IsSet());
    ASSERT_TRUE(b->GetFieldPosition().IsSet());
    EXPECT_EQ(a->GetFieldPosition()->GetRowIndex(), b->GetFieldPosition()->GetRowIndex());
    EXPECT_EQ(b->GetFieldPosition()->GetColumnIndex(), 2);
    EXPECT_FALSE(list->GetColumns().AtAs<XiCvColumnV2Imp>(2)->GetFieldPosition().IsSet());
}

TEST_F(ListV2Test, ASecondViewIsReportedAndShown) {
    // A fresh error group makes sure that the message read below comes from this definition alone.
    readErrors = XiMake<XiErrorGroupImp>();
    // The second view replaces the first, and the single message 3050 reports it.
    XiHandle<XiCvListV2Imp> list = Make({ViewOf("Items"), ViewOf("Names"), Column("Name")});
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"3050"});
    ASSERT_TRUE(list->GetView().IsSet());
    EXPECT_EQ(std::string(list->GetView()->GetTable()->GetName().c_str()), "Names");
    EXPECT_EQ(list->GetRecordSource()->GetCount(), 0) << "Names holds no records";
    // The record source must follow the replacement too; one still bound to Items would count four
    // records.
    auto* source = static_cast<XiCvViewRecordSourceImp*>(list->GetRecordSource().Get());
    EXPECT_EQ(source->GetView().Get(), list->GetView().Get());
}

} // namespace
