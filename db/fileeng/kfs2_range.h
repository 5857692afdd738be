#pragma once

#include <cstdint>
#include <vector>

#include "db/core/range.h"

class XiDbKFS2TableImp;

// Makes the range of a table; the query layer registers the range over
// compiled plans. Without one the tables use the walk below.
using XiDbKFS2RangeMaker = void (*)(XiHandle<XiDbRangeImp>& out, XiDbKFS2TableImp& table,
                                    const XiDbRangeArguments& arguments);
void XiDbSetKFS2RangeMaker(XiDbKFS2RangeMaker maker);
XiDbKFS2RangeMaker XiDbGetKFS2RangeMaker();

// The range of the newer file database's tables, in its least form: it
// walks the table's primary index in key order and delivers the records for
// which the filter holds. The record addresses are taken when the walk
// starts, so changes made between two moves neither repeat nor skip a
// record; a record deleted meanwhile is passed over. The query optimizer
// replaces the walk by compiled plans.
class XiDbKFS2WalkRangeImp : public XiDbRangeImp {
    XI_TYPE_KIND(XiDbKFS2WalkRangeImp, XiDbRangeImp)

public:
    // Holds the table while it lives.
    XiDbKFS2WalkRangeImp(XiDbKFS2TableImp& table, const XiDbRangeArguments& arguments);

    // The number of records the filter passes; a full walk.
    int32_t GetRecordCount(bool quick) override;
    bool UsesResultSet() const override { return false; }
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;
    int32_t GetPosition() const override { return position_; }

private:
    bool Deliver(XiDbRowGroupImp& out);
    bool Passes() const;

    XiHandle<XiDbTableImp> table_;    // an XiDbKFS2TableImp
    XiDbRangeArguments arguments_;    // may be empty: every record, no group of its own
    std::vector<uint32_t> addresses_; // primary-key order, taken by MoveFirst
    size_t next_ = 0;                 // the next address to read
    int32_t position_ = -1;           // of the last record delivered
    uint64_t scanStamp_ = 0;          // the engine's record stamp when the addresses were taken
};

// Releases the query optimizer's process-wide rule set through the release
// that the optimizer registers when it makes the set; nothing before.
void ReleaseQueryRuleSet();
void XiDbSetQueryRuleSetRelease(void (*release)());
