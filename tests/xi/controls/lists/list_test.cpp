/*
 * Checks the list control and its columns in three stages: measuring and arranging before
 * creation, the refusal of calls made at the wrong stage, and the behaviour of a created list.
 * MakeList builds an uncreated list with columns of given pixel widths. A test then either
 * measures it against the fixture's window or passes it to CreateWith, after which XiListLm gives
 * the underlying list manager for direct comparison. Errors() collects what refused calls report,
 * so several tests end by comparing it or expecting it to be empty. Rectangles are written in the
 * order top, left, bottom, right.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/lists/lists_fixture.h"
#include "xi/controls/lists/list.h"
#include "xi/controls/lists/list_column.h"
#include "xi/lib/list_calls.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

namespace xi_test {
namespace {

std::vector<int32_t> Widths(const XiLayoutSizes& s) {
    return {s.preferred_width, s.minimum_width, s.maximum_width};
}

class ListTest : public ListsTest {
protected:
    // A list with columns of the given pixel widths (ids 21, 22, ...).
    XiHandle<XiListImp> MakeList(std::vector<int32_t> widths, int16_t rows = 5) {
        // Column ids count up from 21 in the order of the widths. The pixel width takes the place
        // of the constructor's 10 when the column is measured.
        auto list = XiMake<XiListImp>(20, XiPoint{}, rows);
        int32_t id = 21;
        for (int32_t w : widths) {
            auto column = XiMake<XiColumnImp>(id++, 10, 21, "");
            column->SetPixelWidth(w);
            list->AddChild(column);
        }
        return list;
    }
    XiColumnImp& ColumnOf(const XiHandle<XiListImp>& list, int32_t index) { return *list->ColumnAt(index); }
    // The height expected of a row of one text line, with 4 pixels added; the line below a row is
    // not included, so tests add 1 for it.
    int32_t RowHeight() { return LineHeight() + 4; }
};

TEST_F(ListTest, TheFrameAllowanceFollowsTheScrollBarAndTheWidth) {
    CreateWith({}); // the library's default font
    struct Case {
        const char* name;
        bool bar;
        int32_t width;
        int32_t allowance;
        bool scrolls;
    } cases[] = {
        {"a fresh list has the vertical bar", true, 0, 18, false},
        {"without the bar", false, 0, 4, false},
        {"with a width of its own", true, 300, 20, true},
        {"a width without the bar", false, 300, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = MakeList({120, 60});
        list->SetVerticalScrollBar(c.bar);
        // Width 0 in the table means that the list keeps the width its columns give it. Setting a
        // width is what makes it scroll horizontally.
        if (c.width)
            list->SetPixelWidth(c.width);
        list->MeasureLayout(window);
        EXPECT_EQ(list->LayoutState().GetFrameAllowance(), c.allowance);
        EXPECT_EQ(list->LayoutState().ScrollsHorizontally(), c.scrolls);
        const XiLayoutSizes& s = list->GetLayoutSizes();
        if (c.width == 0) {
            // For the fresh list, a column of 120 asks for 120 + 4 + 1 = 125 and one of 60 for 65,
            // so 18 + 125 + 65 = 208 is preferred. Minimums start from half the pixel width (65
            // and 35, giving 118) and maximums from one and a half times it (185 and 95, giving
            // 298).
            EXPECT_EQ(Widths(s), (std::vector<int32_t>{c.allowance + 125 + 65, c.allowance + 65 + 35,
                                                       c.allowance + 185 + 95}))
                << "as wide as the columns, one pixel more each";
            EXPECT_EQ(s.preferred_height, 5 * (RowHeight() + 1) + 4 + list->Def()->min_heading_height + 3);
        } else {
            EXPECT_EQ(s.preferred_width, c.width);
            EXPECT_EQ(s.maximum_width, 0);
            // A scrolling list may shrink until just its widest column fits, 120 + 4 = 124, as the
            // other one can be scrolled into view.
            EXPECT_EQ(s.minimum_width, c.allowance + 124) << "the widest column that must show";
            EXPECT_EQ(s.minimum_height - ColumnOf(list, 0).GetLayoutSizes().minimum_height, 4 + 13)
                << "the horizontal bar";
        }
    }
}

TEST_F(ListTest, AColumnMeasuresItsPixelWidthWithTheCellAllowance) {
    CreateWith({});
    auto column = XiMake<XiColumnImp>(1, 10, 21, "");
    column->SetPixelWidth(120);
    column->MeasureLayout(window);
    EXPECT_EQ(Widths(column->GetLayoutSizes()), (std::vector<int32_t>{124, 64, 184}));
    // The default bounds, half of 120 and one and a half times 120, are kept in the definition
    // without the cell allowance; the layout sizes above are these plus 4.
    EXPECT_EQ(column->Def()->min_width, 60);
    EXPECT_EQ(column->Def()->max_width, 180);
    column->SetMinWidth(100);
    column->SetMaxWidth(110);
    column->SetButtonFlag(true);
    column->SetCellStyle(1);
    column->MeasureLayout(window);
    // The button and the cell look together raise the allowance from 4 to 24, giving 120 + 24, 100
    // + 24 and 110 + 24. The preferred width is not clamped, so it may exceed the maximum.
    EXPECT_EQ(Widths(column->GetLayoutSizes()), (std::vector<int32_t>{144, 124, 134}))
        << "bounds win over the defaults; a button and a cell look widen the cell";

    auto list = MakeList({50});
    list->SetNoHeading(true);
    list->MeasureLayout(window);
    const XiLayoutSizes& s = ColumnOf(list, 0).GetLayoutSizes();
    EXPECT_EQ(s.preferred_height, RowHeight() + 1) << "no heading: the row height + 1";
    EXPECT_EQ(s.minimum_height, RowHeight() + 1);
}

TEST_F(ListTest, AColumnWidthOfItsDefinitionMeasuresInTheUnitItIsCreatedAndSavedIn) {
    // The interface is in form units, eight to a character: a created column
    // reports its width in them and a layout saves that width; a column made
    // again from it must lay out as wide as the list made it.
    auto list = XiMake<XiListImp>(20, XiPoint{}, 5);
    // At eight form units to a character, 96 units are twelve characters.
    list->AddChild(XiMake<XiColumnImp>(21, 96, 21, ""));
    CreateWith({list});
    const int32_t pixels = lm_get_column_width(XiListLm(list->GetCObject()), 0);
    ASSERT_GT(pixels, 0);
    // Read back from the created column instead of assuming 96, since this is the number a saved
    // layout would hold.
    const int32_t saved = ColumnOf(list, 0).GetWidth();
    ASSERT_GT(saved, 0);
    XiFontHandle font;
    XiFontGetDefault(font);
    const int32_t cw = XinFontCharWidthGet(font->GetXinFont());

    const struct {
        const char* name;
        bool pixelUnits;
        int32_t characters; // SetCharacterWidths; -1 none
        int32_t preferred;
    } cases[] = {
        {"form units: as the list created it", false, -1, pixels},
        {"an interface in pixel units counts characters", true, -1, saved * cw},
        {"widths given in characters stay characters", false, 10, 10 * cw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiObjDef* def = ItfDef();
        // Set in the definition before the interface is made from it, so that the same saved
        // number is read once as form units and once as characters.
        static_cast<XiItfDef*>(def->type_def)->pixel_units = c.pixelUnits ? 1 : 0;
        auto other = XiMake<XiInterfaceImp>(def);
        auto holder = XiMake<XiListImp>(30, XiPoint{}, 5);
        auto again = XiMake<XiColumnImp>(22, saved, 21, "");
        if (c.characters >= 0)
            again->SetCharacterWidths(c.characters);
        // Both links are made before measuring, because the unit of the column's width comes from
        // the interface at the top of this chain.
        holder->AddChild(again);
        other->AddChild(holder);
        again->MeasureLayout(window);
        EXPECT_EQ(again->Def()->pix_width, c.preferred) << "the preferred width";
        // The default bounds follow the converted width with integer halves: a preferred width of
        // 81 would give 40 and 121.
        EXPECT_EQ(again->Def()->min_width, c.preferred / 2);
        EXPECT_EQ(again->Def()->max_width, c.preferred + c.preferred / 2);
    }
}

TEST_F(ListTest, ColumnSettersKeepTheirRules) {
    auto column = XiMake<XiColumnImp>(1, 10, 21, "");
    XiColumnDef* d = column->Def();
    // The buffer is one larger than the character count, 10 giving 11, so 32766 is the largest
    // count accepted and stores 32767. A count out of range is reported but still stores a usable
    // size: 0 gives 2, the size for one character.
    struct Limit {
        int32_t n;
        uint16_t size;
        bool reported;
    } limits[] = {{0, 2, true}, {40000, 32767, true}, {10, 11, false}, {32766, 32767, false}};
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.n);
        // Emptied per case, because the comparison below covers the whole list of errors and not
        // just the newest.
        Errors().clear();
        column->SetMaxCharacters(l.n);
        EXPECT_EQ(d->buf_size, l.size);
        EXPECT_EQ(Errors(),
                  l.reported ? std::vector<int32_t>{kXiErrColumnMaxCharacters} : std::vector<int32_t>{});
    }
    // The two flags exclude each other, and kind 7 sets the same one as kind 2.
    struct Pair {
        int32_t kind;
        uint16_t first, second;
    } pairs[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {7, 0, 1}};
    for (const Pair& p : pairs) {
        column->SetCellStyle(p.kind);
        EXPECT_EQ(d->look[2], p.first) << p.kind;
        EXPECT_EQ(d->look[3], p.second) << p.kind;
    }
    struct Alignment {
        int32_t kind;
        uint16_t centre, bottom;
    } alignments[] = {{1, 0, 1}, {2, 1, 0}, {5, 1, 0}, {0, 0, 0}};
    // The same column is used throughout, so a call must also clear what the one before it set:
    // centre follows bottom, and the last case has to leave both flags at 0.
    for (const Alignment& a : alignments) {
        column->SetValueAlignment(a.kind);
        EXPECT_EQ(d->v_center, a.centre) << a.kind;
        EXPECT_EQ(d->v_bottom, a.bottom) << a.kind;
    }
    // Read after the setters above, so a setter that disturbed these starting values would show up
    // here too.
    EXPECT_EQ(d->look[1], 1) << "a new column's heading look";
    EXPECT_EQ(d->heading_centered, 1);
    EXPECT_EQ(d->attrib, kXiAttrVisible | kXiAttrEnabled | 2u | 4u | 8u | 128u);
}

TEST_F(ListTest, ArrangingSharesTheWidthAndEndsWhenMinimumsDoNotFit) {
    CreateWith({});
    auto list = MakeList({100, 100, 100});
    list->MeasureLayout(window);
    const int32_t preferred = list->GetLayoutSizes().preferred_width;
    // At its preferred width, 18 + 3 * 105 = 333, the list has nothing to take away, and the
    // columns get 104 each, without the extra line pixel.
    list->ArrangeLayout(XiRect{0, 0, 200, preferred}, false);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ColumnOf(list, i).GetLayoutRect().right - ColumnOf(list, i).GetLayoutRect().left, 104);
    EXPECT_EQ(list->GetLayoutRect().top, 2) << "moved down by 2";
    // 80 is far below the minimum of 18 + 3 * 55 = 183. Sharing must still come to an end, with
    // the columns at 100 / 2 + 4 = 54 even though they overrun the rectangle.
    list->ArrangeLayout(XiRect{0, 0, 200, 80}, false);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ColumnOf(list, i).GetLayoutRect().right - ColumnOf(list, i).GetLayoutRect().left, 54)
            << "too narrow: every column at its minimum";

    auto scrolling = MakeList({100, 100, 100});
    scrolling->SetPixelWidth(150);
    // A scrolling list with fixed columns has to end at the same minimums instead of searching on
    // for width that is not there.
    scrolling->SetFixedColumnCount(2);
    scrolling->MeasureLayout(window);
    scrolling->ArrangeLayout(XiRect{0, 0, 200, 40}, false); // the minimums are wider than 40
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ColumnOf(scrolling, i).GetLayoutRect().right - ColumnOf(scrolling, i).GetLayoutRect().left,
                  54);
    // Carries the arranged result back into the definition, where widths are kept without the cell
    // allowance: 54 - 4 = 50.
    scrolling->ApplyStoredRect();
    EXPECT_EQ(ColumnOf(scrolling, 0).Def()->pix_width, 50) << "the arranged width less the cell allowance";
}

TEST_F(ListTest, DefinitionSettersRefuseACreatedListAndLaterCallsAFreshOne) {
    auto list = MakeList({80});
    Errors().clear();
    // These three calls need a created list. Before that the two with an answer give 0 and false,
    // and the errors arrive in call order.
    EXPECT_EQ(list->GetRowCount(), 0);
    list->ScrollTo(0);
    EXPECT_FALSE(list->IsRowSelected(0));
    EXPECT_EQ(Errors(),
              (std::vector<int32_t>{kXiErrListRowCount, kXiErrListScrollTo, kXiErrListRowSelected}));
    CreateWith({list});
    ASSERT_TRUE(list->IsCreated());
    // The definition the created list was made from. Several cases below read it to see that a
    // refused setter left it unchanged.
    const XiListDef* made = static_cast<XiListData*>(list->GetCObject()->data)->made_from;
    ASSERT_NE(made, nullptr);
    // A case holds the call, a check that the state is unchanged and the error expected. Where the
    // check simply returns true, the case rests on the error alone.
    RunStateCases({
        {"no heading", [&] { list->SetNoHeading(true); }, [&] { return made->no_heading == 0; },
         kXiErrListNoHeading},
        {"one row", [&] { list->SetOneRow(true); }, [&] { return made->one_row == 0; }, kXiErrListOneRow},
        {"flag 1665", [&] { list->SetFlag1665(true); }, [&] { return !list->GetMirrorOf1665(); },
         kXiErrList1665},
        {"search column", [&] { list->SetSearchColumn(3, false); },
         [&] { return list->GetSearchColumn() == 0; }, kXiErrListSearchColumn},
        {"pixel rect",
         [&] {
             list->SetPixelRect(XiRect{1, 2, 3, 4});
         },
         [] { return true; }, kXiErrListPixelRect},
        {"flag D", [&] { list->SetFlagD(); }, [&] { return made->unread_flag == 0; }, kXiErrListFlagD},
        {"column look", [&] { ColumnOf(list, 0).SetCellStyle(1); }, [] { return true; },
         kXiErrColumnCellStyle},
        {"a reader of the definition", [&] { EXPECT_FALSE(list->GetFlag1615()); }, [] { return true; },
         kXiErrListGet1615},
    });
}

TEST_F(ListTest, ACreatedListScrollsAndKeepsRowStates) {
    auto list = MakeList({80});
    CreateWith({list});
    LM lm = XiListLm(list->GetCObject());
    EXPECT_EQ(list->GetVisibleRowCount(), 0) << "no row shown";
    // Rows land in call order, so index 1 holds the value 101 tested below.
    for (int32_t r = 0; r < 3; ++r)
        list->InsertRow(100 + r, 0);
    EXPECT_EQ(list->GetRowCount(), 3);
    EXPECT_EQ(list->GetRowData(1), 101);
    list->SetRowSelected(1, true);
    list->SetRowEnabled(2, false);
    EXPECT_TRUE(list->IsRowSelected(1));
    EXPECT_FALSE(list->IsRowSelected(0));
    list->DeselectAllRows();
    EXPECT_FALSE(list->IsRowSelected(1));
    {
        // The row and cell handles live in this block, so they are released before the row count
        // is checked after it.
        XiHandle<XiRowImp> row;
        list->GetRowObject(row, 1);
        ASSERT_TRUE(row.IsSet());
        EXPECT_EQ(row->GetRow(), 1);
        XiHandle<XiCellImp> cell;
        ColumnOf(list, 0).GetCell(cell, 2);
        ASSERT_TRUE(cell.IsSet());
        EXPECT_TRUE(list->Contains(XiHandle<XiControlImp>(cell.Get())));
    }
    EXPECT_EQ(list->GetRowCount(), 3) << "the wrappers leave the rows in place";
    // The interface's window has no owner for the rows: scrolling asks it
    // and is refused, so the rows go.
    const int32_t codes[] = {1003, 1004, 1001, 1002};
    // Kinds 0 to 3 map to the codes in table order. The recorded request is compared, not the
    // rows, since none are left to show a move.
    for (int32_t kind = 0; kind < 4; ++kind) {
        list->ScrollTo(kind);
        EXPECT_EQ(lm_last_scroll(lm)->lines, codes[kind]) << kind;
    }
    // Copied rather than pointed to, so that a new request could not change both sides of the
    // comparison.
    const LmScrollRequest before = *lm_last_scroll(lm);
    list->ScrollTo(4);
    EXPECT_EQ(lm_last_scroll(lm)->lines, before.lines) << "kind 4 does nothing";
    EXPECT_EQ(list->GetRowCount(), 0);
    XiHandle<XiControlImp> self;
    list->FindChildById(self, -1);
    EXPECT_EQ(self.Get(), list.Get()) << "no alias id: -1 answers the list";
    const int32_t bad[] = {99};
    EXPECT_TRUE(list->PassToParent(XiHandle<XiControlImp>(), bad)) << "a column index the list does not have";
    EXPECT_TRUE(Errors().empty());
}

// A created list scrolls its columns to the one asked for (within its
// columns), asks the owner again for a refreshed row's texts, and marks the
// current record only when it was made to.
TEST_F(ListTest, ACreatedListScrollsColumnsRefreshesRowsAndMarksTheCurrentRecord) {
    auto list = MakeList({80, 80, 80, 80});
    list->SetPixelWidth(200); // narrower than the columns, so they scroll
    list->SetMarkCurrentRow(true);
    // A second list without SetMarkCurrentRow, to show that marking has to be asked for.
    auto plain = XiMake<XiListImp>(30, XiPoint{0, 400}, 5);
    plain->AddChild(XiMake<XiColumnImp>(31, 10, 21, ""));
    CreateWith({list, plain});
    LM lm = XiListLm(list->GetCObject());
    EXPECT_EQ(list->GetFirstVisibleColumn(), 0);
    EXPECT_LT(list->GetLastVisibleColumn(), 3) << "the last column does not fit";
    list->SetFirstVisibleColumn(2);
    EXPECT_EQ(list->GetFirstVisibleColumn(), 2);
    EXPECT_GE(list->GetLastVisibleColumn(), 2);
    list->SetFirstVisibleColumn(99);
    EXPECT_EQ(list->GetFirstVisibleColumn(), 3) << "at most the last column";

    for (int32_t r = 0; r < 3; ++r)
        list->InsertRow(100 + r, 0);
    // Row 1 gets a text its owner never supplied, so losing it proves that the row was asked for
    // again. Refreshing row 0 first shows that a refresh is limited to its own row.
    lm_set_text(lm, "kept", 1, 0, 0);
    list->RefreshRow(0);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 1, 0, 0), "kept") << "another row keeps its text";
    list->RefreshRow(1);
    EXPECT_STREQ(lm_get_text(lm, nullptr, 0, 1, 0, 0), "") << "asked of the owner again, who has none";
    list->RefreshRow(7); // no such row: nothing happens

    list->MarkCurrentRecord(101);
    EXPECT_EQ(lm_get_current_record(lm), 101);
    plain->MarkCurrentRecord(5);
    EXPECT_EQ(lm_get_current_record(XiListLm(plain->GetCObject())), 0) << "not made to mark";
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace xi_test

namespace xi_test {
namespace {

// The interface's event dispatcher knows lists only through their bases: the
// row and cell wrappers it asks for must be this list's own.
TEST_F(ListTest, TheDispatcherGetsThisListsRowAndCellWrappersThroughTheBases) {
    auto list = MakeList({40});
    // The row index travels in extra, so the wrapper made from this record must answer row 3.
    XiObj record{};
    record.extra = 3;
    XiHandle<XiControlImp> out;
    // Called on a base reference, as the dispatcher would, so the kind of wrapper must come from
    // the list's override.
    static_cast<XiListBaseImp&>(*list).MakeRow(out, &record);
    ASSERT_TRUE(out.HoldsKind<XiRowImp>());
    EXPECT_EQ(XiHandle<XiRowImp>::Cast(out)->GetRow(), 3);
    static_cast<XiColumnBaseImp&>(ColumnOf(list, 0)).MakeCell(out, &record);
    EXPECT_TRUE(out.HoldsKind<XiCellImp>());
    // The handle still holds the cell wrapper here, so a null record must empty it and not merely
    // leave it alone.
    static_cast<XiListBaseImp&>(*list).MakeRow(out, nullptr);
    EXPECT_FALSE(out.IsSet());
}

} // namespace
} // namespace xi_test
