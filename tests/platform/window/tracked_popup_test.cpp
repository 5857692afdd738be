// Tracked popups as a user meets them: real menus, no test answerer. This
// program never turns the test mode on (it would answer the popup instead).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <chrono>
#include <thread>

#include "platform/window/menu.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace plat::testing {
namespace {

// Timer calls counted from the moment the choice was made; -1 before.
int calls_after_choice = -1;

// Takes longer than its interval, so that it is always due again; on its
// first call with the popup up it picks the popup's second entry by key.
// Slow only for a bounded number of calls, so that a loop that never lets
// the popup return ends all the same and the test can say so.
void CALLBACK_SlowTimer(HWND, UINT, uintptr_t, DWORD) {
    if (calls_after_choice >= 0) {
        if (++calls_after_choice < 40)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->actions().size() < 2)
        return;
    menu->setActiveAction(menu->actions()[1]);
    QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    calls_after_choice = 0;
}

TEST(TrackedPopupTest, AChoiceIsReturnedWhileATimerSlowerThanItsIntervalKeepsRunning) {
    ASSERT_FALSE(IsTestMode());
    HWND owner = CreateWindowEx(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 101, "&Open");
    AppendMenu(menu, MF_STRING, 102, "&Clear");
    const uintptr_t timer = SetTimer(nullptr, 0, 10, CALLBACK_SlowTimer);

    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 120, 70, 0, owner, nullptr);
    KillTimer(nullptr, timer);

    EXPECT_EQ(chosen, 102u);
    ASSERT_GE(calls_after_choice, 0) << "the popup ended before the timer chose";
    // The call running when the key is taken may finish; more would mean the
    // choice waited behind the timer.
    EXPECT_LE(calls_after_choice, 1);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

} // namespace
} // namespace plat::testing
