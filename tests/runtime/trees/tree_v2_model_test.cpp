// The self-drawn tree's definition, scrolling, layout and update brackets,
// the node definitions' paths and row actions, the row model against its
// own walk and against Qt's tree view, and the selection and the paths.
#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/trees/tree_v2_path_pattern.h"
#include "tests/runtime/trees/tree_v2_fixture.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/lib/preferences.h"
#include "xin/services/scroll_clipboard.h"

namespace {

using namespace treev2test;
// The row of a tree, not the record row of the first generation's fixture.
using treev2test::Row;

// --- Definition ------------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, BothObjectIdsBuildTheTreeWithItsNodesInDefinitionOrder) {
    // Both type ids must build the same tree, so the checks run once for each id. Closing the
    // window at the end of a round gives the second id a window of its own.
    for (XiResKeywordId type : {kXiTypeTreeV2, kXiTypeTreeV2Alias}) {
        SCOPED_TRACE(type);
        XiCvTreeV2Imp* tree = ShowTree({ActionNode("a"), ActionNode("b", {ActionNode("b1")})}, type);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->RootNode().GetChildCount(), 2);
        EXPECT_EQ(tree->GetRowCount(), 2) << "children start collapsed";
        EXPECT_EQ(TextOf(*Row(*tree, 0)), "a");
        EXPECT_EQ(TextOf(*Row(*tree, 1)), "b");
        // Levels count from 0 at the top-level nodes, so b1 below b has level 1. The node is
        // reached through the definitions, because b is collapsed and b1 has no row yet.
        EXPECT_EQ(NodeChild(*NodeChild(tree->RootNode(), 1), 0)->GetLevel(), 1);
        EXPECT_TRUE(ReadIds().empty());
        CloseWindow();
    }
}

// The first sibling sets the kind for its level: after the action node a, the database node
// deviates. It is reported once as 3094 and still counts as a child, which is why the first case
// keeps 3 top-level nodes. The action node c behind it agrees with a and adds no second report.
TEST_F(SelfDrawnTreeTest, MixedNodeKindsAreReportedOnceAtTheDeviatingNodeWhichIsKept) {
    const Def database = DComp(3608, {DStr(3000, "d")});
    struct Case {
        const char* name;
        std::vector<Def> nodes;
        int32_t topLevel;
    } cases[] = {
        {"top level", {ActionNode("a"), database, ActionNode("c")}, 3},
        {"below a node", {ActionNode("a", {ActionNode("a1"), database})}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh error group in each round keeps the first case's 3094 out of the second case's
        // list, which must hold exactly one id.
        readErrors = XiMake<XiErrorGroupImp>();
        XiCvTreeV2Imp* tree = ShowTree(c.nodes);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(ReadIds(), std::vector<std::string>{"3094"});
        EXPECT_EQ(tree->RootNode().GetChildCount(), c.topLevel);
        CloseWindow();
    }
}

// A negative spacing is refused and the value held before it stays. In the first case -1 leaves
// the default 6 in place. In the third, -5 is refused for 1689 but the 4 behind it is still taken,
// so reading goes on after the report. Zero is a valid spacing and gives no report, as the second
// case shows.
TEST_F(SelfDrawnTreeTest, NegativeSpacingsAreReportedAndKeepTheirValue) {
    struct Case {
        std::vector<Def> spacings;
        std::vector<int32_t> expected;
        bool reported;
    } cases[] = {
        {{DInt(1686, -1)}, {6, 6, 0, 0}, true},
        {{DInt(1686, 0), DInt(1687, 0)}, {0, 0, 0, 0}, false},
        {{DInt(1688, 3), DInt(1689, -5), DInt(1689, 4)}, {6, 6, 3, 4}, true},
    };
    for (const Case& c : cases) {
        readErrors = XiMake<XiErrorGroupImp>();
        XiCvTreeV2Imp* tree = ShowTree(c.spacings);
        ASSERT_NE(tree, nullptr);
        int32_t s[4];
        // The four values come back in the order of the ids 1686 to 1689, which is the order of
        // the expected lists: the 3 given for 1688 is the third entry of {6, 6, 3, 4}.
        tree->GetSpacings(&s[0], &s[1], &s[2], &s[3]);
        EXPECT_EQ(std::vector<int32_t>(s, s + 4), c.expected);
        EXPECT_EQ(ReadIds(), c.reported ? std::vector<std::string>{"729"} : std::vector<std::string>{});
        CloseWindow();
    }
}

TEST_F(SelfDrawnTreeTest, TheSplitFlagDecidesTheThirdIdAndTheSplitBox) {
    for (bool split : {true, false}) {
        SCOPED_TRACE(split);
        XiCvTreeV2Imp* tree = ShowTree({DFlag(3727, split), ActionNode("a")});
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->Panes().GetFirstPane(), nullptr);
        EXPECT_GT(tree->BarIds().GetHorizontal(), 0);
        EXPECT_GT(tree->BarIds().GetFirstPane(), tree->BarIds().GetHorizontal());
        // The second pane's id is positive only for a tree that may split; the horizontal bar and
        // the first pane have ids in both rounds.
        EXPECT_EQ(tree->BarIds().GetSecondPane() > 0, split);
        EXPECT_EQ(tree->Panes().GetFirstPane()->HasSplitBox(), split);
        XiHandle<XiControlImp> found;
        tree->FindControlById(found, tree->BarIds().GetFirstPane());
        EXPECT_EQ(found.Get(), tree);
        tree->FindControlById(found, tree->BarIds().GetSecondPane());
        // The handle still holds the tree from the lookup before. Without the split flag the
        // expectation therefore also requires that a failed lookup clears or replaces what the
        // handle held.
        EXPECT_EQ(found.Get() == tree, split);
        plat::PumpUntilIdle();
        XiRect control;
        tree->GetRect(control);
        tree->Paint(control);
        // The box is read after a paint of the whole control. A tree that cannot split must end
        // with a box of height 0, so that it takes no space from the pane.
        const XiRect& box = tree->Splitter().GetRect();
        EXPECT_EQ(box.bottom - box.top, split ? kXiTreeV2SplitterHeight : 0);
        CloseWindow();
    }
}

// --- Scrolling, layout and update brackets --------------------------------------------------------

TEST_F(SelfDrawnTreeTest, HorizontalScrollingStepsAndClampsTheOffset) {
    // The expected offsets follow from a line step of 5 and a page step of 30. Five line steps
    // give 25, and a page forward and a line back give 30 - 5 = 25. A page back from 20 would give
    // -10 and is clamped to 0; a thumb of 500 is clamped to 300.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> events; // action, thumb
        int32_t offset;
    } cases[] = {
        {"five line steps", {{2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}}, 25},
        {"a thumb beyond the range", {{5, 500}}, 300},
        {"a page back from 20", {{6, 20}, {3, 0}}, 0},
        {"page forward and a line back", {{4, 0}, {1, 0}}, 25},
        {"codes of 7 and more change nothing", {{6, 40}, {7, 0}, {9, 200}}, 40},
    };
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a")});
    ASSERT_NE(tree, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one tree, so the offset is put back to 0 first; otherwise a case would
        // start where the one before it ended.
        ASSERT_TRUE(tree->ScrollBarEvent(tree->BarIds().GetHorizontal(), 6, 0));
        for (auto [action, thumb] : c.events)
            EXPECT_TRUE(tree->ScrollBarEvent(tree->BarIds().GetHorizontal(), action, thumb));
        EXPECT_EQ(tree->Panes().GetHorizontalOffset(), c.offset);
    }
    // An id that is not the tree's own bar is refused, and the offset must still be the 40 that
    // the last case left.
    EXPECT_FALSE(tree->ScrollBarEvent(9999, 2, 0));
    EXPECT_EQ(tree->Panes().GetHorizontalOffset(), 40);
}

TEST_F(SelfDrawnTreeTest, TintAndColourDefaults) {
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a")});
    ASSERT_NE(tree, nullptr);
    const XiColor face(XinColorSystemGet(2));
    const XiColor tint = tree->GetTintColour();
    // The tint is the face colour with red and green lowered by 60 and blue raised by 40, each
    // held within 0 to 255. A face of (192, 192, 192) gives (132, 132, 232); a red of 30 gives 0
    // and not a negative value.
    EXPECT_EQ(tint.Red(), std::max(0, face.Red() - 60));
    EXPECT_EQ(tint.Green(), std::max(0, face.Green() - 60));
    EXPECT_EQ(tint.Blue(), std::min(255, face.Blue() + 40));
    XiColor colour;
    // With no expression defined, the first two colours give the word that means no colour, while
    // the third falls back to a real grey.
    EXPECT_EQ(tree->EvalColour1(colour).word, 0x80000000u);
    EXPECT_EQ(tree->EvalColour2(colour).word, 0x80000000u);
    EXPECT_EQ(tree->EvalColour3(colour).word, 0xC0C0C0u);
    ASSERT_TRUE(tree->Look().GetUpBitmap().IsSet() && tree->Look().GetDownBitmap().IsSet());
    // The comparison masks the bitmap's word to its low 24 bits, the colour itself, so a flag in
    // the high byte does not matter. The tint's word is not masked and must have a clear high
    // byte.
    EXPECT_EQ(tree->Look().GetUpBitmap()->GetBackgroundColor().word & 0xFFFFFFu, tint.word);
}

TEST_F(SelfDrawnTreeTest, ExpressionsWithoutAValueGiveTheDefaults) {
    // A null value is no colour, not expanded and not hidden; set values count.
    const auto null = [](XiValue value) {
        // The value below the null flag stays in place on purpose. Code that read it without
        // asking for null first would get colour 5, an expanded a and a hidden b, and the first
        // case would fail.
        value->SetNull(true);
        return value;
    };
    // The row counts tell the cases apart: with null values a stays closed and a, b and c give 3
    // rows; with set values a opens and a1 makes it 4. The hidden expression is false in the
    // second case, so b is visible in both.
    struct Case {
        const char* name;
        XiValue hue, open, gone;
        uint32_t colour1, colour3;
        int32_t rows;
    } cases[] = {
        {"null values", null(XiValue(int32_t{5})), null(XiValue(true)), null(XiValue(true)), 0x80000000u,
         0xC0C0C0u, 3},
        {"set values", XiValue(int32_t{0x123456}), XiValue(true), XiValue(false), 0x123456u, 0x123456u, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The colour expressions are not bound: constants stand for them.
        XiCvTreeV2Imp* tree = ShowTree({DExpr(3097, Constant(c.hue)), DExpr(3099, Constant(c.hue)),
                                        ActionNode("a", {DId(3609, "Open"), ActionNode("a1")}),
                                        ActionNode("b", {DId(3014, "Gone")}), ActionNode("c")},
                                       kXiTypeTreeV2, {{"Open", c.open}, {"Gone", c.gone}});
        ASSERT_NE(tree, nullptr);
        XiColor colour;
        EXPECT_EQ(tree->EvalColour1(colour).word, c.colour1);
        EXPECT_EQ(tree->EvalColour3(colour).word, c.colour3);
        EXPECT_EQ(tree->GetRowCount(), c.rows);
        // Only c follows b, so b is the last row but one in both cases: row 1 of 3, or row 2 of 4.
        XiHandle<XiCvTreeDisplayNodeImp> b = Row(*tree, c.rows - 2);
        ASSERT_TRUE(b.IsSet());
        EXPECT_EQ(TextOf(*b), "b");
        EXPECT_FALSE(b->IsHidden());
        CloseWindow();
    }
}

TEST_F(SelfDrawnTreeTest, SetRectMovesTheSplitWithTheTopAndResizeKeepsIt) {
    // A tree that is in no window takes a rectangle without being refreshed by it.
    auto unshown = XiMake<XiCvTreeV2Imp>(7);
    unshown->SetRect(XiRect{10, 10, 100, 100}, true);
    EXPECT_FALSE(unshown->PaintState().IsRefreshed());

    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a"), DFlag(1690)});
    ASSERT_NE(tree, nullptr);
    // Setting a split position creates the second pane. The position is measured in the same
    // coordinates as the control's rectangle, not from the tree's top, which is why moving the top
    // has to move it too.
    tree->SetSplitPosition(100);
    ASSERT_NE(tree->Panes().GetSecondPane(), nullptr);
    XiRect rect;
    tree->GetRect(rect);
    tree->SetRect(rect, true);
    EXPECT_EQ(tree->Splitter().GetPosition(), 100) << "the current rectangle changes nothing";
    // The fields are top, left, bottom and right. Moving top and bottom down by 10 moves the split
    // from 100 to 110; the first pane then ends at 110 and the second begins below the splitter's
    // height.
    tree->SetRect(XiRect{rect.top + 10, rect.left, rect.bottom + 10, rect.right}, true);
    EXPECT_EQ(tree->Splitter().GetPosition(), 110);
    EXPECT_EQ(tree->Panes().GetFirstPane()->GetRect().bottom, 110);
    EXPECT_EQ(tree->Panes().GetSecondPane()->GetRect().top, 110 + kXiTreeV2SplitterHeight);
    XiSizeEvent size;
    size.width = 500;
    size.height = 380;
    // The resize changes the lower edge and leaves the top alone, so the split stays at 110 and
    // the second pane takes up the difference. Its bottom lies above the horizontal bar: 380, less
    // 1, less the bar height from the preferences.
    tree->Resized(size);
    tree->GetRect(rect);
    EXPECT_EQ(rect.bottom, 380);
    EXPECT_EQ(tree->Splitter().GetPosition(), 110);
    EXPECT_EQ(tree->Panes().GetSecondPane()->GetRect().bottom,
              380 - 1 - static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight)));
}

TEST_F(SelfDrawnTreeTest, NestedUpdateBracketsThawOnlyAtTheOutermostEnd) {
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a")});
    ASSERT_NE(tree, nullptr);
    // The depth runs 1, 2, 1, 0. The pane must still be frozen at 1, since the outer bracket is
    // open, and thaws when the depth gets back to 0.
    tree->SetUpdating(true);
    tree->SetUpdating(true);
    tree->SetUpdating(false);
    EXPECT_TRUE(tree->Panes().GetFirstPane()->IsFrozen());
    tree->SetUpdating(false);
    EXPECT_FALSE(tree->Panes().GetFirstPane()->IsFrozen());
    EXPECT_EQ(tree->PaintState().GetUpdateDepth(), 0);
}

TEST_F(SelfDrawnTreeTest, OnlyAChangeThatTouchesARowOrAColourExpressionInvalidates) {
    // An invalidation repaints at once and empties the repaint list; a row
    // selected after the last paint is still listed when none came.
    struct Case {
        const char* name;
        std::vector<Def> more;
        bool invalidates;
    } cases[] = {
        {"nothing refers to the change", {}, false},
        {"a colour expression refers to it", {DId(3098, "Hue")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The colour expression goes before the action node, so both cases show the same single
        // row and differ only in whether the tree refers to Hue.
        std::vector<Def> definition = c.more;
        definition.push_back(ActionNode("a"));
        XiCvTreeV2Imp* tree = ShowTree(definition, kXiTypeTreeV2, {{"Hue", XiValue(0x00FF00)}});
        ASSERT_NE(tree, nullptr);
        XiRect control;
        tree->GetRect(control);
        // A complete paint comes first, so that no full repaint is pending when the row is
        // selected and the count of 1 comes from that selection alone.
        tree->Paint(control);
        ASSERT_FALSE(tree->PaintState().IsFullRepaint());
        const bool on = true;
        Row(*tree, 0)->SetSelected(on);
        ASSERT_EQ(tree->PaintState().GetRepaintCount(), 1);
        XiHandleArray changes(10);
        // The window's context is the one object reported as changed; the tree has to find out for
        // itself whether a row or a colour expression depends on it.
        changes.Append(window->GetContext());
        tree->DataChanged(changes);
        EXPECT_EQ(tree->PaintState().GetRepaintCount(), c.invalidates ? 0 : 1);
        CloseWindow();
    }
}

// --- Node definitions ----------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, PathsTakeTheKeyThenTheTextAndElseAnEmptySegment) {
    // The three nodes cover the three sources of a segment: a has both a key and a text and the
    // key wins, b has only a text, and the last child has neither and leaves an empty segment, so
    // its path ends in a slash. The root adds no segment, and GetPath replaces what the string
    // held.
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a", {DStr(3024, "key"), ActionNode("b"), DComp(3607)})});
    ASSERT_NE(tree, nullptr);
    XiCvTreeScriptNodeV2Imp* a = NodeChild(tree->RootNode(), 0);
    XiString path;
    a->GetPath(path);
    EXPECT_STREQ(path.c_str(), "/key");
    NodeChild(*a, 0)->GetPath(path);
    EXPECT_STREQ(path.c_str(), "/key/b");
    NodeChild(*a, 1)->GetPath(path);
    EXPECT_STREQ(path.c_str(), "/key/");
    tree->RootNode().GetPath(path);
    EXPECT_STREQ(path.c_str(), "");

    auto detached = XiMake<XiCvTreeV2Imp>(7);
    XiHandle<XiResVariableContextImp> context;
    detached->RootNode().GetContext(context);
    EXPECT_TRUE(context.IsEmpty()) << "no interface, no context";
}

// Space runs the click action and Enter the activate action. A node with a click action alone does
// nothing on Enter: having some action already stops the key from toggling the row. Only a node
// without either action opens or closes.
TEST_F(SelfDrawnTreeTest, EnterAndSpaceRunTheActionsTheNodeHasOrToggleTheRow) {
    struct Case {
        const char* name;
        std::vector<Def> actions;
        int32_t key;
        int runs;
        bool toggled;
    } cases[] = {
        {"click only, Enter", {DComp(3610)}, 13, 0, false},
        {"click only, Space", {DComp(3610)}, 32, 1, false},
        {"activate, Enter", {DComp(3026)}, 13, 1, false},
        {"neither, Enter", {}, 13, 0, true},
        {"neither, Space", {}, 32, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Def> more = c.actions;
        // The child gives the row something to open. A toggle then shows in two ways, in the
        // expanded flag and in the row count going from 1 to 2.
        more.push_back(ActionNode("child"));
        XiCvTreeV2Imp* tree = ShowTree({ActionNode("a", more)});
        ASSERT_NE(tree, nullptr);
        XiHandle<XiCvTreeDisplayNodeImp> row = Row(*tree, 0);
        ASSERT_TRUE(row.IsSet());
        // The counter is static and outlives the window, so runs of an earlier case would be
        // counted here without the reset.
        GroupProbe::runs = 0;
        XiKeyEvent key;
        key.key = c.key;
        // The handler returns false in all five cases, even when the key ran an action or toggled
        // the row, so its result does not tell whether something happened.
        EXPECT_FALSE(row->OnKey(key));
        EXPECT_EQ(GroupProbe::runs, c.runs);
        EXPECT_EQ(row->IsExpanded(), c.toggled);
        EXPECT_EQ(tree->GetRowCount(), c.toggled ? 2 : 1);
        CloseWindow();
    }
}

// --- Row model ------------------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, HiddenNodesAndConstantExpansionShapeTheRows) {
    // The five rows are a, a1, a2, b and c; b1 is missing because b's constant holds it closed.
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a", {Expanded(), ActionNode("a1"), ActionNode("a2")}),
                                    ActionNode("b", {Expanded(false), ActionNode("b1")}), ActionNode("c")});
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetRowCount(), 5);
    XiCvTreeScriptNodeV2Imp* a = NodeChild(tree->RootNode(), 0);
    // The handle is taken while a is still visible. It keeps the display row alive, so that the
    // row can be looked up after its node is hidden.
    XiHandle<XiCvTreeDisplayNodeImp> aRow = Row(*tree, 0);
    ASSERT_EQ(TextOf(*aRow), "a");
    a->SetHidden(true);
    EXPECT_EQ(tree->GetRowCount(), 2) << "a hidden node takes its descendants with it";
    EXPECT_EQ(TextOf(*Row(*tree, 0)), "b");
    int32_t position = 0;
    // The lookup still succeeds for a hidden row. That the row is not shown can be seen from its
    // row number, which is -1.
    EXPECT_TRUE(tree->RootNode().LocateRow(*aRow, tree->TopViewIndex(), &position));
    EXPECT_EQ(aRow->GetRow(), -1);
    XiCvTreeScriptNodeV2Imp* b = NodeChild(tree->RootNode(), 1);
    // With a constant as its expansion expression the node has nowhere to store a new state, and
    // the false result says so.
    EXPECT_FALSE(b->StoreExpanded(true)) << "a constant takes no state";
    EXPECT_TRUE(b->HasChildren(0));
    // HasChildren looks at visible children, not at defined ones: b still has b1 in its
    // definition, but with b1 hidden there is nothing left to open.
    NodeChild(*b, 0)->SetHidden(true);
    EXPECT_FALSE(b->HasChildren(0)) << "the only child is hidden";
}

TEST_F(SelfDrawnTreeTest, DatabaseInstanceEndsGiveCountsFirstsAndParents) {
    XiCvTreeV2Imp* tree = ShowTree({DComp(3608, {Expanded(), DComp(3608, {DStr(3000, "x")})})});
    ASSERT_NE(tree, nullptr);
    auto* outer = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0));
    auto* inner = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(*outer, 0));
    // Entry k of the ends is the running total of instances up to and including parent instance k.
    // The outer node has one enclosing place and 3 instances. The inner ends {2, 2, 5} put
    // instances 0 and 1 under outer 0, none under outer 1, and 2 to 4 under outer 2. The ends must
    // not fall from one entry to the next.
    outer->SetFixedInstanceEnds({3});
    inner->SetFixedInstanceEnds({2, 2, 5});
    // The ends are set after the tree was shown, so the rows have to be marked dirty before they
    // are counted again.
    tree->MarkRowsDirty();
    // The count is the difference of neighbouring ends, here 2 - 2 = 0. The first instance under
    // parent 2 is the end of parent 1, which is 2. Instance 3 belongs to parent 2, whose end 5 is
    // the first one above 3, and is the second there: 3 - 2 = 1. The 3 outer and 5 inner instances
    // make 8 rows.
    EXPECT_EQ(inner->InstanceCount(1), 0);
    EXPECT_EQ(inner->FirstInstance(2), 2);
    EXPECT_EQ(inner->ParentInstanceOf(3), 2);
    EXPECT_EQ(3 - inner->FirstInstance(inner->ParentInstanceOf(3)), 1);
    EXPECT_EQ(tree->GetRowCount(), 8);
    EXPECT_FALSE(outer->HasChildren(1)) << "one child without records under instance 1";
    EXPECT_TRUE(outer->HasChildren(2));
    // Rows: o0 i0 i1 o1 o2 i2 i3 i4; the inner rows of o2 start at instance 2.
    const std::vector<std::pair<XiCvTreeScriptNodeV2Imp*, int32_t>> expected = {
        {outer, 0}, {inner, 0}, {inner, 1}, {outer, 1}, {outer, 2}, {inner, 2}, {inner, 3}, {inner, 4}};
    for (size_t r = 0; r < expected.size(); ++r) {
        SCOPED_TRACE(r);
        XiHandle<XiCvTreeDisplayNodeImp> row = Row(*tree, static_cast<int32_t>(r));
        ASSERT_TRUE(row.IsSet());
        EXPECT_EQ(row->GetNode(), expected[r].first);
        EXPECT_EQ(row->ViewIndex()->GetPosition(), expected[r].second);
    }
    XiCvTreeViewIndex last = Row(*tree, 7)->ViewIndex()->Clone(XiIndexRows::kCopied, XiIndexNode::kKept),
                      next;
    last->NextInView(next);
    EXPECT_TRUE(next.IsEmpty()) << "nothing follows the last row";
    // The same record with an unknown position is the same place.
    XiCvTreeViewIndex unknown = Row(*tree, 5)->ViewIndex()->Clone(XiIndexRows::kCopied, XiIndexNode::kKept);
    // The position is cleared on a clone, so the index held by row 5 itself keeps its 2. The next
    // check shows the limit of the rule: two known positions that differ, 3 and 2, do not match.
    unknown->SetPosition(-1);
    EXPECT_TRUE(unknown->Matches(Row(*tree, 5)->ViewIndex(), true));
    EXPECT_FALSE(Row(*tree, 6)->ViewIndex()->Matches(Row(*tree, 5)->ViewIndex(), true));
}

TEST_F(SelfDrawnTreeTest, ConnectorBitsOfADepthThreeRow) {
    // a has a following sibling at the top; a > b has none; a > b > c1 has c2.
    XiCvTreeV2Imp* tree = ShowTree(
        {ActionNode("a", {Expanded(), ActionNode("b", {Expanded(), ActionNode("c1"), ActionNode("c2")})}),
         ActionNode("z")});
    ASSERT_NE(tree, nullptr);
    XiHandle<XiCvTreeDisplayNodeImp> c1 = Row(*tree, 2);
    ASSERT_EQ(TextOf(*c1), "c1");
    uint32_t mask = 0;
    c1->GetNode()->AddLineBits(c1->ViewIndex(), false, &mask);
    // The highest bit stands for level 0 and the next lower ones for the levels below. The sibling
    // z sets the bit of level 0, b has no following sibling and leaves level 1 (0x40000000) clear,
    // and c2 sets the bit of level 2.
    EXPECT_EQ(mask, 0x80000000u | 0x20000000u);
    // AddLineBits adds to the mask it is given, so the mask must be cleared or the bit of level 2
    // from the first call would remain.
    mask = 0;
    c1->GetNode()->AddLineBits(c1->ViewIndex(), true, &mask);
    EXPECT_EQ(mask, 0x80000000u) << "the row's own level adds no bit when drawn";
}

// A random tree of node definitions (action nodes, database nodes, hidden
// definitions): the walk from place to place gives exactly the rows that
// counting and finding by number give, in their order; with rows collapsed
// the rows are those Qt's tree view shows of the same hierarchy.
class RandomTree {
public:
    // A fixed seed gives the same tree in each run, so the seed in a failure's trace is enough to
    // get the failing tree back. Nodes, Fill and Next draw from the same engine, so a change in
    // the order of the calls or in the number of draws changes the trees.
    explicit RandomTree(uint32_t seed) : random_(seed) {}
    std::vector<Def> Nodes() { return Level(0); }
    // Instance ends and hidden flags, top down.
    void Fill(XiCvTreeScriptNodeV2Imp& node, int32_t enclosing) {
        for (int32_t i = 0; i < node.GetChildCount(); ++i) {
            XiCvTreeScriptNodeV2Imp* child = node.ChildPointer(i);
            // A plain node has one row for each enclosing instance and passes that count down
            // unchanged; a database node replaces it with its own total.
            int32_t count = enclosing;
            if (child->IsKindOf(XiCvTreeDatabaseNodeV2Imp::StaticTypeId())) {
                std::vector<int32_t> ends;
                int32_t total = 0;
                for (int32_t k = 0; k < enclosing; ++k)
                    ends.push_back(total += static_cast<int32_t>(random_() % 3));
                // The node gets one end for each enclosing instance. With 3 of them and the draws
                // 2, 0 and 1 the ends are {2, 2, 3}, and the children are filled for 3 instances.
                // With no enclosing instance the list is empty and the total is 0.
                static_cast<XiCvTreeDatabaseNodeV2Imp*>(child)->SetFixedInstanceEnds(ends);
                count = total;
            } else if (random_() % 5 == 0) {
                // About one plain node in five is hidden. Its children are still filled below, so
                // that their ends fit their parents even though they have no rows.
                child->SetHidden(true);
            }
            Fill(*child, count);
        }
    }
    uint32_t Next() { return random_(); }

private:
    // Builds the nodes of one level and calls itself for the children. The recursion stops above
    // depth 3, so a tree has at most four levels, 0 to 3.
    std::vector<Def> Level(int depth) {
        std::vector<Def> nodes;
        if (depth > 3)
            return nodes;
        // The kind is drawn once for the whole level and not for each node, because siblings of
        // mixed kinds are reported as an error.
        const bool database = random_() % 2 == 0;
        // The top level gets 1 to 3 nodes, so that there is something to show; lower levels get 0
        // to 3.
        const int count = static_cast<int>(random_() % (depth == 0 ? 3 : 4)) + (depth == 0 ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            // The children are built before the node takes its serial number, so children have
            // lower numbers than their parent. The numbers are unique within a tree but do not
            // give the row order.
            std::vector<Def> more = Level(depth + 1);
            more.insert(more.begin(), Expanded());
            const std::string text = "n" + std::to_string(serial_++);
            more.insert(more.begin(), DStr(3000, text.c_str()));
            nodes.push_back(DComp(database ? 3608 : 3607, std::move(more)));
        }
        return nodes;
    }
    std::mt19937 random_;
    int serial_ = 0;
};

// A place as the node and the positions up its chain.
std::string Key(const XiCvTreeViewIndexImp& place) {
    // The node's address tells definitions apart and the positions tell their instances apart,
    // from the place itself up to the top. A place at position 4 below one at 2 gives the address
    // followed by \":4:2\" and whatever lies above. Addresses make keys comparable only within one
    // living tree.
    std::string key = std::to_string(reinterpret_cast<uintptr_t>(place.GetNode()));
    for (const XiCvTreeViewIndexImp* p = &place; p; p = p->GetParent().Get())
        key += ":" + std::to_string(p->GetPosition());
    return key;
}

std::vector<std::string> RowsByNumber(XiCvTreeV2Imp& tree) {
    std::vector<std::string> keys;
    const int32_t count = tree.GetRowCount();
    for (int32_t r = 0; r < count; ++r) {
        XiHandle<XiCvTreeDisplayNodeImp> row;
        // The count is one-based and is used up during the descent: row 0 asks for the first row
        // with 1. Each lookup starts at the root again, which makes this list independent of the
        // stepping from row to row.
        int32_t remaining = r + 1;
        tree.RootNode().DisplayNodeAtRow(row, &remaining, tree.TopViewIndex());
        // An empty row ends the list early, so a count that promises too many rows shows up as a
        // shorter list in the comparison and not as a null access.
        if (row.IsEmpty())
            break;
        keys.push_back(Key(*row->ViewIndex()));
    }
    return keys;
}

// The rows asked for one after the other from the first, the way a pane
// lays them out: each is taken from the row above it.
std::vector<std::string> RowsInTurn(XiCvTreeV2Imp& tree) {
    // The rows are renumbered before the first one is asked for, so the listing starts afresh
    // after the collapses and builds each row on the one before.
    tree.RenumberRows();
    std::vector<std::string> keys;
    for (int32_t r = 0; r < tree.GetRowCount(); ++r) {
        XiHandle<XiCvTreeDisplayNodeImp> row = Row(tree, r);
        if (row.IsEmpty())
            break;
        keys.push_back(Key(*row->ViewIndex()));
    }
    return keys;
}

TEST_F(SelfDrawnTreeTest, TheWalkFromPlaceToPlaceGivesTheRowsOfCountingAndQtAgreesUnderCollapse) {
    int checked = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        RandomTree random(seed);
        XiCvTreeV2Imp* tree = ShowTree(random.Nodes());
        ASSERT_NE(tree, nullptr);
        // The top level counts as one enclosing instance, so a database node there gets a single
        // end and plain nodes get one row. The nodes must exist before this, and the rows are
        // dirty after it.
        random.Fill(tree->RootNode(), 1);
        tree->MarkRowsDirty();
        const std::vector<std::string> byNumber = RowsByNumber(*tree);
        std::vector<std::string> walked;
        std::vector<int> levels;
        // Hidden nodes or database nodes without instances can leave a tree with no rows; there is
        // then no first row to start the walk from, and both lists stay empty.
        if (!byNumber.empty()) {
            XiCvTreeViewIndex place =
                Row(*tree, 0)->ViewIndex()->Clone(XiIndexRows::kCopied, XiIndexNode::kKept);
            // The limit lets the walk go one place beyond the expected count. A walk that runs too
            // long is then seen as a difference, and one that goes round in a circle still ends.
            while (place.IsSet() && walked.size() <= byNumber.size()) {
                walked.push_back(Key(*place));
                levels.push_back(place->GetNode()->GetLevel());
                XiCvTreeViewIndex next;
                place->NextInView(next);
                place = next;
            }
        }
        ASSERT_EQ(walked, byNumber);
        checked += static_cast<int>(walked.size());

        // The same hierarchy in Qt's model, then the same rows collapsed on both sides.
        QStandardItemModel model;
        std::vector<QStandardItem*> items;
        // Holds the latest item of each level. The walk gives a parent before its children, so the
        // entry one level up is the parent of the item being added. Levels go up to 3, so 8
        // entries are enough.
        std::vector<QStandardItem*> open(8, nullptr);
        for (size_t i = 0; i < walked.size(); ++i) {
            auto* item = new QStandardItem(QString::fromStdString(walked[i]));
            const int level = levels[i];
            (level == 0 ? model.invisibleRootItem() : open[static_cast<size_t>(level - 1)])->appendRow(item);
            open[static_cast<size_t>(level)] = item;
            items.push_back(item);
        }
        QTreeView view;
        view.setModel(&model);
        view.expandAll();
        std::vector<XiHandle<XiCvTreeDisplayNodeImp>> rows;
        // Kept, so that the cache still holds them when the tree repaints.
        for (size_t i = 0; i < walked.size(); ++i) {
            // The handles are collected while everything is still open, so that index i means the
            // same row here, in the walk and in Qt's items. Once a row is collapsed, the numbers
            // of the rows after it shift.
            rows.push_back(Row(*tree, static_cast<int32_t>(i)));
            rows.back()->AddKeep();
        }
        for (size_t i = 0; i < walked.size(); ++i)
            if (random.Next() % 3 == 0) {
                // About a third of the rows are collapsed, among them leaves and rows already
                // inside a collapsed one. Both sides get the same collapses in the same order.
                const bool collapse = false;
                rows[i]->SetExpanded(collapse, XiExpandMemory::kRemember);
                view.collapse(model.indexFromItem(items[i]));
            }
        std::vector<std::string> shown;
        // indexBelow steps to the next index the view shows and passes over collapsed children.
        // For an empty model the first index is already invalid, and the list stays empty like the
        // tree's.
        for (QModelIndex index = model.index(0, 0); index.isValid(); index = view.indexBelow(index))
            shown.push_back(index.data().toString().toStdString());
        EXPECT_EQ(RowsByNumber(*tree), shown);
        EXPECT_EQ(RowsInTurn(*tree), shown) << "stepping from the row above";
        for (const auto& row : rows)
            row->ReleaseKeep();
        // The keeps and the handles are given up before the window closes, so that no row of this
        // tree is held into the next round.
        rows.clear();
        CloseWindow();
    }
    // Two empty lists are equal, so the comparisons alone would pass with trees that have no rows.
    // The total over the 40 seeds rules that out.
    EXPECT_GT(checked, 100) << "the random trees have rows";
}

// --- Selection and paths ---------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, ClicksSelectByTheirModifiersAndTheMultipleFlag) {
    // Rows 0-3 are instances of one definition, rows 4-5 of another; both
    // allow multiple selection.
    struct Click {
        int32_t row;
        bool shift, ctrl;
    };
    struct Case {
        const char* name;
        bool multiple;
        std::vector<Click> clicks;
        // The rows expected to be selected after the last click. In \"Ctrl and Shift add the
        // range\" the Ctrl-click on 3 moves the anchor there; the click on 2 then adds 2 to 3 to
        // the selected 0. In the last case the set is empty: with the flag clear, the Shift-click
        // also takes away row 1.
        std::set<int32_t> selected;
    } cases[] = {
        {"a plain click", true, {{1, false, false}}, {1}},
        {"a Ctrl-click adds", true, {{1, false, false}, {3, false, true}}, {1, 3}},
        {"Ctrl on another definition changes nothing", true, {{1, false, false}, {4, false, true}}, {1}},
        {"Shift selects the range, whichever is higher",
         true,
         {{3, false, false}, {1, true, false}},
         {1, 2, 3}},
        {"Shift with an anchor of another definition", true, {{1, false, false}, {4, true, false}}, {1}},
        {"Ctrl and Shift add the range",
         true,
         {{0, false, false}, {3, false, true}, {2, true, true}},
         {0, 2, 3}},
        {"Ctrl on a selected row deselects it", true, {{1, false, false}, {1, false, true}}, {}},
        {"a plain click after a range", true, {{0, false, false}, {2, true, false}, {5, false, false}}, {5}},
        {"flag clear: Ctrl deselects the others", false, {{1, false, false}, {3, false, true}}, {3}},
        {"flag clear: Shift selects nothing further", false, {{1, false, false}, {3, true, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeV2Imp* tree = ShowTree({DFlag(3625, c.multiple), DComp(3608, {DFlag(3625), DStr(3000, "d")}),
                                        DComp(3608, {DFlag(3625), DStr(3000, "e")})});
        ASSERT_NE(tree, nullptr);
        // The ends 4 and 2 give rows 0 to 3 and rows 4 to 5, the six rows the clicks refer to.
        static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0))->SetFixedInstanceEnds({4});
        static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 1))->SetFixedInstanceEnds({2});
        tree->MarkRowsDirty();
        ASSERT_EQ(tree->GetRowCount(), 6);
        // The row handles are taken once before the clicks, so the clicks and the later checks
        // work on the same display rows.
        std::vector<XiHandle<XiCvTreeDisplayNodeImp>> rows;
        for (int32_t r = 0; r < 6; ++r)
            rows.push_back(Row(*tree, r));
        for (const Click& click : c.clicks)
            tree->SelectRow(*rows[static_cast<size_t>(click.row)],
                            {.extend = click.shift, .toggle = click.ctrl, .setFocus = true});
        std::set<int32_t> selected;
        for (int32_t r = 0; r < 6; ++r)
            if (rows[static_cast<size_t>(r)]->IsSelected())
                selected.insert(r);
        EXPECT_EQ(selected, c.selected);
        // The focus goes to the last clicked row even when the click leaves the selection alone: a
        // Ctrl-click on row 4 of the other definition keeps {1} selected but moves the focus to 4.
        EXPECT_EQ(tree->GetFocusRow(), rows[static_cast<size_t>(c.clicks.back().row)].Get());
        rows.clear();
        CloseWindow();
    }
}

// Python's fnmatchcase over each segment of equally long paths and patterns.
std::vector<bool> PythonPathAnswers(const std::vector<std::pair<std::string, std::string>>& pairs) {
    const std::string dir = testing::TempDir();
    const std::string script = dir + "/tree_v2_paths.py", data = dir + "/tree_v2_paths.txt";
    // The stream is a temporary and closes at the end of this statement, so the script is complete
    // on disk before Python is started. The script prints one line with 1 or 0 for each pair, and
    // 0 when the numbers of segments differ.
    std::ofstream(script) << "import fnmatch, sys\n"
                             "for line in sys.stdin.read().split('\\n'):\n"
                             "    if line:\n"
                             "        p, q = [t.split('/') for t in line.split('\\t')]\n"
                             "        print(1 if len(p) == len(q) and all(fnmatch.fnmatchcase(a, b) "
                             "for a, b in zip(p, q)) else 0)\n";
    // One pair goes on each line with a tab between path and pattern, so neither may hold a tab or
    // a line break.
    std::ofstream out(data);
    for (const auto& [path, pattern] : pairs)
        out << path << "\t" << pattern << "\n";
    // The file is closed before Python reads it; text still in the stream's buffer would be
    // missing from the input.
    out.close();
    std::vector<bool> answers;
    // If the command cannot be started, the list stays empty, and the caller notices that from its
    // size.
    if (FILE* pipe = popen(("/usr/bin/python3 " + script + " < " + data).c_str(), "r")) {
        char line[16];
        while (fgets(line, sizeof line, pipe))
            answers.push_back(line[0] == '1');
        pclose(pipe);
    }
    std::remove(script.c_str());
    std::remove(data.c_str());
    return answers;
}

TEST_F(SelfDrawnTreeTest, PathsMatchTheirPatternsFromTheEnd) {
    struct Case {
        const char* path;
        const char* pattern;
        bool whole, partial;
    } cases[] = {
        {"/a/b", "/b", false, true},    {"/a/b", "/a/*", true, true}, {"/A/b", "/a/b", false, false},
        {"/a", "/x/a", false, false},   {"/a", "/", false, false},    {"/a/b", "/?/b", true, true},
        {"/ab/c", "/a*/c", true, true}, {"/a/", "/a/", true, true},   {"/a/b", "/*", false, true},
    };
    // From the top, path and pattern need the same number of segments, so \"/b\" misses \"/a/b\";
    // at any depth the pattern is laid against the end of the path and fits. A pattern longer than
    // the path fits in neither way. Case counts, and an empty last segment is a segment like
    // others.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.pattern);
        EXPECT_EQ(XiCvTreeV2Imp::PathMatches(XiString(c.path), XiString(c.pattern), XiPathDepth::kFromTop),
                  c.whole);
        EXPECT_EQ(XiCvTreeV2Imp::PathMatches(XiString(c.path), XiString(c.pattern), XiPathDepth::kAnyDepth),
                  c.partial);
    }
    const std::vector<std::string> paths = {"/Sales/2024", "/sales/2024", "/Sales/Q1/x", "/S/a", "/a*b/c"};
    const std::vector<std::string> patterns = {"/Sales/*", "/S*/20?4", "/*/*/*",
                                               "/s*/*",    "/a*b/?",   "/*/Q1/x"};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& p : paths)
        for (const std::string& q : patterns)
            pairs.emplace_back(p, q);
    const std::vector<bool> expected = PythonPathAnswers(pairs);
    // The loop below indexes the answers by pair, so a shorter list must end the test here.
    ASSERT_EQ(expected.size(), pairs.size()) << "python3 gave no answers";
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(XiCvTreeV2Imp::PathMatches(XiString(pairs[i].first.c_str()),
                                             XiString(pairs[i].second.c_str()), XiPathDepth::kFromTop),
                  expected[i])
            << pairs[i].first << " " << pairs[i].second;
}

// The walks over the places pass over the children of a place whose path
// leaves the pattern nothing below to match: no path under such a place
// (one more level, several, keys holding slashes or empty) may match, and
// a place with a matching path below is never passed over.
TEST_F(SelfDrawnTreeTest, PathWalksPassOverOnlyChildrenThatCannotMatch) {
    // The lists are combined with each other, and a path below is made by appending. \"/\"
    // followed by \"/b\" gives \"//b\", a child under an empty key, and \"/b/c\" is either two
    // levels or one key that holds a slash.
    const char* paths[] = {"/a", "/a/b", "/", "/x/y", "//", "/a/b/c"};
    const char* patterns[] = {"/*", "/a", "/a/*", "/*/*", "/", "/a/b/c", "b", "/*/b/*"};
    const char* below[] = {"/b", "/", "/b/c", "//", "/x/y", "/c/d/e"};
    for (const char* path : paths)
        for (const char* pattern : patterns)
            for (const XiPathDepth reach : {XiPathDepth::kFromTop, XiPathDepth::kAnyDepth}) {
                SCOPED_TRACE(std::string(path) + " " + pattern +
                             (reach == XiPathDepth::kAnyDepth ? " at any depth" : ""));
                bool anyBelow = false;
                for (const char* more : below)
                    anyBelow =
                        anyBelow || XiCvTreeV2Imp::PathMatches(XiString((std::string(path) + more).c_str()),
                                                               XiString(pattern), reach);
                // A place with a matching path below is never passed over.
                EXPECT_TRUE(!anyBelow ||
                            XiCvTreeV2Imp::MayMatchBelow(XiString(path), XiString(pattern), reach));
            }
    EXPECT_TRUE(XiCvTreeV2Imp::MayMatchBelow(XiString("/a"), XiString("/a/*"), XiPathDepth::kFromTop));
    EXPECT_FALSE(XiCvTreeV2Imp::MayMatchBelow(XiString("/a/b"), XiString("/a/*"), XiPathDepth::kFromTop));
    EXPECT_TRUE(XiCvTreeV2Imp::MayMatchBelow(XiString("/a/b"), XiString("/*"), XiPathDepth::kAnyDepth));
}

// The walks test each pattern split once against the path of every place:
// it answers as PathMatches and MayMatchBelow do, for wildcards at the
// start, middle and end, letter case, keys holding slashes, empty segments
// (the first one too) and paths shorter or longer than the pattern. One
// pattern meets every path in turn, as in a walk.
TEST_F(SelfDrawnTreeTest, ASplitPatternAnswersAsThePathMatch) {
    const char* paths[] = {"/a",  "/a/b", "/A/b",  "/ab/c",       "/a/b/c",  "/x/y/c",   "/",     "//",
                           "//b", "/a/",  "/a//b", "/Sales/2024", "/s/2024", "/q/r/s/t", "/a*b/c"};
    const char* patterns[] = {"/*",       "/a",       "/a/*", "/*/b",   "/?/b", "/a*/c", "/*b/c",
                              "/A/*",     "/*/*/c",   "/x/*", "/",      "//b",  "/a/",   "/a//b",
                              "/S*/20?4", "/*/*/*/*", "/a*",  "/*a*/*", "/b",   "/a*b/?"};
    for (const char* patternText : patterns)
        for (const XiPathDepth reach : {XiPathDepth::kFromTop, XiPathDepth::kAnyDepth}) {
            const XiString pattern(patternText);
            // The pattern is split once, outside the loop over the paths. State left behind by one
            // path would therefore show as a wrong answer for a later one.
            const XiCvTreePathPattern split(pattern, reach);
            for (const char* path : paths) {
                SCOPED_TRACE(std::string(path) + " " + patternText +
                             (reach == XiPathDepth::kAnyDepth ? " at any depth" : ""));
                EXPECT_EQ(split.Matches(path), XiCvTreeV2Imp::PathMatches(XiString(path), pattern, reach));
                // The split pattern is told only how many slashes the place's path has, not its
                // text: 2 for \"/a/b\" and also 2 for \"//\". The count must include slashes
                // inside keys, since the match cannot tell them from separators.
                int32_t slashes = 0;
                for (const char* c = path; *c; ++c)
                    slashes += *c == '/' ? 1 : 0;
                EXPECT_EQ(split.MayMatchBelow(slashes),
                          XiCvTreeV2Imp::MayMatchBelow(XiString(path), pattern, reach));
            }
        }
}

TEST_F(SelfDrawnTreeTest, PathOperationsReachRowsBelowKeysWithSlashes) {
    // The key \"x/y\" makes the path of a top-level row look like two segments, so the depth of a
    // row cannot be read from its path. Operations that took the number of segments for the level
    // would miss c and d.
    XiCvTreeV2Imp* tree = ShowTree(
        {ActionNode("x/y", {ActionNode("c", {ActionNode("d")})}), ActionNode("e", {ActionNode("f")})});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetRowCount(), 2);
    const bool expand = true;
    const XiPathDepth whole = XiPathDepth::kFromTop;
    // The rows go from 2 to 3 when c appears below \"x/y\". The next call matches c, whose path
    // has three segments although it is on the second level, and opening it shows d as the fourth
    // row.
    tree->SetStateByPath(XiString("/x/y"), 0, expand, whole);
    EXPECT_EQ(tree->GetRowCount(), 3) << "the top-level row whose key holds a slash opened";
    tree->SetStateByPath(XiString("/x/y/*"), 0, expand, whole);
    EXPECT_EQ(tree->GetRowCount(), 4) << "its child opened";
    // The search goes forward from the start path. d matches but comes before e, so nothing is
    // found; from \"/x/y\" the first path with three segments is that of c.
    EXPECT_STREQ(tree->FindNodePath(XiString("/e"), XiString("/x/y/c/d"), whole).c_str(), "");
    EXPECT_STREQ(tree->FindNodePath(XiString("/x/y"), XiString("/*/*/*"), whole).c_str(), "/x/y/c");
    // Focusing f opens its closed parent e, which brings the rows from 4 to 5.
    EXPECT_TRUE(tree->FocusByPath(XiString("/e/f"), whole));
    EXPECT_EQ(tree->GetRowCount(), 5);
    tree->SelectByPath(XiString("/x/y/c/d"), whole);
    EXPECT_STREQ(tree->SelectedNodeName().c_str(), "/x/y/c/d");
}

TEST_F(SelfDrawnTreeTest, PathOperationsExpandFindFocusAndSelect) {
    XiCvTreeV2Imp* tree =
        ShowTree({ActionNode("a", {ActionNode("a1", {ActionNode("a11")}), ActionNode("a2")}),
                  ActionNode("b", {ActionNode("b1")})});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetRowCount(), 2);
    // Opening a shows a1 and a2 and opening b shows b1, so 2 rows become 5. a1 stays closed, and
    // a11 has no row yet, which the searches below rely on.
    tree->SetStateByPath(XiString(), 0, true, XiPathDepth::kAnyDepth);
    EXPECT_EQ(tree->GetRowCount(), 5) << "only the top-level rows open";
    EXPECT_STREQ(tree->FindNodePath(XiString("/nothing"), XiString("*"), XiPathDepth::kFromTop).c_str(), "");
    // An empty start path searches from the first node. The start itself is not a candidate, so
    // passing the last result as the next start steps through the matches: first a1, then a2.
    EXPECT_STREQ(tree->FindNodePath(XiString(), XiString("/a/*"), XiPathDepth::kFromTop).c_str(), "/a/a1");
    EXPECT_STREQ(tree->FindNodePath(XiString("/a/a1"), XiString("/a/*"), XiPathDepth::kFromTop).c_str(),
                 "/a/a2");
    // The search covers nodes without a visible row: a11 is found although its parent a1 is
    // closed, and finding it opens nothing.
    EXPECT_STREQ(tree->FindNodePath(XiString(), XiString("a11"), XiPathDepth::kAnyDepth).c_str(),
                 "/a/a1/a11");

    // Unlike the search, focusing needs a row, so a1 is opened and the count goes from 5 to 6. A
    // path that matches nothing returns false.
    EXPECT_TRUE(tree->FocusByPath(XiString("/a/a1/a11"), XiPathDepth::kFromTop));
    ASSERT_NE(tree->GetFocusRow(), nullptr);
    EXPECT_EQ(TextOf(*tree->GetFocusRow()), "a11");
    EXPECT_EQ(tree->GetRowCount(), 6) << "its parent row opened";
    EXPECT_FALSE(tree->FocusByPath(XiString("/zz"), XiPathDepth::kFromTop));

    // Collapsing a row above the focus row moves the focus to it.
    XiHandle<XiCvTreeDisplayNodeImp> a = Row(*tree, 0);
    const bool collapse = false;
    a->SetExpanded(collapse, XiExpandMemory::kRemember);
    ASSERT_NE(tree->GetFocusRow(), nullptr);
    EXPECT_EQ(TextOf(*tree->GetFocusRow()), "a");

    // b has been open since the first call, so b1 has a row to select. The node's name is its full
    // path, and the view name stays empty in a tree of plain nodes.
    tree->SelectByPath(XiString("/b/b1"), XiPathDepth::kFromTop);
    EXPECT_STREQ(tree->SelectedNodeName().c_str(), "/b/b1");
    EXPECT_STREQ(tree->SelectedViewName().c_str(), "");
    // Hiding b removes its row and the row of b1. With a collapsed before, a is the one row left.
    tree->SetHiddenByPath(XiString("/b"), true, XiPathDepth::kFromTop);
    EXPECT_EQ(tree->GetRowCount(), 1);
}

} // namespace
