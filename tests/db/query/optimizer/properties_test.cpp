/*
 * Checks the optimizer's small value objects one at a time, with no search around them: costs,
 * keys, physical and logical properties, foreign keys, and the plan index that collects bounds on
 * index columns. Small helpers make new attributes, keys and values on each call, and some tests
 * rest on that, since certain comparisons go by row and column numbers and others by object
 * identity. The longer case lists are tables walked by a loop under SCOPED_TRACE. The plan index
 * tests share a fixture holding one table with three indexes, and each case takes a plan of its
 * own because bounds accumulate in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/value.h"
#include "core/xin_services.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/query/optimizer/properties.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;

XiDbOptAttribute Attr(int32_t row, int32_t column) {
    return XiMake<XiDbArrayPositionImp>(row, column);
}

// All parts lie on row 0. Two calls with the same columns give keys that are equal in numbers but
// share no part object, which the identity tests below depend on.
XiHandle<XiDbOptKeyPropImp> KeyOf(std::vector<std::pair<int32_t, bool>> columns) {
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (auto [column, descending] : columns)
        key->AppendPart(XiMake<XiDbOptKeyAttrImp>(Attr(0, column), descending));
    return key;
}

XiHandle<XiValueImp> Val(int32_t n) {
    return XiMake<XiValueImp>(n);
}

TEST(OptimizerDebugLog, WritesOneFormattedLineToTheSinkAndNothingWithout) {
    // Static, so that the sink lambda can reach it without a capture. It outlives the test, hence
    // the clear for a repeated run in one process.
    static std::vector<std::string> lines;
    lines.clear();
    XinDebugLog("before %d", 1); // no sink: the log is off
    XinDebugLogSink previous =
        XinSetDebugLogSink([](const XiString& line) { lines.push_back(line.c_str()); });
    XinDebugLog("%sGet[%s,%d]", "  ", "T", 3);
    XinSetDebugLogSink(previous);
    XinDebugLog("after");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "  Get[T,3]");
}

// The value -1 cannot be compared as a plain number: -1 against 5 has to answer 1, as the larger
// cost, and two of them are equal.
TEST(OptimizerCost, CompareTreatsMinusOneAsInfinite) {
    struct Case {
        const char* name;
        double a, b;
        int32_t expected;
    } cases[] = {
        {"infinite against finite", -1.0, 5.0, 1},
        {"finite against infinite", 5.0, -1.0, -1},
        {"two infinite", -1.0, -1.0, 0},
        {"less", 2.0, 3.0, -1},
        {"greater", 3.0, 2.0, 1},
        {"equal", 0.5, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XiDbOptCostImp(c.a).Compare(XiDbOptCostImp(c.b)), c.expected);
    }
}

// The first input is added as it is and, when the local cost carries the flag, each later one is
// multiplied by the last argument: 1 + 2 + 3 x 10 = 33. A -1 among the parts makes the total -1;
// summing it like a number would give 1 + 2 - 10 = -7.
TEST(OptimizerCost, SetTotalAddsInputsAndMultipliesLaterOnesWhenFlagged) {
    struct Case {
        const char* name;
        double local;
        bool multiply;
        std::vector<double> inputs;
        double expected;
    } cases[] = {
        {"flagged: 1 + 2 + 10 x 3", 1.0, true, {2.0, 3.0}, 33.0},
        {"unflagged: 1 + 2 + 3", 1.0, false, {2.0, 3.0}, 6.0},
        {"an infinite input", 1.0, true, {2.0, -1.0}, -1.0},
        {"an infinite local cost", -1.0, false, {2.0}, -1.0},
        {"no inputs", 4.0, true, {}, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandleArray inputs(10);
        for (double v : c.inputs)
            inputs.Append(XiMake<XiDbOptCostImp>(v));
        XiDbOptCostImp total(0.0);
        total.SetTotal(XiDbOptCostImp(c.local, c.multiply), inputs, 10.0);
        EXPECT_DOUBLE_EQ(total.value, c.expected);
        // The search's own sum over the values gives the same.
        XiDbOptCostImp overValues(0.0);
        // For the case without inputs the count is 0 and the vector's pointer may be null, so the
        // local cost of 4 has to come back without a read.
        overValues.SetTotal(XiDbOptCostImp(c.local, c.multiply), c.inputs.data(),
                            static_cast<int32_t>(c.inputs.size()), 10.0);
        EXPECT_DOUBLE_EQ(overValues.value, c.expected);
    }
}

// Direction counts as well as the column: a descending part on column 0 is no prefix of a key that
// ascends on it. The empty key is a prefix of a.
TEST(OptimizerKeys, PrefixAndPhysicalSatisfaction) {
    auto ab = KeyOf({{0, false}, {1, false}});
    auto abc = KeyOf({{0, false}, {1, false}, {2, false}});
    auto a = KeyOf({{0, false}});
    auto aDown = KeyOf({{0, true}});
    auto ba = KeyOf({{1, false}, {0, false}});
    EXPECT_TRUE(ab->IsPrefixOf(*abc));
    EXPECT_FALSE(ab->IsPrefixOf(*a));
    EXPECT_FALSE(aDown->IsPrefixOf(*ab));
    EXPECT_TRUE(XiDbOptKeyPropImp().IsPrefixOf(*a));

    // The receiver is the requirement and the argument is what is on offer. A property without an
    // order is met by another such property, but not by an ordered one.
    XiDbOptPhysicalPropImp none;
    XiDbOptPhysicalPropImp onA(a, 2);
    EXPECT_TRUE(none.IsSatisfiedBy(XiDbOptPhysicalPropImp()));
    EXPECT_FALSE(none.IsSatisfiedBy(onA));
    EXPECT_FALSE(onA.IsSatisfiedBy(none));
    // An order on columns 0, 1 also meets a requirement for column 0, its prefix, while 1, 0 does
    // not. SameOrder is stricter: it refuses the longer key and the other direction, yet accepts a
    // separately built equal key.
    EXPECT_TRUE(onA.IsSatisfiedBy(XiDbOptPhysicalPropImp(ab, 2)));
    EXPECT_FALSE(onA.IsSatisfiedBy(XiDbOptPhysicalPropImp(ba, 2)));
    EXPECT_TRUE(onA.SameOrder(XiDbOptPhysicalPropImp(KeyOf({{0, false}}), 2)));
    EXPECT_FALSE(onA.SameOrder(XiDbOptPhysicalPropImp(ab, 2)));
    EXPECT_FALSE(onA.SameOrder(XiDbOptPhysicalPropImp(aDown, 2)));
}

TEST(OptimizerKeys, EqualAttributesMatchButIdentityTestsNeedTheSameParts) {
    auto a1 = KeyOf({{0, false}, {1, false}});
    auto a2 = KeyOf({{0, false}, {1, false}});
    XiHandleArray list(10);
    list.Append(Attr(0, 0));
    list.Append(Attr(0, 1));
    EXPECT_TRUE(a1->MatchesAttributes(list));
    // The keys have equal numbers but separate parts, and this test goes by the part objects.
    // AppendParts below puts a2's own parts into the joined key, so there it holds.
    EXPECT_FALSE(a1->ContainsPartsOf(*a2));
    auto joined = XiMake<XiDbOptKeyPropImp>();
    joined->AppendParts(*a2);
    EXPECT_TRUE(joined->ContainsPartsOf(*a2));
    EXPECT_TRUE(a1->ContainsPartsOf(XiDbOptKeyPropImp()));

    // The pair leads from attribute (1,3) to the very part object that a2 holds. Matches goes by
    // numbers and keeps the two sides apart, so swapped lists fail; TargetsWithin goes by
    // identity, so a1 fails although its numbers are the same.
    XiDbOptForeignKeyPropImp fk;
    fk.AddPair(XiMake<XiDbOptKeyAttrImp>(Attr(1, 3), false), XiHandle<XiDbOptKeyAttrImp>(a2->PartAt(0)));
    XiHandleArray left(10), right(10);
    left.Append(Attr(1, 3));
    right.Append(Attr(0, 0));
    EXPECT_TRUE(fk.Matches(left, right));
    EXPECT_FALSE(fk.Matches(right, left));
    EXPECT_TRUE(fk.TargetsWithin(*a2));
    EXPECT_FALSE(fk.TargetsWithin(*a1));
}

// The list (1,2), (0,1), (1,3) becomes two rows: row 1 with columns 2 and 3, then row 0 with
// column 1. Row 1 comes first because it was seen first.
TEST(OptimizerLogicalProp, ProjectGroupsAttributesByRowInOrderOfFirstSight) {
    XiDbOptLogicalPropImp source(50.0, 0.0);
    source.SetKey(KeyOf({{0, false}}));
    XiHandleArray list(10);
    list.Append(Attr(1, 2));
    list.Append(Attr(0, 1));
    list.Append(Attr(1, 3));
    auto projected = source.Project(list);
    EXPECT_EQ(projected->Cardinality(), 50.0);
    EXPECT_TRUE(projected->Key().SameObject(source.Key()));
    ASSERT_EQ(projected->Rows().GetCount(), 2);
    const auto* first = projected->Rows().AtAs<XiDbOptLogicalRowImp>(0);
    const auto* second = projected->Rows().AtAs<XiDbOptLogicalRowImp>(1);
    EXPECT_EQ(first->RowIndex(), 1);
    ASSERT_EQ(first->Attributes().GetCount(), 2);
    EXPECT_EQ(first->Attributes().AtAs<XiDbArrayPositionImp>(1)->GetColumnIndex(), 3);
    EXPECT_EQ(second->RowIndex(), 0);
    EXPECT_EQ(second->Attributes().GetCount(), 1);
    EXPECT_TRUE(projected->ContainsAttribute(*Attr(1, 3)));
    EXPECT_FALSE(projected->ContainsAttribute(*Attr(0, 3)));
    // The keys lie on row 0, where only column 1 was projected. Column 2 is present on row 1
    // alone, so a key on it is not contained.
    EXPECT_TRUE(projected->ContainsKey(*KeyOf({{1, false}})));
    EXPECT_FALSE(projected->ContainsKey(*KeyOf({{2, false}})));
    EXPECT_EQ(source.Rows().GetCount(), 0);
    EXPECT_TRUE(projected->GetForeignKey(0).IsNull());
}

class OptimizerPlanIndex : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        table = ReadTable("Name( T )\n"
                          "Field { Name( X ) DataType( LongInt ) }\n"
                          "Field { Name( Y ) DataType( LongInt ) }\n"
                          "Index { Name( XY ) Part( X ) Part( Y ) }\n"
                          "Index { Name( XOnly ) Part( X ) }\n"
                          "Index { Name( XDown ) DescendingPart( X ) }\n");
    }
    // Makes a new plan on each call. An unknown name records a failure and gives an empty handle.
    XiHandle<XiDbOptPlanIndexImp> Plan(const char* name) {
        for (int32_t i = 0; i < table->GetIndexCount(); ++i) {
            XiDbIndex index;
            table->GetIndex(index, i);
            if (index->GetName() == name)
                return XiMake<XiDbOptPlanIndexImp>(index);
        }
        ADD_FAILURE() << "no index " << name;
        return {};
    }
    // An unset bound reads as -999, so no case may use that number as a real value. Set values are
    // read back through their text.
    static int32_t ValueAt(const XiHandleArray& values, int32_t p) {
        XiHandle<XiValueImp> v = XiHandle<XiValueImp>::Cast(values.At(p));
        XiString text;
        return v.IsSet() ? std::atoi(v->ToString(text).c_str()) : -999;
    }
    XiDbTable table;
};

// The codes stand for the comparisons in the case names: 18 is <=, 19 is >=, 20 is <, 21 is > and
// 22 is ==. With x == 5 and then y > 3 on XY, the equality lets the depth move on to 1, where the
// start is 3, exclusive, and the end stays unset.
TEST_F(OptimizerPlanIndex, BoundsNarrowStepByStep) {
    struct Step {
        int32_t code;
        int32_t column;
        int32_t value;
        // False means that AddBound refused the comparison and left the plan as it was: after x >=
        // 5, the bound x < 3 leaves the start at 5 and no end.
        bool absorbed;
    };
    struct Case {
        const char* name;
        const char* index;
        std::vector<Step> steps;
        // The depth is the position of the deepest bounded index part, or -1 without a bound.
        // Start and end are the values expected at that position only.
        int32_t depth, start, end;
        uint8_t includeStart, includeEnd;
        // A bound on y alone is absorbed at depth 1, but the plan stays unusable because x, the
        // first part, has no bound.
        bool usable;
    } cases[] = {
        {"x == 5 then y > 3", "XY", {{22, 0, 5, true}, {21, 1, 3, true}}, 1, 3, -999, 0, 0, true},
        {"x == 5, y > 3, then x < 9 before the depth",
         "XY",
         {{22, 0, 5, true}, {21, 1, 3, true}, {20, 0, 9, false}},
         1,
         3,
         -999,
         0,
         0,
         true},
        {"x >= 5 then x < 3 is empty",
         "XOnly",
         {{19, 0, 5, true}, {20, 0, 3, false}},
         0,
         5,
         -999,
         1,
         0,
         true},
        {"x >= 5 then x >= 7 tightens",
         "XOnly",
         {{19, 0, 5, true}, {19, 0, 7, true}},
         0,
         7,
         -999,
         1,
         0,
         true},
        {"x >= 7 then x >= 5 keeps 7", "XOnly", {{19, 0, 7, true}, {19, 0, 5, true}}, 0, 7, -999, 1, 0, true},
        {"x <= 9 then x == 4", "XOnly", {{18, 0, 9, true}, {22, 0, 4, true}}, 0, 4, 4, 1, 1, true},
        {"x > 4 then x == 4 contradicts",
         "XOnly",
         {{21, 0, 4, true}, {22, 0, 4, false}},
         0,
         4,
         -999,
         0,
         0,
         true},
        // The engine keeps a descending part's keys in ascending order too.
        {"descending: x < 10 stays an exclusive end", "XDown", {{20, 0, 10, true}}, 0, -999, 10, 0, 0, true},
        {"descending: x > 5 then x > 7 tightens to 7",
         "XDown",
         {{21, 0, 5, true}, {21, 0, 7, true}},
         0,
         7,
         -999,
         0,
         0,
         true},
        {"y alone leaves x unbounded", "XY", {{19, 1, 2, true}}, 1, 2, -999, 1, 0, false},
        {"a column outside the index", "XOnly", {{19, 1, 2, false}}, -1, -999, -999, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = Plan(c.index);
        ASSERT_TRUE(plan.IsSet());
        for (const Step& s : c.steps)
            EXPECT_EQ(plan->AddBound(s.code, *Attr(0, s.column), Val(s.value)), s.absorbed);
        // Without a bound the depth is -1, which is no position, so slot 0 is read and expected to
        // be unset.
        const int32_t p = c.depth < 0 ? 0 : c.depth;
        EXPECT_EQ(plan->boundDepth, c.depth);
        EXPECT_EQ(ValueAt(plan->startValues, p), c.start);
        EXPECT_EQ(ValueAt(plan->endValues, p), c.end);
        EXPECT_EQ(plan->includeStart, c.includeStart);
        EXPECT_EQ(plan->includeEnd, c.includeEnd);
        EXPECT_EQ(plan->IsUsable(), c.usable);
    }
}

TEST_F(OptimizerPlanIndex, DepthAndUsability) {
    auto fresh = Plan("XY");
    EXPECT_FALSE(fresh->IsUsable());
    auto deep = Plan("XY");
    // x == 5 followed by y <= 8 reaches depth 1, with 8 as an inclusive end in slot 1.
    ASSERT_TRUE(deep->AddBound(22, *Attr(0, 0), Val(5)));
    ASSERT_TRUE(deep->AddBound(18, *Attr(0, 1), Val(8)));
    EXPECT_TRUE(deep->IsDeeperThan(*fresh));
    EXPECT_FALSE(fresh->IsDeeperThan(*deep));
    EXPECT_EQ(ValueAt(deep->endValues, 1), 8);
    EXPECT_EQ(deep->includeEnd, 1);
}

} // namespace
