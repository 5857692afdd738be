/*
 * Checks how printing to PDF drives an external driver library, which file and page orientation
 * result, and how the set-up window supplies both. Fake libraries write each call to a log, and
 * the tests compare that log or examine the PDF that was produced. The driver's path, its printer
 * name, the print handlers and the current directory are process-wide, so the fixture sets them up
 * and TearDown restores them. The set-up window is answered by a probe that runs during its
 * refresh, sets the variables and posts a close message.
 */
#include "runtime/windows/pdf_printer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/printer.h"
#include "platform/window/message_queue.h"
#include "runtime/app/service_hooks.h"
#include "runtime/app/start.h"
#include "runtime/windows/setup_windows.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/platform/os/test_folder.h"
#include "tests/runtime/windows/fake_cdintf.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xin/printing/print.h"
#include "xin/window_record.h"

namespace {

using namespace wintest;
namespace fs = std::filesystem;

constexpr XiResKeywordId kWindowKind = 3113;

// Message texts of the set-up.
class PdfIds : public XiStringSet {
public:
    // Message 3280 shows its own number and the argument, so a test can check both: for the
    // printer "PDF Out" it reads "3280 PDF Out".
    XiString Answer(XiStringId id) override { return XiString(id == 3280 ? "3280 %s" : ""); }
};

class PdfPrinterTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new PdfIds);
        // Remembered before the change below. The tests use bare file names, which must land in
        // the test folder.
        saved = fs::current_path();
        fs::current_path(folder.path());
        SetPdfPrinterName(XiString("PDF Out"));
        SetPdfPrinterDriverPath(QN_FAKE_CDINTF_COMPLETE);
        errors->Clear();
        project = XiMake<TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
        application->Projects().SetMainProject(project);
    }
    // The driver is unloaded before its path is cleared. The current directory is put back here
    // because the folder member is destroyed after TearDown and should not be the current
    // directory by then.
    void TearDown() override {
        UnloadPdfPrinterDriver();
        SetPdfPrinterDriverPath("");
        SetPdfPrinterName(XiString(kXiDefaultPdfPrinterName));
        XinPrinterHandlersClear();
        plat::SetTestPrinters({});
        fs::current_path(saved);
        WindowTest::TearDown();
    }
    // Prints one page into the record and ends the job.
    static void PrintPage(XinPrinterRecord* record) {
        // A failed assertion in this helper leaves the helper alone; the calling test goes on.
        XinWindow* window = XinPrintWindowCreate(record, "Report");
        ASSERT_NE(window, nullptr);
        // Takes the address of the window pointer, so the window destroyed at the end is whichever
        // one the page start leaves there.
        ASSERT_EQ(XinPrintPageStart(record, &window), 1);
        ASSERT_EQ(XinPrintPageEnd(record), 1);
        XinPrintWindowDestroy(window);
    }
    static std::string PageSize(const fs::path& pdf) {
        const std::string info = qn_test::CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null");
        const size_t at = info.find("Page size:");
        if (at == std::string::npos)
            return "";
        // The label "Page size:" is 10 characters long. The text from the first non-blank after it
        // to the end of the line is returned, such as "595 x 842 pts (A4)".
        const size_t start = info.find_first_not_of(' ', at + 10);
        return info.substr(start, info.find('\n', start) - start);
    }
    // A "PDFPrinterSetup" window whose opening plays the user: it sets the
    // variables and asks the frame to close, as the user's click would.
    void SetupWindowAnswers(const char* file, int32_t orientation) {
        project->resources[kXiPdfPrinterSetupWindow] = {kWindowKind, {Composite(kXiKwAfterRefreshGroup)}};
        answered = false;
        // The pointer file is captured, not its text, so it must stay valid until the window has
        // run; the tests pass string literals.
        GroupProbe::during = [this, file, orientation] {
            if (answered)
                return; // the window refreshes again while it closes
            answered = true;
            // The last entry tells where the probe has just run, which leads to the interface of
            // the set-up window now refreshing.
            XiCvInterfaceImp* interface = FindInterfaceOf(GroupProbe::ranIn.back());
            ASSERT_NE(interface, nullptr);
            // The variables a project's set-up window declares, as the user left them.
            AddVariable(interface->GetContext(), "output_file", XiValue(file));
            AddVariable(interface->GetContext(), "orientation", XiValue(orientation));
            XiHandle<XiWindowImp> window;
            interface->GetWindow(window);
            ASSERT_TRUE(window.IsSet() && window->GetNativeWindow());
            ++closeRequests;
            // Posted, not sent, so the window is closed from its message loop after this refresh
            // has returned.
            plat::PostMessage(window->GetNativeWindow()->native->GetSafeHwnd(), plat::WM_CLOSE, 0, 0);
        };
    }

    TestFolder folder{"pdf_printer_"};
    fs::path saved;
    XiHandle<TableProject> project;
    // Counts how often the set-up window was answered. Tests compare it with the expected number
    // and set it back to 0 for the next case.
    int closeRequests = 0;
    bool answered = false;
};

// The whole log is compared, so the order of the calls counts too. The 77 is the handle that the
// fake library's calls carry after "init".
TEST_F(PdfPrinterTest, TheDriverIsSteeredToTheFileAndLoadedOnce) {
    FakeLibrary fake(QN_FAKE_CDINTF_COMPLETE);
    fake.Clear();
    XinPrinterRecord* record = CreatePdfPrintRecord(XiString("out.pdf"), true, XiError(errors));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(errors->GetCode() == 0);
    const std::string here = fs::current_path().string();
    // Landscape is passed to the driver as 2 and portrait, in the second print, as 1. The bare
    // file name has become a full path.
    EXPECT_EQ(fake.Log(),
              "init PDF Out\norientation 77 2\nfile 77 " + here + "/out.pdf\noptions 77 3\nconfig 77\n");
    XinPrintRecordDestroy(record);

    fake.Clear();
    record = CreatePdfPrintRecord(XiString("second.pdf"), false, XiError(errors));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(fake.Log(), "orientation 77 1\nfile 77 " + here + "/second.pdf\noptions 77 3\nconfig 77\n")
        << "the second print does not load the library again";
    XinPrintRecordDestroy(record);

    fake.Clear();
    // Resetting works without a print record. It sets the options from 3 back to 0 and has the
    // driver take over the change with a config call.
    ResetPdfPrinterOptions(nullptr);
    EXPECT_EQ(fake.Log(), "options 77 0\nfile 77 \nconfig 77\n");
    fake.Clear();
    UnloadPdfPrinterDriver();
    EXPECT_EQ(fake.Log(), "end 77\n");
    EXPECT_FALSE(IsPdfPrinterDriverLoaded());
}

TEST_F(PdfPrinterTest, ABareNameGoesIntoTheCurrentDirectoryOthersStandAsTheyAre) {
    FakeLibrary fake(QN_FAKE_CDINTF_COMPLETE);
    fs::create_directories("sub");
    const std::string here = fs::current_path().string();
    struct Case {
        const char* file;
        std::string path;
    } cases[] = {
        {"bare.pdf", here + "/bare.pdf"},
        {"sub/slash.pdf", "sub/slash.pdf"},
        {"back\\slash.pdf", "back\\slash.pdf"},
        {"C:drive.pdf", "C:drive.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fake.Clear();
        XinPrinterRecord* record = CreatePdfPrintRecord(XiString(c.file), false, XiError(errors));
        // The prefix and the line end are part of the search, so the path must match completely:
        // "sub/slash.pdf" with the directory put in front would not be found.
        EXPECT_NE(fake.Log().find("file 77 " + c.path + "\n"), std::string::npos) << fake.Log();
        XinPrintRecordDestroy(record);
    }
}

// Each way of failing must look the same from outside: no record, code 106 with the printer's
// name, no driver kept and no output file.
TEST_F(PdfPrinterTest, AnUnusableLibraryIsReportedAndNotKept) {
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"an entry point missing", QN_FAKE_CDINTF_WITHOUT_CONFIG},
        {"DriverInit answers 0", QN_FAKE_CDINTF_INIT_FAILS},
        {"no library", (folder / "libcdintf.so").string()},
        {"a relative path is never searched", "libcdintf.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case. As the library from the case before was not kept, the next
        // attempt really loads from this path.
        SetPdfPrinterDriverPath(c.path);
        errors->Clear();
        EXPECT_EQ(CreatePdfPrintRecord(XiString("x.pdf"), false, XiError(errors)), nullptr);
        EXPECT_EQ(errors->GetCode(), 106);
        EXPECT_STREQ(errors->GetMessage().c_str(), "3280 PDF Out");
        EXPECT_FALSE(IsPdfPrinterDriverLoaded());
        EXPECT_FALSE(fs::exists("x.pdf"));
    }
}

// Uses an A4 page, 595 by 842 points; landscape swaps the two numbers.
TEST_F(PdfPrinterTest, TheRecordPrintsToTheRecordedFileInItsOrientation) {
    struct Case {
        const char* file;
        bool landscape;
        const char* size;
    } cases[] = {
        {"landscape.pdf", true, "842 x 595 pts (A4)"},
        {"portrait.pdf", false, "595 x 842 pts (A4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        XinPrinterRecord* record = CreatePdfPrintRecord(XiString(c.file), c.landscape, XiError(errors));
        ASSERT_NE(record, nullptr);
        PrintPage(record);
        XinPrintRecordDestroy(record);
        EXPECT_EQ(qn_test::PdfPages(c.file), 1);
        EXPECT_EQ(PageSize(c.file), c.size);
    }
}

// The orientation variable means landscape at 2. The value 3 stands for the rest and gives
// portrait.
TEST_F(PdfPrinterTest, TheSetupWindowChoosesFileAndOrientation) {
    struct Case {
        const char* name;
        const char* file;
        int32_t orientation;
        bool made;
        const char* size;
    } cases[] = {
        {"landscape", "chosen.pdf", 2, true, "842 x 595 pts (A4)"},
        {"any other orientation is portrait", "upright.pdf", 3, true, "595 x 842 pts (A4)"},
        {"no file chosen", "", 2, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupWindowAnswers(c.file, c.orientation);
        XinPrintSetup request;
        XinPrintRecordInit(&request);
        XinPrinterRecord* record = RunPdfPrinterSetup(&request);
        // Messages still queued from the closed window are handled now, so they do not reach the
        // next case.
        plat::PumpUntilIdle();
        ASSERT_EQ(closeRequests, 1);
        closeRequests = 0;
        // The case without a chosen file expects a null record, and the loop then skips the
        // printing.
        EXPECT_EQ(record != nullptr, c.made);
        if (!record)
            continue;
        PrintPage(record);
        XinPrintRecordDestroy(record);
        EXPECT_EQ(PageSize(c.file), c.size);
    }
    // Without the window definition nothing is made; the lookup's message is shown.
    project->resources.clear();
    XinPrintSetup request;
    XinPrintRecordInit(&request);
    EXPECT_EQ(RunPdfPrinterSetup(&request), nullptr);
}

// The set-up window belongs to a printer that was registered under a configured name; the default
// name counts as unconfigured. Both cases ask for a record through the general print call.
TEST_F(PdfPrinterTest, PrintingToTheConfiguredPrinterShowsTheSetupAndResetsTheDriverAfterwards) {
    FakeLibrary fake(QN_FAKE_CDINTF_COMPLETE);
    plat::SetTestPrinters({{"PDF Out", (folder / "spooled.pdf").string(), 300}});
    struct Case {
        const char* name;
        const char* configured;
        bool setupShown;
    } cases[] = {
        {"the unconfigured name registers nothing", kXiDefaultPdfPrinterName, false},
        {"a configured name", "PDF Out", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the handler of the previous case, so what is seen depends on this registration
        // alone.
        XinPrinterHandlersClear();
        RegisterPdfPrinter(XiString(c.configured));
        SetupWindowAnswers("through.pdf", 1);
        XinPrintSetup request;
        XinPrintRecordInit(&request);
        // The ordinary print dialog is off, yet the PDF set-up window must still appear for the
        // configured name.
        request.show_dialog = 0;
        XinPrinterRecord* record = XinPrintRecordCreate(&request);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(closeRequests, c.setupShown ? 1 : 0);
        closeRequests = 0;
        // In the first case the probe was never run, so it is removed before it can fire in some
        // other window.
        GroupProbe::during = nullptr;
        EXPECT_EQ(record->file_name == (folder / "through.pdf").string(), c.setupShown) << record->file_name;
        // Cleared just before the record is destroyed, so the log holds nothing but the calls made
        // by its destruction.
        fake.Clear();
        XinPrintRecordDestroy(record);
        EXPECT_EQ(fake.Log(), c.setupShown ? "options 77 0\nfile 77 \nconfig 77\n" : "");
    }
}

TEST_F(PdfPrinterTest, TheStartRegistersTheNamedPrinterAndTheEndUnloadsTheDriver) {
    // Copies, not references: the registration below changes the hooks themselves, and these
    // values are put back at the end.
    const XiCvStartHooks savedStart = GetStartHooks();
    const XiCvServiceHooks savedServices = GetServiceHooks();
    RegisterPdfPrinterSetup();
    RegisterPdfPrinterSetup(); // a second registration adds nothing twice
    ASSERT_NE(GetStartHooks().registerPdfPrinter, nullptr);
    GetStartHooks().registerPdfPrinter(XiString("Office PDF"));
    EXPECT_STREQ(GetPdfPrinterName().c_str(), "Office PDF");
    // The driver has to be loaded first, or the check after the release would hold without
    // anything having been unloaded.
    ASSERT_TRUE(LoadPdfPrinterDriver());
    ASSERT_NE(GetServiceHooks().releaseWindowGlobals, nullptr);
    GetServiceHooks().releaseWindowGlobals();
    EXPECT_FALSE(IsPdfPrinterDriverLoaded());
    EXPECT_STREQ(GetPdfPrinterName().c_str(), "");
    (void)SetStartHooks(savedStart);
    (void)SetServiceHooks(savedServices);
}

} // namespace
