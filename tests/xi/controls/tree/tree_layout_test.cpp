/*
 * Checks where a tree puts its rows and what its panes show, first on loose nodes without a
 * control, then on a created tree. A layout turns element sizes into row rectangles in content
 * coordinates; a pane's scroll and the visible area map these to the window for painting, hit
 * tests, tool tips and edit fields. Several tests compare two ways to the same state, such as
 * measuring late against measuring at once, collapsing in a batch against one by one, or a painted
 * state against a layout from scratch. Changes to rows need a layout or a paint before positions
 * are compared, and the order of reads matters where reading a value may settle work that was put
 * off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/xi/controls/tree/tree_fixture.h"
#include "xi/controls/tree/node_field.h"
#include "xi/text/text_editor.h"
#include "xin/fonts.h"

namespace xi_test {
namespace {

using Node = XiHierNodeHandle;

// Size of one element, height first, in the order FixedElement takes them.
struct Box {
    int32_t height, width;
};

// Rows from the heights and widths of their elements (fixed sizes; a field
// stands in through its own kind below).
TEST(TreeRows, RowHeightAndElementPlaces) {
    // A row is 4 higher than its tallest element and at least 14: 15 + 4 = 19. Its width starts at
    // 4 and grows by each element's width + 4: 4 + 16 + 34 = 54. Elements are centred in the
    // height and begin at 2: the box stands at (19 - 12) / 2 = 3, and the text begins at 2 + 12 +
    // 4 = 18.
    struct Case {
        const char* name;
        std::vector<Box> elements;
        int32_t rowHeight;
        XiRect rect;
        std::vector<XiRect> boxes;
    } cases[] = {
        {"expand box and text",
         {{12, 12}, {15, 30}},
         19,
         {0, 0, 19, 4 + 16 + 34},
         {{3, 2, 15, 14}, {2, 18, 17, 48}}},
        {"no elements", {}, 14, {0, 0, 14, 4}, {}},
        {"small elements keep the least height", {{4, 4}}, 14, {0, 0, 14, 12}, {{5, 2, 9, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither a control nor a window is needed to lay out elements of fixed size, so the
        // arithmetic is tested alone.
        Node node = XiMake<XiHierNodeImp>(XiHierControlHandle(), false);
        for (const Box& b : c.elements)
            node->AddElement(XiMake<FixedElement>(b.height, b.width));
        const XiRect next = node->Layout(XiWindowHandle(), XiRect{});
        EXPECT_EQ(node->GetRowHeight(), c.rowHeight);
        EXPECT_EQ(node->GetRect(), c.rect);
        // The layout returns where the next row begins: an empty rectangle at this row's bottom
        // and at the same left edge.
        EXPECT_EQ(next, (XiRect{c.rect.bottom, 0, c.rect.bottom, 0}));
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(node->ElementBox(static_cast<int32_t>(i), node->GetRect()), c.boxes[i]) << i;
    }
}

// A tall field makes the row taller; other elements still centre in the
// row height without it.
class TallField : public FixedElement {
public:
    TallField() : FixedElement(40, 100) {}
    // Answers to the field's type id as well as its own, so the layout treats this fixed-size
    // element as a field without an editor behind it.
    bool IsKindOf(XiTypeId type) const noexcept override {
        return type == XiNodeFieldElementTypeId() || FixedElement::IsKindOf(type);
    }
};

TEST(TreeRows, AFieldCentresInTheWholeRow) {
    Node node = XiMake<XiHierNodeImp>(XiHierControlHandle(), false);
    node->AddElement(XiMake<TallField>());
    node->AddElement(XiMake<FixedElement>(15, 20));
    node->Layout(XiWindowHandle(), XiRect{});
    // The field sets the height of the rectangle, 40 + 4 = 44, while the row height leaves it out
    // and follows the other element, 15 + 4 = 19.
    EXPECT_EQ(node->GetRect().bottom, 44);
    EXPECT_EQ(node->GetRowHeight(), 19);
    // Centred in 44: (44 - 40) / 2 = 2. The other element is centred in 19, not in 44: (19 - 15) /
    // 2 = 2, so it stays level with the field's first line instead of sinking to the middle.
    EXPECT_EQ(node->ElementBox(0, node->GetRect()).top, 2);
    EXPECT_EQ(node->ElementBox(1, node->GetRect()).top, 2);
}

TEST(TreeRows, LevelsIndentAndCollapsedOrHiddenRowsTakeNoSpace) {
    // The second argument makes this node the root, which takes no row of its own: four nodes
    // under it come to exactly 4 * 20.
    Node root = XiMake<XiHierNodeImp>(XiHierControlHandle(), true);
    EXPECT_EQ(root->Layout(XiWindowHandle(), XiRect{}), XiRect{}); // an empty tree has no height
    auto add = [](const Node& parent) {
        Node n = XiMake<XiHierNodeImp>(XiHierControlHandle(), false);
        n->AddElement(XiMake<FixedElement>(16, 10));
        parent->AddChild(n);
        return n;
    };
    // a holds b and b holds c, while d is a second top row. Levels below the first move right by
    // 14 each, and new nodes start expanded, so all four rows count.
    Node a = add(root), b = add(a), c = add(b), d = add(root);
    EXPECT_EQ(root->Layout(XiWindowHandle(), XiRect{}).bottom, 4 * 20);
    EXPECT_EQ(a->GetRect().left, 0);
    EXPECT_EQ(b->GetRect().left, 14);
    EXPECT_EQ(c->GetRect().left, 28);
    EXPECT_EQ(d->GetRect().top, 60);

    // Taken before the collapse to show that a layout leaves the rectangles of covered rows as
    // they were.
    const XiRect old = b->GetRect();
    a->SetExpanded(false);
    EXPECT_EQ(root->Layout(XiWindowHandle(), XiRect{}).bottom, 2 * 20);
    EXPECT_EQ(b->GetRect(), old); // kept, but neither found nor painted
    // The old place of b, 20 to 40, now belongs to d. The search may find d or nothing, but never
    // the covered b.
    EXPECT_TRUE(root->FindNodeAtY(old.top + 1, false).IsNull() ||
                root->FindNodeAtY(old.top + 1, false).Get() == d.Get());
    EXPECT_EQ(d->GetRect().top, 20);
    // Hiding removes the row itself as well, whereas collapsing took away only what is below it.
    // That leaves d alone at the top.
    a->SetHidden(true);
    EXPECT_EQ(root->Layout(XiWindowHandle(), XiRect{}).bottom, 20);
    EXPECT_EQ(d->GetRect().top, 0);
}

TEST(TreeRows, RowsInRangeAndElementsUnderAPoint) {
    Node root = XiMake<XiHierNodeImp>(XiHierControlHandle(), true);
    std::vector<Node> rows;
    for (int i = 0; i < 6; ++i) {
        rows.push_back(XiMake<XiHierNodeImp>(XiHierControlHandle(), false));
        rows.back()->AddElement(XiMake<FixedElement>(16, 10));
        root->AddChild(rows.back());
    }
    root->Layout(XiWindowHandle(), XiRect{}); // rows of 20
    // The range includes top and excludes bottom. 0 to 21 reaches row 1, which starts at 20, while
    // 19 to 20 stops short of it. 30 to 60 ends exactly where row 3 starts, so row 2 is the last.
    // -1 stands for no row.
    struct Case {
        int32_t top, bottom;
        int first, last;
    } cases[] = {{0, 21, 0, 1}, {30, 60, 1, 2}, {19, 20, 0, 0}, {100, 500, 5, 5}, {200, 300, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        Node first, last;
        root->FindRowsInRange(c.top, c.bottom, first, last);
        EXPECT_EQ(first.Get(), c.first < 0 ? nullptr : rows[c.first].Get());
        EXPECT_EQ(last.Get(), c.last < 0 ? nullptr : rows[c.last].Get());
    }
    // Row 2 covers 40 to 60 and its element is 10 wide from 2 on: 5 across hits it, 30 across is
    // in the row but past the element.
    EXPECT_EQ(rows[2]->FindElementAt(XiPoint{45, 5}).Get(), rows[2]->ElementAt(0));
    EXPECT_TRUE(rows[2]->FindElementAt(XiPoint{45, 30}).IsEmpty());
}

// ---- the control's panes and scrolling

TEST_F(TreeTest, VisibleAreaFollowsMarginsAndPanes) {
    Create();
    XiRect r;
    tree->GetRect(r);
    // Bar sizes are read from the preferences instead of being written as numbers, so the
    // expectation follows whatever they hold.
    const int32_t bar = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    const int32_t footer = tree->Panes().GetFooterHeight();
    EXPECT_EQ(tree->GetVisibleArea(),
              (XiRect{r.top + 5, r.left + 4, r.bottom - footer - 1, r.right - bar - 1}));
    tree->Settings().SetMargins(0, 0, 0, 0);
    EXPECT_EQ(tree->GetVisibleArea().top, r.top + 1); // the first row one pixel below the top edge
    EXPECT_EQ(tree->GetVisibleArea().left, r.left);

    // Split positions are window coordinates, hence the control's top is added. The upper pane's
    // area ends at the split and the lower one's begins 7 pixels further down.
    tree->SetSplitPosition(r.top + 100);
    ASSERT_TRUE(tree->IsSplit());
    EXPECT_EQ(tree->GetVisibleArea().bottom, r.top + 100);
    tree->Panes().SelectPane(XiHierControlImp::kLowerPane);
    EXPECT_EQ(tree->GetVisibleArea().top, r.top + 107);
    // The bar between the panes belongs to neither. Its end comes before the lower area's first
    // pixel: 106 already counts as the lower pane, though its rows start at 107.
    EXPECT_EQ(tree->PaneAt(r.top + 103), -1); // on the split bar
    EXPECT_EQ(tree->PaneAt(r.top + 106), XiHierControlImp::kLowerPane);
    EXPECT_EQ(tree->PaneAt(r.top + 50), XiHierControlImp::kUpperPane);

    // A split needs at least 20 pixels above it and at least 30 below. One pixel less on either
    // side leaves the view whole, and the position is refused, not moved to the nearest valid one.
    struct Case {
        int32_t position;
        bool split;
    } cases[] = {{19, false}, {20, true}, {r.bottom - r.top - 29, false}, {r.bottom - r.top - 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        tree->SetSplitPosition(r.top + c.position);
        EXPECT_EQ(tree->IsSplit(), c.split);
    }
    // The top edge as position removes the split. The current pane is then the upper one, so later
    // scrolls cannot go to a pane that is gone.
    tree->SetSplitPosition(r.top);
    EXPECT_EQ(tree->Panes().GetCurrentPane(), XiHierControlImp::kUpperPane);
}

TEST_F(TreeTest, AnEmptyTreeScrollsNowhere) {
    Create();
    tree->RecalcLayout();
    EXPECT_EQ(tree->Panes().GetContentHeight(), 0);
    // Without rows the range is not 0 to 0: it is 0 to 100 with a page of 100, so one page covers
    // it all and there is nowhere to scroll.
    const XiHierScrollRange& range = tree->Panes().GetVerticalRange(XiHierControlImp::kUpperPane);
    EXPECT_EQ(range.minimum, 0);
    EXPECT_EQ(range.maximum, 100);
    EXPECT_EQ(range.page, 100);
    for (int32_t code : {0, 1, 2, 3, 4}) {
        tree->ScrollVertical(code, 50);
        EXPECT_EQ(tree->GetPaneScroll(), 0) << code;
    }
}

TEST_F(TreeTest, ScrollingByLinesPagesAndPositions) {
    Create();
    Rows(100); // rows of 20
    tree->RecalcLayout();
    // The height of the visible area; it serves as the page size in the checks below.
    const int32_t h = tree->GetVisibleArea().bottom - tree->GetVisibleArea().top;
    ASSERT_GT(h, 60);
    EXPECT_EQ(tree->Panes().GetContentHeight(), 2000);
    // Taken by reference, and its numbers are read at once, before any scroll below can change the
    // range.
    const XiHierScrollRange& range = tree->Panes().GetVerticalRange(XiHierControlImp::kUpperPane);
    EXPECT_EQ(range.maximum, 2000);
    EXPECT_EQ(range.page, h);

    // Codes used here: 0 is a line up, 1 a line down, 2 a page up, 3 a page down, 4 the thumb and
    // 5 a given position. The second argument matters only for the last two.
    tree->ScrollVertical(1, 0);
    EXPECT_EQ(tree->GetPaneScroll(), 20);
    tree->ScrollVertical(5, 200);
    EXPECT_EQ(tree->GetPaneScroll(), 200);
    EXPECT_EQ(tree->Panes().GetTopNode()->GetRect().top, 200);
    // Line up brings the row above the pane in, 2 pixels above the top;
    // the visible range then starts at that row.
    tree->ScrollVertical(0, 0);
    EXPECT_EQ(tree->Panes().GetTopNode()->GetRect().top, 180);
    tree->ScrollVertical(3, 0);
    // A page down ends with a whole row at the top, so the scroll equals that row's top edge.
    EXPECT_EQ(tree->GetPaneScroll(), tree->Panes().GetTopNode()->GetRect().top);
    EXPECT_GT(tree->GetPaneScroll(), 180);
    // More pages up than the distance needs: the extra ones have to stop at 0.
    tree->ScrollVertical(2, 0);
    tree->ScrollVertical(2, 0);
    tree->ScrollVertical(2, 0);
    tree->ScrollVertical(2, 0);
    EXPECT_EQ(tree->GetPaneScroll(), 0);
    tree->ScrollVertical(4, 495); // the thumb: the row under the position
    // 495 lies in the row from 480 to 500, and the pane is set to where that row starts.
    EXPECT_EQ(tree->GetPaneScroll(), 480);

    // A node below the pane is brought in at the bottom, one above at the top.
    Node last(tree->GetRoot()->ChildAt(99));
    tree->ScrollNodeIntoView(last);
    // At least the content's end must be inside the pane; the scroll may be a little larger, as it
    // stops at the start of a row.
    EXPECT_GE(tree->GetPaneScroll() + h, 2000);
    Node first(tree->GetRoot()->ChildAt(0));
    tree->ScrollNodeIntoView(first);
    EXPECT_EQ(tree->GetPaneScroll(), 0);
}

TEST_F(TreeTest, CollapsingKeepsTheTopRowOfAScrolledPane) {
    Create();
    // A group is one parent and three children of 20 each, so row 10 starts at 10 * 80 = 800.
    auto rows = Rows(30, 3); // each top row with three children: 80 pixels a group
    tree->RecalcLayout();
    tree->ScrollVertical(5, 800); // row 10 at the top
    ASSERT_EQ(tree->Panes().GetTopNode().Get(), rows[10].Get());
    rows[2]->SetExpanded(false); // above the pane
    EXPECT_EQ(tree->GetPaneScroll(), rows[10]->GetRect().top);
    // Collapsing row 2 takes away three rows of 20 above the pane, and the scroll drops by the
    // same 60, so what the user sees does not jump.
    EXPECT_EQ(tree->GetPaneScroll(), 740);
    // The top row inside the collapsed subtree: the collapsed node goes to the top.
    tree->ScrollVertical(5, rows[12]->ChildAt(1)->GetRect().top);
    rows[12]->SetExpanded(false);
    EXPECT_EQ(tree->GetPaneScroll(), rows[12]->GetRect().top);
}

TEST_F(TreeTest, EdgesHaveAFloor) {
    Create();
    XiRect r;
    tree->GetRect(r);
    // Both edges are asked to come within 10 pixels of the opposite one; the control keeps a
    // height of 40 and a width of 100 instead.
    tree->SetBottom(r.top + 10);
    tree->SetRight(r.left + 10);
    tree->GetRect(r);
    EXPECT_EQ(r.bottom - r.top, 40);
    EXPECT_EQ(r.right - r.left, 100);
}

TEST_F(TreeTest, PaintingDrawsTheRowsThatMeetThePane) {
    Create();
    auto rows = Rows(100);
    tree->RecalcLayout();
    // The rows are found from the pane, not from the empty rectangle passed here, so this draws
    // all that is in view.
    tree->OnPaint(XiRect{});
    int painted = 0;
    // Casting the first element is valid because Rows() gives each node a FixedElement, which
    // notes the places where it was painted.
    for (const Node& n : rows)
        painted += static_cast<FixedElement*>(n->ElementAt(0))->paintedAt.empty() ? 0 : 1;
    const int32_t h = tree->GetVisibleArea().bottom - tree->GetVisibleArea().top;
    // Whole rows that fit are the least. Two more are allowed for rows that meet the pane only in
    // part.
    EXPECT_GE(painted, h / 20);
    EXPECT_LE(painted, h / 20 + 2);
    // The first row's element stands at the area's corner + (2, 2) (its
    // 16-pixel element centred in a 20-pixel row).
    const XiRect a = tree->GetVisibleArea();
    const auto& at = static_cast<FixedElement*>(rows[0]->ElementAt(0))->paintedAt;
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at[0].vertical, a.top + 2);
    EXPECT_EQ(at[0].horizontal, a.left + 2);
    // Splitting off: no split box to press.
    EXPECT_EQ(tree->Panes().GetSplitBox(), (XiRect{-1, -1, -1, -1}));
}

// Texts keep their measure between layouts; a row whose text or font
// changed is measured again, and its neighbours keep theirs.
TEST_F(TreeTest, AChangedTextRowIsMeasuredAgain) {
    Create();
    XiFontHandle own;
    XiFontGetDefault(own);
    // A copy, because its contents are replaced further down; assigning to the default font itself
    // would change it for its other users too.
    own = XiMake<XiFontImp>(*own); // a font of its own, changed below
    XinWindow* native = itf->GetWindowHandle();
    // Widths come from a font mapped to a window, and the check that follows makes sure that
    // measuring works before anything relies on it.
    XinWindowFontMap(native, own->GetXinFont());
    ASSERT_GT(own->TextWidth("ab", -1), 0);
    struct Case {
        const char* name;
        // Runs between two layouts, so the second one has to notice the change on its own.
        std::function<void(XiNodeTextElementImp&)> change;
        const char* shown; // the text the row shows after the change
    } cases[] = {
        {"unchanged", [](XiNodeTextElementImp&) {}, "ab"},
        {"longer text", [](XiNodeTextElementImp& t) { t.SetText(XiString("a much longer text")); },
         "a much longer text"},
        {"shorter text", [](XiNodeTextElementImp& t) { t.SetText(XiString("a")); }, "a"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        tree->GetRoot()->RemoveAllChildren();
        std::vector<XiHandle<XiNodeTextElementImp>> texts;
        for (int i = 0; i < 2; ++i) {
            Node n = XiMake<XiHierNodeImp>(tree, false);
            texts.push_back(XiMake<XiNodeTextElementImp>(n, XiString("ab"), own));
            n->AddElement(texts.back());
            tree->GetRoot()->AddChild(n);
        }
        tree->RecalcLayout();
        // Only the first text is changed. The second is the neighbour that must keep its width.
        k.change(*texts[0]);
        tree->RecalcLayout();
        // A text element is one pixel wider than its text, and the row adds 4 on either side of
        // the element.
        EXPECT_EQ(texts[0]->GetWidth(), own->TextWidth(k.shown, -1) + 1);
        EXPECT_EQ(texts[1]->GetWidth(), own->TextWidth("ab", -1) + 1);
        EXPECT_EQ(tree->GetRoot()->ChildAt(0)->GetRect().right, 4 + texts[0]->GetWidth() + 4);
    }
    // The font itself changed: the text is measured with the new one.
    XiFontHandle wide;
    XiFontGet(wide, 1, 24, true, false, false);
    ASSERT_TRUE(wide.IsSet());
    XinWindowFontMap(native, wide->GetXinFont());
    ASSERT_GT(wide->TextWidth("ab", -1), own->TextWidth("ab", -1));
    // Row 1 still shows "ab", so any change of its right edge can come only from the font.
    const int32_t before = tree->GetRoot()->ChildAt(1)->GetRect().right;
    *own = *wide;
    // The assignment changed the font the elements already hold, without a new handle. If what it
    // took over is not mapped to the window, the layout could not measure with it.
    if (!XinFontIsMapped(own->GetXinFont()))
        XinWindowFontMap(native, own->GetXinFont());
    tree->RecalcLayout();
    const int32_t after = tree->GetRoot()->ChildAt(1)->GetRect().right;
    // The texts themselves were not touched, so a width kept from the earlier layout would show up
    // here as the old right edge.
    EXPECT_EQ(after, 4 + wide->TextWidth("ab", -1) + 1 + 4);
    EXPECT_NE(after, before);
}

// Rows below the pane keep their texts unmeasured, yet the horizontal bar,
// the content width and every row asked for are what measuring each text
// at once gives: one row far down decides the bar by its real width.
TEST_F(TreeTest, RowsNeverShownWaitToBeMeasuredWithoutChangingTheBar) {
    Create();
    XiFontHandle font;
    XiFontGetDefault(font);
    XinWindowFontMap(itf->GetWindowHandle(), font->GetXinFont());
    ASSERT_GT(font->TextWidth("W", -1), 0);
    XiRect r;
    tree->GetRect(r);
    // The width left for rows: the control's width without both margins and the vertical bar.
    // Content wider than this calls for a horizontal bar.
    const int32_t page = r.right - r.left -
                         (tree->Settings().GetMarginLeft() + tree->Settings().GetMarginRight() +
                          static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth)));
    // A text of count repeats of unit.
    auto repeat = [](const char* unit, int count) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += unit;
        return s;
    };
    // Used to make a text of narrow letters about 80 pixels short of the page, while a bound that
    // allows for wider letters goes past it.
    const int32_t narrowI = font->TextWidth("i", -1);
    struct Case {
        const char* name;
        std::string far;        // the text of the row far below the pane
        bool pendingAfterPaint; // its width still waits to be measured
    } cases[] = {
        {"short text", "Item 150", true},
        {"wider than the pane", repeat("W", 60), false},
        // Its bound passes the page, its width does not: measured, no bar.
        {"bound past the page only", repeat("i", std::max(1, (page - 80) / std::max(1, narrowI))), false},
        {"not plain ASCII: measured at once", "caf\xe9", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        tree->GetRoot()->RemoveAllChildren();
        // Back to the top, so that row 150 is again far below what is painted.
        tree->ScrollVertical(5, 0);
        std::vector<XiHandle<XiNodeTextElementImp>> texts;
        std::vector<std::string> shown;
        for (int i = 0; i < 200; ++i) {
            shown.push_back(i == 150 ? k.far : "Item " + std::to_string(i));
            Node n = XiMake<XiHierNodeImp>(tree, false);
            // Text number i goes on row i, so texts, shown and the root's children share their
            // indexes.
            texts.push_back(XiMake<XiNodeTextElementImp>(n, XiString(shown.back().c_str()), font));
            n->AddElement(texts.back());
            tree->GetRoot()->AddChild(n);
        }
        tree->Invalidate(true);
        // The paint does the layout as well. Rows in view get measured for drawing, the others
        // only if their bound could decide the bar.
        tree->OnPaint(XiRect{});
        EXPECT_FALSE(texts[0]->IsWidthPending()); // painted
        // Has to come before the checks on widths below, since asking for a width measures a text
        // that is still waiting.
        EXPECT_EQ(texts[150]->IsWidthPending(), k.pendingAfterPaint);
        const int32_t left = tree->GetVisibleArea().left;
        // The expected width, found by measuring all 200 texts: left edge + 4 + text + 1 + 4 for
        // the widest row, and left + 4 if there were none.
        int32_t widest = left + 4;
        for (const std::string& t : shown)
            widest = std::max(widest, left + 4 + font->TextWidth(t.c_str(), -1) + 1 + 4);
        EXPECT_EQ(tree->HasHorizontalBar(), widest > page);
        // The content width must be the real widest row, not a bound, even if some texts were
        // still unmeasured after the paint.
        EXPECT_EQ(tree->GetContentWidth(), widest);
        EXPECT_EQ(texts[150]->GetWidth(), font->TextWidth(k.far.c_str(), -1) + 1);
        // The row's rectangle has to agree with the measured element, though the layout placed the
        // row before its width was known.
        EXPECT_EQ(tree->GetRoot()->ChildAt(150)->GetRect().right, 4 + texts[150]->GetWidth() + 4);
    }
    // A text changed while its width waits keeps a bound that holds for the
    // new text, or is measured at once when none can be given.
    tree->GetRoot()->RemoveAllChildren();
    tree->ScrollVertical(5, 0);
    std::vector<XiHandle<XiNodeTextElementImp>> texts;
    for (int i = 0; i < 100; ++i) {
        Node n = XiMake<XiHierNodeImp>(tree, false);
        texts.push_back(XiMake<XiNodeTextElementImp>(n, XiString("Item"), font));
        n->AddElement(texts.back());
        tree->GetRoot()->AddChild(n);
    }
    tree->RecalcLayout();
    // Precondition: the last row is out of view, so its width is still waiting when the text is
    // replaced.
    ASSERT_TRUE(texts[99]->IsWidthPending());
    const std::string longer = repeat("W", 80);
    texts[99]->SetText(XiString(longer.c_str()));
    EXPECT_TRUE(texts[99]->IsWidthPending());
    // The bound must cover the new, much longer text. One kept from "Item" would be far too small,
    // and the bar could go missing.
    EXPECT_GE(texts[99]->GetWidthBound(), font->TextWidth(longer.c_str(), -1) + 1);
    // Asking for the width while it is pending gives the exact figure, not the bound.
    EXPECT_EQ(texts[99]->GetWidth(), font->TextWidth(longer.c_str(), -1) + 1);
    ASSERT_TRUE(texts[98]->IsWidthPending());
    // The last byte is outside ASCII, so no bound can be given and the new text has to be measured
    // on the spot.
    texts[98]->SetText(XiString("caf\xe9"));
    EXPECT_FALSE(texts[98]->IsWidthPending());
    EXPECT_EQ(texts[98]->GetWidth(), font->TextWidth("caf\xe9", -1) + 1);
}

// The bound that spares measuring is never below the measured width, over
// faces with and without ligatures, sizes and styles; texts it cannot bound
// answer -1.
TEST_F(TreeTest, TheTextWidthBoundHoldsOverFacesSizesAndStyles) {
    Create();
    XinWindow* native = itf->GetWindowHandle();
    const char* faces[] = {"Arial", "Times New Roman", "Courier New", "DejaVu Sans", "DejaVu Serif"};
    // Chosen for what makes widths hard to predict: ligatures, kerned pairs, the widest and
    // narrowest letters, signs and a lone space.
    const char* texts[] = {"fi fl ffi office flag",
                           "WWWWWWWWMMMMMMMM",
                           "iiiiiiiiii",
                           "Item 12.34",
                           "AV To Ty Wa",
                           "@%&#~^_|",
                           " ",
                           "ffffffffffffffffffff",
                           "The quick brown fox jumps over the lazy dog 0123456789"};
    for (const char* face : faces)
        for (int32_t height : {-8, -11, -13, -16, -21, -32})
            for (int style = 0; style < 4; ++style) {
                // Names the failing combination; there are 5 faces * 6 heights * 4 styles = 120 of
                // them.
                SCOPED_TRACE(std::string(face) + " " + std::to_string(height) + " style " +
                             std::to_string(style));
                CXinFont* font = XinFontCreate();
                ASSERT_NE(font, nullptr);
                plat::LOGFONT lf{};
                std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
                lf.lfHeight = height;
                // The two low bits of style choose bold and italic separately, so 0 to 3 covers
                // plain, bold, italic and both.
                lf.lfWeight = (style & 1) ? 700 : 400;
                lf.lfItalic = (style & 2) ? 1 : 0;
                // The font object is emptied first and then filled from the record, so that it
                // holds the face under test and not what it was created with.
                font->DeleteObject();
                font->CreateFontIndirect(&lf);
                // Without a mapped font there is nothing to base a bound on, and -1 tells the
                // caller to measure.
                EXPECT_EQ(XiTextWidthBound(font, "abc", 3), -1); // not mapped yet
                XinWindowFontMap(native, font);
                for (const char* t : texts) {
                    const int32_t length = static_cast<int32_t>(std::strlen(t));
                    // Only the lower limit is checked: a bound that is too large costs a
                    // measurement, one that is too small would give a wrong layout.
                    EXPECT_GE(XiTextWidthBound(font, t, length), XinFontTextWidthGet(font, t, length)) << t;
                }
                // Three kinds of text without a bound: a byte above 127, a control character and
                // an empty text.
                EXPECT_EQ(XiTextWidthBound(font, "caf\xe9", 4), -1);
                EXPECT_EQ(XiTextWidthBound(font, "a\tb", 3), -1);
                EXPECT_EQ(XiTextWidthBound(font, "", 0), -1);
                XinFontDestroy(font);
            }
}

// With two panes far apart, over hidden rows and collapsed subtrees, a
// paint draws exactly the rows meeting a pane and a hit test in either pane
// finds the row under it.
TEST_F(TreeTest, PaintsAndHitsFindTheRowsOfBothPanes) {
    Create();
    auto rows = Rows(60, 4); // 100 pixels a group
    // The changes cover the ways a row can drop out: a hidden parent with its children, a
    // collapsed subtree, and one hidden child between shown ones.
    rows[3]->SetHidden(true);
    rows[7]->SetExpanded(false);
    rows[40]->ChildAt(2)->SetHidden(true);
    rows[41]->SetHidden(true);
    tree->RecalcLayout();
    XiRect r;
    tree->GetRect(r);
    tree->SetSplitPosition(r.top + 150);
    ASSERT_TRUE(tree->IsSplit());
    // Scrolling acts on the current pane, so each pane is selected before its position is set.
    tree->Panes().SelectPane(XiHierControlImp::kLowerPane);
    // Row 40 starts at 40 * 100 - 100 for the hidden row 3 - 80 for the collapsed row 7 = 3820, so
    // this stops a little above the hidden rows there.
    tree->ScrollVertical(5, 3500);
    tree->Panes().SelectPane(XiHierControlImp::kUpperPane);
    tree->ScrollVertical(5, 130);

    std::vector<XiHierNodeImp*> all;
    // Collects every node under the root, shown or not, parents before their children. It is a
    // std::function because the lambda has to call itself.
    std::function<void(XiHierNodeImp*)> walk = [&](XiHierNodeImp* n) {
        for (int32_t i = 0; i < n->GetChildCount(); ++i) {
            all.push_back(n->ChildAt(i));
            walk(n->ChildAt(i));
        }
    };
    walk(tree->GetRoot().Get());
    // A node is shown if neither it nor a node above it is hidden and all nodes above it are
    // expanded. Its own collapse does not matter, as that covers only its children.
    auto shown = [&](XiHierNodeImp* n) {
        for (XiHierNodeImp* p = n; p && !p->IsRoot(); p = p->GetParentPointer())
            if (p->IsHidden() || (p != n && !p->IsExpanded()))
                return false;
        return true;
    };
    tree->OnPaint(XiRect{});
    int met = 0;
    for (int pane : {XiHierControlImp::kUpperPane, XiHierControlImp::kLowerPane}) {
        tree->Panes().SelectPane(pane);
        const XiRect a = tree->GetVisibleArea();
        // The part of the content this pane shows, from its scroll down to the height of its area.
        const int32_t top = tree->GetPaneScroll(), bottom = top + a.bottom - a.top;
        for (XiHierNodeImp* n : all) {
            // Rows not shown are skipped first, since their rectangles may be left from an earlier
            // layout and could overlap the pane by chance.
            if (!shown(n) || n->GetRect().bottom <= top || n->GetRect().top >= bottom)
                continue;
            ++met;
            // The middle of the part inside the pane. The middle of the whole row could lie
            // outside the pane if the row is cut off at an edge.
            const int32_t middle =
                (std::max(n->GetRect().top, top) + std::min(n->GetRect().bottom, bottom)) / 2;
            // The hit test takes a window position, so the pane's scroll is taken off and its
            // area's top added.
            EXPECT_EQ(tree->HitTest(a.top + middle - top).Get(), n) << "row at " << n->GetRect().top;
        }
    }
    // Guards against a test that passes because hardly any row met a pane.
    ASSERT_GT(met, 10);
    for (XiHierNodeImp* n : all) {
        bool meets = false;
        for (int pane : {XiHierControlImp::kUpperPane, XiHierControlImp::kLowerPane}) {
            tree->Panes().SelectPane(pane);
            const XiRect a = tree->GetVisibleArea();
            const int32_t top = tree->GetPaneScroll();
            // One pane is enough. A row out of both must stay unpainted, and this is what catches
            // painting too much.
            meets =
                meets || (shown(n) && n->GetRect().bottom > top && n->GetRect().top < top + a.bottom - a.top);
        }
        const auto& painted = static_cast<FixedElement*>(n->ElementAt(0))->paintedAt;
        EXPECT_EQ(!painted.empty(), meets) << "row at " << n->GetRect().top;
    }
}

TEST_F(TreeTest, TheHorizontalBarComesAndGoesWithTheContentWidth) {
    Create();
    Rows(3);
    tree->RecalcLayout();
    EXPECT_FALSE(tree->HasHorizontalBar());
    EXPECT_EQ(tree->Panes().GetFooterHeight(), 0);
    // A row of 2000 pixels cannot fit, so the bar appears and takes its height from the
    // preferences as the footer.
    Node wide = Row(tree->GetRoot(), 16, 2000);
    tree->RecalcLayout();
    EXPECT_TRUE(tree->HasHorizontalBar());
    EXPECT_EQ(tree->Panes().GetFooterHeight(), static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight)));
    EXPECT_EQ(tree->Panes().GetHorizontalRange().maximum, tree->GetContentWidth());
    tree->ScrollHorizontal(3, 0); // a page right
    EXPECT_GT(tree->GetHorizontalScroll(), 0);
    tree->GetRoot()->RemoveChild(wide);
    // Back to the left edge before the layout, so that the bar is judged by the remaining rows and
    // not by an old scroll.
    tree->ScrollHorizontal(5, 0);
    tree->RecalcLayout();
    EXPECT_FALSE(tree->HasHorizontalBar());
    EXPECT_EQ(tree->Panes().GetFooterHeight(), 0);
}

TEST_F(TreeTest, RowsWithTextsGetToolTipsUnlessTheViewIsSplit) {
    Create();
    auto rows = Rows(5);
    // Tool tips go with the node's own text, which the fixture's rows do not set.
    for (const Node& n : rows)
        n->SetNodeText(XiString("tip"));
    tree->RecalcLayout();
    EXPECT_EQ(tree->GetToolTipRowCount(), 5);
    XiRect r;
    tree->GetRect(r);
    tree->SetSplitPosition(r.top + 100);
    ASSERT_TRUE(tree->IsSplit());
    // The split removes the tips at once, without a layout. They return with the layout after the
    // split is taken away.
    EXPECT_EQ(tree->GetToolTipRowCount(), 0);
    tree->SetSplitPosition(r.top);
    tree->RecalcLayout();
    EXPECT_EQ(tree->GetToolTipRowCount(), 5);
}

TEST_F(TreeTest, ACopyKeepsTheLookButNotTheTree) {
    // All values differ from one another, so a copy that mixes up two margins or the page sizes
    // cannot pass.
    tree->Settings().SetMargins(1, 2, 3, 4);
    tree->Settings().SetClickExpands(true);
    tree->Settings().SetMultipleSelection(true);
    tree->SetPages(5, 20);
    tree->SetToolTip(XiString("help"));
    Rows(3);
    auto copy = XiMake<XiHierControlImp>(*tree);
    EXPECT_EQ(copy->Settings().GetMarginTop(), 1);
    EXPECT_EQ(copy->Settings().GetMarginRight(), 4);
    EXPECT_TRUE(copy->Settings().GetClickExpands());
    EXPECT_TRUE(copy->Settings().GetMultipleSelection());
    EXPECT_EQ(copy->Settings().GetPageLines(), 5);
    EXPECT_EQ(copy->Settings().GetPageCharacters(), 20);
    EXPECT_STREQ(copy->ToolTipText().c_str(), "help");
    // The rows stay with the original: the copy has a root of its own without children.
    EXPECT_EQ(copy->GetRoot()->GetChildCount(), 0);
    EXPECT_NE(copy->GetRoot().Get(), tree->GetRoot().Get());
    // The new root must point to the copy. A pointer carried over would send rows added to the
    // copy to the first tree.
    EXPECT_EQ(copy->GetRoot()->GetControlPointer(), copy.Get());
}

TEST_F(TreeTest, FittingFollowsTheWindowSize) {
    Create();
    tree->Settings().SetFitHeight(true);
    XiSizeEvent size;
    size.width = 777;
    size.height = 250;
    // Only the height was set to fit, so the bottom follows the window while the right edge must
    // not take the width of 777.
    tree->OnSize(size);
    XiRect r;
    tree->GetRect(r);
    EXPECT_EQ(r.bottom, 250);
    EXPECT_NE(r.right, 777); // fit width is off
    // The size reported for a minimized window has to be ignored, or the tree would shrink to 100.
    size.minimized = true;
    size.height = 100;
    tree->OnSize(size);
    tree->GetRect(r);
    EXPECT_EQ(r.bottom, 250);
}

// A node that notes, after each expand or collapse, what a reader of row
// positions sees at that moment.
class NotingNode : public XiHierNodeImp {
public:
    // The log is borrowed from the caller. A node may be expanded or collapsed through this class
    // only while that log exists.
    NotingNode(const XiHierControlHandle& control, int id, std::vector<std::vector<int32_t>>* log)
        : XiHierNodeImp(control, false), id(id), log_(log) {}
    void SetExpanded(bool flag) override {
        XiHierNodeImp::SetExpanded(flag);
        XiHierControlImp* tree = GetControlPointer();
        // Counted before the reads below, since these may settle the layout that is still owed and
        // hide that there was any.
        owedSteps += tree->LayoutDebt().IsOwed() ? 1 : 0;
        tree->Panes().SelectPane(XiHierControlImp::kUpperPane);
        const XiRect area = tree->GetVisibleArea();
        const Node top = tree->HitTest(area.top + 1);
        // Nodes are logged by id because two runs build separate nodes, whose addresses could not
        // be compared.
        std::vector<int32_t> seen{id, tree->GetPaneScroll(), IdOf(top)};
        if (top.IsSet()) {
            const XiRect row = top->GetRect();
            seen.insert(seen.end(), {row.top, row.left, row.bottom, row.right});
        }
        // Limited to the first step, when the log is still empty. Reads far down the tree may
        // force the rest of the layout, and later steps should also be seen without that.
        if (farReads && log_->empty()) {
            // Rows far below the pane's top, read right after the first step.
            const Node& root = tree->GetRoot();
            const XiRect last = root->ChildAt(root->GetChildCount() - 1)->GetRect();
            seen.insert(seen.end(), {last.top, last.bottom});
            seen.push_back(IdOf(tree->HitTest(area.bottom - 2)));
        }
        log_->push_back(seen);
    }
    // The node must be empty or a NotingNode; it is cast without a check. -1 stands for no node.
    static int IdOf(const Node& node) { return node.IsSet() ? static_cast<const NotingNode&>(*node).id : -1; }
    int id;
    bool farReads = false;
    static inline int owedSteps = 0; // steps after which rows were owed a layout

private:
    std::vector<std::vector<int32_t>>* log_;
};

// Collapsing many nodes at once (SetExpandedAll) lays out only what it must
// and settles the rest later: over random trees, scroll positions, current
// nodes and split panes it must end exactly where collapsing the same nodes
// one by one ends, and what a reader sees after each step must agree.
TEST_F(TreeTest, ABatchOfCollapsesEndsWhereCollapsingOneByOneEnds) {
    // One tree serves all runs, so a run starts by undoing what the one before left: current node,
    // rows, split and scroll.
    Create();
    struct Outcome {
        std::vector<std::vector<int32_t>> log;
        std::vector<int32_t> state;
        bool moved = false;
    };
    // The same seed gives the same tree, scrolls and choices for both ways of collapsing. This
    // holds only while both ways draw the same random numbers, so no draw may depend on batch.
    auto run = [&](unsigned seed, bool batch) {
        Outcome out;
        std::mt19937 random(seed);
        tree->SetCurrentNode(Node(), true);
        tree->GetRoot()->RemoveAllChildren();
        XiRect r;
        tree->GetRect(r);
        tree->SetSplitPosition(r.top); // unsplit
        tree->Panes().SelectPane(XiHierControlImp::kUpperPane);
        tree->ScrollVertical(5, 0);
        std::vector<XiHandle<NotingNode>> nodes;
        // Up to four levels: each node goes under the root or under one of
        // the last few nodes made above the deepest level.
        std::vector<std::pair<XiHierNodeImp*, int>> parents{{tree->GetRoot().Get(), 0}};
        const int count = 60 + static_cast<int>(random() % 200);
        for (int i = 0; i < count; ++i) {
            auto n = XiMake<NotingNode>(tree, i, &out.log);
            // Elements of 12, 17 or 22 pixels, so rows differ in height and a mistake in one does
            // not cancel out against another.
            n->AddElement(XiMake<FixedElement>(12 + static_cast<int32_t>(random() % 3) * 5, 40));
            // One draw in five picks the root, the others one of the last three possible parents,
            // which makes deep chains likely. The first node goes under the root, as there is no
            // other parent yet.
            const size_t at =
                random() % 5 == 0 ? 0 : parents.size() - 1 - random() % std::min<size_t>(parents.size(), 3);
            (void)parents[at].first->AddChild(Node(n.Get()));
            // The root counts as 0 and nodes up to depth 3 may be parents, so the deepest nodes
            // are at depth 4.
            if (parents[at].second < 3)
                parents.push_back({n.Get(), parents[at].second + 1});
            nodes.push_back(n);
        }
        for (auto& n : nodes) {
            if (random() % 9 == 0)
                n->SetHidden(true);
            if (random() % 7 == 0)
                n->XiHierNodeImp::SetExpanded(false);
        }
        tree->SetLayoutDirty(true);
        tree->RecalcLayout();
        // Drawn even if the next line leaves the tree without a current node; it is a draw both
        // runs make alike.
        const auto& current = nodes[random() % nodes.size()];
        if (random() % 4 != 0)
            tree->SetCurrentNode(Node(current.Get()), true);
        if (random() % 3 == 0) {
            tree->SetSplitPosition(r.top + 120);
            tree->Panes().SelectPane(XiHierControlImp::kLowerPane);
            tree->ScrollVertical(5, static_cast<int32_t>(random() % 2000));
            tree->Panes().SelectPane(XiHierControlImp::kUpperPane);
        }
        tree->ScrollVertical(5, static_cast<int32_t>(random() % 2500));
        // From here on the log holds just the steps of the collapse under test.
        out.log.clear();
        // The upper pane's scroll before the collapse, used to tell whether the collapse moved it.
        const int32_t before = tree->GetPaneScroll();
        const bool farReads = random() % 2 == 0;
        for (auto& n : nodes)
            n->farReads = farReads;
        // The whole tree, or one top node's subtree with it.
        XiHierNodeImp* from = tree->GetRoot().Get();
        XiExpandReach reach = XiExpandReach::kBelowOnly;
        if (random() % 3 == 0) {
            // The root has at least one child, since the first node was added there, so the
            // remainder is never taken by zero.
            from = from->ChildAt(static_cast<int32_t>(random() % from->GetChildCount()));
            reach = XiExpandReach::kWithSelf;
        }
        if (batch) {
            from->SetExpandedAll(false, reach);
        } else {
            // The order is fixed before the first collapse: parents before children, skipping
            // nodes that are already collapsed. The logs can match only if the batch visits the
            // same nodes in this order.
            std::vector<XiHierNodeImp*> order;
            std::function<void(XiHierNodeImp*)> walk = [&](XiHierNodeImp* n) {
                order.push_back(n);
                for (int32_t i = 0; i < n->GetChildCount(); ++i)
                    walk(n->ChildAt(i));
            };
            walk(from);
            for (XiHierNodeImp* n : order)
                if ((n != from || reach == XiExpandReach::kWithSelf) && n->IsExpanded())
                    n->SetExpanded(false);
        }
        // Called twice, right after the collapse and after a full layout, so a batch that is right
        // only once all is laid out again would still fail.
        auto note = [&]() {
            for (int pane : {XiHierControlImp::kUpperPane, XiHierControlImp::kLowerPane}) {
                tree->Panes().SelectPane(pane);
                out.state.push_back(tree->GetPaneScroll());
            }
            tree->Panes().SelectPane(XiHierControlImp::kUpperPane);
            out.state.push_back(NotingNode::IdOf(tree->GetCurrentNode()));
            for (auto& n : nodes)
                out.state.push_back(n->IsSelected() ? n->id : -1);
        };
        note();
        // The first number noted is the upper pane's scroll after the collapse.
        out.moved = out.state.front() != before;
        tree->SetLayoutDirty(true);
        tree->RecalcLayout();
        note();
        // Noted after the full layout, together with the row positions, as the settled end state.
        out.state.push_back(NotingNode::IdOf(tree->Panes().GetTopNode()));
        // Rows under a collapsed or hidden node keep wherever they last
        // were, which nobody reads: the shown rows are compared.
        for (auto& n : nodes) {
            bool shown = true;
            for (const XiHierNodeImp* p = n.Get(); p && !p->IsRoot(); p = p->GetParentPointer())
                shown = shown && !p->IsHidden() && (p == n.Get() || p->IsExpanded());
            out.state.push_back(shown ? n->GetRect().top : -1);
            out.state.push_back(shown ? n->GetRect().bottom : -1);
        }
        return out;
    };
    int moved = 0, owing = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        // The counter is shared by all nodes, so it is cleared for each seed and read after the
        // batch run, before the single run can add to it.
        NotingNode::owedSteps = 0;
        const Outcome batch = run(seed, true);
        owing += NotingNode::owedSteps > 0 ? 1 : 0;
        const Outcome single = run(seed, false);
        // The logs compare what was seen after each step, the states compare how both runs end.
        EXPECT_EQ(batch.log, single.log);
        EXPECT_EQ(batch.state, single.state);
        moved += single.moved ? 1 : 0;
    }
    // Enough cases where the collapses moved the pane and left rows owed.
    EXPECT_GT(moved, 15);
    // Without these minimums the comparison could pass on trees where the batch had nothing to put
    // off.
    EXPECT_GT(owing, 15);
    tree->SetCurrentNode(Node(), true);
    // Removes the nodes whose log belonged to a finished run, before the fixture tears the tree
    // down.
    tree->GetRoot()->RemoveAllChildren();
}

// What a paint leaves once the pane's scroll was corrected to show a full
// page (the bottom row at the end of the content pulls the top row up): the
// rows, the content's size, the shown range, the scroll and its bar, and the
// places of the edit fields are what a layout from scratch at that scroll
// gives.
struct PaintedState {
    // Rectangles are copied, so a later layout cannot change a noted state. The two node pointers
    // below are compared by identity.
    std::vector<XiRect> rows, edits;
    int32_t contentHeight = 0, contentWidth = 0, scroll = 0;
    const XiHierNodeImp *top = nullptr, *bottom = nullptr;
    XiHierScrollRange vertical, horizontal;
};

TEST_F(TreeTest, APaintAfterTheRangeMovedLeavesWhatAFreshLayoutGives) {
    Create();
    // Parents with children; every third parent carries an edit field.
    std::vector<Node> nodes;
    std::vector<XiHandle<XiNodeFieldElementImp>> fields;
    // The parents are top rows, and the fields go on them, so the rows with fields stay shown when
    // all is collapsed.
    auto rows = Rows(100, 3);
    for (size_t i = 0; i < rows.size(); ++i) {
        nodes.push_back(rows[i]);
        if (i % 3 == 0) {
            fields.push_back(
                XiMake<XiNodeFieldElementImp>(60 + static_cast<int32_t>(i), XiFontHandle(), false));
            fields.back()->SetText(XiString("field"));
            rows[i]->AddElement(fields.back());
        }
        for (int32_t j = 0; j < rows[i]->GetChildCount(); ++j)
            nodes.push_back(Node(rows[i]->ChildAt(j)));
    }
    // Reads the tree as it is and asks for no layout, so the state is the one the paint left.
    auto note = [&]() {
        PaintedState s;
        for (const Node& n : nodes)
            s.rows.push_back(n->GetRect());
        for (const auto& f : fields)
            s.edits.push_back(f->GetEditor() ? f->GetEditor()->rect : XiRect{});
        s.contentHeight = tree->Panes().GetContentHeight();
        s.contentWidth = tree->GetContentWidth();
        s.scroll = tree->GetPaneScroll();
        s.top = tree->Panes().GetTopNode().Get();
        s.bottom = tree->Panes().GetBottomNode().Get();
        s.vertical = tree->Panes().GetVerticalRange(XiHierControlImp::kUpperPane);
        s.horizontal = tree->Panes().GetHorizontalRange();
        return s;
    };
    auto expectSame = [](const PaintedState& a, const PaintedState& b) {
        // A failed size check leaves this lambda only, not the test, and keeps the loops below
        // from reading past the shorter list.
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (size_t i = 0; i < a.rows.size(); ++i)
            EXPECT_EQ(a.rows[i], b.rows[i]) << "row " << i;
        ASSERT_EQ(a.edits.size(), b.edits.size());
        for (size_t i = 0; i < a.edits.size(); ++i)
            EXPECT_EQ(a.edits[i], b.edits[i]) << "edit " << i;
        EXPECT_EQ(a.contentHeight, b.contentHeight);
        EXPECT_EQ(a.contentWidth, b.contentWidth);
        EXPECT_EQ(a.scroll, b.scroll);
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.bottom, b.bottom);
        EXPECT_EQ(a.vertical.maximum, b.vertical.maximum);
        EXPECT_EQ(a.vertical.page, b.vertical.page);
        EXPECT_EQ(a.vertical.position, b.vertical.position);
        EXPECT_EQ(a.horizontal.maximum, b.horizontal.maximum);
        EXPECT_EQ(a.horizontal.position, b.horizontal.position);
    };
    // Lays out the collapsed tree and picks one of its ends before expanding, so the expansion
    // begins from a known scroll at the top or the bottom.
    auto expandAllFrom = [&](bool bottom) {
        tree->GetRoot()->SetExpandedAll(false, XiExpandReach::kBelowOnly);
        tree->SetLayoutDirty(true);
        tree->RecalcLayout();
        tree->ScrollVertical(5, bottom ? tree->Panes().GetContentHeight() : 0);
        tree->GetRoot()->SetExpandedAll(true, XiExpandReach::kBelowOnly);
        tree->RecalcLayout();
    };
    const struct {
        const char* name;
        // The cases share one tree and run in order; each first expands or collapses everything,
        // so it does not depend on where the last one stopped.
        std::function<void()> change;
        const XiHierNodeImp* endsAt; // the last row when the page ends at the content's end
    } cases[] = {
        {"expand all at the top", [&] { expandAllFrom(false); }, nullptr},
        {"expand all from the bottom of the collapsed tree", [&] { expandAllFrom(true); }, nullptr},
        {"a scroll past the page that the range pulls back",
         [&] {
             tree->GetRoot()->SetExpandedAll(true, XiExpandReach::kBelowOnly);
             tree->SetLayoutDirty(true);
             tree->RecalcLayout();
             // Leaves just 30 pixels of content in the pane. The range then has to pull the scroll
             // back until the page is full again.
             tree->SetPaneScroll(tree->Panes().GetContentHeight() - 30);
             tree->RecalcLayout();
         },
         nodes.back().Get()},
        {"collapse all from the bottom of the expanded tree",
         [&] {
             tree->GetRoot()->SetExpandedAll(true, XiExpandReach::kBelowOnly);
             tree->SetLayoutDirty(true);
             tree->RecalcLayout();
             tree->ScrollVertical(5, tree->Panes().GetContentHeight());
             // The scroll is at the end of the long tree, far past the end of the collapsed one,
             // so it must come back to the last top row.
             tree->GetRoot()->SetExpandedAll(false, XiExpandReach::kBelowOnly);
             tree->RecalcLayout();
         },
         rows.back().Get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        tree->OnPaint(XiRect{});
        const PaintedState painted = note();
        const XiRect area = tree->GetVisibleArea();
        const int32_t page = area.bottom - area.top;
        // The checks below read through both pointers, so the test stops here if a row is missing.
        ASSERT_NE(painted.top, nullptr);
        ASSERT_NE(painted.bottom, nullptr);
        EXPECT_EQ(painted.scroll, painted.top->GetRect().top);
        // The page is filled to within less than 20 pixels of its end, the height of a plain row.
        EXPECT_GT(painted.bottom->GetRect().bottom - painted.scroll, page - 20);
        if (c.endsAt) {
            // A full page ends at the last row.
            EXPECT_EQ(painted.bottom, c.endsAt);
            EXPECT_EQ(painted.contentHeight, c.endsAt->GetRect().bottom);
            // The last row also fits completely: from the scroll to its bottom edge is no more
            // than a page.
            EXPECT_LE(c.endsAt->GetRect().bottom - painted.scroll, page);
        }
        EXPECT_EQ(painted.vertical.maximum, painted.contentHeight);
        EXPECT_EQ(painted.vertical.page, page);
        EXPECT_EQ(painted.vertical.position, painted.scroll);
        // Each edit stands in its row at this scroll.
        for (size_t i = 0; i < fields.size(); ++i) {
            const XiRect& row = rows[3 * i]->GetRect();
            const XiRect& edit = painted.edits[i];
            // Row rectangles are in content coordinates and edits in window ones, hence the shift
            // by the area's top and the scroll. Fields outside the pane are checked as well, since
            // their edits must follow too.
            EXPECT_GE(edit.top, row.top + area.top - painted.scroll) << "edit " << i;
            EXPECT_LE(edit.bottom, row.bottom + area.top - painted.scroll) << "edit " << i;
        }
        // The second state comes from laying out everything again at the scroll the paint left.
        // Any row, range or edit that the paint left out of date shows up as a difference.
        tree->SetLayoutDirty(true);
        tree->RecalcLayout();
        tree->OnPaint(XiRect{});
        expectSame(painted, note());
    }
}

} // namespace
} // namespace xi_test
