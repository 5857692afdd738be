// Ranges of the older file database: index choice and bounds, filtering,
// and aggregation checked against SQLite's own answers.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "db/core/column_expr.h"
#include "db/fileeng/kfs_table_range.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

const char* const kDefinition = "Name( Stats ) Version( \"1\" )\n"
                                "Table { Name( T )\n"
                                "  Field { Name( a ) DataType( LongInt ) }\n"
                                "  Field { Name( b ) DataType( LongInt ) }\n"
                                "  Field { Name( c ) DataType( LongInt ) }\n"
                                "  Field { Name( d ) DataType( Double ) }\n"
                                "  Key { Part( c ) }\n"
                                "  Index { Name( AB ) Part( a ) Part( b ) } }\n";

constexpr int32_t kRows = 40;

// The values of row i, the same in our table and in SQLite's.
int32_t A(int32_t i) {
    return i % 4;
}
int32_t B(int32_t i) {
    return (i * 7) % 5 - 2;
}
double D(int32_t i) {
    return (i * 3) % 11 - 5 + 0.5;
}

class KfsRangeTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        FileDbTest::SetUp();
        db = DefineOld(kDefinition);
        ASSERT_TRUE(db->Create(XiString("stats"), XiString(), XiString(), XiString()));
        table = Table(XiDbDatabase(db.Get()), "T");
        (void)db->BeginTransaction(false);
        for (int32_t i = 0; i < kRows; ++i) {
            XiDbRow row(new XiDbRowImp(*table));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(A(i)));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(B(i)));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(i));
            (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(D(i)));
            ASSERT_TRUE(table->InsertRecord(*row, false));
        }
        (void)db->EndTransaction(true);
        group = XiMake<XiDbRowGroupImp>(*table);
    }
    void TearDown() override {
        if (db->IsOpen())
            (void)db->Close(true);
        FileDbTest::TearDown();
    }
    XiExpr Col(int32_t i) const { return XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(i)); }
    static XiExpr Num(int32_t n) { return XiExpr(XiValue(n)); }
    XiDbRange Make(const XiDbRangeArguments& arguments) {
        XiDbRange range;
        table->CreateRange(range, arguments);
        return range;
    }
    // The c values the range delivers, in order.
    std::vector<int32_t> Walk(XiDbRangeImp& range) {
        std::vector<int32_t> out;
        XiDbRowGroup target = XiMake<XiDbRowGroupImp>(*table);
        for (bool more = range.MoveFirst(*target); more; more = range.MoveNext(*target))
            out.push_back(target->GetFirstRow()->ColumnAt(2)->GetValue().AsLongInt());
        return out;
    }
    // The rows of an aggregating range, "v|v|..." each.
    static std::vector<std::string> Rows(XiDbRangeImp& range) {
        XiDbRow result;
        range.GetResultRow(result);
        EXPECT_TRUE(result.IsSet());
        std::vector<std::string> out;
        if (result.IsEmpty())
            return out;
        XiDbRowGroup target =
            XiMake<XiDbRowGroupImp>(XiDbAccessRow(new XiDbAccessRowImp(XiString("out"), *result)));
        for (bool more = range.MoveFirst(*target); more; more = range.MoveNext(*target)) {
            const XiDbRowImp& row = *target->GetFirstRow();
            std::string text;
            for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
                const XiString& name = row.ColumnAt(i)->GetName();
                if (name.IsEmpty() || name[name.GetLength() - 1] == '.')
                    continue; // the hidden count of averages
                const XiValue& value = row.ColumnAt(i)->GetValue();
                char piece[64];
                if (value->IsNull())
                    piece[0] = '\0'; // as SQLite prints a null
                else if (value->GetTypeCode() == kXiTypeDouble)
                    std::snprintf(piece, sizeof piece, "%.6f", value.AsDouble());
                else
                    std::snprintf(piece, sizeof piece, "%d", static_cast<int>(value.AsLongInt()));
                text += (text.empty() ? "" : "|") + std::string(piece);
            }
            out.push_back(text);
        }
        return out;
    }
    // SQLite's answer to the query over the same rows, one line per row.
    static std::vector<std::string> Sqlite(const std::string& query, const std::string& extra = "") {
        std::ofstream script("query.sql");
        script << "CREATE TABLE T(a INTEGER, b INTEGER, c INTEGER PRIMARY KEY, d REAL);\n";
        for (int32_t i = 0; i < kRows; ++i)
            script << "INSERT INTO T VALUES(" << A(i) << "," << B(i) << "," << i << "," << D(i) << ");\n";
        script << extra << query << ";\n";
        script.close();
        EXPECT_EQ(std::system("sqlite3 -batch -noheader -separator '|' :memory: < query.sql > answer.txt"),
                  0);
        std::ifstream in("answer.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    XiDbAggregate Aggregate(const char* name, int32_t kind, int32_t column) const {
        XiExpr argument = column < 0 ? XiExpr() : Col(column);
        return XiMake<XiDbAggregateImp>(XiString(name), kind, argument, argument, false);
    }
    XiDbRangeArguments Aggregating(const XiExpr& filter, int32_t groupColumn,
                                   std::vector<XiDbAggregate> list) {
        auto arguments = XiMake<XiDbRangeArgumentsImp>(filter, group);
        auto aggregates = XiMake<XiDbAggregateListImp>();
        for (const XiDbAggregate& aggregate : list)
            aggregates->Add(aggregate);
        arguments->secondColumns = aggregates;
        if (groupColumn >= 0) {
            auto grouping = XiMake<XiDbSortOrderImp>();
            (void)grouping->AddOrderColumn(
                XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, groupColumn), false));
            arguments->firstColumns = grouping;
        }
        return arguments;
    }

    XiHandle<XiDbKFSDatabaseImp> db;
    XiDbTableImp* table = nullptr;
    XiDbRowGroup group;
};

// The c values of the rows for which the test holds, ordered by (a, b, c).
std::vector<int32_t> Expected(bool (*test)(int32_t), bool byKey) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < kRows; ++i)
        if (test(i))
            out.push_back(i);
    if (!byKey)
        std::stable_sort(out.begin(), out.end(), [](int32_t x, int32_t y) {
            return std::make_pair(A(x), B(x)) < std::make_pair(A(y), B(y));
        });
    return out;
}

// The index key of each record: c for the primary key, else (a, b).
std::vector<std::pair<int32_t, int32_t>> Keys(const std::vector<int32_t>& rows, bool byKey) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i : rows)
        out.push_back(byKey ? std::make_pair(i, 0) : std::make_pair(A(i), B(i)));
    return out;
}

std::vector<int32_t> Sorted(std::vector<int32_t> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(KfsRangeTest, RecordsComeBetweenTheBoundsOfTheChosenIndexInAscendingOrder) {
    const XiExpr a = Col(0), b = Col(1), c = Col(2), d = Col(3);
    struct Case {
        const char* name;
        XiExpr filter;
        bool (*test)(int32_t);
        bool byKey;         // the primary key serves, else the (a, b) index
        int32_t quickCount; // -1: counting needs reading
    } cases[] = {
        {"no filter", XiExpr(), [](int32_t) { return true; }, true, kRows},
        {"both index fields equal", (a == Num(1)) && (b == Num(0)),
         [](int32_t i) { return A(i) == 1 && B(i) == 0; }, false, 2},
        {"lower bound only", a > Num(2), [](int32_t i) { return A(i) > 2; }, false, 10},
        {"upper bound only", a <= Num(1), [](int32_t i) { return A(i) <= 1; }, false, 20},
        {"exclusive lower and upper", (a > Num(0)) && (a < Num(3)),
         [](int32_t i) { return A(i) > 0 && A(i) < 3; }, false, -1},
        {"key range", (c >= Num(5)) && (c <= Num(9)), [](int32_t i) { return i >= 5 && i <= 9; }, true, -1},
        {"bound and rest", (a == Num(2)) && (d > XiExpr(XiValue(0.0))),
         [](int32_t i) { return A(i) == 2 && D(i) > 0; }, false, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        XiDbRange range = Make(XiMake<XiDbRangeArgumentsImp>(k.filter, group));
        const std::vector<int32_t> expected = Expected(k.test, k.byKey);
        // Records of equal index keys come in the engine's order.
        EXPECT_EQ(Keys(Walk(*range), k.byKey), Keys(expected, k.byKey));
        EXPECT_EQ(Sorted(Walk(*range)), Sorted(expected)) << "a second walk starts again";
        EXPECT_EQ(range->GetRecordCount(true), k.quickCount);
        EXPECT_EQ(range->GetRecordCount(false), static_cast<int32_t>(expected.size()));
    }
}

TEST_F(KfsRangeTest, AggregatesAgreeWithSqlite) {
    struct Case {
        const char* name;
        XiExpr filter;
        int32_t groupColumn;
        std::vector<XiDbAggregate> aggregates;
        const char* query;
        int32_t count; // GetRecordCount(false)
    } cases[] = {
        {"no grouping",
         XiExpr(),
         -1,
         {Aggregate("n", kXiAggregateCount, -1), Aggregate("s", kXiAggregateSum, 1),
          Aggregate("hi", kXiAggregateMax, 1), Aggregate("lo", kXiAggregateMin, 3),
          Aggregate("avg", kXiAggregateAvg, 3)},
         "SELECT COUNT(*), SUM(b), MAX(b), printf('%.6f', MIN(d)), printf('%.6f', AVG(d)) FROM T",
         1},
        {"grouped by the index's leading column",
         XiExpr(),
         0,
         {Aggregate("s", kXiAggregateSum, 1), Aggregate("n", kXiAggregateCount, -1),
          Aggregate("lo", kXiAggregateMin, 1), Aggregate("hi", kXiAggregateMax, 1),
          Aggregate("avg", kXiAggregateAvg, 3)},
         "SELECT a, SUM(b), COUNT(*), MIN(b), MAX(b), printf('%.6f', AVG(d)) FROM T GROUP BY a ORDER BY a",
         4},
        {"grouped by a column no index leads with",
         Col(0) > Num(0),
         1,
         {Aggregate("s", kXiAggregateSum, 0), Aggregate("hi", kXiAggregateMax, 3),
          Aggregate("lo", kXiAggregateMin, 3), Aggregate("avg", kXiAggregateAvg, 3),
          Aggregate("n", kXiAggregateCount, -1)},
         "SELECT b, SUM(a), printf('%.6f', MAX(d)), printf('%.6f', MIN(d)), printf('%.6f', AVG(d)), COUNT(*) "
         "FROM T WHERE a > 0 GROUP BY b ORDER BY b",
         5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        XiDbRange range = Make(Aggregating(k.filter, k.groupColumn, k.aggregates));
        EXPECT_TRUE(range->UsesResultSet());
        EXPECT_EQ(Rows(*range), Sqlite(k.query));
        EXPECT_EQ(range->GetRecordCount(false), k.count);
    }
}

TEST_F(KfsRangeTest, NullsAreNoValuesForAnyAggregateAsInSql) {
    // Rows with a null d: some in group a = 1, and a group a = 9 of nulls only.
    (void)db->BeginTransaction(false);
    for (int32_t c : {100, 101, 102}) {
        XiDbRow row(new XiDbRowImp(*table));
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(c == 100 ? 1 : 9));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(c));
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(c));
        ASSERT_TRUE(table->InsertRecord(*row, false));
    }
    (void)db->EndTransaction(true);
    const std::string extra = "INSERT INTO T VALUES(1,100,100,NULL),(9,101,101,NULL),(9,102,102,NULL);\n";
    const std::vector<XiDbAggregate> aggregates = {
        Aggregate("lo", kXiAggregateMin, 3),  Aggregate("hi", kXiAggregateMax, 3),
        Aggregate("s", kXiAggregateSum, 3),   Aggregate("avg", kXiAggregateAvg, 3),
        Aggregate("c", kXiAggregateCount, 3), Aggregate("n", kXiAggregateCount, -1)};
    // SQLite's printf turns a null into 0: a null is printed as nothing.
    std::string columns;
    for (const char* f : {"MIN(d)", "MAX(d)", "SUM(d)", "AVG(d)"})
        columns += std::string("iif(") + f + " IS NULL, '', printf('%.6f', " + f + ")), ";
    columns += "COUNT(d), COUNT(*)";
    struct Case {
        const char* name;
        int32_t groupColumn;
        std::string query;
    } cases[] = {
        {"by the index's leading column", 0, "SELECT a, " + columns + " FROM T GROUP BY a ORDER BY a"},
        {"by a column no index leads with", 1,
         "SELECT b, " + columns + " FROM T WHERE b > 90 GROUP BY b ORDER BY b"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const XiExpr filter = k.groupColumn == 1 ? Col(1) > Num(90) : XiExpr();
        XiDbRange range = Make(Aggregating(filter, k.groupColumn, aggregates));
        EXPECT_EQ(Rows(*range), Sqlite(k.query, extra));
    }
}

TEST_F(KfsRangeTest, MaximumAndMinimumStartFromTheGroupsFirstValue) {
    // Only negative values: a maximum that started from 0 instead of the
    // group's first value would answer 0.
    const XiExpr onlyNegative = Col(1) < Num(0);
    for (int32_t groupColumn : {-1, 0, 3}) {
        SCOPED_TRACE(groupColumn);
        XiDbRange range =
            Make(Aggregating(onlyNegative, groupColumn,
                             {Aggregate("hi", kXiAggregateMax, 1), Aggregate("lo", kXiAggregateMin, 1)}));
        const char* query = groupColumn < 0 ? "SELECT MAX(b), MIN(b) FROM T WHERE b < 0"
                            : groupColumn == 0
                                ? "SELECT a, MAX(b), MIN(b) FROM T WHERE b < 0 GROUP BY a ORDER BY a"
                                : "SELECT printf('%.6f', d), MAX(b), MIN(b) FROM T WHERE b < 0 "
                                  "GROUP BY d ORDER BY d";
        EXPECT_EQ(Rows(*range), Sqlite(query));
    }
}

TEST_F(KfsRangeTest, AClosedDatabaseDeliversNothingAndSaysWhy) {
    XiDbRange range = Make(XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    ASSERT_TRUE(db->Close(true));
    ClearErrors();
    XiDbRowGroup target = XiMake<XiDbRowGroupImp>(*table);
    EXPECT_FALSE(range->MoveFirst(*target));
    EXPECT_EQ(range->GetRecordCount(false), -1);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"210/2122", "210/2122", "210/2122", "210/2122"}));
}

} // namespace
