/*
 * Passes both calls on to the platform's Qt layer unchanged.
 */
#include "host/qt_dispatch.h"

void XiQtShortcutDispatch(plat::StandardKey key) {
    plat::QtShortcutDispatch(key);
}

void XiQtWidgetShow(void* widget, bool show) {
    plat::QtWidgetShow(widget, show);
}
