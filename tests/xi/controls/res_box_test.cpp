/*
 * Checks how definition text turns into box controls: rows, columns, layered boxes and framed
 * rectangles. The text is parsed against a nested schema, the resulting node goes to a resource
 * interface, and the interface uses the creator registered for the node's keyword; boxes have
 * their own nodes built through the same interface. The tests then look at the control tree, the
 * layout sizes and the message ids gathered in the fixture's error group. Creators have to be
 * registered before the text is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/form.h"
#include "xi/controls/line.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/res_box.h"
#include "xi/controls/res_field.h"
#include "xi/controls/res_interface.h"

namespace xi_test {
namespace {

// The same number has to stand in the schema and in the registration, since it ties a parsed node
// to its creator.
constexpr XiResKeywordId kField = 1612;
constexpr XiResKeywordId kLayers = 1613;
constexpr XiResKeywordId kRect = 1620;

class ResBoxTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        resItf = XiMake<XiResInterfaceImp>();
        RegisterResBoxes();
        RegisterResLine();
        RegisterResField(kField);
    }
    void TearDown() override {
        // Registrations live outside the fixture object, so without this a creator registered by
        // one test, such as the layered boxes, would still be there in the next.
        ClearResMakeInfoRegistries();
        resItf.Reset();
        ControlsTest::TearDown();
    }
    // A box holding lines, fields and boxes, nested to the depth given.
    static XiHandle<XiResCompositePropertyImp> BoxSchema(const char* name, XiResKeywordId id, int depth) {
        auto box = Group(name, id);
        for (auto [word, kw] : {std::pair{"Margins", 1880}, {"MinMargin", 1881}, {"MaxMargin", 1882}})
            Add(box, Simple(word, kw, kXiKindInteger));
        AddSimple(box, {{"Equal", 1883, kXiKindBoolean},
                        {"Align", 1905, kXiKindBoolean},
                        {"Junk", 1999, kXiKindInteger}});
        auto line = Group("Line", kXiTypeLine);
        Add(line, Simple("Id", 1050, kXiKindInteger));
        Add(box, line);
        auto field = Group("Field", kField);
        Add(field, Simple("Id", 1050, kXiKindInteger));
        auto prompt = Group("Prompt", 1562);
        Add(prompt, Simple("Text", 1065, kXiKindExpression));
        Add(field, prompt);
        Add(box, field);
        // The schema knows this keyword, so the text parses, but SetUp registers no creator for
        // it; reading it ends in message 618.
        auto unknown = Group("Unknown", 1614);
        Add(box, unknown);
        // The schema is built in full up front, so the recursion needs a bound. Depth 3 gives the
        // outer group two boxes, both of which hold two more, and those four take lines and fields
        // but no further box.
        if (depth > 1) {
            Add(box, BoxSchema("HBox", kXiTypeHorizontalBox, depth - 1));
            Add(box, BoxSchema("VBox", kXiTypeVerticalBox, depth - 1));
        }
        return box;
    }
    static XiHandle<XiResCompositePropertyImp> Schema() {
        auto root = BoxSchema("Root", 1, 3);
        auto layers = BoxSchema("Layers", kLayers, 3);
        Add(root, layers);
        auto rect = BoxSchema("Rect", kRect, 3);
        Add(rect, Group("Content", 1898));
        Add(root, rect);
        return root;
    }
    // Reads the text's first property through the interface; the control
    // it built.
    XiHandle<XiControlImp> Build(const std::string& text) {
        XiResource node = First(text, Schema());
        XiHandle<XiControlImp> control;
        resItf->AddControlFromNode(control, *node);
        return control;
    }
    static XiHandle<XiControlImp> ChildOf(const XiHandle<XiControlImp>& parent, int32_t index) {
        XiHandle<XiControlImp> child;
        parent->GetChild(child, index);
        return child;
    }

    XiHandle<XiResInterfaceImp> resItf;
};

TEST_F(ResBoxTest, ABoxTakesItsSettingsAndLaysOutTheControlsOfItsNodes) {
    XiHandle<XiControlImp> box =
        Build("VBox{Margins(3) MaxMargin(7) Equal(true) Line{Id(1)} HBox{Line{Id(2)} Line{Id(3)}} Junk(1) "
              "Unknown{}}");
    ASSERT_TRUE(box.HoldsKind<XiResBoxImp>());
    auto& b = static_cast<XiResBoxImp&>(*box);
    EXPECT_FALSE(b.IsHorizontal());
    ASSERT_EQ(b.GetChildCount(), 2);
    EXPECT_TRUE(ChildOf(box, 0).HoldsKind<XiResLineImp>());
    XiHandle<XiControlImp> row = ChildOf(box, 1);
    ASSERT_TRUE(row.HoldsKind<XiResBoxImp>());
    EXPECT_TRUE(static_cast<XiResBoxImp&>(*row).IsHorizontal());
    EXPECT_EQ(row->GetChildCount(), 2);
    EXPECT_TRUE(ChildOf(row, 0)->IsInLayoutBox());
    // The interface holds every control; the boxes only point at them.
    EXPECT_EQ(resItf->GetChildCount(), 5);
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{618, 618}));
}

TEST_F(ResBoxTest, MarginsAreReadInOrder) {
    // 1880 sets all three margins; the minimum is then given alone.
    XiHandle<XiControlImp> box = Build("VBox{Margins(3) MinMargin(1) Line{Id(1)}}");
    ASSERT_TRUE(box.IsSet());
    box->MeasureLayout(window);
    const XiLayoutSizes& s = box->GetLayoutSizes();
    // The line is 2 high and a margin counts both above and below it: 2 + 2 * 3 = 8 preferred and
    // maximum, 2 + 2 * 1 = 4 minimum.
    EXPECT_EQ((std::vector<int32_t>{s.preferred_height, s.minimum_height, s.maximum_height}),
              (std::vector<int32_t>{2 + 6, 2 + 2, 2 + 6}));
}

TEST_F(ResBoxTest, AFieldWithAPromptJoinsTheBoxAsALabelledRow) {
    XiHandle<XiControlImp> box = Build("HBox{Field{Id(4) Prompt{Text(\"Name\")}} Field{Id(5)}}");
    ASSERT_TRUE(box.IsSet());
    ASSERT_EQ(box->GetChildCount(), 2);
    XiHandle<XiControlImp> row = ChildOf(box, 0);
    ASSERT_TRUE(row.HoldsKind<XiBoxImp>());
    EXPECT_FALSE(row.HoldsKind<XiResBoxImp>());
    // Label, spacer and field in that order, which is why the field is found at index 2.
    EXPECT_EQ(row->GetChildCount(), 3);
    EXPECT_EQ(ChildOf(row, 2)->GetId(), 4);
    EXPECT_EQ(ChildOf(box, 1)->GetId(), 5);
    ASSERT_NE(resItf->GetDefaultForm(), nullptr);
    EXPECT_EQ(resItf->GetDefaultForm()->GetChildCount(), 2) << "both fields live in the default form";
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{});
}

TEST_F(ResBoxTest, EachBoxOfLayeredBoxesIsALayer) {
    RegisterResLayeredBoxes(kLayers);
    XiHandle<XiControlImp> stack = Build("Layers{HBox{Line{Id(1)}} VBox{} Line{Id(2)} HBox{Unknown{}}}");
    ASSERT_TRUE(stack.HoldsKind<XiResLayeredBoxesImp>());
    auto& layers = static_cast<XiResLayeredBoxesImp&>(*stack);
    // HBox, VBox and HBox count, although the second is empty and the third holds just a refused
    // node. The two messages below come from Line{Id(2)} and from that Unknown{}.
    ASSERT_EQ(layers.GetLayerCount(), 3);
    XiHandle<XiControlImp> second;
    layers.GetLayer(second, 1);
    EXPECT_FALSE(second->IsShownItself()) << "a later layer starts hidden";
    // A line is not a layer: the common reader does not take it either.
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{618, 618}));
}

TEST_F(ResBoxTest, ARectangleFramesTheBoxOfItsDefinition) {
    struct Case {
        const char* text;
        bool content;
        std::vector<int32_t> reported;
    } cases[] = {
        {"Rect{HBox{Line{Id(1)}}}", true, {}},
        {"Rect{VBox{}}", true, {}},
        {"Rect{Content{}}", false, {618}}, // no kind is registered under 1898 here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh group keeps the ids of one case out of the next comparison.
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource node = First(c.text, Schema());
        // The constructor itself reads the node and builds the content, so the messages can be
        // checked as soon as it returns.
        auto rect = XiMake<XiResRectangleImp>(*node, resItf);
        EXPECT_EQ(rect->GetContent().IsSet(), c.content);
        if (c.content) {
            EXPECT_TRUE(rect->GetContent()->IsInLayoutBox());
        }
        EXPECT_EQ(IdsOf(errors), c.reported);
    }
    errors = XiMake<XiErrorGroupImp>(0);
    XiResource node = First("Rect{HBox{}}", Schema());
    auto alone = XiMake<XiResRectangleImp>(*node);
    EXPECT_FALSE(alone->GetContent().IsSet());
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{618}) << "without an interface nothing is built";
}

} // namespace
} // namespace xi_test
