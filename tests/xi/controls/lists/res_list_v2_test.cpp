/*
 * Second-generation lists are tested here in three ways: read from resource text by their
 * constructor, filled by hand with a placeholder record source, and made through a creator
 * registry. The text-based tests parse against ListSchema and start with a fresh error group, so
 * the reported ids belong to the latest read alone. The scrolling test needs no text; it puts the
 * list in a window and follows the number of its top row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/lists/lists_fixture.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/lists/res_list_v2.h"

namespace xi_test {
namespace {

// The list and column properties of both list kinds, as far as the tests
// write them.
XiHandle<XiResCompositePropertyImp> ListSchema() {
    // The group carries the library's own column type, and this fixture registers no creator for
    // it.
    auto column = Group("Column", kXiTypeListV2Column);
    AddSimple(column, {{"Id", 1050, kXiKindInteger},
                       {"Title", 1065, kXiKindExpression},
                       {"Shown", 1510, kXiKindBoolean},
                       {"Width", 1731, kXiKindInteger},
                       {"Chars", 1555, kXiKindInteger},
                       {"Multi", 1666, kXiKindBoolean},
                       {"Colour1653", 1653, kXiKindExpression}});
    Add(column, Keywords("Style", 1551, {{"Plain", 1558}, {"Offset", 1559}, {"Other", 1621}, {"Odd", 1998}}));
    // Left is declared so that VAlign(Left) parses; the column then refuses it, which gives a 602
    // and leaves the alignment at 0.
    Add(column,
        Keywords("VAlign", 1742, {{"Top", 1513}, {"Bottom", 1515}, {"Centre", 1743}, {"Left", 1514}}));
    Add(column, Simple("Junk", 1999, kXiKindInteger));
    auto root = Group("Root", 1);
    // Number 1731 stands in both groups: inside a Column it sets that column's width, on the root
    // the pixel width of the list.
    AddSimple(root, {{"Id", 1050, kXiKindInteger},
                     {"Color0", 1525, kXiKindLong},
                     {"NoHeading", 1602, kXiKindBoolean},
                     {"VScroll", 1604, kXiKindBoolean},
                     {"Stretch", 1615, kXiKindBoolean},
                     {"StretchBottom", 1690, kXiKindBoolean},
                     {"StretchRight", 1691, kXiKindBoolean},
                     {"Lines", 1737, kXiKindInteger},
                     {"PixelWidth", 1731, kXiKindInteger},
                     {"SelText", 1785, kXiKindLong},
                     {"SelBack", 1786, kXiKindExpression},
                     {"Junk", 1999, kXiKindInteger}});
    Add(root, column);
    return root;
}

class ResListV2Test : public ListsTest {
protected:
    // The constructor does the whole reading, so the list is complete on return. The error group
    // is replaced first, which keeps reports of an earlier Read out of the comparison.
    XiHandle<XiResListV2Imp> Read(const std::string& text) {
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource node = Reader(text, ListSchema());
        return XiMake<XiResListV2Imp>(*node, XiHandleBase(), XiHandle<XiResInterfaceImp>());
    }
};

TEST_F(ResListV2Test, PropertiesApplyInOrderAndTheRestIsReported) {
    // Stretch writes both directions and the later property wins. In the first case Stretch(True)
    // sets bottom and right, then StretchRight(False) clears right alone; in the second,
    // Stretch(False) also clears the right flag set just before it.
    struct Case {
        const char* text;
        bool bottom, right;
        std::vector<int32_t> reported;
    } cases[] = {
        {"Stretch(True) StretchRight(False)", true, false, {}},
        {"StretchRight(True) Stretch(False)", false, false, {}},
        {"StretchBottom(True) Junk(1)", true, false, {618}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto list = Read(c.text);
        EXPECT_EQ(list->stretchToBottom, c.bottom);
        EXPECT_EQ(list->stretchToRight, c.right);
        EXPECT_EQ(IdsOf(errors), c.reported);
    }
    // SelText is a plain long and SelBack an expression, yet both end as colours. Color0 has no
    // value check below; the empty error list shows only that it was accepted.
    auto list = Read("Id(9) NoHeading(True) VScroll(True) Lines(3) PixelWidth(240) SelText(255) "
                     "SelBack(65280) Color0(16711680)");
    EXPECT_EQ(list->GetId(), 9) << "a common control property";
    EXPECT_TRUE(list->noHeading);
    EXPECT_TRUE(list->verticalScrollBar);
    EXPECT_EQ(list->linesPerCell, 3);
    EXPECT_EQ(list->GetPixelWidth(), 240);
    EXPECT_EQ(list->selectedTextColour, XiColor(255));
    EXPECT_EQ(list->selectedBackColour, XiColor(0xFF00)) << "computed from its expression";
    EXPECT_TRUE(IdsOf(errors).empty());
}

TEST_F(ResListV2Test, ColumnsKeepTheirOrderAndKeywordsMapOntoNumbers) {
    auto list = Read("Column{Id(1) Title(\"Name\") Width(80) VAlign(Centre) Style(Other)} "
                     "Column{Id(2) Shown(False) Chars(12) Colour1653(255)} "
                     "Column{Id(3) VAlign(Left) Multi(True) Junk(4)}");
    ASSERT_EQ(list->GetColumns().GetCount(), 3);
    ASSERT_EQ(list->GetShownColumns().GetCount(), 2) << "a hidden column stays among the columns";
    auto* first = list->GetColumns().AtAs<XiCellSourceImp>(0);
    auto* second = list->GetColumns().AtAs<XiCellSourceImp>(1);
    auto* third = list->GetColumns().AtAs<XiCellSourceImp>(2);
    EXPECT_STREQ(first->title.c_str(), "Name");
    EXPECT_EQ(first->width, 80);
    // Keyword numbers are mapped to small values: Centre (1743) becomes 2, and so does the style
    // Other (1621).
    EXPECT_EQ(first->valueAlignment, 2);
    EXPECT_EQ(first->cellStyle, 2);
    // One Chars property fills both character widths.
    EXPECT_EQ(second->widthChars, 12);
    EXPECT_EQ(second->widthChars2, 12);
    EXPECT_EQ(second->colour1653, XiColor(255));
    EXPECT_EQ(third->valueAlignment, 0) << "an unknown keyword changes nothing";
    EXPECT_TRUE(third->multiLine);
    // Indexes of the shown columns skip hidden ones: column 2 is hidden, so index 1 holds id 3,
    // which is at index 2 among all columns.
    EXPECT_EQ(list->GetShownColumns().AtAs<XiCellSourceImp>(1)->id, 3);
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{602, 618}))
        << "the bad keyword, then the column's own junk";
}

TEST_F(ResListV2Test, ThePlaceholderSourceShowsDummyRowsFromTheTop) {
    auto list = XiMake<XiResListV2Imp>();
    // The area is 100 wide, like the single column, and 240 high, which leaves room for several
    // rows; the order check below needs more than one.
    list->SetPixelRect(XiRect{10, 10, 110, 250});
    list->verticalScrollBar = true;
    list->AddColumn(Column(1, 100));
    list->SetRecordSource(XiMake<XiResTestRecordSourceImp>());
    CreateWith({list});
    ASSERT_GT(list->GetRowCount(), 1);
    XiHandle<XiRowV2Imp> row;
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < list->GetRowCount(); ++i) {
        list->RowAt(row, i);
        // The kind is checked first because the cast on the next line is unchecked.
        ASSERT_TRUE(row->IsKindOf(XiResTestRowImp::StaticTypeId()));
        numbers.push_back(static_cast<XiResTestRowImp&>(*row).number);
    }
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], static_cast<int32_t>(i) + 1) << "each row one above the one before";
    list->RowAt(row, 0);
    EXPECT_STREQ(row->GetCell(0)->text.c_str(), "Dummy");
    ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
    const int32_t bar = list->GetVerticalScrollBarId();
    // The scroll calls build on each other: the first two must leave row 1 on top, or the line
    // down at the end would not arrive at row 2.
    list->OnScroll(bar, 3, 0); // page up: no row before the first
    list->RowAt(row, 0);
    EXPECT_EQ(static_cast<XiResTestRowImp&>(*row).number, 1);
    list->OnScroll(bar, 5, 4); // a position: no row there
    list->RowAt(row, 0);
    EXPECT_EQ(static_cast<XiResTestRowImp&>(*row).number, 1);
    list->OnScroll(bar, 2, 0);
    list->RowAt(row, 0);
    EXPECT_EQ(static_cast<XiResTestRowImp&>(*row).number, 2) << "line down reaches the next placeholder row";
}

TEST_F(ResListV2Test, TheRegisteredCreatorBuildsTheListFromItsNode) {
    // A registry local to the test is used, so nothing has to be cleared afterwards. The code 4242
    // only has to match between Register and Create.
    XiResMakeInfoList registry;
    registry.Register(4242, XiMakeResListV2);
    errors = XiMake<XiErrorGroupImp>(0);
    XiResource node = Reader("NoHeading(True) Column{Id(5)}", ListSchema());
    XiHandle<XiImp> made;
    registry.Create(made, 4242, *node, XiHandleBase(), XiHandle<XiResInterfaceImp>());
    ASSERT_TRUE(made.IsSet());
    // Create hands back a general handle, so the kind is asserted before the cast to a list.
    ASSERT_TRUE(made->IsKindOf(XiListV2Imp::StaticTypeId()));
    auto& list = static_cast<XiListV2Imp&>(*made);
    EXPECT_TRUE(list.noHeading);
    // The column shows that the creator reads nested groups too, not just the list's own
    // properties.
    EXPECT_EQ(list.GetColumns().AtAs<XiCellSourceImp>(0)->id, 5);
}

} // namespace
} // namespace xi_test
