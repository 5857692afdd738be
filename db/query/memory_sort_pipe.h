#pragma once

#include <cstdint>

#include "db/query/pipe.h"
#include "db/query/sort_entry.h"

// Delivers its input's records in the order of a sort order: on first use
// (First or GetCount) it reads the whole input into an ordered list in
// memory and then hands the records out from there; later First calls replay
// the list. Texts order without regard to case, nulls first; records whose
// keys compare equal all come out, in the order they arrived.
//
// States: not sorted -> sorted (for the pipe's life).
class XiDbMemorySortPipeImp : public XiDbPipeImp {
    XI_TYPE_OWN(XiDbMemorySortPipeImp)

public:
    // Asks the input for every order column. REQUIRES: input and order set.
    XiDbMemorySortPipeImp(const XiDbPipe& input, const XiDbSortOrder& order);

    int32_t GetCount() override;
    void GetSortOrder(XiDbSortOrder& out) override { out = order_; }
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) override {
        input_->AddAttribute(position);
    }
    void First(XiDbRecord& out) override;
    void Next(XiDbRecord& out) override { entries_.Next(out); }
    void MakeNullRecord(XiDbRecord& out) override { input_->MakeNullRecord(out); }
    // "Sort[(r,c)DESC(r,c)...]", then the input.
    void Dump(int32_t depth) override;

private:
    void SortInput();

    XiDbPipe input_;
    XiDbSortOrder order_;
    uint8_t sorted_ = 0;           // the input has been read into the list
    XiDbSortedRecordList entries_; // the input's records in order
};
