// The self-drawn tree in windows of the offscreen main frame: its
// definition, scrolling, layout and update brackets, the node definitions'
// paths and row actions, the row model against its own walk and against
// Qt's tree view, and the rows' geometry and painting.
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

#include "core/expr/expr_identifier.h"
#include "runtime/trees/tree_v2.h"
#include "tests/runtime/trees/tree_fixture.h"
#include "tests/runtime/windows/drag_capture.h"
#include "tests/xi/list/window_pixels.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/window.h"
#include "xi/lib/preferences.h"
#include "xin/services/scroll_clipboard.h"

namespace {

using namespace treetest;

XiExpr Constant(const XiValue& value) {
    return XiExpr(new XiExprValueImp(value));
}
Def Expanded(bool on = true) {
    return DExpr(3609, Constant(XiValue(on)));
}

// Message texts that show their id.
class V2Ids : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {729, "729"}, {3094, "3094"}, {3130, "3130"}};
        const auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

XiCvTreeScriptNodeV2Imp* NodeChild(XiCvTreeScriptNodeV2Imp& node, int32_t index) {
    return node.ChildPointer(index);
}
XiHandle<XiCvTreeDisplayNodeImp> Row(XiCvTreeV2Imp& tree, int32_t row) {
    XiHandle<XiCvTreeDisplayNodeImp> out;
    tree.GetDisplayRow(out, row);
    return out;
}
std::string TextOf(const XiCvTreeDisplayNodeImp& row) {
    return row.FindText() ? row.FindText()->GetText().c_str() : "";
}

class SelfDrawnTreeTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new V2Ids);
        RegisterRuntimeTreeV2();
    }
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        window.Reset();
        WindowTest::TearDown();
    }
    // A window holding the tree (id 5, 300 x 400 pixels) of the definition,
    // shown (the tree binds and refreshes); null when no tree was made.
    XiCvTreeV2Imp* ShowTree(std::vector<Def> tree, XiResKeywordId type = kXiTypeTreeV2,
                            const std::vector<std::pair<const char*, XiValue>>& variables = {}) {
        const std::vector<Def> place = {DInt(1050, 5), DInt(1727, 0), DInt(1728, 0), DInt(1729, 300),
                                        DInt(1730, 400)};
        tree.insert(tree.begin(), place.begin(), place.end());
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("W"), -1));
        AddDef(builder, DComp(type, std::move(tree)));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
        window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("W"), XiResAction(),
                                       XiResAction());
        for (const auto& [variable, value] : variables)
            AddVariable(window->GetContext(), variable, value);
        EXPECT_TRUE(window->Show());
        return Find<XiCvTreeV2Imp>(window, 5);
    }
    void CloseWindow() {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        window.Reset();
    }
    std::vector<std::string> ReadIds() const {
        std::vector<std::string> ids;
        for (const std::string& text : MessagesOf(*readErrors)) {
            const size_t start = text.find(' ');
            ids.push_back(start == std::string::npos ? text : text.substr(start + 1));
        }
        return ids;
    }
    XiHandle<XiCvWindowImp> window;
};

// --- Definition ------------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, BothObjectIdsBuildTheTreeWithItsNodesInDefinitionOrder) {
    for (XiResKeywordId type : {kXiTypeTreeV2, kXiTypeTreeV2Alias}) {
        SCOPED_TRACE(type);
        XiCvTreeV2Imp* tree = ShowTree({ActionNode("a"), ActionNode("b", {ActionNode("b1")})}, type);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->RootNode().GetChildCount(), 2);
        EXPECT_EQ(tree->GetRowCount(), 2) << "children start collapsed";
        EXPECT_EQ(TextOf(*Row(*tree, 0)), "a");
        EXPECT_EQ(TextOf(*Row(*tree, 1)), "b");
        EXPECT_EQ(NodeChild(*NodeChild(tree->RootNode(), 1), 0)->GetLevel(), 1);
        EXPECT_TRUE(ReadIds().empty());
        CloseWindow();
    }
}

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
        readErrors = XiMake<XiErrorGroupImp>();
        XiCvTreeV2Imp* tree = ShowTree(c.nodes);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(ReadIds(), std::vector<std::string>{"3094"});
        EXPECT_EQ(tree->RootNode().GetChildCount(), c.topLevel);
        CloseWindow();
    }
}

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
        ASSERT_NE(tree->GetFirstPane(), nullptr);
        EXPECT_GT(tree->GetHorizontalBarId(), 0);
        EXPECT_GT(tree->GetFirstPaneBarId(), tree->GetHorizontalBarId());
        EXPECT_EQ(tree->GetSecondPaneBarId() > 0, split);
        EXPECT_EQ(tree->GetFirstPane()->HasSplitBox(), split);
        XiHandle<XiControlImp> found;
        tree->FindControlById(found, tree->GetFirstPaneBarId());
        EXPECT_EQ(found.Get(), tree);
        tree->FindControlById(found, tree->GetSecondPaneBarId());
        EXPECT_EQ(found.Get() == tree, split);
        plat::PumpUntilIdle();
        XiRect control;
        tree->GetRect(control);
        tree->Paint(control);
        const XiRect& box = tree->GetSplitterRect();
        EXPECT_EQ(box.bottom - box.top, split ? kXiTreeV2SplitterHeight : 0);
        CloseWindow();
    }
}

// --- Scrolling, layout and update brackets --------------------------------------------------------

TEST_F(SelfDrawnTreeTest, HorizontalScrollingStepsAndClampsTheOffset) {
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
        ASSERT_TRUE(tree->ScrollBarEvent(tree->GetHorizontalBarId(), 6, 0));
        for (auto [action, thumb] : c.events)
            EXPECT_TRUE(tree->ScrollBarEvent(tree->GetHorizontalBarId(), action, thumb));
        EXPECT_EQ(tree->GetHorizontalOffset(), c.offset);
    }
    EXPECT_FALSE(tree->ScrollBarEvent(9999, 2, 0));
    EXPECT_EQ(tree->GetHorizontalOffset(), 40);
}

TEST_F(SelfDrawnTreeTest, TintAndColourDefaults) {
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a")});
    ASSERT_NE(tree, nullptr);
    const XiColor face(XinColorSystemGet(2));
    const XiColor tint = tree->GetTintColour();
    EXPECT_EQ(tint.Red(), std::max(0, face.Red() - 60));
    EXPECT_EQ(tint.Green(), std::max(0, face.Green() - 60));
    EXPECT_EQ(tint.Blue(), std::min(255, face.Blue() + 40));
    XiColor colour;
    EXPECT_EQ(tree->EvalColour1(colour).word, 0x80000000u);
    EXPECT_EQ(tree->EvalColour2(colour).word, 0x80000000u);
    EXPECT_EQ(tree->EvalColour3(colour).word, 0xC0C0C0u);
    ASSERT_TRUE(tree->GetUpBitmap().IsSet() && tree->GetDownBitmap().IsSet());
    EXPECT_EQ(tree->GetUpBitmap()->GetBackgroundColor().word & 0xFFFFFFu, tint.word);
}

TEST_F(SelfDrawnTreeTest, ExpressionsWithoutAValueGiveTheDefaults) {
    // A null value is no colour, not expanded and not hidden; set values count.
    const auto null = [](XiValue value) {
        value->SetNull(true);
        return value;
    };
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
        XiHandle<XiCvTreeDisplayNodeImp> b = Row(*tree, c.rows - 2);
        ASSERT_TRUE(b.IsSet());
        EXPECT_EQ(TextOf(*b), "b");
        EXPECT_FALSE(b->IsHidden());
        CloseWindow();
    }
}

TEST_F(SelfDrawnTreeTest, SetRectMovesTheSplitWithTheTopAndResizeKeepsIt) {
    auto unshown = XiMake<XiCvTreeV2Imp>(7);
    unshown->SetRect(XiRect{10, 10, 100, 100}, true);
    EXPECT_FALSE(unshown->IsRefreshed());

    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a"), DFlag(1690)});
    ASSERT_NE(tree, nullptr);
    tree->SetSplitPosition(100);
    ASSERT_NE(tree->GetSecondPane(), nullptr);
    XiRect rect;
    tree->GetRect(rect);
    tree->SetRect(rect, true);
    EXPECT_EQ(tree->GetSplitPosition(), 100) << "the current rectangle changes nothing";
    tree->SetRect(XiRect{rect.top + 10, rect.left, rect.bottom + 10, rect.right}, true);
    EXPECT_EQ(tree->GetSplitPosition(), 110);
    EXPECT_EQ(tree->GetFirstPane()->GetRect().bottom, 110);
    EXPECT_EQ(tree->GetSecondPane()->GetRect().top, 110 + kXiTreeV2SplitterHeight);
    XiSizeEvent size;
    size.width = 500;
    size.height = 380;
    tree->Resized(size);
    tree->GetRect(rect);
    EXPECT_EQ(rect.bottom, 380);
    EXPECT_EQ(tree->GetSplitPosition(), 110);
    EXPECT_EQ(tree->GetSecondPane()->GetRect().bottom,
              380 - 1 - static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight)));
}

TEST_F(SelfDrawnTreeTest, NestedUpdateBracketsThawOnlyAtTheOutermostEnd) {
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a")});
    ASSERT_NE(tree, nullptr);
    tree->SetUpdating(true);
    tree->SetUpdating(true);
    tree->SetUpdating(false);
    EXPECT_TRUE(tree->GetFirstPane()->IsFrozen());
    tree->SetUpdating(false);
    EXPECT_FALSE(tree->GetFirstPane()->IsFrozen());
    EXPECT_EQ(tree->GetUpdateDepth(), 0);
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
        std::vector<Def> definition = c.more;
        definition.push_back(ActionNode("a"));
        XiCvTreeV2Imp* tree = ShowTree(definition, kXiTypeTreeV2, {{"Hue", XiValue(0x00FF00)}});
        ASSERT_NE(tree, nullptr);
        XiRect control;
        tree->GetRect(control);
        tree->Paint(control);
        ASSERT_FALSE(tree->IsFullRepaint());
        const bool on = true;
        Row(*tree, 0)->SetSelected(on);
        ASSERT_EQ(tree->GetRepaintCount(), 1);
        XiHandleArray changes(10);
        changes.Append(window->GetContext());
        tree->DataChanged(changes);
        EXPECT_EQ(tree->GetRepaintCount(), c.invalidates ? 0 : 1);
        CloseWindow();
    }
}

// --- Node definitions ----------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, PathsTakeTheKeyThenTheTextAndElseAnEmptySegment) {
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
        more.push_back(ActionNode("child"));
        XiCvTreeV2Imp* tree = ShowTree({ActionNode("a", more)});
        ASSERT_NE(tree, nullptr);
        XiHandle<XiCvTreeDisplayNodeImp> row = Row(*tree, 0);
        ASSERT_TRUE(row.IsSet());
        GroupProbe::runs = 0;
        XiKeyEvent key;
        key.key = c.key;
        EXPECT_FALSE(row->OnKey(key));
        EXPECT_EQ(GroupProbe::runs, c.runs);
        EXPECT_EQ(row->IsExpanded(), c.toggled);
        EXPECT_EQ(tree->GetRowCount(), c.toggled ? 2 : 1);
        CloseWindow();
    }
}

// --- Row model ------------------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, HiddenNodesAndConstantExpansionShapeTheRows) {
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a", {Expanded(), ActionNode("a1"), ActionNode("a2")}),
                                    ActionNode("b", {Expanded(false), ActionNode("b1")}), ActionNode("c")});
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetRowCount(), 5);
    XiCvTreeScriptNodeV2Imp* a = NodeChild(tree->RootNode(), 0);
    XiHandle<XiCvTreeDisplayNodeImp> aRow = Row(*tree, 0);
    ASSERT_EQ(TextOf(*aRow), "a");
    a->SetHidden(true);
    EXPECT_EQ(tree->GetRowCount(), 2) << "a hidden node takes its descendants with it";
    EXPECT_EQ(TextOf(*Row(*tree, 0)), "b");
    int32_t position = 0;
    EXPECT_TRUE(tree->RootNode().LocateRow(*aRow, tree->TopViewIndex(), &position));
    EXPECT_EQ(aRow->GetRow(), -1);
    XiCvTreeScriptNodeV2Imp* b = NodeChild(tree->RootNode(), 1);
    EXPECT_FALSE(b->StoreExpanded(true)) << "a constant takes no state";
    EXPECT_TRUE(b->HasChildren(0));
    NodeChild(*b, 0)->SetHidden(true);
    EXPECT_FALSE(b->HasChildren(0)) << "the only child is hidden";
}

TEST_F(SelfDrawnTreeTest, DatabaseInstanceEndsGiveCountsFirstsAndParents) {
    XiCvTreeV2Imp* tree = ShowTree({DComp(3608, {Expanded(), DComp(3608, {DStr(3000, "x")})})});
    ASSERT_NE(tree, nullptr);
    auto* outer = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0));
    auto* inner = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(*outer, 0));
    outer->SetFixedInstanceEnds({3});
    inner->SetFixedInstanceEnds({2, 2, 5});
    tree->MarkRowsDirty();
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
    EXPECT_EQ(mask, 0x80000000u | 0x20000000u);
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
    explicit RandomTree(uint32_t seed) : random_(seed) {}
    std::vector<Def> Nodes() { return Level(0); }
    // Instance ends and hidden flags, top down.
    void Fill(XiCvTreeScriptNodeV2Imp& node, int32_t enclosing) {
        for (int32_t i = 0; i < node.GetChildCount(); ++i) {
            XiCvTreeScriptNodeV2Imp* child = node.ChildPointer(i);
            int32_t count = enclosing;
            if (child->IsKindOf(XiCvTreeDatabaseNodeV2Imp::StaticTypeId())) {
                std::vector<int32_t> ends;
                int32_t total = 0;
                for (int32_t k = 0; k < enclosing; ++k)
                    ends.push_back(total += static_cast<int32_t>(random_() % 3));
                static_cast<XiCvTreeDatabaseNodeV2Imp*>(child)->SetFixedInstanceEnds(ends);
                count = total;
            } else if (random_() % 5 == 0) {
                child->SetHidden(true);
            }
            Fill(*child, count);
        }
    }
    uint32_t Next() { return random_(); }

private:
    std::vector<Def> Level(int depth) {
        std::vector<Def> nodes;
        if (depth > 3)
            return nodes;
        const bool database = random_() % 2 == 0;
        const int count = static_cast<int>(random_() % (depth == 0 ? 3 : 4)) + (depth == 0 ? 1 : 0);
        for (int i = 0; i < count; ++i) {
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
        int32_t remaining = r + 1;
        tree.RootNode().DisplayNodeAtRow(row, &remaining, tree.TopViewIndex());
        if (row.IsEmpty())
            break;
        keys.push_back(Key(*row->ViewIndex()));
    }
    return keys;
}

// The rows asked for one after the other from the first, the way a pane
// lays them out: each is taken from the row above it.
std::vector<std::string> RowsInTurn(XiCvTreeV2Imp& tree) {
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
        random.Fill(tree->RootNode(), 1);
        tree->MarkRowsDirty();
        const std::vector<std::string> byNumber = RowsByNumber(*tree);
        std::vector<std::string> walked;
        std::vector<int> levels;
        if (!byNumber.empty()) {
            XiCvTreeViewIndex place =
                Row(*tree, 0)->ViewIndex()->Clone(XiIndexRows::kCopied, XiIndexNode::kKept);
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
            rows.push_back(Row(*tree, static_cast<int32_t>(i)));
            rows.back()->AddKeep();
        }
        for (size_t i = 0; i < walked.size(); ++i)
            if (random.Next() % 3 == 0) {
                const bool collapse = false, remember = true;
                rows[i]->SetExpanded(collapse, remember);
                view.collapse(model.indexFromItem(items[i]));
            }
        std::vector<std::string> shown;
        for (QModelIndex index = model.index(0, 0); index.isValid(); index = view.indexBelow(index))
            shown.push_back(index.data().toString().toStdString());
        EXPECT_EQ(RowsByNumber(*tree), shown);
        EXPECT_EQ(RowsInTurn(*tree), shown) << "stepping from the row above";
        for (const auto& row : rows)
            row->ReleaseKeep();
        rows.clear();
        CloseWindow();
    }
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
        static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0))->SetFixedInstanceEnds({4});
        static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 1))->SetFixedInstanceEnds({2});
        tree->MarkRowsDirty();
        ASSERT_EQ(tree->GetRowCount(), 6);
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
        EXPECT_EQ(tree->GetFocusRow(), rows[static_cast<size_t>(c.clicks.back().row)].Get());
        rows.clear();
        CloseWindow();
    }
}

// Python's fnmatchcase over each segment of equally long paths and patterns.
std::vector<bool> PythonPathAnswers(const std::vector<std::pair<std::string, std::string>>& pairs) {
    const std::string dir = testing::TempDir();
    const std::string script = dir + "/tree_v2_paths.py", data = dir + "/tree_v2_paths.txt";
    std::ofstream(script) << "import fnmatch, sys\n"
                             "for line in sys.stdin.read().split('\\n'):\n"
                             "    if line:\n"
                             "        p, q = [t.split('/') for t in line.split('\\t')]\n"
                             "        print(1 if len(p) == len(q) and all(fnmatch.fnmatchcase(a, b) "
                             "for a, b in zip(p, q)) else 0)\n";
    std::ofstream out(data);
    for (const auto& [path, pattern] : pairs)
        out << path << "\t" << pattern << "\n";
    out.close();
    std::vector<bool> answers;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.pattern);
        EXPECT_EQ(XiCvTreeV2Imp::PathMatches(XiString(c.path), XiString(c.pattern), false), c.whole);
        EXPECT_EQ(XiCvTreeV2Imp::PathMatches(XiString(c.path), XiString(c.pattern), true), c.partial);
    }
    const std::vector<std::string> paths = {"/Sales/2024", "/sales/2024", "/Sales/Q1/x", "/S/a", "/a*b/c"};
    const std::vector<std::string> patterns = {"/Sales/*", "/S*/20?4", "/*/*/*",
                                               "/s*/*",    "/a*b/?",   "/*/Q1/x"};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& p : paths)
        for (const std::string& q : patterns)
            pairs.emplace_back(p, q);
    const std::vector<bool> expected = PythonPathAnswers(pairs);
    ASSERT_EQ(expected.size(), pairs.size()) << "python3 gave no answers";
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(XiCvTreeV2Imp::PathMatches(XiString(pairs[i].first.c_str()),
                                             XiString(pairs[i].second.c_str()), false),
                  expected[i])
            << pairs[i].first << " " << pairs[i].second;
}

// The walks over the places pass over the children of a place whose path
// leaves the pattern nothing below to match: no path under such a place
// (one more level, several, keys holding slashes or empty) may match, and
// a place with a matching path below is never passed over.
TEST_F(SelfDrawnTreeTest, PathWalksPassOverOnlyChildrenThatCannotMatch) {
    const char* paths[] = {"/a", "/a/b", "/", "/x/y", "//", "/a/b/c"};
    const char* patterns[] = {"/*", "/a", "/a/*", "/*/*", "/", "/a/b/c", "b", "/*/b/*"};
    const char* below[] = {"/b", "/", "/b/c", "//", "/x/y", "/c/d/e"};
    for (const char* path : paths)
        for (const char* pattern : patterns)
            for (const bool partial : {false, true}) {
                SCOPED_TRACE(std::string(path) + " " + pattern + (partial ? " partial" : ""));
                bool anyBelow = false;
                for (const char* more : below)
                    anyBelow =
                        anyBelow || XiCvTreeV2Imp::PathMatches(XiString((std::string(path) + more).c_str()),
                                                               XiString(pattern), partial);
                // A place with a matching path below is never passed over.
                EXPECT_TRUE(!anyBelow ||
                            XiCvTreeV2Imp::MayMatchBelow(XiString(path), XiString(pattern), partial));
            }
    EXPECT_TRUE(XiCvTreeV2Imp::MayMatchBelow(XiString("/a"), XiString("/a/*"), false));
    EXPECT_FALSE(XiCvTreeV2Imp::MayMatchBelow(XiString("/a/b"), XiString("/a/*"), false));
    EXPECT_TRUE(XiCvTreeV2Imp::MayMatchBelow(XiString("/a/b"), XiString("/*"), true));
}

TEST_F(SelfDrawnTreeTest, PathOperationsReachRowsBelowKeysWithSlashes) {
    XiCvTreeV2Imp* tree = ShowTree(
        {ActionNode("x/y", {ActionNode("c", {ActionNode("d")})}), ActionNode("e", {ActionNode("f")})});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetRowCount(), 2);
    const bool expand = true;
    const XiPathDepth whole = XiPathDepth::kFromTop;
    tree->SetStateByPath(XiString("/x/y"), 0, expand, whole);
    EXPECT_EQ(tree->GetRowCount(), 3) << "the top-level row whose key holds a slash opened";
    tree->SetStateByPath(XiString("/x/y/*"), 0, expand, whole);
    EXPECT_EQ(tree->GetRowCount(), 4) << "its child opened";
    EXPECT_STREQ(tree->FindNodePath(XiString("/e"), XiString("/x/y/c/d"), whole).c_str(), "");
    EXPECT_STREQ(tree->FindNodePath(XiString("/x/y"), XiString("/*/*/*"), whole).c_str(), "/x/y/c");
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
    tree->SetStateByPath(XiString(), 0, true, XiPathDepth::kAnyDepth);
    EXPECT_EQ(tree->GetRowCount(), 5) << "only the top-level rows open";
    EXPECT_STREQ(tree->FindNodePath(XiString("/nothing"), XiString("*"), XiPathDepth::kFromTop).c_str(), "");
    EXPECT_STREQ(tree->FindNodePath(XiString(), XiString("/a/*"), XiPathDepth::kFromTop).c_str(), "/a/a1");
    EXPECT_STREQ(tree->FindNodePath(XiString("/a/a1"), XiString("/a/*"), XiPathDepth::kFromTop).c_str(),
                 "/a/a2");
    EXPECT_STREQ(tree->FindNodePath(XiString(), XiString("a11"), XiPathDepth::kAnyDepth).c_str(),
                 "/a/a1/a11");

    EXPECT_TRUE(tree->FocusByPath(XiString("/a/a1/a11"), XiPathDepth::kFromTop));
    ASSERT_NE(tree->GetFocusRow(), nullptr);
    EXPECT_EQ(TextOf(*tree->GetFocusRow()), "a11");
    EXPECT_EQ(tree->GetRowCount(), 6) << "its parent row opened";
    EXPECT_FALSE(tree->FocusByPath(XiString("/zz"), XiPathDepth::kFromTop));

    // Collapsing a row above the focus row moves the focus to it.
    XiHandle<XiCvTreeDisplayNodeImp> a = Row(*tree, 0);
    const bool collapse = false, remember = true;
    a->SetExpanded(collapse, remember);
    ASSERT_NE(tree->GetFocusRow(), nullptr);
    EXPECT_EQ(TextOf(*tree->GetFocusRow()), "a");

    tree->SelectByPath(XiString("/b/b1"), XiPathDepth::kFromTop);
    EXPECT_STREQ(tree->SelectedNodeName().c_str(), "/b/b1");
    EXPECT_STREQ(tree->SelectedViewName().c_str(), "");
    tree->SetHiddenByPath(XiString("/b"), true, XiPathDepth::kFromTop);
    EXPECT_EQ(tree->GetRowCount(), 1);
}

// --- Database nodes over a file database ------------------------------------------------------------

class SelfDrawnDatabaseTest : public TreeV1Test {
protected:
    void SetUp() override {
        TreeV1Test::SetUp();
        XiStringTableAppend(new V2Ids);
        RegisterRuntimeTreeV2();
    }
    XiCvTreeV2Imp* ShowV2(std::vector<Def> tree) {
        const std::vector<Def> place = {DInt(1050, 5), DInt(1727, 0), DInt(1728, 0), DInt(1729, 300),
                                        DInt(1730, 400)};
        tree.insert(tree.begin(), place.begin(), place.end());
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("W"), -1));
        AddDef(builder, DComp(kXiTypeTreeV2, std::move(tree)));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
        window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("W"), XiResAction(),
                                       XiResAction());
        EXPECT_TRUE(window->Show());
        return Find<XiCvTreeV2Imp>(window, 5);
    }
};

TEST_F(SelfDrawnDatabaseTest, ATopLevelDatabaseNodeShowsOneRowPerRecordOfItsView) {
    InsertGroups({3, 1, 2});
    XiCvTreeV2Imp* tree = ShowV2({DatabaseNode("Groups", XiExpr(), {DFlag(3625)})});
    ASSERT_NE(tree, nullptr);
    auto* groups = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0));
    ASSERT_EQ(tree->GetRowCount(), 3);
    EXPECT_EQ(groups->GetInstanceEnds(), std::vector<int32_t>{3});
    std::vector<std::string> texts;
    for (int32_t r = 0; r < 3; ++r)
        texts.push_back(TextOf(*Row(*tree, r)));
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3"})) << "in key order";
    // A row's place is found again from its record's key after a rebuild.
    XiHandle<XiCvTreeDisplayNodeImp> second = Row(*tree, 1);
    second->AddKeep();
    tree->MarkRowsDirty();
    tree->RefreshRows();
    EXPECT_EQ(second->ViewIndex()->GetPosition(), 1);
    EXPECT_GT(second->GetKeepCount(), 0) << "not discarded";
    second->ReleaseKeep();
}

TEST_F(SelfDrawnTreeTest, MousePressesReachTheElementsOrSelectTheRow) {
    XiCvTreeV2Imp* tree =
        ShowTree({ActionNode("a", {ActionNode("a1")}),
                  ActionNode("b", {DComp(3115, {DStr(3000, "Go"), DComp(3294)})}), ActionNode("c")});
    ASSERT_NE(tree, nullptr);
    plat::PumpUntilIdle();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    // A point of an element of a drawn row, in window coordinates.
    const auto at = [&](int32_t row, int32_t element) {
        XiPoint origin;
        EXPECT_TRUE(tree->GetFirstPane()->RowOrigin(row, origin));
        XiHandle<XiCvTreeDisplayNodeImp> display = Row(*tree, row);
        int32_t x = display->GetNode()->GetLevel() * kXiTreeV2Indent;
        for (int32_t i = 0; i < element; ++i)
            x += display->ElementPointer(i)->GetWidth() + kXiTreeV2ElementGap;
        const XiNodeElementV2Imp* e = display->ElementPointer(element);
        const int32_t content = display->Height() - 4;
        return XiPoint{origin.vertical + (content - e->GetHeight()) / 2 + e->GetHeight() / 2,
                       origin.horizontal + x + e->GetWidth() / 2};
    };
    const auto click = [&](const XiPoint& down, const XiPoint& up, bool ctrl = false) {
        XiMouseEvent press(down, false, ctrl, 0, 0);
        EXPECT_TRUE(tree->OnMouseDown(press));
        XiMouseEvent move(up, false, ctrl, 0, 0);
        (void)tree->OnMouseMove(move);
        XiMouseEvent release(up, false, ctrl, 0, 0);
        EXPECT_TRUE(tree->OnMouseUp(release));
    };
    click(at(0, 1), at(0, 1));
    EXPECT_TRUE(Row(*tree, 0)->IsSelected());
    EXPECT_EQ(tree->GetFocusRow(), Row(*tree, 0).Get());
    click(at(0, 0), at(0, 0));
    EXPECT_TRUE(Row(*tree, 0)->IsExpanded()) << "the box opens the row";
    EXPECT_EQ(tree->GetRowCount(), 4);
    EXPECT_TRUE(Row(*tree, 0)->IsSelected()) << "and leaves the selection";
    tree->Paint(control);
    click(at(3, 1), at(3, 1));
    EXPECT_TRUE(Row(*tree, 3)->IsSelected());
    EXPECT_FALSE(Row(*tree, 0)->IsSelected());
    GroupProbe::runs = 0;
    click(at(2, 2), at(2, 1));
    EXPECT_EQ(GroupProbe::runs, 0) << "released off the button";
    click(at(2, 2), at(2, 2));
    EXPECT_EQ(GroupProbe::runs, 1);
    XiMouseEvent outside(XiPoint{control.bottom + 20, control.right + 20}, false, false, 0, 0);
    EXPECT_FALSE(tree->OnMouseDown(outside));
    // Double clicks: on the text a row without actions toggles, on the box
    // the box toggles it once more; the right button and outside are not ours.
    const auto doubleClick = [&](const XiPoint& point, int16_t button) {
        XiMouseEvent record(point, false, false, button, 0);
        return tree->OnMouseDoubleClick(record);
    };
    tree->Paint(control);
    EXPECT_TRUE(doubleClick(at(0, 1), 0));
    EXPECT_FALSE(Row(*tree, 0)->IsExpanded()) << "the activate action toggles the row";
    EXPECT_EQ(tree->GetRowCount(), 3);
    tree->Paint(control);
    EXPECT_TRUE(doubleClick(at(0, 0), 0));
    EXPECT_TRUE(Row(*tree, 0)->IsExpanded()) << "the box toggles it back";
    EXPECT_FALSE(doubleClick(at(0, 1), 1));
    EXPECT_TRUE(Row(*tree, 0)->IsExpanded());
    EXPECT_FALSE(doubleClick(outside.point, 0));
}

TEST_F(SelfDrawnTreeTest, KeysMoveTheFocusOverShownRowsAndOpenAndCloseThem) {
    XiCvTreeV2Imp* tree =
        ShowTree({ActionNode("a", {ActionNode("a1")}),
                  ActionNode("h", {DExpr(3014, Constant(XiValue(int32_t{1})))}), ActionNode("c")});
    ASSERT_NE(tree, nullptr);
    XiHandle<XiControlImp> self(tree);
    const auto press = [&](int32_t key) {
        XiKeyEvent record;
        record.key = key;
        return tree->OnChar(self, record);
    };
    const auto focus = [&] { return tree->GetFocusRow() ? TextOf(*tree->GetFocusRow()) : std::string(); };
    EXPECT_TRUE(press(9)) << "Tab passes on";
    EXPECT_TRUE(press(315));
    EXPECT_TRUE(press(302)) << "without a focus row every key is taken and nothing happens";
    EXPECT_EQ(focus(), "");
    tree->SelectRow(*Row(*tree, 0), {.setFocus = true});
    EXPECT_FALSE(press(301)) << "Up on the first row is used";
    EXPECT_EQ(focus(), "a");
    EXPECT_FALSE(press(302));
    EXPECT_EQ(focus(), "c") << "the hidden row is passed over";
    EXPECT_FALSE(press(303)) << "Right without children is used";
    EXPECT_EQ(tree->GetRowCount(), 3);
    EXPECT_FALSE(press(301));
    EXPECT_EQ(focus(), "a");
    EXPECT_FALSE(press(303)) << "Right opens the row and goes to its first child";
    EXPECT_EQ(tree->GetRowCount(), 4);
    EXPECT_EQ(focus(), "a1");
    EXPECT_FALSE(press(304)) << "Left goes to the parent";
    EXPECT_EQ(focus(), "a");
    EXPECT_EQ(tree->GetRowCount(), 4) << "and leaves it open";
    EXPECT_FALSE(press(304));
    EXPECT_EQ(focus(), "a") << "a top-level row has no parent row";
    EXPECT_TRUE(Row(*tree, 0)->IsSelected());
    EXPECT_TRUE(press('x'));
}

TEST_F(SelfDrawnTreeTest, DraggingTheSplitBoxSplitsTheViewAndNearTheEdgesJoinsIt) {
    XiCvTreeV2Imp* tree = ShowTree({ActionNode("a"), ActionNode("b")});
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    const XiRect inner = control.Inflate(-1);
    const auto drag = [&](int32_t y) {
        const XiRect box = tree->GetSplitterRect();
        XiMouseEvent press(XiPoint{(box.top + box.bottom) / 2, (box.left + box.right) / 2}, false, false, 0,
                           0);
        EXPECT_TRUE(tree->OnMouseDown(press));
        EXPECT_TRUE(tree->IsSplitterDragged());
        // The line stays 6 pixels inside the control while it follows.
        for (const auto& [to, line] :
             {std::pair{inner.top - 20, inner.top + 6}, {inner.bottom + 20, inner.bottom - 6}}) {
            XiMouseEvent move(XiPoint{to, (box.left + box.right) / 2}, false, false, 0, 0);
            EXPECT_TRUE(tree->OnMouseMove(move));
            EXPECT_EQ(tree->GetSplitterLine(), line);
        }
        XiMouseEvent release(XiPoint{y, (box.left + box.right) / 2}, false, false, 0, 0);
        EXPECT_TRUE(tree->OnMouseUp(release));
        tree->Paint(control);
    };
    drag(inner.top + 100);
    EXPECT_EQ(tree->GetSplitPosition(), inner.top + 100);
    EXPECT_EQ(tree->GetFirstPane()->GetRect().bottom, inner.top + 100);
    ASSERT_NE(tree->GetSecondPane(), nullptr);
    XiCvTreeViewportImp* second = tree->GetSecondPane();
    EXPECT_EQ(second->GetRect().top, inner.top + 106);
    EXPECT_FALSE(second->HasSplitBox());
    EXPECT_EQ(tree->GetSplitterRect().bottom - tree->GetSplitterRect().top, kXiTreeV2SplitterHeight);
    drag(inner.top + 20);
    EXPECT_EQ(tree->GetSplitPosition(), -1) << "within 30 pixels of the top the split goes";
    EXPECT_TRUE(tree->GetFirstPane()->HasSplitBox());
    drag(inner.top + 150);
    EXPECT_EQ(tree->GetSecondPane(), second) << "the same second pane again";
    drag(inner.bottom - 10);
    EXPECT_EQ(tree->GetSplitPosition(), -1);
}

// --- The pane --------------------------------------------------------------------------------------

// Top-level action rows "r0", "r1", ...
std::vector<Def> PlainRows(int32_t count) {
    std::vector<Def> rows;
    for (int32_t i = 0; i < count; ++i)
        rows.push_back(ActionNode(("r" + std::to_string(i)).c_str()));
    return rows;
}

TEST_F(SelfDrawnTreeTest, PanesLayOutFromTheTopAndFromTheBottomAndSizeTheThumb) {
    struct Case {
        const char* name;
        int32_t rows;
        int32_t extra; // pixels beyond three rows' height
        int32_t lastRow;
        bool endReached;
        int32_t page;
        int32_t topAtTheEnd; // after the thumb went to the last row
    } cases[] = {
        {"three rows fill the pane exactly", 5, 0, 2, false, 3, 3},
        {"one pixel more shows part of a fourth", 5, 1, 3, false, 4, 2},
        {"all rows fit", 2, 0, 1, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeV2Imp* tree = ShowTree(PlainRows(c.rows));
        ASSERT_NE(tree, nullptr);
        XiCvTreeViewportImp* pane = tree->GetFirstPane();
        const int32_t height = Row(*tree, 0)->Height();
        const XiRect area = pane->GetRect();
        const int32_t bar = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
        pane->SetRect(XiRect{area.top, area.left, area.top + 6 + 3 * height + c.extra, area.right + bar},
                      true);
        EXPECT_EQ(pane->GetLastRow(), c.lastRow);
        EXPECT_EQ(pane->IsEndReached(), c.endReached);
        int32_t minimum = -1, maximum = -1;
        XinScrollBarRangeGet(pane->GetScrollBar(), 1, &minimum, &maximum);
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, c.rows + 1);
        EXPECT_EQ(XinScrollBarPageGet(pane->GetScrollBar(), 1), c.page);
        XiRect place{};
        XinWindowRectGet(pane->GetScrollBar(), &place);
        EXPECT_EQ(place.top, area.top + kXiTreeV2SplitterHeight) << "the split box stands above the bar";
        EXPECT_TRUE(pane->OnScrollBarEvent(6, c.rows - 1));
        pane->UpdateScrollBar();
        EXPECT_EQ(pane->GetTopRow(), c.topAtTheEnd) << "the last row ends at the bottom";
        CloseWindow();
    }
    // Without rows the bar shows a full page and the paint finds no last row.
    XiCvTreeV2Imp* tree = ShowTree({});
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    XiCvTreeViewportImp* pane = tree->GetFirstPane();
    int32_t minimum = -1, maximum = -1;
    XinScrollBarRangeGet(pane->GetScrollBar(), 1, &minimum, &maximum);
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(XinScrollBarPageGet(pane->GetScrollBar(), 1), 100);
    EXPECT_EQ(pane->GetLastRow(), -1);
}

TEST_F(SelfDrawnTreeTest, PaneKeysScrollAndAHorizontalOffsetKeepsElementHits) {
    XiCvTreeV2Imp* tree = ShowTree(PlainRows(60));
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    XiCvTreeViewportImp* pane = tree->GetFirstPane();
    XiHandle<XiControlImp> self(tree);
    tree->SelectRow(*Row(*tree, 0), {.setFocus = true});
    const int32_t shown = pane->GetLastRow() - pane->GetTopRow();
    ASSERT_GT(shown, 3);
    const auto press = [&](int32_t key) {
        XiKeyEvent record;
        record.key = key;
        return tree->OnChar(self, record);
    };
    EXPECT_FALSE(press(306));
    EXPECT_EQ(pane->GetTopRow(), shown) << "Page Down: the last row becomes the top row";
    EXPECT_FALSE(press(305));
    EXPECT_EQ(pane->GetTopRow(), 1) << "Page Up: the old top row becomes the last row, wholly shown";
    EXPECT_FALSE(press(308));
    EXPECT_EQ(pane->GetLastRow(), 59);
    EXPECT_TRUE(pane->IsEndReached() || pane->GetLastRow() == 59);
    EXPECT_FALSE(press(307));
    EXPECT_EQ(pane->GetTopRow(), 0);
    // Down past the last drawn row brings the focus row into view.
    tree->Paint(control);
    for (int32_t i = 0; i < shown + 2; ++i)
        EXPECT_FALSE(press(302));
    EXPECT_EQ(tree->GetFocusRow()->GetRow(), shown + 2);
    EXPECT_GT(pane->GetTopRow(), 0);
    tree->Paint(control);
    XiPoint focusOrigin;
    ASSERT_TRUE(pane->RowOrigin(shown + 2, focusOrigin));
    EXPECT_LE(focusOrigin.vertical + tree->GetFocusRow()->Height(), pane->GetRect().bottom)
        << "the focus row is wholly shown";

    // The horizontal offset moves the rows left; hits still find the text.
    tree->Paint(control);
    const auto textAt = [&](const XiPoint& origin) {
        XiHandle<XiCvTreeDisplayNodeImp> row = Row(*tree, pane->GetTopRow());
        int32_t x = 0;
        for (int32_t i = 0; row->ElementPointer(i) != row->FindText(); ++i)
            x += row->ElementPointer(i)->GetWidth() + kXiTreeV2ElementGap;
        XiHandle<XiNodeElementV2Imp> element;
        // The text's right end stays inside the pane after the shift.
        const int32_t h = origin.horizontal + x + row->FindText()->GetWidth() - 2;
        pane->ElementAt(element, XiPoint{origin.vertical + row->Height() / 2, h});
        return element.Get() == row->FindText();
    };
    XiPoint before, after;
    ASSERT_TRUE(pane->RowOrigin(pane->GetTopRow(), before));
    EXPECT_TRUE(textAt(before));
    ASSERT_TRUE(tree->ScrollBarEvent(tree->GetHorizontalBarId(), 6, 30));
    tree->Paint(control);
    ASSERT_TRUE(pane->RowOrigin(pane->GetTopRow(), after));
    EXPECT_EQ(after.horizontal, before.horizontal - 30);
    EXPECT_TRUE(textAt(after));
}

TEST_F(SelfDrawnTreeTest, ClicksSelectOnThePressOrTheReleaseByTheirModifiers) {
    XiCvTreeV2Imp* tree = ShowTree({DComp(3608, {DFlag(3625), DStr(3000, "d")})});
    ASSERT_NE(tree, nullptr);
    static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0))->SetFixedInstanceEnds({4});
    tree->MarkRowsDirty();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    const auto at = [&](int32_t row) {
        XiPoint origin;
        EXPECT_TRUE(tree->GetFirstPane()->RowOrigin(row, origin));
        return XiPoint{origin.vertical + 2, origin.horizontal + 200};
    };
    const auto selected = [&] {
        std::string out;
        for (int32_t r = 0; r < 4; ++r)
            out += Row(*tree, r)->IsSelected() ? "x" : ".";
        return out;
    };
    struct Step {
        const char* name;
        int32_t row;
        bool shift, ctrl;
        int16_t button;
        const char* afterPress;
        const char* afterRelease;
    } steps[] = {
        {"a plain press selects", 1, false, false, 0, ".x..", ".x.."},
        {"Ctrl toggles on the release", 2, false, true, 0, ".x..", ".xx."},
        {"Shift acts on the press, from the toggled row", 3, true, false, 0, "..xx", "..xx"},
        {"right with Shift leaves the press, selects alone on the release", 0, true, false, 1, "..xx",
         "x..."},
        {"right alone selects the row alone on the press", 2, false, false, 1, "..x.", "..x."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        XiMouseEvent down(at(step.row), step.shift, step.ctrl, step.button, 0);
        EXPECT_TRUE(tree->OnMouseDown(down));
        EXPECT_EQ(selected(), step.afterPress);
        XiMouseEvent up(at(step.row), step.shift, step.ctrl, step.button, 0);
        EXPECT_TRUE(tree->OnMouseUp(up));
        EXPECT_EQ(selected(), step.afterRelease);
        tree->Paint(control);
    }
}

TEST_F(SelfDrawnTreeTest, ADragRestingOnAnAutoScrollButtonScrollsFasterNearTheEdge) {
    XiCvTreeV2Imp* tree = ShowTree(PlainRows(60));
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    XiCvTreeViewportImp* pane = tree->GetFirstPane();
    tree->Paint(control);
    const XiRect area = pane->GetRect();
    XiCvDropRecord record;
    const auto over = [&](int32_t v) {
        record.point = XiPoint{v, area.right - 3};
        return pane->OnDragOver(record);
    };
    record.point = XiPoint{(area.top + area.bottom) / 2, area.left + 20};
    EXPECT_FALSE(pane->OnDragOver(record)) << "a row without drop rules is no target";
    EXPECT_EQ(pane->GetUpButtonState(), XiCvTreeViewportImp::kButtonHidden) << "on the first row";
    EXPECT_EQ(pane->GetDownButtonState(), XiCvTreeViewportImp::kButtonShown);
    EXPECT_FALSE(over(area.top + 2)) << "the up button is hidden and inactive on the first row";
    ASSERT_TRUE(pane->OnScrollBarEvent(6, 10));
    tree->Paint(control);
    // Resting 10 pixels below the top scrolls a line every fifth event.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(over(area.top + 10));
    EXPECT_EQ(pane->GetTopRow(), 10);
    EXPECT_EQ(pane->GetUpButtonState(), XiCvTreeViewportImp::kButtonResting);
    EXPECT_TRUE(over(area.top + 10));
    EXPECT_EQ(pane->GetTopRow(), 9);
    EXPECT_TRUE(over(area.top + 2));
    EXPECT_EQ(pane->GetTopRow(), 8) << "two pixels from the top: every event";
    EXPECT_TRUE(over(area.bottom - 2));
    EXPECT_EQ(pane->GetTopRow(), 9);
    EXPECT_EQ(pane->GetDownButtonState(), XiCvTreeViewportImp::kButtonResting);
    pane->OnDragLeave();
    EXPECT_EQ(pane->GetUpButtonState(), XiCvTreeViewportImp::kButtonHidden);
    EXPECT_EQ(pane->GetDownButtonState(), XiCvTreeViewportImp::kButtonHidden);
}

TEST_F(SelfDrawnTreeTest, ActionNodesButtonFontHiddenStateAndFollowingSiblings) {
    const Def big = DComp(3048, {DInt(1518, 20)});
    XiCvTreeV2Imp* tree = ShowTree({ActionNode(
        "a", {Expanded(), ActionNode("b", {DComp(3048, {DInt(1518, 14)}), DComp(3115, {DStr(3000, "Go")})}),
              ActionNode("c", {DComp(3115, {DStr(3000, "Go"), big})}), ActionNode("d"), ActionNode("e")})});
    ASSERT_NE(tree, nullptr);
    XiCvTreeScriptNodeV2Imp* a = NodeChild(tree->RootNode(), 0);
    XiCvTreeScriptNodeV2Imp* b = NodeChild(*a, 0);
    XiCvTreeScriptNodeV2Imp* c = NodeChild(*a, 1);
    EXPECT_EQ(b->GetButtonFont().Get(), a->GetFont().Get()) << "a block without a font keeps the parent's";
    EXPECT_NE(b->GetFont().Get(), a->GetFont().Get());
    EXPECT_NE(c->GetButtonFont().Get(), a->GetFont().Get()) << "the block's own font";
    ASSERT_EQ(tree->GetRowCount(), 5);
    NodeChild(*a, 2)->SetHidden(true);
    EXPECT_EQ(tree->GetRowCount(), 4);
    NodeChild(*a, 3)->SetHidden(true);
    tree->RefreshRows();
    EXPECT_EQ(tree->GetRowCount(), 3);
    EXPECT_TRUE(b->HasFollowingSibling(tree->TopViewIndex()));
    EXPECT_FALSE(c->HasFollowingSibling(tree->TopViewIndex())) << "only hidden siblings follow";
}

// A project whose popup menus are empty definitions; it notes the names
// the tree's window asks for.
class MenuProject : public XiResProjectImp {
public:
    explicit MenuProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/main.qnp"), errors, XiString(), XiString(), XiString(),
                          XiString()),
          errors_(errors) {}
    void GetResource(XiResource& out, const XiString& name, int32_t, const XiString&, uint8_t) override {
        asked.emplace_back(name.c_str());
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("PopupMenu"), -1));
        out = XiMake<XiResourceImp>(builder.Root(), errors_);
    }
    std::vector<std::string> asked;

private:
    XiError errors_;
};
void BuildMenu(XiHandleBase& out, XiResourceImp&, const XiHandle<XiCvContextImp>&, XiWindowImp*) {
    out = XiMake<XiErrorGroupImp>(); // any object stands for the menu
}
void ShowMenu(const XiHandleBase&, XiWindowImp*, const XiPoint&, int32_t) {}

TEST_F(SelfDrawnTreeTest, RowsShowTheirOwnPopupMenuAndOnlyOthersTheTrees) {
    auto menus = XiMake<MenuProject>(XiError(readErrors));
    application->SetMainProject(menus);
    const XiCvPopupMenuHooks before = SetPopupMenuHooks(XiCvPopupMenuHooks{&BuildMenu, &ShowMenu, nullptr});
    XiCvTreeV2Imp* tree =
        ShowTree({DName(3627, "TreeMenu"), ActionNode("a", {DName(3627, "RowMenu")}), ActionNode("b")});
    ASSERT_NE(tree, nullptr);
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    const auto rightClick = [&](int32_t row) {
        XiPoint origin;
        EXPECT_TRUE(tree->GetFirstPane()->RowOrigin(row, origin));
        const XiPoint at{origin.vertical + 2, origin.horizontal + 200};
        XiMouseEvent down(at, false, false, 1, 0), up(at, false, false, 1, 0);
        EXPECT_TRUE(tree->OnMouseDown(down));
        (void)tree->OnMouseUp(up);
        tree->Paint(control);
    };
    rightClick(0);
    EXPECT_EQ(menus->asked, std::vector<std::string>{"RowMenu"}) << "the row's menu, not the tree's too";
    rightClick(1);
    EXPECT_EQ(menus->asked, (std::vector<std::string>{"RowMenu", "TreeMenu"}));
    menus->asked.clear();
    EXPECT_FALSE(tree->OnContextMenu()) << "the focus row b has no menu of its own";
    EXPECT_TRUE(menus->asked.empty()) << "and the tree's is not shown instead";
    tree->SelectRow(*Row(*tree, 0), {.setFocus = true});
    EXPECT_FALSE(tree->OnContextMenu());
    EXPECT_EQ(menus->asked, std::vector<std::string>{"RowMenu"});
    SetPopupMenuHooks(before);
}

TEST_F(SelfDrawnTreeTest, TheRecursionBlockIsReadAndItsMistakesReported) {
    struct Case {
        const char* name;
        std::vector<Def> node;
        size_t reported;
        bool has3094;
    } cases[] = {
        {"a block", {DComp(3897, {DName(3898, "Up")})}, 0, false},
        {"after children", {DComp(3608, {DStr(3000, "e")}), DComp(3897, {DName(3898, "Up")})}, 1, true},
        {"an unknown keyword inside", {DComp(3897, {DName(3898, "Up"), DStr(3000, "x")})}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Def> node = c.node;
        node.insert(node.begin(), DStr(3000, "d"));
        XiCvTreeV2Imp* tree = ShowTree({DComp(3608, node)});
        ASSERT_NE(tree, nullptr);
        const std::vector<std::string> ids = ReadIds();
        EXPECT_EQ(ids.size(), c.reported);
        EXPECT_EQ(std::find(ids.begin(), ids.end(), "3094") != ids.end(), c.has3094);
        EXPECT_TRUE(NodeChild(tree->RootNode(), 0)->IsRecursive());
        CloseWindow();
    }
}

// --- Geometry and painting -------------------------------------------------------------------------

TEST_F(SelfDrawnTreeTest, RowGeometryFollowsTheFontMetrics) {
    XiCvTreeV2Imp* tree = ShowTree(
        {ActionNode("a", {Expanded(), ActionNode("b", {DComp(3115, {DStr(3000, "Go"), DComp(3294)})})})});
    ASSERT_NE(tree, nullptr);
    XiHandle<XiCvTreeDisplayNodeImp> b = Row(*tree, 1);
    ASSERT_EQ(TextOf(*b), "b");
    XiFontHandle font = tree->GetFont();
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    ASSERT_EQ(b->GetElementCount(), 3) << "box, text, button";
    auto* button = static_cast<XiNodeButtonElementV2Imp*>(b->ElementPointer(2));
    EXPECT_EQ(button->GetWidth(), font->TextWidth("Go", -1) + 11);
    EXPECT_EQ(button->GetHeight(), leading + ascent + descent + 7);
    EXPECT_EQ(b->Height(), button->GetHeight() + 4);
    EXPECT_EQ(b->FindText()->GetWidth(), font->TextWidth("b", -1));

    // Hits, relative to the row's origin; level 1 starts 15 pixels in.
    const int32_t content = b->Height() - 4;
    const int32_t boxTop = (content - 11) / 2;
    struct Hit {
        const char* name;
        int32_t h, v;
        int element; // -1: nothing
    } hits[] = {
        {"the box", 15 + 3, boxTop + 5, 0},
        {"the box's gap", 15 + 11, boxTop + 5, -1},
        {"left of the box", 10, boxTop + 5, -1},
        {"the text", 15 + 15 + 2 + 1, (content - b->FindText()->GetHeight()) / 2 + 1, 1},
        {"the button", 15 + 15 + 2 + b->FindText()->GetWidth() + 2 + 3, 2, 2},
        {"below the box", 15 + 3, boxTop + 11, -1},
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.name);
        XiHandle<XiNodeElementV2Imp> element;
        b->ElementAt(element, XiPoint{hit.v, hit.h});
        EXPECT_EQ(element.Get(), hit.element < 0 ? nullptr : b->ElementPointer(hit.element));
    }

    // A press, a move off and a release off the button run nothing.
    GroupProbe::runs = 0;
    EXPECT_TRUE(button->OnPress());
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(button->OnHover(false));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(button->OnRelease(*b, nullptr));
    EXPECT_EQ(GroupProbe::runs, 0);
    EXPECT_TRUE(button->OnPress());
    EXPECT_TRUE(button->OnRelease(*b, button));
    EXPECT_EQ(GroupProbe::runs, 1);
}

TEST_F(SelfDrawnTreeTest, AnEmptyBitmapElementKeepsItsGap) {
    XiCvTreeV2Imp* tree =
        ShowTree({ActionNode("a", {DComp(3624, {DExpr(3022, Constant(XiValue(false)))})}), ActionNode("b")});
    ASSERT_NE(tree, nullptr);
    XiHandle<XiCvTreeDisplayNodeImp> a = Row(*tree, 0), b = Row(*tree, 1);
    ASSERT_EQ(a->GetElementCount(), 3) << "box, empty bitmap, text";
    ASSERT_NE(a->FindBitmap(), nullptr);
    EXPECT_EQ(a->FindBitmap()->GetWidth(), 0);
    EXPECT_EQ(a->FindBitmap()->GetHeight(), 0);
    EXPECT_EQ(b->FindBitmap(), nullptr);
    // The text of a stands one gap further right than b's.
    const int32_t textV = (a->Height() - 4 - a->FindText()->GetHeight()) / 2 + 1;
    XiHandle<XiNodeElementV2Imp> hit;
    a->ElementAt(hit, XiPoint{textV, 15 + 2 + 1});
    EXPECT_EQ(hit.Get(), nullptr);
    a->ElementAt(hit, XiPoint{textV, 15 + 2 + 2 + 1});
    EXPECT_EQ(hit.Get(), a->FindText());
}

TEST_F(SelfDrawnTreeTest, LevelLinesArePaintedInTheIndentationColumns) {
    // c1 at depth 3: a and b both have following siblings, so the level
    // lines of both columns run through c1's row.
    XiCvTreeV2Imp* tree = ShowTree(
        {DExpr(3097, Constant(XiValue(0xFF0000))),
         ActionNode("a", {Expanded(), ActionNode("b", {Expanded(), ActionNode("c1"), ActionNode("c2")}),
                          ActionNode("b2")}),
         ActionNode("a2")});
    ASSERT_NE(tree, nullptr);
    plat::PumpUntilIdle();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    XiPoint origin;
    ASSERT_TRUE(tree->GetFirstPane()->RowOrigin(2, origin));
    ASSERT_EQ(TextOf(*Row(*tree, 2)), "c1");
    XinWindow* native = window->GetCvInterface().GetWindowHandle();
    const int32_t y = origin.vertical + 1;
    const std::vector<uint32_t> line =
        xi_list_test::WindowPixels(native, XiRect{y, origin.horizontal, y + 1, origin.horizontal + 30});
    ASSERT_EQ(line.size(), 30u);
    std::vector<int32_t> red;
    for (int32_t i = 0; i < 30; ++i)
        if ((line[static_cast<size_t>(i)] & 0xFFFFFFu) == 0xFF0000u)
            red.push_back(i);
    EXPECT_EQ(red, (std::vector<int32_t>{5, 20}));
}

// The inner node's filter names the outer node's record: each group shows
// its own nodes, with the instance ends that sqlite3's GROUP BY counts give.
TEST_F(SelfDrawnDatabaseTest, NestedNodesFilterByTheirParentsRecord) {
    InsertGroups({1, 2, 3});
    const std::vector<treetest::Row> rows = {{11, 1}, {12, 1}, {31, 3}, {21, 2}, {13, 1}};
    InsertNodes(rows);
    XiCvTreeV2Imp* tree = ShowV2(
        {DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))})});
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(MessagesOf(*readErrors).empty()) << "the filter finds the enclosing record";
    auto* outer = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(tree->RootNode(), 0));
    auto* inner = static_cast<XiCvTreeDatabaseNodeV2Imp*>(NodeChild(*outer, 0));
    EXPECT_EQ(outer->GetInstanceEnds(), std::vector<int32_t>{3});
    std::vector<std::string> ends;
    for (int32_t end : inner->GetInstanceEnds())
        ends.push_back(std::to_string(end));
    EXPECT_EQ(ends, Sqlite(rows, "SELECT SUM(COUNT(*)) OVER (ORDER BY parent) FROM n GROUP BY parent;"));
    tree->SetStateByPath(XiString(), 0, true, XiPathDepth::kFromTop);
    tree->RefreshRows();
    std::vector<std::string> ours;
    for (int32_t r = 0; r < tree->GetRowCount(); ++r)
        ours.push_back(TextOf(*Row(*tree, r)));
    EXPECT_EQ(ours, Sqlite(rows, "SELECT t FROM (SELECT parent t, parent k, 0 s FROM n GROUP BY parent "
                                 "UNION ALL SELECT id, parent, 1 FROM n) ORDER BY k, s, t;"));
}

// The path statements walk the places of every record, rows expanded or
// not: each place is named by its own record and those of its parent rows,
// also where the walk climbs from the last record of one group to the next
// group, and the row a statement keeps shows the record its path names.
TEST_F(SelfDrawnDatabaseTest, PathOperationsNameEachPlaceByItsRecords) {
    InsertGroups({1, 2, 3});
    InsertNodes({{11, 1}, {12, 1}, {31, 3}, {21, 2}, {13, 1}});
    XiCvTreeV2Imp* tree = ShowV2(
        {DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))})});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetRowCount(), 3) << "the groups, closed";
    const struct {
        const char* start;
        const char* pattern;
        bool partial;
        const char* found;
    } finds[] = {
        {"", "/*/21", false, "/2/21"}, {"/1/13", "/*/*", false, "/2/21"}, {"/2/21", "/*/*", false, "/3/31"},
        {"", "31", true, "/3/31"},     {"/1", "/*", false, "/2"},         {"", "/*/4*", false, ""},
        {"", "/3/31/*", false, ""},    {"/3/31", "*", true, ""},
    };
    for (const auto& f : finds) {
        SCOPED_TRACE(std::string(f.start) + " " + f.pattern);
        const XiPathDepth depth = f.partial ? XiPathDepth::kAnyDepth : XiPathDepth::kFromTop;
        EXPECT_STREQ(tree->FindNodePath(XiString(f.start), XiString(f.pattern), depth).c_str(), f.found);
    }
    tree->SelectByPath(XiString("/*/31"), XiPathDepth::kFromTop);
    EXPECT_STREQ(tree->SelectedNodeName().c_str(), "/3/31");
    XiHandleArray selected(10);
    tree->CollectSelected(selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(TextOf(*selected.AtAs<XiCvTreeDisplayNodeImp>(0)), "31");
    ASSERT_TRUE(tree->FocusByPath(XiString("/1/12"), XiPathDepth::kFromTop));
    ASSERT_NE(tree->GetFocusRow(), nullptr);
    EXPECT_EQ(TextOf(*tree->GetFocusRow()), "12");
    tree->SetStateByPath(XiString("/2"), 0, true, XiPathDepth::kFromTop);
    tree->RefreshRows();
    std::vector<std::string> shown;
    for (int32_t r = 0; r < tree->GetRowCount(); ++r)
        shown.push_back(TextOf(*Row(*tree, r)));
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "11", "12", "13", "2", "21", "3"}))
        << "the focus opened the first group, the statement the second";
}

// A recursive node over Nodes: the roots are the view's records, each
// record's children those whose parent is its id.
Def RecursiveNodes(const XiExpr& roots) {
    return DatabaseNode("Nodes", roots,
                        {DComp(3897, {DExpr(3142, Id("Nodes.Parent") == Id("Up.Id")), DName(3898, "Up")})});
}

// Every row's text, all rows expanded.
std::vector<std::string> AllRowsOpen(XiCvTreeV2Imp& tree) {
    tree.RefreshRows();
    tree.SetStateByPath(XiString(), 100, true, XiPathDepth::kFromTop);
    std::vector<std::string> texts;
    for (int32_t r = 0; r < tree.GetRowCount(); ++r)
        texts.push_back(TextOf(*Row(tree, r)));
    return texts;
}

int32_t Levels(XiCvTreeScriptNodeV2Imp& node) {
    return node.GetChildCount() == 0 ? 1 : 1 + Levels(*NodeChild(node, 0));
}

TEST_F(SelfDrawnDatabaseTest, RecursiveNodesGrowOneLevelPerGenerationOfRecords) {
    // The two cases share the table: their ids keep them apart.
    struct Case {
        const char* name;
        std::vector<treetest::Row> rows;
        XiExpr roots;
        const char* sqlRoots;
        int32_t levels;
    } cases[] = {
        {"a tree",
         {{11, 0}, {12, 11}, {13, 11}, {14, 12}, {15, 14}, {16, 13}, {17, 0}},
         Id("Nodes.Parent") == XiExpr(XiValue(int32_t{0})),
         "parent = 0",
         5},
        {"cycles and a record that is its own parent",
         {{1, 2}, {2, 1}, {3, 3}, {4, 1}},
         Id("Nodes.Id") < XiExpr(XiValue(int32_t{10})),
         "id < 10",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertNodes(c.rows);
        XiCvTreeV2Imp* tree = ShowV2({RecursiveNodes(c.roots)});
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(MessagesOf(*readErrors).empty());
        // A record that repeats one of the levels above it has no children.
        const std::vector<std::string> expected = Sqlite(
            c.rows,
            std::string("WITH RECURSIVE t(id, path, stop) AS (SELECT id, '/' || id || '/', 0 FROM n WHERE ") +
                c.sqlRoots +
                " UNION ALL SELECT n.id, t.path || n.id || '/', instr(t.path, '/' || n.id || '/') > 0 "
                "FROM n JOIN t ON n.parent = t.id WHERE t.stop = 0) SELECT id FROM t ORDER BY path;");
        ASSERT_FALSE(expected.empty()) << "sqlite3 gave no rows";
        EXPECT_EQ(AllRowsOpen(*tree), expected);
        // The last level has no records and grows no further one.
        EXPECT_EQ(Levels(*NodeChild(tree->RootNode(), 0)), c.levels);
        CloseWindow();
    }
}

TEST_F(SelfDrawnDatabaseTest, ARecursiveNodeOverAnEmptyViewGrowsItsNextLevelWhenRecordsAppear) {
    XiCvTreeV2Imp* tree = ShowV2({RecursiveNodes(XiExpr())});
    ASSERT_NE(tree, nullptr);
    auto* top = NodeChild(tree->RootNode(), 0);
    tree->RefreshRows();
    EXPECT_EQ(top->GetChildCount(), 0);
    InsertNodes({{1, 0}});
    tree->RefreshRows();
    ASSERT_EQ(top->GetChildCount(), 1);
    EXPECT_EQ(NodeChild(*top, 0)->GetChildCount(), 0) << "the next level has no records: no further level";
    InsertNodes({{2, 0}});
    tree->RefreshRows();
    EXPECT_EQ(top->GetChildCount(), 1) << "exactly one next level";
    EXPECT_EQ(AllRowsOpen(*tree), (std::vector<std::string>{"1", "2"}));
}

// Changes that arrive from the table while the tree shows rows: after the
// next rebuild the rows are those sqlite3 gives for the changed records.
TEST_F(SelfDrawnDatabaseTest, TableChangesReachTheShownRows) {
    InsertGroups({1, 2, 3});
    std::vector<treetest::Row> rows = {{11, 1}, {12, 1}, {31, 3}, {21, 2}};
    InsertNodes(rows);
    XiCvTreeV2Imp* tree = ShowV2(
        {DatabaseNode("Groups", XiExpr(), {DatabaseNode("Nodes", Id("Nodes.Parent") == Id("Groups.Id"))})});
    ASSERT_NE(tree, nullptr);
    tree->SetStateByPath(XiString(), 0, true, XiPathDepth::kFromTop);
    auto row = [&](int32_t id, int32_t parent) {
        XiDbRow made(new XiDbRowImp(*nodes));
        (void)made->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)made->ColumnAt(1)->GetValue()->AssignFrom(XiValue(parent));
        return made;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        std::function<void()> mirror; // the same change to the rows sqlite3 reads
    } steps[] = {
        {"a record inserted under the second group",
         [&] { ASSERT_TRUE(nodes->InsertRecord(*row(22, 2), false)); },
         [&] {
             rows.push_back({22, 2});
         }},
        {"a record deleted", [&] { ASSERT_TRUE(nodes->DeleteRecord(*row(31, 3), XiHandleBase())); },
         [&] { std::erase_if(rows, [](const treetest::Row& r) { return r.id == 31; }); }},
        {"a record moved to another group",
         [&] {
             XiDbRow moved = row(11, 3);
             ASSERT_TRUE(nodes->UpdateRecord(*row(11, 1), *moved));
         },
         [&] {
             for (treetest::Row& r : rows)
                 if (r.id == 11)
                     r.parent = 3;
         }},
    };
    for (Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(shop->BeginTransaction(false));
        step.change();
        ASSERT_TRUE(shop->EndTransaction(true));
        step.mirror();
        plat::PumpUntilIdle();
        tree->RefreshRows();
        std::vector<std::string> ours;
        for (int32_t r = 0; r < tree->GetRowCount(); ++r)
            ours.push_back(TextOf(*Row(*tree, r)));
        // Groups without nodes still show: all three groups, then their nodes.
        EXPECT_EQ(ours, Sqlite(rows, "SELECT t FROM (SELECT column1 t, column1 k, 0 s FROM (VALUES (1), (2), "
                                     "(3)) UNION ALL SELECT id, parent, 1 FROM n) ORDER BY k, s, t;"));
    }
    // The tree's window goes; a later change finds no node to tell.
    CloseWindow();
    ASSERT_TRUE(shop->BeginTransaction(false));
    ASSERT_TRUE(nodes->InsertRecord(*row(23, 2), false));
    ASSERT_TRUE(shop->EndTransaction(true));
}

// An update that keeps the record's place shows its new values in the same
// row before any rebuild.
TEST_F(SelfDrawnDatabaseTest, AnUpdateInPlaceReinitialisesTheSameRow) {
    InsertGroups({1, 2});
    XiCvTreeV2Imp* tree =
        ShowV2({DComp(3608, {DComp(3152, {DName(2033, "Groups")}), DId(3000, "Groups.Name")})});
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetRowCount(), 2);
    XiHandle<XiCvTreeDisplayNodeImp> second = Row(*tree, 1);
    auto group = [&](int32_t id, const char* name) {
        XiDbRow row(new XiDbRowImp(*groups));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        if (name)
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(name));
        else
            row->ColumnAt(1)->GetValue()->SetNull(true);
        return row;
    };
    ASSERT_TRUE(shop->BeginTransaction(false));
    XiDbRow renamed = group(2, "Two");
    ASSERT_TRUE(groups->UpdateRecord(*group(2, nullptr), *renamed));
    ASSERT_TRUE(shop->EndTransaction(true));
    plat::PumpUntilIdle();
    EXPECT_EQ(TextOf(*second), "Two");
    EXPECT_EQ(Row(*tree, 1).Get(), second.Get()) << "the same row, not a rebuilt one";
}

// The drag condition of a database node: constants decide for every row,
// an expression for each row's record, no value means no drag.
TEST_F(SelfDrawnDatabaseTest, TheDragConditionDecidesWhichRowsMayBeDragged) {
    InsertGroups({1, 2, 3});
    struct Case {
        const char* name;
        XiExpr condition;
        std::vector<bool> draggable;
    } cases[] = {
        {"constant 1", XiExpr(XiValue(int32_t{1})), {true, true, true}},
        {"constant 0", XiExpr(XiValue(int32_t{0})), {false, false, false}},
        {"the record's own value", Id("Groups.Id") == XiExpr(XiValue(int32_t{2})), {false, true, false}},
        {"no value", Id("Groups.Name") == XiExpr(XiValue("x")), {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvTreeV2Imp* tree =
            ShowV2({DatabaseNode("Groups", XiExpr(), {DComp(3687, {DExpr(3688, c.condition)})})});
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->GetRowCount(), 3);
        std::vector<bool> ours;
        for (int32_t r = 0; r < 3; ++r)
            ours.push_back(Row(*tree, r)->CanDrag());
        EXPECT_EQ(ours, c.draggable);
        CloseWindow();
    }
}

// A drag starts only past 5 pixels from the press and only for a row that
// may be dragged; an unselected row is selected first.
TEST_F(SelfDrawnDatabaseTest, MovingAPressedRowFarEnoughDragsItsRecord) {
    InsertGroups({1, 2, 3});
    XiCvTreeV2Imp* tree = ShowV2({DatabaseNode(
        "Groups", XiExpr(), {DComp(3687, {DExpr(3688, Id("Groups.Id") >= XiExpr(XiValue(int32_t{2})))})})});
    ASSERT_NE(tree, nullptr);
    plat::PumpUntilIdle();
    XiRect control;
    tree->GetRect(control);
    tree->Paint(control);
    ASSERT_EQ(tree->GetRowCount(), 3);
    // A point on the row's text, in window coordinates.
    const auto on = [&](int32_t row) {
        XiPoint origin;
        EXPECT_TRUE(tree->GetFirstPane()->RowOrigin(row, origin));
        XiHandle<XiCvTreeDisplayNodeImp> display = Row(*tree, row);
        const XiNodeElementV2Imp* text = display->FindText();
        int32_t x = 0;
        for (int32_t i = 0; display->ElementPointer(i) != text; ++i)
            x += display->ElementPointer(i)->GetWidth() + kXiTreeV2ElementGap;
        return XiPoint{origin.vertical + display->Height() / 2, origin.horizontal + x + 2};
    };
    const auto drag = [&](int32_t row, int32_t dv, int32_t dh, bool ctrl) {
        return CaptureDragTexts([&] {
            const XiPoint at = on(row);
            XiMouseEvent press(at, false, ctrl, 0, 0);
            EXPECT_TRUE(tree->OnMouseDown(press));
            XiMouseEvent move(XiPoint{at.vertical + dv, at.horizontal + dh}, false, ctrl, 0, 0);
            EXPECT_TRUE(tree->OnMouseMove(move));
            XiMouseEvent release(move.point, false, ctrl, 0, 0);
            (void)tree->OnMouseUp(release);
        });
    };
    EXPECT_TRUE(drag(1, 5, 0, false).empty()) << "a straight 5-pixel move is no drag";
    ASSERT_TRUE(Row(*tree, 1)->IsSelected());
    // Ctrl leaves the selection to the release: the held row is selected
    // when the drag starts, and every selected row that may go goes.
    const std::vector<std::string> texts = drag(2, 4, 4, true);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(0, 1), "2");
    EXPECT_NE(texts[0].find("\n3"), std::string::npos) << texts[0];
    EXPECT_TRUE(Row(*tree, 2)->IsSelected()) << "selected before the drag";
    EXPECT_TRUE(drag(0, 4, 4, true).empty()) << "a row that may not be dragged";
}

} // namespace
