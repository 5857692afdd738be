/*
 * Exercises a sorted list whose nodes carry a state: 1 for loaded, 2 for a pending insert and 3
 * for a pending delete, with 0 answered when there is no node to give. The fixture supplies
 * one-row entries and sort orders, and a list gets its order before anything is inserted or
 * compared. One test walks through the settling rules by hand, one checks null ordering, and two
 * run the list beside a plain vector and compare them after each random step. Lookups also move
 * the list's cursor, and RemoveCurrent, Next and Prev start from where the previous call left it,
 * so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "db/views/loaded_record_list.h"
#include "tests/db/views/views_test_support.h"

namespace {

using viewstest::ViewsTest;

// Entries are built on a two-column table, Id in column 0 and Label in column 1. Both columns
// allow nulls because some tests pass nullptr for them.
class LoadedListTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        table = Memory("Name(Items) Field{Name(Id) DataType(LongInt) AllowNull(true)} "
                       "Field{Name(Label) DataType(VarString) Length(10) AllowNull(true)} Key{Part(Id)}",
                       true);
    }
    // Makes a fresh row group on each call, so two entries with the same id are equal by value and
    // not the same object. It needs the table made in SetUp.
    XiDbRowGroup Entry(const char* id, const char* label = "x") {
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
        Set(*group->GetFirstRow(), 0, id);
        Set(*group->GetFirstRow(), 1, label);
        return group;
    }
    // Ascending order on one column of row 0. Columns outside the order play no part in equality:
    // with OrderOn(0), two entries with id 1 and different labels are the same entry to the list.
    static XiDbSortOrder OrderOn(int32_t column) {
        XiDbSortOrder order(new XiDbSortOrderImp());
        order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, column), false));
        return order;
    }
    // "id:state" of every node in position order.
    static std::string Nodes(XiDbLoadedRecordList& list) {
        // GetAt moves the cursor, so calling this leaves the list on its last node and not where
        // it stood before.
        std::string out;
        XiDbRowGroup entry;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            const int32_t state = list.GetAt(i, entry);
            out += Text(*entry->GetFirstRow(), 0) + ":" + std::to_string(state) + " ";
        }
        return out;
    }
    XiDbTable table;
};

TEST_F(LoadedListTest, MergesEqualEntriesAndSettlesPendingNodes) {
    XiDbLoadedRecordList list(false, false);
    list.SetSortOrder(OrderOn(0));
    EXPECT_TRUE(list.Insert(Entry("1"), 1));
    EXPECT_TRUE(list.Insert(Entry("3"), 1));
    // A loaded entry equal to a loaded one is refused.
    EXPECT_FALSE(list.Insert(Entry("1", "other"), 1));
    EXPECT_EQ(list.LoadedCount(), 2);
    // Before the last loaded node a pending insert loads at once and a
    // pending delete vanishes.
    EXPECT_TRUE(list.Insert(Entry("2"), 2));
    // The insertion answers true although no node remains: the delete of 0 falls before the loaded
    // 1 and is used up at once.
    EXPECT_TRUE(list.Insert(Entry("0"), 3));
    EXPECT_EQ(Nodes(list), "1:1 2:1 3:1 ");
    EXPECT_EQ(list.PendingCount(), 0);
    // After it they wait: [loaded, insert, delete] settles to two loaded.
    EXPECT_TRUE(list.Insert(Entry("5"), 2));
    EXPECT_TRUE(list.Insert(Entry("6"), 3));
    EXPECT_EQ(Nodes(list), "1:1 2:1 3:1 5:2 6:3 ");
    // Settling works without a loaded node arriving after the pending ones: 5 turns from state 2
    // to 1, and 6, a delete, is dropped.
    list.SettleTail();
    EXPECT_EQ(Nodes(list), "1:1 2:1 3:1 5:1 ");
    // A delete reported, then delivered by the range: neither stays, and
    // the pending nodes before it settle.
    EXPECT_TRUE(list.Insert(Entry("7"), 2));
    EXPECT_TRUE(list.Insert(Entry("8"), 3));
    EXPECT_TRUE(list.Insert(Entry("8"), 1));
    EXPECT_EQ(Nodes(list), "1:1 2:1 3:1 5:1 7:1 ");
    XiDbRowGroup last;
    ASSERT_EQ(list.Last(last), 1);
    // Last has put the cursor on 7, so that is the node taken out, which leaves 1, 2, 3 and 5.
    ASSERT_TRUE(list.RemoveCurrent());
    EXPECT_EQ(list.LoadedCount(), 4);

    XiDbRowGroup out;
    // Four nodes occupy positions 0 to 3, so position 4 is just past the end and answers 0.
    EXPECT_EQ(list.GetAt(4, out), 0);
    EXPECT_EQ(list.GetAt(0, out), 1);
    EXPECT_STREQ(out->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str(), "1");
    // Find copies the found entry, or the next one, into a target.
    XiDbRowGroup target = Entry(nullptr, nullptr);
    EXPECT_EQ(list.Find(Entry("3"), target), 1);
    EXPECT_EQ(list.CurrentIndex(), 2);
    // There is no 4, so the answer is 0, yet the target still receives the next entry, 5. The
    // cursor is then on no node but remembers the gap between 3 and 5, which is what Prev uses
    // below.
    EXPECT_EQ(list.Find(Entry("4"), target), 0);
    EXPECT_EQ(Text(*target->GetFirstRow(), 0), "5");
    EXPECT_EQ(list.CurrentIndex(), -1);
    EXPECT_EQ(list.Prev(out), 1); // the node before the key's place
    EXPECT_EQ(Text(*out->GetFirstRow(), 0), "3");
    // Prev has moved the cursor from the gap onto 3, so 3 is removed. Unlike a failed Find, a
    // removal leaves no place to continue from: Next, Prev and Current all answer 0 until the
    // cursor is set again.
    EXPECT_TRUE(list.RemoveCurrent());
    EXPECT_EQ(list.Next(out), 0);
    EXPECT_EQ(list.Prev(out), 0);
    EXPECT_EQ(list.Current(out), 0);
    EXPECT_EQ(list.Last(out), 1);
    // The nodes are now 1, 2 and 5, which puts the last one at position 2.
    EXPECT_EQ(list.CurrentIndex(), 2);
    list.Clear();
    EXPECT_EQ(list.Last(out), 0);
    EXPECT_EQ(list.First(out), 0);
}

TEST_F(LoadedListTest, NullsFirstPutsANullTextBeforeTheEmptyText) {
    for (bool nullsFirst : {true, false}) {
        SCOPED_TRACE(nullsFirst);
        XiDbLoadedRecordList list(false, nullsFirst);
        list.SetSortOrder(OrderOn(1));
        // Without nulls first, a null text and an empty one compare as equal, so in such an order
        // they would count as one entry.
        EXPECT_EQ(list.Compare(*Entry("1", nullptr), *Entry("2", "")), nullsFirst ? -1 : 0);
        // By character code "B" (66) comes before "a" (97). The answer 1 under both settings shows
        // that the texts are not compared by plain code.
        EXPECT_EQ(list.Compare(*Entry("1", "B"), *Entry("2", "a")), 1);
    }
}

// The list against a sorted vector under random inserts of every state,
// removals, searches and settling.
TEST_F(LoadedListTest, FollowsASortedVectorModelUnderRandomOperations) {
    struct Item {
        int key;
        int state;
    };
    // Kept sorted by key with one item per key. Pending items stand only after the last loaded
    // one, since the helpers below settle the others as soon as a loaded item follows them.
    std::vector<Item> model;
    auto at = [&](int key) {
        return std::find_if(model.begin(), model.end(), [&](const Item& i) { return i.key == key; });
    };
    // Walks back from the index to the nearest loaded item, turning inserts into loaded items and
    // erasing deletes. Going backwards keeps the remaining indexes valid after an erase. With 1:1
    // 5:2 6:3 and index 2, it erases 6, loads 5 and stops at 1.
    auto settle = [&](int index) {
        for (int i = index; i >= 0 && model[i].state != 1; --i) {
            if (model[i].state == 2)
                model[i].state = 1;
            else
                model.erase(model.begin() + i);
        }
    };
    auto place = [&](int key, int state) {
        auto it =
            std::lower_bound(model.begin(), model.end(), key, [](const Item& i, int k) { return i.key < k; });
        auto placed = model.insert(it, Item{key, state});
        return static_cast<int>(placed - model.begin());
    };
    // States the list's insertion rules in their plainest form. A loaded item refuses whatever
    // arrives with its key, including a delete. A pending item is replaced by the newcomer, except
    // for a pending delete, which is handled separately.
    auto insert = [&](int key, int state) {
        auto it = at(key);
        if (it != model.end() && it->state == 1)
            return false;
        // A loaded record that meets its own pending delete cancels out with it: 7:2 8:3 followed
        // by 8:1 leaves 7:1. A second delete changes nothing. A pending insert is let through,
        // because it replaces the delete.
        if (it != model.end() && it->state == 3 && state != 2) {
            if (state == 1) {
                int index = static_cast<int>(it - model.begin());
                model.erase(it);
                settle(index - 1);
            }
            return true;
        }
        if (it != model.end())
            model.erase(it);
        // A loaded newcomer settles the items before it but not itself. A pending one that lands
        // right before a loaded item settles itself too, so a delete placed there disappears
        // again.
        int index = place(key, state);
        if (state == 1)
            settle(index - 1);
        else if (index + 1 < static_cast<int>(model.size()) && model[index + 1].state == 1)
            settle(index);
        return true;
    };

    // The fixed seed makes each run repeat the same steps, so a step number reported by the trace
    // can be reached again.
    std::mt19937 random(12345);
    XiDbLoadedRecordList list(false, false);
    list.SetSortOrder(OrderOn(0));
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // With 200 keys over 3000 steps, keys meet again often, which is what brings the merge
        // rules into play.
        const int key = static_cast<int>(random() % 200);
        const std::string text = std::to_string(key);
        const int operation = static_cast<int>(random() % 10);
        if (operation < 7) {
            const int state = 1 + static_cast<int>(random() % 3);
            ASSERT_EQ(list.Insert(Entry(text.c_str()), state), insert(key, state));
        } else if (operation == 7) {
            auto it = at(key);
            // The empty target means that only the state and the cursor are wanted from Find. On a
            // hit the cursor is on the node, which RemoveCurrent then takes out.
            ASSERT_EQ(list.Find(Entry(text.c_str()), XiDbRowGroup()), it == model.end() ? 0 : it->state);
            if (it != model.end()) {
                ASSERT_EQ(list.CurrentIndex(), it - model.begin());
                ASSERT_TRUE(list.RemoveCurrent());
                model.erase(it);
            }
        } else if (operation == 8 && !model.empty()) {
            const int index = static_cast<int>(random() % model.size());
            XiDbRowGroup out;
            ASSERT_EQ(list.GetAt(index, out), model[index].state);
            ASSERT_EQ(Text(*out->GetFirstRow(), 0), std::to_string(model[index].key));
            // GetAt has placed the cursor on the index, so Next must give the following item, or 0
            // at the end.
            ASSERT_EQ(list.Next(out),
                      index + 1 < static_cast<int>(model.size()) ? model[index + 1].state : 0);
        } else if (operation == 9 && random() % 10 == 0) {
            // Reached in about one step of a hundred, so a run of pending nodes has time to build
            // up at the end between two settlings.
            list.SettleTail();
            if (!model.empty() && model.back().state != 1)
                settle(static_cast<int>(model.size()) - 1);
        }
        int loaded = 0;
        for (const Item& item : model)
            loaded += item.state == 1;
        ASSERT_EQ(list.LoadedCount(), loaded);
        ASSERT_EQ(list.GetCount(), static_cast<int>(model.size()));
    }
    // Walking from the first node meets the model in order.
    XiDbRowGroup out;
    size_t i = 0;
    // A state of 0 ends the walk. The check after the loop catches a walk that stops early, the
    // one inside a walk that runs too far.
    for (int32_t state = list.First(out); state; state = list.Next(out), ++i) {
        ASSERT_LT(i, model.size());
        EXPECT_EQ(Text(*out->GetFirstRow(), 0), std::to_string(model[i].key));
    }
    EXPECT_EQ(i, model.size());
}

// Records mostly arrive in the list's order (appended after the last node)
// while the cursor stands somewhere or nowhere; now and then one arrives out
// of order or pending. After every insertion the cursor is on the entry it
// was on, at that entry's true position, and looking that entry up again
// answers the same state and position.
TEST_F(LoadedListTest, KeepsTheCursorWhileRecordsArriveInOrder) {
    std::mt19937 random(2024);
    XiDbLoadedRecordList list(false, false);
    list.SetSortOrder(OrderOn(0));
    std::vector<std::pair<int, int>> model; // key, state, in order
    // Answers -1 for a missing key, the same value CurrentIndex gives when the cursor is on no
    // node, so the two can be compared directly.
    auto indexOf = [&](int key) {
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].first == key)
                return static_cast<int32_t>(i);
        return -1;
    };
    // The highest key handed out in order so far. Each in-order key adds 1 to 3 to it and so lands
    // after all others; out-of-order keys are drawn from 0 up to it and may hit a key already
    // there.
    int next = 0;
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        // Where the cursor stands before the insertion: on a node, or off.
        int cursorKey = -1;
        XiDbRowGroup out;
        if (!model.empty() && random() % 4 != 0) {
            const int32_t at = static_cast<int32_t>(random() % model.size());
            ASSERT_EQ(list.GetAt(at, out), model[static_cast<size_t>(at)].second);
            cursorKey = model[static_cast<size_t>(at)].first;
        } else {
            // Keys are not negative, so -5 is never found and the cursor ends on no node.
            ASSERT_EQ(list.Find(Entry("-5"), XiDbRowGroup()), 0);
        }
        const bool inOrder = random() % 5 != 0;
        const int key =
            inOrder ? (next += 1 + static_cast<int>(random() % 3)) : static_cast<int>(random() % (next + 1));
        // No deletes are used here. A node under the cursor therefore cannot vanish through
        // settling, and its key can still be found in the model after the insertion.
        const int state = inOrder ? 1 : 1 + static_cast<int>(random() % 2);
        const std::string text = std::to_string(key);
        const bool added = list.Insert(Entry(text.c_str()), state);
        const int32_t existing = indexOf(key);
        if (existing < 0) {
            ASSERT_TRUE(added);
            auto it = std::lower_bound(model.begin(), model.end(), key,
                                       [](const std::pair<int, int>& item, int k) { return item.first < k; });
            it = model.insert(it, {key, state});
            // A loaded node confirms the pending ones before it; a pending
            // node before a loaded one is confirmed at once.
            for (auto back = it; back != model.begin() && std::prev(back)->second != 1; --back)
                if (state == 1)
                    std::prev(back)->second = 1;
            if (it->second == 2 && std::next(it) != model.end() && std::next(it)->second == 1)
                it->second = 1;
        } else {
            // Only a loaded entry refuses the newcomer; a pending one is replaced in place, so the
            // number of nodes stays the same.
            ASSERT_EQ(added, model[static_cast<size_t>(existing)].second != 1);
            if (added) {
                model[static_cast<size_t>(existing)].second = state;
                for (auto back = model.begin() + existing;
                     state == 1 && back != model.begin() && std::prev(back)->second != 1; --back)
                    std::prev(back)->second = 1;
            }
        }
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(model.size()));
        // Looked up after the model has changed: if the cursor was on position 3 and a smaller new
        // key arrived, 4 is expected now.
        const int32_t expected = cursorKey < 0 ? -1 : indexOf(cursorKey);
        ASSERT_EQ(list.CurrentIndex(), expected);
        if (expected >= 0) {
            ASSERT_EQ(list.Current(out), model[static_cast<size_t>(expected)].second);
            ASSERT_EQ(Text(*out->GetFirstRow(), 0), std::to_string(cursorKey));
            // Starts with id 0, so that finding the cursor's key in it afterwards shows that Find
            // copied the entry.
            const XiDbRowGroup copy = Entry("0");
            ASSERT_EQ(list.Find(Entry(std::to_string(cursorKey).c_str()), copy),
                      model[static_cast<size_t>(expected)].second);
            ASSERT_EQ(list.CurrentIndex(), expected);
            ASSERT_EQ(Text(*copy->GetFirstRow(), 0), std::to_string(cursorKey));
        }
    }
    std::string wanted;
    for (const auto& [key, state] : model)
        wanted += std::to_string(key) + ":" + std::to_string(state) + " ";
    EXPECT_EQ(Nodes(list), wanted);
}

} // namespace
