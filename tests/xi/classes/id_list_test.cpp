/*
 * Checks a list of ids in use, kept as closed ranges, together with the "next" id it will hand
 * out. A test builds a list with ListWith, changes it and compares the whole set as text through
 * Ranges. The rules tested are that touching ranges become one, that next skips ids in use, and
 * that next does not move down again when ids are removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "xi/classes/id_list.h"

namespace {

using Range = XiIdListImp::Range;

// The ranges as text, sorted, so that a failure shows the whole set.
std::string Ranges(const XiIdListImp& list) {
    std::vector<Range> ranges = list.GetRanges();
    // The tests do not rely on the order GetRanges gives. Ranges do not overlap, so the low end
    // alone orders them. Two touching ranges left unjoined would show as "{5,6}{7,7}" instead of
    // "{5,7}".
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.low < b.low; });
    std::string text;
    for (const Range& r : ranges)
        text += "{" + std::to_string(r.low) + "," + std::to_string(r.high) + "}";
    return text;
}

// A list with next = first whose ids in use are the given ones.
XiHandle<XiIdListImp> ListWith(int32_t first, std::initializer_list<int32_t> ids) {
    XiHandle<XiIdListImp> list = XiMake<XiIdListImp>(first);
    for (int32_t id : ids)
        EXPECT_TRUE(list->Add(id)) << id;
    return list;
}

TEST(XiIdList, AddingJoinsTouchingRangesAndRefusesIdsInUse) {
    struct Case {
        const char* name;
        // The order of the ids matters. In {1,2,3,7,8,4,6,5} the ids up to 8 give {1,3}{7,8}, then
        // 4 and 6 widen these to {1,4}{6,8}, and 5 closes the gap to {1,8}.
        std::initializer_list<int32_t> ids;
        std::string ranges;
    } cases[] = {
        {"lone ids", {1, 3, 5}, "{1,1}{3,3}{5,5}"},
        {"growing upwards", {5, 6, 7}, "{5,7}"},
        {"growing downwards", {7, 6, 5}, "{5,7}"},
        {"a gap filled joins two ranges", {5, 7, 6}, "{5,7}"},
        {"joining longer ranges", {1, 2, 3, 7, 8, 4, 6, 5}, "{1,8}"},
        {"negative ids", {-3, -1, -2, 0}, "{-3,0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiIdListImp> list = ListWith(100, c.ids);
        EXPECT_EQ(Ranges(*list), c.ranges);
        for (int32_t id : c.ids)
            EXPECT_FALSE(list->Add(id)) << "already in use: " << id;
        EXPECT_EQ(Ranges(*list), c.ranges) << "a refused id changes nothing";
        // Next starts at 100, above the ids added here, so neither accepted nor refused ids may
        // move it.
        EXPECT_EQ(list->GetNext(), 100);
    }
}

TEST(XiIdList, RemovingShrinksOrSplitsARange) {
    struct Case {
        const char* name;
        int32_t remove;
        bool removed;
        std::string ranges;
    } cases[] = {
        {"inside splits", 3, true, "{1,2}{4,5}{9,9}"},
        {"low end", 1, true, "{2,5}{9,9}"},
        {"high end", 5, true, "{1,4}{9,9}"},
        {"a single id", 9, true, "{1,5}"},
        {"between ranges", 7, false, "{1,5}{9,9}"},
        {"below all", 0, false, "{1,5}{9,9}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Next is 10, directly above the 9 in use, so the case that removes 9 would show a next
        // that slips back to the freed id.
        XiHandle<XiIdListImp> list = ListWith(10, {1, 2, 3, 4, 5, 9});
        EXPECT_EQ(list->Remove(c.remove), c.removed);
        EXPECT_EQ(Ranges(*list), c.ranges);
        EXPECT_EQ(list->GetNext(), 10) << "removing never moves next";
    }

    // A removed id can be added back; it joins the two halves again.
    XiHandle<XiIdListImp> list = ListWith(10, {1, 2, 3, 4, 5});
    ASSERT_TRUE(list->Remove(3));
    EXPECT_TRUE(list->Add(3));
    EXPECT_EQ(Ranges(*list), "{1,5}");
}

TEST(XiIdList, TakeNextHandsOutFreeIdsAndSkipsThoseInUse) {
    XiHandle<XiIdListImp> list = ListWith(1, {2, 3, 4});
    // Id 1 joins {2,4} to make {1,4}. Next cannot become 2, which is in use, and goes past the
    // whole range to 5.
    EXPECT_EQ(list->TakeNext(), 1);
    EXPECT_EQ(Ranges(*list), "{1,4}");
    EXPECT_EQ(list->GetNext(), 5);
    EXPECT_EQ(list->TakeNext(), 5);
    EXPECT_EQ(list->GetNext(), 6);

    // Adding the next id by hand moves next past it as well.
    ASSERT_TRUE(list->Add(7));
    // Adding 7 leaves next at 6. Adding 6 takes next itself and joins 7, so next goes to 8, not 7.
    ASSERT_TRUE(list->Add(6));
    EXPECT_EQ(list->GetNext(), 8);

    // A removed id below next is not handed out again.
    ASSERT_TRUE(list->Remove(2));
    // The set is {1,1}{3,7} after the removal. Handing out 8 extends the upper range and leaves
    // the gap at 2 open.
    EXPECT_EQ(list->TakeNext(), 8);
    EXPECT_EQ(Ranges(*list), "{1,1}{3,8}");

    // A copy takes next and the ranges and goes its own way.
    XiHandle<XiIdListImp> copy = XiMake<XiIdListImp>(*list);
    EXPECT_EQ(copy->GetNext(), 9);
    EXPECT_EQ(Ranges(*copy), "{1,1}{3,8}");
    EXPECT_EQ(copy->TakeNext(), 9);
    EXPECT_EQ(list->GetNext(), 9);
    EXPECT_EQ(Ranges(*list), "{1,1}{3,8}");
}

TEST(XiIdList, RaisingNextNeverLowersItNorLandsOnAnIdInUse) {
    struct Case {
        const char* name;
        int32_t raise;
        int32_t next;
    } cases[] = {
        {"below next: unchanged", 2, 5},
        {"above next on a free id", 12, 12},
        {"onto an id in use: past its range", 21, 24},
        {"onto a range's low end", 20, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiIdListImp> list = ListWith(5, {20, 21, 22, 23});
        // Raising to 21 lands inside {20,23}, so next becomes 24, the first id after that range.
        // Raising to 2 leaves 5, because next only goes up.
        list->RaiseNext(c.raise);
        EXPECT_EQ(list->GetNext(), c.next);
        const int32_t taken = list->TakeNext();
        EXPECT_EQ(taken, c.next);
        EXPECT_FALSE(list->Add(taken)) << "the id handed out is now in use";
    }
}

TEST(XiIdList, IdsAtTheEndsOfTheRangeOfNumbers) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Both ends of int32_t are in use. A test for touching ranges that computes low - 1 or high +
    // 1 would overflow here, which is undefined for signed numbers.
    XiHandle<XiIdListImp> list = ListWith(kMax - 1, {kMin, kMin + 1, kMax});
    EXPECT_EQ(Ranges(*list), "{" + std::to_string(kMin) + "," + std::to_string(kMin + 1) + "}{" +
                                 std::to_string(kMax) + "," + std::to_string(kMax) + "}");
    // The set above is now {kMax - 1, kMax}, with no number left after it. What next becomes is
    // not checked.
    EXPECT_EQ(list->TakeNext(), kMax - 1); // joins the range of the last id, without overflow
    EXPECT_TRUE(list->Remove(kMin));
    EXPECT_TRUE(list->Remove(kMax));
    // Each of the two ranges has lost its outer end, so one id is left of each.
    EXPECT_EQ(Ranges(*list), "{" + std::to_string(kMin + 1) + "," + std::to_string(kMin + 1) + "}{" +
                                 std::to_string(kMax - 1) + "," + std::to_string(kMax - 1) + "}");
}

} // namespace
