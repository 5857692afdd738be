/*
 * Runs the file and directory statements from script text in a prepared folder and compares both
 * the returned value and what is left on disk. Run() reads a text, expects no read errors and
 * executes the first action; RunTrue() and RunText() turn the result into a bool or a string.
 * SetUp() writes a.txt with "alpha", b.txt with "beta" and an empty folder, and registers the
 * protocols through which locations are reached; TearDown() clears them. The zip, unzip and mail
 * statements are built and cloned here but not executed.
 */
#include "actions/util/file_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h> // the FTP server header uses O_WRONLY without including it
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "actions/util/email_action.h"
#include "actions/util/zip_actions.h"
#include "tests/actions/util/util_test_support.h"
#include "tests/core/file_size_limit.h"
#include "tests/xi/classes/ftp_server.h"
#include "xi/classes/application.h"
#include "xi/classes/disk_files.h"
#include "xi/classes/file_protocols.h"
#include "xi/classes/ftp_files.h"
#include "xin/services/files_help.h"

namespace {

namespace fs = std::filesystem;

XiHandle<XiResCompositePropertyImp> Schema() {
    // Member codes repeat between statements: Path is 3058 in all four groups that have it.
    // Unknown gives a script a property that the schema accepts but the statement does not know,
    // which the first test uses to provoke a report.
    static XiHandle<XiResCompositePropertyImp> schema = utiltest::GroupSchema({
        {"GetDirectory", 3465, {{"Unknown", 9999}}},
        {"SetDirectory", 3466, {}},
        {"DeleteFile", 3472, {}},
        {"FileAttributesGet",
         3723,
         {{"Path", 3058}, {"Exists", 3649}, {"ReadOnly", 3724}, {"IsDirectory", 3652}, {"Time", 3315}}},
        {"FileAttributesSet", 3103, {{"Path", 3058}, {"ReadOnly", 3724}}},
        {"FileRename", 3847, {{"Path", 3058}, {"NewName", 3848}}},
        {"FileCopy", 3960, {{"Path", 3058}, {"NewName", 3848}, {"FailWhenExists", 3959}}},
        {"TemporaryFileNameGet", 3939, {{"Unknown", 9999}}},
        {"ExecutableNameGet", 3722, {{"Unknown", 9999}}},
        {"ExecutablePathGet", 3726, {{"Unknown", 9999}}},
        {"FilesUnzip", 3194, {{"Archive", 1046}}},
        {"FilesZip", 3195, {{"Archive", 1046}, {"FileList", 1096}}},
        {"EmailSend", 3448, {{"Server", 3212}}},
    });
    return schema;
}

using utiltest::Read;

class FileActionsTest : public utiltest::UtilActionsTest {
protected:
    void SetUp() override {
        UtilActionsTest::SetUp();
        // Must follow the base SetUp(). The path is absolute, so it still finds the files after
        // SetDirectory has moved the current directory.
        here = fs::current_path();
        std::ofstream(here / "a.txt") << "alpha";
        std::ofstream(here / "b.txt") << "beta";
        fs::create_directories(here / "folder");
        RegisterFtpProtocol();
        RegisterDiskProtocol();
    }
    void TearDown() override {
        // Undoes the registrations in reverse order of SetUp(), before the base class takes its
        // own part down.
        ClearProtocols();
        UtilActionsTest::TearDown();
    }
    // The statement of the text run with a result receiver; its result.
    XiValue Run(const std::string& text) {
        XiResAction group = Group(text, Schema());
        // Run() returns a value, so a fatal ASSERT cannot be used here: a script with read errors
        // fails the test but is still executed.
        EXPECT_EQ(readErrors->GetErrorCount(), 0) << text;
        return Call(First(group));
    }
    bool RunTrue(const std::string& text) {
        // An unset result counts as false, so an expected false does not tell a refused operation
        // from a statement that gave no result.
        const XiValue result = Run(text);
        return result.IsSet() && result.AsBoolean();
    }
    // The characters are copied into the std::string before the temporary result of Run() goes
    // away.
    std::string RunText(const std::string& text) { return Run(text).AsString().c_str(); }
    fs::path here;
};

TEST_F(FileActionsTest, EveryTypeCodeBuildsItsClass) {
    struct Case {
        const char* text;
        XiTypeId type;
        bool alsoBase; // answers for the action base too
        int32_t result;
    } cases[] = {
        {"GetDirectory { }", XiCvActionGetDirectoryImp::StaticTypeId(), false, kXiTypeVarString},
        {"SetDirectory(\".\")", XiCvActionSetDirectoryImp::StaticTypeId(), false, kXiTypeBoolean},
        {"DeleteFile(\"x\")", XiCvActionDeleteFileImp::StaticTypeId(), false, kXiTypeBoolean},
        {"FileAttributesGet { Path(\"x\") }", XiCvActionFileAttributesGetImp::StaticTypeId(), true,
         kXiTypeBoolean},
        {"FileAttributesSet { Path(\"x\") }", XiCvActionFileAttributesSetImp::StaticTypeId(), true,
         kXiTypeBoolean},
        {"FileRename { Path(\"x\") }", XiCvActionFileRenameImp::StaticTypeId(), false, kXiTypeBoolean},
        {"FileCopy { Path(\"x\") }", XiCvActionFileCopyImp::StaticTypeId(), false, kXiTypeBoolean},
        {"TemporaryFileNameGet { }", XiCvActionTemporaryFileNameGetImp::StaticTypeId(), true,
         kXiTypeVarString},
        {"ExecutableNameGet { }", XiCvActionExecutableNameGetImp::StaticTypeId(), true, kXiTypeVarString},
        {"ExecutablePathGet { }", XiCvActionExecutablePathGetImp::StaticTypeId(), false, kXiTypeVarString},
        {"FilesUnzip { Archive(\"x\") }", XiCvActionFilesUnzipImp::StaticTypeId(), false, kXiTypeBoolean},
        {"FilesZip { Archive(\"x\") FileList(\"y\") }", XiCvActionFilesZipImp::StaticTypeId(), false,
         kXiTypeBoolean},
        {"EmailSend { Server(\"x\") }", XiCvActionEmailSendImp::StaticTypeId(), false, kXiTypeBoolean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiResAction action = First(Group(c.text, Schema()));
        ASSERT_TRUE(action.IsSet());
        EXPECT_EQ(action->ClassId(), c.type);
        // The classes differ in whether they answer for the base id: GetDirectory must say no and
        // FileAttributesGet yes. The flag fixes that answer for each class, so a change in either
        // direction fails.
        EXPECT_EQ(action->IsKindOf(XiResActionImp::StaticTypeId()), c.alsoBase);
        EXPECT_EQ(action->GetResultTypeCode(), c.result);
        XiResAction copy;
        action->Clone(copy);
        EXPECT_EQ(copy->ClassId(), c.type);
        // Compares the pointers, not the contents: a clone with an equal but separate type object
        // would fail.
        EXPECT_EQ(copy->GetResultType().Get(), action->GetResultType().Get()) << "the copy shares the type";
    }
    // A property a statement does not know is reported and passed over.
    First(Group("GetDirectory { Unknown(1) }", Schema()));
    EXPECT_EQ(readErrors->GetErrorCount(), 1);
}

TEST_F(FileActionsTest, LocationTextsNameTheirProtocol) {
    struct Case {
        const char* text;
        const char* protocol;
        const char* rest;
    } cases[] = {
        {"a.txt", "file", "a.txt"},
        {"C:\\data\\a.txt", "file", "C:\\data\\a.txt"},
        {"/abs/a.txt", "file", "/abs/a.txt"},
        {"ftp://host/dir/a.txt", "ftp", "host/dir/a.txt"},
        {"server:\\\\pack\\a.txt", "server", "pack\\a.txt"},
        {"abc:def", "invalid", "abc:def"},
        {"C:x:y", "file", "C:x:y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const XiLocation location = SplitLocation(XiString(c.text));
        EXPECT_EQ(std::string(location.protocol.c_str()), c.protocol);
        EXPECT_EQ(std::string(location.path.c_str()), c.rest);
    }
    // No file action reaches a file through an invalid location.
    std::ofstream(here / "abc:def") << "x";
    // A file of exactly this name was just written, so the false answers come from the invalid
    // location and not from a missing file.
    EXPECT_FALSE(RunTrue("DeleteFile(\"abc:def\")"));
    EXPECT_FALSE(RunTrue("FileAttributesGet { Path(\"abc:def\") }"));
    EXPECT_FALSE(RunTrue("FileCopy { Path(\"abc:def\") NewName(\"c.txt\") }"));
    EXPECT_FALSE(RunTrue("FileRename { Path(\"abc:def\") NewName(\"c.txt\") }"));
    EXPECT_TRUE(fs::exists(here / "abc:def"));
    EXPECT_FALSE(fs::exists(here / "c.txt"));
}

TEST_F(FileActionsTest, AttributesOfFilesFoldersAndMissingPaths) {
    // The starting values differ from what a missing file writes: a flag that turns false was
    // written, while a folder flag still true and a time still 7 were left alone.
    Declare("exists", kXiTypeBoolean, XiValue(true));
    Declare("readOnly", kXiTypeBoolean, XiValue(true));
    Declare("folder", kXiTypeBoolean, XiValue(true));
    Declare("time", kXiTypeLongInt, XiValue(int32_t{7}));
    // Ends with the closing brace of the group, so the scripts below open FileAttributesGet, add
    // the path and append this text last.
    const std::string outputs = " Exists(exists) ReadOnly(readOnly) IsDirectory(folder) Time(time) }";
    struct stat info {};
    ASSERT_EQ(::stat((here / "a.txt").c_str(), &info), 0);
    struct Case {
        const char* name;
        std::string path;
        bool exists, readOnly, folder;
        int32_t time;
    } cases[] = {
        // A missing file: both flags false, the folder flag and time untouched.
        {"missing", "gone.txt", false, false, true, 7},
        {"a file", "a.txt", true, false, false, static_cast<int32_t>(info.st_mtime)},
        {"a folder by its full path", here.string() + "/folder", true, false, true, -2},
    };
    // Folder and time go back to true and 7 after each round. A missing path does not write them,
    // so values left from the round before would otherwise be taken for its result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunTrue("FileAttributesGet { Path(\"" + c.path + "\")" + outputs), c.exists);
        EXPECT_EQ(Value("exists").AsBoolean(), c.exists);
        EXPECT_EQ(Value("readOnly").AsBoolean(), c.readOnly);
        EXPECT_EQ(Value("folder").AsBoolean(), c.folder);
        // The value -2 marks the folder row, whose time is not compared.
        if (c.time != -2) {
            EXPECT_EQ(Value("time").AsInt(), c.time);
        }
        (void)Value("folder").AssignValue(XiValue(true));
        (void)Value("time").AssignValue(XiValue(int32_t{7}));
    }
    // The read-only attribute, set and cleared.
    // Read-only is "cannot be opened for writing": the superuser still can.
    EXPECT_TRUE(RunTrue("FileAttributesSet { Path(\"a.txt\") ReadOnly(TRUE) }"));
    ASSERT_EQ(::stat((here / "a.txt").c_str(), &info), 0);
    // 0222 covers the write bits of owner, group and others, and all three must go. Clearing the
    // attribute is held to less: below, the owner's bit 0200 has to be back.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    EXPECT_TRUE(RunTrue("FileAttributesGet { Path(\"a.txt\")" + outputs));
    EXPECT_EQ(Value("readOnly").AsBoolean(), ::geteuid() != 0);
    EXPECT_TRUE(RunTrue("FileAttributesSet { Path(\"a.txt\") ReadOnly(FALSE) }"));
    ASSERT_EQ(::stat((here / "a.txt").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u);
    EXPECT_TRUE(RunTrue("FileAttributesGet { Path(\"a.txt\")" + outputs));
    EXPECT_FALSE(Value("readOnly").AsBoolean());
    EXPECT_FALSE(RunTrue("FileAttributesSet { Path(\"a.txt\") }")) << "no state to set";
    EXPECT_FALSE(RunTrue("FileAttributesSet { Path(\"gone.txt\") ReadOnly(TRUE) }"));
}

TEST_F(FileActionsTest, CopyKeepsAnExistingTargetUnlessToldAndNeverCopiesAFileOntoItself) {
    struct Case {
        const char* name;
        std::string script;
        // Leaving FailWhenExists out refuses an existing target just as TRUE does. FALSE permits
        // replacing, except where both names lead to one file: "b.txt" and "./b.txt" differ as
        // text, so comparing the names alone would not catch it.
        bool result;
        std::string target; // b.txt afterwards
    } cases[] = {
        {"no flag: the target stays", "FileCopy { Path(\"a.txt\") NewName(\"b.txt\") }", false, "beta"},
        {"told to fail", "FileCopy { Path(\"a.txt\") NewName(\"b.txt\") FailWhenExists(TRUE) }", false,
         "beta"},
        {"the same file", "FileCopy { Path(\"b.txt\") NewName(\"./b.txt\") FailWhenExists(FALSE) }", false,
         "beta"},
        {"no target", "FileCopy { Path(\"a.txt\") }", false, "beta"},
        {"a missing source", "FileCopy { Path(\"gone.txt\") NewName(\"b.txt\") FailWhenExists(FALSE) }",
         false, "beta"},
        {"overwriting", "FileCopy { Path(\"a.txt\") NewName(\"b.txt\") FailWhenExists(FALSE) }", true,
         "alpha"},
    };
    // All rows share one b.txt and run in order. The five refused copies must each find and leave
    // "beta", so the row that overwrites it has to stay last.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunTrue(c.script), c.result);
        EXPECT_EQ(Read(here / "b.txt"), c.target);
    }
    // A target that does not exist yet needs no flag.
    EXPECT_TRUE(RunTrue("FileCopy { Path(\"a.txt\") NewName(\"folder/new.txt\") }"));
    EXPECT_EQ(Read(here / "folder" / "new.txt"), "alpha");
    EXPECT_EQ(Read(here / "a.txt"), "alpha");
}

TEST_F(FileActionsTest, ACopyCutShortLeavesTheTargetAsItWas) {
    // 262144 bytes, four times the 65536 allowed in the first two rows, so those copies cannot
    // finish and must fail partway.
    const std::string big(256 * 1024, 'x');
    std::ofstream(here / "big.txt") << big;
    ::chmod((here / "b.txt").c_str(), 0640);
    struct Case {
        const char* name;
        rlim_t limit; // 0: none
        const char* target;
        bool result;
        std::string after; // the target afterwards; empty: no file
    } cases[] = {
        {"an existing target", 64 * 1024, "b.txt", false, "beta"},
        {"a new target", 64 * 1024, "new.txt", false, ""},
        {"a whole copy over a target", 0, "b.txt", true, big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool copied = false;
        {
            // The limit object lives in this inner block, which covers the copy and none of the
            // checks after it. If the limit could not be set the copy would succeed, so the ASSERT
            // below stops the test first.
            qn_test::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.IsSet());
            copied = RunTrue(std::string("FileCopy { Path(\"big.txt\") NewName(\"") + c.target +
                             "\") FailWhenExists(FALSE) }");
        }
        EXPECT_EQ(copied, c.result);
        // An empty expected text stands for no file at all, which the next line relies on too:
        // Read() has to give an empty text for a missing file.
        EXPECT_EQ(fs::exists(here / c.target), !c.after.empty());
        // Comparing inside EXPECT_TRUE keeps a failure from printing 256 KiB of text.
        EXPECT_TRUE(Read(here / c.target) == c.after) << "the target holds what it should, whole";
        int names = 0;
        for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(here))
            ++names;
        // The four are a.txt, b.txt, big.txt and folder. A partly written helper file left by a
        // failed copy would be the fifth.
        EXPECT_EQ(names, 4) << "nothing left beside the target";
    }
    struct stat info {};
    ASSERT_EQ(::stat((here / "b.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced target keeps its permissions";

    // A name at the length limit is still replaced.
    const std::string longName(250, 'n');
    // A name of 250 characters leaves five before the usual limit of 255, so a helper file named
    // by adding a longer ending to the target's name could not be created.
    std::ofstream(here / longName) << "old";
    EXPECT_TRUE(RunTrue("FileCopy { Path(\"a.txt\") NewName(\"" + longName + "\") FailWhenExists(FALSE) }"));
    EXPECT_EQ(Read(here / longName), "alpha");
    // And a new one is made, with the source's permissions.
    const std::string longNew(255, 'm');
    ::chmod((here / "a.txt").c_str(), 0600);
    // At 255 characters nothing can be added to the name. The source was set to 0600 just before,
    // so the mode checked below has to come from it and not from the process defaults.
    EXPECT_TRUE(RunTrue("FileCopy { Path(\"a.txt\") NewName(\"" + longNew + "\") }"));
    EXPECT_EQ(Read(here / longNew), "alpha");
    ASSERT_EQ(::stat((here / longNew).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new copy is no more readable than its source";

    // A device is written into, never replaced by a file.
    if (::mknod((here / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        return;
    // The test ends above when the process may not create device nodes. A node that was created
    // can still refuse to open, for instance on a mount that does not allow devices, so the
    // expected result is found by trying.
    const int writable = ::open((here / "null").c_str(), O_WRONLY);
    if (writable >= 0)
        ::close(writable);
    EXPECT_EQ(RunTrue("FileCopy { Path(\"big.txt\") NewName(\"null\") FailWhenExists(FALSE) }"),
              writable >= 0);
    EXPECT_TRUE(fs::is_character_file(here / "null"));
}

TEST_F(FileActionsTest, RenameAndDeleteTouchOnlyWhatTheyMay) {
    struct Case {
        const char* name;
        std::string script;
        bool result;
        // Whether a.txt and c.txt exist after the row, which shows that a refused rename neither
        // removed the source nor made the target.
        bool aThere, cThere;
    } cases[] = {
        {"an empty new name", "FileRename { Path(\"a.txt\") NewName(\"\") }", false, true, false},
        {"onto an existing file", "FileRename { Path(\"a.txt\") NewName(\"b.txt\") }", false, true, false},
        {"a missing file", "FileRename { Path(\"gone.txt\") NewName(\"c.txt\") }", false, true, false},
        {"to another protocol", "FileRename { Path(\"a.txt\") NewName(\"ftp://h/c.txt\") }", false, true,
         false},
        {"renamed", "FileRename { Path(\"a.txt\") NewName(\"c.txt\") }", true, false, true},
        {"a folder is not deleted", "DeleteFile(\"folder\")", false, false, true},
        {"a missing file is not deleted", "DeleteFile(\"a.txt\")", false, false, true},
        {"deleted", "DeleteFile(\"c.txt\")", true, false, false},
    };
    // Each row starts from the state the one before left. The successful rename moves a.txt to
    // c.txt, which is why a.txt then serves as the missing file and c.txt as the one to delete.
    // Moving a row changes what the later ones find.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunTrue(c.script), c.result);
        EXPECT_EQ(fs::exists(here / "a.txt"), c.aThere);
        EXPECT_EQ(fs::exists(here / "c.txt"), c.cThere);
        // Checked after every row, since b.txt is the target of a refused rename and folder that
        // of a refused delete.
        EXPECT_EQ(Read(here / "b.txt"), "beta");
        EXPECT_TRUE(fs::is_directory(here / "folder"));
    }
}

TEST_F(FileActionsTest, TheCurrentDirectoryIsReadAndChanged) {
    EXPECT_EQ(RunText("GetDirectory { }"), here.string());
    EXPECT_TRUE(RunTrue("SetDirectory(\"folder\")"));
    EXPECT_EQ(RunText("GetDirectory { }"), here.string() + "/folder");
    EXPECT_FALSE(RunTrue("SetDirectory(\"nowhere\")"));
    // An empty path is an error, not another way to name the current directory.
    EXPECT_FALSE(RunTrue("SetDirectory(\"\")"));
    // Both refused changes must leave the directory where the last successful one put it.
    EXPECT_EQ(fs::current_path(), here / "folder");
    // A relative path starts from the current directory, so ".." leads from folder back to the
    // starting place.
    EXPECT_TRUE(RunTrue("SetDirectory(\"..\")"));
    EXPECT_EQ(fs::current_path(), here);
}

TEST_F(FileActionsTest, ATemporaryNameIsAFreshFileOfTheUsersAlone) {
    const std::string temporary = (here / "tmp").string();
    fs::create_directories(temporary);
    const char* before = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    // Both calls run while TMPDIR points to the test's own folder. The first file still exists
    // when the second name is asked for, so the second has to differ.
    const std::string first = RunText("TemporaryFileNameGet { }");
    const std::string second = RunText("TemporaryFileNameGet { }");
    // Restored before the checks, so a failing one cannot leave the variable changed. A variable
    // that was not set is removed again, because an empty value is not the same as none.
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_NE(first, second);
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::path(name).parent_path().string(), temporary);
        // rfind with position 0 can match at the very start alone, so this tests for a prefix:
        // "QN1" gives 0, "xQN" gives npos.
        EXPECT_EQ(fs::path(name).filename().string().rfind("QN", 0), 0u);
        struct stat info {};
        // The call must leave a real empty file behind, not just a name. The ASSERT also keeps the
        // checks below from reading an info that was not filled.
        ASSERT_EQ(::stat(name.c_str(), &info), 0) << "made, so that nobody else takes it";
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 0);
    }
}

TEST_F(FileActionsTest, TheExecutablesNameAndFolderComeFromItsFirstArgument) {
    struct Case {
        const char* argument;
        const char* folder;
    } cases[] = {
        {"C:\\apps\\run.exe", "C:/apps"},
        {"run.exe", ""},
        {"/usr/bin/qncorvel", "/usr/bin"},
        {"D:run.exe", "D:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // ExecutablePathGet reads this path when it runs, so it is set anew in each round.
        // "C:\apps\run.exe" loses its last part and has its backslashes turned round, giving
        // "C:/apps". "run.exe" has no folder and gives an empty text, while "D:run.exe" keeps its
        // drive.
        XinProgramPathSet(c.argument);
        EXPECT_EQ(RunText("ExecutablePathGet { }"), c.folder);
    }
    XinProgramPathSet(nullptr);
    XiApplication* app = XiApplication::Get();
    ASSERT_NE(app, nullptr);
    // The result has to equal the application's whole program path, not just its last part.
    EXPECT_EQ(RunText("ExecutableNameGet { }"), app->GetProgramPath().c_str());
}

} // namespace

namespace {

TEST_F(FileActionsTest, FtpPathsReachTheFtpServer) {
    fs::create_directories(here / "served" / "sub");
    // The server hands out this folder, so what a statement did remotely can be checked directly
    // on the local disk.
    std::ofstream(here / "served" / "r.txt") << "remote";
    FtpTestServer server;
    UTIL_REQUIRE(server.Start((here / "served").string()), "python3-pyftpdlib");
    // Adds the prefix that sends a path to the FTP protocol; server.Place() supplies the rest of
    // the address.
    auto url = [&](const char* path) { return "ftp://" + server.Place(path); };
    // Both variables start with the opposite of what r.txt must give, so a statement that wrote
    // nothing would be noticed.
    Declare("exists", kXiTypeBoolean, XiValue(false));
    Declare("folder", kXiTypeBoolean, XiValue(true));

    EXPECT_TRUE(
        RunTrue("FileAttributesGet { Path(\"" + url("r.txt") + "\") Exists(exists) IsDirectory(folder) }"));
    EXPECT_TRUE(Value("exists").AsBoolean());
    EXPECT_FALSE(Value("folder").AsBoolean());
    EXPECT_TRUE(RunTrue("FileAttributesGet { Path(\"" + url("sub") + "\") IsDirectory(folder) }"));
    EXPECT_TRUE(Value("folder").AsBoolean());
    // The variable is true from the first call, so the false checked next must have been written
    // for the missing file.
    EXPECT_FALSE(RunTrue("FileAttributesGet { Path(\"" + url("gone.txt") + "\") Exists(exists) }"));
    EXPECT_FALSE(Value("exists").AsBoolean());

    // Up, down, renamed and deleted on the server.
    EXPECT_TRUE(RunTrue("FileCopy { Path(\"a.txt\") NewName(\"" + url("up.txt") + "\") }"));
    // Reads the uploaded file from the served folder instead of asking the server, so an error
    // made the same way in both directions cannot hide.
    EXPECT_EQ(Read(here / "served" / "up.txt"), "alpha");
    EXPECT_TRUE(RunTrue("FileCopy { Path(\"" + url("r.txt") + "\") NewName(\"down.txt\") }"));
    EXPECT_EQ(Read(here / "down.txt"), "remote");
    // The new name carries no protocol and no folder, yet the file stays on the server: the name
    // applies within the source's folder, not the local current directory.
    EXPECT_TRUE(RunTrue("FileRename { Path(\"" + url("up.txt") + "\") NewName(\"moved.txt\") }"));
    EXPECT_TRUE(fs::exists(here / "served" / "moved.txt"));
    EXPECT_FALSE(fs::exists(here / "served" / "up.txt"));
    EXPECT_TRUE(RunTrue("DeleteFile(\"" + url("moved.txt") + "\")"));
    EXPECT_FALSE(fs::exists(here / "served" / "moved.txt"));
    // The same delete again: the file is gone by now, so the server's refusal has to come back as
    // false.
    EXPECT_FALSE(RunTrue("DeleteFile(\"" + url("moved.txt") + "\")"));
}

} // namespace
