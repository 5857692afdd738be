#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/access_row.h"
#include "db/core/client.h"
#include "db/core/row.h"
#include "db/core/sort_order.h"
#include "script/model/variable_context.h"

class XiDbTableImp;
class XiDbRowGroupImp;

// The expression context of a row group: one variable per access row, named
// after the row, whose value is the row's object, so "row.column" binds to
// the row's column. A lookup by alias maps an access row's alias (exact
// case) to its name first. The group owns the context; the context's
// pointer back holds no reference.
class XiDbRowGroupContextImp : public XiResVariableContextImp {
    XI_TYPE_KIND(XiDbRowGroupContextImp, XiResVariableContextImp)

public:
    explicit XiDbRowGroupContextImp(XiDbRowGroupImp* group) : group_(group) {}
    ~XiDbRowGroupContextImp() override = default;

    void Clone(XiHandle<XiExprContextImp>& out) override;
    int32_t IndexOfVariable(const XiString& name, bool byAlias) override;
    XiDbRowGroupImp* GetGroup() const noexcept { return group_; }

private:
    XiDbRowGroupContextImp(const XiDbRowGroupContextImp& other) = default;

    XiDbRowGroupImp* group_; // the owning group; not counted
};

// One column of one access row, addressed from outside the group. The row is
// a plain pointer: the group that owns the row must outlive it.
class XiDbAccessColumnImp : public XiImp {
    XI_TYPE_OWN(XiDbAccessColumnImp)
    XI_POOLED(XiDbAccessColumnImp, 25)

public:
    XiDbAccessColumnImp(XiDbAccessRowImp* row, int32_t column) noexcept : row_(row), column_(column) {}

    // The column object; empty when the row no longer has it.
    XiDbColumn GetColumn() const;
    // "<row>.<column>", the form ResolveColumn takes.
    XiString GetQualifiedName() const;
    XiDbAccessRow GetAccessRow() const { return XiDbAccessRow(row_); }

private:
    XiDbAccessRowImp* row_; // not counted
    int32_t column_;        // index in the row's row
};

// The current-record set of a view or of a data-bound object: access rows in
// order, the first over the main table and the others following an earlier
// row, with a context in which every row is a variable. Ranges copy records
// into the first access row.
//
// Invariant: every access row that has a row has one variable of its name in
// the context (unless an earlier row took the name), valued with the row's
// object. Rows join only through AddAccessRow.
class XiDbRowGroupImp : public XiImp {
    XI_TYPE_OWN(XiDbRowGroupImp)
    XI_POOLED(XiDbRowGroupImp, 200)

public:
    // One access row over the table, named after it.
    explicit XiDbRowGroupImp(XiDbTableImp& table);
    // A group holding the access row.
    explicit XiDbRowGroupImp(const XiHandle<XiDbAccessRowImp>& accessRow);
    // Clones of the other's rows (a parent that precedes its row follows the
    // clone of that parent), then the other's values.
    explicit XiDbRowGroupImp(const XiDbRowGroupImp& other);
    ~XiDbRowGroupImp() override;

    XiDbRowGroupImp& operator=(const XiDbRowGroupImp&) = delete;

    int32_t GetAccessRowCount() const noexcept { return rows_.GetCount(); }
    // REQUIRES: 0 <= index < GetAccessRowCount().
    XiDbAccessRowImp* AccessRowAt(int32_t index) const noexcept {
        assert(index >= 0 && index < rows_.GetCount());
        return rows_.AtAs<XiDbAccessRowImp>(index);
    }
    // The row of the first access row.
    const XiDbRow& GetFirstRow() const noexcept { return AccessRowAt(0)->GetRow(); }
    XiDbTableImp* GetFirstTable() const noexcept {
        return rows_.GetCount() ? AccessRowAt(0)->GetTable() : nullptr;
    }
    const XiHandle<XiDbRowGroupContextImp>& GetContext() const noexcept { return context_; }
    // The index of that access row object, or -1.
    int32_t IndexOf(const XiDbAccessRowImp* row) const;

    // Appends the row and defines its variable. A search row over another
    // database than the first row's is refused (101/2172 to the receiver).
    bool AddAccessRow(const XiDbAccessRow& row, const XiError& errors);
    // Removes the row, its dependents first, and their variables.
    void RemoveAccessRow(const XiDbAccessRowImp* row);
    void RenameFirstRow(const XiString& name);
    void RebindFirstRowVariable();

    // "[row.]column" to a position; empty, with 106 to the receiver (when
    // given), when a part names nothing. With byAlias a row part equal to an
    // access row's alias (exact case) stands for that row's name.
    XiHandle<XiDbArrayPositionImp> ResolveColumn(const XiString& name, bool byAlias,
                                                 const XiError& errors) const;
    // ResolveColumn without reporting; the column there or empty.
    XiDbColumn FindColumn(const XiString& name, bool byAlias) const;
    // The column at the position; empty when the position lies outside.
    XiDbColumn GetColumn(const XiDbArrayPositionImp& position) const;
    XiHandle<XiDbArrayPositionImp> PositionOfColumn(const XiDbColumn& column) const;
    XiHandle<XiDbAccessColumnImp> MakeAccessColumn(const XiString& name) const;

    // The first access row takes the row (or the access row), then its
    // dependents re-read.
    void AssignRow(const XiDbRowImp& row);
    void AssignAccessRow(const XiDbAccessRowImp& row);
    void Refresh();
    void RefreshExcept(const XiDbDatabaseImp* database, XiTypeId tableType);
    void Propagate(XiChangedVariableList& changed);
    // The context's parent becomes the context; every row binds in it.
    void Bind(const XiResScope& context);

    // Values at the positions both groups have.
    void CopyFrom(const XiDbRowGroupImp& other);
    void CopyChangedFrom(const XiDbRowGroupImp& other);
    void CopySavedFrom(const XiDbRowGroupImp& other);
    void MakeSavedRows();
    // Each access row without a saved row takes a copy of its row as saved
    // row (what undo records start from).
    void SnapshotMissing() { MakeSavedRows(); }
    // The rows take the other group's saved rows where both exist.
    void LoadStoredFrom(const XiDbRowGroupImp& other) { CopySavedFrom(other); }
    // The saved rows take the current values.
    void WriteBack();
    // False while the first row has no saved row.
    bool HasChanges() const;
    bool HasChangedRows() const;
    // Same first table; the flag is set when later rows differ.
    bool MatchTables(const XiHandle<XiDbRowGroupImp>& other, bool& differs) const;
    // The first row's table with mask 31, every further table once with its
    // row's own mask.
    void AttachClient(const XiDbClient& client);
    void DetachClient(const XiDbClientImp* client);
    // True when some row's condition refers to the context.
    bool RefersTo(const XiExprContext& context);
    // Writes changed rows, last first; false at the first refusal (the
    // table's error forwarded to the first table's receiver).
    [[nodiscard]] bool SaveChanges();
    // The first access row's definition.
    void WriteDefinition(XiResNodeBuilder& builder);

private:
    void DefineVariable(XiDbAccessRowImp& row);
    [[nodiscard]] bool SaveRow(XiDbAccessRowImp& row);

    XiHandleArray rows_{10};                   // XiDbAccessRowImp in order
    XiHandle<XiDbRowGroupContextImp> context_; // made by every constructor
};

using XiDbRowGroup = XiHandle<XiDbRowGroupImp>;
