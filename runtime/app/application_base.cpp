/*
 * Makes the one application object of the process reachable through Get: the constructor registers
 * it and the destructor withdraws it.
 */
#include "runtime/app/application_base.h"

#include <cassert>

#include "core/xin_services.h"

namespace {
XiApplicationStandIn* theApplication = nullptr;
} // namespace

XiApplicationStandIn::XiApplicationStandIn(const XiString& name, const XiString& title)
    : name_(name), title_(title) {
    assert(!theApplication && "one application per process");
    theApplication = this;
}

XiApplicationStandIn::~XiApplicationStandIn() {
    // Only the registered object clears the pointer; destroying another one leaves it alone.
    if (theApplication == this)
        theApplication = nullptr;
}

XiApplicationStandIn* XiApplicationStandIn::Get() noexcept {
    return theApplication;
}

int32_t XiApplicationStandIn::Ask(const char* button1, const char* button2, const char* button3,
                                  const XiString& message) {
    // Passed as an argument to "%s", so a percent sign in the message is not read as a directive.
    return XinDialogAsk(button1, button2, button3, "%s", message.c_str());
}

bool XiApplicationStandIn::CloseAllWindows() {
    return true;
}
