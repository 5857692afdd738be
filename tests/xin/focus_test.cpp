#include <QtCore/qnamespace.h>

#include "platform/caret.h"
#include "platform/hot_key.h"
#include "tests/xin/xin_fixture.h"

namespace xin_test {
namespace {

using namespace plat;

// Whether another window could take the combination (it is free).
bool Free(UINT modifiers, UINT key) {
    HWND probe = GetDesktopWindow();
    if (!RegisterHotKey(probe, 77, modifiers, key))
        return false;
    UnregisterHotKey(probe, 77);
    return true;
}

TEST_F(XinTest, SlotHotKeysAreRegisteredOnlyWhileTheWindowHasTheFocus) {
    XinWindow* record = DocRecord();
    record->hot_keys[7] = 1;  // Alt+7
    record->hot_keys[20] = 1; // Alt+K
    EXPECT_TRUE(Free(MOD_ALT, '7'));
    XinWindowFocusChanged(record, true);
    EXPECT_EQ(XinHotKeyOwner, record);
    EXPECT_FALSE(Free(MOD_ALT, '7'));
    EXPECT_FALSE(Free(MOD_ALT, 'K'));
    EXPECT_TRUE(Free(MOD_ALT, 'L'));
    // Id 4116 is Alt+K: re-registering the id elsewhere is allowed, the combination is not.
    EXPECT_FALSE(RegisterHotKey(GetDesktopWindow(), 4116, MOD_ALT, 'K'));
    XinWindowFocusChanged(record, false);
    EXPECT_EQ(XinHotKeyOwner, nullptr);
    EXPECT_TRUE(Free(MOD_ALT, '7'));
    EXPECT_TRUE(Free(MOD_ALT, 'K'));
}

TEST_F(XinTest, HotKeyGivesACharacterWithAlt) {
    DocRecord()->hot_keys[20] = 1;
    SetFocus(DocHwnd());
    PumpUntilIdle();
    XinWindowFocusChanged(DocRecord(), true);
    ASSERT_EQ(XinHotKeyOwner, DocRecord());
    Log().clear();
    test::InjectKey(DocHwnd(), Qt::Key_K, MOD_ALT, true);
    PumpUntilIdle();
    ASSERT_FALSE(Log().empty());
    const XinEvent& e = Log()[0].event;
    EXPECT_EQ(e.type, 11u);
    EXPECT_EQ(e.v.key.key, 'K');
    EXPECT_EQ(e.v.key.alt, 1);
}

TEST_F(XinTest, CaretIsMadeOnceDestroyedOnFocusLossAndRemadeInPlace) {
    XinWindow* record = DocRecord();
    record->caret_enabled = 1;
    record->caret_h = 5;
    record->caret_v = 6;
    record->caret_height = 12;
    XinWindowFocusChanged(record, true);
    CaretInfo info;
    ASSERT_TRUE(GetCaretInfo(&info));
    EXPECT_EQ(info.hwnd, DocHwnd());
    EXPECT_EQ(info.rect.left, 5);
    EXPECT_EQ(info.rect.top, 6);
    XinWindowFocusChanged(record, true); // shown already: nothing is made again
    EXPECT_EQ(record->caret_created, 1u);
    XinWindowFocusChanged(record, false);
    EXPECT_FALSE(GetCaretInfo(&info));
    EXPECT_EQ(record->caret_created, 0u);
    XinWindowFocusChanged(record, true);
    ASSERT_TRUE(GetCaretInfo(&info));
    EXPECT_EQ(info.rect.left, 5);
    EXPECT_EQ(info.rect.top, 6);
    EXPECT_EQ(info.rect.bottom - info.rect.top, 12);
}

TEST_F(XinTest, FocusIgnoredAfterAPopupLostItWhileTheApplicationWasInactive) {
    XinWindowFocusChanged(DocRecord(), true);
    XinAppActive = 0;
    XinPopupFocusLost = 1;
    XinWindowFocusChanged(DocRecord(), false);
    EXPECT_EQ(XinFocusIgnore, 2);
    DocRecord()->hot_keys[3] = 1;
    XinWindowFocusChanged(DocRecord(), true);
    EXPECT_EQ(XinHotKeyOwner, nullptr);
}

} // namespace
} // namespace xin_test
