#pragma once

#include <cstdint>
#include <vector>

#include "db/query/pipe.h"

// Joins two inputs that both come out ordered on the join attributes by
// walking them side by side, once each. Every output record is a merge
// record of a left and a right record with equal keys; in an outer join a
// left record without a partner comes out once with the right input's null
// record. A right outer join reaches this pipe with its inputs swapped.
//
// The current run of equal keys on the right is kept, so that every left
// record of that key is paired with all of it (2a, 2b against 2x, 2y gives
// four pairs). Null keys join each other.
//
// States: ended (before First and after end of data) -> walking: pairing
// the current left record with the run, then moving the left side on.
class XiDbMergeJoinPipeImp : public XiDbPipeImp {
    XI_TYPE_OWN(XiDbMergeJoinPipeImp)

public:
    // Asks the left input for every left key, the right input for every
    // right key. REQUIRES: inputs and keys set.
    XiDbMergeJoinPipeImp(const XiDbPipe& left, const XiDbPipe& right, const XiDbSortOrder& leftKeys,
                         const XiDbSortOrder& rightKeys, bool outer);

    int32_t GetCount() override { return -1; }
    // The left input's order followed by the right input's.
    void GetSortOrder(XiDbSortOrder& out) override;
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) override;
    void First(XiDbRecord& out) override;
    void Next(XiDbRecord& out) override;
    void MakeNullRecord(XiDbRecord& out) override;
    // "MergeJoin[OUTER pairs]", then the left and the right input.
    void Dump(int32_t depth) override;

private:
    // The current left record's key against the right record's.
    int32_t Compare(const XiDbRecord& right);
    // Finds the run of right records equal to the current left record's key;
    // false when there is none.
    bool FindRun();
    void End(XiDbRecord& out);

    XiDbPipe left_;
    XiDbPipe right_;
    XiDbSortOrder leftKeys_;
    XiDbSortOrder rightKeys_;
    uint8_t outer_;
    uint8_t ended_ = 1;           // end of data was yielded (or First not yet called)
    uint8_t advanceLeft_ = 0;     // the current left record is done with
    XiDbRecord leftCurrent_;      // the current left record
    XiDbRecord rightCurrent_;     // the first right record after the run
    std::vector<XiDbRecord> run_; // right records of equal keys, in input order
    size_t pending_ = 0;          // next run entry to pair with the current left record
};
