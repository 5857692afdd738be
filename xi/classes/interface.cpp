#include "xi/classes/interface.h"

#include "xi/classes/window.h"
#include "xin/app.h"

void XiInterfaceImp::AttachWindowId(const XiWindowImp& window) {
    definitionNativeWindow_ = window.GetNativeWindow();
}

void XiInterfaceImp::ReportDuplicateId(int32_t id) {
    XinError(kXiErrDuplicateId, 0, id);
}

void XiInterfaceImp::ReportMissingFocusId(int32_t id, int32_t next) {
    (void)next;
    XinError(kXiErrMissingFocusId, 0, id);
}

void XiInterfaceImp::ReportFocusRootError(int32_t id, int32_t next) {
    (void)next;
    XinError(kXiErrFocusIdNamesRoot, 0, id);
}
