#include "platform/gdi/printer.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/gdi_private.h"
#include "platform/ui/print_dialog.h"
#include "platform/window/test_answerer.h"
#include "tests/platform/gdi/draw_fixture.h"
#include "tests/platform/gdi/pdf_check.h"
#include "tests/platform/gdi/private_cups.h"
#include "tests/platform/os/test_folder.h"

namespace plat::testing {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        SetTestPrinters({{"Office", Path("office.pdf"), 600}, {"Lab", Path("lab.pdf"), 300}});
    }
    void TearDown() override {
        SetTestPrinters({});
        SetTestAnswerer({});
        DrawTest::TearDown();
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }
    // One page per text, each drawn at (100, 100).
    static void PrintPages(HDC dc, const std::vector<const char*>& texts) {
        DOCINFO info;
        info.lpszDocName = "Test";
        ASSERT_GT(StartDoc(dc, &info), 0);
        for (const char* t : texts) {
            ASSERT_GT(StartPage(dc), 0);
            TextOut(dc, 100, 100, t, static_cast<int>(std::strlen(t)));
            ASSERT_GT(EndPage(dc), 0);
        }
        ASSERT_GT(EndDoc(dc), 0);
    }
    TestFolder folder_{"printer_"};
};

TEST_F(PrinterTest, APdfContextWritesOnePagePerStartedPageWithItsText) {
    const std::string file = Path("out.pdf");
    HDC dc = CreatePdfDC(file.c_str(), 300);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
    EXPECT_NEAR(GetDeviceCaps(dc, HORZRES), 2480, 2); // A4 at 300 dots per inch
    EXPECT_NEAR(GetDeviceCaps(dc, VERTRES), 3508, 2);
    SetROP2(dc, R2_NOTXORPEN);
    DOCINFO info;
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOut(dc, 100, 300, "HIDDEN", 6); // a page cannot be read back: nothing is drawn
    SetROP2(dc, R2_COPYPEN);
    TextOut(dc, 100, 100, "Alpha", 5);
    ASSERT_GT(EndPage(dc), 0);
    for (const char* t : {"Beta", "Gamma"}) {
        ASSERT_GT(StartPage(dc), 0);
        TextOut(dc, 100, 100, t, static_cast<int>(std::strlen(t)));
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(qn_test::PdfPages(file), 3);
    const std::string text = qn_test::PdfText(file);
    for (const char* t : {"Alpha", "Beta", "Gamma"}) {
        EXPECT_NE(text.find(t), std::string::npos) << t;
    }
    EXPECT_EQ(text.find("HIDDEN"), std::string::npos);
    EXPECT_TRUE(DeleteDC(dc));
}

// A text drawn again on a PDF document comes from the glyphs kept for it:
// the file is byte for byte the one written when every text is drawn anew
// (the date aside), over repeated and unique texts, fonts that share a
// text, kerned pairs, colours, a clipped and a boxed text, pages,
// resolutions, more texts of a font than it keeps, and a document after
// another on the same context. Drawn anew here means through a font made
// again for every text, which its document has not seen.
TEST_F(PrinterTest, TextsDrawnAgainWriteTheSamePdfAsTextsDrawnAnew) {
    struct Face {
        const char* name;
        int height;
        int weight;
    } const faces[] = {
        {"Courier New", -42, FW_NORMAL}, {"Arial", -40, FW_BOLD}, {"Times New Roman", -75, FW_NORMAL}};
    const char* const cities[] = {"Florence", "Gdansk", "Evora"};
    const auto write = [&](const std::string& name, int dpi, int unique, bool shared, int64_t* kept) {
        const std::string file = Path(name.c_str());
        HDC dc = CreatePdfDC(file.c_str(), dpi);
        EXPECT_NE(dc, nullptr);
        if (!dc)
            return std::string();
        std::vector<HFONT> fonts;
        for (const Face& f : faces) {
            LOGFONT lf{};
            lf.lfHeight = f.height * dpi / 300;
            lf.lfWeight = f.weight;
            std::strncpy(lf.lfFaceName, f.name, LF_FACESIZE - 1);
            fonts.push_back(CreateFontIndirect(&lf));
        }
        const auto fontFor = [&](size_t i) {
            if (shared)
                return fonts[i];
            LOGFONT lf{};
            GetObject(fonts[i], sizeof(lf), &lf);
            return CreateFontIndirect(&lf);
        };
        // The file holds the second document.
        for (int document = 0; document < 2; ++document) {
            DOCINFO info;
            EXPECT_GT(StartDoc(dc, &info), 0);
            *kept = 0;
            for (int page = 0; page < 2; ++page) {
                EXPECT_GT(StartPage(dc), 0);
                SetBkMode(dc, TRANSPARENT);
                const auto drawOnce = [&](const std::string& text) {
                    HFONT font = fontFor(0);
                    HGDIOBJ old = SelectObject(dc, font);
                    TextOut(dc, 50, 50, text.c_str(), static_cast<int>(text.size()));
                    SelectObject(dc, old);
                    if (!shared)
                        DeleteObject(font);
                };
                for (int i = 0; i < (page == 0 ? unique : 0); ++i) {
                    drawOnce("#" + std::to_string(i) + (i % 2 ? " Total" : ""));
                    if (i % 3 == 0)
                        drawOnce("Total");
                }
                for (int row = 0; row < 30; ++row) {
                    const std::vector<std::string> texts = {std::to_string(100001 + page * 30 + row), "Total",
                                                            row % 2 ? "  12.25" : "AVAVA To Wa",
                                                            cities[row % 3]};
                    for (size_t c = 0; c < texts.size(); ++c) {
                        HFONT font = fontFor((c + static_cast<size_t>(row / 10)) % fonts.size());
                        HGDIOBJ old = SelectObject(dc, font);
                        SetTextColor(dc, c == 3 ? RGB(200, 0, 0) : RGB(0, 0, 0));
                        const int x = 50 + static_cast<int>(c) * 400 + row % 3;
                        const int y = 100 + row * 60;
                        const auto n = static_cast<UINT>(texts[c].size());
                        if (row % 10 == 4) {
                            const RECT box{x, y, x + 90, y + 40};
                            ExtTextOut(dc, x, y, ETO_CLIPPED, &box, texts[c].c_str(), n, nullptr);
                        } else if (row % 10 == 7) {
                            SetBkMode(dc, OPAQUE);
                            SetBkColor(dc, RGB(255, 255, 160));
                            ExtTextOut(dc, x, y, 0, nullptr, texts[c].c_str(), n, nullptr);
                            SetBkMode(dc, TRANSPARENT);
                        } else {
                            TextOut(dc, x, y, texts[c].c_str(), static_cast<int>(n));
                        }
                        if (gdi::DC* context = gdi::ToDC(dc);
                            context && context->canvas && context->canvas->kept_glyphs)
                            *kept = context->canvas->kept_glyphs->Drawn();
                        SelectObject(dc, old);
                        if (!shared)
                            DeleteObject(font);
                    }
                }
                EXPECT_GT(EndPage(dc), 0);
            }
            EXPECT_GT(EndDoc(dc), 0);
        }
        EXPECT_TRUE(DeleteDC(dc));
        for (HFONT font : fonts)
            DeleteObject(font);
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t date = bytes.find("/CreationDate (D:");
        if (date != std::string::npos)
            bytes.replace(date, bytes.find(')', date) - date, "/CreationDate (D:");
        return bytes;
    };
    const struct {
        int dpi;
        int unique; // texts of the first font drawn once before the rows
    } cases[] = {{300, 0}, {600, 0}, {300, 9000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.unique) + " texts drawn once");
        int64_t keptShared = 0, keptAnew = 0;
        const std::string expected = write("anew.pdf", c.dpi, c.unique, false, &keptAnew);
        const std::string drawn = write("kept.pdf", c.dpi, c.unique, true, &keptShared);
        EXPECT_GT(expected.size(), 1000u);
        EXPECT_TRUE(drawn == expected) << "the PDF of texts drawn again differs (" << drawn.size()
                                       << " against " << expected.size() << " bytes)";
        EXPECT_EQ(keptAnew, 0);
        EXPECT_GT(keptShared, 100);
        const std::string text = qn_test::PdfText(Path("kept.pdf"));
        for (const char* t : {"Florence", "AVAVA", "100060", "12.25"})
            EXPECT_NE(text.find(t), std::string::npos) << t;
    }
}

TEST_F(PrinterTest, DocumentCallsOutOfOrderFailAndAbortingLeavesNoFile) {
    const std::string file = Path("aborted.pdf");
    HDC dc = CreatePdfDC(file.c_str(), 300);
    ASSERT_NE(dc, nullptr);
    DOCINFO info;
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    ASSERT_GT(StartDoc(dc, &info), 0);
    EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(AbortDoc(dc), SP_ERROR);
    DeleteDC(dc);
    EXPECT_EQ(CreatePdfDC("", 300), nullptr);
    EXPECT_EQ(StartDoc(dc_, &info), SP_ERROR); // a memory context prints nothing
}

bool g_stop = false;
int g_asked = 0;
BOOL StopWhenAsked(HDC, int) {
    ++g_asked;
    return g_stop ? FALSE : TRUE;
}

TEST_F(PrinterTest, TheAbortProcedureIsAskedAtEachPageEndAndCanStopTheDocument) {
    const std::string file = Path("stopped.pdf");
    HDC dc = CreatePdfDC(file.c_str(), 300);
    ASSERT_GT(SetAbortProc(dc, StopWhenAsked), 0);
    g_stop = false;
    g_asked = 0;
    DOCINFO info;
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    g_stop = true;
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(g_asked, 2);
    EXPECT_EQ(StartPage(dc), SP_ERROR); // the document is gone
    EXPECT_FALSE(fs::exists(file));
    DeleteDC(dc);
}

TEST_F(PrinterTest, TestPrintersAreKnownByNameAndPrintAtTheirResolution) {
    EXPECT_EQ(PrinterNames(), (std::vector<std::string>{"Office", "Lab"}));
    EXPECT_EQ(DefaultPrinterName(), "Office");
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinter("Nobody", &h, nullptr));
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(OpenPrinter("office", &h, nullptr)); // names are exact
    ASSERT_TRUE(OpenPrinter("Lab", &h, nullptr));
    EXPECT_EQ(DocumentProperties(nullptr, h, "Lab", nullptr, nullptr, 0), kDevModeSize);
    DEVMODE mode;
    EXPECT_EQ(DocumentProperties(nullptr, h, "Lab", &mode, nullptr, DM_OUT_BUFFER), 1);
    EXPECT_STREQ(mode.dmDeviceName, "Lab");
    EXPECT_TRUE(ClosePrinter(h));
    EXPECT_FALSE(ClosePrinter(h));
    EXPECT_LT(DocumentProperties(nullptr, h, "Lab", nullptr, nullptr, 0), 0);

    EXPECT_EQ(CreateDC("WINSPOOL", "Nobody", nullptr, nullptr), nullptr);
    mode.dmOrientation = DMORIENT_LANDSCAPE;
    mode.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    mode.dmPaperWidth = 1000; // 100 x 200 mm, turned
    mode.dmPaperLength = 2000;
    HDC dc = CreateDC("WINSPOOL", "Lab", nullptr, &mode);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_NEAR(GetDeviceCaps(dc, HORZRES), 2362, 2);
    EXPECT_NEAR(GetDeviceCaps(dc, VERTRES), 1181, 2);
    PrintPages(dc, {"One", "Two"});
    DeleteDC(dc);
    EXPECT_EQ(qn_test::PdfPages(Path("lab.pdf")), 2);
    EXPECT_FALSE(fs::exists(Path("office.pdf")));
}

TEST_F(PrinterTest, ThePrintDialogTakesTheDefaultOrTheAnsweredPrinter) {
    PRINTDLG pd;
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlg(&pd));
    EXPECT_EQ(pd.device_name, "Office");
    EXPECT_TRUE(pd.has_devmode);
    EXPECT_EQ(pd.hDC, nullptr);

    const struct {
        const char* name;
        const char* answer;
        bool ok;
        const char* printer;
        int copies;
    } cases[] = {{"cancel", "", false, "", 0},
                 {"printer only", "Lab", true, "Lab", 1},
                 {"printer and copies", "Lab,3", true, "Lab", 3},
                 {"unknown printer", "Nobody", false, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> offered;
        SetTestAnswerer([&](const TestQuestion& q) {
            EXPECT_EQ(q.kind, TestQuestionKind::kPrint);
            offered = q.items;
            return std::string(c.answer);
        });
        PRINTDLG dialog;
        EXPECT_EQ(PrintDlg(&dialog) == TRUE, c.ok);
        EXPECT_EQ(offered, (std::vector<std::string>{"Office", "Lab"}));
        if (!c.ok) {
            EXPECT_EQ(dialog.hDC, nullptr);
            continue;
        }
        EXPECT_EQ(dialog.device_name, c.printer);
        EXPECT_EQ(dialog.nCopies, c.copies);
        ASSERT_NE(dialog.hDC, nullptr);
        EXPECT_EQ(GetDeviceCaps(dialog.hDC, LOGPIXELSY), 300);
        DeleteDC(dialog.hDC);
    }
}

TEST_F(PrinterTest, APrintersOwnFontsAreEnumeratedByFaceUntilTheCallerStops) {
    SetTestPrinters({{"Dots", Path("dots.pdf"), 300, {"Device Font 10cpi", "Roman", "Script"}}});
    HDC dc = CreateDC("WINSPOOL", "Dots", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    struct Seen {
        std::vector<std::string> faces;
        std::vector<DWORD> types;
        int stop_after = 100;
    };
    auto proc = [](const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data) {
        auto* seen = reinterpret_cast<Seen*>(data);
        seen->faces.push_back(font->lfFaceName);
        seen->types.push_back(type);
        return static_cast<int>(seen->faces.size()) >= seen->stop_after ? 0 : 7;
    };
    struct Row {
        const char* name;
        const char* face;
        int stop_after;
        int answer;
        std::vector<std::string> faces;
    };
    const Row rows[] = {
        {"a face in another case", "roman", 100, 7, {"Roman"}},
        {"every family", "", 100, 7, {"Device Font 10cpi", "Roman", "Script"}},
        {"stopped at the second", "", 2, 0, {"Device Font 10cpi", "Roman"}},
        {"a face it lacks", "Courier New", 100, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LOGFONT lf;
        std::strcpy(lf.lfFaceName, row.face);
        Seen seen;
        seen.stop_after = row.stop_after;
        EXPECT_EQ(EnumFontFamiliesEx(dc, &lf, proc, reinterpret_cast<LPARAM>(&seen), 0), row.answer);
        EXPECT_EQ(seen.faces, row.faces);
        for (DWORD type : seen.types)
            EXPECT_EQ(type, DEVICE_FONTTYPE);
    }
    DeleteDC(dc);
}

// Without a test list the printers are the system's: a queue of a private
// scheduler is found by name, and what is printed to it reaches the queue's
// device as a PDF with every page, its text and the copies asked for.
TEST_F(PrinterTest, ADocumentReachesARealQueueOfAPrivateScheduler) {
    if (!qn_test::PrivateCups::Installed()) {
        if (std::getenv("CI"))
            FAIL() << "cupsd is missing";
        GTEST_SKIP() << "cupsd is missing";
    }
    SetTestPrinters({});
    qn_test::PrivateCups cups(folder_ / "cups", "qn_queue");
    ASSERT_TRUE(cups.Started());
    ::setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
    cupsSetServer(cups.Socket().c_str());

    const std::vector<std::string> names = PrinterNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "qn_queue"), names.end());
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinter("qn_queue", &h, nullptr));
    DEVMODE mode;
    EXPECT_EQ(DocumentProperties(nullptr, h, "qn_queue", &mode, nullptr, DM_OUT_BUFFER), 1);
    EXPECT_TRUE(ClosePrinter(h));
    mode.dmCopies = 2;
    HDC dc = CreateDC("WINSPOOL", "qn_queue", nullptr, &mode);
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(GetDeviceCaps(dc, LOGPIXELSY), 0);
    PrintPages(dc, {"Queued page one", "Queued page two"});
    DeleteDC(dc);

    ASSERT_TRUE(qn_test::PrivateCups::WaitFor(cups.Output()));
    EXPECT_EQ(qn_test::PdfPages(cups.Output()), 2);
    const std::string text = qn_test::PdfText(cups.Output());
    EXPECT_NE(text.find("Queued page one"), std::string::npos) << text;
    EXPECT_NE(text.find("Queued page two"), std::string::npos) << text;
    std::string copies;
    std::getline(std::ifstream(cups.Copies()), copies);
    EXPECT_EQ(copies, "2");
    cupsSetServer(nullptr);
    ::unsetenv("CUPS_SERVER");
}

} // namespace
} // namespace plat::testing
