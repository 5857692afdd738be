// The dynamic list in a window over a file database: the columns built for
// the table a variable names, rebuilt when the name changes, titled and
// sized from the fields, and copies of a column template.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "runtime/lists/dynamic_list.h"
#include "runtime/windows/interface.h"
#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

// Show opens a window whose variable Shown names the table, and Rename changes that variable and
// passes the change on to the list. The extra database Labels supplies fields with a heading or a
// display width.
class DynamicListTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // The list type has to be registered before a window definition that contains one is
        // opened.
        RegisterDynamicList();
        // Two's heading has a line of ten characters against a field length of 3, and None has a
        // display width of 0. The sizing tests below rest on these numbers.
        labels = runtimetest::NewFileDatabase(
            *application,
            "Name( Labels ) Version( \"1.0\" ) Table { Name( Labelled ) Field { Name( Id ) DataType( LongInt "
            ") } "
            "Field { Name( Two ) DataType( VarString ) Length( 3 ) Heading( \"ab\nabcdefghij\" ) } "
            "Key { Part( Id ) } } "
            "Table { Name( Widths ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( None ) DataType( VarString ) Length( 4 ) Width( 0 ) } Key { Part( Id ) } }",
            fileengtest::FileDatabaseSchema(), dir / "labels", dbErrors);
        ASSERT_TRUE(labels.IsSet());
        // Puts the database where the qualified names "Labels.Labelled" and "Labels.Widths" can be
        // resolved.
        application->GetRootContext()->AddDatabase(labels);
        Insert({{1, 10, 100}, {2, 20, 200}});
    }
    // The window is closed first, since its list may still be showing a table of the labels
    // database.
    void TearDown() override {
        window.Reset();
        labels.Reset();
        ListTest::TearDown();
    }
    XiCvDynamicListImp* Show(const char* table, std::vector<Prop> more = {}) {
        // The id 7 and the source expression go before the caller's properties; the id is what
        // Find looks for afterwards. The pointer returned is usable only while the window member
        // holds the window.
        more.insert(more.begin(), {Int(1050, 7), Expr(kXiKwDynamicListSource, "Shown")});
        window = Open({Composite(kXiTypeDynamicList, std::move(more))}, {{"Shown", XiValue(table)}});
        return Find<XiCvDynamicListImp>(window, 7);
    }
    // The texts of the list's shown columns, in order.
    static std::vector<std::string> Titles(const XiCvListImp& list) {
        std::vector<std::string> titles;
        for (int32_t i = 0; i < list.GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list.GetChild(child, i);
            XiString text;
            child->GetText(text);
            titles.emplace_back(text.c_str());
        }
        return titles;
    }
    void Rename(XiCvDynamicListImp& list, const char* table) {
        // The variable gets its new value first, because the list evaluates its source expression
        // again when told of the change. The window's context is passed as what has changed.
        ValueOf(window->GetContext(), "Shown").AssignValue(XiValue(table));
        XiHandleArray changes(10);
        changes.Append(XiHandle<XiExprContextImp>(window->GetContext().Get()));
        list.RefreshDependents(changes);
    }
    // The width in characters of the column object at the index.
    static int32_t WidthAt(const XiCvListImp& list, int32_t index) {
        return list.Columns().ColumnObjectAt(index)->GetWidth();
    }
    static std::string TableOf(const XiCvListImp& list) {
        return list.GetTable() ? list.GetTable()->GetName().c_str() : "none";
    }

    XiDbDatabase labels;
    XiHandle<XiCvWindowImp> window;
};

TEST_F(DynamicListTest, TheColumnsFollowTheNamedTableAndAreBuiltOncePerName) {
    XiCvDynamicListImp* list = Show("Items");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Titles(*list), (std::vector<std::string>{"Id", "A", "B"}))
        << "fields without label: their names";
    EXPECT_EQ(TableOf(*list), "Items");
    EXPECT_EQ(list->GetRecordCount(), 2);
    // This handle keeps the first column alive during the refresh, so a rebuilt column could not
    // turn up at the same address and pass for the old one.
    XiHandle<XiControlImp> first;
    list->GetChild(first, 0);
    list->Refresh();
    XiHandle<XiControlImp> again;
    list->GetChild(again, 0);
    EXPECT_EQ(again.Get(), first.Get()) << "the same name builds nothing again";
    EXPECT_EQ(list->Columns().GetColumnObjectCount(), 3);

    const struct {
        const char* name;
        const char* table;
        std::vector<std::string> titles;
        std::string shown;
    } cases[] = {
        {"another table", "Names", {"Name", "N"}, "Names"},
        {"a name of no table", "Nowhere", {}, "none"},
        {"back to a table", "Items", {"Id", "A", "B"}, "Items"},
    };
    // The cases run in order on one list, each starting from what the last one left. "Nowhere"
    // leaves it with no table and no columns, and the next case shows that it recovers from that.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rename(*list, c.table);
        EXPECT_EQ(Titles(*list), c.titles);
        EXPECT_EQ(list->Columns().GetColumnObjectCount(), static_cast<int32_t>(c.titles.size()));
        EXPECT_EQ(TableOf(*list), c.shown);
    }
    EXPECT_EQ(list->GetRecordCount(), 2) << "the view over the table again shows its records";
}

TEST_F(DynamicListTest, ALabelTitlesItsColumnAndItsLongestLineSizesIt) {
    XiCvDynamicListImp* list = Show("Labels.Labelled");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Titles(*list), (std::vector<std::string>{"Id", "ab\nabcdefghij"}));
    // Ten characters at 8 each make 80; the field's length would have given 24.
    EXPECT_EQ(8 * WidthAt(*list, 1), 80) << "the ten characters of the longer line, not the field's three";
    // Eleven is the length of -2147483648, the longest text a LongInt can have: 8 * 11 = 88.
    EXPECT_EQ(8 * WidthAt(*list, 0), 88) << "a LongInt is eleven characters wide";
}

TEST_F(DynamicListTest, ADisplayWidthAColumnCannotTakeIsReportedAndKeptInRange) {
    // The error record is shared between tests, so it is emptied before the window is opened,
    // which is when the columns are built.
    xi_test::Errors().clear();
    XiCvDynamicListImp* list = Show("Labels.Widths");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Titles(*list), (std::vector<std::string>{"Id", "None"}));
    // A width of 0 is refused and one character is kept in its place, so the column ends up as
    // wide as the longer of that and its title.
    EXPECT_EQ(std::count(xi_test::Errors().begin(), xi_test::Errors().end(), kXiErrColumnMaxCharacters), 1)
        << "a display width of 0, once";
    // The title "None" has four characters.
    EXPECT_EQ(WidthAt(*list, 1), 4) << "sized by its title and the one character the column keeps";
}

TEST_F(DynamicListTest, BuiltColumnsCarryTheTemplateAndASecondRefreshKeepsThem) {
    // The template is a bound column inside the list's own definition, with the id 30 and the text
    // "Tpl". It is no column of the list itself: three fields give three titles, not four.
    XiCvDynamicListImp* list =
        Show("Items", {Composite(kXiTypeBoundColumn, {Int(1050, 30), Str(1065, "Tpl")})});
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetColumnTemplate(), nullptr);
    // The first pass looks at the columns as built, the second at what the refresh at the end of
    // the first one left.
    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh);
        EXPECT_EQ(Titles(*list), (std::vector<std::string>{"Tpl", "Tpl", "Tpl"}));
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < list->GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list->GetChild(child, i);
            // "Tpl" is three characters long.
            EXPECT_EQ(WidthAt(*list, i), 3) << "the template's width, not the field's";
            ids.push_back(child->GetId());
        }
        // A set drops duplicates, so equal sizes mean that no two copies share an id, such as the
        // template's 30.
        EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), ids.size()) << "each its own id";
        list->Refresh();
    }
    Rename(*list, "Names");
    EXPECT_EQ(Titles(*list), (std::vector<std::string>{"Tpl", "Tpl"}));
}

// Items has three columns, Names two: the list is narrower after the
// rebuild, and what it covered to its right is painted again: the strip
// shows the window's background, as the area right of it does.
TEST_F(DynamicListTest, ANarrowerListRepaintsTheStripItLeft) {
    // A window wider than the list, which is as wide as its columns.
    window = Open({Int(1515, 300), Int(1516, 600),
                   Composite(kXiTypeDynamicList,
                             {Int(1050, 7), Expr(kXiKwDynamicListSource, "Shown"), Int(1732, 150)})},
                  {{"Shown", XiValue("Items")}});
    XiCvDynamicListImp* list = Find<XiCvDynamicListImp>(window, 7);
    ASSERT_NE(list, nullptr);
    XinWindow* native = window->GetNativeWindow();
    ASSERT_NE(native, nullptr);
    // The wide list has to be on the screen before it shrinks. If the first painting were still
    // pending, it would draw the strip correctly and hide a repaint that was left out.
    plat::PumpUntilIdle();
    XiRect wide;
    list->GetRect(wide);
    Rename(*list, "Names");
    // Lets the repaint caused by the rename happen before the pixels are read.
    plat::PumpUntilIdle();
    XiRect narrow;
    list->GetRect(narrow);
    ASSERT_LT(narrow.right, wide.right) << "two columns take less room than three";
    // The members of the rectangle are given as top, left, bottom, right. The strip runs from the
    // new right edge to the old one, drawn in by 2 on each side to stay off the borders.
    XiRect strip{wide.top + 2, narrow.right + 2, wide.bottom - 2, wide.right - 2};
    // Four pixels wide and to the right of the old edge, where the list did not reach: a sample of
    // the plain window background.
    XiRect beyond{wide.top + 2, wide.right + 4, wide.bottom - 2, wide.right + 8};
    const std::vector<uint32_t> background = Pixels(native, beyond, dir / "beyond.bmp");
    ASSERT_FALSE(background.empty());
    const std::vector<uint32_t> shown = Pixels(native, strip, dir / "strip.bmp");
    // An empty strip would have no stale pixels and pass the check below without showing anything.
    ASSERT_FALSE(shown.empty());
    // One background pixel serves as the reference, which works because the background is of one
    // colour.
    const size_t stale =
        std::count_if(shown.begin(), shown.end(), [&](uint32_t p) { return p != background[0]; });
    EXPECT_EQ(stale, 0u) << "of " << shown.size() << " pixels; strip " << strip.left << ".." << strip.right;
}

} // namespace
