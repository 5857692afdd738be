/*
 * Opens progress windows, drives them through their handle and reads back what a user would see:
 * control texts by id, pixel rectangles, the native title and the cancel flag. Most tests get
 * their window from Open, and the last one gets it from the service hook. Two tests also watch
 * whether an update runs the event queue, by posting a private thread message beforehand and
 * looking whether it is still there afterwards.
 */
#include "runtime/windows/progress_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "runtime/app/service_hooks.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/controls/button.h"
#include "xi/controls/progress_bar.h"
#include "xi/controls/text.h"
#include "xin/window_ops.h"

namespace {

using namespace wintest;

class ProgressWindowTest : public WindowTest {
protected:
    // The id must name an existing control, because the pointer is used unchecked. In a window
    // opened with noCancel, 106 does not qualify.
    static std::string TextOf(const XiCvBarWindowImp& window, int32_t id) {
        XiString text;
        window.Control(id)->GetText(text);
        return text.c_str();
    }
    // Pumping until idle gets the events of creation out of the way, so a test starts with a
    // settled window. The caller must keep the returned handle, as the window closes when the last
    // one goes.
    static XiHandle<XiCvProgressBarImp> Open(bool noCancel = false, int32_t top = 0, int32_t left = 0) {
        auto progress = XiMake<XiCvProgressBarImp>(XiString("Copying"), noCancel, top, left);
        plat::PumpUntilIdle();
        return progress;
    }
};

// The rectangles are in form units, ordered top, left, bottom, right: Cancel at {32, 160, 48, 240}
// is 16 high and 80 wide. A null text skips the text check, as for the bar 101, while "" demands
// an empty text.
TEST_F(ProgressWindowTest, ControlsStandAtTheirPlacesInTheirOrder) {
    XiHandle<XiCvProgressBarImp> progress = Open();
    XiCvBarWindowImp& window = progress->GetWindow();
    ASSERT_TRUE(window.IsCreated());
    struct Place {
        int32_t id;
        const char* text;
        XiRect rect;
    } places[] = {
        {103, "", {0, 8, 8, 384}},       {104, "0", {8, 8, 16, 160}},
        {105, "", {8, 168, 16, 328}},    {101, nullptr, {16, 8, 24, 328}},
        {102, "0%", {16, 336, 24, 384}}, {106, "Cancel", {32, 160, 48, 240}},
    };
    XiInterfaceImp& interface = *window.GetInterface();
    for (const Place& place : places) {
        SCOPED_TRACE(place.id);
        XiControlImp* control = window.Control(place.id);
        ASSERT_NE(control, nullptr);
        XiRect shown;
        control->GetRect(shown);
        // The expected pixels come from the window's own interface, so the comparison does not
        // depend on how large a form unit is on the machine running the test.
        const XiRect expected = interface.FormRectToPixels(place.rect);
        EXPECT_EQ(shown.top, expected.top);
        EXPECT_EQ(shown.left, expected.left);
        EXPECT_EQ(shown.bottom, expected.bottom);
        EXPECT_EQ(shown.right, expected.right);
        if (place.text) {
            EXPECT_EQ(TextOf(window, place.id), place.text);
        }
    }
    EXPECT_TRUE(window.Control(101)->IsKindOf(XiProgressBarImp::StaticTypeId()));
    EXPECT_TRUE(window.Control(106)->IsKindOf(XiButtonImp::StaticTypeId()));
    EXPECT_TRUE(window.Control(102)->HasAttributes(kXiTextRight));
    EXPECT_TRUE(window.Control(104)->HasAttributes(kXiTextRight));
    // The interface holds them in the order 101 to 106.
    std::vector<int32_t> order;
    for (int32_t i = 0; i < interface.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        interface.GetChild(child, i);
        order.push_back(child->GetId());
    }
    EXPECT_EQ(order, (std::vector<int32_t>{101, 102, 103, 104, 105, 106}));
    EXPECT_STREQ(XinWindowTitleGet(window.GetNativeWindow()), "Copying");
}

// The five children are the usual six without the button 106.
TEST_F(ProgressWindowTest, WithoutCancelThereIsNoButtonAndNoCancelling) {
    XiHandle<XiCvProgressBarImp> progress = Open(true);
    XiCvBarWindowImp& window = progress->GetWindow();
    EXPECT_EQ(window.Control(106), nullptr);
    EXPECT_EQ(window.GetInterface()->GetChildCount(), 5);
    EXPECT_FALSE(progress->IsCancelled());
}

// The number changes when a position reaches a new step and then shows the position itself, not
// the boundary: with step 10, going from 27 to 31 shows 31, not 30. The percentage is cut down to
// a whole number, so 31 of 40 is 77.5 and shows 77%. It stops at 100% for 80 of 50, although the
// number still says 80, and it stays at 0% for a maximum of 0, where there is nothing to divide
// by.
TEST_F(ProgressWindowTest, PositionsShowAtStepBoundariesAndTheMaximum) {
    struct Step {
        int32_t position;
        const char* number; // shown afterwards
        const char* percent;
    };
    struct Case {
        const char* name;
        int32_t maximum, step;
        std::vector<Step> steps;
    } cases[] = {
        {"step 10",
         40,
         10,
         {{5, "0", "0%"},
          {10, "10", "25%"},
          {19, "10", "25%"},
          {20, "20", "50%"},
          {27, "20", "50%"},
          {31, "31", "77%"},
          {40, "40", "100%"}}},
        {"the maximum inside a step", 25, 10, {{10, "10", "40%"}, {25, "25", "100%"}}},
        {"step 1, a new whole percent only",
         200,
         1,
         {{1, "1", "0%"}, {2, "2", "1%"}, {3, "3", "1%"}, {200, "200", "100%"}}},
        {"maximum 0 keeps 0%", 0, 1, {{5, "5", "0%"}, {500, "500", "0%"}}},
        {"beyond the maximum", 50, 1, {{80, "80", "100%"}}},
        {"a step of 0 counts as 1", 10, 0, {{1, "1", "10%"}, {2, "2", "20%"}}},
        {"a negative step counts as 1", 10, -5, {{3, "3", "30%"}}},
        {"no overflow at large positions", 2000000000, 1, {{1000000000, "1000000000", "50%"}}},
    };
    // The steps of a case build on each other, since what is shown depends on what was shown
    // before. The cases are independent because each opens its own window, which starts at 0 and
    // 0%.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvProgressBarImp> progress = Open(true);
        progress->SetRange(c.maximum);
        progress->SetStep(c.step);
        EXPECT_EQ(progress->GetRange(), c.maximum);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.position);
            progress->SetPosition(s.position);
            EXPECT_EQ(TextOf(progress->GetWindow(), 104), s.number);
            EXPECT_EQ(TextOf(progress->GetWindow(), 102), s.percent);
        }
    }
}

// The first three calls change the texts and so may run events, which is why the marker is posted
// only after them. Repeating the same texts must leave it queued, and one changed message must
// remove it.
TEST_F(ProgressWindowTest, TextsAndTitleChangeOnlyWhenTheyDiffer) {
    XiHandle<XiCvProgressBarImp> progress = Open();
    XiCvBarWindowImp& window = progress->GetWindow();
    progress->SetTitle(XiString("First line"));    // the long runs' first line
    progress->SetMessage(XiString("Second line")); // their second
    progress->SetCaption(XiString("Caption"));     // the window's title
    EXPECT_EQ(TextOf(window, 103), "First line");
    EXPECT_EQ(TextOf(window, 105), "Second line");
    EXPECT_STREQ(XinWindowTitleGet(window.GetNativeWindow()), "Caption");
    // The same texts again: nothing is set, so no queued event runs.
    constexpr plat::UINT kMarker = plat::WM_USER + 77;
    const auto markerQueued = [] {
        plat::MSG msg;
        // PM_NOREMOVE leaves the marker in the queue, so looking does not consume it and a later
        // check can still tell whether an update did. The filter from kMarker to kMarker ignores
        // other messages.
        return plat::PeekMessage(&msg, nullptr, kMarker, kMarker, plat::PM_NOREMOVE) != 0;
    };
    ASSERT_TRUE(plat::PostThreadMessage(plat::GetCurrentThreadId(), kMarker, 0, 0));
    progress->SetTitle(XiString("First line"));
    progress->SetMessage(XiString("Second line"));
    progress->SetCaption(XiString("Caption"));
    EXPECT_TRUE(markerQueued());
    progress->SetMessage(XiString("Another"));
    EXPECT_FALSE(markerQueued()) << "a changed text lets pending events run";
    EXPECT_EQ(TextOf(window, 105), "Another");
}

// With a maximum of 300, position 3 is the first to reach 1%, as 2 * 100 / 300 still gives 0.
TEST_F(ProgressWindowTest, AMovedPercentageAndTheMaximumLetPendingEventsRun) {
    XiHandle<XiCvProgressBarImp> progress = Open(true);
    progress->SetRange(300);
    constexpr plat::UINT kMarker = plat::WM_USER + 78;
    const auto markerQueued = [] {
        plat::MSG msg;
        return plat::PeekMessage(&msg, nullptr, kMarker, kMarker, plat::PM_NOREMOVE) != 0;
    };
    struct Case {
        const char* name;
        int32_t position;
    } cases[] = {{"the percentage moves", 3}, {"the maximum", 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The update of the previous round has taken its marker out of the queue, so every round
        // posts its own.
        ASSERT_TRUE(plat::PostThreadMessage(plat::GetCurrentThreadId(), kMarker, 0, 0));
        progress->SetPosition(c.position);
        EXPECT_FALSE(markerQueued());
    }
}

TEST_F(ProgressWindowTest, CancelIsRecordedAndStaysWhileTheWindowTakesUpdates) {
    XiHandle<XiCvProgressBarImp> progress = Open();
    XiCvBarWindowImp& window = progress->GetWindow();
    EXPECT_FALSE(progress->IsCancelled());
    XiHandle<XiControlImp> cancel(window.Control(106));
    // Calling OnSelect directly stands for a press of the button. The second call shows that a
    // press sets the flag and does not toggle it. The window neither closes nor refuses updates,
    // so ending the work is left to the loop that polls IsCancelled.
    window.OnSelect(cancel);
    EXPECT_TRUE(progress->IsCancelled());
    window.OnSelect(cancel);
    EXPECT_TRUE(progress->IsCancelled());
    progress->SetRange(10);
    progress->SetPosition(5);
    EXPECT_EQ(TextOf(window, 104), "5");
    EXPECT_FALSE(window.IsClosed());
}

TEST_F(ProgressWindowTest, ClosingTheFrameDoesNotCancelAndTheLastHandleClosesTheWindow) {
    XiHandle<XiCvProgressBarImp> progress = Open();
    // This second handle keeps the window object alive after the progress handle is dropped, so
    // that its state can still be asked. Closing this way must not look like a press of Cancel.
    XiHandle<XiCvBarWindowImp> window(&progress->GetWindow());
    progress.Reset();
    plat::PumpUntilIdle();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_FALSE(window->IsCancelled());
}

TEST_F(ProgressWindowTest, LongRunsOfTheLayersBelowGetTheWindowThroughTheHook) {
    // The hooks are shared by the whole process, so the previous set is kept and put back at the
    // end for the tests that follow.
    const XiCvServiceHooks saved = GetServiceHooks();
    RegisterProgressWindowMaker();
    XiHandleBase made;
    ASSERT_NE(GetServiceHooks().makeProgressBar, nullptr);
    GetServiceHooks().makeProgressBar(made, XiString("Converting"));
    // The hook hands out only a base handle, hence the cast. The pointer is borrowed from made and
    // must not be used after made.Reset().
    auto* progress = dynamic_cast<XiCvProgressBarImp*>(made.Get());
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(progress->GetWindow().Control(106), nullptr) << "with Cancel";
    made.Reset();
    (void)SetServiceHooks(saved);
}

} // namespace
