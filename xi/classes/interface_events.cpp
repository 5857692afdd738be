#include "xi/classes/interface_events.h"

#include "xi/classes/interface.h"
#include "xin/event.h"

void XiInterfaceEventHandler(XiObj* itf, XiEvent* event) {
    if (!itf || !event)
        return;
    auto* control = reinterpret_cast<XiControlImp*>(itf->app_data);
    if (!control || !control->IsKindOf(XiInterfaceImp::StaticTypeId()))
        return;
    XiHandle<XiInterfaceImp> interface(static_cast<XiInterfaceImp*>(control)); // alive for the event
    // The first event but the end of a native event and a native focus
    // change binds the tree and finishes the window.
    const bool nativeDone = event->type == kXiEventXinPost;
    const bool nativeFocus = event->type == kXiEventXinPre && event->v.xin_event.type == XinEventFocus;
    if (!nativeDone && !nativeFocus && interface->IsAwaitingFirstEvent())
        interface->OnFirstEvent(itf);
}
