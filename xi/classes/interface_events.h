#pragma once

#include "xi/lib/interface.h"
#include "xi/lib/xi_event.h"

// The callback of every interface definition: each event of an interface
// window enters the class layer here, for the interface that the C-level
// interface's application-data word names.
void XiInterfaceEventHandler(XiObj* itf, XiEvent* event);
