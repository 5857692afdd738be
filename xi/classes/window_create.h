#pragma once

#include "xi/lib/xi_obj.h"
#include "xin/window_record.h"

class XiInterfaceImp;
class XiWindowImp;

// The interface's part of a window's creation and destruction, as the
// window and the event dispatcher drive it. GUI thread only.

// Creates the interface's C-level objects for the window: the interface
// remembers the window, and a rectangle given to the interface becomes the
// definition's window rectangle. True once the C-level objects exist.
bool XiInterfaceCreateIn(XiInterfaceImp& itf, XiWindowImp& window);
// The interface's first event: the control tree binds to the created
// objects, the window completes its creation (XiWindowImp::Create) and the
// events queued meanwhile are delivered.
void XiInterfaceFirstEvent(XiInterfaceImp& itf, XiObj* c_itf);
// The native window of the created interface; null before.
XinWindow* XiInterfaceWindowHandle(const XiInterfaceImp& itf);
// The native window is going: every control of the tree is detached and
// gives back its parent's reference, and the interface forgets its C-level
// object, so that nothing touches the C-level records the library frees.
void XiInterfaceDetachTree(XiInterfaceImp& itf);
