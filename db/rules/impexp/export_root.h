#pragma once

// The export root: what every item of an export tree asks for (database,
// checker, run context, the caller's views) and the run of one named
// definition into one file.

#include <cstdint>

#include "core/error.h"
#include "db/rules/impexp/export_groups.h"

enum XiDbExportRootKeyword : int32_t {
    kXiKwExportDefinition = 2098,
};

enum XiDbExportRootMessage : int32_t {
    kXiMsgExportUnknownDefinition = 2095, // (definition name)
};

enum XiDbExportRootCode : int32_t {
    kXiCodeExportDefinition = 101,
    kXiCodeExportFile = 102,
};

class XiDbExportImp : public XiDbExportGroupImp {
    XI_TYPE_KIND(XiDbExportImp, XiDbExportGroupImp)

public:
    // Reads the definitions of the resource the reader stands on; an empty
    // view list becomes a new empty one.
    XiDbExportImp(const XiDbDatabase& database, const XiHandleBase& checker, XiResourceImp& reader,
                  const XiResVariableContext& context, const XiHandle<XiDbViewListImp>& views);

    void GetChecker(XiHandleBase& out) override { out = checker_; }
    void GetDatabase(XiDbDatabase& out) override { out = database_; }
    void GetContext(XiResVariableContext& out) override { out = context_; }
    XiHandle<XiDbViewListImp>* GetViewList() override { return &views_; }

    void SetErrorReceiver(const XiError& receiver) { errors_ = receiver; }
    // Writes the definition of the name (case ignored) into the file: tabbed
    // 0 comma-separated with line feeds stored as CR LF, else tab-separated.
    // False, with the failure reported, for an unknown definition (nothing
    // touched) or a file that cannot be written; false too when cancelled
    // (what was written stays).
    bool Run(const XiString& definitionName, const XiString& fileName, const XiDbProgressBar& progress,
             int32_t tabbed);

private:
    template <class... A> void Report(int32_t code, int32_t id, const A&... args);

    XiDbDatabase database_;
    XiHandleBase checker_; // empty from the Export action
    XiError errors_;       // the run's failures; none reported without it
    XiResVariableContext context_;
    XiHandle<XiDbViewListImp> views_;
};

// Registers the export item kinds in the registry's order: 2026 field, 2100
// links, 2079 text, 2090 line end, 2080 database name, 2101 view name, 2102
// expression, 2103 record count, 2099 record. XiDbMakeExportImp::RemoveAll
// empties the registry.
void XiDbRegisterExportKinds();
