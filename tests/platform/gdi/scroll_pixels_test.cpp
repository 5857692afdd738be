/*
 * Checks ScrollWindowEx pixel by pixel against a simple model of the move. Each case gives a new
 * window a client area of exactly 60 x 40, colours it by position and reads it before and after
 * the scroll. The expected picture is worked out from the first reading and the case's rectangles.
 */
#include <string>
#include <vector>

#include "platform/gdi/paint.h"
#include "tests/platform/gdi/draw_fixture.h"

// Scrolling moves a window's pixels as copying the scrolled area aside and
// drawing it back moved, cut to the clip, would: each pixel of the clip
// that the moved area covers takes the pixel it came from, every other
// pixel keeps its own.
namespace plat::testing {
namespace {

constexpr int kWidth = 60;
constexpr int kHeight = 40;

// Red and green stay below 256 (59 * 4 = 236, 39 * 6 = 234), so they alone tell every position
// apart; just blue needs the mask.
COLORREF Seed(int x, int y) {
    return RGB(x * 4, y * 6, (x * 3 + y * 5) & 0xFF);
}

// Row by row, so pixel (x, y) is at y * kWidth + x.
std::vector<COLORREF> ClientPixels(HWND hwnd) {
    std::vector<COLORREF> out;
    HDC dc = GetDC(hwnd);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            out.push_back(GetPixel(dc, x, y));
        }
    }
    ReleaseDC(hwnd, dc);
    return out;
}

// The flags tell whether a rectangle is passed at all; without one the call gets null, not an
// empty rectangle.
struct ScrollCase {
    const char* name;
    int dx, dy;
    bool has_scroll, has_clip;
    RECT scroll, clip;
};

const ScrollCase kScrolls[] = {
    {"up, the whole client", 0, -7, false, false, {}, {}},
    {"down, the whole client", 0, 9, false, false, {}, {}},
    {"left and up", -5, -3, false, false, {}, {}},
    {"right and down", 11, 4, false, false, {}, {}},
    {"right only, rows moved onto themselves", 3, 0, false, false, {}, {}},
    {"down, a part", 0, 6, true, false, {10, 5, 45, 30}, {}},
    {"left and down, a part cut by a clip", -4, 2, true, true, {5, 5, 50, 35}, {8, 0, 40, 25}},
    {"up, a clip reaching past the part", 2, -5, true, true, {20, 10, 50, 30}, {0, 0, 60, 40}},
    {"further than the area is long", 0, 50, false, false, {}, {}},
};

class ScrollPixelsTest : public DrawTest {};

TEST_F(ScrollPixelsTest, EachPixelOfTheClipTakesThePixelItCameFrom) {
    for (const ScrollCase& c : kScrolls) {
        SCOPED_TRACE(c.name);
        // A frame, so that the client area lies inside the window's pixels.
        HWND w = CreateWindowEx(0, kLogClass, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
        RECT outer, client;
        GetWindowRect(w, &outer);
        GetClientRect(w, &client);
        // The frame's thickness is the outer size less the client's, whose left and top are 0. If
        // 100 outside left 92 inside, the new width would be 60 + 8 = 68.
        SetWindowPos(w, nullptr, 0, 0, kWidth + (outer.right - outer.left) - client.right,
                     kHeight + (outer.bottom - outer.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(w, &client);
        ASSERT_EQ(client.right, kWidth);
        ASSERT_EQ(client.bottom, kHeight);
        HDC dc = GetDC(w);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                SetPixel(dc, x, y, Seed(x, y));
            }
        }
        ReleaseDC(w, dc);
        const std::vector<COLORREF> before = ClientPixels(w);
        ASSERT_EQ(before[5 * kWidth + 7], Seed(7, 5));

        // With flags 0 nothing is invalidated, so uncovered pixels keep their old colour, as the
        // model expects.
        ScrollWindowEx(w, c.dx, c.dy, c.has_scroll ? &c.scroll : nullptr, c.has_clip ? &c.clip : nullptr,
                       nullptr, nullptr, 0);
        const std::vector<COLORREF> after = ClientPixels(w);

        RECT area = client, limit;
        if (c.has_scroll) {
            IntersectRect(&area, &c.scroll, &client);
        }
        // The clip is cut to the area as well: {0, 0, 60, 40} over {20, 10, 50, 30} leaves just
        // the latter.
        limit = area;
        if (c.has_clip) {
            IntersectRect(&limit, &c.clip, &area);
        }
        int wrong = 0;
        std::string first;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // With dx -4, dy 2 and the area {5, 5, 50, 35}, pixel (10, 8) comes from (14, 6)
                // and takes its colour; (10, 6) would come from (14, 4), above the area, and keeps
                // its own.
                const int sx = x - c.dx, sy = y - c.dy;
                const bool in_limit = x >= limit.left && x < limit.right && y >= limit.top && y < limit.bottom;
                const bool from_area = sx >= area.left && sx < area.right && sy >= area.top && sy < area.bottom;
                // The source may lie outside the client, so before is indexed with it after
                // from_area holds.
                const COLORREF want = in_limit && from_area ? before[sy * kWidth + sx] : before[y * kWidth + x];
                if (after[y * kWidth + x] != want && wrong++ == 0) {
                    first = std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "first at " << first;
        DestroyWindow(w);
    }
}

} // namespace
} // namespace plat::testing
