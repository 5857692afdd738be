/*
 * Builds the schema entries that let the runner's scripts contain Library blocks and project
 * statements, and adds them to the statement list it is given. Helpers make single properties,
 * which are then assembled into composites, and one function outside the unnamed namespace
 * attaches the results. Keyword ids are shared between entries under different names: 1046 is File
 * in a Library, Path in ProjectOpen and FileName in CreateResource. An id therefore has a meaning
 * only within its own composite.
 */
#include "tests/script_run/library_project_schema.h"

#include <initializer_list>

#include "project/actions/definition_writing.h"
#include "project/actions/project_open.h"
#include "project/actions/project_resources.h"

namespace scriptrun {

namespace {

using Composite = XiHandle<XiResCompositePropertyImp>;

// Wraps the new property in the XiResProperty that AddProperty takes; kind decides what value the
// property accepts.
XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    return XiResProperty(XiMake<XiResPropertyImp>(XiString(name), id, kind));
}

// The type keywords of library arguments, the date among them (which no
// library argument may have).
XiResProperty LibraryTypes() {
    auto type = XiMake<XiResKeywordPropertyImp>(XiString("Type"), 1005);
    // Date has to be a known keyword here, so that Type(Date) is read as a type and the
    // declaration draws its own fault, 101/703, which library_calls_test.cpp expects.
    const struct {
        const char* name;
        XiResKeywordId id;
    } types[] = {{"String", 1007}, {"ShortInt", 1008}, {"LongInt", 1009},
                 {"Float", 1010},  {"Double", 1011},   {"Numeric", 1012},
                 {"Date", 1014},   {"Boolean", 1016},  {"VarString", 1017}};
    for (const auto& t : types)
        type->AddKeyword(XiMake<XiResKeywordImp>(XiString(t.name), t.id));
    return XiResProperty(type);
}

// Argument and Result share this shape and differ only in name and id, so a property added here
// becomes available to both. Being repeatable is what lets a function list several arguments.
Composite ArgumentDeclaration(const char* name, XiResKeywordId id) {
    auto argument = XiMake<XiResCompositePropertyImp>(XiString(name), id);
    argument->SetRepeatable(true);
    argument->AddProperty(Simple("Name", 1004, kXiKindName), 0);
    argument->AddProperty(LibraryTypes(), 0);
    argument->AddProperty(Simple("ByReference", 1038, kXiKindBoolean), 0);
    return argument;
}

// Function is nested inside Library and both are repeatable, so a script may hold several
// libraries with several functions each. ScriptName may be left out, in which case scripts call
// the function by its EntryName.
Composite LibraryDeclaration() {
    auto function = XiMake<XiResCompositePropertyImp>(XiString("Function"), 1034);
    function->SetRepeatable(true);
    function->AddProperty(Simple("EntryName", 1074, kXiKindName), 0);
    function->AddProperty(Simple("ScriptName", 1075, kXiKindName), 0);
    function->AddProperty(Simple("StandardCall", 1088, kXiKindBoolean), 0);
    function->AddProperty(XiResProperty(ArgumentDeclaration("Argument", 1037)), 0);
    function->AddProperty(XiResProperty(ArgumentDeclaration("Result", 1036)), 0);
    auto library = XiMake<XiResCompositePropertyImp>(XiString("Library"), 1073);
    library->SetRepeatable(true);
    library->AddProperty(Simple("File", 1046, kXiKindString), 0);
    library->AddProperty(XiResProperty(function), 0);
    return library;
}

struct Argument {
    const char* name;
    XiResKeywordId id;
    // True for the Project of ProjectOpen and ProjectCreate and for the Handle of WriteResource
    // and ReadResource. The default lets other entries be written with two values, such as
    // {"Path", 1046}.
    bool output = false;
};

XiResProperty Expression(const Argument& a) {
    auto property = XiMake<XiResPropertyImp>(XiString(a.name), a.id, kXiKindExpression);
    property->SetExpressionB(a.output);
    return property;
}

// Makes a statement whose arguments are all expressions, added in the order listed. Properties of
// another kind must be added to the returned composite afterwards.
Composite Statement(const char* name, XiResKeywordId code, std::initializer_list<Argument> arguments) {
    auto statement = XiMake<XiResCompositePropertyImp>(XiString(name), code);
    statement->SetRepeatable(true);
    for (const Argument& a : arguments)
        statement->AddProperty(Expression(a), 1);
    return statement;
}

} // namespace

// statements must be a set handle, since it is used at once without a check.
void AddLibraryAndProjectStatements(const Composite& statements) {
    statements->AddProperty(XiResProperty(LibraryDeclaration()), 1);
    auto add = [&](const Composite& statement) { statements->AddProperty(XiResProperty(statement), 1); };
    add(Statement("ProjectOpen", 1051,
                  {{"Path", 1046}, {"Version", 1047}, {"Project", 1048, true}, {"Writable", 1865}}));
    // Kept in a variable instead of being added directly, because FileForm is a keyword property
    // and Compatible a boolean, neither of which Statement can make.
    Composite create = Statement("ProjectCreate", 1062,
                                 {{"Path", 1046},
                                  {"Version", 1047},
                                  {"IncludePath", 1060},
                                  {"ScriptDefinition", 1061},
                                  {"Project", 1048, true}});
    auto form = XiMake<XiResKeywordPropertyImp>(XiString("FileForm"), 1064);
    form->AddKeyword(XiMake<XiResKeywordImp>(XiString("Text"), 1065));
    form->AddKeyword(XiMake<XiResKeywordImp>(XiString("Binary"), 1066));
    form->AddKeyword(XiMake<XiResKeywordImp>(XiString("Other"), 1067));
    create->AddProperty(XiResProperty(form), 1);
    create->AddProperty(Simple("Compatible", 1077, kXiKindBoolean), 1);
    add(create);
    add(Statement("CreateResource", 1057,
                  {{"Project", 1048},
                   {"Name", 1004},
                   {"FileName", 1046},
                   {"ResourceType", 1058},
                   {"StringResource", 1059}}));
    add(Statement("WriteResource", 1052, {{"Name", 1004}, {"Handle", 1049, true}, {"Project", 1048}}));
    add(Statement("ReadResource", 1814, {{"Name", 1004}, {"Handle", 1823, true}, {"Project", 1048}}));
    add(Statement("WriteProperty", 1053,
                  {{"Handle", 1049},
                   {"PropertyName", 1058},
                   {"KeywordId", 1050},
                   {"Kind", 1830},
                   {"Value", 1028},
                   {"Typed", 1876}}));
    add(Statement("TextWrite", 1866, {{"Handle", 1049}, {"Text", 1065}}));
    add(Statement("WriteEndComposite", 1054,
                  {{"Handle", 1049}, {"PropertyName", 1058}, {"KeywordId", 1050}}));
    add(Statement("WriteDone", 1055, {{"Handle", 1049}, {"Name", 1004}, {"Project", 1048}}));
}

} // namespace scriptrun
