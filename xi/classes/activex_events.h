#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "xin/event.h"

class XiVariableImp;

// What a hosted ActiveX control's event carries to the program: the event's
// name and its arguments, each a named and typed value of the native layer
// (valid during the event only). Built on the stack for one call.
struct XiActiveXEvent {
    XiActiveXEvent(const XiString& event_name, int32_t argument_count, const XinActiveXArg* argument_records)
        : arguments(argument_records), count(argument_count), name(event_name) {}

    // Copies the argument named as the variable (names compare exactly) into
    // it as a script value of the argument's type; the first of two such
    // arguments wins, and a variable no argument names keeps its value. An
    // Object argument leaves the variable's value alone and hands its
    // dispatch object to the automation object that value holds.
    void AssignArgument(const XiHandle<XiVariableImp>& variable) const;

    const XinActiveXArg* arguments; // not owned
    int32_t count;
    XiString name;
};

// The text of the native layer's other ActiveX notification (valid during
// the call).
struct XiActiveXNotification {
    explicit XiActiveXNotification(const char* notification_text, int32_t property_dispid = 0)
        : text(notification_text), dispid(property_dispid) {}
    const char* text;
    int32_t dispid; // of the property that changed
};
