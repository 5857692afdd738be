#pragma once

// Fixture of the XI report outputs: the XIN main frame and the XI library
// (from the XI library's fixture), the application whose warnings are
// recorded, the native messages answered through the test answerer, a
// folder of the test's own, and reports built from one-column Detail lines
// under the made-up queries of the report fixture.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/test_answerer.h"
#include "report/doc/detail_column.h"
#include "report/doc/detail_line.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/report/doc/report_fixture.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xin/dialogs.h"

namespace xireporttest {

namespace fs = std::filesystem;
using reporttest::OpenLine;

class XiOutputTest : public xi_test::XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        XinDialogsInstall();
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            messages.push_back(question.title);
            return std::string("1");
        });
        application = new reporttest::RecordingApplication;
        folder = fs::path(testing::TempDir()) / ("xi_report_output_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        delete application;
        application = nullptr;
        plat::SetTestAnswerer({});
        fs::remove_all(folder);
        XiLibTest::TearDown();
    }

    // A Detail line of one column (3 inches) with the text, before Report End.
    static XiRwReportDetailImp& AddDetail(XiRwReportImp& report, int32_t kind, const std::string& text) {
        XiRwReportLineGroupImp& group = report.Lines();
        XiHandle<XiRwReportLineImp> made;
        group.InsertDetail(made, group.LineAt(group.GetLineCount() - 2), kind);
        auto& line = static_cast<XiRwReportDetailImp&>(*made);
        line.SetColumnWidth(0, 300);
        line.ColumnAt(0)->SetTemplate(XiString(text.c_str()));
        return line;
    }
    // An open line of the rows before Report End.
    static void AddQuery(XiRwReportImp& report, const char* name, int32_t rows) {
        XiRwReportLineGroupImp& group = report.Lines();
        const XiHandle<XiRwReportLineGroupImp> self(&group);
        group.InsertAt(XiMake<OpenLine>(self, kRwLineQueryOpen, name, rows), group.GetLineCount() - 1);
    }
    // One query of the rows around one detail line, with a page header and
    // footer when given.
    static XiHandle<XiRwReportImp> RowsReport(int32_t rows, const char* header = nullptr,
                                              const char* footer = nullptr) {
        const auto report = reporttest::NewReport();
        if (header)
            AddDetail(*report, kRwDetailPageHeader, header);
        if (footer)
            AddDetail(*report, kRwDetailPageFooter, footer);
        AddQuery(*report, "q", rows);
        AddDetail(*report, kRwDetailDetail, "rowtext");
        reporttest::AddLines(*report, "C");
        return report;
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    static size_t Count(const std::string& text, const std::string& word) {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++n;
        return n;
    }
    // The pages of the PDF as pdftotext -layout lays them out.
    static std::vector<std::string> Pages(const std::string& pdf) {
        const std::string all = qn_test::CommandOutput("pdftotext -layout '" + pdf + "' - 2>/dev/null");
        std::vector<std::string> pages;
        size_t start = 0;
        for (size_t at = all.find('\f'); at != std::string::npos; at = all.find('\f', start)) {
            pages.push_back(all.substr(start, at - start));
            start = at + 1;
        }
        return pages;
    }

    reporttest::RecordingApplication* application = nullptr;
    std::vector<std::string> messages; // the native layer's messages, in order
    fs::path folder;
};

} // namespace xireporttest
