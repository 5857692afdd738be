// Finding, loading, upgrading and saving report files, the save prompts,
// the two settings prompts and the commands that need no output.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gdi/printer.h"
#include "platform/window/test_answerer.h"
#include "project/project.h"
#include "report/doc/report_makers.h"
#include "tests/platform/os/file_modes.h"
#include "tests/report/doc/report_file_fixture.h"

namespace reporttest {
namespace {

namespace fs = std::filesystem;

// Adds a remembered working directory and, on request, a main project with a search path. Loading
// and the file dialogs can move the working directory, which belongs to the whole process.
class ReportFilesTest : public ReportFileTest {
protected:
    void SetUp() override {
        ReportFileTest::SetUp();
        ASSERT_TRUE(plat::GetCurrentDir(startDir));
    }
    void TearDown() override {
        if (project.IsSet())
            project->SetModified(false); // a project of no file is not saved
        (void)plat::SetCurrentDir(startDir.c_str());
        ReportFileTest::TearDown();
    }
    // Needed just by tests that load without a directory. The project is kept in the fixture so
    // that TearDown can clear its modified flag.
    void SetSearchPath(const std::string& path) {
        project = XiMake<XiResProjectImp>(XiString("main"), XiError(), XiString(), XiString(), XiString(),
                                          XiString());
        project->SetSearchPath(XiString(path.c_str()));
        application->Projects().SetMainProject(project);
    }
    // A binary report with one Page Break, saved under the folder.
    void SaveSample(const std::filesystem::path& folder, const std::string& name) {
        // A failed assertion in here ends this helper and not the test that called it.
        std::filesystem::create_directories(folder);
        const auto report = NewReport();
        report->Clear(); // the binary form
        // Added after Clear, which would remove the line again.
        AddLines(*report, "P");
        ASSERT_TRUE(report->Save(XiString(folder.string().c_str()), XiString(name.c_str())));
    }
    std::string Current() const {
        std::string current;
        plat::GetCurrentDir(current);
        return current;
    }

    std::string startDir;
    XiHandle<XiResProjectImp> project;
};

// A line that cannot be written in either form, as on a full disk.
class UnwritableLine : public XiRwReportLineImp {
    XI_TYPE_KIND(UnwritableLine, XiRwReportLineImp)

public:
    explicit UnwritableLine(const XiHandle<XiRwReportLineGroupImp>& group)
        : XiRwReportLineImp(group, kRwLinePageBreak, 1) {}
    bool ReadBinary(std::istream&) override { return true; }
    bool WriteBinary(std::ostream& out) const override {
        // Puts some bytes out before it fails, so a save that wrote straight over the old file
        // would be seen to damage it.
        out.write("partial", 7);
        return false;
    }
    bool WriteText(XiResNodeBuilder&) const override { return false; }
};

std::string Message(int32_t id) {
    XiString text;
    LookupString(text, id);
    return text.c_str();
}

TEST_F(ReportFilesTest, LoadLooksInTheDirectoryThenAlongTheSearchPath) {
    SaveSample(dir / "second", "found.rpt");
    SaveSample(dir / "here", "local.rpt");
    // The blank and tab after the semicolon are deliberate: they must not become part of the
    // second folder's name. The first folder exists but lacks the file, so the search has to go
    // on.
    SetSearchPath((dir / "first").string() + "; \t" + (dir / "second").string());
    std::filesystem::create_directories(dir / "first");

    const auto report = NewReport();
    ASSERT_TRUE(report->Load(XiString(), XiString("found.rpt")));
    // The report takes the folder in which the file was found, so a later save goes back there.
    EXPECT_EQ(Text(report->directory), (dir / "second").string());
    EXPECT_EQ(Text(report->fileName), "found.rpt");
    EXPECT_EQ(report->Lines().GetLineCount(), 3);
    // Loading from another folder leaves the working directory as it was.
    EXPECT_EQ(Current(), startDir);

    // Found in the current directory with an empty directory: ".".
    ASSERT_TRUE(plat::SetCurrentDir((dir / "here").string().c_str()));
    const auto local = NewReport();
    ASSERT_TRUE(local->Load(XiString(), XiString("local.rpt")));
    EXPECT_EQ(Text(local->directory), ".");
    EXPECT_EQ(Current(), (dir / "here").string());

    application->warnings.clear();
    const auto missing = NewReport();
    EXPECT_FALSE(missing->Load(XiString(), XiString("nowhere.rpt")));
    XiString notFound;
    // Message 803 takes the file name as an argument, so the expected text is built by the same
    // lookup with the same name.
    LookupString(notFound, 803, XiString("nowhere.rpt"));
    EXPECT_EQ(application->warnings, std::vector<std::string>{notFound.c_str()});

    application->warnings.clear();
    // A directory that is given but does not exist is reported with 804. The search path is not
    // tried, although found.rpt could be found along it.
    EXPECT_FALSE(missing->Load(XiString((dir / "absent").string().c_str()), XiString("found.rpt")));
    EXPECT_EQ(application->warnings, std::vector<std::string>{Message(804)});
}

TEST_F(ReportFilesTest, AnOldFileIsUpgradedInTheOrientationItsWidthAsks) {
    // Works on a copy, because loading an old file writes the upgraded form back over it.
    std::filesystem::copy_file(std::string(QN_REPORT_GOLDEN_DIR) + "/v150.rpt", dir / "wide.rpt");
    const auto report = NewReport();
    ASSERT_TRUE(report->Load(XiString(dir.string().c_str()), XiString("wide.rpt")));
    // The golden file is 900 wide, in hundredths of an inch. Nine inches do not fit across a
    // portrait Letter page of 8.5, so landscape is chosen.
    EXPECT_EQ(report->orientation, 1);
    EXPECT_EQ(report->GetWidth(), 1008) << "landscape Letter less the margins, at screen resolution";
    EXPECT_EQ(FileBytes(Path("wide.rpt")).substr(0, 7), "AHRW200");
    // The rewrite leaves no second file next to the upgraded one.
    EXPECT_EQ(Files(), std::vector<std::string>{"wide.rpt"});

    // A load the user cancels at the save prompt writes nothing.
    std::filesystem::copy_file(std::string(QN_REPORT_GOLDEN_DIR) + "/v150.rpt", dir / "old.rpt");
    const std::string old = FileBytes(Path("old.rpt"));
    // Makes the next load ask about unsaved changes first; the answer 2 is Cancel.
    report->MarkModified();
    scripted->askAnswers = {2};
    EXPECT_FALSE(report->Load(XiString(dir.string().c_str()), XiString("old.rpt")));
    // The prompt has to come before the upgrade: were the file converted first, a cancelled load
    // would already have changed it.
    EXPECT_EQ(FileBytes(Path("old.rpt")), old);
    EXPECT_EQ(FileBytes(Path("wide.rpt")).substr(0, 7), "AHRW200");
    EXPECT_EQ(scripted->questions, std::vector<std::string>{"Save Changes to wide.rpt? [Save|Discard|Cancel]"});
}

TEST_F(ReportFilesTest, SavingAsksForANameAndKeepsTheForm) {
    const auto report = NewReport();
    EXPECT_EQ(report->GetTextForm(), 1) << "a new report is saved as text";
    // The name is given without an extension, and the save adds it: x becomes x.rpt.
    scripted->fileAnswers = {{dir.string(), "x"}};
    ASSERT_TRUE(report->Save(XiString(), XiString()));
    ASSERT_EQ(scripted->fileDialogs.size(), 1u);
    // The recorded text is the title, the proposed folder and name, the type and the direction.
    // With no name given the dialog proposes unknown.rpt in the current folder.
    EXPECT_EQ(scripted->fileDialogs[0], "Save as... " + startDir + " unknown.rpt rpt save");
    EXPECT_EQ(Current(), startDir) << "the dialog's folder does not stay current";
    EXPECT_EQ(Text(report->fileName), "x.rpt");
    EXPECT_EQ(FileBytes(Path("x.rpt")).substr(0, 8), "Report {");

    report->Clear();
    EXPECT_EQ(report->GetTextForm(), 0) << "after New the binary form";
    report->HandleCommand(nullptr, kRwCommandTextForm);
    // The command switches between the two forms, so running it twice goes from binary to text and
    // back, and y.rpt is written as binary.
    report->HandleCommand(nullptr, kRwCommandTextForm);
    EXPECT_EQ(report->GetTextForm(), 0);
    ASSERT_TRUE(report->Save(XiString(dir.string().c_str()), XiString("y.rpt")));
    EXPECT_EQ(FileBytes(Path("y.rpt")).substr(0, 4), "AHRW");

    // A dialog that is confirmed with an empty name counts as a failed save and warns once. That
    // uses up the only answer, so the next SaveAs meets a cancelled dialog.
    scripted->fileAnswers = {{dir.string(), ""}};
    application->warnings.clear();
    EXPECT_FALSE(report->SaveAs(XiString(), XiString()));
    ASSERT_EQ(application->warnings.size(), 1u);
    EXPECT_FALSE(report->SaveAs(XiString(), XiString())) << "cancelled";

    // Into a folder that is not there: message 804, nothing written.
    application->warnings.clear();
    EXPECT_FALSE(report->Save(XiString((dir / "absent").string().c_str()), XiString("z.rpt")));
    EXPECT_EQ(application->warnings, std::vector<std::string>{Message(804)});
    EXPECT_EQ(Files(), (std::vector<std::string>{"x.rpt", "y.rpt"}));
}

TEST_F(ReportFilesTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    SaveSample(dir, "keep.rpt");
    const std::string old = FileBytes(Path("keep.rpt"));
    // Both forms are tried because a line is written through WriteBinary for one and WriteText for
    // the other, and either may fail.
    for (const uint8_t form : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(form ? "text" : "binary");
        const auto report = NewReport();
        report->SetTextForm(form);
        XiRwReportLineGroupImp& group = report->Lines();
        // Index 1 lies between Report Start and Report End, so the failure comes after the save
        // has begun.
        group.InsertAt(XiMake<UnwritableLine>(XiHandle<XiRwReportLineGroupImp>(&group)), 1);
        application->warnings.clear();
        EXPECT_FALSE(report->Save(XiString(dir.string().c_str()), XiString("keep.rpt")));
        EXPECT_EQ(application->warnings, std::vector<std::string>{Message(812)});
        EXPECT_EQ(FileBytes(Path("keep.rpt")), old);
        // The folder holds the old file alone, so whatever the failed save created is gone again.
        EXPECT_EQ(Files(), std::vector<std::string>{"keep.rpt"});
    }
}

TEST_F(ReportFilesTest, ASavedReportKeepsItsFilesModeInEitherForm) {
    filemodes::UmaskScope mask;
    SaveSample(dir, "shared.rpt");
    // A file that did not exist before gets the mode of a new file. The loops below cover a file
    // that is being replaced.
    EXPECT_EQ(filemodes::ModeOf(Path("shared.rpt")), filemodes::kNewFileMode);
    for (const uint8_t form : {uint8_t{0}, uint8_t{1}}) {
        for (const int mode : filemodes::kKeptModes) {
            // The mode appears in decimal here: octal 640 is shown as 416.
            SCOPED_TRACE(std::string(form ? "text " : "binary ") + std::to_string(mode));
            // Set before each save, because a save that replaces the file with a new one would
            // lose this mode unless it is carried over.
            filemodes::SetMode(Path("shared.rpt"), mode);
            const auto report = NewReport();
            report->SetTextForm(form);
            AddLines(*report, "P");
            ASSERT_TRUE(report->Save(XiString(dir.string().c_str()), XiString("shared.rpt")));
            EXPECT_EQ(FileBytes(Path("shared.rpt")).substr(0, 4), form ? "Repo" : "AHRW");
            EXPECT_EQ(filemodes::ModeOf(Path("shared.rpt")), mode);
            EXPECT_EQ(Files(), std::vector<std::string>{"shared.rpt"});
        }
    }
}

TEST_F(ReportFilesTest, ClosingAsksToSaveChanges) {
    struct Case {
        const char* name;
        // The position of the button in [Save|Discard|Cancel], counted from 0.
        int32_t answer;
        bool confirmed;
        bool saved;
    } const cases[] = {
        {"save", 0, true, true},
        {"discard", 1, true, false},
        {"cancel", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, so that its existence below depends on this case
        // alone.
        std::filesystem::remove(Path("c.rpt"));
        const auto report = NewReport();
        report->directory = XiString(dir.string().c_str());
        report->fileName = XiString("c.rpt");
        AddLines(*report, "P");
        report->MarkModified();
        scripted->askAnswers = {c.answer};
        scripted->questions.clear();
        EXPECT_EQ(report->ConfirmClose(), c.confirmed);
        EXPECT_EQ(scripted->questions, std::vector<std::string>{"Save Changes to c.rpt? [Save|Discard|Cancel]"});
        EXPECT_EQ(std::filesystem::exists(Path("c.rpt")), c.saved);
        // A confirmed close empties the report down to its start and end lines, whether the
        // changes were saved or discarded. After Cancel the page break is still there, which makes
        // three.
        EXPECT_EQ(report->Lines().GetLineCount(), c.confirmed ? 2 : 3);

        report->directory = XiString(dir.string().c_str());
        report->fileName = XiString("c.rpt"); // ConfirmClose forgot the file
        report->MarkModified();
        scripted->askAnswers = {c.answer};
        EXPECT_EQ(report->QueryClose(), c.confirmed);
    }
    const auto unchanged = NewReport();
    scripted->questions.clear();
    // Without changes the report closes with no question. No answer is scripted either, so a
    // question would be cancelled and the close refused.
    EXPECT_TRUE(unchanged->QueryClose());
    EXPECT_TRUE(scripted->questions.empty());
}

TEST_F(ReportFilesTest, TheSettingsPromptsAskAgainUntilTheEntryFits) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        // Hundredths of an inch: the entry 7.5 becomes 750.
        int16_t width;
        // One for each refused entry. In the second case 1.5 lies below 2.00 and 17.5 above 17.00,
        // so there are two before 8 is accepted as 800.
        std::vector<std::string> warnings;
    } const cases[] = {
        {"7.5", {"7.5"}, 750, {}},
        {"too narrow, then too wide, then fine",
         {"1.5", "17.5", "8"},
         800,
         {"Width must be between  2.00 and 17.00", "Width must be between  2.00 and 17.00"}},
        {"the current width closes the prompt", {"6.5"}, 650, {}},
        {"cancelled", {}, 650, {}},
    };
    const auto report = NewReport();
    report->SetWidth(650);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives 650 in each case, either directly or because that is the expected width too, so
        // the first prompt proposes 6.5 every time.
        report->SetWidth(c.width == 750 || c.width == 800 ? 650 : c.width);
        // Comes after the width is set, so that just the command can mark the report as modified.
        report->ClearModified();
        scripted->promptAnswers = c.entries;
        scripted->prompts.clear();
        application->warnings.clear();
        report->HandleCommand(nullptr, kRwCommandWidth);
        EXPECT_EQ(report->GetWidth(), c.width);
        EXPECT_EQ(application->warnings, c.warnings);
        // A cancelled prompt uses no entry but is still shown once.
        EXPECT_EQ(scripted->prompts.size(), c.entries.empty() ? 1u : c.entries.size());
        EXPECT_EQ(scripted->prompts[0], "Report width in inches: 6.5");
        // Entering the width the report already has is not a change.
        EXPECT_EQ(report->IsModified(), c.width != 650);
    }

    // 0 is refused with a warning and 12 is taken. The second prompt still proposes 10, since a
    // refused entry leaves the setting alone.
    scripted->promptAnswers = {"0", "12"};
    scripted->prompts.clear();
    application->warnings.clear();
    report->HandleCommand(nullptr, kRwCommandExportChars);
    EXPECT_EQ(report->exportCharsPerInch, 12);
    EXPECT_EQ(application->warnings, std::vector<std::string>{"Must be greater than zero."});
    EXPECT_EQ(scripted->prompts,
              (std::vector<std::string>{"Export characters per inch of column width: 10",
                                        "Export characters per inch of column width: 10"}));
}

} // namespace
} // namespace reporttest

namespace reporttest {
namespace {

// Globals, because the function that fills them is a free function with no fixture at hand. They
// are reset for each test and each printing case.
int xiPrints = 0;
bool recordSeen = false;

void RecordXiPrint(const XiHandle<XiRwReportImp>& report, XinPrinterRecord* record) {
    ++xiPrints;
    // While printing runs, the report must hold the very record that was passed in. The tests then
    // check that the pointer is null once the command has returned.
    recordSeen = record != nullptr && report->printRecord == record;
}

// Replaces the printing step with the recorder above and offers one test printer, so the print
// commands can run to their end without producing output.
class ReportCommandsTest : public ReportFilesTest {
protected:
    void SetUp() override {
        ReportFilesTest::SetUp();
        XiRwReportMakers makers;
        makers.xiPrint = RecordXiPrint;
        // Setting the makers returns the ones in use before. They are kept and put back in
        // TearDown, so later tests get the real printing step again.
        before = XiRwSetReportMakers(makers);
        xiPrints = 0;
        recordSeen = false;
        plat::SetTestPrinters({{"Office", Path("office.pdf"), 300}});
    }
    void TearDown() override {
        plat::SetTestPrinters({});
        XiRwSetReportMakers(before);
        ReportFilesTest::TearDown();
    }
    XiRwReportMakers before;
};

TEST_F(ReportCommandsTest, PrintRunsOnTheChosenPrinterAndNothingAfterACancel) {
    struct Case {
        const char* name;
        std::string answer;
        int prints;
    } const cases[] = {{"chosen", "Office", 1}, {"cancelled", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xiPrints = 0;
        recordSeen = false;
        plat::SetTestAnswerer([&](const plat::TestQuestion& question) {
            // Answers the print dialog with a printer name, where an empty answer cancels it.
            // Other questions get the answer 1.
            return question.kind == plat::TestQuestionKind::kPrint ? c.answer : std::string("1");
        });
        const auto report = NewReport();
        report->HandleCommand(nullptr, kRwCommandPrint);
        EXPECT_EQ(xiPrints, c.prints);
        // Stays false after a cancel, as the recorder is not called at all.
        EXPECT_EQ(recordSeen, c.prints > 0);
        EXPECT_EQ(report->printRecord, nullptr) << "the record is released";
    }
}

TEST_F(ReportCommandsTest, WritePdfAsksAgainForAFileThatCannotBeWritten) {
    {
        // The unnamed stream closes at the end of the statement, so the text is in the file before
        // its permissions are taken away.
        std::ofstream(Path("locked.pdf")) << "old";
    }
    fs::permissions(Path("locked.pdf"), fs::perms::owner_read);
    // The superuser can write despite the mode bits. Then the first file is accepted and the
    // dialog appears once, so the repeated question is checked just where the lock works.
    const bool enforced = ::access(Path("locked.pdf").c_str(), W_OK) != 0; // not as the superuser
    // Two answers for two dialogs: the first file cannot be written, the second can.
    scripted->fileAnswers = {{dir.string(), "locked.pdf"}, {dir.string(), "fresh.pdf"}};
    const auto report = NewReport();
    report->HandleCommand(nullptr, kRwCommandWritePdf);
    if (enforced) {
        ASSERT_EQ(scripted->fileDialogs.size(), 2u);
        EXPECT_FALSE(scripted->questions.empty()) << "message 783 in the error dialog";
    }
    EXPECT_EQ(scripted->fileDialogs[0], "Save report as... " + startDir + " report.pdf pdf save");
    // One print run in either case: a refused file leads back to the dialog, not to printing.
    EXPECT_EQ(xiPrints, 1);
    EXPECT_TRUE(recordSeen);
    EXPECT_EQ(report->printRecord, nullptr);
    EXPECT_EQ(Current(), startDir);
    std::error_code ignored; // the chosen file may have been replaced
    fs::permissions(Path("locked.pdf"), fs::perms::owner_all, ignored);
}

} // namespace
} // namespace reporttest
