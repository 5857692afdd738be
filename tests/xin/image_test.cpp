/*
 * Tests the xin bitmap calls, from packing a bitmap as a DIB and saving it as BMP or PNG to file
 * filters, string comparison and a classic button face. Bitmap24 lays out a DIB in memory and has
 * XinBitmapFromDIB turn it into a plat::CBitmap, which the test owns and ends with DeleteObject
 * and then delete. The fixture turns on test mode and gives each test a scratch directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/image.h"
#include "platform/window/message_queue.h"
#include "xin/app.h"
#include "xin/dib.h"
#include "xin/host_paint.h"
#include "xin/image.h"

namespace {

namespace fs = std::filesystem;

// A 24-bit DIB section of w x h pixels, every pixel the given colour bytes.
plat::CBitmap* Bitmap24(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
    // The pixels follow the 40-byte header directly. The buffer starts as zeros, so header fields
    // not written below, such as compression and resolution, stay 0.
    std::vector<uint8_t> dib(40 + DibImageSize(24, w, h), 0);
    DibWrite32(dib.data(), 40);
    DibWrite32(dib.data() + 4, static_cast<uint32_t>(w));
    DibWrite32(dib.data() + 8, static_cast<uint32_t>(h));
    dib[12] = 1, dib[14] = 24;
    // Rows are padded to a multiple of four bytes. For w = 3 this is (72 + 31) / 32 * 4 = 12, of
    // which 9 bytes are pixels.
    const int32_t row = (24 * w + 31) / 32 * 4;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = dib.data() + 40 + y * row + 3 * x;
            p[0] = b, p[1] = g, p[2] = r;
        }
    }
    return XinBitmapFromDIB(0, dib.data());
}

class XinImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnableTestMode();
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("xin_image_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(XinImageTest, PackedDibSizeAndFill) {
    plat::CBitmap* bitmap = Bitmap24(3, 2, 10, 20, 30);
    ASSERT_NE(bitmap, nullptr);
    uint16_t w = 0, h = 0;
    const uint32_t size = XinBitmapDIBSizeGet(bitmap, &w, &h);
    // 40 header bytes plus two rows of 12.
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    std::vector<uint8_t> buffer(size, 0xEE);
    XinBitmapDIBFill(bitmap, size - 1, buffer.data());
    EXPECT_EQ(buffer, std::vector<uint8_t>(size, 0xEE)); // one byte short: untouched
    XinBitmapDIBFill(bitmap, size, buffer.data());
    EXPECT_EQ(DibRead32(buffer.data()), 40u);
    EXPECT_EQ(buffer[40], 10);
    EXPECT_EQ(buffer[41], 20);
    EXPECT_EQ(buffer[42], 30);
    // Without a bitmap the size is 0, and the width, still 3 from the call above, is cleared.
    EXPECT_EQ(XinBitmapDIBSizeGet(nullptr, &w, &h), 0u);
    EXPECT_EQ(w, 0);
    bitmap->DeleteObject();
    delete bitmap;
}

TEST_F(XinImageTest, SaveBmpWithResolution) {
    plat::CBitmap* bitmap = Bitmap24(3, 2, 1, 2, 3);
    ASSERT_NE(bitmap, nullptr);
    struct Case {
        const char* name;
        const char* file;
        int32_t dpi;
        // Pixels per metre: 96 / 0.0254 is 3779.5 and the fraction is dropped. A dpi of 0 leaves
        // the field at 0.
        uint32_t want_ppm;
    } cases[] = {{"96 dpi", "a.bmp", 96, 3779}, {"upper case, kept", "B.BMP", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / c.file;
        ASSERT_EQ(XinBitmapSave(bitmap, p.c_str(), c.dpi), 1);
        std::vector<uint8_t> bytes(fs::file_size(p));
        FILE* f = std::fopen(p.c_str(), "rb");
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        // A 14-byte file header precedes the 64 bytes of DIB, so the file size at offset 2 is 78
        // and the pixel start at offset 10 is 14 + 40 = 54. The two resolution fields lie 24 and
        // 28 bytes into the DIB header.
        ASSERT_EQ(bytes.size(), 14u + 64u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(DibRead32(&bytes[2]), 78u);
        EXPECT_EQ(DibRead32(&bytes[10]), 54u);
        EXPECT_EQ(DibRead32(&bytes[14 + 24]), c.want_ppm);
        EXPECT_EQ(DibRead32(&bytes[14 + 28]), c.want_ppm);
        EXPECT_EQ(bytes[54], 1);
    }
    // A file that cannot be made is a failure.
    EXPECT_EQ(XinBitmapSave(bitmap, (dir / "missing" / "x.bmp").c_str(), 96), 0);
    EXPECT_EQ(XinBitmapSave(nullptr, (dir / "n.bmp").c_str(), 0), 0);
    bitmap->DeleteObject();
    delete bitmap;
}

TEST_F(XinImageTest, SaveOtherFormatsThroughTheImageWriter) {
    plat::CBitmap* bitmap = Bitmap24(4, 3, 255, 0, 0); // blue
    ASSERT_NE(bitmap, nullptr);
    {
        plat::HDC dc = plat::CreateCompatibleDC(nullptr);
        plat::HGDIOBJ old = plat::SelectObject(dc, bitmap->GetSafeHandle());
        // One odd pixel makes the picture asymmetric, so a flipped or mirrored file would show
        // when it is read back.
        plat::SetPixel(dc, 0, 0, plat::RGB(255, 0, 0)); // the top left one red
        plat::SelectObject(dc, old);
        plat::DeleteDC(dc);
    }
    const fs::path png = dir / "pic.png";
    ASSERT_EQ(XinBitmapSave(bitmap, png.c_str(), 96), 1);
    std::vector<uint8_t> bytes(fs::file_size(png));
    FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);

    auto back = static_cast<plat::HBITMAP>(
        plat::LoadImage(nullptr, png.c_str(), plat::IMAGE_BITMAP, 0, 0, plat::LR_LOADFROMFILE));
    ASSERT_NE(back, nullptr);
    plat::HDC dc = plat::CreateCompatibleDC(nullptr);
    plat::HGDIOBJ old = plat::SelectObject(dc, back);
    EXPECT_EQ(plat::GetPixel(dc, 0, 0), plat::RGB(255, 0, 0));
    // (3, 2) is the bottom right pixel of the 4 x 3 picture; (1, 0) is the red pixel's neighbour.
    EXPECT_EQ(plat::GetPixel(dc, 3, 2), plat::RGB(0, 0, 255));
    EXPECT_EQ(plat::GetPixel(dc, 1, 0), plat::RGB(0, 0, 255));
    plat::SelectObject(dc, old);
    plat::DeleteDC(dc);
    plat::DeleteObject(back);

    EXPECT_EQ(XinBitmapSave(bitmap, (dir / "missing" / "x.png").c_str(), 0), 0);
    bitmap->DeleteObject();
    delete bitmap;
}

TEST_F(XinImageTest, FileFilterAndComparisons) {
    char* all = XinImageFileFilterGet(1);
    char* some = XinImageFileFilterGet(0);
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(std::string(all).rfind("All Image Files|", 0), 0u);
    EXPECT_NE(std::string(all).find("*.ico"), std::string::npos);
    EXPECT_EQ(std::string(some).find("*.ico"), std::string::npos);
    EXPECT_NE(std::string(some).find("*.bmp"), std::string::npos);
    XinMemoryFree(all);
    XinMemoryFree(some);
    EXPECT_EQ(XinStringCompareNoCase("combo.bmp", "COMBO.BMP"), 0);
    EXPECT_LT(XinStringCompareNoCase("abc", "ABD"), 0);
    EXPECT_NE(XinStringCompare("abc", "ABC"), 0);
    EXPECT_EQ(XinStringCompareN("abcX", "abcY", 3), 0);
    EXPECT_EQ(XinThemesAvailable(), 0);
    EXPECT_EQ(XinTabItemDraw(nullptr, 0, "x", XiRect{0, 0, 10, 10}, 2), 0);
}

TEST_F(XinImageTest, ClassicButtonFace) {
    plat::CBitmap* bitmap = Bitmap24(40, 20, 0, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    plat::HDC dc = plat::CreateCompatibleDC(nullptr);
    plat::HGDIOBJ old = plat::SelectObject(dc, bitmap->GetSafeHandle());
    // The rectangle ends with bottom and right: 20 is the bitmap's height, 40 its width. The
    // pixels read below are its middle and two opposite corners.
    EXPECT_EQ(XinButtonFaceDraw(nullptr, dc, XiRect{0, 0, 20, 40}, nullptr, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(plat::GetPixel(dc, 20, 10), plat::GetSysColor(plat::COLOR_BTNFACE));
    EXPECT_EQ(plat::GetPixel(dc, 0, 0), plat::GetSysColor(plat::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(plat::GetPixel(dc, 39, 19), plat::GetSysColor(plat::COLOR_3DDKSHADOW));
    EXPECT_EQ(XinButtonFaceDraw(nullptr, nullptr, XiRect{0, 0, 20, 40}, "x", 0, 0, 0, 0, 0, 0), 0);
    plat::SelectObject(dc, old);
    plat::DeleteDC(dc);
    bitmap->DeleteObject();
    delete bitmap;
}

} // namespace
