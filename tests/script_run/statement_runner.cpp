/*
 * Turns script text into a bound statement group and runs it for the tests. A schema of nested
 * properties, built once, says which words may stand in a block and under which id; its blocks
 * refer back to one shared statement list. Load passes the text through a temporary file, the
 * parser and the reader, makes the group and binds it, and Run executes it. Each runner replaces
 * the process-wide registry, string table and note receiver, and its destructor empties them
 * without restoring earlier ones. An outer runner should therefore load and run its script before
 * an inner one is made.
 */
#include "tests/script_run/statement_runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"
#include "db/core/schema_info_actions.h"
#include "project/actions/registration.h"
#include "script/actions/array_size_change.h"
#include "script/actions/branch_statements.h"
#include "script/actions/jump_statements.h"
#include "script/actions/loop_statements.h"
#include "script/actions/registration.h"
#include "script/actions/return_statement.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/script/model/model_test_support.h"
#include "tests/script_run/builtin_schema.h"
#include "tests/script_run/library_project_schema.h"

namespace scriptrun {

namespace {

using Composite = XiHandle<XiResCompositePropertyImp>;

// Repeatable is the default because statements such as Do and Break may stand many times in one
// list. Fields such as Name pass false.
XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind, bool repeatable = true) {
    auto property = XiMake<XiResPropertyImp>(XiString(name), id, kind);
    property->SetRepeatable(repeatable);
    return property;
}

// Refers to the statement list by handle and does not copy its present entries. A block can
// therefore be made while the list is still being filled, and blocks can nest to any depth.
Composite Block(const char* name, XiResKeywordId id, const Composite& statements) {
    auto block = XiMake<XiResCompositePropertyImp>(XiString(name), id);
    block->SetRepeatable(true);
    block->AddInclude(XiResProperty(statements), 0);
    return block;
}

// Makes a new property on each call, so no two definitions share a Type child. The table ties each
// word to its id: Type(LongInt) gives 1009. A new type needs one more entry here.
XiResProperty TypeKeywords() {
    auto type = XiMake<XiResKeywordPropertyImp>(XiString("Type"), 1005);
    const struct {
        const char* name;
        XiResKeywordId id;
    } types[] = {{"String", 1007}, {"ShortInt", 1008}, {"LongInt", 1009},
                 {"Double", 1011}, {"Boolean", 1016},  {"VarString", 1017}};
    for (const auto& t : types)
        type->AddKeyword(XiMake<XiResKeywordImp>(XiString(t.name), t.id));
    return XiResProperty(type);
}

// Built afresh for the statement list, for classes and for ComClass blocks, so a property added to
// one result would not show up in the others.
Composite VariableDefinition() {
    auto variable = XiMake<XiResCompositePropertyImp>(XiString("Variable"), 1003);
    variable->SetRepeatable(true);
    variable->AddProperty(Simple("Name", 1004, kXiKindName, false), 0);
    variable->AddProperty(TypeKeywords(), 0);
    variable->AddProperty(Simple("Length", 1006, kXiKindInteger, false), 0);
    // The constructor call gives the element type of the dimensions after it.
    variable->AddProperty(Simple("New", 1045, kXiKindExpression, false), 0);
    // Repeatable, with one entry for each dimension: Dimension(2) Dimension(2) declares a grid of
    // two by two.
    variable->AddProperty(Simple("Dimension", 1041, kXiKindInteger), 0);
    variable->AddProperty(Simple("Class", 1042, kXiKindName, false), 0);
    variable->AddProperty(Simple("Server", 1846, kXiKindExpression, false), 0);
    variable->AddProperty(Simple("DispatchName", 1781, kXiKindString, false), 0);
    return variable;
}

// Argument{ Name(a) Type(LongInt) ByReference(TRUE) Default(1) Optional(TRUE) Class(Point) }
Composite ArgumentDefinition() {
    auto argument = XiMake<XiResCompositePropertyImp>(XiString("Argument"), 1037);
    argument->SetRepeatable(true);
    argument->AddProperty(Simple("Name", 1004, kXiKindName, false), 0);
    argument->AddProperty(TypeKeywords(), 0);
    argument->AddProperty(Simple("Length", 1006, kXiKindInteger, false), 0);
    argument->AddProperty(Simple("ByReference", 1038, kXiKindBoolean, false), 0);
    argument->AddProperty(Simple("Default", 1759, kXiKindExpression, false), 0);
    argument->AddProperty(Simple("Optional", 1789, kXiKindBoolean, false), 0);
    argument->AddProperty(Simple("Class", 1042, kXiKindName, false), 0);
    // Unlike Name or Length, this keeps the repeatable default, so an argument can have several
    // dimensions.
    argument->AddProperty(Simple("Dimension", 1041, kXiKindInteger), 0);
    return argument;
}

// Function{ Name(f) Argument{...} Result{ Type(LongInt) } Body{ ... } }; the
// same composite serves methods, constructors and destructors.
Composite FunctionDefinition(const char* name, XiResKeywordId id, const Composite& statements) {
    auto function = XiMake<XiResCompositePropertyImp>(XiString(name), id);
    function->SetRepeatable(true);
    function->AddProperty(Simple("Name", 1004, kXiKindName, false), 0);
    function->AddProperty(XiResProperty(ArgumentDefinition()), 0);
    // Unlike Argument and Body, Result is not marked repeatable: a function has one result type.
    auto result = XiMake<XiResCompositePropertyImp>(XiString("Result"), 1036);
    result->AddProperty(TypeKeywords(), 0);
    result->AddProperty(Simple("Length", 1006, kXiKindInteger, false), 0);
    result->AddProperty(Simple("Class", 1042, kXiKindName, false), 0);
    function->AddProperty(XiResProperty(result), 0);
    // The body takes the whole statement list, so it may hold locals, loops and even further
    // function definitions.
    function->AddProperty(XiResProperty(Block("Body", 1030, statements)), 0);
    function->AddProperty(Simple("Class", 1042, kXiKindName, false), 0);
    // The number 1045 is also that of New in a variable definition; the enclosing composite
    // decides which word goes with it.
    function->AddProperty(Simple("BaseCall", 1045, kXiKindExpression, false), 0);
    return function;
}

// The declaration of a built-in class's method or constructor:
// Operation{ Name(Add) Argument{ Name(object) Id(1911) Type(Expression) } }.
Composite BuiltInDeclaration(const char* name, XiResKeywordId id) {
    // These declarations have a numbering of their own: Name is 2 here but 1004 in a function
    // definition. Keep the two sets apart when adding a property.
    auto argument = XiMake<XiResCompositePropertyImp>(XiString("Argument"), 1);
    argument->SetRepeatable(true);
    argument->AddProperty(Simple("Name", 2, kXiKindName, false), 0);
    argument->AddProperty(Simple("Id", 3, kXiKindInteger, false), 0);
    auto kind = XiMake<XiResKeywordPropertyImp>(XiString("Type"), 4);
    kind->AddKeyword(XiMake<XiResKeywordImp>(XiString("Expression"), 17));
    argument->AddProperty(XiResProperty(kind), 0);
    auto declaration = XiMake<XiResCompositePropertyImp>(XiString(name), id);
    declaration->SetRepeatable(true);
    declaration->AddProperty(Simple("Name", 2, kXiKindName, false), 0);
    declaration->AddProperty(XiResProperty(argument), 0);
    return declaration;
}

// One composite serves two shapes, a class written in script with Name, Variable and Method, and a
// built-in one with Kind, BuiltIn and Operation. Nothing in the schema itself stops a script from
// mixing them.
Composite ClassDefinition(const Composite& statements) {
    auto classDef = XiMake<XiResCompositePropertyImp>(XiString("Class"), 1042);
    classDef->SetRepeatable(true);
    classDef->AddProperty(Simple("Name", 1004, kXiKindName, false), 0);
    classDef->AddProperty(Simple("Base", 1089, kXiKindName, false), 0);
    classDef->AddProperty(XiResProperty(VariableDefinition()), 0);
    classDef->AddProperty(XiResProperty(FunctionDefinition("Method", 1034, statements)), 0);
    classDef->AddProperty(XiResProperty(FunctionDefinition("Constructor", 1043, statements)), 0);
    classDef->AddProperty(XiResProperty(FunctionDefinition("Destructor", 1044, statements)), 0);
    // A built-in class: Class{ Kind(1912) BuiltIn(ObjectList) Operation{...} Create{...} }
    classDef->AddProperty(Simple("Kind", 3, kXiKindInteger, false), 0);
    classDef->AddProperty(Simple("BuiltIn", 2, kXiKindName, false), 0);
    classDef->AddProperty(XiResProperty(BuiltInDeclaration("Operation", 49)), 0);
    classDef->AddProperty(XiResProperty(BuiltInDeclaration("Create", 50)), 0);
    return classDef;
}

// ComClass{ Name(Sheet) ProgId("Test.Sheet") Variable{ ... DispatchName("Cells") }
// Method{ Name(f) DispatchName("F") Invoke(Get) Argument{...} Result{...} } }
Composite ComClassDefinition(const Composite& statements) {
    // FunctionDefinition returns a new composite each time, so the properties added below do not
    // reach the Method of an ordinary class.
    auto method = FunctionDefinition("Method", 1034, statements);
    // The method's dispatch name has id 1782, while the same word in a variable has 1781.
    method->AddProperty(Simple("DispatchName", 1782, kXiKindString, false), 0);
    auto invoke = XiMake<XiResKeywordPropertyImp>(XiString("Invoke"), 1793);
    invoke->AddKeyword(XiMake<XiResKeywordImp>(XiString("Put"), 1790));
    invoke->AddKeyword(XiMake<XiResKeywordImp>(XiString("Get"), 1791));
    invoke->AddKeyword(XiMake<XiResKeywordImp>(XiString("Call"), 1792));
    method->AddProperty(XiResProperty(invoke), 0);
    auto com = XiMake<XiResCompositePropertyImp>(XiString("ComClass"), 1783);
    com->SetRepeatable(true);
    com->AddProperty(Simple("Name", 1004, kXiKindName, false), 0);
    com->AddProperty(Simple("ProgId", 1780, kXiKindString, false), 0);
    com->AddProperty(XiResProperty(VariableDefinition()), 0);
    com->AddProperty(XiResProperty(method), 0);
    return com;
}

// The schema: a root whose properties, like those of every nested block,
// are the statements and variable declarations of one list.
struct Schema {
    // The order matters at both ends: the statement list must exist before a block can refer to
    // it, and the numbering must wait until the last property is in.
    Schema() {
        statements = XiMake<XiResCompositePropertyImp>(XiString("Statements"), 9000);
        root = XiMake<XiResCompositePropertyImp>(XiString("Script"), -1);
        // The root includes the list while it is still empty. What is added below is seen through
        // the same handle.
        root->AddInclude(XiResProperty(statements), 0);

        statements->AddProperty(XiResProperty(VariableDefinition()), 1);
        statements->AddProperty(XiResProperty(FunctionDefinition("Function", 1034, statements)), 1);
        statements->AddProperty(XiResProperty(ClassDefinition(statements)), 1);
        statements->AddProperty(XiResProperty(ComClassDefinition(statements)), 1);
        // The statement codes serve as property ids here. A new statement needs its code in the
        // schema as well as a maker registered under it.
        statements->AddProperty(Simple("Do", kDo, kXiKindExpression), 1);
        statements->AddProperty(Simple("Abort", kAbort, kXiKindExpression), 1);
        statements->AddProperty(Simple("Break", kBreak, kXiKindExpression), 1);
        statements->AddProperty(Simple("Continue", kContinue, kXiKindExpression), 1);
        statements->AddProperty(Simple("Return", kReturn, kXiKindExpression), 1);
        statements->AddProperty(XiResProperty(Block("While", kWhile, statements)), 1);
        statements->AddProperty(XiResProperty(Block("Group", kGroup, statements)), 1);

        // Then and Else are separate blocks and neither needs the other: If { Condition(i == 0)
        // Else { ... } } is accepted.
        auto branch = XiMake<XiResCompositePropertyImp>(XiString("If"), kIf);
        branch->SetRepeatable(true);
        branch->AddProperty(Simple("Condition", kXiKwCondition, kXiKindExpression, false), 0);
        branch->AddProperty(XiResProperty(Block("Then", kXiKwThen, statements)), 0);
        branch->AddProperty(XiResProperty(Block("Else", kXiKwElse, statements)), 0);
        statements->AddProperty(XiResProperty(branch), 1);

        auto choice = XiMake<XiResCompositePropertyImp>(XiString("Switch"), kSwitch);
        choice->SetRepeatable(true);
        choice->AddProperty(Simple("Selector", kXiKwCondition, kXiKindExpression, false), 1);
        auto entry = XiMake<XiResCompositePropertyImp>(XiString("Case"), kXiKwCase);
        entry->SetRepeatable(true);
        // Repeatable, so one case can have several labels, as in Case { Value(2) Value(NULL) Body
        // { ... } }.
        entry->AddProperty(Simple("Value", kXiKwCaseValue, kXiKindExpression), 1);
        entry->AddProperty(XiResProperty(Block("Body", kXiKwCaseBody, statements)), 1);
        choice->AddProperty(XiResProperty(entry), 1);
        choice->AddProperty(XiResProperty(Block("Default", kXiKwDefault, statements)), 1);
        statements->AddProperty(XiResProperty(choice), 1);

        auto resize = XiMake<XiResCompositePropertyImp>(XiString("ArraySizeChange"), kArraySizeChange);
        resize->SetRepeatable(true);
        resize->AddProperty(Simple("Array", kXiKwResizedArray, kXiKindExpression, false), 1);
        // One Size for each dimension, in order. The schema does not compare their number with the
        // array; that check comes when the statement is bound.
        resize->AddProperty(Simple("Size", kXiKwNewSize, kXiKindExpression), 1);
        statements->AddProperty(XiResProperty(resize), 1);
        AddBuiltinStatements(statements);
        AddLibraryAndProjectStatements(statements);
        // Runs once over the finished tree, so further statements have to be added above it.
        root->Renumber();
    }
    Composite statements;
    Composite root;
};

// Built on the first call and then shared by all runners of the process. It is const because a
// change made for one script would alter the reading of the next.
const Schema& TheSchema() {
    static const Schema schema;
    return schema;
}

} // namespace

void RegisterStatements() {
    // Every new runner registers again in the same process, so the registry has to be emptied
    // before the makers are added.
    ClearActionMakers();
    // The plain statement group: the runner has no runtime behind it.
    EXPECT_TRUE(XiResActionGroupImp::Register(kGroup));
    EXPECT_TRUE(RegisterScriptStatements());
    EXPECT_TRUE(RegisterProjectStatements());
    EXPECT_TRUE(RegisterSchemaInfoStatements());
}

StatementRunner::StatementRunner()
    : global_(XiMake<XiResVariableContextImp>()), errors_(XiMake<XiErrorGroupImp>(0)),
      notes_(XiMake<XiErrorGroupImp>(0)) {
    // The test strings replace whatever the table held. Their texts carry the message id after a
    // '#', which IdsOf reads back.
    ClearStringTable();
    XiStringTableAppend(new modeltest::IdStrings);
    RegisterStatements();
    // Notes of any script run from now on land in this runner, even those of a script loaded by an
    // earlier one.
    SetActionNoteErrors(XiError(notes_));
}

StatementRunner::~StatementRunner() {
    SetActionNoteErrors(XiError());
    // The constructor sets no plain receiver, but a test may have done so. Emptying it here keeps
    // that object from being reported to after the test.
    SetActionErrors(XiError());
    ClearActionMakers();
    SetGroupActionCreator(nullptr);
    ClearStringTable();
}

// True means only that a group exists. Words that were not known and expressions that did not bind
// are still listed in errors_, so callers check ErrorIds too.
bool StatementRunner::Load(const char* text) {
    // Read from a file, as a project's scripts are, so that errors carry
    // their line and file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("script_run_" + std::to_string(::getpid()) + ".qns");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading. Truncation matters because the name depends on the
    // process alone and is used again by each load.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    auto stream = XiMake<XiResFileStreamImp>(XiString(path.c_str()), XiString(), XiError(errors_),
                                             XiHandleBase(), XiString());
    auto parser = XiMake<XiResParseImp>(stream, XiError(errors_), 0);
    XiResourceImp reader(XiResStream(parser), XiResProperty(TheSchema().root), global_, XiError(errors_),
                         nullptr, 0, 1, 1);
    MakeGroupAction(group_, reader, global_);
    // The file has to last until the group is made, and goes before the early return so that both
    // outcomes delete it.
    std::filesystem::remove(path);
    if (group_.IsEmpty())
        return false;
    group_->Bind(global_);
    return true;
}

// Needs a Load that returned true, as group_ is not checked. It may be called repeatedly on the
// same binding.
ExecuteStatus StatementRunner::Run() {
    return group_->Execute(global_, XiValue());
}

// The -1 lies outside the statuses the tests expect from a run, 0 to 4, so a failed load cannot
// pass for one of them.
int32_t StatementRunner::LoadAndRun(const char* text) {
    return Load(text) ? Run() : -1;
}

// A refused declaration fails the test but lets it go on.
void StatementRunner::Declare(const char* name, int32_t typeCode, const char* value) {
    EXPECT_TRUE(global_->AddVariable(modeltest::Declared(name, typeCode, value), false));
}

// Looks in the group's own scope first, so a local hides a global of the same name, and works
// before Load too. The result refers to the variable's own value: the test fixture sets variables
// to null through it.
XiValue StatementRunner::Value(const char* name) const {
    XiHandle<XiVariableImp> variable;
    XiResVariableContext local;
    if (group_.IsSet())
        group_->GetLocalContext(local);
    if (local.IsSet())
        local->LookupVariable(variable, XiString(name));
    if (variable.IsEmpty())
        global_->LookupVariable(variable, XiString(name));
    return variable.IsSet() ? XiValue(variable->GetValueHandle()) : XiValue();
}

std::string StatementRunner::ErrorIds() const {
    return IdsOf(errors_);
}

std::string StatementRunner::NoteIds() const {
    return IdsOf(notes_);
}

// Reads the id from the message text, as the error itself gives only its code. An empty list gives
// an empty string.
std::string IdsOf(const XiHandle<XiErrorGroupImp>& errors) {
    std::string out;
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i) {
        const XiErrorImp* error = errors->GetErrorAt(i);
        const std::string text = error->GetMessage().c_str();
        // The search runs from the end, so a '#' in a file name ahead of the id does no harm.
        const size_t at = text.rfind('#');
        if (!out.empty())
            out += ' ';
        // Conversion stops at the first character that is no digit: code 101 with "#644 i + 1"
        // becomes "101/644". A text without '#' gives "101/?".
        out +=
            std::to_string(error->GetCode()) + "/" +
            (at == std::string::npos ? std::string("?") : std::to_string(std::atoi(text.c_str() + at + 1)));
    }
    return out;
}

} // namespace scriptrun
