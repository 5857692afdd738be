#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"

// The ids in use by one menu, window or interface, and the next free one to
// hand out: command ids of menu items and toolbar buttons, control ids.
//
// Ids in use are kept as inclusive ranges {low, high}, in no particular
// order, never overlapping and never touching: between two ranges lies at
// least one free id. Next is always free (once the last id of all,
// 2147483647, is taken, TakeNext has nothing left to hand out). Ids removed below next are not
// handed out again by TakeNext (an id stays unique for the list's lifetime
// unless a caller adds it back explicitly). Errors are answers, never
// reports. GUI thread only.
class XiIdListImp : public XiImp {
    XI_TYPE_OWN(XiIdListImp)

public:
    struct Range {
        int32_t low;
        int32_t high;
    };

    // No id in use; TakeNext starts at first.
    explicit XiIdListImp(int32_t first) : next_(first) {}
    // The same ranges and next as other.
    XiIdListImp(const XiIdListImp& other) : XiImp(other), ranges_(other.ranges_), next_(other.next_) {}
    XiIdListImp& operator=(const XiIdListImp&) = delete;

    // Marks id in use; false when it already is.
    [[nodiscard]] bool Add(int32_t id);
    // Frees id; false when it is not in use. Next does not move back.
    [[nodiscard]] bool Remove(int32_t id);
    // Answers next and marks it in use, which moves next on past the range
    // it joins.
    int32_t TakeNext();
    // Next becomes the larger of next and id; when that id is in use, the
    // first free id after its range, so that next stays free.
    void RaiseNext(int32_t id) noexcept;

    int32_t GetNext() const noexcept { return next_; }
    // The ranges in use, in the list's own order.
    const std::vector<Range>& GetRanges() const noexcept { return ranges_; }

private:
    // Checks the invariants (dev builds): ranges ordered low <= high, none
    // overlapping or touching another.
    void CheckInvariants() const;

    std::vector<Range> ranges_; // ids in use
    int32_t next_;              // the id TakeNext answers; always free
};
