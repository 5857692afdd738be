#pragma once

#include "xi/lib/xi_event.h"
#include "xi/lib/xi_obj.h"

// The one function through which every event of an interface's window
// reaches the class layer: the callback of every interface definition.
//
// It finds the window of the interface (through the interface that the
// C-level interface's application-data word names), completes the window's
// creation at its first event, lets the application preview the event,
// turns the record into a value record and calls one event operation of
// the window with the control concerned. A false answer is written back as
// refused, so that the XI layer skips its default; some events also take
// data back (a changed key, a cell's text, the hover text). Once a quit was
// requested, every event ends in XinAppQuit.
//
// Called by the XI library only; re-entered when a handler runs a modal
// dialog. GUI thread only.
void XiInterfaceEventHandler(XiObj* c_itf, XiEvent* event);
