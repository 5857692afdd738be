#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "xi/classes/control.h"

// An event about one XI object of a control (XI events 38, 39 and 48), as
// the control hands it to its interface's event handlers: the event's
// number, its words and its flag as the XI event gave them.
struct XiCvObjectEvent {
    int32_t kind = 0;     // 38, 39 or 48
    uintptr_t first = 0;  // the event's (first) word
    uintptr_t second = 0; // its second word; 0 when it has none
    uint8_t flag = 0;     // 38: 1; 39: the 16-bit value was 0; 48: its flag
};

// A handler of the object events of an interface's controls. It answers
// true when it takes the event, which ends the offering. GUI thread only.
class XiCvInterfaceEventHandler : public XiImp {
    XI_TYPE_OWN(XiCvInterfaceEventHandler)

public:
    ~XiCvInterfaceEventHandler() override = default;
    virtual bool OnObjectEvent(const XiHandle<XiControlImp>& control, const XiCvObjectEvent& event) = 0;
};

// The handlers a window's runtime interface offers its controls' object
// events to, in the order added; the list keeps a counted reference to
// each. Owned by the interface, reached through
// XiCvInterfaceImp::EventHandlers(); the interface's OfferEvent keeps the
// interface alive while the handlers run. GUI thread only.
class XiCvInterfaceEventHandlers {
public:
    XiCvInterfaceEventHandlers() = default;
    XiCvInterfaceEventHandlers(const XiCvInterfaceEventHandlers&) = delete;
    XiCvInterfaceEventHandlers& operator=(const XiCvInterfaceEventHandlers&) = delete;

    // Appended to the handlers; an empty handle is ignored.
    void Add(const XiHandle<XiCvInterfaceEventHandler>& handler) {
        if (handler.IsSet())
            handlers_.Append(handler);
    }
    int32_t GetCount() const noexcept { return handlers_.GetCount(); }

private:
    friend class XiCvInterfaceImp; // offers the events

    // Offers the event to the handlers in order until one takes it; true
    // when one did. An offering made while one runs (a handler's own work
    // raising the event again) is skipped: false.
    bool Offer(const XiHandle<XiControlImp>& control, const XiCvObjectEvent& event);

    XiHandleArray handlers_{10}; // XiCvInterfaceEventHandler, in order
    bool offering_ = false;      // Offer runs
};
