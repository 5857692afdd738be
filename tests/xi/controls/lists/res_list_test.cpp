/*
 * Lists are built here from resource text and checked through their getters. Read parses the text
 * against Schema, lets the list take its properties and columns from the node, and leaves the
 * reports of that one read in errors. Column groups depend on the creator that SetUp registers, so
 * it has to be in place before a test calls Read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/lists/lists_fixture.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/lists/res_list.h"

namespace xi_test {
namespace {

// The schema's Column group and the creator registered in SetUp have to carry the same code.
constexpr XiResKeywordId kColumnCode = 4100;

// Junk (1999) and the keyword Odd (1998) are declared so that the text parses; the tests then see
// them reported as 618 and 602 when the list or column does not take them.
XiHandle<XiResCompositePropertyImp> Schema() {
    auto column = Group("Column", kColumnCode);
    Add(column, Simple("Id", 1050, kXiKindInteger));
    Add(column, Keywords("Style", 1551, {{"Plain", 1558}, {"Offset", 1559}, {"Other", 1621}, {"Odd", 1998}}));
    AddSimple(column, {{"Chars", 1555, kXiKindInteger},
                       {"Flag256", 1548, kXiKindExpression},
                       {"NoFocus", 1618, kXiKindBoolean},
                       {"Junk", 1999, kXiKindInteger}});
    auto root = Group("Root", 1);
    AddSimple(root, {{"Id", 1050, kXiKindInteger},
                     {"NoHeading", 1602, kXiKindBoolean},
                     {"OneRow", 1603, kXiKindBoolean},
                     {"Rows", 1556, kXiKindInteger},
                     {"Alias", 1795, kXiKindInteger},
                     {"Bit200", 1600, kXiKindBoolean},
                     {"SelBack", 1786, kXiKindExpression},
                     {"Junk", 1999, kXiKindInteger}});
    Add(root, column);
    return root;
}

class ResListTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        RegisterResListColumn(kColumnCode);
    }
    // The registration is global state, so it is cleared after each test, before the base fixture
    // goes down.
    void TearDown() override {
        ClearResMakeInfoRegistries();
        ListsTest::TearDown();
    }
    // Starts with an empty error group, so a second Read in a test sees only its own reports. A
    // searchColumn of 0 leaves the search column unset.
    XiHandle<XiResListImp> Read(const std::string& text, int32_t searchColumn = 0) {
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource node = Reader(text, Schema());
        auto list = XiMake<XiResListImp>();
        // Set before ReadAll because the position is resolved while columns are added: 3 stays 3
        // with two columns and becomes the id 33 once a third one exists.
        if (searchColumn)
            list->SetSearchColumn(searchColumn, false);
        list->ReadAll(*node, XiHandle<XiResInterfaceImp>());
        return list;
    }
};

TEST_F(ResListTest, ListPropertiesGoToTheirSetters) {
    CreateWith({}); // the library's default font
    auto list = Read("Id(4) OneRow(True) Rows(7) Alias(77) Bit200(True) SelBack(255) Junk(1)");
    EXPECT_EQ(list->GetId(), 4);
    EXPECT_EQ(list->Def()->height, 7);
    EXPECT_EQ(list->GetItemNumber(), 77);
    EXPECT_TRUE(list->HasAttributes(0x200));
    EXPECT_EQ(list->Def()->selected_back_color, 255u);
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{618}) << "a property nobody takes";
    list->MeasureLayout(window);
    const XiLayoutSizes& s = list->GetLayoutSizes();
    EXPECT_GT(s.preferred_height, 0);
    EXPECT_EQ(s.maximum_height, s.preferred_height) << "a one-row list is as high as it prefers";
    // The list answers to its Alias number 77 here, although its own id is 4.
    XiHandle<XiControlImp> found;
    list->FindChildById(found, 77);
    EXPECT_EQ(found.Get(), list.Get());
}

TEST_F(ResListTest, ColumnsAreMadeInOrderAndResolveTheSearchColumn) {
    auto two = Read("Column{Id(31)} Column{Id(32)}", 3);
    EXPECT_EQ(two->GetColumnCount(), 2);
    EXPECT_FALSE(two->Mirrors().IsSearchColumnResolved()) << "no third column yet";
    EXPECT_EQ(two->GetSearchColumn(), 3);
    auto three =
        Read("Column{Id(31)} Column{Id(32) Style(Other)} Column{Id(33) Style(Odd) Chars(12) Junk(2)}", 3);
    ASSERT_EQ(three->GetColumnCount(), 3);
    EXPECT_TRUE(three->Mirrors().IsSearchColumnResolved());
    EXPECT_EQ(three->GetSearchColumn(), 33);
    EXPECT_EQ(three->Def()->search_column_id, 33);
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < 3; ++i)
        positions.push_back(three->ColumnAt(i)->GetPosition());
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3})) << "each column takes the next position";
    const XiColumnDef* second = three->ColumnAt(1)->Def();
    EXPECT_EQ(second->look[2], 0);
    EXPECT_EQ(second->look[3], 1) << "1621 sets the second flag of the pair";
    const XiColumnDef* third = three->ColumnAt(2)->Def();
    EXPECT_EQ(third->look[3], 0) << "an unknown keyword changes nothing";
    EXPECT_EQ(third->width, 12);
    // Both come from the third column, in text order: 602 for Style(Odd), 618 for Junk(2).
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{602, 618}));
}

TEST_F(ResListTest, ExpressionAndStateBoundColumnProperties) {
    // Flag256 is an expression, so its result decides: 1 sets attribute 256, 0 leaves it clear.
    // NoFocus(True) shows up as attribute 0x4000.
    auto list = Read("Column{Id(1) Flag256(1) NoFocus(True)} Column{Id(2) Flag256(0)}");
    ASSERT_EQ(list->GetColumnCount(), 2);
    EXPECT_TRUE(list->ColumnAt(0)->HasAttributes(256));
    EXPECT_TRUE(list->ColumnAt(0)->HasAttributes(0x4000));
    EXPECT_FALSE(list->ColumnAt(1)->HasAttributes(256));
    EXPECT_TRUE(IdsOf(errors).empty()) << ::testing::PrintToString(ReportedOf(errors));
}

} // namespace
} // namespace xi_test
