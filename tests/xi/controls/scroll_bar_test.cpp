/*
 * Builds a scroll bar through the resource registry from a definition with a nested range text,
 * and checks that the text comes out both as the bar's range text and as the one child of the
 * parent passed in.
 */
#include <gtest/gtest.h>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/res_interface.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/text.h"

namespace xi_test {
namespace {

class RangeTextTest : public ControlsTest {};

// A range text definition becomes a text that joins the label parent and
// shows the range once created.
TEST_F(RangeTextTest, ARangeTextDefinitionJoinsTheLabelParentAndShowsTheRange) {
    auto bar = Group("ScrollBar", kXiTypeScrollBar);
    Add(bar, Simple("Max", 1598, kXiKindInteger));
    auto range = Group("RangeText", 1065);
    Add(range, Simple("Id", 1050, kXiKindInteger));
    Add(bar, range);
    auto root = Group("Root", 1);
    Add(root, bar);
    // The maker has to be registered before Create is called, and the registries are cleared right
    // after it so that this maker does not stay behind for later tests.
    RegisterScrollBarMaker();
    auto parent = XiMake<XiResInterfaceImp>();

    XiResource reader = First("ScrollBar{RangeText{Id(9)} Max(200)}", root);
    XiHandle<XiImp> made;
    XiResObjectRegistry().Create(made, kXiTypeScrollBar, *reader, XiHandle<XiImp>(), parent);
    ClearResMakeInfoRegistries();
    ASSERT_TRUE(made.IsSet());
    auto* scroll = static_cast<XiScrollBarImp*>(made.Get());
    ASSERT_TRUE(scroll->GetRangeText().IsSet());
    EXPECT_TRUE(scroll->GetRangeText()->IsKindOf(XiTextImp::StaticTypeId()));
    EXPECT_EQ(scroll->GetRangeText()->GetId(), 9);
    // The bar itself is not among the parent's children: the count of one is the range text alone.
    ASSERT_EQ(parent->GetChildCount(), 1);
    XiHandle<XiControlImp> child;
    parent->GetChild(child, 0);
    EXPECT_EQ(child.Get(), scroll->GetRangeText().Get());
    EXPECT_TRUE(IdsOf(errors).empty());
}

} // namespace
} // namespace xi_test
