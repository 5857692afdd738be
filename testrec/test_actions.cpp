// The statements by which a project drives the recorder: begin, pause,
// resume and end a recording, its checkpoints and its test windows.

#include "testrec/test_actions.h"

#include <cstring>

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/access_row.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/app/error_receivers.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"
#include "script/model/variable_context.h"
#include "testrec/test_controller.h"
#include "xi/classes/window.h"

namespace {

// Turns script statements into calls on the application's test recorder. Registered factory
// functions create one action object per statement from a resource reader; Bind then ties its
// arguments or row to a variable context, and Execute evaluates them and forwards to the recorder.
// No action keeps a recorder pointer: Execute looks it up again on each run and copes with its
// absence. Each Execute here returns kXiExecuteGoOn, so a statement that could not do its work
// still lets the script continue. Recording begin and playback tell the script how they fared
// through a boolean result instead.
constexpr XiResKeywordId kKwApplicationId = 3594;
constexpr XiResKeywordId kKwTestClassId = 3830;
constexpr XiResKeywordId kKwTestItemId = 3827;
constexpr XiResKeywordId kKwTestCycleId = 3832;
constexpr XiResKeywordId kKwBuildId = 3831;
constexpr XiResKeywordId kKwTimingMode = 3828;
// The six ids above are the properties of the begin statement; this one and the next belong to the
// pause statement.
constexpr XiResKeywordId kKwMenuTag = 3003;
constexpr XiResKeywordId kKwShowTestWindows = 3872;

// The running application's recorder; null without one (a project run
// without the recorder registered).
XiCvTestControllerImp* Recorder() {
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return nullptr;
    XiCvTestControllerBase& controller = application->GetTestController();
    // The application hands out its controller by base reference, so the type test is what makes
    // the static_cast valid. A controller of another kind counts as no recorder.
    return controller.IsKindOf(XiCvTestControllerImp::StaticTypeId())
               ? static_cast<XiCvTestControllerImp*>(&controller)
               : nullptr;
}

// An empty argument is not evaluated and gives an unset XiValue, so callers test IsSet() before
// converting and choose their own default.
XiValue ValueOf(ActionExpression& argument, const XiHandle<XiResVariableContextImp>& context) {
    XiValue value;
    if (!argument.IsEmpty())
        argument.Evaluate(value, XiExprContext(context), false);
    return value;
}

// Does nothing for an unset result, so a statement may run with nowhere to put its answer. The
// parameter is const, hence the assignment through a temporary XiValue built from it.
void Answer(const XiValue& result, bool answer) {
    if (result.IsSet())
        XiValue(result).AssignValue(XiValue(answer));
}

// Walks the composite's properties; one the reader does not take is reported.
template <class Read> void ReadComposite(XiResourceImp& reader, Read&& read) {
    // Without a composite the callback never runs, and the caller's members keep their initial
    // values.
    if (!reader.ExpectComposite())
        return;
    // The callback must return true only for a property it has taken; false leads to the report,
    // after which the loop moves on to the next property.
    while (reader.Next())
        if (!read(reader.GetKeywordId()))
            reader.ReportUnknownProperty();
}

// Passes over a node whose properties are not read.
XiResActionImp* PassOver(XiResourceImp& reader) {
    // Only a composite in which Next() finds something is skipped; an unset node or one of another
    // kind is left where it is. The return value is null in every case and the caller ignores it.
    const XiResNode& current = reader.GetCurrent();
    if (current.IsSet() && current->GetKind() == kXiKindComposite && reader.Next()) {
        reader.SkipRest();
        (void)reader.Next();
    }
    return nullptr;
}

// For actions that are default constructed. The node is passed over first, so that properties the
// action does not take are not left for whoever reads next.
template <class Action> XiResActionImp* CreatePlain(XiResourceImp& reader, const XiResVariableContext&) {
    (void)PassOver(reader);
    return new Action();
}

// Here the constructor does the reading, so the action class decides which properties it accepts.
template <class Action> XiResActionImp* CreateFromReader(XiResourceImp& reader, const XiResVariableContext&) {
    return new Action(reader);
}

} // namespace

// --- Statements without arguments ------------------------------------------------------------

template <int32_t Code>
ExecuteStatus XiCvTestPlainActionImp<Code>::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue& result) {
    (void)result;
    XiCvTestControllerImp* recorder = Recorder();
    if (!recorder)
        return kXiExecuteGoOn;
    // Code is a template argument, so each instantiation takes one fixed branch. A code without a
    // case here would reach default and silently do nothing.
    switch (Code) {
    case kXiKwCheckpointAllWindowsContents:
        recorder->CheckpointApplicationState();
        break;
    case kXiKwCheckpointWindowContents:
        recorder->CheckpointWindowState();
        break;
    case kXiKwTestRecordingEnd:
        recorder->EndRecording();
        break;
    case kXiKwTestRecordingResume:
        recorder->ResumeRecording();
        break;
    case kXiKwTestWindowAdd:
        // The only branch that uses the context: it leads to the interface, whose window is
        // recorded by its native handle. If either the interface or the window is missing, nothing
        // is added.
        if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get())) {
            XiHandle<XiWindowImp> window;
            interface->GetWindow(window);
            if (window.IsSet())
                recorder->AddTestWindow(window->GetNativeWindow());
        }
        break;
    default:
        break;
    }
    return kXiExecuteGoOn;
}

// --- Checkpoints of one argument -----------------------------------------------------------

template <int32_t Code>
void XiCvTestArgumentActionImp<Code>::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // An argument that cannot be bound is replaced by an empty expression, so no unbound one is
    // left for Execute to evaluate.
    if (!XiBindStatementArgument(argument, XiResVariableContext(context)))
        argument.Set(XiExpr());
}

template <int32_t Code>
ExecuteStatus XiCvTestArgumentActionImp<Code>::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                       const XiValue& result) {
    (void)result;
    // The recorder is checked before the argument is evaluated, so without a recorder any side
    // effects of the expression do not happen either.
    XiCvTestControllerImp* recorder = Recorder();
    if (!recorder)
        return kXiExecuteGoOn;
    const XiValue value = ValueOf(argument, context);
    switch (Code) {
    case kXiKwCheckpointDatabase:
        // An unset value becomes an empty string here and for the file checkpoint, and 0 for the
        // pause; the recorder is called all the same.
        recorder->CheckpointDatabase(value.IsSet() ? value.AsString() : XiString());
        break;
    case kXiKwCheckpointFile:
        recorder->CheckpointFile(value.IsSet() ? value.AsString() : XiString());
        break;
    case kXiKwCheckpointInsertPause:
        recorder->InsertPause(value.IsSet() ? value.AsInt() : 0);
        break;
    case kXiKwCheckpointScreenImage: {
        // The statement counts the kinds from 1, the recorder from 0.
        const int32_t kind = value.IsSet() ? value.AsInt() : 0;
        // 1 is passed on as 0 and 3 as 2. An unset value was turned into 0 above, so it falls
        // outside the range just as 4 does, and no checkpoint is made.
        if (kind >= 1 && kind <= 3)
            recorder->CheckpointScreenImage(kind - 1);
        break;
    }
    default:
        break;
    }
    return kXiExecuteGoOn;
}

// --- TestRecordingBegin ----------------------------------------------------------------------

XiCvActionTestRecordingBeginImp::XiCvActionTestRecordingBeginImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    // The position in this table is the index into arguments, so the order must agree with the
    // enumerators kApplication to kTimingMode that Execute uses as indexes.
    static constexpr XiResKeywordId kKeywords[kArgumentCount] = {
        kKwApplicationId, kKwTestClassId, kKwTestItemId, kKwTestCycleId, kKwBuildId, kKwTimingMode};
    ReadComposite(reader, [&](XiResKeywordId id) {
        for (int32_t i = 0; i < kArgumentCount; ++i)
            if (kKeywords[i] == id) {
                arguments[i].Read(reader);
                return true;
            }
        return false;
    });
}

// The base is default constructed, so the result type has to be carried over by hand. Of each
// argument only the Defined expression is taken, not the rest of the ActionExpression.
XiCvActionTestRecordingBeginImp::XiCvActionTestRecordingBeginImp(const XiCvActionTestRecordingBeginImp& other)
    : XiResActionImp() {
    SetResultType(other.GetResultType());
    for (int32_t i = 0; i < kArgumentCount; ++i)
        arguments[i].Set(other.arguments[i].Defined);
}

void XiCvActionTestRecordingBeginImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // Each argument is bound on its own: a failure empties that one and the loop goes on with the
    // others.
    for (ActionExpression& argument : arguments)
        if (!XiBindStatementArgument(argument, XiResVariableContext(context)))
            argument.Set(XiExpr());
}

ExecuteStatus XiCvActionTestRecordingBeginImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                       const XiValue& result) {
    int32_t mode = kXiTestTimingNone;
    // A timing mode that was left out keeps kXiTestTimingNone; one that evaluates to an unset
    // value becomes 0 and goes through the same range check as the rest.
    if (!arguments[kTimingMode].IsEmpty()) {
        const XiValue value = ValueOf(arguments[kTimingMode], context);
        mode = value.IsSet() ? value.AsShortInt() : 0;
    }
    // A mode out of range answers false before the identifiers are evaluated or the recorder is
    // looked up.
    if (mode < kXiTestTimingNone || mode > kXiTestTimingStart) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    // kTimingMode doubles as the number of text arguments, which works only while the timing mode
    // comes after all of them. An unset value leaves its string empty.
    XiString ids[kTimingMode];
    for (int32_t i = 0; i < kTimingMode; ++i)
        if (const XiValue value = ValueOf(arguments[i], context); value.IsSet())
            ids[i] = value.AsString();
    XiCvTestControllerImp* recorder = Recorder();
    // Class, item, cycle and build must all be non-empty. The application id is not checked and
    // may reach the recorder empty.
    const bool named =
        !ids[kClass].IsEmpty() && !ids[kItem].IsEmpty() && !ids[kCycle].IsEmpty() && !ids[kBuild].IsEmpty();
    // The order of the conditions matters: BeginRecording is called only with complete names and a
    // non-null recorder. Otherwise the answer is false and no recording is started.
    Answer(result, named && recorder &&
                       recorder->BeginRecording(mode, ids[kApplication], ids[kClass], ids[kItem], ids[kCycle],
                                                ids[kBuild]));
    return kXiExecuteGoOn;
}

// --- TestRecordingPause ------------------------------------------------------------------------

XiCvActionTestRecordingPauseImp::XiCvActionTestRecordingPauseImp(XiResourceImp& reader) {
    // The two properties are read differently: the menu tag is an expression evaluated on each
    // run, while the window flag is a plain boolean fixed when the statement is read.
    ReadComposite(reader, [&](XiResKeywordId id) {
        if (id == kKwMenuTag) {
            menuTag.Read(reader);
            return true;
        }
        if (id == kKwShowTestWindows) {
            showTestWindows = reader.GetBoolean();
            return true;
        }
        return false;
    });
}

XiCvActionTestRecordingPauseImp::XiCvActionTestRecordingPauseImp(const XiCvActionTestRecordingPauseImp& other)
    : XiResActionImp(), showTestWindows(other.showTestWindows) {
    menuTag.Set(other.menuTag.Defined);
}

void XiCvActionTestRecordingPauseImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    if (!XiBindStatementArgument(menuTag, XiResVariableContext(context)))
        menuTag.Set(XiExpr());
}

ExecuteStatus XiCvActionTestRecordingPauseImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                       const XiValue& result) {
    (void)result;
    // The tag is evaluated even when there is no recorder. An unset tag is passed on as 0.
    const XiValue tag = ValueOf(menuTag, context);
    if (XiCvTestControllerImp* recorder = Recorder())
        recorder->PauseRecording(tag.IsSet() ? tag.AsInt() : 0, showTestWindows);
    return kXiExecuteGoOn;
}

// --- Statements over an access row -------------------------------------------------------------

template <int32_t Code> XiCvTestRowActionImp<Code>::XiCvTestRowActionImp(XiResourceImp& reader) {
    // Only playback gives an answer, so the node replacement gets no result type.
    if (Code == kXiKwTestPlayback)
        SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    row.ReadProperty(reader);
}

template <int32_t Code>
XiCvTestRowActionImp<Code>::XiCvTestRowActionImp(const XiCvTestRowActionImp& other)
    : XiResActionImp(), row(other.row) {
    SetResultType(other.GetResultType());
}

template <int32_t Code>
void XiCvTestRowActionImp<Code>::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // The row is resolved here, which is why Execute can leave its context unused.
    row.Resolve(context.Get());
}

template <int32_t Code>
ExecuteStatus XiCvTestRowActionImp<Code>::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                  const XiValue& result) {
    (void)context;
    XiCvTestControllerImp* recorder = Recorder();
    XiDbRow current;
    // current stays empty when there is no row to fetch; both branches below test for that before
    // they dereference it.
    row.GetRow(current);
    if (Code == kXiKwTestPlayback) {
        // The row is dereferenced only after the recorder and the row have been tested; if either
        // is missing, playback is not tried and the answer is false.
        Answer(result, recorder && current.IsSet() && recorder->Playback(*current));
        return kXiExecuteGoOn;
    }
    const XiDbAccessRow& accessRow = row.GetAccessRow();
    // Replacement applies only to rows of the table named exactly "ReplayError", compared with
    // case. The table pointer is tested before its name is read, and a row of any other table is
    // ignored without a message.
    if (!recorder || current.IsEmpty() || accessRow.IsEmpty() || !accessRow->GetTable() ||
        std::strcmp(accessRow->GetTable()->GetName().c_str(), "ReplayError") != 0)
        return kXiExecuteGoOn;
    const XiDbColumn column = current->FindColumn(XiString("NodeInfo"));
    // A missing NodeInfo column or a null value gives 0, which is still handed to ReplaceNode.
    const int32_t info = column.IsSet() && !column->GetValue()->IsNull() ? column->GetValue().AsLongInt() : 0;
    // A refused replacement is reported to the user's error handling as a note, and the script
    // goes on.
    if (!recorder->ReplaceNode(info)) {
        XiString message;
        LookupString(message, kXiMsgTestNoDifference);
        XiCvErrorNoteImp note;
        (void)note.Report(kXiErrTestNoDifference, message);
    }
    return kXiExecuteGoOn;
}

void XiCvActionTestSaveReplacementsImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    if (!XiBindStatementArgument(argument, XiResVariableContext(context)))
        argument.Set(XiExpr());
}

ExecuteStatus XiCvActionTestSaveReplacementsImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                         const XiValue& result) {
    (void)result;
    XiCvTestControllerImp* recorder = Recorder();
    if (!recorder)
        return kXiExecuteGoOn;
    const XiValue flag = ValueOf(argument, context);
    // Leaving the argument out means true. An argument that is present but evaluates to unset or
    // false gives false, and SaveReplacements is still called with it.
    const bool save = argument.IsEmpty() || (flag.IsSet() && flag.AsBoolean());
    // The group passes each report on to the current receiver.
    const auto errors = XiMake<XiErrorGroupImp>(0);
    // The recorder returns the files it could not write, and each gets its own report with the
    // file name in the text. An empty list reports nothing.
    for (const XiString& file : recorder->SaveReplacements(save)) {
        XiString message;
        LookupString(message, kXiMsgCannotWriteFile, file.c_str());
        (void)errors->Report(kXiErrTestCannotWrite, message);
    }
    return kXiExecuteGoOn;
}

// --- Registration ------------------------------------------------------------------------------

bool RegisterTestRecordingStatements() {
    // Each call stands to the left of && all, so it runs even after an earlier failure. If the
    // database checkpoint fails to register, the twelve statements after it are still registered
    // and the function returns false.
    bool all = true;
    // The factory has to suit the class: CreatePlain needs a default constructor, CreateFromReader
    // one that takes the reader.
    all = RegisterAction(kXiKwCheckpointAllWindowsContents,
                         &CreatePlain<XiCvActionCheckpointAllWindowsContentsImp>) &&
          all;
    all = RegisterAction(kXiKwCheckpointDatabase, &CreateFromReader<XiCvActionCheckpointDatabaseImp>) && all;
    all = RegisterAction(kXiKwCheckpointFile, &CreateFromReader<XiCvActionCheckpointFileImp>) && all;
    all = RegisterAction(kXiKwCheckpointInsertPause, &CreateFromReader<XiCvActionCheckpointInsertPauseImp>) &&
          all;
    all = RegisterAction(kXiKwCheckpointScreenImage, &CreateFromReader<XiCvActionCheckpointScreenImageImp>) &&
          all;
    all =
        RegisterAction(kXiKwCheckpointWindowContents, &CreatePlain<XiCvActionCheckpointWindowContentsImp>) &&
        all;
    all = RegisterAction(kXiKwTestRecordingBegin, &CreateFromReader<XiCvActionTestRecordingBeginImp>) && all;
    all = RegisterAction(kXiKwTestRecordingEnd, &CreatePlain<XiCvActionTestRecordingEndImp>) && all;
    all = RegisterAction(kXiKwTestRecordingPause, &CreateFromReader<XiCvActionTestRecordingPauseImp>) && all;
    all = RegisterAction(kXiKwTestRecordingResume, &CreatePlain<XiCvActionTestRecordingResumeImp>) && all;
    all = RegisterAction(kXiKwTestPlayback, &CreateFromReader<XiCvActionTestPlaybackImp>) && all;
    all = RegisterAction(kXiKwTestReplaceNodes, &CreateFromReader<XiCvActionTestReplaceNodesImp>) && all;
    all = RegisterAction(kXiKwTestSaveReplacements, &CreateFromReader<XiCvActionTestSaveReplacementsImp>) &&
          all;
    all = RegisterAction(kXiKwTestWindowAdd, &CreatePlain<XiCvActionTestWindowAddImp>) && all;
    return all;
}

// The template statements' code lives here.
template class XiCvTestPlainActionImp<kXiKwCheckpointAllWindowsContents>;
// The member templates are defined only in this file, so a new statement code needs a line here as
// well as its case and its registration; otherwise other source files that use the class may fail
// to link.
template class XiCvTestPlainActionImp<kXiKwCheckpointWindowContents>;
template class XiCvTestPlainActionImp<kXiKwTestRecordingEnd>;
template class XiCvTestPlainActionImp<kXiKwTestRecordingResume>;
template class XiCvTestPlainActionImp<kXiKwTestWindowAdd>;
template class XiCvTestArgumentActionImp<kXiKwCheckpointDatabase>;
template class XiCvTestArgumentActionImp<kXiKwCheckpointFile>;
template class XiCvTestArgumentActionImp<kXiKwCheckpointInsertPause>;
template class XiCvTestArgumentActionImp<kXiKwCheckpointScreenImage>;
template class XiCvTestRowActionImp<kXiKwTestPlayback>;
template class XiCvTestRowActionImp<kXiKwTestReplaceNodes>;
