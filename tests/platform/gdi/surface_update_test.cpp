#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstring>
#include <functional>
#include <string>

#include "platform/gdi/paint.h"
#include "platform/window/caret.h"
#include "platform/window/window.h"
#include "tests/platform/gdi/draw_fixture.h"

// A surface is told to show again only what a drawing changed. Each case
// runs a sequence of drawings, scrolls, moves, resizes and caret changes on
// a framed window with a bordered child, lets the surfaces show what they
// were told, and compares what the window system holds with what it holds
// once every surface has shown itself anew from its pixels.
namespace plat::testing {
namespace {

constexpr const char* kStripedClass = "TestStriped";

// The colour a striped window gives the client pixel (x, y): bands that
// show where a moved pixel came from.
COLORREF StripeAt(HWND hwnd, int x, int y) {
    const int seed = static_cast<int>(reinterpret_cast<uintptr_t>(hwnd) & 0x3F);
    return RGB((x * 7 + seed) & 0xFF, (y * 5) & 0xFF, ((x / 8 + y / 8) * 40) & 0xFF);
}

// Set: a paint moves the caret when it is half done, which shows the
// surface what was drawn so far.
bool caret_moved_in_paint = false;

// Paints what it is asked to paint with its stripes, in 4 x 4 blocks.
LRESULT StripedProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) {
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const int half = (ps.rcPaint.top + ps.rcPaint.bottom) / 2;
    for (int y = ps.rcPaint.top & ~3; y < ps.rcPaint.bottom; y += 4) {
        if (caret_moved_in_paint && y >= half && y < half + 4) {
            SetCaretPos(y % 50, y % 30);
        }
        for (int x = ps.rcPaint.left & ~3; x < ps.rcPaint.right; x += 4) {
            HBRUSH b = CreateSolidBrush(StripeAt(hwnd, x, y));
            RECT r{x, y, x + 4, y + 4};
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
    }
    EndPaint(hwnd, &ps);
    return 0;
}

// The windows of a case: a captioned frame with a child that has a border.
struct Scene {
    HWND frame = nullptr;
    HWND child = nullptr;
};

// What the window system holds for the frame: its surface with the child's
// inside, as last shown (no surface is asked to paint for this).
QImage Held(HWND frame) {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(GetWindowSystemId(frame)).toImage() : QImage();
}

// Lets the surfaces show what they were told to.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        PumpUntilIdle();
        QCoreApplication::processEvents();
    }
}

// Every surface shows all of its pixels again, as a window system that was
// never told anything narrower would.
void ShowEverythingAnew() {
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->update();
    }
    Settle();
}

// The pixels in which two images differ, with the first one named.
std::string Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return "sizes differ";
    }
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
                if (count++ == 0) {
                    first = " first at " + std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}

// Draws with a client context of the window and releases it.
void WithDC(HWND hwnd, const std::function<void(HDC)>& draw) {
    HDC dc = GetDC(hwnd);
    draw(dc);
    ReleaseDC(hwnd, dc);
}

HFONT ItalicFont(int em) {
    LOGFONT lf;
    lf.lfHeight = -em;
    lf.lfItalic = 1;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "Liberation Serif");
    return CreateFontIndirect(&lf);
}

struct Case {
    const char* name;
    std::function<void(const Scene&)> run;
};

const Case kCases[] = {
    {"one-pixel lines, solid and dashed",
     [](const Scene& s) {
         WithDC(s.frame, [](HDC dc) {
             MoveToEx(dc, 10, 10, nullptr);
             LineTo(dc, 150, 90);
             HPEN dash = CreatePen(PS_DASH, 1, RGB(200, 0, 0));
             HGDIOBJ old = SelectObject(dc, dash);
             MoveToEx(dc, 200, 30, nullptr);
             LineTo(dc, 20, 120);
             SelectObject(dc, old);
             DeleteObject(dash);
         });
     }},
    {"a wide pen: a line's round caps, a rectangle's outline, an ellipse",
     [](const Scene& s) {
         WithDC(s.frame, [](HDC dc) {
             HPEN wide = CreatePen(PS_SOLID, 11, RGB(0, 0, 160));
             HGDIOBJ old = SelectObject(dc, wide);
             MoveToEx(dc, 30, 140, nullptr);
             LineTo(dc, 90, 150);
             Rectangle(dc, 120, 20, 160, 60);
             Ellipse(dc, 170, 100, 230, 150);
             POINT tri[] = {{240, 20}, {300, 60}, {250, 90}};
             Polygon(dc, tri, 3);
             SelectObject(dc, old);
             DeleteObject(wide);
         });
     }},
    {"italic text whose glyphs stand out of their cells",
     [](const Scene& s) {
         WithDC(s.frame, [](HDC dc) {
             HFONT font = ItalicFont(48);
             HGDIOBJ old = SelectObject(dc, font);
             SetBkMode(dc, TRANSPARENT);
             SetTextColor(dc, RGB(120, 0, 120));
             TextOut(dc, 40, 30, "fjf", 3);
             SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
             TextOut(dc, 300, 140, "Wff", 3);
             SetTextAlign(dc, TA_LEFT | TA_TOP);
             SelectObject(dc, old);
             DeleteObject(font);
         });
     }},
    {"texts boxed, spaced, cut to a rectangle and laid out",
     [](const Scene& s) {
         WithDC(s.frame, [](HDC dc) {
             HFONT font = ItalicFont(20);
             HGDIOBJ old = SelectObject(dc, font);
             SetBkMode(dc, OPAQUE);
             SetBkColor(dc, RGB(255, 255, 0));
             TextOut(dc, 10, 150, "opaque", 6);
             const int dx[] = {14, -6, 30, 9};
             ExtTextOut(dc, 120, 40, 0, nullptr, "fgjW", 4, dx);
             RECT cut{60, 90, 110, 104};
             ExtTextOut(dc, 50, 85, ETO_CLIPPED | ETO_OPAQUE, &cut, "clipped", 7, nullptr);
             RECT box{150, 100, 290, 170};
             SetBkMode(dc, TRANSPARENT);
             DrawText(dc, "laid out in &lines that wrap", -1, &box, DT_WORDBREAK | DT_CENTER);
             SelectObject(dc, old);
             DeleteObject(font);
         });
     }},
    {"fills, inversions, frames and single pixels",
     [](const Scene& s) {
         WithDC(s.frame, [](HDC dc) {
             RECT r{5, 5, 60, 40};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
             RECT inv{40, 30, 90, 80};
             InvertRect(dc, &inv);
             RECT frame{100, 120, 170, 160};
             FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
             DrawFocusRect(dc, &frame);
             PatBlt(dc, 200, 10, 30, 30, DSTINVERT);
             SetPixel(dc, 310, 170, RGB(255, 0, 0));
         });
     }},
    {"blits onto the window, stretched, from itself and see-through",
     [](const Scene& s) {
         HDC screen = GetDC(nullptr);
         HDC mem = CreateCompatibleDC(screen);
         HBITMAP bm = CreateCompatibleBitmap(screen, 20, 20);
         HGDIOBJ old = SelectObject(mem, bm);
         PatBlt(mem, 0, 0, 20, 20, BLACKNESS);
         RECT dot{5, 5, 15, 15};
         FillRect(mem, &dot, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
         WithDC(s.frame, [&](HDC dc) {
             BitBlt(dc, 30, 30, 20, 20, mem, 0, 0, SRCCOPY);
             StretchBlt(dc, 100, 20, 60, 30, mem, 0, 0, 20, 20, SRCINVERT);
             TransparentBlt(dc, 200, 120, 40, 40, mem, 0, 0, 20, 20, RGB(0, 0, 0));
             BitBlt(dc, 250, 10, 50, 40, dc, 0, 0, SRCCOPY);
         });
         SelectObject(mem, old);
         DeleteObject(bm);
         DeleteDC(mem);
         ReleaseDC(nullptr, screen);
     }},
    {"scrolls: a part under a clip, the whole client, a child's",
     [](const Scene& s) {
         RECT part{20, 20, 200, 120};
         RECT clip{30, 30, 180, 100};
         ScrollWindowEx(s.frame, 7, -11, &part, &clip, nullptr, nullptr, 0);
         Settle();
         // Down only: what it uncovers is one band, painted alone.
         ScrollWindowEx(s.frame, 0, 9, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
         UpdateWindow(s.frame);
         ScrollWindowEx(s.child, 0, 6, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
         UpdateWindow(s.child);
     }},
    {"a scroll that takes the child along",
     [](const Scene& s) {
         WithDC(s.frame, [](HDC dc) {
             RECT r{0, 0, 40, 40};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         });
         Settle();
         ScrollWindow(s.frame, 12, 0, nullptr, nullptr);
         UpdateWindow(s.frame);
     }},
    {"clipped drawing: a rectangle, a region with a hole, a moved origin",
     [](const Scene& s) {
         WithDC(s.frame, [](HDC dc) {
             IntersectClipRect(dc, 40, 40, 120, 90);
             RECT all{0, 0, 1000, 1000};
             FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
             HRGN outer = CreateRectRgn(150, 20, 300, 160);
             HRGN hole = CreateRectRgn(180, 50, 260, 120);
             CombineRgn(outer, outer, hole, RGN_DIFF);
             SelectClipRgn(dc, outer);
             FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
             SelectClipRgn(dc, nullptr);
             DeleteObject(outer);
             DeleteObject(hole);
             SetViewportOrgEx(dc, 60, 100, nullptr);
             RECT small{0, 0, 25, 25};
             FillRect(dc, &small, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         });
         // The child's frame, through a context of its whole window.
         HDC wdc = GetWindowDC(s.child);
         RECT edge{0, 0, 6, 6};
         FillRect(wdc, &edge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         ReleaseDC(s.child, wdc);
     }},
    {"the caret: shown, blinking, drawn under, moved, taken by another window",
     [](const Scene& s) {
         ASSERT_TRUE(CreateCaret(s.frame, nullptr, 3, 16));
         SetCaretPos(40, 40);
         ShowCaret(s.frame);
         Settle();
         HideCaret(s.frame);
         Settle();
         ShowCaret(s.frame);
         Settle();
         WithDC(s.frame, [](HDC dc) {
             RECT r{41, 30, 60, 50};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         });
         Settle();
         SetCaretPos(150, 90);
         Settle();
         // A caret made for the child leaves the frame's behind.
         ASSERT_TRUE(CreateCaret(s.child, nullptr, 2, 10));
         SetCaretPos(5, 5);
         ShowCaret(s.child);
         Settle();
         WithDC(s.frame, [](HDC dc) { SetPixel(dc, 300, 10, RGB(0, 0, 0)); });
     }},
    {"a paint that moves the caret halfway",
     [](const Scene& s) {
         ASSERT_TRUE(CreateCaret(s.frame, nullptr, 2, 12));
         ShowCaret(s.frame);
         Settle();
         // White first, so that the paint changes every pixel it paints.
         WithDC(s.frame, [](HDC dc) {
             RECT r{0, 0, 400, 300};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
         });
         Settle();
         caret_moved_in_paint = true;
         RECT r{20, 20, 200, 150};
         InvalidateRect(s.frame, &r, FALSE);
         UpdateWindow(s.frame);
         caret_moved_in_paint = false;
     }},
    {"the child moved and resized, then drawn beside",
     [](const Scene& s) {
         SetWindowPos(s.child, nullptr, 150, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         Settle();
         SetWindowPos(s.child, nullptr, 0, 0, 120, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         UpdateWindow(s.child);
         WithDC(s.frame, [](HDC dc) {
             RECT r{100, 50, 200, 70};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         });
     }},
    {"the frame resized larger and smaller, with exposes painted",
     [](const Scene& s) {
         SetWindowPos(s.frame, nullptr, 0, 0, 420, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         UpdateWindow(s.frame);
         Settle();
         SetWindowPos(s.frame, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         RECT r{10, 10, 80, 40};
         InvalidateRect(s.frame, &r, FALSE);
         UpdateWindow(s.frame);
         WithDC(s.frame, [](HDC dc) {
             MoveToEx(dc, 0, 0, nullptr);
             LineTo(dc, 280, 150);
         });
     }},
};

class SurfaceUpdateTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        static const bool registered = [] {
            WNDCLASS wc;
            wc.lpfnWndProc = StripedProc;
            wc.lpszClassName = kStripedClass;
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
    }

    Scene Make() {
        Scene s;
        s.frame = CreateWindowEx(0, kStripedClass, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 80, 360,
                                 260, nullptr, nullptr, nullptr, nullptr);
        s.child = CreateWindowEx(0, kStripedClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 60, 110, 90, 50,
                                 s.frame, nullptr, nullptr, nullptr);
        Settle();
        return s;
    }
};

TEST_F(SurfaceUpdateTest, WhatASurfaceShowsIsWhatShowingItWholeAnewShows) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s = Make();
        ASSERT_FALSE(Held(s.frame).isNull());
        c.run(s);
        Settle();
        const QImage told = Held(s.frame);
        ShowEverythingAnew();
        const QImage whole = Held(s.frame);
        EXPECT_EQ(Differences(told, whole), "");
        DestroyCaret();
        DestroyWindow(s.frame);
        Settle();
    }
}

// The comparison above sees a drawing that no surface was told of: pixels
// drawn through a context not yet released are held back until showing
// everything anew brings them out.
TEST_F(SurfaceUpdateTest, ADrawingNoSurfaceWasToldOfIsSeenMissing) {
    Scene s = Make();
    HDC dc = GetDC(s.frame);
    RECT r{20, 20, 60, 50};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    Settle();
    const QImage told = Held(s.frame);
    ShowEverythingAnew();
    EXPECT_NE(Differences(told, Held(s.frame)), "");
    ReleaseDC(s.frame, dc);
    DestroyWindow(s.frame);
}

} // namespace
} // namespace plat::testing
