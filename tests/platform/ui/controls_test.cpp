/*
 * Tests the buttons, static frames, tab controls, tool tips and edit fields by sending them window
 * messages and injected mouse input, then looking at their state, their pixels and what their
 * parent was told. The fixture's parent window logs its messages, and Commands and Notices read
 * that log back as ids and codes. Input is queued, so a test pumps until idle before it checks,
 * and clears the log first where creation messages would otherwise count. Some tests use CWnd
 * objects instead, to see whether the parent or the control handles a notification.
 */
#include <QApplication>
#include <QImage>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/ui/tab_control.h"
#include "tests/platform/gdi/draw_fixture.h"

namespace plat::testing {
namespace {

// A parent whose answer to TCN_SELCHANGING a test chooses.
LRESULT notify_answer = 0;

// Logs each message, and for WM_NOTIFY replaces the logged parameters with the sender's id and the
// notice code. The NMHDR belongs to the sender and may be gone once the call returns, so the log
// must not keep its pointer.
LRESULT CALLBACK_NotifyParentProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Log().push_back(Logged{hwnd, message, wparam, lparam, 0});
    if (message == WM_NOTIFY) {
        const auto* nm = reinterpret_cast<const NMHDR*>(lparam);
        Log().back().wparam = nm->idFrom;
        // Notice codes are negative numbers held unsigned; the low 16 bits keep the expected
        // values short, such as 0xFDD8 for TCN_SELCHANGING.
        Log().back().lparam = static_cast<LPARAM>(nm->code & 0xFFFF);
        // Only the question before a tab change gets the chosen answer; a nonzero one refuses the
        // change.
        return nm->code == TCN_SELCHANGING ? notify_answer : 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

class ControlsTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        WNDCLASS wc;
        wc.lpfnWndProc = CALLBACK_NotifyParentProc;
        wc.lpszClassName = "TestNotifyParent";
        RegisterClass(&wc);
        // The answer is a namespace variable and outlives a test, so each test starts again from
        // "allowed".
        notify_answer = 0;
        parent_ = CreateWindowEx(0, "TestNotifyParent", "parent", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    }
    // Makes a visible child of the parent window. For a child window the menu parameter carries
    // the control's id, which comes back in its notifications. The caller pumps if it needs the
    // first paint done.
    HWND Control(const char* cls, DWORD style, int x, int y, int cx, int cy, int id, const char* text = "") {
        return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    }
    // The WM_COMMAND notifications the parent got, as (id, code) pairs.
    std::vector<std::pair<int, int>> Commands() const {
        std::vector<std::pair<int, int>> out;
        for (const Logged& l : Of(parent_, WM_COMMAND, WM_COMMAND)) {
            // WM_COMMAND packs the control's id in the low word and the notification code in the
            // high word.
            out.emplace_back(LOWORD(l.wparam), HIWORD(l.wparam));
        }
        return out;
    }
    // The WM_NOTIFY codes (low 16 bits) the parent got.
    std::vector<int> Notices() const {
        std::vector<int> out;
        for (const Logged& l : Of(parent_, WM_NOTIFY, WM_NOTIFY)) {
            out.push_back(static_cast<int>(l.lparam));
        }
        return out;
    }
    // Presses and releases the left button at a point in the window's own coordinates, and returns
    // when the resulting messages have been handled.
    void Click(HWND hwnd, int x, int y) {
        test::InjectClick(hwnd, x, y, MK_LBUTTON, false);
        PumpUntilIdle();
    }

    HWND parent_ = nullptr;
};

struct ClickCase {
    const char* name;
    DWORD type;
    // What BM_GETCHECK gives after one click: 1 only for the types that change their own check
    // mark.
    LRESULT check_after_click;
};

TEST_F(ControlsTest, AClickSendsBnClickedAndOnlyAutomaticButtonsCheckThemselves) {
    const ClickCase cases[] = {
        {"check box", BS_CHECKBOX, 0},       {"automatic check box", BS_AUTOCHECKBOX, 1},
        {"radio button", BS_RADIOBUTTON, 0}, {"automatic radio button", BS_AUTORADIOBUTTON, 1},
        {"push button", BS_PUSHBUTTON, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND b = Control(kButtonClass, c.type, 10, 10, 100, 20, 7, "Box");
        PumpUntilIdle();
        // Drops what creation and the first paint logged, so that exactly one command is left to
        // find.
        Log().clear();
        Click(b, 5, 5);
        EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{7, BN_CLICKED}}));
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.check_after_click);
        SendMessage(b, BM_SETCHECK, BST_CHECKED, 0);
        // BM_SETCHECK sets the plain check box and radio button too, but a push button has no
        // check state and stays at 0.
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.type == BS_PUSHBUTTON ? 0 : 1);
        DestroyWindow(b);
    }
}

TEST_F(ControlsTest, AReleaseOutsideTheButtonIsNoClick) {
    HWND b = Control(kButtonClass, BS_PUSHBUTTON, 10, 10, 100, 20, 7, "OK");
    PumpUntilIdle();
    Log().clear();
    test::InjectMouse(b, test::MouseAction::kPress, 5, 5, MK_LBUTTON, 0);
    PumpUntilIdle();
    EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // x = 200 is outside the 100 wide button, yet the move still goes to it, as it does while a
    // button holds the mouse. The pushed look must go while the pointer is outside.
    test::InjectMouse(b, test::MouseAction::kMove, 200, 5, MK_LBUTTON, 0);
    PumpUntilIdle();
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    test::InjectMouse(b, test::MouseAction::kRelease, 200, 5, MK_LBUTTON, 0);
    PumpUntilIdle();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ControlsTest, AutomaticRadioButtonsUncheckTheirGroupOnly) {
    // The style bit that starts a group: a and b form the first, c begins the second.
    constexpr DWORD kGroup = 0x00020000;
    HWND a = Control(kButtonClass, BS_AUTORADIOBUTTON | kGroup, 10, 10, 80, 20, 1, "a");
    HWND b = Control(kButtonClass, BS_AUTORADIOBUTTON, 10, 40, 80, 20, 2, "b");
    HWND c = Control(kButtonClass, BS_AUTORADIOBUTTON | kGroup, 10, 70, 80, 20, 3, "c");
    PumpUntilIdle();
    // Checks a and c by message, so that the click on b has one button to uncheck in its own group
    // and one to leave alone in the next.
    SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(c, BM_SETCHECK, BST_CHECKED, 0);
    Click(b, 5, 5);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), 1); // another group
}

// An owner-drawn button that notes the states it is drawn in.
class NotingButton : public CButton {
public:
    void DrawItem(DRAWITEMSTRUCT* item) override {
        states.push_back(item->itemState);
        EXPECT_EQ(item->CtlType, ODT_BUTTON);
        // The button spans 10 to 70 in its parent, so its own rectangle ends at 60: the item is
        // given in the button's coordinates.
        EXPECT_EQ(item->rcItem.right, 60);
    }
    std::vector<UINT> states;
};

// A parent object that notes the notifications it handles itself.
class NotingParent : public CWnd {
public:
    // Notes a message before passing it on, so a message that was handled earlier, by the control,
    // leaves no entry. WM_COMMAND and WM_DRAWITEM are noted by message number, WM_NOTIFY by the
    // low 16 bits of its code.
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_COMMAND || message == WM_DRAWITEM || message == WM_NOTIFY) {
            seen.push_back(message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lparam)->code & 0xFFFF
                                                : message);
        }
        return CWnd::WindowProc(message, wparam, lparam);
    }
    std::vector<UINT> seen;
};

TEST_F(ControlsTest, AnOwnerDrawnButtonIsDrawnSelectedWhilePressed) {
    NotingParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    NotingButton button;
    ASSERT_TRUE(button.Create("Go", BS_OWNERDRAW | WS_VISIBLE, RECT{10, 10, 70, 30}, &parent, 5));
    PumpUntilIdle();
    ASSERT_FALSE(button.states.empty()); // the first paint
    // Forgets the first paint, so the states below can come only from the press.
    button.states.clear();
    test::InjectMouse(button.m_hWnd, test::MouseAction::kPress, 5, 5, MK_LBUTTON, 0);
    PumpUntilIdle();
    ASSERT_FALSE(button.states.empty());
    EXPECT_TRUE(button.states.back() & ODS_SELECTED);
    test::InjectMouse(button.m_hWnd, test::MouseAction::kRelease, 5, 5, MK_LBUTTON, 0);
    PumpUntilIdle();
    EXPECT_FALSE(button.states.back() & ODS_SELECTED);
    EXPECT_TRUE(button.states.back() & ODS_FOCUS); // a click gives the focus
    // The drawing was the button's; the click still reached the parent.
    EXPECT_EQ(parent.seen, (std::vector<UINT>{WM_COMMAND}));
    // The button goes before its parent. Both objects live on the stack, so their windows are
    // ended while the objects still exist.
    button.DestroyWindow();
    parent.DestroyWindow();
}

// A control that keeps some notifications from its parent, the way the
// parent-first and control-first handlers of a class decide.
class Reflecting : public CButton {
public:
    // Counts the offer and sets the result in either case. TRUE ends the handling there, and the
    // sender gets that result; otherwise the base class decides.
    BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override {
        ++offered;
        *result = answer;
        return hide ? TRUE : CButton::OnChildNotify(message, wparam, lparam, result);
    }
    int offered = 0;
    bool hide = false;
    LRESULT answer = 0;
};

TEST_F(ControlsTest, ReflectedNotificationsReachTheControlFirst) {
    NotingParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    Reflecting button;
    ASSERT_TRUE(button.Create("Go", BS_PUSHBUTTON | WS_VISIBLE, RECT{10, 10, 70, 30}, &parent, 5));
    PumpUntilIdle();
    button.hide = true;
    button.answer = 9;
    // The parent's window is sent the command, but the answer 9 is the button's: the notification
    // was offered to the control and went no further.
    EXPECT_EQ(::plat::SendMessage(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(button.m_hWnd)),
              9);
    EXPECT_EQ(button.offered, 1);
    EXPECT_TRUE(parent.seen.empty());
    // FALSE lets the parent handle it too (a tab control's change notice,
    // which the control answers 1 and its parent still acts on).
    button.hide = false;
    button.answer = 1;
    // The header names the button as sender, and the id matches it, as in a notice that the
    // control sends itself.
    NMHDR nm{button.m_hWnd, 5, TCN_SELCHANGE};
    ::plat::SendMessage(parent.m_hWnd, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(button.offered, 2);
    EXPECT_EQ(parent.seen, (std::vector<UINT>{TCN_SELCHANGE & 0xFFFF}));
    // A notice from a window that is no child of the parent is not reflected.
    NMHDR stranger{parent.m_hWnd, 0, TCN_SELCHANGE};
    ::plat::SendMessage(parent.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&stranger));
    EXPECT_EQ(button.offered, 2);
    button.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(ControlsTest, LeavingAfterTrackMouseEventGivesOneMouseLeave) {
    HWND child = Child(parent_, 10, 10, 50, 30);
    PumpUntilIdle();
    // Puts the pointer inside the child first, so that the tracking request finds it there and
    // waits for a leave.
    test::InjectMouse(child, test::MouseAction::kMove, 5, 5, 0, 0);
    PumpUntilIdle();
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = child;
    ASSERT_TRUE(TrackMouseEvent(&tme));
    Log().clear();
    test::InjectMouse(child, test::MouseAction::kMove, 20, 5, 0, 0);
    PumpUntilIdle();
    EXPECT_TRUE(Of(child, WM_MOUSELEAVE, WM_MOUSELEAVE).empty());
    test::InjectMouse(parent_, test::MouseAction::kMove, 200, 200, 0, 0);
    // The second move outside must not add a notice: a request is used up by the leave it reports.
    test::InjectMouse(parent_, test::MouseAction::kMove, 210, 200, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(Of(child, WM_MOUSELEAVE, WM_MOUSELEAVE).size(), 1u);
    EXPECT_EQ(WM_MOUSELEAVE, 0x2A3u);
    // Asked for while the mouse is outside: the notice comes at once.
    ASSERT_TRUE(TrackMouseEvent(&tme));
    PumpUntilIdle();
    EXPECT_EQ(Of(child, WM_MOUSELEAVE, WM_MOUSELEAVE).size(), 2u);
    tme.hwndTrack = nullptr;
    // A request without a window is refused.
    EXPECT_FALSE(TrackMouseEvent(&tme));
}

// Makes a tab control at (10, 10) in the parent with id 40 and one tab for each text. Each
// insertion must return the index asked for. The tabs carry 100 + index as their data, so the
// third one holds 102. It pumps before returning, so the layout and first paint are done.
HWND Tabs(HWND parent, DWORD style, int cx, std::initializer_list<const char*> texts) {
    HWND tab = CreateWindowEx(0, kTabControlClass, "", style, 10, 10, cx, 150, parent,
                              reinterpret_cast<HMENU>(uintptr_t{40}), nullptr, nullptr);
    int i = 0;
    for (const char* t : texts) {
        TCITEM item;
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<char*>(t);
        item.lParam = 100 + i;
        EXPECT_EQ(SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)),
                  i);
        ++i;
    }
    PumpUntilIdle();
    return tab;
}

// Gives a tab's rectangle in the tab control's own coordinates; add the control's position of 10,
// 10 to get a point in the parent.
RECT ItemRect(HWND tab, int i) {
    RECT r;
    EXPECT_TRUE(SendMessage(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
    return r;
}

TEST_F(ControlsTest, AClickOnATabAsksTheParentBeforeTheSelectionChanges) {
    HWND tab = Tabs(parent_, 0x50014000, 300, {"One", "Two", "Three"});
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), -1); // inserting selects none
    // TCM_SETCURSEL returns the earlier selection, here -1 for none, and not the new one.
    EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 0, 0), -1);
    EXPECT_TRUE(Notices().empty()); // neither does setting it
    RECT one = ItemRect(tab, 1);
    // The parent refuses: it is asked once, no change notice follows, and the first tab stays
    // selected.
    notify_answer = 1;
    Click(tab, one.left + 3, one.top + 3);
    EXPECT_EQ(Notices(), (std::vector<int>{0xFDD8}));
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    Log().clear();
    notify_answer = 0;
    // The same click with an answer of 0 gives the question and then the change notice, in that
    // order.
    Click(tab, one.left + 3, one.top + 3);
    EXPECT_EQ(Notices(), (std::vector<int>{0xFDD8, 0xFDD9}));
    EXPECT_EQ(Of(parent_, WM_NOTIFY, WM_NOTIFY)[0].wparam, 40u); // idFrom
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    Log().clear();
    Click(tab, one.left + 3, one.top + 3); // the selected tab again: nothing
    EXPECT_TRUE(Notices().empty());
    TCITEM item;
    // The mask asks for the data alone, so no text buffer is needed.
    item.mask = TCIF_PARAM;
    ASSERT_TRUE(SendMessage(tab, TCM_GETITEM, 2, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 102);
}

TEST_F(ControlsTest, HitTestRowsAndTheDisplayArea) {
    HWND tab = Tabs(parent_, 0x50014000, 300, {"One", "Two", "Three"});
    RECT two = ItemRect(tab, 2);
    TCHITTESTINFO hit;
    hit.pt = POINT{two.left + 2, two.top + 2};
    EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    EXPECT_EQ(hit.flags, TCHT_ONITEM);
    hit.pt = POINT{two.right + 5, two.top + 2}; // beside the last tab
    EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, TCHT_NOWHERE);
    EXPECT_EQ(SendMessage(tab, TCM_GETROWCOUNT, 0, 0), 1);
    // The display area is below the tabs; the inverse gives the rectangle back.
    RECT area{0, 0, 300, 150};
    // FALSE turns the control's rectangle into its display area, TRUE turns a display area back.
    // The round trip must give exactly 0, 0, 300, 150, or a dialog laid out with the one and sized
    // with the other would drift.
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GE(area.top, two.bottom);
    EXPECT_LT(area.bottom, 150);
    SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 300);
    EXPECT_EQ(area.bottom, 150);
    // Room for two a row: four tabs make two rows, and the area shrinks.
    int width = ItemRect(tab, 0).right + ItemRect(tab, 1).right - ItemRect(tab, 1).left + 4;
    // The width is the end of the first tab plus the width of the second plus 4 spare pixels. Two
    // tabs fit, the third starts a new row, and as the texts repeat the second row fits as well.
    HWND multi = Tabs(parent_, 0x50014000 | TCS_MULTILINE, width, {"One", "Two", "One", "Two"});
    EXPECT_EQ(SendMessage(multi, TCM_GETROWCOUNT, 0, 0), 2);
    // Rows follow each other without a gap, so tab 2 begins where tab 0 ends.
    EXPECT_EQ(ItemRect(multi, 2).top, ItemRect(multi, 0).bottom);
    // Deleting the selected tab leaves none selected.
    SendMessage(multi, TCM_SETCURSEL, 1, 0);
    EXPECT_TRUE(SendMessage(multi, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(SendMessage(multi, TCM_GETCURSEL, 0, 0), -1);
    // Three tabs are left, so index 9 names none and the call reports failure.
    EXPECT_FALSE(SendMessage(multi, TCM_DELETEITEM, 9, 0));
}

TEST_F(ControlsTest, RestingOnATabAsksForItsTipByIndex) {
    HWND tab = Tabs(parent_, 0x50014000, 300, {"One", "Two", "Three"});
    RECT two = ItemRect(tab, 2);
    Log().clear();
    test::InjectMouse(tab, test::MouseAction::kMove, two.left + 3, two.top + 3, 0, 0);
    PumpUntilIdle();
    // The tip's text is asked for only after the initial delay, which the test clock supplies.
    AdvanceClock(CToolTipCtrl::kInitialDelayMs);
    PumpUntilIdle();
    std::vector<Logged> notes = Of(parent_, WM_NOTIFY, WM_NOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    // The low 16 bits of the tool tip's text request, as the parent's log keeps them.
    EXPECT_EQ(notes[0].lparam, 0xFDF8);
    EXPECT_EQ(notes[0].wparam, 2u); // idFrom: the tab's index
}

// What the window system shows of a top-level window: its surface grabbed.
QImage Shown(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    // The client area's corner in screen coordinates, because the widget is found by its place on
    // the screen.
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Takes the visible top-level widget whose geometry equals the client area exactly. Two
        // windows in the same place could not be told apart, so tests keep to one such window.
        if (widget->isVisible() && widget->geometry() == QRect(o.x, o.y, r.right, r.bottom)) {
            return widget->grab().toImage();
        }
    }
    // No match gives a null image; callers must check isNull before reading pixels.
    return QImage();
}

// QRgb and COLORREF hold red and blue in opposite places, so the colour is rebuilt channel by
// channel and can then be compared with GetSysColor and RGB.
COLORREF Colour(const QImage& image, int x, int y) {
    QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

TEST_F(ControlsTest, ABlackFrameIsOnePixelOfBlack) {
    HWND frame = Control(kStaticClass, SS_BLACKFRAME, 20, 20, 40, 30, 2003);
    PumpUntilIdle();
    HDC dc = GetDC(frame);
    // The frame is 40 by 30, so its last column is 39 and its last row 29. The points take the
    // corners, two edge points, and three inside, of which (1, 1) and (38, 28) would be black if
    // the frame were two pixels thick.
    const struct {
        int x, y;
    } points[] = {{0, 0}, {39, 0}, {0, 29}, {39, 29}, {20, 0}, {0, 15}, {1, 1}, {20, 15}, {38, 28}};
    for (const auto& p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        bool edge = p.x == 0 || p.y == 0 || p.x == 39 || p.y == 29;
        EXPECT_EQ(GetPixel(dc, p.x, p.y) == RGB(0, 0, 0), edge);
    }
    ReleaseDC(frame, dc);
}

TEST_F(ControlsTest, TabsShowInButtonFaceAndTheDisplayAreaShowsTheParent) {
    // Runs with the tabs above the page and then below it; both must leave the page to the parent.
    for (DWORD side : {DWORD{0}, TCS_BOTTOM}) {
        SCOPED_TRACE(side ? "bottom" : "top");
        HWND tab = Tabs(parent_, 0x50014000 | side, 300, {"One", "Two"});
        HDC dc = GetDC(parent_);
        RECT all{0, 0, 400, 300};
        // Black under the whole control shows up wherever the tab control fails to paint its own
        // part; red marks the page that it must leave alone.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT page{0, 0, 300, 150};
        SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
        // TCM_ADJUSTRECT works in the control's coordinates; the drawing and the grabbed image use
        // the parent's, 10 further in each direction.
        OffsetRect(&page, 10, 10);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &page, red);
        DeleteObject(red);
        ReleaseDC(parent_, dc);
        // The control paints after the parent was coloured, so red left in the page shows that the
        // control did not paint over it.
        InvalidateRect(tab, nullptr, TRUE);
        PumpUntilIdle();
        QImage shown = Shown(parent_);
        ASSERT_FALSE(shown.isNull());
        RECT one = ItemRect(tab, 1);
        EXPECT_EQ(Colour(shown, 10 + one.left + 3, 10 + (one.top + one.bottom) / 2),
                  GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(Colour(shown, page.left, page.top), RGB(255, 0, 0));
        // Right and bottom lie just outside a rectangle, so the last page pixel is one less in
        // each.
        EXPECT_EQ(Colour(shown, page.right - 1, page.bottom - 1), RGB(255, 0, 0));
        EXPECT_EQ(Colour(shown, (page.left + page.right) / 2, (page.top + page.bottom) / 2), RGB(255, 0, 0));
        EXPECT_EQ(Colour(shown, page.left - 1, page.top - 1),
                  GetSysColor(COLOR_BTNFACE)); // inside the pane's edge
        if (side == TCS_BOTTOM) {
            // Takes the 10 off again, since the tab's rectangle is in the control's coordinates.
            EXPECT_LT(page.bottom - 10, one.top); // the page is above the tabs
        } else {
            EXPECT_GT(page.top - 10, one.bottom);
        }
        DestroyWindow(tab);
    }
}

} // namespace
} // namespace plat::testing

namespace plat::testing {
namespace {

// The tool window of the wide callback: answers "Wide" in 16-bit characters.
LRESULT CALLBACK_WideTipProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Answers only the wide form of the text request; the narrow form falls through, so the tip
    // text below can have come only from 16-bit characters.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lparam)->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
        std::u16string text = u"Wide \u00e9";
        std::copy(text.begin(), text.end(), info->szText);
        return 0;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST_F(ControlsTest, ToolMessagesAddMoveRetextAndDeleteTools) {
    WNDCLASS wc;
    wc.lpfnWndProc = CALLBACK_WideTipProc;
    wc.lpszClassName = "TestWideTip";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "TestWideTip", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(owner));
    // The window and the id together name a tool. The narrow TOOLINFO used later has the same pair
    // and so reaches this same tool.
    TOOLINFOW wide;
    wide.hwnd = owner;
    wide.uId = 3;
    wide.rect = RECT{0, 0, 20, 20};
    wide.lpszText = LPSTR_TEXTCALLBACKW;
    EXPECT_TRUE(tip.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&wide)));
    EXPECT_FALSE(tip.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&wide))); // the same tool again
    // Rests the pointer at a point and returns the text shown. It first moves to (199, 99), the
    // owner's last pixel and outside all tool rectangles used here, so that each call enters the
    // tool afresh and the delay starts again.
    auto rest = [&](int x, int y) {
        MSG away{owner, WM_MOUSEMOVE, 0, MakePointLParam(199, 99), 0, {}};
        MSG move{owner, WM_MOUSEMOVE, 0, MakePointLParam(x, y), 0, {}};
        tip.RelayEvent(&away);
        tip.RelayEvent(&move);
        AdvanceClock(CToolTipCtrl::kInitialDelayMs);
        PumpUntilIdle();
        return tip.GetShownText();
    };
    // The character U+00E9 arrives as the single byte E9: the wide answer is converted to the
    // 8-bit text that the control keeps.
    EXPECT_EQ(rest(5, 5), "Wide \xE9");
    // x = 50 is outside the tool, which covers 0 to 20, so nothing shows.
    EXPECT_EQ(rest(50, 5), "");
    TOOLINFO moved;
    moved.hwnd = owner;
    moved.uId = 3;
    moved.rect = RECT{40, 0, 60, 20};
    // Moves the tool to 40 to 60. From here (50, 5) is inside it and (5, 5) is not, the reverse of
    // before.
    tip.SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&moved));
    // A fixed text replaces the callback, so the owner is no longer asked.
    moved.lpszText = const_cast<char*>("Fixed");
    tip.SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&moved));
    EXPECT_EQ(rest(50, 5), "Fixed");
    EXPECT_EQ(rest(5, 5), "");
    AdvanceClock(CToolTipCtrl::kAutoPopMs);
    tip.SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&moved));
    EXPECT_EQ(tip.SendMessage(TTM_GETTOOLCOUNT, 0, 0), 0);
    // The point lies in the deleted tool's last rectangle; no tip may come from it now.
    EXPECT_EQ(rest(50, 5), "");
    tip.DestroyWindow();
    DestroyWindow(owner);
}

} // namespace
} // namespace plat::testing

namespace plat::testing {
namespace {

// Adds edit field helpers to the controls fixture, and so keeps its logging parent and Commands.
class EditTest : public ControlsTest {
protected:
    HWND Edit(DWORD style, int cx, int cy, const char* text) {
        return Control(kEditClass, style | WS_BORDER, 10, 10, cx, cy, 1004, text);
    }
    static std::string Text(HWND edit) { return GetWindowTextString(edit); }
    static std::pair<DWORD, DWORD> Sel(HWND edit) {
        // Both start at 99, a position not expected here, so a message that writes nothing back is
        // noticed.
        DWORD lo = 99, hi = 99;
        SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
        return {lo, hi};
    }
};

TEST_F(EditTest, TypingReplacesTheSelectionAndStopsAtTheLimit) {
    struct Row {
        const char* name;
        const char* initial;
        WPARAM limit; // 0: the first limit
        // The selection as EM_SETSEL takes it: 0 and -1 select everything, and a start after the
        // end is allowed.
        int start, end;
        const char* typed;
        const char* expected;
        DWORD caret;
    };
    // In the reversed row, 4 to 1 covers "ell" of "hello"; "A" takes its place, which gives "hAo"
    // with the caret at 2. The limit counts the text after the replacement: "abc" at limit 3 can
    // swap one character for "z", while "abcdef" at limit 3 keeps its six characters but takes no
    // more.
    const Row rows[] = {
        {"ten typed, nine fit", "", 9, 0, 0, "abcdefghij", "abcdefghi", 9},
        {"all selected is replaced", "default", 10, 0, -1, "xy", "xy", 2},
        {"a reversed selection", "hello", 0, 4, 1, "A", "hAo", 2},
        {"backspace before the caret", "abc", 0, 3, 3, "\b", "ab", 2},
        {"backspace takes the selection", "abc", 0, 0, 2, "\b", "c", 0},
        {"text over the limit takes no more", "abcdef", 3, 6, 6, "x", "abcdef", 6},
        {"a full field still replaces", "abc", 3, 0, 1, "z", "zbc", 1},
        {"control characters are not text", "ab", 0, 2, 2, "\x01\x1b", "ab", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HWND edit = Edit(ES_AUTOHSCROLL, 200, 20, row.initial);
        // A limit of 0 must not be sent, as the message reads it as "no practical limit" and not
        // as the first limit.
        if (row.limit) {
            SendMessage(edit, EM_LIMITTEXT, row.limit, 0);
        }
        SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(row.start), row.end);
        Log().clear();
        for (const char* c = row.typed; *c; ++c) {
            // The cast keeps a character above 0x7F from being sign-extended into a large WPARAM.
            SendMessage(edit, WM_CHAR, static_cast<uint8_t>(*c), 1);
        }
        EXPECT_EQ(Text(edit), row.expected);
        EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{row.caret, row.caret}));
        // EN_CHANGE is expected exactly when the text ends up different, so a refused or ignored
        // character must send no command at all.
        const bool changed = std::string(row.expected) != row.initial;
        EXPECT_EQ(Commands().empty(), !changed);
        if (changed) {
            EXPECT_EQ(Commands().back(), (std::pair<int, int>{1004, EN_CHANGE}));
        }
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, SelectionMessagesAndScrollingTheCaretIntoView) {
    HWND edit = Edit(ES_AUTOHSCROLL, 40, 20, "a text much wider than its field");
    // Positions are checked against the real length, so the sample text can change without new
    // numbers.
    const size_t length = Text(edit).size();
    SendMessage(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, static_cast<DWORD>(length)}));
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    // In a single-line field this message gives the index of the first visible character, so a
    // value above 0 means the text has scrolled.
    EXPECT_GT(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0); // the caret (at the end) shows
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);      // no selection, caret kept
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{static_cast<DWORD>(length), static_cast<DWORD>(length)}));
    SendMessage(edit, EM_SETSEL, 0, 0);
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessage(edit, EM_SETSEL, 500, 900); // past the end: the end
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{static_cast<DWORD>(length), static_cast<DWORD>(length)}));
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 30000);
    SendMessage(edit, EM_LIMITTEXT, 0, 0); // 0: as many as memory allows
    EXPECT_GT(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 30000);
}

TEST_F(EditTest, MultiLineFieldsBreakAtLineEndsAndWrapWords) {
    struct Row {
        const char* name;
        const char* text;
        int cx;
        // The expected line count; 0 stands for a wrapped text, whose count depends on the font
        // and is only required to be above 3.
        LRESULT lines;
    };
    const Row rows[] = {{"CR LF", "a\r\nb\r\nc", 200, 3},
                        {"lone line feed", "a\nb", 200, 2},
                        {"empty", "", 200, 1},
                        {"trailing line end", "a\r\n", 200, 2},
                        {"words wrap", "one two three four five six seven eight", 40, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty text still has one line, and a line end at the very end opens another, so "a"
        // followed by CR LF counts 2.
        HWND edit = Edit(ES_MULTILINE | ES_READONLY, row.cx, 100, row.text);
        const LRESULT lines = SendMessage(edit, EM_GETLINECOUNT, 0, 0);
        if (row.lines) {
            EXPECT_EQ(lines, row.lines);
        } else {
            EXPECT_GT(lines, 3);
        }
        DestroyWindow(edit);
    }
    HWND ro = Edit(ES_MULTILINE | ES_READONLY, 100, 40, "fixed");
    SendMessage(ro, WM_CHAR, 'x', 1);
    EXPECT_EQ(Text(ro), "fixed"); // read-only: typing does nothing
}

TEST_F(EditTest, AFocusedSelectionIsDrawnHighlighted) {
    HWND edit = Edit(ES_AUTOHSCROLL, 120, 20, "WWWW");
    // Paints what is pending and counts the pixels in the highlight colour. The field is 120 by 20
    // with a border, so 118 by 18 is the area inside.
    auto highlighted = [&] {
        PumpUntilIdle();
        HDC dc = GetDC(edit);
        int n = 0;
        for (int y = 0; y < 18; ++y) {
            for (int x = 0; x < 118; ++x) {
                n += GetPixel(dc, x, y) == GetSysColor(COLOR_HIGHLIGHT);
            }
        }
        ReleaseDC(edit, dc);
        return n;
    };
    SendMessage(edit, EM_SETSEL, 0, -1);
    // All the text is selected here, but the highlight must wait for the focus.
    EXPECT_EQ(highlighted(), 0); // not focused
    SetFocus(edit);
    EXPECT_GT(highlighted(), 20);
    // An empty selection at the end must clear the highlight although the field keeps the focus.
    SendMessage(edit, EM_SETSEL, 4, 4);
    EXPECT_EQ(highlighted(), 0);
}

} // namespace
} // namespace plat::testing
