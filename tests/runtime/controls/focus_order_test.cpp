/*
 * Types Tab and Shift+Tab into an open window as character events and compares the id of the
 * focused control after each key. The walk starts at field 42, goes forward to button 70, follows
 * its link back to 42, and then runs the same way in reverse. Each step starts where the one
 * before ended, so one wrong move also upsets the steps after it.
 */
#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"

namespace {

using namespace shown;

// A project window's controls take the focus in the order the definition
// gives them: Tab and Shift+Tab typed into the window walk them, past
// disabled and hidden ones and the later radio buttons of a container, and
// follow a link the definition gives (1512).
TEST_F(ShownControlsTest, TabAndShiftTabWalkAWindowsControlsInTheirOrder) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3021, 40,
                      {Composite(1604, {Int(1050, 41), Int(1599, 0), Int(1598, 100)}),
                       Control(3122, 42, {Int(1554, 12), Int(1555, 8), Expr(3495, "N")})}),
              Control(3115, 50, {Str(1065, "Off"), Flag(1504)}), Control(3115, 51, {Str(1065, "On")}),
              Control(3116, 52, {Str(1065, "Hidden"), Flag(1510)}), Control(3116, 53, {Str(1065, "Box")}),
              Control(3114, 60,
                      {Control(3124, 61, {Str(3019, "S"), Str(1065, "Small")}),
                       Control(3124, 62, {Str(3019, "L"), Str(1065, "Large")})}),
              Control(3115, 70, {Str(1065, "Back"), Int(1512, 42)})},
             {{"N", XiValue(int32_t{3})}});
    // The walk needs a known start: without the focus on 42, the first Tab would not leave from
    // the field.
    XiObj* itf = window->GetCvInterface().GetCObject();
    ASSERT_TRUE(xi_focus_set(xi_get_obj(itf, 42), 0));
    struct Step {
        const char* name;
        uint16_t key, shift;
        int32_t focus;
    } steps[] = {
        {"from the field past the disabled button", 9, 0, 51},
        {"past the hidden check box", 9, 0, 53},
        {"into the container at its first radio button", 9, 0, 61},
        {"past the container's other radio button", 9, 0, 70},
        {"along the given link back to the field", 9, 0, 42},
        {"back to the button that links here", 315, 1, 70},
        {"back into the container at its first radio button", 315, 1, 61},
        {"back to the check box", 315, 1, 53},
        {"back past the hidden check box", 315, 1, 51},
        {"back past the disabled button to the field", 315, 1, 42},
    };
    // Key 9 walks forward, and key 315 with the shift flag walks back. Going back from 70 lands on
    // 61 and not on the nearer 62, because the container is entered at its first radio button in
    // both directions. An id of -1 means that no control has the focus.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        XinEvent e = XinEventMake(XinEventCharacter);
        e.v.key.key = step.key;
        e.v.key.shift = step.shift;
        xi_event(XiItfDataOf(itf)->window, &e);
        const XiObj* focus = xi_get_focus(itf);
        EXPECT_EQ(focus ? focus->cid : -1, step.focus);
    }
    EXPECT_TRUE(window->Close(true));
}

} // namespace
