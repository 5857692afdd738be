#pragma once

#include "core/array.h"
#include "core/object.h"
#include "db/core/database.h"
#include "db/core/row_group.h"
#include "xi/classes/change_list.h"

// The records a list hands to its interface's change list after it stored
// rows, so that the user can undo and redo them. Each answers whether the
// database took the change; the table operations report their own errors.

// A changed row group: "before" holds the new values in its rows and the
// old ones in its saved rows; "after", built on the first undo and kept,
// holds them the other way round.
class XiCvDeltaRowChangeImp : public XiDeltaImp {
    XI_TYPE_KIND(XiCvDeltaRowChangeImp, XiDeltaImp)

public:
    // The group was just stored: its rows hold the new values, its saved
    // rows still the old ones.
    explicit XiCvDeltaRowChangeImp(const XiDbRowGroupImp& group);

    // Writes the old values over the rows that hold the new ones.
    bool Undo() override;
    // Writes the new values over the old ones.
    bool Redo() override;

    const XiDbRowGroup& GetBefore() const noexcept { return before_; }
    const XiDbRowGroup& GetAfter() const noexcept { return after_; }

private:
    XiDbRowGroup before_;
    XiDbRowGroup after_; // empty until the first undo
};

// An inserted row: undo deletes it, redo inserts it again, each in a
// transaction of its table's database that is aborted when the table
// refuses.
class XiCvDeltaRowInsertImp : public XiDeltaImp {
    XI_TYPE_KIND(XiCvDeltaRowInsertImp, XiDeltaImp)

public:
    explicit XiCvDeltaRowInsertImp(const XiDbRowGroupImp& group);

    bool Undo() override;
    bool Redo() override;

private:
    bool Apply(bool insert);

    XiDbRowGroup inserted_;
};

// Several records as one step, inside one transaction of their database:
// redo runs them in the order they were added, undo in the reverse order
// (a later change may rest on an earlier insert). The first refusal aborts
// the transaction and the records after it are not asked.
class XiCvDeltaRowGroupImp : public XiDeltaImp {
    XI_TYPE_KIND(XiCvDeltaRowGroupImp, XiDeltaImp)

public:
    // The database is held; it may be null, when no transaction is opened.
    explicit XiCvDeltaRowGroupImp(XiDbDatabaseImp* database) : database_(database) {}

    void Add(const XiHandle<XiDeltaImp>& record) { records_.Append(record); }
    int32_t GetCount() const noexcept { return records_.GetCount(); }

    bool Undo() override;
    bool Redo() override;

private:
    bool Run(bool undo);

    XiHandleArray records_{10};          // XiDeltaImp in the order added
    XiHandle<XiDbDatabaseImp> database_; // may be empty
};
