#pragma once

#include "db/core/foreign_key.h"
#include "db/core/set.h"
#include "db/views/view.h"

// A view of the records of its table that match a parent row through a
// foreign key of the table: each Requery with a parent row replaces the
// key's match condition in the filter (a condition the filter already held
// stays); without a parent row a view without filter shows nothing. The
// parent row is held by a counted handle while the view follows it.
class XiDbForeignKeyViewImp : public XiDbViewImp {
    XI_TYPE_OWN(XiDbForeignKeyViewImp)
    XI_POOLED(XiDbForeignKeyViewImp, 25)

public:
    XiDbForeignKeyViewImp() = default;
    // The view's members; no key, no parent row.
    explicit XiDbForeignKeyViewImp(const XiDbViewImp& source) : XiDbViewImp(source) {}
    ~XiDbForeignKeyViewImp() override = default;

    // The table the key refers to; empty without key.
    void GetSource(XiHandle<XiDbTableImp>& out) const override;
    XiDbAccessRow GetParentRow() const override { return parentRow_; }
    // Invalidates and refreshes the clients, like a plain view.
    void Requery() override { XiDbViewImp::Requery(); }
    // Follows a new parent row (possibly empty).
    void Requery(const XiDbAccessRow& parent);
    bool ReadDefinition(XiResourceImp& reader, const XiResScope& context, XiDbDatabaseImp* database) override;
    void CopyInto(XiDbViewImp& target, const XiString& prefix, const XiString& suffix) const override;
    XiHandle<XiDbViewImp> CreateSubView(const XiString& prefix, const XiString& suffix) const override;
    // The conditions of the filter that the first access row alone decides.
    XiExpr GetClientFilter() const override;

    const XiDbForeignKey& GetForeignKey() const noexcept { return foreignKey_; }

private:
    XiExpr SplitClientFilter(const XiExpr& expression) const;

    XiDbForeignKey foreignKey_; // of the view's table; empty until named
    XiDbAccessRow parentRow_;   // the row followed; empty at first
    XiExpr baseFilter_;         // the fixed filter as it was before the first Requery
    bool baseTaken_ = false;    // baseFilter_ holds it
};

// A view of the members of a named set that belong to a parent row; the set
// makes the range, which Invalidate re-opens instead of dropping.
//
// The set access row is a separate row kind; this view needs nothing of it.
class XiDbSetViewImp : public XiDbViewImp {
    XI_TYPE_OWN(XiDbSetViewImp)
    XI_POOLED(XiDbSetViewImp, 25)

public:
    XiDbSetViewImp() = default;
    explicit XiDbSetViewImp(const XiDbViewImp& source) : XiDbViewImp(source) {}
    // A view of the table following the set.
    XiDbSetViewImp(const XiHandle<XiDbSetImp>& set, XiDbTableImp& table);
    ~XiDbSetViewImp() override = default;

    // The set's other table (the parent's side); empty without set.
    void GetSource(XiHandle<XiDbTableImp>& out) const override;
    void Requery() override { XiDbViewImp::Requery(); }
    void Requery(const XiDbAccessRow& parent);
    void Invalidate() override;
    bool ReadDefinition(XiResourceImp& reader, const XiResScope& context, XiDbDatabaseImp* database) override;
    void CopyInto(XiDbViewImp& target, const XiString& prefix, const XiString& suffix) const override;
    XiHandle<XiDbViewImp> CreateSubView(const XiString& prefix, const XiString& suffix) const override;
    // Prepares the list in the first index's order; the range comes from
    // Requery only.
    void EnsureOpen() override;

    const XiHandle<XiDbSetImp>& GetSet() const noexcept { return set_; }
    bool IsOnFirstTable() const noexcept { return onFirstTable_; }

private:
    XiHandle<XiDbSetImp> set_;
    bool onFirstTable_ = false; // the view shows the set's first (owner) table
};
