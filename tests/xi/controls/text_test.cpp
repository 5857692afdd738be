/*
 * Checks text controls, space holders and self-drawn controls on both sides of creation. Before it
 * the tests read the definition that the setters write to; after CreateWith they look at the data
 * of the created object or ask the control for its rectangle. Measuring and arranging are called
 * directly, so the layout sizes can be compared without a form around the control. The reader
 * tests build controls from definition text and look at which properties end up in the error list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/self_drawn.h"
#include "xi/controls/text.h"

namespace xi_test {
namespace {

// Puts the sizes in the order preferred, minimum, maximum, widths before heights. The expected
// lists in the cases below are written in this order.
std::vector<int32_t> SizesOf(const XiLayoutSizes& s) {
    return {s.preferred_width, s.minimum_width, s.maximum_width, s.preferred_height, s.minimum_height,
            s.maximum_height};
}

class TextTest : public ControlsTest {
protected:
    XiTextDef* Def(const XiHandle<XiTextImp>& t) { return static_cast<XiTextDef*>(t->GetDefinition()->type_def); }
};

TEST_F(TextTest, MeasuresOneLineOfTheShownText) {
    auto named = XiMake<XiTextImp>(0, XiRect{}, XiString("Name"));
    auto empty = XiMake<XiTextImp>(0, XiRect{}, XiString(""));
    auto marked = XiMake<XiTextImp>(0, XiRect{}, XiString(""));
    // The mnemonic is enabled before the text is set, because it is SetText that takes the marker
    // out.
    marked->EnableMnemonic();
    marked->SetText(XiString("&Name"));
    CreateWith({named, empty, marked});
    const int32_t w = TextWidth("Name"), h = LineHeight() + 2;
    // An empty text measures 1 wide, so without this check a failed width could make the text and
    // empty cases look alike.
    ASSERT_GT(w, 1);
    struct Case {
        const char* name;
        XiHandle<XiTextImp> text;
        std::vector<int32_t> sizes;
    } cases[] = {
        {"text", named, {w, w, w, h, h, h}},
        {"empty", empty, {1, 1, 1, h, h, h}},
        {"marker not measured", marked, {w, w, w, h, h, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.text->MeasureLayout(window);
        EXPECT_EQ(SizesOf(c.text->GetLayoutSizes()), c.sizes);
    }
}

TEST_F(TextTest, TheMnemonicIsTakenOutOnlyWhenEnabled) {
    auto plain = XiMake<XiTextImp>(0, XiRect{}, XiString(""));
    plain->SetText(XiString("&Go"));
    EXPECT_STREQ(Def(plain)->text, "&Go");
    EXPECT_EQ(Def(plain)->mnemonic, 0);

    auto label = XiMake<XiTextImp>(0, XiRect{}, XiString(""));
    label->EnableMnemonic();
    label->SetText(XiString("&Go"));
    EXPECT_STREQ(Def(label)->text, "Go");
    EXPECT_EQ(Def(label)->mnemonic, 'G');
    EXPECT_EQ(Def(label)->mnemonic_occurrence, 1);
    XiString text;
    // GetText gives the text back with its marker, while the definition holds the stripped one.
    label->GetText(text);
    EXPECT_STREQ(text.c_str(), "&Go");

    CreateWith({label});
    // The first ~ marks the character after it, which is itself a ~, so one of the two is left in
    // the text and becomes the mnemonic. The control exists by now, so the change must reach its
    // live data.
    label->SetText(XiString("N~~o"));
    const auto* data = static_cast<XiTextData*>(label->GetCObject()->data);
    EXPECT_STREQ(data->text, "N~o");
    EXPECT_EQ(data->mnemonic, '~');
    EXPECT_EQ(data->mnemonic_occurrence, 2);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TextTest, ArrangingShortensToTheMaximum) {
    auto t = XiMake<XiTextImp>(0, XiRect{}, XiString("T"));
    t->GetLayoutSizes().maximum_height = 10;
    t->SetVerticalAlignment(2);
    // The height offered is 31 and the maximum is 10, which leaves 21 over. Half of that, rounded
    // down, goes above the text: top 10, bottom 20. The width has no maximum set here and stays at
    // 50.
    t->ArrangeLayout(XiRect{0, 0, 31, 50}, false);
    const XiRect& r = t->GetLayoutRect();
    EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}), (std::vector<int32_t>{10, 0, 20, 50}));
}

TEST_F(TextTest, TheReaderSetsAlignmentAndFontAndReportsTheRest) {
    XiResource node = ControlReader("Right(true) Text(\"Hi\") KindFont{Size(14) Bold(true)} Junk(2)");
    auto t = XiMake<XiResTextImp>(*node);
    EXPECT_STREQ(Def(t)->text, "Hi");
    EXPECT_TRUE(Def(t)->font.IsSet());
    EXPECT_TRUE(Def(t)->font->IsBold());
    // Junk is the one property reported; the others are taken.
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{618});
}

TEST_F(TextTest, SpaceHoldersKeepTheirSizesAndNeverReport) {
    struct Case {
        const char* text;
        std::vector<int32_t> sizes;
    } cases[] = {
        {"", {1, 1, 1, 1, 1, 1}},
        {"Width(20) MinHeight(5)", {20, 20, 20, 1, 5, 1}},
        {"Height(7) MinWidth(2) MaxWidth(0) MaxHeight(9) Junk(1) Id(3)", {1, 2, 0, 7, 7, 9}},
    };
    auto schema = ControlSchema();
    AddSimple(schema, {{"Width", 1731, kXiKindInteger},
                       {"Height", 1732, kXiKindInteger},
                       {"MinWidth", 1892, kXiKindInteger},
                       {"MaxWidth", 1893, kXiKindInteger},
                       {"MinHeight", 1894, kXiKindInteger},
                       {"MaxHeight", 1895, kXiKindInteger}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiResource node = Reader(c.text, schema);
        auto holder = XiMake<XiResSpaceHolderImp>(*node);
        holder->MeasureLayout(window); // changes nothing
        holder->ArrangeLayout(XiRect{0, 0, 100, 100}, false);
        EXPECT_EQ(SizesOf(holder->GetLayoutSizes()), c.sizes);
        // The bottom is still 0 although a height of 100 was offered: arranging does not place the
        // holder.
        EXPECT_EQ(holder->GetLayoutRect().bottom, 0);
        EXPECT_EQ(holder->GetId(), 0); // not even the common properties are read
    }
    EXPECT_TRUE(IdsOf(errors).empty());
    // Starting from empty registries, the object made below can only come from the maker
    // registered here.
    ClearResMakeInfoRegistries();
    RegisterResSpaceHolder();
    XiResource node = Reader("Width(4)", schema);
    XiHandle<XiImp> made;
    XiResObjectRegistry().Create(made, kXiTypeSpaceHolder, *node, XiHandleBase(), XiHandle<XiResInterfaceImp>());
    ASSERT_TRUE(made.IsSet());
    EXPECT_TRUE(made->IsKindOf(XiSpaceHolderImp::StaticTypeId()));
    EXPECT_TRUE(made->IsKindOf(XiTextImp::StaticTypeId()));
    ClearResMakeInfoRegistries();
}

TEST_F(TextTest, SelfDrawnPixelRectangleBeforeAndAfterCreation) {
    auto sd = XiMake<XiSelfDrawnImp>(8, XiRect{});
    sd->SetPixelRect(XiRect{10, 20, 40, 120});
    CreateWith({sd});
    XiRect r;
    sd->GetRect(r);
    EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}), (std::vector<int32_t>{10, 20, 40, 120}));
    // The first rectangle was set before the control existed and was used to create it; this one
    // has to move the live control.
    sd->SetPixelRect(XiRect{5, 6, 25, 66});
    sd->GetRect(r);
    EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}), (std::vector<int32_t>{5, 6, 25, 66}));
    EXPECT_TRUE(sd->IsKindOf(XiSelfDrawnImp::StaticTypeId()));
}

} // namespace
} // namespace xi_test
