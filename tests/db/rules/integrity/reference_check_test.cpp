// The foreign-key check of a record change over a file database whose
// parent table holds thousands of records: an existing parent is found
// through its key, a missing one is refused with its message.

#include <chrono>
#include <string>

#include "db/core/db_messages.h"
#include "tests/db/rules/integrity/integrity_test_support.h"

namespace {

using integritytest::IntegrityTest;
using integritytest::ShopText;

constexpr int kOrders = 5000;

class ReferenceCheckTest : public IntegrityTest {
protected:
    // Orders 2, 4, ... 2 * kOrders, stored in one transaction.
    void FillOrders() {
        ASSERT_TRUE(db->BeginTransaction(false));
        for (int i = 1; i <= kOrders; ++i) {
            const std::string id = std::to_string(2 * i);
            XiDbRow row = Row(*orders, {id.c_str(), "open", "0"});
            ASSERT_TRUE(orders->InsertRecord(*row, false)) << id;
        }
        ASSERT_TRUE(db->EndTransaction(true));
    }
};

TEST_F(ReferenceCheckTest, ParentsAreFoundOrRefusedOnALargeTable) {
    Open(ShopText("", ""));
    FillOrders();
    struct Case {
        const char* name;
        const char* order; // the line's order, null for none
        bool stored;
    } cases[] = {
        {"first parent", "2", true},
        {"middle parent", "5000", true},
        {"last parent", "10000", true},
        {"below every key", "1", false},
        {"between two keys", "4999", false},
        {"above every key", "10002", false},
        {"no parent (null allowed)", nullptr, true},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        const std::string lineId = std::to_string(++id);
        EXPECT_EQ(Insert(*lines, {lineId.c_str(), c.order, "1", nullptr}), c.stored);
        if (c.stored) {
            EXPECT_TRUE(Codes().empty());
            continue;
        }
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].id, kXiMsgNoParentValue);
    }
    // An update is checked the same way.
    ClearErrors();
    EXPECT_FALSE(Update(*lines, {"1", "2", "1", nullptr}, {"1", "3", "1", nullptr}));
    EXPECT_TRUE(Update(*lines, {"1", "2", "1", nullptr}, {"1", "9998", "1", nullptr}));
    EXPECT_EQ(Records(*lines).front(), "1|9998|1|null");
}

TEST_F(ReferenceCheckTest, ManyChecksAgainstALargeParentTableStayQuick) {
    Open(ShopText("", ""));
    FillOrders();
    // One search per check: a scan of the parent table per line would take
    // minutes here.
    constexpr int kLines = 2000;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(db->BeginTransaction(false));
    for (int i = 1; i <= kLines; ++i) {
        const std::string lineId = std::to_string(i);
        const std::string order = std::to_string(2 * (1 + (i * 7919) % kOrders));
        XiDbRow row = Row(*lines, {lineId.c_str(), order.c_str(), "1", nullptr});
        ASSERT_TRUE(lines->InsertRecord(*row, false)) << order;
    }
    ASSERT_TRUE(db->EndTransaction(true));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(Records(*lines).size(), static_cast<size_t>(kLines));
}

} // namespace
