/*
 * Checks how a mnemonic marker is split out of a text, and then how push buttons keep, measure,
 * arrange and read their properties. A button has a definition from the start and gets a live
 * record when CreateWith builds the interface. The tests therefore set a property before or after
 * that call and look at Def() or Data() to see which record took it. Properties that are fixed at
 * creation must reach the definition silently and give an error on a live button. Buttons made
 * from resource text go through the same definition, so the reader tests check it there as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/button.h"
#include "xi/lib/bitmap.h"

namespace xi_test {
namespace {

// The rows fix the order of the rules: a ~ is taken as the marker before any &, and an & then
// stays as plain text. A marker with nothing after it, as in "Save&", is no marker and remains in
// the text.
TEST(MnemonicSplitTest, MarkerRule) {
    struct Case {
        const char* text;
        // When false, the text must come back as it was, and the two fields below are not
        // compared.
        bool found;
        char character;
        // Which occurrence of the character is marked, counted from 1 and by exact case: "Ab&b"
        // gives 2, but "AB&b" gives 1 because B is not b. The count includes the marker itself, so
        // "a~~b" gives 2 although only one ~ is shown.
        int32_t instance;
        const char* shown;
    } cases[] = {
        {"Open", false, 0, 0, "Open"},
        {"~Open &File", true, 'O', 1, "Open &File"},
        {"&Save ~As", true, 'A', 1, "&Save As"},
        {"a&a", true, 'a', 2, "aa"},
        {"a~~b", true, '~', 2, "a~b"},
        {"Save&", false, 0, 0, "Save&"},
        {"&", false, 0, 0, "&"},
        {"", false, 0, 0, ""},
        {"Ab&b", true, 'b', 2, "Abb"},
        {"AB&b", true, 'b', 1, "ABb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiString text(c.text);
        uint8_t character = 0;
        int32_t instance = 0;
        // The split edits the text in place, so the shown text can only be compared after this
        // call.
        EXPECT_EQ(XiMnemonicSplit(text, character, instance), c.found);
        EXPECT_STREQ(text.c_str(), c.shown);
        if (c.found) {
            EXPECT_EQ(character, static_cast<uint8_t>(c.character));
            EXPECT_EQ(instance, c.instance);
        }
    }
}

class ButtonTest : public ControlsTest {
protected:
    // The cast is unchecked and relies on the handle being a button, whose definition carries an
    // XiBtnDef.
    XiBtnDef* Def(const XiHandle<XiButtonImp>& b) { return static_cast<XiBtnDef*>(b->GetDefinition()->type_def); }
    // Goes through the live C object, so call it only for a button that has been through
    // CreateWith.
    XiBtnData* Data(const XiHandle<XiButtonImp>& b) { return static_cast<XiBtnData*>(b->GetCObject()->data); }
    // Loads a bitmap from the fixture's directory. A failed load is reported here but does not
    // stop the test.
    XiHandle<XiBitmapImp> Image(const char* file) {
        XI_BITMAP* image = xi_bitmap_create(file, dir.c_str(), 0, 0);
        EXPECT_NE(image, nullptr);
        auto bitmap = XiMake<XiBitmapImp>(image);
        // Gives up the reference from the creation. The wrapper has to be made first, since it
        // must hold the image by itself from here on.
        xi_bitmap_release(image);
        return bitmap;
    }
};

// GetText returns the text with its marker, while the C record holds the split form: shown text,
// character and occurrence. Both have to be kept, because the marker cannot be told from the shown
// text alone.
TEST_F(ButtonTest, TextKeepsItsMarkerAndShowsWithoutIt) {
    auto b = XiMake<XiButtonImp>(3, XiString(""), XiRect{});
    b->SetText(XiString("~Open &File"));
    XiString text;
    b->GetText(text);
    EXPECT_STREQ(text.c_str(), "~Open &File");
    EXPECT_STREQ(Def(b)->text, "Open &File");
    EXPECT_EQ(Def(b)->mnemonic, 'O');
    EXPECT_EQ(Def(b)->mnemonic_occurrence, 1);
    // A text without a marker leaves the mnemonic as it was.
    b->SetText(XiString("Plain"));
    EXPECT_STREQ(Def(b)->text, "Plain");
    EXPECT_EQ(Def(b)->mnemonic, 'O');

    // From here SetText has to update the live record, so the same split is checked again in
    // Data().
    CreateWith({b});
    b->SetText(XiString("a&a"));
    EXPECT_STREQ(Data(b)->text, "aa");
    EXPECT_EQ(Data(b)->mnemonic, 'a');
    EXPECT_EQ(Data(b)->mnemonic_occurrence, 2);
    b->GetText(text);
    EXPECT_STREQ(text.c_str(), "a&a");
    EXPECT_TRUE(Errors().empty());
}

// The text "Long text" must not count once there is an image. Preferred, minimum and maximum are
// equal, so a layout cannot stretch or squeeze the picture.
TEST_F(ButtonTest, AButtonWithAnImageMeasuresTheImageAndItsFrame) {
    for (int flat : {0, 1}) {
        SCOPED_TRACE(flat);
        auto b = XiMake<XiButtonImp>(0, XiString("Long text"), XiRect{});
        b->SetUpBitmap(Image("b20x16.bmp"));
        b->SetFlat(flat);
        b->MeasureLayout(window);
        const XiLayoutSizes& s = b->GetLayoutSizes();
        // The frame adds 3 pixels on each side of the 20 by 16 image: 20 + 6 = 26 and 16 + 6 = 22.
        // A flat button has no frame to add.
        const int32_t w = flat ? 20 : 26, h = flat ? 16 : 22;
        EXPECT_EQ((std::vector<int32_t>{s.preferred_width, s.minimum_width, s.maximum_width}),
                  (std::vector<int32_t>{w, w, w}));
        EXPECT_EQ((std::vector<int32_t>{s.preferred_height, s.minimum_height, s.maximum_height}),
                  (std::vector<int32_t>{h, h, h}));
    }
}

TEST_F(ButtonTest, ATextButtonMeasuresItsTextWithTheMarginsRead) {
    XiResource framed = ControlReader("HMargins(1) MinVMargin(0) MaxVMargin(5) Text(\"Open\")");
    auto a = XiMake<XiResButtonImp>(*framed);
    // No margins are given here, so the sizes of this button show the defaults.
    XiResource flat = ControlReader("Style(Flat) Text(\"Open\")");
    auto b = XiMake<XiResButtonImp>(*flat);
    CreateWith({a, b});
    a->MeasureLayout(window);
    b->MeasureLayout(window);
    const int32_t tw = TextWidth("Open"), th = TextHeight();
    // A text measured as zero would let the sums below pass on margins and frame alone, so stop
    // here.
    ASSERT_GT(tw, 0);
    ASSERT_GT(th, 0);
    auto sizes = [](const XiLayoutSizes& s) {
        return std::vector<int32_t>{s.preferred_width, s.minimum_width, s.maximum_width,
                                    s.preferred_height, s.minimum_height, s.maximum_height};
    };
    // Margins count on both sides and the frame adds 6. HMargins(1) gives 2 for all three widths.
    // Vertically the preferred margin stays at its default 2, giving 4, while the minimum 0 and
    // maximum 5 give 0 and 10.
    EXPECT_EQ(sizes(a->GetLayoutSizes()),
              (std::vector<int32_t>{tw + 2 + 6, tw + 2 + 6, tw + 2 + 6, th + 4 + 6, th + 6, th + 10 + 6}));
    // Without a frame only the default margins remain, 4 on each side across and 2 on each side
    // down.
    EXPECT_EQ(sizes(b->GetLayoutSizes()),
              (std::vector<int32_t>{tw + 8, tw + 8, tw + 8, th + 4, th + 4, th + 4}));
    EXPECT_TRUE(IdsOf(errors).empty());
}

// The cell is 100 high and 200 wide and the button may be 20 by 30. Centring leaves (100 - 20) / 2
// = 40 above and (200 - 30) / 2 = 85 to the left. A flat button is then widened by 2 on each side,
// even when it fills the cell.
TEST_F(ButtonTest, ArrangingShortensToTheMaximumByTheAlignments) {
    struct Case {
        const char* name;
        // When true the button takes the whole cell, and neither maximum nor alignment matters.
        bool exact;
        // 0 puts the button at the start of the cell, 1 at its end and 2 in the middle.
        int32_t vertical, horizontal;
        bool flat;
        // In the order top, left, bottom, right.
        XiRect stored;
    } cases[] = {
        {"exact", true, 0, 0, false, {0, 0, 100, 200}},
        {"start", false, 0, 0, false, {0, 0, 20, 30}},
        {"end", false, 1, 1, false, {80, 170, 100, 200}},
        {"centred", false, 2, 2, false, {40, 85, 60, 115}},
        {"flat grows by 2", false, 0, 0, true, {-2, -2, 22, 32}},
        {"exact and flat", true, 0, 0, true, {-2, -2, 102, 202}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = XiMake<XiButtonImp>(0, XiString("B"), XiRect{});
        b->SetFlat(c.flat ? 1 : 0);
        // The limits are set by hand in place of a MeasureLayout call, so the result does not
        // depend on any font.
        b->GetLayoutSizes().maximum_height = 20;
        b->GetLayoutSizes().maximum_width = 30;
        b->SetVerticalAlignment(c.vertical);
        b->SetHorizontalAlignment(c.horizontal);
        b->ArrangeLayout(XiRect{0, 0, 100, 200}, c.exact);
        const XiRect& r = b->GetLayoutRect();
        EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}),
                  (std::vector<int32_t>{c.stored.top, c.stored.left, c.stored.bottom, c.stored.right}));
    }
}

TEST_F(ButtonTest, SettersBeforeCreationOnlyReportOnceCreated) {
    struct Case {
        const char* name;
        // Run twice for each row, on a button not yet created and on the live one.
        std::function<void(XiButtonImp&)> set;
        std::function<bool(const XiBtnDef&)> inDefinition;
        // True while the live record still has its value from creation, which shows that the late
        // call was refused and not just reported.
        std::function<bool(const XiBtnData&)> unchanged;
        int32_t error;
    } cases[] = {
        {"cancel", [](XiButtonImp& b) { b.SetCancel(true); },
         [](const XiBtnDef& d) { return d.cancel_button == 1; },
         [](const XiBtnData& d) { return d.cancel_button == 0; }, kXiErrCancelCreated},
        {"icon id", [](XiButtonImp& b) { b.SetIconId(9); }, [](const XiBtnDef& d) { return d.icon_extra == 9; },
         [](const XiBtnData& d) { return d.icon_extra == 0; }, kXiErrIconIdCreated},
        {"icon x", [](XiButtonImp& b) { b.SetIconX(4); }, [](const XiBtnDef& d) { return d.draw_option3 == 4; },
         [](const XiBtnData& d) { return d.draw_option3 == 0; }, kXiErrIconOffsetCreated},
        {"icon y", [](XiButtonImp& b) { b.SetIconY(5); }, [](const XiBtnDef& d) { return d.draw_option4 == 5; },
         [](const XiBtnData& d) { return d.draw_option4 == 0; }, kXiErrIconOffsetCreated},
        {"native", [](XiButtonImp& b) { b.SetNativeControl(true); },
         [](const XiBtnDef& d) { return d.native_mode == 2; },
         [](const XiBtnData& d) { return d.native_mode != 2; }, kXiErrNativeLookCreated},
        {"text left", [](XiButtonImp& b) { b.SetTextLeft(true); },
         [](const XiBtnDef& d) { return d.text_left == 1; }, [](const XiBtnData& d) { return d.text_left == 0; },
         kXiErrNativeLookCreated},
        {"no outline", [](XiButtonImp& b) { b.SetNoOutline(true); },
         [](const XiBtnDef& d) { return d.draw_option6 == 1; },
         [](const XiBtnData& d) { return d.draw_option6 == 0; }, kXiErrNoOutlineCreated},
        {"flat", [](XiButtonImp& b) { b.SetFlat(1); }, [](const XiBtnDef& d) { return d.thick_border == 1; },
         [](const XiBtnData& d) { return d.thick_border == 0; }, kXiErrFlatCreated},
    };
    // One live button serves all the rows. That works because a refused setter leaves nothing
    // behind for the next row.
    auto live = XiMake<XiButtonImp>(0, XiString("Live"), XiRect{});
    CreateWith({live});
    auto image = Image("b20x16.bmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = XiMake<XiButtonImp>(0, XiString("B"), XiRect{});
        c.set(*b);
        EXPECT_TRUE(c.inDefinition(*Def(b)));
        EXPECT_TRUE(Errors().empty());
        c.set(*live);
        EXPECT_TRUE(c.unchanged(*Data(live)));
        EXPECT_EQ(Errors(), std::vector<int32_t>{c.error});
        // Emptied so that the next row sees only its own error.
        Errors().clear();
    }
    // Image setters are refused in the same way, and each call adds its own error, hence two equal
    // entries.
    live->SetUpBitmap(image);
    live->SetHoverBitmap(image);
    EXPECT_EQ(Data(live)->bitmap_up, nullptr);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrImageCreated, kXiErrImageCreated}));
}

// Unlike the setters above, SetChecked and SetDefault also work on a live button and report
// nothing. What was set in the definition carries over into the live record.
TEST_F(ButtonTest, CheckedAndDefaultFollowEitherRecord) {
    auto b = XiMake<XiButtonImp>(0, XiString("B"), XiRect{});
    b->SetChecked(true);
    b->SetDefault(true);
    EXPECT_TRUE(b->IsChecked());
    EXPECT_EQ(Def(b)->default_button, 1);
    auto c = XiMake<XiButtonImp>(0, XiString("C"), XiRect{});
    CreateWith({b, c});
    EXPECT_TRUE(b->IsChecked());
    b->SetChecked(false);
    EXPECT_FALSE(b->IsChecked());
    c->SetDefault(true);
    EXPECT_EQ(Data(c)->default_button, 1);
    EXPECT_EQ(Data(b)->default_button, 0); // one default button per interface
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ButtonTest, SameStyleNeedsTwoDefinitionsOfOneLook) {
    auto a = XiMake<XiButtonImp>(0, XiString("A"), XiRect{});
    auto b = XiMake<XiButtonImp>(0, XiString("B"), XiRect{});
    EXPECT_TRUE(a->IsSameStyle(b));
    b->SetTextLeft(true);
    EXPECT_FALSE(a->IsSameStyle(b));
    // Evens out the text side again, so that the next difference comes from the native look alone.
    a->SetTextLeft(true);
    a->SetNativeControl(true);
    EXPECT_FALSE(a->IsSameStyle(b));
    b->SetNativeControl(true);
    EXPECT_TRUE(a->IsSameStyle(b));
    // A created button no longer matches, whichever side asks, although neither look has changed.
    CreateWith({a});
    EXPECT_FALSE(a->IsSameStyle(b));
    EXPECT_FALSE(b->IsSameStyle(a));
}

TEST_F(ButtonTest, TheReaderSetsEachPropertyAndReportsTheRest) {
    // Without an application the images are looked for by their full name.
    const std::string image = "{File(\"" + (dir / "b20x16.bmp").string() + "\")}";
    // The order matters: HMargins sets all three values and MinHMargin then replaces one, giving
    // 7, 1, 7. Style(Odd) stands after Style(Flat) to show that a bad value does not undo a good
    // one.
    XiResource node = ControlReader("Id(12) Default(true) Style(Flat) Cancel(true) HMargins(7) MinHMargin(1) "
                                    "VMargins(3) MaxVMargin(9) Normal" + image + " Pressed" + image +
                                    " HoverSound(\"ping.wav\") Text(\"~Go\") Junk(1) Style(Odd)");
    auto b = XiMake<XiResButtonImp>(*node);
    EXPECT_EQ(b->GetId(), 12);
    const XiBtnDef& d = *Def(b);
    EXPECT_EQ(d.default_button, 1);
    EXPECT_EQ(d.thick_border, 1); // the invalid style after it changes nothing
    EXPECT_EQ(d.cancel_button, 1);
    EXPECT_NE(d.bitmap_up, nullptr);
    EXPECT_NE(d.bitmap_down, nullptr);
    EXPECT_EQ(d.bitmap_hover, nullptr);
    EXPECT_STREQ(d.hover_sound, "ping.wav");
    EXPECT_STREQ(d.text, "Go");
    EXPECT_EQ(d.mnemonic, 'G');
    EXPECT_EQ((std::vector<int32_t>{b->HorizontalMargins().preferred, b->HorizontalMargins().minimum,
                                    b->HorizontalMargins().maximum, b->VerticalMargins().preferred,
                                    b->VerticalMargins().minimum, b->VerticalMargins().maximum}),
              (std::vector<int32_t>{7, 1, 7, 3, 3, 9}));
    // Errors come in the order of the text: 618 for the unknown Junk, then 602 for the style
    // value.
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{618, 602}));
    EXPECT_TRUE(b->IsKindOf(XiButtonImp::StaticTypeId()));
    EXPECT_TRUE(b->IsKindOf(XiResButtonImp::StaticTypeId()));
}

TEST_F(ButtonTest, RegistrationFillsBothListsWithTheReader) {
    // The registries outlive a single test, so they are emptied before and after to keep entries
    // from leaking between tests.
    ClearResMakeInfoRegistries();
    RegisterResButton(1625);
    for (XiResMakeInfoList* list : {&XiResObjectRegistry(), &XiButtonItemRegistry()}) {
        XiResource node = ControlReader("Text(\"Made\")");
        XiHandle<XiImp> made;
        list->Create(made, 1625, *node, XiHandleBase(), XiHandle<XiResInterfaceImp>());
        ASSERT_TRUE(made.IsSet());
        // Guards the unchecked cast below, which is valid only for a button.
        ASSERT_TRUE(made->IsKindOf(XiResButtonImp::StaticTypeId()));
        XiString text;
        static_cast<XiButtonImp&>(*made).GetText(text);
        EXPECT_STREQ(text.c_str(), "Made");
    }
    ClearResMakeInfoRegistries();
}

} // namespace
} // namespace xi_test
