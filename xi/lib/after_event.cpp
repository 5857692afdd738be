/*
 * Holds one process-wide list of step functions and runs them between the update of pending list
 * cells and that of the edit menu.
 */
#include "xi/lib/after_event.h"

#include <vector>

#include "xi/lib/edit_menu.h"
#include "xi/list/list_manager.h"
#include "xin/event_core.h"

namespace {

std::vector<XiAfterEventStep>& Steps() {
    static std::vector<XiAfterEventStep> steps;
    return steps;
}

} // namespace

void XiAfterEventUpdate() {
    lm_update_pending(nullptr, false); // cells whose owner data changed during the event
    // A step must not register another one from here, since push_back could move the vector under
    // this loop.
    for (XiAfterEventStep step : Steps())
        step();
    XiEditMenuUpdate();
}

void XiAfterEventStepAdd(XiAfterEventStep step) {
    if (step)
        Steps().push_back(step);
}

void XiLibInstallXinHooks() {
    XinAfterEventHookSet(XiAfterEventUpdate);
}
