#include "xin/services/files_help.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/window/shell.h"
#include "tests/xin/xin_fixture.h"
#include "xin/small.h"

namespace xin_test {
namespace {

std::string ExecutableFolderOf(const char* program) {
    XinProgramPathSet(program);
    char buffer[XIN_PATH_BUFFER];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(XinDirectoryExecutableGet(buffer), 1);
    return buffer;
}

TEST(XinFilesTest, TheProgramFolderIsCutAtItsLastSeparatorOrColon) {
    const struct {
        const char* program;
        const char* folder;
    } cases[] = {
        {"C:\\Programs\\Corvel\\qncorvel.exe", "C:/Programs/Corvel"},
        {"C:qncorvel.exe", "C:"},
        {"/usr/lib/qncorvel/qncorvel", "/usr/lib/qncorvel"},
        {"bin/qncorvel", "bin"},
        {"qncorvel", ""},
        {"/qncorvel", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecutableFolderOf(c.program), c.folder) << c.program;
    // Read once: a later change of the program's file does not reach it.
    ExecutableFolderOf("/a/b");
    char buffer[XIN_PATH_BUFFER];
    ProgramFolderForget();
    XinDirectoryExecutableGet(buffer);
    EXPECT_STREQ(buffer, "/a");
    XinProgramPathSet(nullptr);
}

class XinFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qn-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        start_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        XinFileListFree();
        std::filesystem::current_path(start_);
        std::filesystem::remove_all(dir_);
    }
    std::set<std::string> List(const char* pattern, int16_t include, int16_t only) {
        XinFileListSpec request;
        request.pattern = pattern;
        request.include_directories = include;
        request.directories_only = only;
        XinFileList* list = XinFileListGet(&request);
        return std::set<std::string>(list->names, list->names + list->count);
    }
    std::string dir_;
    std::filesystem::path start_;
};

TEST_F(XinFolderTest, TheFolderOfAPathIsItsFullPathWithoutTheLastPart) {
    char buffer[XIN_PATH_BUFFER];
    const struct {
        const char* path;
        std::string folder;
    } cases[] = {
        {"sub/file.txt", dir_ + "/sub"}, {"file.txt", dir_}, {"sub\\deeper\\..\\file.txt", dir_ + "/sub"},
        {"/x/./y/../z/file", "/x/z"},    {"/file", "/"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(XinDirectoryOfPath(c.path, buffer), 1) << c.path;
        EXPECT_EQ(buffer, c.folder) << c.path;
    }
    std::string too_long = "/" + std::string(300, 'a') + "/b";
    EXPECT_EQ(XinDirectoryOfPath(too_long.c_str(), buffer), 0);
}

TEST_F(XinFolderTest, FileListsKeepOrLeaveFoldersAsAsked) {
    for (const char* name : {"a.txt", "B.TXT", "other.dat"})
        std::ofstream(name) << "x";
    std::filesystem::create_directory("notes.txt");
    std::filesystem::create_directory("sub");
    EXPECT_EQ(List("*.txt", 0, 0), (std::set<std::string>{"a.txt", "B.TXT"}));
    EXPECT_EQ(List("*.txt", 1, 0), (std::set<std::string>{"a.txt", "B.TXT", "notes.txt"}));
    EXPECT_EQ(List(nullptr, 0, 1), (std::set<std::string>{"notes.txt", "sub"}));
    EXPECT_EQ(List("", 0, 0), (std::set<std::string>{"a.txt", "B.TXT", "other.dat"}));

    EXPECT_EQ(XinFileListGet(nullptr)->count, 0) << "a null request frees the list and lists nothing";
    XinFileListSpec drives;
    drives.drives = 1;
    XinFileList* list = XinFileListGet(&drives);
    ASSERT_GT(list->count, 0);
    EXPECT_STREQ(list->names[0], "A:");
}

TEST_F(XinFolderTest, FileTimesAreTheRuntimeTimeText) {
    std::ofstream("old.txt") << "x";
    utimbuf times{0, 86400 * 365};
    ASSERT_EQ(utime("old.txt", &times), 0);
    const char* text = XinFileTimeTextGet("old.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Fri Jan  1 00:00:00 1971\n"); // the tests run in UTC
    EXPECT_EQ(XinFileTimeTextGet("missing.txt"), nullptr);
    std::time_t zero = 0;
    EXPECT_STREQ(XinTimeText(&zero), "Thu Jan  1 00:00:00 1970\n");
    EXPECT_EQ(XinTimeText(nullptr), nullptr);
}

TEST(XinHelpFileTest, ChmFilesAreKnownByTheirEnding) {
    const struct {
        const char* path;
        int16_t chm;
    } cases[] = {{"X.CHM", 1}, {"help/app.chm", 1}, {".chm", 0}, {"app.hlp", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(XinHelpFileIsChm(c.path), c.chm) << (c.path ? c.path : "null");
}

TEST_F(XinTest, HelpOpensTheHelpFileWithTheDesktopProgram) {
    XinHelpFileSet(nullptr);
    EXPECT_EQ(XinHelpShow(DocRecord(), nullptr), 0) << "no help file";

    char pattern[] = "/tmp/qn-help-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string hlp = folder + "/app.hlp";
    const std::string chm = folder + "/app.chm";
    std::ofstream(hlp) << "x";
    std::ofstream(chm) << "x";

    std::string written = hlp;
    std::replace(written.begin(), written.end(), '/', '\\');
    XinHelpFileSet(written.c_str());
    EXPECT_EQ(std::string(XinHelpFileGet()), hlp);
    EXPECT_EQ(XinHelpShow(nullptr, "topic"), 0) << "no window";
    EXPECT_EQ(XinHelpShow(DocRecord(), nullptr), 1);
    EXPECT_EQ(plat::test::LastShellOpen(), hlp);
    EXPECT_EQ(XinHelpKeywordShow(DocRecord(), "Customers", hlp.c_str()), 1);
    EXPECT_EQ(XinHelpKeywordShow(DocRecord(), nullptr, hlp.c_str()), 0);

    XinHelpFileSet(chm.c_str());
    EXPECT_EQ(XinHelpShow(DocRecord(), "Customers"), 0) << "compiled help answers 0";
    EXPECT_EQ(plat::test::LastShellOpen(), chm);
    EXPECT_EQ(XinHelpCall(DocRecord(), XIN_HELP_CONTEXT, 12, chm.c_str()), 0);

    const std::string missing = folder + "/missing.hlp";
    EXPECT_EQ(XinHelpCall(DocRecord(), XIN_HELP_FINDER, 0, missing.c_str()), 0) << "a file that is not there";
    EXPECT_EQ(XinHelpCall(DocRecord(), XIN_HELP_QUIT, 0, hlp.c_str()), 1) << "quitting opens nothing";

    XinHelpFileSet(nullptr);
    EXPECT_EQ(XinHelpFileGet(), nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace xin_test
