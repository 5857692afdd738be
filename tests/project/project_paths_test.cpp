/*
 * Checks path handling, project directories and the hooks of the Xin calls, mostly against real
 * directories on disk. PathTest makes a temporary directory the current one, and relative names in
 * the tests resolve against it. The tests go from plain directory calls and path texts up to
 * projects that enter, leave and create directories. The current directory and the hooks belong to
 * the whole process, so whatever changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/os/directory.h"
#include "platform/os/file_share.h"
#include "core/xin_services.h"
#include "project/project.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh temporary directory and restores the current
// directory afterwards.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        original_ = fs::current_path();
        // The process id and the test name keep parallel runs apart; leftovers under the same name
        // are removed before use.
        dir_ = fs::temp_directory_path() / ("qn_paths_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        // The directory has to be left before it is deleted, or the process would stand in one
        // that no longer exists.
        fs::current_path(original_);
        fs::remove_all(dir_);
    }
    static std::string Current() {
        XiString current;
        EXPECT_TRUE(XinDirectoryGetCurrent(current));
        return current.c_str();
    }

    fs::path original_;
    fs::path dir_;
};

TEST_F(PathTest, DirectoryCallsAcceptWindowsNamesAndAnyLength) {
    fs::create_directories(dir_ / "Data" / "Sub");
    EXPECT_TRUE(XinDirectorySetCurrent("data\\SUB"));
    EXPECT_EQ(Current(), (dir_ / "Data" / "Sub").string());
    EXPECT_TRUE(XinDirectorySetCurrent(dir_.string().c_str()));
    // A failed change leaves the current directory as it was, which the check of Current() below
    // confirms.
    EXPECT_FALSE(XinDirectorySetCurrent("missing"));
    EXPECT_FALSE(XinDirectorySetCurrent(""));
    EXPECT_EQ(Current(), dir_.string());

    // Well past the 257 characters a fixed buffer would hold.
    fs::path deep = dir_;
    // Twelve names of 40 characters with their separators add 492 characters to dir_, while each
    // name stays within the usual limit of 255 for one component.
    for (int i = 0; i < 12; ++i)
        deep /= std::string(40, static_cast<char>('a' + i));
    fs::create_directories(deep);
    ASSERT_TRUE(XinDirectorySetCurrent(deep.string().c_str()));
    EXPECT_EQ(Current(), deep.string());
    EXPECT_GT(Current().size(), 480u);
}

TEST_F(PathTest, ResolvePathMatchesComponentsWithoutCase) {
    fs::create_directories(dir_ / "Data" / "Images");
    {
        std::FILE* f = std::fopen((dir_ / "Data" / "Main.qnb").c_str(), "w");
        std::fclose(f);
    }
    struct Case {
        const char* given;
        std::string expected;
    };
    // Components are matched from the left as long as they exist: data/New.qnb gets its first part
    // corrected and keeps the rest. Doubled slashes shrink to one, while a leading ./ is kept.
    const Case cases[] = {
        {"Data/Main.qnb", "Data/Main.qnb"},
        {"data\\main.QNB", "Data/Main.qnb"},
        {"DATA/images", "Data/Images"},
        {"data/New.qnb", "Data/New.qnb"}, // a file to be created keeps its name
        {"nothing/Else.txt", "nothing/Else.txt"},
        {"./data//MAIN.qnb", "./Data/Main.qnb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(plat::ResolvePath(c.given), c.expected);
    }
    EXPECT_EQ(plat::ResolvePath((dir_.string() + "/DATA/main.qnb").c_str()),
              (dir_ / "Data" / "Main.qnb").string());
}

TEST_F(PathTest, PathTexts) {
    struct Split {
        const char* path;
        const char* directory;
        const char* file;
    };
    // The directory part keeps its final separator as written, so directory and file joined give
    // the path again.
    const Split splits[] = {
        {"a/b/c.qnp", "a/b/", "c.qnp"},
        {"a\\b.qnb", "a\\", "b.qnb"},
        {"plain", "", "plain"},
        {"dir/", "dir/", ""},
    };
    for (const Split& s : splits) {
        XiString directory, file;
        XiResProjectImp::SplitPath(XiString(s.path), directory, file);
        EXPECT_STREQ(directory.c_str(), s.directory) << s.path;
        EXPECT_STREQ(file.c_str(), s.file) << s.path;
    }

    struct Canonical {
        const char* path;
        const char* canonical;
    };
    // Each .. removes the component before it; with nothing left to remove, as in ../x, the whole
    // result is empty. The doubled slash in a//b stays, unlike in ResolvePath.
    const Canonical canonicals[] = {
        {"a/./b/../c", "a/c"},       {"a\\b\\..\\..\\d", "d"}, {"../x", ""},
        {"/root/x/../y", "/root/y"}, {"a//b", "a//b"},         {"", ""},
    };
    for (const Canonical& c : canonicals)
        EXPECT_STREQ(XiResProjectImp::CanonicalPath(XiString(c.path)).c_str(), c.canonical) << c.path;

    // A slash is added only where the directory lacks one, and not after an empty directory, where
    // it would turn a relative name into one at the root.
    EXPECT_STREQ(XiResProjectImp::JoinPath(XiString("/p/"), XiString("f.qnp")).c_str(), "/p/f.qnp");
    EXPECT_STREQ(XiResProjectImp::JoinPath(XiString("/p"), XiString("f.qnp")).c_str(), "/p/f.qnp");
    EXPECT_STREQ(XiResProjectImp::JoinPath(XiString(""), XiString("f.qnp")).c_str(), "f.qnp");
    EXPECT_STREQ(XiResProjectImp::NormalizePath(XiString("a\\b\\c")).c_str(), "a/b/c");
}

// A recorded project touches no file; its directory operations nest and
// always bring the current directory back.
TEST_F(PathTest, ProjectDirectoryIsEnteredAndLeft) {
    fs::create_directories(dir_ / "proj" / "inc");
    const std::string start = Current();
    XiError errors(new XiErrorImp());
    XiResProject project(new XiResProjectImp(XiString("proj/app.qnp"), errors, XiString(), XiString(),
                                             XiString(), XiString()));
    // Starts with a clear flag, so that IsModified() at the end shows the effect of
    // SetIncludePath.
    project->SetModified(false);
    EXPECT_STREQ(project->GetProjectDirectory().c_str(), "proj/");
    EXPECT_STREQ(project->GetFileName().c_str(), "app.qnp");

    project->EnterProjectDirectory();
    EXPECT_EQ(Current(), (dir_ / "proj").string());
    // Entering again from inside must not look for proj/proj. Two enters need two leaves, and only
    // the outer leave returns to the start.
    project->EnterProjectDirectory();
    project->LeaveProjectDirectory();
    EXPECT_EQ(Current(), (dir_ / "proj").string());
    // The list is separated by semicolons and taken relative to the current directory, here proj.
    // One absent entry fails the whole list.
    EXPECT_TRUE(project->CheckDirectories(XiString("inc;.")));
    EXPECT_FALSE(project->CheckDirectories(XiString("inc;missing")));
    EXPECT_EQ(Current(), (dir_ / "proj").string());
    project->LeaveProjectDirectory();
    EXPECT_EQ(Current(), start);

    EXPECT_TRUE(project->CheckDirectories(XiString()));
    // Now the path is checked from the start directory. One that does not exist is refused, and an
    // accepted one is stored with forward slashes.
    EXPECT_FALSE(project->SetIncludePath(XiString("proj\\none")));
    EXPECT_TRUE(project->SetIncludePath(XiString("proj\\inc")));
    EXPECT_STREQ(project->GetIncludePath().c_str(), "proj/inc");
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(Current(), start);
}

TEST_F(PathTest, CreatingMakesTheProjectDirectories) {
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp());
    {
        XiResProject project(new XiResProjectImp(XiString("one/two/three/app.qnb"), errors, XiString(),
                                                 XiString(), XiString(), XiString("1.0"), 1));
        EXPECT_EQ(errors->GetErrorCount(), 0);
        EXPECT_TRUE(project->GetBinaryFile().IsSet());
        EXPECT_TRUE(project->GetBinaryFile()->IsOpen());
    }
    EXPECT_TRUE(fs::exists(dir_ / "one" / "two" / "three" / "app.qnb"));
    EXPECT_EQ(fs::current_path(), dir_);

    // A directory that cannot be made: a file stands in its way.
    {
        std::FILE* f = std::fopen((dir_ / "blocked").c_str(), "w");
        std::fclose(f);
    }
    XiResProject blocked(new XiResProjectImp(XiString("blocked/sub/app.qnb"), errors, XiString(), XiString(),
                                             XiString(), XiString(), 1));
    ASSERT_GE(errors->GetErrorCount(), 1);
    EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), 102);
    EXPECT_TRUE(blocked->GetProjectDirectory().IsEmpty());
    EXPECT_TRUE(blocked->GetBinaryFile().IsEmpty());
    // A modified project may save itself when destroyed; this one has no file behind it, so the
    // flag is cleared first.
    blocked->SetModified(false);
}

TEST_F(PathTest, XinHooksReplaceTheGuiServices) {
    // Statics, because the lambdas below have no captures and can reach nothing else of this
    // function.
    static int waits = 0;
    static int events = 0;
    static std::string asked;
    static std::string debug;
    XinHooks hooks;
    hooks.cursorWaitBegin = [] { ++waits; };
    hooks.postEvent22 = [] { ++events; };
    hooks.dialogAsk = [](const char*, const char*, const char*, const XiString& message) {
        asked = message.c_str();
        return static_cast<int32_t>(2);
    };
    hooks.debugText = [](const XiString& text) { debug += text.c_str(); };
    // XinSetHooks returns the set it replaces. That set is put back before the checks, so later
    // calls no longer reach these lambdas.
    const XinHooks previous = XinSetHooks(hooks);
    XinCursorWaitBegin();
    EXPECT_EQ(XinDialogAsk("Yes", "No", "Cancel", "Save %s?", "x.qnp"), 2);
    XinDebugFormat("item %d", 7);
    XinPostEvent22();
    XinSetHooks(previous);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(asked, "Save x.qnp?");
    EXPECT_EQ(debug, "item 7");
    // The defaults again: no answer without a dialog, nothing counted.
    EXPECT_EQ(XinDialogAsk("Yes", nullptr, nullptr, "%s", "q"), 0);
    XinCursorWaitBegin();
    XinPostEvent22();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(events, 1);
}

} // namespace
