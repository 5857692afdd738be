#pragma once

#include <cstdint>

#include "core/array.h"
#include "db/core/key.h"
#include "db/query/pipe.h"

class XiDbKFS2TableImp;

// Nested-loops join: for every outer record the inner input is read again
// from its First, and every inner record whose join attributes equal the
// outer record's (null mode 1) is paired with it. In an outer join an outer
// record without a partner comes out once with the inner input's null
// record. The inner input's own position carries the scan between calls.
class XiDbLoopsJoinPipeImp : public XiDbPipeImp {
    XI_TYPE_OWN(XiDbLoopsJoinPipeImp)

public:
    // Asks the outer input for the left keys and the inner one for the right
    // keys. REQUIRES: inputs and keys set.
    XiDbLoopsJoinPipeImp(const XiDbPipe& outerInput, const XiDbPipe& innerInput,
                         const XiDbSortOrder& leftKeys, const XiDbSortOrder& rightKeys, bool outer);

    int32_t GetCount() override { return -1; }
    void GetSortOrder(XiDbSortOrder& out) override { outerInput_->GetSortOrder(out); }
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) override;
    void First(XiDbRecord& out) override;
    void Next(XiDbRecord& out) override;
    void MakeNullRecord(XiDbRecord& out) override;
    // "LoopsJoin[OUTER pairs]", then the outer and the inner input.
    void Dump(int32_t depth) override;

private:
    // From the inner record in r on: the next pair of the current outer
    // record, or of the following ones.
    void Scan(XiDbRecord& r, XiDbRecord& out);
    bool Matches(const XiDbRecord& inner);

    XiDbPipe outerInput_;
    XiDbPipe innerInput_;
    XiDbSortOrder leftKeys_;
    XiDbSortOrder rightKeys_;
    uint8_t outer_;
    uint8_t unmatched_ = 1;   // the current outer record has had no partner yet
    XiDbRecord outerCurrent_; // empty after an unmatched outer record was yielded
};

// Index nested-loops join: for every outer record the matching records of
// the inner table are looked up in one of its indexes, the outer record's
// join values forming the search key (an index part without a join pair is
// an empty key part, which equals no stored value). Every found record is
// checked against all join pairs before it is paired. The matches of one
// outer record come out from the one collected last to the first.
class XiDbKFSLoopsIndexJoinPipeImp : public XiDbPipeImp {
    XI_TYPE_OWN(XiDbKFSLoopsIndexJoinPipeImp)

public:
    // Asks the outer input for the left keys. REQUIRES: input, keys set.
    XiDbKFSLoopsIndexJoinPipeImp(const XiDbPipe& outerInput, XiDbKFS2TableImp& table, int32_t rowIndex,
                                 const XiDbIndex& index, const XiDbSortOrder& leftKeys,
                                 const XiDbSortOrder& rightKeys, bool outer);

    int32_t GetCount() override { return -1; }
    // The outer input's order followed by the index's order.
    void GetSortOrder(XiDbSortOrder& out) override;
    // Positions of the inner row index are kept (once); others go outward.
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) override;
    void First(XiDbRecord& out) override;
    void Next(XiDbRecord& out) override;
    void MakeNullRecord(XiDbRecord& out) override;
    // "LoopsIndexJoin[OUTER pairs RIGHT:table,row index,index]", then the
    // outer input.
    void Dump(int32_t depth) override;

private:
    // Collects the inner records of the current outer record's key; false
    // when none is found or the walk fails.
    bool LookUp();
    // Writes the outer key into the table's field buffers; false when a
    // value cannot be stored.
    bool WriteKey();
    // The next collected record that matches every pair, or false.
    bool TakeMatch(XiDbRecord& out);
    // From the current outer record on (looked up when fresh): the next
    // output record, or end of data.
    void Advance(bool fresh, XiDbRecord& out);

    XiDbPipe outerInput_;
    XiHandle<XiDbKFS2TableImp> table_;
    XiDbIndex index_;
    int32_t rowIndex_; // the inner table's access row
    XiDbSortOrder leftKeys_;
    XiDbSortOrder rightKeys_; // positions of the inner row index
    uint8_t outer_;
    uint8_t matched_ = 0;            // the current outer record was paired (or given its null record)
    XiDbRecord outerCurrent_;        // empty after end of data
    XiHandleArray requested_{10};    // inner columns the inner records convert
    XiDbRecordColumnsCache columns_; // the fields of requested_, shared by the records
    XiDbRecordNumberList matches_;   // inner records of the current outer key
    int32_t position_ = 0;           // matches not yet taken
};
