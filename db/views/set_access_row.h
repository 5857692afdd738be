#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "db/core/access_row.h"
#include "db/core/set.h"

class XiChangedVariableList;

// An access row whose record comes from a named set instead of key values:
// the record related, through the set, to its parent row's record (the
// first member of an owner, or the owner of a member). It follows its
// parent in the same group and re-reads when one of the parent's column
// values changes. It writes itself as a plain access row of its table, and
// answers no parent (a copy of its group does not re-create the tie), while
// DependsOn still follows the parent.
//
// The parent is a plain pointer: the group that owns both rows keeps the
// parent alive while this row is its dependent.
class XiDbSetAccessRowImp : public XiDbAccessRowImp {
    XI_TYPE_KIND(XiDbSetAccessRowImp, XiDbAccessRowImp)
    XI_POOLED(XiDbSetAccessRowImp, 50)

public:
    // A row over the table following the parent (may be null) through the
    // set; joins the parent's dependents.
    XiDbSetAccessRowImp(const XiString& name, XiDbAccessRowImp* parent, const XiHandle<XiDbSetImp>& set,
                        XiDbTableImp& table);
    ~XiDbSetAccessRowImp() override = default;

    bool DependsOn(const XiDbAccessRowImp* row) const override;
    XiDbAccessRow Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group) override;
    void Recalculate() override;
    // Re-reads only when a parent column's value is in the list; otherwise
    // the list goes no further than this row.
    void Propagate(XiChangedVariableList& changed) override;

    // Reads the set's record for the parent's current record; no record
    // resets the row. Variables of changed columns go into the list.
    void ReadRecord(XiChangedVariableList& changed);

    const XiHandle<XiDbSetImp>& GetSet() const noexcept { return set_; }

private:
    XiHandle<XiDbSetImp> set_;           // the set followed
    XiDbAccessRowImp* parent_ = nullptr; // not counted
};
