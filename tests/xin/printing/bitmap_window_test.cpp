/*
 * Tests for bitmap windows and window snapshots, checked by reading back the image files they
 * save. A test draws known colours through plat device contexts, saves to a path in the fixture's
 * folder and then looks at the raw bytes: ReadBmp gives the size and the first stored pixel,
 * PixelOf one pixel by its position from the top left. Snapshots are taken of the base fixture's
 * document window, so a test that puts child windows on it destroys them at its end. PumpUntilIdle
 * runs wherever a window's creation or destruction has to be finished before the next step.
 */
#include "xin/printing/bitmap_window.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/platform/os/test_folder.h"
#include "tests/xin/xin_fixture.h"
#include "xin/drawing.h"
#include "xin/popup_frame.h"
#include "xin/window_record.h"

namespace {

namespace fs = std::filesystem;
using namespace xin_test;

// Width, height and the first stored pixel (B, G, R) of a BMP file; width 0
// when the file is no BMP.
struct BmpFacts {
    int32_t width = 0, height = 0;
    uint8_t b = 0, g = 0, r = 0;
};

// Puts a little-endian number together from four bytes. The top byte is widened to unsigned first,
// because a byte of 128 or more shifted by 24 as an int would run into the sign bit. The caller
// must have checked that at + 3 lies inside the data.
int32_t Le32(const std::vector<uint8_t>& d, size_t at) {
    return static_cast<int32_t>(d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t(d[at + 3]) << 24));
}

BmpFacts ReadBmp(const std::string& path) {
    BmpFacts facts;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return facts;
    // Reads at most 1 MiB and shrinks the buffer to what came. The largest image read this way is
    // 200 by 100, no more than 80,000 bytes of pixels even at four bytes each.
    std::vector<uint8_t> data(1 << 20);
    data.resize(std::fread(data.data(), 1, data.size(), f));
    std::fclose(f);
    // 54 is the 14-byte file header plus the 40-byte info header, so the reads at offsets 10, 18
    // and 22 stay inside the data.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M')
        return facts;
    facts.width = Le32(data, 18);
    facts.height = Le32(data, 22);
    // Offset 10 holds where the pixels start. The first stored pixel is a corner of the image, so
    // it speaks for the whole image only when that has a single colour.
    const size_t pixels = static_cast<size_t>(Le32(data, 10));
    if (pixels + 3 <= data.size()) {
        facts.b = data[pixels];
        facts.g = data[pixels + 1];
        facts.r = data[pixels + 2];
    }
    return facts;
}

// The (B, G, R) of the pixel at x, y of a 24-bit bottom-up BMP file; all
// -1 outside it.
std::vector<int> PixelOf(const std::string& path, int32_t x, int32_t y) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A top-down file carries a negative height, so every y counts as outside it and gives -1.
    if (d.size() < 54 || x < 0 || y < 0 || x >= Le32(d, 18) || y >= Le32(d, 22))
        return {-1, -1, -1};
    // Rows are padded to a multiple of four bytes: a width of 50 needs 150 bytes and takes 152, a
    // width of 80 needs 240 and takes just that.
    const size_t stride = (static_cast<size_t>(Le32(d, 18)) * 3 + 3) / 4 * 4;
    // The bottom row is stored first, so y is counted from the end. In an image 60 high and 80
    // wide the pixel at 12, 12 is in stored row 47, at 47 * 240 + 36 bytes past the start of the
    // pixels.
    const size_t at = static_cast<size_t>(Le32(d, 10)) + (Le32(d, 22) - 1 - y) * stride + x * 3;
    return at + 3 <= d.size() ? std::vector<int>{d[at], d[at + 1], d[at + 2]} : std::vector<int>{-1, -1, -1};
}

// Google Test builds a new fixture object for each test, so folder_ is made anew each time and
// files of one test are not found through the Path of another.
class BitmapWindowTest : public XinTest {
protected:
    std::string Path(const char* name) const { return (folder_ / name).string(); }
    TestFolder folder_{"xin_bitmap_"};
};

TEST_F(BitmapWindowTest, ABitmapWindowStartsWhiteAndSavesWhatWasDrawn) {
    XinWindow* one = XinBitmapWindowCreate(1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(XinWindowGetKind(one), XinKindPopup);
    ASSERT_EQ(XinBitmapWindowSave(one, Path("one.bmp").c_str(), 0), 1);
    BmpFacts white = ReadBmp(Path("one.bmp"));
    EXPECT_EQ(white.width, 1);
    EXPECT_EQ(white.height, 1);
    // A channel is at most 255, so the sum reaches 765 only when all three are full.
    EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
    // The handle is taken while the record is still alive, so that IsWindow can be asked after the
    // destroy and the pump without touching the record.
    plat::HWND hwnd = one->native->GetSafeHwnd();
    XinBitmapWindowDestroy(one);
    plat::PumpUntilIdle();
    EXPECT_FALSE(plat::IsWindow(hwnd));

    // Width comes before height; the two differ here so that a swap would show in the saved file.
    XinWindow* w = XinBitmapWindowCreate(40, 30);
    ASSERT_NE(w, nullptr);
    auto* popup = dynamic_cast<CChildPopup*>(w->native);
    ASSERT_NE(popup, nullptr);
    char title[32] = {};
    plat::GetWindowText(popup->GetSafeHwnd(), title, sizeof(title));
    EXPECT_STREQ(title, "Print Window");
    plat::HDC dc = popup->GetXIDC()->DC();
    plat::RECT all{0, 0, 40, 30};
    plat::HBRUSH red = plat::CreateSolidBrush(plat::RGB(255, 0, 0));
    plat::FillRect(dc, &all, red);
    // The brush was handed to FillRect and never selected into the context, so it can be deleted
    // at once.
    plat::DeleteObject(red);
    ASSERT_EQ(XinBitmapWindowSave(w, Path("red.bmp").c_str(), 0), 1);
    BmpFacts facts = ReadBmp(Path("red.bmp"));
    EXPECT_EQ(facts.width, 40);
    EXPECT_EQ(facts.height, 30);
    EXPECT_EQ(facts.r, 255);
    EXPECT_EQ(facts.g, 0);
    XinBitmapWindowDestroy(w);
    plat::PumpUntilIdle();
    EXPECT_EQ(XinBitmapWindowSave(nullptr, Path("none.bmp").c_str(), 0), 0);
}

// Set takes top, left, bottom, right. The destination (10, 20, 110, 220) is 100 high and 200 wide;
// the call moves the caller's own rectangle to (0, 0, 100, 200) and stretches the 50 by 50 source
// over it.
TEST_F(BitmapWindowTest, ASnapshotIsTheSizeOfItsDestinationMovedToTheOrigin) {
    plat::HWND hwnd = DocHwnd();
    plat::HDC dc = plat::GetDC(hwnd);
    plat::RECT area{0, 0, 60, 60};
    plat::HBRUSH blue = plat::CreateSolidBrush(plat::RGB(0, 0, 255));
    plat::FillRect(dc, &area, blue);
    plat::DeleteObject(blue);
    plat::ReleaseDC(hwnd, dc);

    XiRect source;
    source.Set(0, 0, 50, 50);
    XiRect dest;
    dest.Set(10, 20, 110, 220);
    ASSERT_EQ(XinWindowSnapshotSave(DocRecord(), Path("snap.bmp").c_str(), &source, &dest), 1);
    EXPECT_EQ(dest.top, 0);
    EXPECT_EQ(dest.left, 0);
    EXPECT_EQ(dest.bottom, 100);
    EXPECT_EQ(dest.right, 200);
    BmpFacts facts = ReadBmp(Path("snap.bmp"));
    EXPECT_EQ(facts.width, 200);
    EXPECT_EQ(facts.height, 100);
    EXPECT_EQ(facts.b, 255); // the source's colour fills the copy
    EXPECT_EQ(facts.r, 0);

    const struct {
        const char* name;
        bool window, path, source, dest;
    } missing[] = {{"window", false, true, true, true},
                   {"path", true, false, true, true},
                   {"source", true, true, false, true},
                   {"dest", true, true, true, false}};
    // Each row leaves out one argument. The rows that do pass a path share one name, so a single
    // check after the loop covers them.
    for (const auto& m : missing) {
        SCOPED_TRACE(m.name);
        // Made anew for each row, since a snapshot may write to its destination rectangle.
        XiRect d;
        d.Set(0, 0, 10, 10);
        EXPECT_EQ(XinWindowSnapshotSave(m.window ? DocRecord() : nullptr,
                                        m.path ? Path("x.bmp").c_str() : nullptr,
                                        m.source ? &source : nullptr, m.dest ? &d : nullptr),
                  0);
    }
    EXPECT_FALSE(fs::exists(Path("x.bmp")));
}

// A copy of a window shows what the screen shows of it: its visible
// children over it, cut to where the window shows them; a scaled copy is
// the window's own surface only.
TEST_F(BitmapWindowTest, ASnapshotShowsTheWindowsVisibleChildrenOverIt) {
    plat::WNDCLASS wc;
    wc.lpfnWndProc = plat::DefWindowProc;
    wc.lpszClassName = "SnapshotChild";
    plat::RegisterClass(&wc); // no background brush: the fills below stay
    const plat::HWND doc = DocHwnd();
    const auto fill = [](plat::HWND hwnd, plat::COLORREF colour) {
        plat::HDC dc = plat::GetWindowDC(hwnd);
        plat::RECT all{0, 0, 400, 400};
        plat::HBRUSH brush = plat::CreateSolidBrush(colour);
        plat::FillRect(dc, &all, brush);
        plat::DeleteObject(brush);
        plat::ReleaseDC(hwnd, dc);
    };
    const auto child = [](plat::HWND parent, int x, int y, bool visible) {
        return plat::CreateWindowEx(0, "SnapshotChild", "", plat::WS_CHILD | (visible ? plat::WS_VISIBLE : 0),
                                    x, y, 20, 10, parent, nullptr, nullptr, nullptr);
    };
    // In the document's coordinates red covers x 10 to 29 and y 10 to 19. The inner child starts
    // at 15, 15 and would reach x 34, but shows only where red does. The hidden one would cover x
    // 40 to 59.
    const plat::HWND red = child(doc, 10, 10, true);
    const plat::HWND inner = child(red, 5, 5, true); // half of it beyond red
    const plat::HWND hidden = child(doc, 40, 10, false);
    // Messages left from the creation are handled before the fills, so that none of them comes
    // after the colours.
    plat::PumpUntilIdle();
    fill(doc, plat::RGB(0, 0, 255));
    fill(red, plat::RGB(255, 0, 0));
    fill(inner, plat::RGB(0, 255, 0));
    fill(hidden, plat::RGB(255, 255, 0));

    XiRect source;
    source.Set(0, 0, 60, 80);
    const struct {
        const char* name;
        int32_t scale;
    } copies[] = {{"same.bmp", 1}, {"scaled.bmp", 2}};
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.name);
        XiRect dest;
        dest.Set(0, 0, 60 * copy.scale, 80 * copy.scale);
        ASSERT_EQ(XinWindowSnapshotSave(DocRecord(), Path(copy.name).c_str(), &source, &dest,
                                        XinSnapshotFormat::kBitmap24),
                  1);
    }
    // The triples are in stored order, blue first, so {255, 0, 0} is blue.
    const std::vector<int> blue{255, 0, 0}, redPixel{0, 0, 255}, green{0, 255, 0};
    const struct {
        const char* what;
        int32_t x, y;
        std::vector<int> pixel;
    } points[] = {{"the window", 2, 2, blue},
                  {"the child", 12, 12, redPixel},
                  {"the child's child", 16, 16, green},
                  {"the grandchild beyond the child", 32, 17, blue},
                  {"the hidden child", 45, 12, blue}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(PixelOf(Path("same.bmp"), p.x, p.y), p.pixel);
    }
    // Position 24, 24 of the doubled copy is 12, 12 of the source, where the copy at the same size
    // shows the red child.
    EXPECT_EQ(PixelOf(Path("scaled.bmp"), 24, 24), blue) << "a scaled copy is the window's own surface";
    // Destroying red takes its inner child with it.
    plat::DestroyWindow(red);
    plat::DestroyWindow(hidden);
}

// Paints its window green; the backing store shows it only once painted.
plat::LRESULT PaintGreen(plat::HWND hwnd, plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) {
    if (message != plat::WM_PAINT)
        return plat::DefWindowProc(hwnd, message, wparam, lparam);
    plat::PAINTSTRUCT ps;
    plat::HDC dc = plat::BeginPaint(hwnd, &ps);
    plat::RECT all{0, 0, 400, 400};
    plat::HBRUSH green = plat::CreateSolidBrush(plat::RGB(0, 255, 0));
    plat::FillRect(dc, &all, green);
    plat::DeleteObject(green);
    plat::EndPaint(hwnd, &ps);
    return 0;
}

// A change waiting to be painted is painted before the copy is taken: the
// copy shows the window as it is, not as it was last painted.
TEST_F(BitmapWindowTest, ASnapshotPaintsWhatIsWaitingFirst) {
    plat::WNDCLASS wc;
    wc.lpfnWndProc = PaintGreen;
    wc.lpszClassName = "SnapshotPainted";
    plat::RegisterClass(&wc);
    const plat::HWND child = plat::CreateWindowEx(0, "SnapshotPainted", "", plat::WS_CHILD | plat::WS_VISIBLE,
                                                  10, 10, 20, 10, DocHwnd(), nullptr, nullptr, nullptr);
    // The paint due from the creation happens here, before the red is drawn; later it would turn
    // the child green and the test would prove nothing.
    plat::PumpUntilIdle();
    plat::HDC dc = plat::GetDC(child);
    plat::RECT all{0, 0, 20, 10};
    plat::HBRUSH red = plat::CreateSolidBrush(plat::RGB(255, 0, 0));
    plat::FillRect(dc, &all, red);
    plat::DeleteObject(red);
    plat::ReleaseDC(child, dc);
    // No pump follows, so the green can only come from a paint that the snapshot itself brings
    // about. 15, 15 lies inside the child, which covers x 10 to 29 and y 10 to 19.
    plat::InvalidateRect(child, nullptr, plat::FALSE);
    XiRect source;
    source.Set(0, 0, 40, 40);
    XiRect dest = source;
    ASSERT_EQ(XinWindowSnapshotSave(DocRecord(), Path("painted.bmp").c_str(), &source, &dest,
                                    XinSnapshotFormat::kBitmap24),
              1);
    EXPECT_EQ(PixelOf(Path("painted.bmp"), 15, 15), (std::vector<int>{0, 255, 0}));
    plat::DestroyWindow(child);
}

// A snapshot takes the format of its name unless a bitmap is asked for: a
// graph saved as PNG stays PNG, a recorder's ".tmp" image is a bitmap.
TEST_F(BitmapWindowTest, ASnapshotTakesTheFormatOfItsNameUnlessABitmapIsAsked) {
    XiRect source;
    source.Set(0, 0, 20, 20);
    const struct {
        const char* name;
        XinSnapshotFormat format;
        uint16_t answer;
        // Null where the save is refused and there is no file to look into.
        const char* magic;
    } cases[] = {{"a.png", XinSnapshotFormat::kByName, 1, "\x89PNG"},
                 {"b.tmp", XinSnapshotFormat::kByName, 0, nullptr},
                 {"c.tmp", XinSnapshotFormat::kBitmap24, 1, "BM"},
                 {"d.png", XinSnapshotFormat::kBitmap24, 1, "BM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiRect dest;
        dest.Set(0, 0, 20, 20);
        EXPECT_EQ(XinWindowSnapshotSave(DocRecord(), Path(c.name).c_str(), &source, &dest, c.format),
                  c.answer);
        if (!c.magic)
            continue;
        std::ifstream in(Path(c.name), std::ios::binary);
        // As long as the expected start, four bytes for PNG and two for BM. A file that is too
        // short leaves zero bytes at the end and fails the comparison.
        std::string head(std::strlen(c.magic), '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, c.magic);
    }
}

} // namespace
