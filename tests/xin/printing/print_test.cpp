/*
 * Tests for print records, print windows, pages and the fonts drawn on them, mostly checked
 * through the PDF files that the jobs write. A job runs in a fixed order: make a record for a file
 * or a printer, create its print window, start and end each page, destroy the window, pump the
 * queue, destroy the record and then look at the file. The window goes to the page start by
 * address, because later pages of a file record get a new one. Test printers and a test answerer
 * take the place of real devices and of the user in the print dialog. Printers, answerer, handlers
 * and the abort dialog are state outside the fixture, so they have to be cleared between tests.
 */
#include "xin/printing/print.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/platform/os/test_folder.h"
#include "tests/xin/xin_fixture.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/window_record.h"

namespace {

namespace fs = std::filesystem;
using namespace xin_test;

class PrintTest : public XinTest {
protected:
    void SetUp() override {
        // Set before the base fixture starts up, because fontconfig reads the variable when it
        // loads its configuration; set later, it could come after the fonts were already looked
        // up.
        setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
        XinTest::SetUp();
        // Name, output file and dots per inch. A setup that names no printer gets the default one,
        // which the tests expect to be Office.
        plat::SetTestPrinters({{"Office", Path("office.pdf"), 600}, {"Lab", Path("lab.pdf"), 300}});
    }
    // These settings outlive the fixture object. An answerer left in place would hold references
    // to locals of a finished test, and a handler left in place would make the records of the next
    // one.
    void TearDown() override {
        XinPrinterHandlersClear();
        plat::SetTestPrinters({});
        plat::SetTestAnswerer({});
        XinTest::TearDown();
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }
    // A record for the named test printer, made without the dialog.
    static XinPrinterRecord* RecordFor(const char* printer) {
        XinPrintSetup setup;
        // Init fills the whole setup with defaults, so it has to run before the fields that differ
        // are set.
        XinPrintRecordInit(&setup);
        setup.show_dialog = 0;
        std::strcpy(setup.printer_name, printer);
        return XinPrintRecordCreate(&setup);
    }
    // Finds the dialog through the shared print state, so it works only while a job's abort dialog
    // is up. The buffer starts zeroed, so a read that writes nothing gives an empty string.
    static std::string AbortText() {
        char text[64] = {};
        plat::GetWindowText(plat::GetDlgItem(XinPrintStateGet().abort_dialog, kXinPrintAbortTextId), text,
                            sizeof(text));
        return text;
    }
    // Prints one page per text through the print window; the number of pages
    // whose start and end both succeeded.
    static int PrintPages(XinPrinterRecord* record, XinWindow** window,
                          const std::vector<const char*>& texts) {
        int printed = 0;
        for (const char* t : texts) {
            // A refused start is skipped without a page end. The window is read through the
            // pointer only after the start, since the start may have put another window there.
            if (!XinPrintPageStart(record, window))
                continue;
            XinWindowTextDraw(*window, nullptr, 100, 200, t, static_cast<int32_t>(std::strlen(t)));
            printed += XinPrintPageEnd(record);
        }
        return printed;
    }
    TestFolder folder_{"xin_print_"};
};

TEST_F(PrintTest, AFileRecordWritesEveryPageIntoThePdfWithANewPrintWindowAfterTheFirst) {
    const std::string file = Path("report.pdf");
    int32_t size = -1;
    char* error = nullptr;
    XinPrinterRecord* record = XinPrintRecordCreateForFile(&size, file.c_str(), &error);
    ASSERT_EQ(error, nullptr);
    EXPECT_EQ(size, kXinPrintRecordSize);
    EXPECT_EQ(XinPrintRecordIsValid(record), 1);
    XinWindow* window = XinPrintWindowCreate(record, "Report");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(XinPrintStateGet().abort_dialog, nullptr);

    // Kept to compare with the window after each start: page one must leave it as it is, while
    // later pages of a file record replace it.
    XinWindow* first = window;
    ASSERT_EQ(XinPrintPageStart(record, &window), 1);
    EXPECT_EQ(window, first); // the first page was made with the document
    int32_t height = 0, width = 0, dpi_v = 0, dpi_h = 0;
    XinPrintRecordMetricsGet(record, &height, &width, &dpi_v, &dpi_h);
    EXPECT_EQ(dpi_v, XinPdfDocument::kDotsPerInch);
    EXPECT_EQ(dpi_h, XinPdfDocument::kDotsPerInch);
    EXPECT_GT(height, width);
    // The page rectangle starts at the origin, so its bottom and right equal the page's height and
    // width in dots. It is fetched once and kept, as a second call gives null.
    const XiRect* rect = XinPrintPageRectGet();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, height);
    EXPECT_EQ(rect->right, width);
    EXPECT_EQ(XinPrintPageRectGet(), nullptr); // once per page start
    XinWindowTextDraw(window, nullptr, 100, 200, "First", 5);
    ASSERT_EQ(XinPrintPageEnd(record), 1);
    EXPECT_EQ(XinPrintPageRectGet(), nullptr);

    // A mark on the first page's window: the window of a later page is a
    // record of its own (a new record may take the freed one's address, so
    // the address shows nothing).
    constexpr uintptr_t kFirstPageMark = 0x5eed;
    // Written while this is still the current window. The next page start may free its record, so
    // first is not used after this line.
    XinWindowAppDataWrite(first, kFirstPageMark);
    ASSERT_EQ(PrintPages(record, &window, {"Second", "Third"}), 2);
    EXPECT_NE(XinWindowAppDataRead(window), kFirstPageMark);
    EXPECT_EQ(XinWindowPrintJobGet(window), record);
    // One page was printed by hand and two by PrintPages, so the dialog's text and the record's
    // counter both stand at 3.
    EXPECT_EQ(AbortText(), "Printing... 3");
    EXPECT_EQ(record->page_counter, 3);
    XinPrintWindowDestroy(window);
    plat::PumpUntilIdle();
    EXPECT_EQ(XinPrintStateGet().abort_dialog, nullptr);
    // The record goes before the file is read, so that the checks below see the finished document.
    XinPrintRecordDestroy(record);

    EXPECT_EQ(qn_test::PdfPages(file), 3);
    const std::string text = qn_test::PdfText(file);
    for (const char* t : {"First", "Second", "Third"})
        EXPECT_NE(text.find(t), std::string::npos) << t;
}

TEST_F(PrintTest, TheOutputOptionReachesEveryPageOfAFileRecordOnly) {
    // Flag 1 stores 64 and turns the document's page setting on; flag 0 stores 10 and leaves it
    // off. Two pages are started for each, because the second page gets a new window and the
    // setting has to survive that change.
    const struct {
        int16_t flag;
        uint32_t option;
        bool page_setting;
    } cases[] = {{1, 64, true}, {0, 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        XinPrinterRecord* record = XinPrintRecordCreateForFile(nullptr, Path("option.pdf").c_str(), nullptr);
        EXPECT_EQ(XinPrintRecordFileOptionSet(record, c.flag), 1);
        EXPECT_EQ(record->output_option, c.option);
        XinWindow* window = XinPrintWindowCreate(record, "Options");
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(XinPrintPageStart(record, &window), 1);
            EXPECT_EQ(record->document->PageSetting(), c.page_setting);
            XinPrintPageEnd(record);
        }
        // The mark has to come before the destroy, which would otherwise finish the job and keep
        // its file.
        XinPrintWindowAbortMark(window);
        XinPrintWindowDestroy(window);
        XinPrintRecordDestroy(record);
        EXPECT_FALSE(fs::exists(Path("option.pdf"))); // aborted
    }
    // A record for a printer refuses the option: the call answers 0 and the stored value is 10,
    // the same as a file record has with flag 0.
    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    setup.show_dialog = 0;
    XinPrinterRecord* printer = XinPrintRecordCreate(&setup);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(XinPrintRecordFileOptionSet(printer, 1), 0);
    EXPECT_EQ(printer->output_option, 10u);
    XinPrintRecordDestroy(printer);
    EXPECT_EQ(XinPrintRecordFileOptionSet(nullptr, 1), 0);
}

// A failed open still gives a record rather than null. It counts as invalid, no print window can
// be made from it, and the caller has to destroy it all the same.
TEST_F(PrintTest, AFileThatCannotBeWrittenGivesAnInvalidRecordAndTheReason) {
    const std::string file = Path("no/such/folder/out.pdf");
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int32_t size = -1;
    char* error = nullptr;
    XinPrinterRecord* record = XinPrintRecordCreateForFile(&size, file.c_str(), &error);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(XinPrintRecordIsValid(record), 0);
    ASSERT_NE(error, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix. The reason after the comma is left out of the comparison, as its words may differ
    // between systems.
    EXPECT_EQ(std::string(error).rfind("Error opening file '" + file + "' for writing, ", 0), 0u) << error;
    // The message belongs to the caller, who gives it back through XinMemoryFree.
    XinMemoryFree(error);
    EXPECT_EQ(XinPrintWindowCreate(record, "x"), nullptr);
    XinPrintRecordDestroy(record);
    // Null is accepted, which the tests below rely on when they destroy whatever a failed creation
    // gave them.
    XinPrintRecordDestroy(nullptr);
}

TEST_F(PrintTest, ARecordForAPrinterIsMadeWithOrWithoutTheDialog) {
    // The first fields are what goes in, the last what must come out. An empty answer cancels the
    // dialog, "Lab,4" picks a printer and four copies, and "Lab" alone keeps the setup's copies,
    // with 0 raised to 1. An unknown printer ends in kXinPrintNoDevice without the dialog, but
    // with it the user can still choose another.
    const struct {
        const char* name;
        uint16_t show_dialog;
        const char* printer;
        int32_t copies;
        const char* answer;
        bool made;
        int32_t status;
        const char* chosen;
        int32_t copies_out;
    } cases[] = {
        {"default, no dialog, copies 0", 0, "", 0, nullptr, true, kXinPrintReady, "", 1},
        {"named, no dialog", 0, "Lab", 2, nullptr, true, kXinPrintReady, "Lab", 2},
        {"unknown name, no dialog", 0, "Nobody", 1, nullptr, false, kXinPrintNoDevice, "Nobody", 1},
        {"dialog cancelled", 1, "", 1, "", false, kXinPrintCancelled, "", 1},
        {"dialog picks a printer", 1, "", 1, "Lab,4", true, kXinPrintReady, "Lab", 4},
        {"dialog keeps the named printer", 1, "Lab", 0, "Lab", true, kXinPrintReady, "Lab", 1},
        {"unknown name falls back to the default", 1, "Nobody", 3, "Office", true, kXinPrintReady, "Office",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string first_offered;
        // The lambda refers to locals of this turn of the loop, so each row installs its own
        // before the record is made.
        plat::SetTestAnswerer([&](const plat::TestQuestion& q) {
            first_offered = q.items.empty() ? "" : q.items.front();
            return std::string(c.answer ? c.answer : "");
        });
        XinPrintSetup setup;
        XinPrintRecordInit(&setup);
        setup.show_dialog = c.show_dialog;
        setup.copies = c.copies;
        std::strcpy(setup.printer_name, c.printer);
        // The setup is also the way back: the call writes the status, the printer that was chosen
        // and the number of copies into it.
        XinPrinterRecord* record = XinPrintRecordCreate(&setup);
        EXPECT_EQ(record != nullptr, c.made);
        EXPECT_EQ(setup.status, c.status);
        EXPECT_STREQ(setup.printer_name, c.chosen);
        EXPECT_EQ(setup.copies, c.copies_out);
        // Lab is second in the fixture's list, so finding it in front shows that the printer named
        // in the setup is offered first.
        if (c.show_dialog && std::strcmp(c.printer, "Lab") == 0) {
            EXPECT_EQ(first_offered, "Lab");
        }
        if (record) {
            EXPECT_EQ(XinPrintRecordIsValid(record), 1);
            EXPECT_NE(record->DcGet(), nullptr);
            // The copies must reach the printer's device mode as well as the setup: "Lab,4" gives
            // 4 in both, and "Lab" with 0 copies gives 1 in both.
            if (c.show_dialog && std::strcmp(c.chosen, "Lab") == 0) {
                EXPECT_EQ(record->print_dialog->devmode.dmCopies, c.copies_out);
            }
        }
        XinPrintRecordDestroy(record);
    }
}

TEST_F(PrintTest, APrinterJobPrintsItsPagesAtThePrintersResolution) {
    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    setup.show_dialog = 0;
    std::strcpy(setup.printer_name, "Lab");
    setup.landscape = 7; // not 1: portrait
    XinPrinterRecord* record = XinPrintRecordCreate(&setup);
    ASSERT_NE(record, nullptr);
    // The creation puts the odd value right in the caller's setup too, not just in the record.
    EXPECT_EQ(setup.landscape, 0);
    int32_t dpi = 0;
    // Null is passed for each value that is not wanted. 300 is the resolution of Lab, where Office
    // has 600, so the answer also shows that the named printer was taken.
    XinPrintRecordMetricsGet(record, nullptr, nullptr, &dpi, nullptr);
    EXPECT_EQ(dpi, 300);
    XinWindow* window = XinPrintWindowCreate(record, "Job");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(record->printer_width, plat::GetDeviceCaps(record->DcGet(), plat::HORZRES));
    XinWindow* first = window;
    EXPECT_EQ(PrintPages(record, &window, {"North", "South"}), 2);
    EXPECT_EQ(window, first); // a printer's pages share one print window
    XinPrintWindowDestroy(window);
    plat::PumpUntilIdle();
    XinPrintRecordDestroy(record);
    EXPECT_EQ(qn_test::PdfPages(Path("lab.pdf")), 2);
    EXPECT_NE(qn_test::PdfText(Path("lab.pdf")).find("South"), std::string::npos);
}

TEST_F(PrintTest, ACancelInTheAbortDialogStopsEveryLaterPage) {
    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    setup.show_dialog = 0;
    XinPrinterRecord* record = XinPrintRecordCreate(&setup);
    ASSERT_NE(record, nullptr);
    XinWindow* window = XinPrintWindowCreate(record, "Job");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(PrintPages(record, &window, {"Kept"}), 1);
    // The abort procedure answers true as long as the job may go on, so it is asked once before
    // and once after the cancel.
    EXPECT_TRUE(XinPrintAbortProc(record->DcGet(), 0));
    // Sent, not posted: the dialog has handled the click by the time the call returns, and the
    // flag can be checked at once without a pump.
    plat::SendMessage(XinPrintStateGet().abort_dialog, plat::WM_COMMAND, plat::IDCANCEL, 0);
    EXPECT_EQ(XinPrintStateGet().aborted, 1u);
    EXPECT_FALSE(XinPrintAbortProc(record->DcGet(), 0));
    // After a cancel both the start and the end of a page answer 0, and the counter stays at the
    // one page that was printed.
    EXPECT_EQ(XinPrintPageStart(record, &window), 0);
    EXPECT_EQ(XinPrintPageEnd(record), 0);
    EXPECT_EQ(record->page_counter, 1);
    // With the mark set the whole job is dropped, so even the page that was printed before the
    // cancel leaves no file.
    XinPrintWindowAbortMark(window);
    XinPrintWindowDestroy(window);
    plat::PumpUntilIdle();
    XinPrintRecordDestroy(record);
    EXPECT_FALSE(fs::exists(Path("office.pdf")));
}

TEST_F(PrintTest, ACancelWaitingInTheQueueWhilePagesPrintStopsTheJobSoon) {
    // Pages of a file come faster than the queue is read: a click on Cancel
    // that waits in it is still seen within a short time, and every page
    // start after that is refused.
    XinPrinterRecord* record = XinPrintRecordCreateForFile(nullptr, Path("stopped.pdf").c_str(), nullptr);
    XinWindow* window = XinPrintWindowCreate(record, "Stopped");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(PrintPages(record, &window, {"One", "Two"}), 2);
    // Posted, so it stays in the queue. The loop below never pumps, which leaves the page calls
    // themselves as the ones that have to come upon it.
    ASSERT_TRUE(plat::PostMessage(XinPrintStateGet().abort_dialog, plat::WM_COMMAND, plat::IDCANCEL, 0));
    const auto posted = std::chrono::steady_clock::now();
    const auto waited = [&] { return std::chrono::steady_clock::now() - posted; };
    // The ten seconds only keep the test from running on if the cancel is missed; the limit that
    // counts is the two seconds checked after the loop. The loop normally ends when a page start
    // answers 0.
    while (waited() < std::chrono::seconds(10) && XinPrintPageStart(record, &window)) {
        XinWindowTextDraw(window, nullptr, 100, 200, "More", 4);
        ASSERT_EQ(XinPrintPageEnd(record), 1);
        // A short rest on each page keeps the document small while the time passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(XinPrintStateGet().aborted, 1u);
    EXPECT_LT(waited(), std::chrono::seconds(2));
    EXPECT_EQ(XinPrintPageStart(record, &window), 0);
    EXPECT_FALSE(XinPrintAbortProc(record->DcGet(), 0));
    XinPrintWindowAbortMark(window);
    XinPrintWindowDestroy(window);
    plat::PumpUntilIdle();
    XinPrintRecordDestroy(record);
    EXPECT_FALSE(fs::exists(Path("stopped.pdf")));
}

// The handlers are plain functions and cannot capture anything, so they count in globals, which
// each row sets back to zero.
int g_created = 0;
int g_destroyed = 0;
// Makes a file record in place of the printer's own and ignores the setup. The path is in the
// general temporary folder, because a free function cannot reach the fixture's.
XinPrinterRecord* MakeFileRecord(XinPrintSetup*) {
    ++g_created;
    return XinPrintRecordCreateForFile(nullptr, (fs::path(::testing::TempDir()) / "handled.pdf").c_str(),
                                       nullptr);
}
void CountDestroy(XinPrinterRecord*) {
    ++g_destroyed;
}

TEST_F(PrintTest, APrinterHandlerReplacesTheRecordOfItsPrinter) {
    // The results count up from 0, so 0 is no failure here. The destroy function is taken as a
    // void pointer, hence the cast.
    ASSERT_EQ(XinPrinterHandlerRegister("Lab", MakeFileRecord, reinterpret_cast<void*>(&CountDestroy)), 0);
    ASSERT_EQ(XinPrinterHandlerRegister("Office", MakeFileRecord, reinterpret_cast<void*>(&CountDestroy)), 1);
    const struct {
        const char* name;
        const char* printer;
        bool handled;
    } cases[] = {{"the default printer without a name", "", true},
                 {"a named printer", "Lab", true},
                 {"an unknown printer", "Nobody", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_created = g_destroyed = 0;
        XinPrintSetup setup;
        XinPrintRecordInit(&setup);
        setup.show_dialog = 0;
        std::strcpy(setup.printer_name, c.printer);
        XinPrinterRecord* record = XinPrintRecordCreate(&setup);
        EXPECT_EQ(g_created, c.handled ? 1 : 0);
        if (c.handled) {
            ASSERT_NE(record, nullptr);
            // A printer was asked for, yet the record writes a file: it is the one that the
            // handler made.
            EXPECT_EQ(record->WritesFile(), 1);
        }
        XinPrintRecordDestroy(record);
        // The destroy function runs once for a record that came from a handler. For the unknown
        // printer neither function may run.
        EXPECT_EQ(g_destroyed, c.handled ? 1 : 0);
    }
    // Lies outside the fixture's folder, so the test removes it itself.
    fs::remove(fs::path(::testing::TempDir()) / "handled.pdf");
}

TEST_F(PrintTest, ThePrintWindowClosesOnTheCloseButtonAndIgnoresOtherEvents) {
    XinPrinterRecord* record = XinPrintRecordCreateForFile(nullptr, Path("closed.pdf").c_str(), nullptr);
    XinWindow* window = XinPrintWindowCreate(record, "Close");
    ASSERT_NE(window, nullptr);
    plat::HWND hwnd = window->native->GetSafeHwnd();
    // An event that must change nothing. The pump after it gives a close that was posted by
    // mistake the time to take effect before the window is looked for.
    XinEvent other = XinEventMake(XinEventMouseDown);
    XinPrintWindowHandler(window, &other);
    plat::PumpUntilIdle();
    EXPECT_TRUE(plat::IsWindow(hwnd));
    XinEvent close = XinEventMake(XinEventCloseButton);
    XinPrintWindowHandler(window, &close);
    plat::PumpUntilIdle();
    EXPECT_FALSE(plat::IsWindow(hwnd));
    // The document was never ended: dropping the record throws it away.
    XinPrintRecordDestroy(record);
    EXPECT_FALSE(fs::exists(Path("closed.pdf")));
    // The window was closed through its event handler, and the test takes the abort dialog down
    // itself. The shared pointer is cleared with it, so that no later job finds the handle of a
    // destroyed window.
    plat::DestroyWindow(XinPrintStateGet().abort_dialog);
    XinPrintStateGet().abort_dialog = nullptr;
}

TEST_F(PrintTest, AFontOnAPrintWindowIsMadeAtThePrintersResolutionAndBackAtTheScreens) {
    auto height = [](const CXinFont* f) {
        plat::LOGFONT lf;
        f->GetLogFont(&lf);
        return lf.lfHeight;
    };
    const std::string file = Path("fonts.pdf");
    XinPrinterRecord* record = XinPrintRecordCreateForFile(nullptr, file.c_str(), nullptr);
    XinWindow* window = XinPrintWindowCreate(record, "Fonts");
    ASSERT_NE(window, nullptr);
    CXinFont* font = XinFontCreate();
    XinFontSizeSet(font, 12);
    // Kept to show that the way to the printer and back ends at the same height it began with.
    const int32_t screen_height = height(font);
    XinWindowFontMap(window, font);
    EXPECT_EQ(font->printer_mapped, 1);
    EXPECT_EQ(height(font), XinFontHeightFor(12, XinPdfDocument::kDotsPerInch));
    // 12 points are a sixth of an inch, 16 dots at 96 to the inch. The limits of 40 here and 30
    // below are wide enough to tell page from screen without depending on the exact font.
    EXPECT_GT(font->metrics.tmHeight, 40); // measured on the page
    XinWindowFontMap(DocRecord(), font);
    EXPECT_EQ(font->printer_mapped, 0);
    EXPECT_EQ(height(font), screen_height);
    EXPECT_LT(font->metrics.tmHeight, 30);

    // Text drawn with a screen font on the page is drawn at the page's size.
    ASSERT_EQ(XinPrintPageStart(record, &window), 1);
    // No XinWindowFontMap comes before this: the draw has to map the font to the page by itself,
    // from the screen size it was left at.
    XinWindowTextDraw(window, font, 100, 200, "Sized", 5);
    EXPECT_EQ(font->printer_mapped, 1);
    EXPECT_EQ(height(font), XinFontHeightFor(12, XinPdfDocument::kDotsPerInch));
    XinPrintPageEnd(record);
    XinPrintWindowDestroy(window);
    plat::PumpUntilIdle();
    XinPrintRecordDestroy(record);
    XinFontDestroy(font);
    EXPECT_NE(qn_test::PdfText(file).find("Sized"), std::string::npos);
}

TEST_F(PrintTest, AFontDrawnAgainOnAPageIsMadeAgainOnlyAfterItChanged) {
    // Takes the place of the fixture's list with one printer that offers nothing but device fonts,
    // so that drawing at a point also has to choose a face.
    plat::SetTestPrinters(
        {{"Dots", Path("again.pdf"), 300, {"Device Font 10cpi", "Device Font 12cpi", "Device Font 17cpi"}}});
    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    setup.show_dialog = 0;
    std::strcpy(setup.printer_name, "Dots");
    XinPrinterRecord* record = XinPrintRecordCreate(&setup);
    ASSERT_NE(record, nullptr);
    XinWindow* window = XinPrintWindowCreate(record, "Again");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(XinPrintPageStart(record, &window), 1);
    CXinFont* font = XinFontCreate();
    XinFontSizeSet(font, 10);
    auto logFont = [&] {
        plat::LOGFONT lf;
        font->GetLogFont(&lf);
        return lf;
    };

    XinWindowTextDraw(window, font, 100, 200, "One", 3);
    // The handle of the font object as the first draw left it. Finding the same one after the
    // second draw shows that the object was not made again.
    const plat::HFONT first = *font;
    const int32_t ten_points = font->metrics.tmHeight;
    EXPECT_STREQ(logFont().lfFaceName, "Device Font 12cpi");
    // 10 points are about 42 dots at 300 to the inch but only about 13 at 96, so 30 lies between
    // the two.
    EXPECT_GT(ten_points, 30); // measured on the page, not the screen
    XinWindowTextDraw(window, font, 100, 300, "Two", 3);
    EXPECT_EQ(static_cast<plat::HFONT>(*font), first);
    EXPECT_EQ(font->metrics.tmHeight, ten_points);

    // Each change reaches the page: the size, the weight, a visit to the screen.
    XinFontSizeSet(font, 14);
    XinWindowTextDraw(window, font, 100, 400, "Three", 5);
    EXPECT_EQ(logFont().lfHeight, XinFontHeightFor(14, 300));
    EXPECT_GT(font->metrics.tmHeight, ten_points);
    const int32_t fourteen_points = font->metrics.tmHeight;
    // Bold changes the weight to 700 and must leave the height alone, so the height measured at 14
    // points is compared again.
    XinFontBoldSet(font, 1);
    XinWindowTextDraw(window, font, 100, 500, "Four", 4);
    EXPECT_EQ(font->metrics.tmWeight, 700);
    EXPECT_EQ(font->metrics.tmHeight, fourteen_points);
    // On the screen 14 points are about 19 dots, fewer than the 42 or so of ten points on the
    // page. The draw that follows has to notice the visit and bring back the page's size and
    // measurements.
    XinWindowFontMap(DocRecord(), font);
    EXPECT_LT(font->metrics.tmHeight, ten_points);
    XinWindowTextDraw(window, font, 100, 600, "Five", 4);
    EXPECT_EQ(font->printer_mapped, 1);
    EXPECT_EQ(logFont().lfHeight, XinFontHeightFor(14, 300));
    EXPECT_EQ(font->metrics.tmHeight, fourteen_points);

    XinPrintPageEnd(record);
    XinPrintWindowDestroy(window);
    plat::PumpUntilIdle();
    XinPrintRecordDestroy(record);
    XinFontDestroy(font);
    const std::string text = qn_test::PdfText(Path("again.pdf"));
    for (const char* drawn : {"One", "Two", "Three", "Four", "Five"})
        EXPECT_NE(text.find(drawn), std::string::npos) << drawn;
}

// A font drawn again and again on a page, changed or not in between, holds
// after each draw what a fresh copy of it drawn once the same way holds.
TEST_F(PrintTest, AFontDrawnAgainHoldsWhatAFreshCopyDrawnOnceHolds) {
    const std::vector<std::string> device = {"Device Font 10cpi", "Device Font 12cpi", "Device Font 17cpi"};
    plat::SetTestPrinters({{"Dots", Path("dots.pdf"), 300, device}, {"Office", Path("office.pdf"), 300, {}}});
    // The first two steps are draws, and each is followed by the comparison. The others only
    // change the font or take it to the screen, and the next draw shows whether the change was
    // noticed.
    enum Step { kAtPoint, kInRectangle, kSize7, kSize10, kSize11, kBold, kFaceBehind, kScreen };
    struct Row {
        const char* name;
        const char* printer;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"the same draw again", "Dots", {kAtPoint, kAtPoint, kAtPoint}},
        {"a point after a rectangle", "Dots", {kInRectangle, kAtPoint, kInRectangle, kAtPoint}},
        {"sizes across the device faces", "Dots", {kSize7, kAtPoint, kSize10, kAtPoint, kSize11, kAtPoint}},
        {"a face set behind the font's back",
         "Dots",
         {kAtPoint, kFaceBehind, kAtPoint, kFaceBehind, kInRectangle}},
        {"back from the screen", "Dots", {kAtPoint, kScreen, kAtPoint, kBold, kAtPoint}},
        {"a printer of the system's fonts", "Office", {kInRectangle, kAtPoint, kFaceBehind, kAtPoint, kBold}},
        // Texts that may fall back to a device font and texts that may not,
        // in turns, over changes of size and of face.
        {"points and rectangles in turns",
         "Dots",
         {kAtPoint, kInRectangle, kAtPoint, kSize7, kInRectangle, kAtPoint, kInRectangle, kSize11, kAtPoint,
          kInRectangle, kFaceBehind, kInRectangle, kAtPoint, kInRectangle, kAtPoint}},
        {"points and rectangles in turns on the system's fonts",
         "Office",
         {kAtPoint, kInRectangle, kAtPoint, kFaceBehind, kInRectangle, kAtPoint, kBold, kInRectangle,
          kAtPoint}},
    };
    auto logFont = [](const CXinFont* f) {
        plat::LOGFONT lf;
        f->GetLogFont(&lf);
        return lf;
    };
    // Draws at a point may fall back to a device font, draws in a rectangle keep the font's face,
    // so a change between the two can call for another font object.
    auto draw = [](XinWindow* window, CXinFont* f, Step step) {
        if (step == kInRectangle) {
            const XiRect r{100, 100, 300, 600};
            XinWindowTextRectDraw(window, f, &r, 3, 0, "Again", 5);
        } else {
            XinWindowTextDraw(window, f, 100, 200, "Again", 5);
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Record, window and font are new for each row, so that a row starts without anything kept
        // from the one before.
        XinPrinterRecord* record = RecordFor(row.printer);
        ASSERT_NE(record, nullptr);
        XinWindow* window = XinPrintWindowCreate(record, "Again");
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(XinPrintPageStart(record, &window), 1);
        CXinFont* font = XinFontCreate();
        int index = 0;
        for (Step step : row.steps) {
            SCOPED_TRACE(index++);
            // The continue in a changing step goes on with the loop over the steps and passes over
            // the draw; only the drawing steps break out of the switch to reach the comparison.
            switch (step) {
            case kSize7:
            case kSize10:
            case kSize11:
                XinFontSizeSet(font, step == kSize7 ? 7 : step == kSize10 ? 10 : 11);
                continue;
            case kBold:
                XinFontBoldSet(font, 1);
                continue;
            case kFaceBehind: {
                // The object made again from another face at the screen's
                // size, as a font dialog does, without the font's own setters.
                plat::LOGFONT lf = logFont(font);
                std::strcpy(lf.lfFaceName, "Arial");
                lf.lfHeight = XinFontHeightFor(font->point_size, 96);
                font->DeleteObject();
                font->CreateFontIndirect(&lf);
                continue;
            }
            case kScreen:
                XinWindowFontMap(DocRecord(), font);
                continue;
            case kAtPoint:
            case kInRectangle:
                break;
            }
            // Copied after the changes so far and before this draw: the copy has the font's
            // current settings but has not been drawn itself. Both are then drawn the same way in
            // the same window.
            CXinFont* fresh = nullptr;
            XinFontCopy(&fresh, font);
            draw(window, fresh, step);
            draw(window, font, step);
            // The font object and the stored measurements are compared separately, since one could
            // be up to date while the other is left from an earlier draw.
            const plat::LOGFONT drawn = logFont(font), once = logFont(fresh);
            EXPECT_STREQ(drawn.lfFaceName, once.lfFaceName);
            EXPECT_EQ(drawn.lfHeight, once.lfHeight);
            EXPECT_EQ(drawn.lfWeight, once.lfWeight);
            EXPECT_EQ(font->metrics.tmHeight, fresh->metrics.tmHeight);
            EXPECT_EQ(font->metrics.tmAveCharWidth, fresh->metrics.tmAveCharWidth);
            XinFontDestroy(fresh);
        }
        XinPrintPageEnd(record);
        XinPrintWindowDestroy(window);
        plat::PumpUntilIdle();
        XinPrintRecordDestroy(record);
        XinFontDestroy(font);
    }
}

TEST_F(PrintTest, TextAtAPointFallsBackToADeviceFontOnlyOnAPrinterOfNothingElse) {
    const std::vector<std::string> device = {"Device Font 10cpi", "Device Font 12cpi", "Device Font 17cpi"};
    plat::SetTestPrinters({{"Dots", Path("dots.pdf"), 300, device},
                           {"Mixed", Path("mixed.pdf"), 300, {"Device Font 10cpi", "Roman"}},
                           {"Office", Path("office.pdf"), 300, {}}});
    struct Row {
        const char* name;
        const char* printer;
        int32_t points;
        bool in_rectangle;
        const char* face;
    };
    // On Dots, which lists only device fonts, 7 points take the 17cpi face, 8 and 10 the 12cpi and
    // 11 the 10cpi. Mixed also lists another family and Office lists no fonts, and on both the
    // font stays Courier New, as it does in a rectangle.
    const Row rows[] = {
        {"small", "Dots", 7, false, "Device Font 17cpi"},
        {"8 points", "Dots", 8, false, "Device Font 12cpi"},
        {"10 points", "Dots", 10, false, "Device Font 12cpi"},
        {"large", "Dots", 11, false, "Device Font 10cpi"},
        {"text in a rectangle keeps its face", "Dots", 7, true, "Courier New"},
        {"a printer with another family", "Mixed", 7, false, "Courier New"},
        {"a printer of the system's fonts", "Office", 7, false, "Courier New"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinPrinterRecord* record = RecordFor(row.printer);
        ASSERT_NE(record, nullptr);
        XinWindow* window = XinPrintWindowCreate(record, "Faces");
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(XinPrintPageStart(record, &window), 1);
        CXinFont* font = XinFontCreate();
        XinFontSizeSet(font, row.points);
        if (row.in_rectangle) {
            const XiRect r{100, 100, 300, 600};
            XinWindowTextRectDraw(window, font, &r, 3, 0, "Faces", 5);
        } else {
            XinWindowTextDraw(window, font, 100, 200, "Faces", 5);
        }
        plat::LOGFONT lf;
        font->GetLogFont(&lf);
        EXPECT_STREQ(lf.lfFaceName, row.face);
        // The fallback changes the face alone: the height is still that of the points asked for,
        // at the 300 dots per inch that these printers share.
        EXPECT_EQ(lf.lfHeight, XinFontHeightFor(row.points, 300));
        XinPrintPageEnd(record);
        XinPrintWindowDestroy(window);
        plat::PumpUntilIdle();
        XinPrintRecordDestroy(record);
        XinFontDestroy(font);
    }
}

// Each page of a job has a print window of its own. A font is made for the
// job's printer once, on its first page, and kept over the later pages; a
// job that follows on another printer (its record and context may take the
// freed addresses) makes its fonts for that printer, from what that one
// offers: a font new to the job at a point, one kept from job to job in a
// rectangle (which keeps its face).
TEST_F(PrintTest, AFontIsMadeOncePerJobForWhatItsOwnPrinterOffers) {
    const std::vector<std::string> device = {"Device Font 10cpi", "Device Font 12cpi", "Device Font 17cpi"};
    plat::SetTestPrinters({{"Dots", Path("dots.pdf"), 300, device},
                           {"Mixed", Path("mixed.pdf"), 300, {"Device Font 10cpi", "Roman"}},
                           {"Office", Path("office.pdf"), 600, {}}});
    // Dots comes back between the others, so the font has to change in both directions: to a
    // printer with another resolution and no device fonts and back, then to one with a further
    // family and back.
    const struct {
        const char* printer;
        const char* file;
        int32_t dpi;
        const char* face;
    } jobs[] = {
        {"Dots", "dots.pdf", 300, "Device Font 17cpi"}, {"Office", "office.pdf", 600, "Courier New"},
        {"Dots", "dots.pdf", 300, "Device Font 17cpi"}, {"Mixed", "mixed.pdf", 300, "Courier New"},
        {"Dots", "dots.pdf", 300, "Device Font 17cpi"},
    };
    constexpr int kPages = 3;
    // Lives through all the jobs and arrives at each one still made for the printer before it,
    // while fresh is made anew inside the loop.
    CXinFont* kept = XinFontCreate();
    XinFontSizeSet(kept, 7);
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.printer);
        XinPrinterRecord* record = RecordFor(job.printer);
        ASSERT_NE(record, nullptr);
        XinWindow* window = XinPrintWindowCreate(record, "Pages");
        ASSERT_NE(window, nullptr);
        CXinFont* fresh = XinFontCreate();
        XinFontSizeSet(fresh, 7);
        // What page one left behind, fresh at index 0 and kept at index 1, in the order of the
        // loop below. Declared inside the job, so nothing is compared across two printers.
        struct Made {
            plat::HFONT handle = nullptr;
            int32_t height = 0;
        } made[2];
        for (int page = 1; page <= kPages; ++page) {
            SCOPED_TRACE(page);
            ASSERT_EQ(XinPrintPageStart(record, &window), 1);
            XinWindowTextDraw(window, fresh, 100, 200, "Pages", 5);
            const XiRect r{300, 100, 500, 900};
            XinWindowTextRectDraw(window, kept, &r, 3, 0, "Pages", 5);
            int index = 0;
            for (CXinFont* font : {fresh, kept}) {
                SCOPED_TRACE(font == fresh ? "at a point" : "in a rectangle");
                plat::LOGFONT lf;
                font->GetLogFont(&lf);
                EXPECT_STREQ(lf.lfFaceName, font == fresh ? job.face : "Courier New");
                EXPECT_EQ(lf.lfHeight, XinFontHeightFor(7, job.dpi));
                Made& m = made[index++];
                // The first page sets the measure and the later ones must match it: an equal
                // handle means that the font was not made again, although the page start may have
                // given a new window.
                if (page == 1) {
                    m = {*font, font->metrics.tmHeight};
                    // Half the nominal height in whole numbers: 14 dots at 300 to the inch, 29 at
                    // 600. 7 points on a screen of 96 are about 9 dots, so measurements left from
                    // the screen would fail here.
                    EXPECT_GT(m.height, 7 * job.dpi / 72 / 2); // measured for this printer
                } else {
                    EXPECT_EQ(static_cast<plat::HFONT>(*font), m.handle);
                    EXPECT_EQ(font->metrics.tmHeight, m.height);
                }
            }
            ASSERT_EQ(XinPrintPageEnd(record), 1);
        }
        XinPrintWindowDestroy(window);
        plat::PumpUntilIdle();
        XinPrintRecordDestroy(record);
        XinFontDestroy(fresh);
        const std::string text = qn_test::PdfText(Path(job.file));
        // One text at a point and one in a rectangle on each of three pages make 6. The count is
        // exact because the jobs on Dots write to the same path: pages left from an earlier job
        // would raise it.
        int drawn = 0;
        for (size_t at = text.find("Pages"); at != std::string::npos; at = text.find("Pages", at + 1))
            ++drawn;
        EXPECT_EQ(drawn, 2 * kPages) << text;
    }
    // Destroyed after the last job, when the print windows it was drawn on are gone.
    XinFontDestroy(kept);
}

} // namespace
