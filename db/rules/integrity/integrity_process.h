#pragma once

// Integrity processes: a rule of a table that, on each insert or update of a
// record, walks the records of another table that match a filter and updates
// each of them from expressions, or deletes them, through that table (so its
// own rules run for every record).

#include <cstdint>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "db/core/processing.h"
#include "db/core/progress_bar.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/table.h"

// Keyword ids of a process node.
enum XiDbProcessKeyword : int32_t {
    kXiKwProcessTable = 2033,
    kXiKwProcessFilter = 2076,
    kXiKwProcessItem = 2114,
    kXiKwProcessText = 2125,
    kXiKwProcessDelete = 2126,
    kXiKwProcessNoReferenceChecks = 2136,
    kXiKwProcessItemColumn = 2026,
    kXiKwProcessItemValue = 2102,
};

// One assignment of a process: a column of the work rows (or of the changed
// row) takes the value of an expression.
class XiDbProcessItem {
public:
    XiDbProcessItem() = default;
    virtual ~XiDbProcessItem() = default;

    // Evaluates the value in the work row group and assigns it to the
    // target; nothing without either.
    void Execute(XiDbRowGroupImp& work);
    bool HasTarget() const noexcept { return target_.IsSet(); }
    bool HasValue() const noexcept { return value_.IsSet(); }

protected:
    XiDbColumn target_;
    XiExpr value_; // bound in the work row group
};

// An item read from its composite: the column is looked up in the changed
// row first, then in the work rows (2029 when neither has it).
class XiDbProcessMasterItem : public XiDbProcessItem {
public:
    XiDbProcessMasterItem(XiResourceImp& reader, const XiDbRowGroup& work, const XiDbRowGroup& link);
};

// The table a process works on, its filter, switches and items.
class XiDbProcessTable {
public:
    XiDbProcessTable() = default;
    virtual ~XiDbProcessTable();
    XiDbProcessTable(const XiDbProcessTable&) = delete;
    XiDbProcessTable& operator=(const XiDbProcessTable&) = delete;

    // Takes a property of the process node; false for one it does not know.
    bool ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                      const XiHandle<XiExprContextImp>& context);

    XiDbTableImp* GetTarget() const noexcept { return target_; }
    const XiString& GetProgressText() const noexcept { return progressText_; }
    bool IsDeleteMode() const noexcept { return deleteMode_; }
    bool SuspendsReferenceChecks() const noexcept { return suspendChecks_; }
    // A filter property was given but did not bind.
    bool HasBrokenFilter() const noexcept { return filterGiven_ && filter_.IsEmpty(); }
    int32_t GetItemCount() const noexcept { return items_.GetCount(); }

protected:
    XiDbTableImp* target_ = nullptr; // a table of the database; not counted
    XiDbRowGroup work_;              // over the target; items bind and run in it
    XiDbRowGroup read_;              // over the target; the filter binds in it and ranges read into it
    XiDbRowGroup link_;              // the changed row (the master's link)
    XiExpr filter_;                  // empty: every record
    bool filterGiven_ = false;
    XiString progressText_;
    bool deleteMode_ = false;
    bool suspendChecks_ = false;
    XiPtrArray items_{10}; // owned XiDbProcessItem, in definition order
};

// The process table whose filter and items see the changed row.
class XiDbProcessMaster : public XiDbProcessTable {
public:
    void SetLink(const XiDbRowGroup& link) { link_ = link; }
    // Processes the matching records of the target table.
    void Run(const XiDbProgressBar& progress);
};

class XiDbIntegrityProcessImp : public XiDbIntegrityCheckImp {
    XI_TYPE_KIND(XiDbIntegrityProcessImp, XiDbIntegrityCheckImp)

public:
    XiDbIntegrityProcessImp(XiResourceImp& reader, const XiDbTable& table,
                            const XiHandle<XiExprContextImp>& context);

    // Runs the process over the row; always agrees to the change.
    bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    // A process is never found by name.
    void FindItem(XiHandleBase& out, const XiHandleBase&) override { out.Reset(); }
    // The progress of a run; none here.
    virtual void CreateProgress(XiDbProgressBar& out) { out.Reset(); }

    const XiDbProcessMaster& GetMaster() const noexcept { return master_; }

    // The creator for the registry (the runtime registers its own kind).
    static XiDbIntegrityCheckImp* Create(XiResourceImp& reader, const XiDbTable& table,
                                         const XiHandle<XiExprContextImp>& context);

private:
    void Process(const XiDbRowImp& row);

    XiDbRowGroup changed_;
    XiDbProcessMaster master_;
};
