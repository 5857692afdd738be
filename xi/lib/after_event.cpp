#include "xi/lib/after_event.h"

#include <vector>

#include "xin/event_core.h"

namespace {

std::vector<XiAfterEventStep>& Steps() {
    static std::vector<XiAfterEventStep> steps;
    return steps;
}

} // namespace

void XiAfterEventUpdate() {
    for (XiAfterEventStep step : Steps())
        step();
}

void XiAfterEventStepAdd(XiAfterEventStep step) {
    if (step)
        Steps().push_back(step);
}

void XiLibInstallXinHooks() {
    XinAfterEventHookSet(XiAfterEventUpdate);
}
