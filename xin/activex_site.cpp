/*
 * Answers ActiveX requests either from the program's own CXinActiveXCtrl windows or from the
 * function table in gHost. Creation uses the table when one is installed, otherwise
 * XinActiveXControlCreate; the queries try the window's own control first. The table is borrowed,
 * so it must outlive its installation.
 */
#include "xin/activex_site.h"

#include "xin/activex_control.h"
#include "xin/window_create.h"

namespace {

const XinActiveXHost* gHost = nullptr; // GUI thread only

} // namespace

const XinActiveXHost* XinActiveXHostSet(const XinActiveXHost* host) {
    const XinActiveXHost* before = gHost;
    gHost = host;
    return before;
}

unsigned XinActiveXCreate(XinWindow** out, void* def) {
    *out = nullptr;
    if (!gHost)
        return XinActiveXControlCreate(out, static_cast<XinWindowDef*>(def));
    // A create that reports success but leaves *out null counts as a failure.
    if (!gHost->create || !gHost->create(out, def) || !*out) {
        *out = nullptr;
        return 0;
    }
    return 1;
}

namespace {

CXinActiveXCtrl* OwnHost(XinWindow* window) {
    return window ? dynamic_cast<CXinActiveXCtrl*>(window->native) : nullptr;
}

} // namespace

void* XinActiveXDispatchGet(XinWindow* window) {
    if (CXinActiveXCtrl* own = OwnHost(window))
        return own->DispatchGet();
    return window && gHost && gHost->dispatch ? gHost->dispatch(window) : nullptr;
}

bool XinActiveXEventParamsGet(XinWindow* window, const char* event, std::vector<std::string>& names) {
    names.clear();
    if (CXinActiveXCtrl* own = OwnHost(window)) {
        const char* const* list = event ? own->EventParamNamesGet(event) : nullptr;
        for (; list && *list; ++list)
            names.push_back(*list);
        // An event without arguments has an empty list and answers true; only a null list answers
        // false.
        return list != nullptr;
    }
    return window && event && gHost && gHost->event_arg_names && gHost->event_arg_names(window, event, names);
}
