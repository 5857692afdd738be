#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/block_pool.h"
#include "db/core/access_row.h"
#include "db/core/foreign_key.h"

class XiExprContextImp;
class XiResourceImp;

// An access row that joins a second table to its parent row by pairs of
// fields, for searching: own field i matches parent field i. The pairs come
// from a foreign key of its own table or from explicit field names. It
// describes the join as a condition text, the matched fields as a text
// expression a search compares with, and their positions in the group. A
// group takes it only over a table of the same database as its first row.
//
// The parent is a plain pointer: the group keeps it alive.
class XiDbSearchAccessRowImp : public XiDbAccessRowImp {
    XI_TYPE_KIND(XiDbSearchAccessRowImp, XiDbAccessRowImp)
    XI_POOLED(XiDbSearchAccessRowImp, 50)

public:
    // Reads the reader's current composite: 2033 the own table (in the
    // parent table's database, through the context's database context),
    // 2011 name, 2196 alias, 2042 a foreign key of the own table, 2203 pairs
    // of 2201 own and 2202 parent field names. Names not found are reported
    // (602) and passed over.
    XiDbSearchAccessRowImp(XiDbAccessRowImp* parent, XiResourceImp& reader, const XiExprContextImp* context);
    // The other's row, key and pairs following the new parent.
    XiDbSearchAccessRowImp(const XiDbSearchAccessRowImp& other, XiDbAccessRowImp* newParent);
    ~XiDbSearchAccessRowImp() override = default;

    // The base text, then "parent.field == own.field" per pair, " && " between.
    void GetConditionText(XiString& out) override;
    bool DependsOn(const XiDbAccessRowImp* row) const override;
    bool IsSearch() const override { return true; }
    // One own field: its quoted name; several: quoted names joined by "+",
    // each one not of a text type wrapped in CAST(... AS VARCHAR).
    void GetSearchText(XiString& out) const override;
    // The same over the parent fields, each as quoted row "." quoted field.
    void GetQualifiedSearchText(XiString& out) const override;
    void GetParent(XiHandle<XiDbAccessRowImp>& out) const override { out = XiDbAccessRow(parent_); }
    XiDbAccessRow Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group) override;
    void Write(XiResNodeBuilder& builder) override;
    void GetSearchPositions(int32_t parentRow, XiHandleArray& parentPositions, int32_t ownRow,
                            XiHandleArray& ownPositions) const override;
    bool ResolveTable(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved) override;

    int32_t GetPairCount() const noexcept;
    const XiDbForeignKey& GetForeignKey() const noexcept { return key_; }

private:
    void ReadProperty(XiResourceImp& reader, const XiExprContextImp* context);
    void ReadPairs(XiResourceImp& reader);
    void TakeForeignKey(const XiDbForeignKey& key);
    void EnterPendingForKey();
    char QuoteChar() const;
    // The fields as a search text; qualifier: the parent's name or empty.
    void SearchTextOf(XiString& out, const XiHandleArray& fields, const XiString& qualifier) const;

    XiDbAccessRowImp* parent_ = nullptr; // not counted
    XiDbForeignKey key_;                 // of the own table; empty with explicit pairs
    XiHandleArray ownFields_{10};        // XiDbFieldImp of the own table, in pair order
    XiHandleArray parentFields_{10};     // XiDbFieldImp of the parent's side, same order
};
