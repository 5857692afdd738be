#include "runtime/controls/console_control.h"

#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xi/classes/text_pane.h"

namespace {

using namespace shown;

// A code no other kind takes, for the tests' consoles.
constexpr XiResKeywordId kTestConsoleCode = 4990;

class ConsoleControlTest : public ShownControlsTest {
protected:
    static void SetUpTestSuite() {
        ShownControlsTest::SetUpTestSuite();
        static const bool registered = (RegisterRuntimeConsole(kTestConsoleCode), true);
        (void)registered;
    }
    static std::vector<std::string> Shown(const XiCvConsoleImp& console) {
        std::vector<std::string> out;
        if (const XiTextPane* pane = TextPaneGet(console.GetPane()))
            for (const XiTextPaneLine& line : pane->lines)
                out.push_back(line.text);
        return out;
    }
};

TEST_F(ConsoleControlTest, EveryRefreshShowsTheLinesAfreshInDefinitionOrder) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(kTestConsoleCode, 10,
                      {Str(3000, "first"),
                       Composite(3326, {Expr(3000, "Name"), Composite(1557, {Int(1518, 14), Flag(1523)}),
                                        Expr(3000, "Unknown")}),
                       Str(3000, "last")})},
             {{"Name", XiValue("one")}});
    auto* console = Find<XiCvConsoleImp>(window, 10);
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console->GetPane(), nullptr);
    EXPECT_EQ(Shown(*console), (std::vector<std::string>{"first", "one", "", "last"}))
        << "a line that does not bind shows empty, in its place";
    XiValue(ValueOf(window->GetContext(), "Name")).AssignValue(XiValue("two"));
    SendHookEvent(*console, [](XiCvHookImp& hook) { hook.Refresh(); });
    EXPECT_EQ(Shown(*console), (std::vector<std::string>{"first", "two", "", "last"})) << "emptied first";

    // The block's font starts as the console's and changes for the lines
    // after a 1557 inside it; lines outside the block keep the console's.
    ASSERT_EQ(console->GetLineCount(), 4);
    EXPECT_EQ(console->GetLineFont(1).Get(), console->GetLineFont(0).Get());
    ASSERT_TRUE(console->GetLineFont(2).IsSet());
    EXPECT_NE(console->GetLineFont(2).Get(), console->GetLineFont(1).Get());
    EXPECT_TRUE(console->GetLineFont(2)->IsBold());
    EXPECT_EQ(console->GetLineFont(3).Get(), console->GetLineFont(0).Get());
}

TEST_F(ConsoleControlTest, ARefreshBeforeTheConsoleIsCreatedShowsNothing) {
    XiResource reader = Definition({Str(3000, "early")}, readErrors);
    auto loose = XiMake<XiCvInterfaceImp>();
    auto console = XiMake<XiCvConsoleImp>(*reader, loose.Get());
    console->Refresh();
    EXPECT_EQ(console->GetPane(), nullptr);
    EXPECT_EQ(console->GetLineCount(), 1);
}

} // namespace
