/*
 * Tests an ordered list of item pointers, linked on several levels, together with the iterators
 * that walk it. Most tests store a small integer in the pointer itself, through P and V, so that
 * items need no memory of their own. The calls that search take the comparison function each time,
 * and one list must be given the same order throughout. Forward and Backward read the list from
 * either end and so check both directions of the links. The iterator tests deal mainly with nodes
 * that are removed while an iterator stands on them.
 */
#include "core/skip_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <iterator>
#include <vector>

namespace {

// Items are small integers stored in the pointer itself.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
// A null result reads as 0, so 0 means "no item" in the expectations and cannot be stored as a
// value; the stored integers start at 1.
intptr_t V(const void* p) { return reinterpret_cast<intptr_t>(p); }

// The stored item comes first, the sought key second. Comparing instead of subtracting avoids
// overflow and the loss of high bits when an intptr_t difference is returned as int.
int CompareValues(const void* item, const void* key) {
    intptr_t a = V(item), b = V(key);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Items that own heap memory, to show that nodes and items are freed once.
int CompareBoxed(const void* item, const void* key) {
    // Here the key has to be a pointer to an int as well; a value packed by P would be followed as
    // an address.
    int a = *static_cast<const int*>(item), b = *static_cast<const int*>(key);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A failed ASSERT leaves only this helper, not the test that called it, which goes on with a
// shorter list.
void Fill(XiSkipList& list, std::initializer_list<intptr_t> values) {
    for (intptr_t v : values)
        ASSERT_TRUE(list.Insert(P(v), CompareValues));
}

std::vector<intptr_t> Forward(XiSkipList& list) {
    std::vector<intptr_t> out;
    XiSkipListIterator it(list);
    // First and Next return whether they reached a node, so an empty list yields an empty vector.
    for (bool ok = it.First(); ok; ok = it.Next())
        out.push_back(V(it.Current()));
    return out;
}

std::vector<intptr_t> Backward(XiSkipList& list) {
    std::vector<intptr_t> out;
    // Walks with the const iterator, so that the two helpers between them cover both iterator
    // classes.
    XiSkipListConstIterator it(list);
    for (bool ok = it.Last(); ok; ok = it.Prev())
        out.push_back(V(it.Current()));
    return out;
}

TEST(SkipListTest, SearchModesAroundPresentAndMissingKeys) {
    XiSkipList list;
    // Inserted out of order, so that the neighbours found below come from the list's own ordering.
    Fill(list, {30, 10, 20});
    struct Case {
        intptr_t key;
        // The columns are, in order: equal, below, at or below, above, at or above. For 25, which
        // lies between 20 and 30, that gives 0, 20, 20, 30, 30.
        intptr_t expected[5];  // modes 0 to 4; 0 for none
    };
    const Case cases[] = {
        {20, {20, 10, 20, 30, 20}}, {25, {0, 20, 20, 30, 30}}, {5, {0, 0, 0, 10, 10}},
        {35, {0, 30, 30, 0, 0}},    {10, {10, 0, 10, 20, 10}}, {30, {30, 20, 30, 0, 30}},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode <= 4; ++mode) {
            XiSkipListNode* node = list.Search(P(c.key), CompareValues, mode);
            EXPECT_EQ(node ? V(node->item) : 0, c.expected[mode]) << "key " << c.key << " mode " << mode;
            // Find must agree with Search in each mode, giving the item where Search gives its
            // node and null where there is none.
            EXPECT_EQ(V(list.Find(P(c.key), CompareValues, mode)), c.expected[mode]);
        }
    }
}

TEST(SkipListTest, EmptyListHasNothing) {
    XiSkipList list;
    for (int mode = 0; mode <= 4; ++mode)
        EXPECT_EQ(list.Search(P(1), CompareValues, mode), nullptr) << "mode " << mode;
    EXPECT_EQ(list.Remove(P(1), CompareValues), nullptr);
    XiSkipListIterator it(list);
    EXPECT_FALSE(it.IsValid());
    EXPECT_FALSE(it.First());
    EXPECT_FALSE(it.Last());
    EXPECT_FALSE(it.Next());
    EXPECT_FALSE(it.Prev());
}

TEST(SkipListTest, RefusesEqualItems) {
    XiSkipList list;
    Fill(list, {1, 2});
    EXPECT_FALSE(list.Insert(P(2), CompareValues));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Forward(list), (std::vector<intptr_t>{1, 2}));
}

TEST(SkipListTest, KeepsOrderThroughRandomInsertsAndRemovals) {
    XiSkipList list;
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(12345);
    std::vector<intptr_t> values(2000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<intptr_t>(i + 1);
    std::shuffle(values.begin(), values.end(), random);

    for (intptr_t v : values) {
        int32_t top = list.GetTopLevel();
        ASSERT_TRUE(list.Insert(P(v), CompareValues));
        ASSERT_LE(list.GetTopLevel(), top + 1) << "the top level grows by one at most";
        ASSERT_LT(list.GetTopLevel(), list.GetMaxLevel());
    }
    EXPECT_EQ(list.GetCount(), 2000);
    // Levels are drawn at random, but about one draw in 16 reaches level 4 or more, some 125 of
    // 2000. A top level of 3 or less would mean that the upper levels are not being used.
    EXPECT_GT(list.GetTopLevel(), 3);
    std::vector<intptr_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Forward(list), sorted);
    EXPECT_EQ(Backward(list), std::vector<intptr_t>(sorted.rbegin(), sorted.rend()));

    std::shuffle(values.begin(), values.end(), random);
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(V(list.Remove(P(values[i]), CompareValues)), values[i]);
        ASSERT_EQ(list.Find(P(values[i]), CompareValues), nullptr);
        // The item to be removed next must have survived this removal. The last round has no next
        // item, hence the test of the index.
        if (i + 1 < values.size()) {
            ASSERT_EQ(V(list.Find(P(values[i + 1]), CompareValues)), values[i + 1]);
        }
    }
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTopLevel(), 0) << "the top level shrinks as the high levels empty";
    EXPECT_EQ(list.Remove(P(values[0]), CompareValues), nullptr);
}

// Items arriving in order take the end without a search: every level's links
// must still lead to them, an item equal to the last is still refused, and
// the order holds when earlier and later items mix in.
TEST(SkipListTest, ItemsInOrderAreLinkedOnEveryLevel) {
    XiSkipList list;
    for (intptr_t v = 2; v <= 2000; v += 2)
        ASSERT_TRUE(list.Insert(P(v), CompareValues));
    EXPECT_FALSE(list.Insert(P(2000), CompareValues)) << "equal to the last";
    ASSERT_TRUE(list.Insert(P(1001), CompareValues)) << "one between";
    ASSERT_TRUE(list.Insert(P(2001), CompareValues)) << "after it again";
    EXPECT_EQ(list.GetCount(), 1002);
    EXPECT_GT(list.GetTopLevel(), 3);
    for (intptr_t v = 2; v <= 2000; v += 2) {
        ASSERT_EQ(V(list.Find(P(v), CompareValues)), v);
        // kBelow leaves out the key itself, so the answer is v even for 1001 and 2001, which are
        // in the list.
        ASSERT_EQ(V(list.Find(P(v + 1), CompareValues, XiSkipList::kBelow)), v);
    }
    std::vector<intptr_t> expected;
    for (intptr_t v = 2; v <= 2000; v += 2) {
        expected.push_back(v);
        if (v == 1000)
            expected.push_back(1001);
    }
    expected.push_back(2001);
    EXPECT_EQ(Forward(list), expected);
    EXPECT_EQ(Backward(list), std::vector<intptr_t>(expected.rbegin(), expected.rend()));
    for (intptr_t v : expected)
        ASSERT_EQ(V(list.Remove(P(v), CompareValues)), v);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTopLevel(), 0);
}

// Each insert order against a plain ordered set: the same answers to every
// search mode, the same walks both ways, equal items refused wherever they
// fall, and the links sound on every level after each step. Removals of the
// last item move the end back, so the next items in order must link after the
// new last node on every level.
TEST(SkipListTest, InsertOrdersMatchAnOrderedReference) {
    struct Step {
        bool remove;
        intptr_t value;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Both ends are included, and the sign of by chooses the comparison: run(700, 1, -1) counts
    // from 700 down to 1. by must not be 0, or the loop may never end.
    auto run = [](intptr_t from, intptr_t to, intptr_t by) {
        std::vector<Step> steps;
        for (intptr_t v = from; by > 0 ? v <= to : v >= to; v += by)
            steps.push_back({false, v});
        return steps;
    };
    auto join = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> steps;
        for (const auto& part : parts)
            steps.insert(steps.end(), part.begin(), part.end());
        return steps;
    };
    std::vector<Step> mixed;
    std::mt19937 random(7);
    // About a quarter of the steps remove. 600 steps over 400 values bring many repeats and
    // removals of absent values. A brace list is evaluated from left to right, so the kind is
    // drawn before the value with any compiler.
    for (int i = 0; i < 600; ++i)
        mixed.push_back({random() % 4 == 0, static_cast<intptr_t>(random() % 400 + 1)});
    std::vector<Step> climbing;  // mostly ascending, with repeats and the last removed now and then
    // At 77 the value is inserted, refused as a repeat and removed again. The last rule mostly
    // repeats an item that is present, but at 91 it puts back 88, which was removed when it was
    // the last one, so an insert also lands just before the end.
    for (intptr_t v = 1; v <= 900; ++v) {
        climbing.push_back({false, v});
        if (v % 7 == 0)
            climbing.push_back({false, v});
        if (v % 11 == 0)
            climbing.push_back({true, v});
        if (v % 13 == 0)
            climbing.push_back({false, v - 3});
    }
    const Case cases[] = {
        {"ascending", run(1, 700, 1)},
        {"descending", run(700, 1, -1)},
        {"ascending with each item twice", join({run(2, 400, 2), run(2, 400, 2), run(1, 401, 2)})},
        {"ascending after removing the last ones",
         join({run(1, 300, 1), run(300, 200, -1), {{true, 300}, {true, 299}, {true, 250}}, run(250, 600, 1)})},
        {"emptied from the end, then ascending again",
         join({run(1, 200, 1), {{true, 200}}, run(199, 1, -1), run(1, 200, 1)})},
        {"ascending runs that interleave", join({run(10, 1000, 10), run(5, 1005, 10), run(1001, 1500, 1)})},
        {"random inserts and removals", mixed},
        {"climbing with repeats and removals", climbing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiSkipList list;
        std::set<intptr_t> reference;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // The removal steps name values that may also be absent.
            if (step.remove) {
                // erase returns how many elements went, 0 or 1. Remove must then give back the
                // item, or null, which V reads as 0.
                const bool present = reference.erase(step.value) != 0;
                ASSERT_EQ(V(list.Remove(P(step.value), CompareValues)), present ? step.value : 0) << "step " << i;
            } else {
                // second is false for a value already in the set; the list must refuse exactly
                // those.
                const bool fresh = reference.insert(step.value).second;
                ASSERT_EQ(list.Insert(P(step.value), CompareValues), fresh) << "step " << i;
            }
            // Checked after each step, so that a broken link is reported at the step that caused
            // it and not by some later search.
            ASSERT_TRUE(list.CheckStructure(CompareValues)) << "step " << i;
        }
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(reference.size()));
        const std::vector<intptr_t> ordered(reference.begin(), reference.end());
        EXPECT_EQ(Forward(list), ordered);
        EXPECT_EQ(Backward(list), std::vector<intptr_t>(ordered.rbegin(), ordered.rend()));
        // The keys run from 0, below the smallest item, to one past the largest, so that both
        // outer sides and every gap are searched.
        const intptr_t top = ordered.empty() ? 1 : ordered.back() + 1;
        for (intptr_t key = 0; key <= top; ++key) {
            // lower_bound is the first element not less than the key, upper_bound the first one
            // greater, and the elements before them answer "below" and "at or below". With 10 and
            // 20 stored and key 20 these are 10 and 20. At begin() there is no element before, so
            // that is tested ahead of std::prev.
            auto atOrAbove = reference.lower_bound(key);
            auto above = reference.upper_bound(key);
            const intptr_t expected[5] = {
                reference.count(key) ? key : 0,
                atOrAbove == reference.begin() ? 0 : *std::prev(atOrAbove),
                above == reference.begin() ? 0 : *std::prev(above),
                above == reference.end() ? 0 : *above,
                atOrAbove == reference.end() ? 0 : *atOrAbove,
            };
            for (int mode = 0; mode <= 4; ++mode)
                ASSERT_EQ(V(list.Find(P(key), CompareValues, mode)), expected[mode])
                    << "key " << key << " mode " << mode;
        }
        // Emptying from the end and filling in order again reuses the end links.
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
            ASSERT_EQ(V(list.Remove(P(*it), CompareValues)), *it);
        // The list is empty here, and its structure must hold in that state too before it is
        // filled again.
        ASSERT_TRUE(list.CheckStructure(CompareValues));
        for (intptr_t v : ordered)
            ASSERT_TRUE(list.Insert(P(v), CompareValues));
        ASSERT_TRUE(list.CheckStructure(CompareValues));
        EXPECT_EQ(Forward(list), ordered);
    }
}

TEST(SkipListTest, RemovingTheOnlyOrLastNodeUpdatesTheEnd) {
    XiSkipList list;
    Fill(list, {7});
    EXPECT_EQ(V(list.Remove(P(7), CompareValues)), 7);
    XiSkipListIterator it(list);
    EXPECT_FALSE(it.Last()) << "an emptied list has no last node";
    EXPECT_FALSE(it.Prev());

    Fill(list, {1, 2, 3});
    list.Remove(P(3), CompareValues);
    EXPECT_EQ(Backward(list), (std::vector<intptr_t>{2, 1}));
    list.Remove(P(1), CompareValues);
    EXPECT_EQ(Backward(list), (std::vector<intptr_t>{2}));
    // The new item goes in front of the only node, so 2 has to remain the end of the list.
    EXPECT_TRUE(list.Insert(P(1), CompareValues));
    EXPECT_EQ(Backward(list), (std::vector<intptr_t>{2, 1}));
}

TEST(SkipListIteratorTest, PrevEndsAtTheFirstAndStartsFromNothingAtTheLast) {
    XiSkipList list;
    Fill(list, {1, 2, 3});
    XiSkipListIterator it(list);
    ASSERT_TRUE(it.IsValid());
    EXPECT_EQ(V(it.Current()), 1) << "a new iterator stands on the first node";
    EXPECT_FALSE(it.Prev());
    EXPECT_FALSE(it.IsValid());
    EXPECT_FALSE(it.Next()) << "standing on no node";
    // Off the list the two directions differ: Next stays on no node, while Prev enters at the last
    // one.
    EXPECT_TRUE(it.Prev());
    EXPECT_EQ(V(it.Current()), 3);
}

TEST(SkipListIteratorTest, SeekStandsOnTheSelectedNode) {
    XiSkipList list;
    Fill(list, {10, 20, 30, 40});
    XiSkipListIterator it(list);
    EXPECT_TRUE(it.Seek(P(25), CompareValues, XiSkipList::kAtOrAbove));
    EXPECT_EQ(V(it.Current()), 30);
    EXPECT_TRUE(it.Next());
    EXPECT_EQ(V(it.Current()), 40);
    EXPECT_TRUE(it.Seek(P(25), CompareValues, XiSkipList::kBelow));
    EXPECT_EQ(V(it.Current()), 20);
    // A seek without a match returns false: 25 is not stored, and nothing lies above 45.
    EXPECT_FALSE(it.Seek(P(25), CompareValues, XiSkipList::kEqual));
    EXPECT_FALSE(it.Seek(P(45), CompareValues, XiSkipList::kAbove));
}

TEST(SkipListIteratorTest, RemoveCurrentKeepsTheWalkGoing) {
    XiSkipList list;
    for (intptr_t v = 1; v <= 50; ++v)
        list.Insert(P(v), CompareValues);

    std::vector<intptr_t> visited, removed;
    XiSkipListIterator it(list);
    // The loop header has no step because RemoveCurrent moves on to the following node by itself:
    // after removing 2 the iterator stands on 3. A further Next would skip an item.
    for (it.First(); it.IsValid();) {
        intptr_t v = V(it.Current());
        visited.push_back(v);
        if (v % 2 == 0)
            removed.push_back(V(it.RemoveCurrent(CompareValues)));
        else
            it.Next();
    }
    // All 50 items are visited, the removed ones included, so no removal made the walk skip or
    // repeat one.
    EXPECT_EQ(visited.size(), 50u);
    EXPECT_EQ(removed.size(), 25u);
    EXPECT_EQ(removed.front(), 2);
    EXPECT_EQ(list.GetCount(), 25);
    std::vector<intptr_t> odd;
    for (intptr_t v = 1; v <= 50; v += 2)
        odd.push_back(v);
    EXPECT_EQ(Forward(list), odd);
    EXPECT_EQ(it.RemoveCurrent(CompareValues), nullptr) << "nothing to remove past the end";

    for (it.First(); it.IsValid();)
        it.RemoveCurrent(CompareValues);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTopLevel(), 0);
}

// Removing the node that iterators stand on by other means: the node stays
// allocated, the iterators see it as removed and their next step ends. Run
// under the address sanitizer, this also shows that no freed node is read.
TEST(SkipListIteratorTest, RemovalUnderAnIteratorLeavesItSafe) {
    XiSkipList list;
    Fill(list, {1, 2, 3});
    XiSkipListIterator a(list);
    a.Next();  // on 2
    // The copy holds the node in its own right, so three iterators stand on 2 when it is removed.
    XiSkipListIterator b(a);
    XiSkipListConstIterator c(list);
    c.Seek(P(2), CompareValues, XiSkipList::kEqual);

    EXPECT_EQ(V(list.Remove(P(2), CompareValues)), 2);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(V(a.Current()), 2) << "the held node is still there";
    EXPECT_FALSE(a.Next());
    EXPECT_FALSE(b.Prev());
    EXPECT_EQ(Forward(list), (std::vector<intptr_t>{1, 3}));
    EXPECT_EQ(Backward(list), (std::vector<intptr_t>{3, 1}));

    // The last holder lets go on its next move; it may then walk on normally.
    EXPECT_TRUE(c.First());
    EXPECT_EQ(V(c.Current()), 1);

    // RemoveCurrent through one iterator while another stands on the node.
    XiSkipListIterator d(list);
    XiSkipListIterator e(list);
    // d and e both start on 1. The removal moves d on to 3, since 2 is already gone, while e is
    // left standing on the removed node.
    EXPECT_EQ(V(d.RemoveCurrent(CompareValues)), 1);
    EXPECT_TRUE(d.IsValid());
    EXPECT_EQ(V(d.Current()), 3);
    EXPECT_FALSE(e.IsValid());
    EXPECT_FALSE(e.Next());
}

TEST(SkipListIteratorTest, RemoveAllAndDestructionWithHeldNodes) {
    // Kept behind a pointer so that the list can be destroyed while its iterators still exist.
    auto list = std::make_unique<XiSkipList>();
    Fill(*list, {1, 2, 3});
    XiSkipListIterator first(*list);
    XiSkipListIterator second(*list);
    second.Last();
    // Two nodes are held at this point, 1 by first and 3 by second.
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_FALSE(first.IsValid());
    EXPECT_FALSE(first.Next());
    EXPECT_FALSE(XiSkipListIterator(*list).IsValid());

    Fill(*list, {4});
    XiSkipListIterator third(*list);
    list.reset();  // the held nodes outlive the list and go with their iterators
    // There is no list left to ask, so the answer must come from the held node alone.
    EXPECT_FALSE(third.IsValid());
    // second has not moved since RemoveAll, so its old node has outlasted both the refill and the
    // list.
    EXPECT_FALSE(second.IsValid());
}

TEST(SkipListIteratorTest, DetachWalkFreesEveryItemThenReset) {
    XiSkipList list;
    // 7 and 100 have no common factor, so v * 7 % 100 gives each number from 0 to 99 once, out of
    // order: 0, 7, 14 and so on to 98, then 5. The items are allocated here and deleted by the
    // walk below.
    for (int v = 0; v < 100; ++v)
        ASSERT_TRUE(list.Insert(new int(v * 7 % 100), CompareBoxed));

    XiSkipListIterator other(list);
    other.Last();  // a node held by another iterator outlives the walk
    int expected = 0;
    XiSkipListIterator it(list);
    for (it.First(); it.IsValid();) {
        // DetachCurrent takes no comparison function and has already moved on when it returns, so
        // the item can be deleted at once without a later step reading it.
        int* item = static_cast<int*>(it.DetachCurrent());
        EXPECT_EQ(*item, expected++);
        delete item;
    }
    EXPECT_EQ(expected, 100);
    // Reset follows the walk and comes before any other use of the list; from then on it is empty
    // and takes inserts again.
    list.Reset();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTopLevel(), 0);
    EXPECT_FALSE(other.IsValid());
    EXPECT_FALSE(other.Next());
    EXPECT_FALSE(XiSkipListIterator(list).First());

    int key = 5;
    // This item is a local variable and is still in the list when the test ends, so the list must
    // not free its items when it is destroyed.
    EXPECT_TRUE(list.Insert(&key, CompareBoxed));
    EXPECT_EQ(list.Find(&key, CompareBoxed), &key);
}

TEST(SkipListTest, RandomLevelHalvesPerLevelUpToTheCap) {
    XiSkipList list;
    constexpr int kDraws = 40000;
    int atLeast[4] = {};
    for (int i = 0; i < kDraws; ++i) {
        int32_t level = list.RandomLevel();
        ASSERT_GE(level, 0);
        ASSERT_LT(level, list.GetMaxLevel());
        // The counts are cumulative: a draw of level 2 adds one to atLeast[0] and to atLeast[1],
        // and nothing to the other two.
        for (int k = 0; k < 4; ++k)
            atLeast[k] += level >= k + 1;
    }
    // Expected 1/2, 1/4, 1/8, 1/16 of the draws; bounds far outside chance.
    for (int k = 0; k < 4; ++k) {
        double share = static_cast<double>(atLeast[k]) / kDraws;
        // 2 << k is 2, 4, 8, 16. The margin is 15 percent of the share, for k = 3 about 0.0094
        // around 0.0625, while the standard deviation over 40000 draws is about 0.0012 there.
        double expected = 1.0 / (2 << k);
        EXPECT_NEAR(share, expected, expected * 0.15) << "level >= " << k + 1;
    }

    // With a cap of one, level 0 is the only level: the list becomes a plain linked list and must
    // still keep its order.
    XiSkipList flat(1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(flat.RandomLevel(), 0);
    Fill(flat, {3, 1, 2});
    EXPECT_EQ(Forward(flat), (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(flat.GetTopLevel(), 0);
}

}  // namespace
