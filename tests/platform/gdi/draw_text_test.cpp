#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi_private.h"
#include "tests/platform/gdi/draw_fixture.h"

// Drawn texts: their clipping, their lines and prefix marks, their bytes.
//
// A text drawn within its rectangle is cut to that rectangle and to the
// context's clip, and what the context draws next is cut to its clip alone.
// Contexts whose clip is one rectangle take a shorter way to that than those
// whose clip is several: both must give the same pixels. Each scene is drawn
// once with a clip of one rectangle (or none) and once with a twin clip that
// differs only at one pixel the scene never touches, which makes it a clip
// of several rectangles.
namespace plat::testing {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 128;
// The pixel no scene reaches (device coordinates).
constexpr int kSpareX = 250;
constexpr int kSpareY = 120;

HFONT GridFont() {
    LOGFONT lf;
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Arial");
    return CreateFontIndirect(&lf);
}

// A list's rows (fills, texts wider than their cells, rules through the
// cells' edges) and the texts that follow a clipped one: unclipped, turned
// out, clipped by ExtTextOut, boxed, aligned, broken into lines, and one
// whose rectangle lies outside the clip. Texts come from text_dc, the rest
// from rule_dc (the same context, or two on one window).
void PaintScene(HDC text_dc, HDC rule_dc) {
    HFONT font = GridFont();
    HGDIOBJ old_font = SelectObject(text_dc, font);
    HPEN rule = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
    HGDIOBJ old_pen = SelectObject(rule_dc, rule);
    HBRUSH even = CreateSolidBrush(RGB(255, 255, 255)), odd = CreateSolidBrush(RGB(230, 236, 255));
    SetBkMode(text_dc, TRANSPARENT);
    SetTextColor(text_dc, RGB(0, 0, 0));
    for (int row = 0; row < 4; ++row) {
        const int top = row * 20;
        RECT band{0, top, 208, top + 20};
        FillRect(rule_dc, &band, row % 2 ? odd : even);
        for (int col = 0; col < 4; ++col) {
            const std::string text = "Wide cell text " + std::to_string(row * 4 + col) + " caf\xE9 \x80";
            RECT cell{col * 52 + 3, top, (col + 1) * 52 - 3, top + 19};
            DrawText(text_dc, text.c_str(), -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            MoveToEx(rule_dc, (col + 1) * 52 - 1, top, nullptr);
            LineTo(rule_dc, (col + 1) * 52 - 1, top + 20);
        }
        MoveToEx(rule_dc, 0, top + 19, nullptr);
        LineTo(rule_dc, 208, top + 19);
    }
    RECT narrow{4, 82, 30, 96};
    DrawText(text_dc, "Over the edge", -1, &narrow, DT_SINGLELINE | DT_NOPREFIX);
    TextOut(text_dc, 20, 84, "Not cut by the last rectangle", 29);
    DrawText(text_dc, "No clip here", -1, &narrow, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    RECT box{120, 82, 160, 96};
    ExtTextOut(text_dc, 112, 82, ETO_CLIPPED, &box, "Clipped to a box", 16, nullptr);
    SetBkMode(text_dc, OPAQUE);
    SetBkColor(text_dc, RGB(255, 255, 0));
    RECT right{150, 96, 206, 110};
    DrawText(text_dc, "Right &boxed", -1, &right, DT_SINGLELINE | DT_RIGHT);
    SetBkMode(text_dc, TRANSPARENT);
    RECT centred{60, 96, 110, 110};
    DrawText(text_dc, "Centred wide text", -1, &centred, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    RECT lines{0, 96, 50, 112};
    DrawText(text_dc, "Broken into several lines", -1, &lines, DT_WORDBREAK | DT_NOPREFIX);
    RECT away{300, 0, 340, 20}; // outside every clip
    DrawText(text_dc, "Never seen", -1, &away, DT_SINGLELINE | DT_NOPREFIX);
    MoveToEx(rule_dc, 0, 111, nullptr);
    LineTo(rule_dc, 212, 111);
    SelectObject(rule_dc, old_pen);
    SelectObject(text_dc, old_font);
    DeleteObject(rule);
    DeleteObject(font);
    DeleteObject(even);
    DeleteObject(odd);
}

// The clip of a case: a rectangle in device units (the context's origin
// aside), or none.
struct Clip {
    bool has = false;
    RECT rect{};
};

// Gives the context the clip, or its twin of several rectangles: the clip
// with the spare pixel added, or the whole context but that pixel.
void SetClip(HDC dc, const Clip& clip, bool twin, int width, int height) {
    HRGN region = clip.has ? CreateRectRgnIndirect(&clip.rect) : CreateRectRgn(0, 0, width, height);
    if (twin) {
        HRGN spare = CreateRectRgn(kSpareX, kSpareY, kSpareX + 1, kSpareY + 1);
        CombineRgn(region, region, spare, clip.has ? RGN_OR : RGN_DIFF);
        DeleteObject(spare);
    }
    if (clip.has || twin) {
        ASSERT_EQ(SelectClipRgn(dc, region), twin ? COMPLEXREGION : SIMPLEREGION);
    }
    DeleteObject(region);
}

// The pixels of a context, read with no clip and no origin.
std::vector<COLORREF> Pixels(HDC dc, int width, int height) {
    SelectClipRgn(dc, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    std::vector<COLORREF> out;
    out.reserve(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.push_back(GetPixel(dc, x, y));
        }
    }
    return out;
}

// Where two pictures differ first, or "" when they are the same.
std::string FirstDifference(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, int width) {
    if (a.size() != b.size()) {
        return "sizes differ";
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return std::to_string(i % static_cast<size_t>(width)) + "," +
                   std::to_string(i / static_cast<size_t>(width));
        }
    }
    return "";
}

size_t CountNotWhite(const std::vector<COLORREF>& pixels) {
    size_t n = 0;
    for (COLORREF c : pixels) {
        n += c != RGB(255, 255, 255);
    }
    return n;
}

struct ClipCase {
    const char* name;
    Clip clip;
    POINT origin; // the viewport origin the scene is drawn under
    bool visible; // whether anything of the scene shows
};

const ClipCase kClipCases[] = {
    {"no clip: the whole bitmap", {}, {0, 0}, true},
    {"a rectangle cutting cells", {true, {20, 10, 150, 70}}, {0, 0}, true},
    {"a rectangle under a moved origin", {true, {30, 15, 180, 100}}, {7, 5}, true},
    {"a rectangle away from the scene", {true, {220, 0, 240, 10}}, {0, 0}, false},
};

class DrawTextTest : public DrawTest {
protected:
    // The scene drawn on a bitmap of its own under the case's clip or twin.
    std::vector<COLORREF> Draw(const ClipCase& c, bool twin) {
        HDC dc = CreateCompatibleDC(screen_);
        HBITMAP bitmap = CreateCompatibleBitmap(screen_, kWidth, kHeight);
        HGDIOBJ old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
        SetClip(dc, c.clip, twin, kWidth, kHeight);
        SetViewportOrgEx(dc, c.origin.x, c.origin.y, nullptr);
        PaintScene(dc, dc);
        std::vector<COLORREF> pixels = Pixels(dc, kWidth, kHeight);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return pixels;
    }
};

TEST_F(DrawTextTest, ClippedTextsDrawAlikeUnderOneRectangleAndSeveral) {
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        const std::vector<COLORREF> one = Draw(c, false);
        const std::vector<COLORREF> several = Draw(c, true);
        EXPECT_EQ(FirstDifference(one, several, kWidth), "");
        EXPECT_EQ(one[static_cast<size_t>(kSpareY * kWidth + kSpareX)], RGB(255, 255, 255));
        EXPECT_EQ(CountNotWhite(one) > 0, c.visible);
    }
}

// The texts cut to their cells leave what lies outside the cells to the
// rules and fills drawn next: a cell's text never reaches its rule, and the
// rule after it is drawn whole.
TEST_F(DrawTextTest, ATextStaysInItsCellAndTheRuleAfterItIsWhole) {
    const std::vector<COLORREF> pixels = Draw(kClipCases[0], false);
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * kWidth + x)]; };
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(col));
            const COLORREF band = row % 2 ? RGB(230, 236, 255) : RGB(255, 255, 255);
            for (int y = row * 20; y < row * 20 + 19; ++y) {
                // Between the cell's right edge and the rule: the band only.
                ASSERT_EQ(at((col + 1) * 52 - 3, y), band) << y;
                ASSERT_EQ(at((col + 1) * 52 - 2, y), band) << y;
                ASSERT_EQ(at((col + 1) * 52 - 1, y), RGB(160, 160, 160)) << y;
            }
        }
    }
}

// Two contexts on one window take turns: one draws the texts, the other
// the rules and fills, each under its own clip.
TEST_F(DrawTextTest, TwoContextsOfOneWindowDrawAlikeUnderOneRectangleAndSeveral) {
    HWND frame = Frame();
    PumpUntilIdle();
    RECT client;
    GetClientRect(frame, &client);
    ASSERT_GT(client.right, kSpareX);
    ASSERT_GT(client.bottom, kSpareY);
    const Clip text_clip{true, {10, 5, 190, 105}};
    std::vector<COLORREF> pictures[2];
    for (bool twin : {false, true}) {
        HDC texts = GetDC(frame), rules = GetDC(frame);
        PatBlt(rules, 0, 0, client.right, client.bottom, WHITENESS);
        SetClip(texts, text_clip, twin, client.right, client.bottom);
        SetClip(rules, Clip{}, twin, client.right, client.bottom);
        PaintScene(texts, rules);
        ReleaseDC(frame, rules);
        pictures[twin] = Pixels(texts, client.right, client.bottom);
        ReleaseDC(frame, texts);
    }
    EXPECT_EQ(FirstDifference(pictures[0], pictures[1], client.right), "");
    EXPECT_GT(CountNotWhite(pictures[0]), 0u);
    DestroyWindow(frame);
}

// Texts that differ in their bytes but not in what they show draw the same
// pixels: a single line joins its lines with spaces, and prefix marks are
// taken out unless the caller asks for the text as it is.
TEST_F(DrawTextTest, TextsThatShowAlikeDrawAlike) {
    struct Pair {
        const char* name;
        const char* text;
        UINT format;
        const char* shown; // drawn with DT_NOPREFIX
    } pairs[] = {
        {"CR LF in one line", "two\r\nlines", DT_SINGLELINE, "two lines"},
        {"LF in one line", "two\nlines", DT_SINGLELINE, "two lines"},
        {"CR in one line", "two\rlines", DT_SINGLELINE, "two lines"},
        {"a doubled prefix mark", "Save && close", DT_SINGLELINE, "Save & close"},
        {"no prefix mark", "Save", DT_SINGLELINE, "Save"},
    };
    HFONT font = GridFont();
    SelectObject(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        std::vector<COLORREF> pictures[2];
        for (int i = 0; i < 2; ++i) {
            PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
            RECT r{2, 2, 62, 30};
            DrawText(dc_, i == 0 ? p.text : p.shown, -1, &r, i == 0 ? p.format : p.format | DT_NOPREFIX);
            pictures[i] = Pixels(dc_, 64, 64);
        }
        EXPECT_EQ(FirstDifference(pictures[0], pictures[1], 64), "");
        EXPECT_GT(CountNotWhite(pictures[0]), 0u);
    }
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// The texts drawn and measured are 1252: bytes 0x80-0x9F are its own
// characters (the euro sign, quotes, the ellipsis), not control characters,
// and the other bytes are Latin-1.
TEST(DrawnTextBytes, AreWindows1252) {
    struct Case {
        const char* name;
        const char* text;
        int count;
        std::u16string shown;
    } cases[] = {
        {"ASCII", "Row 7", 5, u"Row 7"},
        {"Latin-1 above 0x9F", "caf\xE9 \xA3\xFF", 7, u"caf\u00E9 \u00A3\u00FF"},
        {"the range 1252 fills", "\x80\x85\x8A\x93\x94\x99\x9F", 7,
         u"\u20AC\u2026\u0160\u201C\u201D\u2122\u0178"},
        {"up to the zero", "\x80 5", -1, u"\u20AC 5"},
        {"none of it", "\x80 5", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = gdi::ToQString(c.text, c.count);
        EXPECT_EQ(shown, QString::fromUtf16(c.shown.data(), static_cast<qsizetype>(c.shown.size())));
        EXPECT_FALSE(shown.isNull());
    }
    EXPECT_TRUE(gdi::ToQString(nullptr, 3).isNull());
}

} // namespace
} // namespace plat::testing
