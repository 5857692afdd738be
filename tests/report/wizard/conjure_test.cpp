// Conjure writes a report file from the field choice: compared with golden
// files, loaded back as a report, and its widths computed for many fields.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "report/doc/report_makers.h"
#include "tests/core/file_size_limit.h"
#include "tests/report/wizard/wizard_fixture.h"

namespace wizardtest {
namespace {

class ConjureTest : public WizardTest {
protected:
    // Writes the report; the file's text.
    std::string Conjure(WizardStyle style, bool portrait, bool withHeadings, const char* name = "out.rpt") {
        XiRwConjureOptions options;
        options.portrait = portrait;
        options.reportFile = XiString(Path(name).c_str());
        options.style = style;
        options.withHeadings = withHeadings;
        wizard->Conjure(*fields, options, nullptr);
        return reporttest::FileBytes(Path(name));
    }
    // The report read back from the file, described line by line.
    std::string Loaded(const char* name = "out.rpt") {
        const auto report = reporttest::NewReport();
        EXPECT_TRUE(report->Load(XiString(dir.string().c_str()), XiString(name)));
        return reporttest::DescribeLines(*report);
    }
    // The widths of the columns of the report's Detail lines, one line per
    // Detail line.
    std::vector<std::vector<int32_t>> DetailWidths(const char* name = "out.rpt") {
        const auto report = reporttest::NewReport();
        EXPECT_TRUE(report->Load(XiString(dir.string().c_str()), XiString(name)));
        std::vector<std::vector<int32_t>> out;
        const XiRwReportLineGroupImp& lines = report->Lines();
        for (int32_t i = 0; i < lines.GetLineCount(); ++i)
            if (const auto* detail = reporttest::AsKind<XiRwReportDetailImp>(lines.LineAt(i))) {
                out.emplace_back();
                for (int32_t c = 0; c < detail->GetColumnCount(); ++c)
                    out.back().push_back(detail->ColumnAt(c)->GetWidth());
            }
        return out;
    }
};

// The golden file's lines against the written file's, one node per line,
// so that a difference names the node.
void ExpectGolden(const std::string& written, const std::string& golden) {
    const std::string path = std::string(QN_WIZARD_GOLDEN_DIR) + "/" + golden;
    if (std::getenv("QN_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << written;
        return;
    }
    std::istringstream want(reporttest::FileBytes(path)), got(written);
    std::string a, b;
    for (int line = 1; std::getline(want, a); ++line) {
        const bool more = static_cast<bool>(std::getline(got, b));
        ASSERT_TRUE(more) << golden << ": the file ends before line " << line << " (" << a << ")";
        ASSERT_EQ(b, a) << golden << ": line " << line;
    }
    EXPECT_FALSE(std::getline(got, b)) << golden << ": more lines than the golden file: " << b;
}

struct Choice {
    const char* table;
    const char* field;
    bool included = true;
};

TEST_F(ConjureTest, WritesTheGoldenFiles) {
    struct Case {
        const char* golden;
        const char* base;   // Orders, Customers or Rates
        const char* rows;   // access rows under the first
        const char* filter; // the view's filter, "" for none
        std::vector<Choice> choice;
        WizardStyle style;
        bool portrait, withHeadings;
    } cases[] = {
        // One access row, two fields: one query, one line of two halves.
        {"columns_one_row.txt",
         "Orders",
         "",
         "",
         {{"Orders", "OrderNo"}, {"Orders", "Amount"}},
         WizardStyle::kColumns,
         true,
         false},
        // Split and unsplit labels over two heading lines; a field named by
        // its long name is written with its own name; rows that name no
        // access row or no field, and a row not included, are left out.
        {"columns_headings.txt",
         "Orders",
         "ForeignKey( Buyer ) ForeignKey( Item )",
         "",
         {{"Orders", "OrderNo"},
          {"Customers", "Name"},
          {"Orders", "Amount", false},
          {"Products", "ProductTitle"},
          {"Nowhere", "OrderNo"},
          {"Orders", "Missing"}},
         WizardStyle::kColumns,
         false,
         true},
        // Labels from the description, the heading or the name; a page
        // break per record.
        {"form_headings.txt",
         "Orders",
         "ForeignKey( Buyer )",
         "",
         {{"Orders", "OrderNo"}, {"Customers", "Name"}, {"Customers", "City"}},
         WizardStyle::kForm,
         true,
         true},
        {"form_plain.txt", "Orders", "", "", {{"Orders", "Amount"}}, WizardStyle::kForm, false, false},
        // Widths 300 and 400 share a band, 200 starts the next, 1200 is cut
        // to the width and stands alone; two empty lines end the record.
        {"bands_headings.txt",
         "Orders",
         "ForeignKey( Buyer ) ForeignKey( Item )",
         "",
         {{"Products", "Title"}, {"Orders", "Code"}, {"Customers", "Name"}, {"Products", "Blurb"}},
         WizardStyle::kBands,
         true,
         true},
        // The view filter's condition on the second row stays out of the
        // first query; a search row is required by its parent and closed at
        // once.
        {"search_and_filter.txt",
         "Customers",
         "Search { Table( Orders ) ForeignKey( Buyer ) }",
         "Customers.City == \"Rome\" && Orders.Amount > 5",
         {{"Customers", "Name"}},
         WizardStyle::kColumns,
         true,
         false},
        // A table of another database than the default one.
        {"other_database.txt", "Rates", "", "", {{"Rates", "RateNo"}}, WizardStyle::kBands, true, false},
        // Nothing chosen: the queries alone.
        {"nothing_chosen.txt",
         "Orders",
         "ForeignKey( Buyer )",
         "",
         {{"Orders", "OrderNo", false}},
         WizardStyle::kBands,
         true,
         true},
    };
    const std::map<std::string, XiDbTable*> tables = {
        {"Orders", &orders}, {"Customers", &customers}, {"Rates", &rates}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        ASSERT_TRUE(fields->DeleteAll());
        for (const Choice& choice : c.choice)
            Choose(choice.table, choice.field, choice.included);
        MakeWizard(*tables.at(c.base), c.rows);
        if (*c.filter)
            wizard->GetView()->SetFilter(Bound(c.filter));
        const auto start = std::chrono::steady_clock::now();
        const std::string written = Conjure(c.style, c.portrait, c.withHeadings);
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // The size and the time of one generation, for the record.
        RecordProperty(std::string(c.golden) + ".bytes", static_cast<int>(written.size()));
        RecordProperty(std::string(c.golden) + ".microseconds", static_cast<int>(micros));
        ExpectGolden(written, c.golden);
        // The file reads back as a report whose every line prepares.
        const auto report = reporttest::NewReport();
        ASSERT_TRUE(report->Load(XiString(dir.string().c_str()), XiString("out.rpt")));
        application->warnings.clear();
        const auto consumer = XiMake<reporttest::RecordingConsumer>(report);
        EXPECT_TRUE(consumer->IsPrepared())
            << (application->warnings.empty() ? "" : application->warnings.back());
    }
}

TEST_F(ConjureTest, ColumnsShareTheWidthInWholeTens) {
    struct Case {
        int fields;
        bool portrait;
        int32_t width;
    } cases[] = {{2, true, 400}, {3, false, 350}, {7, false, 150}, {11, false, 90}, {3, true, 260}};
    MakeWizard(orders);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ASSERT_TRUE(fields->DeleteAll());
        for (int i = 0; i < c.fields; ++i)
            Choose("Orders", "Amount");
        (void)Conjure(WizardStyle::kColumns, c.portrait, false);
        const auto widths = DetailWidths();
        ASSERT_EQ(widths.size(), 1u);
        EXPECT_EQ(widths[0], std::vector<int32_t>(static_cast<size_t>(c.fields), c.width));
    }
}

TEST_F(ConjureTest, HeadingLabelsSplitAtTheBlankNearestTheMiddle) {
    struct Case {
        const char* label;
        const char* first; // "" when the label is not split
        const char* second;
    } cases[] = {
        {"abcdefgh ijklmnop", "abcdefgh ", "ijklmnop"},
        {"Order amount", "Order ", "amount"},
        {"one two three", "one two ", "three"},
        {"ab\tc", "ab\t", "c"},
        {"Amount", "", "Amount"},
        {"x", "", "x"},
        {" a", "", " a"},
    };
    MakeWizard(orders);
    Choose("Orders", "Amount");
    XiDbField amount;
    orders->FindField(amount, XiString("Amount"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        amount->SetDescription(XiString(c.label));
        (void)Conjure(WizardStyle::kColumns, true, true);
        const auto report = reporttest::NewReport();
        ASSERT_TRUE(report->Load(XiString(dir.string().c_str()), XiString("out.rpt")));
        std::vector<std::string> headings;
        const XiRwReportLineGroupImp& lines = report->Lines();
        for (int32_t i = 0; i < lines.GetLineCount(); ++i) {
            const auto* detail = reporttest::AsKind<XiRwReportDetailImp>(lines.LineAt(i));
            if (detail && detail->GetFont().italic())
                headings.push_back(reporttest::Text(detail->ColumnAt(0)->GetTemplate()) +
                                   (detail->GetFont().underline() ? "|u" : ""));
        }
        std::vector<std::string> want;
        if (*c.first)
            want.push_back(c.first);
        want.push_back(std::string(c.second) + "|u");
        EXPECT_EQ(headings, want);
    }
}

TEST_F(ConjureTest, FormLabelsTakeTenUnitsPerCharacterUpToHalfTheWidth) {
    MakeWizard(orders);
    Choose("Orders", "Amount");
    Choose("Orders", "OrderNo");
    XiDbField amount;
    orders->FindField(amount, XiString("Amount"));
    amount->SetDescription(XiString(std::string(60, 'x').c_str()));
    (void)Conjure(WizardStyle::kForm, true, true);
    EXPECT_EQ(DetailWidths(), (std::vector<std::vector<int32_t>>{{400, 400}, {400, 400}}));
    amount->SetDescription(XiString("Sum"));
    (void)Conjure(WizardStyle::kForm, false, true);
    EXPECT_EQ(DetailWidths(), (std::vector<std::vector<int32_t>>{{70, 980}, {70, 980}}));
    (void)Conjure(WizardStyle::kForm, false, false);
    EXPECT_EQ(DetailWidths(), (std::vector<std::vector<int32_t>>{{1050}, {1050}}));
}

TEST_F(ConjureTest, WithoutAViewNothingIsWritten) {
    wizard = XiMake<XiRwReportWizardImp>(false);
    Choose("Orders", "Amount");
    (void)Conjure(WizardStyle::kColumns, true, false);
    EXPECT_FALSE(std::filesystem::exists(Path("out.rpt")));
}

// Counts the previews that written reports asked for.
int previews = 0;
void CountPreview(const XiHandle<XiRwReportImp>& report) {
    ++previews;
    EXPECT_GT(report->Lines().GetLineCount(), 2);
}

TEST_F(ConjureTest, PreviewsUnlessTheReportsAreTheApplicationsOwn) {
    XiRwReportMakers makers = XiRwGetReportMakers();
    makers.previewDialog = CountPreview;
    const XiRwReportMakers saved = XiRwSetReportMakers(makers);
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own);
        previews = 0;
        MakeWizard(orders, "", own);
        Choose("Orders", "Amount");
        XiRwConjureOptions options;
        options.reportFile = XiString(Path("shown.rpt").c_str());
        options.preview = true;
        wizard->Conjure(*fields, options, nullptr);
        EXPECT_TRUE(std::filesystem::exists(Path("shown.rpt")));
        EXPECT_EQ(previews, own ? 0 : 1);
    }
    (void)XiRwSetReportMakers(saved);
}

TEST_F(ConjureTest, AFileThatCannotBeMadeOrWrittenWholeIsReportedAndNotLeft) {
    MakeWizard(orders);
    Choose("Orders", "Amount");
    const struct {
        const char* name;
        const char* file;
        rlim_t sizeLimit; // writes fail past this many bytes; 0: no limit
    } cases[] = {{"no folder for the file", "absent/out.rpt", 0}, {"a write cut short", "cut.rpt", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sink = XiMake<XiErrorGroupImp>(0);
        const XiError saved = XiErrorSink();
        SetErrorSink(XiError(sink));
        XiRwConjureOptions options;
        options.reportFile = XiString(Path(c.file).c_str());
        {
            qn_test::FileSizeLimit limit(c.sizeLimit);
            ASSERT_TRUE(limit.IsSet());
            wizard->Conjure(*fields, options, nullptr);
        }
        SetErrorSink(saved);
        EXPECT_GT(sink->GetErrorCount(), 0);
        EXPECT_FALSE(std::filesystem::exists(Path(c.file)));
    }
}

} // namespace
} // namespace wizardtest
