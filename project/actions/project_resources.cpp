/*
 * Runs three script statements on a project that is already open and is found by the number the
 * script passes: declaring a resource, starting to write one and starting to read one. Writing and
 * reading share HandleStatementProject for their first checks, then get a node builder or a
 * reader, enter it in the table of live objects and store its number in the handle argument.
 * Writing asks the project for the resource's definition by name, so the resource has to be
 * declared first. On failure the result stays false, no output is written and the script goes on.
 */
#include "project/actions/project_resources.h"

#include <memory>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "project/actions/project_open.h"
#include "project/project.h"
#include "script/actions/live_objects.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

namespace {

// Takes pointers because an initializer_list of expressions would hold copies of them. Stops at
// the first argument that is missing.
bool AllPresent(std::initializer_list<const ActionExpression*> arguments) {
    for (const ActionExpression* argument : arguments) {
        if (!argument->IsEvaluable())
            return false;
    }
    return true;
}

// Answers null when the number names no open project, so callers must test the pointer before
// using it.
XiResProjectImp* ProjectOf(ActionExpression& argument, const XiResVariableContext& context) {
    return XiOpenProjectOf(XiArgumentLong(argument, context));
}

// Binding changes the expressions in place, hence pointers to the members themselves. A member
// left out of the list would be evaluated without having been bound.
void BindAll(std::initializer_list<ActionExpression*> arguments, const XiResVariableContext& context) {
    for (ActionExpression* argument : arguments)
        XiBindStatementArgument(*argument, context);
}

// The first steps of the statements over a resource handle (write, read):
// the focus validated, the result false, and the open project once the
// name, the handle and the project are all given; null otherwise.
XiResProjectImp* HandleStatementProject(ActionExpression& name, ActionExpression& handle,
                                        ActionExpression& project, const XiResVariableContext& context,
                                        const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    // Checked before the project's number is evaluated, so a statement with a missing argument
    // evaluates nothing.
    if (!AllPresent({&name, &handle, &project}))
        return nullptr;
    // A missing argument and an unknown number both come back as null. The caller treats them
    // alike, since the result is already false.
    return ProjectOf(project, context);
}

} // namespace

// ---------------------------------------------------------------------------
// Create resource.

XiResActionProjectCreateResourceImp::XiResActionProjectCreateResourceImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    const XiArgumentSlot slots[] = {{kXiKwPsProject, &project_},
                                    {kXiKwPsName, &name_},
                                    {kXiKwPsPath, &fileName_},
                                    {kXiKwPsTypeName, &resourceType_},
                                    {kXiKwPsStringResource, &stringResource_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionProjectCreateResourceImp::Bind(const XiResVariableContext& context) {
    // The optional argument is bound as well, because Execute evaluates it whenever it is present.
    BindAll({&project_, &name_, &fileName_, &resourceType_, &stringResource_}, context);
}

ExecuteStatus XiResActionProjectCreateResourceImp::Execute(const XiResVariableContext& context,
                                                           const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    // stringResource_ is left out of this test on purpose: its absence means false and does not
    // stop the statement.
    if (!AllPresent({&project_, &name_, &fileName_, &resourceType_}))
        return kXiExecuteGoOn;
    const bool stringResource =
        stringResource_.IsEvaluable() && XiArgumentValue(stringResource_, context).AsBoolean();
    XiResProjectImp* project = ProjectOf(project_, context);
    if (!project)
        return kXiExecuteGoOn;
    const XiString typeName = XiArgumentText(resourceType_, context);
    const XiString fileName = XiArgumentText(fileName_, context);
    const XiString name = XiArgumentText(name_, context);
    // The project's own answer becomes the result, so a refused resource reads as false without a
    // further test here.
    XiSetResult(result, XiValue(project->AddResource(name, fileName, typeName, stringResource ? 1 : 0,
                                                     XiString(), XiString())));
    return kXiExecuteGoOn;
}

bool XiResActionProjectCreateResourceImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectCreateResourceImp>);
}

// ---------------------------------------------------------------------------
// Write resource.

XiResActionProjectWriteResourceImp::XiResActionProjectWriteResourceImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    // The handle is read under the write keyword here and under the read keyword in the read
    // statement, although both members are called handle_.
    const XiArgumentSlot slots[] = {
        {kXiKwPsName, &name_}, {kXiKwPsWriteHandle, &handle_}, {kXiKwPsProject, &project_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionProjectWriteResourceImp::Bind(const XiResVariableContext& context) {
    BindAll({&name_, &handle_, &project_}, context);
}

ExecuteStatus XiResActionProjectWriteResourceImp::Execute(const XiResVariableContext& context,
                                                          const XiValue& result) {
    XiResProjectImp* project = HandleStatementProject(name_, handle_, project_, context, result);
    if (!project)
        return kXiExecuteGoOn;
    const XiString name = XiArgumentText(name_, context);
    const XiResProperty definition = project->GetResourceDefinition(name);
    // Guards the cast below: a builder can be made for a composite definition and for nothing
    // else. A name without such a definition ends the statement with false.
    if (!definition.HoldsKind<XiResCompositePropertyImp>())
        return kXiExecuteGoOn;
    auto builder = std::make_unique<XiResNodeBuilder>(XiHandle<XiResCompositePropertyImp>::Cast(definition));
    // The builder is moved into the call and must not be used here afterwards. The entry also
    // receives the project and the resource name.
    const int32_t number = AddWriteHandle(XiHandle<XiImp>(project), name, std::move(builder));
    if (number == 0)
        return kXiExecuteGoOn;
    // The number is stored before the result turns true, so a true result means that the variable
    // holds a usable handle number.
    XiSetOutput(handle_, context, XiValue(number));
    XiSetResult(result, XiValue(true));
    return kXiExecuteGoOn;
}

bool XiResActionProjectWriteResourceImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectWriteResourceImp>);
}

// ---------------------------------------------------------------------------
// Read resource.

XiResActionProjectReadResourceImp::XiResActionProjectReadResourceImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    const XiArgumentSlot slots[] = {
        {kXiKwPsName, &name_}, {kXiKwPsReadHandle, &handle_}, {kXiKwPsProject, &project_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionProjectReadResourceImp::Bind(const XiResVariableContext& context) {
    BindAll({&name_, &handle_, &project_}, context);
}

ExecuteStatus XiResActionProjectReadResourceImp::Execute(const XiResVariableContext& context,
                                                         const XiValue& result) {
    XiResProjectImp* project = HandleStatementProject(name_, handle_, project_, context, result);
    if (!project)
        return kXiExecuteGoOn;
    XiResource reader;
    // The reader is filled through the first argument, and its being empty is the one sign of
    // failure tested here.
    project->GetResource(reader, XiArgumentText(name_, context), 0, XiString(), 0);
    if (reader.IsEmpty())
        return kXiExecuteGoOn;
    // Number 0 means that the reader was not listed; the statement then ends with the false result
    // set at its start and leaves the variable alone.
    const int32_t number = AddReadHandle(XiHandle<XiImp>(project), reader);
    if (number == 0)
        return kXiExecuteGoOn;
    XiSetOutput(handle_, context, XiValue(number));
    XiSetResult(result, XiValue(true));
    return kXiExecuteGoOn;
}

bool XiResActionProjectReadResourceImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionProjectReadResourceImp>);
}
