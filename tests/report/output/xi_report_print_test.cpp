// The XI print consumer onto the XIN PDF record (A4 at 300 dpi): pages,
// header and footer places, groups kept together, enclosing groups'
// lines repeated, tall groups split, the band behind every other body
// line; read back with poppler's tools.

#include "report/output/xi_report_print.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/gdi/printer.h"
#include "report/doc/report_makers.h"
#include "report/output/xi_output_maker.h"
#include "tests/core/file_size_limit.h"
#include "tests/report/output/xi_output_fixture.h"
#include "xin/printing/print.h"

namespace xireporttest {
namespace {

// One word of pdftotext -bbox: its page (from 1), text and vertical extent in points.
struct Word {
    int page;
    std::string text;
    double yMin, yMax;
};

// Scans the XHTML of pdftotext tag by tag without a parser. A page tag raises the page number and
// a word tag adds an entry under the current page, so the words come in the tool's order. Each
// page overwrites *pageHeight, which therefore ends as the height of the last page and stays
// untouched when there is no page. Entities are not decoded, so the texts looked for should be
// free of characters such as & and <.
std::vector<Word> Words(const std::string& pdf, double* pageHeight) {
    const std::string xml = qn_test::CommandOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::vector<Word> words;
    int page = 0;
    // The name is passed with its equals sign and opening quote, so that stod starts at the first
    // digit; it stops by itself at the closing quote. From yMin="36.5" it reads 36.5.
    const auto attribute = [&](size_t from, const char* name) {
        const size_t at = xml.find(name, from);
        return std::stod(xml.substr(at + std::strlen(name)));
    };
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        // The blank after the tag name belongs to the six characters compared. Closing tags such
        // as </page> match neither branch and are passed over.
        if (xml.compare(at, 6, "<page ") == 0) {
            ++page;
            *pageHeight = attribute(at, "height=\"");
        } else if (xml.compare(at, 6, "<word ") == 0) {
            // The text of a word lies between the end of its start tag and the next tag.
            const size_t open = xml.find('>', at);
            const size_t close = xml.find('<', open);
            words.push_back({page, xml.substr(open + 1, close - open - 1), attribute(at, "yMin=\""),
                             attribute(at, "yMax=\"")});
        }
    }
    return words;
}

class XiReportPrintTest : public XiOutputTest {
protected:
    // Prints the report into a new PDF through the XIN file record.
    std::string Print(const XiHandle<XiRwReportImp>& report, uint32_t band = kRwNoBand,
                      int32_t* printed = nullptr) {
        // The counter is raised first, so the files are out1.pdf, out2.pdf and so on, and a test
        // that prints several reports keeps them apart.
        const std::string path = Path("out" + std::to_string(++runs) + ".pdf");
        int32_t size = 0;
        char* error = nullptr;
        XinPrinterRecord* record = XinPrintRecordCreateForFile(&size, path.c_str(), &error);
        EXPECT_EQ(error, nullptr);
        EXPECT_TRUE(record && XinPrintRecordIsValid(record));
        // No separate call starts the printing: making the consumer runs it, so the result and the
        // page count can be read straight afterwards.
        const auto print = XiMake<XiRwReportPrintImp>(report, record, band);
        EXPECT_TRUE(print->GetResult());
        if (printed)
            *printed = print->GetPrintedPages();
        // Pending events are handled while the record still exists. Callers get the path, and so
        // read the PDF, after the record has been destroyed.
        plat::PumpUntilIdle();
        XinPrintRecordDestroy(record);
        return path;
    }
    // Every word lies on its page, and the body never overlaps itself:
    // pdftotext gives each detail line a row of its own.
    static void ExpectNothingOffThePage(const std::string& pdf) {
        // Words runs once, before the first pass of the loop, so the height is set by the time it
        // is compared. It is the height of the last page, which means that the check relies on all
        // pages having the same size.
        double height = 0;
        for (const Word& word : Words(pdf, &height))
            EXPECT_LE(word.yMax, height) << word.text << " on page " << word.page;
    }
    // Used by Print alone. The band test has a local vector of the same name that hides it there.
    int runs = 0;
};

TEST_F(XiReportPrintTest, RowsFlowOverA4PagesBetweenHeaderAtTheTopAndFooterAtTheBottom) {
    const std::string pdf = Print(RowsReport(150, "HEADTEXT", "FOOTTEXT"));
    const std::string info = qn_test::CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const std::vector<std::string> pages = Pages(pdf);
    // With a single page the test could not show that the header and the footer are repeated.
    ASSERT_GE(pages.size(), 2u);
    size_t rows = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string& text = pages[p];
        std::istringstream lines(text);
        std::vector<std::string> shown;
        for (std::string line; std::getline(lines, line);)
            if (line.find_first_not_of(' ') != std::string::npos)
                shown.push_back(line);
        // The least a page may show is header, one row and footer. The check must stop the test,
        // because front() and back() need a line that exists.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_NE(shown.front().find("HEADTEXT"), std::string::npos);
        EXPECT_NE(shown.back().find("FOOTTEXT"), std::string::npos);
        // Skips the header and the footer: of five shown lines, those with index 1, 2 and 3 are
        // checked.
        for (size_t i = 1; i + 1 < shown.size(); ++i)
            EXPECT_EQ(Count(shown[i], "rowtext"), 1u) << "one row per line: " << shown[i];
        // Summed over the pages, so that a row lost at a page break, or printed on both sides of
        // it, changes the total.
        rows += Count(text, "rowtext");
    }
    EXPECT_EQ(rows, 150u);
    // Header at y 0, body from half an inch, footer flush with the bottom.
    double height = 0;
    // The value -1 marks a first row not yet seen. Without that test the later rows of the page
    // would overwrite it, and the last one would be measured.
    double header = -1, firstRow = -1, footer = -1;
    for (const Word& word : Words(pdf, &height)) {
        if (word.page != 1)
            continue;
        if (word.text == "HEADTEXT")
            header = word.yMin;
        else if (word.text == "rowtext" && firstRow < 0)
            firstRow = word.yMin;
        else if (word.text == "FOOTTEXT")
            footer = word.yMax;
    }
    EXPECT_NEAR(header, 0, 6);
    // Half an inch is 36 points. The tolerance is there because the box of a word does not start
    // exactly at the top of its line.
    EXPECT_NEAR(firstRow, 36, 8);
    EXPECT_NEAR(footer, height, 6);
    ExpectNothingOffThePage(pdf);
}

TEST_F(XiReportPrintTest, APrinterJobIsNamedDatabaseReport) {
    const std::string out = Path("printer.pdf");
    // The printer list is not part of the fixture, so the test empties it again below. The name
    // here must be the one put into printer_name.
    plat::SetTestPrinters({{"Office", out, 300}});
    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    setup.show_dialog = 0;
    std::snprintf(setup.printer_name, sizeof setup.printer_name, "%s", "Office");
    XinPrinterRecord* record = XinPrintRecordCreate(&setup);
    ASSERT_NE(record, nullptr);
    // The consumer is a temporary and is released at the end of this statement, before the events
    // are pumped and the record is destroyed.
    EXPECT_TRUE(XiMake<XiRwReportPrintImp>(RowsReport(5), record, kRwNoBand)->GetResult());
    plat::PumpUntilIdle();
    XinPrintRecordDestroy(record);
    plat::SetTestPrinters({});
    EXPECT_NE(qn_test::CommandOutput("pdfinfo '" + out + "'").find("Database Report"), std::string::npos);
    EXPECT_EQ(Count(qn_test::PdfText(out), "rowtext"), 5u);
}

TEST_F(XiReportPrintTest, ARunWithoutDetailLinesPrintsNoPage) {
    const auto report = reporttest::NewReport();
    AddDetail(*report, kRwDetailPageHeader, "HEADTEXT");
    AddDetail(*report, kRwDetailPageFooter, "FOOTTEXT");
    // Starts at -1 so that the expected 0 has to come from the consumer. Print also expects a true
    // result, so a run without pages counts as a success.
    int32_t printed = -1;
    const std::string pdf = Print(report, kRwNoBand, &printed);
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(Count(qn_test::PdfText(pdf), "HEADTEXT"), 0u);
}

TEST_F(XiReportPrintTest, TheLinesOfEnclosingGroupsStartEveryPageAndATallGroupIsSplit) {
    struct Case {
        const char* name;
        int32_t innerRows; // rows of the inner query around one detail line
        int32_t tallLines; // or: one row of this many distinct detail lines
    } const cases[] = {{"many small groups", 300, 0}, {"one group taller than a page", 1, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = reporttest::NewReport();
        // Both helpers insert just before Report End, so the order of the calls is the order of
        // the lines. The second query is therefore opened inside the first, below its detail line.
        AddQuery(*report, "o", 1);
        AddDetail(*report, kRwDetailDetail, "outerline");
        AddQuery(*report, "i", c.innerRows);
        if (c.tallLines == 0)
            AddDetail(*report, kRwDetailDetail, "rowtext");
        // Counting from 1000 gives all names four digits, so none is the beginning of another.
        // With plain numbers, a search for tall1 would also count tall10 and tall100.
        for (int i = 0; i < c.tallLines; ++i)
            AddDetail(*report, kRwDetailDetail, "tall" + std::to_string(1000 + i));
        // One C for each of the two open queries.
        reporttest::AddLines(*report, "CC");
        const std::string pdf = Print(report);
        const std::vector<std::string> pages = Pages(pdf);
        ASSERT_GE(pages.size(), 2u);
        for (size_t p = 0; p < pages.size(); ++p) {
            // Skips blank lines and the indentation that the layout mode may put before the first
            // word; outerline is nine characters long.
            const size_t first = pages[p].find_first_not_of(" \n");
            EXPECT_EQ(pages[p].compare(first, 9, "outerline"), 0) << "page " << p + 1;
            EXPECT_EQ(Count(pages[p], "outerline"), 1u) << "page " << p + 1;
        }
        const std::string text = qn_test::PdfText(pdf);
        if (c.tallLines == 0) {
            EXPECT_EQ(Count(text, "rowtext"), 300u);
        }
        for (int i = 0; i < c.tallLines; ++i)
            EXPECT_EQ(Count(text, "tall" + std::to_string(1000 + i)), 1u) << i;
        ExpectNothingOffThePage(pdf);
    }
}

TEST_F(XiReportPrintTest, AGroupEndingInAnEmptyLineNeverPushesTheNextGroupsOffThePage) {
    // Each group is a text line and nine empty ones. The empty lines are
    // placed but not counted when the group is fitted, so the group may end
    // below the limit; the room left is then negative and the next group
    // must go to a new page.
    const auto report = reporttest::NewReport();
    AddQuery(*report, "g", 40);
    AddDetail(*report, kRwDetailDetail, "grouptext");
    // Makes ten lines per group and 400 for the 40 rows, enough for many groups to meet the end of
    // a page.
    for (int i = 0; i < 9; ++i)
        AddDetail(*report, kRwDetailDetail, "");
    reporttest::AddLines(*report, "C");
    const std::string pdf = Print(report);
    EXPECT_EQ(Count(qn_test::PdfText(pdf), "grouptext"), 40u);
    ExpectNothingOffThePage(pdf);
}

// The band colour of every other body line, read from the page rendered at
// 96 dpi in a column right of the text.
TEST_F(XiReportPrintTest, EveryOtherBodyLineLiesOnTheBandOfEveryPage) {
    struct Case {
        uint32_t band;
        bool shaded;
    } const cases[] = {{0xC8C8C8, true}, {kRwNoBand, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        const std::string pdf = Print(RowsReport(120, "HEADTEXT"), c.band);
        ASSERT_GE(qn_test::PdfPages(pdf), 2);
        for (int page = 1; page <= 2; ++page) {
            SCOPED_TRACE(page);
            const std::string image = Path("page" + std::to_string(page));
            (void)qn_test::CommandOutput("pdftoppm -r 96 -singlefile -f " + std::to_string(page) + " -l " +
                                         std::to_string(page) + " '" + pdf + "' '" + image + "'");
            FILE* file = std::fopen((image + ".ppm").c_str(), "rb");
            ASSERT_NE(file, nullptr);
            int width = 0, height = 0, depth = 0;
            ASSERT_EQ(std::fscanf(file, "P6 %d %d %d", &width, &height, &depth), 3);
            // Takes the single whitespace character between the header and the pixels. A trailing
            // blank in the fscanf format would also swallow leading pixel bytes that happen to be
            // whitespace.
            std::fgetc(file);
            std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
            ASSERT_EQ(std::fread(pixels.data(), 1, pixels.size(), file), pixels.size());
            std::fclose(file);
            // Runs of band pixels down the column x = 500.
            std::vector<std::pair<int, int>> runs; // first row, length
            for (int y = 0; y < height; ++y) {
                // Three bytes per pixel, row after row: with a width of 794, row 2 is read at (2 *
                // 794 + 500) * 3 = 6264.
                const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + 500) * 3];
                // The three channels of this grey are equal, so the comparison does not depend on
                // their order in the colour value.
                const bool band = p[0] == 0xC8 && p[1] == 0xC8 && p[2] == 0xC8;
                // A new run starts unless the last one ends right above this row. A run {48, 16}
                // covers rows 48 to 63: row 64 extends it, while a band pixel next met at row 80
                // opens another.
                if (band && (runs.empty() || runs.back().first + runs.back().second != y))
                    runs.emplace_back(y, 0);
                if (band)
                    ++runs.back().second;
            }
            if (!c.shaded) {
                EXPECT_TRUE(runs.empty());
                continue;
            }
            ASSERT_GE(runs.size(), 10u);
            // Half an inch at 96 dpi is 48 pixels.
            EXPECT_NEAR(runs[0].first, 48, 1) << "the first body line is on the band";
            // Bands and gaps alternate, one line each.
            const int line = runs[0].second;
            // Neighbouring starts are compared, so rounding to whole pixels does not add up down
            // the page. With bands 16 pixels high, the starts should be 32 apart.
            for (size_t i = 1; i < runs.size(); ++i)
                EXPECT_NEAR(runs[i].first - runs[i - 1].first, 2 * line, 2) << i;
        }
    }
}

// The report's Print (1007) and Write PDF (1021) commands with the XI
// outputs registered: both print through this consumer.
class ChoosingApplication : public reporttest::RecordingApplication {
public:
    int32_t ChooseFile(XinFileSpec* file, const char* title, int16_t save) override {
        chosenTitle = title;
        // On entry the name is the one the command proposes; it must be copied before the chosen
        // name replaces it.
        proposed = file->name;
        std::snprintf(file->directory, sizeof file->directory, "%s", directory.c_str());
        std::snprintf(file->name, sizeof file->name, "%s", "written.pdf");
        return 0;
        (void)save;
    }
    // The error dialog's messages.
    int32_t Ask(const char*, const char*, const char*, const char* format, ...) override {
        // Longer messages are cut at 4095 characters. Each call adds one entry, so the number of
        // questions is the number of dialogs shown.
        char text[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        questions.emplace_back(text);
        return 1;
    }
    std::string directory, chosenTitle, proposed;
    std::vector<std::string> questions;
};

// The fixture's application replaced by one that chooses written.pdf in the
// test's folder.
ChoosingApplication* UseChoosingApplication(reporttest::RecordingApplication*& held, const fs::path& folder) {
    // The pointer is the fixture's own, taken by reference: the old application goes before the
    // new one is made, and TearDown deletes the new one. Callers must not delete the returned
    // pointer.
    delete held;
    auto* made = new ChoosingApplication;
    made->directory = folder.string();
    held = made;
    return made;
}

TEST_F(XiReportPrintTest, ThePrintAndWritePdfCommandsPrintThroughTheXiConsumer) {
    // The makers are shared by the whole process, so the earlier ones are put back at the end for
    // the tests that follow.
    const XiRwReportMakers before = XiRwGetReportMakers();
    XiRwRegisterXiOutputs();
    ChoosingApplication* choosing = UseChoosingApplication(application, folder);

    const auto report = RowsReport(60, "HEADTEXT");
    report->HandleCommand(nullptr, kRwCommandWritePdf);
    EXPECT_EQ(choosing->proposed, "report.pdf");
    const std::string written = Path("written.pdf");
    EXPECT_NE(qn_test::CommandOutput("pdfinfo '" + written + "'").find("(A4)"), std::string::npos);
    EXPECT_EQ(Count(qn_test::PdfText(written), "rowtext"), 60u);

    const std::string printed = Path("printed.pdf");
    plat::SetTestPrinters({{"Office", printed, 300}});
    // Replaces the fixture's answerer, so messages are no longer recorded from here on. The print
    // question is answered with the printer's name, and the others with 1 as before.
    plat::SetTestAnswerer([](const plat::TestQuestion& question) {
        return question.kind == plat::TestQuestionKind::kPrint ? std::string("Office") : std::string("1");
    });
    report->HandleCommand(nullptr, kRwCommandPrint);
    plat::SetTestPrinters({});
    EXPECT_NE(qn_test::CommandOutput("pdfinfo '" + printed + "'").find("Database Report"), std::string::npos);
    EXPECT_EQ(Count(qn_test::PdfText(printed), "rowtext"), 60u);
    (void)XiRwSetReportMakers(before);
}

TEST_F(XiReportPrintTest, WritePdfCutShortByAFailedWriteLeavesNoFileAndSaysSo) {
    const XiRwReportMakers before = XiRwGetReportMakers();
    XiRwRegisterXiOutputs();
    ChoosingApplication* choosing = UseChoosingApplication(application, folder);
    const std::string written = Path("written.pdf");
    const auto report = RowsReport(60, "HEADTEXT");
    // A run without a limit first shows that the command works and asks nothing. It also leaves a
    // complete written.pdf behind, so the cases below start with a file already in place.
    report->HandleCommand(nullptr, kRwCommandWritePdf);
    ASSERT_EQ(Count(qn_test::PdfText(written), "rowtext"), 60u);
    EXPECT_TRUE(choosing->questions.empty());
    // Measured on the complete file, so that a limit 8 bytes lower lets nearly everything through
    // and the write fails only at the very end.
    const auto size = static_cast<rlim_t>(fs::file_size(written));
    const struct {
        const char* name;
        rlim_t limit;
    } cases[] = {{"cut in its first page", 600}, {"cut in its last bytes", size - 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the count below covers one command.
        choosing->questions.clear();
        {
            // The inner block ends the limit right after the command, before the results are
            // checked.
            qn_test::FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.IsSet());
            report->HandleCommand(nullptr, kRwCommandWritePdf);
        }
        EXPECT_FALSE(fs::exists(written));
        EXPECT_EQ(choosing->questions.size(), 1u) << "message 781 in the error dialog";
    }
    (void)XiRwSetReportMakers(before);
}

} // namespace
} // namespace xireporttest
