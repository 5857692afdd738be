#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/gdi/paint.h"
#include "platform/ui/mfc_frame.h"
#include "platform/ui/mfc_gdi.h"
#include "platform/ui/scroll_bar.h"
#include "platform/window/caret.h"
#include "tests/platform/gdi/draw_fixture.h"

namespace plat::testing {
namespace {

// A window class with a white class brush whose paint handler fills what
// it may paint with black and records the paint rectangle.
struct Painted {
    int erases = 0;
    int paints = 0;
    RECT rc_paint;
    BOOL erase_flag = FALSE;
};
Painted painted;

LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Log().push_back(Logged{hwnd, message, wparam, lparam, 0});
    if (message == WM_ERASEBKGND) {
        painted.erases++;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        painted.paints++;
        painted.rc_paint = ps.rcPaint;
        painted.erase_flag = ps.fErase;
        RECT all{-100, -100, 1000, 1000};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

class PaintTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        static bool registered = [] {
            WNDCLASS wc;
            wc.lpfnWndProc = PaintingProc;
            wc.lpszClassName = "TestPainted";
            wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        painted = Painted{};
    }
    // A pixel of the client area, read through a client context.
    static COLORREF Client(HWND hwnd, int x, int y) {
        HDC dc = GetDC(hwnd);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hwnd, dc);
        return c;
    }
    static void Fill(HWND hwnd, COLORREF c) {
        HDC dc = GetDC(hwnd);
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, 1000, 1000};
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(hwnd, dc);
    }
};

TEST_F(PaintTest, InvalidateGivesOneEraseAndOnePaintInsideTheRectangle) {
    HWND frame = Frame();
    HWND w = Child(frame, 10, 10, 100, 80, "TestPainted");
    PumpUntilIdle();
    painted = Painted{};
    Fill(w, RGB(255, 0, 0));
    RECT r{20, 10, 40, 30};
    InvalidateRect(w, &r, TRUE);
    PumpUntilIdle();
    EXPECT_EQ(painted.erases, 1);
    EXPECT_EQ(painted.paints, 1);
    EXPECT_TRUE(EqualRect(&painted.rc_paint, &r));
    EXPECT_FALSE(painted.erase_flag); // the class brush erased
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            bool inside = x >= 20 && x < 40 && y >= 10 && y < 30;
            ASSERT_EQ(Client(w, x, y), inside ? RGB(0, 0, 0) : RGB(255, 0, 0)) << x << "," << y;
        }
    }
    // Without erasing no WM_ERASEBKGND is sent.
    InvalidateRect(w, &r, FALSE);
    PumpUntilIdle();
    EXPECT_EQ(painted.erases, 1);
    EXPECT_EQ(painted.paints, 2);
}

TEST_F(PaintTest, AContextOutlivingItsWindowDrawsNothing) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 50, 50, "TestPainted");
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(Rectangle(dc, 0, 0, 10, 10));
    DestroyWindow(w);
    EXPECT_TRUE(Rectangle(dc, 0, 0, 10, 10));
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(GetDC(w), nullptr);
}

TEST_F(PaintTest, ViewsDrawThroughOnDraw) {
    struct View : CView {
        int draws = 0;
        RECT clip{};
        void OnDraw(CDC* dc) override {
            draws++;
            dc->GetClipBox(&clip);
            dc->FillSolidRect(0, 0, 500, 500, RGB(0, 0, 255));
        }
    };
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "doc", WS_POPUP | WS_VISIBLE));
    frame->MoveWindow(RECT{0, 0, 80, 60});
    auto* view = new View;
    ASSERT_TRUE(view->CreateInFrame(frame));
    PumpUntilIdle();
    EXPECT_GE(view->draws, 1);
    RECT client;
    GetClientRect(view->m_hWnd, &client);
    EXPECT_EQ(view->clip.right, client.right);
    EXPECT_EQ(Client(view->m_hWnd, client.right - 1, client.bottom - 1), RGB(0, 0, 255));
    frame->DestroyWindow();
}

// What the window system shows of a top-level window: its surface grabbed.
QImage Shown(HWND hwnd) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        RECT r;
        GetClientRect(hwnd, &r);
        POINT o{0, 0};
        ClientToScreen(hwnd, &o);
        if (widget->isVisible() && widget->geometry() == QRect(o.x, o.y, r.right, r.bottom)) {
            return widget->grab().toImage();
        }
    }
    return QImage();
}

TEST_F(PaintTest, TheSurfaceShowsThePixelsWithTheCaretInverted) {
    HWND w = CreateWindowEx(0, "TestPainted", "", WS_POPUP | WS_VISIBLE, 300, 200, 60, 40, nullptr, nullptr,
                            nullptr, nullptr);
    PumpUntilIdle();
    HDC dc = GetDC(w);
    RECT r{0, 0, 60, 40};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetPixel(dc, 30, 30, RGB(255, 0, 0));
    ReleaseDC(w, dc);
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
    SetCaretPos(5, 5);
    ShowCaret(w);
    PumpUntilIdle();
    QImage shown = Shown(w);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(30, 30) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, 0u); // white inverted
    EXPECT_EQ(shown.pixel(6, 14) & 0xFFFFFF, 0u);
    EXPECT_EQ(shown.pixel(7, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(5, 15) & 0xFFFFFF, 0xFFFFFFu);
    HideCaret(w);
    PumpUntilIdle();
    EXPECT_EQ(Shown(w).pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    // The caret is shown over the pixels, never drawn into them.
    HDC check = GetDC(w);
    EXPECT_EQ(GetPixel(check, 5, 5), RGB(255, 255, 255));
    ReleaseDC(w, check);
    DestroyCaret();
}

// A child window over the middle of its parent: the parent's surface is
// shown around it, piece by piece, each piece from its own place, the
// child's pixels where it stands, and the caret wherever it is.
TEST_F(PaintTest, TheSurfaceShowsItsPixelsAroundAChildWindow) {
    HWND w = CreateWindowEx(0, "TestPainted", "", WS_POPUP | WS_VISIBLE, 300, 200, 80, 60, nullptr, nullptr,
                            nullptr, nullptr);
    HWND child = CreateWindowEx(0, "TestPainted", "", WS_CHILD | WS_VISIBLE, 20, 15, 30, 20, w, nullptr,
                                nullptr, nullptr);
    PumpUntilIdle();
    Fill(w, RGB(0, 0, 255));
    Fill(child, RGB(0, 255, 0));
    HDC dc = GetDC(w);
    struct Mark {
        const char* where;
        int x, y;
        COLORREF color;
    };
    const Mark marks[] = {
        {"above the child", 30, 5, RGB(255, 0, 0)},       {"left of the child", 10, 20, RGB(255, 255, 0)},
        {"right of the child", 60, 30, RGB(255, 0, 255)}, {"below the child", 45, 50, RGB(0, 255, 255)},
        {"under the child", 30, 25, RGB(128, 0, 0)},
    };
    for (const Mark& m : marks)
        SetPixel(dc, m.x, m.y, m.color);
    ReleaseDC(w, dc);
    // In the band above the child: the last piece shown is the one below it.
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
    SetCaretPos(2, 2);
    ShowCaret(w);
    PumpUntilIdle();
    const QImage shown = Shown(w);
    ASSERT_FALSE(shown.isNull());
    struct Expected {
        const char* where;
        int x, y;
        uint32_t rgb;
    };
    const Expected expected[] = {
        {"above the child", 30, 5, 0xFF0000},
        {"left of the child", 10, 20, 0xFFFF00},
        {"right of the child", 60, 30, 0xFF00FF},
        {"below the child", 45, 50, 0x00FFFF},
        {"the child over its parent", 30, 25, 0x00FF00},
        {"the parent's fill", 70, 55, 0x0000FF},
        {"the caret, inverted", 2, 2, 0xFFFF00},
        {"the caret's last pixel", 3, 11, 0xFFFF00},
        {"below the caret", 2, 12, 0x0000FF},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.where);
        EXPECT_EQ(shown.pixel(e.x, e.y) & 0xFFFFFF, e.rgb);
    }
    DestroyCaret();
    DestroyWindow(w);
}

TEST_F(PaintTest, EraseFillsWithTheClassBrushOnlyInThePaintArea) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 50, 50, kLogClass);
    WNDCLASS wc;
    ASSERT_TRUE(GetClassInfo(nullptr, kLogClass, &wc));
    PumpUntilIdle();
    Fill(w, RGB(0, 255, 0));
    // A class without a brush leaves the pixels; the paint says to erase.
    RECT r{0, 0, 10, 10};
    InvalidateRect(w, &r, TRUE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    EXPECT_NE(dc, nullptr);
    EXPECT_TRUE(ps.fErase);
    EndPaint(w, &ps);
    EXPECT_EQ(Client(w, 5, 5), RGB(0, 255, 0));
}

TEST_F(PaintTest, ScrollWindowExMovesPixelsAndInvalidatesWhatItUncovers) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 60, 50, "TestPainted");
    PumpUntilIdle();
    HDC dc = GetDC(w);
    for (int y = 0; y < 50; ++y) {
        HBRUSH b = CreateSolidBrush(RGB(y * 5, 0, 0));
        RECT row{0, y, 60, y + 1};
        FillRect(dc, &row, b);
        DeleteObject(b);
    }
    ReleaseDC(w, dc);
    ValidateRect(w, nullptr);
    RECT update;
    EXPECT_EQ(ScrollWindowEx(w, 0, -10, nullptr, nullptr, nullptr, &update, SW_INVALIDATE), SIMPLEREGION);
    for (int y = 0; y < 40; ++y) {
        ASSERT_EQ(Client(w, 30, y), RGB((y + 10) * 5, 0, 0)) << y;
    }
    RECT want{0, 40, 60, 50};
    EXPECT_TRUE(EqualRect(&update, &want));
    RECT pending;
    ASSERT_TRUE(GetUpdateRect(w, &pending, FALSE));
    EXPECT_TRUE(EqualRect(&pending, &want));
    // A scroll rectangle limits what moves.
    ValidateRect(w, nullptr);
    RECT part{0, 0, 30, 50};
    ScrollWindowEx(w, 0, 5, &part, &part, nullptr, &update, 0);
    EXPECT_EQ(Client(w, 10, 20), RGB((15 + 10) * 5, 0, 0));
    EXPECT_EQ(Client(w, 40, 20), RGB((20 + 10) * 5, 0, 0));
    EXPECT_FALSE(GetUpdateRect(w, &pending, FALSE)); // no SW_INVALIDATE
}

TEST_F(PaintTest, ScrollInfoClampsAndShowsTheBarFromTheClientArea) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 200, 100, "TestPainted");
    RECT before;
    GetClientRect(w, &before);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 100;
    si.nPage = 10;
    si.nPos = 50;
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 50);
    SCROLLINFO got;
    got.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &got));
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nMax, 100);
    struct Case {
        int set, want;
    } cases[] = {{95, 91}, {91, 91}, {-5, 0}, {40, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        SetScrollPos(w, SB_VERT, c.set, TRUE);
        EXPECT_EQ(GetScrollPos(w, SB_VERT), c.want);
    }
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
    RECT after;
    GetClientRect(w, &after);
    EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(after.bottom, before.bottom);
    // A range that fits the page hides the bar, unless asked to keep it.
    si.nMax = 5;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
    si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(PaintTest, ClickOnTheDownArrowSendsLineDownThenEndScroll) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 200, 100, "TestPainted", WS_VSCROLL);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = 100;
    si.nPage = 10;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    PumpUntilIdle();
    Log().clear();
    RECT c;
    GetClientRect(w, &c);
    int bar_x = c.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
    struct Case {
        const char* name;
        int y;
        int code;
    } cases[] = {
        {"down arrow", c.bottom - 3, SB_LINEDOWN},
        {"up arrow", 3, SB_LINEUP},
        {"below the thumb", c.bottom - 25, SB_PAGEDOWN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Log().clear();
        ASSERT_TRUE(test::InjectClick(w, bar_x, k.y, MK_LBUTTON, false));
        PumpUntilIdle();
        std::vector<Logged> scrolls = Of(w, WM_VSCROLL, WM_VSCROLL);
        ASSERT_EQ(scrolls.size(), 2u);
        EXPECT_EQ(LOWORD(scrolls[0].wparam), k.code);
        EXPECT_EQ(LOWORD(scrolls[1].wparam), SB_ENDSCROLL);
        EXPECT_EQ(scrolls[0].lparam, 0);
    }
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0); // the owner moves the position
}

TEST_F(PaintTest, DraggingTheThumbTracksThenSetsThePosition) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 200, 134, "TestPainted", WS_VSCROLL);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = 99;
    si.nPage = 10;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    PumpUntilIdle();
    Log().clear();
    RECT c;
    GetClientRect(w, &c);
    int x = c.right + 8, arrow = GetSystemMetrics(SM_CXVSCROLL);
    // The track is 100 pixels; the thumb 10 of them, at the top.
    using test::MouseAction;
    ASSERT_TRUE(test::InjectMouse(w, MouseAction::kPress, x, arrow + 5, MK_LBUTTON, 0));
    PumpUntilIdle();
    test::InjectMouse(w, MouseAction::kMove, x, arrow + 50, MK_LBUTTON, 0);
    PumpUntilIdle();
    test::InjectMouse(w, MouseAction::kRelease, x, arrow + 95 + 50, 0, 0);
    PumpUntilIdle();
    std::vector<Logged> scrolls = Of(w, WM_VSCROLL, WM_VSCROLL);
    ASSERT_EQ(scrolls.size(), 4u);
    EXPECT_EQ(LOWORD(scrolls[0].wparam), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(scrolls[0].wparam), 0);
    EXPECT_EQ(LOWORD(scrolls[1].wparam), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(scrolls[1].wparam), 45); // 45 of 90 pixels down
    EXPECT_EQ(LOWORD(scrolls[2].wparam), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(scrolls[2].wparam), 90); // held at the end
    EXPECT_EQ(LOWORD(scrolls[3].wparam), SB_ENDSCROLL);
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(w, SB_VERT, &si);
    EXPECT_EQ(si.nTrackPos, 90);
}

TEST_F(PaintTest, ScrollBarControlsNotifyTheirParent) {
    HWND frame = Frame();
    HWND parent = Child(frame, 0, 0, 200, 150);
    HWND bar = CreateWindowEx(0, kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 100,
                              parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = 50;
    si.nPage = 5;
    si.nPos = 20;
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
    PumpUntilIdle();
    Log().clear();
    ASSERT_TRUE(test::InjectClick(bar, 8, 95, MK_LBUTTON, false));
    PumpUntilIdle();
    std::vector<Logged> scrolls = Of(parent, WM_VSCROLL, WM_VSCROLL);
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(LOWORD(scrolls[0].wparam), SB_LINEDOWN);
    EXPECT_EQ(scrolls[0].lparam, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(LOWORD(scrolls[1].wparam), SB_ENDSCROLL);
    // The bar draws itself: its arrows in the face colour.
    EXPECT_EQ(Client(bar, 8, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Client(bar, 3, 2), GetSysColor(COLOR_BTNFACE));
}

TEST_F(PaintTest, FrameMarginsAreWhatTheNonClientPaintDraws) {
    HWND frame = Frame();
    struct Case {
        const char* name;
        DWORD style, ex_style;
        int left, top;
        COLORREF edge; // the pixel just left of the client area
    } cases[] = {
        {"border", WS_BORDER, 0, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER),
         GetSysColor(COLOR_WINDOWFRAME)},
        {"client edge", 0, WS_EX_CLIENTEDGE, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE),
         GetSysColor(COLOR_3DDKSHADOW)},
        {"document frame", WS_CAPTION | WS_THICKFRAME, 0, GetSystemMetrics(SM_CXFRAME),
         GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION), GetSysColor(COLOR_BTNFACE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = CreateWindowEx(c.ex_style, "TestPainted", "doc", WS_CHILD | WS_VISIBLE | c.style, 5, 5, 120,
                                90, frame, nullptr, nullptr, nullptr);
        PumpUntilIdle();
        POINT origin{0, 0};
        MapWindowPoints(w, frame, &origin, 1);
        EXPECT_EQ(origin.x - 5, c.left);
        EXPECT_EQ(origin.y - 5, c.top);
        HDC wdc = GetWindowDC(w);
        if ((c.style & WS_CAPTION) == WS_CAPTION) {
            EXPECT_EQ(GetPixel(wdc, 60, c.top - 2), GetSysColor(COLOR_ACTIVECAPTION));
        }
        // The client paint (black) starts exactly at the margin.
        EXPECT_EQ(GetPixel(wdc, c.left, c.top), RGB(0, 0, 0));
        EXPECT_EQ(GetPixel(wdc, c.left - 1, c.top + 5), c.edge);
        ReleaseDC(w, wdc);
        DestroyWindow(w);
    }
}

// A document's caption is drawn by us: a new title must show at once, and
// the same title again gives the same pixels.
TEST_F(PaintTest, ANewTitleRepaintsTheCaptionOfAChildAtOnce) {
    HWND frame = Frame();
    HWND w =
        CreateWindowEx(0, "TestPainted", "Orders of Ada", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME,
                       5, 5, 300, 90, frame, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    const int top = GetSystemMetrics(SM_CYFRAME);
    const int height = GetSystemMetrics(SM_CYCAPTION);
    auto caption = [&] {
        std::vector<COLORREF> pixels;
        HDC wdc = GetWindowDC(w);
        for (int y = top; y < top + height - 1; ++y)
            for (int x = 0; x < 300; ++x)
                pixels.push_back(GetPixel(wdc, x, y));
        ReleaseDC(w, wdc);
        return pixels;
    };
    const std::vector<COLORREF> first = caption();
    ASSERT_TRUE(SetWindowText(w, "Orders of Grace Hopper and more"));
    EXPECT_NE(caption(), first) << "the caption still shows the old title";
    ASSERT_TRUE(SetWindowText(w, "Orders of Ada"));
    EXPECT_EQ(caption(), first);
    DestroyWindow(w);
}

} // namespace
} // namespace plat::testing
