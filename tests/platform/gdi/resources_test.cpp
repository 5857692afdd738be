/*
 * Checks the program's own pictures and icon through the calls that load and draw them. Bitmaps
 * are loaded by name or number, then measured or selected into the fixture's context and compared
 * by pixel; the icon is taken apart into mask and colour, and drawn at two sizes. One test swaps
 * the image loader and has to put it back, as later loads go through it.
 */
#include "platform/gdi/resources.h"

#include "tests/platform/gdi/draw_fixture.h"

namespace plat::testing {
namespace {

using ResourcesTest = DrawTest;

SIZE SizeOf(HBITMAP b) {
    BITMAP bm;
    EXPECT_TRUE(GetObject(b, sizeof(bm), &bm));
    return SIZE{bm.bmWidth, bm.bmHeight};
}

TEST_F(ResourcesTest, TheProgramsPicturesLoadByNameInAnyCase) {
    const struct {
        const char* name;
        int cx, cy;
    } cases[] = {{"COMBO.BMP", 16, 16},    {"combo.bmp", 16, 16}, {"TREEUP.BMP", 16, 16},
                 {"TreeDown.bmp", 16, 16}, {"GRAYING_BMP", 8, 8}, {"graying2_bmp", 8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Width and height 0 without LR_DEFAULTSIZE ask for the picture's own size, which is what
        // the cases list.
        HBITMAP b = static_cast<HBITMAP>(LoadImage(nullptr, c.name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(b, nullptr);
        SIZE s = SizeOf(b);
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
        BITMAP bm;
        GetObject(b, sizeof(bm), &bm);
        EXPECT_NE(bm.bmBits, nullptr); // a DIB section
        DeleteObject(b);
    }
    HBITMAP banner = LoadBitmap(nullptr, MAKEINTRESOURCE(kIdAboutBanner));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(SizeOf(banner).cx, 348);
    EXPECT_EQ(SizeOf(banner).cy, 100);
    DeleteObject(banner);
    EXPECT_EQ(LoadBitmap(nullptr, "NOSUCH.BMP"), nullptr);
    // The number travels in the pointer argument itself, so an unknown one has to fail without
    // being read as a string.
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(7)), nullptr);
}

TEST_F(ResourcesTest, ThreeDColourMappingTurnsTheLightGreyIntoTheButtonFace) {
    // Without the flag the corner keeps its stored grey. The black arrow has to come through
    // unchanged both times, so the mapping may not touch it.
    for (UINT flags : {0u, LR_LOADMAP3DCOLORS}) {
        HBITMAP b = static_cast<HBITMAP>(LoadImage(nullptr, "COMBO.BMP", IMAGE_BITMAP, 0, 0, flags));
        HGDIOBJ old = SelectObject(dc_, b);
        EXPECT_EQ(GetPixel(dc_, 0, 0), flags ? GetSysColor(COLOR_BTNFACE) : RGB(192, 192, 192));
        EXPECT_EQ(GetPixel(dc_, 7, 6), RGB(0, 0, 0)); // the arrow's top row
        SelectObject(dc_, old);
        DeleteObject(b);
    }
}

TEST_F(ResourcesTest, TheGrayingPairTurnsEveryOtherPixelGrey) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 8, 8};
    FillRect(dc_, &all, red);
    DeleteObject(red);
    // The first pass ORs its pattern into the red square, the second ANDs. At a grey pixel green
    // rises from 0 to 192, which takes the OR, and red falls from 255 to 192, which takes the AND,
    // so neither picture is enough alone.
    for (auto [name, rop] : {std::pair{"GRAYING_BMP", PATPAINT_DPO}, std::pair{"GRAYING2_BMP", PATAND_DPA}}) {
        HBITMAP b = LoadBitmap(nullptr, name);
        HBRUSH pattern = CreatePatternBrush(b);
        HGDIOBJ old = SelectObject(dc_, pattern);
        PatBlt(dc_, 0, 0, 8, 8, rop);
        SelectObject(dc_, old);
        DeleteObject(pattern);
        DeleteObject(b);
    }
    EXPECT_EQ(At(0, 0), RGB(192, 192, 192));
    EXPECT_EQ(At(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(At(1, 1), RGB(192, 192, 192));
}

TEST_F(ResourcesTest, TheProgramIconHasAMaskAndAnotherLoaderCanTakeOver) {
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(kIdAppIcon));
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    // GetIconInfo hands out two bitmaps that the caller owns, so they are deleted apart from the
    // icon.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_EQ(SizeOf(info.hbmMask).cx, 32);
    EXPECT_EQ(SizeOf(info.hbmColor).cy, 32);
    HGDIOBJ old = SelectObject(dc_, info.hbmMask);
    EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(255, 255, 255)); // transparent corner
    EXPECT_EQ(GetPixel(dc_, 16, 4), RGB(0, 0, 0));
    SelectObject(dc_, old);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(icon);

    // This loader finds nothing, so a name that loaded before must now fail: there is no falling
    // back to the program's pictures.
    SetImageResourceLoader([](HINSTANCE, const char*, UINT, UINT) -> HANDLE { return nullptr; });
    EXPECT_EQ(LoadBitmap(nullptr, "COMBO.BMP"), nullptr);
    SetImageResourceLoader(nullptr); // the program's own again
    HBITMAP b = LoadBitmap(nullptr, "COMBO.BMP");
    EXPECT_NE(b, nullptr);
    DeleteObject(b);
}

// Drawn at a size, the icon stays inside it; without one, it takes its own.
TEST_F(ResourcesTest, AnIconDrawnAtASizeStaysInsideIt) {
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(kIdAppIcon));
    ASSERT_NE(icon, nullptr);
    // Anything not white counts as painted, so both helpers need a white background. Looking at 40
    // x 40 pixels leaves 8 beyond the icon's own 32.
    auto paintedBeyond = [&](int edge) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x >= edge || y >= edge) && At(x, y) != RGB(255, 255, 255))
                    return true;
        return false;
    };
    auto paintedWithin = [&](int edge) {
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x)
                if (At(x, y) != RGB(255, 255, 255))
                    return true;
        return false;
    };
    ASSERT_TRUE(DrawIconEx(dc_, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
    EXPECT_TRUE(paintedWithin(16));
    EXPECT_FALSE(paintedBeyond(16));
    // Wipes the small icon, so that what is found next comes from the second drawing.
    PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
    // Size 0 without DI_DEFAULTSIZE means the icon's own 32 x 32: some paint must lie past 16,
    // none past 32.
    ASSERT_TRUE(DrawIconEx(dc_, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_TRUE(paintedBeyond(16));
    EXPECT_FALSE(paintedBeyond(32));
    EXPECT_FALSE(DrawIconEx(dc_, 0, 0, nullptr, 16, 16, 0, nullptr, DI_NORMAL));
    DestroyIcon(icon);
}

} // namespace
} // namespace plat::testing
