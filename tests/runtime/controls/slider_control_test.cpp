/*
 * Tests a slider that may carry a number field bound to a variable and a second, linked slider.
 * Setting the main slider rescales the linked one's bounds and value: each is divided by the old
 * position as an integer, then multiplied by the new one. The number field keeps the variable in
 * step with the slider. The fixture's tests open a window, while the overflow cases call the
 * rescale function alone.
 */
#include "runtime/controls/slider_control.h"

#include <limits>

#include "tests/runtime/controls/shown_controls_fixture.h"

namespace {

using namespace shown;

Prop Bar(int32_t id, int32_t minimum, int32_t maximum) {
    return Composite(1604, {Int(1050, id), Int(1599, minimum), Int(1598, maximum)});
}

class SliderTest : public ShownControlsTest {
protected:
    // A slider (id 40) with its number field over N and a linked slider
    // (id 50); both with scroll bars.
    XiHandle<XiCvWindowImp> OpenPair(int32_t n) {
        // The main slider's range goes down to -100 so that the negative starting value of one
        // case fits in it.
        return Open(
            {Control(3021, 40,
                     {Bar(41, -100, 1000), Control(3122, 42, {Int(1554, 12), Int(1555, 8), Expr(3495, "N")}),
                      Control(3021, 50, {Bar(51, 0, 100)})})},
            {{"N", XiValue(n)}});
    }
};

TEST_F(SliderTest, TheLinkedSliderIsRescaledInProportionToTheChange) {
    // In the first case 50 / 4 is 12, times 6 is 72, and the bound 100 / 4 is 25, times 6 is 150.
    // In the second 3 / 10 is 0, so the whole range collapses to 0. A start of 0 or below divides
    // by 1, so 5 becomes 5 * 3 = 15.
    struct Case {
        const char* name;
        int32_t linkedMin, linkedMax, linkedValue;
        int32_t from, to;
        int32_t min, max, value; // of the linked slider afterwards
    } cases[] = {
        {"4 to 6: (50 / 4) * 6 truncates first", 0, 100, 50, 4, 6, 0, 150, 72},
        {"10 to 20 over 0..3: the quotient is 0", 0, 3, 3, 10, 20, 0, 0, 0},
        {"from 0 the divisor is 1", 0, 10, 5, 0, 3, 0, 30, 15},
        {"from -5 the divisor is 1", 0, 10, 5, -5, 2, 0, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = OpenPair(c.from);
        auto* slider = Find<XiCvSliderImp>(window, 40);
        ASSERT_NE(slider, nullptr);
        XiHandle<XiCvSliderImp> linked = slider->GetLinkedSlider();
        ASSERT_TRUE(linked.IsSet());
        EXPECT_EQ(slider->GetValue(), c.from) << "the scroll bar follows the field at the refresh";
        // Set after opening and before the main slider moves, since the move rescales whatever
        // range and value the linked slider has then.
        linked->SetRange(c.linkedMin, c.linkedMax);
        linked->SetValue(c.linkedValue);
        slider->SetValue(c.to);
        EXPECT_EQ(linked->GetMinimum(), c.min);
        EXPECT_EQ(linked->GetMaximum(), c.max);
        EXPECT_EQ(linked->GetValue(), c.value);
        ASSERT_TRUE(window->Close(true));
    }
}

// The scroll bars take no range up to the 32-bit ends, so the products that
// pass 32 bits are checked on the rescale itself.
TEST(SliderRescaleTest, AProductPast32BitsIsHeldToTheRange) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // 1000000000 / 1 * 3 is 3000000000, above the 32-bit maximum of 2147483647.
    EXPECT_EQ(XiCvSliderImp::RescaleBound(1000000000, 1, 3), kMax);
    EXPECT_EQ(XiCvSliderImp::RescaleBound(-1000000000, 1, 3), kMin);
    // 2147483647 / 2 is 1073741823, and twice that is 2147483646.
    EXPECT_EQ(XiCvSliderImp::RescaleBound(kMax, 2, 2), kMax - 1) << "the quotient truncates first";
    // The divisor -5 counts as 1, so 7 / 1 * 4 is 28.
    EXPECT_EQ(XiCvSliderImp::RescaleBound(7, -5, 4), 28);
}

TEST_F(SliderTest, TheNumberFieldShowsAndStoresTheVariable) {
    XiHandle<XiCvWindowImp> window = OpenPair(30);
    auto* slider = Find<XiCvSliderImp>(window, 40);
    ASSERT_NE(slider, nullptr);
    XiCvFieldImp* field = slider->GetNumberField();
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(slider->FieldText().c_str(), "30");
    slider->SetValue(45);
    EXPECT_EQ(ValueOf(window->GetContext(), "N").AsLongInt(), 45) << "the field stores what it shows";
    EXPECT_EQ(ValueOf(window->GetContext(), "N")->GetTypeCode(), XiValue(int32_t{0})->GetTypeCode());
    // The change alone brings the new text to the field; the slider's position is checked only
    // after a refresh.
    Change(window, "N", XiValue(int32_t{60}));
    EXPECT_STREQ(slider->FieldText().c_str(), "60");
    SendHookEvent(*slider, [](XiCvHookImp& hook) { hook.Refresh(); });
    EXPECT_EQ(slider->GetValue(), 60);
}

TEST_F(SliderTest, ASliderWithoutNumberFieldTakesEveryEventAndStillRescalesOnSetValue) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3021, 60, {Bar(61, 0, 100), Control(3021, 70, {Bar(71, 0, 100)})})}, {});
    auto* slider = Find<XiCvSliderImp>(window, 60);
    ASSERT_NE(slider, nullptr);
    XiHandle<XiCvSliderImp> linked = slider->GetLinkedSlider();
    linked->SetValue(40);
    slider->SetValue(2);
    XiNotifyEvent scroll;
    scroll.code = kXiNotifyHScroll;
    XiNotifyEvent other;
    other.code = 12345;
    EXPECT_FALSE(slider->OnTabChange(scroll));
    EXPECT_FALSE(slider->OnTabChange(other));
    EXPECT_EQ(linked->GetValue(), 80) << "SetValue from 0 (divisor 1) to 2 doubled it; the events did not";
    EXPECT_FALSE(slider->RowChanged(XiDbRow(), XiDbRow(), XiDbRow()));
}

} // namespace
