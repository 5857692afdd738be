#pragma once

// The import root: what every import item asks for (database, checker, run
// context, storing mode, the limit and count of rejected records, the two
// log tables), the log tables themselves, and the run of one named import
// definition over one source file.

#include <cstdint>

#include "db/rules/impexp/import_definition.h"
#include "db/rules/impexp/import_record.h"

enum XiDbImportRootMessage : int32_t {
    kXiMsgImportProgressMessage = 2000,
    kXiMsgImportLogNumber = 2073,
    kXiMsgImportLogMessage = 2074,
    kXiMsgImportLogDetailNumber = 2075,
    kXiMsgImportLogColumn = 2076,
    kXiMsgImportLogValue = 2077,
    kXiMsgImportLogTarget = 2079,
    kXiMsgImportLogDescription = 2086,
};

// Makes the definition of a node of keyword 2150 (a definition whose records
// may be corrected before they are stored); the layer that owns that kind
// installs it.
using XiDbEditingDefinitionCreator = XiDbImportItemImp* (*)(XiResourceImp& reader,
                                                            XiDbImportExportImp* parent,
                                                            const XiResVariableContext& context);

class XiDbImportImp : public XiDbImportGroupImp {
    XI_TYPE_KIND(XiDbImportImp, XiDbImportGroupImp)

public:
    static constexpr int32_t kDefaultErrorLimit = 25;
    // The log numbers records as ShortInt: no limit above this.
    static constexpr int32_t kMostErrors = 32767;

    // Prepares the log tables, then reads the definitions of the resource the
    // reader stands on.
    XiDbImportImp(const XiDbDatabase& database, const XiHandleBase& checker, XiResourceImp& reader,
                  const XiResVariableContext& context);

    void GetChecker(XiHandleBase& out) override { out = checker_; }
    void GetDatabase(XiDbDatabase& out) override { out = database_; }
    void GetContext(XiResVariableContext& out) override { out = context_; }
    int32_t GetErrorCount() override { return errorCount_; }
    int32_t GetErrorLimit() override { return errorLimit_; }
    int32_t GetRunMode() override { return mode_; }
    void CountError() override { ++errorCount_; }
    void GetDetailLogTable(XiDbTable& out) override { out = detailTable_; }
    void GetErrorLogTable(XiDbTable& out) override { out = errorTable_; }
    bool GetFlag() override { return flag_; }
    void SetFlag(int32_t flag) override { flag_ = flag != 0; }

    void SetErrorReceiver(const XiError& receiver) { receiver_ = receiver; }
    // Runs the definition of the name (case ignored) over the file with the
    // storing mode; false when it cannot start, stops, or was stopped by the
    // limit of rejected records.
    bool Run(const XiString& definitionName, const XiString& fileName, const XiDbProgressBar& progress,
             int32_t mode);
    // The first definition of the name, case ignored; null when none.
    XiDbImportDefinitionImp* FindDefinition(const XiString& name) const;
    // Empties the log tables of the default database, or makes them.
    void CreateLogTables(const XiResVariableContext& context);
    // A stop asked from outside: tested between records, it ends the run.
    void SetAbort(bool flag) noexcept { abort_ = flag; }
    bool IsAbortRequested() override { return abort_; }

    // A reader over a fresh tree of the named definition of a registered
    // resource; empty when there is none.
    // Null: such nodes are refused.
    static void SetEditingDefinitionCreator(XiDbEditingDefinitionCreator creator) noexcept;

    static XiResource FindByName(const XiString& resourceName, const XiString& definitionName,
                                 const XiResVariableContext& context);

private:
    XiDbDatabase database_;
    XiHandleBase checker_;
    int32_t errorLimit_ = kDefaultErrorLimit;
    int32_t errorCount_ = 0;
    XiError receiver_;
    XiDbTable errorTable_;
    XiDbTable detailTable_;
    XiResVariableContext context_;
    ActionExpression errorLimitExpression_;
    bool flag_ = false;
    int32_t mode_ = 0;
    bool abort_ = false;
};
