#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/node.h"
#include "db/core/range.h"
#include "db/core/row.h"
#include "db/core/row_group.h"

class XiCvNetworkTableImp;
class XiCvServerRequest;
class XiDbAccessRowImp;

// The record set of a network table. The arguments become one query
// request; the server's range id is kept, records arrive block by block
// and are copied one at a time into the caller's row group. Filters,
// ordering, grouping and aggregates are evaluated by the server.
//
// States: prepared (no id, nothing sent) -> executed (the server gave an
// id; blocks are fetched as the buffer runs out) -> exhausted (the server
// ended the range: id -1, the buffer drains, a later MoveFirst queries
// again). The destructor releases a held id on the server.
class XiCvNetworkTableRangeImp : public XiDbRangeImp {
    XI_TYPE_KIND(XiCvNetworkTableRangeImp, XiDbRangeImp)

public:
    // The table must outlive the range (it owns the request's names).
    XiCvNetworkTableRangeImp(XiCvNetworkTableImp& table, const XiHandle<XiDbRangeArgumentsImp>& arguments);
    ~XiCvNetworkTableRangeImp() override;

    void GetSortOrder(XiDbSortOrder& out) const override;
    void GetResultRow(XiHandle<XiDbRowImp>& out) const override { out = resultRow_; }
    // Prepares the range; sends nothing.
    void Open(const XiDbRangeArguments& arguments) override;
    // Executes the range while the count is unknown; -1 when the server
    // gives none.
    int32_t GetRecordCount(bool quick) override;
    bool UsesResultSet() const override { return true; }
    // Starts again from the first record when records were handed out.
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;

    int32_t GetServerRangeId() const noexcept { return rangeId_; }

    // Reads a record-set reply into the buffer.
    void ReadRecordSet(const XiResNode& reply);
    // The expression as it travels: terms of the range's rows stay names,
    // everything else is evaluated into constants. Works on the given tree.
    XiExpr WriteExpression(const XiExpr& expression);

private:
    void Execute();
    void FetchNext();
    // Sends the release of the held id and forgets it.
    void Release();
    void WriteSource(XiCvServerRequest& request, XiDbAccessRowImp& row, bool qualified);
    // "row.column" of the position in the arguments' row group.
    XiString ColumnReference(const XiDbArrayPositionImp& position) const;
    bool RefersToRows(const XiExpr& expression) const;
    XiExpr Evaluated(const XiExpr& expression) const;
    void ReadRecord(const XiResNodeImp& values);
    const XiDbRowGroupImp* Group() const noexcept;
    // Debug check of the states: an id is held only after a query went out
    // (and was not started over), and the read position stays inside the
    // block.
    void CheckState() const;

    XiCvNetworkTableImp* table_;                // not counted: the table outlives its ranges
    XiHandle<XiDbRangeArgumentsImp> arguments_; // what was asked for
    XiHandle<XiDbRowImp> resultRow_;            // the aggregated record's layout; empty without aggregates
    int32_t rangeId_ = -1;                      // the server's range, -1 when none is held
    int32_t recordCount_ = -1;                  // reported by the server; -1 until then
    uint8_t refresh_ = 0;                       // copied records refresh their dependent network rows
    uint8_t queried_ = 0;                       // the query went out and was not started over
    uint8_t handedOut_ = 0;                     // a record was handed out since the last query
    int32_t readIndex_ = 0;                     // the next buffered record
    XiHandleArray buffer_{10};                  // XiDbRowGroupImp: the block last received
};
