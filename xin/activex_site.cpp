#include "xin/activex_site.h"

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
    if (!gHost || !gHost->create || !gHost->create(out, def) || !*out) {
        *out = nullptr;
        return 0;
    }
    return 1;
}

void* XinActiveXGetDispatch(XinWindow* window) {
    return window && gHost && gHost->dispatch ? gHost->dispatch(window) : nullptr;
}

bool XinActiveXGetEventArgNames(XinWindow* window, const char* event, std::vector<std::string>& names) {
    names.clear();
    return window && event && gHost && gHost->event_arg_names && gHost->event_arg_names(window, event, names);
}
