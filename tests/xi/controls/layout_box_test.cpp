/*
 * Tests the layout box, which measures its children to get its own sizes and then shares a
 * rectangle out among them along its direction. Most tests build a box with BoxOf over Block
 * children of fixed sizes, call MeasureLayout, then ArrangeLayout, and compare the rectangles the
 * blocks recorded; arranging relies on the sizes from measuring. Later tests turn to what a box
 * does beyond placing: linking tab stops, passing on visibility, giving back references on
 * detaching, and laying out again when a text changes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/controls/button.h"
#include "xi/controls/control_group.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/line.h"
#include "xi/controls/section.h"
#include "xi/controls/text.h"

namespace xi_test {
namespace {

// A control of fixed sizes that records where it was put.
class Block : public XiSelfDrawnImp {
    XI_TYPE_KIND(Block, XiSelfDrawnImp)

public:
    Block(int32_t preferred_w, int32_t preferred_h, int32_t max_w = 0, int32_t max_h = 0, int32_t min_w = 0,
          int32_t min_h = 0)
        : XiSelfDrawnImp(0, XiRect{}) {
        // Here the order is preferred, minimum, maximum, while the constructor takes the maximum
        // before the minimum because tests set it more often.
        GetLayoutSizes() = XiLayoutSizes{preferred_w, preferred_h, min_w, min_h, max_w, max_h};
    }
    void MeasureLayout(const XiHandle<XiWindowImp>&) override {}
    void ArrangeLayout(const XiRect& rect, bool) override {
        SetLayoutRect(rect);
        // Counts arranging passes, not changes of place: a second pass over the same rectangle
        // counts too.
        ++arranged;
    }
    int arranged = 0;
};

class BoxTest : public ControlsTest {
protected:
    // A box over the blocks, each held by the test.
    XiHandle<XiBoxImp> BoxOf(bool horizontal, const std::vector<XiHandle<XiControlImp>>& children) {
        auto box = XiMake<XiBoxImp>(0, horizontal);
        for (const auto& c : children) {
            // Keeps children alive even when the caller passed temporaries, since the box only
            // points at controls that others hold.
            held.push_back(c);
            box->AddChild(c);
        }
        return box;
    }
    std::vector<XiHandle<XiControlImp>> held;
};

// Each child costs its preferred height plus a margin of 1 on either side: 102 + 302 = 404. With
// 804 there are 400 to spare, shared 1 to 3 like the preferred heights, so the blocks get 100 +
// 100 and 300 + 300. The second top is then 1 + 200 + 2 = 203. Across its direction the box adds
// no margin and takes the widest child, 60.
TEST_F(BoxTest, AVerticalBoxSharesItsHeightByPreferredSizes) {
    struct Case {
        const char* name;
        int32_t height;
        std::vector<int32_t> tops, heights;
        int passes;
    } cases[] = {
        {"preferred size", 404, {1, 103}, {100, 300}, 1},
        {"twice the room", 804, {1, 203}, {200, 600}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = XiMake<Block>(40, 100), b = XiMake<Block>(60, 300);
        auto box = BoxOf(false, {a, b});
        box->MeasureLayout(window);
        EXPECT_EQ(box->GetLayoutSizes().preferred_height, 404);
        EXPECT_EQ(box->GetLayoutSizes().preferred_width, 60);
        box->ArrangeLayout(XiRect{0, 0, c.height, 80}, false);
        const XiRect& ra = a->GetLayoutRect();
        const XiRect& rb = b->GetLayoutRect();
        EXPECT_EQ((std::vector<int32_t>{ra.top, rb.top}), c.tops);
        EXPECT_EQ((std::vector<int32_t>{ra.bottom - ra.top, rb.bottom - rb.top}), c.heights);
        EXPECT_EQ(ra.right - ra.left, 80); // across the whole width
        // Exact room is settled in one pass; sharing out spare room takes a second.
        EXPECT_EQ(a->arranged, c.passes);
    }
}

TEST_F(BoxTest, ChildLimitsAndWhatCounts) {
    // A child that may not grow keeps its maximum; the others share the rest.
    auto capped = XiMake<Block>(10, 100, 0, 50), free1 = XiMake<Block>(10, 100), free2 = XiMake<Block>(10, 100);
    auto box = BoxOf(false, {capped, free1, free2});
    box->MeasureLayout(window);
    // Of 606, three children use 6 for margins, leaving 600. The capped child takes its 50, below
    // its preferred 100, and the other 550 are halved into 275 each.
    box->ArrangeLayout(XiRect{0, 0, 606, 10}, false);
    EXPECT_EQ(capped->GetLayoutRect().bottom - capped->GetLayoutRect().top, 50);
    EXPECT_EQ(free1->GetLayoutRect().bottom - free1->GetLayoutRect().top, 275);
    EXPECT_EQ(free2->GetLayoutRect().bottom - free2->GetLayoutRect().top, 275);

    struct Case {
        const char* name;
        bool hidden, reserve;
        int32_t preferred;
    } cases[] = {
        {"shown", false, false, 2 * (100 + 2)},
        {"hidden", true, false, 100 + 2},
        {"hidden with its place kept", true, true, 2 * (100 + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = XiMake<Block>(10, 100), second = XiMake<Block>(10, 100);
        // Hiding alone drops the child together with its margin; reserving its place keeps both in
        // the sum.
        second->SetShown(!c.hidden);
        second->SetLayoutReserve(c.reserve);
        auto b = BoxOf(false, {first, second});
        b->MeasureLayout(window);
        EXPECT_EQ(b->GetLayoutSizes().preferred_height, c.preferred);
    }
}

// Space holders add to a box only beside a real child. On their own they measure as 0, even when
// one of them has sizes of 20.
TEST_F(BoxTest, OnlySpaceHoldersMeasureNothing) {
    auto s1 = XiMake<XiSpaceHolderImp>(0), s2 = XiMake<XiSpaceHolderImp>(0);
    s1->GetLayoutSizes() = XiLayoutSizes{20, 20, 20, 20, 20, 20};
    auto box = BoxOf(true, {s1, s2});
    box->MeasureLayout(window);
    EXPECT_EQ(box->GetLayoutSizes().preferred_width, 0);
    EXPECT_EQ(box->GetLayoutSizes().preferred_height, 0);
    EXPECT_EQ(box->GetLayoutSizes().maximum_width, 0);

    auto with = BoxOf(true, {XiMake<XiSpaceHolderImp>(0), XiMake<Block>(30, 10)});
    with->MeasureLayout(window);
    // In a horizontal box each child adds 10 for margins. The space holder brings a preferred
    // width of 1, so the sum is 11 + 40 = 51.
    EXPECT_EQ(with->GetLayoutSizes().preferred_width, (1 + 10) + (30 + 10));
}

// The average of 10, 20 and 60 is 30, and three shares of 30 + 2 make 96. Arranging in exactly 96
// leaves nothing to share out, so each child gets the plain average.
TEST_F(BoxTest, EqualSizesGiveEveryChildTheAverage) {
    auto a = XiMake<Block>(5, 10), b = XiMake<Block>(5, 20), c = XiMake<Block>(5, 60);
    auto box = BoxOf(false, {a, b, c});
    box->SetEqualSizes(true);
    box->MeasureLayout(window);
    EXPECT_EQ(box->GetEqualPreferred(), 30);
    EXPECT_EQ(box->GetLayoutSizes().preferred_height, (30 + 2) * 3);
    box->ArrangeLayout(XiRect{0, 0, 96, 5}, false);
    for (Block* child : {a.Get(), b.Get(), c.Get()})
        EXPECT_EQ(child->GetLayoutRect().bottom - child->GetLayoutRect().top, 30);
}

TEST_F(BoxTest, LabelFirstRowsTakeTheWidestLabel) {
    auto label1 = XiMake<Block>(30, 10, 30, 10), field1 = XiMake<Block>(100, 10);
    auto label2 = XiMake<Block>(50, 10, 50, 10), field2 = XiMake<Block>(100, 10);
    auto row1 = BoxOf(true, {label1, field1}), row2 = BoxOf(true, {label2, field2});
    row1->SetLabelFirst(true);
    row2->SetLabelFirst(true);
    held.push_back(row1);
    held.push_back(row2);
    auto column = BoxOf(false, {row1, row2});
    // The rows learn the common label width only from the column that holds them, while it
    // measures.
    column->MeasureLayout(window);
    EXPECT_EQ(row1->GetLabelWidth(), 50);
    EXPECT_EQ(row2->GetLabelWidth(), 50);
    EXPECT_EQ(row1->GetLayoutSizes().preferred_width, row2->GetLayoutSizes().preferred_width);
    column->ArrangeLayout(XiRect{0, 0, 100, 400}, false);
    EXPECT_EQ(field1->GetLayoutRect().left, field2->GetLayoutRect().left);
    // The shared width of 50 overrides this label's own maximum of 30; otherwise the fields would
    // not line up.
    EXPECT_EQ(label1->GetLayoutRect().right - label1->GetLayoutRect().left, 50);
}

// Adding a line to a box sets its direction: upright in a horizontal box, level in a vertical one.
// The second line starts out vertical to show that an earlier setting is replaced.
TEST_F(BoxTest, ALineRunsAcrossTheBox) {
    auto across = XiMake<XiLineImp>(0, XiPoint{}, XiPoint{});
    auto along = XiMake<XiLineImp>(0, XiPoint{}, XiPoint{});
    along->SetVertical(1);
    BoxOf(true, {across});
    BoxOf(false, {along});
    EXPECT_TRUE(across->IsVertical());
    EXPECT_FALSE(along->IsVertical());
    EXPECT_TRUE(across->IsInLayoutBox());
}

TEST_F(BoxTest, SizeEventsArrangeUnlessMinimisedOrHeld) {
    auto a = XiMake<Block>(10, 10);
    auto box = BoxOf(false, {a});
    box->MeasureLayout(window);
    XiSizeEvent minimised{300, 200, true, false};
    box->OnSize(minimised);
    // A minimised window's size is ignored, so the children keep their last layout.
    EXPECT_EQ(a->arranged, 0);
    XiSizeEvent sized{300, 200, false, false};
    box->OnSize(sized);
    EXPECT_GT(a->arranged, 0);
    EXPECT_EQ(a->GetLayoutRect().right, 300);
    // Once the box sits in another layout box it no longer answers size events itself.
    box->SetInLayoutBox(true);
    const int before = a->arranged;
    box->OnSize(sized);
    EXPECT_EQ(a->arranged, before);
}

// With aligned columns, the nth children of all rows share the width of the widest one. Column one
// is 40 wide because of the first row, so the second row measures 40 + 10 although its own child
// prefers 20.
TEST_F(BoxTest, ColumnsGrowWhenAChildBoxGainsChildren) {
    auto r1a = XiMake<Block>(40, 10), r2a = XiMake<Block>(20, 10);
    auto row1 = BoxOf(true, {r1a}), row2 = BoxOf(true, {r2a});
    held.push_back(row1);
    held.push_back(row2);
    auto column = BoxOf(false, {row1, row2});
    column->SetAlignColumns(true);
    column->MeasureLayout(window);
    EXPECT_EQ(row2->GetLayoutSizes().preferred_width, 40 + 10); // the first column's width
    // A row that gains children after the first measure still lines up,
    // and nothing is written past the columns.
    auto r2b = XiMake<Block>(70, 10), r2c = XiMake<Block>(5, 10);
    held.push_back(r2b);
    held.push_back(r2c);
    row2->AddChild(r2b);
    row2->AddChild(r2c);
    // Measuring again must make room for the two new columns. The second row now needs 50 + 80 +
    // 15 = 145, while the first, with one child, stays at 50.
    column->MeasureLayout(window);
    EXPECT_EQ(row2->GetLayoutSizes().preferred_width, (40 + 10) + (70 + 10) + (5 + 10));
    EXPECT_EQ(row1->GetLayoutSizes().preferred_width, 40 + 10);
    // The width of 145 is just what the longer row prefers, so no spare room blurs the column
    // widths.
    column->ArrangeLayout(XiRect{0, 0, 100, 145}, false);
    // The second row's first child is as wide as the first column, whose
    // width the first row set.
    EXPECT_EQ(r2a->GetLayoutRect().right - r2a->GetLayoutRect().left, 40);
    EXPECT_EQ(r2b->GetLayoutRect().right - r2b->GetLayoutRect().left, 70);
}

// With all preferred heights at 0 there is no proportion to share by, so each child gets its
// minimum instead, 7 and then 3.
TEST_F(BoxTest, CountedChildrenWithoutPreferredSizeGetTheirMinimum) {
    auto a = XiMake<Block>(10, 0, 0, 0, 0, 7), b = XiMake<Block>(10, 0, 0, 0, 0, 3);
    auto box = BoxOf(false, {a, b});
    // Margins count towards the preferred height, so they must go for the total to be 0.
    box->SetMargin(0);
    box->SetMaxMargin(0);
    box->MeasureLayout(window);
    ASSERT_EQ(box->GetLayoutSizes().preferred_height, 0);
    box->ArrangeLayout(XiRect{0, 0, 100, 10}, false);
    EXPECT_EQ(a->GetLayoutRect().bottom - a->GetLayoutRect().top, 7);
    EXPECT_EQ(b->GetLayoutRect().bottom - b->GetLayoutRect().top, 3);
    EXPECT_EQ(b->GetLayoutRect().top, 7);
}

TEST_F(BoxTest, TheBoxLinksItsTabStopsIntoARingAndHidesItsChildren) {
    auto b1 = XiMake<XiButtonImp>(21, XiString("A"), XiRect{});
    auto b2 = XiMake<XiButtonImp>(22, XiString("B"), XiRect{});
    // Cleared first, so that the links checked below can come only from BuildTabOrder.
    b1->SetNextFocusId(0);
    b2->SetNextFocusId(0);
    auto text = XiMake<XiTextImp>(23, XiRect{}, XiString("T"));
    auto box = BoxOf(true, {text, b1, b2});
    // The text comes first in the box but is no tab stop, so it is passed over here and in the
    // ring, which runs 21, 22 and back to 21.
    EXPECT_EQ(box->FirstTabStop(), 21);
    box->BuildTabOrder();
    EXPECT_EQ(b1->GetNextFocusId(), 22);
    EXPECT_EQ(b2->GetNextFocusId(), 21);

    box->SetShown(false);
    EXPECT_FALSE(box->IsVisible());
    EXPECT_FALSE(b1->IsVisible());
    // Hiding the box leaves the button's own flag alone, which is why showing the box brings the
    // button back.
    EXPECT_TRUE(b1->IsShownItself());
    box->SetShown(true);
    EXPECT_TRUE(b2->IsVisible());
}

// A box, a group and a section point at controls that other parents hold:
// detaching the tree gives back each control's parent reference once.
TEST_F(BoxTest, DetachingGivesBackEachParentsReferenceOnce) {
    auto form = XiMake<XiFormImp>(0);
    auto field = XiMake<XiFieldImp>(7, XiPoint{}, 10, 20);
    form->AddChild(field);
    auto text = XiMake<XiTextImp>(8, XiRect{}, XiString("t"));
    auto box = XiMake<XiBoxImp>(0, false);
    auto group = XiMake<XiGroupImp>(0);
    auto section = XiMake<XiSectionImp>(0);
    itf->AddChild(form);
    itf->AddChild(text);
    itf->AddChild(box);
    itf->AddChild(group);
    itf->AddChild(section);
    box->AddChild(field);
    box->AddChild(text);
    group->AddChild(field);
    section->AddChild(text);
    CreateWith({});
    ASSERT_EQ(group->GetChildCount(), 1);
    // Counted after creation, so that references taken while creating are in both numbers. The
    // local handles keep the controls alive, and their counts readable, after the detaching.
    const int32_t fieldRefs = field->GetRefCount(), textRefs = text->GetRefCount();
    itf->DetachTree();
    EXPECT_EQ(field->GetRefCount(), fieldRefs - 1) << "the form's reference only";
    EXPECT_EQ(text->GetRefCount(), textRefs - 1) << "the interface's reference only";
    EXPECT_TRUE(field->IsDetached());
}

// A text's new text lays the window out again where a box holds the text:
// the box measures it again, and its neighbour moves. A text outside every box
// keeps its rectangle.
TEST_F(BoxTest, ANewTextInABoxMovesItsNeighbours) {
    auto boxed = XiMake<XiTextImp>(31, XiRect{}, XiString("a"));
    auto neighbour = XiMake<XiTextImp>(32, XiRect{}, XiString("b"));
    auto free = XiMake<XiTextImp>(33, XiRect{200, 10, 216, 40}, XiString("c"));
    auto box = XiMake<XiBoxImp>(0, true);
    itf->AddChild(box);
    itf->AddChild(boxed);
    itf->AddChild(neighbour);
    itf->AddChild(free);
    box->AddChild(boxed);
    box->AddChild(neighbour);
    CreateWith({});
    // Gives a settled layout first; otherwise the rectangles noted as before might not come from
    // the box.
    itf->Relayout();
    XiRect before, after, boxedBefore, boxedAfter, freeBefore, freeAfter;
    neighbour->GetRect(before);
    boxed->GetRect(boxedBefore);
    free->GetRect(freeBefore);
    boxed->SetText(XiString("a much longer text than before"));
    neighbour->GetRect(after);
    boxed->GetRect(boxedAfter);
    const int32_t grown = (boxedAfter.right - boxedAfter.left) - (boxedBefore.right - boxedBefore.left);
    // The bound uses a text one word shorter than the real one, so small differences in measuring
    // do not matter.
    EXPECT_GT(grown, TextWidth("a much longer text than") - TextWidth("a"));
    EXPECT_GT(after.left, before.left);
    EXPECT_GE(after.left, boxedAfter.right) << "the neighbour stays beside the grown text";
    free->SetText(XiString("a much longer text than before"));
    free->GetRect(freeAfter);
    EXPECT_EQ(freeAfter, freeBefore);
}

} // namespace
} // namespace xi_test
