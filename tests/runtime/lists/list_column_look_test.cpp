// How a bound column fills a cell request beside its text (row backgrounds,
// the insert row, conditional colours, fonts and icons, the tool tip), the
// user's colour and font, the column's layout node written and read back,
// and the sort state that heading clicks and the list's order give it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "db/core/sort_order.h"
#include "script/model/action_errors.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/base/font.h"
#include "xi/classes/event_records.h"

namespace {

using namespace listtest;

// A is 0 (false as a condition) on rows 1 and 3.
const std::vector<Item> kItems = {{1, 0, 30}, {2, 5, 10}, {3, 0, 20}, {4, 7, 10}};

class ListColumnLookTest : public ListTest {
protected:
    // The rows go in before the list is read. The list's definition only names Col, and the
    // variable itself is added afterwards but before Show. A fatal failure here makes GoogleTest
    // skip the test body, so the tests use list and window without checking them again.
    void SetUp() override {
        ListTest::SetUp();
        Insert(kItems);
        list = ReadList({Text(3008, "Items"), Expr(3685, "Col")}, window);
        ASSERT_NE(list, nullptr);
        AddVariable(window->GetContext(), "Col", XiValue(int32_t{0}));
        AddVariable(window->GetContext(), "Yes", XiValue(true));
        AddVariable(window->GetContext(), "No", XiValue(false));
        AddVariable(window->GetContext(), "Tip", XiValue("the tip"));
        ASSERT_TRUE(window->Show());
    }
    // A column of the list read from the properties, bound and refreshed.
    XiHandle<XiCvColumnImp> Column(const std::vector<Prop>& properties, int32_t id = 21) {
        // The column is built against the list and the window's interface but is not added to the
        // list, so tests can fill requests from several columns side by side. BindNames comes
        // before Refresh because the conditions and the tool tip name variables of the window's
        // context, such as Yes or Tip.
        XiResource reader = Definition(properties, readErrors, "Column");
        auto column = XiMake<XiCvColumnImp>(*reader, list, &window->GetCvInterface());
        column->SetId(id);
        column->BindNames(XiHandle<XiResVariableContextImp>(window->GetContext().Get()));
        column->Refresh();
        return column;
    }
    // The request the column fills for the view's record at the index,
    // shown as row number `position`; the insert mark set when asked.
    XiCellRequest Fill(XiCvColumnImp& column, int32_t index, int32_t position, bool insertRow = false) {
        // The index picks the record and so the values, while the position is only the row number
        // the column is told. The two are independent: index 2 with position -1 is record 3 in a
        // row of unknown number. The check is an EXPECT because GoogleTest's ASSERT macros need a
        // function that returns void.
        XiDbRowGroup record;
        EXPECT_TRUE(list->GetView()->GetRecordAt(index, record));
        // Conditions such as Items.A are judged by the list's cell row group. The record is copied
        // there before the column fills the request; otherwise the condition would see the values
        // of a row filled earlier.
        list->RowWindow().GetCellRowGroup()->CopyFrom(*record);
        XiCvListRow row(record, 1);
        row.SetPosition(position);
        XiCellRequest request;
        request.flag1 = insertRow;
        // The shared object is static and outlives any one request. It is cleared before each fill
        // so that a font set by an earlier column cannot be taken for this one's.
        XiCellRequest::SharedObject().Reset();
        column.FillCellRequest(request, row, false);
        return request;
    }

    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = nullptr;
};

TEST_F(ListColumnLookTest, BackgroundsAlternateAndTheInsertRowAndColoursOverrideThem) {
    // Four backgrounds compete here: 4002 for even rows, 4003 for odd ones, 4004 for the insert
    // row and 3208 of a colour item that applies while A is not 0. Each has its own number, so the
    // result shows which one won.
    XiHandle<XiCvColumnImp> column =
        Column({Expr(3022, "A"), Int(4002, 200), Int(4003, 100), Int(4004, 300), Str(4005, "new"),
                Composite(3045, {Expr(3022, "Items.A"), Int(3208, 999)})});
    // Index 1 is the record with A = 5, so its colour item applies and 999 replaces 200 on row 2,
    // and also 300 on the insert row. Index 0 has A = 0: at position 2 it would get 200, but the
    // insert mark turns that into 300 and its text "0" into "new". The insert text stays even
    // where the colour item takes the background.
    const struct {
        const char* name;
        int32_t index, position;
        bool insertRow;
        uint32_t background;
        const char* text;
    } cases[] = {
        {"row 1 is odd", 0, 1, false, 100, "0"},
        {"row 2 is even", 2, 2, false, 200, "0"},
        {"an unknown row counts as odd", 2, -1, false, 100, "0"},
        {"the insert row's own text and background", 0, 2, true, 300, "new"},
        {"an applying colour overrides the background", 1, 2, false, 999, "5"},
        {"and the insert row's background too", 1, 1, true, 999, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XiCellRequest request = Fill(*column, c.index, c.position, c.insertRow);
        EXPECT_EQ(request.color2.Get(), c.background);
        EXPECT_STREQ(request.text.c_str(), c.text);
    }
}

TEST_F(ListColumnLookTest, TheFirstApplyingItemDecidesColoursFontsAndIcons) {
    {
        SCOPED_TRACE("the first applying colour sets only the text colour");
        // The item under No is passed over and the next one sets the text colour to 1. The search
        // ends there, although the third item holds as well and would bring the background 3. The
        // background therefore stays 100, the odd colour of position 1.
        XiHandle<XiCvColumnImp> column =
            Column({Expr(3022, "A"), Int(4003, 100), Composite(3045, {Expr(3022, "No"), Int(3046, 7)}),
                    Composite(3045, {Expr(3022, "Yes"), Int(3046, 1)}),
                    Composite(3045, {Expr(3022, "Yes"), Int(3046, 2), Int(3208, 3)})});
        const XiCellRequest request = Fill(*column, 0, 1);
        EXPECT_EQ(request.color1.Get(), 1u);
        EXPECT_EQ(request.color2.Get(), 100u) << "the background stays the row's";
    }
    {
        SCOPED_TRACE("a default-font item ends the search without a font");
        // The first item holds but has no 3048 composite. It still counts as the match, so the
        // second item, which holds too and has a font, is not reached.
        XiHandle<XiCvColumnImp> column =
            Column({Expr(3022, "A"), Composite(3047, {Expr(3022, "Yes")}),
                    Composite(3047, {Expr(3022, "Yes"), Composite(3048, {Int(1518, 14)})})});
        EXPECT_FALSE(Fill(*column, 0, 1).object_given);
        // Here the first item's condition fails, so the search goes on to the second item and its
        // font is set. Together with the column above this shows that the condition ends the
        // search, not the presence of a font.
        XiHandle<XiCvColumnImp> fonted =
            Column({Expr(3022, "A"), Composite(3047, {Expr(3022, "No")}),
                    Composite(3047, {Expr(3022, "Yes"), Composite(3048, {Int(1518, 14)})})});
        EXPECT_TRUE(Fill(*fonted, 0, 1).object_given) << "a font item whose condition holds sets its font";
    }
    {
        SCOPED_TRACE("an expression bitmap without icon and bitmap matches and changes nothing");
        // The same rule holds for the 3606 items: the first one applies with nothing to show, so
        // icon2 keeps its 0 instead of taking the 5 of the item after it.
        XiHandle<XiCvColumnImp> column =
            Column({Expr(3022, "A"), Composite(3606, {Expr(3022, "Yes")}), Composite(3606, {Int(3027, 5)})});
        const XiCellRequest request = Fill(*column, 0, 1);
        EXPECT_EQ(request.icon2, 0);
        // The item with 4 is skipped because No is false. The item with 5 has no condition at all,
        // which counts as holding.
        XiHandle<XiCvColumnImp> iconed =
            Column({Expr(3022, "A"), Composite(3606, {Expr(3022, "No"), Int(3027, 4)}),
                    Composite(3606, {Int(3027, 5)})});
        EXPECT_EQ(Fill(*iconed, 0, 1).icon2, 5) << "the first holding one; an empty condition holds";
    }
    {
        SCOPED_TRACE("the tool tip");
        XiHandle<XiCvColumnImp> column = Column({Expr(3022, "A"), Expr(3760, "Tip")});
        EXPECT_STREQ(Fill(*column, 0, 1).tip.c_str(), "the tip");
    }
}

// The domain of A paints the text colour 9 while the value stands above 4;
// the rule names the domain where the value stands. The column names its
// field bare, as the rule must not: bound as "A > 4" it would resolve
// nothing and hold on every row.
TEST_F(ListColumnLookTest, TheDomainsColourRulesColourCellsOfAColumnWithoutColoursOfItsOwn) {
    // The row's columns are Id at 0, A at 1 and B at 2. The type is checked to be a domain before
    // the static_cast below, which checks nothing itself.
    XiDbColumnImp* a = list->GetView()->GetRowGroup()->AccessRowAt(0)->GetRow()->ColumnAt(1);
    ASSERT_TRUE(a && a->GetValue()->GetType().IsSet() &&
                a->GetValue()->GetType()->IsKindOf(XiDbDomainImp::StaticTypeId()));
    auto* domain = static_cast<XiDbDomainImp*>(a->GetValue()->GetType().Get());
    auto rule = XiMake<XiDbDomainColorImp>();
    // Expression 0 of a rule is its condition and expression 1 its colour. The overloaded > builds
    // an expression tree and compares nothing here; the comparison with 4 happens when a cell is
    // filled.
    rule->SetExpression(0, XiExpr(new XiExprIdentifierImp(domain->GetName())) > XiExpr(XiValue(int32_t{4})));
    rule->SetExpression(1, XiExpr(XiValue(int32_t{9})));
    domain->AddColor(rule);
    // A rule that does not hold must leave the request as it was, so the expected colour is read
    // from a fresh request and not written down as a number.
    const uint32_t unset = XiCellRequest().color1.Get();
    // Index 1 has A = 5, which is above 4, so the domain paints 9. Index 0 has A = 0 and gets
    // nothing. The last case uses index 1 again, where the rule would hold. The column's own item
    // does not apply, yet its mere presence keeps the domain's rules from being asked, and the
    // colour stays unset.
    const struct {
        const char* name;
        std::vector<Prop> column;
        int32_t index; // of the record (A: 0, 5, 0, 7)
        uint32_t colour;
    } cases[] = {
        {"the rule holds", {Expr(3022, "A")}, 1, 9},
        {"the rule does not hold", {Expr(3022, "A")}, 0, unset},
        {"the rule holds on the qualified name too", {Expr(3022, "Items.A")}, 3, 9},
        {"the column's own colour item replaces the rules",
         {Expr(3022, "A"), Composite(3045, {Expr(3022, "No"), Int(3046, 7)})},
         1,
         unset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvColumnImp> column = Column(c.column);
        EXPECT_EQ(Fill(*column, c.index, 1).color1.Get(), c.colour);
    }
}

TEST_F(ListColumnLookTest, TheUserColourIsOneEntryThatDefinitionColoursOverride) {
    // SetColor takes 0 for the text colour and 1 for the background. Index 2 adds no entry and
    // changes neither colour. The count of 2 is the definition's item plus the one user entry that
    // holds both colours. Record 0 has A = 0, so the definition's item does not apply and the
    // user's colours show; record 1 has A = 5, so 42 wins.
    XiHandle<XiCvColumnImp> column =
        Column({Expr(3022, "A"), Composite(3045, {Expr(3022, "Items.A"), Int(3046, 42)})});
    column->SetColor(0, XiColor(0xFF));
    column->SetColor(1, XiColor(0x808080));
    column->SetColor(2, XiColor(0x1234));
    ASSERT_EQ(column->GetCellColors().GetCount(), 2) << "one user entry for both colours";
    EXPECT_TRUE(column->HasUserColor());
    XiCellRequest plain = Fill(*column, 0, 1);
    EXPECT_EQ(plain.color1.Get(), 0xFFu);
    EXPECT_EQ(plain.color2.Get(), 0x808080u);
    EXPECT_EQ(Fill(*column, 1, 2).color1.Get(), 42u) << "a holding definition colour wins";
}

// The column's layout node written, with its properties in order.
std::vector<XiResKeywordId> Keywords(const XiResNode& node) {
    std::vector<XiResKeywordId> ids;
    // Only direct children are listed, in their order in the node. The IsSet test stands in the
    // loop condition so that an unset node gives an empty list, and a comparison then fails with a
    // readable difference instead of a null access.
    for (int32_t i = 0; node.IsSet() && i < node->GetChildCount(); ++i) {
        XiResNode child;
        node->GetChild(child, i);
        ids.push_back(child->GetKeywordId());
    }
    return ids;
}

TEST_F(ListColumnLookTest, TheLayoutNodeRoundTripsTheUsersColourFontAndFilter) {
    // Two column objects with id 21 take part: held, which belongs to the list, and column, which
    // does not. The filter is set on held, yet it appears in what column writes, so the filter
    // belongs to the list's object of that id, while colour and font belong to the column that is
    // written.
    list->AddMember(XiMake<XiCvColumnImp>(21, 6, XiString("A")));
    XiHandle<XiCvColumnImp> held;
    list->FindColumnObject(held, 21);
    ASSERT_TRUE(held.IsSet());
    XiHandle<XiCvColumnImp> column = Column({Expr(3022, "A")});
    // WriteConfig adds the layout node below the builder's root, and child 0 is that node. The
    // returned handle is used after the builder has gone out of scope.
    auto write = [&](XiCvColumnImp& from) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Layout"), -1));
        from.WriteConfig(builder);
        XiResNode node;
        builder.Root()->GetChild(node, 0);
        return node;
    };
    EXPECT_EQ(Keywords(write(*column)), (std::vector<XiResKeywordId>{1070, 1050, 1555, 1618, 1548}))
        << "nothing of the user's: no filter, colour or font";

    column->SetColor(1, XiColor(0x00FF00));
    XiFontHandle font;
    // The flags ask for bold, not italic and underlined. The values differ from one another so
    // that a style swapped on the way out or back in would show in the checks below.
    XiFontGet(font, 2, 12, true, false, true);
    column->SetFont(font);
    XiExpr filter;
    held->SetFilter(XiExpr(new XiExprIdentifierImp(XiString("Items.A"))) > XiExpr(XiValue(int32_t{3})));
    const XiResNode node = write(*column);
    // The first five keywords are the ones written before the user changed anything. The filter,
    // colour and font follow them in this order, so a change in the order of writing fails here as
    // well.
    EXPECT_EQ(Keywords(node), (std::vector<XiResKeywordId>{1070, 1050, 1555, 1618, 1548, 3142, 3045, 1557}));
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        XiResNode child;
        node->GetChild(child, i);
        if (child->GetKeywordId() == 1557) {
            EXPECT_EQ(Keywords(child), (std::vector<XiResKeywordId>{1517, 1518, 1523, 1797}));
        }
        if (child->GetKeywordId() == 3045) {
            // Only index 1 was set, so the entry has its condition 3022 and the background 3208,
            // but no text colour 3046. A colour the user did not choose is left out of the layout.
            EXPECT_EQ(Keywords(child), (std::vector<XiResKeywordId>{3022, 3208})) << "only the colour set";
        }
    }

    // Read back into a fresh column, twice: one user entry, the saved colour.
    XiHandle<XiCvColumnImp> restored = Column({Expr(3022, "A")});
    // The filter is cleared before the reading. Without this the check for a set filter further
    // down would pass on the old one and prove nothing about ReadConfig.
    held->SetFilter(XiExpr());
    // A second reading has to update the user entry the first one made. If it appended another,
    // the count below would be 2, and a later SetColor could change an entry that no longer
    // decides the colour.
    for (int32_t round = 0; round < 2; ++round) {
        XiResourceImp reader(node, readErrors);
        restored->ReadConfig(reader, XiCvLayoutOptions{});
    }
    EXPECT_EQ(restored->GetCellColors().GetCount(), 1);
    EXPECT_EQ(Fill(*restored, 0, 1).color2.Get(), 0x00FF00u);
    restored->SetColor(1, XiColor(0x0000FF));
    EXPECT_EQ(Fill(*restored, 0, 1).color2.Get(), 0x0000FFu) << "a later SetColor shows";
    ASSERT_TRUE(restored->HasUserFont());
    // This column's definition has no font items, so the user's font is entry 0. HasUserFont is
    // asserted first because the access needs that entry to exist.
    const XiFontHandle& read = restored->GetCellFonts().AtAs<XiCvCellFontImp>(0)->GetFont();
    ASSERT_TRUE(read.IsSet());
    EXPECT_TRUE(read->IsBold());
    EXPECT_TRUE(read->IsUnderline());
    EXPECT_FALSE(read->IsItalic());
    ASSERT_TRUE(held->GetFilter().IsSet()) << "the filter rebuilt from its text";
    XiString text;
    // The filter was restored on held, although the layout was read into the other column. The
    // text is searched only for the 3 of the comparison, so the test does not depend on how the
    // rest is worded.
    held->GetFilterText(text, *list->GetView()->GetRowGroup());
    EXPECT_NE(std::string(text.c_str()).find('3'), std::string::npos) << text.c_str();
    EXPECT_TRUE(MessagesOf(*readErrors).empty());
}

// The user font's family goes into the layout as a family keyword; a
// family without one leaves the property without a value.
TEST_F(ListColumnLookTest, TheUserFontsFamilyIsWrittenAsItsKeyword) {
    // Families 0 to 3 map to 1519 plus the family, so family 2 gives 1521. Family 5 has no
    // keyword: the property is still written but carries no value, which the comparison below
    // counts as 0.
    const struct {
        const char* name;
        int32_t family;
        int32_t keyword; // 0: no value
    } cases[] = {
        {"family 0", 0, 1519}, {"family 1", 1, 1520},    {"family 2", 2, 1521},
        {"family 3", 3, 1522}, {"another family", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvColumnImp> column = Column({Expr(3022, "A")});
        XiFontHandle font;
        XiFontGet(font, c.family, 10, false, false, false);
        column->SetFont(font);
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Layout"), -1));
        column->WriteConfig(builder);
        XiResNode layout, fontNode, family;
        builder.Root()->GetChild(layout, 0);
        // The font node stands behind other layout properties, so it is looked up by its keyword
        // and not by a fixed place. Inside it the family comes first, which the assertion on 1517
        // confirms before its value is read.
        for (int32_t i = 0; i < layout->GetChildCount(); ++i) {
            XiResNode child;
            layout->GetChild(child, i);
            if (child->GetKeywordId() == 1557)
                fontNode = child;
        }
        ASSERT_TRUE(fontNode.IsSet());
        fontNode->GetChild(family, 0);
        ASSERT_EQ(family->GetKeywordId(), 1517);
        const XiValue& value = family->GetValue();
        // The order of the tests matters: IsSet guards the access through the handle, and a null
        // value is turned into 0 as well. Both forms of "no value" therefore match the table's 0.
        EXPECT_EQ(value.IsSet() && !value->IsNull() ? value.AsLongInt() : 0, c.keyword);
    }
}

TEST_F(ListColumnLookTest, AFilterNodeOnAColumnWithoutFieldIsIgnored) {
    // The column has no 3022 expression and so no field that the text "abc" could be compared
    // with. The layout node is put together by hand because the test needs a filter that this
    // column does not have itself.
    XiHandle<XiCvColumnImp> column = Column({Text(3024, "T")});
    list->AddMember(column);
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Layout"), -1));
    ASSERT_TRUE(builder.AddProperty(1637, kXiKindComposite));
    ASSERT_TRUE(builder.AddProperty(3142, kXiKindString));
    ASSERT_TRUE(builder.SetValue(XiValue("abc")));
    ASSERT_TRUE(builder.EndComposite(1637));
    XiResNode node;
    builder.Root()->GetChild(node, 0);
    XiResourceImp reader(node, readErrors);
    column->ReadConfig(reader, XiCvLayoutOptions{});
    EXPECT_TRUE(column->GetFilter().IsEmpty());
}

// --- Heading clicks and sort states ------------------------------------------------------

class ListSortTest : public ListColumnLookTest {
protected:
    // The shown column control that the list made of the column object:
    // what the user clicks.
    XiCvColumnImp* Shown(const std::vector<Prop>& properties, int32_t id) {
        // The child control is a different object from the column that was added, so it is bound
        // and refreshed again. The search takes the first column with the id, which is why each
        // test gives its columns ids of their own. On failure it returns null, and the callers
        // assert on that before they click.
        list->AddMember(Column(properties, id));
        for (int32_t i = 0; i < list->GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list->GetChild(child, i);
            if (child.IsSet() && child->GetId() == id && child->IsKindOf(XiCvColumnImp::StaticTypeId())) {
                auto* column = static_cast<XiCvColumnImp*>(child.Get());
                column->BindNames(XiHandle<XiResVariableContextImp>(window->GetContext().Get()));
                column->Refresh();
                return column;
            }
        }
        ADD_FAILURE() << "no shown column " << id;
        return nullptr;
    }
    // A sortable column of the field, with icons (3435-3437) when given.
    XiCvColumnImp* Sortable(const char* field, int32_t id, std::vector<Prop> extra = {}) {
        std::vector<Prop> properties = {Expr(3022, field), Flag(3434)};
        properties.insert(properties.end(), extra.begin(), extra.end());
        return Shown(properties, id);
    }
    // The ids of the view's records in order.
    std::vector<std::string> Order() {
        std::vector<std::string> ids;
        XiDbRowGroup record;
        // Next gets the current record and a separate handle for the following one, so the
        // starting point stays intact during the call. The loop ends when the view reports no more
        // or hands back an unset record; an empty view gives an empty list.
        for (bool more = list->GetView()->First(record); more && record.IsSet();) {
            ids.push_back(IdOf(record));
            XiDbRowGroup next;
            more = list->GetView()->Next(record, next);
            record = next;
        }
        return ids;
    }
    // The icons stand for the three sort states: 1 for unsorted, 2 for ascending and 3 for
    // descending. Leaving out 3437 makes a column that cannot show a descending sort.
    static std::vector<Prop> Icons() { return {Int(3435, 1), Int(3436, 2), Int(3437, 3)}; }
};

TEST_F(ListSortTest, ClicksCycleTheSortAndTheHeadingFollowsTheListsOrder) {
    XiCvColumnImp* b = Sortable("B", 31, Icons());
    XiCvColumnImp* a = Sortable("A", 32, {Int(3435, 1), Int(3436, 2)}); // no descending icon
    ASSERT_TRUE(a && b);
    // With the rows above, "b, id" gives the ids 2, 4, 3, 1 and "b DESC, id" gives 1, 3, 2, 4: the
    // equal B values of 2 and 4 stay in id order both ways. After the click on A the order is 3,
    // 1, 2, 4, because B still decides between the two rows with A = 0.
    const struct {
        XiCvColumnImp* column;
        int32_t state;
        const char* orderBy;
    } clicks[] = {
        {b, 1, "b, id"},    {b, 2, "b DESC, id"}, {b, 1, "b, id"},
        {a, 1, "a, b, id"}, {a, 1, "a, b, id"}, // without a descending icon it stays ascending
    };
    int32_t i = 0;
    for (const auto& c : clicks) {
        SCOPED_TRACE(i++);
        EXPECT_FALSE(c.column->OnSelectNotify(nullptr, true)) << "sortable, no click action";
        EXPECT_EQ(c.column->GetSortState(), c.state);
        EXPECT_EQ(Order(), SqliteIds(kItems, c.orderBy));
        EXPECT_EQ(list->Sorting().SortColumnAt(0), c.column) << "the clicked column sorts first";
    }
    // Five clicks on two columns leave two entries. A click moves its column to the front instead
    // of adding it a second time.
    EXPECT_EQ(list->Sorting().GetSortColumnCount(), 2) << "each column once";
    EXPECT_EQ(b->GetSortState(), 0) << "B breaks ties only: its heading shows unsorted";
    EXPECT_EQ(b->GetSortIcon(0), 1);
}

TEST_F(ListSortTest, ShowSortStateMatchesAColumnsLeadingFields) {
    // The 3438 fields take the place of the bound field here: the column is bound to A but sorts
    // by B and then A, and an order has to begin with both of them to match.
    XiCvColumnImp* two = Sortable("A", 33, {Int(3437, 3), Text(3438, "B"), Text(3438, "A")});
    XiCvColumnImp* plain = Sortable("A", 34);
    ASSERT_TRUE(two && plain);
    // Each pair is a field number and whether it sorts descending, with 0 for Id, 1 for A and 2
    // for B. The position's first number is 0 because the view has the one table.
    auto order = [&](std::vector<std::pair<int32_t, bool>> fields) {
        auto out = XiMake<XiDbSortOrderImp>();
        for (const auto& [field, descending] : fields)
            (void)out->AddOrderColumn(
                XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, field), descending));
        return out;
    };
    // In the first case the order is B descending, A, Id. Both fields of the column lead it, the
    // Id behind them does no harm, and the state 2 comes from the direction of the first field.
    // With B alone the second field is missing, so the order does not match.
    const struct {
        const char* name;
        XiCvColumnImp* column;
        XiDbSortOrder order;
        bool matches;
        int32_t state;
    } cases[] = {
        {"its two fields, more after them", two, order({{2, true}, {1, false}, {0, false}}), true, 2},
        {"only its first field", two, order({{2, false}}), false, 0},
        {"the fields the other way round", two, order({{1, false}, {2, false}}), false, 0},
        {"the bound field first", plain, order({{1, false}, {2, false}}), true, 1},
        {"descending without descending icon keeps the state", plain, order({{1, true}}), true, 1},
        {"another field first", plain, order({{2, false}, {1, false}}), false, 0},
        {"no order", plain, XiDbSortOrder(), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.column->ResetSortState();
        // The case with "keeps" in its name needs a state to keep, so the column is first shown
        // ascending. The name is part of the logic: if it is reworded, this step is skipped and
        // the expected state 1 is not there.
        if (std::string(c.name).find("keeps") != std::string::npos) {
            ASSERT_TRUE(c.column->ShowSortState(order({{1, false}}).Get()));
        }
        EXPECT_EQ(c.column->ShowSortState(c.order.Get()), c.matches);
        if (c.matches) {
            EXPECT_EQ(c.column->GetSortState(), c.state);
        }
    }
}

TEST_F(ListSortTest, TheClickActionMayRefuseTheClickButNotTheSort) {
    XiCvColumnImp* other = Shown({Expr(3022, "A")}, 41);
    XiCvColumnImp* refusing = Sortable("B", 42, {Composite(3417, {Composite(3294)})});
    XiCvColumnImp* plain = Shown({Expr(3022, "B")}, 43);
    ASSERT_TRUE(other && refusing && plain);
    list->SetCurrentColumn(other);
    // The probe stands for the click action and returns false. That makes OnSelectNotify answer
    // false and brings column 41 back as the current one, but the sort has been done and is not
    // undone.
    GroupProbe::status = kXiExecuteReturn;
    GroupProbe::result = 0;
    EXPECT_FALSE(refusing->OnSelectNotify(nullptr, true));
    XiHandle<XiCvColumnImp> current;
    list->GetCurrentColumn(current);
    ASSERT_TRUE(current.IsSet());
    EXPECT_EQ(current->GetId(), 41) << "the previous current column comes back";
    EXPECT_EQ(refusing->GetSortState(), 1) << "the sort stays";
    EXPECT_EQ(Order(), SqliteIds(kItems, "b, id"));
    // The probe's settings are static and stay until they are set again. From here the action runs
    // to its end, so the same click is taken and column 42 becomes current.
    GroupProbe::status = kXiExecuteGoOn;
    GroupProbe::result = -1;
    EXPECT_TRUE(refusing->OnSelectNotify(nullptr, true));
    list->GetCurrentColumn(current);
    ASSERT_TRUE(current.IsSet());
    EXPECT_EQ(current->GetId(), 42);
    EXPECT_TRUE(plain->OnSelectNotify(nullptr, true)) << "not sortable, no action: taken";
    list->GetCurrentColumn(current);
    ASSERT_TRUE(current.IsSet());
    EXPECT_EQ(current->GetId(), 43);
    EXPECT_EQ(plain->GetSortState(), 0);
    // A sortable column without an action uses the click up for sorting: it answers false and
    // column 43 stays current. The non-sortable column before it did the opposite, becoming
    // current with its sort state left at 0.
    XiCvColumnImp* silent = Sortable("A", 44);
    ASSERT_NE(silent, nullptr);
    EXPECT_FALSE(silent->OnSelectNotify(nullptr, true)) << "sortable without click action";
    list->GetCurrentColumn(current);
    ASSERT_TRUE(current.IsSet());
    EXPECT_EQ(current->GetId(), 43) << "and the current column stays";
    EXPECT_EQ(silent->GetSortState(), 1);
}

} // namespace
