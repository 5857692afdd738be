/*
 * Covers menu contents, popup tracking and the menu bar, both through direct calls and through
 * injected keys. A test answerer can stand in for the user: it receives the texts on offer and
 * returns the choice, and without one a tracked popup yields nothing. Choices come back as a
 * return value or as a WM_COMMAND that shows up once the queue is pumped. Submenus belong to the
 * menu they are inserted in, and a bar to its window, so destroying the outermost owner is enough.
 */
#include <QtCore/qnamespace.h>

#include "platform/window/menu.h"
#include "platform/window/test_answerer.h"
#include "tests/platform/window/window_fixture.h"

namespace plat::testing {
namespace {

// Adds menu builders to the window fixture and clears the answerer after each test. The answerers
// set here capture test locals by reference, so one left in place would refer to variables that no
// longer exist.
class MenuTest : public WindowTest {
protected:
    void TearDown() override {
        SetTestAnswerer(nullptr);
        WindowTest::TearDown();
    }
    // 101 "&Open", a separator, a greyed item of id -1.
    static HMENU ThreeItems() {
        HMENU m = CreatePopupMenu();
        AppendMenu(m, MF_STRING, 101, "&Open");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING | MF_GRAYED, static_cast<uintptr_t>(-1), "&Gone");
        return m;
    }
    // A menu bar needs a top-level window; the caller may destroy it to take the bar along.
    HWND TopFrame() {
        return CreateWindowEx(0, kLogClass, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 400, 300,
                              nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(MenuTest, ItemsAnswerIdsStatesAndTexts) {
    HMENU m = ThreeItems();
    EXPECT_EQ(GetMenuItemCount(m), 3);
    EXPECT_EQ(GetMenuItemID(m, 0), 101u);
    EXPECT_EQ(GetMenuItemID(m, 1), 0u);
    // The greyed item's id of -1 reads back as 0xFFFFFFFF, the same value the next line gets for a
    // position past the end.
    EXPECT_EQ(GetMenuItemID(m, 2), 0xFFFFFFFFu);
    EXPECT_EQ(GetMenuItemID(m, 3), 0xFFFFFFFFu);
    // The return value is the previous state, or -1 when no item matches. Flags without MF_GRAYED
    // enable the item, so the next call finds it enabled and returns 0 while greying it again.
    EXPECT_EQ(EnableMenuItem(m, 2, MF_BYPOSITION), 1); // it was greyed
    EXPECT_EQ(EnableMenuItem(m, 2, MF_BYPOSITION | MF_GRAYED), 0);
    EXPECT_EQ(EnableMenuItem(m, 999, MF_BYCOMMAND), -1);
    EXPECT_EQ(CheckMenuItem(m, 101, MF_CHECKED), 0);
    EXPECT_EQ(GetMenuState(m, 101, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(GetMenuState(m, 7, MF_BYPOSITION), kMenuNoItem);

    // A popup inside is found by command, and goes with its menu.
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 201, "&Deep");
    // Inserted before item 101, so the popup takes position 0 and the other items move down by
    // one.
    ASSERT_TRUE(InsertMenu(m, 101, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<uintptr_t>(sub), "&Sub"));
    EXPECT_EQ(GetSubMenu(m, 0), sub);
    // A popup item has no command id and answers with the no-id value.
    EXPECT_EQ(GetMenuItemID(m, 0), 0xFFFFFFFFu);
    // For a popup the item count sits above the low byte: one item gives 1 << 8.
    EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), MF_POPUP | (1u << 8));
    EXPECT_EQ(GetMenuText(m, 201, MF_BYCOMMAND), "&Deep");
    // The menu already contains this popup, so accepting the call would make a cycle.
    EXPECT_FALSE(AppendMenu(sub, MF_POPUP, reinterpret_cast<uintptr_t>(m), "loop"));
    // Item 201 lives in the submenu; a search by command from the outer menu reaches it there.
    ASSERT_TRUE(ModifyMenu(m, 201, MF_BYCOMMAND | MF_STRING, 202, "&Deeper"));
    EXPECT_EQ(GetMenuText(m, 202, MF_BYCOMMAND), "&Deeper");
    EXPECT_TRUE(DestroyMenu(m));
    // Destroying the outer menu destroyed the nested one, so it must not be destroyed again.
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_FALSE(DestroyMenu(m));
}

TEST_F(MenuTest, VkKeyScanGivesKeyAndShift) {
    // The low byte is the virtual key and 0x100 means Shift is needed; a character no key gives
    // returns -1.
    EXPECT_EQ(VkKeyScan('s'), 'S');
    EXPECT_EQ(VkKeyScan('S'), 0x100 | 'S');
    EXPECT_EQ(VkKeyScan('7'), '7');
    EXPECT_EQ(VkKeyScan('?'), 0x100 | VK_OEM_2);
    EXPECT_EQ(VkKeyScan('\x01'), -1);
}

TEST_F(MenuTest, TrackPopupMenuTakesTheAnswer) {
    struct Case {
        const char* name;
        const char* answer;
        UINT flags;
        BOOL result;
        bool posts;
    } cases[] = {
        {"returned id, nothing posted", "101", TPM_RETURNCMD | TPM_RIGHTBUTTON, 101, false},
        {"posted command", "101", TPM_RIGHTBUTTON, TRUE, true},
        {"path of a submenu item", "Sub/Deep", TPM_RETURNCMD, 201, false},
        {"greyed item", "4294967295", TPM_RETURNCMD, 0, false},
        {"greyed item by text", "Gone", TPM_RIGHTBUTTON, 0, false},
        {"nothing", "", TPM_RETURNCMD, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND owner = Frame();
        HMENU m = ThreeItems();
        HMENU sub = CreatePopupMenu();
        AppendMenu(sub, MF_STRING, 201, "&Deep");
        AppendMenu(m, MF_POPUP, reinterpret_cast<uintptr_t>(sub), "&Sub");
        std::vector<std::string> offered;
        // Runs inside TrackPopupMenu, so the offered texts are filled in by the time that call
        // returns.
        SetTestAnswerer([&](const TestQuestion& q) {
            EXPECT_EQ(q.kind, TestQuestionKind::kPopupMenu);
            offered = q.items;
            return std::string(c.answer);
        });
        Log().clear();
        EXPECT_EQ(TrackPopupMenu(m, c.flags, 10, 10, 0, owner, nullptr), c.result);
        // The separator and the greyed item are not offered, and the submenu appears as the path
        // of its item.
        EXPECT_EQ(offered, (std::vector<std::string>{"Open", "Sub/Deep"}));
        // Checked before pumping: the message is sent during the call so that the owner can still
        // change the menu.
        ASSERT_FALSE(Of(owner, WM_INITMENUPOPUP, WM_INITMENUPOPUP).empty());
        EXPECT_EQ(Of(owner, WM_INITMENUPOPUP, WM_INITMENUPOPUP)[0].wparam, reinterpret_cast<WPARAM>(m));
        PumpUntilIdle();
        auto commands = Of(owner, WM_COMMAND, WM_COMMAND);
        // A posted command reaches the log through the pump above; the TPM_RETURNCMD cases must
        // leave none.
        ASSERT_EQ(commands.size(), c.posts ? 1u : 0u);
        if (c.posts) {
            EXPECT_EQ(LOWORD(commands[0].wparam), 101);
        }
        DestroyMenu(m);
        DestroyWindow(owner);
    }
}

TEST_F(MenuTest, WithoutAnswererNothingIsChosen) {
    HWND owner = Frame();
    HMENU m = ThreeItems();
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
    // A popup needs an owner window; without one the call fails.
    EXPECT_FALSE(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr));
    DestroyMenu(m);
}

TEST_F(MenuTest, MenuBarTakesItsStripFromTheClientArea) {
    HWND frame = TopFrame();
    RECT before, after;
    GetClientRect(frame, &before);
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<uintptr_t>(ThreeItems()), "&File");
    Log().clear();
    ASSERT_TRUE(SetMenu(frame, bar));
    EXPECT_EQ(GetMenu(frame), bar);
    GetClientRect(frame, &after);
    // The bar takes its height from the client area and leaves the width alone, although the
    // window itself keeps its size.
    EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(after.right, before.right);
    EXPECT_FALSE(Of(frame, WM_SIZE, WM_SIZE).empty());
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &item));
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // Item rectangles are in screen coordinates, so the client origin is converted to show that
    // the bar lies above it.
    EXPECT_LE(item.bottom, origin.y);
    EXPECT_GT(item.right, item.left);
    // The bar goes with its window.
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(bar));
}

TEST_F(MenuTest, AltMnemonicOpensThePopupAndAKeyChoosesTheItem) {
    HWND frame = TopFrame();
    HMENU file = ThreeItems();
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
    SetMenu(frame, bar);
    SetFocus(frame);
    PumpUntilIdle();
    Log().clear();
    test::InjectKey(frame, Qt::Key_F, MOD_ALT, true);
    PumpUntilIdle();
    // The two message ids are adjacent, so one range returns both and keeps their order.
    auto init = Of(frame, WM_INITMENU, WM_INITMENUPOPUP);
    ASSERT_EQ(Ids(init), (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));
    EXPECT_EQ(init[1].wparam, reinterpret_cast<WPARAM>(file));
    EXPECT_TRUE(Of(frame, WM_COMMAND, WM_COMMAND).empty());
    test::InjectKey(frame, Qt::Key_F, MOD_ALT, false);
    // The popup is still open, so a plain O picks "&Open" by its mnemonic and does not reach the
    // frame as typing.
    test::InjectKey(frame, Qt::Key_O, 0, true);
    test::InjectKey(frame, Qt::Key_O, 0, false);
    PumpUntilIdle();
    auto commands = Of(frame, WM_COMMAND, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wparam, 101u);
    // A zero lparam tells a menu command from one sent by a control, which passes its window.
    EXPECT_EQ(commands[0].lparam, 0);
}

TEST_F(MenuTest, DrawMenuBarShowsChangedTexts) {
    HWND frame = TopFrame();
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<uintptr_t>(ThreeItems()), "&File");
    SetMenu(frame, bar);
    SetFocus(frame);
    std::vector<TestQuestion> asked;
    std::string answer;
    // The answer is read when the question is asked, so the test can change it between openings.
    SetTestAnswerer([&](const TestQuestion& q) {
        asked.push_back(q);
        return answer;
    });
    auto open = [&](int key) {
        test::InjectKey(frame, key, MOD_ALT, true);
        test::InjectKey(frame, key, MOD_ALT, false);
        PumpUntilIdle();
    };
    // The same popup handle is passed back in, so only the text of the bar item changes.
    ModifyMenu(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<uintptr_t>(GetSubMenu(bar, 0)), "&Data");
    answer = "Data/Open"; // the shown bar still says "File": no choice
    open(Qt::Key_D);
    ASSERT_EQ(asked.size(), 1u);
    // Alt+D already opens the popup, since the mnemonic follows the changed menu, while the
    // question still carries the text last drawn.
    EXPECT_EQ(asked[0].kind, TestQuestionKind::kMenuBar);
    EXPECT_EQ(asked[0].title, "File");
    EXPECT_EQ(asked[0].items, (std::vector<std::string>{"File/Open"}));
    // The answer matched nothing and left the popup open; it has to be closed before the bar can
    // be opened again.
    test::InjectKey(frame, Qt::Key_Escape, 0, true);
    PumpUntilIdle();

    // Brings the shown text up to date, so the unchanged answer "Data/Open" now matches and gives
    // command 101.
    DrawMenuBar(frame);
    PumpUntilIdle();
    Log().clear();
    open(Qt::Key_D);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].title, "Data");
    auto commands = Of(frame, WM_COMMAND, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wparam, 101u);
}

} // namespace
} // namespace plat::testing
