#pragma once

#include <string>
#include <vector>

struct XinWindow;

// What a component host answers about the ActiveX controls it hosts. This
// platform has no component system: no host is installed, so no hosting
// window is made, no control has a dispatch interface and no control has
// events. A host installed here (a test's fake one) makes the hosting
// windows and answers the queries for them.
struct XinActiveXHost {
    // Makes the hosting window for the window definition (a XinWindowDef);
    // false when it cannot.
    bool (*create)(XinWindow** out, void* def);
    // The hosted control's dispatch interface; null when it has none.
    void* (*dispatch)(XinWindow* window);
    // The argument names of the hosted control's event of that name (names
    // compare exactly); false when the control has no such event.
    bool (*event_arg_names)(XinWindow* window, const char* event, std::vector<std::string>& names);
};

// Installs the host (null: none); answers the one installed before.
const XinActiveXHost* XinActiveXHostSet(const XinActiveXHost* host);

// The hosting window for the definition through the installed host; 0 and
// *out null without one.
unsigned XinActiveXCreate(XinWindow** out, void* def);
// The dispatch interface of the control hosted in the window; null without
// a host or a control that answers for it.
void* XinActiveXDispatchGet(XinWindow* window);
// The argument names of the hosted control's event; false when there is no
// such event, no host or no window.
bool XinActiveXEventParamsGet(XinWindow* window, const char* event, std::vector<std::string>& names);
