/*
 * Builds trees of property definitions that say which keywords a script may contain, and checks a
 * project file against one of them. Small factory functions make leaf properties and groups, named
 * by literal text or by message text id. The schema functions hang these under a root with
 * AddProperty, let one group accept another's members through AddInclude, and call Renumber on the
 * finished tree. The check parses a file with the project schema and takes its verdict from an
 * error group of its own.
 */
#include "project/project_schema.h"

#include "core/defs/keyword.h"
#include "core/xin_services.h"
#include "project/project.h"
#include "project/resource_entry.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"
#include "script/model/variable_context.h"

namespace {

using Composite = XiHandle<XiResCompositePropertyImp>;

// Makes a leaf property. The repeatable setting is written on every call, so a caller that leaves
// it out gets false, whatever the constructor sets.
XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind, bool repeatable = false) {
    XiHandle<XiResPropertyImp> property(new XiResPropertyImp(XiString(name), id, kind));
    property->SetRepeatable(repeatable);
    return property;
}

XiResProperty SimpleById(int32_t nameId, XiResKeywordId id, XiResPropertyKind kind, bool repeatable = false) {
    XiHandle<XiResPropertyImp> property(new XiResPropertyImp(nameId, id, kind));
    property->SetRepeatable(repeatable);
    return property;
}

// Returns the composite's own handle type rather than the general XiResProperty, because callers
// go on to fill the group with AddProperty and AddInclude.
Composite Group(const char* name, XiResKeywordId id, bool repeatable = false) {
    Composite composite(new XiResCompositePropertyImp(XiString(name), id));
    composite->SetRepeatable(repeatable);
    return composite;
}

Composite GroupById(int32_t nameId, XiResKeywordId id, bool repeatable = false) {
    Composite composite(new XiResCompositePropertyImp(nameId, id));
    composite->SetRepeatable(repeatable);
    return composite;
}

// A keyword definition entry: name, id and hidden flag.
Composite KeywordEntry() {
    // Repeatable, so one property definition can list several keyword entries.
    Composite entry = GroupById(506, kXiKwKeywordEntry, true);
    entry->AddProperty(SimpleById(501, kXiKwName, kXiKindName), 0);
    entry->AddProperty(SimpleById(502, kXiKwId, kXiKindInteger), 0);
    entry->AddProperty(SimpleById(535, kXiKwHidden, kXiKindBoolean), 0);
    return entry;
}

// The group of a property definition (keyword 1), which nests itself.
Composite PropertyDefinition() {
    // Each call builds a separate tree. The script definition schema calls this for its root and
    // for three of its groups, and those uses share no nodes.
    Composite definition = GroupById(500, kXiKwChildProperty, true);
    definition->AddProperty(SimpleById(501, kXiKwName, kXiKindName), 0);
    definition->AddProperty(SimpleById(502, kXiKwId, kXiKindInteger), 0);
    definition->AddProperty(SimpleById(523, kXiKwDescription, kXiKindString), 0);
    definition->AddProperty(SimpleById(524, kXiKwRequired, kXiKindBoolean), 0);
    definition->AddProperty(SimpleById(525, kXiKwFlag21, kXiKindBoolean), 0);
    definition->AddProperty(SimpleById(504, kXiKwRepeatable, kXiKindBoolean), 0);
    definition->AddProperty(SimpleById(527, kXiKwDisplayValue, kXiKindBoolean), 0);
    definition->AddProperty(SimpleById(532, kXiKwText32, kXiKindString), 0);
    definition->AddProperty(SimpleById(534, kXiKwFlag35, kXiKindBoolean), 0);
    definition->AddProperty(SimpleById(535, kXiKwHidden, kXiKindBoolean), 0);
    definition->AddProperty(SimpleById(537, kXiKwNumber44, kXiKindInteger), 0);

    XiHandle<XiResKeywordPropertyImp> type(new XiResKeywordPropertyImp(503, kXiKwType));
    // Each pair is the text id of a word and the keyword id it stands for: {509, 10} gives the
    // word of text 509 the id 10. The ids do not run in step (529 gives 31, then 513 gives 14), so
    // a pair has to be moved or changed as a whole.
    const int32_t types[][2] = {{509, 10}, {510, 11}, {511, 12}, {512, 13}, {529, 31}, {513, 14},
                                {514, 15}, {516, 39}, {521, 17}, {533, 33}, {515, 16}, {536, 45}};
    for (const auto& t : types)
        type->AddKeyword(XiResKeyword(new XiResKeywordImp(t[0], t[1])));
    definition->AddProperty(type, 0);

    definition->AddProperty(KeywordEntry(), 0);
    // Includes and nested definitions share one ordinal.
    definition->AddProperty(SimpleById(505, kXiKwInclude, kXiKindName, true), 1);
    // The nesting uses a second group of the same name and id, which takes its members from
    // definition by an include. Definition then holds a group that accepts what definition itself
    // accepts, without being added to itself.
    Composite nested = GroupById(500, kXiKwChildProperty, true);
    nested->AddInclude(definition, 0);
    definition->AddProperty(nested, 1);
    // A list accepts the members of a definition through the include, and gets include names of
    // its own at ordinal 0.
    Composite list = GroupById(528, kXiKwPropertyList, true);
    list->AddInclude(definition, 0);
    list->AddProperty(SimpleById(505, kXiKwInclude, kXiKindName, true), 0);
    definition->AddProperty(list, 0);
    return definition;
}

} // namespace

Composite XiProjectSchema() {
    Composite root(new XiResCompositePropertyImp());
    root->AddProperty(Simple("IncludePath", kXiPkIncludePath, kXiKindString), 0);
    root->AddProperty(Simple("Description", kXiPkDescription, kXiKindString), 0);
    // Kept in a variable because it is added to the root while still empty; its members arrive
    // through the include of info further down. The resource group is handled the same way.
    Composite strings = Group("StringResource", kXiPkStringResource, true);
    root->AddProperty(strings, 0);
    root->AddProperty(Simple("ScriptDefinition", kXiPkScriptDefinition, kXiKindString), 0);
    root->AddProperty(Simple("Version", kXiPkVersion, kXiKindString), 0);
    root->AddProperty(Simple("ResourceKey", kXiPkResourceKey, kXiKindString), 0);
    root->AddProperty(Simple("ApplicationName", kXiPkApplicationName, kXiKindString), 0);

    // Holds the members that StringResource and Resource have in common, so an addition here is
    // accepted in both. The reading constructor of XiResResourceEntry switches on these ids and
    // reports those it has no case for, so a new member needs a case there too.
    Composite info = Group("ResInfo", 0);
    info->AddProperty(Simple("Name", kXiPkName, kXiKindName), 0);
    info->AddProperty(Simple("FileName", kXiPkFileName, kXiKindString), 0);
    info->AddProperty(Simple("ResourceType", kXiPkResourceType, kXiKindName), 0);
    info->AddProperty(Simple("Offset", kXiPkOffset, kXiKindLong), 0);
    info->AddProperty(Simple("Timestamp", kXiPkTimestamp, kXiKindString), 0);
    info->AddProperty(Simple("ProperyId", kXiPkProperyId, kXiKindLong), 0);
    // Shares its id with the root's Description. The two differ in name and in the group they
    // belong to; inside a resource the id fills the entry's description.
    info->AddProperty(Simple("Comment", kXiPkDescription, kXiKindString), 0);
    info->AddProperty(Simple("ResultType", kXiPkResultType, kXiKindName), 0);
    info->AddProperty(Simple("GeneratedBy", kXiPkGeneratedBy, kXiKindName), 0);
    root->AddProperty(info, 0);

    Composite resource = Group("Resource", kXiPkResource, true);
    root->AddProperty(resource, 0);
    strings->AddInclude(info, 0);
    resource->AddInclude(info, 0);
    // Comes after the includes, when the tree is complete. Whatever a caller adds to the returned
    // root is added after this numbering.
    root->Renumber();
    return root;
}

Composite XiStringsSchema() {
    Composite root(new XiResCompositePropertyImp());
    // The group has id 0, so it is fetched by name: the project's ReadResource asks the root for
    // "Strings" and reads string blocks against the group it gets.
    Composite strings = Group("Strings", 0);
    Composite string = Group("String", kXiKwStringDefinition, true);
    string->AddProperty(Simple("Id", kXiKwId, kXiKindInteger), 0);
    string->AddProperty(Simple("Text", kXiKwStringText, kXiKindString), 0);
    strings->AddProperty(string, 0);
    root->AddProperty(strings, 0);
    root->Renumber();
    return root;
}

Composite XiScriptDefinitionSchema() {
    Composite root(new XiResCompositePropertyImp());
    root->AddProperty(SimpleById(522, kXiPkVersion, kXiKindString, true), 0);
    Composite definition = PropertyDefinition();
    // Property definitions get ordinal 1, while the other members of this root get 0.
    root->AddProperty(definition, 1);

    Composite extension = GroupById(507, 8, true);
    extension->AddProperty(SimpleById(508, 9, kXiKindName), 0);
    extension->AddProperty(PropertyDefinition(), 0);
    root->AddProperty(extension, 0);

    // Keyword 51 has an id, a name and two kinds of group for its properties: 50 holds the
    // definitions directly, 49 puts a name before them.
    Composite declaration = GroupById(539, 51, true);
    declaration->AddProperty(SimpleById(502, kXiKwId, kXiKindInteger), 0);
    declaration->AddProperty(SimpleById(501, kXiKwName, kXiKindName), 0);
    Composite members = GroupById(540, 50, true);
    members->AddProperty(PropertyDefinition(), 0);
    declaration->AddProperty(members, 0);
    Composite named = GroupById(541, 49, true);
    named->AddProperty(SimpleById(501, kXiKwName, kXiKindName), 0);
    named->AddProperty(PropertyDefinition(), 0);
    declaration->AddProperty(named, 0);
    root->AddProperty(declaration, 0);
    root->Renumber();
    return root;
}

// The file is opened by its bare name, which is why the current directory is changed first. A path
// without a directory part is opened from wherever the process stands.
bool XiCheckProjectFile(const XiString& path) {
    XiString directory;
    XiString fileName;
    XiResProjectImp::SplitPath(XiResProjectImp::NormalizePath(path), directory, fileName);
    XiString saved;
    // The order of the tests matters: the old directory is saved before the new one is set, so
    // entered is true only when there is a place to return to. With no directory part entered is
    // false too, but only a directory that was given and could not be entered fails the check.
    const bool entered =
        !directory.IsEmpty() && XinDirectoryGetCurrent(saved) && XinDirectorySetCurrent(directory);
    if (!directory.IsEmpty() && !entered)
        return false;
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
    {
        // The inner block releases the reader, the parser and the file before the old directory is
        // restored and the errors are counted. The error group is declared outside it because it
        // has to outlive them.
        XiResVariableContext context(new XiResVariableContextImp());
        XiHandle<XiResCharStreamImp> file(
            new XiResFileStreamImp(fileName, XiString(), errors, XiHandleBase(), XiString()));
        XiResStream parser(new XiResParseImp(file, errors, 0));
        XiResource reader(new XiResourceImp(parser, XiProjectSchema(), context, errors, nullptr, 0, 2, 1));
    }
    if (entered)
        XinDirectorySetCurrent(saved);
    return errors->GetCode() == 0 && errors->GetErrorCount() == 0;
}
