// Checkpoints with their rows and files, the file copy, and the platform's
// temporary names and directory guard that they use.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/directory_guard.h"
#include "platform/os/file_share.h"
#include "platform/os/temp_file_name.h"
#include "tests/core/file_size_limit.h"
#include "tests/platform/os/file_modes.h"
#include "tests/testrec/recorder_fixture.h"

namespace testrectest {
namespace {

// Reads the whole file byte for byte. A path that cannot be opened gives an empty string, so a
// test that must tell a missing file from an empty one also asks whether it exists.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Joins four bytes, lowest first, as bitmap headers store their numbers: 36 00 00 00 in hex gives
// 54. The caller makes sure that at + 3 still lies inside the string.
uint32_t Le32(const std::string& bytes, size_t at) {
    // The step through uint8_t keeps a byte of 0x80 or more from being sign-extended by a signed
    // char, which would set all the higher bits of the result.
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search goes on one character after each hit, not after its end, so overlapping hits
    // count too: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(RecorderTest, CheckpointsRecordInTheirStatesAndTakeBackTheirOwnMenuRowFirst) {
    DefineSuite();
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    ASSERT_TRUE(Begin(kXiTestTimingStart));
    // The file checkpoint gets this file by its bare name, which works because the current folder
    // is the test's folder. Its text is looked for in the copy at the end.
    std::ofstream(folder + "/notes.txt") << "kept";
    struct Case {
        const char* name;
        // The command whose row is recorded just before the checkpoint and which the checkpoint is
        // expected to take back.
        int32_t tag;
        // The lambdas capture nothing and so convert to a plain function pointer; the controller
        // comes in as the argument.
        void (*take)(XiCvTestControllerImp&);
        const char* eventType;
        // Whether the checkpoint still records during a pause. Of the six cases, just the window
        // state is refused then.
        bool whilePaused;
    } const cases[] = {
        {"application state", kXiTestTagApplicationState,
         [](XiCvTestControllerImp& c) { c.CheckpointApplicationState(); }, "210", true},
        {"window state", kXiTestTagWindowState, [](XiCvTestControllerImp& c) { c.CheckpointWindowState(); },
         "220", false},
        {"file", kXiTestTagFile, [](XiCvTestControllerImp& c) { c.CheckpointFile(XiString("notes.txt")); },
         "240", true},
        {"pause", kXiTestTagPause, [](XiCvTestControllerImp& c) { c.InsertPause(3); }, "250", true},
        {"screen image", kXiTestTagScreenImage, [](XiCvTestControllerImp& c) { c.CheckpointScreenImage(0); },
         "260", true},
        {"database", kXiTestTagDatabase,
         [](XiCvTestControllerImp& c) { c.CheckpointDatabase(XiString("QNTestSuite")); }, "230", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool paused : {false, true}) {
            if (paused)
                Controller().PauseRecording(0, false);
            // The menu command that asked for it was recorded first.
            Controller().ResumeRecording();
            // The controller is resumed before this call in both rounds so that the command's row
            // is really stored. The state under test is set only afterwards, by the second pause.
            Controller().RecordEvent(XinWindowMainFrameGet(), Command(uint32_t(c.tag)));
            if (paused)
                Controller().PauseRecording(0, false);
            // Counted with the command's row already in. A recorded checkpoint removes one row and
            // adds one, a refused one does neither, so the count is the same both ways and only
            // the type of the last row tells them apart.
            const size_t before = SubItems().size();
            c.take(Controller());
            const std::vector<Record> rows = SubItems();
            const bool recorded = !paused || c.whilePaused;
            // Recorded, the command's row gives way to the checkpoint's;
            // refused, nothing is taken back and nothing added.
            ASSERT_EQ(rows.size(), before) << (paused ? "paused" : "recording");
            if (!recorded) {
                // The last row is still the menu command's own, so the refused checkpoint did not
                // take it back.
                EXPECT_EQ(rows.back().at("EventType"), "120");
                continue;
            }
            EXPECT_EQ(rows.back().at("EventType"), c.eventType);
            EXPECT_NE(rows.back().at("EventTime"), "null");
        }
        // Ends the pause of the second round, so that the next case begins its first round
        // recording.
        Controller().ResumeRecording();
    }
    // The files the rows name.
    const std::vector<Record> rows = SubItems();
    // Goes through all rows of the recording. Types not named below pass unchecked, such as the
    // 120 row that the refused window state left behind.
    for (const Record& r : rows) {
        const std::string type = r.at("EventType");
        SCOPED_TRACE(type);
        if (type == "210" || type == "220" || type == "260") {
            EXPECT_TRUE(std::filesystem::is_regular_file(r.at("FileName")));
        }
        if (type == "240") {
            // FileName keeps the name as the caller gave it, while CopyFileName leads to the copy,
            // which is opened here without adding a folder.
            EXPECT_EQ(r.at("FileName"), "notes.txt");
            EXPECT_EQ(Contents(r.at("CopyFileName")), "kept");
        }
        if (type == "250") {
            EXPECT_EQ(r.at("PauseLength"), "3");
        }
        if (type == "230") {
            EXPECT_EQ(r.at("DatabaseName"), "QNTestSuite");
            // For a database both names are base names without an ending, since one database is a
            // set of four files. CopyFileName also lacks its folder, so the check puts
            // TestSuiteData in front and each ending behind.
            EXPECT_EQ(r.at("FileName"), folder + "/suite");
            for (const char* ending : {".inf", ".dat", ".idx", ".def"})
                EXPECT_TRUE(
                    std::filesystem::exists(folder + "/TestSuiteData/" + r.at("CopyFileName") + ending));
        }
    }
    EXPECT_TRUE(suite->IsOpen()) << "the open database is open again";
    EXPECT_EQ(std::filesystem::current_path().string(), folder) << "every checkpoint changed back";
}

TEST_F(RecorderTest, ADatabaseCheckpointOfAClosedDatabaseCopiesTheChosenFileSetAndLeavesItClosed) {
    DefineSuite();
    project->schemas["Shop"] =
        "Name(Shop) Table{Name(Items) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}}";
    Root().AddDatabaseDefinition(*dbtest::ReaderOf("Name(Shop) LookupName(Shop) Engine(KFS2)",
                                                   runtimetest::DefinitionSchema(), definitions, dbErrors));
    // Relies on the definition just added standing last in the collection, at index count minus
    // one.
    const XiDbDatabase shop = Root().Definitions().At(Root().Definitions().GetCount() - 1)->database;
    ASSERT_TRUE(shop.IsSet());
    ASSERT_TRUE(shop->Create(XiString("shop"), XiString(), XiString(), XiString()));
    // Create has left the four files on disk, and closing the database makes the checkpoint ask
    // for the files through the dialog.
    ASSERT_TRUE(shop->Close(true));
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    // The note, then the file dialog: first cancelled, then answered.
    answers = {"1", "", "1", folder + "/shop.dat"};
    // Uses up the first two answers: "1" for the note and the empty one that cancels the dialog.
    // The next call gets the other two, so the order of the answers must match the order of the
    // calls.
    Controller().CheckpointDatabase(XiString("Shop"));
    // The one row has stood there since Begin, so the cancelled checkpoint added none.
    EXPECT_EQ(SubItems().size(), 1u) << "a cancelled dialog records nothing";
    Controller().CheckpointDatabase(XiString("Shop"));
    const std::vector<Record> rows = SubItems();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("EventType"), "230");
    // The dialog was answered with the .dat file, but the row holds the path without its ending,
    // because the whole set is meant.
    EXPECT_EQ(rows[1].at("FileName"), folder + "/shop");
    // The copy's name is the database's name followed by four digits, 0000 for this first copy.
    EXPECT_EQ(rows[1].at("CopyFileName"), "Shop0000");
    for (const char* ending : {".inf", ".dat", ".idx", ".def"})
        EXPECT_EQ(Contents(folder + "/TestSuiteData/Shop0000" + ending), Contents(folder + "/shop" + ending))
            << ending;
    EXPECT_FALSE(shop->IsOpen()) << "a closed database stays closed";
}

TEST_F(RecorderTest, SnapshotsListTheOpenRuntimeWindowsButTestAndClosedOnes) {
    DefineSuite();
    XiHandle<XiCvWindowImp> first = Open({}, {}, "Orders");
    XiHandle<XiCvWindowImp> second = Open({}, {}, "Orders");
    XiHandle<XiCvWindowImp> tool = Open({}, {}, "Tool");
    // Marks the third window as a test window before recording begins, because the snapshot read
    // below is the one that Begin takes.
    Controller().AddTestWindow(tool->GetNativeWindow());
    Controller().AddTestWindow(XinWindowMainFrameGet());
    EXPECT_EQ(Controller().GetTestWindowCount(), 1) << "the main frame is never a test window";
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    // The first row of a recording is the application state, and its FileName leads to the
    // snapshot's text.
    const std::string text = Contents(SubItems()[0].at("FileName"));
    // Three windows are open, but the one added as a test window is not listed, which leaves two.
    EXPECT_EQ(Count(text, "Window {"), 2u) << text;
    // npos is the largest size_t, so "less than npos" means that the text was found.
    EXPECT_LT(text.find("Orders"), std::string::npos);
    EXPECT_EQ(text.find("Tool"), std::string::npos) << "a test window is left out";
    Controller().EndRecording();

    // Only test windows and closed windows: a root without children.
    first->Close(0);
    second->Close(0);
    // Lets the events pending after the two closes run before the next snapshot is taken.
    plat::PumpUntilIdle();
    ASSERT_TRUE(Begin(kXiTestTimingNone, "Second"));
    // The second recording's row is the newest, so it is read from the end of the list and not
    // from its start.
    const std::string empty = Contents(SubItems().back().at("FileName"));
    EXPECT_EQ(Count(empty, "Window {"), 0u) << empty;
    EXPECT_LT(empty.find("ApplicationState"), std::string::npos) << empty;
}

TEST_F(RecorderTest, AScreenImageIsA24BitBitmapOfTheWindowWhateverTheFileIsNamed) {
    DefineSuite();
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    Controller().CheckpointScreenImage(0);
    Controller().CheckpointScreenImage(7); // no window of that kind
    const std::vector<Record> rows = SubItems();
    // One row is from Begin and one from the first call. The call with 7 adds nothing, which also
    // makes rows[1] the image of the main frame.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("EventKeyMode"), "0");
    const std::string path = rows[1].at("FileName");
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    const std::string bmp = Contents(path);
    // A bitmap file opens with a 14-byte file header and a 40-byte info header, 54 bytes together.
    // The test stops here if they are not there, since the reads below go as far as byte 33.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(Le32(bmp, 2), bmp.size()) << "the file size field";
    // The info header starts at byte 14 with its own size.
    EXPECT_EQ(Le32(bmp, 14), 40u);
    XinRect frame{};
    XinWindowRectGet(XinWindowMainFrameGet(), &frame);
    // Width and height are signed in the header, at bytes 18 and 22, so they are converted back
    // before they are compared with the frame's extent.
    EXPECT_EQ(int32_t(Le32(bmp, 18)), frame.right - frame.left);
    EXPECT_EQ(int32_t(Le32(bmp, 22)), frame.bottom - frame.top) << "positive: bottom-up";
    // The depth is a 16-bit field at byte 28. Le32 also picks up the first two bytes of the
    // compression field behind it, and the mask drops them.
    EXPECT_EQ(Le32(bmp, 28) & 0xFFFF, 24u);
    EXPECT_EQ(Le32(bmp, 30), 0u) << "uncompressed";
}

TEST_F(RecorderTest, ACheckpointWhoseFileCannotBeMadeWholeLeavesNoRowAndNoFile) {
    DefineSuite();
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    // Sorted, because a directory iterator gives its entries in no fixed order and the two lists
    // are compared element by element.
    const auto filesNow = [&] {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/TestSuiteData"))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    // Taken after Begin, so that the file of the recording's own first snapshot is in both lists
    // and only leftovers of the failed checkpoints would show.
    const std::vector<std::string> before = filesNow();
    Controller().CheckpointFile(XiString("missing.txt"));
    Controller().CheckpointDatabase(XiString("NotADatabase"));
    // A source that opens but cannot be read: a folder.
    std::filesystem::create_directory(folder + "/adir");
    Controller().CheckpointFile(XiString("adir"));
    // Only the row from Begin is there: none of the three failed checkpoints left one.
    EXPECT_EQ(SubItems().size(), 1u);
    EXPECT_EQ(filesNow(), before);
}

TEST_F(RecorderTest, CopyFileKeepsNoPartialCopyAndNeverWritesThroughWhatIsUnderTheName) {
    // 20000 bytes is twice the 10000 of the size limit used below, so the limited copy breaks off
    // after some bytes are already written.
    std::ofstream(folder + "/source.bin", std::ios::binary) << std::string(20000, 'x');
    // The mode is set outright, since that of a new file depends on the umask. 0640 also differs
    // from the 0644 that a new file gets under the common umask 022, so a copy with a default mode
    // would be noticed.
    ASSERT_EQ(::chmod((folder + "/source.bin").c_str(), 0640), 0);
    const std::string outside = folder + "/outside.txt";
    // What stands under the destination's name before the copy.
    enum class Before { kNothing, kReservedEmpty, kLinkToAFile, kDanglingLink, kFileWithBytes };
    struct Case {
        const char* name;
        std::string source, destination;
        // What the loop puts under the destination's name before it calls CopyFile.
        Before before;
        // The expected result of CopyFile. It also selects which checks on the destination follow.
        bool copied;
    } const cases[] = {
        {"a whole copy", folder + "/source.bin", folder + "/copy.bin", Before::kNothing, true},
        {"into the name a checkpoint reserved", folder + "/source.bin", folder + "/reserved.bin",
         Before::kReservedEmpty, true},
        {"no source", folder + "/none.bin", folder + "/copy2.bin", Before::kNothing, false},
        {"a source that cannot be read", folder, folder + "/copy3.bin", Before::kNothing, false},
        {"a write that fails past the file size limit", folder + "/source.bin", folder + "/cut.bin",
         Before::kNothing, false},
        {"no folder for the copy", folder + "/source.bin", folder + "/no/copy.bin", Before::kNothing, false},
        {"a link to another file", folder + "/source.bin", folder + "/link.bin", Before::kLinkToAFile, false},
        {"a link to nowhere", folder + "/source.bin", folder + "/dangling.bin", Before::kDanglingLink, false},
        {"a file that is not empty", folder + "/source.bin", folder + "/full.bin", Before::kFileWithBytes,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again in each round, so that a copy that went through a link in one case cannot
        // blur the result of the next.
        std::ofstream(outside) << "keep";
        // The dangling link must lead to no file, so that a file found here after the copy can
        // only have come through the link.
        std::filesystem::remove(folder + "/nowhere.txt");
        switch (c.before) {
        case Before::kNothing:
            break;
        case Before::kReservedEmpty:
            // The stream is closed as soon as it is made and leaves an empty file, the state of a
            // name that is reserved but not yet filled.
            std::ofstream{c.destination};
            break;
        case Before::kLinkToAFile:
            std::filesystem::create_symlink(outside, c.destination);
            break;
        case Before::kDanglingLink:
            // A symbolic link may name a file that does not exist, so nothing has to be made at
            // its target.
            std::filesystem::create_symlink(folder + "/nowhere.txt", c.destination);
            break;
        case Before::kFileWithBytes:
            std::ofstream(c.destination) << "someone else's";
            break;
        }
        // A limit below the source's size makes the copy's writes fail part way.
        const bool limited = c.destination == folder + "/cut.bin";
        bool copied;
        {
            // The block holds the limit around the copy alone. The checks after it, and the files
            // that the next round writes, lie outside.
            qn_test::FileSizeLimit limit(limited ? 10000 : 0);
            ASSERT_TRUE(limit.IsSet());
            copied = XiCvTestControllerImp::CopyFile(XiString(c.source.c_str()), XiString(c.destination.c_str()));
        }
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(Contents(outside), "keep") << "nothing is written through a link";
        EXPECT_FALSE(std::filesystem::exists(folder + "/nowhere.txt"));
        if (c.copied) {
            EXPECT_EQ(Contents(c.destination), Contents(c.source));
            struct stat info {};
            ASSERT_EQ(::stat(c.destination.c_str(), &info), 0);
            // st_mode also holds the file type, which the mask removes: 0100640 & 0777 is 0640.
            EXPECT_EQ(info.st_mode & 0777, 0640u) << "the copy is no more readable than its source";
        } else if (c.before == Before::kNothing || c.before == Before::kReservedEmpty) {
            // Nothing may stay under the name after a failed copy, not even the bytes written
            // before the size limit struck.
            EXPECT_FALSE(std::filesystem::exists(c.destination));
        } else {
            // The link cases pass by the first half, as the link itself must still stand, and the
            // full file by the second, as its text must be unchanged.
            EXPECT_TRUE(std::filesystem::is_symlink(c.destination) || Contents(c.destination) == "someone else's")
                << "what was under the name is left as it was";
        }
    }
}

TEST(TempFileName, NamesArePrefixHexAndTmpMadeExclusivelyInTheFolder) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/qntmpXXXXXX";
    // mkdtemp replaces the six X in place and makes the folder, so it needs writable characters,
    // and pattern holds the real path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(plat::MakeTempFile(folder, "bmpx"));
    for (const std::string& path : made) {
        SCOPED_TRACE(path);
        // rfind with position 0 can match only at the start, which makes this a prefix test. It
        // must hold before the next line cuts the path by fixed lengths.
        ASSERT_EQ(path.rfind(folder + "/bmp", 0), 0u);
        // Cuts off "/bmp" in front and ".tmp" behind, eight characters in all. With a folder of 6
        // characters and the name bmp1F.tmp the path has 16, so 2 remain: "1F". The fourth letter
        // of the prefix "bmpx" would fail the hex check here, so it must not reach the name.
        const std::string digits = path.substr(folder.size() + 4, path.size() - folder.size() - 8);
        EXPECT_GE(digits.size(), 1u);
        EXPECT_LE(digits.size(), 4u);
        EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
        // The file itself exists already, empty, and that keeps the name taken: file_size would
        // throw if there were none.
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
    }
    EXPECT_NE(made[0], made[1]);
    EXPECT_NE(made[1], made[2]);
    // A folder that does not exist gives an empty string in place of a path.
    EXPECT_TRUE(plat::MakeTempFile(folder + "/missing", "app").empty());
    // A relative folder gives an absolute path.
    {
        // The current folder belongs to the whole process, so the guard must bring it back before
        // other tests run. It is made before the change and acts at the end of this block.
        plat::DirectoryGuard back;
        ASSERT_TRUE(std::filesystem::exists(folder));
        std::filesystem::current_path(std::filesystem::path(folder).parent_path());
        const std::string relative =
            plat::MakeTempFile(std::filesystem::path(folder).filename().string(), "win");
        EXPECT_EQ(relative.rfind(folder + "/win", 0), 0u) << relative;
    }
    EXPECT_NE(std::filesystem::current_path().string(), std::filesystem::path(folder).parent_path().string())
        << "the guard went back";
    std::filesystem::remove_all(folder);
}

// A folder of the test's own under the system's temporary folder.
class ScratchFolder {
public:
    // If the folder cannot be made, path stays empty. Both tests that use the class check this
    // before they touch a file.
    ScratchFolder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/qnbesideXXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code reports a failed removal there instead of throwing,
        // which a destructor must not do.
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// Takes over the descriptor and closes it whatever the outcome. A write of fewer bytes than asked
// counts as a failure.
bool WriteAndClose(int fd, const std::string& text) {
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands to the left of && so that it runs even when the write failed; the other way
    // round, a failed write would leave the descriptor open.
    return ::close(fd) == 0 && written;
}

TEST(FileBeside, AReplacedFileKeepsItsModeAndANewOneGetsANewFilesMode) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    filemodes::UmaskScope mask;
    for (const int mode : filemodes::kKeptModes) {
        SCOPED_TRACE(mode);
        const std::string target = (folder.path / "data.txt").string();
        std::ofstream(target) << "old";
        filemodes::SetMode(target, mode);
        // Not const, because CreateBeside may change the name it is given; the test after this one
        // gets another name back.
        std::string temporary = target + ".tmp";
        const int fd = plat::CreateBeside(temporary, target);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(temporary, target + ".tmp");
        // Nobody else reads the new text before it is the file.
        EXPECT_EQ(filemodes::ModeOf(temporary), 0600);
        ASSERT_TRUE(WriteAndClose(fd, "new"));
        ASSERT_TRUE(plat::ReplaceFile(temporary.c_str(), target.c_str()));
        EXPECT_EQ(Contents(target), "new");
        // The temporary file was 0600 a moment ago, so the replacement has to carry over the old
        // target's mode.
        EXPECT_EQ(filemodes::ModeOf(target), mode);
        EXPECT_FALSE(std::filesystem::exists(temporary));
        // Removes the target so that the next mode is set on a newly made file.
        std::filesystem::remove(target);
    }
    // Onto a path where no file is yet: the file is made as a new file is,
    // through either way of moving it.
    for (const bool resolved : {true, false}) {
        SCOPED_TRACE(resolved);
        const std::string target = (folder.path / "fresh.txt").string();
        std::string temporary = target + ".tmp";
        const int fd = plat::CreateBeside(temporary, target);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteAndClose(fd, "first"));
        ASSERT_TRUE(resolved ? plat::ReplaceFile(temporary.c_str(), target.c_str())
                             : plat::ReplaceKeepingMode(temporary.c_str(), target.c_str()));
        EXPECT_EQ(Contents(target), "first");
        EXPECT_EQ(filemodes::ModeOf(target), filemodes::kNewFileMode);
        std::filesystem::remove(target);
    }
    // No folder to make it in.
    std::string nowhere = (folder.path / "missing" / "data.txt.tmp").string();
    EXPECT_LT(plat::CreateBeside(nowhere, (folder.path / "missing" / "data.txt").string()), 0);
    // errno is read directly after the failed call, before another call can overwrite it.
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileBeside, WhatStandsAtTheTemporarysNameIsPassedOverNotFollowed) {
    ScratchFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::filesystem::path victim = folder.path / "victim.txt";
    const std::filesystem::path target = folder.path / "data.txt";
    const std::filesystem::path taken = folder.path / "data.txt.tmp";
    struct Case {
        const char* name;
        // Tells the checks at the end of a round whether a link or a plain file must still be at
        // the taken name.
        bool link;
        void (*plant)(const std::filesystem::path& victim, const std::filesystem::path& at);
    } cases[] = {
        {"a link to another file", true,
         [](const std::filesystem::path& to, const std::filesystem::path& at) {
             std::filesystem::create_symlink(to, at);
         }},
        {"a link to no file yet", true,
         [](const std::filesystem::path& to, const std::filesystem::path& at) {
             // Removes the file written at the start of the round, so that the link leads nowhere.
             std::filesystem::remove(to);
             std::filesystem::create_symlink(to, at);
         }},
        {"a file left there", false,
         [](const std::filesystem::path&, const std::filesystem::path& at) { std::ofstream(at) << "left"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written anew in each round, because one case deletes the victim and each
        // finished round has replaced the target.
        std::ofstream(victim) << "secret";
        std::ofstream(target) << "old";
        c.plant(victim, taken);
        // Read after plant, which may have removed the victim; "(none)" then stands for a missing
        // file.
        const std::string before = std::filesystem::exists(victim) ? Contents(victim) : "(none)";
        std::string temporary = taken.string();
        const int fd = plat::CreateBeside(temporary, target.string());
        ASSERT_GE(fd, 0);
        // With data.txt.tmp taken, the file is made as data.txt.tmp.1, and the caller learns that
        // name through its own string.
        EXPECT_EQ(temporary, taken.string() + ".1");
        ASSERT_TRUE(WriteAndClose(fd, "new"));
        ASSERT_TRUE(plat::ReplaceFile(temporary.c_str(), target.c_str()));
        EXPECT_EQ(Contents(target.string()), "new");
        // One comparison covers both harms: a victim whose text changed, and a file that came into
        // being through the dangling link.
        EXPECT_EQ(std::filesystem::exists(victim) ? Contents(victim) : "(none)", before);
        if (c.link)
            EXPECT_TRUE(std::filesystem::is_symlink(taken));
        else
            EXPECT_EQ(Contents(taken.string()), "left");
        // Removes the link itself and not what it leads to. The name must be free again, as
        // create_symlink throws when something is already there.
        std::filesystem::remove(taken);
    }
}

} // namespace
} // namespace testrectest
