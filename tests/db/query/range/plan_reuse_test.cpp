// A range over a query that differs from an earlier one only in its values
// makes the earlier plan into pipes again instead of optimizing. The
// same sequence of opens runs with the kept plans turned off and on; every
// open must deliver the same records, counts and positions both ways.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/values/value.h"
#include "db/fileeng/kfs2_range.h"
#include "db/query/range/kfs2_table_range.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

constexpr int32_t kLess = 20, kGreaterEqual = 19, kEqual = 22, kLessEqual = 21, kAnd = 29;

// C (row 0): Parent, Id, Name; key (Parent, Id); index N (Name).
class PlanReuseTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        FileDbTest::SetUp();
        XiDbRegisterKFS2TableRange();
        db = Define("Name( D ) Version( \"1\" )\n"
                    "Table { Name( C )\n"
                    "  Field { Name( Parent ) DataType( LongInt ) }\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Name ) DataType( VarString ) Length( 10 ) AllowNull( true ) }\n"
                    "  Key { Part( Parent ) Part( Id ) }\n"
                    "  Index { Name( N ) Part( Name ) } }\n");
        ASSERT_TRUE(db->Create(XiString("d"), XiString(), XiString(), XiString()));
        c = Table(XiDbDatabase(db.Get()), "C");
        // Parent 1 has three records, 2 two, 3 none, 4 four.
        static const std::vector<std::vector<const char*>> records = {
            {"1", "1", "a"}, {"1", "2", "b"}, {"1", "3", "c"}, {"2", "4", "d"}, {"2", "5", "e"},
            {"4", "6", "f"}, {"4", "7", "g"}, {"4", "8", "h"}, {"4", "9", "i"}};
        for (const auto& record : records)
            ASSERT_TRUE(Insert(*c, *Row(*c, record)));
        rows = XiMake<XiDbRowGroupImp>(*c);
    }
    void TearDown() override {
        XiDbKFS2SetPlanReuse(true);
        XiDbSetKFS2RangeMaker(nullptr);
        rows.Reset();
        FileDbTest::TearDown();
    }
    XiExpr Column(int32_t column) const {
        return XiExpr(
            new XiExprVariableImp(rows->GetColumn(XiDbArrayPositionImp(0, column))->GetVariable(), 0));
    }
    static XiExpr Literal(const XiValue& value) { return XiExpr(new XiExprValueImp(value)); }
    static XiExpr Bin(int32_t code, const XiExpr& a, const XiExpr& b) {
        return XiExpr(new XiExprBinaryImp(code, a, b));
    }

    // One open: the filter, and a record inserted (id > 0) or deleted
    // (id < 0) before it.
    struct Open {
        const char* name;
        XiExpr filter;
        int32_t change = 0;
        int32_t changeParent = 0;
    };
    // What an open answers: the ids in order, the count, and the positions
    // after the last record and the one before it.
    struct Answer {
        std::vector<int32_t> ids;
        int32_t count = 0;
        int32_t lastPosition = -1, previousPosition = -1;
    };
    Answer Run(const Open& open) {
        if (open.change > 0) {
            EXPECT_TRUE(Insert(*c, *Row(*c, {std::to_string(open.changeParent).c_str(),
                                             std::to_string(open.change).c_str(), "x"})));
        }
        if (open.change < 0) {
            (void)db->BeginTransaction(false);
            EXPECT_TRUE(c->DeleteRecord(*Row(*c, {std::to_string(open.changeParent).c_str(),
                                                  std::to_string(-open.change).c_str(), "x"}),
                                        XiHandleBase()));
            (void)db->EndTransaction(true);
        }
        XiDbRange range;
        c->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(open.filter, rows));
        Answer answer;
        if (range.IsNull())
            return answer;
        for (bool more = range->MoveFirst(*rows); more && answer.ids.size() < 100;
             more = range->MoveNext(*rows))
            answer.ids.push_back(rows->GetColumn(XiDbArrayPositionImp(0, 1))->GetValue().AsLongInt());
        answer.count = range->GetRecordCount(false);
        if (range->MoveLast(*rows))
            answer.lastPosition = range->GetPosition();
        if (range->MovePrevious(*rows))
            answer.previousPosition = range->GetPosition();
        return answer;
    }

    // Runs the opens with the kept plans off, then on, and expects the same
    // answers; the answers without them, and in reused how many opens the
    // kept plans served.
    std::vector<Answer> RunBothWays(const std::vector<Open>& opens) {
        XiDbKFS2SetPlanReuse(false);
        std::vector<Answer> optimized;
        for (const Open& open : opens)
            optimized.push_back(Run(open));
        const int64_t before = XiDbKFS2PlansReused();
        XiDbKFS2SetPlanReuse(true);
        for (size_t i = 0; i < opens.size(); ++i) {
            SCOPED_TRACE(opens[i].name);
            const Answer answer = Run(opens[i]);
            EXPECT_EQ(answer.ids, optimized[i].ids);
            EXPECT_EQ(answer.count, optimized[i].count);
            EXPECT_EQ(answer.lastPosition, optimized[i].lastPosition);
            EXPECT_EQ(answer.previousPosition, optimized[i].previousPosition);
        }
        reused = XiDbKFS2PlansReused() - before;
        return optimized;
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    int64_t reused = 0;
    XiDbTableImp* c = nullptr;
    XiDbRowGroup rows;
};

TEST_F(PlanReuseTest, OpensWithAnotherValueAnswerAsIfOptimizedAgain) {
    const XiExpr parent = Column(0);
    auto equal = [&](int32_t n) { return Bin(kEqual, parent, Literal(XiValue(n))); };
    XiValue none(XiMake<XiValueTypeImp>(kXiTypeLongInt));
    none->SetNull(true);
    const std::vector<Open> opens = {
        {"parent 1", equal(1)},
        {"parent 2", equal(2)},
        {"parent 3, no records", equal(3)},
        {"parent 4", equal(4)},
        {"parent 2 again", equal(2)},
        {"no such parent", equal(99)},
        {"the value on the left", Bin(kEqual, Literal(XiValue(4)), parent)},
        {"the value on the left again", Bin(kEqual, Literal(XiValue(1)), parent)},
        {"a lower bound", Bin(kGreaterEqual, parent, Literal(XiValue(2)))},
        {"another lower bound", Bin(kGreaterEqual, parent, Literal(XiValue(4)))},
        {"an upper bound", Bin(kLess, parent, Literal(XiValue(2)))},
        {"another upper bound", Bin(kLess, parent, Literal(XiValue(5)))},
        {"a null value", Bin(kEqual, parent, Literal(none))},
        {"after the null value", equal(4)},
        {"a text value", Bin(kEqual, parent, Literal(XiValue("2")))},
        {"after the text value", equal(1)},
        {"a record more for parent 3", equal(3), 10, 3},
        {"parent 3 with it", equal(3)},
        {"parent 1 after the insert", equal(1)},
        {"the record gone", equal(3), -10, 3},
        {"a second value", Bin(29, equal(1), Bin(kLess, Column(1), Literal(XiValue(3))))},
        {"the name index", Bin(kEqual, Column(2), Literal(XiValue("g")))},
        {"the name index again", Bin(kEqual, Column(2), Literal(XiValue("b")))},
    };
    const std::vector<Answer> optimized = RunBothWays(opens);
    // The opens the kept plans served: the path under test ran.
    EXPECT_GE(reused, 8);
    // A spot check against the records themselves.
    EXPECT_EQ(optimized[3].ids, (std::vector<int32_t>{6, 7, 8, 9}));
    EXPECT_EQ(optimized[2].ids, std::vector<int32_t>{});
    EXPECT_EQ(optimized[17].ids, std::vector<int32_t>{10});
}

// Bounds of several values: the kept plan serves values that compare with
// each other as those it was made with, and the optimizer plans again where
// they compare otherwise (an empty range, equal bounds, a value of another
// type).
TEST_F(PlanReuseTest, OpensWithOtherBoundsAnswerAsIfOptimizedAgain) {
    const XiExpr parent = Column(0), id = Column(1);
    auto between = [&](const XiValue& from, const XiValue& to) {
        return Bin(kAnd, Bin(kGreaterEqual, parent, Literal(from)), Bin(kLess, parent, Literal(to)));
    };
    auto upTo = [&](int32_t from, int32_t to) {
        return Bin(kAnd, Bin(kGreaterEqual, parent, Literal(XiValue(from))),
                   Bin(kLessEqual, parent, Literal(XiValue(to))));
    };
    auto idsOf = [&](int32_t p, int32_t from, int32_t to) {
        return Bin(
            kAnd, Bin(kEqual, parent, Literal(XiValue(p))),
            Bin(kAnd, Bin(kGreaterEqual, id, Literal(XiValue(from))), Bin(kLess, id, Literal(XiValue(to)))));
    };
    const std::vector<Open> opens = {
        {"parents 1 to 2", between(XiValue(1), XiValue(3))},
        {"parents 2 to 3", between(XiValue(2), XiValue(4))},
        {"parents 4 on", between(XiValue(4), XiValue(99))},
        {"an empty range", between(XiValue(2), XiValue(2))},
        {"another empty range", between(XiValue(4), XiValue(4))},
        {"bounds crossed", between(XiValue(4), XiValue(1))},
        {"bounds crossed again", between(XiValue(3), XiValue(2))},
        {"parents 1 to 4 after them", between(XiValue(1), XiValue(5))},
        {"a text bound", between(XiValue("1"), XiValue(3))},
        {"after the text bound", between(XiValue(2), XiValue(5))},
        {"an inclusive upper bound", upTo(1, 2)},
        {"one parent so", upTo(4, 4)},
        {"another inclusive bound", upTo(2, 4)},
        {"ids of parent 1", idsOf(1, 2, 4)},
        {"ids of parent 4", idsOf(4, 7, 9)},
        {"no ids", idsOf(4, 8, 8)},
        {"ids of parent 2", idsOf(2, 1, 5)},
        {"a record more inside", between(XiValue(3), XiValue(4)), 11, 3},
        {"the range over it", between(XiValue(2), XiValue(4))},
        {"the record gone", between(XiValue(1), XiValue(4)), -11, 3},
    };
    const std::vector<Answer> optimized = RunBothWays(opens);
    EXPECT_GE(reused, 7);
    // A spot check against the records themselves.
    EXPECT_EQ(optimized[1].ids, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(optimized[3].ids, std::vector<int32_t>{});
    EXPECT_EQ(optimized[5].ids, std::vector<int32_t>{});
    EXPECT_EQ(optimized[13].ids, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(optimized[18].ids, (std::vector<int32_t>{4, 5, 11}));
}

} // namespace
