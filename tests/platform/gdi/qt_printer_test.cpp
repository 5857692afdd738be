/*
 * Checks the QPrinter that MakeQtPrinter gives for a printer's name. The fixture first lists two
 * test printers, each a name with a PDF path in the test's own folder. One test prints a word and
 * reads the finished file back with poppler's tools; the other asks for a name outside the list.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QPainter>
#include <QPrinter>

#include <filesystem>
#include <string>

#include "platform/gdi/printer.h"
#include "tests/platform/gdi/draw_fixture.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/platform/os/test_folder.h"

namespace {

namespace fs = std::filesystem;

class QtPrinterTest : public plat::testing::DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        plat::SetTestPrinters(
            {{"First", (folder / "first.pdf").string()}, {"Second", (folder / "second.pdf").string()}});
    }
    void TearDown() override {
        // The list is set through a free function, not held by the fixture, so it would otherwise
        // outlast this test.
        plat::SetTestPrinters({});
        DrawTest::TearDown();
    }
    TestFolder folder{"qt_printer_"};
};

TEST_F(QtPrinterTest, ATestPrinterWritesItsFileOnLetterAtScreenResolution) {
    // An empty name must pick the first printer of the list.
    struct Case {
        const char* name;
        const char* file;
    } const cases[] = {{"Second", "second.pdf"}, {"", "first.pdf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QPrinter> printer = plat::MakeQtPrinter(c.name);
        ASSERT_TRUE(printer);
        EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(printer->outputFileName().toStdString(), (folder / c.file).string());
        EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::Letter);
        {
            // The inner scope ends the painter, which finishes the PDF, before the file is read.
            QPainter painter(printer.get());
            painter.drawText(QPointF(20, 20), "printed");
        }
        const std::string path = (folder / c.file).string();
        EXPECT_EQ(qn_test::PdfPages(path), 1);
        EXPECT_NE(qn_test::PdfText(path).find("printed"), std::string::npos);
        // Letter is 8.5 x 11 inches, at 72 points an inch.
        EXPECT_NE(qn_test::CommandOutput("pdfinfo '" + path + "'").find("612 x 792"), std::string::npos);
    }
}

TEST_F(QtPrinterTest, AnotherNameIsNotATestPrintersFile) {
    const std::unique_ptr<QPrinter> printer = plat::MakeQtPrinter("Office");
    // Not a test printer: nothing goes into a test printer's file.
    EXPECT_TRUE(printer->outputFileName().isEmpty());
    EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::Letter);
}

} // namespace
