#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/xi/classes/resource_fixture.h"
#include "xi/classes/application.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/control.h"
#include "xi/classes/def_readers.h"

namespace xi_test {
namespace {

// A button control over its definition record that logs the colours and
// texts it is given; the alignments and the reserve flag stay in the base.
class WordsControl : public XiControlImp {
    XI_TYPE_OWN(WordsControl)

public:
    explicit WordsControl(XiObjDef* def) : XiControlImp(def) {
        SetVerticalAlignment(-7);
        SetHorizontalAlignment(-7);
    }
    void GetRect(XiRect& out) const override { out = {}; }
    void SetColor(int32_t part, XiColor color) override { colors[part] = color; }
    void SetHelpText(const XiString& text) override { help = text.c_str(); }
    void SetToolTip(const XiString& text) override { tip = text.c_str(); }

    uint32_t colors[10] = {};
    std::string help, tip;
};

// A control of the base alone.
class PlainControl : public XiControlImp {
    XI_TYPE_OWN(PlainControl)

public:
    explicit PlainControl(XiObjDef* def) : XiControlImp(def) {}
    void GetRect(XiRect& out) const override { out = {}; }
};

class ControlReaderTest : public ResourceTest {
protected:
    XiHandle<WordsControl> NewControl() {
        XiObjDef* def = ButtonDef(nullptr, 44, kXiBtnPush, "Old", {});
        return XiMake<WordsControl>(def);
    }
};

XiBtnDef& Btn(const XiControlImp& c) {
    return *static_cast<XiBtnDef*>(c.GetDefinition()->type_def);
}

std::string TextOf(const XiControlImp& c) {
    XiString text;
    c.GetText(text);
    return text.c_str();
}

TEST_F(ControlReaderTest, EachCommonPropertyReachesItsSetting) {
    struct Case {
        const char* text;
        std::function<bool(const WordsControl&)> holds;
        std::vector<int32_t> messages;
    } const cases[] = {
        {"Disabled(true)", [](const WordsControl& c) { return !c.HasAttributes(kXiAttrEnabled); }, {}},
        {"Disabled(false)", [](const WordsControl& c) { return c.HasAttributes(kXiAttrEnabled); }, {}},
        {"Hidden(true)", [](const WordsControl& c) { return !c.IsVisible(); }, {}},
        {"Hidden(false)", [](const WordsControl& c) { return c.IsVisible(); }, {}},
        {"Id(12)", [](const WordsControl& c) { return c.GetId() == 12; }, {}},
        {"Id(0)", [](const WordsControl& c) { return c.GetId() == 44; }, {673}},
        {"Id(-3)", [](const WordsControl& c) { return c.GetId() == 44; }, {673}},
        {"Text(\"Pay\" + \"ment\")", [](const WordsControl& c) { return TextOf(c) == "Payment"; }, {}},
        {"NextFocus(9)", [](const WordsControl& c) { return c.GetNextFocusId() == 9; }, {}},
        {"Top(3) Left(4) Bottom(5) Right(6)",
         [](const WordsControl& c) {
             return Btn(c).rect == XiRect{3, 4, 5, 6};
         },
         {}},
        {"PixelTop(7) PixelLeft(8) PixelBottom(9) PixelRight(10)",
         [](const WordsControl& c) {
             return Btn(c).pixel_rect == XiRect{7, 8, 9, 10};
         },
         {}},
        {"Color0(1) Color7(255) Color8(65280) Color9(16711680)",
         [](const WordsControl& c) {
             return c.colors[0] == 1 && c.colors[7] == 0xFF && c.colors[8] == 0xFF00 &&
                    c.colors[9] == 0xFF0000;
         },
         {}},
        {"HelpText(\"Saves\")", [](const WordsControl& c) { return c.help == "Saves"; }, {}},
        {"ToolTip(\"Tip\")", [](const WordsControl& c) { return c.tip == "Tip"; }, {}},
        {"VAlign(Top) HAlign(Left)",
         [](const WordsControl& c) {
             return c.GetVerticalAlignment() == 0 && c.GetHorizontalAlignment() == 0;
         },
         {}},
        {"VAlign(Bottom) HAlign(Right)",
         [](const WordsControl& c) {
             return c.GetVerticalAlignment() == 1 && c.GetHorizontalAlignment() == 1;
         },
         {}},
        {"VAlign(Centre) HAlign(Centre)",
         [](const WordsControl& c) {
             return c.GetVerticalAlignment() == 2 && c.GetHorizontalAlignment() == 2;
         },
         {}},
        // A side of the other axis is not an alignment of this one.
        {"VAlign(Left) HAlign(Top)",
         [](const WordsControl& c) {
             return c.GetVerticalAlignment() == -7 && c.GetHorizontalAlignment() == -7;
         },
         {602, 602}},
        {"HAlign(Centre) HAlign(Elsewhere)",
         [](const WordsControl& c) { return c.GetHorizontalAlignment() == 2; },
         {602}},
        {"Reserve(true)", [](const WordsControl& c) { return c.HasLayoutReserve(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors->Clear();
        XiHandle<WordsControl> control = NewControl();
        XiResource reader = Reader(c.text);
        while (reader->NextInOrder())
            EXPECT_TRUE(ReadControlProperty(*reader, control)) << "every one counts as read";
        EXPECT_TRUE(c.holds(*control));
        EXPECT_EQ(IdsOf(errors), c.messages);
    }
}

TEST_F(ControlReaderTest, OtherPropertiesAreLeftToTheCaller) {
    XiHandle<WordsControl> control = NewControl();
    XiResource reader = First("Font{Size(3)}");
    EXPECT_FALSE(ReadControlProperty(*reader, control));
    EXPECT_TRUE(IdsOf(errors).empty());
}

TEST_F(ControlReaderTest, AControlOfTheBaseAloneKeepsTheLayoutSettings) {
    // The alignment is still checked; the base keeps the reserve flag and
    // the button definition the colour.
    XiHandle<XiControlImp> plain(new PlainControl(ButtonDef(nullptr, 5, kXiBtnPush, "b", {})));
    XiResource reader = Reader("HAlign(Top) Color1(5) Disabled(true) Reserve(true)");
    while (reader->NextInOrder())
        EXPECT_TRUE(ReadControlProperty(*reader, plain));
    EXPECT_FALSE(plain->HasAttributes(kXiAttrEnabled));
    EXPECT_TRUE(plain->HasLayoutReserve());
    EXPECT_EQ(Btn(*plain).colors[1], 5u);
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{602});
}

TEST_F(ControlReaderTest, AnExpressionThatDoesNotBindLeavesTheText) {
    XiHandle<WordsControl> control = NewControl();
    XiResource reader = First("Text(nosuch + 1)");
    EXPECT_TRUE(ReadControlProperty(*reader, control));
    EXPECT_EQ(TextOf(*control), "Old");
    EXPECT_FALSE(errors->GetErrorCount() == 0) << "the expression reports why";
}

// A schema in which the font and bitmap properties hold plain numbers.
XiHandle<XiResCompositePropertyImp> FlatSchema() {
    auto root = Group("Root", 1);
    Add(root, Simple("Font", 1555, kXiKindInteger));
    Add(root, Simple("Bitmap", 1556, kXiKindInteger));
    return root;
}

// Fonts -----------------------------------------------------------------

// Font sizes are scaled by the application's factor.
class FontReaderTest : public ResourceTest {
protected:
    XiFontHandle Read(const std::string& text) {
        XiResource reader = First(text);
        XiFontHandle font;
        EXPECT_TRUE(ReadFontDefinition(*reader, font));
        return font;
    }
    XiApplication app;
};

TEST_F(FontReaderTest, FamilySizeAndStyleScaled) {
    struct Case {
        const char* text;
        double scale;
        int32_t family, size;
        bool bold, italic, underline;
        std::vector<int32_t> messages;
    } const cases[] = {
        {"Font{Family(Courier)}", 1.0, 1, 10, false, false, false, {}},
        {"Font{Family(Courier)}", 1.5, 1, 15, false, false, false, {}},
        {"Font{Family(Times) Size(7)}", 1.5, 2, 10, false, false, false, {}}, // 10.5 truncated
        {"Font{Family(Arial) Size(12) Bold(true) Italic(true) Underline(true)}",
         1.0,
         3,
         12,
         true,
         true,
         true,
         {}},
        {"Font{Family(Verdana) Size(9)}", 1.0, 4, 9, false, false, false, {}},
        {"Font{Family(System)}", 1.0, 0, 0, false, false, false, {}}, // no size given: none made up
        {"Font{Family(Arial) Family(Odd)}", 1.0, 3, 10, false, false, false, {}},
        {"Font{Size(8) Junk(1)}", 1.0, 0, 8, false, false, false, {602}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors->Clear();
        app.SetFontScale(c.scale);
        XiFontHandle font = Read(c.text);
        XiFontHandle expected;
        XiFontGet(expected, c.family, c.size, c.bold, c.italic, c.underline);
        // The font of the description read, as the library makes it.
        EXPECT_EQ(font->GetFamily(), expected->GetFamily());
        EXPECT_EQ(font->GetSize(), expected->GetSize());
        EXPECT_EQ(font->IsBold(), c.bold);
        EXPECT_EQ(font->IsItalic(), c.italic);
        EXPECT_EQ(font->IsUnderline(), c.underline);
        if (c.size != 0) {
            EXPECT_EQ(font->GetSize(), c.size);
        }
        EXPECT_EQ(IdsOf(errors), c.messages);
    }
}

TEST_F(FontReaderTest, StartingFromTheDefaultFontTakesWhatIsNotGiven) {
    XiFontHandle base;
    XiFontGet(base, 3, 9, false, true, false);
    XiFontSetDefault(base);
    app.SetFontScale(2.0);

    XiFontHandle same = Read("Font{Family(Default)}");
    EXPECT_EQ(same->GetFamily(), 3);
    EXPECT_EQ(same->GetSize(), 9) << "the default size is not scaled again";
    EXPECT_FALSE(same->IsBold());
    EXPECT_TRUE(same->IsItalic());

    XiFontHandle changed = Read("Font{Family(Default) Size(6) Bold(true) Italic(false)}");
    EXPECT_EQ(changed->GetFamily(), 3);
    EXPECT_EQ(changed->GetSize(), 12);
    EXPECT_TRUE(changed->IsBold());
    EXPECT_FALSE(changed->IsItalic());
}

TEST_F(FontReaderTest, AValueThatIsNoCompositeIsReportedAndTheDefaultsUsed) {
    XiResource reader = First("Font(3)", FlatSchema());
    XiFontHandle font;
    EXPECT_TRUE(ReadFontDefinition(*reader, font));
    ASSERT_TRUE(font.IsSet());
    XiFontHandle defaults;
    XiFontGet(defaults, 0, 0, false, false, false);
    EXPECT_EQ(font->GetFamily(), defaults->GetFamily());
    EXPECT_EQ(font->GetSize(), defaults->GetSize());
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{600});
}

// Bitmaps ---------------------------------------------------------------

class BitmapReaderTest : public ResourceTest {
protected:
    XiHandle<XiBitmapImp> Read(const std::string& text, bool load = true) {
        XiResource reader = First(text);
        XiHandle<XiBitmapImp> bitmap;
        ReadBitmapDefinition(*reader, Dir(), bitmap, load);
        EXPECT_FALSE(reader->NextInOrder()) << "the composite is read to its end";
        return bitmap;
    }
};

TEST_F(BitmapReaderTest, OptionsAfterTheFileNameReachTheLoadedRecord) {
    XiHandle<XiBitmapImp> bitmap =
        Read("Bitmap{File(\"tile.bmp\") Placement(Stretch) Transparent(255) OffsetX(3) OffsetY(4) "
             "CenterH(true) CenterV(true) Background(256 * 2)}");
    ASSERT_TRUE(bitmap.IsSet());
    XI_BITMAP* image = bitmap->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bitmap->GetFileName(), "tile.bmp");
    EXPECT_STREQ(bitmap->GetDirectory().c_str(), Dir().c_str());
    EXPECT_EQ(image->mode, 1u);
    EXPECT_EQ(image->transparent_color, 255u);
    EXPECT_EQ(image->x_offset, 3);
    EXPECT_EQ(image->y_offset, 4);
    EXPECT_EQ(image->center_x, 1);
    EXPECT_EQ(image->center_y, 1);
    EXPECT_EQ(image->back_color, 512u);
    EXPECT_EQ(bitmap->GetWidth(), 16);
    EXPECT_TRUE(IdsOf(errors).empty());
}

TEST_F(BitmapReaderTest, OutcomesOfOneComposite) {
    struct Case {
        const char* text;
        bool made, loaded;
        int32_t placement;
        std::vector<Reported> reported;
    } const cases[] = {
        {"Bitmap{Placement(Tile) File(\"tile.bmp\")}", true, true, 0, {}},
        {"Bitmap{File(\"tile.bmp\") Placement(Odd)}", true, true, 0, {{101, 602, ""}}},
        {"Bitmap{File(\"tile.bmp\") Junk(1)}", true, true, 0, {{101, 618, ""}}},
        // The rest of the composite is passed over after a missing file.
        {"Bitmap{File(\"missing.bmp\") Junk(1) Placement(Odd)}", false, false, 0, {{101, 602, ""}}},
        {"Bitmap{File(\"broken.bmp\")}", false, false, 0, {{101, 719, "broken.bmp|%s"}}},
        {"Bitmap{Placement(Tile)}", false, false, 0, {}},
        // An expression names the file later: nothing is loaded now.
        {"Bitmap{Expression(\"tile.bmp\") Placement(Tile)}", true, false, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors->Clear();
        XiHandle<XiBitmapImp> bitmap = Read(c.text);
        ASSERT_EQ(bitmap.IsSet(), c.made);
        std::vector<Reported> reported = ReportedOf(errors);
        for (Reported& r : reported)
            if (r.id != 719)
                r.args.clear(); // the value texts are the reader's, not ours
        EXPECT_EQ(reported, c.reported);
        if (!bitmap.IsSet())
            continue;
        EXPECT_EQ(bitmap->XiBitmapImp::GetImage() != nullptr, c.loaded);
        EXPECT_EQ(bitmap->GetPlacement(), c.placement);
    }
}

TEST_F(BitmapReaderTest, AValueThatIsNoCompositeIsReportedAndMakesNoBitmap) {
    XiResource reader = First("Bitmap(3)", FlatSchema());
    XiHandle<XiBitmapImp> bitmap;
    ReadBitmapDefinition(*reader, Dir(), bitmap, true);
    EXPECT_TRUE(bitmap.IsNull());
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{600});
}

TEST_F(BitmapReaderTest, WithoutTheLoadFlagNothingIsLoaded) {
    XiHandle<XiBitmapImp> bitmap = Read("Bitmap{File(\"tile.bmp\")}", false);
    ASSERT_TRUE(bitmap.IsSet());
    EXPECT_EQ(bitmap->GetImage(), nullptr);
}

} // namespace
} // namespace xi_test
