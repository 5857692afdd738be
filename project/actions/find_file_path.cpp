#include "project/actions/find_file_path.h"

#include "core/defs/resource_reader.h"
#include "core/xin_services.h"
#include "project/project.h"
#include "script/reader/file_stream.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

bool XiIsRelativePath(const XiString& path) {
    if (path.IsEmpty())
        return true;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    return path.GetLength() < 2 || path[1] != ':';
}

XiResActionFindFilePathImp::XiResActionFindFilePathImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeVarString));
    const XiArgumentSlot slots[] = {
        {kXiKwSearchPath, &searchPath_}, {kXiKwSearchedFile, &fileName_}, {kXiKwSearchStartDir, &startDir_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionFindFilePathImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(searchPath_, context);
    XiBindStatementArgument(fileName_, context);
    XiBindStatementArgument(startDir_, context);
}

ExecuteStatus XiResActionFindFilePathImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    const XiString path = Search(context);
    XiSetResult(result, XiValue(path));
    return kXiExecuteGoOn;
}

XiString XiResActionFindFilePathImp::Search(const XiResVariableContext& context) {
    if (!fileName_.IsEvaluable())
        return XiString();
    const XiString name = XiArgumentText(fileName_, context);
    const XiString searchPath = searchPath_.IsEmpty() ? XiString() : XiArgumentText(searchPath_, context);
    const XiString startDir = startDir_.IsEmpty() ? XiString() : XiArgumentText(startDir_, context);

    XiString saved;
    XinDirectoryGetCurrent(saved);
    if (!startDir.IsEmpty() && !XinDirectorySetCurrent(startDir))
        return XiString();
    XiError errors;
    GetActionErrors(errors);
    XiString found;
    {
        auto stream = XiMake<XiResFileStreamImp>(name, searchPath, errors, XiHandleBase(), XiString());
        stream->GetFileName(found);
    }
    if (!startDir.IsEmpty())
        XinDirectorySetCurrent(saved);
    if (found.IsEmpty() || !XiIsRelativePath(found))
        return found;
    XiString whole = startDir.IsEmpty() ? saved : startDir;
    whole += "/";
    whole += found;
    return XiResProjectImp::CanonicalPath(whole);
}

bool XiResActionFindFilePathImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionFindFilePathImp>);
}
