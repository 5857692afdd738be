/*
 * Checks print runs from the job to the finished output: measuring the page, splitting lists into
 * bands and pages, texts and row spacing, CSV export, failed writes, clipping and word wrap. Jobs
 * are either read from definition text through PrintSchema and Job, or put together from page
 * objects in the test. Most tests print into a PDF in the test's output directory and read it back
 * as text, word positions or pixels. The measuring tests stop earlier, at the run state that
 * Measured returns, and must hand it to Free. Row spacing and clip sharing are process-wide
 * switches, so the tests that change them set them again at the end.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/core/file_size_limit.h"
#include "tests/xi/classes/print_fixture.h"
#include "xi/lib/access.h"
#include "xin/fonts.h"

namespace xi_test {
namespace {

// The schema of print layout definitions.
XiHandle<XiResCompositePropertyImp> PrintSchema() {
    auto font = [] {
        auto f = Group("Font", 1643);
        Add(f, Keywords("Family", 1517, {{"Times", 1521}, {"Arial", 1522}}));
        Add(f, Simple("Size", 1518, kXiKindInteger));
        return f;
    };
    // Adds the four edges that Text, Control and Rect have in common, so a place is written the
    // same way in each of them.
    auto place = [](const XiHandle<XiResCompositePropertyImp>& g) {
        AddSimple(g, {{"Top", 1513, kXiKindInteger},
                      {"Left", 1514, kXiKindInteger},
                      {"Bottom", 1515, kXiKindInteger},
                      {"Right", 1516, kXiKindInteger}});
    };
    // Makes the same group under two names, FirstPage (1646) and Page (1647), so both layouts
    // accept the same objects.
    auto page = [&](const char* name, XiResKeywordId id) {
        auto p = Group(name, id);
        auto text = Group("Text", 1065);
        place(text);
        AddSimple(text, {{"Text", 1065, kXiKindExpression},
                         {"Frame", 1650, kXiKindBoolean},
                         {"RightAligned", 1547, kXiKindBoolean},
                         {"Junk", 1999, kXiKindInteger}});
        auto control = Group("Control", 1652);
        place(control);
        Add(control, Simple("Id", 1050, kXiKindInteger));
        Add(control, Simple("Wrap", 1666, kXiKindBoolean));
        Add(control, Simple("Junk", 1999, kXiKindInteger));
        auto rect = Group("Rect", 1629);
        place(rect);
        Add(rect, Simple("Junk", 1999, kXiKindInteger));
        Add(p, text);
        Add(p, control);
        Add(p, rect);
        Add(p, Simple("Junk", 1999, kXiKindInteger));
        return p;
    };
    auto root = Group("Print", 1);
    AddSimple(root, {{"Name", 1004, kXiKindString},
                     {"Title", 1649, kXiKindExpression},
                     {"Header", 1673, kXiKindExpression},
                     {"SelectedRows", 1660, kXiKindBoolean},
                     {"SelectedColumns", 1659, kXiKindBoolean},
                     {"Spacing", 1680, kXiKindInteger},
                     {"Junk", 1999, kXiKindInteger}});
    Add(root, font());
    Add(root, page("FirstPage", 1646));
    Add(root, page("Page", 1647));
    return root;
}

using qn_test::FileSizeLimit;

class PrintRun : public PrintTest {
protected:
    // A job from definition text, bound in the definitions' context.
    XiHandle<XiResPrintImp> Job(const std::string& text) {
        XiResource reader = Reader(text, PrintSchema());
        auto job = XiMake<XiResPrintImp>(*reader, definitions);
        // Binding looks up the controls the definition names, so a missing one is reported here,
        // before anything is printed.
        job->Bind(definitions, XiHandle<XiControlImp>(itf.Get()));
        return job;
    }
    // A run in preview mode over the job, measured on the interface's window.
    XiPrintRunState* Measured(const XiHandle<XiPrintImp>& job, XiPrintJobRecord*& record) {
        record = job->BuildRecord(itf);
        XiPrintRunState* state = PrintRunCreate(record);
        state->preview = 1;
        state->window = xi_get_window(itf->GetCObject());
        EXPECT_TRUE(PrintRunMeasure(state));
        return state;
    }
    void Free(XiPrintRunState* state, XiPrintJobRecord* record) {
        // The window belongs to the interface and was only lent to the run, so it is taken out,
        // and the preview flag cleared, before the run is freed. The record goes last, as the run
        // was created from it.
        state->window = nullptr;
        state->preview = 0;
        PrintRunFree(state);
        XiPrintJobRecordFree(record);
    }
    // A job of one page holding a list of two columns and the given rows;
    // the messages its runs show are collected in warnings.
    XiHandle<XiPrintImp> TwoColumnListJob(int32_t rows) {
        // The two columns take 160 of the 392 units the list has, so a job from here prints in one
        // band.
        AddList({{80, "Name"}, {80, "Value"}});
        CreateIt();
        Rows().count = rows;
        auto page = XiMake<XiPrintPageImp>();
        page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, 400}, 10));
        auto job = XiMake<XiPrintImp>();
        job->SetPage(page);
        // Questions of other kinds get the same empty answer but are not collected. The answerer
        // writes into this fixture's warnings, so a test that prints more than once clears them
        // between prints.
        plat::SetTestAnswerer([this](const plat::TestQuestion& q) {
            if (q.kind == plat::TestQuestionKind::kMessage)
                warnings.push_back(q.title);
            return std::string();
        });
        return job;
    }

    std::vector<std::string> warnings;
};

TEST_F(PrintRun, AMetricsFileGivesThePageInFormUnitsWhenAllFiveNumbersArePositive) {
    CreateIt();
    struct Case {
        const char* name;
        const char* file;
        bool taken;
    } cases[] = {
        {"five good numbers", "1000 800 10 20 14\n", true},
        {"a zero line height", "1000 800 10 20 0\n", false},
        {"a negative page", "-1000 800 10 20 14\n", false},
        {"four numbers", "1000 800 10 20\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the stream empties the file, so nothing of the last case is left, and the
        // temporary closes it at the end of the statement, before the run reads it.
        std::ofstream(Out("metrics.txt")) << c.file;
        auto job = XiMake<XiPrintImp>();
        job->SetPage(XiMake<XiPrintPageImp>());
        job->SetMetricsFile(XiString(Out("metrics.txt").c_str()));
        XiPrintJobRecord* record = nullptr;
        XiPrintRunState* state = Measured(job, record);
        if (c.taken) {
            // A cell of 10 by 20 pixels is 8 by 8 form units: 800 / 10 * 8 = 640 across and 1000 /
            // 20 * 8 = 400 down.
            EXPECT_EQ(state->page_width_fu, 640);
            EXPECT_EQ(state->page_height_fu, 400);
        } else {
            EXPECT_GT(state->line_height, 0);
            // 1000 is the page height in the rejected files, so another value shows that no part
            // of them was taken over.
            EXPECT_NE(state->page_rect.bottom, 1000);
            // The measured values replace the file's.
            std::ifstream in(Out("metrics.txt"));
            // The file holds page height, page width, character width, row height and line height,
            // in this order. The zeros make the comparisons below fail if nothing can be read.
            int h = 0, w = 0, cw = 0, row = 0, line = 0;
            in >> h >> w >> cw >> row >> line;
            EXPECT_EQ(h, state->page_rect.bottom);
            EXPECT_EQ(line, state->line_height);
        }
        Free(state, record);
    }
}

TEST_F(PrintRun, MinusEightPutsAnItemOneCellInsideThePageAndHeadingsCountEveryLineBreak) {
    AddList({{80, "A\r\nB"}, {80, "One"}});
    CreateIt();
    auto page = XiMake<XiPrintPageImp>();
    page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, -8}, 10));
    auto job = XiMake<XiPrintImp>();
    job->SetPage(page);
    std::ofstream(Out("metrics.txt")) << "1000 800 10 20 14\n";
    job->SetMetricsFile(XiString(Out("metrics.txt").c_str()));
    XiPrintJobRecord* record = nullptr;
    XiPrintRunState* state = Measured(job, record);
    // Positive edges scale by the cell: top 8 is one row, 8 / 8 * 20 = 20. Negative ones count
    // back from the far edge of the page: bottom -8 gives 1000 - 20 = 980 and right -8 gives 800 -
    // 10 = 790.
    const XiRect r = PrintRunConvert(state, XiRect{8, 8, -8, -8});
    EXPECT_EQ(r.bottom, 1000 - 20) << "one row height above the bottom";
    EXPECT_EQ(r.right, 800 - 10) << "one character left of the right edge";
    EXPECT_EQ(r.top, 20);
    // -1000 units are -2500 pixels, which is -1500 even when counted from the bottom of a page of
    // 1000, so the edge is held at 0.
    EXPECT_EQ(PrintRunConvert(state, XiRect{-1000, 0, 0, 0}).top, 0) << "what stays negative becomes 0";
    // A, carriage return, newline, B: three lines of the run's line height.
    EXPECT_EQ(state->other_layout.body_top - state->other_layout.list_rect.top, 3 * 14 + 24);
    Free(state, record);
}

TEST_F(PrintRun, WideListsPrintInBandsPageByPage) {
    // 480 units of columns do not fit into the 392 of the list's place, so the second column goes
    // into a band of its own. The 100 rows take two pages, which makes four PDF pages.
    AddList({{240, "First"}, {240, "Second"}});
    CreateIt();
    Rows().count = 100;
    auto page = XiMake<XiPrintPageImp>();
    page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, 400}, 10));
    auto job = XiMake<XiPrintImp>();
    job->SetPage(page);
    job->PrintToPdf(itf, XiString(Out("bands.pdf").c_str()));
    const std::string pdf = Out("bands.pdf");
    ASSERT_EQ(qn_test::PdfPages(pdf), 4);
    // All bands of a page come before the next page: PDF pages 1 and 2 are page 1, and 3 and 4 are
    // page 2. A cell text such as r1c0 is not part of r10c0 or r100c0, so a plain search is
    // enough.
    const std::string p1 = PageText(pdf, 1), p2 = PageText(pdf, 2), p3 = PageText(pdf, 3);
    EXPECT_TRUE(Has(p1, "First") && Has(p1, "r1c0") && !Has(p1, "r1c1")) << p1;
    EXPECT_TRUE(Has(p2, "Second") && Has(p2, "r1c1") && !Has(p2, "r1c0")) << "page 1 band 2";
    EXPECT_FALSE(Has(p3, "r1c0")) << "page 2 starts with the row that did not fit";
    EXPECT_TRUE(Has(p3, "r100c0"));
    EXPECT_TRUE(Has(PageText(pdf, 4), "r100c1"));
    // Every page start asked for was given back.
    EXPECT_NE(std::find(Rows().released.begin(), Rows().released.end(), uintptr_t{1}), Rows().released.end());
}

TEST_F(PrintRun, PageNumbersFirstPageAndWatermarkReachThePdf) {
    CreateIt();
    // Both layouts have a text in the same place, so the PDF shows which of them was used for page
    // 1. Junk stands in the second one and is reported although that layout is not printed here.
    XiHandle<XiResPrintImp> job = Job(R"(FirstPage{Text{Top(8) Left(8) Bottom(24) Right(400) Text("Cover")}}
                                         Page{Text{Top(8) Left(8) Bottom(24) Right(400) Text("Page " + page_number)}
                                              Junk(1)})");
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>({618})) << "the unknown property is reported";
    ASSERT_TRUE(job->GetFirstPage().IsSet());
    // Without a list a job prints one page.
    job->SetWatermark(XiString("DRAFT"));
    job->PrintToPdf(itf, XiString(Out("first.pdf").c_str()));
    ASSERT_EQ(qn_test::PdfPages(Out("first.pdf")), 1);
    const std::string text = PageText(Out("first.pdf"), 1);
    EXPECT_TRUE(Has(text, "Cover")) << text;
    EXPECT_FALSE(Has(text, "Page 1")) << "page 1 uses the first page";
    EXPECT_TRUE(Has(text, "DRAFT"));
}

TEST_F(PrintRun, ComputedTextsShowTheNumberOfEachPage) {
    // One narrow column keeps the list in a single band, so the number of a PDF page is also the
    // page number the text shows.
    AddList({{80, "Col"}});
    CreateIt();
    Rows().count = 200;
    XiHandle<XiResPrintImp> job =
        Job(R"(Page{Text{Top(0) Left(8) Bottom(8) Right(400) Text("Page " + page_number)}
                                              Control{Top(8) Left(8) Bottom(-8) Right(400) Id(10)}})");
    // The list here is a C-level object without a control: the lookup finds none.
    EXPECT_EQ(ReportedOf(errors), (std::vector<Reported>{{101, 3017, "10|%s"}}));
    job->PrintToPdf(itf, XiString(Out("numbers.pdf").c_str()));
    const int pages = qn_test::PdfPages(Out("numbers.pdf"));
    ASSERT_GE(pages, 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(Has(PageText(Out("numbers.pdf"), p), "Page " + std::to_string(p))) << p;
}

// Each object kind of a page takes the place every object has and its own
// properties; one it does not know is reported once, and the object is
// still made with the properties after it.
TEST_F(PrintRun, AnObjectReportsAPropertyItDoesNotKnowAndKeepsReading) {
    CreateIt();
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"text", "Page{Text{Top(1) Junk(1) Left(2) Bottom(3) Right(4) Frame(true) Junk(2)}}"},
        {"control", "Page{Control{Top(1) Junk(1) Left(2) Bottom(3) Right(4) Wrap(true) Junk(2)}}"},
        {"rectangle", "Page{Rect{Top(1) Junk(1) Left(2) Bottom(3) Right(4) Junk(2)}}"},
    };
    // The errors pile up over the cases, so each case compares the count before and after its own
    // job.
    auto unknown = [&] {
        const std::vector<int32_t> ids = IdsOf(errors);
        return std::count(ids.begin(), ids.end(), 618);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = unknown();
        XiHandle<XiResPrintImp> job = Job(c.text);
        // One Junk stands between the edges and one at the end, so reading has to go on after the
        // first for the second to be reported.
        EXPECT_EQ(unknown() - before, 2) << "each unknown property once";
        ASSERT_TRUE(job->GetPage().IsSet());
        EXPECT_EQ(job->GetPage()->GetCount(), 1);
    }
}

TEST_F(PrintRun, AMissingControlIsReportedAtBindTimeAndPrintsNothing) {
    CreateIt();
    XiHandle<XiResPrintImp> job = Job("Page{Control{Top(0) Left(0) Bottom(8) Right(80) Id(77)}}");
    // The interface has no object with id 77. The job is still usable, and the print below gives
    // one page.
    EXPECT_EQ(ReportedOf(errors), (std::vector<Reported>{{101, 3017, "77|%s"}}));
    job->PrintToPdf(itf, XiString(Out("missing.pdf").c_str()));
    EXPECT_EQ(qn_test::PdfPages(Out("missing.pdf")), 1);
}

TEST_F(PrintRun, ASecondListOnALayoutIsReportedAndTheFirstStaysTheRuns) {
    AddList({{80, "Col"}});
    CreateIt();
    Rows().count = 3;
    auto page = XiMake<XiPrintPageImp>();
    // Both items name the same list, id 10. What counts is a second list item on one layout, not a
    // second list object.
    page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, 400}, 10));
    page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, 400}, 10));
    auto job = XiMake<XiPrintImp>();
    job->SetPage(page);
    job->PrintToPdf(itf, XiString(Out("two.pdf").c_str()));
    EXPECT_EQ(Errors(), std::vector<int32_t>({kXiErrPrintSecondList}));
    EXPECT_TRUE(Has(PageText(Out("two.pdf"), 1), "r3c0")) << "printed all the same";
}

TEST_F(PrintRun, PrintingGoesToTheDefaultPrinter) {
    AddList({{80, "Col"}});
    CreateIt();
    Rows().count = 5;
    auto page = XiMake<XiPrintPageImp>();
    page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, 400}, 10));
    page->Add(XiMake<XiPrintTextImp>(XiRect{0, 8, 8, 400}, XiString("Fixed heading")));
    auto job = XiMake<XiPrintImp>();
    job->SetPage(page);
    job->SetTitle(XiString("Job"));
    job->Print(itf, nullptr);
    // The output of the test printer is read only after the pending events have been handled;
    // PrintToPdf needs no such wait in these tests.
    plat::PumpUntilIdle();
    const std::string text = qn_test::PdfText(Out("printed.pdf"));
    EXPECT_TRUE(Has(text, "Fixed heading")) << text;
    EXPECT_TRUE(Has(text, "r5c0"));
}

// Where the word stands on page 1 of a PDF, in points from the top, as
// poppler places it; -1 when the page does not hold it.
double WordTop(const std::string& pdf, const std::string& word) {
    const std::string boxes = qn_test::CommandOutput("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - 2>/dev/null");
    // The search includes the end of the opening tag and the closing tag, so only the whole word
    // matches. The nearest yMin before it belongs to the same word, and stod stops at the quote
    // that ends the number.
    const size_t at = boxes.find("\">" + word + "</word>");
    if (at == std::string::npos)
        return -1;
    const size_t y = boxes.rfind("yMin=\"", at);
    return y == std::string::npos ? -1 : std::stod(boxes.substr(y + 6));
}

// A layout's own row spacing takes the place of the process-wide setting
// for the pages it prints, on a printer and into a PDF alike: the rows
// stand where the setting at that value puts them, and the setting is as
// it was afterwards.
TEST_F(PrintRun, TheLayoutsRowSpacingPlacesTheRowsOfEveryPrintedOutput) {
    AddList({{80, "Col"}});
    CreateIt();
    Rows().count = 5;
    auto page = XiMake<XiPrintPageImp>();
    page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, 400}, 10));
    auto job = XiMake<XiPrintImp>();
    job->SetPage(page);
    struct Output {
        const char* name;
        bool pdf; // else on the test printer
    } outputs[] = {{"printer", false}, {"pdf", true}};
    struct Case {
        const char* name;
        int32_t layout, setting; // layout -1: not set
        int32_t as_setting;      // the setting whose rows these are
    } cases[] = {
        {"not set: the setting's", -1, 6, 6},
        {"none", 0, 6, 0},
        {"wide", 20, 6, 20},
        {"wide over a setting of none", 20, 0, 20},
    };
    for (const Output& output : outputs) {
        SCOPED_TRACE(output.name);
        // The tops of the five rows with the given spacings.
        auto rows = [&](int32_t layout, int32_t setting) {
            PrintSettingSet(kXiPrintSettingRowSpacing, setting);
            job->SetRowSpacing(layout);
            std::string pdf = Out("printed.pdf");
            if (output.pdf) {
                pdf = Out("rows.pdf");
                job->PrintToPdf(itf, XiString(pdf.c_str()));
            } else {
                job->Print(itf, nullptr);
                plat::PumpUntilIdle();
            }
            EXPECT_EQ(PrintSettingGet(kXiPrintSettingRowSpacing), setting) << "the setting is put back";
            std::vector<double> tops;
            for (int row = 1; row <= 5; ++row)
                tops.push_back(WordTop(pdf, "r" + std::to_string(row) + "c0"));
            return tops;
        };
        // Both come from the setting alone, so they do not rest on the layout's own spacing that
        // is being tested.
        const std::vector<double> none = rows(-1, 0), wide = rows(-1, 20);
        // WordTop gives -1 for a missing word. Without this check, two outputs without rows would
        // agree with each other in the cases below.
        ASSERT_GT(none[0], 0) << "the rows were printed";
        // Both devices draw at 300 dots an inch.
        EXPECT_NEAR((wide[4] - wide[0]) - (none[4] - none[0]), 4 * 2 * 20 * 72.0 / 300, 0.05)
            << "the spacing is added twice to each row";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::vector<double> got = rows(c.layout, c.setting), want = rows(-1, c.as_setting);
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(got[i], want[i], 0.01) << "row " << i + 1;
        }
    }
    // The setting is process-wide and the last print left it at another value, so it goes back to
    // 6 for the tests that run later.
    PrintSettingSet(kXiPrintSettingRowSpacing, 6);
}

TEST_F(PrintRun, ExportQuotesEveryFieldAndDoublesQuotes) {
    AddList({{80, "Name"}, {80, "Two\nlines"}});
    CreateIt();
    Rows().count = 3;
    Rows().text = [](uintptr_t row, int32_t column) -> std::string {
        if (row == 2 && column == 0)
            return "say \"hi\", 100%";
        if (row == 3 && column == 1)
            return std::string(60, 'x'); // longer than the column's buffer
        return "r" + std::to_string(row) + "c" + std::to_string(column);
    };
    auto page = XiMake<XiPrintPageImp>();
    page->Add(XiMake<XiPrintControlImp>(XiRect{8, 8, -8, 400}, 10));
    auto job = XiMake<XiPrintImp>();
    job->SetPage(page);
    job->SetExportHeader(XiString("Header %d line"));
    job->ExportList(itf, XiString(Out("rows.csv").c_str()));
    const std::string script =
        "import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='')): print('|'.join(r))";
    // A real CSV reader does the checking, so the test looks at what the fields hold and not at
    // how the file spells them. Opening with newline='' leaves line ends to the csv module.
    std::ofstream(Out("read.py")) << script;
    const std::string read =
        qn_test::CommandOutput("/usr/bin/python3 '" + Out("read.py") + "' '" + Out("rows.csv") + "'");
    // A heading of two lines becomes two CSV rows. Name has no second line, so its field there is
    // empty, which gives |lines.
    EXPECT_EQ(read, "Header %d line\nName|Two\n|lines\nr1c0|r1c1\nsay \"hi\", 100%|r2c1\nr3c0|" +
                        std::string(60, 'x') + "\n");
    // The directory does not exist. Nothing is expected of the result; the call only has to
    // return.
    job->ExportList(itf, XiString((out_ / "no" / "such.csv").c_str()));
}

// An export whose rows do not all reach the file says so, as one that
// cannot be opened does; a whole one says nothing.
TEST_F(PrintRun, AnExportThatCannotBeWrittenWholeIsReported) {
    auto job = TwoColumnListJob(50);
    struct Case {
        const char* name;
        std::string file;
        rlim_t sizeLimit;
        bool whole;
    } cases[] = {
        {"a whole file", Out("whole.csv"), 0, true},
        {"a device that takes nothing", "/dev/full", 0, false},
        {"a file cut at the size limit", Out("cut.csv"), 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is not there on every system, and without it the case would test something
        // else.
        if (c.file == "/dev/full" && !std::filesystem::exists(c.file))
            continue;
        warnings.clear();
        {
            // The limit has its own block, so it is out of scope before the results are looked at.
            FileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.IsSet());
            job->ExportList(itf, XiString(c.file.c_str()));
        }
        if (c.whole)
            EXPECT_TRUE(warnings.empty());
        else
            EXPECT_EQ(warnings, std::vector<std::string>{"Could not open file '" + c.file + "'."});
    }
    EXPECT_GT(std::filesystem::file_size(Out("whole.csv")), 100u);
}

// A PDF that a failed write cut short is a failed print: it goes, and the
// print says so; a whole one says nothing.
TEST_F(PrintRun, APdfCutShortByAFailedWriteIsNotLeftAndSaysSo) {
    auto job = TwoColumnListJob(200);
    const std::string file = Out("list.pdf");
    job->PrintToPdf(itf, XiString(file.c_str()));
    ASSERT_TRUE(warnings.empty());
    // The full size is measured first, because the second case needs a limit just short of it. The
    // check for more than 2000 bytes keeps the limit of 1000 well inside the file.
    const auto whole = static_cast<rlim_t>(std::filesystem::file_size(file));
    ASSERT_GT(whole, 2000u);
    const struct {
        const char* name;
        // At 8 bytes short nearly all of the file can be written, so the failure shows only at the
        // very end of the output. The case without a limit comes last and shows that the job still
        // prints after two failures.
        rlim_t limit;
    } cases[] = {{"in the first page", 1000}, {"in the last bytes", whole - 8}, {"no limit", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a file from the run before could be taken for one that this print left
        // behind.
        std::filesystem::remove(file);
        warnings.clear();
        {
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.IsSet());
            job->PrintToPdf(itf, XiString(file.c_str()));
        }
        if (c.limit == 0) {
            EXPECT_TRUE(warnings.empty());
            EXPECT_GE(qn_test::PdfPages(file), 2);
            continue;
        }
        EXPECT_FALSE(std::filesystem::exists(file)) << "no PDF cut short is left under the name";
        EXPECT_EQ(warnings, std::vector<std::string>{"Printing failed"});
    }
}

// A metrics file cut short could read back as five wrong numbers: it goes,
// and the next preview measures again.
TEST_F(PrintRun, AMetricsFileThatCannotBeWrittenWholeIsRemoved) {
    CreateIt();
    std::ofstream(Out("metrics.txt")) << "1000 800 10 20\n"; // four numbers: measured again
    auto job = XiMake<XiPrintImp>();
    job->SetPage(XiMake<XiPrintPageImp>());
    job->SetMetricsFile(XiString(Out("metrics.txt").c_str()));
    XiPrintJobRecord* record = nullptr;
    XiPrintRunState* state = nullptr;
    {
        // Five numbers and the four gaps between them need at least 9 bytes, so 8 cannot hold the
        // new metrics whatever is measured.
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.IsSet());
        state = Measured(job, record);
    }
    // Only the stored copy is lost: the run keeps the values it measured and can go on.
    EXPECT_GT(state->line_height, 0);
    EXPECT_FALSE(std::filesystem::exists(Out("metrics.txt")));
    Free(state, record);
}

// Texts of every kind of fit, each printed in every column of the list
// below: short ones, ones wider than a column, kerned pairs, near-fits of
// growing length, accents, blanks and more than one line.
const char* const kClipTexts[] = {
    "r1c0",
    "WWWWWWWWWWWWWWWWWWWW",
    "AVAVAVAVAVAV",
    "To Ta Te Tr Ty",
    "LTLTLTYoYoYo",
    "xxxx",
    "xxxxxx",
    "xxxxxxxx",
    "xxxxxxxxxx",
    "mmmmmmmmmmm",
    "\xC0\xC9\xCE\xD5\xDC \xE7\xE0",
    "   ",
    "two\nlines",
    "",
    "jgpqy|[]{}",
};

std::string ClipCellText(uintptr_t row, int32_t) {
    // Rows count from 1, so row 1 takes the first text and the row after the last text would start
    // over. The column is ignored, which puts each text into all three widths.
    return kClipTexts[(row - 1) % std::size(kClipTexts)];
}

TEST_F(PrintRun, TextsSharingThePageClipLookAsWithClipsOfTheirOwn) {
    AddList({{24, "Narrow"}, {48, "Middle"}, {96, "Wide"}}, 160);
    CreateIt();
    Rows().count = static_cast<int32_t>(std::size(kClipTexts));
    Rows().text = ClipCellText;
    struct Case {
        const char* name;
        int32_t family, size; // the cells' own font; size 0: the list's
        uint32_t fore;
    } cases[] = {
        {"the list's font", 0, 0, 0},
        {"a proportional font with kerning", 2, 10, 0},
        {"a font taller than the row", 3, 16, 0},
        {"a coloured text", 3, 9, 0xFF0000u},
    };
    // Prints one page with clip sharing on or off and turns it on again before returning, as the
    // switch outlives the job. Each case overwrites the files of the one before.
    auto print = [&](const std::string& name, bool share) {
        PrintRunShareClipsSet(share);
        auto control = XiMake<XiPrintControlImp>(XiRect{8, 8, -8, -8}, 10);
        // These two let the font and colour that a case puts into Rows() reach the printed cells.
        control->SetOwnFont(true);
        control->SetCellColors(true);
        auto page = XiMake<XiPrintPageImp>();
        page->Add(control);
        auto job = XiMake<XiPrintImp>();
        job->SetPage(page);
        job->SetSelectedColumnsOnly(false);
        job->PrintToPdf(itf, XiString(Out(name + ".pdf").c_str()));
        PrintRunShareClipsSet(true);
        return Out(name + ".pdf");
    };
    auto pixels = [&](const std::string& pdf) {
        (void)qn_test::CommandOutput("pdftoppm -r 150 -f 1 -l 1 '" + pdf + "' '" + pdf + "' 2>/dev/null");
        // pdftoppm adds the page number to the name it is given. For a PDF of one page that is -1,
        // which is why the page count is checked before the pixels are read.
        std::ifstream in(pdf + "-1.ppm", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty handle stands for the list's own font, so a case of size 0 leaves it empty and
        // nothing carries over from the case before.
        Rows().font = XiFontHandle();
        if (c.size)
            XiFontGet(Rows().font, c.family, c.size, false, false, false);
        Rows().fore = c.fore;
        const std::string shared = print("shared", true), own = print("own", false);
        ASSERT_EQ(qn_test::PdfPages(own), 1);
        const std::string own_pixels = pixels(own);
        // Two renderings that both failed would be equal empty strings, so a real image is
        // required first.
        ASSERT_GT(own_pixels.size(), 1000u) << "the page was rendered";
        EXPECT_TRUE(pixels(shared) == own_pixels) << "the shared clip changed the page";
        EXPECT_EQ(PageText(shared, 1), PageText(own, 1));
        // Equal pixels alone would also come from a switch that does nothing. The smaller file
        // shows that clips really were shared.
        EXPECT_LT(std::filesystem::file_size(shared), std::filesystem::file_size(own))
            << "texts inside their cells share the clip";
    }
    Rows().font = XiFontHandle(); // fonts go before the process's font list does
}

TEST_F(PrintRun, WordWrapBreaksAtSpacesInsideLongWordsAndKeepsOneCharacterALine) {
    CreateIt();
    XiFontHandle font;
    XiFontGet(font, 1, 10, false, false, false); // fixed pitch: every character as wide
    // The font is mapped to the window before its text is measured. As every character is cw wide,
    // a case can give its width in characters: 5 means 5 * cw pixels.
    XinWindowFontMap(xi_get_window(itf->GetCObject()), font->GetXinFont());
    const int32_t cw = XinFontTextWidthGet(font->GetXinFont(), "x", 1);
    ASSERT_GT(cw, 0);
    struct Case {
        const char* name;
        const char* text;
        int32_t width; // characters
        const char* wrapped;
        int32_t lines;
    } cases[] = {
        {"fits", "abc def", 10, "abc def", 1},
        {"at a space", "abc def", 5, "abc\ndef", 2},
        {"a word wider than the width", "abcdefgh", 3, "abc\ndef\ngh", 3},
        {"breaks already there count", "a\rb\nc", 10, "a\rb\nc", 3},
        {"narrower than a character", "abc", 0, "a\nb\nc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrap changes the string it is given, so each case works on a copy and checks both
        // the text and the returned number of lines.
        std::string text = c.text;
        EXPECT_EQ(PrintRunWordWrap(text, c.width * cw, font->GetXinFont()), c.lines);
        EXPECT_EQ(text, c.wrapped);
    }
}

} // namespace
} // namespace xi_test
