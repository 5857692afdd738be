/*
 * Checks a line control from its definition through measuring, arranging, creation and resource
 * reading. The layout test asks a fresh line for its sizes and then hands it a rectangle, which it
 * must store collapsed onto one edge. The style test reads the option in the definition through
 * Def and the one in the created object through its data, because the two are set at different
 * stages. The last two tests build lines from resource text, directly and through the registry of
 * object makers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/line.h"

namespace xi_test {
namespace {

std::vector<int32_t> Edges(const XiRect& r) {
    return {r.top, r.left, r.bottom, r.right};
}

class LineTest : public ControlsTest {
protected:
    XiLineDef* Def(const XiHandle<XiLineImp>& l) { return static_cast<XiLineDef*>(l->GetDefinition()->type_def); }
};

TEST_F(LineTest, MeasureAndArrangeCollapseOntoOneEdge) {
    struct Case {
        const char* name;
        bool vertical;
        XiRect given;
        // The line is 2 thick, so between 10 and 30 alignment 1 stores 30 - 2 = 28 and alignment 2
        // stores 10 + (20 - 2) / 2 = 19.
        int32_t vertical_alignment;
        std::vector<int32_t> stored;
    } cases[] = {
        {"horizontal", false, {10, 0, 30, 100}, 0, {10, 0, 10, 100}},
        {"vertical", true, {0, 50, 200, 60}, 0, {0, 50, 200, 50}},
        {"horizontal at the bottom", false, {10, 0, 30, 100}, 1, {28, 0, 28, 100}},
        {"horizontal centred", false, {10, 0, 30, 100}, 2, {19, 0, 19, 100}},
        {"thin already", false, {10, 0, 11, 100}, 0, {10, 0, 10, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = XiMake<XiLineImp>(0, XiPoint{}, XiPoint{});
        line->SetVertical(c.vertical ? 1 : 0);
        line->SetVerticalAlignment(c.vertical_alignment);
        line->MeasureLayout(window);
        const XiLayoutSizes& s = line->GetLayoutSizes();
        const std::vector<int32_t> across{2, 2, 2}, along{0, 0, 0};
        const std::vector<int32_t> widths{s.preferred_width, s.minimum_width, s.maximum_width};
        const std::vector<int32_t> heights{s.preferred_height, s.minimum_height, s.maximum_height};
        EXPECT_EQ(widths, c.vertical ? across : along);
        EXPECT_EQ(heights, c.vertical ? along : across);
        line->ArrangeLayout(c.given, false);
        EXPECT_EQ(Edges(line->GetLayoutRect()), c.stored);
    }
}

TEST_F(LineTest, StyleIsADefinitionSetting) {
    auto line = XiMake<XiLineImp>(4, XiPoint{}, XiPoint{});
    EXPECT_EQ(Def(line)->option, 1);
    line->SetStyle(0);
    EXPECT_EQ(Def(line)->option, 0);
    CreateWith({line});
    // Refused after creation: the option stays at the 0 set before CreateWith, and the error is
    // recorded.
    line->SetStyle(1);
    EXPECT_EQ(static_cast<XiLineData*>(line->GetCObject()->data)->option, 0);
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrLineStyleCreated});
}

TEST_F(LineTest, TheReaderTakesTheStyleAndTheCommonProperties) {
    struct Case {
        const char* text;
        // Without a valid style the option stays 1, and when Style appears twice the last one
        // wins.
        uint16_t style;
        std::vector<int32_t> reported;
    } cases[] = {
        {"Style(Thin)", 0, {}},
        {"Style(Thin) Style(Thick)", 1, {}},
        {"Style(Odd)", 1, {602}},
        {"Id(7) Junk(3)", 1, {618}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new group per case, so an error id reported for one text is not counted again for the
        // next.
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource node = ControlReader(c.text);
        auto line = XiMake<XiResLineImp>(*node);
        EXPECT_EQ(Def(line)->option, c.style);
        EXPECT_EQ(IdsOf(errors), c.reported);
    }
}

TEST_F(LineTest, RegisteredUnderItsTypeCode) {
    // Emptied before and after, so the maker used is the one RegisterResLine added and it does not
    // stay behind for other tests.
    ClearResMakeInfoRegistries();
    RegisterResLine();
    XiResource node = ControlReader("Id(5)");
    XiHandle<XiImp> made;
    XiResObjectRegistry().Create(made, kXiTypeLine, *node, XiHandleBase(), XiHandle<XiResInterfaceImp>());
    ASSERT_TRUE(made.IsSet());
    EXPECT_TRUE(made->IsKindOf(XiLineImp::StaticTypeId()));
    EXPECT_EQ(static_cast<XiLineImp&>(*made).GetId(), 5);
    ClearResMakeInfoRegistries();
}

} // namespace
} // namespace xi_test
