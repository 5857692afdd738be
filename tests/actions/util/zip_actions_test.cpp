/*
 * Checks the statements that pack and unpack zip archives on two levels: the request records built
 * from their arguments, compared at byte offsets, and whole runs on real files. Script text is
 * read and bound by Group and executed by Call, which yields the Boolean result, while the numeric
 * result lands in the root variable code. Relative names count from the current directory, which
 * is the test's own folder. The external tools unzip and zipinfo judge the archives independently,
 * and python3 writes archives with entry names chosen by the test.
 */
#include "actions/util/zip_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/actions/util/util_test_support.h"
#include "tests/core/file_size_limit.h"
#include "tests/platform/os/file_modes.h"

namespace {

namespace fs = std::filesystem;
using utiltest::RunCommand;

// Built on the first call and then shared by the tests. Every property takes an expression, which
// is why ReturnCode(code) can name a variable while File("a.txt") gives a text.
XiHandle<XiResCompositePropertyImp> Schema() {
    static XiHandle<XiResCompositePropertyImp> schema = utiltest::GroupSchema({
        {"FilesUnzip",
         3194,
         {{"Archive", 1046},
          {"ReturnCode", 1092},
          {"KeepFolders", 1093},
          {"Destination", 1094},
          {"Overwrite", 1095}}},
        {"FilesZip",
         3195,
         {{"Archive", 1046},
          {"ReturnCode", 1092},
          {"KeepFolders", 1093},
          {"File", 1098},
          {"DeleteSources", 1097},
          {"Files", 1099},
          {"FileList", 1096},
          {"Recurse", 1100}}},
    });
    return schema;
}

// Creates the folders above the file and replaces its old content. The stream is a temporary, so
// the text is flushed and the file closed before the next statement runs.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened reads as empty text, so whether it exists has to be checked
// separately.
std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ZipActionsTest : public utiltest::UtilActionsTest {
protected:
    // The base class must come first, as it enters the temporary folder that here records. The
    // folder then holds two entries, a.txt and sub, which a later test counts. The variable code
    // starts at -99 to tell a request that stored nothing from one that stored a result.
    void SetUp() override {
        UtilActionsTest::SetUp();
        here = fs::current_path();
        Write(here / "a.txt", "alpha");
        Write(here / "sub" / "b.txt", "beta");
        Write(here / "sub" / "deep" / "c.txt", "gamma");
        Declare("code", kXiTypeLongInt, XiValue(int32_t{-99}));
    }
    // Runs the statement of the text; its Boolean result.
    bool Run(const std::string& text) {
        // Group clears readErrors first, so after Run they hold the errors of this statement
        // alone.
        XiResAction group = Group(text, Schema());
        const XiValue result = Call(First(group));
        // A result that was never set counts as false.
        return result.IsSet() && result.AsBoolean();
    }
    int32_t Code() { return Value("code").AsInt(); }
    // The entry names of the archive as zipinfo lists them, one a line.
    static std::string Entries(const fs::path& archive) {
        // Every name ends with a line break. RunCommand joins error output into the same text, so
        // a warning of the tool would also make a comparison fail.
        std::string out;
        EXPECT_EQ(RunCommand("zipinfo -1 '" + archive.string() + "'", &out), 0) << out;
        return out;
    }
    fs::path here;
};

TEST_F(ZipActionsTest, TheUnzipRecordCarriesThePathsAndFlagsAtTheirOffsets) {
    // The word at 36 follows overwrite, while the word at 48 is the opposite of keepFolders: 1
    // when folders are dropped, 0 when they are kept.
    struct Case {
        const char* name;
        bool overwrite, keepFolders;
        int32_t word36, word48;
    } cases[] = {
        {"defaults", false, false, 0, 1},
        {"overwrite", true, false, 1, 1},
        {"keep folders", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is made without a script and without touching the disk, so the paths need not
        // exist.
        const plat::ZipCommandRecord record = XiCvActionFilesUnzipImp::MakeRecord(
            XiString("/w/x.zip"), XiString("/w/out"), c.overwrite, c.keepFolders);
        ASSERT_EQ(record.Size(), 170u);
        EXPECT_EQ(record.Word(0), 170);
        EXPECT_EQ(record.Word(4), 8);
        EXPECT_EQ(record.Text(8), "/w/x.zip");
        EXPECT_EQ(record.Text(16), "*.*");
        EXPECT_EQ(record.Word(20), -1);
        EXPECT_EQ(record.Text(24), "/w/out");
        EXPECT_EQ(record.Word(36), c.word36);
        EXPECT_EQ(record.Word(48), c.word48);
        EXPECT_EQ(record.Word(52), 1);
        EXPECT_EQ(record.Word(84), 1);
        // Every other byte is zero, the text slots included.
        for (size_t i = 56; i < record.Size(); ++i) {
            // Offsets 84 to 87 are passed over because they hold the word checked above as 1.
            if (i < 84 || i >= 88) {
                EXPECT_EQ(record.Bytes()[i], 0) << i;
            }
        }
        // 170 fits into one byte, so finding it at offset 0 shows that words are stored with the
        // low byte first.
        EXPECT_EQ(record.Bytes()[0], 170);
        EXPECT_EQ(record.Bytes()[20], 0xff);
    }
}

TEST_F(ZipActionsTest, TheZipRecordTakesTheFileArgumentsTheArrayOrTheListText) {
    // The empty third element ends the list, so never.txt must not show up in any record.
    DeclareTexts("three", {"a.txt", "sub/b.txt", "", "never.txt"});
    DeclareTexts("other", {"sub/deep/c.txt"});
    const std::string base = here.string();
    // Each name is made absolute and put in double quotes, with one space between names.
    const std::string aAndB = "\"" + base + "/a.txt\" \"" + base + "/sub/b.txt\"";
    // File arguments win over an array even when the array is written first. The text of FileList
    // is neither quoted nor made absolute, and its two spaces survive.
    struct Case {
        const char* name;
        std::string script;
        std::string list;
        int32_t recurse, deleteSources;
    } cases[] = {
        {"two file arguments", "FilesZip { Archive(\"x.zip\") File(\"a.txt\") File(\"sub/b.txt\") }", aAndB,
         0, 0},
        {"dots resolved", "FilesZip { Archive(\"x.zip\") File(\"./sub/../a.txt\") }",
         "\"" + base + "/a.txt\"", 0, 0},
        {"an array up to its first empty element", "FilesZip { Archive(\"x.zip\") Files(three) }", aAndB, 0,
         0},
        {"file arguments before the array",
         "FilesZip { Archive(\"x.zip\") Files(other) File(\"a.txt\") File(\"sub/b.txt\") }", aAndB, 0, 0},
        {"the list text as it stands", "FilesZip { Archive(\"x.zip\") FileList(\"a.txt  *.c\") }",
         "a.txt  *.c", 0, 0},
        {"recursing and deleting",
         "FilesZip { Archive(\"x.zip\") File(\"a.txt\") Recurse(TRUE) DeleteSources(TRUE) KeepFolders(TRUE) "
         "}",
         "\"" + base + "/a.txt\"", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResAction group = Group(c.script, Schema());
        // The cast also checks that the text produced this kind of statement; BuildRecord is then
        // called directly, so nothing is packed.
        auto* zip = dynamic_cast<XiCvActionFilesZipImp*>(First(group).Get());
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(readErrors->GetErrorCount(), 0);
        plat::ZipCommandRecord record(plat::kZipRecordSize);
        ASSERT_TRUE(zip->BuildRecord(record, RootScope()));
        ASSERT_EQ(record.Size(), 220u);
        EXPECT_EQ(record.Word(0), 220);
        EXPECT_EQ(record.Word(4), 3);
        EXPECT_EQ(record.Text(8), base + "/x.zip");
        EXPECT_EQ(record.Text(12), c.list);
        EXPECT_EQ(record.Word(36), c.recurse);
        EXPECT_EQ(record.Word(40), 5);
        EXPECT_EQ(record.Word(44), 1);
        EXPECT_EQ(record.Word(68), c.deleteSources);
        // 0 is expected only for the last case, which sets Recurse and KeepFolders together.
        EXPECT_EQ(record.Word(76), c.recurse ? 0 : 1);
        // Copies read the same list.
        XiResAction copy;
        // The copy gets a Bind of its own before it is used, and its record must not depend on the
        // original's.
        zip->Clone(copy);
        copy->Bind(RootScope());
        plat::ZipCommandRecord again(plat::kZipRecordSize);
        ASSERT_TRUE(static_cast<XiCvActionFilesZipImp*>(copy.Get())->BuildRecord(again, RootScope()));
        EXPECT_EQ(again.Text(12), c.list);
    }
}

TEST_F(ZipActionsTest, AZipWithoutFilesIsReportedWhenReadAndFailsWhenRun) {
    // The reading error does not stop the statement from being made: it still runs, lets the
    // script go on and delivers false.
    EXPECT_FALSE(Run("FilesZip { Archive(\"x.zip\") ReturnCode(code) }"));
    EXPECT_EQ(Messages(*readErrors), (std::vector<std::string>{"101 #3293 %s|%s|%s|%s"}));
    EXPECT_EQ(Code(), -99) << "the kit was not called";
    EXPECT_FALSE(fs::exists(here / "x.zip"));
}

TEST_F(ZipActionsTest, AnArrayArgumentThatIsNoArrayIsReportedAtBindTime) {
    Declare("single", kXiTypeVarString, XiValue("a.txt"));
    XiResAction group = Group("FilesZip { Archive(\"x.zip\") Files(single) }", Schema());
    // The variable exists but is a text, so the reader accepts the name and the one error comes
    // from checking its type.
    ASSERT_EQ(readErrors->GetErrorCount(), 1);
    EXPECT_EQ(readErrors->GetErrorAt(0)->GetCode(), 106);
    EXPECT_EQ(std::string(readErrors->GetErrorAt(0)->GetMessage().c_str()), "#3294 single|%s|%s|%s");
    EXPECT_FALSE(Call(First(group)).AsBoolean()) << "no array: an empty list";
}

TEST_F(ZipActionsTest, AFileArgumentThatDoesNotBindLeavesTheList) {
    XiResAction group = Group("FilesZip { Archive(\"x.zip\") File(nowhere) File(\"a.txt\") }", Schema());
    EXPECT_EQ(readErrors->GetErrorCount(), 1) << "the unknown name";
    auto* zip = dynamic_cast<XiCvActionFilesZipImp*>(First(group).Get());
    ASSERT_NE(zip, nullptr);
    // The argument that failed to bind is dropped and the rest keep working, so the record below
    // names a.txt alone.
    EXPECT_EQ(zip->GetFileCount(), 1);
    plat::ZipCommandRecord record(plat::kZipRecordSize);
    ASSERT_TRUE(zip->BuildRecord(record, RootScope()));
    EXPECT_EQ(record.Text(12), "\"" + here.string() + "/a.txt\"");
}

TEST_F(ZipActionsTest, ArchivesPassTheCheckAndUnpackToTheSameFiles) {
    // Files named directly are stored without their folder, so sub/b.txt becomes b.txt. Files
    // found by recursing keep the path from the named folder on, as in sub/deep/c.txt. The
    // wildcard takes only what lies directly in sub, so c.txt is missing there.
    struct Case {
        const char* name;
        std::string zip;
        std::string entries; // as zipinfo lists them
    } cases[] = {
        {"names alone", "File(\"a.txt\") File(\"sub/b.txt\")", "a.txt\nb.txt\n"},
        {"a folder recursed", "File(\"a.txt\") File(\"sub\") Recurse(TRUE)",
         "a.txt\nsub/b.txt\nsub/deep/c.txt\n"},
        {"a folder not recursed is left out", "File(\"a.txt\") File(\"sub\")", "a.txt\n"},
        {"a wildcard", "FileList(\"" + here.string() + "/sub/*.txt\")", "b.txt\n"},
    };
    // Keyed by the bare file name, because the same file appears under different paths in the
    // cases.
    const std::map<std::string, std::string> contents = {
        {"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}};
    UTIL_REQUIRE(utiltest::HaveTool("unzip") && utiltest::HaveTool("zipinfo"), "unzip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results of the previous case are removed, or a run that wrote nothing could pass on
        // them.
        fs::remove(here / "x.zip");
        fs::remove_all(here / "out");
        EXPECT_TRUE(Run("FilesZip { Archive(\"x.zip\") ReturnCode(code) " + c.zip + " }"));
        EXPECT_EQ(Code(), 0);
        std::string tested;
        // The test option reads every entry and compares its checksum without writing files.
        EXPECT_EQ(RunCommand("unzip -t x.zip", &tested), 0) << tested;
        EXPECT_EQ(Entries(here / "x.zip"), c.entries);

        EXPECT_TRUE(
            Run("FilesUnzip { Archive(\"x.zip\") Destination(\"out\") KeepFolders(TRUE) ReturnCode(code) }"));
        EXPECT_EQ(Code(), 0);
        // The expected listing also drives the comparison: with KeepFolders each entry has to
        // appear under out at exactly its listed path.
        std::istringstream lines(c.entries);
        for (std::string entry; std::getline(lines, entry);)
            EXPECT_EQ(Read(here / "out" / entry), contents.at(fs::path(entry).filename().string())) << entry;
    }
    EXPECT_TRUE(fs::exists(here / "a.txt")) << "sources stay without DeleteSources";
}

TEST_F(ZipActionsTest, ARecursedFolderWithALinkBackIntoItselfIsWalkedOnce) {
    Write(here / "tree" / "f.txt", "f");
    // self leads back to tree, so following it would give tree/self/self and so on. other leads to
    // sub, which lies outside tree and has to be packed under the link's name.
    fs::create_directory_symlink(here / "tree", here / "tree" / "self");
    fs::create_directory_symlink(here / "sub", here / "tree" / "other");
    EXPECT_TRUE(Run("FilesZip { Archive(\"x.zip\") File(\"tree\") Recurse(TRUE) ReturnCode(code) }"));
    EXPECT_EQ(Code(), 0);
    // Without the tool the test still shows that the walk ends and succeeds; only the listing is
    // left out.
    if (utiltest::HaveTool("zipinfo")) {
        EXPECT_EQ(Entries(here / "x.zip"), "tree/f.txt\ntree/other/b.txt\ntree/other/deep/c.txt\n")
            << "a link to another folder is still followed";
    }
}

TEST_F(ZipActionsTest, ARepackedArchiveKeepsItsModeAndALinkAtItsTemporarysNameIsNotFollowed) {
    filemodes::UmaskScope mask;
    const fs::path archive = here / "x.zip";
    // The link is planted at this name and points to victim.txt; a write that followed it would
    // replace the text secret.
    const fs::path planted = here / "x.zip.part";
    fs::remove(archive);
    ASSERT_TRUE(Run("FilesZip { Archive(\"x.zip\") File(\"a.txt\") ReturnCode(code) }"));
    EXPECT_EQ(filemodes::ModeOf(archive), filemodes::kNewFileMode);
    for (const filemodes::SaveCase& c : filemodes::SaveCases()) {
        SCOPED_TRACE(c.Name());
        // Set before each repack, so the new archive has to take over the mode of the one it
        // replaces.
        filemodes::SetMode(archive, c.mode);
        Write(here / "victim.txt", "secret");
        if (c.link) {
            fs::create_symlink(here / "victim.txt", planted);
        }
        EXPECT_TRUE(Run("FilesZip { Archive(\"x.zip\") File(\"a.txt\") File(\"sub/b.txt\") ReturnCode(code) }"));
        EXPECT_EQ(Code(), 0);
        EXPECT_EQ(filemodes::ModeOf(archive), c.mode);
        EXPECT_EQ(Read(here / "victim.txt"), "secret");
        // A planted link must still be a link afterwards, and where none was planted none may have
        // appeared.
        EXPECT_EQ(fs::is_symlink(planted), c.link);
        EXPECT_FALSE(fs::exists(here / "x.zip.part.1")) << "the temporary is left";
        // Removes the link and not its target; create_symlink in the next case would fail on a
        // name that is taken.
        fs::remove(planted);
    }
    if (utiltest::HaveTool("zipinfo")) {
        // The first archive held a.txt alone, so b.txt shows that the repacks really replaced it.
        EXPECT_EQ(Entries(archive), "a.txt\nb.txt\n");
    }
}

TEST_F(ZipActionsTest, UnzipFlattensKeepsOrOverwritesAndFindsItsDestination) {
    // The archive holds a.txt, sub/b.txt and sub/deep/c.txt, so flattening and keeping folders
    // give different places for the last two.
    ASSERT_TRUE(Run("FilesZip { Archive(\"x.zip\") File(\"a.txt\") File(\"sub\") Recurse(TRUE) }"));
    fs::create_directories(here / "data");
    Write(here / "flat" / "a.txt", "old");
    Write(here / "kept" / "a.txt", "old");

    EXPECT_TRUE(Run("FilesUnzip { Archive(\"x.zip\") Destination(\"flat\") }"));
    // Keeping the existing file is no failure: the run delivers true and the other entries are
    // unpacked.
    EXPECT_EQ(Read(here / "flat" / "a.txt"), "old") << "an existing file is kept";
    EXPECT_EQ(Read(here / "flat" / "c.txt"), "gamma") << "folders dropped";
    EXPECT_FALSE(fs::exists(here / "flat" / "sub"));

    EXPECT_TRUE(
        Run("FilesUnzip { Archive(\"x.zip\") Destination(\"kept\") Overwrite(TRUE) KeepFolders(TRUE) }"));
    EXPECT_EQ(Read(here / "kept" / "a.txt"), "alpha");
    EXPECT_EQ(Read(here / "kept" / "sub" / "b.txt"), "beta");

    // Relative to the current directory: data/../out is out.
    fs::current_path(here / "data");
    EXPECT_TRUE(Run("FilesUnzip { Archive(\"../x.zip\") Destination(\"../out\") }"));
    EXPECT_EQ(Read(here / "out" / "b.txt"), "beta");
    // Without a destination: the current directory.
    EXPECT_TRUE(Run("FilesUnzip { Archive(\"../x.zip\") }"));
    EXPECT_EQ(Read(here / "data" / "a.txt"), "alpha");
    // The current directory belongs to the whole process, so it is put back to the test's folder.
    fs::current_path(here);
}

TEST_F(ZipActionsTest, AFileCutShortWhileUnpackingLeavesTheOneItWouldReplace) {
    // 256 KiB is four times the limit of 64 KiB, so unpacking breaks off partway. The archive is
    // packed before a limit is set.
    const std::string big(256 * 1024, 'x');
    Write(here / "big.txt", big);
    ASSERT_TRUE(Run("FilesZip { Archive(\"x.zip\") File(\"big.txt\") }"));
    struct Case {
        const char* name;
        rlim_t limit;    // 0: none
        const char* old; // the file there before; nullptr: none
        int32_t code;
        const char* after; // the file afterwards; nullptr: none
    } cases[] = {
        {"over a file", 64 * 1024, "old", plat::kZipTargetWrite, "old"},
        {"a new file", 64 * 1024, nullptr, plat::kZipTargetWrite, nullptr},
        {"a whole file over one", 0, "old", plat::kZipOk, big.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(here / "dest");
        fs::create_directories(here / "dest");
        if (c.old) {
            Write(here / "dest" / "big.txt", c.old);
            // A mode to recognize: it has to survive both the failed and the successful
            // replacement.
            filemodes::SetMode(here / "dest" / "big.txt", 0640);
        }
        bool unpacked = false;
        {
            // The block ends the limit's life right after the run, before the checks and before
            // the next case writes its files.
            qn_test::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.IsSet());
            unpacked = Run("FilesUnzip { Archive(\"x.zip\") Destination(\"dest\") Overwrite(TRUE) "
                           "ReturnCode(code) }");
        }
        EXPECT_EQ(unpacked, c.code == plat::kZipOk);
        EXPECT_EQ(Code(), c.code);
        // The old or the new file may be there, but a partly written temporary would raise the
        // count.
        EXPECT_EQ(std::distance(fs::directory_iterator(here / "dest"), fs::directory_iterator()),
                  c.after ? 1 : 0)
            << "nothing left beside it";
        if (!c.after)
            continue;
        // Compared inside EXPECT_TRUE so that a failure does not print 256 KiB of text.
        EXPECT_TRUE(Read(here / "dest" / "big.txt") == c.after)
            << "the file is the old one or the whole new one";
        EXPECT_EQ(filemodes::ModeOf(here / "dest" / "big.txt"), 0640);
    }
    // A name at the length limit is still replaced.
    const std::string longName(250, 'n');
    Write(here / longName, "new");
    ASSERT_TRUE(Run("FilesZip { Archive(\"long.zip\") File(\"" + longName + "\") }"));
    Write(here / "dest" / longName, "old");
    EXPECT_TRUE(Run("FilesUnzip { Archive(\"long.zip\") Destination(\"dest\") Overwrite(TRUE) }"));
    EXPECT_EQ(Read(here / "dest" / longName), "new");
}

// The folder refuses new names while the file in it has mode 0666. A temporary beside the file
// cannot be created there, so the unpack has to write into the existing file.
TEST_F(ZipActionsTest, AFileThatMayBeWrittenInAFolderThatMayNotIsStillUnpackedOver) {
    ASSERT_TRUE(Run("FilesZip { Archive(\"x.zip\") File(\"a.txt\") }"));
    Write(here / "shut" / "a.txt", "old");
    ::chmod((here / "shut" / "a.txt").c_str(), 0666);
    ::chmod((here / "x.zip").c_str(), 0644);
    // Root may write any folder: the unpack runs as nobody then, who must
    // reach the test's folder.
    const bool root = ::geteuid() == 0;
    const fs::perms before = fs::status(here).permissions();
    fs::permissions(here, before | fs::perms::others_exec | fs::perms::others_read);
    ::chmod((here / "shut").c_str(), root ? 0755 : 0555);
    // Made in the parent with absolute paths, which leaves only the request itself to the child.
    const plat::ZipCommandRecord record = XiCvActionFilesUnzipImp::MakeRecord(
        XiString((here / "x.zip").c_str()), XiString((here / "shut").c_str()), true, false);
    // Empties the output buffers so that the child does not start with a copy of pending text.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first, since after setuid the process no longer has the right to
        // do it. Status 100 marks a failed change of user.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(plat::UnzipRequest(record));
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod((here / "shut").c_str(), 0755);
    // Permissions are put back before the child's status is judged, because a failing ASSERT
    // leaves the test at once.
    fs::permissions(here, before);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), plat::kZipOk);
    EXPECT_EQ(Read(here / "shut" / "a.txt"), "alpha");
}

TEST_F(ZipActionsTest, FailedRequestsStoreTheirCodeAndDeliverFalse) {
    // A named file that is missing and a wildcard without a match give different codes. Each case
    // expects another code than the one before it, so a value left in the variable would be
    // noticed.
    struct Case {
        const char* name;
        std::string script;
        int32_t code;
    } cases[] = {
        {"no archive", "FilesUnzip { Archive(\"missing.zip\") ReturnCode(code) }", plat::kZipArchiveOpen},
        {"a file that is not there", "FilesZip { Archive(\"x.zip\") File(\"nowhere.txt\") ReturnCode(code) }",
         plat::kZipSourceMissing},
        {"nothing matched", "FilesZip { Archive(\"x.zip\") FileList(\"*.none\") ReturnCode(code) }",
         plat::kZipNothingToDo},
        {"not an archive", "FilesUnzip { Archive(\"a.txt\") ReturnCode(code) }", plat::kZipArchiveOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Run(c.script));
        EXPECT_EQ(Code(), c.code);
    }
    EXPECT_FALSE(fs::exists(here / "x.zip"));
    // The two entries are a.txt and sub from SetUp.
    EXPECT_EQ(std::distance(fs::directory_iterator(here), fs::directory_iterator()), 2) << "no stray files";
}

TEST_F(ZipActionsTest, SourcesAreDeletedOnlyOnceStored) {
    EXPECT_TRUE(
        Run("FilesZip { Archive(\"x.zip\") File(\"a.txt\") File(\"sub/b.txt\") DeleteSources(TRUE) }"));
    EXPECT_FALSE(fs::exists(here / "a.txt"));
    EXPECT_FALSE(fs::exists(here / "sub" / "b.txt"));
    // Only the named files go; their folder and what else is in it stay.
    EXPECT_TRUE(fs::exists(here / "sub" / "deep" / "c.txt"));
    // A failed request deletes nothing and keeps the old archive.
    Write(here / "a.txt", "again");
    EXPECT_FALSE(
        Run("FilesZip { Archive(\"x.zip\") File(\"a.txt\") File(\"gone.txt\") DeleteSources(TRUE) }"));
    // a.txt could be packed, but the missing second file fails the whole request, so it must not
    // be deleted.
    EXPECT_TRUE(fs::exists(here / "a.txt"));
    EXPECT_EQ(Entries(here / "x.zip"), "a.txt\nb.txt\n");
    // The old archive among the sources: the new one holds it and stays.
    EXPECT_TRUE(Run("FilesZip { Archive(\"x.zip\") File(\"a.txt\") File(\"x.zip\") DeleteSources(TRUE) }"));
    EXPECT_FALSE(fs::exists(here / "a.txt"));
    ASSERT_TRUE(fs::exists(here / "x.zip"));
    // The entry x.zip is the previous archive; as a source it would have been deleted, but its
    // path now belongs to the new one.
    EXPECT_EQ(Entries(here / "x.zip"), "a.txt\nx.zip\n");
}

TEST_F(ZipActionsTest, AnEntryThatWouldLeaveTheDestinationRefusesTheWholeArchive) {
    UTIL_REQUIRE(utiltest::HaveTool("/usr/bin/python3"), "python3");
    // The names climb with a parent step, start at the root, name a drive, climb after entering a
    // folder, or start with backslashes. In ok/../../up one step down and two up end one level
    // above the destination.
    const char* names[] = {"../x", "/abs", "C:/drive.txt", "ok/../../up", "\\\\back"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fs::remove_all(here / "dest");
        fs::remove(here / "bad.zip");
        // A harmless entry first: nothing at all may be written.
        const std::string make =
            "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile('bad.zip','w'); "
            "z.writestr('first.txt','1'); z.writestr(sys.argv[1],'x'); z.close()\" '" +
            std::string(name) + "'";
        std::string out;
        // The name is passed as an argument in single quotes, so the shell leaves its backslashes
        // alone.
        ASSERT_EQ(RunCommand(make, &out), 0) << out;
        fs::create_directories(here / "dest");
        EXPECT_FALSE(Run("FilesUnzip { Archive(\"bad.zip\") Destination(\"dest\") KeepFolders(TRUE) "
                         "ReturnCode(code) }"));
        EXPECT_EQ(Code(), plat::kZipUnsafeEntry);
        // first.txt comes before the bad entry, so the folder stays empty only if all names are
        // checked before the first write.
        EXPECT_TRUE(fs::is_empty(here / "dest"));
        // This is where ../x would have landed, one level above dest.
        EXPECT_FALSE(fs::exists(here / "x"));
        EXPECT_FALSE(fs::exists("/abs"));
    }
}

TEST_F(ZipActionsTest, AnEntryThroughALinkOfTheDestinationRefusesTheWholeArchive) {
    UTIL_REQUIRE(utiltest::HaveTool("/usr/bin/python3"), "python3");
    struct Case {
        const char* name;
        const char* entry;
        const char* flags;
    };
    // link/x would create outside/x through the linked folder, and file would overwrite
    // outside/kept. In the last case dropping the folder turns sub/file into file, so the name has
    // to be checked after flattening.
    const Case cases[] = {
        {"linked folder", "link/x", "KeepFolders(TRUE)"},
        {"linked file", "file", "KeepFolders(TRUE) Overwrite(TRUE)"},
        {"linked file, flattened", "sub/file", "Overwrite(TRUE)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes links without following them, so clearing dest does not reach into
        // outside.
        fs::remove_all(here / "dest");
        fs::remove_all(here / "outside");
        fs::remove(here / "bad.zip");
        fs::create_directories(here / "dest");
        fs::create_directories(here / "outside");
        Write(here / "outside" / "kept", "kept");
        fs::create_directory_symlink(here / "outside", here / "dest" / "link");
        fs::create_symlink(here / "outside" / "kept", here / "dest" / "file");
        const std::string make =
            "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile('bad.zip','w'); "
            "z.writestr('first.txt','1'); z.writestr(sys.argv[1],'x'); z.close()\" '" +
            std::string(c.entry) + "'";
        std::string out;
        ASSERT_EQ(RunCommand(make, &out), 0) << out;
        EXPECT_FALSE(Run(std::string("FilesUnzip { Archive(\"bad.zip\") Destination(\"dest\") ") + c.flags +
                         " ReturnCode(code) }"));
        EXPECT_EQ(Code(), plat::kZipUnsafeEntry);
        EXPECT_FALSE(fs::exists(here / "dest" / "first.txt"));
        EXPECT_FALSE(fs::exists(here / "outside" / "x"));
        // The linked file must keep its text even in the cases that allow overwriting.
        EXPECT_EQ(Read(here / "outside" / "kept"), "kept");
    }
}

} // namespace
