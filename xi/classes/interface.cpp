#include "xi/classes/interface.h"

#include "xi/classes/window.h"

void XiInterfaceImp::AttachWindowId(const XiWindowImp& window) {
    definitionNativeWindow_ = window.GetNativeWindow();
}
