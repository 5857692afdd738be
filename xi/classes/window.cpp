#include "xi/classes/window.h"

#include "xi/classes/interface.h"
#include "xin/geometry.h"

void XiWindowImp::InvalidateRect(const XiRect* rect) {
    XinWindowRectInvalidate(native_, rect);
}

XiHandle<XiControlImp> XiWindowImp::LookupControl(int32_t id) const {
    XiHandle<XiControlImp> found;
    if (interface_.IsSet())
        interface_->FindById(found, id);
    return found;
}
