#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/file_share.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under the test's temporary folder, removed at the end.
class FolderNamesTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("qn-folder-names-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string In(const std::string& name) const { return (folder_ / name).string(); }
    void Make(const std::string& name) const { std::ofstream(folder_ / name).flush(); }

    fs::path folder_;
};

// One listing answers every name in its folder as ResolvePath does, for an
// exact name, one in another letter case, one that two spellings match and
// one that matches nothing.
TEST_F(FolderNamesTest, AnswersEachNameAsResolvePathDoes) {
    Make("Shop.def");
    Make("SHOP.lck");
    Make("Both.rpl");
    Make("both.RPL");
    plat::FolderNames names;
    ASSERT_TRUE(names.ListFolderOf(In("any").c_str()));
    const struct {
        const char* name;
        bool held;
    } cases[] = {
        {"Shop.def", true}, {"shop.DEF", true}, {"shop.lck", true},  {"both.rpl", true},
        {"Both.rpl", true}, {"both.RPL", true}, {"Shop.rpn", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = In(c.name);
        ASSERT_TRUE(names.InFolder(path.c_str()));
        EXPECT_EQ(names.Resolve(path.c_str()), plat::ResolvePath(path.c_str()));
        EXPECT_EQ(names.Holds(path.c_str()), c.held);
    }
    // A name the listing does not know keeps its spelling, also with '\'.
    std::string backslashed = In("New.lck");
    backslashed[backslashed.rfind('/')] = '\\';
    EXPECT_EQ(names.Resolve(backslashed.c_str()), In("New.lck"));
}

// A listing answers only for its own folder, and a folder that is not there
// as spelt is not listed (its callers then ask ResolvePath).
TEST_F(FolderNamesTest, AnswersOnlyForTheFolderListed) {
    fs::create_directories(folder_ / "Sub");
    plat::FolderNames names;
    ASSERT_TRUE(names.ListFolderOf(In("x").c_str()));
    EXPECT_FALSE(names.InFolder(In("Sub/x").c_str()));
    EXPECT_FALSE(names.InFolder("x"));
    // The same folder by another name is the folder listed.
    fs::create_directory_symlink(folder_, folder_ / "Again");
    EXPECT_TRUE(names.InFolder(In("Again/x").c_str()));
    EXPECT_EQ(names.Resolve(In("Again/SUB").c_str()), In("Again/Sub"));
    EXPECT_FALSE(names.ListFolderOf(In("sub/x").c_str()));
    EXPECT_FALSE(names.InFolder(In("sub/x").c_str()));
    EXPECT_FALSE(names.InFolder(In("x").c_str()));
}

// A lock opened through a resolved name is the file of that spelling: one of
// another spelling held elsewhere keeps the second opener out.
TEST_F(FolderNamesTest, ALockOpenedAsResolvedMeetsTheOneOfAnotherSpelling) {
    FILE* first = plat::OpenShared(In("Set.lck").c_str(), "w", plat::kShareDenyReadWrite);
    ASSERT_NE(first, nullptr);
    plat::FolderNames names;
    ASSERT_TRUE(names.ListFolderOf(In("SET.LCK").c_str()));
    EXPECT_EQ(plat::OpenSharedAsSpelt(names.Resolve(In("SET.LCK").c_str()), "w", plat::kShareDenyReadWrite),
              nullptr);
    std::fclose(first);
    FILE* second =
        plat::OpenSharedAsSpelt(names.Resolve(In("SET.LCK").c_str()), "w", plat::kShareDenyReadWrite);
    ASSERT_NE(second, nullptr);
    std::fclose(second);
    EXPECT_FALSE(fs::exists(folder_ / "SET.LCK"));
}

} // namespace
