/*
 * Tests the image control from its plain helpers up to a live window: fitting a rectangle to a
 * picture's aspect, judging whether a blob is a whole DIB, painting, menu commands, loading and
 * pasting, the mouse, and reading properties. Tests that need a window begin with Created, which
 * builds the control and opens the window's drawing; At then reads painted pixels back through the
 * same device context. TearDown closes that drawing before the base fixture goes. AskingImage lets
 * a test refuse a picture and see the sizes it was offered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/menu.h"
#include "xi/controls/image.h"
#include "xi/lib/interface.h"
#include "xin/dib.h"
#include "xin/drawing.h"
#include "xin/drawing_state.h"
#include "xin/image.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {
namespace {

// What the control paints wherever no picture covers its rectangle.
constexpr XiColor kGrey = XiColor(0x808080);
constexpr XiColor kRed = XiColor(0xFF0000);

XiHandle<XiBlobImp> BlobOf(const std::vector<uint8_t>& bytes) {
    return XiMake<XiBlobImp>(static_cast<uint32_t>(bytes.size()), bytes.data());
}

// An image control that counts the pictures it was asked about and may
// refuse them.
class AskingImage : public XiResImageImp {
public:
    // The size is recorded before the answer is given, so a refused picture is counted as well.
    bool AcceptImage(int32_t size) override {
        asked.push_back(size);
        return accept;
    }
    std::vector<int32_t> asked;
    bool accept = true;
};

// Tests that never call Created leave w null, and TearDown then has no drawing to close.
class ImageTest : public ControlsTest {
protected:
    // A 200 x 200 image control at (10, 10), created, its window's drawing
    // open and cleared to white.
    XiHandle<AskingImage> Created() {
        auto image = XiMake<AskingImage>();
        // The rectangle is set before the window is created; the handle fetched below exists only
        // after CreateWith.
        image->SetPixelRect(XiRect{10, 10, 210, 210});
        CreateWith({image});
        w = itf->GetWindowHandle();
        EXPECT_EQ(XinWindowDrawOpen(w), 1);
        dc = XinWindowDrawContextGet(w, nullptr)->DC();
        const plat::RECT all{0, 0, 400, 300};
        // White differs from both grey and red, so a pixel the control did not paint can be told
        // from one it did.
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
        return image;
    }
    void TearDown() override {
        if (w)
            XinWindowDrawClose(w);
        ControlsTest::TearDown();
    }
    // The painting leaves its clip set: a pixel is read without it.
    XiColor At(int v, int h) const {
        XinWindowClipSet(w, nullptr);
        // Callers give the row first, while GetPixel takes the column first, hence the swapped
        // arguments. The conversion makes the result comparable with an XiColor.
        return XinColorToNative(plat::GetPixel(dc, h, v));
    }
    XinWindow* w = nullptr;
    plat::HDC dc = nullptr;
};

// XiFitToAspect shrinks only the direction that has room to spare. A 320 x 240 picture in a
// rectangle 200 wide needs 200 * 240 / 320 = 150 rows of the 300. The 150 left over go below it
// for alignment 0, above it for 1, and half to each side for 2, giving top 75 and bottom 225. A
// zero picture size returns the rectangle unchanged.
TEST(ImageLayout, KeepingTheAspectShrinksOneDirectionByTheAlignment) {
    struct Case {
        const char* name;
        int32_t width, height; // of the picture
        bool keep;
        int32_t vertical, horizontal;
        // Rectangles are written top, left, bottom, right, so {0, 0, 300, 200} is 300 high and 200
        // wide.
        XiRect rect, want;
    } const cases[] = {
        {"centred below", 320, 240, true, 2, 0, {0, 0, 300, 200}, {75, 0, 225, 200}},
        {"at the bottom", 320, 240, true, 1, 0, {0, 0, 300, 200}, {150, 0, 300, 200}},
        {"at the top", 320, 240, true, 0, 0, {0, 0, 300, 200}, {0, 0, 150, 200}},
        {"narrower at the right", 100, 100, true, 0, 1, {0, 0, 50, 200}, {0, 150, 50, 200}},
        {"without keep", 320, 240, false, 2, 0, {0, 0, 300, 200}, {0, 0, 300, 200}},
        {"no size to divide by", 0, 240, true, 2, 0, {0, 0, 300, 200}, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiImageImp control;
        control.SetVerticalAlignment(c.vertical);
        control.SetHorizontalAlignment(c.horizontal);
        const XiRect r = XiFitToAspect(control, c.rect, c.width, c.height, c.keep);
        EXPECT_EQ((std::vector<int32_t>{r.top, r.left, r.bottom, r.right}),
                  (std::vector<int32_t>{c.want.top, c.want.left, c.want.bottom, c.want.right}));
    }
}

// Each bad case changes one thing in a good bitmap, so a wrong answer points at a single check.
// The offsets are those of the DIB info header: 0 header size, 4 width, 8 height, 14 bits per
// pixel, 16 compression, 32 colours used.
TEST(ImageDib, OnlyAWholeBitmapIsTaken) {
    const std::vector<uint8_t> good = PlainDib(4, 3, 1, 2, 3);
    // Writes v as four little-endian bytes into a copy, leaving good untouched for the next case.
    // At offset 14 the field is only two bytes wide, so the write also reaches the low half of the
    // compression field, which gets zeros here.
    auto edit = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> d = good;
        for (int i = 0; i < 4; ++i)
            d[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return d;
    };
    // One missing byte must be enough for a refusal: the pixel data has to be there in full.
    std::vector<uint8_t> cut = good;
    cut.pop_back();
    // Eight bits per pixel call for a colour table after the header, for which this small bitmap
    // has no room.
    std::vector<uint8_t> eightBits = edit(14, 8);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool fits;
    } const cases[] = {
        {"whole", good, true},
        {"cut short", cut, false},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40), false},
        {"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 20), false},
        {"another header size", edit(0, 12), false},
        {"zero width", edit(4, 0), false},
        {"negative height", edit(8, 0xFFFFFFFDu), false},
        {"a huge width", edit(4, 0x7FFFFFFF), false},
        {"compressed", edit(16, 1), false},
        {"a colour table past the end", eightBits, false},
        {"more colours than the bits hold", edit(32, 300), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XiDibFits(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.fits) << c.name;
}

TEST_F(ImageTest, APictureIsCutToTheRectangleOrStretchedAndTheRestIsGrey) {
    auto image = Created();
    // Painted directly, with an update rectangle 300 high and 400 wide that covers the whole
    // control.
    image->OnPaint(XiRect{0, 0, 300, 400});
    EXPECT_EQ(At(100, 100), kGrey) << "without picture the whole rectangle is grey";

    // No paint call follows before the pixels are read: setting a picture redraws the control by
    // itself.
    image->SetImageFromDib(BlobOf(PlainDib(100, 50, 0xFF, 0, 0)));
    ASSERT_TRUE(image->HasImage());
    struct Point {
        const char* name;
        int v, h;
        // The picture is 100 wide and 50 high and starts at (10, 10), so its last pixel is row 59,
        // column 109. The control ends before 210, which makes 209 its last row and column.
        XiColor want;
    } const cut[] = {
        {"the picture at the top-left", 15, 15, kRed},
        {"its last pixel", 59, 109, kRed},
        {"right of it", 30, 150, kGrey},
        {"below it", 150, 50, kGrey},
        {"below the right strip", 150, 150, kGrey},
        {"the strip's far edge", 209, 209, kGrey},
        {"outside the control", 5, 5, XiColor(0xFFFFFF)},
    };
    for (const Point& p : cut)
        EXPECT_EQ(At(p.v, p.h), p.want) << p.name;

    image->SetStretch(true);
    image->Redraw();
    // This point lies outside the unstretched picture, so red here proves the scaling.
    EXPECT_EQ(At(200, 200), kRed) << "stretched over the whole control";
    EXPECT_EQ(At(15, 15), kRed);

    // A blob that claims more than it holds leaves no picture.
    std::vector<uint8_t> cutShort = PlainDib(100, 50, 0, 0xFF, 0);
    cutShort.resize(cutShort.size() - 10);
    image->SetImageFromDib(BlobOf(cutShort));
    EXPECT_FALSE(image->HasImage());
    EXPECT_EQ(At(100, 100), kGrey);
}

TEST_F(ImageTest, TheDibComesBackAndClearingEmptiesIt) {
    auto image = Created();
    XiHandle<XiBlobImp> out;
    // Without a picture the out handle stays empty; no blob of size zero is handed back.
    image->GetImageAsDib(out);
    EXPECT_TRUE(out.IsEmpty());
    image->SetImageFromDib(BlobOf(PlainDib(6, 4, 0x10, 0x20, 0x30)));
    image->GetImageAsDib(out);
    ASSERT_TRUE(out.IsSet());
    // At least a full 40-byte header must be there before width and height are read from offsets 4
    // and 8.
    ASSERT_GE(out->GetSize(), 40u);
    EXPECT_EQ(DibRead32(out->GetData() + 4), 6u);
    EXPECT_EQ(DibRead32(out->GetData() + 8), 4u);

    XiHandle<XiMenuImp> menu;
    image->BuildPopupMenu(menu);
    struct Entry {
        int32_t command;
        bool withPicture;
    } const entries[] = {
        {kXiImageLoad, true}, {kXiImageClear, true}, {kXiImageCopy, true}, {kXiImageSave, true}};
    for (const Entry& e : entries)
        EXPECT_EQ(menu->FindItem(e.command)->GetRecord()->enabled != 0, e.withPicture) << e.command;
    image->RunCommand(kXiImageClear);
    EXPECT_FALSE(image->HasImage());
    EXPECT_EQ(At(100, 100), kGrey) << "cleared and redrawn";
    // The entries get their enabled state when the menu is built, so it is built again after the
    // clearing. Load stays enabled, since it needs no present picture.
    image->BuildPopupMenu(menu);
    EXPECT_NE(menu->FindItem(kXiImageLoad)->GetRecord()->enabled, 0);
    for (int32_t greyed : {kXiImageClear, kXiImageCopy, kXiImageSave})
        EXPECT_EQ(menu->FindItem(greyed)->GetRecord()->enabled, 0) << greyed;
}

// Whether a load or paste took effect is seen by comparing bitmap pointers: the same pointer means
// that the old picture was kept.
TEST_F(ImageTest, ARefusedOrFailedLoadKeepsTheOldPicture) {
    auto image = Created();
    image->SetImageFromDib(BlobOf(PlainDib(6, 4, 0x10, 0x20, 0x30)));
    plat::CBitmap* old = image->GetImage();
    const std::string file = (dir / "b20x16.bmp").string();
    image->accept = false;
    EXPECT_FALSE(image->LoadFile(file.c_str()));
    EXPECT_EQ(image->GetImage(), old);
    ASSERT_EQ(image->asked.size(), 1u);
    EXPECT_GT(image->asked[0], 0) << "asked with the file's size";
    EXPECT_FALSE(image->LoadFile((dir / "missing.bmp").string().c_str()));
    EXPECT_EQ(image->GetImage(), old);
    image->accept = true;
    EXPECT_TRUE(image->LoadFile(file.c_str()));
    EXPECT_NE(image->GetImage(), old);

    // Copy, then paste: the clipboard's picture is asked about by its size.
    image->RunCommand(kXiImageCopy);
    ASSERT_NE(XinClipboardFormatAvailable(1), 0);
    // Emptied so that the single entry expected below can come only from the paste, not from the
    // earlier loads.
    image->asked.clear();
    image->accept = false;
    plat::CBitmap* loaded = image->GetImage();
    image->RunCommand(kXiImagePaste);
    EXPECT_EQ(image->GetImage(), loaded) << "a refused paste changes nothing";
    ASSERT_EQ(image->asked.size(), 1u);
    image->accept = true;
    image->RunCommand(kXiImagePaste);
    EXPECT_NE(image->GetImage(), loaded);
}

// The control remembers a right press made inside it, and the next release uses that up. A press
// outside is not taken, and a release without a remembered press is not handled. The fourth
// argument of the event picks the button: 1 for right, 0 for left.
TEST_F(ImageTest, TheRightButtonOpensNothingWhenReleasedElsewhere) {
    auto image = Created();
    XiMouseEvent outside(XiPoint{300, 300}, false, false, 1, 0);
    EXPECT_FALSE(image->OnMouseDown(outside));
    XiMouseEvent inside(XiPoint{50, 50}, false, false, 1, 0);
    EXPECT_FALSE(image->OnMouseUp(inside)) << "no press, no release";
    EXPECT_TRUE(image->OnMouseDown(inside));
    // The release is reported as handled although it lies outside, because it ends a press that
    // the control had taken.
    EXPECT_TRUE(image->OnMouseUp(outside)) << "released outside: taken, no menu";
    EXPECT_FALSE(image->OnMouseUp(outside)) << "the press was consumed";
    XiMouseEvent left(XiPoint{50, 50}, false, false, 0, 0);
    EXPECT_TRUE(image->OnMouseDown(left));
    EXPECT_FALSE(image->OnMouseUp(left)) << "the left button opens no menu";
}

TEST_F(ImageTest, TheReaderSetsSizesAndLimits) {
    auto root = Group("Root", 1);
    for (auto [name, id] : {std::pair{"W", 1731}, {"H", 1732}, {"MinW", 1892}, {"MaxH", 1895}})
        Add(root, Simple(name, id, kXiKindInteger));
    AddSimple(
        root,
        {{"Keep", 1897, kXiKindBoolean}, {"Hidden", 1510, kXiKindBoolean}, {"Junk", 1999, kXiKindInteger}});
    // MaxH comes after H, so the explicit limit is read when the one derived from H is already in
    // place.
    XiResource node = Reader("W(80) H(30) Keep(false) Hidden(true) MaxH(100) Junk(1)", root);
    auto handle = XiMake<XiResImageImp>();
    XiResImageImp& image = *handle;
    std::vector<bool> taken;
    // NextInOrder moves the node itself and comes before the first read, so each turn sees one
    // property, in the order of the text.
    while (node->NextInOrder())
        taken.push_back(image.ReadProperty(*node));
    // The last entry is false because no property with Junk's id is known to the control.
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, true, true, false}));
    const XiLayoutSizes& s = image.GetLayoutSizes();
    // A width alone also sets its limits, to half and double: 80 gives 40 and 160. The height of
    // 30 gives a minimum of 15 likewise, but its maximum is the 100 from MaxH.
    EXPECT_EQ((std::vector<int32_t>{s.preferred_width, s.minimum_width, s.maximum_width}),
              (std::vector<int32_t>{80, 40, 160}));
    EXPECT_EQ((std::vector<int32_t>{s.preferred_height, s.minimum_height, s.maximum_height}),
              (std::vector<int32_t>{30, 15, 100}));
    EXPECT_FALSE(image.GetKeepAspect());
    EXPECT_FALSE(image.IsShownItself());
    XiRect r;
    image.GetRect(r);
    EXPECT_EQ(r.right - r.left, 80);
    EXPECT_EQ(r.bottom - r.top, 30);
}

} // namespace
} // namespace xi_test
