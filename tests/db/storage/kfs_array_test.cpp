/*
 * Checks how a growable array of fixed-size elements enlarges its storage and keeps its order
 * through appending, inserting, removing and moving. The first test fills arrays only by their
 * count to watch the capacity, the second follows one array through a chain of edits, and the
 * third compares moves with the same steps on a std::vector. Each array is made with kfs_array_new
 * and given back with kfs_array_free.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "db/storage/kfs_array.h"

namespace {

// The step of 256 bytes is 64 elements of 4 bytes, so 100 grows to 164. An element of 300 bytes
// does not fit the step, so the ask of 3 decides: 2 + 3 = 5.
TEST(KfsArrayTest, GrowsByDoublingThenBy256Bytes) {
    struct Case {
        const char* name;
        uint16_t elementSize;
        int32_t capacity; // created with, filled to
        int32_t ask;
        int32_t expected;
    } cases[] = {
        {"zero capacity holds one", 4, 0, 0, 1},        {"small doubles", 4, 10, 1, 20},
        {"at 64 elements grows by 64", 4, 64, 1, 128},  {"past 64 still grows by 64", 4, 100, 1, 164},
        {"big elements grow by the ask", 300, 2, 3, 5}, {"ask above the step", 4, 64, 100, 164},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KfsArray* a = kfs_array_new(c.elementSize, c.capacity);
        ASSERT_NE(a, nullptr);
        // Marks the array as full without writing elements, so that any ask has to enlarge it.
        a->count = a->capacity;
        ASSERT_TRUE(kfs_array_reserve(a, c.ask));
        EXPECT_EQ(a->capacity, c.expected);
        kfs_array_free(a);
    }
}

TEST(KfsArrayTest, InsertRemoveMoveKeepOrder) {
    KfsArray* a = kfs_array_new(4, 0);
    int32_t values[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(kfs_array_append(a, 5, values));
    int32_t inserted[] = {8, 9};
    ASSERT_TRUE(kfs_array_insert(a, 1, 2, inserted)); // 1 8 9 2 3 4 5
    kfs_array_remove(a, 4, 1);                        // 1 8 9 2 4 5
    // The target index counts after the run has been taken out: without 8 9 the rest is 1 2 4 5,
    // and index 3 lies before the 5.
    kfs_array_move(a, 1, 3, 2);                       // 1 2 4 8 9 5
    int32_t expected[] = {1, 2, 4, 8, 9, 5};
    ASSERT_EQ(a->count, 6);
    EXPECT_EQ(std::memcmp(a->data, expected, sizeof expected), 0);
    kfs_array_move(a, 2, 2, 3);
    EXPECT_EQ(std::memcmp(a->data, expected, sizeof expected), 0);
    // Without a source the count still grows by three; the contents of the new elements are not
    // examined here.
    ASSERT_TRUE(kfs_array_append(a, 3, nullptr));
    EXPECT_EQ(a->count, 9);
    EXPECT_TRUE(kfs_array_append(a, 0, values));
    EXPECT_EQ(a->count, 9);
    kfs_array_free(a);
    kfs_array_free(nullptr);
}

// A run moves up or down, by one element or over the whole array, whether
// it fits the stack or not (20 elements of 16 bytes), and the elements
// between keep their order.
TEST(KfsArrayTest, MovesRunsEitherWay) {
    struct Case {
        const char* name;
        int32_t from, to, n;
    } cases[] = {
        {"the oldest to the newest end", 0, 39, 1}, {"one up", 10, 11, 1},      {"the newest to the front", 39, 0, 1},
        {"a run down", 20, 5, 3},                   {"a long run up", 2, 18, 20}, {"a long run down", 19, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Element {
            int32_t value[4];
        };
        KfsArray* a = kfs_array_new(sizeof(Element), 40);
        ASSERT_NE(a, nullptr);
        std::vector<int32_t> model(40);
        std::iota(model.begin(), model.end(), 0);
        for (int32_t v : model) {
            // The number is repeated through the 16 bytes, so checking the first and last part
            // below reveals an element that was copied incompletely.
            const Element e{{v, v, v, v}};
            ASSERT_TRUE(kfs_array_append(a, 1, &e));
        }
        kfs_array_move(a, c.from, c.to, c.n);
        // The run is copied out first because erase removes it from the model; inserting at the
        // target afterwards gives the index the same meaning as in kfs_array_move.
        std::vector<int32_t> run(model.begin() + c.from, model.begin() + c.from + c.n);
        model.erase(model.begin() + c.from, model.begin() + c.from + c.n);
        model.insert(model.begin() + c.to, run.begin(), run.end());
        ASSERT_EQ(a->count, 40);
        for (int32_t i = 0; i < 40; ++i) {
            const auto* e = reinterpret_cast<const Element*>(kfs_array_at(a, i));
            EXPECT_EQ(e->value[0], model[i]) << "at " << i;
            EXPECT_EQ(e->value[3], model[i]) << "at " << i;
        }
        kfs_array_free(a);
    }
}

} // namespace
