/*
 * Checks the scrolling text pane and the console control that hosts one. The first tests cut
 * marked text into runs and drive a bare pane through the TextPane functions, reading its state
 * from the record that TextPaneGet returns. That record is live, so one pointer shows the effect
 * of each later call, but it must not be used after TextPaneDestroy. The last two tests go through
 * the console, which has a pane only after CreateWith, and check where the pane sits and how a
 * scroll bar reaches it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/text_pane.h"
#include "xi/controls/console.h"
#include "xi/lib/interface.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {
namespace {

// Writes each run as its code, a colon, its text and a space, so a whole split compares as one
// string. An empty run still shows, as in "b: ".
std::string Runs(const char* text) {
    std::string out;
    for (const XiTextPaneSegment& s : TextPaneSegments(text))
        out +=
            std::string(1, s.code) + ":" + std::string(text + s.begin, static_cast<size_t>(s.length)) + " ";
    return out;
}

TEST(TextPaneSegments, MarkersSwitchTheFaceAndAreNotDrawn) {
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "{b}x";
    // The expected runs for the 25 markers: one empty normal run before the first marker, 18 bold
    // ones, and a twentieth that keeps the other six "{b}x" as plain text.
    std::string twenty = "n: ";
    for (int i = 0; i < 18; ++i)
        twenty += "b:x ";
    twenty += "b:x";
    for (int i = 19; i < 25; ++i)
        twenty += "{b}x";
    // The space that Runs puts after the last run.
    twenty += " ";
    struct Case {
        const char* name;
        std::string text, runs;
    } const cases[] = {
        {"normal, bold, normal", "abc{b}def{n}ghi", "n:abc b:def n:ghi "},
        {"another code only splits", "ab{x}cd", "n:ab x:cd "},
        {"no markers", "plain", "n:plain "},
        {"a marker at the end", "a{b}", "n:a b: "},
        {"an unclosed brace is text", "a{bc", "n:a{bc "},
        {"past twenty runs the rest is the last", many, twenty},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runs(c.text.c_str()), c.runs) << c.name;
    EXPECT_EQ(TextPaneSegments(many.c_str()).size(), static_cast<size_t>(kXiTextPaneMaxSegments));
}

class ConsoleTest : public ControlsTest {
protected:
    // Needs a created interface, since it reads the window from its live data.
    XinWindow* Native() const { return XiItfDataOf(itf->GetCObject())->window; }
    // A child pane in the fixture's interface window.
    XinWindow* Pane(int32_t maxLines, const XiRect& rect = {10, 10, 110, 210}) {
        // Creates the interface with no controls, because the pane needs its window as a parent.
        CreateWith({});
        XinWindow* pane = TextPaneCreate("t", nullptr, maxLines, Native(), rect, true, false, true, false);
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    // Tells whether the window has an area waiting to be painted. The query does not validate that
    // area, so asking leaves the paint pending.
    static bool Pending(XinWindow* w) {
        plat::RECT r{};
        return plat::GetUpdateRect(w->native->GetSafeHwnd(), &r, 0) != 0;
    }
};

// With a limit of 3 the fourth line pushes out "one". The remaining lines keep their positions, so
// the last one stays at 3 line heights and the content height still counts four lines.
TEST_F(ConsoleTest, ALimitDropsTheFirstLinesAndZeroKeepsThemAll) {
    for (int32_t limit : {3, 0, -1}) {
        SCOPED_TRACE(limit);
        XinWindow* pane = Pane(limit);
        for (const char* text : {"one", "two", "three", "four"})
            TextPaneAppendLine(pane, text, nullptr);
        const XiTextPane* p = TextPaneGet(pane);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->lines.size(), limit == 3 ? 3u : 4u);
        EXPECT_EQ(p->lines.front().text, limit == 3 ? "two" : "one");
        EXPECT_EQ(p->lines.back().y, 3 * p->lineHeight) << "positions keep counting from the first line";
        EXPECT_EQ(p->contentHeight, 4 * p->lineHeight);
        TextPaneDestroy(pane);
        EXPECT_EQ(TextPaneGet(pane), nullptr);
        // Pane() creates the interface anew in each round, so the used one is replaced first.
        itf->Remove();
        itf = XiMake<XiInterfaceImp>(ItfDef());
    }
}

TEST_F(ConsoleTest, FrozenAppendsPaintNothingAndThawingShowsTheTop) {
    XinWindow* pane = Pane(-1);
    const XiTextPane* p = TextPaneGet(pane);
    // Lets the first paint of the new pane finish. Otherwise Pending would be true whatever the
    // frozen appends did.
    plat::PumpUntilIdle();
    TextPaneFreeze(pane);
    for (int i = 0; i < 30; ++i)
        TextPaneAppendLine(pane, "line", nullptr);
    EXPECT_FALSE(Pending(pane)) << "nothing painted while frozen";
    EXPECT_GT(p->vOffset, 0) << "the offset still follows the end";
    TextPaneThaw(pane);
    // Thawing goes back to the first line, although the offset had moved while frozen.
    EXPECT_EQ(p->vOffset, 0);
    EXPECT_TRUE(Pending(pane));
    TextPaneAppendLine(pane, "live", nullptr);
    EXPECT_GT(p->vOffset, 0) << "after thawing the pane follows the end again";
    TextPaneDestroy(pane);
}

// The cases run in order, each starting from the offset the one before it left.
TEST_F(ConsoleTest, ScrollingByThumbAndStepStaysInRange) {
    XinWindow* pane = Pane(-1);
    const XiTextPane* p = TextPaneGet(pane);
    for (int i = 0; i < 200; ++i)
        TextPaneAppendLine(pane, "line", nullptr);
    const int32_t excess = p->contentHeight - p->visibleHeight;
    // Leaves enough room that a line step from the middle cannot hit either end.
    ASSERT_GT(excess, 1000);
    struct Case {
        const char* name;
        // Codes 1 and 2 step a line up and down, 4 pages down, and 5 and 6 go to the thumb
        // position, which the others ignore.
        int32_t code, thumb;
        int32_t want;
    } const cases[] = {
        {"thumb 50", 5, 50, excess / 2 - excess / 2 % p->lineHeight},
        {"line down", 2, 0, excess / 2 - excess / 2 % p->lineHeight + p->lineHeight},
        {"line up", 1, 0, excess / 2 - excess / 2 % p->lineHeight},
        {"thumb 0", 6, 0, 0},
        {"line up at the top", 1, 0, 0},
        {"thumb 100", 5, 100, excess - excess % p->lineHeight},
        {"page down at the end", 4, 0, excess},
    };
    for (const Case& c : cases) {
        TextPaneScrollVertical(pane, c.code, c.thumb);
        EXPECT_EQ(p->vOffset, c.want) << c.name;
    }
    // The event handler takes the same codes from a vertical scroll event.
    XinEvent scroll = XinEventMake(XinEventVScroll);
    // The pane is at its end now, so a thumb position of 0 must visibly move it.
    scroll.v.scroll.action = 5;
    scroll.v.scroll.position = 0;
    TextPaneEventHandler(pane, &scroll);
    EXPECT_EQ(p->vOffset, 0);
    TextPaneDestroy(pane);
    TextPaneAppendLine(pane, "gone", nullptr); // a window no longer a pane: nothing
}

TEST_F(ConsoleTest, AConsolePutsItsPaneInsideItsInset) {
    auto console = XiMake<XiConsoleImp>(0, XiRect{});
    console->SetPixelRect(XiRect{10, 10, 110, 210});
    console->Freeze(); // without a pane: nothing
    console->Thaw();
    CreateWith({console});
    ASSERT_NE(console->GetPane(), nullptr);
    // The pane's outer rectangle in the interface window's client coordinates.
    plat::RECT outer{};
    plat::GetWindowRect(console->GetPane()->native->GetSafeHwnd(), &outer);
    plat::POINT corners[2] = {{outer.left, outer.top}, {outer.right, outer.bottom}};
    // GetWindowRect answers in screen coordinates, so both corners are mapped into the client area
    // before they are compared.
    plat::MapWindowPoints(nullptr, Native()->native->GetSafeHwnd(), corners, 2);
    const XiRect r{corners[0].y, corners[0].x, corners[1].y, corners[1].x};
    // The default inset is 8 on each side: 10 + 8 = 18, 110 - 8 = 102 and 210 - 8 = 202.
    EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int32_t>{18, 18, 102, 202}));
    console->AppendLine(XiString("hello"), XiFontHandle());
    const XiTextPane* p = TextPaneGet(console->GetPane());
    ASSERT_EQ(p->lines.size(), 1u);
    // A console sets no limit, so its pane keeps all lines.
    EXPECT_EQ(p->maxLines, -1);
}

TEST_F(ConsoleTest, AVerticalBarStandsRightOfTheConsoleAndScrollsItsPane) {
    // Builds the grammar for the resource text. Junk is declared too, so that it parses and is
    // left for the console's reader to report as 618.
    auto root = Group("Root", 1);
    auto node = Group("Console", 1614);
    Add(node, Simple("Title", kXiKwConsoleTitle, kXiKindString));
    Add(node, Simple("Inset", kXiKwConsoleInset, kXiKindInteger));
    Add(node, Simple("VBar", kXiKwConsoleVBar, kXiKindInteger));
    AddSimple(node, {{"Top", 1513, kXiKindInteger},
                     {"Left", 1514, kXiKindInteger},
                     {"Bottom", 1515, kXiKindInteger},
                     {"Right", 1516, kXiKindInteger},
                     {"Junk", 1999, kXiKindInteger}});
    Add(root, node);
    XiResource reader =
        First("Console{Title(\"Log\") Top(2) Left(3) Bottom(40) Right(50) Inset(4) VBar(77) Junk(1)}", root);
    auto console = XiMake<XiResConsoleImp>(*reader, XiHandle<XiControlImp>(itf));
    EXPECT_STREQ(console->GetTitle().c_str(), "Log");
    EXPECT_EQ(console->GetInset(), 4);
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{618});
    XiConsoleScrollImp* bar = console->GetScrollBar(false);
    // The argument picks the direction: false for the vertical bar, true for the horizontal one,
    // which the text does not ask for.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(console->GetScrollBar(true), nullptr);
    EXPECT_EQ(itf->GetChildCount(), 1) << "the bar is a child of the reader's parent";
    XiRect defined, own;
    console->GetDefinedRect(defined);
    bar->GetDefinedRect(own);
    EXPECT_EQ(own.left, defined.right) << "preference 16 is 0";
    EXPECT_EQ(own.right - own.left, 16);
    EXPECT_EQ(own.top, defined.top);
    EXPECT_EQ(own.bottom, defined.bottom);

    CreateWith({console});
    ASSERT_NE(console->GetPane(), nullptr);
    ASSERT_NE(bar->GetNativeWindow(), nullptr);
    const XiTextPane* p = TextPaneGet(console->GetPane());
    EXPECT_EQ(p->vBar, bar->GetNativeWindow()) << "the bar bound after the pane connected itself";
    // Appending follows the end, so the offset has left 0 before the bar is used.
    for (int i = 0; i < 100; ++i)
        console->AppendLine(XiString("line"), XiFontHandle());
    XiNotifyEvent thumb;
    // The number given by VBar(77), with the thumb code and position 0 to ask for the top.
    thumb.control_id = 77;
    thumb.action = 5;
    thumb.thumb = 0;
    bar->OnTabChange(thumb);
    EXPECT_EQ(p->vOffset, 0) << "the bar's scroll reached the pane";
}

} // namespace
} // namespace xi_test
