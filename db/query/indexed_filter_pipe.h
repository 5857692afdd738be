#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "db/core/index_match.h"
#include "db/core/key.h"
#include "db/query/pipe.h"

class XiDbKFS2TableImp;
struct KfsArray;

// The records of one table of the newer file database whose index key lies
// in a range, in ascending index order: equal values for the index parts
// before the bound depth d, and on part d a start bound, an end bound or
// both, each included or not. The bounds are those of an optimizer plan
// index, handed over by value (the optimizer builds pipes, so it stands
// above them).
//
// The record numbers are collected in one engine walk on the first First
// and replayed afterwards. Depending on the bounds the walk collects more
// than the range (from the start bound to the end of the index, or from the
// index's start to the end bound); those records are cut off while walking
// the list, and GetCount then answers -1 instead of the list's length. A
// walk upward from the start bound on number parts stops at the end bound
// (or where the parts before d change), as the cut-off would: the records
// yielded are the same, the entries behind them are not collected. On whole
// number parts whose leading values are equal in both bounds the walk stops
// at the range's own end (below an exclusive end v: at v - 1), and no listed
// record is judged, so none is read before its values are asked for.
//
// States: no list -> list built (with its walk direction and checks, set
// once); within a walk, ended once end of data was yielded until First.
class XiDbKFSIndexedFilterPipeImp : public XiDbPipeImp {
    XI_TYPE_OWN(XiDbKFSIndexedFilterPipeImp)

public:
    // startValues and endValues hold one XiValueImp handle per index part
    // (empty: unbounded; missing entries count as empty); the values are
    // shared, the arrays copied. boundDepth -1 bounds nothing (every record).
    XiDbKFSIndexedFilterPipeImp(XiDbKFS2TableImp& table, int32_t rowIndex, const XiDbIndex& index,
                                const XiHandleArray& startValues, const XiHandleArray& endValues,
                                bool includeStart, bool includeEnd, int32_t boundDepth);
    ~XiDbKFSIndexedFilterPipeImp() override;
    XiDbKFSIndexedFilterPipeImp(const XiDbKFSIndexedFilterPipeImp&) = delete;
    XiDbKFSIndexedFilterPipeImp& operator=(const XiDbKFSIndexedFilterPipeImp&) = delete;

    // Builds the list when absent; the exact number of records when the walk
    // collects only the range, else -1; 0 when no list could be built.
    int32_t GetCount() override;
    void GetSortOrder(XiDbSortOrder& out) override { out = XiDbStoredIndexOrder(*index_, rowIndex_); }
    // Positions of the pipe's row index only, each once.
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) override;
    void First(XiDbRecord& out) override;
    void Next(XiDbRecord& out) override;
    void MakeNullRecord(XiDbRecord& out) override;
    // "IndexedFilter[table,row index,index,( equal start-end ) IncludeStart IncludeEnd]".
    void Dump(int32_t depth) override;

    // What the pipe was made of, so that a plan can be made into a pipe
    // again with other bound values: the bound values as handed over, the
    // bound part as kept (at most the index's last part).
    const XiDbIndex& GetIndex() const noexcept { return index_; }
    int32_t GetRowIndex() const noexcept { return rowIndex_; }
    const XiHandleArray& GetStartValues() const noexcept { return start_; }
    const XiHandleArray& GetEndValues() const noexcept { return end_; }
    bool IncludesStart() const noexcept { return includeStart_ != 0; }
    bool IncludesEnd() const noexcept { return includeEnd_ != 0; }
    int32_t GetBoundDepth() const noexcept { return depth_; }

private:
    enum Check : uint8_t {
        kNoCheck = 0,  // every listed record is in the range
        kPrefix = 1,   // records whose parts before d differ from the start values are cut off
        kEndBound = 2, // records past the end bound are cut off
    };

    XiValue StartAt(int32_t part) const;
    XiValue EndAt(int32_t part) const;
    XiValue PartValue(XiDbRecordImp& record, int32_t part) const;
    bool BuildList();
    // Writes the key of parts 0 to d into the table's field buffers and
    // chooses the walk; false when a value cannot be stored.
    bool WriteKey(int& mode);
    // The field values of the walk's upper bound and its part count; null
    // when the walk has none (a bound that cannot be stored is none).
    KfsArray** WriteEndKey(int& parts);
    // True when the walk's end key can be the range's own end: the walk then
    // lists no record outside the range and nothing is cut off.
    bool WalkCanBeExact() const;
    // The whole number just below an exclusive end bound, of its type.
    static XiValue BelowEnd(const XiValue& end);
    // 1 to yield the record, 0 to pass over it, -1 for end of data.
    int32_t Judge(XiDbRecordImp& record) const;
    int32_t JudgePrefix(XiDbRecordImp& record) const;
    int32_t JudgeEnd(XiDbRecordImp& record) const;
    void End(XiDbRecord& out);

    XiHandle<XiDbKFS2TableImp> table_;
    XiDbIndex index_;
    int32_t rowIndex_;        // access row of the table in the query
    XiHandleArray start_{10}; // XiValueImp per part; empty = unbounded
    XiHandleArray end_{10};
    uint8_t includeStart_;
    uint8_t includeEnd_;
    int32_t depth_;                    // the bound part d; -1 for none
    XiDbRecordNumberList list_;        // ascending or descending index order
    int32_t position_ = 0;             // list index of the current record
    uint8_t ascending_ = 0;            // the list is walked forward
    uint8_t check_ = kNoCheck;         // how listed records are cut to the range
    uint8_t ended_ = 0;                // end of data was yielded since First
    uint8_t exact_ = 0;                // the walk stopped at the range's end: no cut-off needed
    XiHandleArray requested_{10};      // XiDbArrayPositionImp; the key parts first
    XiDbRecordColumnsCache columns_;   // the fields of requested_, shared by the records
    std::vector<KfsArray*> endValues_; // owned; per field, those of the key parts only
};
