/*
 * Builds the property schema with which the tests read import definitions, writes the Editing part
 * of such a definition, and turns values and table rows into text for comparison. A test calls
 * RegisterImports before it reads a definition and ForgetImports when it is done, because the
 * registrations are static and would outlast the test. Schema and EditingOf must agree: the
 * property names that EditingOf writes are among those Schema declares under Editing.
 */
#pragma once

// What the editable-import tests share: the schema of the import
// definitions they write, the editing-table text, and rows shown as text.

#include <string>
#include <vector>

#include "core/defs/property_def.h"
#include "db/core/table.h"
#include "db/rules/impexp/import_definition.h"
#include "db/rules/impexp/import_root.h"
#include "db/views/view.h"
#include "runtime/data/editable_import.h"
#include "tests/db/core/db_test_support.h"

namespace editimporttest {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// The tree is built from the inside out, Field and Expression into Record, Record into Repeat, and
// Repeat and Editing into Definition. A property is known by its number: Name is 2011 in three
// groups, while Message is 2149 in a Field and 2157 in Editing.
inline XiHandle<XiResCompositePropertyImp> Schema() {
    auto field = Group("Field", 2167);
    AddSimple(*field, {{"Name", 2011, kXiKindName},
                       {"TrueText", 2083, kXiKindString},
                       {"FalseText", 2084, kXiKindString},
                       {"Pattern", 2085, kXiKindString},
                       {"Required", 2148, kXiKindBoolean},
                       {"Message", 2149, kXiKindString},
                       {"Width", 2081, kXiKindInteger}});
    auto expression = Group("Expression", 2168);
    AddSimple(
        *expression,
        {{"Name", 2011, kXiKindName}, {"Value", 2086, kXiKindExpression}, {"Pattern", 2085, kXiKindString}});
    auto record = Group("Record", 2164);
    record->AddProperty(XiResProperty(expression), 0);
    record->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    record->AddProperty(Keywords("End", 2087, {{"Input", 2088}, {"Line", 2089}}), 0);
    record->AddProperty(Simple("NoStore", 2092, kXiKindBoolean), 0);
    record->AddProperty(XiResProperty(field), 0);
    auto repeat = Group("Repeat", 2104);
    repeat->AddProperty(XiResProperty(record), 0);
    auto editing = Group("Editing", 2152);
    const struct {
        const char* name;
        XiResKeywordId id;
    } names[] = {{"Source", 2153}, {"Work", 2154},     {"Lookup", 2155},   {"Flags", 2156}, {"Message", 2157},
                 {"Valid", 2158},  {"Accepted", 2159}, {"Sequence", 2160}, {"Third", 2169}};
    for (const auto& n : names)
        editing->AddProperty(Simple(n.name, n.id, kXiKindName), 0);
    editing->AddProperty(Simple("Incomplete", 2163, kXiKindBoolean), 0);
    auto definition = Group("Definition", 2150);
    AddSimple(*definition, {{"Name", 2011, kXiKindName},
                            {"Window", 2151, kXiKindName},
                            {"Validate", 2161, kXiKindBoolean},
                            {"OnlyOnErrors", 2162, kXiKindBoolean}});
    definition->AddProperty(XiResProperty(editing), 0);
    definition->AddProperty(XiResProperty(repeat), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseImport"), -1);
    root->AddProperty(XiResProperty(definition), 0);
    return root;
}

// The control fields always get the names F, M, V, K, T and S, which the tests use to find columns
// in the work table. A source table with a field of one of these names would clash with them.
inline std::string EditingOf(const char* source, const char* work) {
    return std::string("Editing { Source( ") + source + " ) Work( " + work +
           " ) Flags( F ) Message( M ) Valid( V ) Accepted( K ) Third( T ) Sequence( S ) }\n";
}

inline std::string TextOf(const XiValue& value) {
    // The handle is tested before the value behind it, which an empty one does not have. Both
    // cases give "null", so a stored text "null" looks the same, while an empty text gives "".
    if (value.IsEmpty() || value->IsNull())
        return "null";
    XiString text;
    value.AsString(text);
    return text.c_str();
}

// Every row of the table in key order, "col|col|...".
inline std::vector<std::string> Rows(XiDbTableImp& table) {
    std::vector<std::string> out;
    auto view = XiMake<XiDbViewImp>(table);
    XiDbRowGroup group = view->GetRowGroup();
    // The count is taken once, before the walk. A record that cannot be read ends the loop early,
    // so the result can be shorter than the table.
    for (int32_t at = 0, count = view->GetRecordCount(); at < count && view->GetRecordAt(at, group); ++at) {
        std::string text;
        const XiDbRowImp& row = *group->GetFirstRow();
        // The separator goes before each column but the first: 1, "one" and a null price give
        // "1|one|null".
        for (int32_t i = 0; i < row.GetColumnCount(); ++i)
            text += (i ? "|" : "") + TextOf(row.ColumnAt(i)->GetValue());
        out.push_back(text);
    }
    return out;
}

// What a test of the editable import needs registered: views in contexts,
// the import kinds and the editable import itself.
inline void RegisterImports() {
    // ForgetImports is the counterpart and belongs in the test's TearDown.
    XiDbViewImp::RegisterWithContexts();
    XiDbRegisterImportKinds();
    RegisterEditableImport();
}

// Forgets what the test's definitions and RegisterImports left behind: the
// definitions' resources, the import kinds, and the editing definitions'
// creator and window opener.
inline void ForgetImports() {
    ClearDefinitionResources();
    XiDbMakeImportImp::RemoveAll();
    XiDbImportImp::SetEditingDefinitionCreator(nullptr);
    XiCvEditingImportDefinitionImp::SetWindowOpener(nullptr);
}

} // namespace editimporttest
