#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/raw_file.h"

namespace {

// A whole buffer lands after what the descriptor already wrote, byte for
// byte; a descriptor that cannot be written reports the failure.
TEST(RawFileTest, WriteAllPutsEveryByteAtThePositionOrFails) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(testing::TempDir()) / ("qn-raw-write-" + std::to_string(getpid()));
    std::vector<uint8_t> bytes(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);

    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(plat::RawWriteAll(fd, "head", 4));
    ASSERT_TRUE(plat::RawWriteAll(fd, bytes.data(), bytes.size()));
    ASSERT_TRUE(plat::RawWriteAll(fd, bytes.data(), 0));
    ::close(fd);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(back.size(), bytes.size() + 4);
    EXPECT_EQ(std::string(back.begin(), back.begin() + 4), "head");
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin() + 4));

    const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_FALSE(plat::RawWriteAll(readOnly, "x", 1));
    ::close(readOnly);
    EXPECT_FALSE(plat::RawWriteAll(-1, "x", 1));
    fs::remove(path);
}

// A folder of the test's own, removed at the end.
class RawSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qn_raw_sync_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        plat::SetRawFileObserver(nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

// The syncs answer true where the system made the data durable, false
// where there is nothing to sync: a closed descriptor, a folder or file
// that is not there.
TEST_F(RawSyncTest, SyncsAnswerWhetherTheFileOrFolderCouldBeSynced) {
    const std::string file = dir_ + "/data.bin";
    const int fd = plat::RawCreate(file.c_str());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(plat::RawWriteAt(fd, 0, "abc", 3));
    struct Case {
        const char* name;
        bool result;
        bool expected;
    } cases[] = {
        {"an open file", plat::RawSync(fd), true},
        {"no descriptor", plat::RawSync(-1), false},
        {"the folder of a file", plat::RawSyncFolderOf(file.c_str()), true},
        {"the folder of a file to come", plat::RawSyncFolderOf((dir_ + "/later.bin").c_str()), true},
        {"a file in the root folder", plat::RawSyncFolderOf("/x"), true},
        {"a folder that is not there", plat::RawSyncFolderOf((dir_ + "/gone/x.bin").c_str()), false},
        {"a file by its path", plat::RawSyncPath(file.c_str()), true},
        {"a file that is not there", plat::RawSyncPath((dir_ + "/none.bin").c_str()), false},
    };
    ASSERT_EQ(plat::RawClose(fd), 0);
    EXPECT_FALSE(plat::RawSync(fd)) << "a closed descriptor";
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

struct Seen {
    plat::RawFileOp op;
    bool byDescriptor;
    std::string path;
    int64_t offset;
    int64_t n;
};
std::vector<Seen>* g_seen = nullptr;
plat::RawFileOp g_refused = plat::RawFileOp::kCreate;
bool g_refusing = false;

bool Record(plat::RawFileOp op, int fd, const char* path, int64_t offset, const void*, int64_t n) {
    g_seen->push_back({op, fd >= 0, path ? path : "", offset, n});
    return !(g_refusing && op == g_refused);
}

// The observer sees each operation before it is done, with what it needs
// to tell which file and which bytes; one it refuses fails as the system
// would, and is not done.
TEST_F(RawSyncTest, TheObserverSeesEachOperationAndCanRefuseIt) {
    std::vector<Seen> seen;
    g_seen = &seen;
    g_refusing = false;
    plat::SetRawFileObserver(Record);
    const std::string file = dir_ + "/a.bin";
    const int fd = plat::RawCreate(file.c_str());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(plat::RawWriteAt(fd, 5, "hello", 5));
    ASSERT_TRUE(plat::RawTruncate(fd, 7));
    ASSERT_TRUE(plat::RawSync(fd));
    ASSERT_TRUE(plat::RawSyncFolderOf(file.c_str()));
    ASSERT_TRUE(plat::RawRename(file.c_str(), (dir_ + "/b.bin").c_str()));
    ASSERT_TRUE(plat::RawRemove((dir_ + "/b.bin").c_str()));
    using Op = plat::RawFileOp;
    const std::vector<Seen> expected = {
        {Op::kCreate, false, file, 0, 0},
        {Op::kWrite, true, "", 5, 5},
        {Op::kTruncate, true, "", 7, 0},
        {Op::kSync, true, "", 0, 0},
        {Op::kSyncFolder, false, dir_, 0, 0},
        {Op::kRename, false, file, 0, 0},
        {Op::kRemove, false, dir_ + "/b.bin", 0, 0},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].op, expected[i].op);
        EXPECT_EQ(seen[i].byDescriptor, expected[i].byDescriptor);
        EXPECT_EQ(seen[i].path, expected[i].path);
        EXPECT_EQ(seen[i].offset, expected[i].offset);
        EXPECT_EQ(seen[i].n, expected[i].n);
    }

    ASSERT_EQ(plat::RawClose(fd), 0);

    // Refused, a write leaves the file as it was, a sync fails, and a
    // remove leaves the file there.
    const std::string other = dir_ + "/c.bin";
    const int kept = plat::RawCreate(other.c_str());
    ASSERT_GE(kept, 0);
    g_refusing = true;
    for (Op op : {Op::kWrite, Op::kSync, Op::kRemove}) {
        g_refused = op;
        errno = 0;
        const bool done = op == Op::kWrite  ? plat::RawWriteAt(kept, 0, "zz", 2)
                          : op == Op::kSync ? plat::RawSync(kept)
                                            : plat::RawRemove(other.c_str());
        EXPECT_FALSE(done) << static_cast<int>(op);
        EXPECT_EQ(errno, EIO) << static_cast<int>(op);
    }
    ASSERT_EQ(plat::RawClose(kept), 0);
    ASSERT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(std::filesystem::file_size(other), 0u);
}

} // namespace
