/*
 * Drives the main frame of the application from the outside, by messages, commands and simulated
 * mouse and key input, and checks what the windows, toolbars, menus and the XI side's event log
 * show afterwards. A test gets its frame from Start or StartPlain, adds toolbars, menus or
 * documents to it, sends commands and then reads back the state. Modal windows are answered by a
 * function set with SetTestAnswerer, which has to be in place before the command that opens the
 * window. The application, its settings and the event log are shared by the tests, so TearDown
 * resets the host.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/control_bar.h"
#include "platform/ui/mfc_frame.h"
#include "platform/ui/tool_tip.h"
#include "platform/ui/toolbar_sheet.h"
#include "platform/window/input.h"
#include "platform/window/menu.h"
#include "platform/window/message_queue.h"
#include "platform/window/qt_host.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "tests/host/host_support.h"
#include "tests/platform/os/test_folder.h"
#include "xin/controls/about_dialog.h"
#include "xin/app.h"
#include "xin/menu.h"
#include "xin/toolbar.h"
#include "xin/window_classes.h"
#include "xin/xin.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

// Holds what has to be undone after a test: the bar state folder and the toolbar definitions that
// Toolbar created. The frame is not stored here, because tests may close it themselves; TearDown
// asks XinMainFrameGet whether it still exists.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnableTestMode();
        TestApp();
        XinBarStateFolderSet(folder.path().c_str());
    }
    void TearDown() override {
        // Runs for every test, also for those that never opened the edit window.
        test::QtEditWindowClose();
        // The definitions are the XI side's: the frame only binds them.
        for (XinToolbarDef* def : made) {
            // With a frame alive a toolbar is destroyed together with its definition. Once the
            // frame is gone, as after the quit test, only the definition is left to free. This has
            // to come before HostReset, which would change the answer.
            if (XinMainFrameGet())
                XinToolbarDestroy(def);
            else
                XinToolbarDefFree(def);
        }
        HostReset();
        // The folder member is destroyed after TearDown, so the setting is cleared here and does
        // not outlive the folder.
        XinBarStateFolderSet(nullptr);
    }
    // Callers change the setup through the reference SetupFresh gave them before they call this;
    // the parameter itself is not read. Returns null when InitInstance fails or the main frame is
    // not a CMainFrame, so each caller asserts on the result.
    CMainFrame* Start(XinSystemSetup& setup) {
        (void)setup;
        TestApp().CommandLineSet(0, nullptr);
        if (!TestApp().InitInstance())
            return nullptr;
        PumpUntilIdle();
        // Events from starting up are dropped, so a test that compares SeenCommands sees only what
        // it caused itself.
        SeenEvents().clear();
        return dynamic_cast<CMainFrame*>(XinMainFrameGet());
    }
    CMainFrame* StartPlain() { return Start(SetupFresh("Frame")); }
    // A toolbar with a push button of command (tool tip and status text) and
    // a check and two radio buttons after it, all with a built-in image.
    void Toolbar(const char* name, int32_t command, const char* tip, const char* status) {
        // A failed assertion in here ends only this helper, not the calling test, which then goes
        // on with an incomplete toolbar.
        XinToolbarDef* def = XinToolbarCreate(name, 16, 1, 0, 0, 0);
        ASSERT_NE(def, nullptr);
        // Recorded before the buttons are added, so TearDown releases the definition even if a
        // later assertion leaves the function.
        made.push_back(def);
        // The last two arguments are the enabled and the checked state. The four buttons take the
        // ids command to command + 3, so with 200 the push button is 200, the check button 201 and
        // the radio buttons 202 (checked) and 203. Toolbars in one test need bases at least 4
        // apart.
        ASSERT_TRUE(XinToolbarButtonAdd(def, command, 4, "COMBO.BMP", nullptr, "", tip, status, 0, 1, 0));
        ASSERT_TRUE(XinToolbarButtonAdd(def, command + 1, 6, "COMBO.BMP", nullptr, "", "", "", 0, 1, 0));
        ASSERT_TRUE(XinToolbarButtonAdd(def, command + 2, 5, "COMBO.BMP", nullptr, "", "", "", 0, 1, 1));
        ASSERT_TRUE(XinToolbarButtonAdd(def, command + 3, 5, "COMBO.BMP", nullptr, "", "", "", 0, 1, 0));
        ASSERT_TRUE(XinToolbarApply(name));
    }
    void Command(CMainFrame* frame, UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }
    TestFolder folder{"frame-"}; // of the bar state
    // TearDown releases these. A test that destroys a definition itself must take it out of the
    // list, or it would be released twice.
    std::vector<XinToolbarDef*> made;
};

TEST_F(MainFrameTest, FrameRectangleOfTheSetupUnlessItsBottomIsZero) {
    struct Row {
        const char* name;
        XiRect rect;
        bool placed;
    };
    // XiRect runs top, left, bottom, right, while the checks below use RECT's left, top, right,
    // bottom: {30, 20, 330, 420} is left 20, top 30, right 420, bottom 330. In the second row the
    // third value, the bottom, is 0, and the frame must then not land on the first row's
    // rectangle.
    const Row rows[] = {{"placed", {30, 20, 330, 420}, true}, {"bottom 0", {30, 20, 0, 420}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinSystemSetup& setup = SetupFresh("Placed");
        setup.frame_rect = &row.rect;
        CMainFrame* frame = Start(setup);
        ASSERT_NE(frame, nullptr);
        RECT r;
        frame->GetWindowRect(&r);
        EXPECT_EQ(r.left == 20 && r.top == 30 && r.right == 420 && r.bottom == 330, row.placed);
        // Ends this row's application so that the next one starts a new frame with its own setup.
        HostReset();
    }
}

TEST_F(MainFrameTest, StatusBarPanesAndKeyIndicators) {
    // Qt's code for the Caps Lock key, written out as no Qt header is included here.
    constexpr int kQtKeyCapsLock = 0x01000024;
    for (uint16_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        XinSystemSetup& setup = SetupFresh("Panes");
        setup.status_bar = 1;
        setup.extra_status_pane = extra;
        CMainFrame* frame = Start(setup);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->status_bar, nullptr);
        EXPECT_EQ(frame->status_bar->GetDlgCtrlID(), 59393);
        XinWindowStatusTextSet(XinWindowMainFrameGet(), "3 rows");
        // Only the extra pane takes the window's status text.
        EXPECT_EQ(frame->status_bar->GetPaneText(1), extra ? "3 rows" : "");
        // The extra pane sits at index 1 and moves the key indicators one place to the right, so
        // CAP is in pane 2 with it and in pane 1 without it.
        const int caps = extra ? 2 : 1;
        // Each round presses and releases the key once: the first turns the indicator on, the
        // second turns it off again, which also leaves the lock off for the next setup.
        for (const char* expected : {"CAP", ""}) {
            ASSERT_TRUE(test::InjectKey(frame->GetSafeHwnd(), kQtKeyCapsLock, 0, true));
            ASSERT_TRUE(test::InjectKey(frame->GetSafeHwnd(), kQtKeyCapsLock, 0, false));
            PumpUntilIdle();
            EXPECT_EQ(frame->status_bar->GetPaneText(caps), expected);
        }
        HostReset();
    }
}

TEST_F(MainFrameTest, StatusTextsOfCommands) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    Toolbar("Edit", 200, "Cut it", "Cuts the selection");
    // Zeroed first, so items[1] has a null help_text; command 301 then stands for a menu item
    // without a status text.
    XinMenuItem items[2] = {};
    items[0].tag = 300;
    items[0].text = const_cast<char*>("&Sort");
    items[0].help_text = const_cast<char*>("Sorts the rows");
    items[0].enabled = 1;
    items[1].tag = 301;
    items[1].text = const_cast<char*>("&Plain");
    items[1].enabled = 1;
    XinMenu menu{2, items, nullptr};
    ASSERT_TRUE(XinWindowMenuSet(XinWindowMainFrameGet(), &menu, 0));
    // Only the part before the line break is the status text; the row for 57346 expects it without
    // "Tip".
    SetAppString(57346, "Framework text\nTip");
    struct Row {
        UINT id;
        const char* text;
    };
    // The sources are a toolbar button's status text (200), a menu item's help text (300) and an
    // application string (57346). Commands with an empty text (201), no help text (301) or no
    // entry at all (999) fall back to the default text. 64000 and 64999 show that the bar commands
    // share one text of their own.
    const Row rows[] = {{57345, "Press F1 for help"},      {200, "Cuts the selection"},
                        {201, "Press F1 for help"},        {300, "Sorts the rows"},
                        {301, "Press F1 for help"},        {999, "Press F1 for help"},
                        {57346, "Framework text"},         {57400, "Press F1 for help"},
                        {64000, "Hide/Show this toolbar"}, {64999, "Hide/Show this toolbar"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // A value that is no expected answer, so a call that leaves the text untouched fails the
        // row.
        std::string text = "stale";
        frame->GetMessageString(row.id, text);
        EXPECT_EQ(text, row.text);
    }
}

TEST_F(MainFrameTest, BarMenuListsTheBarsWithTheirStateAndTogglesThem) {
    XinSystemSetup& setup = SetupFresh("Bars");
    setup.status_bar = 1;
    CMainFrame* frame = Start(setup);
    ASSERT_NE(frame, nullptr);
    // Docking bars in creation order: a titled one, one without a title
    // (not listed, but it keeps its place), a hidden one.
    std::vector<SECControlBar*> docks;
    for (const char* title : {"Tools", "", "Notes"}) {
        auto* bar = new SECControlBar;
        // The number of bars so far is added to the control id, which gives the three bars
        // different ids.
        ASSERT_TRUE(
            bar->Create(frame, title, CBRS_ALIGN_LEFT, 0xE900 + 100 + static_cast<UINT>(docks.size())));
        frame->DockBarAdd(bar);
        docks.push_back(bar);
    }
    docks[2]->ShowWindow(SW_HIDE);
    Toolbar("Edit", 200, "", "");
    Toolbar("Format", 210, "", "");
    XinToolbarShow("Format", 0, nullptr);
    // Builds the bar menu anew on each call and turns it into strings: "-" for a separator,
    // otherwise the id, the check mark and the text, as in "64000 [x] Edit". The menu is the
    // caller's to destroy.
    auto items = [frame] {
        std::vector<std::string> out;
        HMENU menu = frame->BarMenuBuild();
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            const UINT id = GetMenuItemID(menu, i);
            if (state & MF_SEPARATOR) {
                out.push_back("-");
                continue;
            }
            out.push_back(std::to_string(id) + (state & MF_CHECKED ? " [x] " : " [ ] ") + text);
        }
        DestroyMenu(menu);
        return out;
    };
    // Docking bars are numbered from 64500 by creation order. The untitled bar has index 1 and is
    // left out, but Notes still gets 64502, so a command id keeps meaning the same bar. Toolbars
    // count from 64000 in the same way.
    EXPECT_EQ(items(), (std::vector<std::string>{"64500 [x] Tools", "64502 [ ] Notes", "-", "64000 [x] Edit",
                                                 "64001 [ ] Format", "64998 [x] &Status Bar",
                                                 "64999 [ ] &Toolbars", "64999 [ ] &Customize..."}));
    // Each of the first five commands flips one bar, so the second list is the first with those
    // five boxes inverted and the 64999 entries unchanged.
    for (UINT command : {64000u, 64001u, 64998u, 64500u, 64502u, 64999u}) // 64999: the sheet, left alone
        Command(frame, command);
    EXPECT_EQ(items(), (std::vector<std::string>{"64500 [ ] Tools", "64502 [x] Notes", "-", "64000 [ ] Edit",
                                                 "64001 [x] Format", "64998 [ ] &Status Bar",
                                                 "64999 [ ] &Toolbars", "64999 [ ] &Customize..."}));
    EXPECT_FALSE(docks[0]->IsWindowVisible());
    EXPECT_TRUE(docks[2]->IsWindowVisible());
    // The toolbar queries by bar id: 65000 is the first toolbar.
    EXPECT_EQ(frame->SendMessage(CMainFrame::kToolbarQuery, 65000, 0), 0);
    // Edit was hidden by command 64000 above, so the query before this gives 0 and the one after
    // it gives 1. 65007 would be the eighth toolbar; with only two, both messages return 0.
    EXPECT_EQ(frame->SendMessage(CMainFrame::kToolbarShow, 65000, 1), 1);
    EXPECT_EQ(frame->SendMessage(CMainFrame::kToolbarQuery, 65000, 0), 1);
    EXPECT_EQ(frame->SendMessage(CMainFrame::kToolbarQuery, 65007, 0), 0);
    EXPECT_EQ(frame->SendMessage(CMainFrame::kToolbarShow, 65007, 1), 0);
}

TEST_F(MainFrameTest, TheCustomizeSheetListsTheToolbarsAndTogglesTheChosenOnes) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    std::vector<std::string> asked; // the sheets' items, each sheet's after its title
    // The answerer runs while the sheet is open. Its reply is a list of presses: 3000 and 3001 are
    // the boxes of the first and second toolbar, 1 is OK and 2 is Cancel.
    SetTestAnswerer([&asked](const TestQuestion& q) -> std::string {
        if (q.kind != TestQuestionKind::kDialog)
            return "";
        asked.push_back(q.title);
        asked.insert(asked.end(), q.items.begin(), q.items.end());
        return "press 3000\npress 3001\npress 1";
    });
    // No toolbars: no sheet.
    Command(frame, 64999);
    EXPECT_TRUE(asked.empty());

    Toolbar("Edit", 200, "Cut it", "");
    Toolbar("Format", 210, "", "");
    XinToolbarShow("Format", 0, nullptr);
    Command(frame, 64999);
    // The function refers to a local of this test, so it is taken out as soon as the sheet has
    // closed.
    SetTestAnswerer({});
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "Customize");
    auto has = [&asked](const std::string& item) {
        return std::find(asked.begin(), asked.end(), item) != asked.end();
    };
    EXPECT_TRUE(has("3000 Edit"));
    EXPECT_TRUE(has("3001 Format"));
    EXPECT_TRUE(has("12320 ")) << "the tabs of the two pages";
    EXPECT_FALSE(has("3 Apply")) << "no Apply button";
    EXPECT_FALSE(SECCustomToolBar::IsCustomizing()) << "only while the sheet is open";
    // OK took both boxes: the shown toolbar hides, the hidden one shows.
    EXPECT_FALSE(MainFrameToolbarGet("Edit")->toolbar->IsWindowVisible());
    EXPECT_TRUE(MainFrameToolbarGet("Format")->toolbar->IsWindowVisible());

    // Cancelled, nothing changes.
    SetTestAnswerer([](const TestQuestion&) -> std::string { return "press 3000\npress 2"; });
    // Edit is hidden since the OK above. Pressing its box would show it, but Cancel drops the
    // change.
    Command(frame, 64999);
    SetTestAnswerer({});
    EXPECT_FALSE(MainFrameToolbarGet("Edit")->toolbar->IsWindowVisible());
}

// The sheet's window and its control of the id, found as a person sees them.
HWND OpenSheet() {
    // Goes through the top-level windows, which are the desktop's children, and takes the first
    // visible one titled "Customize". Returns null if the sheet is not open.
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (IsWindowVisible(h) && GetWindowTextString(h) == "Customize")
            return h;
    return nullptr;
}

// A press on one window and its release at a screen point, as a drag with
// the mouse captured by the pressed window gives them.
void Drag(HWND from, POINT press, POINT release_screen) {
    // The press is in the client coordinates of the pressed window, the release in screen
    // coordinates. A captured mouse reports to the pressed window even when it is elsewhere, so
    // the release is converted to that window's coordinates and may be negative or beyond its
    // size. SendMessage returns after the handler has run, so callers can look at the result at
    // once.
    SendMessage(from, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(press.x, press.y));
    POINT release = release_screen;
    ScreenToClient(from, &release);
    SendMessage(from, WM_LBUTTONUP, 0, MakePointLParam(release.x, release.y));
}

POINT Middle(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Where a point of a window's client area lies on the screen.
POINT OnScreen(HWND window, POINT client) {
    ClientToScreen(window, &client);
    return client;
}

// The command ids in the order shown; a separator appears as 0.
std::vector<UINT> Commands(const SECCustomToolBar* bar) {
    std::vector<UINT> out;
    for (int i = 0; i < bar->GetButtonCount(); ++i)
        out.push_back(bar->GetItemID(i));
    return out;
}

TEST_F(MainFrameTest, WhileTheCustomizeSheetIsOpenButtonsAreDraggedOntoAndOffToolbars) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    Toolbar("Edit", 200, "Cut it", "");
    Toolbar("Format", 210, "", "");
    SECCustomToolBar* edit = MainFrameToolbarGet("Edit")->toolbar;
    SECCustomToolBar* format = MainFrameToolbarGet("Format")->toolbar;
    ASSERT_TRUE(edit && format);
    ASSERT_NE(edit->GetButtonImage(0), nullptr);
    // The checks during customizing run inside the answerer, which is not called if no sheet
    // opens. These flags let the test fail in that case instead of passing with nothing checked.
    bool sheet_seen = false, list_shown = false;
    SetTestAnswerer([&](const TestQuestion& q) -> std::string {
        if (q.kind != TestQuestionKind::kDialog)
            return "";
        HWND sheet = OpenSheet();
        // ASSERT macros return no value and so cannot be used in a function returning a string.
        // The answerer cancels the sheet by hand, and the flag reports the failure later.
        if (!sheet)
            return "press 2";
        sheet_seen = true;
        EXPECT_TRUE(SECCustomToolBar::IsCustomizing());
        // The Cut button of Edit goes in before Format's first button.
        const RECT first = format->GetItemRect(0);
        // Two pixels inside the left edge is the front part of the button, so 200 lands before
        // 210. Edit is left with 201, 202, 203 and Format has 200, 210, 211, 212, 213.
        Drag(edit->GetSafeHwnd(), Middle(edit->GetItemRect(0)),
             OnScreen(format->GetSafeHwnd(), POINT{first.left + 2, (first.top + first.bottom) / 2}));
        // Edit's check button (now its first) is let go over the client area:
        // off every toolbar, it leaves Edit.
        RECT client;
        GetClientRect(frame->GetSafeHwnd(), &client);
        Drag(edit->GetSafeHwnd(), Middle(edit->GetItemRect(0)),
             OnScreen(frame->GetSafeHwnd(), Middle(client)));
        // The Commands tab, and the check button from its list onto the end
        // of Format: rows are Edit, its four buttons, Format, its four.
        HWND tabs = GetDlgItem(sheet, SECToolBarSheet::kTabs);
        RECT tab;
        // The rectangle comes back in the tab control's client coordinates, which the click below
        // needs as well.
        SendMessage(tabs, TCM_GETITEMRECT, SECToolBarSheet::kCommandsPage, reinterpret_cast<LPARAM>(&tab));
        const POINT at = Middle(tab);
        SendMessage(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MakePointLParam(at.x, at.y));
        HWND list = GetDlgItem(sheet, SECToolBarSheet::kCommandList);
        list_shown = IsWindowVisible(list) &&
                     !IsWindowVisible(GetDlgItem(sheet, SECToolBarSheet::kFirstToolbarBox));
        auto* rows = dynamic_cast<SECToolBarCmdList*>(CWnd::FromHandlePermanent(list));
        EXPECT_NE(rows, nullptr);
        if (!rows)
            return "press 2";
        // Read only now, because the first drop moved Format's buttons to the right. A point two
        // pixels inside the right edge puts the new button after the last one.
        const RECT last = format->GetItemRect(format->GetButtonCount() - 1);
        // Row 0 is the heading Edit, row 1 is command 200 and row 2 is 201. The list follows the
        // definition, so 201 is offered although Edit no longer shows it.
        Drag(list, Middle(rows->RowRect(2)),
             OnScreen(format->GetSafeHwnd(), POINT{last.right - 2, (last.top + last.bottom) / 2}));
        // A heading row carries no button.
        Drag(list, Middle(rows->RowRect(0)), OnScreen(format->GetSafeHwnd(), Middle(last)));
        // Leaves by Cancel, yet the checks below expect the moved buttons: drags take effect at
        // once and are not undone with the boxes.
        return "press 2";
    });
    Command(frame, 64999);
    SetTestAnswerer({});
    ASSERT_TRUE(sheet_seen);
    EXPECT_TRUE(list_shown) << "the Commands tab shows the list instead of the boxes";
    EXPECT_FALSE(SECCustomToolBar::IsCustomizing());
    EXPECT_EQ(Commands(edit), (std::vector<UINT>{202, 203}));
    EXPECT_EQ(Commands(format), (std::vector<UINT>{200, 210, 211, 212, 213, 201}));
    EXPECT_TRUE(format->GetButtonStyle(5) & TBBS_CHECKBOX) << "the copy is a check button as its source";
    // The definition still has its first button although the toolbar no longer shows it, so its
    // image can be compared with the one on Format.
    const XinToolbarButtonDef& cut = MainFrameToolbarGet("Edit")->definition->buttons[0];
    ASSERT_NE(cut.image, nullptr);
    EXPECT_EQ(format->GetButtonImage(0), static_cast<HBITMAP>(*cut.image)) << "moved with its image";

    // The buttons follow their commands wherever they are now.
    XinToolbarButtonCheck(201, 1);
    EXPECT_TRUE(format->GetButtonStyle(5) & TBBS_CHECKED);
    XinToolbarButtonEnable(200, 0);
    EXPECT_TRUE(format->GetButtonStyle(0) & TBBS_DISABLED);

    // A script adds to Edit: the new button comes after what Edit shows.
    XinToolbarDef* def = XinToolbarGet("Edit");
    ASSERT_TRUE(XinToolbarButtonAdd(def, 204, 4, "COMBO.BMP", nullptr, "", "", "", 0, 1, 0));
    EXPECT_EQ(Commands(edit), (std::vector<UINT>{202, 203, 204}));

    // Edit goes; the buttons the user put on Format stay there.
    XinToolbarDestroy(def);
    // XinToolbarDestroy has released the definition, so TearDown must not find it again.
    made.erase(std::find(made.begin(), made.end(), def));
    EXPECT_EQ(Commands(format), (std::vector<UINT>{200, 210, 211, 212, 213, 201}));
}

// The buttons a toolbar shows are kept with the bar state: loading it puts
// them back as they were saved, followed by buttons the project added since.
TEST_F(MainFrameTest, TheBarStateKeepsTheButtonsAToolbarShows) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    Toolbar("Edit", 200, "", "");
    SECCustomToolBar* edit = MainFrameToolbarGet("Edit")->toolbar;
    ASSERT_NE(edit, nullptr);
    // As the customise sheet leaves it: the check button dragged off, a
    // gap put in before the last radio button.
    edit->RemoveButton(1);
    edit->InsertButton(2, 0, TBBS_SEPARATOR, nullptr, nullptr);
    ASSERT_EQ(Commands(edit), (std::vector<UINT>{200, 202, 0, 203}));
    // Saved before 204 exists, so the stored layout knows nothing of the new button and loading
    // has to add it at the end.
    MainFrameBarStateSave();
    // The project adds a button; the user's layout is lost meanwhile.
    ASSERT_TRUE(XinToolbarButtonAdd(XinToolbarGet("Edit"), 204, 6, "COMBO.BMP", nullptr, "", "", "", 0, 0, 0));
    // Runs from the last index to the first, as each removal would shift the buttons behind it.
    for (int i = edit->GetButtonCount() - 1; i >= 0; --i)
        edit->RemoveButton(i);
    MainFrameToolbarStateLoad();
    EXPECT_EQ(Commands(edit), (std::vector<UINT>{200, 202, 0, 203, 204}));
    EXPECT_TRUE(edit->GetButtonStyle(2) & TBBS_SEPARATOR);
    EXPECT_TRUE(edit->GetButtonStyle(1) & TBBS_CHECKED) << "the checked radio button shows checked";
    EXPECT_TRUE(edit->GetButtonStyle(4) & TBBS_DISABLED) << "the new button as its definition says";
    EXPECT_NE(edit->GetButtonImage(0), nullptr);
}

TEST_F(MainFrameTest, ARightClickOnABarOpensTheBarMenu) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    Toolbar("Edit", 200, "", "");
    CXinToolBar* bar = MainFrameToolbarGet("Edit");
    ASSERT_TRUE(bar && bar->toolbar);
    std::vector<std::string> offered;
    // The answer is the id chosen from the menu: 64000 toggles the first toolbar, so a menu that
    // opened can also be seen by the bar's visibility.
    SetTestAnswerer([&offered](const TestQuestion& q) {
        offered = q.items;
        return std::string("64000");
    });
    struct Row {
        const char* name;
        HWND hwnd;
        UINT message;
        // For the non-client message this is the Win32 hit-test code: 5 is the menu, 2 the
        // caption. The client messages pass 0.
        WPARAM hit;
        bool opens;
    };
    const Row rows[] = {{"the client area", frame->GetSafeHwnd(), WM_RBUTTONUP, 0, false},
                        {"a toolbar", bar->toolbar->GetSafeHwnd(), WM_RBUTTONUP, 0, true},
                        {"the menu area", frame->GetSafeHwnd(), WM_NCRBUTTONUP, 5, true},
                        {"the caption", frame->GetSafeHwnd(), WM_NCRBUTTONUP, 2, false}};
    bool visible = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        offered.clear();
        // The message goes straight to PreTranslateMessage instead of through the queue. A nonzero
        // result means the frame took it, which must be so exactly where the menu opens.
        MSG msg{};
        msg.hwnd = row.hwnd;
        msg.message = row.message;
        msg.wParam = row.hit;
        EXPECT_EQ(frame->PreTranslateMessage(&msg) != 0, row.opens);
        // Lets anything the choice queued run before the visibility is read. Edit goes from shown
        // to hidden at the second row and back to shown at the third.
        PumpUntilIdle();
        if (row.opens)
            visible = !visible; // the answer toggles the first toolbar
        EXPECT_EQ(!offered.empty(), row.opens);
        EXPECT_EQ(bar->toolbar->IsWindowVisible() != 0, visible);
    }
    SetTestAnswerer({});
}

TEST_F(MainFrameTest, ToolbarCommandsSetTheirButtonsAndReachTheXiSide) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    Toolbar("Edit", 200, "", "");
    XinToolbarDef* def = XinToolbarGet("Edit");
    // One digit per button from the definition's state[2], the checked state. A fresh toolbar
    // gives "0010", as Toolbar creates command + 2 checked.
    auto checked = [def] {
        std::string out;
        for (int i = 0; i < def->button_count; ++i)
            out += def->buttons[i].state[2] ? '1' : '0';
        return out;
    };
    EXPECT_EQ(checked(), "0010");
    Command(frame, 201); // the check button toggles
    // From "0010", 201 gives "0110"; 203 then takes the check from 202 and gives "0101". The
    // second 201 clears the check button alone, leaving "0001".
    Command(frame, 203); // a radio button takes the check from its neighbour
    EXPECT_EQ(checked(), "0101");
    Command(frame, 201);
    EXPECT_EQ(checked(), "0001");
    EXPECT_EQ(SeenCommands(), (std::vector<uint32_t>{201, 203, 201}));
}

TEST_F(MainFrameTest, ToolTipOfAButtonIsCutTo79Characters) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    const std::string longer(100, 'x');
    Toolbar("Edit", 200, longer.c_str(), "");
    NMTTDISPINFOA info;
    // A tool tip asks for its text with the command as idFrom. The text field of the structure has
    // 80 characters, which leaves 79 and the terminator.
    info.hdr = NMHDR{nullptr, 200, TTN_NEEDTEXTA};
    frame->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::string(info.lpszText), std::string(79, 'x'));
    // An unknown command gets an empty text, not the one left in the structure by the request
    // before.
    info.hdr.idFrom = 999;
    frame->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(info.lpszText, "");
    // The wide request gets the same text.
    NMTTDISPINFOW wide;
    wide.hdr = NMHDR{nullptr, 200, TTN_NEEDTEXTW};
    frame->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    // Counts the leading x characters and then checks that the terminator follows directly, so
    // both the length and the end of the wide text are covered.
    size_t length = 0;
    while (wide.lpszText[length] == 'x')
        ++length;
    EXPECT_EQ(length, 79u);
    EXPECT_EQ(wide.lpszText[length], 0);
}

TEST_F(MainFrameTest, EditCommandsReachTheXiSideAndTheFocusedQtEdit) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    test::QtEditWindowOpen(false, "hello");
    // Differs from the edit's text, so the first step shows that copying really replaced the
    // clipboard.
    test::QtClipboardTextSet("before");
    struct Step {
        UINT command;
        uint32_t xi_command;
        const char* text;
        const char* clipboard;
    };
    // The order matters, as each step starts from the state the last one left: cut empties the
    // edit, undo brings "hello" back, redo empties it again, and paste fills it from the
    // clipboard. The second column is the command the XI side must see for the frame's command.
    const Step steps[] = {{57634, 32028, "hello", "hello"},  // copy
                          {57635, 32027, "", "hello"},       // cut
                          {57643, 32026, "hello", "hello"},  // undo
                          {57644, 32031, "", "hello"},       // redo
                          {57637, 32029, "hello", "hello"}}; // paste
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        SeenEvents().clear();
        Command(frame, step.command);
        EXPECT_EQ(SeenCommands(), (std::vector<uint32_t>{step.xi_command}));
        EXPECT_EQ(test::QtEditText(), step.text);
        EXPECT_EQ(test::QtClipboardText(), step.clipboard);
    }
    // With the focus off the edit, every window action of the key triggers.
    const int first = test::QtWindowActionAdd(StandardKey::kCopy);
    const int second = test::QtWindowActionAdd(StandardKey::kCopy);
    test::QtEditFocusLeave();
    Command(frame, 57634);
    EXPECT_EQ(test::QtWindowActionTriggered(first), 1);
    EXPECT_EQ(test::QtWindowActionTriggered(second), 1);
}

TEST_F(MainFrameTest, HostedQtWidgetFollowsItsMessages) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    test::QtEditWindowOpen(false, "x");
    frame->hosted_widget = test::QtEditWindow();
    frame->SendMessage(CMainFrame::kHostedHide, 0, 0);
    EXPECT_FALSE(test::QtEditWindowVisible());
    frame->SendMessage(CMainFrame::kHostedShow, 0, 0);
    EXPECT_TRUE(test::QtEditWindowVisible());
}

// A document window that counts the closes it is asked for and agrees to
// close or not.
class Document : public CMDIChildWnd {
public:
    explicit Document(bool agrees) : agrees_(agrees) {}
    // Counts the request before deciding. A refusal returns 0 without calling the base class, so
    // the window stays; an agreement goes on to the base class, which closes it. Other messages
    // pass straight through.
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_CLOSE) {
            ++asked;
            if (!agrees_)
                return 0;
        }
        return CMDIChildWnd::WindowProc(message, wparam, lparam);
    }
    int asked = 0;

private:
    bool agrees_;
};

TEST_F(MainFrameTest, WindowCommandsActOnTheActiveDocument) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    auto* document = new Document(true);
    ASSERT_TRUE(document->Create(nullptr, "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                 CFrameWnd::rectDefault, frame));
    document->MDIActivate();
    // Kept so that the check after closing can ask about the window without touching the document
    // object.
    HWND hwnd = document->GetSafeHwnd();
    struct Row {
        UINT command;
        bool zoomed, iconic;
    };
    // The commands are the Win32 system command codes for maximize, restore, minimize and restore,
    // sent as plain commands to the frame. Each row starts from the state of the row before, so
    // restoring is checked from both the maximized and the minimized window.
    const Row rows[] = {
        {61488, true, false}, {61728, false, false}, {61472, false, true}, {61728, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        Command(frame, row.command);
        EXPECT_EQ(IsZoomed(hwnd) != 0, row.zoomed);
        EXPECT_EQ(IsIconic(hwnd) != 0, row.iconic);
    }
    Command(frame, 61536);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MainFrameTest, ARefusingDocumentStopsClosingEveryDocument) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    auto* refuses = new Document(false);
    auto* agrees = new Document(true);
    ASSERT_TRUE(refuses->Create(nullptr, "No", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                CFrameWnd::rectDefault, frame));
    ASSERT_TRUE(agrees->Create(nullptr, "Yes", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                               CFrameWnd::rectDefault, frame));
    // The agreeing document has to be active, so that it is the first to be asked. It closes, the
    // refusing one becomes active, and its refusal ends the round.
    agrees->MDIActivate();
    HWND agrees_hwnd = agrees->GetSafeHwnd();
    Command(frame, 32768); // close every document
    EXPECT_FALSE(IsWindow(agrees_hwnd));
    ASSERT_EQ(frame->MDIGetActive(), refuses);
    EXPECT_EQ(refuses->asked, 1); // asked once, then the closing stopped
    // A second round asks the refusing document again, which brings its count to 2, and reports
    // false as a document is still open.
    EXPECT_FALSE(MainFrameCloseAll());
    EXPECT_EQ(refuses->asked, 2);
}

// An XI menu: "&File" (Sort 300, checkable and checked; Close all 32768),
// and a window-list item 32100 with an item of its own (Tile 500).
XinMenu* SampleMenu() {
    // The caller owns the returned menu and frees it with XinMenuFree; the tests do so right after
    // setting it on a window.
    XinMenu* menu = XinMenuCreate(nullptr);
    XinMenuItem* file = XinMenuItemCreate("&File", nullptr);
    file->enabled = 1;
    XinMenuItem* sort = XinMenuItemCreate("&Sort", nullptr);
    sort->tag = 300;
    sort->enabled = sort->checkable = sort->checked = 1;
    XinMenuItem* close_all = XinMenuItemCreate("Close &all", nullptr);
    close_all->tag = 32768;
    close_all->enabled = 1;
    XinMenuItemSubInsert(file, 0, sort);
    XinMenuItemSubInsert(file, 1, close_all);
    XinMenuItem* window = XinMenuItemCreate("&Window", nullptr);
    window->tag = kXinWindowMenuTag;
    window->enabled = 1;
    XinMenuItem* tile = XinMenuItemCreate("&Tile", nullptr);
    tile->tag = 500;
    tile->enabled = 1;
    XinMenuItemSubInsert(window, 0, tile);
    XinMenuItemInsert(menu, 0, file);
    XinMenuItemInsert(menu, 1, window);
    // Gives up this function's own items. The menu still has its entries afterwards, as the tests
    // that read them show.
    for (XinMenuItem* item : {sort, close_all, file, tile, window})
        XinMenuItemDestroy(item);
    return menu;
}

TEST_F(MainFrameTest, OpeningPopupsShowTheXiMenuState) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    XinMenu* menu = SampleMenu();
    XinWindow* record = XinWindowMainFrameGet();
    ASSERT_EQ(XinWindowMenuSet(record, menu, 1), 1);
    XinMenuFree(menu);
    HMENU file = GetSubMenu(GetMenu(frame->GetSafeHwnd()), 0);
    ASSERT_NE(file, nullptr);
    // The native items are brought up to date when a popup opens, so the message is sent before
    // reading. Two characters per item follow: g or e for greyed or enabled, x or - for checked or
    // not. "exg-" is Sort enabled and checked, and Close all greyed although its own item is
    // enabled.
    auto states = [&] {
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        std::string out;
        for (int i = 0; i < 2; ++i) {
            const UINT state = GetMenuState(file, static_cast<UINT>(i), MF_BYPOSITION);
            out += state & MF_GRAYED ? 'g' : 'e';
            out += state & MF_CHECKED ? 'x' : '-';
        }
        return out;
    };
    // Without a document closing every document is greyed.
    EXPECT_EQ(states(), "exg-");
    XinWindowMenuItemCheck(record, 300, 0); // the XI side's state, not yet the native item's
    EXPECT_EQ(states(), "e-g-");
}

TEST_F(MainFrameTest, ADocumentsWindowListIsItsOwnWindowMenuItem) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    auto* document = new CChildFrame;
    ASSERT_TRUE(document->Create(nullptr, "doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                 RECT{10, 10, 310, 210}, frame));
    // Gives the document window a record with its own handler and adds it to the frame, so that
    // the menu below belongs to the document and not to the main frame.
    XinWindow* record = XinWindowRecordNew(document, XinKindDocument);
    document->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
    XinWindowSignatureSet(record, kXinWindowSignature);
    record->handler = NotingHandler;
    XinWindowStore(record);
    frame->DocumentWindowAdd(document);
    XinMenu* menu = SampleMenu();
    ASSERT_EQ(XinWindowMenuSet(record, menu, 1), 1);
    XinMenuFree(menu);
    HMENU bar = XinWindowNativeMenuGet(record)->GetSafeHmenu();
    // SampleMenu has two top-level items. If the native bar has three, one more stands in front
    // and the Window popup is at position 2 instead of 1.
    const int extra = GetMenuItemCount(bar) == 3 ? 1 : 0;
    HMENU window = frame->GetWindowMenuPopup(bar);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, GetSubMenu(bar, 1 + extra));
    // Tile, the popup's own first item, shows that this is the menu's Window item and not an empty
    // popup made for the list.
    EXPECT_EQ(GetMenuItemID(window, 0), 500u);
}

TEST_F(MainFrameTest, TheAboutCommandShowsTheAboutBoxModally) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    TestQuestion asked;
    SetTestAnswerer([&asked](const TestQuestion& q) {
        // The question is copied so that it can be examined after the box has closed.
        asked = q;
        return std::string("press 1");
    });
    Command(frame, 57664);
    SetTestAnswerer({});
    EXPECT_EQ(asked.kind, TestQuestionKind::kDialog);
    EXPECT_EQ(asked.title, "");
    EXPECT_NE(std::find(asked.items.begin(), asked.items.end(), std::string("6699 ") + CAboutDlg::VersionText()), asked.items.end());
}

TEST_F(MainFrameTest, QuitClosesTheDocumentsAndTheFrame) {
    CMainFrame* frame = StartPlain();
    ASSERT_NE(frame, nullptr);
    // The frame is gone when TearDown runs, so this definition is released by the branch that only
    // frees it.
    Toolbar("Edit", 200, "", "");
    auto* agrees = new Document(true);
    ASSERT_TRUE(agrees->Create(nullptr, "Yes", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                               CFrameWnd::rectDefault, frame));
    // The handle is taken before the request, since the frame pointer must not be used once the
    // frame has closed.
    HWND frame_hwnd = frame->GetSafeHwnd();
    frame->SendMessage(kXinMsgCloseRequest, 0, 0);
    EXPECT_FALSE(IsWindow(frame_hwnd));
    EXPECT_EQ(XinMainFrameGet(), nullptr);
    EXPECT_EQ(XinWindowTaskGet(), nullptr);
    EXPECT_EQ(XinAppReady, 0);
}

} // namespace
