#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "db/storage/kfs_context.h"
#include "kfs_test_util.h"

namespace {

class KfsRecordsTest : public KfsTest {
protected:
    void SetUp() override {
        KfsTest::SetUp();
        ASSERT_EQ(kfs_open(1, Path("db").c_str()), 1);
        list_ = kfs_array_new(4, 4);
    }
    void TearDown() override {
        kfs_array_free(list_);
        KfsTest::TearDown();
    }
    uint32_t Insert(int16_t type, Values& v, int expected = 1) {
        uint32_t address = 0;
        EXPECT_EQ(kfs_insert(type, v.get(), &address), expected);
        return address;
    }
    std::vector<uint32_t> ScanField(int16_t type, int mode, int field, const std::string* text) {
        list_->count = 0;
        Values key(field + 1);
        if (text)
            key.Text(field, *text);
        kfs_scan_field(type, mode, field, text ? key.get()[field] : nullptr, nullptr, list_);
        return Addresses(list_);
    }
    KfsArray* list_ = nullptr;
};

TEST_F(KfsRecordsTest, UniqueDuplicateLeavesNoTrace) {
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique}, {kKfsTypeString, kKfsIndexed}});
    Values a(2), b(2);
    a.I32(0, 7).Text(1, "first");
    b.I32(0, 7).Text(1, "second");
    uint32_t first = Insert(type, a);
    EXPECT_EQ(Insert(type, b, 3), kKfsNone);
    std::string second = "second";
    EXPECT_TRUE(ScanField(type, kKfsScanEqual, 1, &second).empty());
    std::string firstText = "first";
    EXPECT_EQ(ScanField(type, kKfsScanEqual, 1, &firstText), std::vector<uint32_t>{first});
    EXPECT_EQ(kfs_verify(), 1);
    // Updating the other record into the same value is refused unchanged.
    b.I32(0, 8);
    uint32_t other = Insert(type, b);
    Values change(2);
    change.I32(0, 7);
    KfsArray* kept = change.get()[1];
    change.get()[1] = nullptr;
    EXPECT_EQ(kfs_update(type, other, change.get()), 3);
    Values out(2);
    ASSERT_EQ(kfs_read(type, other, out.get()), 1);
    EXPECT_EQ(out.AsI32(0), 8);
    change.get()[1] = kept;
}

TEST_F(KfsRecordsTest, EqualKeysPutTheLaterFirst) {
    int16_t type = DefineType({{kKfsTypeString, kKfsIndexed}});
    Values v(1);
    v.Text(0, "same");
    uint32_t one = Insert(type, v);
    uint32_t two = Insert(type, v);
    std::string same = "same";
    EXPECT_EQ(ScanField(type, kKfsScanEqual, 0, &same), (std::vector<uint32_t>{two, one}));
}

// A find by a whole key answers what the index holds now: every change of
// the index in between (an insert of an equal key, which goes first, an
// update that moves the key, a delete) and a find for another type with
// the same values give their own answer.
TEST_F(KfsRecordsTest, AWholeKeyFindFollowsEveryChangeOfTheIndex) {
    const int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeI32, 4}}, {1}, {0});
    const int16_t other = DefineType({{kKfsTypeI32, 4}, {kKfsTypeI32, 4}}, {1}, {0});
    auto find = [](int16_t t, int32_t key) {
        Values k(2);
        k.I32(0, key);
        uint32_t address = kKfsNone;
        return kfs_find_key(t, 240, k.get(), &address) == 1 ? address : kKfsNone;
    };
    Values v(2);
    v.I32(0, 5).I32(1, 1);
    const uint32_t first = Insert(type, v);
    EXPECT_EQ(find(type, 5), first);
    EXPECT_EQ(find(type, 5), first) << "asked again";
    EXPECT_EQ(find(other, 5), kKfsNone);
    v.I32(1, 2);
    const uint32_t second = Insert(type, v);
    EXPECT_EQ(find(type, 5), second) << "the later equal key comes first";
    Values moved(2);
    moved.I32(0, 6).I32(1, 2);
    ASSERT_EQ(kfs_update(type, second, moved.get()), 1);
    EXPECT_EQ(find(type, 5), first);
    EXPECT_EQ(find(type, 6), second);
    ASSERT_EQ(kfs_delete(type, first, nullptr), 1);
    EXPECT_EQ(find(type, 5), kKfsNone);
    v.I32(1, 3);
    const uint32_t third = Insert(other, v);
    EXPECT_EQ(find(other, 5), third);
    EXPECT_EQ(find(type, 5), kKfsNone);
}

// A walk lists addresses and reads them later: it must tell a record
// removed since (whose place a new record may have taken) from one still
// there, and know when it can no longer tell.
TEST_F(KfsRecordsTest, RemovalsAreKnownAgainstTheStampOfAListing) {
    const int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeI32, 4}}, {1}, {0});
    Values v(2);
    std::vector<uint32_t> addresses;
    for (int32_t i = 1; i <= 3; ++i) {
        v.I32(0, i).I32(1, i);
        addresses.push_back(Insert(type, v));
    }
    ASSERT_EQ(kfs_commit(), 1);
    const uint64_t listed = kfs_listing_stamp();
    EXPECT_LE(kfs_latest_removal_stamp(), listed);
    ASSERT_EQ(kfs_delete(type, addresses[1], nullptr), 1);
    const uint64_t afterDelete = kfs_record_stamp();
    EXPECT_GT(kfs_latest_removal_stamp(), listed) << "the quick test sees the removal";
    v.I32(0, 9).I32(1, 9);
    EXPECT_EQ(Insert(type, v), addresses[1]) << "the new record takes the place the removed one left";
    struct Case {
        const char* name;
        uint32_t address;
        uint64_t stamp;
        int expected;
    } cases[] = {
        {"removed after the listing", addresses[1], listed, 1},
        {"still there", addresses[0], listed, 0},
        {"listed after the removal", addresses[1], afterDelete, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kfs_record_removed_since(c.address, c.stamp), c.expected);
    }
    ASSERT_EQ(kfs_commit(), 1);
    EXPECT_EQ(kfs_record_removed_since(addresses[1], listed), 1) << "a commit keeps what is known";
    ASSERT_TRUE(kfs_close() == 1 && kfs_open(1, Path("db").c_str()) == 1);
    EXPECT_EQ(kfs_record_removed_since(addresses[0], listed), -1) << "listed before the set was opened";
    const uint64_t opened = kfs_listing_stamp();
    EXPECT_EQ(kfs_record_removed_since(addresses[0], opened), 0);
    ASSERT_EQ(kfs_delete(type, addresses[2], nullptr), 1);
    EXPECT_EQ(kfs_record_removed_since(addresses[2], opened), 1);
    ASSERT_EQ(kfs_discard(), 1);
    EXPECT_EQ(kfs_record_removed_since(addresses[2], opened), -1) << "a discard brings removed records back";
    // Removals while no list of addresses has been taken are not kept.
    const uint64_t unlisted = kfs_record_stamp();
    ASSERT_EQ(kfs_delete(type, addresses[0], nullptr), 1);
    EXPECT_EQ(kfs_record_removed_since(addresses[0], unlisted), -1);
    const uint64_t later = kfs_listing_stamp();
    ASSERT_EQ(kfs_delete(type, addresses[2], nullptr), 1);
    EXPECT_EQ(kfs_record_removed_since(addresses[2], later), 1) << "kept again once a list was taken";
}

// A set opened after another one closed knows only its own removals, at
// places the other set's removals used too.
TEST_F(KfsRecordsTest, ASetKnowsNothingOfTheRemovalsOfASetClosedBeforeIt) {
    int16_t type = 0;
    const auto fill = [&](const std::string& base, std::vector<uint32_t>& addresses) {
        ASSERT_EQ(kfs_open(1, Path(base).c_str()), 1);
        type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeI32, 4}}, {1}, {0});
        Values v(2);
        for (int32_t i = 1; i <= 300; ++i) {
            v.I32(0, i).I32(1, i);
            addresses.push_back(Insert(type, v));
        }
        ASSERT_EQ(kfs_commit(), 1);
    };
    std::vector<uint32_t> first;
    ASSERT_NO_FATAL_FAILURE(fill("first", first));
    (void)kfs_listing_stamp(); // the removals that follow are logged
    for (size_t i = 0; i < first.size(); i += 2)
        ASSERT_EQ(kfs_delete(type, first[i], nullptr), 1);
    ASSERT_EQ(kfs_close(), 1);

    std::vector<uint32_t> second;
    ASSERT_NO_FATAL_FAILURE(fill("second", second));
    ASSERT_EQ(second, first) << "the second set's records take the same places";
    const uint64_t listed = kfs_listing_stamp();
    ASSERT_EQ(kfs_delete(type, second[5], nullptr), 1);
    for (size_t i = 0; i < second.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kfs_record_removed_since(second[i], listed), i == 5 ? 1 : 0);
    }
}

TEST_F(KfsRecordsTest, TheRecordStampChangesWithEveryChangeOfTheRecords) {
    const int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeI32, 4}}, {1}, {0});
    Values v(2);
    v.I32(0, 1).I32(1, 10);
    const uint32_t first = Insert(type, v);
    ASSERT_EQ(kfs_commit(), 1);
    Values read(2);
    Values changed(2);
    changed.I32(0, 1).I32(1, 11);
    struct Step {
        const char* name;
        bool changes;
        std::function<bool()> run;
    } steps[] = {
        {"reopen", true, [&] { return kfs_close() == 1 && kfs_open(1, Path("db").c_str()) == 1; }},
        {"read", false, [&] { return kfs_read(type, first, read.get()) == 1; }},
        {"find", false,
         [&] {
             Values key(2);
             key.I32(0, 1);
             uint32_t address = kKfsNone;
             return kfs_find_key(type, 240, key.get(), &address) == 1 && address == first;
         }},
        {"update", true, [&] { return kfs_update(type, first, changed.get()) == 1; }},
        {"insert", true, [&] { return Insert(type, v) != kKfsNone; }},
        {"discard", true, [&] { return kfs_discard() == 1; }},
        {"commit of nothing", false, [&] { return kfs_commit() == 1; }},
        {"delete", true, [&] { return kfs_delete(type, first, nullptr) == 1; }},
        {"type defined", true,
         [&] {
             return DefineType({{kKfsTypeI32, 4}}) > 0;
         }},
    };
    std::set<uint64_t> seen{kfs_record_stamp()};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const uint64_t before = kfs_record_stamp();
        ASSERT_TRUE(step.run());
        const uint64_t after = kfs_record_stamp();
        EXPECT_NE(after, 0u);
        if (!step.changes) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_TRUE(seen.insert(after).second) << "a stamp given before";
    }
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_EQ(kfs_record_stamp(), 0u) << "no set open";
    ASSERT_EQ(kfs_open(1, Path("db").c_str()), 1);
}

TEST_F(KfsRecordsTest, ADeleteRemovesEveryEntryOfItsRecordWhateverTheFindBeforeIt) {
    // The find's entry may be the first key of the record or a later one:
    // single-field indexes come before compound keys.
    struct Layout {
        const char* name;
        bool textIndex; // field 1: a text with its own index, else a second compound key
    } layouts[] = {{"find on the second key", true}, {"find on the first key", false}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const int16_t type = layout.textIndex
                                 ? DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, kKfsIndexed}}, {1}, {0})
                                 : DefineType({{kKfsTypeI32, 4}, {kKfsTypeI32, 4}}, {1, 1}, {0, 1});
        auto insert = [&](int32_t n) {
            Values v(2);
            v.I32(0, n);
            if (layout.textIndex)
                v.Text(1, "t" + std::to_string(n));
            else
                v.I32(1, 100 + n);
            return Insert(type, v);
        };
        auto findFirst = [&](int32_t n) {
            Values k(2);
            k.I32(0, n);
            uint32_t address = kKfsNone;
            return kfs_find_key(type, kKfsCompoundBase, k.get(), &address) == 1 ? address : kKfsNone;
        };
        auto findSecond = [&](int32_t n) {
            if (layout.textIndex) {
                const std::string text = "t" + std::to_string(n);
                const std::vector<uint32_t> found = ScanField(type, kKfsScanEqual, 1, &text);
                return found.size() == 1 ? found[0] : kKfsNone;
            }
            Values k(2);
            k.I32(1, 100 + n);
            uint32_t address = kKfsNone;
            return kfs_find_key(type, kKfsCompoundBase + 1, k.get(), &address) == 1 ? address : kKfsNone;
        };
        std::map<int32_t, uint32_t> at;
        for (int32_t n = 1; n <= 12; ++n)
            at[n] = insert(n);
        struct Case {
            const char* name;
            int32_t deleted;
            std::function<void()> before;
        } cases[] = {
            {"after a find of its key", 3, [&] { EXPECT_EQ(findFirst(3), at[3]); }},
            {"after a find of another key", 5, [&] { EXPECT_EQ(findFirst(6), at[6]); }},
            {"after a find and an insert", 7,
             [&] {
                 EXPECT_EQ(findFirst(7), at[7]);
                 at[13] = insert(13);
             }},
            {"after a find of it by the other key", 9, [&] { EXPECT_EQ(findSecond(9), at[9]); }},
            {"without a find", 11, [] {}},
        };
        std::set<int32_t> gone;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.before();
            ASSERT_EQ(kfs_delete(type, at[c.deleted], nullptr), 1);
            gone.insert(c.deleted);
            for (const auto& [n, address] : at) {
                SCOPED_TRACE(n);
                const uint32_t expected = gone.count(n) ? kKfsNone : address;
                EXPECT_EQ(findFirst(n), expected);
                EXPECT_EQ(findSecond(n), expected);
            }
        }
    }
}

TEST_F(KfsRecordsTest, ScanModes) {
    int16_t type = DefineType({{kKfsTypeString, kKfsIndexed}});
    std::map<std::string, uint32_t> at;
    for (const char* s : {"Sm", "Smith", "Snow", "Adams"}) {
        Values v(1);
        v.Text(0, s);
        at[s] = Insert(type, v);
    }
    Values empty(1);
    uint32_t blank = Insert(type, empty);
    std::string sm = "Sm", smith = "Smith";
    struct Case {
        const char* name;
        int mode;
        const std::string* key;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"prefix", kKfsScanPrefix, &sm, {at["Sm"], at["Smith"]}},
        {"equal", kKfsScanEqual, &smith, {at["Smith"]}},
        {"equal to empty collects none", kKfsScanEqual, nullptr, {}},
        {"less than empty: the empty ones", kKfsScanLess, nullptr, {blank}},
        {"less", kKfsScanLess, &smith, {blank, at["Adams"], at["Sm"]}},
        {"less or equal", kKfsScanLessEqual, &smith, {blank, at["Adams"], at["Sm"], at["Smith"]}},
        {"greater, from the end", kKfsScanGreater, &smith, {at["Snow"]}},
        {"greater or equal", kKfsScanGreaterEqual, &smith, {at["Snow"], at["Smith"]}},
        // The empty entries stand below an empty key, which the search lands on.
        {"greater or equal to empty: all but the empty ones",
         kKfsScanGreaterEqual,
         nullptr,
         {at["Snow"], at["Smith"], at["Sm"], at["Adams"]}},
        {"greater than empty", kKfsScanGreater, nullptr, {at["Snow"], at["Smith"], at["Sm"], at["Adams"]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScanField(type, c.mode, 0, c.key), c.expected);
    }
    Values first(1);
    ASSERT_EQ(kfs_index_first(type, 0, first.get()[0], nullptr), 1);
    EXPECT_EQ(kfs_array_bytes(first.get()[0]), 0) << "the empty value comes first";
    ASSERT_EQ(kfs_index_next(first.get()[0], nullptr), 1);
    EXPECT_EQ(first.AsText(0), std::string("Adams") + '\0');
    ASSERT_EQ(kfs_index_last(type, 0, first.get()[0], nullptr), 1);
    EXPECT_EQ(first.AsText(0), std::string("Snow") + '\0');
    EXPECT_EQ(kfs_index_next(first.get()[0], nullptr), 0);
    EXPECT_EQ(kfs_delete(type, blank, nullptr), 1) << "a record with an empty key can be deleted";
    EXPECT_EQ(kfs_verify(), 1);
}

// Scans in every mode over an index spanning many nodes, with runs of
// equal keys (one longer than a node holds) and another type's entries
// beside it: the list holds what a walk entry by entry finds (an upward
// scan last entry first, as a walk down from the end gives it), and the
// cursor ends on the first entry past the scan, as the walk's last step
// leaves it.
TEST_F(KfsRecordsTest, ScansOverManyNodesMatchAWalkEntryByEntry) {
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}});
    int16_t other = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}});
    for (int i = 0; i < 3000; ++i) {
        Values v(1);
        v.I32(0, i < 600 ? 50 : (i * 37) % 100);
        Insert(type, v);
        Insert(other, v);
    }
    // The index in ascending order, read entry by entry.
    std::vector<std::pair<int32_t, uint32_t>> ascending;
    Values at(1);
    for (int more = kfs_index_first(type, 0, at.get()[0], nullptr); more;
         more = kfs_index_next(at.get()[0], nullptr)) {
        uint32_t address = 0;
        int16_t entryType = 0;
        ASSERT_EQ(kfs_cursor_current(&entryType, nullptr, nullptr, nullptr, &address), 1);
        if (entryType != type)
            break;
        ascending.emplace_back(at.AsI32(0), address);
    }
    ASSERT_EQ(ascending.size(), 3000u);
    struct Case {
        const char* name;
        int mode;
        int32_t key;
    } cases[] = {
        {"at or above a middle value", kKfsScanGreaterEqual, 37},
        {"above a middle value", kKfsScanGreater, 37},
        {"at or above the lowest", kKfsScanGreaterEqual, 0},
        {"below every value", kKfsScanGreaterEqual, -5},
        {"above the highest", kKfsScanGreater, 99},
        {"at the highest", kKfsScanGreaterEqual, 99},
        {"beyond every value", kKfsScanGreaterEqual, 1000},
        {"equal to a run longer than a node", kKfsScanEqual, 50},
        {"equal to a short run", kKfsScanEqual, 37},
        {"below a middle value", kKfsScanLess, 50},
        {"at or below a middle value", kKfsScanLessEqual, 50},
        {"at or below the highest", kKfsScanLessEqual, 99},
        {"below the lowest", kKfsScanLess, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holds = [&](int32_t v) {
            switch (c.mode) {
            case kKfsScanLess:
                return v < c.key;
            case kKfsScanLessEqual:
                return v <= c.key;
            case kKfsScanEqual:
                return v == c.key;
            case kKfsScanGreater:
                return v > c.key;
            default:
                return v >= c.key;
            }
        };
        const bool upward = c.mode == kKfsScanGreaterEqual || c.mode == kKfsScanGreater;
        std::vector<uint32_t> expected;
        size_t past = 0; // the first entry in ascending order behind the scan's run
        for (size_t i = 0; i < ascending.size(); ++i) {
            if (holds(ascending[i].first)) {
                expected.push_back(ascending[i].second);
                past = i + 1;
            } else if (expected.empty() && !upward && c.mode != kKfsScanEqual) {
                break; // a walk from the first entry stops at once
            }
        }
        if (upward) {
            std::reverse(expected.begin(), expected.end());
            past = ascending.size();
        }
        Values key(1);
        key.I32(0, c.key);
        list_->count = 0;
        EXPECT_EQ(kfs_scan_field(type, c.mode, 0, key.get()[0], nullptr, list_), expected.empty() ? 0 : 1);
        EXPECT_EQ(Addresses(list_), expected);
        if (expected.empty())
            continue;
        int16_t entryType = 0;
        uint32_t address = 0;
        ASSERT_EQ(kfs_cursor_current(&entryType, nullptr, nullptr, nullptr, &address), 1);
        if (past < ascending.size()) {
            EXPECT_EQ(entryType, type);
            EXPECT_EQ(address, ascending[past].second);
        } else {
            EXPECT_EQ(entryType, other) << "the walk ends on the next index's first entry";
        }
    }
    // A scan appends behind what the list holds, however far it grows.
    const uint32_t kept[] = {7, 8, 9};
    list_->count = 0;
    ASSERT_EQ(kfs_array_append(list_, 3, kept), 1);
    Values lowest(1);
    lowest.I32(0, 0);
    EXPECT_EQ(kfs_scan_field(type, kKfsScanGreaterEqual, 0, lowest.get()[0], nullptr, list_), 1);
    std::vector<uint32_t> expected{7, 8, 9};
    for (auto e = ascending.rbegin(); e != ascending.rend(); ++e)
        expected.push_back(e->second);
    EXPECT_EQ(Addresses(list_), expected);
}

TEST_F(KfsRecordsTest, CompoundKeyScanWithPartLimit) {
    int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeI32, 4}}, {2 | kKfsKeyUnique}, {0, 1});
    std::map<std::pair<int, int>, uint32_t> at;
    for (int a = 1; a <= 3; ++a) {
        for (int b = 1; b <= 2; ++b) {
            Values v(2);
            v.I32(0, a).I32(1, b);
            at[{a, b}] = Insert(type, v);
        }
    }
    Values dup(2);
    dup.I32(0, 2).I32(1, 2);
    Insert(type, dup, 3);
    Values key(2);
    key.I32(0, 2).I32(1, 99);
    list_->count = 0;
    ASSERT_EQ(kfs_scan_key(type, kKfsScanGreaterEqual, 240, key.get(), list_, 1), 1);
    std::vector<uint32_t> expected = {at[{3, 2}], at[{3, 1}], at[{2, 2}], at[{2, 1}]};
    EXPECT_EQ(Addresses(list_), expected);
    list_->count = 0;
    ASSERT_EQ(kfs_scan_key(type, kKfsScanEqual, 240, key.get(), list_, 1), 1);
    EXPECT_EQ(Addresses(list_), (std::vector<uint32_t>{at[{2, 1}], at[{2, 2}]}));
    EXPECT_EQ(kfs_delete_by_key(type, 240, dup.get()), 1);
    EXPECT_EQ(kfs_read(type, at[{2, 2}], key.get()), 0);
}

// A walk from empty values (a table's from its start) passes over the
// records whose first key part is empty, which stand below it, instead of
// ending at them.
TEST_F(KfsRecordsTest, AWalkFromEmptyValuesPassesOverAnEmptyFirstPart) {
    int16_t type = DefineType({{kKfsTypeString, 0}, {kKfsTypeI32, 4}}, {2}, {0, 1});
    std::vector<uint32_t> named;
    for (const char* s : {"b", "a"}) {
        Values v(2);
        v.Text(0, s).I32(1, 1);
        named.push_back(Insert(type, v));
    }
    Values blank(2);
    blank.I32(1, 7);
    Insert(type, blank);
    Values from(2);
    list_->count = 0;
    ASSERT_EQ(kfs_scan_key(type, kKfsScanGreaterEqual, 240, from.get(), list_, 0), 1);
    EXPECT_EQ(Addresses(list_), named); // last first
}

// A bounded upward walk lists what the unbounded one lists up to its bound
// (equal entries kept), and only where the bound's parts are numbers with
// values; a text part, an empty bound value or a downward mode walk as
// kfs_scan_key does.
TEST_F(KfsRecordsTest, ABoundedUpwardScanStopsAtItsBound) {
    const int16_t numbers = DefineType({{kKfsTypeI32, 4}, {kKfsTypeI32, 4}}, {2}, {0, 1});
    const int16_t texts = DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, 0}}, {2}, {0, 1});
    std::map<uint32_t, std::pair<int, int>> of; // address -> (a, b), both types
    for (int16_t type : {numbers, texts}) {
        for (int a = 1; a <= 3; ++a) {
            for (int b = 1; b <= 2; ++b) {
                for (int copy = 0; copy < (a == 2 && b == 2 ? 2 : 1); ++copy) {
                    Values v(2);
                    v.I32(0, a);
                    if (type == numbers)
                        v.I32(1, b);
                    else
                        v.Text(1, std::to_string(b));
                    of[Insert(type, v)] = {a, b};
                }
            }
        }
    }
    struct Case {
        const char* name;
        bool onTexts;
        int mode;
        int startA, startB, partLimit;
        int endA, endB, endParts; // endB 0: an empty value
        bool bounded;             // the list ends at (endA, endB) on endParts parts
    } cases[] = {
        {"prefix bound", false, kKfsScanGreaterEqual, 2, 1, 1, 2, 1, 1, true},
        {"two-part bound keeps equal entries", false, kKfsScanGreaterEqual, 2, 1, 2, 3, 1, 2, true},
        {"greater than the start", false, kKfsScanGreater, 2, 2, 2, 3, 1, 2, true},
        {"bound below the start", false, kKfsScanGreaterEqual, 3, 1, 2, 2, 2, 2, true},
        {"empty bound value", false, kKfsScanGreaterEqual, 2, 1, 2, 2, 0, 2, false},
        {"downward mode", false, kKfsScanLessEqual, 2, 2, 2, 1, 1, 2, false},
        {"text part", true, kKfsScanGreaterEqual, 2, 1, 2, 2, 1, 2, false},
        {"number part before a text part", true, kKfsScanGreaterEqual, 1, 1, 1, 2, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t type = c.onTexts ? texts : numbers;
        auto values = [&](Values& v, int a, int b) {
            v.I32(0, a);
            if (b == 0)
                v.Empty(1);
            else if (c.onTexts)
                v.Text(1, std::to_string(b));
            else
                v.I32(1, b);
        };
        Values start(2), end(2);
        values(start, c.startA, c.startB);
        values(end, c.endA, c.endB);
        list_->count = 0;
        kfs_scan_key(type, c.mode, 240, start.get(), list_, c.partLimit);
        std::vector<uint32_t> expected;
        for (uint32_t address : Addresses(list_)) {
            const std::pair<int, int> entry = of[address];
            const bool above =
                c.endParts == 1 ? entry.first > c.endA : entry > std::make_pair(c.endA, c.endB);
            if (!c.bounded || !above)
                expected.push_back(address);
        }
        list_->count = 0;
        EXPECT_EQ(kfs_scan_key_to(type, c.mode, 240, start.get(), list_, c.partLimit, end.get(), c.endParts),
                  expected.empty() ? 0 : 1);
        EXPECT_EQ(Addresses(list_), expected);
    }
}

TEST_F(KfsRecordsTest, UpdateAndDeleteKeepIndexesOrChangeNothing) {
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}, {kKfsTypeString, kKfsIndexed}});
    Values v(2);
    v.I32(0, 1).Text(1, "one");
    uint32_t a = Insert(type, v);
    std::vector<KfsArray*> none(2, nullptr);
    EXPECT_EQ(kfs_update(type, a, none.data()), 1) << "all nulls rewrite the record unchanged";
    Values wrong(2);
    wrong.I32(0, 2).Text(1, "one");
    EXPECT_EQ(kfs_delete(type, a, wrong.get()), 0) << "given values must be the stored ones";
    Values out(2);
    ASSERT_EQ(kfs_read(type, a, out.get()), 1);
    std::string one = "one";
    EXPECT_EQ(ScanField(type, kKfsScanEqual, 1, &one), std::vector<uint32_t>{a});
    Values changed(2);
    changed.I32(0, 5).Text(1, "five");
    ASSERT_EQ(kfs_update(type, a, changed.get()), 1);
    EXPECT_TRUE(ScanField(type, kKfsScanEqual, 1, &one).empty());
    std::string five = "five";
    EXPECT_EQ(ScanField(type, kKfsScanEqual, 1, &five), std::vector<uint32_t>{a});
    EXPECT_EQ(kfs_delete(type, a, nullptr), 1);
    EXPECT_TRUE(ScanField(type, kKfsScanEqual, 1, &five).empty());
    EXPECT_EQ(kfs_insert(type, nullptr, nullptr), 0);
    EXPECT_EQ(kfs_last_error(), kKfsErrorArgument);
    EXPECT_EQ(kfs_insert(77, v.get(), nullptr), 0);
    EXPECT_EQ(kfs_last_error(), kKfsErrorNoType);
}

// An update whose new index entry is already there (a damaged index) fails
// and takes back everything it changed: the record, the entries of the
// indexes changed before the failing one, and the old entries. Nothing of
// it is left after the files are closed and opened again either.
TEST_F(KfsRecordsTest, AnUpdateThatCannotAddItsNewEntryChangesNothing) {
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}, {kKfsTypeString, kKfsIndexed}});
    struct Case {
        const char* name;
        int plantedField; // the field whose new entry is planted beforehand
    };
    const Case cases[] = {{"the first changed index", 0}, {"the last changed index", 1}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t number = 10 * ++round;
        const std::string text = "old" + std::to_string(round), newText = "new" + std::to_string(round);
        Values v(2);
        v.I32(0, number).Text(1, text);
        const uint32_t a = Insert(type, v);
        Values changed(2);
        changed.I32(0, number + 1).Text(1, newText);
        Values out(2);
        ASSERT_EQ(kfs_read(type, a, out.get()), 1); // selects the type for the key below
        uint8_t planted[kKfsNodeBuffer];
        ASSERT_GT(KfsBuildFieldKey(planted, g_kfs.typeDef, c.plantedField, changed.get()[c.plantedField],
                                   nullptr, a),
                  0);
        ASSERT_EQ(kfs_tree_add_exact(planted, &g_kfs.index), 0);

        EXPECT_EQ(kfs_update(type, a, changed.get()), 0);
        auto unchanged = [&] {
            Values now(2);
            ASSERT_EQ(kfs_read(type, a, now.get()), 1);
            EXPECT_EQ(now.AsI32(0), number);
            EXPECT_EQ(now.AsText(1), text + '\0');
            list_->count = 0;
            Values low(1);
            low.I32(0, number);
            kfs_scan_field(type, kKfsScanEqual, 0, low.get()[0], nullptr, list_);
            EXPECT_EQ(Addresses(list_), std::vector<uint32_t>{a});
            EXPECT_EQ(ScanField(type, kKfsScanEqual, 1, &text), std::vector<uint32_t>{a});
        };
        unchanged();
        // Only the planted entry stands for the new values.
        EXPECT_EQ(ScanField(type, kKfsScanEqual, 1, &newText),
                  c.plantedField == 1 ? std::vector<uint32_t>{a} : std::vector<uint32_t>{});
        list_->count = 0;
        Values high(1);
        high.I32(0, number + 1);
        kfs_scan_field(type, kKfsScanEqual, 0, high.get()[0], nullptr, list_);
        EXPECT_EQ(Addresses(list_), c.plantedField == 0 ? std::vector<uint32_t>{a} : std::vector<uint32_t>{});
        ASSERT_EQ(kfs_close(), 1);
        ASSERT_EQ(kfs_open(0, Path("db").c_str()), 1);
        unchanged();

        // With the stray entry gone the same update goes through.
        ASSERT_EQ(kfs_read(type, a, out.get()), 1);
        ASSERT_EQ(kfs_tree_delete_exact(planted, &g_kfs.index), 0);
        ASSERT_EQ(kfs_update(type, a, changed.get()), 1);
        ASSERT_EQ(kfs_read(type, a, out.get()), 1);
        EXPECT_EQ(out.AsI32(0), number + 1);
        EXPECT_EQ(ScanField(type, kKfsScanEqual, 1, &newText), std::vector<uint32_t>{a});
        EXPECT_TRUE(ScanField(type, kKfsScanEqual, 1, &text).empty());
        EXPECT_EQ(kfs_verify(), 1);
    }
}

// A delete that cannot remove one of its record's entries (the values
// given are not the stored ones, or the index lost the entry) fails and
// puts back the entries it had deleted: the record and every entry it still
// had stay, also after the files are closed and opened again.
TEST_F(KfsRecordsTest, ADeleteThatCannotRemoveAnEntryChangesNothing) {
    // Field 1 has its own index, which comes before the compound key on
    // field 0, so the failing entry is deleted after the key's in one case
    // and before it in another.
    const int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, kKfsIndexed}}, {1}, {0});
    struct Case {
        const char* name;
        bool findFirst; // the record found by its key before the delete
        int wrongField; // the field given with another value, or -1
        bool loseText;  // the text index lost the record's entry
    } cases[] = {
        {"another text after a find by the key", true, 1, false},
        {"another text without a find", false, 1, false},
        {"another key without a find", false, 0, false},
        {"the text entry lost, after a find by the key", true, -1, true},
    };
    int32_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        number += 10;
        const std::string text = "text" + std::to_string(number);
        Values v(2);
        v.I32(0, number).Text(1, text);
        const uint32_t a = Insert(type, v);
        auto findByKey = [&] {
            Values k(2);
            k.I32(0, number);
            uint32_t address = kKfsNone;
            return kfs_find_key(type, kKfsCompoundBase, k.get(), &address) == 1 ? address : kKfsNone;
        };
        if (c.loseText) {
            Values out(2);
            ASSERT_EQ(kfs_read(type, a, out.get()), 1); // selects the type for the key below
            uint8_t entry[kKfsNodeBuffer];
            ASSERT_GT(KfsBuildFieldKey(entry, g_kfs.typeDef, 1, v.get()[1], nullptr, a), 0);
            ASSERT_EQ(kfs_tree_delete_exact(entry, &g_kfs.index), 0);
        }
        if (c.findFirst) {
            ASSERT_EQ(findByKey(), a);
        }
        Values given(2);
        given.I32(0, c.wrongField == 0 ? number + 1 : number).Text(1, c.wrongField == 1 ? text + "x" : text);
        EXPECT_EQ(kfs_delete(type, a, c.wrongField >= 0 ? given.get() : nullptr), 0);
        auto unchanged = [&] {
            Values now(2);
            ASSERT_EQ(kfs_read(type, a, now.get()), 1);
            EXPECT_EQ(now.AsI32(0), number);
            EXPECT_EQ(now.AsText(1), text + '\0');
            EXPECT_EQ(findByKey(), a);
            EXPECT_EQ(ScanField(type, kKfsScanEqual, 1, &text),
                      c.loseText ? std::vector<uint32_t>{} : std::vector<uint32_t>{a});
        };
        unchanged();
        ASSERT_EQ(kfs_close(), 1);
        ASSERT_EQ(kfs_open(0, Path("db").c_str()), 1);
        unchanged();
        if (!c.loseText) {
            EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
            // With the stored values the delete goes through.
            ASSERT_EQ(kfs_delete(type, a, nullptr), 1);
            EXPECT_EQ(findByKey(), kKfsNone);
            EXPECT_TRUE(ScanField(type, kKfsScanEqual, 1, &text).empty());
        }
    }
}

// Runs of updates in key order, every n-th record as a batch change makes
// them, on a type with a unique compound key, an indexed text and a unique
// indexed text: each update finds the old entries, removes them and adds
// the new ones, however far the runs skip and whatever the new texts'
// lengths (some sort behind every old text, so that entries move across
// nodes). A null keeps the stored value and its entry, an unchanged text
// keeps its entry, and an update refused for a duplicate unique value
// changes nothing. After each run the indexes hold what the records say.
TEST_F(KfsRecordsTest, RunsOfUpdatesThatSkipRecordsKeepEveryIndexAsTheRecordsSay) {
    const int16_t type = DefineType(
        {{kKfsTypeI32, 4}, {kKfsTypeString, kKfsIndexed}, {kKfsTypeString, kKfsIndexed | kKfsUnique}},
        {1 | kKfsKeyUnique}, {0});
    struct Stored {
        uint32_t address;
        std::string label;
        std::string code;
    };
    std::map<int32_t, Stored> model;
    auto labelOf = [](int32_t id, int length, char lead) {
        std::string text = lead + std::to_string(id) + ":";
        text.resize(static_cast<size_t>(std::max<int>(length, static_cast<int>(text.size()))), 'q');
        return text;
    };
    for (int32_t id = 1; id <= 2000; ++id) {
        Values v(3);
        v.I32(0, id).Text(1, labelOf(id, 30, '0')).Text(2, "c" + std::to_string(id));
        const uint32_t address = Insert(type, v);
        model[id] = Stored{address, labelOf(id, 30, '0'), "c" + std::to_string(id)};
    }
    struct Case {
        const char* name;
        int32_t first;
        int32_t skip;
        int labelLength; // 0: the label is null (kept); -1: the stored one given again
        char lead;       // of the new label; 'z' sorts behind every old one
        bool newCode;    // else the code stays the same
        bool duplicate;  // the new code is another record's: refused
    };
    const Case cases[] = {
        {"every record, short labels", 1, 1, 3, 'a', false, false},
        {"every tenth record, moved behind the rest", 5, 10, 29, 'z', true, false},
        {"every 37th record, long labels", 2, 37, 200, 'm', false, false},
        {"labels null, codes changed", 3, 7, 0, 0, true, false},
        {"labels unchanged", 4, 9, -1, 0, false, false},
        {"a duplicate code refused", 6, 13, 12, 'k', false, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        for (int32_t id = c.first; id <= 2000; id += c.skip) {
            Stored& stored = model[id];
            Values v(3);
            const std::string label = c.labelLength > 0 ? labelOf(id, c.labelLength, c.lead) : stored.label;
            const std::string code = c.duplicate ? model[id == 1 ? 2 : 1].code
                                     : c.newCode ? "n" + std::to_string(round) + "-" + std::to_string(id)
                                                 : stored.code;
            v.I32(0, id).Text(1, label).Text(2, code);
            KfsArray* kept = v.get()[1];
            if (c.labelLength == 0)
                v.get()[1] = nullptr;
            const int result = kfs_update(type, stored.address, v.get());
            v.get()[1] = kept;
            ASSERT_EQ(result, c.duplicate ? 3 : 1) << "record " << id;
            if (!c.duplicate) {
                stored.label = label;
                stored.code = code;
            }
        }
        // Every record as the model holds it, found by its key.
        std::vector<std::pair<std::string, uint32_t>> labels, codes;
        for (const auto& [id, stored] : model) {
            Values out(3);
            ASSERT_EQ(kfs_read(type, stored.address, out.get()), 1);
            ASSERT_EQ(out.AsI32(0), id);
            ASSERT_EQ(out.AsText(1), stored.label + '\0') << "record " << id;
            ASSERT_EQ(out.AsText(2), stored.code + '\0') << "record " << id;
            Values key(3);
            key.I32(0, id);
            uint32_t found = kKfsNone;
            ASSERT_EQ(kfs_find_key(type, kKfsCompoundBase, key.get(), &found), 1);
            ASSERT_EQ(found, stored.address);
            labels.emplace_back(stored.label + '\0', stored.address);
            codes.emplace_back(stored.code + '\0', stored.address);
        }
        // Each text index holds one entry per record, that of its value.
        for (auto [field, expected] : {std::pair{1, labels}, std::pair{2, codes}}) {
            auto entries = IndexEntries(type, static_cast<uint8_t>(field));
            std::sort(entries.begin(), entries.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(entries, expected) << "field " << field;
        }
        ASSERT_EQ(kfs_verify(), 1);
    }
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(kfs_open(0, Path("db").c_str()), 1);
    EXPECT_EQ(kfs_verify(), 1);
}

TEST_F(KfsRecordsTest, RandomOperationsMatchAModel) {
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique}, {kKfsTypeString, kKfsIndexed}});
    std::mt19937 rng(2028);
    std::map<int32_t, std::pair<uint32_t, std::string>> model; // key -> address, text
    for (int step = 0; step < 3000; ++step) {
        int op = static_cast<int>(rng() % 10);
        int32_t key = static_cast<int32_t>(rng() % 2000) - 1000;
        std::string text(rng() % 250, static_cast<char>('a' + rng() % 26));
        if (op < 5) {
            Values v(2);
            v.I32(0, key).Text(1, text);
            uint32_t address = 0;
            int r = kfs_insert(type, v.get(), &address);
            ASSERT_EQ(r, model.count(key) ? 3 : 1);
            if (r == 1)
                model[key] = {address, text};
        } else if (op < 8 && !model.empty()) {
            auto it = model.lower_bound(key);
            if (it == model.end())
                it = model.begin();
            Values v(2);
            v.Text(1, text);
            kfs_array_free(v.get()[0]);
            v.get()[0] = nullptr;
            ASSERT_EQ(kfs_update(type, it->second.first, v.get()), 1);
            v.get()[0] = kfs_array_new(1, 1);
            it->second.second = text;
        } else if (!model.empty()) {
            auto it = model.lower_bound(key);
            if (it == model.end())
                it = model.begin();
            ASSERT_EQ(kfs_delete(type, it->second.first, nullptr), 1);
            model.erase(it);
        }
    }
    list_->count = 0;
    Values low(1);
    low.I32(0, INT32_MIN);
    kfs_scan_field(type, kKfsScanGreaterEqual, 0, low.get()[0], nullptr, list_);
    std::vector<uint32_t> expected;
    for (auto it = model.rbegin(); it != model.rend(); ++it)
        expected.push_back(it->second.first);
    EXPECT_EQ(Addresses(list_), expected);
    for (auto& [key, entry] : model) {
        Values out(2);
        ASSERT_EQ(kfs_read(type, entry.first, out.get()), 1);
        ASSERT_EQ(out.AsI32(0), key);
        ASSERT_EQ(out.AsText(1), entry.second + '\0');
    }
    EXPECT_EQ(kfs_verify(), 1);
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(kfs_open(0, Path("db").c_str()), 1);
    EXPECT_EQ(kfs_verify(), 1);
}

} // namespace
