/*
 * Closes windows for three statements by way of XiWindowImp::Close, each choosing its window
 * differently. Two start from the interface that the running context belongs to and ask it for its
 * window; the third ignores the context and walks the list behind FirstWindow and NextWindow. The
 * cancelling statement passes true to Close and stops the action sequence, while the other two
 * pass false and let it go on whatever the window answers.
 */
#include "actions/flow/window_close_actions.h"

#include "actions/flow/action_support.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xi/classes/window.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwWindowName = 3024;
constexpr XiResKeywordId kKwAllWindows = 3485;

// The window that holds the calling interface; empty without one.
XiHandle<XiWindowImp> CallingWindow(const XiResVariableContext& context) {
    XiHandle<XiWindowImp> window;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get()))
        interface->GetWindow(window);
    return window;
}

} // namespace

// --- CloseWindow ---------------------------------------------------------------------

XiCvActionCloseWindowImp::XiCvActionCloseWindowImp() {
    SetResultType(TypeOf(kXiTypeBoolean));
}

ExecuteStatus XiCvActionCloseWindowImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    const XiHandle<XiWindowImp> window = CallingWindow(context);
    // Close is reached only with a window set; otherwise the short circuit makes the answer false.
    Answer(result, window.IsSet() && window->Close(false));
    return kXiExecuteGoOn;
}

bool XiCvActionCloseWindowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreatePlain<XiCvActionCloseWindowImp>);
}

// --- CloseWindowByName ---------------------------------------------------------------

XiCvActionCloseWindowByNameImp::XiCvActionCloseWindowByNameImp(XiResourceImp& reader) {
    // A false return tells ReadProperties that the keyword was not taken. A node without the
    // all-windows property leaves allWindows at its default of 1, so every match is asked.
    ReadProperties(reader, [&](XiResKeywordId id) {
        if (id == kKwWindowName)
            windowName = reader.GetName();
        else if (id == kKwAllWindows)
            allWindows = reader.GetBoolean() ? 1 : 0;
        else
            return false;
        return true;
    });
}

ExecuteStatus XiCvActionCloseWindowByNameImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    (void)context;
    (void)result;
    XiHandle<XiWindowImp> window;
    bool more = XiWindowImp::FirstWindow(window);
    while (more) {
        // The next window is taken first: closing this one takes it off the list.
        XiHandle<XiWindowImp> next = window;
        const bool hasNext = XiWindowImp::NextWindow(next);
        // A comparison result of 0 means equal. With windows A, B, A and the name A, both A
        // windows are asked when allWindows is 1, and just the first when it is 0.
        if (window->GetName().CompareString(windowName, true) == 0) {
            (void)window->Close(false);
            if (!allWindows)
                break;
        }
        window = next;
        more = hasNext;
    }
    return kXiExecuteGoOn;
}

bool XiCvActionCloseWindowByNameImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionCloseWindowByNameImp>);
}

// --- CancelWindow --------------------------------------------------------------------

ExecuteStatus XiCvActionCancelWindowImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get())) {
        // The extra reference keeps the interface alive through the focus change and the close,
        // which may release the window's own hold on it.
        XiHandle<XiControlImp> keep(interface);
        // The field's leave check would refuse an invalid value; cancelling
        // drops the edit instead.
        interface->SetFocus();
        XiHandle<XiWindowImp> window;
        interface->GetWindow(window);
        if (window.IsSet())
            (void)window->Close(true);
    }
    // The abort is returned even when no interface or window was found.
    return kXiExecuteAbort;
}

bool XiCvActionCancelWindowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreatePlain<XiCvActionCancelWindowImp>);
}
