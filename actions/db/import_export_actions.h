#pragma once

#include <cstdint>

#include "core/string.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// DatabaseImport (3134): runs a "DatabaseImport" definition over a file in
// one of the import modes and answers whether the run succeeded (Boolean).
// The definition is the one the application registered under the resource
// name, else the project's resource of that name. Errors are collected for
// the run and shown at its end, or handed to the error actions when the run
// counted some. Status 0 on every path.
class XiCvActionImportImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionImportImp, XiResActionImp)

public:
    // Nothing read: the export reads every property itself.
    XiCvActionImportImp();
    XiCvActionImportImp(XiResourceImp& reader, const XiResVariableContext& context);
    // Arguments copied unbound, the error actions cloned.
    XiCvActionImportImp(const XiCvActionImportImp& other);

    // The file, the resource expression, the definition expression, the mode.
    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionImportImp>(*this); }

    // The mode of a mode text, case counting: "InsertOnly" 1,
    // "InsertOrUpdate" 2, "Merge" 3; -1 for any other text.
    static int32_t ModeOf(const XiString& text);

    XiString resourceName;
    ActionExpression resourceExpression;
    XiString definitionName;
    ActionExpression definitionExpression;
    ActionExpression file;
    XiResAction errorActions; // may be empty
    uint8_t noCancel = 1;
    uint8_t showProgress = 1;
    int32_t progressTop = 0;
    int32_t progressLeft = 0;
    ActionExpression mode;

protected:
    // One property of the import; false for one it does not know.
    bool ReadProperty(XiResourceImp& reader, const XiResVariableContext& context);
    // The resource and definition names, from the names or the expressions.
    XiString ResourceNameIn(const XiResVariableContext& context, bool onlyEvaluable);
    XiString DefinitionNameIn(const XiResVariableContext& context);
};

// DatabaseExport (3135): writes the rows of a "DatabaseExport" definition
// (over the action's views) into a file, as text or binary.
class XiCvActionExportImp : public XiCvActionImportImp {
    XI_TYPE_KIND(XiCvActionExportImp, XiCvActionImportImp)

public:
    XiCvActionExportImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionExportImp(const XiCvActionExportImp& other);

    // The import's binding, then the views.
    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionExportImp>(*this); }

    ViewListReference views;
    uint8_t exportNoCancel = 1;
    uint8_t exportShowProgress = 1;
    int32_t exportTop = 0;
    int32_t exportLeft = 0;
    int32_t fileMode = 0; // 0 text, 1 binary

private:
    bool ReadExportProperty(XiResourceImp& reader, const XiResVariableContext& context);
};

// Registers 3134 and 3135; false when a code was taken.
[[nodiscard]] bool RegisterImportExportActions();
