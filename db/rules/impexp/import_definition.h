#pragma once

// Import definitions and the registry of definition resources. A definition
// is the named group that an import run executes over a source file, with
// the tables and other definitions it depends on, the integrity rules it
// switches off while it runs, its title and its text options. The registry
// indexes the definitions of the project's "DatabaseImport" and
// "DatabaseExport" resources by name and hands out a fresh tree of one.

#include <cstdint>

#include "db/core/processing.h"
#include "db/rules/impexp/import_groups.h"
#include "script/model/action_expression.h"

enum XiDbImportDefinitionKeyword : int32_t {
    kXiKwImportResource = 2093, // also a definition, and a prerequisite by name
    kXiKwExportResource = 2193,
    kXiKwImportEditingDefinition = 2150,
    kXiKwImportExportDefinition = 2098,
    kXiKwImportResourceExpression = 2095,
    kXiKwImportText = 2045,
    kXiKwImportDependencies = 2094,
    kXiKwImportSuspendedRule = 2116,
    kXiKwImportTitle = 2208,
    kXiKwImportEscapesOff = 2217,
};

enum XiDbImportDefinitionMessage : int32_t {
    kXiMsgImportUnknownDefinition = 2021, // (name)
    kXiMsgImportNamedDefinition = 2068,   // (name)
};

class XiDbImportDefinitionImp : public XiDbImportGroupImp {
    XI_TYPE_KIND(XiDbImportDefinitionImp, XiDbImportGroupImp)

public:
    XiDbImportDefinitionImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                            const XiResVariableContext& context);

    bool EscapesDisabled() override { return escapesOff_; }
    // Measures the source for the progress (twice with a second pass), then
    // parses as a group.
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    // From the start of the source again.
    ImportParseStatus ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    XiString Describe() override;
    // True when every required table holds a record; false without any.
    virtual bool HasRequiredData();

    // Runs when its data is there or every prerequisite has started.
    bool IsReady();
    // The title, else the name.
    XiString GetTitle();
    void SetRulesEnabled(bool flag);
    // The text expression's value as text.
    XiString EvaluateText();
    bool IsStarted() const noexcept { return started_; }
    int32_t GetSuspendedRuleCount() const noexcept { return suspendedRules_.GetCount(); }

protected:
    // For definitions with properties of their own: the derived constructor
    // reads the node (ReadNode) once its reader is in place.
    struct DeferReading {};
    explicit XiDbImportDefinitionImp(XiDbImportExportImp* parent, DeferReading) : XiDbImportGroupImp(parent) {}
    bool ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) override;

private:
    void ReadDependencies(XiResourceImp& reader, const XiResVariableContext& context);
    void ReadSuspendedRule(XiResourceImp& reader, const XiResVariableContext& context);

    ActionExpression text_;
    XiHandleArray prerequisites_{10};  // XiDbImportDefinitionImp
    XiHandleArray requiredTables_{10}; // XiDbTableImp
    XiHandleArray suspendedRules_{10}; // XiDbIntegrityCheckImp
    bool started_ = false;
    XiString title_;
    bool escapesOff_ = false;
};

// Indexes the definitions of the resource the reader stands on under the
// name; a definition needs its name (2011) before its first composite
// property, and a name once per resource.
void RegisterDefinitionResource(XiResourceImp& reader, const XiString& name);
// The same registration under the name other callers know it by.
inline void RegisterStartImportExport(XiResourceImp& reader, const XiString& name) {
    RegisterDefinitionResource(reader, name);
}
void ClearDefinitionResources();
// A reader over a fresh tree holding the named definition (exact case) of
// the first resource of the name (case ignored); empty when there is none
// or the resource is being read or built.
XiResource XiDbFindDefinitionResource(const XiString& resourceName, const XiString& definitionName);
