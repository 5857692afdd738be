/*
 * Holds one process-wide callback for saving the bar state; while it is null, a save request does
 * nothing.
 */
#include "xin/services/app_setup.h"

namespace {

XinBarStateSaver g_bar_state_saver = nullptr;

} // namespace

XinBarStateSaver XinBarStateSaverSet(XinBarStateSaver saver) {
    XinBarStateSaver old = g_bar_state_saver;
    g_bar_state_saver = saver;
    return old;
}

void XinMainFrameBarStateSave() {
    if (g_bar_state_saver)
        g_bar_state_saver();
}
