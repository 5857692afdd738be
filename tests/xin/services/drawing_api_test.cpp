/*
 * These tests draw on a real document window and read the pixels back to pin down the drawing
 * calls, and they also cover fonts, scroll bars, the clipboard and system tables. DrawingApiTest
 * opens the drawing, paints the test area white and keeps the window record and its device context
 * for the test body; closing comes before the base class takes the window down. Fonts have to be
 * mapped to a window before they can measure, and ErrorCatcher stands in for the error handler
 * while a test provokes that failure. Points and rectangles list the vertical value first, while
 * the pixel reads take x first.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/clipboard.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/scroll_bar.h"
#include "tests/xin/xin_fixture.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/services/scroll_clipboard.h"

namespace xin_test {
namespace {

using namespace plat;

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// Keeps the code of the last XinError raised while it lives and lets the
// caller go on; the handler before it comes back at its end.
class ErrorCatcher {
public:
    // The old handler is saved before the new one is set, and the code is cleared so that an error
    // from an earlier catcher is not read as this one's.
    ErrorCatcher() : saved_(XinErrorHandlerGet()) {
        Last() = 0;
        // The lambda captures nothing, as it must to convert to a plain function pointer. That is
        // why the code is kept in a static and not in a member.
        XinErrorHandlerSet([](int32_t code, int32_t, int32_t) -> uint16_t {
            Last() = code;
            return 0; // go on
        });
    }
    ~ErrorCatcher() { XinErrorHandlerSet(saved_); }
    // A copy would put the saved handler back a second time when it ends, perhaps over a handler
    // set in between.
    ErrorCatcher(const ErrorCatcher&) = delete;
    ErrorCatcher& operator=(const ErrorCatcher&) = delete;
    int32_t Reported() const { return Last(); }

private:
    // Shared by all catchers, so with two alive at once the inner one clears and overwrites what
    // the outer one reports.
    static int32_t& Last() {
        static int32_t last = 0;
        return last;
    }
    XinErrorHandler saved_; // restored at the end
};

// An open drawing on the document window, cleared to white.
class DrawingApiTest : public XinTest {
protected:
    void SetUp() override {
        // The base class sets up the document whose record is fetched next, so it has to run
        // first.
        XinTest::SetUp();
        w = DocRecord();
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        xidc = XinWindowDrawContextGet(w, nullptr);
        ASSERT_NE(xidc, nullptr);
        const RECT all{0, 0, 200, 150};
        FillRect(xidc->DC(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override {
        // The drawing is closed while its window still exists, since the base class comes last
        // here.
        XinWindowDrawClose(w);
        XinTest::TearDown();
    }
    // Takes x and then y, the reverse of XiPoint and XiRect: the point {20, 10} is read as At(10,
    // 20).
    COLORREF At(int x, int y) const { return GetPixel(xidc->DC(), x, y); }

    XinWindow* w = nullptr;
    XIDC* xidc = nullptr;
};

TEST_F(DrawingApiTest, LineGoingRightAndUpIsRaisedByOnePixel) {
    struct Row {
        const char* name;
        XiPoint to;
        int first_y; // where the line starts at x = 10
    };
    // Both lines start at {20, 10}, which is y = 20 and x = 10. The one that climbs to y = 5 is
    // expected to ink its first pixel at y = 19, the one that falls to y = 25 at y = 20.
    const Row rows[] = {{"right and up", {5, 30}, 19}, {"right and down", {25, 30}, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RECT all{0, 0, 200, 150};
        // Cleared for each row, or the line of the first would spoil the white pixel checked in
        // the second.
        FillRect(xidc->DC(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const XiPoint from{20, 10};
        XinWindowMoveTo(w, &from);
        XinWindowLineTo(w, &row.to);
        EXPECT_EQ(At(10, row.first_y), kBlack);
        // The neighbouring pixel must stay white, which tells a line that has moved from one that
        // has grown thicker.
        EXPECT_EQ(At(10, row.first_y == 19 ? 20 : 19), kWhite);
    }
}

TEST_F(DrawingApiTest, NotXorOutlineDrawnTwiceRestoresTheWindow) {
    const XiRect r{10, 10, 40, 60};
    XiDrawTools tools;
    tools.brush.pattern = 0;
    XinWindowDrawToolsSet(w, &tools);
    // Mode 1 combines pen and window as NOT (pen XOR pixel). A black pen turns white to black, and
    // the same stroke again turns black back to white.
    XinWindowDrawModeSet(w, 1);
    XinWindowRectDraw(w, &r);
    EXPECT_EQ(At(10, 20), kBlack);
    XinWindowRectDraw(w, &r);
    EXPECT_EQ(At(10, 20), kWhite);
    // x = 30, y = 10 lies on the top edge and the pixels above on the left edge, so two sides are
    // seen to be restored.
    EXPECT_EQ(At(30, 10), kWhite);
}

TEST_F(DrawingApiTest, HollowPenFillsWithTheBrushWithoutBorder) {
    XiDrawTools tools;
    tools.pen.pattern = 0;
    // Here red is 0xFF0000, with the red byte on top. The pixels come back as COLORREF, where the
    // same red is 0x0000FF.
    tools.brush.color = 0xFF0000;
    XinWindowDrawToolsSet(w, &tools);
    // Top 10, left 10, bottom 40, right 60: the filled pixels are x 10 to 59 and y 10 to 39.
    const XiRect r{10, 10, 40, 60};
    XinWindowRectDraw(w, &r);
    EXPECT_EQ(At(10, 10), kRed); // the corner is brush, not pen
    EXPECT_EQ(At(30, 20), kRed);
    EXPECT_EQ(At(60, 40), kWhite); // right and bottom stay outside
}

TEST_F(DrawingApiTest, BitmapStretchesAndLeavesTheTransparentColourOut) {
    HDC memory = CreateCompatibleDC(xidc->DC());
    HBITMAP bitmap = CreateCompatibleBitmap(xidc->DC(), 2, 1);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SetPixel(memory, 0, 0, kRed);
    SetPixel(memory, 1, 0, RGB(0, 0, 255));
    // A bitmap can be selected into one device context at a time, so it is taken out of this one
    // before the draw call uses it.
    SelectObject(memory, old);
    DeleteDC(memory);
    // The source is one row high and two columns wide. Stretched to x 10 to 29, the red pixel
    // covers the left ten columns and the blue one the right ten.
    const XiRect src{0, 0, 1, 2}, dst{10, 10, 20, 30};
    // With -1 no colour is left out, so both halves are painted.
    XinWindowBitmapStretchDraw(w, bitmap, &dst, &src, -1);
    EXPECT_EQ(At(12, 15), kRed);
    EXPECT_EQ(At(28, 15), RGB(0, 0, 255));
    const XiRect dst2{40, 10, 50, 30};
    XinWindowBitmapStretchDraw(w, bitmap, &dst2, &src, 0xFF0000); // red is transparent
    EXPECT_EQ(At(12, 45), kWhite);
    EXPECT_EQ(At(28, 45), RGB(0, 0, 255));
    DeleteObject(bitmap);
}

TEST_F(DrawingApiTest, TextWithoutAnyFontHasItsTopAtV) {
    // The text calls take the horizontal position first, so this text starts at x = 10, y = 30. A
    // length of -1 stands for the whole string.
    XinWindowTextDraw(w, nullptr, 10, 30, "MMMM", -1);
    int top = -1;
    for (int y = 0; y < 80 && top < 0; ++y)
        for (int x = 10; x < 60; ++x)
            if (At(x, y) != kWhite) {
                // Rows are scanned from the top down, so the first pixel that is not white gives
                // the highest inked row. If nothing is drawn, top stays -1 and the assertion below
                // fails.
                top = y;
                break;
            }
    ASSERT_GE(top, 30);
    EXPECT_LE(top, 34); // the glyphs' own internal leading
}

// A text drawn with its measure gives the pixels of the plain draw, opaque
// (its background box from the measure) or not, over other pixels, in
// fonts whose box differs from the ink; an unknown measure draws as plain.
TEST_F(DrawingApiTest, TextDrawnWithItsMeasureGivesThePlainDrawsPixels) {
    struct Row {
        const char* name;
        int32_t points;
        bool italic, opaque;
        const char* text;
        bool measured;
    };
    const Row rows[] = {
        {"opaque", 10, false, true, "Node 100099", true},
        {"opaque, italic overhang", 24, true, true, "fjf Wy", true},
        {"opaque, upper half", 18, false, true, "\xC5g\x80\xFF", true},
        {"opaque, one space", 12, false, true, " ", true},
        {"transparent", 14, false, false, "Group 7", true},
        {"opaque, not measured", 12, false, true, "abc", false},
    };
    constexpr int kW = 200, kH = 150;
    CXinFont* font = XinFontCreate();
    ASSERT_NE(font, nullptr);
    // Paints the same background before either kind of draw and returns the whole area as pixels.
    // The two results can then differ only through the text call.
    const auto paint = [&](const Row& row, bool measured) {
        const RECT all{0, 0, kW, kH};
        FillRect(xidc->DC(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const RECT band{0, 40, kW, 60}; // pixels the box must cover as the plain draw does
        FillRect(xidc->DC(), &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        XinWindowTextOpaqueSet(w, row.opaque ? 1 : 0);
        XinWindowColorTextBackSet(w, 0x00C0FF);
        XinWindowColorTextForeSet(w, 0x800000);
        const int h = 15, v = 60;
        if (measured)
            XinWindowTextMeasuredDraw(w, font, h, v, row.text, -1,
                                      row.measured ? XinFontTextWidthGet(font, row.text, -1) : -1);
        else
            XinWindowTextDraw(w, font, h, v, row.text, -1);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                pixels.push_back(At(x, y));
        return pixels;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinFontSizeSet(font, row.points);
        XinFontItalicSet(font, row.italic ? 1 : 0);
        // Mapped again in each row, after size and slant are set, so that the width is measured in
        // the font the row asks for.
        XinWindowFontMap(w, font);
        const std::vector<COLORREF> plain = paint(row, false);
        const std::vector<COLORREF> measured = paint(row, true);
        EXPECT_NE(std::count(plain.begin(), plain.end(), kWhite), static_cast<long>(plain.size()));
        // Compared inside EXPECT_TRUE because EXPECT_EQ would try to print the vectors of 200 x
        // 150 = 30000 pixels when they differ.
        EXPECT_TRUE(plain == measured);
    }
    XinWindowTextOpaqueSet(w, 0);
    XinFontDestroy(font);
}

// What decides whether a text needs a clip: every pixel the draw inks lies
// inside the box answered for it, also once the font is made again at
// another size; a text with nothing to ink has an empty box, and a control
// character cannot be told.
TEST_F(DrawingApiTest, TextInkLiesInsideItsBox) {
    struct Row {
        const char* name;
        int32_t points;
        bool italic;
        const char* text;
    };
    const Row rows[] = {
        {"accents and descenders", 10, false, "\xC5g\xC7jy"}, // Å g Ç j y
        {"wide capitals, large", 24, false, "WMj\xC5"},
        {"italic overhang", 24, true, "fjf"},
        {"ligature candidates", 14, false, "fifl ffi"},
        {"Windows-1252 upper half", 18, false, "\x80\x84\x89\x97\xFF"}, // euro, quotes, per mille, dash, ÿ
    };
    CXinFont* font = XinFontCreate();
    ASSERT_NE(font, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinFontSizeSet(font, row.points);
        XinFontItalicSet(font, row.italic ? 1 : 0);
        XinWindowFontMap(w, font);
        const RECT all{0, 0, 200, 150};
        FillRect(xidc->DC(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The start lies inside the area on both axes, so ink left of h or above v, as with an
        // italic overhang, is still seen.
        const int h = 20, v = 70;
        XinWindowTextDraw(w, font, h, v, row.text, -1);
        XiRect ink{};
        ASSERT_EQ(XinWindowTextInkGet(w, font, row.text, -1, &ink), 1);
        // The limits start inside out, so the first inked pixel sets all four. If none is found,
        // right stays -1 and the assertion after the loop stops the test.
        int left = 200, right = -1, top = 150, bottom = -1;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                if (At(x, y) != kWhite) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "the text inked something";
        // The box is relative to the text position. Its left and top belong to it while right and
        // bottom lie just past it, hence GE on one side and LT on the other.
        EXPECT_GE(left, h + ink.left);
        EXPECT_LT(right, h + ink.right);
        EXPECT_GE(top, v + ink.top);
        EXPECT_LT(bottom, v + ink.bottom);
        // Not a box so wide that every text would be clipped.
        EXPECT_LE(h + ink.left, left + 2);
        EXPECT_GE(h + ink.right, right + 1 - 2);
    }
    XiRect ink{1, 1, 1, 1};
    ASSERT_EQ(XinWindowTextInkGet(w, font, "  ", -1, &ink), 1);
    EXPECT_EQ(ink.left, ink.right) << "spaces ink nothing";
    // A tab makes the call return 0, so the caller gets no box to rely on, unlike the two spaces,
    // which succeed with an empty one.
    EXPECT_EQ(XinWindowTextInkGet(w, font, "a\tb", -1, &ink), 0);
    EXPECT_EQ(XinWindowTextInkGet(w, nullptr, "a", -1, &ink), 0);
    XinFontDestroy(font);
}

TEST_F(DrawingApiTest, FontFamilySizeAndUnmappedMeasure) {
    CXinFont* font = XinFontCreate();
    ASSERT_NE(font, nullptr);
    XinFontFamilySet(font, 4);
    // Family 4 is not kept as given; it reads back as 3.
    EXPECT_EQ(XinFontFamilyGet(font), 3);
    // Points become pixels as points * dpi / 72: 12 * 96 / 72 = 16 and 12 * 120 / 72 = 20. The
    // minus sign is the GDI way to ask for a character height instead of a cell height.
    EXPECT_EQ(XinFontHeightFor(12, 96), -16);
    EXPECT_EQ(XinFontHeightFor(12, 120), -20);

    {
        // The catcher lives in a block of its own, so the usual handler is back before the font is
        // mapped and measured in earnest.
        ErrorCatcher errors;
        EXPECT_EQ(XinFontCharWidthGet(font), 0);
        EXPECT_EQ(errors.Reported(), 20097);
        // The failed measurement leaves the stored average at 0.
        EXPECT_EQ(font->average_char_width, 0);
        // The length 3200 is refused with -1 once the font is mapped, as checked below. Getting 0
        // here shows that the missing mapping is tested before the length.
        EXPECT_EQ(XinFontTextWidthGet(font, "x", 3200), 0); // unmapped is reported first
    }

    XinWindowFontMap(w, font);
    EXPECT_EQ(XinFontTextWidthGet(font, "x", 3200), -1);
    EXPECT_GT(XinFontCharWidthGet(font), 0);
    // -1 measures all of "abc", while 1 measures its first character alone.
    EXPECT_GT(XinFontTextWidthGet(font, "abc", -1), XinFontTextWidthGet(font, "abc", 1));
    XinFontDestroy(font);
}

// Fonts are long-lived (the default font lasts the whole run) while the
// windows they are mapped to come and go: a font must not keep measuring on
// a window that is gone, and maps again onto the next one.
TEST_F(DrawingApiTest, AFontWhoseWindowIsGoneIsUnmappedAndMapsAgain) {
    CChildFrame* second = NewDocument();
    XinWindow* gone = XinWindowFromNative(second);
    ASSERT_NE(gone, nullptr);
    CXinFont* font = XinFontCreate();
    CXinFont* other = XinFontCreate(); // mapped to a window that stays
    ASSERT_NE(font, nullptr);
    ASSERT_NE(other, nullptr);
    XinWindowFontMap(gone, font);
    XinWindowFontMap(w, other);
    ASSERT_EQ(XinFontIsMapped(font), 1);
    // Kept for later: once mapped to the other window, the font must give this same width again.
    const int32_t width = XinFontTextWidthGet(font, "Radio", -1);
    ASSERT_GT(width, 0);

    DestroyWindow(second->GetSafeHwnd());
    // The messages set off by the destruction are worked off before the font is looked at.
    PumpUntilIdle();
    EXPECT_EQ(XinFontIsMapped(font), 0);
    // The font must not hold on to the record of the destroyed window, or the next measurement
    // would follow a stale pointer.
    EXPECT_EQ(font->mapped_window, nullptr);
    // Losing one window unmaps the fonts mapped to it and leaves those of other windows alone.
    EXPECT_EQ(other->mapped_window, w);

    {
        ErrorCatcher errors;
        EXPECT_EQ(XinFontTextWidthGet(font, "Radio", -1), 0);
        EXPECT_EQ(errors.Reported(), 20097);
    }

    XinWindowFontMap(w, font);
    EXPECT_EQ(font->mapped_window, w);
    EXPECT_EQ(XinFontTextWidthGet(font, "Radio", -1), width);
    EXPECT_EQ(XinFontTextWidthGet(other, "Radio", -1), width);
    XinFontDestroy(font);
    XinFontDestroy(other);
}

TEST_F(DrawingApiTest, ScrollBarPageIsOneLessThanTheNativePage) {
    // Bar 1 is the vertical one, as the SB_VERT query shows, with range 0 to 100, page 9 and
    // position 50.
    XinScrollBarDataSet(w, 1, 0, 100, 9, 50);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(DocHwnd(), SB_VERT, &info));
    // The native page is stored as 9 + 1 = 10, and reading it through the wrapper takes the one
    // off again.
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_EQ(XinScrollBarPageGet(w, 1), 9);
    EXPECT_EQ(XinScrollBarPositionGet(w, 1), 50);
    // A page beyond the range is cut to the range.
    XinScrollBarDataSet(w, 0, 0, 10, 20, 0);
    EXPECT_EQ(XinScrollBarPageGet(w, 0), 10);
}

TEST_F(DrawingApiTest, ClipboardTextGainsItsTerminator) {
    struct Row {
        const char* name;
        int32_t size;
    };
    // The word has five letters. Size 5 leaves the zero out and size 6 counts it, yet both must
    // end up as a block of 6 bytes and read back as 5.
    for (const Row& row : {Row{"without zero", 5}, Row{"with zero", 6}}) {
        SCOPED_TRACE(row.name);
        XinClipboardPut(0, row.size, "hello");
        ASSERT_TRUE(OpenClipboard(nullptr));
        // The block still belongs to the clipboard, so it is looked at before the clipboard is
        // closed and is not freed here.
        HGLOBAL block = GetClipboardData(CF_TEXT);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), 6u);
        CloseClipboard();
        // Starts at -1, a value no text can have, so the 5 below must have been written by the
        // call.
        int32_t size = -1;
        char* text = static_cast<char*>(XinClipboardGet(0, &size, nullptr, 0));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "hello");
        EXPECT_EQ(size, 5);
        // The returned text is the caller's own and goes back through XinMemoryFree.
        XinMemoryFree(text);
    }
}

TEST_F(DrawingApiTest, ClipboardBitmapWhoseHeaderClaimsTooMuchIsRefused) {
    BITMAPINFOHEADER header;
    // 1000 pixels of 3 bytes make rows of 3000 bytes, so the header speaks of 3,000,000 bytes
    // while only 16 follow it. A reader that believed it would run far past the block.
    header.biWidth = 1000;
    header.biHeight = 1000;
    header.biBitCount = 24;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(header) + 16);
    std::memcpy(GlobalLock(block), &header, sizeof(header));
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // From here on the system owns the block, which is why the test does not free it.
    SetClipboardData(CF_DIB, block);
    CloseClipboard();
    int32_t size = -1;
    EXPECT_EQ(XinClipboardGet(1, &size, nullptr, 0), nullptr);
    // A refusal also sets the size to 0, so the caller does not go on with the -1 it passed in.
    EXPECT_EQ(size, 0);
}

TEST_F(DrawingApiTest, ABitmapGoesOnTheClipboardAsAPackedDibAndComesBack) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    // Three pixels of 3 bytes make 9, and DIB rows are padded to a multiple of four, so each row
    // takes 12 bytes. The second row starts at offset 12.
    std::memset(bits, 0x40, 12); // row 0 (the bottom one)
    std::memset(static_cast<uint8_t*>(bits) + 12, 0x80, 12);
    CBitmap bitmap;
    bitmap.Attach(section);
    // Text goes on first so that there is something to lose: the bitmap call with size 0 must
    // remove it and put nothing in its place.
    XinClipboardPut(0, 5, "hello");
    XinClipboardPut(1, 0, &bitmap); // no size: the clipboard is only emptied
    EXPECT_EQ(XinClipboardFormatAvailable(0), 0);
    EXPECT_EQ(XinClipboardFormatAvailable(1), 0);
    XinClipboardPut(1, 1, &bitmap);
    EXPECT_EQ(XinClipboardFormatAvailable(1), 1);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL block = GetClipboardData(CF_DIB);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 64u); // header 40, two rows of 12
    CloseClipboard();
    int32_t size = -1;
    // The caller owns the result twice over: the GDI bitmap is ended with DeleteObject and the
    // wrapper object with delete.
    auto* back = static_cast<CBitmap*>(XinClipboardGet(1, &size, nullptr, 0));
    ASSERT_NE(back, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, back->GetSafeHandle());
    // The height was positive, so the rows are stored bottom up. The 0x80 bytes of the second row
    // are therefore seen at y = 0 and the 0x40 bytes at y = 1.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x80, 0x80, 0x80)); // the top row
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0x40, 0x40, 0x40));
    // Reading past the edge gives CLR_INVALID, which shows that the row padding did not turn into
    // a fourth column.
    EXPECT_EQ(GetPixel(dc, 3, 1), CLR_INVALID); // three wide
    SelectObject(dc, old);
    DeleteDC(dc);
    back->DeleteObject();
    delete back;
    bitmap.DeleteObject();
}

TEST(XinSystemTables, MetricsColoursAndWildcards) {
    EXPECT_GE(XinMetricGet(3), 16);
    EXPECT_EQ(XinMetricGet(21), 0);
    const DWORD face = GetSysColor(15);
    // Swaps the outer bytes, as COLORREF has red lowest and the wrapper has it on top: 0x332211
    // becomes 0x112233.
    EXPECT_EQ(XinColorSystemGet(2), ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF));
    // Index 15 names a colour for GetSysColor but gives 0 here, so the two numberings must not be
    // mixed.
    EXPECT_EQ(XinColorSystemGet(15), 0u);
    struct Row {
        const char* text;
        const char* pattern;
        int16_t case_flag;
        int16_t expected;
    };
    // Flag 0 ignores case and 1 respects it. "a?" fails on "abc" because ? takes just one
    // character. In "abcbd" the star must first try the nearer b, meet c where d is wanted, and
    // then stretch over "bc" to match.
    const Row rows[] = {{"README.TXT", "*.txt", 0, 1}, {"README.TXT", "*.txt", 1, 0},
                        {"abc", "a?", 0, 0},           {"", "**", 0, 1},
                        {"abcbd", "a*bd", 1, 1},       {"abc", "*c*", 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " ~ " + row.pattern);
        EXPECT_EQ(XinWildcardMatch(row.text, row.pattern, row.case_flag), row.expected);
    }
}

} // namespace
} // namespace xin_test

namespace xin_test {
namespace {

// The fixture is still visible because an unnamed namespace opened again in the same source file
// is the same namespace.
TEST_F(DrawingApiTest, ToolsReadBackWithThePatternBitmapOfAPatternBrush) {
    // The fields get values that differ from one another, so two that were swapped on the way in
    // or out would show.
    XiDrawTools set;
    set.pen = XiDrawPen{3, 2, 0x102030};
    set.brush = XiDrawBrush{4, 0x405060};
    set.raster_mode = 2;
    set.fore_color = 0x0000FF;
    set.back_color = 0x00FF00;
    set.opaque = true;
    XinWindowDrawToolsSet(w, &set);
    XinDrawTools got;
    ASSERT_EQ(XinWindowDrawToolsGet(w, &got), &got);
    EXPECT_EQ(got.pen.width, 3);
    EXPECT_EQ(got.pen.pattern, 2);
    EXPECT_EQ(got.pen.color, 0x102030u);
    EXPECT_EQ(got.brush.pattern, 4);
    EXPECT_EQ(got.brush.color, 0x405060u);
    EXPECT_EQ(got.raster_mode, 2);
    EXPECT_EQ(got.fore_color, 0x0000FFu);
    EXPECT_EQ(got.back_color, 0x00FF00u);
    EXPECT_TRUE(got.opaque);
    // Brush pattern 4 alone brings no bitmap. The field is filled once a bitmap brush has been set
    // on the device context itself, as happens next.
    EXPECT_EQ(got.pattern_bitmap, nullptr);

    plat::CWnd* native = nullptr;
    XIDC* xidc = XinWindowDrawContextGet(w, &native);
    ASSERT_NE(xidc, nullptr);
    plat::HBITMAP pattern = plat::CreateBitmap(8, 8, 1, 1, nullptr);
    xidc->PatternBrushSet(pattern, false);
    ASSERT_NE(XinWindowDrawToolsGet(w, &got), nullptr);
    // The very handle comes back, not a copy. The test keeps ownership and deletes the bitmap
    // further down, after a plain brush has taken its place.
    EXPECT_EQ(got.pattern_bitmap, pattern);
    XiDrawBrush solid{1, 0xFF0000};
    XinWindowBrushSet(w, &solid); // a plain brush again: no pattern bitmap
    XinWindowDrawToolsGet(w, &got);
    EXPECT_EQ(got.pattern_bitmap, nullptr);
    EXPECT_EQ(got.brush.color, 0xFF0000u);
    plat::DeleteObject(pattern);

    XinDrawTools untouched;
    // Filled beforehand so that any write can be noticed: with a null window the call must return
    // null and leave the caller's structure as it was.
    untouched.opaque = true;
    untouched.raster_mode = 7;
    EXPECT_EQ(XinWindowDrawToolsGet(nullptr, &untouched), nullptr);
    EXPECT_TRUE(untouched.opaque);
    EXPECT_EQ(untouched.raster_mode, 7);
}

} // namespace
} // namespace xin_test
