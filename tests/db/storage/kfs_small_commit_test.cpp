// Many small commits over a set far larger than the caches: each commit
// saves and writes only the stretch of a block or node that changed, and
// the journal keeps the files' lengths from one commit to the next instead
// of asking the system. What a commit leaves must read back (also after a
// reopen), and a writer stopped after such commits must be undone to
// exactly the bytes its last commit left: every saved stretch and every
// file length, also where the files grew in the commits before, and where
// a reorganisation put new files under the set's names.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kfs_test_util.h"

namespace {

class KfsSmallCommitTest : public KfsTest {
protected:
    static constexpr int kRecords = 3000; // ~1,000 blocks, far past the 50 cached

    // A text of its own length for each version, so that updates move
    // records, grow them out of their blocks and shrink them again.
    static std::string Body(int key, int version) {
        const size_t length = 200 + static_cast<size_t>((key * 37 + version * 601) % 2400);
        return "body-" + std::to_string(key) + "-v" + std::to_string(version) + std::string(length, 'b');
    }
    static std::string Label(int key, int version) {
        return "label-" + std::to_string((key * 7919 + version * 13) % 100003);
    }

    void Open(int create) {
        ASSERT_EQ(kfs_open(create, Path("set").c_str()), 1);
        kfs_set_write_through(1);
    }
    void Insert(int key, int version) {
        Values v(3);
        v.I32(0, key).Text(1, Label(key, version)).Text(2, Body(key, version));
        uint32_t address = 0;
        ASSERT_EQ(kfs_insert(type_, v.get(), &address), 1) << key;
        address_[key] = address;
        version_[key] = version;
    }
    void Update(int key, int version) {
        Values v(3);
        v.I32(0, key).Text(1, Label(key, version)).Text(2, Body(key, version));
        ASSERT_EQ(kfs_update(type_, address_.at(key), v.get()), 1) << key;
        version_[key] = version;
    }
    void Delete(int key) {
        ASSERT_EQ(kfs_delete(type_, address_.at(key), nullptr), 1) << key;
        address_.erase(key);
        version_.erase(key);
    }
    void Commit() { ASSERT_EQ(kfs_commit(), 1); }

    // The set with kRecords records in one commit, closed and opened again
    // so that every block and node lies in the files as the mapping shows
    // them.
    void Fill() {
        Open(1);
        // The key in a compound index, the label in a field index.
        type_ = DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, kKfsIndexed}, {kKfsTypeString, 0}}, {1}, {0});
        ASSERT_GT(type_, 0);
        for (int key = 0; key < kRecords; ++key)
            ASSERT_NO_FATAL_FAILURE(Insert(key, 0));
        Commit();
        ASSERT_EQ(kfs_close(), 1);
        Open(0);
    }

    // One change a commit, spread over the whole set: inserts past the end
    // (new blocks, so the data file grows between commits), updates that
    // move records between blocks, deletes, and records inserted after a
    // delete taking its room.
    void SmallCommits(int count, int version) {
        for (int i = 0; i < count; ++i) {
            const int key = (i * 1543 + version * 101) % kRecords;
            switch (i % 4) {
            case 0:
                ASSERT_NO_FATAL_FAILURE(Insert(next_++, version));
                break;
            case 1:
            case 2:
                if (version_.count(key)) {
                    ASSERT_NO_FATAL_FAILURE(Update(key, version + i));
                }
                break;
            default:
                if (version_.count(key)) {
                    ASSERT_NO_FATAL_FAILURE(Delete(key));
                } else {
                    ASSERT_NO_FATAL_FAILURE(Insert(key, version));
                }
            }
            ASSERT_NO_FATAL_FAILURE(Commit());
        }
    }

    // Every record reads as last written and is found by its key; deleted
    // keys are not found; the label index lists exactly the labels present,
    // each with its record's address; the engine's own check passes.
    void ExpectAsWritten() {
        ASSERT_EQ(kfs_verify(), 1) << kfs_verify_finding();
        std::multiset<std::pair<std::string, uint32_t>> labels;
        for (const auto& [key, version] : version_) {
            Values v(3);
            ASSERT_EQ(kfs_read(type_, address_.at(key), v.get()), 1) << key;
            ASSERT_EQ(v.AsText(2), Body(key, version) + '\0') << key;
            ASSERT_EQ(Find(key), address_.at(key)) << key;
            labels.insert({Label(key, version) + '\0', address_.at(key)});
        }
        for (int key = 0; key < next_; ++key) {
            if (!version_.count(key)) {
                ASSERT_EQ(Find(key), kKfsNone) << "deleted key " << key;
            }
        }
        const auto entries = IndexEntries(type_, 1);
        const std::multiset<std::pair<std::string, uint32_t>> listed(entries.begin(), entries.end());
        EXPECT_TRUE(listed == labels) << listed.size() << " labels listed, " << labels.size() << " expected";
    }
    uint32_t Find(int key) {
        Values k(3);
        k.I32(0, key);
        uint32_t found = kKfsNone;
        return kfs_find_key(type_, kKfsCompoundBase, k.get(), &found) == 1 ? found : kKfsNone;
    }

    std::vector<std::vector<uint8_t>> SetBytes() const {
        std::vector<std::vector<uint8_t>> out;
        for (const char* extension : {".idx", ".dat", ".inf", ".def"})
            out.push_back(ReadBytes(Path("set") + extension));
        return out;
    }

    int16_t type_ = 0;
    int next_ = kRecords;
    std::map<int, uint32_t> address_;
    std::map<int, int> version_;
};

TEST_F(KfsSmallCommitTest, SmallCommitsReadBackAfterTheCommitAndAfterAReopen) {
    ASSERT_NO_FATAL_FAILURE(Fill());
    ASSERT_NO_FATAL_FAILURE(SmallCommits(600, 1));
    ASSERT_NO_FATAL_FAILURE(ExpectAsWritten());
    ASSERT_EQ(kfs_close(), 1);
    Open(0);
    EXPECT_EQ(kfs_was_restored(), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectAsWritten());
    // A commit of changes that leave a block as the file holds it writes
    // nothing wrong either: an update back and forth in one transaction.
    const int key = address_.begin()->first;
    const int version = version_.at(key);
    ASSERT_NO_FATAL_FAILURE(Update(key, version + 1));
    ASSERT_NO_FATAL_FAILURE(Update(key, version));
    ASSERT_NO_FATAL_FAILURE(Commit());
    ASSERT_NO_FATAL_FAILURE(ExpectAsWritten());
}

// A writer that makes small commits (after a reorganisation in one case)
// and then a large change it never commits, revisiting blocks and nodes it
// had to write out of the caches already, is stopped; the next open must
// give back the bytes of its last commit exactly.
TEST_F(KfsSmallCommitTest, AWriterStoppedAfterSmallCommitsIsUndoneToItsLastCommitExactly) {
    struct Case {
        const char* name;
        bool reorganize; // new, shorter files under the set's names first
    } cases[] = {{"small commits", false}, {"small commits after a reorganisation", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (kfs_close()) {
        }
        if (kfs_file_exists(Path("set.idx").c_str())) {
            ASSERT_EQ(kfs_remove_files(Path("set").c_str()), 1);
        }
        address_.clear();
        version_.clear();
        next_ = kRecords;
        ASSERT_NO_FATAL_FAILURE(Fill());
        ASSERT_EQ(kfs_close(), 1);

        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(60);
            auto run = [&]() {
                Open(0);
                if (c.reorganize) {
                    for (int key = 0; key < kRecords; key += 3)
                        Delete(key);
                    Commit();
                    ASSERT_EQ(kfs_reorganize(), 1);
                    for (auto& [key, address] : address_) // records move
                        address = Find(key);
                }
                ASSERT_NO_FATAL_FAILURE(SmallCommits(400, 1));
                // The files as the last commit left them, for the parent.
                const auto committed = SetBytes();
                const char* extensions[] = {".idx", ".dat", ".inf", ".def"};
                for (size_t i = 0; i < committed.size(); ++i)
                    WriteBytes(Path("committed") + extensions[i], committed[i]);
                // Two passes over every record: the first writes blocks
                // and nodes out of the caches, the second changes them again.
                for (int pass = 0; pass < 2; ++pass)
                    for (const auto& [key, version] : std::map<int, int>(version_))
                        ASSERT_NO_FATAL_FAILURE(Update(key, version + 7 + pass));
                for (int i = 0; i < 300; ++i)
                    ASSERT_NO_FATAL_FAILURE(Insert(next_++, 9));
            };
            run();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::vector<uint8_t>> committed;
        for (const char* extension : {".idx", ".dat", ".inf", ".def"})
            committed.push_back(ReadBytes(Path("committed") + extension));
        ASSERT_NE(SetBytes(), committed) << "the stopped writer wrote nothing: the case shows nothing";

        Open(0);
        EXPECT_EQ(kfs_was_restored(), 1);
        EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
        // Before the close, which seals the set it verified.
        const auto restored = SetBytes();
        ASSERT_EQ(kfs_close(), 1);
        const char* extensions[] = {".idx", ".dat", ".inf", ".def"};
        for (size_t i = 0; i < restored.size(); ++i) {
            EXPECT_EQ(restored[i].size(), committed[i].size()) << extensions[i];
            EXPECT_TRUE(restored[i] == committed[i]) << extensions[i] << " is not as the last commit left it";
        }
    }
}

} // namespace
