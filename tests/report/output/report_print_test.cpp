// The Qt print consumer writing PDF files: pages, orientation, page range,
// header and footer, the repeated lines of open groups, groups taller than
// a page and the expand level, read back with poppler's tools.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QPrinter>
#include <QStandardItemModel>
#include <QTreeView>

#include <filesystem>
#include <string>
#include <vector>

#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/report_token.h"
#include "report/output/report_print.h"
#include "tests/core/file_size_limit.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {
namespace {

namespace fs = std::filesystem;

// The search goes on one character after each hit, so overlapping hits count too ("aa" is in "aaa"
// twice). The words the tests look for cannot overlap themselves.
size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// Prints small reports to PDF files in a scratch folder of its own process and judges them by the
// text and page sizes that poppler's tools read back.
class ReportPrintTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        folder = fs::path(testing::TempDir()) / ("report_print_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        ReportTest::TearDown();
    }
    // A Detail line of one column with the text, before Report End.
    XiRwReportDetailImp& AddDetail(XiRwReportImp& report, int32_t kind, const std::string& text) {
        XiRwReportLineGroupImp& group = report.Lines();
        XiHandle<XiRwReportLineImp> made;
        // The count is read anew on each call, so successive calls put their lines into the report
        // in call order. The tests rely on this to nest opens, details and closes.
        group.InsertDetail(made, group.LineAt(group.GetLineCount() - 2), kind);
        auto& line = static_cast<XiRwReportDetailImp&>(*made);
        line.SetColumnWidth(0, 300);
        line.ColumnAt(0)->SetTemplate(XiString(text.c_str()));
        // The local handle ends here, so the reference is good only as long as the report holds
        // the line.
        return line;
    }
    // A query of the rows around one detail line (and a header and footer
    // when given).
    XiHandle<XiRwReportImp> RowsReport(int32_t rows, const char* header = nullptr, const char* footer = nullptr) {
        const auto report = NewReport();
        if (header)
            AddDetail(*report, kRwDetailPageHeader, header);
        if (footer)
            AddDetail(*report, kRwDetailPageFooter, footer);
        XiRwReportLineGroupImp& group = report->Lines();
        const XiHandle<XiRwReportLineGroupImp> self(&group);
        // Index count - 1 is the place of the last line, so the open line lands just before Report
        // End, and the detail and the close added next follow it.
        group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, "q", rows), group.GetLineCount() - 1);
        AddDetail(*report, kRwDetailDetail, "rowtext");
        AddLines(*report, "C");
        return report;
    }
    // Making the consumer does the whole print, so the object is dropped at once. With from and to
    // both 0 the printer's range is left alone and all pages print. Each call writes a new file,
    // so a test can compare several runs.
    std::string Print(const XiHandle<XiRwReportImp>& report, int from = 0, int to = 0) {
        const std::string path = (folder / ("out" + std::to_string(++runs) + ".pdf")).string();
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setOutputFileName(QString::fromStdString(path));
        if (from || to)
            printer.setFromTo(from, to);
        (void)XiMake<RWReportPrintImp>(report, &printer);
        return path;
    }
    // A detail output line of one column with the text, as a preview row holds.
    static XiHandle<XiRwOutputLineImp> DetailOutputLine(const char* text) {
        auto made = XiMake<XiRwOutputLineImp>(uint32_t{kRwOutDetail}, uint16_t{0}, QFont("Arial", 10), QBrush());
        auto tokens = XiMake<XiRwTokenListImp>();
        tokens->Append(XiMake<XiRwTokenStringImp>(XiString(text), uint16_t{0}));
        made->AppendColumn(XiMake<XiRwOutputColumnImp>(uint16_t{300}, tokens, kRwAlignLeft, QFont("Arial", 10),
                                                       QColor()));
        return made;
    }
    std::string Info(const std::string& path) { return qn_test::CommandOutput("pdfinfo '" + path + "'"); }

    fs::path folder;
    int runs = 0;
};

TEST_F(ReportPrintTest, RowsFlowOverPagesUnderTheirHeaderAndFooter) {
    const std::string path = Print(RowsReport(150, "HEADTEXT", "FOOTTEXT"));
    const int pages = qn_test::PdfPages(path);
    EXPECT_GE(pages, 2);
    EXPECT_NE(Info(path).find("612 x 792 pts (letter)"), std::string::npos);
    const std::string text = qn_test::PdfText(path);
    EXPECT_EQ(Count(text, "rowtext"), 150u) << "one text row per detail line";
    EXPECT_EQ(Count(text, "HEADTEXT"), static_cast<size_t>(pages));
    EXPECT_EQ(Count(text, "FOOTTEXT"), static_cast<size_t>(pages));
    // The body starts at the left margin of a quarter inch.
    const std::string boxes = qn_test::CommandOutput("pdftotext -bbox '" + path + "' - 2>/dev/null");
    // The -bbox output puts a word's box in the tag before its text, so the nearest xMin to the
    // left belongs to this word. Adding 6 skips xMin=" and stod stops at the closing quote. A
    // quarter inch is 72 / 4 = 18 points.
    const size_t word = boxes.find(">HEADTEXT<");
    ASSERT_NE(word, std::string::npos);
    const size_t x = boxes.rfind("xMin=\"", word);
    EXPECT_NEAR(std::stod(boxes.substr(x + 6)), 18.0, 1.0);
}

TEST_F(ReportPrintTest, AWideReportTurnsTheSheetAndAnEmptyOneIsOneBlankPage) {
    // Widths are in hundredths of an inch: 800 is 8 inches, the 8.5 inch sheet less a quarter inch
    // on both sides, and stays upright. One hundredth more turns the sheet, so the two cases fix
    // the limit exactly.
    struct Case {
        int16_t width;
        const char* size;
    } const cases[] = {{800, "612 x 792 pts"}, {801, "792 x 612 pts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto report = RowsReport(3);
        report->SetWidth(c.width);
        const std::string path = Print(report);
        EXPECT_NE(Info(path).find(c.size), std::string::npos) << Info(path);
    }
    const std::string empty = Print(NewReport());
    EXPECT_EQ(qn_test::PdfPages(empty), 1);
    EXPECT_EQ(Count(qn_test::PdfText(empty), "rowtext"), 0u);
}

TEST_F(ReportPrintTest, APageRangePrintsOnlyItsPages) {
    const auto whole = RowsReport(300, "HEADTEXT");
    const std::string all = Print(whole);
    // With at least 4 pages, the range 2 to 3 leaves out pages at both ends, so 2 printed pages
    // show that both limits count.
    ASSERT_GE(qn_test::PdfPages(all), 4);
    const std::string part = Print(RowsReport(300, "HEADTEXT"), 2, 3);
    EXPECT_EQ(qn_test::PdfPages(part), 2);
    const std::string first = Print(RowsReport(300, "HEADTEXT"), 1, 1);
    EXPECT_EQ(qn_test::PdfPages(first), 1);
    EXPECT_GT(Count(qn_test::PdfText(first), "rowtext"), 10u) << "page 1 is the first painted page";
}

TEST_F(ReportPrintTest, AGroupTallerThanAPageIsContinuedOnTheNextPages) {
    const auto report = NewReport();
    XiRwReportLineGroupImp& group = report->Lines();
    const XiHandle<XiRwReportLineGroupImp> self(&group);
    group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, "q", 1), group.GetLineCount() - 1);
    AddDetail(*report, kRwDetailDetail, "groupstart");
    // The one query row gives a group of 121 lines. The numbers 1000 to 1119 all have four digits,
    // so no text begins another; with shorter numbers a search for tall1 would also hit tall10.
    for (int i = 0; i < 120; ++i)
        AddDetail(*report, kRwDetailDetail, "tall" + std::to_string(1000 + i));
    AddLines(*report, "C");
    const std::string path = Print(report);
    const std::string text = qn_test::PdfText(path);
    EXPECT_GE(qn_test::PdfPages(path), 2);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(Count(text, "tall" + std::to_string(1000 + i)), 1u) << i;
}

TEST_F(ReportPrintTest, TheLinesOfOpenGroupsAreRepeatedAtTheTopOfANewPage) {
    const auto report = NewReport();
    XiRwReportLineGroupImp& group = report->Lines();
    const XiHandle<XiRwReportLineGroupImp> self(&group);
    // The outer query has one row, so the report itself yields outerline once and further copies
    // must come from the repeat at a page top. The 200 inner rows make pages break while the outer
    // group is open.
    group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, "o", 1), group.GetLineCount() - 1);
    AddDetail(*report, kRwDetailDetail, "outerline");
    group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, "i", 200), group.GetLineCount() - 1);
    AddDetail(*report, kRwDetailDetail, "rowtext");
    AddLines(*report, "CC");
    const std::string path = Print(report);
    const int pages = qn_test::PdfPages(path);
    ASSERT_GE(pages, 3);
    const std::string text = qn_test::PdfText(path);
    EXPECT_EQ(Count(text, "rowtext"), 200u);
    EXPECT_EQ(Count(text, "outerline"), static_cast<size_t>(pages)) << "once on every page";
    // Each page begins with the repeated line.
    size_t pageStart = 0;
    // pdftotext ends a page with a form feed. The search skips blanks and line ends but not form
    // feeds, so an empty page fails the check instead of borrowing the text of the next.
    for (int page = 0; page < pages; ++page) {
        const size_t first = text.find_first_not_of(" \n", pageStart);
        EXPECT_EQ(text.compare(first, 9, "outerline"), 0) << "page " << page + 1;
        pageStart = text.find('\f', first);
        if (pageStart == std::string::npos)
            break;
        ++pageStart;
    }
}

TEST_F(ReportPrintTest, ExpandLevelNoneKeepsPreviewHeadersAndDropsTheirDetails) {
    const auto report = NewReport();
    XiRwReportLineGroupImp& group = report->Lines();
    const XiHandle<XiRwReportLineGroupImp> self(&group);
    group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, "q", 2), group.GetLineCount() - 1);
    // The preview name makes this line a group header, and the footer flag marks the total line.
    // Level None keeps both, 2 of each for 2 outer rows, and drops the plain line between them;
    // level All prints it 2 x 3 = 6 times.
    AddDetail(*report, kRwDetailDetail, "groupname").SetPreviewName("Group");
    group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, "r", 3), group.GetLineCount() - 1);
    AddDetail(*report, kRwDetailDetail, "inner");
    AddLines(*report, "C");
    AddDetail(*report, kRwDetailDetail, "total").SetPreviewFooter(true);
    AddLines(*report, "C");
    report->defaultExpandLevel = "None";
    const std::string text = qn_test::PdfText(Print(report));
    EXPECT_EQ(Count(text, "groupname"), 2u);
    EXPECT_EQ(Count(text, "inner"), 0u);
    EXPECT_EQ(Count(text, "total"), 2u);

    report->defaultExpandLevel = "All";
    EXPECT_EQ(Count(qn_test::PdfText(Print(report)), "inner"), 6u);
}

TEST_F(ReportPrintTest, ThePreviewPrintShowsTheRowsThePreviewShows) {
    QStandardItemModel model;
    QTreeView view;
    view.setModel(&model);
    const auto item = [&](const char* text) {
        auto* made = new QStandardItem;
        made->setData(QVariant::fromValue(DetailOutputLine(text)), Qt::EditRole);
        return made;
    };
    QStandardItem* open = item("openedgroup");
    open->appendRow(item("visiblechild"));
    QStandardItem* closed = item("closedgroup");
    closed->appendRow(item("hiddenchild"));
    model.appendRow(open);
    model.appendRow(closed);
    // An item has an index only once it is in the model, so the expand comes after the appends.
    // closedgroup stays collapsed: its child is in the model but not on view.
    view.expand(model.indexFromItem(open));

    const std::string path = (folder / "preview.pdf").string();
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(QString::fromStdString(path));
    (void)XiMake<RWReportPrintImp>(NewReport(), &printer, &view);
    // The report passed in has no detail lines, so these texts can only come from the tree.
    const std::string text = qn_test::PdfText(path);
    for (const char* shown : {"openedgroup", "visiblechild", "closedgroup"})
        EXPECT_EQ(Count(text, shown), 1u) << shown;
    EXPECT_EQ(Count(text, "hiddenchild"), 0u);
}

TEST_F(ReportPrintTest, APdfCutShortIsNotLeftAndTheRunAnswersNotWritten) {
    // A preview tree of a few rows, for the preview constructor.
    QStandardItemModel model;
    QTreeView view;
    view.setModel(&model);
    for (int row = 0; row < 3; ++row) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(DetailOutputLine("previewrow")), Qt::EditRole);
        model.appendRow(item);
    }
    // Prints once under a file size limit and gives back the consumer's own verdict. The limit
    // must be set before the consumer is made, because making it is the print. A limit of 0 means
    // none: the first run below uses it and has to succeed.
    const auto run = [&](bool preview, rlim_t limit, const std::string& path) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setOutputFileName(QString::fromStdString(path));
        qn_test::FileSizeLimit sizeLimit(limit);
        EXPECT_TRUE(sizeLimit.IsSet());
        const auto report = preview ? NewReport() : RowsReport(150, "HEADTEXT");
        const auto consumer = preview ? XiMake<RWReportPrintImp>(report, &printer, &view)
                                      : XiMake<RWReportPrintImp>(report, &printer);
        return consumer->IsWritten();
    };
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "report");
        const std::string whole = (folder / "whole.pdf").string();
        ASSERT_TRUE(run(preview, 0, whole));
        // A limit 8 bytes short of the whole file lets nearly all of it through, so the failure
        // comes at the very end. This needs repeated prints to agree in length to within 8 bytes.
        const auto size = static_cast<rlim_t>(fs::file_size(whole));
        EXPECT_GE(qn_test::PdfPages(whole), 1);
        const struct {
            const char* name;
            rlim_t limit;
        } cases[] = {{"cut in its first page", 600}, {"cut in its last bytes", size - 8}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string path = (folder / "cut.pdf").string();
            EXPECT_FALSE(run(preview, c.limit, path));
            EXPECT_FALSE(fs::exists(path));
        }
    }
    // A printer that cannot open its file writes nothing and says so.
    fs::create_directories(folder / "a folder.pdf");
    // std::filesystem::remove would delete an empty folder like this one, so the check after it
    // makes sure that tidying up after a failed print does not take it away.
    EXPECT_FALSE(run(false, 0, (folder / "a folder.pdf").string()));
    EXPECT_TRUE(fs::is_directory(folder / "a folder.pdf"));
}

} // namespace
} // namespace reporttest
