// Index matching: which bounds a filter puts on an index, and which of a
// table's indexes a range chooses.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "db/core/column_expr.h"
#include "db/core/index_match.h"
#include "db/core/memory_table.h"
#include "db/core/range.h"
#include "db_test_support.h"

namespace {

class IndexMatchTest : public dbtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        table = ReadTable("Name( T )\n"
                          "Field { Name( a ) DataType( LongInt ) }\n"
                          "Field { Name( b ) DataType( LongInt ) }\n"
                          "Field { Name( c ) DataType( LongInt ) }\n"
                          "Key { Part( c ) }\n"
                          "Index { Name( AB ) Part( a ) Part( b ) }\n"
                          "Index { Name( ADown ) DescendingPart( a ) }\n"
                          "Index { Name( BA ) Part( b ) Part( a ) }\n");
        group = XiMake<XiDbRowGroupImp>(*table);
    }
    XiDbIndex Index(int32_t position) const {
        XiDbIndex index;
        table->GetIndex(index, position);
        return index;
    }
    XiExpr Col(int32_t i) const { return XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(i)); }
    static XiExpr Num(int32_t n) { return XiExpr(XiValue(n)); }
    static std::string Values(const XiHandleArray& values) {
        std::string text;
        for (int32_t i = 0; i < values.GetCount(); ++i)
            text += (i ? "," : "") + std::to_string(XiValue(values.AtAs<XiValueImp>(i)).AsLongInt());
        return text;
    }
    static std::string Text(const XiExpr& expr) {
        XiString text;
        if (expr.IsSet())
            expr->ToTextAs(text, kXiTextScript);
        return text.c_str();
    }

    XiDbTable table;
    XiDbRowGroup group;
};

TEST_F(IndexMatchTest, FiltersBecomeBoundsOnAPrefixOfTheIndex) {
    XiExpr a = Col(0), b = Col(1), c = Col(2);
    struct Case {
        const char* name;
        XiExpr filter;
        int32_t index; // 1: (a, b), 2: a descending
        const char* start;
        const char* end;
        bool startInclusive, endInclusive, fullKey;
        int32_t lastBound;
        bool remains; // a remaining filter is left
    } cases[] = {
        {"a=1 AND b>5 AND c=3", (a == Num(1)) && (b > Num(5)) && (c == Num(3)), 1, "1,5", "1", false, true,
         false, 1, true},
        {"a=1 AND b=2", (a == Num(1)) && (b == Num(2)), 1, "1,2", "1,2", true, true, true, 1, false},
        {"b=2", b == Num(2), 1, "", "", true, true, false, -1, true},
        {"a>1 AND a>3", (a > Num(1)) && (a > Num(3)), 1, "3", "", false, true, false, 0, false},
        {"a>=3 AND a>3", (a >= Num(3)) && (a > Num(3)), 1, "3", "", false, true, false, 0, false},
        {"a>3 AND a>=3", (a > Num(3)) && (a >= Num(3)), 1, "3", "", false, true, false, 0, false},
        {"a<9 AND a<=4", (a < Num(9)) && (a <= Num(4)), 1, "", "4", true, true, false, 0, false},
        {"5<a", Num(5) < a, 1, "5", "", false, true, false, 0, false},
        {"a=1 OR a=2", (a == Num(1)) || (a == Num(2)), 1, "", "", true, true, false, -1, true},
        {"a>5 AND a=2", (a > Num(5)) && (a == Num(2)), 1, "2", "2", true, true, true, 0, false},
        {"descending a>5", a > Num(5), 2, "", "5", true, false, false, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        XiDbIndexMatch match(Index(k.index), k.filter, group);
        EXPECT_EQ(Values(match.GetStartValues()), k.start);
        EXPECT_EQ(Values(match.GetEndValues()), k.end);
        EXPECT_EQ(match.IsStartInclusive(), k.startInclusive);
        EXPECT_EQ(match.IsEndInclusive(), k.endInclusive);
        EXPECT_EQ(match.IsFullKey(), k.fullKey);
        EXPECT_EQ(match.GetLastBoundPart(), k.lastBound);
        EXPECT_EQ(match.GetRemainingFilter().IsSet(), k.remains);
    }
    // What stays is exactly what the bounds do not say.
    XiDbIndexMatch first(Index(1), (a == Num(1)) && (b > Num(5)) && (c == Num(3)), group);
    EXPECT_TRUE(first.GetRemainingFilter()->Equals(c == Num(3))) << Text(first.GetRemainingFilter());
    XiDbIndexMatch none(Index(1), b == Num(2), group);
    EXPECT_TRUE(none.GetRemainingFilter()->Equals(b == Num(2)));
}

TEST_F(IndexMatchTest, TheBetterMatchBindsMorePartsUnlessOnlyOneDeliversTheWantedOrder) {
    XiExpr a = Col(0), b = Col(1);
    auto orderBy = [](std::vector<std::pair<int32_t, bool>> columns) {
        XiDbSortOrder order(new XiDbSortOrderImp());
        for (auto [position, descending] : columns)
            order->AddOrderColumn(
                XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, position), descending));
        return order;
    };
    XiExpr filter = (a == Num(1)) && (b == Num(2));
    XiDbIndexMatch ab(Index(1), filter, group);   // two parts bound
    XiDbIndexMatch ba(Index(3), filter, group);   // two parts bound
    XiDbIndexMatch down(Index(2), filter, group); // one part bound
    XiDbSortOrder none;
    EXPECT_FALSE(ba.IsBetterThan(ab, none)); // a tie keeps the earlier index
    EXPECT_TRUE(ab.IsBetterThan(down, none));
    EXPECT_FALSE(down.IsBetterThan(ab, none));
    // Only the descending index delivers "a descending": it wins with fewer parts.
    EXPECT_TRUE(down.IsBetterThan(ab, orderBy({{0, true}})));
    // Only (a, b) delivers "a": it wins although (b, a) binds a part more.
    XiDbIndexMatch bOnlyAb(Index(1), b == Num(2), group);
    XiDbIndexMatch bOnlyBa(Index(3), b == Num(2), group);
    ASSERT_LT(bOnlyAb.GetLastBoundPart(), bOnlyBa.GetLastBoundPart());
    EXPECT_TRUE(bOnlyAb.IsBetterThan(bOnlyBa, orderBy({{0, false}})));
    // Both deliver "b": binding more parts decides.
    EXPECT_TRUE(ba.IsBetterThan(down, orderBy({{1, false}})));
}

TEST_F(IndexMatchTest, ADescendingPartIsBoundAlongTheEnginesKeyOrder) {
    XiExpr a = Col(0);
    struct Case {
        const char* name;
        XiExpr filter;
        XiDbKeyOrder keyOrder;
        const char* start;
        const char* end;
        bool startInclusive, endInclusive;
    } cases[] = {
        // Kept descending, larger values come first: bounds follow the index.
        {"kept descending: a>5 AND a>7", (a > Num(5)) && (a > Num(7)), XiDbKeyOrder::kPartDirections, "", "7",
         true, false},
        {"kept descending: a<5 AND a<=3", (a < Num(5)) && (a <= Num(3)), XiDbKeyOrder::kPartDirections, "3",
         "", true, true},
        {"kept descending: a>=7 AND a>7", (a >= Num(7)) && (a > Num(7)), XiDbKeyOrder::kPartDirections, "",
         "7", true, false},
        // Kept ascending by the engine, the comparisons read as written.
        {"kept ascending: a>5", a > Num(5), XiDbKeyOrder::kAscending, "5", "", false, true},
        {"kept ascending: a>5 AND a>7", (a > Num(5)) && (a > Num(7)), XiDbKeyOrder::kAscending, "7", "",
         false, true},
        {"kept ascending: a>=2 AND a<4", (a >= Num(2)) && (a < Num(4)), XiDbKeyOrder::kAscending, "2", "4",
         true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        XiDbIndexMatch match(Index(2), k.filter, group, k.keyOrder);
        EXPECT_EQ(Values(match.GetStartValues()), k.start);
        EXPECT_EQ(Values(match.GetEndValues()), k.end);
        EXPECT_EQ(match.IsStartInclusive(), k.startInclusive);
        EXPECT_EQ(match.IsEndInclusive(), k.endInclusive);
        EXPECT_TRUE(match.GetRemainingFilter().IsEmpty());
        // The walk delivers the index's order only where the engine keeps it.
        XiDbSortOrder order = match.GetDeliveredOrder(0);
        ASSERT_EQ(order->GetColumnCount(), 1);
        EXPECT_EQ(order->ColumnAt(0)->IsDescending(), k.keyOrder == XiDbKeyOrder::kPartDirections);
    }
}

// A memory table keeps a descending part in its direction: its range over
// such an index gives what a plain test of the filter gives.
TEST_F(IndexMatchTest, AMemoryRangeOverADescendingIndexPassesTheFilteredRecords) {
    XiDbTable memory(new XiDbMemoryTableImp(XiString(), database.Get(), false));
    ReadInto(memory, "Name( M )\n"
                     "Field { Name( a ) DataType( LongInt ) }\n"
                     "Field { Name( c ) DataType( LongInt ) }\n"
                     "Key { Part( c ) }\n"
                     "Index { Name( ADown ) DescendingPart( a ) }\n");
    const int32_t values[] = {3, 9, 1, 7, 5, 8, 2, 6, 4, 0};
    ASSERT_TRUE(database->BeginTransaction(false));
    for (int32_t i = 0; i < 10; ++i) {
        XiDbRow row(new XiDbRowImp(*memory));
        row->ColumnAt(0)->GetValue()->Assign(XiValue(values[i]));
        row->ColumnAt(1)->GetValue()->Assign(XiValue(i));
        ASSERT_TRUE(memory->InsertRecord(*row, false));
    }
    ASSERT_TRUE(database->EndTransaction(true));
    XiDbRowGroup rows = XiMake<XiDbRowGroupImp>(*memory);
    XiExpr a = XiDbColumnExprImp::Of(*rows->GetFirstRow()->ColumnAt(0));
    struct Case {
        const char* name;
        XiExpr filter;
        std::function<bool(int32_t)> passes;
    } cases[] = {
        {"a>5", a > Num(5), [](int32_t v) { return v > 5; }},
        {"a<=4", a <= Num(4), [](int32_t v) { return v <= 4; }},
        {"a>5 AND a>7", (a > Num(5)) && (a > Num(7)), [](int32_t v) { return v > 7; }},
        {"a>7 AND a>5", (a > Num(7)) && (a > Num(5)), [](int32_t v) { return v > 7; }},
        {"a<5 AND a<3", (a < Num(5)) && (a < Num(3)), [](int32_t v) { return v < 3; }},
        {"a>=3 AND a<=7 AND a>=5", (a >= Num(3)) && (a <= Num(7)) && (a >= Num(5)),
         [](int32_t v) { return v >= 5 && v <= 7; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<int32_t> expected, seen;
        for (int32_t v : values)
            if (k.passes(v))
                expected.push_back(v);
        XiDbRange range;
        memory->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(k.filter, rows));
        ASSERT_TRUE(range.IsSet());
        for (bool more = range->MoveFirst(*rows); more && seen.size() < 20; more = range->MoveNext(*rows))
            seen.push_back(rows->GetFirstRow()->ColumnAt(0)->GetValue().AsLongInt());
        // An end bound alone is walked from the end: the order may differ.
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
