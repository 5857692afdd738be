// The report statements over a saved report: what Print, WritePDF, Export
// and Design do with their arguments, read back from the files they write.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cups/cups.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <filesystem>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "platform/gdi/printer.h"
#include "platform/os/directory.h"
#include "platform/window/test_answerer.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/output/report_actions.h"
#include "report/output/report_print.h"
#include "report/output/text_export.h"
#include "runtime/app/context.h"
#include "script/model/action_factory.h"
#include "tests/core/file_size_limit.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/platform/gdi/private_cups.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {
namespace {

namespace fs = std::filesystem;

constexpr XiResKeywordId kDesign = 3995, kPrint = 3996, kExport = 3998, kWritePdf = 3060;
constexpr XiResKeywordId kFile = 3058, kPrinter = 3936, kCopies = 3579, kOrientation = 3482, kDialog = 3178;
constexpr XiResKeywordId kOutput = 3993, kPrompt = 3080;

// One property of a statement's node: a text, a number or a flag.
struct Prop {
    XiResKeywordId id;
    std::string text;
    int32_t number = 0;
    // Make reads text for kText, number for kNumber and neither for kFlag. The default is kText,
    // so Str can stop after the first two members.
    enum { kText, kNumber, kFlag } kind = kText;
};
Prop Str(XiResKeywordId id, const std::string& text) {
    return Prop{id, text};
}
Prop Int(XiResKeywordId id, int32_t number) {
    return Prop{id, std::string(), number, Prop::kNumber};
}
// The 1 stored here is not read: Make sets the value true for each property of kind kFlag.
Prop Flag(XiResKeywordId id) {
    return Prop{id, std::string(), 1, Prop::kFlag};
}

// A test describes a statement as a list of Prop, turns it into an action with Make, executes it
// with Run and then looks at the files it left in folder. Dialogs are answered from the member
// answer and recorded in questions, so a test can tell whether the statement asked anything and
// what it offered.
class ReportActionsTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        (void)XiRwRegisterReportActions(); // a second registration is refused, the first stays
        XiRwRegisterQtPrint();
        XiRwRegisterTextExport();
        // The process id keeps test processes that run side by side apart. The same id can come up
        // again later, so a folder left over under this name is emptied before use.
        folder = fs::path(testing::TempDir()) / ("report_actions_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Kept because the working directory belongs to the whole process and a test below changes
        // it; TearDown goes back to it.
        ASSERT_TRUE(plat::GetCurrentDir(startDir));
        // Each printer writes to its own file, so the file that appears tells which printer was
        // used. Office stands first, and the case without a printer name expects office.pdf, so
        // keep the order.
        plat::SetTestPrinters({{"Office", Path("office.pdf"), 300}, {"Lab", Path("lab.pdf"), 300}});
        // The lambda reads answer when the question comes, not when it is installed, so a test may
        // change it between two runs. An empty answer stands for a cancelled print or file dialog;
        // other kinds of question get "1".
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            questions.push_back(question);
            if (question.kind == plat::TestQuestionKind::kPrint || question.kind == plat::TestQuestionKind::kFile)
                return answer;
            return std::string("1");
        });
        // A 750-wide report of one line, in the binary form.
        const auto report = NewReport();
        report->Clear();
        XiRwReportLineGroupImp& group = report->Lines();
        XiHandle<XiRwReportLineImp> made;
        group.InsertDetail(made, group.LineAt(0), kRwDetailDetail);
        // The tests search for this word in the PDF and text output, so a change here has to be
        // made in them too.
        static_cast<XiRwReportDetailImp&>(*made).ColumnAt(0)->SetTemplate(XiString("statementtext"));
        ASSERT_TRUE(report->Save(XiString(folder.c_str()), XiString("r.rpt")));
        reportPath = Path("r.rpt");
    }
    void TearDown() override {
        plat::SetTestPrinters({});
        (void)plat::SetCurrentDir(startDir.c_str());
        // This comes after the return to startDir, because a test may have left the process inside
        // folder, and the process would then stand in a directory that no longer exists.
        fs::remove_all(folder);
        ReportTest::TearDown();
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    // Builds a composite node of the given type with one child for each property, reads it back
    // through a resource reader, lets the factory make the action and binds it to the
    // application's root context. The checks are EXPECT and not ASSERT because gtest's ASSERT
    // macros return without a value, which does not compile in a function that returns one.
    XiResAction Make(XiResKeywordId type, const std::vector<Prop>& properties) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Statements"), -1));
        EXPECT_TRUE(builder.AddProperty(type, kXiKindComposite));
        for (const Prop& p : properties) {
            const XiResPropertyKind kind =
                p.kind == Prop::kText ? kXiKindString : p.kind == Prop::kNumber ? kXiKindInteger : kXiKindBoolean;
            EXPECT_TRUE(builder.AddProperty(p.id, kind));
            const XiValue value = p.kind == Prop::kText     ? XiValue(p.text.c_str())
                                  : p.kind == Prop::kNumber ? XiValue(p.number)
                                                            : XiValue(true);
            EXPECT_TRUE(builder.SetValue(value));
        }
        EXPECT_TRUE(builder.EndComposite(type));
        // Errors from reading gather in readErrors over all Make calls of one test, so a single
        // check for zero at the end covers each statement the test built.
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
        EXPECT_TRUE(reader->NextInOrder());
        const XiResVariableContext context(application->GetRootContext());
        XiResAction action;
        MakeAction(action, *reader, context);
        EXPECT_TRUE(action.IsSet());
        if (action.IsSet())
            action->Bind(context);
        return action;
    }
    // The result goes into a temporary and is lost. A test that needs the statement's answer calls
    // Execute itself with its own XiValue.
    ExecuteStatus Run(const XiResAction& action) {
        return action->Execute(XiResVariableContext(application->GetRootContext()), XiValue());
    }
    // Cuts the value out of pdfinfo's "Page size:" line. The label is 10 characters long, so the
    // search for the first non-blank starts at + 10, and the text runs to the end of the line, for
    // example "612 x 792 pts (letter)". A missing or unreadable file gives no such line and yields
    // "no PDF", which fails the comparison with a clear text.
    std::string Size(const std::string& pdf) {
        const std::string info = qn_test::CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
        const size_t at = info.find("Page size:");
        if (at == std::string::npos)
            return "no PDF";
        const size_t start = info.find_first_not_of(' ', at + 10);
        return info.substr(start, info.find('\n', at) - start);
    }

    fs::path folder;
    std::string startDir;
    std::string reportPath;
    std::string answer;
    std::vector<plat::TestQuestion> questions;
    XiHandle<XiErrorGroupImp> readErrors = XiMake<XiErrorGroupImp>(0);
};

TEST_F(ReportActionsTest, PrintGoesToTheNamedPrinterAtOnceOrAfterTheDialog) {
    EXPECT_EQ(Run(Make(kPrint, {})), kXiExecuteGoOn) << "no report file: nothing at all";
    EXPECT_FALSE(fs::exists(Path("office.pdf")));

    // A missing dialog argument and 0 both print at once, while 1 and 5 both ask, so the argument
    // counts as a flag and not as one special number. In the fourth case the statement names Lab
    // but the dialog answers Office, and the dialog wins.
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        std::string answer;
        const char* file; // the printer's file that gets the report, or null
        bool asked;
    } const cases[] = {
        {"no dialog argument", {Str(kFile, reportPath), Str(kPrinter, "Lab")}, "", "lab.pdf", false},
        {"dialog 0", {Str(kFile, reportPath), Str(kPrinter, "Lab"), Int(kDialog, 0)}, "", "lab.pdf", false},
        {"the default printer", {Str(kFile, reportPath)}, "", "office.pdf", false},
        {"the dialog chooses", {Str(kFile, reportPath), Str(kPrinter, "Lab"), Int(kDialog, 1)}, "Office,2",
         "office.pdf", true},
        {"the dialog cancelled", {Str(kFile, reportPath), Int(kDialog, 5)}, "", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go before each run, otherwise one left by the case before would pass for
        // output of this one.
        fs::remove(Path("office.pdf"));
        fs::remove(Path("lab.pdf"));
        questions.clear();
        answer = c.answer;
        const XiResAction action = Make(kPrint, c.properties);
        EXPECT_EQ(Run(action), kXiExecuteGoOn);
        EXPECT_EQ(!questions.empty() && questions[0].kind == plat::TestQuestionKind::kPrint, c.asked);
        for (const char* file : {"office.pdf", "lab.pdf"}) {
            // The test of c.file has to come first: it is null for the cancelled dialog, and a
            // std::string must not be built from a null pointer.
            const bool expected = c.file && std::string(c.file) == file;
            EXPECT_EQ(fs::exists(Path(file)), expected) << file;
            if (expected) {
                EXPECT_NE(qn_test::PdfText(Path(file)).find("statementtext"), std::string::npos);
            }
        }
        // A clone prints the same way.
        XiResAction clone;
        // The files and questions are cleared again so that what follows can only come from the
        // clone. It gets its own Bind, since Make bound only the action it returned.
        action->Clone(clone);
        fs::remove(Path("office.pdf"));
        fs::remove(Path("lab.pdf"));
        questions.clear();
        clone->Bind(XiResVariableContext(application->GetRootContext()));
        EXPECT_EQ(Run(clone), kXiExecuteGoOn);
        EXPECT_EQ(!questions.empty(), c.asked);
        if (c.file) {
            EXPECT_TRUE(fs::exists(Path(c.file)));
        }
    }
    EXPECT_EQ(readErrors->GetErrorCount(), 0);
}

// Without test printers the printers are the system's: the statement's
// job reaches the queue of a private scheduler with its pages, its text and
// the copies asked for.
TEST_F(ReportActionsTest, PrintReachesARealQueueWithItsCopies) {
    // On a CI machine a missing scheduler is a failure, so that the test cannot drop out there
    // unnoticed; elsewhere it is skipped.
    if (!qn_test::PrivateCups::Installed()) {
        if (std::getenv("CI"))
            FAIL() << "cupsd is missing";
        GTEST_SKIP() << "cupsd is missing";
    }
    // SetUp installed Office and Lab, which would hide the system's printers and with them the
    // queue made below.
    plat::SetTestPrinters({});
    qn_test::PrivateCups cups(folder / "cups", "qn_report_queue");
    ASSERT_TRUE(cups.Started());
    ::setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
    // Both settings are needed: cupsSetServer works for the calling thread only, while the
    // environment variable reaches other threads' first use of the library and child processes.
    cupsSetServer(cups.Socket().c_str());
    EXPECT_EQ(Run(Make(kPrint, {Str(kFile, reportPath), Str(kPrinter, "qn_report_queue"), Int(kCopies, 2)})),
              kXiExecuteGoOn);
    // The scheduler handles the job in its own process, after the statement has returned, so the
    // output has to be waited for.
    ASSERT_TRUE(qn_test::PrivateCups::WaitFor(cups.Output()));
    // One page although two copies were asked for: the copies travel as a number with the job,
    // checked below as "2", and are not repeated pages in the document.
    EXPECT_EQ(qn_test::PdfPages(cups.Output()), 1);
    EXPECT_NE(qn_test::PdfText(cups.Output()).find("statementtext"), std::string::npos);
    std::string copies;
    std::getline(std::ifstream(cups.Copies()), copies);
    EXPECT_EQ(copies, "2");
    cupsSetServer(nullptr);
    ::unsetenv("CUPS_SERVER");
}

// The text is compared without regard to case and the number 2 means the same; anything else stays
// upright. A letter sheet is 8.5 by 11 inches, at 72 points an inch 612 by 792, so the turned
// sheet reads 792 x 612.
TEST_F(ReportActionsTest, WritePdfTurnsTheSheetOnlyForALandscapeConstant) {
    struct Case {
        const char* name;
        std::vector<Prop> extra;
        const char* size;
    } const cases[] = {
        {"LaNdScApE", {Str(kOrientation, "LaNdScApE")}, "792 x 612 pts (letter)"},
        {"2", {Int(kOrientation, 2)}, "792 x 612 pts (letter)"},
        {"1", {Int(kOrientation, 1)}, "612 x 792 pts (letter)"},
        {"another text", {Str(kOrientation, "portrait")}, "612 x 792 pts (letter)"},
        {"none", {}, "612 x 792 pts (letter)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Path("out.pdf");
        fs::remove(out);
        std::vector<Prop> properties = {Str(kFile, reportPath), Str(kOutput, out)};
        properties.insert(properties.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Run(Make(kWritePdf, properties)), kXiExecuteGoOn);
        EXPECT_EQ(Size(out), c.size);
        EXPECT_NE(qn_test::PdfText(out).find("statementtext"), std::string::npos);
    }
}

TEST_F(ReportActionsTest, WritePdfAsksForTheFileFromTheCurrentDirectory) {
    ASSERT_TRUE(plat::SetCurrentDir(folder.c_str()));
    answer = Path("chosen.pdf");
    EXPECT_EQ(Run(Make(kWritePdf, {Str(kFile, reportPath), Flag(kPrompt)})), kXiExecuteGoOn);
    ASSERT_FALSE(questions.empty());
    const plat::TestQuestion& dialog = questions[0];
    EXPECT_EQ(dialog.title, "Save report as...");
    std::string items;
    // A bar after each item lets one search check neighbours and their order: the folder's last
    // part, the proposed name and "save" must follow each other directly.
    for (const std::string& item : dialog.items)
        items += item + "|";
    EXPECT_NE(items.find("report.pdf"), std::string::npos) << items;
    // The dialog shows the folder in its own spelling; its last part is ours.
    EXPECT_NE(items.find(folder.filename().string() + "|report.pdf|save"), std::string::npos) << items;
    EXPECT_EQ(qn_test::PdfPages(Path("chosen.pdf")), 1);
    std::string current;
    ASSERT_TRUE(plat::GetCurrentDir(current));
    // Neither asking nor writing the file may move the process to another directory.
    EXPECT_EQ(current, folder.string());

    answer = "";
    questions.clear();
    fs::remove(Path("chosen.pdf"));
    EXPECT_EQ(Run(Make(kWritePdf, {Str(kFile, reportPath), Flag(kPrompt)})), kXiExecuteGoOn);
    EXPECT_FALSE(questions.empty());
    EXPECT_FALSE(fs::exists(Path("chosen.pdf"))) << "cancelled: nothing written";
}

TEST_F(ReportActionsTest, WritePdfAnswersWhetherThePdfWasWritten) {
    // A directory in the place of the file makes the write fail even for root, whom permission
    // bits would not stop.
    fs::create_directories(folder / "a folder.pdf");
    const std::string older = "%PDF-1.4 an older file\n%%EOF\n";
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        std::string answer;    // for the file dialog
        rlim_t sizeLimit = 0;  // writes fail past this many bytes; 0: no limit
        bool written;
    } const cases[] = {
        {"a file written", {Str(kFile, reportPath), Str(kOutput, Path("answer.pdf"))}, "", 0, true},
        {"a file chosen in the dialog", {Str(kFile, reportPath), Flag(kPrompt)}, Path("chosen.pdf"), 0, true},
        {"the dialog cancelled", {Str(kFile, reportPath), Flag(kPrompt)}, "", 0, false},
        {"a folder under the name", {Str(kFile, reportPath), Str(kOutput, Path("a folder.pdf"))}, "", 0, false},
        {"no folder for the file", {Str(kFile, reportPath), Str(kOutput, Path("none/a.pdf"))}, "", 0, false},
        {"an older file and a write cut short", {Str(kFile, reportPath), Str(kOutput, Path("old.pdf"))}, "", 600,
         false},
        {"a report that cannot be read", {Str(kFile, Path("missing.qrp")), Str(kOutput, Path("m.pdf"))}, "", 0,
         false},
        {"no report", {Str(kOutput, Path("none.pdf"))}, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, and before the size limit is set, so the case that is cut
        // short starts with a complete older file under its name.
        std::ofstream(Path("old.pdf")) << older;
        answer = c.answer;
        // Starts as true, so a false in the failing cases can only have been set by the statement.
        XiValue result(true);
        ExecuteStatus status;
        {
            // A file size limit holds for the whole process. The inner block keeps it to the one
            // statement, so that the checks and the next case's files are not caught by it.
            qn_test::FileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.IsSet());
            status = Make(kWritePdf, c.properties)
                         ->Execute(XiResVariableContext(application->GetRootContext()), result);
        }
        // A PDF that could not be written does not stop the script: the status is the same in each
        // case and only the result tells the difference.
        EXPECT_EQ(status, kXiExecuteGoOn);
        EXPECT_EQ(result.AsBoolean(), c.written);
    }
    EXPECT_EQ(qn_test::PdfPages(Path("answer.pdf")), 1);
}

TEST_F(ReportActionsTest, ExportWritesTheTextAndUnusedPropertiesAreAccepted) {
    const std::string out = Path("out.txt");
    // The three bare numbers are properties with no visible effect on the export; the check of
    // readErrors below shows that they are still read without an error.
    EXPECT_EQ(Run(Make(kExport, {Str(kFile, reportPath), Str(kOutput, out), Str(3100, "x"), Str(3433, "y"),
                                 Str(3452, "z")})),
              kXiExecuteGoOn);
    EXPECT_EQ(readErrors->GetErrorCount(), 0);
    EXPECT_NE(qn_test::CommandOutput("cat '" + out + "'").find("statementtext"), std::string::npos);

    application->warnings.clear();
    EXPECT_EQ(Run(Make(kDesign, {})), kXiExecuteGoOn);
    EXPECT_EQ(application->warnings, std::vector<std::string>{"The report designer is not available."});
}

} // namespace
} // namespace reporttest
