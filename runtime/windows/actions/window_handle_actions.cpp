#include "runtime/windows/actions/window_handle_actions.h"

#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"
#include "runtime/app/application.h"
#include "runtime/app/error_receivers.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "xi/classes/window.h"
#include "xin/main_frame.h"
#include "xin/window_ops.h"

namespace {

// The window of the interface that encloses the running context; empty
// outside a window.
XiHandle<XiWindowImp> RunningWindow(const XiHandle<XiResVariableContextImp>& context) {
    XiHandle<XiWindowImp> window;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get()))
        interface->GetWindow(window);
    return window;
}

template <class Statement>
XiResActionImp* CreatePlain(XiResourceImp&, const XiHandle<XiResVariableContextImp>&) {
    return new Statement();
}

} // namespace

ExecuteStatus XiCvActionSetFrontWindowImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                   const XiValue& result) {
    (void)result;
    const XiHandle<XiWindowImp> window = RunningWindow(context);
    if (window.IsSet() && window->GetNativeWindow()) {
        XinWindowBringToTop(window->GetNativeWindow());
        XinWindowActivate(window->GetNativeWindow());
    }
    return kXiExecuteGoOn;
}

void XiCvActionSetFrontWindowImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionSetFrontWindowImp>();
}

XiCvActionCloseAllWindowsImp::XiCvActionCloseAllWindowsImp() {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
}

ExecuteStatus XiCvActionCloseAllWindowsImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue& result) {
    (void)context;
    const bool closed = XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    XiSetResult(result, XiValue(closed));
    return kXiExecuteGoOn;
}

void XiCvActionCloseAllWindowsImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionCloseAllWindowsImp>();
}

ExecuteStatus XiCvActionAllWindowsUpdateImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                     const XiValue& result) {
    (void)result;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get())) {
        const XiHandle<XiControlImp> keep(interface);
        (void)interface->CanLeaveFocus(); // settles the input; the answer is not wanted
    }
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ProcessPendingRequests();
    return kXiExecuteGoOn;
}

void XiCvActionAllWindowsUpdateImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionAllWindowsUpdateImp>();
}

XiCvActionNativeWindowGetImp::XiCvActionNativeWindowGetImp() {
    SetResultType(XiResultTypeOf(kXiTypeLongInt));
}

ExecuteStatus XiCvActionNativeWindowGetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue& result) {
    XinWindow* native = XinWindowMainFrameGet();
    if (FindInterfaceOf(context.Get())) {
        const XiHandle<XiWindowImp> window = RunningWindow(context);
        native = window.IsSet() ? window->GetNativeWindow() : nullptr;
    }
    XiSetResult(result, XiValue(XinWindowGetNativeHandle(native)));
    return kXiExecuteGoOn;
}

void XiCvActionNativeWindowGetImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionNativeWindowGetImp>();
}

ExecuteStatus XiCvActionErrorDisplayImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    (void)context;
    (void)result;
    XiError errors, note;
    GetActionErrors(errors);
    GetActionNoteErrors(note);
    if (errors.IsSet() && errors->GetCode() != 0 && note.IsSet())
        (void)errors->ForwardTo(note);
    return kXiExecuteGoOn;
}

void XiCvActionErrorDisplayImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionErrorDisplayImp>();
}

XiCvActionErrorsDisplayAlwaysImp::XiCvActionErrorsDisplayAlwaysImp(XiResourceImp& reader)
    : always_(reader.GetBoolean() ? 1 : 0) {}

ExecuteStatus XiCvActionErrorsDisplayAlwaysImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                        const XiValue& result) {
    (void)context;
    (void)result;
    if (always_)
        SetActionErrors(XiMake<XiCvErrorNoteImp>());
    else
        SetActionErrors(XiMake<XiErrorImp>());
    return kXiExecuteGoOn;
}

void XiCvActionErrorsDisplayAlwaysImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionErrorsDisplayAlwaysImp>(always_ != 0);
}

bool RegisterWindowHandleStatements() {
    return RegisterAction(kXiKwCloseAllWindows, CreatePlain<XiCvActionCloseAllWindowsImp>) &&
           RegisterAction(kXiKwSetFrontWindow, CreatePlain<XiCvActionSetFrontWindowImp>) &&
           RegisterAction(kXiKwAllWindowsUpdate, CreatePlain<XiCvActionAllWindowsUpdateImp>) &&
           RegisterAction(kXiKwErrorDisplay, CreatePlain<XiCvActionErrorDisplayImp>) &&
           RegisterAction(kXiKwErrorsDisplayAlways, XiCreateStatement<XiCvActionErrorsDisplayAlwaysImp>) &&
           RegisterAction(kXiKwNativeWindowGet, CreatePlain<XiCvActionNativeWindowGetImp>);
}
