/*
 * Three statements with which a script ends a resource read, closes a project or checks a project
 * file's key, each answering a Boolean. The constructors sort the composite's arguments into
 * expressions by keyword id, Bind prepares those expressions, and Execute evaluates them. Read
 * done and Close work on the lists of read handles and open projects through lookup and removal
 * helpers, so a number is good only while its entry is listed. Failures are told through the
 * answer: Execute always returns kXiExecuteGoOn.
 */
#include "script/actions/project_handles.h"

#include "core/defs/block_heap.h"
#include "core/defs/resource_reader.h"
#include "script/actions/live_objects.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

// ---------------------------------------------------------------------------
// Read done.

XiResActionProjectReadDoneImp::XiResActionProjectReadDoneImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    // Each slot pairs a keyword id with the address of the member it fills, so the order of the
    // arguments in the script does not matter. A member whose keyword is absent stays empty.
    const XiArgumentSlot slots[] = {{kXiKwReadDoneHandle, &resource_}, {kXiKwProjectNumber, &project_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionProjectReadDoneImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(resource_, context);
    XiBindStatementArgument(project_, context);
}

ExecuteStatus XiResActionProjectReadDoneImp::Execute(const XiResVariableContext& context,
                                                     const XiValue& result) {
    XiValidateFocus(context);
    // Set before any check, so that each early exit below leaves false as the answer.
    XiSetResult(result, XiValue(false));
    if (!resource_.IsEvaluable())
        return kXiExecuteGoOn;
    // Checked before the handle is looked up: a project number that names no open project leaves
    // the read handle in the list.
    if (!project_.IsEmpty() && !FindOpenProject(XiArgumentLong(project_, context)))
        return kXiExecuteGoOn;
    XiResUserHandle handle;
    FindReadHandle(handle, XiArgumentLong(resource_, context));
    // Also the way out for a repeated call: the first removes the handle and answers true, a
    // second with the same number finds nothing and answers false.
    if (handle.IsEmpty())
        return kXiExecuteGoOn;
    RemoveReadHandle(handle);
    XiSetResult(result, XiValue(true));
    return kXiExecuteGoOn;
}

bool XiResActionProjectReadDoneImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectReadDoneImp>);
}

// ---------------------------------------------------------------------------
// Close.

XiResActionProjectCloseImp::XiResActionProjectCloseImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    const XiArgumentSlot slots[] = {{kXiKwProjectNumber, &project_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionProjectCloseImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(project_, context);
}

ExecuteStatus XiResActionProjectCloseImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    if (!project_.IsEvaluable())
        return kXiExecuteGoOn;
    XiImp* project = FindOpenProject(XiArgumentLong(project_, context));
    if (!project)
        return kXiExecuteGoOn;
    // Leave the list first, release second. The release may destroy the project, and a list entry
    // still pointing to it would then dangle. The pointer must not be used after the release.
    RemoveOpenProject(project);
    XiBaseObject::Release(project);
    XiSetResult(result, XiValue(true));
    return kXiExecuteGoOn;
}

bool XiResActionProjectCloseImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectCloseImp>);
}

// ---------------------------------------------------------------------------
// Verify.

XiResActionProjectVerifyImp::XiResActionProjectVerifyImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    const XiArgumentSlot slots[] = {{kXiKwProjectPath, &path_}, {kXiKwProjectKey, &key_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionProjectVerifyImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(path_, context);
    XiBindStatementArgument(key_, context);
}

ExecuteStatus XiResActionProjectVerifyImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    XiValidateFocus(context);
    if (path_.IsEmpty()) {
        XiSetResult(result, XiValue(false));
        return kXiExecuteGoOn;
    }
    // The open's own errors stay in this receiver: a failed verification is
    // the answer, not a fault to show.
    XiError errors = XiMake<XiErrorImp>();
    auto file = XiMake<XiResBinaryFileImp>(XiArgumentText(path_, context), 0, errors, false);
    // The key is optional. Without one the check still runs, and VerifyKey decides the answer.
    const XiString key = key_.IsEmpty() ? XiString() : XiArgumentText(key_, context);
    // A file that does not open cannot confirm any key.
    XiSetResult(result, XiValue(file->IsOpen() && file->VerifyKey(key)));
    return kXiExecuteGoOn;
}

bool XiResActionProjectVerifyImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectVerifyImp>);
}
