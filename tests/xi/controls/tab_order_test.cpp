#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/controls/button.h"
#include "xi/controls/button_container.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/controls/toggle.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"

namespace xi_test {
namespace {

// A window made in code, every control given its id: fields 61 to 63 in a
// form (62 hidden), a disabled button 70, a button 71 and a container of the
// radio buttons 81 and 82. Tab and Shift+Tab typed into it move the focus
// through the controls in their order, past the ones that cannot take it.
class TabOrderTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        auto form = XiMake<XiFormImp>(60);
        for (int32_t i = 0; i < 3; ++i) {
            auto field = XiMake<XiFieldImp>(61 + i, XiPoint{}, 10, 20);
            field->SetPixelRect(XiRect{10 + 30 * i, 10, 34 + 30 * i, 110});
            field->SetShown(i != 1);
            form->AddChild(field);
        }
        auto disabled = XiMake<XiButtonImp>(70, XiString("Off"), XiRect{});
        disabled->SetPixelRect(XiRect{100, 10, 124, 90});
        disabled->SetEnabled(false);
        auto button = XiMake<XiButtonImp>(71, XiString("On"), XiRect{});
        button->SetPixelRect(XiRect{130, 10, 154, 90});
        auto container = XiMake<XiButtonContainerImp>(80, XiRect{10, 200, 60, 320}, 0);
        for (int32_t i = 0; i < 2; ++i)
            container->AddChild(XiMake<XiRadioButtonImp>(81 + i, XiString(i ? "Two" : "One"), XiRect{}));
        CreateWith({form, disabled, button, container});
    }
    int32_t Focus() const {
        const XiObj* focus = xi_get_focus(itf->GetCObject());
        return focus ? focus->cid : -1;
    }
    void Type(uint16_t key, uint16_t shift) {
        XinEvent e = XinEventMake(XinEventCharacter);
        e.v.key.key = key;
        e.v.key.shift = shift;
        xi_event(XiItfDataOf(itf->GetCObject())->window, &e);
    }
};

TEST_F(TabOrderTest, TabAndShiftTabWalkTheControlsInTheirOrder) {
    ASSERT_TRUE(xi_focus_set(xi_get_obj(itf->GetCObject(), 61), 0));
    struct Step {
        const char* name;
        uint16_t key, shift;
        int32_t focus;
    } steps[] = {
        {"past the hidden field", 9, 0, 63},
        {"from the form to the enabled button", 9, 0, 71},
        {"into the container at its first radio button", 9, 0, 81},
        {"past the other radio button, round to the first field", 9, 0, 61},
        {"back: the container at its first radio button", 315, 1, 81},
        {"back to the button", 315, 1, 71},
        {"back past the disabled button into the form", 315, 1, 63},
        {"back past the hidden field", 315, 1, 61},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Type(step.key, step.shift);
        EXPECT_EQ(Focus(), step.focus);
    }
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace xi_test
