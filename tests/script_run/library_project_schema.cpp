#include "tests/script_run/library_project_schema.h"

#include <initializer_list>

namespace scriptrun {

namespace {

using Composite = XiHandle<XiResCompositePropertyImp>;

XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    return XiResProperty(XiMake<XiResPropertyImp>(XiString(name), id, kind));
}

// The type keywords of library arguments, the date among them (which no
// library argument may have).
XiResProperty LibraryTypes() {
    auto type = XiMake<XiResKeywordPropertyImp>(XiString("Type"), 1005);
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

Composite ArgumentDeclaration(const char* name, XiResKeywordId id) {
    auto argument = XiMake<XiResCompositePropertyImp>(XiString(name), id);
    argument->SetRepeatable(true);
    argument->AddProperty(Simple("Name", 1004, kXiKindName), 0);
    argument->AddProperty(LibraryTypes(), 0);
    argument->AddProperty(Simple("ByReference", 1038, kXiKindBoolean), 0);
    return argument;
}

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

} // namespace

void AddLibraryAndProjectStatements(const Composite& statements) {
    statements->AddProperty(XiResProperty(LibraryDeclaration()), 1);
}

bool RegisterProjectStatements() {
    return true;
}

} // namespace scriptrun
