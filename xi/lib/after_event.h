#pragma once

// The XI work after each input event and after a destroy event: the
// deferred work of all interfaces (the cells the lists draw again, then the
// registered steps), then the edit-menu
// items of the active interface. The parts of
// the library that keep such work register a step; steps run in the order
// they were registered.
void XiAfterEventUpdate();
using XiAfterEventStep = void (*)();
void XiAfterEventStepAdd(XiAfterEventStep step);
// Makes XiAfterEventUpdate the native layer's after-event work.
void XiLibInstallXinHooks();
