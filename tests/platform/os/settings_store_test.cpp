#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/raw_file.h"
#include "platform/os/registry.h"
#include "tests/platform/os/test_folder.h"

namespace {

struct Seen {
    plat::RawFileOp op;
    int fd;
    std::string path;
    std::string settings; // the settings file's bytes at a folder sync
};
std::vector<Seen>* g_seen = nullptr;
plat::RawFileOp g_refused = plat::RawFileOp::kRemove; // none of the store's own

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Observe(plat::RawFileOp op, int fd, const char* path, int64_t, const void*, int64_t) {
    const std::string settings = op == plat::RawFileOp::kSyncFolder ? ReadAll(plat::SettingsFilePath()) : "";
    g_seen->push_back({op, fd, path ? path : "", settings});
    return op != g_refused;
}

// The store's file under a folder of the test's own.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            saved_ = old;
        hadConfig_ = std::getenv("XDG_CONFIG_HOME") != nullptr;
        ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        ASSERT_TRUE(plat::SettingsRootKey(plat::kSettingsCurrentUser, user_));
    }
    void TearDown() override {
        plat::SetRawFileObserver(nullptr);
        g_seen = nullptr;
        g_refused = plat::RawFileOp::kRemove;
        if (hadConfig_)
            ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    std::string Value(const std::string& name) {
        uint32_t kind = 0;
        std::string data;
        return plat::SettingsQuery(user_, name, kind, data) ? data : "(none)";
    }

    TestFolder folder_{"qn_settings_"};
    plat::SettingsKey user_;
    std::string saved_;
    bool hadConfig_ = false;
};

// A change answers true only once its bytes are synced, moved over the
// file and the folder synced after the move.
TEST_F(SettingsStoreTest, AChangeIsOnTheDiskWhenItAnswersTrue) {
    ASSERT_TRUE(plat::SettingsSet(user_, "Kept", plat::kSettingsText, "one"));
    std::vector<Seen> seen;
    g_seen = &seen;
    plat::SetRawFileObserver(Observe);
    ASSERT_TRUE(plat::SettingsSet(user_, "Kept", plat::kSettingsText, "two"));
    plat::SetRawFileObserver(nullptr);
    const std::string file = plat::SettingsFilePath();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].op, plat::RawFileOp::kWrite);
    EXPECT_EQ(seen[1].op, plat::RawFileOp::kSync);
    EXPECT_EQ(seen[1].fd, seen[0].fd) << "the written file is the one synced";
    EXPECT_EQ(seen[2].op, plat::RawFileOp::kSyncFolder);
    EXPECT_EQ(seen[2].path, folder_.Path("qncorvel"));
    EXPECT_EQ(seen[2].settings, ReadAll(file)) << "the folder is synced after the move";
    EXPECT_EQ(Value("Kept"), "two");
}

// A write or a sync that fails (a full disk, an input/output error)
// answers false and leaves the file as it was, with nothing beside it; a
// folder that cannot be synced answers false though the change is made.
TEST_F(SettingsStoreTest, AFailedWriteOrSyncAnswersFalse) {
    struct Case {
        const char* name;
        plat::RawFileOp refused;
        const char* after;
    } cases[] = {
        {"write", plat::RawFileOp::kWrite, "before"},
        {"sync", plat::RawFileOp::kSync, "before"},
        {"folder sync", plat::RawFileOp::kSyncFolder, "after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(plat::SettingsSet(user_, "Kept", plat::kSettingsText, "before"));
        std::vector<Seen> seen;
        g_seen = &seen;
        g_refused = c.refused;
        plat::SetRawFileObserver(Observe);
        EXPECT_FALSE(plat::SettingsSet(user_, "Kept", plat::kSettingsText, "after"));
        plat::SetRawFileObserver(nullptr);
        EXPECT_EQ(Value("Kept"), c.after);
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_ / "qncorvel"))
            ++files;
        EXPECT_EQ(files, 1u) << "a temporary file is left";
    }
}

// A settings file that is there but cannot be read is not an empty one:
// a change is refused instead of replacing the user's settings with it.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    ASSERT_TRUE(plat::SettingsSet(user_, "Kept", plat::kSettingsText, "mine"));
    const std::string file = plat::SettingsFilePath();
    const std::string before = ReadAll(file);
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    ASSERT_EQ(::chmod(folder_.Path("qncorvel").c_str(), 0777), 0);
    // Whoever runs the tests: root reads any file, so the change is made
    // by a user who may write the folder but not read the file.
    const bool root = ::geteuid() == 0;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(plat::SettingsSet(user_, "Added", plat::kSettingsText, "x") ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the change was saved over the file";
    EXPECT_EQ(ReadAll(file), before);
}

} // namespace
