/*
 * Draws on a 64 by 64 surface and reads pixels back to check the exact rules of the GDI calls:
 * which edges are left out, how raster operations mix colours, where clips and origins cut, and
 * how text is measured. The drawing tests share the fixture's dc_ and read it through At and
 * CountNot, wiping it with WHITENESS where cases would overlap. For slanted lines the expected
 * picture is worked out pixel by pixel in an array and compared with the whole surface. Objects
 * have to be selected out of the device context before they are deleted, which sets the order at
 * the end of the tests.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/mfc_gdi.h"
#include "tests/platform/gdi/draw_fixture.h"

namespace plat::testing {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;

TEST_F(DrawTest, NotXorRectangleOnceOutlinesTwiceRestores) {
    ASSERT_TRUE(kFontsPinned);
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    SelectObject(dc_, GetStockObject(HOLLOW_BRUSH));
    // The mode stores NOT(pen XOR pixel). With a black pen a white pixel becomes NOT(0 XOR
    // 0xFFFFFF) = 0, black, and a second pass gives NOT(0 XOR 0) = 0xFFFFFF, white again. The
    // hollow brush keeps the inside out of it.
    SetROP2(dc_, R2_NOTXORPEN);
    Rectangle(dc_, 10, 10, 20, 20);
    for (int y = 8; y < 22; ++y) {
        for (int x = 8; x < 22; ++x) {
            // Right and bottom are exclusive, so the far edges lie at 19 and not at 20. The scan
            // runs two pixels past the rectangle to catch strays.
            bool border =
                (x == 10 || x == 19 || y == 10 || y == 19) && x >= 10 && x <= 19 && y >= 10 && y <= 19;
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // A corner belongs to two sides but must be black here, so one call may invert it only
            // once.
            EXPECT_EQ(At(x, y), border ? kBlack : kWhite);
        }
    }
    Rectangle(dc_, 10, 10, 20, 20);
    EXPECT_EQ(CountNot(kWhite), 0);
}

TEST_F(DrawTest, RectangleCoversLeftToRightMinusOne) {
    HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    HGDIOBJ old = SelectObject(dc_, gray);
    Rectangle(dc_, 10, 10, 20, 20);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            ASSERT_EQ(At(x, y) != kWhite, inside) << x << "," << y;
        }
    }
    EXPECT_EQ(At(15, 15), RGB(128, 128, 128));
    // Without a pen the fill is one pixel smaller each way.
    PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
    SelectObject(dc_, GetStockObject(NULL_PEN));
    Rectangle(dc_, 10, 10, 20, 20);
    // The pen's outline reached 19; the bare fill stops at 18.
    EXPECT_EQ(At(18, 18), RGB(128, 128, 128));
    EXPECT_EQ(At(19, 19), kWhite);
    // The brush has to leave the device context first, because DeleteObject refuses an object that
    // is still selected.
    SelectObject(dc_, old);
    EXPECT_TRUE(DeleteObject(gray));
}

// A wedge of an ellipse ends on the radials through the points given, as a
// graph computes them from the ellipse's own parameter; the same points
// give the whole ellipse.
TEST_F(DrawTest, PieWedgesOfAnEllipseEndOnTheRadialsThroughTheirPoints) {
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    SelectObject(dc_, GetStockObject(BLACK_PEN));
    HGDIOBJ old = SelectObject(dc_, black);
    // The ellipse in 0, 0, 64, 32: centre (32, 16), half axes 32 and 16.
    // From 3 o'clock counterclockwise to the point at parameter 45 degrees,
    // (54, 5), whose radial runs at 26.6 degrees.
    Pie(dc_, 0, 0, 64, 32, 63, 16, 54, 5);
    // The two probes expected to stay unpainted lie inside the ellipse, so it is the wedge and not
    // the outline that leaves them out. For (43, 8) the sum (11/32)² + (8/16)² is about 0.37, well
    // below 1.
    struct Probe {
        const char* name;
        int x, y;
        bool inside;
    } probes[] = {
        {"near the start", 50, 14, true},
        {"at 20.6 degrees, short of the end radial", 48, 10, true},
        {"at 35 degrees, past it", 43, 8, false},
        {"below 3 o'clock", 50, 20, false},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(At(p.x, p.y) == kBlack, p.inside);
    }
    PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
    Pie(dc_, 0, 0, 64, 32, 63, 16, 63, 16);
    // One point on each side of the centre, so that a missing quarter would show.
    for (const POINT& p : {POINT{10, 16}, POINT{32, 4}, POINT{32, 28}, POINT{54, 16}})
        EXPECT_EQ(At(p.x, p.y), kBlack) << p.x << "," << p.y;
    SelectObject(dc_, old);
    EXPECT_TRUE(DeleteObject(black));
}

TEST_F(DrawTest, LinesLeaveOutTheirLastPoint) {
    struct Case {
        const char* name;
        POINT from, to;
        // Samples from the line, beginning with its start point, which is drawn.
        std::vector<POINT> drawn;
        POINT not_drawn;
    } cases[] = {
        {"right", {10, 10}, {20, 10}, {{10, 10}, {15, 10}, {19, 10}}, {20, 10}},
        {"left", {20, 10}, {10, 10}, {{20, 10}, {11, 10}}, {10, 10}},
        {"down", {5, 5}, {5, 9}, {{5, 5}, {5, 8}}, {5, 9}},
        {"diagonal", {0, 0}, {4, 4}, {{0, 0}, {1, 1}, {3, 3}}, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
        MoveToEx(dc_, c.from.x, c.from.y, nullptr);
        LineTo(dc_, c.to.x, c.to.y);
        for (POINT p : c.drawn) {
            EXPECT_EQ(At(p.x, p.y), kBlack) << p.x << "," << p.y;
        }
        EXPECT_EQ(At(c.not_drawn.x, c.not_drawn.y), kWhite);
        POINT pos;
        // MoveToEx hands back the position it replaces, which is how the test learns where LineTo
        // stopped. That is the end point, though its pixel was not drawn, so a following LineTo
        // can go on from there without drawing the joint twice.
        MoveToEx(dc_, 0, 0, &pos);
        EXPECT_EQ(pos.x, c.to.x);
        EXPECT_EQ(pos.y, c.to.y);
    }
}

// Slanted one-pixel lines in every direction, solid and dashed, copied and
// inverted: each pixel of the step-by-step walk from the first point is
// drawn once (an inverting pen shows a pixel drawn twice as untouched), in
// the pen's colour on the dashes and the back colour in the gaps, and no
// other pixel changes.
TEST_F(DrawTest, SlantedLinesDrawEachPixelOfTheirWalkOnce) {
    constexpr COLORREF kInk = RGB(200, 0, 0), kBack = RGB(0, 160, 0);
    struct Line {
        POINT from, to;
    };
    // Flat and steep, in all four directions, and one diagonal.
    const Line lines[] = {
        {{2, 3}, {61, 20}}, {{61, 40}, {3, 29}}, {{5, 2}, {17, 61}}, {{40, 60}, {30, 1}}, {{60, 2}, {2, 60}}};
    struct Case {
        const char* name;
        int style, bk_mode, rop;
    } cases[] = {
        {"solid", PS_SOLID, TRANSPARENT, R2_COPYPEN},
        {"dash, opaque", PS_DASH, OPAQUE, R2_COPYPEN},
        {"dot", PS_DOT, TRANSPARENT, R2_COPYPEN},
        {"dot, opaque", PS_DOT, OPAQUE, R2_COPYPEN},
        {"solid, inverting", PS_SOLID, TRANSPARENT, R2_NOTXORPEN},
    };
    for (const Case& c : cases) {
        for (const Line& line : lines) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(line.from.x) + "," +
                         std::to_string(line.from.y));
            PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
            // Over white the inverting mode also leaves the pen's own colour, so the expected ink
            // is the pen's colour in both modes.
            const COLORREF ink = c.rop == R2_NOTXORPEN ? kBlack : kInk;
            HPEN pen = CreatePen(c.style, 1, ink);
            HGDIOBJ old = SelectObject(dc_, pen);
            SetBkColor(dc_, kBack);
            SetBkMode(dc_, c.bk_mode);
            SetROP2(dc_, c.rop);
            MoveToEx(dc_, line.from.x, line.from.y, nullptr);
            LineTo(dc_, line.to.x, line.to.y);
            // Rows one after another: pixel (x, y) is at y * 64 + x. What the walk does not touch
            // stays white.
            std::vector<COLORREF> want(64 * 64, kWhite);
            // A dot pen puts down 3 pixels and skips 3, a dash pen puts down 18 and skips 6,
            // counted in steps of the walk and not in length along the slant. A solid pen does not
            // use these values.
            const int on = c.style == PS_DOT ? 3 : 18, period = c.style == PS_DOT ? 6 : 24;
            int x = line.from.x, y = line.from.y, step = 0;
            // Bresenham's walk with one error term for both axes; dy is kept negative. From (2, 3)
            // to (61, 20), dx = 59, dy = -17 and err = 42. The first step has e2 = 84, so only x
            // moves and err becomes 25. The second has e2 = 50, which passes both tests, so x and
            // y both move, to (4, 4).
            const int dx = std::abs(line.to.x - x), dy = -std::abs(line.to.y - y);
            const int sx = x < line.to.x ? 1 : -1, sy = y < line.to.y ? 1 : -1;
            int err = dx + dy;
            // The loop ends on reaching the end point and before storing it, as LineTo leaves that
            // pixel out.
            while (x != line.to.x || y != line.to.y) {
                // For a dot pen steps 0, 1 and 2 are ink, 3, 4 and 5 are gap, and 6 is ink again.
                const bool dash = c.style == PS_SOLID || step++ % period < on;
                // A gap takes the back colour only in OPAQUE mode; otherwise the white below must
                // show through.
                if (dash || c.bk_mode == OPAQUE)
                    want[static_cast<size_t>(y * 64 + x)] = dash ? ink : kBack;
                // Taken once before either axis moves. If the second test saw the err changed by
                // the first, the walk would take other steps.
                const int e2 = 2 * err;
                if (e2 >= dy) {
                    err += dy;
                    x += sx;
                }
                if (e2 <= dx) {
                    err += dx;
                    y += sy;
                }
            }
            for (int py = 0; py < 64; ++py)
                for (int px = 0; px < 64; ++px)
                    ASSERT_EQ(At(px, py), want[static_cast<size_t>(py * 64 + px)]) << px << "," << py;
            // The same device context serves the next case, so the modes and the pen are put back
            // here.
            SetROP2(dc_, R2_COPYPEN);
            SetBkMode(dc_, OPAQUE);
            SelectObject(dc_, old);
            DeleteObject(pen);
        }
    }
}

// A slanted line under a moved origin and a clip of one rectangle or of
// two draws the pixels of its walk, moved, that lie inside the clip.
TEST_F(DrawTest, SlantedLinesKeepToTheClipUnderAMovedOrigin) {
    struct Case {
        const char* name;
        RECT first, second; // the clip in device pixels; second empty: one rectangle
    } cases[] = {
        {"one rectangle", {10, 10, 40, 40}, {0, 0, 0, 0}},
        {"two rectangles", {10, 10, 40, 30}, {20, 35, 60, 50}},
    };
    const POINT origin{5, 3};
    // With the origin added these are the device points (3, 63) and (63, 4), so the whole walk
    // stays on the surface and inside the array, although x starts below zero.
    const POINT from{-2, 60}, to{58, 1}; // logical
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
        HRGN clip = CreateRectRgn(c.first.left, c.first.top, c.first.right, c.first.bottom);
        // An empty second rectangle adds no region here, and inside() is false for it at any
        // point.
        if (c.second.right > 0) {
            HRGN other = CreateRectRgn(c.second.left, c.second.top, c.second.right, c.second.bottom);
            CombineRgn(clip, clip, other, RGN_OR);
            // CombineRgn has put the area into clip, so the second region is no longer needed.
            DeleteObject(other);
        }
        // Regions are in device pixels, so the origin moved on the next line must shift the line
        // but not the clip.
        SelectClipRgn(dc_, clip);
        SetViewportOrgEx(dc_, origin.x, origin.y, nullptr);
        MoveToEx(dc_, from.x, from.y, nullptr);
        LineTo(dc_, to.x, to.y);
        // Origin and clip are taken back before reading, since At answers CLR_INVALID for a pixel
        // outside the clip.
        SetViewportOrgEx(dc_, 0, 0, nullptr);
        SelectClipRgn(dc_, nullptr);
        DeleteObject(clip);
        auto inside = [&](int x, int y, const RECT& r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        };
        std::vector<COLORREF> want(64 * 64, kWhite);
        int x = from.x, y = from.y;
        const int dx = std::abs(to.x - x), dy = -std::abs(to.y - y);
        const int sx = x < to.x ? 1 : -1, sy = y < to.y ? 1 : -1;
        int err = dx + dy;
        while (x != to.x || y != to.y) {
            // The walk runs in logical coordinates and is moved only when a pixel is stored; a
            // whole-pixel shift does not change its shape.
            const int px = x + origin.x, py = y + origin.y;
            if (inside(px, py, c.first) || inside(px, py, c.second))
                want[static_cast<size_t>(py * 64 + px)] = kBlack;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
        int drawn = 0;
        for (int py = 0; py < 64; ++py) {
            for (int px = 0; px < 64; ++px) {
                ASSERT_EQ(At(px, py), want[static_cast<size_t>(py * 64 + px)]) << px << "," << py;
                drawn += At(px, py) == kBlack;
            }
        }
        // Without this a line that missed the clip would pass, as both pictures would be white all
        // over.
        EXPECT_GT(drawn, 8) << "the line crosses the clip";
    }
}

// Clips set one after another while a moved origin stays in force cut at
// their own device places, and taking the clip away frees the whole area.
TEST_F(DrawTest, ClipsChangedUnderOneMovedOriginCutAtTheirDevicePlaces) {
    struct Case {
        const char* name;
        RECT first, second; // the clip in device pixels; second empty: one rectangle
    } cases[] = {
        {"one rectangle", {10, 10, 30, 30}, {0, 0, 0, 0}},
        {"two rectangles", {20, 20, 40, 30}, {8, 40, 30, 56}},
    };
    const POINT origin{5, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetViewportOrgEx(dc_, origin.x, origin.y, nullptr);
        // With the origin at (5, 3), logical (-5, -3) is device (0, 0), so this wipes the whole
        // surface and not just the part right of and below the origin.
        PatBlt(dc_, -origin.x, -origin.y, 64, 64, WHITENESS);
        HRGN clip = CreateRectRgn(c.first.left, c.first.top, c.first.right, c.first.bottom);
        if (c.second.right > 0) {
            HRGN other = CreateRectRgn(c.second.left, c.second.top, c.second.right, c.second.bottom);
            CombineRgn(clip, clip, other, RGN_OR);
            DeleteObject(other);
        }
        // Here the origin is already moved when the clip is selected, and the region's numbers
        // must still be read as device pixels.
        SelectClipRgn(dc_, clip);
        // The fill covers the whole surface, so the clip alone decides what turns black.
        PatBlt(dc_, -origin.x, -origin.y, 64, 64, BLACKNESS);
        SelectClipRgn(dc_, nullptr);
        DeleteObject(clip);
        // Unclipped again: a fill of the bottom row reaches every pixel of it.
        PatBlt(dc_, -origin.x, 63 - origin.y, 64, 1, BLACKNESS);
        SetViewportOrgEx(dc_, 0, 0, nullptr);
        auto inside = [](int x, int y, const RECT& r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        };
        // The clips reach down to row 55 at most, so black in row 63 can only come from the fill
        // made after the clip was removed.
        for (int py = 0; py < 64; ++py)
            for (int px = 0; px < 64; ++px)
                ASSERT_EQ(At(px, py) == kBlack,
                          py == 63 || inside(px, py, c.first) || inside(px, py, c.second))
                    << px << "," << py;
    }
}

TEST_F(DrawTest, HatchesRepeatFromTheOriginWhereverAFillStarts) {
    HBRUSH cross = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
    SelectObject(dc_, cross);
    SetBkColor(dc_, RGB(0, 255, 0));
    SetBkMode(dc_, OPAQUE);
    RECT whole{0, 0, 40, 40};
    FillRect(dc_, &whole, cross);
    std::vector<COLORREF> one;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            one.push_back(At(x, y));
            // The pattern is an 8 by 8 cell laid out from the origin: (13, 21) must look like (5,
            // 5).
            ASSERT_EQ(At(x, y), At(x % 8, y % 8)) << x << "," << y;
        }
    }
    // Some pixels are not green and some are not blue, so the fill is not a plain one in either
    // colour.
    EXPECT_NE(CountNot(RGB(0, 255, 0), 8), 0);
    EXPECT_NE(CountNot(RGB(0, 0, 255), 8), 0);
    // Two fills starting at odd places give the same pixels.
    PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
    PatBlt(dc_, 0, 0, 13, 40, PATCOPY);
    // 13 is no multiple of 8. A pattern that began anew at the corner of this fill would be 5
    // columns off.
    PatBlt(dc_, 13, 0, 27, 40, PATCOPY);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(At(x, y), one[static_cast<size_t>(y * 40 + x)]) << x << "," << y;
        }
    }
    // TRANSPARENT leaves the gaps as they were.
    RECT red{0, 0, 40, 40};
    HBRUSH red_brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc_, &red, red_brush);
    SetBkMode(dc_, TRANSPARENT);
    PatBlt(dc_, 0, 0, 40, 40, PATCOPY);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            COLORREF was = one[static_cast<size_t>(y * 40 + x)];
            // The opaque picture in one tells the gaps from the lines: where it was green the red
            // below must have survived, and elsewhere the hatch is blue.
            ASSERT_EQ(At(x, y), was == RGB(0, 255, 0) ? RGB(255, 0, 0) : RGB(0, 0, 255)) << x << "," << y;
        }
    }
    // A stock brush takes the place of cross, which could not be deleted while selected.
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    DeleteObject(cross);
    DeleteObject(red_brush);
}

TEST_F(DrawTest, PatBltOrsAndAndsThePattern) {
    struct Case {
        const char* name;
        DWORD rop;
        // FillRect lays down dest, and pattern is the colour of the selected brush. The operation
        // works on each channel: in the "and" row red is 0xF0 & 0x3C = 0x30, in the "invert" row
        // 0xFF ^ 0x0F = 0xF0.
        COLORREF dest, pattern, want;
    } cases[] = {
        {"or", PATPAINT_DPO, RGB(0xF0, 0x0F, 0x00), RGB(0x0F, 0x00, 0xAA), RGB(0xFF, 0x0F, 0xAA)},
        {"and", PATAND_DPA, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0xFF, 0x0F), RGB(0x30, 0x0F, 0x0F)},
        {"copy", PATCOPY, RGB(1, 2, 3), RGB(9, 8, 7), RGB(9, 8, 7)},
        {"invert", PATINVERT, RGB(0xFF, 0, 0x0F), RGB(0x0F, 0, 0xFF), RGB(0xF0, 0, 0xF0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HBRUSH d = CreateSolidBrush(c.dest), p = CreateSolidBrush(c.pattern);
        RECT r{0, 0, 8, 8};
        FillRect(dc_, &r, d);
        HGDIOBJ old = SelectObject(dc_, p);
        // Covers 2 to 5 both ways, so (1, 1) and (6, 6) are the nearest pixels diagonally outside
        // and must keep dest.
        PatBlt(dc_, 2, 2, 4, 4, c.rop);
        EXPECT_EQ(At(3, 3), c.want);
        EXPECT_EQ(At(1, 1), c.dest);
        EXPECT_EQ(At(6, 6), c.dest);
        SelectObject(dc_, old);
        DeleteObject(d);
        DeleteObject(p);
    }
}

TEST_F(DrawTest, SelectObjectAnswersTheOldObjectAndGuardsSelectedOnes) {
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ first = SelectObject(dc_, red);
    // A pen replaces only the pen, and a device context starts with the stock black one.
    EXPECT_EQ(first, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(red)); // still selected
    EXPECT_EQ(SelectObject(dc_, first), red);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_FALSE(DeleteObject(red)); // stale handle
    // The failed call must also leave the selected pen alone; the CPen check below finds the black
    // pen still in place.
    EXPECT_EQ(SelectObject(dc_, red), nullptr);
    // The framework classes answer objects too.
    CDC* cdc = CDC::FromHandle(dc_);
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* old = cdc->SelectObject(&blue);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_hObject, GetStockObject(BLACK_PEN));
    // The answer is the address of blue itself and not another wrapper for its handle. This also
    // takes blue out of the device context before its destructor deletes the pen.
    EXPECT_EQ(cdc->SelectObject(old), &blue);
}

TEST_F(DrawTest, TextOutOpaqueFillsExactlyItsExtent) {
    LOGFONT lf;
    // A negative height gives the size of the characters themselves, without the leading inside
    // the cell.
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirect(&lf);
    SelectObject(dc_, font);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc_, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    SIZE ext;
    ASSERT_TRUE(GetTextExtentPoint32(dc_, "Hg", 2, &ext));
    EXPECT_GT(ext.cx, 10);
    EXPECT_EQ(ext.cy, tm.tmHeight);
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode == OPAQUE ? "opaque" : "transparent");
        PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
        SetBkMode(dc_, mode);
        SetBkColor(dc_, RGB(0, 255, 0));
        SetTextColor(dc_, RGB(0, 0, 0));
        TextOut(dc_, 10, 20, "Hg", 2);
        int ink = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The text's reference point is the top left corner of its box, and the box has
                // the measured width and height.
                bool inside = x >= 10 && x < 10 + ext.cx && y >= 20 && y < 20 + tm.tmHeight;
                COLORREF c = At(x, y);
                if (!inside) {
                    ASSERT_EQ(c, kWhite) << x << "," << y;
                } else if (mode == OPAQUE) {
                    ASSERT_TRUE(c == RGB(0, 255, 0) || c == kBlack) << x << "," << y; // no antialiasing
                } else {
                    // Green here would mean that the back colour was painted in spite of
                    // TRANSPARENT.
                    ASSERT_TRUE(c == kWhite || c == kBlack) << x << "," << y;
                }
                ink += c == kBlack;
            }
        }
        // Keeps a blank result from passing, since an empty box would satisfy the colour checks
        // above.
        EXPECT_GT(ink, 10);
    }
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// Set up by a lambda because the face name is an array and has to be copied in.
const LOGFONT kArial = [] {
    LOGFONT lf;
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}();

// Each text shows in the colour in force when it is drawn, whatever was
// drawn before it on the same painter: the colour the painter starts with,
// a change and a change back, and a line drawn with a pen of its own.
TEST_F(DrawTest, EachTextShowsInTheTextColourInForceThen) {
    HFONT font = CreateFontIndirect(&kArial);
    SelectObject(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    struct Step {
        COLORREF colour;
        bool lineFirst; // a line in its own pen drawn just before the text
    } steps[] = {{kBlack, false},         {kBlack, false},        {RGB(255, 0, 0), false}, {kBlack, false},
                 {RGB(0, 0, 255), false}, {RGB(0, 0, 255), true}, {kBlack, true}};
    int index = 0;
    // The steps run in order on one device context, so each meets what the last one left. Step 5,
    // counted from 0, asks for blue a second time after a green line; if the line's pen stuck, the
    // text would come out green.
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
        if (step.lineFirst) {
            HGDIOBJ old = SelectObject(dc_, green);
            MoveToEx(dc_, 0, 60, nullptr);
            LineTo(dc_, 64, 60);
            SelectObject(dc_, old);
        }
        SetTextColor(dc_, step.colour);
        TextOut(dc_, 5, 5, "HH", 2);
        int ink = 0, other = 0;
        // Stops at row 50, so the green line at y = 60 is not counted as a wrong colour.
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 64; ++x) {
                const COLORREF c = At(x, y);
                ink += c == step.colour;
                // Blended edge pixels would count here too, so this also demands text without
                // antialiasing.
                other += c != step.colour && c != kWhite;
            }
        }
        EXPECT_GT(ink, 20);
        EXPECT_EQ(other, 0);
    }
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteObject(green);
}

// A font's serial names its object alone, for the whole run: a font made
// from the same description, or made after another was deleted, has one of
// its own; what is no font has none.
TEST_F(DrawTest, AFontSerialNamesOneFontObjectForTheRun) {
    HFONT first = CreateFontIndirect(&kArial);
    HFONT twin = CreateFontIndirect(&kArial);
    const uint64_t a = GetFontSerial(first), b = GetFontSerial(twin);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(GetFontSerial(first), a); // asked again
    std::vector<uint64_t> seen = {a, b};
    for (int i = 0; i < 4; ++i) {
        // Deleted and made again, perhaps in the same place.
        DeleteObject(twin);
        twin = CreateFontIndirect(&kArial);
        const uint64_t again = GetFontSerial(twin);
        EXPECT_NE(again, 0u);
        // The list keeps the serials of the deleted fonts as well, so a serial given out a second
        // time would be found even when its first font is long gone.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), again), 0) << i;
        seen.push_back(again);
    }
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    // The cast gets a pen's handle past the compiler; the kind of object has to be checked at run
    // time. 0 is the answer for what is no font, which is why the real serials above must differ
    // from it.
    EXPECT_EQ(GetFontSerial(reinterpret_cast<HFONT>(pen)), 0u);
    EXPECT_EQ(GetFontSerial(nullptr), 0u);
    DeleteObject(pen);
    DeleteObject(first);
    DeleteObject(twin);
}

TEST_F(DrawTest, FontsComeFromLogicalFontsWithPinnedFaces) {
    struct Case {
        const char* face;
        bool fixed;
    } cases[] = {{"Arial", false}, {"Times New Roman", false}, {"Courier New", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        LOGFONT lf;
        lf.lfHeight = -20;
        std::strcpy(lf.lfFaceName, c.face);
        HFONT f = CreateFontIndirect(&lf);
        SelectObject(dc_, f);
        SIZE narrow, wide;
        GetTextExtentPoint32(dc_, "iiii", 4, &narrow);
        GetTextExtentPoint32(dc_, "WWWW", 4, &wide);
        // Four narrow and four wide letters measure the same only in a face of fixed pitch.
        EXPECT_EQ(narrow.cx == wide.cx, c.fixed);
        TEXTMETRIC tm;
        GetTextMetrics(dc_, &tm);
        EXPECT_GE(tm.tmHeight, 20); // the em height plus leading
        EXPECT_LE(tm.tmHeight, 26);
        // A positive height asks for the cell height.
        lf.lfHeight = tm.tmHeight;
        HFONT cell = CreateFontIndirect(&lf);
        SelectObject(dc_, cell);
        TEXTMETRIC tm2;
        GetTextMetrics(dc_, &tm2);
        // Asking for the cell height just measured has to lead back to a font of about the same
        // size; one pixel is left for rounding.
        EXPECT_NEAR(tm2.tmHeight, tm.tmHeight, 1);
        // Selecting cell already released f, so this one call frees both fonts for deletion.
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
        DeleteObject(cell);
    }
}

TEST(GdiArithmetic, MulDivRoundsLikeTheFontHeightsNeed) {
    struct Case {
        int a, b, c, want;
    } cases[] = {{10, 96, 72, 13}, {12, 96, 72, 16}, {12, 120, 72, 20}, {-10, 96, 72, -13},
                 {1, 1, 2, 1},     {-1, 1, 2, -1},   {5, 5, 0, -1},     {0x7FFFFFFF, 2, 1, -1}};
    // Results are rounded to the nearest whole number, halves away from zero: 10 * 96 / 72 = 13.33
    // gives 13, 1 / 2 gives 1 and -1 / 2 gives -1. Division by zero and a result too large for an
    // int, as in 0x7FFFFFFF * 2, also answer -1, so that value alone does not prove a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
    }
    NONCLIENTMETRICS m;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0));
    EXPECT_STREQ(m.lfMessageFont.lfFaceName, "Arial");
    EXPECT_EQ(m.lfMessageFont.lfPitchAndFamily, FF_SWISS | VARIABLE_PITCH);
    // A size that does not fit the structure must be refused.
    m.cbSize = 4;
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 4, &m, 0));
}

TEST_F(DrawTest, DrawTextBreaksWordsAndMeasures) {
    LOGFONT lf;
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirect(&lf);
    SelectObject(dc_, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc_, &tm);
    SIZE first, both;
    GetTextExtentPoint32(dc_, "Hello", 5, &first);
    GetTextExtentPoint32(dc_, "Hello World", 11, &both);
    struct Case {
        const char* name;
        UINT format;
        // first.cx + 2 has room for "Hello" but not for both words, which forces the break;
        // both.cx + 2 holds the whole text.
        int width;
        int lines;
    } cases[] = {
        {"too wide for one line", 0xC10, first.cx + 2, 2},
        {"fits", 0xC10, both.cx + 2, 1},
        {"single line", DT_CALCRECT | DT_SINGLELINE, first.cx + 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r{5, 5, 5 + c.width, 100};
        // These calls measure: the height is returned and the size is written back into r, which
        // is why r is built anew for each case.
        int h = DrawText(dc_, "Hello World", -1, &r, c.format);
        EXPECT_EQ(h, c.lines * tm.tmHeight);
        EXPECT_EQ(r.bottom - r.top, c.lines * tm.tmHeight);
        // The widest line decides the width, even past the given one.
        SIZE world;
        GetTextExtentPoint32(dc_, "World", 5, &world);
        // Two lines are as wide as the wider word. The single line keeps its full width although
        // only first.cx + 2 was offered.
        EXPECT_EQ(r.right - r.left, c.lines == 2 ? std::max(first.cx, world.cx) : both.cx);
    }
    // Drawn text stays inside its rectangle and centres when asked.
    PatBlt(dc_, 0, 0, 64, 64, WHITENESS);
    SetBkMode(dc_, TRANSPARENT);
    RECT box{0, 0, 64, 40};
    DrawText(dc_, "Hg", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SIZE hg;
    GetTextExtentPoint32(dc_, "Hg", 2, &hg);
    // The division drops an odd pixel on the right and at the bottom: a text 17 wide would start
    // at (64 - 17) / 2 = 23.
    int left = (64 - hg.cx) / 2, top = (40 - tm.tmHeight) / 2;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (At(x, y) != kWhite) {
                ASSERT_TRUE(x >= left && x < left + hg.cx && y >= top && y < top + tm.tmHeight)
                    << x << "," << y;
            }
        }
    }
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST_F(DrawTest, ClipRegionsLimitDrawing) {
    HRGN clip = CreateRectRgn(10, 10, 20, 20);
    // The answers name the shape of the clip: one rectangle is simple, and the hole cut out of its
    // middle on the next line makes it complex.
    EXPECT_EQ(SelectClipRgn(dc_, clip), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(dc_, 12, 12, 14, 14), COMPLEXREGION);
    PatBlt(dc_, 0, 0, 64, 64, BLACKNESS);
    EXPECT_EQ(At(5, 5), CLR_INVALID); // outside the clip: not visible
    EXPECT_EQ(At(12, 12), CLR_INVALID);
    // The clip has to go before the remaining pixels can be read, as those outside it are not
    // visible.
    SelectClipRgn(dc_, nullptr);
    EXPECT_EQ(At(9, 9), kWhite);
    EXPECT_EQ(At(10, 10), kBlack);
    EXPECT_EQ(At(19, 19), kBlack);
    EXPECT_EQ(At(20, 20), kWhite);
    // The fill passed over the hole, but the clip kept it white.
    EXPECT_EQ(At(12, 12), kWhite);
    RECT box;
    // With no clip the box is the whole surface.
    EXPECT_EQ(GetClipBox(dc_, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 64);
    // The region stayed the caller's own after being selected as the clip, so it is deleted here.
    DeleteObject(clip);
}

TEST_F(DrawTest, BlitsCopyAndConvertMonochrome) {
    HDC mem = CreateCompatibleDC(dc_);
    // CreateBitmap wants rows of whole 16-bit words, so the second byte only pads the row of 8
    // pixels.
    HBITMAP mono = CreateBitmap(8, 1, 1, 1, "\xF0\x00"); // four 1 bits, then four 0 bits
    HGDIOBJ old = SelectObject(mem, mono);
    // The colours for a monochrome source come from the destination, so they are set on dc_ and
    // not on mem.
    SetTextColor(dc_, RGB(255, 0, 0));
    SetBkColor(dc_, RGB(0, 0, 255));
    BitBlt(dc_, 0, 0, 8, 1, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(At(0, 0), RGB(0, 0, 255)); // 1: the back colour
    EXPECT_EQ(At(7, 0), RGB(255, 0, 0)); // 0: the text colour
    SelectObject(mem, old);
    // Stretching doubles each pixel.
    HBITMAP colour = CreateCompatibleBitmap(dc_, 2, 1);
    SelectObject(mem, colour);
    SetPixel(mem, 0, 0, RGB(1, 2, 3));
    SetPixel(mem, 1, 0, RGB(4, 5, 6));
    // Columns 0 and 1 take the first source pixel, 2 and 3 the second; the checks look at both
    // sides of the seam.
    StretchBlt(dc_, 0, 4, 4, 1, mem, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(At(1, 4), RGB(1, 2, 3));
    EXPECT_EQ(At(2, 4), RGB(4, 5, 6));
    // Pixels in the colour passed last are skipped, so the first one leaves the white below and
    // only the second is copied.
    TransparentBlt(dc_, 0, 6, 2, 1, mem, 0, 0, 2, 1, RGB(1, 2, 3));
    EXPECT_EQ(At(0, 6), kWhite);
    EXPECT_EQ(At(1, 6), RGB(4, 5, 6));
    // The bitmap is taken out of mem before mem and then the bitmaps are deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(mono);
    DeleteObject(colour);
}

} // namespace
} // namespace plat::testing
