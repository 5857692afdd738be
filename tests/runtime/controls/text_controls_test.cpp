/*
 * Checks how text and rectangle controls take captions, tool tips, colours and pictures from
 * literals and from expressions over variables. A test opens a window with given controls and
 * variables, finds a control by its id, then changes a variable or sets a value on the control
 * itself. The text tests show a literal being applied once and then forgotten, while an expression
 * goes on feeding its property until a setter takes over. Results are read from the control, from
 * the data of its underlying object, or from its state text.
 */
#include "runtime/controls/text_controls.h"

#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xi/lib/xi_obj.h"

namespace {

using namespace shown;

// The result is a std::string because the XiString that GetText fills is local and ends with the
// call.
std::string TextShown(XiControlImp& control) {
    XiString text;
    control.GetText(text);
    return text.c_str();
}

std::string ToolTipShown(XiControlImp& control) {
    XiString text;
    control.GetToolTip(text);
    return text.c_str();
}

// The colour parts of a created text or rectangle, as its object holds them.
uint32_t TextColor(const XiControlImp& control, int32_t part) {
    // The cast is unchecked: the control must be a text control whose object already exists, so
    // its window has to be open.
    const auto* data = static_cast<const XiTextData*>(control.GetCObject()->data);
    return part == 0 ? data->fore_color : data->back_color;
}

// The index in the result is the part number that SetColor and HasColorExpression take: 0 is
// fore_color, 1 back_color, 2 color2 and 3 color3.
std::vector<uint32_t> RectColors(const XiControlImp& control) {
    const auto* data = static_cast<const XiRectData*>(control.GetCObject()->data);
    return {data->fore_color, data->back_color, data->color2, data->color3};
}

using TextControlsTest = ShownControlsTest;

TEST_F(TextControlsTest, ALiteralTextIsShownOnceAndAnExpressionFollowsItsVariable) {
    XiHandle<XiCvWindowImp> window = Open({Control(3000, 10, {Str(1065, "Fixed"), Str(1754, "Tip")}),
                                           Control(3000, 11, {Expr(1065, "Caption"), Expr(1754, "Hint")})},
                                          {{"Caption", XiValue("first")}, {"Hint", XiValue("hint")}});
    auto* fixed = Find<XiCvTextImp>(window, 10);
    auto* live = Find<XiCvTextImp>(window, 11);
    // Both pointers are dereferenced from here on, so a failed lookup has to end the test.
    ASSERT_TRUE(fixed && live);
    EXPECT_EQ(TextShown(*fixed), "Fixed");
    EXPECT_EQ(ToolTipShown(*fixed), "Tip");
    EXPECT_EQ(TextShown(*live), "first");
    EXPECT_EQ(ToolTipShown(*live), "hint");

    // A text set in between stays: the literal was forgotten.
    fixed->SetText(XiString("Set by a statement"));
    // A literal still held by the control would be applied again here and bring back "Fixed".
    fixed->Refresh();
    EXPECT_EQ(TextShown(*fixed), "Set by a statement");

    Change(window, "Caption", XiValue("second"));
    EXPECT_EQ(TextShown(*live), "second");
    // Caption was the variable that changed, so the tool tip still shows the value of Hint.
    EXPECT_EQ(ToolTipShown(*live), "hint");
    EXPECT_EQ(StateOf(*live), R"(3000{1050=11 1065="second"})");
    EXPECT_EQ(StateOf(*fixed), R"(3000{1050=10 1065="Set by a statement"})")
        << "without an expression the state carries the text shown";
}

TEST_F(TextControlsTest, TextColoursFollowTheirExpressionsUntilAStatementSetsOne) {
    // Part 0 gets a literal and part 1 an expression, so one control shows both lifetimes: the
    // literal leaves no expression behind, the other stays bound.
    XiHandle<XiCvWindowImp> window =
        Open({Control(3000, 20, {Str(1065, "T"), Int(1525, 0x0000ff), Expr(1526, "Back")})},
             {{"Back", XiValue(int32_t{0x00ff00})}});
    auto* text = Find<XiCvTextImp>(window, 20);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextColor(*text, 0), 0x0000ffu) << "a literal colour is applied at the first refresh";
    EXPECT_EQ(TextColor(*text, 1), 0x00ff00u);
    EXPECT_FALSE(text->HasColorExpression(0)) << "and then dropped";
    EXPECT_TRUE(text->HasColorExpression(1));

    Change(window, "Back", XiValue(int32_t{0x123456}));
    EXPECT_EQ(TextColor(*text, 1), 0x123456u);

    text->SetColor(1, XiColor(0xabcdefu));
    EXPECT_FALSE(text->HasColorExpression(1));
    // Both ways back to the expression are tried, a change of its variable and a refresh. If it
    // were still bound, part 1 would turn to 0x111111.
    Change(window, "Back", XiValue(int32_t{0x111111}));
    text->Refresh();
    EXPECT_EQ(TextColor(*text, 1), 0xabcdefu) << "the statement's colour stays";
}

TEST_F(TextControlsTest, RectangleColoursFollowTheirExpressionsPartByPart) {
    struct Case {
        const char* name;
        std::vector<Prop> colours;
        std::vector<std::pair<const char*, XiValue>> variables;
        std::vector<uint32_t> shown; // parts 0 to 3 after opening
    } cases[] = {
        {"all four from variables",
         {Expr(1525, "A"), Expr(1526, "B"), Expr(1527, "C"), Expr(1528, "D")},
         {{"A", XiValue(int32_t{1})},
          {"B", XiValue(int32_t{2})},
          {"C", XiValue(int32_t{3})},
          {"D", XiValue(int32_t{4})}},
         {1, 2, 3, 4}},
        {"literals and a text that converts",
         {Int(1527, 0x0a0b), Expr(1528, "D")},
         {{"D", XiValue("77")}},
         {0, 0, 0x0a0b, 77}},
    };
    // In the second case the variable D holds the text "77", which part 3 must show as the number
    // 77.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = Open({Control(1629, 30, c.colours)}, c.variables);
        auto* rect = Find<XiCvRectangleImp>(window, 30);
        ASSERT_NE(rect, nullptr);
        std::vector<uint32_t> shown = RectColors(*rect);
        for (int32_t part = 0; part < 4; ++part) {
            // A zero in the expected list marks a part the case gives no colour for; whatever that
            // part holds is not compared.
            if (c.shown[part] != 0) {
                EXPECT_EQ(shown[part], c.shown[part]) << part;
            }
        }
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(TextControlsTest, ARectangleColourSetByAStatementStopsOnlyThatPart) {
    // One variable feeds parts 0 and 2, so a single change shows which of them still listens. Part
    // 1 names a variable that the window does not have.
    XiHandle<XiCvWindowImp> window =
        Open({Control(1629, 31, {Expr(1525, "Colour"), Expr(1527, "Colour"), Expr(1526, "Unknown")})},
             {{"Colour", XiValue(int32_t{5})}});
    auto* rect = Find<XiCvRectangleImp>(window, 31);
    ASSERT_NE(rect, nullptr);
    EXPECT_FALSE(rect->HasColorExpression(1)) << "an expression that does not bind is dropped";
    rect->SetColor(2, XiColor(99u));
    Change(window, "Colour", XiValue(int32_t{6}));
    // With Colour now 6, part 0 follows to 6 while part 2 keeps the 99 set directly.
    EXPECT_EQ(RectColors(*rect)[0], 6u);
    EXPECT_EQ(RectColors(*rect)[2], 99u);
    EXPECT_TRUE(rect->HasColorExpression(0));
    EXPECT_FALSE(rect->HasColorExpression(2));
    EXPECT_EQ(StateOf(*rect), "3932{1050=31}") << "without picture only the id";
}

TEST_F(TextControlsTest, ARectanglesStateNamesThePictureItsExpressionGives) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(1629, 32, {Composite(1704, {Expr(1813, "File")})})}, {{"File", XiValue("first.bmp")}});
    auto* rect = Find<XiCvRectangleImp>(window, 32);
    ASSERT_NE(rect, nullptr);
    ASSERT_TRUE(rect->GetPicture().IsSet());
    EXPECT_EQ(StateOf(*rect), R"(3932{1050=32 1704="first.bmp"})");
    // The state is read straight after the change, without a call to Refresh on the rectangle.
    Change(window, "File", XiValue("second.bmp"));
    EXPECT_EQ(StateOf(*rect), R"(3932{1050=32 1704="second.bmp"})");
}

} // namespace
