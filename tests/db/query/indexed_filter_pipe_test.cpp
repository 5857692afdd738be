// The indexed filter over index ranges of real tables.

#include "db/query/indexed_filter_pipe.h"
#include "tests/db/query/query_test_support.h"

namespace {

using Texts = std::vector<std::string>;

// A bound value: null pointer for none, else a number or a text.
struct Bound {
    // Null leaves that side of the range open.
    const char* text = nullptr;
    // Num and Ref take numbers, Tag takes text: {"3"} is the number 3, {"3", false} the text "3".
    bool number = true;
};

// Filter turns readable bounds into the two value arrays the pipe takes, and the tests compare
// what comes out with the range. GetCount gives a number where the range is known to match the
// listed entries exactly, and -1 where it is not.
class IndexedFilterTest : public querytest::QueryTest {
protected:
    static XiValue ValueOf(const Bound& b) {
        if (!b.text)
            return XiValue();
        return b.number ? XiValue(int32_t(std::atoi(b.text))) : XiValue(b.text);
    }
    static void Append(XiHandleArray& values, const Bound& b) { values.Append(ValueOf(b)); }
    // Bounds per part up to the depth: equal values before it, start and end at it.
    XiHandle<XiDbKFSIndexedFilterPipeImp> Filter(XiDbKFS2TableImp& table, const char* index,
                                                 std::vector<Bound> equal, Bound start, Bound end,
                                                 bool includeStart, bool includeEnd) {
        XiHandleArray starts(10), ends(10);
        // Equal values go into both arrays, so the range part sits right behind them. With equal
        // {"5"}, start "3" and end "7", starts becomes (5, 3) and ends (5, 7), and the depth
        // passed below is 1, the place of the range part.
        for (const Bound& b : equal) {
            Append(starts, b);
            Append(ends, b);
        }
        Append(starts, start);
        Append(ends, end);
        return XiMake<XiDbKFSIndexedFilterPipeImp>(table, 0, IndexOf(table, index), starts, ends,
                                                   includeStart, includeEnd,
                                                   static_cast<int32_t>(equal.size()));
    }
    // Ids 1 to 9 get Num 9 down to 1, so index order is the reverse of insertion order.
    void FillNumbers() {
        for (int i = 1; i <= 9; ++i) {
            // The strings need names because Fill is handed their c_str pointers, which must stay
            // valid during the call.
            std::string id = std::to_string(i), num = std::to_string(10 - i);
            Fill(*t, {{id.c_str(), "n", num.c_str(), nullptr}});
        }
    }
    // In RefTag order the pairs are (4,9), (5,2), (5,3), (5,8), (6,0): the Ref 5 group has a
    // neighbour on both sides that a range within it must leave out.
    void FillPairs() {
        Fill(*u, {{"1", "4", "9"}, {"2", "5", "2"}, {"3", "5", "3"}, {"4", "5", "8"}, {"5", "6", "0"}});
    }
};

TEST_F(IndexedFilterTest, ARangeOnTheFirstPartComesOutInIndexOrder) {
    FillNumbers();
    // A second record with Num 5 checks that duplicates all come out, inside a range and as equal
    // bounds.
    Fill(*t, {{"10", "again", "5", nullptr}});
    struct Case {
        const char* name;
        Bound start, end;
        bool includeStart, includeEnd;
        Texts nums;
        // Two different bounds give -1 although the records are right. Equal bounds and ranges
        // open on one side are counted, and a range without entries gives 0.
        int32_t count;
    } cases[] = {
        {"both included", {"3"}, {"7"}, true, true, {"3", "4", "5", "5", "6", "7"}, -1},
        {"end excluded", {"3"}, {"7"}, true, false, {"3", "4", "5", "5", "6"}, -1},
        {"start excluded", {"3"}, {"7"}, false, true, {"4", "5", "5", "6", "7"}, -1},
        {"equal bounds", {"5"}, {"5"}, true, true, {"5", "5"}, 2},
        {"start only", {"7"}, {}, false, false, {"8", "9"}, 2},
        {"end only", {}, {"2"}, false, true, {"1", "2"}, 2},
        {"no entries", {"20"}, {"30"}, true, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = Filter(*t, "I", {}, c.start, c.end, c.includeStart, c.includeEnd);
        // Column 2 is never requested here; it can be read because Num is a part of index I.
        EXPECT_EQ(Drain(*filter, {{0, 2}}), c.nums);
        EXPECT_EQ(Drain(*filter, {{0, 2}}), c.nums); // replayed
        EXPECT_EQ(filter->GetCount(), c.count);
    }
}

// Whole-number ranges stop their walk at the range's own end instead of
// cutting records off behind it: around the type's edges, next to nulls
// (the engine's null marker is the lowest number) and next to values just
// outside the bounds, the records are those of the range, and they read
// their values when asked for them after the walk.
TEST_F(IndexedFilterTest, WholeNumberRangesEndWhereTheRangeEnds) {
    // The list holds a null, both ends of the int32 range, and 7 twice with 6 and 8 beside it. An
    // included end of 2147483647 cannot be treated as an excluded end one higher, since that
    // number does not fit in int32.
    const char* nums[] = {nullptr, "-2147483647", "-2147483646", "-1", "0", "1", "6", "7", "7", "8", "2147483647"};
    int id = 0;
    for (const char* num : nums) {
        const std::string key = std::to_string(++id);
        Fill(*t, {{key.c_str(), "n", num, nullptr}});
    }
    struct Case {
        const char* name;
        Bound start, end;
        bool includeStart, includeEnd;
        Texts nums;
    } cases[] = {
        {"end excluded", {"0"}, {"7"}, true, false, {"0", "1", "6"}},
        {"end included", {"0"}, {"7"}, true, true, {"0", "1", "6", "7", "7"}},
        {"both excluded", {"1"}, {"8"}, false, false, {"6", "7", "7"}},
        {"end below every value", {"-5"}, {"-2147483646"}, true, false, {}},
        {"next to the null marker", {"-2147483647"}, {"-2147483646"}, true, false, {"-2147483647"}},
        {"end just above the lowest value", {"-2147483647"}, {"-2147483646"}, true, true,
         {"-2147483647", "-2147483646"}},
        {"up to the highest value", {"8"}, {"2147483647"}, true, false, {"8"}},
        {"the highest value included", {"8"}, {"2147483647"}, true, true, {"8", "2147483647"}},
        {"start above end", {"7"}, {"1"}, true, false, {}},
        {"negative to positive", {"-2"}, {"1"}, false, false, {"-1", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = Filter(*t, "I", {}, c.start, c.end, c.includeStart, c.includeEnd);
        EXPECT_EQ(Drain(*filter, {{0, 2}}), c.nums);
        EXPECT_EQ(Drain(*filter, {{0, 2}}), c.nums); // replayed
        // The walk is not counted as the range's length.
        EXPECT_EQ(filter->GetCount(), c.nums.empty() ? 0 : -1);
    }
}

TEST_F(IndexedFilterTest, EqualLeadingPartsAndABoundOnTheNext) {
    FillPairs();
    // Ref is fixed at 5 and the bounds apply to Tag, whose values there are 2, 3 and 8. From 3 to
    // 7 only 3 fits; from 3 on, 3 and 8; up to 7, 2 and 3.
    struct Case {
        const char* name;
        Bound start, end;
        bool includeEnd;
        Texts pairs;
    } cases[] = {
        {"range: (5,8) ends the data", {"3", false}, {"7", false}, true, {"5,3"}},
        {"start only: (6,0) ends the data", {"3", false}, {}, false, {"5,3", "5,8"}},
        {"end only: (4,9) is passed over", {}, {"7", false}, true, {"5,2", "5,3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = Filter(*u, "RefTag", {{"5"}}, c.start, c.end, true, c.includeEnd);
        EXPECT_EQ(Drain(*filter, {{0, 1}, {0, 2}}), c.pairs);
        // Records outside the range are in the list: the count is not known.
        EXPECT_EQ(filter->GetCount(), -1);
        // End of data stays until the next First, though records follow in the list.
        XiDbRecord r;
        // Drain has already met the end; in the first case (5,8) still follows in the list, and
        // one more Next must not bring it out.
        filter->Next(r);
        EXPECT_TRUE(r.IsEmpty());
    }
}

TEST_F(IndexedFilterTest, WithoutABoundEveryRecordComesOut) {
    FillPairs();
    XiHandleArray none(10);
    // Depth -1 with empty arrays means no part is bounded, so the list is the whole index and its
    // count is exact.
    XiDbKFSIndexedFilterPipeImp filter(*u, 0, IndexOf(*u, "RefTag"), none, none, false, false, -1);
    // Id is no part of RefTag, so it has to be requested before it can be read.
    filter.AddAttribute(At(0, 0));
    EXPECT_EQ(Drain(filter, {{0, 0}}), (Texts{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(filter.GetCount(), 5);
}

TEST_F(IndexedFilterTest, EqualityOnEveryPartCountsExactly) {
    FillPairs();
    auto filter = Filter(*u, "RefTag", {{"5"}}, {"3", false}, {"3", false}, true, true);
    filter->AddAttribute(At(0, 0));
    // Start and end agree on both parts, which leaves just the entry (5,3), and the count is known
    // before First is called.
    EXPECT_EQ(filter->GetCount(), 1);
    EXPECT_EQ(Drain(*filter, {{0, 0}}), (Texts{"3"}));
}

TEST_F(IndexedFilterTest, RecordsAnswerTheirKeyPartsAndOtherRequestedColumns) {
    FillPairs();
    auto filter = Filter(*u, "RefTag", {{"5"}}, {"8", false}, {"8", false}, true, true);
    filter->AddAttribute(At(0, 0));
    filter->AddAttribute(At(1, 0)); // another row index: ignored
    XiDbRecord r;
    filter->First(r);
    ASSERT_TRUE(r.IsSet());
    EXPECT_EQ(ValueText(*r, 0, 0), "4");
    // Ref and Tag were not requested: they come from the index key, while Id above was added as an
    // attribute.
    EXPECT_EQ(ValueText(*r, 0, 1), "5");
    EXPECT_EQ(ValueText(*r, 0, 2), "8");
    XiDbSortOrder order;
    filter->GetSortOrder(order);
    // Both index parts are reported, even though Ref is held at 5 by the filter.
    EXPECT_EQ(order->GetColumnCount(), 2);
    filter->MakeNullRecord(r);
    EXPECT_EQ(ValueText(*r, 0, 1), "null");
}

TEST_F(IndexedFilterTest, DumpWritesTheBounds) {
    struct Case {
        // Equal values are printed ahead of the range, and an open start prints as nothing, which
        // leaves "-7". These filters are dumped without being read, so a number may stand as the
        // bound for Tag.
        std::vector<Bound> equal;
        Bound start, end;
        bool includeStart, includeEnd;
        const char* line;
    } cases[] = {
        {{{"5"}}, {"3"}, {"7"}, true, true, "IndexedFilter[U,0,RefTag,( 5 3-7 ) IncludeStart IncludeEnd]"},
        {{}, {}, {"7"}, false, false, "IndexedFilter[U,0,RefTag,( -7 )]"},
    };
    for (const Case& c : cases) {
        querytest::LogLines().clear();
        Filter(*u, "RefTag", c.equal, c.start, c.end, c.includeStart, c.includeEnd)->Dump(0);
        EXPECT_EQ(querytest::LogLines(), (Texts{c.line}));
    }
}

} // namespace
