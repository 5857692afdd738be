/*
 * Exercises the GDI-style calls for DIBs, bitmap files, the clipboard, image lists and global
 * memory blocks, and checks exact bytes, pixels and return values. Header builds the bitmap
 * headers, and the fixture's dc_ serves as the reference context and as the surface for the image
 * list test. Clipboard data goes through a fixed order: open, empty, hand over an unlocked block,
 * close. The result is then read back both through the same calls and through Qt's clipboard, so
 * the two views must agree.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/clipboard.h"
#include "platform/gdi/image.h"
#include "platform/gdi/image_list.h"
#include "tests/platform/gdi/draw_fixture.h"

namespace plat::testing {
namespace {

// A BITMAPINFO with room for 256 colours.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
    // The cast relies on the header coming first with the colours right behind it, the layout of
    // BITMAPINFO, so no field may be put before or between them.
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Sets only size and depth; the other header fields stay as Info{} leaves them. A positive height
// means bottom-up rows. The colour table varies each channel differently so that swapped channels
// show: entry 40 is blue 40, green 215 and red 24, since 280 wraps at 256.
Info Header(int width, int height, int bits) {
    Info info{};
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biBitCount = static_cast<WORD>(bits);
    for (int i = 0; i < 256; ++i) {
        info.colors[i] =
            RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
    }
    return info;
}

TEST_F(DrawTest, A24BitDibReadsBackItsBytes) {
    Info info = Header(3, 2, 24);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc_, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* b = static_cast<uint8_t*>(bits);
    // Three pixels take 9 bytes, and rows are padded to a multiple of 4, hence 12 bytes a row and
    // three zeros at each end.
    const uint8_t rows[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                              10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    std::memcpy(b, rows, 24);
    // A bit count of zero with no buffer asks for the bitmap's own format. The second GetDIBits
    // needs the header this first call fills in.
    Info out = Header(0, 0, 0);
    ASSERT_EQ(GetDIBits(dc_, dib, 0, 2, nullptr, out.get(), DIB_RGB_COLORS), 2); // the header only
    EXPECT_EQ(out.header.biSizeImage, 24u);
    EXPECT_EQ(out.header.biBitCount, 24);
    EXPECT_EQ(out.header.biWidth, 3);
    EXPECT_EQ(out.header.biHeight, 2);
    // The 0xEE filler makes any byte left unwritten, padding included, fail the comparison.
    std::vector<uint8_t> got(24, 0xEE);
    ASSERT_EQ(GetDIBits(dc_, dib, 0, 2, got.data(), out.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(std::memcmp(got.data(), rows, 24), 0);
    // The first row in memory is the bottom one; blue comes first.
    HDC mem = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(mem, dib);
    EXPECT_EQ(GetPixel(mem, 0, 1), RGB(3, 2, 1));
    // Drawing through the context must reach the section's memory. The top row starts at byte 12
    // and pixel 2 lies 6 bytes in, so its blue is byte 18 and its red byte 20.
    SetPixel(mem, 2, 0, RGB(255, 0, 0));
    SelectObject(mem, old);
    EXPECT_EQ(b[12 + 6], 0);
    EXPECT_EQ(b[12 + 8], 255);
    BITMAP bm;
    GetObject(dib, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    DeleteDC(mem);
    DeleteObject(dib);
}

TEST_F(DrawTest, DibRowsRoundTripAtEveryDepth) {
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        const int w = 5, h = 3;
        Info info = Header(w, h, depth);
        // Rounds the row's bits up to whole 32-bit words: at 24 bits, 5 pixels are 120 bits, so 4
        // words or 16 bytes, of which 15 are used.
        int stride = ((w * depth + 31) / 32) * 4;
        std::vector<uint8_t> rows(static_cast<size_t>(stride * h), 0);
        int used = (w * depth + 7) / 8;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < used; ++x) {
                auto v = static_cast<uint8_t>(37 * y + 11 * x + 5);
                if (depth == 16 && x % 2 == 1) {
                    v &= 0x7F; // 5-5-5: the top bit is unused
                }
                // The fourth byte of a 32-bit pixel carries no colour, so the test does not depend
                // on its value being kept.
                if (depth == 32 && x % 4 == 3) {
                    v = 0;
                }
                rows[static_cast<size_t>(y * stride + x)] = v;
            }
            // Bits past the last pixel of a row stay zero.
            int tail_bits = used * 8 - w * depth;
            if (tail_bits > 0) {
                // At depth 1, five pixels leave 3 spare bits and the mask is 0xF8; at depth 4 they
                // leave 4 and it is 0xF0. The leftmost pixel sits in the highest bits, so the low
                // ones are cleared.
                rows[static_cast<size_t>(y * stride + used - 1)] &= static_cast<uint8_t>(0xFF << tail_bits);
            }
        }
        // A DIB section of the depth keeps the colour table it was given,
        // so even indexed rows come back byte for byte.
        HBITMAP bm = CreateDIBSection(dc_, info.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
        ASSERT_NE(bm, nullptr);
        ASSERT_EQ(SetDIBits(dc_, bm, 0, h, rows.data(), info.get(), DIB_RGB_COLORS), h);
        std::vector<uint8_t> back(rows.size(), 0xEE);
        Info out = Header(w, h, depth);
        ASSERT_EQ(GetDIBits(dc_, bm, 0, h, back.data(), out.get(), DIB_RGB_COLORS), h);
        EXPECT_EQ(back, rows);
        EXPECT_EQ(out.header.biSizeImage, static_cast<DWORD>(stride * h));
        DeleteObject(bm);
    }
}

TEST_F(DrawTest, BadBitmapRequestsAreRefused) {
    // The huge case needs 300,000 bytes a row and 30 billion in all, beyond 32 bits. The lowest
    // height is negative, which means top-down, but its row count cannot be had by negating it in
    // 32 bits.
    struct Case {
        const char* name;
        int width, height, bits;
    } cases[] = {
        {"huge", 100000, 100000, 24},
        {"no width", 0, 5, 24},
        {"no height", 5, 0, 24},
        {"depth 3", 4, 4, 3},
        {"lowest height", 4, INT32_MIN, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Info info = Header(c.width, c.height, c.bits);
        // Starts as a non-null marker, so the check below proves that a refused call clears the
        // pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(dc_, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    EXPECT_EQ(CreateCompatibleBitmap(dc_, 100000, 100000), nullptr);
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
    // A packed DIB shorter than its header says is not read.
    std::vector<uint8_t> dib(40 + 10);
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biBitCount = 24;
    std::memcpy(dib.data(), &h, 40);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GHND, dib.size());
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    SetClipboardData(CF_DIB, block);
    CloseClipboard();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

TEST(DibPixelBytes, CountedWithoutOverflow) {
    // The result is the padded row size times the height without its sign, or -1 when refused. One
    // row of 33 one-bit pixels needs two words, so 8 bytes. Zero rows give 0 here, although
    // CreateDIBSection refuses such a height. The largest size is 134,217,727 rows of 16 bytes,
    // just under the 32-bit signed limit, while a row of 2^30 pixels at 32 bits is already 2^32
    // bytes.
    struct Case {
        const char* name;
        int64_t width, height, bits, bytes;
    } cases[] = {
        {"rows padded to 4 bytes", 3, 2, 24, 24},
        {"one bit", 33, 1, 1, 8},
        {"top-down", 5, -3, 8, 24},
        {"no rows", 7, 0, 32, 0},
        {"the largest size", 4, 0x7FFFFFFF / 16, 32, 0x7FFFFFFF / 16 * 16},
        {"a row past 32 bits", int64_t{1} << 30, 1, 32, -1},
        {"an image past 64 bits", 0x7FFFFFFF, 0x7FFFFFFF, 0xFFFF, -1},
        {"the lowest height", 1, INT32_MIN, 8, -1},
        {"a negative width", -1, 1, 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DibPixelBytes(c.width, c.height, c.bits), c.bytes);
    }
}

TEST_F(DrawTest, PngAndBmpFilesKeepPixelsAndDepth) {
    // The process id keeps test processes running at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("qn_img_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    HBITMAP src = CreateCompatibleBitmap(dc_, 7, 5);
    HDC mem = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(mem, src);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Red follows x and green follows y, so a flipped or shifted image cannot pass. The
            // channels stay within a byte: at most 180 and 200, with blue between 176 and 200.
            SetPixel(mem, x, y, RGB(x * 30, y * 50, 200 - x * y));
        }
    }
    SelectObject(mem, old);
    // The upper-case extension checks that the format is chosen without regard to case.
    for (const char* name : {"a.png", "b.BMP"}) {
        SCOPED_TRACE(name);
        std::string path = (dir / name).string();
        ASSERT_TRUE(SaveBitmapToFile(src, path.c_str()));
        HBITMAP back = LoadBitmapFromFile(path.c_str());
        ASSERT_NE(back, nullptr);
        SelectObject(mem, back);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                ASSERT_EQ(GetPixel(mem, x, y), RGB(x * 30, y * 50, 200 - x * y)) << x << "," << y;
            }
        }
        // The loaded bitmap must leave the context before it is deleted.
        SelectObject(mem, old);
        DeleteObject(back);
    }
    EXPECT_FALSE(SaveBitmapToFile(src, (dir / "c.xyz").string().c_str()));
    // A 24-bit bitmap stays 24-bit through a BMP file.
    Info info = Header(3, 2, 24);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc_, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    std::string bmp = (dir / "d.bmp").string();
    ASSERT_TRUE(SaveBitmapToFile(dib, bmp.c_str()));
    // File header, info header and two padded rows of 12 bytes; a 24-bit file has no colour table.
    EXPECT_EQ(std::filesystem::file_size(bmp), 14u + 40u + 24u);
    CImage image;
    // Load returns zero on success, unlike the Boolean result of SaveBitmapToFile.
    ASSERT_EQ(image.Load(bmp.c_str()), 0);
    EXPECT_EQ(image.GetBPP(), 24);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_NE(image.Load((dir / "missing.png").string().c_str()), 0);
    DeleteObject(dib);
    DeleteObject(src);
    DeleteDC(mem);
    std::filesystem::remove_all(dir);
}

TEST_F(DrawTest, ClipboardTextIs1252AndUnicodeToOthers) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // one opener at a time
    ASSERT_TRUE(EmptyClipboard());
    // Five bytes: four characters and the closing zero, which is part of the block's size.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 5);
    std::memcpy(GlobalLock(block), "caf\xE9", 5);
    GlobalUnlock(block);
    ASSERT_EQ(SetClipboardData(CF_TEXT, block), block);
    // GlobalFree hands the handle back when it fails and returns null when it succeeds, so this
    // expects a refusal.
    EXPECT_EQ(GlobalFree(block), block); // the clipboard's now
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("café"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The block still belongs to the clipboard: it is locked and unlocked here but not freed.
    HGLOBAL got = GetClipboardData(CF_TEXT);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(GlobalSize(got), 5u);
    EXPECT_EQ(std::memcmp(GlobalLock(got), "caf\xE9", 5), 0);
    GlobalUnlock(got);
    CloseClipboard();
    // Text another program put there comes as 1252 with its zero.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("naïve"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    got = GetClipboardData(CF_TEXT);
    ASSERT_NE(got, nullptr);
    // Five characters and the zero. UTF-8 would need 7 bytes, so the size alone tells the
    // encodings apart.
    EXPECT_EQ(GlobalSize(got), 6u);
    EXPECT_EQ(std::memcmp(GlobalLock(got), "na\xEFve", 6), 0);
    GlobalUnlock(got);
    CloseClipboard();
}

TEST_F(DrawTest, ClipboardDibsAndRegisteredFormats) {
    // Registered formats start at 0xC000. Their names match without regard to case, and an empty
    // name gives 0, the failure value.
    UINT own = RegisterClipboardFormat("QN Corvel Data");
    EXPECT_GE(own, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("qn corvel data"), own);
    EXPECT_NE(RegisterClipboardFormat("CXIN_CF_LISTDROPTARGET"), own);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    // A packed 24-bit DIB of 3 x 2.
    std::vector<uint8_t> dib(40 + 24);
    BITMAPINFOHEADER h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biBitCount = 24;
    h.biSizeImage = 24;
    std::memcpy(dib.data(), &h, 40);
    for (int i = 0; i < 24; ++i) {
        // Bytes 0 to 8 of each 12-byte row hold pixels and the last three are zero padding: byte 8
        // is 28, bytes 9 to 11 are 0, and byte 12 is 32.
        dib[static_cast<size_t>(40 + i)] = static_cast<uint8_t>(i % 12 < 9 ? 20 + i : 0);
    }
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GHND, dib.size());
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    SetClipboardData(CF_DIB, block);
    HGLOBAL data = GlobalAlloc(GHND, 3);
    std::memcpy(GlobalLock(data), "abc", 3);
    GlobalUnlock(data);
    // Both formats are set within one opening after a single EmptyClipboard; emptying again in
    // between would drop the DIB.
    SetClipboardData(own, data);
    CloseClipboard();
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    EXPECT_TRUE(IsClipboardFormatAvailable(own));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL got = GetClipboardData(CF_DIB);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(GlobalSize(got), dib.size());
    EXPECT_EQ(std::memcmp(GlobalLock(got), dib.data(), dib.size()), 0);
    GlobalUnlock(got);
    CloseClipboard();
}

TEST_F(DrawTest, ImageListsCutStripsAndKeepMasks) {
    CImageList list;
    // Room for one image at first, growing by one, so the two-image strip added below makes the
    // list grow.
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1));
    HBITMAP strip = CreateCompatibleBitmap(dc_, 8, 4);
    HDC mem = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(mem, strip);
    PatBlt(mem, 0, 0, 8, 4, WHITENESS);
    SetPixel(mem, 1, 1, RGB(255, 0, 0));
    SetPixel(mem, 5, 2, RGB(0, 0, 255));
    SelectObject(mem, old);
    // Add cuts the 8-pixel strip into two 4-pixel images and returns the index of the first. White
    // becomes the transparent colour.
    EXPECT_EQ(list.Add(strip, RGB(255, 255, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    HBITMAP wrong = CreateCompatibleBitmap(dc_, 4, 5);
    EXPECT_EQ(list.Add(wrong, RGB(255, 255, 255)), -1); // another height
    // The fixture's surface is white, which would hide a masked pixel drawn by mistake; black
    // shows it.
    PatBlt(dc_, 0, 0, 64, 64, BLACKNESS);
    EXPECT_TRUE(list.Draw(dc_, 1, POINT{10, 10}, ILD_TRANSPARENT));
    // Strip pixel (5, 2) is (1, 2) within image 1, so drawing at (10, 10) puts it at (11, 12).
    EXPECT_EQ(At(11, 12), RGB(0, 0, 255));
    EXPECT_EQ(At(10, 10), RGB(0, 0, 0)); // masked white left the background
    EXPECT_FALSE(list.Draw(dc_, 2, POINT{0, 0}, ILD_NORMAL));
    DeleteDC(mem);
    DeleteObject(strip);
    DeleteObject(wrong);
}

// Locks are counted: GlobalUnlock returns true while locks remain and false once the last is gone,
// so the false below is success. Resizing needs a count of zero and keeps the handle, but p may no
// longer be valid after it.
TEST_F(DrawTest, GlobalBlocksLockNestAndResize) {
    HGLOBAL b = GlobalAlloc(GHND, 4);
    ASSERT_NE(b, nullptr);
    auto* p = static_cast<uint8_t*>(GlobalLock(b));
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(GlobalLock(b), p);
    EXPECT_TRUE(GlobalUnlock(b));               // one lock left
    EXPECT_EQ(GlobalReAlloc(b, 8, 0), nullptr); // locked
    EXPECT_FALSE(GlobalUnlock(b));
    EXPECT_EQ(GlobalReAlloc(b, 8, 0), b);
    EXPECT_EQ(GlobalSize(b), 8u);
    EXPECT_EQ(GlobalFree(b), nullptr);
    EXPECT_EQ(GlobalSize(b), 0u);
}

} // namespace
} // namespace plat::testing
