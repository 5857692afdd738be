/*
 * Tests the statements that save and load bitmaps, send files raw to a printer and open the print
 * dialog. Each test writes a statement as text, which Run reads against Schema and executes, and
 * then looks at the files in the test's folder, the script variables or the messages in notes. Raw
 * printing ends in a hook that records chunks in g_server, and dialogs are answered from the list
 * `answers`. Both hook and answers must be in place before the statement runs.
 */
#include "actions/util/print_actions.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <string>
#include <vector>

#include "core/blob.h"
#include "platform/gdi/printer.h"
#include "platform/gdi/raw_print.h"
#include "tests/actions/util/util_test_support.h"
#include "xin/image_cache.h"

namespace {

// Built on first use and shared by the tests. FilePrintRaw has no named members, as its path is
// written directly in round brackets.
XiHandle<XiResCompositePropertyImp> Schema() {
    static XiHandle<XiResCompositePropertyImp> schema = utiltest::GroupSchema({
        {"FilePrintRawEx", 3030, {{"Path", 3058}, {"Printer", 3936}}},
        {"BitmapSave",
         3946,
         {{"Path", 3058}, {"Bitmap", 3452}, {"MaxWidth", 3984}, {"MaxHeight", 3985}, {"Resolution", 3989}}},
        {"BitmapLoad", 3950, {{"Path", 3058}, {"Bitmap", 3452}}},
        {"FilePrintRaw", 3920, {}},
        {"PrinterGet", 3085, {{"Printer", 3086}, {"Orientation", 3482}, {"Copies", 3579}}},
    });
    return schema;
}

// A packed 24-bit bitmap of the size, every pixel the colour (blue, green, red).
std::vector<uint8_t> PackedBitmap(int32_t width, int32_t height, uint8_t b, uint8_t g, uint8_t r) {
    // Bitmap rows are padded to a multiple of 4 bytes. A width of 3 has 9 bytes of pixels and
    // gives (9 + 3) / 4 * 4 = 12; a width of 400 has 1200 and needs no padding.
    const int32_t row = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> dib(40 + static_cast<size_t>(row) * height, 0);
    // Writes the number lowest byte first, the order bitmap headers use on any machine.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The header is 40 bytes long and the pixels follow it directly, without a colour table.
    // Fields not written stay 0, which stands for an uncompressed bitmap.
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    dib[12] = 1;  // planes
    dib[14] = 24; // bits a pixel
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &dib[40 + static_cast<size_t>(y) * row + x * 3];
            pixel[0] = b, pixel[1] = g, pixel[2] = r;
        }
    return dib;
}

// A print server standing in for CUPS: its queues and the chunks it took.
struct RawServer {
    std::vector<int32_t> chunks;
    std::string bytes;
};
// The hook's functions capture nothing and reach the recorder through this pointer, so a test sets
// it before installing the hook.
RawServer* g_server = nullptr;
// Only the queue "Office" exists. Opening a job gives the handle 1, and each write appends its
// size and its bytes to the recorder and reports success.
const plat::RawPrintHook kRawHook = {
    [](const std::string& queue) { return queue == "Office"; },
    [](const std::string&, const std::string&) -> uintptr_t { return 1; },
    [](uintptr_t, const void* data, int32_t size) {
        g_server->chunks.push_back(size);
        g_server->bytes.append(static_cast<const char*>(data), static_cast<size_t>(size));
        return true;
    },
    [](uintptr_t) { return true; },
    [](uintptr_t) {},
};

class PrintActionsTest : public utiltest::UtilActionsTest {
protected:
    void SetUp() override {
        UtilActionsTest::SetUp();
        XinImageCacheInit(); // as the program's start-up does
        // The binary variables serve saving and loading; the text variable is there to be refused
        // as a bitmap.
        Declare("bmp", kXiTypeBinary);
        Declare("loaded", kXiTypeBinary);
        Declare("text", kXiTypeVarString, XiValue("not a bitmap"));
    }
    // The hook and the printers are settings of the whole process, so they are taken back here or
    // the next test would still see them.
    void TearDown() override {
        plat::SetRawPrintHook(nullptr);
        plat::SetTestPrinters({});
        XinImageCacheFree();
        UtilActionsTest::TearDown();
    }
    // Only the first statement of the text is executed; its answer is returned.
    XiValue Run(const std::string& text) {
        XiResAction group = Group(text, Schema());
        return Call(First(group));
    }
    void SetBitmap(const std::vector<uint8_t>& bytes) {
        auto blob = XiMake<XiBlobImp>();
        blob->SetData(static_cast<uint32_t>(bytes.size()), bytes.data());
        Value("bmp")->SetBlob(blob);
    }
};

TEST_F(PrintActionsTest, TheFitKeepsProportionsAndIgnoresLimitsOfZeroOrBelow) {
    struct Case {
        const char* name;
        int16_t width, height, maxWidth, maxHeight;
        int16_t fitWidth, fitHeight;
    } cases[] = {
        {"wide, width limit only", 400, 300, 200, 0, 200, 150},
        {"the width step, then the height step", 300, 400, 200, 200, 150, 200},
        {"within the limits", 100, 50, 200, 200, 100, 50},
        {"a limit of 0 is none", 400, 300, 0, 0, 400, 300},
        {"a negative limit is none", 400, 300, -5, -5, 400, 300},
        {"height limit only, rounded", 301, 200, 0, 100, 151, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Traced for 300 x 400 within 200 x 200: the width step gives 200 x 267, still too high,
        // and the height step then gives 150 x 200. For 301 x 200 with a height limit of 100, the
        // width 150.5 is rounded up to 151.
        const XiBitmapSize fit = XiBitmapFitSize(c.width, c.height, c.maxWidth, c.maxHeight);
        EXPECT_EQ(fit.width, c.fitWidth);
        EXPECT_EQ(fit.height, c.fitHeight);
    }
}

TEST_F(PrintActionsTest, BitmapsAreSavedScaledWithTheirResolutionAndLoadedBack) {
    SetBitmap(PackedBitmap(400, 300, 0, 0, 255));
    Run("BitmapSave { Path(\"small.bmp\") Bitmap(bmp) MaxWidth(200) Resolution(96) }");
    // Neither limit counts, so the full size is expected. The extension in capitals must still
    // select the PNG format.
    Run("BitmapSave { Path(\"whole.PNG\") Bitmap(bmp) MaxWidth(0) MaxHeight(-5) }");
    EXPECT_EQ(notes->GetErrorCount(), 0);

    QImage small(QString::fromStdString(Folder() + "/small.bmp"));
    ASSERT_FALSE(small.isNull());
    EXPECT_EQ(small.size(), QSize(200, 150));
    EXPECT_EQ(qRed(small.pixel(100, 75)), 255) << "stretched, not left white";
    // Read as raw bytes to check the stored resolution. The file header has 14 bytes and the
    // bitmap header 40, together 54; the horizontal pixels per metre are at 14 + 24 = 38. 96 dpi
    // is 96 / 0.0254 = 3779.5, stored as 3779.
    std::ifstream file(Folder() + "/small.bmp", std::ios::binary);
    std::vector<uint8_t> header(54);
    file.read(reinterpret_cast<char*>(header.data()), 54);
    EXPECT_EQ(header[0], 'B');
    const uint32_t perMetre = header[38] | header[39] << 8 | header[40] << 16 | header[41] << 24;
    EXPECT_EQ(perMetre, 3779u) << "96 dpi";

    QImage whole(QString::fromStdString(Folder() + "/whole.PNG"));
    ASSERT_FALSE(whole.isNull()) << "written by the image library";
    EXPECT_EQ(whole.size(), QSize(400, 300));

    Run("BitmapLoad { Path(\"whole.PNG\") Bitmap(loaded) }");
    const XiHandle<XiBlobImp> blob = Value("loaded")->GetBlob();
    ASSERT_FALSE(Value("loaded")->IsNull());
    ASSERT_TRUE(blob.IsSet());
    ASSERT_GE(blob->GetSize(), 40u);
    const uint8_t* dib = blob->GetData();
    // The loaded value has no file header, so the width is at 4 and the height at 8. Two bytes are
    // enough here: 400 is 144 + 1 * 256.
    EXPECT_EQ(dib[4] | dib[5] << 8, 400);
    EXPECT_EQ(dib[8] | dib[9] << 8, 300);
    // A file that does not load makes the variable null.
    Run("BitmapLoad { Path(\"missing.png\") Bitmap(loaded) }");
    // The variable still held the bitmap loaded before, so null shows that a failed load also
    // discards the old value.
    EXPECT_TRUE(Value("loaded")->IsNull());
}

TEST_F(PrintActionsTest, ABitmapThatIsNoBinaryOrNoCompleteBitmapSavesNothing) {
    // The statement is only read, not run: the wrong type of the variable is reported at that
    // stage, in readErrors.
    Group("BitmapSave { Path(\"x.bmp\") Bitmap(text) }", Schema());
    const std::vector<std::string> messages = Messages(*readErrors);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("101 ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("#3264"), std::string::npos) << messages[0];

    // A header that claims more rows than the bytes hold is not read.
    std::vector<uint8_t> cut = PackedBitmap(64, 64, 0, 0, 0);
    // The full bitmap has 40 + 192 * 64 = 12328 bytes, and 6164 remain while the header still says
    // 64 rows. The other input, three bytes, is shorter than a header.
    cut.resize(cut.size() / 2);
    for (const auto& bytes : {cut, std::vector<uint8_t>{1, 2, 3}}) {
        SetBitmap(bytes);
        Run("BitmapSave { Path(\"cut.bmp\") Bitmap(bmp) }");
        EXPECT_FALSE(std::ifstream(Folder() + "/cut.bmp").good());
    }
    Value("bmp")->SetNull(true);
    Run("BitmapSave { Path(\"null.bmp\") Bitmap(bmp) }");
    EXPECT_FALSE(std::ifstream(Folder() + "/null.bmp").good());
}

TEST_F(PrintActionsTest, RawPrintingGoesToTheNamedQueueInChunks) {
    RawServer server;
    g_server = &server;
    plat::SetRawPrintHook(&kRawHook);
    std::string bytes;
    // The bytes repeat only every 256 places, and the chunk size is no multiple of that, so a
    // chunk lost, doubled or out of order changes the result. The zero bytes among them catch code
    // that treats the data as text.
    for (int i = 0; i < 2100; ++i)
        bytes += static_cast<char>(i * 7);
    std::ofstream(Folder() + "/job.prn", std::ios::binary) << bytes;
    EXPECT_TRUE(Run("FilePrintRawEx { Path(\"job.prn\") Printer(\"Office\") }").AsBoolean());
    // Two full chunks make 2044 bytes, which leaves 56 of the 2100.
    EXPECT_EQ(server.chunks, (std::vector<int32_t>{1022, 1022, 56}));
    EXPECT_EQ(server.bytes, bytes);
    EXPECT_EQ(notes->GetErrorCount(), 0);

    // The hook knows no such queue, so the answer is false and one message is noted.
    EXPECT_FALSE(Run("FilePrintRawEx { Path(\"job.prn\") Printer(\"Basement\") }").AsBoolean());
    const std::vector<std::string> messages = Messages(*notes);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("106 #753", 0), 0u) << messages[0];
    EXPECT_FALSE(Run("FilePrintRawEx { Printer(\"Office\") }").AsBoolean()) << "no file";
}

TEST_F(PrintActionsTest, ThePrintDialogChoosesThePrinterOrIsCancelled) {
    plat::SetTestPrinters({{"Office", Folder() + "/office.pdf", 600}, {"Lab", Folder() + "/lab.pdf", 300}});
    Declare("printer", kXiTypeVarString, XiValue("Lab"));
    Declare("orientation", kXiTypeLongInt, XiValue(int32_t{2}));
    Declare("copies", kXiTypeLongInt, XiValue(int32_t{1}));
    const std::string get = "PrinterGet { Printer(printer) Orientation(orientation) Copies(copies) }";
    // The answer names the printer and then the number of copies.
    answers = {"Lab,4"};
    EXPECT_TRUE(Run(get).AsBoolean());
    EXPECT_STREQ(Value("printer").AsString().c_str(), "Lab");
    EXPECT_EQ(Value("copies").AsInt(), 4);
    EXPECT_EQ(Value("orientation").AsInt(), 2) << "the dialog opened in landscape and kept it";
    answers = {""}; // cancelled: the variables keep their values
    EXPECT_FALSE(Run(get).AsBoolean());
    EXPECT_STREQ(Value("printer").AsString().c_str(), "Lab");
    EXPECT_EQ(Value("copies").AsInt(), 4);

    // Raw printing without a printer name asks for one; cancelling is no failure.
    RawServer server;
    g_server = &server;
    plat::SetRawPrintHook(&kRawHook);
    std::ofstream(Folder() + "/job.prn", std::ios::binary) << "ESC-codes";
    answers = {""};
    // Cancelling answers true but sends nothing, unlike PrinterGet above, where it answers false.
    EXPECT_TRUE(Run("FilePrintRaw(\"job.prn\")").AsBoolean());
    EXPECT_TRUE(server.bytes.empty());
    answers = {"Office"};
    EXPECT_TRUE(Run("FilePrintRaw(\"job.prn\")").AsBoolean());
    EXPECT_EQ(server.bytes, "ESC-codes");
    EXPECT_EQ(notes->GetErrorCount(), 0);
}

} // namespace
