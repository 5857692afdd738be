/*
 * Runs two script statements that bring a project into the table of open projects and hand its
 * number to the script through an output argument. The constructors read the argument expressions,
 * Bind ties them to a variable context, and Execute evaluates them, constructs the project and
 * lists it through the shared ListProject. Both Execute methods set the result to false before
 * their checks and answer kXiExecuteGoOn on every path, so a failure shows in the result value
 * alone. XiOpenProjectOf leads from a number back to the project.
 */
#include "project/actions/project_open.h"

#include "core/defs/resource_reader.h"
#include "project/project.h"
#include "script/actions/live_objects.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

const XiString kActionsSchema("Actions");

// Lists a project that the statement holds a reference on and writes its
// number into the output; false (the reference given back) when no number
// is left.
bool ListProject(XiResProjectImp* project, ActionExpression& output, const XiResVariableContext& context) {
    // Number 0 means that nothing was listed. The output is written after this check, so a failed
    // listing leaves the script's variable as it was.
    const int32_t number = AddOpenProject(project);
    if (number == 0) {
        XiBaseObject::Release(project);
        return false;
    }
    XiSetOutput(output, context, XiValue(number));
    return true;
}

// Decides whether a required argument was given and whether an optional one replaces its default.
bool Present(const ActionExpression& argument) {
    return argument.IsEvaluable();
}

} // namespace

XiResProjectImp* XiOpenProjectOf(int32_t number) {
    XiImp* object = FindOpenProject(number);
    // The table also holds objects that are not projects, so the type id has to be checked before
    // the static_cast. No reference is added for the caller.
    return object && object->IsKindOf(XiResProjectImp::StaticTypeId()) ? static_cast<XiResProjectImp*>(object)
                                                                       : nullptr;
}

// ---------------------------------------------------------------------------
// Open.

XiResActionProjectOpenImp::XiResActionProjectOpenImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    // Pairs a keyword id with the member that receives its expression. A new argument needs a row
    // here and a line in Bind.
    const XiArgumentSlot slots[] = {{kXiKwPsPath, &path_},
                                    {kXiKwPsVersion, &version_},
                                    {kXiKwPsProject, &project_},
                                    {kXiKwPsWritable, &writable_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionProjectOpenImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(project_, context);
    XiBindStatementArgument(path_, context);
    XiBindStatementArgument(version_, context);
    XiBindStatementArgument(writable_, context);
}

ExecuteStatus XiResActionProjectOpenImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    if (!Present(project_) || !Present(path_))
        return kXiExecuteGoOn;
    const XiString path = XiArgumentText(path_, context);
    // An argument can be present and still evaluate to an empty text, so this is tested apart from
    // Present.
    if (path.IsEmpty())
        return kXiExecuteGoOn;
    const XiString version = Present(version_) ? XiArgumentText(version_, context) : XiString();
    const bool writable = Present(writable_) ? XiArgumentValue(writable_, context).AsBoolean() : true;
    XiError errors = XiMake<XiErrorImp>();
    // The constructor itself does the opening and reports into errors, which is why the code can
    // be tested right after it.
    XiResProject project(
        new XiResProjectImp(path, errors, XiString(), version, XiResScope(), writable ? 1 : 0, 1, 0));
    if (errors->GetCode() != 0)
        return kXiExecuteGoOn; // the handle destroys it
    // The local handle drops its own reference on return. This second one stays with the table
    // entry, or is given back by ListProject when no number is left.
    XiBaseObject::AddRef(project.Get());
    (void)project->SetActionsDefinition(kActionsSchema);
    XiSetResult(result, XiValue(ListProject(project.Get(), project_, context)));
    return kXiExecuteGoOn;
}

bool XiResActionProjectOpenImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectOpenImp>);
}

// ---------------------------------------------------------------------------
// Create.

XiResActionProjectCreateImp::XiResActionProjectCreateImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    // Keeps the count above zero while the arguments are read, so that a handle taken and dropped
    // on the half-built object cannot destroy it. The DecRef at the end balances it.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kXiKwPsPath:
                path_.Read(reader);
                break;
            case kXiKwPsVersion:
                version_.Read(reader);
                break;
            case kXiKwPsIncludePath:
                includePath_.Read(reader);
                break;
            case kXiKwPsScriptDefinition:
                scriptDefinition_.Read(reader);
                break;
            case kXiKwPsProject:
                project_.Read(reader);
                break;
            case kXiKwPsFileForm: {
                // The form is a keyword settled at reading time, not an expression, so Bind leaves
                // it out. 1066 stores 1 and 1065 stores 0; another keyword is reported and
                // fileForm_ keeps its value.
                const int32_t form = reader.GetKeyword();
                if (form == kXiKwPsFormText || form == kXiKwPsFormBinary)
                    fileForm_ = form == kXiKwPsFormBinary ? 1 : 0;
                else
                    reader.ReportBadValue();
                break;
            }
            // Without this case the property would reach the default branch and be reported as
            // unknown.
            case kXiKwPsIgnored:
                (void)reader.GetBoolean();
                break;
            default:
                reader.ReportUnknownProperty();
                break;
            }
        }
    }
    DecRef();
}

void XiResActionProjectCreateImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(project_, context);
    XiBindStatementArgument(path_, context);
    XiBindStatementArgument(scriptDefinition_, context);
    XiBindStatementArgument(version_, context);
    XiBindStatementArgument(includePath_, context);
}

ExecuteStatus XiResActionProjectCreateImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    if (!Present(project_) || !Present(path_))
        return kXiExecuteGoOn;
    auto text = [&](ActionExpression& argument) {
        return Present(argument) ? XiArgumentText(argument, context) : XiString();
    };
    const XiString scriptDefinition = text(scriptDefinition_);
    const XiString version = text(version_);
    const XiString includePath = text(includePath_);
    // The same group is passed to the constructor and kept here, so its code can be read and its
    // errors forwarded afterwards.
    auto errors = XiMake<XiErrorGroupImp>(0);
    auto* project = new XiResProjectImp(XiArgumentText(path_, context), XiError(errors), includePath,
                                        scriptDefinition, XiString(), version, fileForm_);
    // No local handle exists here, so this is the statement's one reference. After ListProject
    // answers false the project must not be touched.
    XiBaseObject::AddRef(project);
    const bool success = errors->GetCode() == 0;
    if (success) {
        (void)project->SetActionsDefinition(kActionsSchema);
    } else {
        XiError notes;
        GetActionNoteErrors(notes);
        if (notes.IsSet())
            errors->ForwardTo(notes);
    }
    // Runs after a failed creation too: the script can receive a valid number together with a
    // false result.
    const bool listed = ListProject(project, project_, context);
    XiSetResult(result, XiValue(success && listed));
    return kXiExecuteGoOn;
}

bool XiResActionProjectCreateImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectCreateImp>);
}
