#include "xi/classes/id_list.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>

namespace {

constexpr int32_t kMaxId = std::numeric_limits<int32_t>::max();

// id touches the range from below (id = low - 1) or above (id = high + 1).
bool TouchesBelow(const XiIdListImp::Range& r, int32_t id) {
    return r.low != std::numeric_limits<int32_t>::min() && id == r.low - 1;
}
bool TouchesAbove(const XiIdListImp::Range& r, int32_t id) {
    return r.high != kMaxId && id == r.high + 1;
}

} // namespace

bool XiIdListImp::Add(int32_t id) {
    constexpr size_t kNone = static_cast<size_t>(-1);
    size_t first = kNone;  // the first range id touches
    size_t second = kNone; // the other one, when id joins two
    for (size_t i = 0; i < ranges_.size(); ++i) {
        const Range& r = ranges_[i];
        if (r.low <= id && id <= r.high)
            return false;
        if (TouchesBelow(r, id) || TouchesAbove(r, id))
            (first == kNone ? first : second) = i;
    }

    int32_t high; // the high end of the range that now holds id
    if (second != kNone) {
        Range& kept = ranges_[first];
        const Range other = ranges_[second];
        kept.low = std::min(kept.low, other.low);
        kept.high = std::max(kept.high, other.high);
        high = kept.high;
        ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(second));
    } else if (first != kNone) {
        Range& r = ranges_[first];
        if (TouchesBelow(r, id))
            r.low = id;
        else
            r.high = id;
        high = r.high;
    } else {
        ranges_.push_back({id, id});
        high = id;
    }
    // Next stays free: when it was just taken, it moves past the range. The
    // last id of all leaves nothing free above it; next then stays put.
    if (next_ == id && high != kMaxId)
        next_ = high + 1;
    CheckInvariants();
    return true;
}

bool XiIdListImp::Remove(int32_t id) {
    for (size_t i = 0; i < ranges_.size(); ++i) {
        Range& r = ranges_[i];
        if (id < r.low || id > r.high)
            continue;
        if (r.low == r.high) {
            ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (id == r.low) {
            ++r.low;
        } else if (id == r.high) {
            --r.high;
        } else {
            const Range upper{id + 1, r.high};
            r.high = id - 1;
            ranges_.push_back(upper);
        }
        CheckInvariants();
        return true;
    }
    return false;
}

int32_t XiIdListImp::TakeNext() {
    const int32_t id = next_;
    (void)Add(id); // next is always free, so this succeeds
    return id;
}

void XiIdListImp::RaiseNext(int32_t id) noexcept {
    if (id <= next_)
        return;
    next_ = id;
    for (const Range& r : ranges_) {
        if (r.low <= id && id <= r.high && r.high != kMaxId) {
            next_ = r.high + 1; // ranges never touch: the id after one is free
            return;
        }
    }
}

void XiIdListImp::CheckInvariants() const {
#ifndef NDEBUG
    for (size_t i = 0; i < ranges_.size(); ++i) {
        const Range& a = ranges_[i];
        assert(a.low <= a.high && "range inverted");
        for (size_t j = i + 1; j < ranges_.size(); ++j) {
            const Range& b = ranges_[j];
            // Apart by at least one free id, in 64 bits so the ends cannot overflow.
            const bool apart = int64_t{a.high} + 1 < b.low || int64_t{b.high} + 1 < a.low;
            assert(apart && "ranges overlap or touch");
            (void)apart;
        }
    }
#endif
}
