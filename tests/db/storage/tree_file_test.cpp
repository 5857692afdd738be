#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "db/storage/kfs_bytes.h"
#include "db/storage/tree_file.h"
#include "kfs_test_util.h"
#include "platform/os/raw_file.h"

namespace {

// Test entries: pointer, tag (32767: the end entry), key length, pad, key.
int TestSize(const uint8_t* e) {
    return KfsGetI16(e + 4) == 32767 ? 6 : (8 + e[6] + 1) & ~1;
}

int TestCompare(const uint8_t* a, const uint8_t* b, int) {
    int16_t ta = KfsGetI16(a + 4), tb = KfsGetI16(b + 4);
    if (ta != tb)
        return ta < tb ? -1 : 1;
    if (ta == 32767)
        return 0;
    int n = std::min(a[6], b[6]);
    int c = std::memcmp(a + 8, b + 8, static_cast<size_t>(n));
    if (c)
        return c;
    return a[6] - b[6];
}

std::vector<uint8_t> Entry(const std::string& key, uint32_t pointer) {
    std::vector<uint8_t> e(kKfsNodeBuffer, 0);
    KfsPut32(e.data(), pointer);
    e[6] = static_cast<uint8_t>(key.size());
    std::memcpy(e.data() + 8, key.data(), key.size());
    return e;
}

std::string KeyOf(const uint8_t* e) {
    return std::string(reinterpret_cast<const char*>(e + 8), e[6]);
}

const uint8_t kEnd[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};

void ExpectEveryBlockAccountedFor(KfsTree* tree, int& freeCount);

class TreeFileTest : public KfsTest {
protected:
    void SetUp() override {
        KfsTest::SetUp();
        path_ = Path("t.idx");
        ASSERT_EQ(kfs_tree_create(path_.c_str(), kEnd, 6), 0);
        ASSERT_EQ(kfs_tree_open(path_.c_str(), &tree_, TestCompare, TestSize), 0);
    }
    void TearDown() override {
        if (tree_.fd >= 0) {
            kfs_tree_flush(&tree_);
            kfs_tree_close(&tree_);
        }
        KfsTest::TearDown();
    }
    // Inserts at the searched place (before equal keys).
    int Insert(const std::string& key, uint32_t pointer) {
        auto e = Entry(key, pointer);
        auto probe = e;
        if (kfs_tree_search(probe.data(), &tree_, 0) == kKfsTreeFailed)
            return -1;
        return kfs_tree_insert(e.data(), &tree_);
    }
    // Every (key, pointer) from first to end.
    std::vector<std::pair<std::string, uint32_t>> Walk() {
        std::vector<std::pair<std::string, uint32_t>> out;
        uint8_t e[kKfsNodeBuffer];
        EXPECT_EQ(kfs_tree_first(&tree_), 0);
        EXPECT_GT(kfs_tree_current(e, &tree_), 0);
        while (!kfs_tree_is_end(&tree_, e)) {
            out.emplace_back(KeyOf(e), KfsGet32(e));
            if (kfs_tree_next(e, &tree_) != 0)
                break;
        }
        return out;
    }
    using Model = std::multimap<std::string, uint32_t>;
    // Closes the tree and starts an empty one in a file of its own, for a
    // case of a table.
    void StartTree(const std::string& name) {
        ASSERT_EQ(kfs_tree_close(&tree_), 0);
        path_ = Path(name);
        ASSERT_EQ(kfs_tree_create(path_.c_str(), kEnd, 6), 0);
        ASSERT_EQ(kfs_tree_open(path_.c_str(), &tree_, TestCompare, TestSize), 0);
    }
    // Opens the closed tree again: every block is accounted for and the
    // entries are those of the model.
    void ExpectReopenedHolds(const Model& model) {
        ASSERT_EQ(kfs_tree_open(path_.c_str(), &tree_, TestCompare, TestSize), 0);
        int freeCount = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectEveryBlockAccountedFor(&tree_, freeCount));
        const std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
        EXPECT_EQ(Walk(), expected);
    }
    // One random change made to the tree and to the model alike: in
    // addTenths of ten cases (always while the model is empty) an entry is
    // added under a key below keys with up to pads letters, else a random
    // entry goes.
    void RandomChange(std::mt19937& rng, Model& model, int addTenths, uint32_t keys, uint32_t pads,
                      uint32_t pointer) {
        if (static_cast<int>(rng() % 10) < addTenths || model.empty()) {
            std::string key = std::to_string(rng() % keys) + std::string(rng() % pads, 'k');
            auto e = Entry(key, pointer);
            ASSERT_EQ(kfs_tree_add_exact(e.data(), &tree_), 0);
            model.emplace(key, pointer);
            return;
        }
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        auto e = Entry(it->first, it->second);
        ASSERT_EQ(kfs_tree_delete_exact(e.data(), &tree_), 0);
        model.erase(it);
    }
    // The search for the key lands on the model's first entry not below it
    // (the end entry past the last), and the step back on the one before.
    void ExpectLanding(const std::string& key, const Model& model, int step) {
        auto probe = Entry(key, 0);
        const int result = kfs_tree_search(probe.data(), &tree_, 0);
        auto expected = model.lower_bound(key);
        const bool equal = expected != model.end() && expected->first == key;
        ASSERT_EQ(result == 0, equal) << "step " << step << " key " << key;
        if (equal) {
            EXPECT_EQ(KfsGet32(probe.data()), expected->second) << "the first of the equal entries";
        }
        using Pair = std::pair<std::string, uint32_t>;
        uint8_t e[kKfsNodeBuffer];
        ASSERT_GT(kfs_tree_current(e, &tree_), 0);
        if (expected == model.end()) {
            ASSERT_TRUE(kfs_tree_is_end(&tree_, e)) << "step " << step;
        } else {
            ASSERT_EQ(Pair(KeyOf(e), KfsGet32(e)), Pair(*expected)) << "step " << step;
        }
        if (expected == model.begin())
            return;
        ASSERT_EQ(kfs_tree_prev(e, &tree_), 0);
        EXPECT_EQ(Pair(KeyOf(e), KfsGet32(e)), Pair(*std::prev(expected))) << "step " << step;
    }
    std::string path_;
    KfsTree tree_{};
};

TEST_F(TreeFileTest, NewFileHoldsHeaderAndEndLeaf) {
    kfs_tree_close(&tree_);
    std::vector<uint8_t> bytes = ReadBytes(path_);
    ASSERT_EQ(bytes.size(), 8192u);
    std::vector<uint8_t> head = {0x0B, 0,    0,    0,    1,    0,    2,    0,    0,    0x10, 0,
                                 0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    std::vector<uint8_t> leaf = {0, 0x10, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::fill(leaf.begin() + 10, leaf.end(), 0xFF);
    leaf[15] = 0x7F;
    EXPECT_TRUE(std::equal(leaf.begin(), leaf.end(), bytes.begin() + 4096));
    EXPECT_EQ(kfs_tree_create(path_.c_str(), kEnd, 6), -1) << "an existing file is not overwritten";
}

TEST_F(TreeFileTest, OpenRefusesMissingAndForeignFiles) {
    KfsTree other{};
    EXPECT_EQ(kfs_tree_open(Path("missing.idx").c_str(), &other, TestCompare, TestSize), -1);
    WriteBytes(Path("v12.idx"), std::vector<uint8_t>(8192, 0));
    PatchBytes(Path("v12.idx"), 0, {12, 0, 0, 0});
    EXPECT_EQ(kfs_tree_open(Path("v12.idx").c_str(), &other, TestCompare, TestSize), -3);
    WriteBytes(Path("short.idx"), {11, 0});
    EXPECT_EQ(kfs_tree_open(Path("short.idx").c_str(), &other, TestCompare, TestSize), -3);
}

TEST_F(TreeFileTest, RootSplitsAndCollapses) {
    std::string pad(200, 'x');
    int i = 0;
    while (tree_.height == 1) {
        char key[8];
        std::snprintf(key, sizeof key, "%05d", i);
        ASSERT_EQ(Insert(key + pad, static_cast<uint32_t>(i)), 0);
        ++i;
    }
    EXPECT_EQ(tree_.height, 2);
    EXPECT_EQ(tree_.blockCount, 4);
    uint8_t root[kKfsNodeBuffer];
    ASSERT_TRUE(kfs_tree_read_raw(&tree_, tree_.root, root));
    int32_t used = static_cast<int32_t>(KfsGet32(root + 4));
    EXPECT_EQ(used, TestSize(root + 10) + 6) << "separator then end entry";
    // Delete everything: the tree falls back to one level.
    for (int k = 0; k < i; ++k) {
        char key[8];
        std::snprintf(key, sizeof key, "%05d", k);
        auto e = Entry(key + pad, static_cast<uint32_t>(k));
        ASSERT_EQ(kfs_tree_delete_exact(e.data(), &tree_), 0) << k;
    }
    EXPECT_EQ(tree_.height, 1);
    EXPECT_TRUE(Walk().empty());
    // Released blocks are reused before the file grows.
    uint16_t blocks = tree_.blockCount;
    ASSERT_NE(tree_.freeHead, kKfsNone);
    for (int k = 0; k < i; ++k)
        ASSERT_EQ(Insert(std::to_string(k) + pad, 1), 0);
    EXPECT_EQ(tree_.blockCount, blocks);
}

TEST_F(TreeFileTest, CursorAfterInsertAndSearchResults) {
    ASSERT_EQ(Insert("b", 1), 0);
    ASSERT_EQ(Insert("d", 2), 0);
    ASSERT_EQ(Insert("c", 3), 0);
    uint8_t e[kKfsNodeBuffer];
    ASSERT_GT(kfs_tree_current(e, &tree_), 0);
    EXPECT_EQ(KeyOf(e), "d") << "the cursor stands behind the inserted entry";
    auto probe = Entry("c", 0);
    EXPECT_EQ(kfs_tree_search(probe.data(), &tree_, 0), 0);
    EXPECT_EQ(KfsGet32(probe.data()), 3u) << "an exact match hands out the pointer";
    probe = Entry("zz", 0);
    EXPECT_LT(kfs_tree_search(probe.data(), &tree_, 0), 0);
    ASSERT_GT(kfs_tree_current(e, &tree_), 0);
    EXPECT_TRUE(kfs_tree_is_end(&tree_, e));
    EXPECT_EQ(kfs_tree_next(e, &tree_), -2);
    EXPECT_EQ(kfs_tree_prev(e, &tree_), 0);
    EXPECT_EQ(KeyOf(e), "d");
    auto dup = Entry("c", 3);
    EXPECT_EQ(kfs_tree_add_exact(dup.data(), &tree_), -1);
    uint8_t endEntry[kKfsNodeBuffer] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(kfs_tree_delete_exact(endEntry, &tree_), -1);
}

TEST_F(TreeFileTest, RandomOperationsMatchAModel) {
    std::mt19937 rng(28);
    Model model;
    for (int step = 0; step < 6000; ++step) {
        ASSERT_NO_FATAL_FAILURE(RandomChange(rng, model, 6, 3000, 60, static_cast<uint32_t>(step)));
        if (step % 1000 == 999) {
            auto walked = Walk();
            std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
            ASSERT_EQ(walked, expected) << "after step " << step;
        }
    }
    // The same contents after a flush and a fresh open, with a tiny cache.
    ASSERT_EQ(kfs_tree_flush(&tree_), 0);
    ASSERT_EQ(kfs_tree_close(&tree_), 0);
    ASSERT_EQ(kfs_tree_open(path_.c_str(), &tree_, TestCompare, TestSize), 0);
    tree_.cacheLimit = 3;
    std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
    EXPECT_EQ(Walk(), expected);
    EXPECT_GE(tree_.height, 2);
}

// Trees opened after a close, one after another and side by side, take
// the node buffers and the cache, path and freed-block arrays the closed
// trees gave back: each keeps its own nodes through changes and evictions,
// and reads back whole after a reopen (a buffer or an array handed to both
// trees fails it).
TEST_F(TreeFileTest, NodeBuffersOfAClosedTreeServeTheTreesOpenedAfterItWhole) {
    using Pairs = std::vector<std::pair<std::string, uint32_t>>;
    std::mt19937 rng(41);
    Model first;
    for (int step = 0; step < 4000; ++step) // more nodes than a cache holds
        ASSERT_NO_FATAL_FAILURE(RandomChange(rng, first, 8, 5000, 80, static_cast<uint32_t>(step)));
    ASSERT_EQ(kfs_tree_flush(&tree_), 0);
    ASSERT_EQ(kfs_tree_close(&tree_), 0); // a full cache given back
    const std::string otherPath = Path("u.idx");
    ASSERT_EQ(kfs_tree_create(otherPath.c_str(), kEnd, 6), 0);
    KfsTree other{};
    ASSERT_EQ(kfs_tree_open(otherPath.c_str(), &other, TestCompare, TestSize), 0);
    ASSERT_EQ(kfs_tree_open(path_.c_str(), &tree_, TestCompare, TestSize), 0);
    Model second;
    // Both open: changes go back and forth between them, each tree's cache
    // taking and dropping buffers while the other holds its own.
    for (int step = 0; step < 3000; ++step) {
        const bool onOther = step / 250 % 2 == 1;
        if (onOther)
            std::swap(tree_, other);
        ASSERT_NO_FATAL_FAILURE(
            RandomChange(rng, onOther ? second : first, 6, 5000, 80, static_cast<uint32_t>(10000 + step)));
        if (onOther)
            std::swap(tree_, other);
    }
    EXPECT_EQ(Walk(), Pairs(first.begin(), first.end()));
    std::swap(tree_, other);
    EXPECT_EQ(Walk(), Pairs(second.begin(), second.end()));
    std::swap(tree_, other);
    for (KfsTree* tree : {&other, &tree_}) {
        ASSERT_EQ(kfs_tree_flush(tree), 0);
        ASSERT_EQ(kfs_tree_close(tree), 0);
    }
    for (const auto& [path, model] : {std::pair{otherPath, &second}, std::pair{path_, &first}}) {
        ASSERT_EQ(kfs_tree_open(path.c_str(), &tree_, TestCompare, TestSize), 0);
        EXPECT_EQ(Walk(), Pairs(model->begin(), model->end())) << path;
        EXPECT_GE(tree_.height, 2) << path;
        if (path != path_) {
            ASSERT_EQ(kfs_tree_close(&tree_), 0);
        }
    }
}

TEST_F(TreeFileTest, SearchesAndBackwardStepsLandWhereTheModelSaysAfterEveryChange) {
    // A tiny cache, so that nodes leave it and come back between searches
    // and changed nodes replace cached ones: the search must never use the
    // entry positions of bytes a node no longer holds.
    tree_.cacheLimit = 3;
    std::mt19937 rng(51);
    Model model;
    for (int step = 0; step < 3000; ++step) {
        ASSERT_NO_FATAL_FAILURE(RandomChange(rng, model, 7, 500, 40, static_cast<uint32_t>(step)));
        // A key of the tree, or one that may be missing from it.
        std::string key = step % 2 || model.empty()
                              ? std::to_string(rng() % 500) + std::string(rng() % 40, 'k')
                              : std::next(model.begin(), static_cast<long>(rng() % model.size()))->first;
        ASSERT_NO_FATAL_FAILURE(ExpectLanding(key, model, step));
    }
    EXPECT_GE(tree_.height, 2);
}

// Searches for keys in ascending runs start from where earlier searches
// landed; entries removed and added behind and before those places, runs
// of several indexes taking turns and keys out of the run must still land
// where the model says.
TEST_F(TreeFileTest, SearchesInAscendingRunsLandWhereTheModelSays) {
    tree_.cacheLimit = 5;
    std::mt19937 rng(87);
    Model model;
    const char* prefixes[] = {"a", "b", "c"};
    int next[3] = {0, 0, 0};
    for (int step = 0; step < 6000; ++step) {
        const int run = step % 3;
        char number[16];
        std::snprintf(number, sizeof number, "%06d", next[run]);
        next[run] += 1 + static_cast<int>(rng() % 3);
        std::string key = std::string(prefixes[run]) + number;
        switch (rng() % 8) {
        case 0: // a key of another place
            key = std::string(prefixes[rng() % 3]) + std::to_string(rng() % 900000);
            break;
        case 1: // an entry goes, perhaps the one a search landed on
            if (!model.empty()) {
                auto it = std::next(model.begin(), static_cast<long>(rng() % model.size()));
                auto e = Entry(it->first, it->second);
                ASSERT_EQ(kfs_tree_delete_exact(e.data(), &tree_), 0);
                model.erase(it);
            }
            break;
        default:
            break;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectLanding(key, model, step));
        if (rng() % 4 != 0) {
            ASSERT_EQ(Insert(key, static_cast<uint32_t>(step)), 0);
            model.emplace_hint(model.lower_bound(key), key, static_cast<uint32_t>(step));
        }
    }
    EXPECT_GE(tree_.height, 2);
}

// Runs of keys that skip a like number of entries each time, several of
// them taking turns in their own stretches of the tree, as a change of
// every n-th record in key order makes them: each step searches for an
// entry of its run, removes it by its exact entry and adds the run's new
// entry at the end of the tree, as an update moves an index entry. Runs
// whose skip changes, duplicate keys whose exact entry is not the first
// equal one, and keys of no run must land where the model says, and the
// exact finds must take the entry with the pointer asked for.
TEST_F(TreeFileTest, SearchesInRunsThatSkipEntriesLandWhereTheModelSays) {
    struct Case {
        const char* name;
        int cacheLimit;
        int skips[3]; // entries each run skips; 0: a random number each time
    };
    const Case cases[] = {
        {"steady skips, large cache", 50, {10, 7, 3}},
        {"steady skips, tiny cache", 3, {10, 1, 25}},
        {"changing skips", 5, {0, 10, 0}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kfs_tree_close(&tree_), 0);
        path_ = Path("runs" + std::to_string(++round) + ".idx");
        ASSERT_EQ(kfs_tree_create(path_.c_str(), kEnd, 6), 0);
        ASSERT_EQ(kfs_tree_open(path_.c_str(), &tree_, TestCompare, TestSize), 0);
        tree_.cacheLimit = c.cacheLimit;
        std::mt19937 rng(61);
        Model model;
        // Three stretches of keys, each with a few keys held twice.
        uint32_t pointer = 0;
        for (const char* prefix : {"a", "b", "c"}) {
            for (int k = 0; k < 1500; ++k) {
                char key[32];
                std::snprintf(key, sizeof key, "%s%06d%s", prefix, k, std::string(k % 23, 'p').c_str());
                for (int copies = k % 97 == 0 ? 2 : 1; copies > 0; --copies) {
                    auto e = Entry(key, ++pointer);
                    ASSERT_EQ(kfs_tree_add_exact(e.data(), &tree_), 0);
                    model.emplace(key, pointer);
                }
            }
        }
        const char* prefixes[] = {"a", "b", "c"};
        Model::iterator at[3];
        for (int run = 0; run < 3; ++run)
            at[run] = model.lower_bound(prefixes[run]);
        int added = 0;
        for (int step = 0; step < 1200; ++step) {
            const int run = step % 3;
            const int skip = c.skips[run] ? c.skips[run] : 1 + static_cast<int>(rng() % 30);
            Model::iterator& it = at[run];
            for (int s = 0; s < skip && it != model.end() && it->first[0] == prefixes[run][0]; ++s)
                ++it;
            if (it == model.end() || it->first[0] != prefixes[run][0])
                continue;
            if (rng() % 16 == 0) {
                const std::string stray = std::string(prefixes[rng() % 3]) + std::to_string(rng() % 900000);
                ASSERT_NO_FATAL_FAILURE(ExpectLanding(stray, model, step));
            }
            ASSERT_NO_FATAL_FAILURE(ExpectLanding(it->first, model, step));
            // The exact entry, which for a duplicate may be the second one.
            const auto last = std::prev(model.upper_bound(it->first));
            auto e = Entry(last->first, last->second);
            ASSERT_EQ(kfs_tree_find_exact(e.data(), &tree_), 0) << "step " << step;
            uint8_t current[kKfsNodeBuffer];
            ASSERT_GT(kfs_tree_current(current, &tree_), 0);
            ASSERT_EQ(KfsGet32(current), last->second) << "step " << step;
            ASSERT_EQ(kfs_tree_delete_current(&tree_), 0);
            if (last == it) {
                it = model.erase(it);
            } else {
                model.erase(last);
                ++it;
            }
            char moved[32];
            std::snprintf(moved, sizeof moved, "z%06d", ++added);
            auto m = Entry(moved, ++pointer);
            ASSERT_EQ(kfs_tree_add_exact(m.data(), &tree_), 0);
            model.emplace(moved, pointer);
            // An entry of a key that is there, but with another pointer, is
            // not found.
            auto other = Entry(moved, pointer + 100000);
            ASSERT_EQ(kfs_tree_find_exact(other.data(), &tree_), -1);
        }
        std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
        ASSERT_EQ(Walk(), expected);
        ASSERT_EQ(kfs_tree_flush(&tree_), 0);
    }
}

TEST_F(TreeFileTest, FullFileRefusesToGrowInsteadOfWrapping) {
    std::string pad(200, 'y');
    int i = 0;
    // Fill the root leaf until one more entry would split it.
    for (;; ++i) {
        uint8_t leaf[kKfsNodeBuffer];
        ASSERT_TRUE(kfs_tree_read_raw(&tree_, tree_.root, leaf));
        if (KfsGet32(leaf + 4) + 210 > static_cast<uint32_t>(kKfsNodeRoom))
            break;
        ASSERT_EQ(Insert(std::to_string(1000 + i) + pad, 1), 0);
    }
    tree_.blockCount = kKfsTreeMaxBlocks;
    auto before = Walk();
    EXPECT_EQ(Insert("0" + pad, 2), -1);
    EXPECT_EQ(tree_.blockCount, kKfsTreeMaxBlocks);
    EXPECT_EQ(tree_.height, 1);
    EXPECT_EQ(Walk(), before);
    tree_.blockCount = 2;
}

TEST_F(TreeFileTest, FailedWritesFailTheFlush) {
    ASSERT_EQ(Insert("a", 1), 0);
    int fd = tree_.fd;
    tree_.fd = -1; // every write now fails
    EXPECT_EQ(kfs_tree_flush(&tree_), -1);
    tree_.fd = fd;
    EXPECT_EQ(kfs_tree_flush(&tree_), 0);
}

// A node evicted from a full cache of changed nodes is written first; when
// that write fails the node must stay in memory for the next flush, not be
// overwritten by the node being read.
TEST_F(TreeFileTest, ANodeWhoseEvictionWriteFailedIsKeptForTheNextFlush) {
    tree_.cacheLimit = 3;
    std::mt19937 rng(51);
    Model model;
    const std::string pad(40, 'p');
    for (uint32_t step = 0; step < 1500; ++step) {
        std::string key = std::to_string(step * 7919 % 100000) + pad; // each key once
        ASSERT_EQ(Insert(key, step), 0);
        model.emplace(key, step);
        // A read under failing writes: it may fail, but must lose nothing.
        const int fd = tree_.fd;
        tree_.fd = -1;
        auto probe = Entry(std::to_string(rng() % 100000) + pad, 0);
        (void)kfs_tree_search(probe.data(), &tree_, 0);
        tree_.fd = fd;
    }
    (void)kfs_tree_flush(&tree_); // reports the earlier failures
    ASSERT_EQ(kfs_tree_flush(&tree_), 0);
    ASSERT_EQ(kfs_tree_close(&tree_), 0);
    ASSERT_EQ(kfs_tree_open(path_.c_str(), &tree_, TestCompare, TestSize), 0);
    std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
    EXPECT_EQ(Walk(), expected);
}

// Every block of the file but the header is a node reachable from the root
// or on the free list, exactly once, and each free block is marked free:
// what a freed block taken again before the flush, or one left unwritten,
// would break. The free list's length goes to freeCount.
void ExpectEveryBlockAccountedFor(KfsTree* tree, int& freeCount) {
    std::vector<int> seen(tree->blockCount, 0);
    std::vector<std::pair<uint32_t, int>> pending{{tree->root, tree->height - 1}};
    uint8_t node[kKfsNodeBuffer];
    while (!pending.empty()) {
        const auto [address, level] = pending.back();
        pending.pop_back();
        ASSERT_TRUE(kfs_tree_read_raw(tree, address, node)) << address;
        ASSERT_EQ(KfsGet32(node), address) << "a node names its own address";
        ASSERT_EQ(node[8], level) << address;
        ++seen[address / kKfsNodeSize];
        if (level == 0)
            continue;
        const int32_t end = 10 + static_cast<int32_t>(KfsGet32(node + 4));
        for (int32_t pos = 10; pos < end; pos += TestSize(node + pos))
            pending.emplace_back(KfsGet32(node + pos), level - 1);
    }
    freeCount = 0;
    for (uint32_t address = tree->freeHead; address != kKfsNone; ++freeCount) {
        ASSERT_TRUE(kfs_tree_valid_address(tree, address));
        ASSERT_TRUE(kfs_tree_read_raw(tree, address, node));
        ASSERT_EQ(node[8], 0xFF) << "block " << address / kKfsNodeSize << " on the free list is not free";
        ++seen[address / kKfsNodeSize];
        address = KfsGet32(node);
    }
    for (int32_t block = 1; block < tree->blockCount; ++block)
        ASSERT_EQ(seen[block], 1) << "block " << block;
}

// Runs of deletes merge nodes and free their blocks, inserts split nodes
// and take freed blocks again, all in one transaction over a tree of many
// times the cache's nodes; the tree holds the model's entries and accounts
// for every block before the flush, after it and after a reopen, and a
// transaction of frees dropped unwritten leaves the file as it was.
TEST_F(TreeFileTest, BlocksFreedAndTakenAgainInOneTransactionLeaveASoundFile) {
    const std::string pad(90, 'p');
    auto key = [&](int i) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%06d", i);
        return digits + pad;
    };
    Model model;
    for (int i = 0; i < 6000; ++i) {
        ASSERT_EQ(Insert(key(i * 2), static_cast<uint32_t>(i)), 0);
        model.emplace(key(i * 2), i);
    }
    ASSERT_EQ(kfs_tree_flush(&tree_), 0);
    ASSERT_GT(tree_.blockCount, 5 * kKfsTreeCacheLimit);
    const uint16_t grown = tree_.blockCount;
    std::mt19937 rng(51);
    for (int round = 0; round < 6; ++round) {
        // A stretch of the keys mostly goes (leaves merge), then new keys
        // between others of another stretch come in (leaves split).
        const int from = static_cast<int>(rng() % 5000);
        for (int i = from; i < from + 900; ++i) {
            auto it = model.find(key(i * 2));
            if (it == model.end() || rng() % 8 == 0)
                continue;
            auto e = Entry(it->first, it->second);
            ASSERT_EQ(kfs_tree_delete_exact(e.data(), &tree_), 0) << i;
            model.erase(it);
        }
        const int into = static_cast<int>(rng() % 5000);
        for (int i = into; i < into + 500; ++i) {
            if (model.count(key(i * 2 + 1)))
                continue;
            ASSERT_EQ(Insert(key(i * 2 + 1), 100000u + i), 0);
            model.emplace(key(i * 2 + 1), 100000u + i);
        }
        int freeCount = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectEveryBlockAccountedFor(&tree_, freeCount)) << "round " << round;
    }
    EXPECT_EQ(tree_.blockCount, grown) << "freed blocks are taken before the file grows";
    std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
    ASSERT_EQ(kfs_tree_flush(&tree_), 0);
    int freeCount = 0;
    ASSERT_NO_FATAL_FAILURE(ExpectEveryBlockAccountedFor(&tree_, freeCount));
    EXPECT_GT(freeCount, 0);
    EXPECT_EQ(Walk(), expected);
    ASSERT_EQ(kfs_tree_close(&tree_), 0);
    ASSERT_EQ(kfs_tree_open(path_.c_str(), &tree_, TestCompare, TestSize), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryBlockAccountedFor(&tree_, freeCount));
    EXPECT_EQ(Walk(), expected);

    // Frees dropped by a reload never reach the file.
    const std::vector<uint8_t> flushed = ReadBytes(path_);
    for (int i = 0; i < 3000; ++i) {
        auto e = Entry(key(i * 2), static_cast<uint32_t>(i));
        if (model.count(key(i * 2))) {
            ASSERT_EQ(kfs_tree_delete_exact(e.data(), &tree_), 0) << i;
        }
    }
    ASSERT_NE(tree_.freeHead, kKfsNone);
    ASSERT_EQ(kfs_tree_reload(&tree_), 1);
    EXPECT_EQ(ReadBytes(path_), flushed);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryBlockAccountedFor(&tree_, freeCount));
    EXPECT_EQ(Walk(), expected);
}

// The writes of one tree file while a test looks (null: none noted), and
// a switch that refuses the writes of its nodes (any block but the header).
struct TreeWrite {
    int64_t offset;
    std::vector<uint8_t> bytes;
};
std::vector<TreeWrite>* g_treeWrites = nullptr;
int g_treeFd = -1;
bool g_refuseNodeWrites = false;

bool ObserveTreeWrites(plat::RawFileOp op, int fd, const char*, int64_t offset, const void* bytes,
                       int64_t n) {
    if (op != plat::RawFileOp::kWrite || fd != g_treeFd)
        return true;
    if (g_refuseNodeWrites && offset + n > kKfsNodeSize)
        return false;
    const auto* at = static_cast<const uint8_t*>(bytes);
    if (g_treeWrites)
        g_treeWrites->push_back({offset, std::vector<uint8_t>(at, at + n)});
    return true;
}

class WatchedTree {
public:
    WatchedTree(const KfsTree& tree, std::vector<TreeWrite>* writes) {
        g_treeFd = tree.fd;
        g_treeWrites = writes;
        plat::SetRawFileObserver(ObserveTreeWrites);
    }
    ~WatchedTree() {
        plat::SetRawFileObserver(nullptr);
        g_treeWrites = nullptr;
        g_treeFd = -1;
        g_refuseNodeWrites = false;
    }
    WatchedTree(const WatchedTree&) = delete;
    WatchedTree& operator=(const WatchedTree&) = delete;
};

std::string PaddedKey(int i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", i);
    return digits + std::string(100, 'p');
}

// A growing tree's new blocks: with write-through on, each goes to the file
// only with its node (never empty first), the nodes at neighbouring
// addresses together, and the header counts a block only once the file
// holds it; a working copy (write-through off) still grows at once.
TEST_F(TreeFileTest, NewNodesAreWrittenWithTheirEntriesBeforeTheHeaderCountsThem) {
    struct Case {
        const char* name;
        bool writeThrough;
        int cacheLimit;
    };
    const Case cases[] = {
        {"write-through, every node cached", true, 50},
        {"write-through, a tiny cache", true, 3},
        {"working copy", false, 50},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartTree("grown" + std::to_string(++round) + ".idx"));
        tree_.writeThrough = c.writeThrough;
        tree_.cacheLimit = c.cacheLimit;
        Model model;
        std::vector<TreeWrite> writes;
        {
            const WatchedTree watched(tree_, &writes);
            for (int i = 0; i < 500; ++i) {
                const int k = i * 7919 % 1000; // scattered, so that nodes split all over
                ASSERT_EQ(Insert(PaddedKey(k), static_cast<uint32_t>(i)), 0);
                model.emplace(PaddedKey(k), i);
            }
            ASSERT_EQ(kfs_tree_flush(&tree_), 0);
        }
        ASSERT_GE(tree_.height, 2);
        int64_t extent = 2 * kKfsNodeSize; // the file as created
        std::map<int64_t, int> times;      // writes of each block
        int nodeWrites = 0;
        bool empty = false;
        for (const TreeWrite& w : writes) {
            const int64_t n = static_cast<int64_t>(w.bytes.size());
            if (w.offset == 0) {
                ASSERT_GE(n, 8);
                EXPECT_LE(int64_t{KfsGet16(w.bytes.data() + 6)} * kKfsNodeSize, extent)
                    << "the header counted a block the file did not hold";
            } else {
                ++nodeWrites;
                for (int64_t block = w.offset / kKfsNodeSize; block * kKfsNodeSize < w.offset + n; ++block) {
                    ++times[block];
                    const int64_t from = block * kKfsNodeSize - w.offset;
                    if (from < 0 || from + kKfsNodeSize > n)
                        continue;
                    const uint8_t* at = w.bytes.data() + from;
                    const bool zeros = std::all_of(at, at + kKfsNodeSize, [](uint8_t b) { return b == 0; });
                    empty = empty || zeros;
                    if (!zeros) {
                        EXPECT_TRUE(KfsGet32(at) == block * kKfsNodeSize || at[8] == 0xFF)
                            << "block " << block << " written with neither its node nor as free";
                    }
                }
            }
            extent = std::max(extent, w.offset + n);
        }
        EXPECT_EQ(empty, !c.writeThrough) << "a new block written empty when taken";
        if (c.writeThrough && c.cacheLimit == 50) {
            for (const auto& [block, count] : times)
                EXPECT_EQ(count, 1) << "block " << block << " written more than once";
            EXPECT_LT(nodeWrites, static_cast<int>(times.size())) << "the new nodes went out one by one";
        }
        ASSERT_EQ(kfs_tree_close(&tree_), 0);
        ASSERT_NO_FATAL_FAILURE(ExpectReopenedHolds(model));
    }
}

// A flush whose node writes fail writes neither the freed blocks nor the
// header after them, which would count blocks the file lacks or lead to
// nodes it holds old; the next flush writes them all, and a close that
// comes instead writes nothing and says so: the file stays as the last
// flush left it.
TEST_F(TreeFileTest, AFailedFlushLeavesTheHeaderForTheNextFlushAndTheCloseWritesNone) {
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed after the failure" : "flushed again");
        ASSERT_NO_FATAL_FAILURE(StartTree(closed ? "closed.idx" : "flushed.idx"));
        tree_.writeThrough = true;
        Model model;
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(Insert(PaddedKey(i * 3), static_cast<uint32_t>(i)), 0);
            model.emplace(PaddedKey(i * 3), i);
        }
        ASSERT_EQ(kfs_tree_flush(&tree_), 0);
        const Model flushed = model;
        const std::vector<uint8_t> before = ReadBytes(path_);
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(Insert(PaddedKey(i * 3 + 1), 1000u + i), 0);
            model.emplace(PaddedKey(i * 3 + 1), 1000u + i);
        }
        std::vector<TreeWrite> writes;
        {
            const WatchedTree watched(tree_, &writes);
            g_refuseNodeWrites = true;
            EXPECT_EQ(kfs_tree_flush(&tree_), -1);
            EXPECT_TRUE(writes.empty()) << "the header was written over nodes the file lacks";
            g_refuseNodeWrites = false;
            if (closed) {
                EXPECT_EQ(kfs_tree_close(&tree_), -1) << "changed nodes were lost without a word";
                EXPECT_TRUE(writes.empty()) << "the close wrote over nodes the file lacks";
            } else {
                EXPECT_EQ(kfs_tree_flush(&tree_), 0);
            }
        }
        if (closed) {
            EXPECT_EQ(ReadBytes(path_), before);
        } else {
            ASSERT_EQ(kfs_tree_close(&tree_), 0);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectReopenedHolds(closed ? flushed : model));
    }
}

// Under writes that fail, a split whose new node can be neither cached (a
// tiny cache of changed nodes, none of which can be written out) nor
// written fails the insert and leaves the tree as it was, instead of
// answering done and losing the node's entries; once writes work again
// the tree holds every entry whose insert answered done.
TEST_F(TreeFileTest, AnInsertWhoseSplitCannotKeepItsNewNodeFailsAndLosesNothing) {
    for (const bool writeThrough : {true, false}) {
        SCOPED_TRACE(writeThrough ? "write-through" : "working copy");
        ASSERT_NO_FATAL_FAILURE(StartTree(writeThrough ? "through.idx" : "copy.idx"));
        tree_.writeThrough = writeThrough;
        tree_.cacheLimit = 3;
        Model model;
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(Insert(PaddedKey(i * 2), static_cast<uint32_t>(i)), 0);
            model.emplace(PaddedKey(i * 2), i);
        }
        ASSERT_EQ(kfs_tree_flush(&tree_), 0);
        int failed = 0;
        {
            const WatchedTree watched(tree_, nullptr);
            g_refuseNodeWrites = true;
            for (int i = 0; i < 200; ++i) {
                const int k = (i * 37 % 200) * 2 + 1;
                if (Insert(PaddedKey(k), 1000u + i) == 0)
                    model.emplace(PaddedKey(k), 1000u + i);
                else
                    ++failed;
            }
        }
        EXPECT_GT(failed, 0) << "no insert met the failing writes: the case shows nothing";
        std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
        EXPECT_EQ(Walk(), expected);
        (void)kfs_tree_flush(&tree_); // reports the earlier failures
        ASSERT_EQ(kfs_tree_flush(&tree_), 0);
        ASSERT_EQ(kfs_tree_close(&tree_), 0);
        ASSERT_NO_FATAL_FAILURE(ExpectReopenedHolds(model));
    }
}

// The place the last insert left is where the search for the next key of
// an ascending run lands, and the search takes it from the cursor's path
// without walking down. Two trees are given the same operations, one
// searching so where it may and one always walking down from the root:
// every answer, the cursor's path, the cache's order (which decides what an
// eviction writes when) and the file's bytes must be the same after every
// step, whether the key sorts behind the last one, equals it, comes before
// it or the cursor moved in between.
struct TreeStep {
    enum Kind { kInsert, kSearch, kDelete, kPrev, kNext, kFlush, kMove };
    TreeStep(Kind k, std::string text) : kind(k), key(std::move(text)) {}
    TreeStep(Kind k, std::string text, uint32_t p, std::string moved)
        : kind(k), key(std::move(text)), pointer(p), newKey(std::move(moved)) {}
    Kind kind;
    std::string key;
    // kMove, as an update moves an index entry: the exact entry of key with
    // this pointer is found and removed, and newKey goes in with it.
    uint32_t pointer = 0;
    std::string newKey;
};

std::string Numbered(const char* prefix, int n) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", n);
    return prefix + std::string(number);
}

// Keys padded to pad letters make nodes of a few entries, so that a short
// run builds a tree of several levels.
std::vector<TreeStep> AscendingRun(int count, int repeats, int pad = 0) {
    std::vector<TreeStep> steps;
    for (int i = 0; i < count; ++i) {
        for (int r = 0; r < repeats; ++r)
            steps.push_back(
                {TreeStep::kInsert, Numbered("k", i) + std::string(static_cast<size_t>(pad), 'p')});
    }
    return steps;
}

std::vector<TreeStep> RunsTakingTurns(int count) {
    std::vector<TreeStep> steps;
    const char* prefixes[] = {"a", "b", "c"};
    for (int i = 0; i < count; ++i)
        steps.push_back({TreeStep::kInsert, Numbered(prefixes[i % 3], i / 3)});
    return steps;
}

// An ascending run and keys in no order taking turns, as two indexes of
// the same records are inserted.
std::vector<TreeStep> AscendingAndScattered(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<TreeStep> steps;
    for (int i = 0; i < count; ++i) {
        steps.push_back({TreeStep::kInsert, Numbered("a", i)});
        steps.push_back({TreeStep::kInsert, Numbered("r", static_cast<int>(rng() % 100000))});
    }
    return steps;
}

std::vector<TreeStep> Descending(int count) {
    std::vector<TreeStep> steps;
    for (int i = count; i-- > 0;)
        steps.push_back({TreeStep::kInsert, Numbered("k", i)});
    return steps;
}

// An ascending run with other operations between its inserts: searches for
// keys before, at and behind the run's end, deletes (of the last entry put
// in among them), cursor steps and flushes. Entries of a later run stand
// behind it, so that a step moves the cursor onto one of them.
std::vector<TreeStep> AscendingWithOthers(int count, uint32_t seed, int pad = 0) {
    std::mt19937 rng(seed);
    std::vector<TreeStep> steps;
    for (int i = 0; i < 300; ++i)
        steps.push_back({TreeStep::kInsert, Numbered("z", i)});
    std::vector<std::string> inserted;
    for (int i = 0; i < count; ++i) {
        const std::string tail(static_cast<size_t>(pad), 'p');
        const std::string key = Numbered("k", 2 * i) + tail;
        steps.push_back({TreeStep::kInsert, key});
        inserted.push_back(key);
        switch (rng() % 10) {
        case 0:
            steps.push_back({TreeStep::kSearch, Numbered("k", static_cast<int>(rng() % (2 * i + 3))) + tail});
            break;
        case 1: {
            const size_t at = rng() % 2 ? inserted.size() - 1 : rng() % inserted.size();
            steps.push_back({TreeStep::kDelete, inserted[at]});
            inserted.erase(inserted.begin() + static_cast<long>(at));
            break;
        }
        case 2:
            steps.push_back({TreeStep::kPrev, ""});
            break;
        case 3:
            steps.push_back({TreeStep::kNext, ""});
            break;
        case 4:
            if (rng() % 8 == 0)
                steps.push_back({TreeStep::kFlush, ""});
            break;
        default:
            break;
        }
    }
    return steps;
}

// Updates of every skip-th record in key order, as an update of many
// records moves their index entries: several indexes share the tree (one
// prefix each, keys padded to pad letters so that the tree has several
// levels), and each update moves one entry of a run, taking turns, from its
// old key to a new key behind every key of its index, with a lookup by key
// between (a key of the lookup run). Keys held twice have their second
// entry moved; skip 0 takes a random skip each time (runs that cross leaves
// at no fixed rate); searches before the first and after the last key and
// flushes come now and then.
std::vector<TreeStep> MovesInRuns(int runs, int keys, int skip, int pad, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<TreeStep> steps;
    const std::string tail(static_cast<size_t>(pad), 'p');
    const char* prefixes[] = {"c", "e", "g"};
    std::vector<std::vector<std::pair<std::string, uint32_t>>> entries(static_cast<size_t>(runs));
    for (int k = 0; k < keys; ++k) {
        for (int r = 0; r < runs; ++r) {
            const std::string key = Numbered(prefixes[r], k) + tail;
            for (int copies = k % 13 == 0 ? 2 : 1; copies > 0; --copies) {
                entries[static_cast<size_t>(r)].emplace_back(key, static_cast<uint32_t>(steps.size()));
                steps.push_back({TreeStep::kInsert, key});
            }
        }
        steps.push_back({TreeStep::kInsert, Numbered("b", k)});
    }
    std::vector<size_t> at(static_cast<size_t>(runs), 0);
    for (int moved = 0;; ++moved) {
        const size_t r = static_cast<size_t>(moved % runs);
        at[r] += static_cast<size_t>(skip ? skip : 1 + static_cast<int>(rng() % 30));
        if (at[r] >= entries[r].size())
            break;
        // The last of the entries of an equal key.
        size_t last = at[r];
        while (last + 1 < entries[r].size() && entries[r][last + 1].first == entries[r][last].first)
            ++last;
        at[r] = last;
        steps.push_back({TreeStep::kSearch, Numbered("b", moved * skip % keys)});
        steps.push_back({TreeStep::kMove, entries[r][last].first, entries[r][last].second,
                         std::string(1, static_cast<char>(prefixes[r][0] + 1)) + Numbered("", moved) + tail});
        switch (rng() % 16) {
        case 0:
            steps.push_back({TreeStep::kSearch, ""});
            break;
        case 1:
            steps.push_back({TreeStep::kSearch, "zzz"});
            break;
        case 2:
            steps.push_back({TreeStep::kFlush, ""});
            break;
        default:
            break;
        }
    }
    return steps;
}

class InsertedPlaceTest : public KfsTest {
protected:
    void SetUp() override {
        KfsTest::SetUp();
        for (int t = 0; t < 2; ++t) {
            paths_[t] = Path("t" + std::to_string(t) + ".idx");
            ASSERT_EQ(kfs_tree_create(paths_[t].c_str(), kEnd, 6), 0);
            ASSERT_EQ(kfs_tree_open(paths_[t].c_str(), &trees_[t], TestCompare, TestSize), 0);
        }
        trees_[1].searchFromInserted = false;
    }
    void TearDown() override {
        for (KfsTree& tree : trees_) {
            if (tree.fd >= 0)
                kfs_tree_close(&tree);
        }
        KfsTest::TearDown();
    }
    // The addresses of the cached nodes, oldest first (each cache buffer
    // begins with its node, which begins with its own address).
    static std::vector<uint32_t> CacheOrder(const KfsTree& tree) {
        std::vector<uint32_t> order;
        for (int32_t i = 0; i < tree.cache->count; ++i) {
            const uint8_t* node;
            std::memcpy(&node, kfs_array_at(tree.cache, i), sizeof node);
            order.push_back(KfsGet32(node));
        }
        return order;
    }
    static std::vector<std::pair<uint32_t, int32_t>> CursorPath(const KfsTree& tree) {
        std::vector<std::pair<uint32_t, int32_t>> path;
        for (int32_t i = 0; i < tree.path->count; ++i) {
            KfsPathStep step;
            std::memcpy(&step, kfs_array_at(tree.path, i), sizeof step);
            path.emplace_back(step.node, step.pos);
        }
        return path;
    }
    // Runs the step on both trees; the answers are compared.
    void Run(const TreeStep& step, uint32_t pointer) {
        int answers[2];
        uint32_t found[2];
        std::string current[2];
        for (int t = 0; t < 2; ++t) {
            KfsTree* tree = &trees_[t];
            auto e = Entry(step.key, pointer);
            auto probe = Entry(step.key, 0);
            // Cleared: on the end entry (6 bytes) KeyOf reads past what the
            // cursor copies, and both trees must show the same bytes there.
            uint8_t buffer[kKfsNodeBuffer] = {};
            switch (step.kind) {
            case TreeStep::kInsert:
                answers[t] = kfs_tree_search(probe.data(), tree, 0);
                answers[t] = answers[t] == kKfsTreeFailed ? answers[t]
                                                          : 10 * answers[t] + kfs_tree_insert(e.data(), tree);
                break;
            case TreeStep::kSearch:
                answers[t] = kfs_tree_search(probe.data(), tree, 0);
                break;
            case TreeStep::kDelete:
                answers[t] = kfs_tree_delete_exact(e.data(), tree);
                break;
            case TreeStep::kPrev:
                answers[t] = kfs_tree_prev(buffer, tree);
                break;
            case TreeStep::kNext:
                answers[t] = kfs_tree_next(buffer, tree);
                break;
            case TreeStep::kFlush:
                answers[t] = kfs_tree_flush(tree);
                break;
            case TreeStep::kMove: {
                auto old = Entry(step.key, step.pointer);
                auto moved = Entry(step.newKey, step.pointer);
                answers[t] = kfs_tree_find_exact(old.data(), tree);
                if (answers[t] == 0)
                    answers[t] =
                        10 * kfs_tree_delete_current(tree) + 100 * kfs_tree_add_exact(moved.data(), tree);
                else
                    answers[t] = 1000;
                break;
            }
            }
            found[t] = KfsGet32(probe.data());
            current[t] = kfs_tree_current(buffer, tree) > 0
                             ? KeyOf(buffer) + "/" + std::to_string(KfsGet32(buffer))
                             : "none";
        }
        ASSERT_EQ(answers[0], answers[1]);
        answer_ = answers[0];
        ASSERT_EQ(found[0], found[1]) << "the pointer an exact match hands out";
        ASSERT_EQ(current[0], current[1]);
        ASSERT_EQ(CursorPath(trees_[0]), CursorPath(trees_[1]));
        ASSERT_EQ(CacheOrder(trees_[0]), CacheOrder(trees_[1]));
        ASSERT_EQ(trees_[0].blockCount, trees_[1].blockCount);
    }
    KfsTree trees_[2]{};
    std::string paths_[2];
    int answer_ = 0; // of the last step, on both trees
};

TEST_F(InsertedPlaceTest, SearchesFromTheInsertedPlaceAnswerAndWriteAsTheWalkDown) {
    struct Case {
        const char* name;
        int32_t cacheLimit;
        std::vector<TreeStep> steps;
        int height; // at least
    } cases[] = {
        {"ascending keys at the end", 50, AscendingRun(3000, 1), 2},
        {"ascending long keys, four levels", 50, AscendingRun(2000, 1, 220), 4},
        {"ascending long keys, a cache of three nodes", 3, AscendingRun(1000, 1, 220), 3},
        {"each key twice", 5, AscendingRun(1500, 2), 2},
        {"three ascending runs taking turns", 5, RunsTakingTurns(3000), 2},
        {"descending keys", 4, Descending(1500), 2},
        {"an ascending run and scattered keys taking turns", 5, AscendingAndScattered(1500, 3), 2},
        {"ascending with searches, deletes, steps and flushes between", 4, AscendingWithOthers(3000, 7), 2},
        {"the same with long keys in a larger cache", 50, AscendingWithOthers(1500, 19, 220), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (KfsTree& tree : trees_)
            tree.cacheLimit = c.cacheLimit;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(Run(c.steps[i], static_cast<uint32_t>(i))) << "step " << i;
            if (i % 128 == 0) {
                ASSERT_EQ(ReadBytes(paths_[0]), ReadBytes(paths_[1])) << "what evictions wrote by step " << i;
            }
        }
        EXPECT_GE(trees_[0].height, c.height);
        EXPECT_EQ(trees_[0].height, trees_[1].height);
        for (KfsTree& tree : trees_) {
            ASSERT_EQ(kfs_tree_flush(&tree), 0);
            ASSERT_EQ(kfs_tree_close(&tree), 0);
        }
        EXPECT_EQ(ReadBytes(paths_[0]), ReadBytes(paths_[1]));
    }
}

// Searches that take the path kept with an earlier search's leaf (or go on
// to the leaf behind it) must answer, stand, take the cache and write as
// the walk down does while entries move from runs of old keys to the ends
// of their indexes: leaves drain and merge, the ends split, keys are held
// twice, and the cache is large or holds only a few nodes. Every move must
// find its entry.
TEST_F(InsertedPlaceTest, SearchesFromKeptLeavesAnswerAndWriteAsTheWalkDown) {
    struct Case {
        const char* name;
        int32_t cacheLimit;
        std::vector<TreeStep> steps;
        int height; // at least
    } cases[] = {
        {"two runs, every tenth entry", 50, MovesInRuns(2, 2000, 10, 0, 5), 2},
        {"three runs, every third entry, long keys", 50, MovesInRuns(3, 600, 3, 120, 6), 3},
        {"every entry, so that leaves drain and merge", 50, MovesInRuns(2, 1200, 1, 100, 7), 3},
        {"random skips, a cache of four nodes", 4, MovesInRuns(3, 900, 0, 60, 8), 3},
        {"one run, every seventh entry, a cache of two nodes", 2, MovesInRuns(1, 1500, 7, 30, 9), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (KfsTree& tree : trees_)
            tree.cacheLimit = c.cacheLimit;
        int moves = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(Run(c.steps[i], static_cast<uint32_t>(i))) << "step " << i;
            if (c.steps[i].kind == TreeStep::kMove) {
                ++moves;
                ASSERT_EQ(answer_, 0) << "step " << i << ": found, removed and added";
            }
            if (i % 256 == 0) {
                ASSERT_EQ(ReadBytes(paths_[0]), ReadBytes(paths_[1])) << "what evictions wrote by step " << i;
            }
        }
        EXPECT_GT(moves, 100);
        EXPECT_GE(trees_[0].height, c.height);
        for (KfsTree& tree : trees_) {
            ASSERT_EQ(kfs_tree_flush(&tree), 0);
            ASSERT_EQ(kfs_tree_close(&tree), 0);
        }
        EXPECT_EQ(ReadBytes(paths_[0]), ReadBytes(paths_[1]));
    }
}

} // namespace
