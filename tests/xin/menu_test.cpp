/*
 * Tests menus at two levels: the plain XinMenu records, and the native menus, accelerators and
 * commands that windows make from them. SampleMenu builds the record that most tests hand to
 * XinWindowMenuSet; the tests then compare the native menu with the record and check the events
 * that reach Log(). The insert calls and the windows take copies, so a test frees its own records
 * whenever it has finished with them. XinMenuTest adds menu picking through a scripted answerer
 * and resets the global menu state after each test.
 */
#include <gtest/gtest.h>

#include <QtCore/Qt>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "xin/menu.h"
#include "xin/menu_accelerator.h"
#include "xin/toolbar.h"
#include "xin/window_classes.h"
#include "xin/window_create.h"
#include "xin_fixture.h"

namespace {

using xin_test::Log;
using xin_test::XinTest;

// A menu bar: "&File" (Open 101 with Ctrl+O, a separator, Save 102 greyed
// with F2), "&Edit" (Check 201 checkable and checked).
XinMenu* SampleMenu(const char* title = nullptr) {
    // The caller owns the returned menu and releases it with XinMenuFree. With a title, the native
    // menu made from it can be shared between calls; see TitledMenuSharedUnlessRebuilt.
    XinMenu* menu = XinMenuCreate(title);
    XinMenuItem* file = XinMenuItemCreate("&File", nullptr);
    XinMenuItem* open = XinMenuItemCreate("&Open", "Opens a file");
    open->tag = 101;
    open->enabled = 1;
    // Key, control, alt, shift. With control held the letter is stored as the virtual key 'O'
    // (0x4F).
    XinMenuItemAcceleratorAdd(open, 'o', 1, 0, 0);
    XinMenuItem* sep = XinMenuItemCreate(nullptr, nullptr);
    sep->separator = 1;
    sep->enabled = 1;
    // enabled is left unset here, which is what makes Save the greyed item. Its key 332 is one
    // above F1's 331, thus F2.
    XinMenuItem* save = XinMenuItemCreate("&Save", nullptr);
    save->tag = 102;
    XinMenuItemAcceleratorAdd(save, 332, 0, 0, 0);
    file->enabled = 1;
    XinMenuItemSubInsert(file, 0, open);
    XinMenuItemSubInsert(file, 1, sep);
    XinMenuItemSubInsert(file, 2, save);
    XinMenuItem* edit = XinMenuItemCreate("&Edit", nullptr);
    edit->enabled = 1;
    XinMenuItem* check = XinMenuItemCreate("&Check", nullptr);
    check->tag = 201;
    check->enabled = check->checkable = check->checked = 1;
    XinMenuItemSubInsert(edit, 0, check);
    // An insert copies the item as it is now, so File and Edit must have their children before
    // they go into the menu. A child added to file after this line would not reach the menu.
    XinMenuItemInsert(menu, 0, file);
    XinMenuItemInsert(menu, 1, edit);
    // The menu holds its own copies, so the six originals are released here.
    for (XinMenuItem* item : {open, sep, save, file, check, edit})
        XinMenuItemDestroy(item);
    return menu;
}

// Joins the top-level texts of a native menu, each followed by a semicolon, as in "&File;&Edit;".
// One string comparison then covers count, order and text.
std::string TopTexts(plat::HMENU menu) {
    std::string out;
    for (int i = 0; i < plat::GetMenuItemCount(menu); ++i)
        out += plat::GetMenuText(menu, static_cast<plat::UINT>(i), plat::MF_BYPOSITION) + ";";
    return out;
}

TEST(XinMenuRecord, AcceleratorKeys) {
    struct Case {
        const char* name;
        uint16_t key, control, alt, shift;
        // want_virtual tells whether want_key is a virtual key code or a character. Ctrl+s becomes
        // the virtual key 0x53, while a plain s stays the character 's'. Function keys keep their
        // distance from F1: 354 - 331 = 23, and 112 + 23 = 135 for F24.
        uint16_t want_key, want_virtual;
    } cases[] = {
        {"F1", 331, 0, 0, 0, 112, 1},       {"Ctrl+s", 's', 1, 0, 0, 0x53, 1},
        {"plain s", 's', 0, 0, 0, 's', 0},  {"delete", 127, 0, 0, 0, 46, 1},
        {"keypad 9", 327, 0, 0, 0, 105, 1}, {"F24", 354, 0, 0, 0, 135, 1},
        {"end 310", 310, 0, 1, 0, 35, 1},   {"divide", 375, 0, 0, 1, 111, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XinMenuItem* item = XinMenuItemCreate("x", nullptr);
        XinMenuItemAcceleratorAdd(item, c.key, c.control, c.alt, c.shift);
        ASSERT_EQ(item->accel_count, 1);
        EXPECT_EQ(item->accels[0].key, c.want_key);
        EXPECT_EQ(item->accels[0].virtual_key, c.want_virtual);
        EXPECT_EQ(item->accels[0].control, c.control);
        XinMenuItemDestroy(item);
    }
}

TEST(XinMenuRecord, InsertRemoveAndIndependentCopies) {
    XinMenu* menu = SampleMenu("Main");
    XinMenuItem* extra = XinMenuItemCreate("&Help", nullptr);
    // The menu has two items, so 0 to 2 are valid positions and 3 is refused with null. The
    // refused item still belongs to the caller and is used again on the next line, where position
    // 2 appends it.
    EXPECT_EQ(XinMenuItemInsert(menu, 3, extra), nullptr);
    ASSERT_NE(XinMenuItemInsert(menu, 2, extra), nullptr);
    EXPECT_EQ(menu->count, 3);
    EXPECT_STREQ(menu->items[2].text, "&Help");
    EXPECT_NE(menu->items[2].text, extra->text); // a copy
    XinMenuItemDestroy(extra);

    XinMenu* copy = XinMenuCopy(menu);
    // Changing and freeing the copy must leave the original's texts and accelerators as they were,
    // down to the nested items. The checks that follow read the original after the copy is gone.
    XinMenuItemTextSet(&copy->items[0].children[0], "changed");
    XinMenuFree(copy);
    EXPECT_STREQ(menu->title, "Main");
    // This refers into the child array of File, so it is read before the removals below alter that
    // array.
    const XinMenuItem& open = menu->items[0].children[0];
    EXPECT_STREQ(open.text, "&Open");
    EXPECT_STREQ(open.help_text, "Opens a file");
    ASSERT_EQ(open.accel_count, 1);
    EXPECT_EQ(open.accels[0].key, 0x4F);

    // The last valid index is 2, both for the three top-level items and for the three children of
    // File. An index equal to the count removes nothing and gives 0.
    EXPECT_EQ(XinMenuItemRemove(menu, 3), 0);
    EXPECT_EQ(XinMenuItemSubRemove(&menu->items[0], 3), 0);
    // Taking out the separator moves Save from index 2 to index 1.
    EXPECT_EQ(XinMenuItemSubRemove(&menu->items[0], 1), 1);
    EXPECT_EQ(menu->items[0].child_count, 2);
    EXPECT_EQ(menu->items[0].children[1].tag, 102);
    // The search goes into submenus: 201 is the tag of Check, which lies under Edit.
    EXPECT_EQ(XinMenuItemFind(menu->items, menu->count, 201)->checked, 1);
    XinMenuFree(menu);
}

class XinMenuTest : public XinTest {
protected:
    // Picks the item by its path through the menu bar as a person would
    // (Alt+F, then the item) and answers how many commands of the tag came.
    int PickFromTheMenuBar(const char* path, uint32_t tag) {
        const std::string picked = path;
        // The path is captured by value, so the answerer does not depend on the caller's pointer.
        // Questions of another kind get an empty answer, which picks nothing.
        plat::SetTestAnswerer([picked](const plat::TestQuestion& q) {
            return q.kind == plat::TestQuestionKind::kMenuBar ? picked : std::string();
        });
        plat::SetFocus(frame->GetSafeHwnd());
        plat::PumpUntilIdle();
        // Cleared after the focus change has been pumped, so that only events caused by the keys
        // below are counted.
        Log().clear();
        plat::test::InjectKey(frame->GetSafeHwnd(), Qt::Key_F, plat::MOD_ALT, true);
        plat::test::InjectKey(frame->GetSafeHwnd(), Qt::Key_F, plat::MOD_ALT, false);
        plat::PumpUntilIdle();
        plat::SetTestAnswerer(nullptr);
        // Returning the number of commands, not just whether one came, lets a test notice a
        // command sent twice.
        return static_cast<int>(std::count_if(Log().begin(), Log().end(), [tag](const auto& s) {
            return s.event.type == 16 && s.event.v.command.tag == tag;
        }));
    }
    // Without an active document the frame shows its own bar.
    void CloseDocument() {
        doc->DestroyWindow();
        plat::PumpUntilIdle();
        // The window has been destroyed, so the fixture must not keep pointing to it.
        doc = nullptr;
    }
    void TearDown() override {
        // The answerer, XinMainWindowSetup and the frame's menu are reset before the base class
        // tears down. The menu cache is emptied last, so that a titled menu from one test is not
        // found again by the next.
        plat::SetTestAnswerer({});
        XinMainWindowSetup = {};
        MainFrameMenuApply(nullptr);
        XinTest::TearDown();
        XinMenuCacheClear();
    }
};

TEST_F(XinMenuTest, WindowMenuOnlyWithSetupFlags) {
    struct Case {
        const char* name;
        uint16_t window_menu, sheet_tabs;
        const char* bar;
    } cases[] = {
        {"no flag", 0, 0, "&File;&Edit;"},
        {"window-menu flag", 1, 0, "&File;&Edit;&Window;"},
        {"sheet-tabs flag", 0, 1, "&File;&Edit;&Window;"},
    };
    CloseDocument();
    XinMenu* menu = SampleMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either flag alone is enough to get the window menu. The same record serves all three
        // cases: the added menu appears on the native bar and not in the caller's record, or the
        // third case would show it twice.
        XinMainWindowSetup = {c.window_menu, c.sheet_tabs};
        ASSERT_EQ(XinWindowMenuSet(frame_record, menu, 1), 1);
        plat::HMENU bar = plat::GetMenu(frame->GetSafeHwnd());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(TopTexts(bar), c.bar);
        if (c.window_menu || c.sheet_tabs) {
            plat::HMENU window = plat::GetSubMenu(bar, 2);
            // The ids are compared by position, so the order of the five entries counts as well.
            const plat::UINT ids[] = {57650, 57651, 57652, 57649, 32768};
            ASSERT_EQ(plat::GetMenuItemCount(window), 5);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(plat::GetMenuItemID(window, i), ids[i]);
        }
    }
    // An item 32100 with its own items keeps them and counts as the window menu.
    XinMainWindowSetup = {1, 0};
    XinMenuItem* list = XinMenuItemCreate("&Windows", nullptr);
    list->tag = kXinWindowMenuTag;
    list->enabled = 1;
    XinMenuItem* one = XinMenuItemCreate("One", nullptr);
    one->tag = 301;
    one->enabled = 1;
    XinMenuItemSubInsert(list, 0, one);
    // The record still has two items, so position 2 puts this one at the end.
    XinMenuItemInsert(menu, 2, list);
    ASSERT_EQ(XinWindowMenuSet(frame_record, menu, 1), 1);
    plat::HMENU bar = plat::GetMenu(frame->GetSafeHwnd());
    // The window-menu flag is on, yet no second window menu is added, because the item with
    // kXinWindowMenuTag takes that place. Its submenu holds just One, without the five standard
    // entries.
    EXPECT_EQ(TopTexts(bar), "&File;&Edit;&Windows;");
    EXPECT_EQ(plat::GetMenuItemCount(plat::GetSubMenu(bar, 2)), 1);
    XinMenuItemDestroy(one);
    XinMenuItemDestroy(list);
    XinMenuFree(menu);
}

TEST_F(XinMenuTest, TheFramesAcceleratorsTurnKeysIntoItsCommands) {
    CloseDocument();
    XinMenu* menu = SampleMenu();
    ASSERT_EQ(XinWindowMenuSet(frame_record, menu, 1), 1);
    plat::SetFocus(frame->GetSafeHwnd());
    struct Row {
        const char* name;
        int qt_key;
        plat::UINT modifiers;
        bool handled;
    };
    const Row rows[] = {{"Ctrl+O: Open", Qt::Key_O, plat::MOD_CONTROL, true},
                        {"O alone", Qt::Key_O, 0, false},
                        {"F2: its item is greyed", Qt::Key_F2, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Empties the queue before the key goes in, so that the message taken out below is this
        // row's key and the log starts clean.
        plat::PumpUntilIdle();
        Log().clear();
        plat::test::InjectKey(frame->GetSafeHwnd(), row.qt_key, row.modifiers, true);
        plat::MSG msg;
        // The key message is taken from the queue by hand and passed to PreTranslateMessage once.
        // If the pump got it first, the return value could not be checked.
        ASSERT_TRUE(plat::PeekMessage(&msg, nullptr, plat::WM_KEYDOWN, plat::WM_KEYDOWN, plat::PM_REMOVE));
        EXPECT_EQ(frame->PreTranslateMessage(&msg) != 0, row.handled);
        // The key is released with the same modifiers before the next row begins, and the pump
        // then delivers a command that was posted.
        plat::test::InjectKey(frame->GetSafeHwnd(), row.qt_key, row.modifiers, false);
        plat::PumpUntilIdle();
        int commands = 0;
        for (const auto& s : Log())
            if (s.event.type == XinEventMenuCommand && s.event.v.command.tag == 101)
                ++commands;
        // A handled key must give exactly one command. O without Ctrl matches no accelerator, and
        // F2 belongs to the greyed Save, so both give none.
        EXPECT_EQ(commands, row.handled ? 1 : 0);
    }
    XinMenuFree(menu);
}

TEST_F(XinMenuTest, ADocumentWithAMenuOfItsOwnKeepsACopyAndItsAccelerators) {
    XinMenu* menu = XinMenuCreate(nullptr);
    XinMenuItem* file = XinMenuItemCreate("&Tools", nullptr);
    file->enabled = 1;
    XinMenuItem* run = XinMenuItemCreate("&Run", nullptr);
    run->tag = 301;
    run->enabled = 1;
    XinMenuItemAcceleratorAdd(run, 'r', 1, 0, 0);
    XinMenuItemSubInsert(file, 0, run);
    XinMenuItemInsert(menu, 0, file);
    XinMenuItemDestroy(run);
    XinMenuItemDestroy(file);
    struct Row {
        const char* name;
        XinMenu* menu;
        uint32_t uses_frame_menu;
    };
    // A null menu in the definition makes the window use the frame's menu, which uses_frame_menu
    // records.
    const Row rows[] = {{"own menu", menu, 0}, {"the frame's", nullptr, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiRect rect{20, 30, 120, 230};
        // Fields not set below stay zero. The rectangle is needed only by the create call in this
        // same pass.
        XinWindowDef def{};
        def.rect = &rect;
        def.style = 2;
        def.visible = def.enabled = 1;
        def.handler = xin_test::LoggingHandler;
        def.back_color = 0xFFFFFF;
        def.title_bar = 1;
        def.menu = row.menu;
        XinWindow* w = nullptr;
        ASSERT_EQ(XinWindowCreate(&w, &def), 1);
        EXPECT_EQ(w->uses_frame_menu, row.uses_frame_menu);
        auto* doc_frame = static_cast<CChildFrame*>(w->native);
        if (!row.menu) {
            EXPECT_EQ(doc_frame->menu_description, nullptr);
            // With the frame's menu there is no description, native menu or accelerator of the
            // document's own to look at.
            continue;
        }
        ASSERT_NE(doc_frame->menu_description, nullptr);
        EXPECT_NE(doc_frame->menu_description, menu); // a copy
        EXPECT_EQ(doc_frame->menu_description->items[0].children[0].tag, 301);
        // The tag of the record serves as the command id in the native menu and, below, as the
        // command of the accelerator.
        EXPECT_EQ(plat::GetMenuItemID(plat::GetSubMenu(doc_frame->menu.GetSafeHmenu(), 0), 0), 301u);
        ASSERT_NE(doc_frame->accelerator_list.Get(), nullptr);
        EXPECT_EQ(doc_frame->accelerator_list.Get()->At(0)->command, 301);
    }
    XinMenuFree(menu);
}

TEST_F(XinMenuTest, TheToolbarEnableEnablesTheItemInsideAMenuWhichThenSendsOnce) {
    CloseDocument();
    XinMenu* menu = SampleMenu();
    ASSERT_EQ(XinWindowMenuSet(frame_record, menu, 1), 1);
    // The frame works on its own copy, so the record can go before the item is enabled and picked.
    XinMenuFree(menu);
    plat::HMENU file = plat::GetSubMenu(plat::GetMenu(frame->GetSafeHwnd()), 0);
    ASSERT_TRUE(plat::GetMenuState(file, 2, plat::MF_BYPOSITION) & plat::MF_GRAYED);
    // The toolbar call finds the item by its tag 102 although it sits inside File. The native item
    // changes in place: the same submenu handle is read before and after.
    XinToolbarButtonEnable(102, 1);
    EXPECT_EQ(XinWindowMenuItemIsEnabled(frame_record, 102), 1);
    EXPECT_FALSE(plat::GetMenuState(file, 2, plat::MF_BYPOSITION) & plat::MF_GRAYED);
    EXPECT_EQ(plat::GetMenuItemID(file, 2), 102u);
    // One pick gives one command, even though the item was enabled by way of the toolbar call.
    EXPECT_EQ(PickFromTheMenuBar("File/Save", 102), 1);
    XinToolbarButtonEnable(102, 0);
    EXPECT_EQ(XinWindowMenuItemIsEnabled(frame_record, 102), 0);
    EXPECT_TRUE(plat::GetMenuState(file, 2, plat::MF_BYPOSITION) & plat::MF_GRAYED);
}

TEST_F(XinMenuTest, DisabledItemGreyedWithoutIdAndAccelerator) {
    CloseDocument();
    XinMenu* menu = SampleMenu();
    ASSERT_EQ(XinWindowMenuSet(frame_record, menu, 1), 1);
    plat::HMENU file = plat::GetSubMenu(plat::GetMenu(frame->GetSafeHwnd()), 0);
    // A greyed item carries no command id in the native menu, and the lookup gives -1. Open, which
    // is enabled, has its tag as id.
    EXPECT_EQ(plat::GetMenuItemID(file, 2), static_cast<plat::UINT>(-1));
    EXPECT_TRUE(plat::GetMenuState(file, 2, plat::MF_BYPOSITION) & plat::MF_GRAYED);
    EXPECT_EQ(plat::GetMenuItemID(file, 0), 101u);
    plat::HMENU edit = plat::GetSubMenu(plat::GetMenu(frame->GetSafeHwnd()), 1);
    EXPECT_TRUE(plat::GetMenuState(edit, 0, plat::MF_BYPOSITION) & plat::MF_CHECKED);
    CXinMenuAcceleratorListImp* list = frame->accelerators.Get();
    ASSERT_NE(list, nullptr);
    // Open and Save each have one accelerator, and Check has none. The greyed Save keeps its
    // entry, marked inactive, so that enabling the item later only has to switch it on.
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->At(0)->command, 101);
    EXPECT_TRUE(list->At(0)->active);
    EXPECT_EQ(list->At(0)->flags, plat::FCONTROL | plat::FVIRTKEY);
    EXPECT_EQ(list->At(1)->command, 102);
    EXPECT_FALSE(list->At(1)->active);

    // Enabling it through the window changes the record, the shown item and the accelerator.
    XinWindowMenuItemEnable(frame_record, 102, 1);
    EXPECT_EQ(XinWindowMenuItemIsEnabled(frame_record, 102), 1);
    EXPECT_FALSE(plat::GetMenuState(file, 2, plat::MF_BYPOSITION) & plat::MF_GRAYED);
    // This is the list fetched before the change, so the entry was updated in place and the list
    // was not built anew.
    EXPECT_TRUE(list->At(1)->active);
    EXPECT_EQ(plat::GetMenuItemID(file, 2), 102u);
    // Picking the once-greyed item now sends its command.
    EXPECT_EQ(PickFromTheMenuBar("File/Save", 102), 1);
    // Checks: a checkable item changes, a plain one does not.
    XinWindowMenuItemCheck(frame_record, 201, 0);
    EXPECT_EQ(XinWindowMenuItemIsChecked(frame_record, 201), 0);
    // Open was not made checkable, so the request has no effect and the state stays 0.
    XinWindowMenuItemCheck(frame_record, 101, 1);
    EXPECT_EQ(XinWindowMenuItemIsChecked(frame_record, 101), 0);
    // Changing the text leaves the help text alone.
    XinWindowMenuItemTextChange(frame_record, 101, "&Open...");
    EXPECT_STREQ(XinWindowMenuItemTextGet(frame_record, 101), "&Open...");
    EXPECT_STREQ(XinWindowMenuItemHelpGet(frame_record, 101), "Opens a file");
    XinMenuFree(menu);
}

TEST_F(XinMenuTest, TitledMenuSharedUnlessRebuilt) {
    XinMenu* menu = SampleMenu("Shared");
    // The last argument asks for a rebuild. With 0, a menu with a known title reuses the native
    // menu and accelerators made earlier, and the changed text in the record does not show: the
    // bar still says "&File" until the call with 1.
    ASSERT_EQ(XinWindowMenuSet(DocRecord(), menu, 0), 1);
    const plat::HMENU first = doc->menu.GetSafeHmenu();
    CXinMenuAcceleratorListImp* accels = doc->accelerator_list.Get();
    XinMenuItemTextSet(&menu->items[0], "&Changed");
    ASSERT_EQ(XinWindowMenuSet(DocRecord(), menu, 0), 1);
    EXPECT_EQ(doc->menu.GetSafeHmenu(), first);
    EXPECT_EQ(doc->accelerator_list.Get(), accels);
    EXPECT_EQ(plat::GetMenuText(first, 0, plat::MF_BYPOSITION), "&File");
    ASSERT_EQ(XinWindowMenuSet(DocRecord(), menu, 1), 1);
    // The handle is fetched again, since the rebuild may replace the one kept in first.
    EXPECT_EQ(plat::GetMenuText(doc->menu.GetSafeHmenu(), 0, plat::MF_BYPOSITION), "&Changed");
    // The window's record is a private copy.
    EXPECT_NE(XinWindowMenuGetRecord(DocRecord()), menu);
    // Tag 0 asks for the whole bar: two items, File and Edit, whereas File alone would have three.
    // The caller owns the result and frees it.
    XinMenu* sub = XinWindowMenuGet(DocRecord(), 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->count, 2);
    XinMenuFree(sub);
    sub = XinWindowMenuGet(DocRecord(), 101); // a command item has no submenu
    EXPECT_EQ(sub, nullptr);
    XinMenuFree(menu);
}

// MDI style: the active document's own menu stands on the frame's bar, a
// document without one shows the frame's own again. A document given the
// frame's titled menu and rebuilding it leaves the frame a live bar.
TEST_F(XinMenuTest, TheActiveDocumentsOwnMenuStandsOnTheFramesBar) {
    CloseDocument();
    XinMenu* frame_menu = SampleMenu("Frame");
    ASSERT_EQ(XinWindowMenuSet(frame_record, frame_menu, 1), 1);
    const plat::HWND bar_owner = frame->GetSafeHwnd();
    // Asks the frame for its menu on each call, because the handle changes with the active
    // document.
    const auto shown = [&] { return plat::GetMenuText(plat::GetMenu(bar_owner), 0, plat::MF_BYPOSITION); };
    ASSERT_EQ(shown(), "&File");
    // Untitled and with a first text that differs from the frame's, so that shown() can tell the
    // two bars apart.
    XinMenu* own = XinMenuCreate(nullptr);
    XinMenuItem* tools = XinMenuItemCreate("&Tools", nullptr);
    tools->enabled = 1;
    XinMenuItemInsert(own, 0, tools);
    XinMenuItemDestroy(tools);
    const auto open = [&](XinMenu* menu) {
        XiRect rect{20, 30, 120, 230};
        XinWindowDef def{};
        def.rect = &rect;
        def.style = 2;
        def.visible = def.enabled = 1;
        def.handler = xin_test::LoggingHandler;
        def.back_color = 0xFFFFFF;
        def.title_bar = 1;
        def.menu = menu;
        XinWindow* w = nullptr;
        EXPECT_EQ(XinWindowCreate(&w, &def), 1);
        // The switch of the bar is checked only after the queue has run empty, here and after each
        // MDIActivate.
        plat::PumpUntilIdle();
        return w;
    };
    XinWindow* with_menu = open(own);
    ASSERT_NE(with_menu, nullptr);
    EXPECT_EQ(shown(), "&Tools") << "the active document's menu";
    XinWindow* plain = open(nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(shown(), "&File") << "a document without a menu of its own shows the frame's";
    frame->MDIActivate(with_menu->native);
    plat::PumpUntilIdle();
    EXPECT_EQ(shown(), "&Tools");
    // The frame's titled menu rebuilt for a document: the frame's bar stays
    // a live menu with the same items.
    XinWindow* sharing = open(frame_menu);
    ASSERT_NE(sharing, nullptr);
    ASSERT_EQ(XinWindowMenuSet(sharing, frame_menu, 1), 1);
    frame->MDIActivate(plain->native);
    plat::PumpUntilIdle();
    EXPECT_EQ(shown(), "&File");
    // File and Edit. Asking for the count as well shows that the handle still stands for a usable
    // menu.
    EXPECT_EQ(plat::GetMenuItemCount(plat::GetMenu(bar_owner)), 2);
    XinMenuFree(own);
    XinMenuFree(frame_menu);
}

TEST_F(XinMenuTest, MaximizedDocumentShiftsTopLevelPositions) {
    // The frame shows a document's own bar only when it has a window list.
    XinMainWindowSetup = {1, 0};
    XinMenu* menu = SampleMenu();
    ASSERT_EQ(XinWindowMenuSet(DocRecord(), menu, 1), 1);
    XinWindow* record = DocRecord();
    plat::HMENU native = doc->menu.GetSafeHmenu();
    plat::HMENU found_menu = nullptr;
    int32_t position = -1;
    ASSERT_EQ(XinWindowMenuItemLocate(record, 201, nullptr, &found_menu, &position), 1);
    // The call gives the popup that holds the item and the item's position in it: Check is the
    // first entry of Edit, and Edit is at index 1. Starting position at -1 shows that the 0 was
    // really written.
    EXPECT_EQ(found_menu, plat::GetSubMenu(native, 1));
    EXPECT_EQ(position, 0);

    // The system menu of a maximized document stands in front of the bar.
    record->has_system_menu = 1;
    doc->ShowWindow(plat::SW_MAXIMIZE);
    plat::PumpUntilIdle();
    ASSERT_TRUE(plat::IsZoomed(doc->GetSafeHwnd()));
    ASSERT_EQ(plat::GetMenuItemCount(native), 4); // its system menu, File, Edit, Window
    ASSERT_NE(plat::GetSubMenu(native, 0), nullptr);
    // Top-level indexes taken from the record must be raised by this offset on the native bar.
    // Edit is item 1 in the record and item 2 here.
    EXPECT_EQ(XinWindowMenuOffset(record), 1);
    ASSERT_EQ(XinWindowMenuItemLocate(record, 201, nullptr, &found_menu, &position), 1);
    EXPECT_EQ(found_menu, plat::GetSubMenu(native, 2));
    XinMenuFree(menu);
}

TEST_F(XinMenuTest, PopupTrackSendsTheChosenCommand) {
    XinMenu* menu = SampleMenu();
    std::vector<std::string> offered;
    plat::SetTestAnswerer([&](const plat::TestQuestion& q) {
        offered = q.items;
        // The answer names the item by its tag, not by its text or path.
        return std::string("123");
    });
    XinMenuItem* item = XinMenuItemCreate("Popup item", nullptr);
    item->tag = 123;
    item->enabled = 1;
    XinMenuItemInsert(menu, 0, item);
    XinMenuItemDestroy(item);
    Log().clear();
    // Tracking returns the chosen tag and also sends the command. The log is read without pumping,
    // so the event has arrived by the time the call returns.
    EXPECT_EQ(XinWindowPopupMenuTrack(DocRecord(), menu, XinPoint{50, 60}), 123);
    ASSERT_FALSE(Log().empty());
    const auto& first = Log().front();
    EXPECT_EQ(first.window, DocRecord());
    EXPECT_EQ(first.event.type, 16u);
    EXPECT_EQ(first.event.v.command.tag, 123u);
    // The choice is reported once, and afterwards no menu counts as tracked.
    EXPECT_EQ(std::count_if(Log().begin(), Log().end(), [](const auto& s) { return s.event.type == 16; }), 1);
    EXPECT_EQ(XinMenuTrackedGet(), nullptr);

    // An empty answer stands for closing the popup without a choice: the result is 0 and no event
    // is sent. A null menu gives 0 as well.
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    Log().clear();
    EXPECT_EQ(XinWindowPopupMenuTrack(DocRecord(), menu, XinPoint{50, 60}), 0);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(XinWindowPopupMenuTrack(DocRecord(), nullptr, XinPoint{50, 60}), 0);
    XinMenuFree(menu);
}

} // namespace
