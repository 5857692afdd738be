/*
 * Exercises the MFC-style classes on real windows: the message loop and its idle calls, the life
 * of a frame, MDI activation and focus, workbook sheet tabs, tooltips and worker threads. Small
 * subclasses record the calls they receive into a trace or the fixture's log, and the tests
 * compare that record with the expected order. Frames and MDI documents are made with new and
 * delete themselves when their windows are destroyed, while plain controls live on the stack and
 * are destroyed by hand. Input is injected or posted and then pumped, so results are read after
 * the queue has been worked through.
 */
#include <QtCore/qnamespace.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/ui/mfc_app.h"
#include "platform/ui/mfc_frame.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/tool_tip.h"
#include "tests/platform/window/window_fixture.h"

namespace plat::testing {
namespace {

// Shares one application object among the tests. It outlives each of them, so TearDown clears
// m_pMainWnd; otherwise the next test could start with a pointer to a frame that is already
// deleted.
class MfcTest : public WindowTest {
protected:
    static CWinApp& App() {
        static CWinApp app("test");
        return app;
    }
    void TearDown() override {
        App().m_pMainWnd = nullptr;
        WindowTest::TearDown();
    }
};

// Steers the loop from inside OnIdle. Counts 0 and 1 return TRUE and ask for another call; count 2
// returns FALSE, which sends the loop to wait for a message. The fourth call, back at count 0,
// ends the loop with exit code 7.
class IdleApp : public CWinThread {
public:
    std::vector<LONG> counts;
    BOOL OnIdle(LONG count) override {
        counts.push_back(count);
        if (counts.size() == 3) {
            // Has to be posted before FALSE is returned, or the loop would wait with nothing to
            // wake it. Handling this message is what sets the idle count back to 0.
            PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 0, 0); // wakes the loop once
        } else if (counts.size() == 4) {
            PostQuitMessage(7);
        }
        return count < 2 ? TRUE : FALSE;
    }
};

TEST_F(MfcTest, RunCallsOnIdleWithRisingCountsAndStartsAgainAfterAMessage) {
    IdleApp loop;
    // Empties the queue first, since a leftover message could restart the count part-way and
    // change the recorded sequence.
    PumpUntilIdle();
    EXPECT_EQ(loop.Run(), 7);
    EXPECT_EQ(loop.counts, (std::vector<LONG>{0, 1, 2, 0}));
}

// Lives in the test and not in the windows, so the events can still be read after a frame has
// deleted itself.
struct Trace {
    std::vector<std::string> events;
};

class TracingFrame : public CFrameWnd {
public:
    // Both pointers refer to locals of the test, which must outlive the frame: the destructor
    // writes through the second one.
    TracingFrame(Trace* t, bool* deleted) : trace(t), deleted(deleted) {}
    ~TracingFrame() override { *deleted = true; }
    // The style is changed before the base class and the window creation see it, so the finished
    // window never has the thick frame.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.style &= ~WS_THICKFRAME;
        return CFrameWnd::PreCreateWindow(cs);
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_NCCREATE) {
            trace->events.push_back("nccreate");
        } else if (message == WM_USER + 3) {
            trace->events.push_back("frame got message");
        }
        return CFrameWnd::WindowProc(message, wparam, lparam);
    }
    // TRUE means the message has been dealt with and must not be dispatched. The wParam decides,
    // so a test can send the same message down either path.
    BOOL PreTranslateMessage(MSG* msg) override {
        trace->events.push_back("frame pretranslate");
        return msg->wParam == 1; // the frame takes messages marked 1
    }
    void PostNcDestroy() override {
        // Recorded before the base call because that call deletes the object, and trace could not
        // be reached through it afterwards.
        trace->events.push_back("postncdestroy");
        CFrameWnd::PostNcDestroy();
    }
    Trace* trace;
    bool* deleted;
};

// Records but never consumes: FALSE lets the message travel on to its parent's
// PreTranslateMessage. Unlike a frame it does not delete itself, so it can be a local variable,
// provided its window is destroyed before the variable goes.
class TracingChild : public CWnd {
public:
    explicit TracingChild(Trace* t) : trace(t) {}
    BOOL PreTranslateMessage(MSG*) override {
        trace->events.push_back("child pretranslate");
        return FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_USER + 3) {
            trace->events.push_back("child got message");
        }
        return CWnd::WindowProc(message, wparam, lparam);
    }
    Trace* trace;
};

TEST_F(MfcTest, FrameSeesItsFirstMessagesAndDeletesItselfWhenDestroyed) {
    Trace trace;
    bool deleted = false;
    auto* frame = new TracingFrame(&trace, &deleted);
    ASSERT_TRUE(frame->Create(nullptr, "main"));
    // The object must already be tied to its window when WM_NCCREATE arrives, or its own
    // WindowProc would miss the message.
    EXPECT_EQ(trace.events.front(), "nccreate");
    EXPECT_EQ(frame->GetStyle() & WS_THICKFRAME, 0u); // PreCreateWindow's change holds
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(frame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)));
    EXPECT_EQ(CWnd::FromHandle(frame->m_hWnd), frame);
    // Copied now because DestroyWindow deletes the frame, after which the pointer must not be
    // used. The handle is still needed to check that the lookup from window to object has been
    // cleared.
    HWND hwnd = frame->m_hWnd;
    App().m_pMainWnd = frame;
    frame->DestroyWindow();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(trace.events.back(), "postncdestroy");
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
    EXPECT_EQ(App().m_pMainWnd, nullptr);
    MSG m;
    // PM_REMOVE also takes the quit message off the queue, so it cannot end a later loop.
    EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)); // destroying the main window quits
    EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(MfcTest, PumpMessageOffersPreTranslateUpToTheMainWindow) {
    Trace trace;
    bool deleted = false;
    auto* frame = new TracingFrame(&trace, &deleted);
    frame->Create(nullptr, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    TracingChild child(&trace);
    RECT r{0, 0, 50, 50};
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_VISIBLE, r, frame, 5));
    App().m_pMainWnd = frame;
    // Clears out what creation left behind; each PumpMessage below handles one message, and that
    // must be the one just posted.
    PumpUntilIdle();
    // With 0 the message is offered to the child, then to the frame, and is then dispatched to the
    // child. With 1 the frame takes it and the child's WindowProc never sees it. In neither round
    // does the frame's WindowProc get it, since the message is addressed to the child.
    for (WPARAM taken : {0, 1}) {
        SCOPED_TRACE(taken);
        trace.events.clear();
        child.PostMessage(WM_USER + 3, taken, 0);
        ASSERT_TRUE(App().PumpMessage());
        std::vector<std::string> want = {"child pretranslate", "frame pretranslate"};
        if (!taken) {
            want.push_back("child got message");
        }
        EXPECT_EQ(trace.events, want);
    }
    // The child is a local variable, so its window goes explicitly and before its parent's.
    child.DestroyWindow();
    frame->DestroyWindow();
}

class LoggingMdiChild : public CMDIChildWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        // Logs on arrival, ahead of the base class. Messages that the base class sends in turn are
        // therefore listed after the one that caused them, and the result field is still 0.
        if (message == WM_MDIACTIVATE || message == WM_NCACTIVATE || message == WM_SETFOCUS) {
            Log().push_back(Logged{m_hWnd, message, wparam, lparam, 0});
        }
        return CMDIChildWnd::WindowProc(message, wparam, lparam);
    }
};

TEST_F(MfcTest, MdiFrameActivatesDocumentsAndGivesThemTheFocus) {
    auto* frame = new CMDIFrameWnd;
    RECT big{0, 0, 600, 400};
    ASSERT_TRUE(frame->Create(nullptr, "mdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, big));
    HWND client = frame->m_hWndMDIClient;
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(GetWindow(frame->m_hWnd, GW_CHILD), client); // the frame's first child
    RECT cr, fr;
    GetClientRect(client, &cr);
    frame->GetClientRect(&fr);
    EXPECT_EQ(cr.right, fr.right - 4); // the client fills the frame inside its edge
    auto* a = new LoggingMdiChild;
    auto* b = new LoggingMdiChild;
    RECT r{10, 10, 210, 160};
    ASSERT_TRUE(a->Create(nullptr, "a", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, r, frame));
    ASSERT_TRUE(b->Create(nullptr, "b", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, r, frame));
    EXPECT_EQ(frame->MDIGetActive(), b);
    EXPECT_EQ(GetFocus(), b->m_hWnd);
    // Creating the documents logged activations too; only those from the call below should count.
    Log().clear();
    frame->MDIActivate(a);
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Logged& l : Log()) {
        seen.emplace_back(l.hwnd, l.message);
    }
    // The old document is told completely before the new one hears anything, and the focus moves
    // last. Entry 1 is therefore the loser's WM_MDIACTIVATE, whose two parameters are checked
    // below.
    std::vector<std::pair<HWND, UINT>> want = {{b->m_hWnd, WM_NCACTIVATE},
                                               {b->m_hWnd, WM_MDIACTIVATE},
                                               {a->m_hWnd, WM_NCACTIVATE},
                                               {a->m_hWnd, WM_MDIACTIVATE},
                                               {a->m_hWnd, WM_SETFOCUS}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(reinterpret_cast<HWND>(Log()[1].wparam), b->m_hWnd); // wParam: the window losing
    EXPECT_EQ(reinterpret_cast<HWND>(Log()[1].lparam), a->m_hWnd); // lParam: the window gaining

    test::InjectClick(b->m_hWnd, 20, 20, MK_LBUTTON, false); // a click activates a document
    PumpUntilIdle();
    EXPECT_EQ(frame->MDIGetActive(), b);
    EXPECT_EQ(GetFocus(), b->m_hWnd);

    frame->MDIMaximize(b);
    auto* c = new LoggingMdiChild;
    // Created while b is maximised, so the new document has to take over that state although its
    // style does not ask for it.
    ASSERT_TRUE(c->Create(nullptr, "c", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, r, frame));
    BOOL maximized = FALSE;
    EXPECT_EQ(frame->MDIGetActive(&maximized), c);
    EXPECT_TRUE(maximized); // follows the maximised document

    c->MDIDestroy();
    EXPECT_NE(frame->MDIGetActive(), nullptr); // another document takes over
    frame->DestroyWindow();
}

// Documents and a frame made of a class of their own whose procedure is the
// plain default (the class the native layer gives its windows): they are
// subclassed on creation, and still a click or the focus makes a document
// the client's active one, which then holds the keyboard focus.
TEST_F(MfcTest, DocumentsOfAPlainClassAreActivatedByAClickAndByTheFocus) {
    static const char* const kClass = "PlainDocument";
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::plat::DefWindowProc;
    wc.lpszClassName = kClass;
    ASSERT_TRUE(RegisterClass(&wc));
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->Create(kClass, "mdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 600, 400}));
    auto* a = new CMDIChildWnd;
    auto* b = new CMDIChildWnd;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(a->Create(kClass, "a", style, RECT{10, 10, 210, 160}, frame));
    // Placed beside the first document, from x 250 where that one ends at 210, so neither covers
    // the other when clicked.
    ASSERT_TRUE(b->Create(kClass, "b", style, RECT{250, 10, 450, 160}, frame));
    ASSERT_EQ(frame->MDIGetActive(), b);

    // One way of making a document active. The text names the way in a failure message, and the
    // function is given the document's window.
    struct Case {
        const char* how;
        std::function<void(HWND)> activate;
    };
    const std::vector<Case> cases = {
        {"a click inside", [](HWND h) { test::InjectClick(h, 20, 20, MK_LBUTTON, false); }},
        {"a click on the caption",
         [](HWND h) {
             RECT w, c;
             GetWindowRect(h, &w);
             // Finds the caption in client coordinates, where it lies at negative y. If the
             // window's top is at screen y 100 and its client area begins at 126, the difference
             // is -26 and the click goes to y -13, the middle of the part above the client area.
             POINT origin{0, 0};
             ClientToScreen(h, &origin);
             GetClientRect(h, &c);
             // Half-way along the caption, above the client area.
             test::InjectClick(h, c.right / 2, (w.top - origin.y) / 2, MK_LBUTTON, false);
         }},
        {"the focus", [](HWND h) { SetFocus(h); }},
    };
    for (const Case& c : cases) {
        // The second document is active at the start and is the last in every round, so each step
        // really switches documents. None can pass merely because its target was active already,
        // and the loop ends with the second one active, as the check after it expects.
        for (CMDIChildWnd* doc : {a, b}) {
            SCOPED_TRACE(std::string(c.how) + " on " + doc->GetWindowText());
            c.activate(doc->m_hWnd);
            PumpUntilIdle();
            EXPECT_EQ(frame->MDIGetActive(), doc);
            EXPECT_EQ(GetFocus(), doc->m_hWnd);
        }
    }
    // The frame of the same class hands its focus on to the active document.
    SetFocus(frame->m_hWnd);
    PumpUntilIdle();
    EXPECT_EQ(GetFocus(), b->m_hWnd) << "the frame's focus goes to its active document";
    b->MDIDestroy();
    EXPECT_EQ(frame->MDIGetActive(), a) << "the other document takes over";
    frame->DestroyWindow();
    // A class can be unregistered only once no window uses it, so this follows the frame's
    // destruction, which takes the remaining document along.
    UnregisterClass(kClass, nullptr);
}

class Sheet : public SECWorksheetWnd {};

TEST_F(MfcTest, WorkbookKeepsATabPerSheetWithItsLabel) {
    auto* book = new SECWorkbookWnd;
    ASSERT_TRUE(book->Create(nullptr, "book", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    book->SetWorkbookMode(true);
    auto* one = new Sheet;
    auto* two = new Sheet;
    ASSERT_TRUE(one->Create(nullptr, "first", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                            CFrameWnd::rectDefault, book));
    ASSERT_TRUE(two->Create(nullptr, "second", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                            CFrameWnd::rectDefault, book));
    // The MDI client has a C++ object of its own, found through its handle, although the test
    // never created one.
    EXPECT_TRUE(CWnd::FromHandle(book->m_hWndMDIClient)->IsKindOf(RUNTIME_CLASS(SECWorkbookClientWnd)));
    ASSERT_EQ(book->GetTabCount(), 2);
    EXPECT_EQ(book->GetTabLabel(1), "second");
    two->SetWindowText("renamed");
    // Changing the window's text does not reach the tab by itself. The label stays as it was until
    // RefreshTabLabel copies the new title over.
    EXPECT_EQ(book->GetTabLabel(1), "second");
    two->RefreshTabLabel();
    EXPECT_EQ(book->GetTabLabel(1), "renamed");
    one->MDIDestroy();
    EXPECT_EQ(book->GetTabCount(), 1);
    book->DestroyWindow();
}

// A workbook with its sheet tabs shown and the given documents in it.
class SheetTabsTest : public MfcTest {
protected:
    void SetUp() override {
        MfcTest::SetUp();
        book_ = new SECWorkbookWnd;
        ASSERT_TRUE(book_->Create(nullptr, "book", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        book_->SetWorkbookMode(true);
    }
    void TearDown() override {
        // A test that destroys the workbook early sets the pointer to null, which keeps it from
        // being destroyed a second time here.
        if (book_ != nullptr) {
            book_->DestroyWindow(); // the frame deletes itself
        }
        MfcTest::TearDown();
    }
    // Uses EXPECT because ASSERT needs a function without a return value; a failed creation is
    // reported but the sheet is still returned. The sheet belongs to its window, so callers must
    // not delete it.
    Sheet* Add(const char* title) {
        auto* sheet = new Sheet;
        EXPECT_TRUE(sheet->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                  CFrameWnd::rectDefault, book_));
        return sheet;
    }
    // Reads the labels back from the tab control itself, in tab order, so the tests compare what
    // is shown and not what the workbook remembers.
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        CTabCtrl* tabs = book_->GetSheetTabs();
        for (int i = 0; i < tabs->GetItemCount(); ++i) {
            char text[64] = {};
            TCITEM item;
            item.mask = TCIF_TEXT;
            // The control copies the text into this buffer. It is cleared for each tab, and a
            // label longer than 63 characters would not fit beside the terminator.
            item.pszText = text;
            item.cchTextMax = sizeof text;
            tabs->GetItem(i, &item);
            out.emplace_back(text);
        }
        return out;
    }
    // Gives the rectangle in the strip's client coordinates, which is what the clicks and pixel
    // reads on that window use. It starts zeroed, so it is empty if the strip does not fill it in.
    RECT TabRect(int index) const {
        RECT r{};
        book_->GetSheetTabs()->SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(index),
                                           reinterpret_cast<LPARAM>(&r));
        return r;
    }
    SECWorkbookWnd* book_ = nullptr;
};

TEST_F(SheetTabsTest, TheStripTakesTheBottomOfTheClientArea) {
    // Heights and tops of the MDI client and the strip, in the frame's client.
    auto place = [&](HWND hwnd) {
        // Only the top-left corner is converted to the frame's coordinates; the size is added back
        // from the screen rectangle. A window at screen x 100 to 500, in a client area starting at
        // 90, becomes 10 to 410.
        RECT r;
        ::plat::GetWindowRect(hwnd, &r);
        POINT top{r.left, r.top};
        ::plat::ScreenToClient(book_->m_hWnd, &top);
        return RECT{top.x, top.y, top.x + r.right - r.left, top.y + r.bottom - r.top};
    };
    RECT client;
    book_->GetClientRect(&client);
    HWND tabs = book_->GetSheetTabs()->m_hWnd;
    ASSERT_TRUE(IsWindowVisible(tabs));
    RECT mdi = place(book_->m_hWndMDIClient);
    RECT strip = place(tabs);
    EXPECT_EQ(mdi.bottom, client.bottom - SECWorkbookWnd::kSheetTabHeight);
    EXPECT_EQ(strip.top, mdi.bottom);
    EXPECT_EQ(strip.bottom, client.bottom);
    EXPECT_EQ(strip.right, client.right);
    // Leaving workbook mode must hide the strip and also give its height back, so the MDI client
    // reaches the bottom again.
    book_->SetWorkbookMode(false);
    EXPECT_EQ(place(book_->m_hWndMDIClient).bottom, client.bottom);
    EXPECT_FALSE(IsWindowVisible(tabs));
}

TEST_F(SheetTabsTest, TabsFollowDocumentsMadeRenamedActivatedAndDestroyed) {
    CTabCtrl* tabs = book_->GetSheetTabs();
    Sheet* one = Add("first");
    Sheet* two = Add("second");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(tabs->GetCurSel(), 1); // the newest document is active
    book_->MDIActivate(one);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    two->SetWindowText("renamed");
    two->RefreshTabLabel();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"first", "renamed"}));
    // Refreshing the label of an inactive sheet must not move the selection to its tab.
    EXPECT_EQ(tabs->GetCurSel(), 0);
    // Closing the active first tab shifts the other from index 1 to 0, so the selection has to
    // follow the document and not just keep its number.
    one->MDIDestroy();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"renamed"}));
    EXPECT_EQ(tabs->GetCurSel(), 0); // the other document took over
    two->MDIDestroy();
    EXPECT_EQ(tabs->GetItemCount(), 0);
    // With no tabs left there is no valid index, and -1 says so.
    EXPECT_EQ(tabs->GetCurSel(), -1);
}

TEST_F(SheetTabsTest, AClickOnATabActivatesItsDocument) {
    Sheet* one = Add("first");
    Sheet* two = Add("second");
    PumpUntilIdle();
    ASSERT_EQ(book_->MDIGetActive(), two);
    HWND tabs = book_->GetSheetTabs()->m_hWnd;
    RECT r = TabRect(0);
    test::InjectClick(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_LBUTTON, false);
    PumpUntilIdle();
    EXPECT_EQ(book_->MDIGetActive(), one);
    EXPECT_EQ(book_->GetSheetTabs()->GetCurSel(), 0);
    // Asked for again after the first click, since a changed selection may alter the layout of the
    // tabs.
    r = TabRect(1);
    test::InjectClick(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_LBUTTON, false);
    PumpUntilIdle();
    EXPECT_EQ(book_->MDIGetActive(), two);
}

TEST_F(SheetTabsTest, EachTabShowsItsSheetsIconOrTheProgramsIcon) {
    Sheet* one = Add("first");
    Add("second");
    // Bitmap pixels hold red in the third byte, as 0x00RRGGBB, whereas GetPixel returns a COLORREF
    // with red in the lowest byte. The same red is therefore 0x00FF0000 here and RGB(255, 0, 0),
    // or 0x000000FF, when counted below.
    std::vector<uint32_t> red(16 * 16, 0x00FF0000);
    HBITMAP bits = CreateBitmap(16, 16, 1, 32, red.data());
    HICON icon = CreateIconFromBitmaps(bits, nullptr);
    // The icon has its own copy of the image, so the bitmap can go at once.
    DeleteObject(bits);
    ASSERT_NE(icon, nullptr);
    book_->SetTabIcon(one, icon);
    for (int i = 0; i < 2; ++i) {
        TCITEM item;
        item.mask = TCIF_IMAGE;
        book_->GetSheetTabs()->GetItem(i, &item);
        EXPECT_GE(item.iImage, 0) << i; // the second has the default icon
    }
    HWND tabs = book_->GetSheetTabs()->m_hWnd;
    // The pixels are read from the window itself, so the strip must be repainted with the new icon
    // first.
    InvalidateRect(tabs, nullptr, TRUE);
    PumpUntilIdle();
    // Counts the pure red pixels in a rectangle of the strip; each comparison adds 1 or 0.
    auto reds = [&](const RECT& r) {
        HDC dc = GetDC(tabs);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += GetPixel(dc, x, y) == RGB(255, 0, 0);
            }
        }
        ReleaseDC(tabs, dc);
        return n;
    };
    // All 256 pixels of the 16 by 16 icon must appear, so it is drawn neither shrunk nor clipped.
    // The other tab must show none, which proves that the icon was set for one sheet alone.
    EXPECT_GE(reds(TabRect(0)), 16 * 16);
    EXPECT_EQ(reds(TabRect(1)), 0);
    book_->DestroyWindow(); // before the icon it shows goes
    // Keeps TearDown away from the workbook, which has already deleted itself.
    book_ = nullptr;
    DestroyIcon(icon);
}

TEST_F(MfcTest, ToolTipShowsAfterTheDelayWhileActive) {
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, "tips", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(frame));
    RECT area{0, 0, 50, 20};
    tip.AddTool(frame, "Save the row", &area);
    PumpUntilIdle();
    // The first and third messages lie inside the tool's area, which ends at 50 by 20; the second
    // is well outside it.
    MSG move{frame->m_hWnd, WM_MOUSEMOVE, 0, MakePointLParam(10, 10), 0, {}};
    MSG outside{frame->m_hWnd, WM_MOUSEMOVE, 0, MakePointLParam(100, 100), 0, {}};
    MSG press{frame->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(10, 10), 0, {}};
    tip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
    // The test moves the clock itself, so no real time passes. One millisecond short of the delay
    // nothing may show, and the next one brings the tip up, which fixes the limit exactly.
    AdvanceClock(CToolTipCtrl::kInitialDelayMs - 1);
    PumpUntilIdle();
    EXPECT_EQ(tip.GetShownText(), "");
    AdvanceClock(1);
    PumpUntilIdle();
    EXPECT_EQ(tip.GetShownText(), "Save the row");
    EXPECT_TRUE(tip.IsWindowVisible());
    tip.RelayEvent(&press);
    EXPECT_EQ(tip.GetShownText(), "");
    EXPECT_FALSE(tip.IsWindowVisible());
    // Leaves the tool and enters it again, so that a tip could fall due once more. The silence
    // afterwards is then owed to the deactivation and not to the earlier button press.
    tip.RelayEvent(&outside);
    tip.RelayEvent(&move);
    tip.SendMessage(TTM_ACTIVATE, FALSE, 0);
    AdvanceClock(1000);
    PumpUntilIdle();
    EXPECT_EQ(tip.GetShownText(), ""); // an inactive control shows nothing
    tip.DestroyWindow();
    frame->DestroyWindow();
}

// InitInstance must return TRUE for the thread to enter its message loop, and ExitInstance
// supplies the exit code once the loop has ended.
class Worker : public CWinThread {
public:
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override { return 5; }
};

TEST_F(MfcTest, WorkerThreadRunsItsLoopUntilQuit) {
    Worker worker;
    // The object is a local variable, so the thread must not delete it on ending, as a CWinThread
    // does by default.
    worker.m_bAutoDelete = FALSE;
    ASSERT_TRUE(worker.CreateThread(CREATE_SUSPENDED));
    // The thread was created suspended and cannot finish, so this short wait has to time out.
    EXPECT_EQ(worker.WaitForExit(20), WAIT_TIMEOUT);
    // ResumeThread returns the suspend count from before the call; 1 means that this single call
    // sets the thread running.
    EXPECT_EQ(worker.ResumeThread(), 1u);
    // Sent right after the start, perhaps before the thread has reached its loop. The post must be
    // accepted even then and the quit kept until the loop reads it.
    EXPECT_TRUE(PostThreadMessage(worker.m_nThreadID, WM_QUIT, 0, 0));
    // Bounded, so that a lost quit fails the test instead of hanging the run.
    ASSERT_EQ(worker.WaitForExit(30000), WAIT_OBJECT_0);
}

} // namespace
} // namespace plat::testing
