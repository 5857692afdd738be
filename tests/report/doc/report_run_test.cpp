/*
 * Runs whole reports from lines put together in memory and compares what reaches a recording
 * consumer, the warning list and the message list. Making a consumer over a report prepares its
 * lines; Generate then steps through to the closing lines, FetchMore goes in bounded portions, and
 * RunByMode loads, prepares and hands over to the maker for the mode. The clock and the makers are
 * set through free functions and outlast a test, so a test that replaces them keeps the former
 * value and puts it back at its end.
 */
#include <gtest/gtest.h>

#include "core/message_text.h"

#include <QPrinter>

#include "core/date_time.h"
#include "report/doc/report_makers.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {
namespace {

using ReportRunTest = ReportTest;

// The kinds and levels as the lines were handed over; with keep, as the
// lines read once the run is over (a consumer that keeps lines must find
// them as it was given them).
std::vector<KindLevel> RunReport(const XiHandle<XiRwReportImp>& report, int32_t refuseKind = -1,
                                 bool keep = false) {
    auto consumer = XiMake<RecordingConsumer>(report);
    // EXPECT and not ASSERT, because a fatal check can only stand in a function that returns void.
    EXPECT_TRUE(consumer->IsPrepared());
    consumer->refuseKind = refuseKind;
    consumer->keepLines = keep;
    report->Generate(consumer);
    // Rewinds the report so that the caller can run the same one again, and drops the queries that
    // a refused line left open.
    report->Reset();
    if (!keep)
        return consumer->lines;
    // The pairs are read only now: a line object changed or used again after it was handed over
    // would give other values here than those noted in consumer->lines.
    std::vector<KindLevel> kept;
    for (const auto& line : consumer->kept)
        kept.emplace_back(line->GetKind(), line->GetLevel());
    return kept;
}

// In the expected pairs a page break is kind 4, clear headers 3 and the end of a pass 5; a run
// that is not refused finishes with {5, 0} and {6, 0}. An open line gives no pair of its own, it
// only raises the level when its query counts as one.
TEST_F(ReportRunTest, TheStepEngineHandsTheLinesOverInOrder) {
    struct Case {
        const char* name;
        std::function<void(XiRwReportImp&)> lines;
        int32_t refuseKind;
        std::vector<KindLevel> expected;
    } const cases[] = {
        {"empty report", [](XiRwReportImp&) {}, -1, {{5, 0}, {6, 0}}},
        {"page break and clear headers at the top",
         [](XiRwReportImp& r) { AddLines(r, "PH"); },
         -1,
         {{4, 0}, {3, 0}, {5, 0}, {6, 0}}},
        {"a query of two rows repeats its block",
         [](XiRwReportImp& r) {
             // The letters of AddLines give open lines of one row only, so this one is made by
             // hand. A new report has two lines and index 1 lies between them; AddLines then
             // inserts before the last, which gives the order a, P, C. Two rows mean two passes of
             // {4, 1}, {5, 1}.
             const XiHandle<XiRwReportLineGroupImp> g(&r.Lines());
             r.Lines().InsertAt(XiMake<OpenLine>(g, kRwLineQueryOpen, "a", 2), 1);
             AddLines(r, "PC");
         },
         -1,
         {{4, 1}, {5, 1}, {4, 1}, {5, 1}, {5, 0}, {6, 0}}},
        {"a query without rows skips to its close, nested blocks included",
         [](XiRwReportImp& r) {
             // The first C belongs to b and the second to a, so the skip has to take nested opens
             // into account. Neither page break comes out, but the query without rows still gives
             // one {5, 1}.
             const XiHandle<XiRwReportLineGroupImp> g(&r.Lines());
             r.Lines().InsertAt(XiMake<OpenLine>(g, kRwLineQueryOpen, "a", 0), 1);
             AddLines(r, "PbPCC");
         },
         -1,
         {{5, 1}, {5, 0}, {6, 0}}},
        {"nested queries count their levels",
         [](XiRwReportImp& r) {
             // The b line opens a new query of one row each time it steps, so both passes of a
             // give {4, 2}, {5, 2} from b and then {5, 1} from a.
             const XiHandle<XiRwReportLineGroupImp> g(&r.Lines());
             r.Lines().InsertAt(XiMake<OpenLine>(g, kRwLineQueryOpen, "a", 2), 1);
             r.Lines().InsertAt(XiMake<OpenLine>(g, kRwLineQueryOpen, "b", 1), 2);
             AddLines(r, "PCC");
         },
         -1,
         {{4, 2}, {5, 2}, {5, 1}, {4, 2}, {5, 2}, {5, 1}, {5, 0}, {6, 0}}},
        {"a query that is no level",
         [](XiRwReportImp& r) {
             // With counted false the level stays 0 and the passes give no end line of their own;
             // only the two page breaks show that the block ran twice.
             const XiHandle<XiRwReportLineGroupImp> g(&r.Lines());
             r.Lines().InsertAt(XiMake<OpenLine>(g, kRwLineSectionOpen, "", 2, false), 1);
             AddLines(r, "PC");
         },
         -1,
         {{4, 0}, {4, 0}, {5, 0}, {6, 0}}},
        {"a query without close is closed after the last line",
         [](XiRwReportImp& r) {
             // The expected pairs are the same as for the closed query of two rows above, so the
             // loop back to the open line has to happen at the end of the report too.
             const XiHandle<XiRwReportLineGroupImp> g(&r.Lines());
             r.Lines().InsertAt(XiMake<OpenLine>(g, kRwLineQueryOpen, "a", 2), 1);
             AddLines(r, "P");
         },
         -1,
         {{4, 1}, {5, 1}, {4, 1}, {5, 1}, {5, 0}, {6, 0}}},
        {"a refused page break stops the run without closing lines",
         [](XiRwReportImp& r) { AddLines(r, "PP"); },
         4,
         {{4, 0}}},
        {"a refused end of pass stops the run",
         [](XiRwReportImp& r) {
             // The refusal comes at the end of the first pass, so neither the second row nor the
             // closing lines may follow. The consumer refuses just once, so a run that went on
             // would show up as further pairs.
             const XiHandle<XiRwReportLineGroupImp> g(&r.Lines());
             r.Lines().InsertAt(XiMake<OpenLine>(g, kRwLineQueryOpen, "a", 2), 1);
             AddLines(r, "PC");
         },
         5,
         {{4, 1}, {5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = NewReport();
        c.lines(*report);
        EXPECT_EQ(RunReport(report, c.refuseKind), c.expected);
        // This second run uses the same report, so it also checks that the Reset after the first
        // one brought it back to its start.
        EXPECT_EQ(RunReport(report, c.refuseKind, true), c.expected) << "kept lines";
        EXPECT_EQ(report->GetQueryCount(), 0) << "the open queries are forgotten";
        EXPECT_EQ(report->GetCountedLevel(), 0);
        EXPECT_TRUE(application->warnings.empty());
    }
}

TEST_F(ReportRunTest, AFailedPreparationShowsTheLinesTextOnceAndOutputsNothing) {
    const auto report = NewReport();
    AddLines(*report, "C");
    auto consumer = XiMake<RecordingConsumer>(report);
    EXPECT_FALSE(consumer->IsPrepared());
    // The close line is at index 1, because the first line of a new report stays at 0 and AddLines
    // inserts before the last.
    EXPECT_STREQ(report->Lines().LineAt(1)->GetErrorText().c_str(), "There is no open query to close.");
    EXPECT_EQ(application->warnings, std::vector<std::string>{"There is no open query to close."});
    EXPECT_EQ(report->GetCurrentLine(), 0);
    EXPECT_FALSE(report->IsFinished());
    EXPECT_TRUE(consumer->lines.empty());
    // A consumer of another class is refused by the same lines. It comes after the check of the
    // warnings, so anything shown for it does not count there.
    EXPECT_FALSE(XiMake<XiRwReportNullImp>(report)->IsPrepared());
}

TEST_F(ReportRunTest, TheFailingLineIsShownInTheEditorAndItsTextIsNoFormat) {
    const auto report = NewReport();
    const XiHandle<XiRwReportLineGroupImp> group(&report->Lines());
    AddLines(*report, "P");
    // Index 2 is behind the page break, so a line that prepares well comes first and the editor
    // must be shown the second. The %s and %d would call for arguments if the text were used as a
    // format.
    report->Lines().InsertAt(XiMake<FailingLine>(group, "Filter Name LIKE \"a%s%d\" fails"), 2);
    EditorLink editor;
    report->Lines().AttachEditor(&editor);
    auto consumer = XiMake<XiRwReportNullImp>(report);
    EXPECT_FALSE(consumer->IsPrepared());
    ASSERT_EQ(editor.shown.size(), 1u);
    EXPECT_EQ(editor.shown[0], report->Lines().LineAt(2));
    EXPECT_EQ(application->warnings, std::vector<std::string>{"Filter Name LIKE \"a%s%d\" fails"});
    // The editor is a local declared after the report and so destroyed before it; detaching keeps
    // the report's lines from pointing at it after that.
    report->Lines().DetachEditor();
}

TEST_F(ReportRunTest, FetchMoreStepsAtMost150TimesAndGoesOnWhereItStopped) {
    const auto report = NewReport();
    AddLines(*report, std::string(200, 'P').c_str());
    auto consumer = XiMake<RecordingConsumer>(report);
    ASSERT_TRUE(consumer->IsPrepared());
    // The first line of the report uses up one of the 150 steps without output, which leaves 149
    // page breaks and the current line at 150.
    report->FetchMore(consumer);
    EXPECT_EQ(consumer->lines, std::vector<KindLevel>(149, {4, 0}));
    EXPECT_EQ(report->GetCurrentLine(), 150);
    consumer->lines.clear();
    // 200 - 149 = 51 page breaks remain, and the last line then ends the report well within the
    // 150 steps.
    report->FetchMore(consumer);
    EXPECT_EQ(consumer->lines, std::vector<KindLevel>(51, {4, 0})) << "no closing lines";
    EXPECT_TRUE(report->IsFinished());
    consumer->lines.clear();
    report->FetchMore(consumer);
    EXPECT_TRUE(consumer->lines.empty()) << "a finished report takes no further steps";
}

// The moment FakeClock gives; a test moves the clock by assigning to it.
time_t fakeNow = 0;
time_t FakeClock() {
    return fakeNow;
}

TEST_F(ReportRunTest, TheConsumerGivesPageOneAndTheMomentItWasMade) {
    fakeNow = 1'700'000'000; // 2023-11-14 22:13:20 UTC
    // The clock has to be in place before the consumer is made, since that is when the moment is
    // taken.
    const XiRwClock before = XiRwSetClock(FakeClock);
    const auto report = NewReport();
    auto consumer = XiMake<RecordingConsumer>(report);
    // A consumer that asked the clock anew for its values would now give 23:13:20.
    fakeNow += 3600;
    XiValue page, date, time;
    consumer->GetPageNumber(page);
    EXPECT_EQ(page->GetTypeCode(), kXiTypeShortInt);
    EXPECT_EQ(page.AsShortInt(), 1);
    consumer->GetDate(date);
    consumer->GetTime(time);
    EXPECT_EQ(date->GetTypeCode(), kXiTypeDate);
    EXPECT_EQ(time->GetTypeCode(), kXiTypeTime);
    XiHandle<XiDateTimeImp> moment;
    date.AsDateTime(moment);
    EXPECT_EQ(moment->GetYear(), 2023);
    EXPECT_EQ(moment->GetMonth(), 11);
    EXPECT_EQ(moment->GetDay(), 14);
    time.AsDateTime(moment);
    EXPECT_EQ(moment->GetHour(), 22) << "not the hour the clock moved on to";
    EXPECT_EQ(moment->GetMinute(), 13);
    XiValue again;
    consumer->GetDate(again);
    EXPECT_TRUE(again.SameObject(date)) << "the values are shared, not made anew";

    EXPECT_TRUE(consumer->IsKindOf(XiRwReportConsumerImp::StaticTypeId()));
    EXPECT_FALSE(XiMake<XiRwReportNullImp>(report)->IsKindOf(XiRwReportConsumerImp::StaticTypeId()));
    XiRwSetClock(before);
}

// A loader that gives the report a page break, and output makers that count.
int loads = 0, exports = 0, previews = 0, prints = 0;
bool loaderAnswer = true;
// The lines are filled in even when the answer is false, so the failed load case shows that
// RunByMode goes by the answer. Clear has to leave the last line in place, because AddLines
// inserts before it. For bad.rpt the lone close makes the preparation fail.
bool TestLoad(XiRwReportImp& report, const XiString&, const XiString& name) {
    ++loads;
    report.Lines().Clear();
    if (name == "bad.rpt")
        AddLines(report, "C");
    else
        AddLines(report, "P");
    return loaderAnswer;
}

// Refusals arrive in two ways: an unknown mode and a print without a consumer go through the
// native layer's messages, a failed preparation through the application's warnings. Both lists are
// compared in each case, so a text shown twice or in the other place is noticed.
TEST_F(ReportRunTest, RunByModeAnswersWhetherTheOutputWasMade) {
    XiRwReportMakers makers;
    makers.load = TestLoad;
    makers.textExport = [](const XiHandle<XiRwReportImp>&, const XiString&, int32_t, const XiString&) {
        ++exports;
    };
    makers.previewDialog = [](const XiHandle<XiRwReportImp>&) { ++previews; };
    const XiRwReportMakers before = XiRwSetReportMakers(makers);
    struct Case {
        const char* name;
        const char* file;
        ReportRunMode mode;
        bool loadAnswer;
        bool expected;
        int exports, previews;
        std::vector<std::string> messages;
        std::vector<std::string> warnings;
    } const cases[] = {
        {"text export", "good.rpt", kRwRunTextExport, true, true, 1, 0, {}, {}},
        {"preview", "good.rpt", kRwRunPreview, true, true, 0, 1, {}, {}},
        {"unknown mode",
         "good.rpt",
         static_cast<ReportRunMode>(7),
         true,
         false,
         0,
         0,
         {"Internal error"},
         {}},
        {"print without a registered consumer",
         "good.rpt",
         kRwRunPrint,
         true,
         false,
         0,
         0,
         {"This report output is not available."},
         {}},
        {"failed load", "good.rpt", kRwRunTextExport, false, false, 0, 0, {}, {}},
        {"failed preparation, shown once",
         "bad.rpt",
         kRwRunTextExport,
         true,
         false,
         0,
         0,
         {},
         {"There is no open query to close."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters and both lists outlive a case, so they are cleared before each run.
        exports = previews = 0;
        loaderAnswer = c.loadAnswer;
        messages.clear();
        application->warnings.clear();
        const auto report = NewReport();
        EXPECT_EQ(report->RunByMode(XiString("."), XiString(c.file), c.mode, XiString("out.txt"), nullptr),
                  c.expected);
        EXPECT_EQ(exports, c.exports);
        EXPECT_EQ(previews, c.previews);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(application->warnings, c.warnings);
    }
    loaderAnswer = true;
    XiRwSetReportMakers(before);
}

TEST_F(ReportRunTest, RunByModeOfAMissingFileRefusesIt) {
    // TestLoad would accept any name, so the makers are emptied here and the folder and file are
    // really looked for.
    const XiRwReportMakers before = XiRwSetReportMakers(XiRwReportMakers{});
    const auto report = NewReport();
    EXPECT_FALSE(report->RunByMode(XiString("/nonexistent-folder-of-reports"), XiString("x.rpt"),
                                   kRwRunPreview, XiString(), nullptr));
    XiString expected;
    // The expected wording is looked up by number, so the test holds when a text is reworded. A
    // folder that does not exist gives 804; an empty folder name with a missing file gives 803
    // with the file name filled in.
    LookupString(expected, 804);
    EXPECT_EQ(application->warnings, std::vector<std::string>{expected.c_str()});
    EXPECT_FALSE(report->RunByMode(XiString(""), XiString("no-such-report-here.rpt"), kRwRunPreview,
                                   XiString(), nullptr));
    LookupString(expected, 803, XiString("no-such-report-here.rpt"));
    // The warning of the first run is still in the list, so only the newest is compared.
    EXPECT_EQ(application->warnings.back(), expected.c_str());
    XiRwSetReportMakers(before);
}

TEST_F(ReportRunTest, APdfRunPointsThePrinterAtTheFileAndKeepsItsPaper) {
    XiRwReportMakers makers;
    makers.load = TestLoad;
    // The file name is checked inside the maker, since it has to be set before the maker is
    // called; the count of prints below proves that this check ran at all.
    makers.qtPrint = [](const XiHandle<XiRwReportImp>&, QPrinter& printer) {
        ++prints;
        EXPECT_EQ(printer.outputFileName(), QString("/nowhere/out.pdf"));
    };
    const XiRwReportMakers before = XiRwSetReportMakers(makers);
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    prints = 0;
    const auto report = NewReport();
    EXPECT_TRUE(report->RunByMode(XiString("."), XiString("good.rpt"), kRwRunPdf,
                                  XiString("/nowhere/out.pdf"), &printer));
    EXPECT_EQ(prints, 1);
    // A4 is 210 by 297 mm. The half millimetre allows for rounding, while another paper such as
    // Letter, 215.9 mm wide, would fail.
    const QSizeF paper = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    EXPECT_NEAR(paper.width(), 210, 0.5);
    EXPECT_NEAR(paper.height(), 297, 0.5);
    XiRwSetReportMakers(before);
}

} // namespace
} // namespace reporttest
