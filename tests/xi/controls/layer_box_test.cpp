/*
 * Tests the layered box, which puts all its layers into one rectangle and shows one at a time.
 * Page stands in as a layer with fixed sizes: it keeps the rectangle that arranging gives it and
 * logs each notice that its container was shown or hidden. One test follows sizes up from the
 * layers through MeasureLayout; the other follows showing, hiding and arranging down to them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/controls/layer_box.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/text.h"

namespace xi_test {
namespace {

// A control of fixed sizes that records its rectangle and container calls.
class Page : public XiSelfDrawnImp {
    XI_TYPE_KIND(Page, XiSelfDrawnImp)

public:
    Page(int32_t preferred_w, int32_t max_w) : XiSelfDrawnImp(0, XiRect{}) {
        // The sizes run preferred, minimum, maximum, each as width then height. A max_w of 0 means
        // no limit.
        GetLayoutSizes() = XiLayoutSizes{preferred_w, 10, 0, 0, max_w, 10};
    }
    // Left empty so that a measuring pass keeps the sizes set in the constructor.
    void MeasureLayout(const XiHandle<XiWindowImp>&) override {}
    void ArrangeLayout(const XiRect& rect, bool) override { SetLayoutRect(rect); }
    void SetContainerShown(bool shown) override {
        containerCalls.push_back(shown);
        // Passed on after logging, so that the base class still learns of its container's state.
        XiSelfDrawnImp::SetContainerShown(shown);
    }
    std::vector<bool> containerCalls;
};

// Preferred width is the larger of the counted layers: 100 and 150 give 150. For the maximum, 0
// stands for no limit and wins over any number, so 120 and 0 give 0, not 120. A hidden layer
// counts only if its place is reserved.
TEST(LayeredBoxesTest, MeasuresAsTheLargestCountedLayer) {
    struct Case {
        const char* name;
        int32_t max_second;
        bool hide_second, reserve_second;
        int32_t preferred, maximum;
    } cases[] = {
        {"both counted", 200, false, false, 150, 200},
        {"no limit in one", 0, false, false, 150, 0},
        {"hidden one left out", 0, true, false, 100, 120},
        {"hidden one with its place kept", 0, true, true, 150, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stack = XiMake<XiLayeredBoxesImp>(0);
        auto first = XiMake<Page>(100, 120), second = XiMake<Page>(150, c.max_second);
        stack->AddLayer(first);
        stack->AddLayer(second);
        // Set after adding, because adding a layer behind the first one hides it.
        second->SetShown(!c.hide_second);
        second->SetLayoutReserve(c.reserve_second);
        stack->MeasureLayout(XiHandle<XiWindowImp>());
        EXPECT_EQ(stack->GetLayoutSizes().preferred_width, c.preferred);
        EXPECT_EQ(stack->GetLayoutSizes().maximum_width, c.maximum);
    }
}

TEST(LayeredBoxesTest, LayersShareOneRectangleAndOneIsShown) {
    auto stack = XiMake<XiLayeredBoxesImp>(0);
    std::vector<XiHandle<XiBoxImp>> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(XiMake<XiBoxImp>(0, false));
        stack->AddLayer(boxes.back());
    }
    EXPECT_EQ(stack->GetLayerCount(), 3);
    EXPECT_EQ((std::vector<bool>{boxes[0]->IsShownItself(), boxes[1]->IsShownItself(), boxes[2]->IsShownItself()}),
              (std::vector<bool>{true, false, false}));
    // Showing a layer hides the others.
    boxes[2]->SetShown(true);
    EXPECT_EQ((std::vector<bool>{boxes[0]->IsShownItself(), boxes[1]->IsShownItself(), boxes[2]->IsShownItself()}),
              (std::vector<bool>{false, false, true}));
    // Being hidden does not take a layer out of the box.
    EXPECT_TRUE(boxes[1]->IsInLayoutBox());

    auto p1 = XiMake<Page>(10, 0), p2 = XiMake<Page>(10, 0);
    auto pages = XiMake<XiLayeredBoxesImp>(0);
    pages->AddLayer(p1);
    pages->AddLayer(p2);
    pages->GetLayoutSizes().maximum_height = 40;
    pages->SetVerticalAlignment(1);
    // The rectangle is 100 high but the box may use only 40. Alignment 1 puts those at the bottom,
    // so both layers run from 100 - 40 = 60 to 100.
    pages->ArrangeLayout(XiRect{0, 0, 100, 50}, false);
    const XiRect& r1 = p1->GetLayoutRect();
    const XiRect& r2 = p2->GetLayoutRect();
    EXPECT_EQ((std::vector<int32_t>{r1.top, r1.left, r1.bottom, r1.right}), (std::vector<int32_t>{60, 0, 100, 50}));
    EXPECT_EQ((std::vector<int32_t>{r2.top, r2.bottom}), (std::vector<int32_t>{60, 100}));

    // Hiding the stack reaches every layer once.
    pages->SetShown(false);
    // The second call changes nothing and must send no further notice to the layers.
    pages->SetShown(false);
    EXPECT_EQ(p1->containerCalls, std::vector<bool>{false});
    EXPECT_EQ(p2->containerCalls, std::vector<bool>{false});
    EXPECT_FALSE(pages->IsVisible());
    XiHandle<XiControlImp> out;
    // Layers are counted from 0, so 2 is one past the last of the two and yields a null handle.
    pages->GetLayer(out, 2);
    EXPECT_TRUE(out.IsNull());
}

} // namespace
} // namespace xi_test
