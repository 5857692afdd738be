/*
 * Opens windows, master windows and details from their definitions on behalf of script statements.
 * Reading fills the statement, Bind resolves its views and expressions, and Execute first tries to
 * bring forward an open window of the name; failing that, OpenNewWindow finds the definition,
 * creates the window, runs the copy definitions into it and shows it. The base class fixes this
 * order, while the master and detail statements replace the lookup and the creation. The caller's
 * context, stored during opening, is what RunAcceptActions later runs in, so accept actions depend
 * on an earlier opening by the same statement object.
 */
#include "runtime/windows/actions/window_actions.h"

#include "core/xin_services.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/windows/actions/window_handle_actions.h"
#include "runtime/windows/actions/window_size_actions.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/master_window.h"
#include "runtime/windows/references.h"
#include "script/actions/statement_results.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "xin/app.h"
#include "xin/main_frame.h"
#include "xin/window_ops.h"

namespace {

// Returned by reference so that SetCopyDefinitionMaker can write through it. It is null until a
// maker is installed, and ReadNode then falls back to XiCvReadCopyDefinition.
XiCvCopyDefinitionMaker& CopyDefinitionMaker() {
    static XiCvCopyDefinitionMaker maker = nullptr;
    return maker;
}

void DeleteCopyDefinitions(XiPtrArray& definitions) {
    for (int32_t i = 0; i < definitions.GetCount(); ++i)
        delete static_cast<XiCvDefineCopy*>(definitions.At(i));
    definitions.RemoveAll();
}

// Reports the message with code 101 through the application's current handler.
void ReportToApplication(int32_t code, const XiString& text) {
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportError(code, text);
}

// Answers false without an application or a current handler. OpenNewWindow uses it to avoid adding
// a general message to an error that is already there.
bool ApplicationHasPendingError() {
    XiCvApplication* application = XiCvApplication::Get();
    return application && application->ErrorHandlers().GetCurrentHandler().IsSet() &&
           application->ErrorHandlers().GetCurrentHandler()->GetCode() != 0;
}

template <class Statement>
XiResActionImp* CreateWindowStatement(XiResourceImp& reader,
                                      const XiHandle<XiResVariableContextImp>& context) {
    return new Statement(reader, context);
}

} // namespace

// The previous maker is returned so that a caller can put it back; passing null restores the
// built-in reading.
XiCvCopyDefinitionMaker SetCopyDefinitionMaker(XiCvCopyDefinitionMaker maker) {
    const XiCvCopyDefinitionMaker previous = CopyDefinitionMaker();
    CopyDefinitionMaker() = maker;
    return previous;
}

// --- Construction ----------------------------------------------------------------

XiCvActionWindowImp::XiCvActionWindowImp(XiResourceImp& reader, const XiResVariableContext& context) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    IncRef(); // handles made while reading must not end the statement
    ReadNode(reader, context);
    DecRef();
}

XiCvActionWindowImp::XiCvActionWindowImp() {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
}

XiCvActionWindowImp::XiCvActionWindowImp(const XiString& windowName) : windowName_(windowName) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
}

XiCvActionWindowImp::XiCvActionWindowImp(const XiCvActionWindowImp& other)
    : XiCvWindowOpenerImp(other), windowName_(other.windowName_), derivedAction_(other.derivedAction_),
      views_(other.views_), nameExpression_(other.nameExpression_), listReference_(other.listReference_),
      hasListReference_(other.hasListReference_) {
    if (other.closeReturnActions_.IsSet())
        other.closeReturnActions_->Clone(closeReturnActions_);
    if (other.acceptActions_.IsSet())
        other.acceptActions_->Clone(acceptActions_);
    // Copy definitions are held as plain pointers that the destructor deletes, so each statement
    // needs clones of its own; sharing the pointers would delete them twice.
    for (int32_t i = 0; i < other.copyDefinitions_.GetCount(); ++i)
        copyDefinitions_.Append(static_cast<XiCvDefineCopy*>(other.copyDefinitions_.At(i))->Clone());
}

XiCvActionWindowImp::~XiCvActionWindowImp() {
    DeleteCopyDefinitions(copyDefinitions_);
}

void XiCvActionWindowImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionWindowImp>(*this);
}

// Offers each property first to the caller's reference, if one is given, then to ReadOwnProperty,
// and last to the switch. A keyword taken early therefore never reaches the cases below, which
// matters when a new property is added at any of the three places.
void XiCvActionWindowImp::ReadNode(XiResourceImp& reader, const XiResVariableContext& context,
                                   ObjectReference* ownReference) {
    // Taken before the walk moves the reader on, so that the message about a missing name points
    // at the statement itself.
    XiResErrorReference at;
    reader.GetSourceReference(at);
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            const XiResKeywordId id = reader.GetKeywordId();
            if (ownReference && ownReference->ReadProperty(reader))
                continue;
            if (ReadOwnProperty(reader, context))
                continue;
            switch (id) {
            case kXiKwWindowName:
                windowName_ = reader.GetName();
                break;
            case kXiKwCloseReturnActions:
                MakeGroupAction(closeReturnActions_, reader, context);
                break;
            case kXiKwAcceptActions:
                MakeGroupAction(acceptActions_, reader, context);
                break;
            case kXiKwWindowViewName:
                views_.AddFromNode(reader);
                break;
            case kXiKwListViews:
                views_.SetListViews(reader.GetBoolean());
                break;
            case kXiKwWindowNameExpression:
                nameExpression_.Read(reader);
                break;
            case kXiKwListReference:
                // Set by the property's mere presence, even if the node under it is not composite;
                // Bind resolves the reference on this flag alone.
                hasListReference_ = 1;
                if (reader.ExpectComposite()) {
                    while (reader.NextInOrder()) {
                        if (!listReference_.ReadProperty(reader))
                            reader.ReportUnknownProperty();
                    }
                }
                break;
            case kXiKwCopyRow:
            case kXiKwCopyField:
            case kXiKwAcceptRow:
            case kXiKwAcceptField: {
                // An installed maker is told which of the four keywords it is reading; the
                // fallback gets the reader and context only. What comes back belongs to
                // copyDefinitions_ from here on, and null is reported as an unknown property.
                XiCvDefineCopy* made = CopyDefinitionMaker() ? CopyDefinitionMaker()(id, reader, context)
                                                             : XiCvReadCopyDefinition(reader, context);
                if (made)
                    copyDefinitions_.Append(made);
                else
                    reader.ReportUnknownProperty();
                break;
            }
            default:
                reader.ReportUnknownProperty();
                break;
            }
        }
    }
    // Either a fixed name or a name expression is enough. The test stands outside the composite
    // block, so a node without any properties is reported as well.
    if (windowName_.IsEmpty() && nameExpression_.Defined.IsEmpty()) {
        reader.Report(kXiErrContent, XiCvPlacedMessage(at, kXiMsgNoWindowName));
    }
}

// --- Binding -----------------------------------------------------------------------

void XiCvActionWindowImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    views_.Resolve(context);
    if (acceptActions_.IsSet())
        acceptActions_->Bind(context);
    // A name expression that does not bind is emptied, so that Execute does not overwrite the name
    // read from the definition with its value.
    if (!nameExpression_.Defined.IsEmpty() && !nameExpression_.Bind(XiResScope(context), {}))
        nameExpression_.Set(XiExpr());
    if (hasListReference_)
        listReference_.ResolveList(FindInterfaceOf(context.Get()));
}

// The shared binding comes first and is done even when the place is wrong. The check here only
// reports; CreateWindow repeats it at run time and makes no window without a master as owner.
void XiCvActionDetailImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    XiCvActionWindowImp::Bind(context);
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    XiHandle<XiWindowImp> window;
    if (interface)
        interface->GetWindow(window);
    if (window.IsSet() && window->IsKindOf(XiCvMasterWindowImp::StaticTypeId()))
        return;
    ReportToApplication(kXiErrContent, XiCvPlacedMessage(sourceReference_, kXiMsgDetailOutsideMaster));
}

// --- Finding and making the window ---------------------------------------------------

void XiCvActionWindowImp::FindProject(XiHandle<XiResProjectImp>& out) const {
    out.Reset();
    if (XiCvApplication* application = XiCvApplication::Get())
        application->FindProjectOf(out, windowName_);
}

// A definition that was found but carries an error code is dropped, so callers see the same empty
// handle as for one that does not exist.
void XiCvActionWindowImp::FindIn(XiResource& out, XiResProjectImp& project, const int32_t* kinds,
                                 int32_t count, const char* kindText) const {
    project.FindResource(out, windowName_, count, XiString(kindText), kinds, 0);
    if (out.IsSet() && out->GetErrors().IsSet() && out->GetErrors()->GetCode() != 0)
        out.Reset();
}

void XiCvActionWindowImp::FindDefinition(XiResource& out) {
    out.Reset();
    XiHandle<XiResProjectImp> project;
    FindProject(project);
    static const int32_t kinds[] = {kXiKwWindowStatement};
    if (project.IsSet())
        FindIn(out, *project, kinds, 1, "Window");
}

void XiCvActionMasterWindowImp::FindDefinition(XiResource& out) {
    out.Reset();
    XiHandle<XiResProjectImp> project;
    FindProject(project);
    static const int32_t kinds[] = {kXiKwMasterWindowStatement};
    if (project.IsSet())
        FindIn(out, *project, kinds, 1, "MasterWindow");
}

// A detail may be built from a master window or a plain window definition, hence the two kinds. It
// is also looked for in two projects, unlike the other window statements.
void XiCvActionDetailImp::FindDefinition(XiResource& out) {
    out.Reset();
    static const int32_t kinds[] = {kXiKwMasterWindowStatement, kXiKwWindowStatement};
    XiHandle<XiResProjectImp> project;
    FindProject(project);
    if (project.IsSet())
        FindIn(out, *project, kinds, 2, "Window");
    // The first project wins. A miss there, or a definition that FindIn dropped for its errors,
    // goes on to the test suite's project.
    if (out.IsSet())
        return;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application || application->TestSuite().GetProject().IsEmpty())
        return;
    // The second project is asked as if the first had not been: its miss
    // is not the user's concern.
    if (application->ErrorHandlers().GetCurrentHandler().IsSet())
        application->ErrorHandlers().GetCurrentHandler()->Clear();
    FindIn(out, *application->TestSuite().GetProject(), kinds, 2, "Window");
}

// Asks the project of the name first and the test suite's project second for the name as stored;
// when neither knows it, the given name comes back unchanged.
XiString XiCvActionWindowImp::GetDefinitionName(const XiString& name) const {
    XiHandle<XiResProjectImp> project;
    XiCvApplication* application = XiCvApplication::Get();
    if (application)
        application->FindProjectOf(project, name);
    XiString stored;
    if (project.IsSet() && project->FindStoredName(stored, name))
        return stored;
    if (application && application->TestSuite().GetProject().IsSet() &&
        application->TestSuite().GetProject()->FindStoredName(stored, name))
        return stored;
    return name;
}

// The window gets a clone of the close-return actions, so the statement's own group stays apart
// from the one the window runs, and a handle on this statement as its opener. FindDefinition must
// have succeeded before, as the definition is taken by reference.
void XiCvActionWindowImp::CreateWindow(XiHandle<XiCvWindowImp>& out, const XiHandle<XiWindowImp>& owner,
                                       XiResourceImp& definition) {
    XiResAction closeReturn;
    if (closeReturnActions_.IsSet())
        closeReturnActions_->Clone(closeReturn);
    out = XiMake<XiCvWindowImp>(&definition, owner, windowName_, XiResAction(this), closeReturn);
}

void XiCvActionMasterWindowImp::CreateWindow(XiHandle<XiCvWindowImp>& out, const XiHandle<XiWindowImp>& owner,
                                             XiResourceImp& definition) {
    (void)owner; // a master window stands on its own
    XiResAction closeReturn;
    if (closeReturnActions_.IsSet())
        closeReturnActions_->Clone(closeReturn);
    out = XiMake<XiCvMasterWindowImp>(&definition, windowName_, closeReturn);
}

void XiCvActionDetailImp::CreateWindow(XiHandle<XiCvWindowImp>& out, const XiHandle<XiWindowImp>& owner,
                                       XiResourceImp& definition) {
    out.Reset();
    // Leaving the handle empty makes OpenNewWindow answer false. The static_cast to the master
    // further down relies on this test.
    if (owner.IsEmpty() || !owner->IsKindOf(XiCvMasterWindowImp::StaticTypeId()))
        return;
    XiResAction closeReturn;
    if (closeReturnActions_.IsSet())
        closeReturnActions_->Clone(closeReturn);
    const XiHandle<XiCvDetailWindowImp> detail =
        XiMake<XiCvDetailWindowImp>(&definition, owner, windowName_, XiResAction(this), closeReturn);
    // The same condition makes OpenNewWindow discard the window as dropped, so the master must not
    // list the detail in that case. Change the two tests together.
    if (!definition.GetErrors().IsSet() || definition.GetErrors()->GetCode() == 0)
        static_cast<XiCvMasterWindowImp&>(*owner).AddDetail(detail.Get());
    out = detail;
}

// The base is built by name, with an empty one, instead of from the reader: the node is then read
// just once, here, after the source reference that Bind needs has been taken.
XiCvActionDetailImp::XiCvActionDetailImp(XiResourceImp& reader, const XiResVariableContext& context)
    : XiCvActionWindowImp(XiString()) {
    IncRef(); // handles made while reading must not end the statement
    reader.GetSourceReference(sourceReference_);
    ReadNode(reader, context);
    DecRef();
}

// Each statement class needs its own Clone; the inherited one would make a plain window statement,
// with the base class's lookup and creation.
void XiCvActionMasterWindowImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionMasterWindowImp>(*this);
}

void XiCvActionDetailImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionDetailImp>(*this);
}

// --- Running -----------------------------------------------------------------------

ExecuteStatus XiCvActionWindowImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                           const XiValue& result) {
    const XiResAction self(this); // the window's actions may drop the statement
    // When the focus control does not let go, nothing is opened or activated and the result is
    // false, but the script goes on.
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
        interface && !interface->CanLeaveFocus()) {
        XiSetResult(result, XiValue(false));
        return kXiExecuteGoOn;
    }
    // The evaluated name replaces windowName_, because the lookup and creation methods read that
    // member. It is worked out anew at each run, and an unset value leaves the name empty.
    if (!nameExpression_.IsEmpty()) {
        XiValue name;
        nameExpression_.Evaluate(name, XiExprContext(context), false);
        windowName_ = name.IsSet() ? name.AsString() : XiString();
    }
    bool shown = ActivateOpenWindow(windowName_);
    if (!shown)
        shown = OpenNewWindow(context);
    XiSetResult(result, XiValue(shown));
    return kXiExecuteGoOn;
}

// A window that is found but not yet created, or closed already, does not count, so Execute goes
// on to open a new one. One without a native window counts as open though nothing is raised. The
// copy definitions do not run on this path.
bool XiCvActionWindowImp::ActivateOpenWindow(const XiString& name) const {
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, name);
    if (window.IsEmpty() || !window->IsCreated() || window->IsClosed())
        return false;
    if (XinWindow* native = window->GetNativeWindow()) {
        XinWindowVisibleSet(native, 1);
        XinWindowBringToTop(native);
        XinWindowActivate(native);
    }
    return true;
}

bool XiCvActionWindowImp::OpenNewWindow(const XiHandle<XiResVariableContextImp>& running) {
    const XiCvContext caller(FindContextOf(running.Get()));
    XiCvApplication* application = XiCvApplication::Get();
    XinCursorWaitBegin();
    // Errors are collected while this guard lives; flush hands them out after the lookup, after
    // the creation and after the showing.
    XiCvErrorCollectGuard collecting;
    XiResource definition;
    FindDefinition(definition);
    const auto flush = [application] {
        if (application)
            (void)application->FlushCollectedErrors();
    };
    // Has to come before the early return, so that the reasons for a failed lookup are given out.
    flush();
    if (definition.IsEmpty())
        return false;
    resolvedName_ = GetDefinitionName(windowName_);

    XiHandle<XiWindowImp> owner;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(running.Get()))
        interface->GetWindow(owner);
    // Outside any window the main frame serves as owner, wrapped in a window object. A detail
    // statement still fails then, since this owner is not a master window.
    if (owner.IsEmpty())
        owner = XiMake<XiWindowImp>(XinWindowMainFrameGet());

    XiHandle<XiCvWindowImp> window;
    CreateWindow(window, owner, *definition);
    // Read before the reset below gives up the definition and its error record with it.
    const bool dropped = definition->GetErrors().IsSet() && definition->GetErrors()->GetCode() != 0;
    definition.Reset();
    flush();
    if (window.IsEmpty() || dropped)
        return false;

    XiCvInterfaceImp& interface = window->GetCvInterface();
    // The new window's context is prepared before the copies write into it, and the preparation is
    // finished after the last one, before the window is shown.
    XiCvPrepareWindowContext(interface, false);
    bool copied = false;
    for (int32_t i = 0; i < copyDefinitions_.GetCount(); ++i) {
        // Starts at false for each definition, and one that sets it is enough: answers of false,
        // true, false leave copied true. Execute stands apart from the || so that every definition
        // runs.
        bool accept = false;
        static_cast<XiCvDefineCopy*>(copyDefinitions_.At(i))->Execute(caller, interface.GetContext(), accept);
        copied = copied || accept;
    }
    interface.FinishPreparation();
    // The caller context is set on both paths: the accept actions run in it
    // whichever way the window opened.
    callerContext_ = caller;
    if (copied && interface.GetFrameKind() == 0 && !window->IsKindOf(XiCvDetailWindowImp::StaticTypeId())) {
        XiString text;
        LookupString(text, kXiMsgCopyIntoPlainWindow);
        if (application && application->ErrorHandlers().GetDialogHandler().IsSet())
            (void)application->ErrorHandlers().GetDialogHandler()->Report(kXiErrRunTime, text);
    }

    // Cleared right before showing, so that the test below sees just the errors counted during
    // this attempt.
    errorsReported_ = 0;
    const bool shown = window->Show();
    // The general message is given only when nothing else explains the failure: no pending error
    // and none counted while showing.
    if (!shown && !ApplicationHasPendingError() && !errorsReported_) {
        XiString text;
        LookupString(text, kXiMsgWindowNotShown);
        ReportToApplication(kXiErrRunTime, text);
    }
    flush();
    (void)XinPendingEventsProcess();
    return shown;
}

// Answers whether the window may be accepted. Without accept actions it may; otherwise an abort,
// or a return with false, refuses. Running through to the end, or returning without a value,
// accepts.
bool XiCvActionWindowImp::RunAcceptActions() {
    if (acceptActions_.IsEmpty())
        return true;
    // Keeps the group alive while it runs, even if its actions make the statement let go of it.
    const XiResAction keep(acceptActions_);
    // Starts as null so that a return without a value can be told from a return with false.
    const XiValue result(XiResultTypeOf(kXiTypeBoolean), XiNullValueTag{});
    const ExecuteStatus status = keep->Execute(XiResVariableContext(callerContext_), result);
    if (status == kXiExecuteAbort)
        return false;
    if (status == kXiExecuteReturn && !result->IsNull() && !result.AsBoolean())
        return false;
    return true;
}

// Counts from 0: with two views, 0 and 1 give a view, while 2 or a negative index leaves the
// handle empty.
void XiCvActionWindowImp::GetView(XiDbView& out, int32_t index) const {
    out.Reset();
    if (index >= 0 && index < views_.GetViewCount()) {
        views_.GetView(out, index);
        return;
    }
    // Past the views a referenced list would give its view; the plain
    // lists of the class layer have none.
}

// --- Registration ----------------------------------------------------------------------

bool XiCvActionWindowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateWindowStatement<XiCvActionWindowImp>);
}

bool XiCvActionMasterWindowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateWindowStatement<XiCvActionMasterWindowImp>);
}

bool XiCvActionDetailImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateWindowStatement<XiCvActionDetailImp>);
}

// Also brings in the window handle and size statements. The first failure ends the chain, and what
// follows it stays unregistered.
bool RegisterWindowStatements() {
    return XiCvActionWindowImp::Register(kXiKwWindowStatement) &&
           XiCvActionMasterWindowImp::Register(kXiKwMasterWindowStatement) &&
           XiCvActionDetailImp::Register(kXiKwDetailStatement) && RegisterWindowHandleStatements() &&
           RegisterWindowSizeStatements();
}
