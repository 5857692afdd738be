/*
 * Exercises bitmap records by drawing them into a test window and reading single pixels back, and
 * button-container layouts by comparing computed cells. A generated tile whose colours encode
 * their own coordinates lets one pixel show which part of the image landed where. The bitmap
 * fixture writes that tile to a temporary directory, starts the image cache and supplies the
 * window; the container fixture adds a default font and an error recorder. Layout tests first size
 * a single probe button, then express areas and expected positions in its width and height, so
 * they hold for whatever pixel size the font gives. XiRect lists top, left, bottom, right, while
 * plat::RECT and the pixel reader go x first.
 */
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "tests/xin/xin_fixture.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/button_container.h"
#include "xi/base/font.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/preferences.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/image.h"
#include "xin/image_cache.h"

namespace {

namespace fs = std::filesystem;
using plat::COLORREF;

// The pixel (x, y) of the test image: red and green tell where in the image it is.
COLORREF ImagePixel(int x, int y) {
    // With x and y from 0 to 15 the products stop at 240, so each fits a colour byte and no two
    // pixels are alike; (7, 3) gives RGB(112, 48, 128).
    return plat::RGB(x * 16, y * 16, 0x80);
}

// A 16 x 16 BMP file written from a packed DIB of ImagePixel colours.
std::string WriteTestImage(const fs::path& dir) {
    // A row is 16 * 3 = 48 bytes, already a multiple of four, so the rows need none of the padding
    // a DIB otherwise requires.
    const int side = 16, stride = side * 3;
    std::vector<uint8_t> dib(40 + stride * side, 0);
    // Stores the value low byte first, as the DIB header expects, whatever the byte order or
    // alignment of the host.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The header takes 40 bytes. Fields left at zero mean uncompressed data, and 24-bit colour
    // needs no palette, so the pixels start right at offset 40.
    put32(0, 40);
    put32(4, side);
    put32(8, side); // bottom-up
    dib[12] = 1;
    dib[14] = 24;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // A positive height means the bottom row is stored first: y = 0 goes to stored row 15,
            // at 40 + 15 * 48 = 760. Without the flip the image would come out upside down and the
            // pixel checks would fail.
            uint8_t* p = &dib[40 + (side - 1 - y) * stride + x * 3];
            p[0] = 0x80;                         // blue
            p[1] = static_cast<uint8_t>(y * 16); // green
            p[2] = static_cast<uint8_t>(x * 16); // red
        }
    }
    plat::CBitmap* bitmap = XinBitmapFromDIB(0, dib.data());
    EXPECT_NE(bitmap, nullptr);
    const std::string path = (dir / "tile.bmp").string();
    EXPECT_EQ(XinBitmapSave(bitmap, path.c_str(), 0), 1);
    // The bitmap belongs to the caller here: DeleteObject gives up the GDI handle, delete the C++
    // object around it.
    bitmap->DeleteObject();
    delete bitmap;
    return path;
}

// Gives each test a fresh image directory, a running image cache and a window record to draw on.
class XiBitmapTest : public xin_test::XinTest {
protected:
    void SetUp() override {
        // The font configuration is named before the base set-up runs, because fontconfig reads
        // this variable when it loads its configuration.
        setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
        XinTest::SetUp();
        XiPrefsReset();
        // The process id in the name keeps test processes running at the same time out of each
        // other's directory.
        dir = fs::temp_directory_path() / ("xi_bitmap_" + std::to_string(getpid()));
        fs::create_directories(dir);
        WriteTestImage(dir);
        XinImageCacheInit();
        w = DocRecord();
    }
    // Undoes the set-up in reverse: the cache goes before the files, the shared fonts before the
    // base fixture, which was set up first and is torn down last.
    void TearDown() override {
        XinImageCacheFree();
        fs::remove_all(dir);
        XiFontReleaseDefault();
        XiFontReleaseEmpty();
        XinTest::TearDown();
    }
    // Draws with an open drawing on a white window and reads pixels back.
    void Open() {
        // Each test that opens the drawing closes it with XinWindowDrawClose; the context kept in
        // xidc is for use between the two calls.
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        xidc = XinWindowDrawContextGet(w, nullptr);
        // The white ground covers 200 x 150 pixels, more than any point the tests read, so a pixel
        // that is still white was not drawn on.
        const plat::RECT all{0, 0, 200, 150};
        plat::FillRect(xidc->DC(), &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
    }
    COLORREF At(int x, int y) const { return plat::GetPixel(xidc->DC(), x, y); }

    fs::path dir;
    XinWindow* w = nullptr;
    XIDC* xidc = nullptr;
};

// Follows the count from 1 to 2 and back; each create or copy needs one release of its own. Copy
// hands back the same record, so no second image is made.
TEST_F(XiBitmapTest, ReferencesCountAndTheLastReleaseFreesTheRecord) {
    EXPECT_EQ(xi_bitmap_copy(nullptr), nullptr);
    xi_bitmap_release(nullptr);
    // A file that cannot be found yields no record at all, unlike a null name, which yields an
    // empty one further down.
    EXPECT_EQ(xi_bitmap_create("missing.bmp", dir.c_str(), kXiBitmapTiled, 0), nullptr);

    XI_BITMAP* b = xi_bitmap_create("tile.bmp", dir.c_str(), kXiBitmapTiled, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ref_count, 1);
    EXPECT_EQ(b->transparent_color, 0xFFFFFFFFu);
    EXPECT_EQ(xi_bitmap_copy(b), b);
    EXPECT_EQ(b->ref_count, 2);
    int16_t width = 0, height = 0;
    xi_bitmap_size(b, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    xi_bitmap_release(b);
    EXPECT_EQ(b->ref_count, 1);
    xi_bitmap_release(b); // ASan reports a leak or a double free if the count is wrong

    XI_BITMAP* empty = xi_bitmap_create(nullptr, nullptr, kXiBitmapNatural, 0);
    ASSERT_NE(empty, nullptr);
    // Presetting -1 shows that the size call leaves its outputs untouched for an empty bitmap; a
    // caller has to initialise them itself.
    width = height = -1;
    xi_bitmap_size(empty, &width, &height);
    EXPECT_EQ(width, -1) << "an empty bitmap has no size";
    EXPECT_EQ(xi_bitmap_is_fitted(empty), 0);
    xi_bitmap_release(empty);
}

// Stretched counts as fitted without any centre flag, natural needs at least one of the two, and
// tiled and plain do not count even with both set.
TEST_F(XiBitmapTest, FittedMeansStretchedOrCentred) {
    XI_BITMAP* b = xi_bitmap_create("tile.bmp", dir.c_str(), kXiBitmapNatural, 0);
    ASSERT_NE(b, nullptr);
    struct Row {
        uint32_t mode;
        uint16_t cx, cy, want;
    } const rows[] = {{kXiBitmapStretched, 0, 0, 1}, {kXiBitmapNatural, 1, 0, 1}, {kXiBitmapNatural, 0, 1, 1},
                      {kXiBitmapNatural, 0, 0, 0},   {kXiBitmapTiled, 1, 1, 0},   {kXiBitmapPlain, 1, 1, 0}};
    for (const Row& row : rows) {
        // Packs the row's values into one number so that a failure inside the loop tells which row
        // it came from.
        SCOPED_TRACE(row.mode * 100 + row.cx * 10 + row.cy);
        b->mode = row.mode;
        b->center_x = row.cx;
        b->center_y = row.cy;
        EXPECT_EQ(xi_bitmap_is_fitted(b), row.want);
    }
    xi_bitmap_release(b);
}

// Tile callback: the context is the caller's vector, and tiles are appended in the order they are
// reported, which the index checks rely on.
void Collect(const XiRect& r, void* context) {
    static_cast<std::vector<XiRect>*>(context)->push_back(r);
}

TEST_F(XiBitmapTest, TilesCoverTheRectangleRowByRowCutAtTheEdges) {
    std::vector<XiRect> tiles;
    // The area is 20 high and 40 wide. Tiles of 16 give columns at 0, 16 and 32 and rows at 0 and
    // 16, six in all; index 2 ends the first row and index 3 begins the second.
    xi_bitmap_tiles(XiRect{0, 0, 20, 40}, 16, 16, nullptr, Collect, &tiles);
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(tiles[2].right - tiles[2].left, 8) << "the right column is cut";
    EXPECT_EQ(tiles[5].bottom - tiles[5].top, 4) << "the bottom row is cut";
    EXPECT_EQ(tiles[3].top, 16);
    EXPECT_EQ(tiles[3].left, 0);

    // Collect appends, so the earlier six must go before the next count.
    tiles.clear();
    // The clip spans y 17 to 19 and x 17 to 30, inside the tile at (16, 16). It selects tiles
    // without moving their origin: the reported corner stays at 16, not 17.
    const XiRect clip{17, 17, 19, 30}; // only the middle tile of the second row
    xi_bitmap_tiles(XiRect{0, 0, 20, 40}, 16, 16, &clip, Collect, &tiles);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].left, 16);
    EXPECT_EQ(tiles[0].top, 16);
}

TEST_F(XiBitmapTest, TiledDrawingRepeatsTheImageAndStaysInTheRectangle) {
    XI_BITMAP* b = xi_bitmap_create("tile.bmp", dir.c_str(), kXiBitmapTiled, 0);
    ASSERT_NE(b, nullptr);
    Open();
    // Top 10, left 10, bottom 30, right 50: copies start at x = 10, 26 and 42 and at y = 10 and
    // 26. Pixel (49, 29) is therefore 7 across and 3 down in the last copy. Right and bottom are
    // exclusive, so x = 50 and y = 30 stay white.
    const XiRect r{10, 10, 30, 50};
    xi_bitmap_draw(b, w, &r, nullptr, 0);
    EXPECT_EQ(At(10, 10), ImagePixel(0, 0));
    EXPECT_EQ(At(26, 10), ImagePixel(0, 0));
    EXPECT_EQ(At(42, 26), ImagePixel(0, 0));
    EXPECT_EQ(At(49, 29), ImagePixel(7, 3)) << "the last copy is cut, not squeezed";
    EXPECT_EQ(At(50, 29), plat::RGB(255, 255, 255));
    EXPECT_EQ(At(49, 30), plat::RGB(255, 255, 255));
    XinWindowDrawClose(w);
    xi_bitmap_release(b);
}

// An icon resource shown as a bitmap: at its own size, centred, cut to the
// rectangle, the margins left alone; a number the program has no icon of
// makes no bitmap.
TEST_F(XiBitmapTest, AnIconBitmapIsCentredAndCutToItsRectangle) {
    EXPECT_EQ(xi_bitmap_create_icon(0), nullptr);
    EXPECT_EQ(xi_bitmap_create_icon(4242), nullptr);
    XI_BITMAP* b = xi_bitmap_create_icon(128); // the program's icon: a dark blue tile, 32 x 32
    ASSERT_NE(b, nullptr);
    int16_t width = 0, height = 0;
    xi_bitmap_size(b, &width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    Open();
    // The area is 50 wide, so the 32-pixel icon starts at 10 + (50 - 32) / 2 = 19. Uncut it would
    // span y 4 to 35; the points at y = 8 and 31 lie within that span but outside the rectangle,
    // so they prove the cut.
    const XiRect r{10, 10, 30, 60}; // 20 high: the icon's top and bottom 6 lines are cut
    xi_bitmap_draw(b, w, &r, nullptr, 0);
    const COLORREF blue = plat::RGB(0, 64, 160), white = plat::RGB(255, 255, 255);
    const struct {
        int x, y;
        COLORREF want;
        const char* what;
    } points[] = {
        {22, 20, blue, "the icon's left part, centred across"},
        {22, 10, blue, "its cut top"},
        {22, 29, blue, "its cut bottom"},
        {22, 8, white, "nothing above the rectangle"},
        {22, 31, white, "nothing below it"},
        {12, 20, white, "the margin is left alone"},
    };
    for (const auto& p : points)
        EXPECT_EQ(At(p.x, p.y), p.want) << p.what;
    XinWindowDrawClose(w);
    xi_bitmap_release(b);
}

TEST_F(XiBitmapTest, CentredNaturalImageFillsItsMarginsWithTheBackColour) {
    XI_BITMAP* b = xi_bitmap_create("tile.bmp", dir.c_str(), kXiBitmapNatural, 0);
    ASSERT_NE(b, nullptr);
    b->center_x = b->center_y = 1;
    // The value is read as red, green, blue from the high byte down, as the RGB(0, 0, 255)
    // expected below shows; a COLORREF of the same number would be red.
    b->back_color = 0x0000FF; // blue
    Open();
    // A 40 x 40 area leaves (40 - 16) / 2 = 12 pixels on each side, so the image covers 22 to 37
    // both ways. The points listed below take a corner and one spot in each of the four margins.
    const XiRect r{10, 10, 50, 50};
    xi_bitmap_draw(b, w, &r, nullptr, 0);
    EXPECT_EQ(At(22, 22), ImagePixel(0, 0));
    EXPECT_EQ(At(37, 37), ImagePixel(15, 15));
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{11, 11}, {15, 30}, {45, 30}, {30, 45}, {30, 12}})
        EXPECT_EQ(At(x, y), plat::RGB(0, 0, 255)) << x << "," << y;
    b->mode = kXiBitmapPlain;
    const plat::RECT all{0, 0, 200, 150};
    // Whitens the window again, since the blue margins of the first drawing would otherwise still
    // be there and hide what plain mode does.
    plat::FillRect(xidc->DC(), &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
    xi_bitmap_draw(b, w, &r, nullptr, 0);
    EXPECT_EQ(At(11, 11), plat::RGB(255, 255, 255)) << "the plain mode leaves the margins alone";
    XinWindowDrawClose(w);
    xi_bitmap_release(b);
}

// The error handler is a plain function without a context argument, so it reports through globals.
// Severity starts at -1 because 0 is a severity that really occurs.
int32_t g_error_code = 0, g_error_severity = -1;
uint16_t NoteError(int32_t code, int32_t severity, int32_t) {
    g_error_code = code;
    g_error_severity = severity;
    return 0;
}

class ButtonContainerTest : public XiBitmapTest {
protected:
    // The base set-up comes first because it provides the window the font is mapped to. The
    // recorder is cleared before it is installed, so each test starts with no error noted.
    void SetUp() override {
        XiBitmapTest::SetUp();
        XiFontHandle font;
        XiFontGet(font, 3, 9, false, false, false);
        XiFontSetDefault(font);
        XinWindowFontMap(w, font->GetXinFont());
        g_error_code = 0;
        g_error_severity = -1;
        XinErrorHandlerSet(NoteError);
    }
    // The handler is removed first, so nothing raised during the base tear-down is recorded.
    void TearDown() override {
        XinErrorHandlerSet(nullptr);
        XiBitmapTest::TearDown();
    }
    // A layout of count buttons of the given size (form units) in area.
    static XiContainerLayout Sized(uint32_t orientation, int16_t count, XiRect area, bool no_gap = true) {
        // The last two values are the no-gap flag and the permission for buttons not to fit; here
        // the permission is off, so a misfit is reported.
        XiContainerDef def{{}, {}, orientation, 0, 12, 40, static_cast<uint16_t>(no_gap ? 1 : 0), 0};
        XiContainerLayout l;
        const XiRect fu{0, 0, 0, 0};
        xi_container_layout_init(&l, &def, &fu, &area, count);
        xi_container_size(&l, nullptr, 5);
        return l;
    }
};

TEST_F(ButtonContainerTest, GridByRowsPlacesButtonsRowAfterRow) {
    const XiContainerLayout probe = Sized(kXiContainerGridByRows, 1, XiRect{0, 0, 1000, 1000});
    ASSERT_GT(probe.width, 0);
    ASSERT_GT(probe.height, 0);
    // This w is a button width and hides the fixture's window of the same name for the rest of the
    // test.
    const int32_t w = probe.width, h = probe.height;
    // Two and a half button widths hold two columns, so five buttons need three rows. Index 4
    // falls in row 2, column 0 and index 3 in row 1, column 1. The height reported is that of the
    // rows used, 3 * h, not the 10 * h available.
    const XiContainerLayout l = Sized(kXiContainerGridByRows, 5, XiRect{5, 7, 5 + 10 * h, 7 + 2 * w + w / 2});
    EXPECT_EQ(l.columns, 2);
    EXPECT_EQ(l.rows, 3);
    XiRect r;
    xi_container_button_rect(&l, &r, 4);
    EXPECT_EQ(r.top, 5 + 2 * h);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.bottom - r.top, h);
    xi_container_button_rect(&l, &r, 3);
    EXPECT_EQ(r.left, 7 + w);
    EXPECT_EQ(xi_container_height(&l), 3 * h);
    EXPECT_EQ(g_error_code, 0);

    // The mirrored case: two and a half heights hold two buttons per column, so index 4 starts the
    // third column at the top.
    const XiContainerLayout by_columns =
        Sized(kXiContainerGridByColumns, 5, XiRect{0, 0, 2 * h + h / 2, 10 * w});
    xi_container_button_rect(&by_columns, &r, 4);
    EXPECT_EQ(r.left, 2 * w);
    EXPECT_EQ(r.top, 0);
}

TEST_F(ButtonContainerTest, ButtonsThatDoNotFitAreReportedUnlessAllowed) {
    const XiContainerLayout probe = Sized(kXiContainerGridByRows, 1, XiRect{0, 0, 1000, 1000});
    // Half a button width holds no column at all. The layout still falls back to one row and one
    // column, so later divisions of the area have a usable count, and the error is noted.
    const XiContainerLayout l = Sized(kXiContainerGridByRows, 3, XiRect{0, 0, 1000, probe.width / 2});
    EXPECT_EQ(g_error_code, kXinErrorButtonsDoNotFit);
    EXPECT_EQ(g_error_severity, 0);
    EXPECT_EQ(l.rows, 1);
    EXPECT_EQ(l.columns, 1);

    // Clears the error left by the layout above; the same area with the permission set must then
    // leave it at zero.
    g_error_code = 0;
    XiContainerDef def{{}, {}, kXiContainerGridByRows, 0, 12, 40, 1, 1};
    XiContainerLayout ok;
    const XiRect fu{}, area{0, 0, 1000, probe.width / 2};
    xi_container_layout_init(&ok, &def, &fu, &area, 3);
    xi_container_size(&ok, nullptr, 5);
    EXPECT_EQ(g_error_code, 0);
}

TEST_F(ButtonContainerTest, ATooNarrowRowSqueezesItsButtons) {
    const XiContainerLayout probe = Sized(kXiContainerRow, 1, XiRect{0, 0, 1000, 1000}, false);
    // Four buttons share room for two. The width becomes the area plus preference 49, divided by
    // four: with a probe width of 60 and a slack of 4, (120 + 4) / 4 = 31.
    const int32_t area_w = 2 * probe.width;
    const XiContainerLayout l = Sized(kXiContainerRow, 4, XiRect{0, 0, 100, area_w}, false);
    const int32_t slack = static_cast<int32_t>(xi_get_pref(49));
    EXPECT_EQ(l.columns, 4);
    EXPECT_EQ(l.width, (area_w + slack) / 4);
    EXPECT_EQ(l.h_pitch, l.width) << "no gaps between squeezed buttons";
    EXPECT_GT(l.v_pitch, l.height) << "gaps stay between rows";
}

TEST_F(ButtonContainerTest, BitmapsWidenButtonsWithoutText) {
    XI_BITMAP* b = xi_bitmap_create("tile.bmp", dir.c_str(), kXiBitmapNatural, 0);
    ASSERT_NE(b, nullptr);
    XiContainerDef def{{}, {}, kXiContainerRow, 0, 0, 0, 0, 0};
    XiContainerLayout l;
    const XiRect fu{}, area{0, 0, 100, 500};
    xi_container_layout_init(&l, &def, &fu, &area, 2);
    // Neither button has text and the definition gives no size, so the bitmaps alone decide. They
    // sit in different slots, the first and the third.
    const XiContainerButton buttons[2] = {{0, {b, nullptr, nullptr, nullptr}, 0},
                                          {0, {nullptr, nullptr, b, nullptr}, 0}};
    XiRect rects[2];
    xi_container_layout_buttons(&l, nullptr, buttons, 2, &area, rects);
    // The 16-pixel image gets 10 pixels added, which yields 26 for the width and the height alike.
    EXPECT_EQ(l.widest_bitmap, 16 + 10);
    EXPECT_EQ(l.width, 26);
    EXPECT_EQ(l.height, 26);
    EXPECT_EQ(rects[1].left, l.h_pitch);
    xi_bitmap_release(b);
}

// Runs the layout on live container objects made from definitions, where the other container tests
// work on plain numbers and arrays.
class ContainerObjectTest : public xi_test::XiLibTest {};

// The buttons of a container object get their cells; five in a grid of two
// columns fill three rows.
TEST_F(ContainerObjectTest, ButtonsOfAContainerObjectGetTheirCells) {
    xi_init_once();
    EXPECT_TRUE(XiIsInitialised());
    XiObjDef* def = xi_test::ItfDef();
    XiObjDef* box = xi_test::ContainerDef(def, 20, XiRect{10, 10, 200, 300});
    // The rectangles given here are placeholders that the layout replaces with cells.
    for (int i = 0; i < 5; ++i)
        xi_test::ButtonDef(box, 21 + i, kXiBtnDrawn4, "Go", XiRect{0, 0, 10, 10});
    XiObj* itf = Make(def);
    ASSERT_NE(itf, nullptr);
    XiObj* container = Child(itf, 0);
    ASSERT_EQ(container->nbr_children, 5);

    XiContainerDef layout_def{{}, {}, kXiContainerGridByRows, 0, 12, 40, 1, 0};
    XiContainerLayout probe;
    const XiRect none{}, wide{0, 0, 1000, 1000};
    xi_container_layout_init(&probe, &layout_def, &none, &wide, 1);
    xi_container_size(&probe, itf, 2);
    const int32_t w = probe.width, h = probe.height;
    ASSERT_GT(w, 0);

    XiContainerLayout l;
    // Room for two columns and four rows; five buttons use three of the rows. The area starts at
    // (10, 10), so that offset appears in each expected position.
    const XiRect area{10, 10, 10 + 4 * h, 10 + 2 * w + w / 2};
    xi_container_layout_init(&l, &layout_def, &none, &area, 5);
    xi_container_layout(&l, container, &area);
    EXPECT_EQ(l.style, static_cast<uint32_t>(kXiBtnDrawn4)) << "the buttons' kind is the style";
    EXPECT_EQ(l.rows, 3);
    // The layout writes its result into the button's own data, so the cells are read from there.
    const XiRect& fifth = static_cast<XiBtnData*>(Child(container, 4)->data)->rect;
    EXPECT_EQ(fifth.top, 10 + 2 * h);
    EXPECT_EQ(fifth.left, 10);
    const XiRect& fourth = static_cast<XiBtnData*>(Child(container, 3)->data)->rect;
    EXPECT_EQ(fourth.left, 10 + w);
    EXPECT_TRUE(xi_test::Errors().empty());
}

} // namespace
