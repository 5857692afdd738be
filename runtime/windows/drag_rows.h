#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "db/views/view.h"

class XiResourceImp;

// Keywords of a dragged-rows package. The package is a 32-bit little-endian
// length and that many bytes of a binary store (the project files' format)
// holding three blocks:
//   "Def":  2011 table name, then per field 2026 { 2011 name, 2012 type keyword }
//   "Data": per row 3148 { per column 3028 value }
//   root:   the directory, two 25 { 2 block name, 30 block position }
constexpr XiResKeywordId kXiKwPackageName = 2011;
constexpr XiResKeywordId kXiKwPackageField = 2026;
constexpr XiResKeywordId kXiKwPackageFieldType = 2012;
constexpr XiResKeywordId kXiKwPackageRow = 3148;
constexpr XiResKeywordId kXiKwPackageValue = 3028;
constexpr XiResKeywordId kXiKwPackageEntry = 25;
constexpr XiResKeywordId kXiKwPackageEntryName = 2;
constexpr XiResKeywordId kXiKwPackageEntryPosition = 30;
// The type keywords of the fields.
constexpr int32_t kXiKwTypeString = 2009;
constexpr int32_t kXiKwTypeInteger = 2002;
constexpr int32_t kXiKwTypeNumber = 2004;
constexpr int32_t kXiKwTypeBoolean = 2008;
constexpr int32_t kXiKwTypeDateTime = 2005;
constexpr int32_t kXiKwTypeBinary = 2218;

// The type keyword a field of the value type is announced with.
int32_t XiCvPackageTypeKeyword(int32_t valueTypeCode);

// Rows dragged out of a list or tree: copies of the rows, all of the one
// table's shape, and the package and text they travel as.
class XiCvDragRows {
public:
    explicit XiCvDragRows(const XiHandle<XiDbTableImp>& table) : table_(table) {}

    // Appends a copy of the row (same shape, values copied).
    void AddRow(const XiDbRowImp& row);
    int32_t GetRowCount() const noexcept { return rows_.GetCount(); }

    // The package (length word first) and the rows as text: columns joined
    // by a tab, rows by a line feed, nothing after the last. False, both
    // empty, without rows or when the store refuses a write.
    [[nodiscard]] bool BuildPackage(std::vector<uint8_t>& package, XiString& text) const;
    // Builds the package and runs the native drag with it, offered in the
    // program's own format and as text; the drag state is cleared when the
    // drag returns. True when a drop target took the rows; false without rows.
    bool DoDragDrop() const;

private:
    XiHandle<XiDbTableImp> table_;
    XiHandleArray rows_{10}; // XiDbRowImp copies
};

// The block of the name ("Def", "Data") of a delivered package, as a reader
// standing on its node; empty when the package is malformed (a length word
// that the delivered bytes do not hold, a bad store, a directory entry whose
// position is not a block of the store) or has no block of the name.
void XiCvReadPackageBlock(XiHandle<XiResourceImp>& out, const uint8_t* data, int64_t size,
                          const XiString& name);

// The process-wide drag state: the drop table that last accepted or got
// the drag and a copy of the package it carries (the state owns it, so a
// drop from another program leaves nothing borrowed behind). GUI thread.
void XiCvSetDragState(const XiHandle<XiDbTableImp>& dropTable, const uint8_t* data, int64_t size);
void XiCvClearDragState();
void XiCvGetDropTable(XiHandle<XiDbTableImp>& out);
// The package of the state; empty without one.
const std::vector<uint8_t>& XiCvGetDraggedData();
// The dropped rows as a view over a memory table of the drop table's shape:
// made on the first call of a drop from the package's "Data" block (values
// beyond the table's columns are passed over), the same view until the
// drag state changes (the state holds the table: keep the view no longer
// than the drop); empty without a drop table.
void XiCvGetDroppedRows(XiDbView& out);
