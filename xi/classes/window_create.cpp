/*
 * Ties an interface's control tree to its C-level objects and later cuts the two apart. Creation
 * hands over the window and definition rectangle before the create call; the first event then
 * attaches the object, completes the window and flushes the queue, in that order. Detaching works
 * on a flat list of handles gathered from the tree beforehand.
 */
#include "xi/classes/window_create.h"

#include <vector>

#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/access.h"
#include "xi/lib/interface.h"

namespace {

// Appends handles to the controls below control, each child's subtree
// before the next child, last child first.
void CollectSubtree(XiControlImp& control, std::vector<XiHandle<XiControlImp>>& out) {
    for (int32_t i = control.GetChildCount() - 1; i >= 0; --i) {
        XiHandle<XiControlImp> child;
        control.GetChild(child, i);
        if (child.IsEmpty())
            continue;
        out.push_back(child);
        CollectSubtree(*child, out);
    }
}

} // namespace

bool XiInterfaceCreateIn(XiInterfaceImp& itf, XiWindowImp& window) {
    if (itf.IsCreated())
        return true;
    itf.SetWindow(&window);
    XiObjDef* def = itf.GetDefinition();
    // A rectangle equal to XiRect{} counts as not given, so the definition's own rectangle, if it
    // has one, stays in force.
    if (def && def->type == XIT_ITF && itf.GetDefinitionRect() != XiRect{}) {
        auto* words = static_cast<XiItfDef*>(def->type_def);
        if (!words->rect)
            words->rect = XiTreeNew<XiRect>(def);
        if (words->rect)
            *words->rect = itf.GetDefinitionRect();
    }
    itf.Create(XiHandle<XiControlImp>());
    return itf.IsCreated();
}

void XiInterfaceFirstEvent(XiInterfaceImp& itf, XiObj* c_itf) {
    XiHandle<XiInterfaceImp> keep(&itf);
    itf.AttachCObject(c_itf);
    XiHandle<XiWindowImp> window;
    itf.GetWindow(window);
    if (window.IsSet())
        window->Create();
    XiFlushDeferredEvents();
}

void XiInterfaceImp::GetWindow(XiHandle<XiWindowImp>& out) const {
    out.FromPointer(window_);
}

XinWindow* XiInterfaceWindowHandle(const XiInterfaceImp& itf) {
    XiObj* obj = itf.GetCObject();
    return obj ? xi_get_window(obj) : nullptr;
}

void XiInterfaceDetachTree(XiInterfaceImp& itf) {
    if (!itf.GetDefinition() && !itf.GetCObject())
        return;
    XiHandle<XiInterfaceImp> keep(&itf);
    // The handles are collected before the first release: giving back a parent's reference could
    // otherwise end a control while the loop or the walk through its children still uses it.
    std::vector<XiHandle<XiControlImp>> subtree;
    CollectSubtree(itf, subtree);
    for (XiHandle<XiControlImp>& control : subtree) {
        control->SetDetached(true);
        // The parent's reference: a detached control's parent no longer
        // gives it back when it goes.
        XiBaseObject::Release(control.Get());
    }
    itf.SetDetached(true);
    itf.AttachCObject(nullptr);
}
