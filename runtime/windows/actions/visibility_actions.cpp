/*
 * Carries out script statements that show, hide, accept or close windows that are already open. A
 * constructor reads a statement's properties, Bind prepares expressions or checks the place of use
 * where a statement has such a step, and Execute looks up its target windows afresh, by name or
 * through the calling interface. No statement keeps a window handle between runs. Execute answers
 * kXiExecuteGoOn on every path, so a missing window or a refused close does not stop the script;
 * AllWindowsCloseExcept and AcceptSel give the outcome as a boolean result instead.
 */
#include "runtime/windows/actions/visibility_actions.h"

#include "core/defs/resource_reader.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/master_window.h"
#include "runtime/windows/opener.h"
#include "runtime/windows/references.h"
#include "runtime/windows/window.h"
#include "script/actions/statement_results.h"
#include "script/model/action_factory.h"
#include "xi/classes/window.h"

namespace {

// The open window of the name, case ignored; empty when none.
XiHandle<XiWindowImp> WindowNamed(const XiString& name) {
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, name);
    return window;
}

// The window that holds the context's interface; empty outside one.
XiHandle<XiWindowImp> CallingWindow(const XiHandle<XiResVariableContextImp>& context) {
    XiHandle<XiWindowImp> window;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get()))
        interface->GetWindow(window);
    return window;
}

// An expression that is present but does not bind is replaced by an empty one, so no unbound
// expression is left behind for Execute. One that the definition left out is not bound at all.
void BindOrForget(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    if (expression.Defined.IsSet() && !expression.Bind(context, XiHandle<XiExprParserImp>()))
        expression.Set(XiExpr());
}

// Hands the keyword of each property to the callback, which answers false for one it does not
// take; that one is reported as unknown and the walk goes on. A node that is not composite leaves
// the statement's members as they were initialised.
template <class Read> void ReadEach(XiResourceImp& reader, Read read) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!read(reader.GetKeywordId()))
            reader.ReportUnknownProperty();
}

template <class Action>
XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new Action(reader);
}

// ShowWindow's constructor takes two arguments, so the Create template does not fit it; HideWindow
// gets its fixed false through a subclass instead.
XiResActionImp* CreateShow(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    return new XiCvActionShowWindowImp(reader, true);
}

void SetResult(const XiValue& result, bool answer) {
    if (result.IsSet())
        XiValue(result).AssignValue(XiValue(answer));
}

} // namespace

// --- ShowWindow, HideWindow ------------------------------------------------------

XiCvActionShowWindowImp::XiCvActionShowWindowImp(XiResourceImp& reader, bool show) : show_(show) {
    windowName_ = reader.GetName();
}

ExecuteStatus XiCvActionShowWindowImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                               const XiValue& result) {
    (void)context;
    (void)result;
    if (XiHandle<XiWindowImp> window = WindowNamed(windowName_); window.IsSet())
        window->Show(show_);
    return kXiExecuteGoOn;
}

// --- WindowsVisibleSet -----------------------------------------------------------

XiCvActionWindowsVisibleSetImp::XiCvActionWindowsVisibleSetImp(XiResourceImp& reader) {
    // The window property may be repeated and adds a name each time, kept in reading order; the
    // flag goes into the one expression.
    ReadEach(reader, [&](XiResKeywordId id) {
        if (id == kXiKwVisibleSetWindow)
            windowNames_.push_back(reader.GetName());
        else if (id == kXiKwVisibleSetFlag)
            visible_.Read(reader);
        else
            return false;
        return true;
    });
}

void XiCvActionWindowsVisibleSetImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    BindOrForget(visible_, context);
}

ExecuteStatus XiCvActionWindowsVisibleSetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                      const XiValue& result) {
    (void)result;
    XiValue value;
    visible_.Evaluate(value, XiExprContext(context), false);
    // A value left unset counts as false, so the windows are then hidden, not left as they are.
    const bool shown = value.IsSet() && value.AsBoolean();
    // The test is on the names read, not on the windows found: with names given but none of them
    // open, the calling window stays untouched.
    if (windowNames_.empty()) {
        if (XiHandle<XiWindowImp> window = CallingWindow(context); window.IsSet())
            window->Show(shown);
        return kXiExecuteGoOn;
    }
    for (const XiString& name : windowNames_)
        if (XiHandle<XiWindowImp> window = WindowNamed(name); window.IsSet())
            window->Show(shown);
    return kXiExecuteGoOn;
}

// --- AllWindowsCloseExcept -------------------------------------------------------

XiCvActionAllWindowsCloseExceptImp::XiCvActionAllWindowsCloseExceptImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    ReadEach(reader, [&](XiResKeywordId id) {
        if (id != kXiKwExceptWindow)
            return false;
        names_.push_back(std::make_unique<ActionExpression>());
        names_.back()->Read(reader);
        return true;
    });
}

// The list owns its expressions through unique_ptr, so a defaulted copy constructor would be
// deleted and Clone could not compile. Each name gets an ActionExpression object of its own in the
// copy.
XiCvActionAllWindowsCloseExceptImp::XiCvActionAllWindowsCloseExceptImp(
    const XiCvActionAllWindowsCloseExceptImp& other)
    : XiResActionImp(other) {
    for (const auto& name : other.names_)
        names_.push_back(std::make_unique<ActionExpression>(*name));
}

void XiCvActionAllWindowsCloseExceptImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    for (auto& name : names_)
        BindOrForget(*name, context);
}

ExecuteStatus XiCvActionAllWindowsCloseExceptImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                          const XiValue& result) {
    XiHandleArray spared(10);
    for (auto& name : names_) {
        // An expression that cannot be evaluated, or that gives an empty value, spares no window.
        if (!name->IsEvaluable())
            continue;
        XiValue value;
        name->Evaluate(value, XiExprContext(context), false);
        if (value.IsEmpty())
            continue;
        const XiString text = value.AsString();
        // Several open windows may bear one name. With two of them, n = 1 and n = 2 add a window
        // each and the empty handle at n = 3 ends the loop. Closing waits until all names are
        // done, so the numbering does not shift meanwhile.
        for (int32_t n = 1;; ++n) {
            XiHandle<XiWindowImp> window = XiWindowImp::FindByNameNth(text, n);
            if (window.IsEmpty())
                break;
            spared.Append(window);
        }
    }
    SetResult(result, XiWindowImp::CloseAllExcept(spared));
    return kXiExecuteGoOn;
}

// --- AcceptSel -------------------------------------------------------------------

XiCvActionAcceptSelImp::XiCvActionAcceptSelImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    reader.GetSourceReference(sourceReference_);
}

// Accepts a window that has an owner or is a detail. A window of another class than XiCvWindowImp
// makes the cast null and is reported too. The check only reports: Execute does not consult it and
// still tries to commit.
void XiCvActionAcceptSelImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiHandle<XiWindowImp> window = CallingWindow(context);
    const auto* runtime = dynamic_cast<XiCvWindowImp*>(window.Get());
    if (runtime && (runtime->GetOwner().IsSet() || runtime->IsKindOf(XiCvDetailWindowImp::StaticTypeId())))
        return;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportError(kXiErrContent, XiCvPlacedMessage(sourceReference_, kXiMsgAcceptSelNotHere));
}

ExecuteStatus XiCvActionAcceptSelImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                              const XiValue& result) {
    bool accepted = false;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get())) {
        // Holds the interface while the focus is committed and resumed, since the actions run
        // there could release the last other handle on it.
        XiHandle<XiControlImp> keep(interface);
        if (interface->CommitFocus()) {
            // The opener's accept actions run there; the window is accepted
            // whatever they answer.
            interface->ResumeFocus();
            accepted = true;
        }
    }
    // The answer is stored before the pending requests run, and they run even when nothing was
    // accepted. The handle that held the interface has ended by now, so code from here on must not
    // use the interface.
    SetResult(result, accepted);
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ProcessPendingRequests();
    return kXiExecuteGoOn;
}

// --- CloseDetail -----------------------------------------------------------------

XiCvActionCloseDetailImp::XiCvActionCloseDetailImp(XiResourceImp& reader) {
    detailName_ = reader.GetName();
}

ExecuteStatus XiCvActionCloseDetailImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                const XiValue& result) {
    (void)result;
    XiHandle<XiWindowImp> window = CallingWindow(context);
    auto* master = dynamic_cast<XiCvMasterWindowImp*>(window.Get());
    if (!master)
        return kXiExecuteGoOn;
    XiHandle<XiCvWindowImp> detail;
    master->FindDetail(detail, detailName_);
    if (detail.IsSet())
        (void)detail->Close(false);
    return kXiExecuteGoOn;
}

// The chain stops at the first registration that fails: the statements after it stay unregistered
// and the caller gets false.
bool RegisterWindowVisibilityStatements() {
    // The registry keeps its entries ordered by code whatever the order here.
    return RegisterAction(kXiKwShowWindowStatement, &CreateShow) &&
           RegisterAction(kXiKwHideWindowStatement, &Create<XiCvActionHideWindowImp>) &&
           RegisterAction(kXiKwWindowsVisibleSetStatement, &Create<XiCvActionWindowsVisibleSetImp>) &&
           RegisterAction(kXiKwAllWindowsCloseExceptStatement, &Create<XiCvActionAllWindowsCloseExceptImp>) &&
           RegisterAction(kXiKwAcceptSelStatement, &Create<XiCvActionAcceptSelImp>) &&
           RegisterAction(kXiKwCloseDetailStatement, &Create<XiCvActionCloseDetailImp>);
}
