/*
 * Checks what hangs on the keyboard focus: hot keys that are registered while a window has it, the
 * caret that is made, clipped and destroyed with it, and which document counts as active. Several
 * tests call XinWindowFocusChanged directly, which isolates the record's reaction from real focus
 * messages; the others use SetFocus and pump the queue. The hot key owner and the focus flags are
 * globals, not parts of a record. For the caret, the record's fields are compared with what the
 * system reports through GetCaretInfo.
 */
#include <QtCore/qnamespace.h>

#include "platform/window/caret.h"
#include "platform/window/hot_key.h"
#include "tests/xin/xin_fixture.h"
#include "xin/window_ops.h"

namespace xin_test {
namespace {

using namespace plat;

// Whether another window could take the combination (it is free).
bool Free(UINT modifiers, UINT key) {
    HWND probe = GetDesktopWindow();
    if (!RegisterHotKey(probe, 77, modifiers, key))
        return false;
    // A successful probe holds the combination itself, so it gives it back at once; otherwise the
    // next call would find it taken.
    UnregisterHotKey(probe, 77);
    return true;
}

TEST_F(XinTest, SlotHotKeysAreRegisteredOnlyWhileTheWindowHasTheFocus) {
    XinWindow* record = DocRecord();
    record->hot_keys[7] = 1;  // Alt+7
    // Slot 7 is the digit 7 and slot 20 the letter K: 20 - 10 = 10 letters after A. The registered
    // id is 4096 plus the slot, here 4116.
    record->hot_keys[20] = 1; // Alt+K
    EXPECT_TRUE(Free(MOD_ALT, '7'));
    XinWindowFocusChanged(record, true);
    EXPECT_EQ(XinHotKeyOwner, record);
    EXPECT_FALSE(Free(MOD_ALT, '7'));
    EXPECT_FALSE(Free(MOD_ALT, 'K'));
    // The slot for L was not set, so its combination must stay free even while the window has the
    // focus.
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
    // Setting the focus may have logged events; they are dropped so that the first entry is the
    // key.
    Log().clear();
    test::InjectKey(DocHwnd(), Qt::Key_K, MOD_ALT, true);
    // The hot key comes as a posted message, so the handler sees nothing until the queue is
    // pumped.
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
    // The system caret was destroyed in between, so its place and height can only come from the
    // record.
    EXPECT_EQ(info.rect.left, 5);
    EXPECT_EQ(info.rect.top, 6);
    EXPECT_EQ(info.rect.bottom - info.rect.top, 12);
}

TEST_F(XinTest, FocusIgnoredAfterAPopupLostItWhileTheApplicationWasInactive) {
    XinWindowFocusChanged(DocRecord(), true);
    XinAppActive = 0;
    XinPopupFocusLost = 1;
    XinWindowFocusChanged(DocRecord(), false);
    // Losing the focus in this state, application inactive and a popup having lost it before, is
    // what sets the ignore flag to 2.
    EXPECT_EQ(XinFocusIgnore, 2);
    // Gives the ignored focus something to register: had it been honoured, this record would have
    // become the hot key owner.
    DocRecord()->hot_keys[3] = 1;
    XinWindowFocusChanged(DocRecord(), true);
    EXPECT_EQ(XinHotKeyOwner, nullptr);
}

TEST_F(XinTest, CaretOnPlacesItsBottomAtTheGivenPointInsideTheLimit) {
    // The caret's top is v - height, here 30 - 12 = 18, and the limit then cuts it. A bottom of 25
    // leaves 25 - 18 = 7 rows; a top of 22 moves the caret down to 22 and leaves 30 - 22 = 8. If h
    // lies outside the limit or no row is left, nothing is shown.
    struct Row {
        const char* name;
        int32_t h, v, height;
        bool has_limit;
        XiRect limit; // top, left, bottom, right
        bool shown;
        int32_t top, shown_height;
    };
    const Row rows[] = {
        {"no limit", 10, 30, 12, false, {}, true, 18, 12},
        {"below the limit: cut at its bottom", 10, 30, 12, true, {0, 0, 25, 100}, true, 18, 7},
        {"taller than the room above", 10, 30, 12, true, {22, 0, 100, 100}, true, 22, 8},
        {"left of the limit", -1, 30, 12, true, {0, 0, 100, 100}, false, 0, 0},
        {"right of the limit", 101, 30, 12, true, {0, 0, 100, 100}, false, 0, 0},
        {"no height", 10, 30, 0, false, {}, false, 0, 0},
        {"wholly below the limit", 10, 60, 5, true, {0, 0, 50, 100}, false, 0, 0},
    };
    XinWindow* record = DocRecord();
    SetFocus(DocHwnd());
    PumpUntilIdle();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinWindowCaretOn(record, row.h, row.v, row.height, 0, row.has_limit ? &row.limit : nullptr);
        // Enabled and shown are separate: a caret cut away entirely is still enabled.
        EXPECT_EQ(record->caret_enabled, 1u);
        EXPECT_EQ(record->caret_shown, row.shown ? 1u : 0u);
        CaretInfo info;
        EXPECT_EQ(GetCaretInfo(&info) != 0, row.shown);
        if (row.shown) {
            EXPECT_EQ(info.hwnd, DocHwnd());
            EXPECT_EQ(info.rect.left, row.h);
            EXPECT_EQ(info.rect.top, row.top);
            EXPECT_EQ(info.rect.bottom - info.rect.top, row.shown_height);
            XinWindowCaretOn(record, 50, 50, 3, 0, nullptr); // already shown: nothing changes
            EXPECT_EQ(record->caret_h, row.h);
        }
        // Needed between the rows, because XinWindowCaretOn changes nothing while a caret is
        // shown.
        XinWindowCaretOff(record);
        EXPECT_EQ(record->caret_enabled, 0u);
        EXPECT_EQ(record->caret_shown, 0u);
        EXPECT_EQ(record->caret_created, 0u);
        EXPECT_FALSE(GetCaretInfo(&info));
    }
}

TEST_F(XinTest, APaintKeepsTheCaretWhereItWas) {
    XinWindow* record = DocRecord();
    SetFocus(DocHwnd());
    PumpUntilIdle();
    XinWindowCaretOn(record, 7, 20, 10, 0, nullptr);
    ASSERT_EQ(record->caret_shown, 1u);
    InvalidateRect(DocHwnd(), nullptr, TRUE);
    PumpUntilIdle();
    CaretInfo info;
    ASSERT_TRUE(GetCaretInfo(&info));
    EXPECT_EQ(record->caret_shown, 1u);
    EXPECT_EQ(info.rect.left, 7);
    // The caret was placed with its bottom at 20 and a height of 10, so its top is 10 before and
    // after the paint.
    EXPECT_EQ(info.rect.top, 10);
    EXPECT_EQ(info.rect.bottom - info.rect.top, 10);
    // A window without the focus keeps the caret enabled until the focus comes.
    XinWindowCaretOff(record);
    SetFocus(nullptr);
    PumpUntilIdle();
    XinWindow* frame_record = XinWindowMainFrameGet();
    XinWindowCaretOn(frame_record, 3, 9, 9, 0, nullptr);
    EXPECT_EQ(frame_record->caret_enabled, 1u);
    EXPECT_EQ(frame_record->caret_shown, 0u);
}

} // namespace
// Only the active document holds the keyboard: a focus move inside another
// document must not reach the native window (it would activate that one).
TEST_F(XinTest, OnlyTheActiveDocumentsWindowsCountAsHeldByTheActiveWindow) {
    CChildFrame* second = NewDocument();
    PumpUntilIdle();
    XinWindow* first_record = DocRecord();
    XinWindow* second_record = XinWindowFromNative(second);
    ASSERT_TRUE(first_record && second_record);
    // Both documents are activated in turn, so that the answer is seen to follow the activation
    // and not the order in which they were made.
    frame->MDIActivate(doc);
    PumpUntilIdle();
    EXPECT_TRUE(XinWindowHolderIsActive(first_record));
    EXPECT_FALSE(XinWindowHolderIsActive(second_record));
    frame->MDIActivate(second);
    PumpUntilIdle();
    EXPECT_FALSE(XinWindowHolderIsActive(first_record));
    EXPECT_TRUE(XinWindowHolderIsActive(second_record));
    EXPECT_FALSE(XinWindowHolderIsActive(nullptr));
}

} // namespace xin_test
