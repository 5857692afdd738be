// Ranges of the file databases over an index with a descending part.
// The engine keeps every index's entries in ascending value order whatever
// the part's flag, so a bound on that part must not be turned round and a
// descending order must still be sorted. Each range is checked against the
// rows a plain test of the filter gives over every record.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// Run over both file database kinds: the newer one through compiled plans,
// the older one through its own range.
class DescendingIndexTest : public fileengtest::FileDbTest, public testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        FileDbTest::SetUp();
        XiDbRegisterKFS2TableRange();
        db = DefineKind("Name( D ) Version( \"1\" )\n"
                        "Table { Name( T )\n"
                        "  Field { Name( Id ) DataType( LongInt ) }\n"
                        "  Field { Name( Num ) DataType( LongInt ) }\n"
                        "  Key { Part( Id ) }\n"
                        "  Index { Name( I ) DescendingPart( Num ) } }\n",
                        GetParam());
        ASSERT_TRUE(db->Create(XiString("d"), XiString(), XiString(), XiString()));
        t = Table(XiDbDatabase(db.Get()), "T");
        // Num runs 1..9 against the key's order, with 5 twice.
        static const char* const ids[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        static const char* const nums[] = {"9", "8", "7", "6", "5", "5", "4", "3", "2", "1"};
        for (int32_t i = 0; i < 10; ++i)
            ASSERT_TRUE(Insert(*t, *Row(*t, {ids[i], nums[i]})));
        rows = XiMake<XiDbRowGroupImp>(*t);
    }
    void TearDown() override {
        XiDbSetKFS2RangeMaker(nullptr);
        rows.Reset();
        FileDbTest::TearDown();
    }
    XiExpr Num() const {
        return XiExpr(new XiExprVariableImp(rows->GetColumn(XiDbArrayPositionImp(0, 1))->GetVariable(), 0));
    }
    static XiExpr Int(int32_t n) { return XiExpr(new XiExprValueImp(XiValue(n))); }
    static XiExpr Bin(int32_t code, const XiExpr& a, const XiExpr& b) {
        return XiExpr(new XiExprBinaryImp(code, a, b));
    }
    // "id:num" of every record the range delivers, in its order; the order
    // the range says it delivers goes to delivered.
    std::vector<std::string> Walk(const XiExpr& filter, int32_t orderColumn, bool descending,
                                  XiDbSortOrder* delivered = nullptr) {
        auto arguments = XiMake<XiDbRangeArgumentsImp>(filter, rows);
        if (orderColumn >= 0) {
            arguments->sortOrder = XiMake<XiDbSortOrderImp>();
            (void)arguments->sortOrder->AddOrderColumn(
                XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, orderColumn), descending));
        }
        XiDbRange range;
        t->CreateRange(range, arguments);
        std::vector<std::string> out;
        if (range.IsNull())
            return out;
        for (bool more = range->MoveFirst(*rows); more && out.size() < 100; more = range->MoveNext(*rows))
            out.push_back(Current());
        if (delivered)
            range->GetSortOrder(*delivered);
        return out;
    }
    // The same records in key order, whatever order they came in.
    static std::vector<std::string> ByKey(std::vector<std::string> records) {
        std::sort(records.begin(), records.end(),
                  [](const std::string& a, const std::string& b) { return IdOf(a) < IdOf(b); });
        return records;
    }
    std::string Current() const {
        return std::string(rows->GetColumn(XiDbArrayPositionImp(0, 0))->GetValue().AsString().c_str()) + ":" +
               rows->GetColumn(XiDbArrayPositionImp(0, 1))->GetValue().AsString().c_str();
    }
    // What the filter passes over every record, without any index.
    std::vector<std::string> Expected(const std::function<bool(int32_t)>& passes) {
        std::vector<std::string> out;
        static const int32_t nums[] = {9, 8, 7, 6, 5, 5, 4, 3, 2, 1};
        for (int32_t i = 0; i < 10; ++i)
            if (passes(nums[i]))
                out.push_back(std::to_string(i + 1) + ":" + std::to_string(nums[i]));
        return out;
    }
    // Two "id:num" records along the order (columns 0 and 1 of row 0).
    static int32_t CompareAlong(const XiDbSortOrderImp& order, const std::string& a, const std::string& b) {
        for (int32_t i = 0; i < order.GetColumnCount(); ++i) {
            const XiDbOrderColumnImp& column = *order.ColumnAt(i);
            const bool num = column.GetPosition()->GetColumnIndex() == 1;
            const int32_t x = num ? NumOf(a) : IdOf(a), y = num ? NumOf(b) : IdOf(b);
            if (x != y)
                return (x < y) != column.IsDescending() ? -1 : 1;
        }
        return 0;
    }
    static int32_t NumOf(const std::string& record) { return std::stoi(record.substr(record.find(':') + 1)); }
    static int32_t IdOf(const std::string& record) { return std::stoi(record.substr(0, record.find(':'))); }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbTableImp* t = nullptr;
    XiDbRowGroup rows;
};

TEST_P(DescendingIndexTest, BoundsOnTheDescendingPartGiveTheFilteredRecords) {
    XiExpr n = Num();
    struct Case {
        const char* name;
        XiExpr filter;
        std::function<bool(int32_t)> passes;
    } cases[] = {
        {"Num > 5", Bin(21, n, Int(5)), [](int32_t v) { return v > 5; }},
        {"Num >= 5", Bin(19, n, Int(5)), [](int32_t v) { return v >= 5; }},
        {"Num < 5", Bin(20, n, Int(5)), [](int32_t v) { return v < 5; }},
        {"Num <= 5", Bin(18, n, Int(5)), [](int32_t v) { return v <= 5; }},
        {"5 < Num", Bin(20, Int(5), n), [](int32_t v) { return v > 5; }},
        {"Num == 5", Bin(22, n, Int(5)), [](int32_t v) { return v == 5; }},
        {"Num >= 5 AND Num <= 7", Bin(29, Bin(19, n, Int(5)), Bin(18, n, Int(7))),
         [](int32_t v) { return v >= 5 && v <= 7; }},
        {"Num > 2 AND Num < 8", Bin(29, Bin(21, n, Int(2)), Bin(20, n, Int(8))),
         [](int32_t v) { return v > 2 && v < 8; }},
        {"Num > 5 AND Num > 7: the tighter wins", Bin(29, Bin(21, n, Int(5)), Bin(21, n, Int(7))),
         [](int32_t v) { return v > 7; }},
        {"Num < 5 AND Num < 3: the tighter wins", Bin(29, Bin(20, n, Int(5)), Bin(20, n, Int(3))),
         [](int32_t v) { return v < 3; }},
        {"Num > 7 AND Num < 3: nothing", Bin(29, Bin(21, n, Int(7)), Bin(20, n, Int(3))),
         [](int32_t) { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ByKey(Walk(c.filter, -1, false)), Expected(c.passes)) << "no order asked";
        EXPECT_EQ(ByKey(Walk(c.filter, 0, false)), Expected(c.passes)) << "key order asked";
    }
}

TEST_P(DescendingIndexTest, AnAskedOrderOnTheDescendingPartIsDelivered) {
    XiExpr n = Num();
    struct Case {
        const char* name;
        XiExpr filter;
        bool descending;
        std::vector<int32_t> nums;
    } cases[] = {
        {"every record, Num descending", XiExpr(), true, {9, 8, 7, 6, 5, 5, 4, 3, 2, 1}},
        {"every record, Num ascending", XiExpr(), false, {1, 2, 3, 4, 5, 5, 6, 7, 8, 9}},
        {"Num > 5, descending", Bin(21, n, Int(5)), true, {9, 8, 7, 6}},
        {"Num < 5, ascending", Bin(20, n, Int(5)), false, {1, 2, 3, 4}},
        {"Num >= 4 AND Num <= 6, descending",
         Bin(29, Bin(19, n, Int(4)), Bin(18, n, Int(6))),
         true,
         {6, 5, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbSortOrder delivered;
        const std::vector<std::string> records = Walk(c.filter, 1, c.descending, &delivered);
        std::vector<int32_t> seen;
        for (const std::string& record : records)
            seen.push_back(NumOf(record));
        if (GetParam() == kXiDbTypeFile) {
            EXPECT_EQ(seen, c.nums);
        } else {
            // The older kind leaves sorting to its caller: the same records.
            std::vector<int32_t> sorted = c.nums, got = seen;
            std::sort(sorted.begin(), sorted.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, sorted);
        }
        // Callers skip their own sort when the range's answered order covers
        // theirs: the records must come in that order.
        ASSERT_TRUE(delivered.IsSet());
        for (size_t k = 1; k < records.size(); ++k)
            EXPECT_LE(CompareAlong(*delivered, records[k - 1], records[k]), 0)
                << records[k - 1] << " before " << records[k];
    }
}

INSTANTIATE_TEST_SUITE_P(FileKinds, DescendingIndexTest, testing::Values(kXiDbTypeFile, kXiDbTypeFileOld),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == kXiDbTypeFile ? "Newer" : "Older");
                         });

} // namespace
