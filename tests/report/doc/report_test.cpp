/*
 * Checks the report document by itself, without running a report: its defaults and titles, what it
 * tells an attached editor, how it looks up views and query blocks, and where it gets its
 * databases and search path. Most tests take a fresh report from NewReport() and, where lines
 * matter, fill it from a string of letters, one line per letter between the fixed start and end
 * lines. The lookups answer through a handle or string passed in, so several tests reuse a filled
 * handle to see that a failed lookup empties it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "db/views/view.h"
#include "project/project.h"
#include "report/doc/report.h"
#include "report/doc/report_environment.h"
#include "runtime/app/context.h"
#include "tests/report/doc/report_fixture.h"
#include "xin/printing/print.h"

namespace reporttest {
namespace {

using ReportDocumentTest = ReportTest;

TEST_F(ReportDocumentTest, ANewReportHasTheDefaultsAndOnlyItsTwoFixedLines) {
    const auto report = NewReport();
    EXPECT_EQ(report->GetWidth(), 750);
    EXPECT_EQ(report->GetTopMargin(), 0.5);
    EXPECT_EQ(report->GetBottomMargin(), 0.5);
    EXPECT_EQ(report->GetLeftMargin(), 0.25);
    EXPECT_EQ(report->GetRightMargin(), 0.25);
    EXPECT_EQ(report->defaultFontFamily, QString("Arial"));
    EXPECT_EQ(report->defaultFontSize, 10);
    EXPECT_EQ(report->defaultExpandLevel, QString("All"));
    EXPECT_EQ(report->exportCharsPerInch, 10);
    EXPECT_EQ(report->GetVersion(), 200);
    EXPECT_EQ(report->GetTextForm(), 1);
    EXPECT_EQ(report->GetAllowPreviewEdit(), 1);
    EXPECT_FALSE(report->IsModified());
    EXPECT_EQ(report->orientation, 0);
    ASSERT_TRUE(report->viewList.IsSet());
    EXPECT_EQ(report->viewList->GetCount(), 0);
    ASSERT_EQ(report->Lines().GetLineCount(), 2);
    EXPECT_EQ(report->Lines().LineAt(0)->GetKind(), kRwLineReportStart);
    EXPECT_EQ(report->Lines().LineAt(1)->GetKind(), kRwLineReportEnd);
    // The test's own handle is the one reference. If the line group counted one back to its
    // report, the two would keep each other alive and the report would not be freed.
    EXPECT_EQ(report->GetRefCount(), 1) << "the group holds no reference to its report";

    XiString title;
    report->GetTitle(title);
    EXPECT_STREQ(title.c_str(), "(untitled)");
    report->GetWindowTitle(title);
    EXPECT_STREQ(title.c_str(), "Report (untitled)");
    // The window title is put together on each call, so a name set straight into the field shows
    // at the next GetWindowTitle.
    report->fileName = "sales.rpt";
    report->GetWindowTitle(title);
    EXPECT_STREQ(title.c_str(), "Report sales.rpt");
}

TEST_F(ReportDocumentTest, TheTextFormTellsAnAttachedEditorOnlyOfAChange) {
    const auto report = NewReport();
    EditorLink editor;
    report->Lines().AttachEditor(&editor);
    // A new report already has form 1, so this call changes nothing and the editor must not hear
    // of it.
    report->SetTextForm(1);
    EXPECT_EQ(editor.textFormChanges, 0);
    report->SetTextForm(0);
    EXPECT_EQ(editor.textFormChanges, 1);
    EXPECT_EQ(report->GetTextForm(), 0);
    // After the detach the form really changes from 0 to 1, yet the count stays at 1: the group
    // must not reach an editor that has left.
    report->Lines().DetachEditor();
    report->SetTextForm(1);
    EXPECT_EQ(editor.textFormChanges, 1);
}

TEST_F(ReportDocumentTest, ViewsAreFoundByTheirExactName) {
    const auto views = XiMake<XiDbViewListImp>();
    auto view = XiMake<XiDbViewImp>(XiDbRowGroup());
    view->SetName(XiString("Orders"));
    views->Add(view);
    const auto report = XiMake<XiRwReportImp>(views, uint8_t{0});
    // The report shares the list it is given instead of copying it.
    EXPECT_TRUE(report->viewList.SameObject(views));
    EXPECT_TRUE(report->HasView(XiString("Orders")));
    EXPECT_FALSE(report->HasView(XiString("orders"))) << "the name is compared with its case";
    XiHandle<XiDbViewImp> found;
    report->FindView(found, XiString("Orders"));
    EXPECT_TRUE(found.SameObject(view));
    // The handle still holds the Orders view from the call before, so the empty result shows that
    // a miss clears it.
    report->FindQueryView(found, XiString("a"));
    EXPECT_TRUE(found.IsEmpty()) << "no Query Open line has the name";
}

TEST_F(ReportDocumentTest, QuerySpansAndMatchingLines) {
    const auto report = NewReport();
    AddLines(*report, "abPCPC"); // Start, QO a, QO b, D, QC, D, QC, End
    struct Case {
        int16_t line;
        const char* name;
        XiRwLineSpan span;
    } const cases[] = {
        {3, "b", {2, 3}},  {5, "b", {2, 4}}, {5, "a", {1, 5}},
        {5, "zz", {0, 0}}, {7, "a", {1, 6}}, {1, "a", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " " << c.name);
        const XiRwLineSpan span = report->FindQuerySpan(c.line, XiString(c.name));
        EXPECT_EQ(span.first, c.span.first);
        EXPECT_EQ(span.last, c.span.last);
    }

    XiHandle<XiRwReportLineImp> line;
    report->FindCloseLine(line, 2);
    EXPECT_EQ(line.Get(), report->Lines().LineAt(4));
    report->FindCloseLine(line, 1);
    EXPECT_EQ(line.Get(), report->Lines().LineAt(6));
    report->FindOpenLine(line, 6);
    EXPECT_EQ(line.Get(), report->Lines().LineAt(1));
    report->FindOpenLine(line, 4);
    EXPECT_EQ(line.Get(), report->Lines().LineAt(2));

    const auto unclosed = NewReport();
    AddLines(*unclosed, "aP");
    // The handle still points to a line of the first report, so it must be emptied here and not
    // just left alone.
    unclosed->FindCloseLine(line, 1);
    EXPECT_TRUE(line.IsEmpty()) << "an open line without a close";
    unclosed->FindOpenLine(line, 1);
    EXPECT_TRUE(line.IsEmpty());
}

TEST_F(ReportDocumentTest, ASurplusCloseWidensTheSpanOverTheBlockItCloses) {
    const auto report = NewReport();
    // Start, QO a, QO b, QC, QC, End: from line 5, b's block is (2, 3) and
    // the close at 4 is a's, so the span reaches back over a's open line.
    AddLines(*report, "abCC");
    // Only the start moves back to a's open line; the end stays at 3, b's own close.
    EXPECT_EQ(report->FindQuerySpan(5, XiString("b")), (XiRwLineSpan{1, 3}));
    // a's block closes at 4 with one inner block: no surplus.
    EXPECT_EQ(report->FindQuerySpan(5, XiString("a")), (XiRwLineSpan{1, 4}));
}

TEST_F(ReportDocumentTest, LookupsGoThroughTheParentContext) {
    XiDbDatabase work;
    application->GetRootContext()->GetWorkDatabase(work);
    ASSERT_TRUE(work.IsSet());
    // The work database is made the default first, so that the lookups below have a default to
    // find.
    application->GetRootContext()->AdoptDefaultDatabase(*work);

    XiHandle<XiDbDatabaseImp> fromReport, expected;
    application->GetDefaultDatabase(expected);
    ASSERT_TRUE(expected.IsSet());
    GetReportDefaultDatabase(fromReport, false);
    EXPECT_TRUE(fromReport.SameObject(expected));

    const auto report = NewReport();
    report->GetCurrentDatabase(fromReport);
    EXPECT_TRUE(fromReport.SameObject(expected));
    EXPECT_EQ(report->GetDatabaseCount(), application->GetRootContext()->GetDatabaseCount());
    report->GetDatabaseAt(fromReport, 0);
    EXPECT_TRUE(fromReport.SameObject(work));
    // The count is the first index past the end, and the handle still holds the work database from
    // index 0.
    report->GetDatabaseAt(fromReport, report->GetDatabaseCount());
    EXPECT_TRUE(fromReport.IsEmpty()) << "an index past the list";

    // ownContext 1: this program has no own report context, so the report
    // falls back to the application's context rather than none.
    const auto own = XiMake<XiRwReportImp>(uint8_t{1});
    XiHandle<XiCvContextImp> ownParent, freeParent;
    own->GetParentContext(ownParent);
    GetReportParentContext(freeParent, true);
    EXPECT_TRUE(ownParent.SameObject(application->GetRootContext()));
    EXPECT_TRUE(freeParent.SameObject(ownParent));
}

TEST_F(ReportDocumentTest, TheSearchPathIsTheMainProjects) {
    auto project =
        XiMake<XiResProjectImp>(XiString("main"), XiError(), XiString(), XiString(), XiString(), XiString());
    project->SetSearchPath(XiString("reports;/srv/reports"));
    application->Projects().SetMainProject(project);
    // The path must be the same with and without an own context, both from a report and from the
    // free function.
    for (const uint8_t own : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(own);
        XiString path;
        XiMake<XiRwReportImp>(own)->GetProjectSearchPath(path);
        EXPECT_STREQ(path.c_str(), "reports;/srv/reports");
        GetReportSearchPath(path, own != 0);
        EXPECT_STREQ(path.c_str(), "reports;/srv/reports");
    }
    project->SetModified(false); // a project of no file is not saved
}

TEST_F(ReportDocumentTest, APrinterRecordStillSetIsReleasedWithTheReport) {
    // The process id keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("report_record_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner scope drops the only handle, so the report and its print record are gone
        // before the folder is removed.
        const auto report = NewReport();
        int32_t size = 0;
        char* error = nullptr;
        report->printRecord =
            XinPrintRecordCreateForFile(&size, (folder / "out.pdf").string().c_str(), &error);
        ASSERT_NE(report->printRecord, nullptr);
    } // the leak check of the test program sees the record freed
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace reporttest
