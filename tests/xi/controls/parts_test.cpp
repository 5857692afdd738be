/*
 * Checks the layout arithmetic, state and painting of the frame, scroll bar, progress bar and icon
 * controls. The plain tests work on bare control objects with no window. The fixture tests first
 * put the control into an interface tree and then call CreateIt, because several rules differ once
 * the control exists on the screen. The painting tests go one step further: they open the window
 * for drawing, call OnPaint or SetPosition directly and read pixels or the clip rectangle back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/message_queue.h"
#include "tests/xi/classes/interface_fixture.h"
#include "tests/xi/classes/test_controls.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/controls/icon.h"
#include "xi/controls/progress_bar.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/scroll_bar.h"
#include "xi/lib/access.h"
#include "xin/drawing.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {
namespace {

// A content control that reports the sizes it was given and records where
// it was arranged.
class FakeContent : public XiControlImp {
    XI_TYPE_OWN(FakeContent)

public:
    explicit FakeContent(XiLayoutSizes sizes) : XiControlImp(OwnDefinition(0)), sizes_(sizes) {}
    // Copies fixed sizes and looks at no window, so whatever the frame adds to them comes from its
    // border and margin alone.
    void MeasureLayout(const XiHandle<XiWindowImp>&) override { GetLayoutSizes() = sizes_; }
    // Stores the rectangle without calling the base class, so the test sees exactly what the frame
    // handed over.
    void ArrangeLayout(const XiRect& rect, bool) override { arranged = rect; }

    XiRect arranged{};

private:
    XiLayoutSizes sizes_;
};

// A text control that keeps what it was given.
class FakeText : public XiControlImp {
    XI_TYPE_OWN(FakeText)

public:
    FakeText() : XiControlImp(OwnDefinition(0)) {}
    // Both text methods bypass the base class; the string can be read without a created control.
    void SetText(const XiString& text) override { text_ = text.c_str(); }
    void GetText(XiString& out) const override { out = XiString(text_.c_str()); }
    std::string text_;
};

// Minimum and preferred size are the same. A maximum of 0 means no limit, which the frame must
// pass on as 0 and not as 0 plus its border.
XiLayoutSizes Sizes(int32_t w, int32_t h, int32_t maxW = 0, int32_t maxH = 0) {
    XiLayoutSizes s;
    s.preferred_width = s.minimum_width = w;
    s.preferred_height = s.minimum_height = h;
    s.maximum_width = maxW;
    s.maximum_height = maxH;
    return s;
}

class ControlsTest : public InterfaceTreeTest {
protected:
    // Returns the typed handle it was given, so a test can make and add a control in one
    // expression. The tests call it before CreateIt.
    template <class T> XiHandle<T> Add(const XiHandle<T>& c) {
        itf->AddChild(XiHandle<XiControlImp>(c.Get()));
        return c;
    }
};

// --- rectangle frame

TEST(RectangleFrame, MeasuresByStyleAndMarginAndArrangesTheContentInside) {
    // With content, a side grows by twice the inset, which is frame plus margin: style 1 with
    // margin 4 gives 1 + 4 = 5, so 100 x 20 becomes 110 x 30. Without content the margin does not
    // count and the size is twice the frame plus 1: style 3 gives 2 * 2 + 1 = 5.
    struct Row {
        const char* name;
        int32_t style, margin;
        bool content;
        int32_t width, height;
        int32_t inset; // of the content on every side
    } const rows[] = {
        {"empty, style 5 has no frame", 5, 4, false, 1, 1, 0},
        {"empty, style 3 has a 2-pixel frame", 3, 4, false, 5, 5, 0},
        {"empty, style 0", 0, 4, false, 3, 3, 0},
        {"style 1, margin 4 round 100 x 20", 1, 4, true, 110, 30, 5},
        {"style 4, margin 0", 4, 0, true, 104, 24, 2},
        {"style 6, margin 3", 6, 3, true, 106, 26, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiRectangleImp frame(1, {});
        frame.SetStyle(row.style);
        frame.SetMargin(row.margin);
        auto content = XiMake<FakeContent>(Sizes(100, 20));
        // In the empty rows the content exists but is never attached, so the frame must measure as
        // if there were none.
        if (row.content)
            frame.SetContent(XiHandle<XiControlImp>(content.Get()));
        frame.MeasureLayout({});
        const XiLayoutSizes& s = frame.GetLayoutSizes();
        EXPECT_EQ(s.preferred_width, row.width);
        EXPECT_EQ(s.preferred_height, row.height);
        EXPECT_EQ(s.minimum_width, row.width);
        EXPECT_EQ(s.maximum_width, row.content ? 0 : row.width) << "a content without limit leaves none";
        // Rectangles run top, left, bottom, right: this one is 30 high and 110 wide. Measuring
        // comes first because the empty frame shrinks to the size found there.
        frame.ArrangeLayout({10, 20, 40, 130}, false);
        if (!row.content) {
            EXPECT_EQ(frame.GetLayoutRect(), (XiRect{10, 20, 10 + row.height, 20 + row.width}))
                << "an empty frame shrinks to its fixed size";
        } else {
            // With no maximum the frame fills what it gets, even in the style 4 row, which needs
            // only 104 x 24.
            EXPECT_EQ(frame.GetLayoutRect(), (XiRect{10, 20, 40, 130}));
            const int32_t i = row.inset;
            // For an inset of 5 this is {15, 25, 35, 125}, which is the content's 20 x 100
            // exactly.
            EXPECT_EQ(content->arranged, (XiRect{10 + i, 20 + i, 40 - i, 130 - i}));
            EXPECT_TRUE(content->IsInLayoutBox()) << "the frame lays its content out";
        }
    }
}

TEST(RectangleFrame, AContentMaximumGrowsByTheBorderAndTheRectangleShrinksToItByAlignment) {
    XiRectangleImp frame(1, {});
    auto content = XiMake<FakeContent>(Sizes(100, 20, 100, 20));
    frame.SetContent(XiHandle<XiControlImp>(content.Get()));
    frame.MeasureLayout({});
    // The untouched frame has an inset of 5 on each side, so the limit of 100 x 20 becomes 110 x
    // 30.
    EXPECT_EQ(frame.GetLayoutSizes().maximum_width, 110);
    EXPECT_EQ(frame.GetLayoutSizes().maximum_height, 30);

    // The space is 100 high and 200 wide and the frame 30 x 110, which leaves 70 and 90 over. Code
    // 0 puts none of that in front, code 1 all of it, and code 2 half: 35 and 45.
    struct Row {
        int32_t vertical, horizontal;
        XiRect stored;
    } const rows[] = {
        {0, 0, {0, 0, 30, 110}},
        {1, 1, {70, 90, 100, 200}},
        {2, 2, {35, 45, 65, 155}},
    };
    for (const Row& row : rows) {
        frame.SetVerticalAlignment(row.vertical);
        frame.SetHorizontalAlignment(row.horizontal);
        frame.ArrangeLayout({0, 0, 100, 200}, false);
        EXPECT_EQ(frame.GetLayoutRect(), row.stored) << row.vertical;
    }
}

TEST_F(ControlsTest, AFrameStyleIsFixedOnceCreatedAndHidingHidesTheContent) {
    auto frame = Add(XiMake<XiRectangleImp>(3, XiRect{8, 8, 40, 80}));
    frame->SetStyle(7);
    EXPECT_EQ(frame->GetStyle(), 1) << "an unknown code changes nothing";
    frame->SetRaised(false);
    EXPECT_EQ(frame->GetStyle(), 2);
    auto content = XiMake<FakeContent>(Sizes(10, 10));
    frame->SetContent(XiHandle<XiControlImp>(content.Get()));
    CreateIt();

    // The same call was legal before CreateIt. From then on it only reports an error and the style
    // stays 2.
    frame->SetStyle(4);
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrRectStyleCreated});
    EXPECT_EQ(frame->GetStyle(), 2);

    // The content was never added to the interface, so the frame is its only way to hear of the
    // change.
    frame->ApplyVisibility(false);
    EXPECT_FALSE(frame->HasAttributes(kXiAttrVisible));
    EXPECT_FALSE(content->IsVisible()) << "the content's own shown flag follows";
    frame->ApplyVisibility(true);
    EXPECT_TRUE(content->IsVisible());
}

// --- scroll bar

TEST(ScrollBar, SetRangeOrdersTheEndsAndDerivesThePageStepUnlessOneWasGiven) {
    // The page step is a tenth of the range: 220 gives 22, and 5 gives 0.5, stored as 1. An empty
    // range gives 0. When the ends are reversed, the minimum drops to the maximum, so 50 to 10 is
    // stored as 10 to 10. The widest range spans 4294967295, more than int32_t holds.
    struct Row {
        int32_t min, max;
        int32_t storedMin, storedMax, page;
    } const rows[] = {
        {0, 100, 0, 100, 10},
        {0, 5, 0, 5, 1},
        {0, 0, 0, 0, 0},
        {50, 10, 10, 10, 0},
        {-20, 200, -20, 200, 22},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 429496730}, // no overflow on the widest range
    };
    for (const Row& row : rows) {
        // A new bar for each row keeps the page step of one row out of the next.
        XiScrollBarImp bar(1, {}, false);
        bar.SetRange(row.min, row.max);
        EXPECT_EQ(bar.GetMinimum(), row.storedMin) << row.min << "-" << row.max;
        EXPECT_EQ(bar.GetMaximum(), row.storedMax) << row.min << "-" << row.max;
        EXPECT_EQ(bar.GetPageStep(), row.page) << row.min << "-" << row.max;
    }
    XiScrollBarImp given(1, {}, true);
    // Must precede SetRange, which would otherwise derive 100 from this range.
    given.SetPageStep(7);
    given.SetRange(0, 1000);
    EXPECT_EQ(given.GetPageStep(), 7) << "a given page step survives";
    EXPECT_FALSE(given.HasAttributes(kXiAttrVisible)) << "the rectangle itself is never shown";
    EXPECT_TRUE(given.IsVisible());
}

TEST_F(ControlsTest, ACreatedScrollBarShowsItsRangeClampsItsPositionAndStepsOnScrollCodes) {
    auto bar = Add(XiMake<XiScrollBarImp>(4, XiRect{8, 8, 100, 24}, false));
    auto text = XiMake<FakeText>();
    bar->SetRangeText(XiHandle<XiControlImp>(text.Get()));
    CreateIt();
    ASSERT_NE(bar->GetNativeWindow(), nullptr);

    bar->SetRange(0, 200);
    EXPECT_EQ(text->text_, "0-200");
    bar->SetPosition(250);
    EXPECT_EQ(bar->GetPosition(), 200) << "the native bar keeps the position in range";
    // Narrowing the range pulls the position from 200 down to 100, rewrites the text and derives
    // the page step again, now 10 instead of 20.
    bar->SetRange(0, 100);
    EXPECT_EQ(bar->GetPosition(), 100);
    EXPECT_EQ(text->text_, "0-100");

    // Codes 1 and 2 move by the line step of 1, codes 3 and 4 by the page step of 10, and the
    // result stays in range: 5 - 10 ends at 0. Codes 5 and 6 jump to the thumb position, and code
    // 9 moves nothing.
    struct Row {
        int32_t code, from, to;
    } const rows[] = {
        {2, 99, 100}, {1, 50, 49}, {4, 50, 60}, {3, 50, 40}, {3, 5, 0}, {5, 0, 77}, {6, 0, 77}, {9, 33, 33},
    };
    for (const Row& row : rows) {
        bar->SetPosition(row.from);
        XiNotifyEvent record;
        record.code = 8;
        record.action = row.code;
        // Set for every row, which also shows that the stepping codes ignore the thumb.
        record.thumb = 77;
        EXPECT_TRUE(bar->OnTabChange(record)) << "without owner the change is allowed";
        EXPECT_EQ(bar->GetPosition(), row.to) << "code " << row.code;
    }

    bar->SetEnabled(false);
    EXPECT_FALSE(bar->IsEnabled());
    bar->ApplyVisibility(false);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(text->IsVisible()) << "the range text hides with the bar";
}

// --- progress bar and icon

// A progress bar that records its paints and whether its rectangle was
// waiting for a repaint when each began.
class CountingBar : public XiProgressBarImp {
public:
    using XiProgressBarImp::XiProgressBarImp;
    // Asks for the pending update before the base class paints, so the entry describes the moment
    // the paint began. The last argument of 0 leaves the background unerased.
    void OnPaint(const XiRect& update) override {
        plat::RECT pending{};
        invalidated.push_back(
            plat::GetUpdateRect(XiControlWindow(*this)->native->GetSafeHwnd(), &pending, 0) != 0);
        XiProgressBarImp::OnPaint(update);
    }
    // One entry per paint: the size counts the paints, and true means an update was pending.
    std::vector<bool> invalidated;
};

class PaintTest : public ControlsTest {
protected:
    // Needs the window CreateIt makes. The white ground lets a test tell painted pixels from
    // untouched ones.
    void Open() {
        w = itf->GetWindowHandle();
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        dc = XinWindowDrawContextGet(w, nullptr)->DC();
        const plat::RECT all{0, 0, 400, 300};
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
    }
    void TearDown() override {
        // The window stays null in a test that never reached Open. Drawing is closed before the
        // base fixture takes the tree down.
        if (w)
            XinWindowDrawClose(w);
        ControlsTest::TearDown();
    }
    // Takes the vertical coordinate first, as the rectangles do, while GetPixel wants the
    // horizontal one first.
    XiColor At(int v, int h) const { return XinColorToNative(plat::GetPixel(dc, h, v)); }
    XinWindow* w = nullptr;
    plat::HDC dc = nullptr;
};

TEST(ProgressBar, PercentagesAndColours) {
    struct Row {
        // A maximum of 0 yields 0 instead of a division by zero, 1 of 3 is cut to 33, and 300 of
        // 200 stops at 100. There is no lower stop: -5 of 100 stays -5.
        int32_t maximum, position, percent;
    } const rows[] = {{0, 50, 0}, {200, 300, 100}, {100, 50, 50}, {3, 1, 33}, {100, -5, -5}, {7, 7, 100}};
    for (const Row& row : rows) {
        XiProgressBarImp bar(1, row.maximum, {});
        bar.SetPosition(row.position);
        EXPECT_EQ(bar.GetPercent(), row.percent) << row.position << " of " << row.maximum;
    }
    // The pairs 33/34 and 66/67 pin both sides of each colour change: red, yellow, green.
    struct Colour {
        int32_t percent;
        XiColor color;
    } const colours[] = {{0, 0xFF0000},  {33, 0xFF0000}, {34, 0xFFFF00},
                         {66, 0xFFFF00}, {67, 0x00FF00}, {100, 0x00FF00}};
    for (const Colour& c : colours)
        EXPECT_EQ(XiProgressBarImp::BarColor(c.percent), c.color) << c.percent;
}

TEST_F(PaintTest, AProgressBarPaintsItsBarAtOnceAndInvalidatesOnlyWhenItShrinks) {
    // 104 pixels wide: an inner width of 100.
    auto bar = Add(XiMake<CountingBar>(6, 100, XiRect{}));
    // Set before CreateIt, since the constructor got an empty rectangle. The inner area starts at
    // horizontal 12, and one percent is one pixel.
    static_cast<XiSelfDrawnDef*>(bar->GetDefinition()->type_def)->pixel_rect = {10, 10, 30, 114};
    CreateIt();
    Open();

    // Paints once at position 0 to sample the frame's face, then forgets that paint so that the
    // counts below start at zero.
    bar->OnPaint({0, 0, 300, 400});
    bar->invalidated.clear();
    const XiColor face = At(20, 100);
    EXPECT_NE(face, XiColor(0xFFFFFF)) << "the frame is filled";
    bar->SetPosition(1);
    EXPECT_EQ(At(20, 13), face) << "1 % of 100 pixels draws only the frame";
    bar->SetPosition(50);
    bar->SetPosition(50);
    EXPECT_EQ(bar->invalidated.size(), 2u) << "the same position paints once";
    // At 50 the bar is yellow and ends near horizontal 62, so 30 lies inside it and 80 beyond.
    EXPECT_EQ(At(20, 30), XiColor(0xFFFF00));
    EXPECT_EQ(At(20, 80), face) << "beyond the bar the frame's face";
    // A shorter bar does not cover the pixels the longer one left, hence the invalidation.
    bar->SetPosition(40);
    ASSERT_EQ(bar->invalidated.size(), 3u);
    EXPECT_TRUE(bar->invalidated[2]) << "a shorter bar first invalidates the control";

    XiProgressBarImp none(7, 0, {});
    none.SetPosition(90);
    EXPECT_EQ(none.GetPercent(), 0);
}

TEST_F(PaintTest, AnIconOutsideTheUpdateRectangleIsNotDrawn) {
    auto icon = Add(XiMake<XiIconImp>(8, 0u, XiRect{}));
    static_cast<XiSelfDrawnDef*>(icon->GetDefinition()->type_def)->pixel_rect = {40, 40, 72, 72};
    CreateIt();
    Open();
    // Removes the clip first. The clip serves as the trace of drawing here: OnPaint sets it to the
    // control's rectangle only when the update rectangle touches the control.
    XinWindowClipSet(w, nullptr);
    icon->OnPaint({0, 0, 20, 20});
    XiRect clip{};
    ASSERT_EQ(XinWindowClipGet(w, &clip), 1);
    EXPECT_NE(clip, (XiRect{40, 40, 72, 72})) << "nothing was set up for drawing";
    icon->OnPaint({50, 50, 60, 60});
    ASSERT_EQ(XinWindowClipGet(w, &clip), 1);
    EXPECT_EQ(clip, (XiRect{40, 40, 72, 72})) << "the clip is left on the control";
}

} // namespace
} // namespace xi_test
