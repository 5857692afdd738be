#pragma once

#include <cstdint>
#include <memory>

#include "db/core/index_match.h"
#include "db/core/range.h"
#include "db/fileeng/dbase/dbase_tree.h"

class XiDbDBaseTableImp;

// The cursor of a dBase table: it takes the table index that binds most
// leading parts of the filter (the earlier one of equals), turns the bounds
// into a stretch of positions of that index and walks it forward in key
// order, reading each record into the first access row of the row group and
// delivering the ones that pass the rest of the filter. Records flagged
// deleted are passed over. Sort order, grouping and aggregates of the
// arguments are not evaluated: the range delivers the index's order and
// says so (GetSortOrder).
//
// States: opened (stretch not worked out) -> prepared on the first count or
// move -> walking; after the last record it stays at the end until
// MoveFirst starts again. On a closed database moves and counts report
// 210/2122 to the table's and the database's receivers.
class XiDbDBaseTableRangeImp : public XiDbRangeImp {
    XI_TYPE_KIND(XiDbDBaseTableRangeImp, XiDbRangeImp)

public:
    XiDbDBaseTableRangeImp(XiDbDBaseTableImp& table, const XiDbRangeArguments& arguments);
    ~XiDbDBaseTableRangeImp() override;

    void GetSortOrder(XiDbSortOrder& out) const override;
    void Open(const XiDbRangeArguments& arguments) override;
    // Arithmetic when nothing is left to filter; with quick set -1 when it
    // would have to read.
    int32_t GetRecordCount(bool quick) override;
    bool UsesResultSet() const override { return false; }
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;

private:
    bool ReportClosed();
    void Prepare();
    bool Passes() const;

    XiHandle<XiDbTableImp> table_;          // an XiDbDBaseTableImp
    std::unique_ptr<XiDbIndexMatch> match_; // the chosen index and its bounds
    XiDbRowGroup rowGroup_;                 // records are read into its first access row
    int32_t start_ = -1;                    // first position of the stretch, -1 none
    int32_t end_ = -1;                      // last position of the stretch, -1 none
    int32_t current_ = -1;                  // next position to read, -1 none
    bool prepared_ = false;
};
