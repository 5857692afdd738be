// Playback of a recorded test: the rows of one test item, cycle and build
// are read in sequence order and each is turned back into what it stands
// for, an event sent to the named window, a window operation, a pause or a
// checkpoint compared again. Windows that run their own loop re-enter
// PlayEvents, so the loop nests; the dialog answers of the recording move
// the same cursor forward.

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/foreign_key.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/views/foreign_key_row.h"
#include "platform/os/directory.h"
#include "platform/os/directory_guard.h"
#include "platform/os/test_clock.h"
#include "platform/window/win_constants.h"
#include "platform/window/window.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "testrec/file_compare.h"
#include "testrec/test_controller.h"
#include "xi/classes/application.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/controls/folder_tabs.h"
#include "xi/lib/after_event.h"
#include "xi/lib/interface.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/window_ops.h"

namespace {

constexpr int32_t kXiMsgTestPlaying = 3146;
constexpr int32_t kXiMsgTestCannotOpen = 3139;
constexpr int32_t kXiMsgTestFileDiffers = 3140;
// One day. PlayOperation multiplies by 1000, and 86,400,000 milliseconds still fit an int32_t.
constexpr int32_t kMaxPauseSeconds = 86400;

// A column that the row does not have and a null value both give empty text, so callers need no
// check of their own.
XiString TextOf(const XiDbRowImp& row, int32_t position) {
    XiDbColumnImp* column = row.ColumnAtOrNull(position);
    if (!column || column->GetValue()->IsNull())
        return XiString();
    XiString text;
    column->GetValue()->ToString(text);
    return text;
}

// Gives 0 for a missing column or a null value, which cannot be told from a stored 0.
int32_t NumberOf(const XiDbRowImp& row, int32_t position) {
    XiDbColumnImp* column = row.ColumnAtOrNull(position);
    return column && !column->GetValue()->IsNull() ? column->GetValue().AsLongInt() : 0;
}

// Exact comparison for keys and the main frame's name; other windows are looked up without regard
// to case.
bool Same(const XiString& a, const XiString& b) {
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

// The given row's column of the name as text; false when it has none.
bool KeyOf(const XiDbRowImp& row, const char* name, XiString& out) {
    // Unlike TextOf, this tells a missing column from a null value: Playback refuses a test row
    // that lacks a key column, while a null key passes as the empty text the caller started with.
    const XiDbColumn column = row.FindColumn(XiString(name));
    if (column.IsEmpty())
        return false;
    if (!column->GetValue()->IsNull())
        column->GetValue()->ToString(out);
    return true;
}

// The native handle of the top frame around the target, or of the target itself if it has no such
// frame. It can be null, so callers check it before they show or place the window.
plat::HWND FrameOf(XinWindow* target) {
    XinWindow* frame = XinWindowGetTopFrame(target);
    const intptr_t handle = XinWindowNativeHandleGet(frame ? frame : target);
    // -1: a window record without a native window of its own.
    return handle == -1 ? nullptr : reinterpret_cast<plat::HWND>(handle);
}

// Bits 1, 2 and 4 of a recorded key mode as the event's flags.
uint16_t Bit(int32_t mode, int32_t bit) {
    // A key mode of 5 gives 1 for bit 1, 0 for bit 2 and 1 for bit 4, which callers store as
    // shift, control and alt.
    return (mode & bit) ? 1 : 0;
}

} // namespace

// --- Playback ------------------------------------------------------------------------------

bool XiCvTestControllerImp::Playback(const XiDbRowImp& test) {
    // A playback inside a recording or another playback would end the one
    // or replace the rows the other is reading.
    if (state_ != kXiTestIdle || !HasRecordingTables())
        return false;
    XiString item, testClass, application, cycle, build;
    if (!KeyOf(test, "TestItemID", item) || !KeyOf(test, "TestClassID", testClass) ||
        !KeyOf(test, "ApplicationID", application) || !KeyOf(test, "TestCycleID", cycle) ||
        !KeyOf(test, "BuildID", build))
        return false;
    // The foreign key is looked up before anything is changed, so a refused playback leaves the
    // state, the windows and the earlier findings alone. Refusal returns false, just as a playback
    // without findings does.
    XiDbForeignKey key;
    cycleTable_->FindForeignKey(key, XiString("TestCycleSubItem2TestSubItem"));
    if (key.IsEmpty())
        return false;

    // No return stands between here and the end of the method, because the state, the test windows
    // and the status text set below are all put back there. An early exit would leave the
    // controller playing and refuse every later playback.
    state_ = kXiTestPlayingBack;
    buttonHeld_ = false;
    assert(StateIsConsistent());
    ShowTestWindows(false);
    const char* before = XinStatusTextGet();
    // The text is copied before SetStatusMessage replaces it.
    const XiString savedStatus(before ? before : "");
    SetStatusMessage(kXiMsgTestPlaying);
    // Both calls come before the first row, so that the table, the entries and the returned flag
    // speak of this playback alone.
    ClearReplayErrors();
    ClearDifferences();
    timingMode_ = TimingModeOf(item, testClass, application);
    LoadPlaybackRows(key, item, testClass, application, cycle, build);
    if (!playRows_.empty()) {
        // playing_ must be set before PlayEvents, since CurrentPlaybackRow gives null without it.
        // The clock starts only now, after the rows are loaded, so the loading does not count
        // against the recorded times.
        playing_ = true;
        playIndex_ = 0;
        advanced_ = false;
        startTime_ = plat::ClockMilliseconds();
        // The empty handle marks the outermost loop, which begins with the current row instead of
        // moving on first.
        PlayEvents(XiHandle<XiWindowImp>());
    }
    // From here on the dialogs ask the user again.
    playing_ = false;
    playRows_.clear();
    ShowTestWindows(true);
    XinStatusTextSet(savedStatus.c_str());
    state_ = kXiTestIdle;
    assert(StateIsConsistent());
    return replayError_;
}

// Without an error table there is nothing to clear. As in StoreReplayError, a transaction is ended
// only if it was begun here.
void XiCvTestControllerImp::ClearReplayErrors() {
    if (errorTable_.IsEmpty())
        return;
    XiDbDatabaseImp* database = errorTable_->GetDatabase();
    const bool inTransaction = database && database->BeginTransaction(false);
    (void)errorTable_->DeleteAll();
    if (inTransaction)
        (void)database->EndTransaction(true);
}

// Goes through the item table until a row has the same test class, item and application; the first
// such row decides. Without a table, a range or a match, or with a number outside the known modes,
// the result is kXiTestTimingNone and the rows play without waiting for their recorded times.
int32_t XiCvTestControllerImp::TimingModeOf(const XiString& item, const XiString& testClass,
                                            const XiString& application) {
    if (itemTable_.IsEmpty())
        return kXiTestTimingNone;
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*itemTable_);
    XiHandle<XiDbRangeImp> range;
    // The range gets an empty expression; the comparisons in the loop choose the row.
    itemTable_->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    if (range.IsEmpty())
        return kXiTestTimingNone;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbRowImp& row = *group->AccessRowAt(0)->GetRow();
        if (Same(TextOf(row, itemColumns_[0]), testClass) && Same(TextOf(row, itemColumns_[1]), item) &&
            Same(TextOf(row, itemColumns_[3]), application)) {
            const int32_t mode = NumberOf(row, itemColumns_[2]);
            return mode >= kXiTestTimingNone && mode <= kXiTestTimingStart ? mode : kXiTestTimingNone;
        }
    }
    return kXiTestTimingNone;
}

// Joins each cycle row to its test sub-item through the foreign key, keeps those that match all
// five keys, and leaves copies of the sub-items in playRows_ in sequence order. The list is
// cleared first, so after an early return it is empty and Playback plays nothing.
void XiCvTestControllerImp::LoadPlaybackRows(const XiDbForeignKey& key, const XiString& item,
                                             const XiString& testClass, const XiString& application,
                                             const XiString& cycle, const XiString& build) {
    playRows_.clear();
    XiDbRowGroup group =
        XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("TestCycleSubItem"), *cycleTable_));
    XiDbAccessRowImp* cycleRow = group->AccessRowAt(0);
    // The sub-item's row is built on cycleRow and the key, so it has to join the group before the
    // range is created from that group.
    XiHandle<XiDbForeignKeyAccessRowImp> itemRow(
        new XiDbForeignKeyAccessRowImp(XiString("TestSubItem"), *cycleRow, key));
    if (!group->AddAccessRow(XiDbAccessRow(itemRow.Get()), XiError()))
        return;
    XiHandle<XiDbRangeImp> range;
    cycleTable_->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    if (range.IsEmpty())
        return;
    std::vector<std::pair<int32_t, XiDbRow>> found;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        // Comes before itemRow is read, as that row depends on the cycle row the range has just
        // moved to.
        group->Refresh();
        const XiDbRowImp& c = *cycleRow->GetRow();
        // Any key that differs rules the row out, and so does a cycle row whose sub-item is not
        // there.
        if (!Same(TextOf(c, cycleColumns_[kCycTestItemID]), item) ||
            !Same(TextOf(c, cycleColumns_[kCycTestCycleID]), cycle) ||
            !Same(TextOf(c, cycleColumns_[kCycTestClassID]), testClass) ||
            !Same(TextOf(c, cycleColumns_[kCycApplicationID]), application) ||
            !Same(TextOf(c, cycleColumns_[kCycBuildID]), build) || itemRow->GetRow().IsEmpty())
            continue;
        // A copy: the range's rows move on with it.
        XiDbRow copy(new XiDbRowImp(*subItemTable_));
        copy->CopyValuesFrom(*itemRow->GetRow());
        found.push_back({NumberOf(c, cycleColumns_[kCycSequenceNbr]), copy});
    }
    // The order of play comes from the sequence number and not from the range. Equal numbers,
    // among them nulls read as 0, keep the order in which the range gave them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [sequence, row] : found)
        playRows_.push_back(row);
}

// --- The cursor ------------------------------------------------------------------------------

const XiDbRowImp* XiCvTestControllerImp::CurrentPlaybackRow() const {
    // Null when nothing is playing or the rows are used up. The row belongs to playRows_, which
    // Playback empties at its end, so the pointer must not be kept beyond that.
    return playing_ && playIndex_ < playRows_.size() ? playRows_[playIndex_].Get() : nullptr;
}

// The index stops one past the last row: with three rows it goes 0, 1, 2, 3 and stays at 3,
// returning false. Nested loops that each move on at the end therefore cannot run it further.
bool XiCvTestControllerImp::MovePlaybackNext() {
    if (playIndex_ < playRows_.size())
        ++playIndex_;
    return playIndex_ < playRows_.size();
}

// --- The loop --------------------------------------------------------------------------------

void XiCvTestControllerImp::PlayEvents(const XiHandle<XiWindowImp>& window) {
    // Plays rows until they run out, the playback ends or a row closes the window this loop runs
    // for. A loop with a window is a nested one: the row that led to it is still being played
    // further out, so it first moves past that row.
    if (!playing_)
        return;
    bool more;
    // When advanced_ is set the cursor already stands on the row to play next. The flag is cleared
    // and the cursor left alone, since moving it again would skip that row.
    if (window.IsEmpty())
        more = CurrentPlaybackRow() != nullptr;
    else if (advanced_)
        advanced_ = false, more = CurrentPlaybackRow() != nullptr;
    else
        more = MovePlaybackNext();
    // playing_ is tested again for every row because the row before may have ended the playback.
    while (more && playing_) {
        // Held by a handle of our own: a row's script can end this playback and start
        // another, which empties playRows_ while the row still plays.
        const XiDbRow row = playRows_[playIndex_];
        // The cursor is left on the row that closed the window. The loop further out is still
        // inside its own PlayRow, and moves past that row when the call comes back.
        if (PlayRow(*row, window) == RowOutcome::kReturn)
            return;
        if (advanced_)
            advanced_ = false, more = CurrentPlaybackRow() != nullptr;
        else
            more = MovePlaybackNext();
    }
}

// Sleeps only for what is left: a row due at 5000 ms waits 1800 ms if 3200 have passed, and a late
// row plays at once. Times count from startTime_, which the drag mode sets anew at each press of
// the button.
void XiCvTestControllerImp::WaitUntil(int32_t eventTime) {
    const int64_t elapsed = plat::ClockMilliseconds() - startTime_;
    if (eventTime > elapsed)
        plat::SleepMilliseconds(static_cast<int32_t>(eventTime - elapsed));
}

XiCvTestControllerImp::RowOutcome XiCvTestControllerImp::PlayRow(const XiDbRowImp& row,
                                                                 const XiHandle<XiWindowImp>& entered) {
    // Finds the window the row names, then either builds an event from the columns and sends it or
    // leaves the work to PlayOperation. A row whose window is not there is skipped and the
    // playback goes on.
    const int32_t type = NumberOf(row, subColumns_[kSubEventType]);
    // An answer that no dialog took.
    if (type == kXiTestEventDialog)
        return RowOutcome::kNext;
    const XiString name = TextOf(row, subColumns_[kSubEventWindow]);
    const int32_t instance = NumberOf(row, subColumns_[kSubEventWindowInstance]);
    XiHandle<XiWindowImp> window;
    XinWindow* target = nullptr;
    // The main frame is looked up by its own function, and window stays empty for it. The code
    // below and PlayOperation use that emptiness to tell it from the other windows.
    if (instance == kMainFrameInstance && Same(name, XiString(kMainFrameName))) {
        target = XinWindowMainFrameGet();
    } else {
        window = XiWindowImp::FindByNameNthIgnoringCase(name, instance);
        if (window.IsEmpty() || !window->GetNativeWindow())
            return RowOutcome::kNext;
        target = window->GetNativeWindow();
    }
    XiAfterEventUpdate();
    // In this mode each row that has a window waits for its time since the start of play, whatever
    // its type. The drag mode waits further down, and only for mouse rows.
    if (timingMode_ == kXiTestTimingStart)
        WaitUntil(NumberOf(row, subColumns_[kSubEventTime]));

    // Starts out zeroed, so fields that a row does not fill read as zero.
    XinEvent event{};
    bool send = true;
    const int32_t mode = NumberOf(row, subColumns_[kSubEventKeyMode]);
    switch (type) {
    case kXiTestEventMouse:
        FillMouseEvent(row, event);
        break;
    case kXiTestEventCharacter:
    case kXiTestEventKeyDown:
        event.type = type == kXiTestEventCharacter ? XinEventCharacter : XinEventKeyDown;
        event.v.key.key = static_cast<uint16_t>(NumberOf(row, subColumns_[kSubEventKey]));
        event.v.key.shift = Bit(mode, 1), event.v.key.control = Bit(mode, 2), event.v.key.alt = Bit(mode, 4);
        break;
    case kXiTestEventMenu:
        event.type = XinEventMenuCommand;
        event.v.command.tag = NumberOf(row, subColumns_[kSubEventMenuTag]);
        event.v.command.shift = Bit(mode, 1), event.v.command.control = Bit(mode, 2);
        break;
    case kXiTestEventScroll7:
    case kXiTestEventScroll8:
        event.type = XinEventControl;
        event.v.control.id = static_cast<int16_t>(NumberOf(row, subColumns_[kSubEventControlID]));
        event.v.control.kind = type == kXiTestEventScroll7 ? kControlScroll7 : kControlScroll8;
        event.v.control.position =
            static_cast<int16_t>(NumberOf(row, subColumns_[kSubEventControlScrollPosition]));
        event.v.control.action = NumberOf(row, subColumns_[kSubEventControlScrollAction]);
        break;
    case kXiTestEventControl4:
    case kXiTestEventControl6:
    case kXiTestEventControl5:
        event.type = XinEventControl;
        event.v.control.id = static_cast<int16_t>(NumberOf(row, subColumns_[kSubEventControlID]));
        event.v.control.kind = type == kXiTestEventControl4   ? kControlKind4
                               : type == kXiTestEventControl6 ? kControlKind6
                                                              : kControlKind5;
        break;
    default:
        send = false;
        // The default branch covers the rows that are not events; PlayOperation does all of their
        // work, and its kReturn is passed up so that PlayEvents can end its loop.
        if (PlayOperation(row, type, window, target, entered) == RowOutcome::kReturn)
            return RowOutcome::kReturn;
        break;
    }
    if (!send)
        return RowOutcome::kNext;
    // The drag mode keeps the recorded pace only while the button is down. The press goes out at
    // once and restarts the clock; a move with the time 250 then waits until 250 ms after it.
    // Moves without a held button are not delayed.
    if (type == kXiTestEventMouse && timingMode_ == kXiTestTimingDrag) {
        const int32_t mouseType = NumberOf(row, subColumns_[kSubEventMouseType]);
        if (mouseType == kXiTestMouseDown) {
            startTime_ = plat::ClockMilliseconds();
            buttonHeld_ = true;
        } else if (buttonHeld_ && (mouseType == kXiTestMouseUp || mouseType == kXiTestMouseMove)) {
            // Clearing the flag does not cancel the wait for the release itself, as the condition
            // has already been tested; it is the moves after it that no longer wait.
            if (mouseType == kXiTestMouseUp)
                buttonHeld_ = false;
            WaitUntil(NumberOf(row, subColumns_[kSubEventTime]));
        }
    }
    // Handling the event can open a window with a loop of its own, so many further rows may have
    // been played when the call returns. Nothing of this row is read after it.
    if (window.IsEmpty())
        XiTaskEventHandler(target, &event);
    else
        xi_event(target, &event);
    return RowOutcome::kNext;
}

void XiCvTestControllerImp::FillMouseEvent(const XiDbRowImp& row, XinEvent& event) {
    const int32_t mode = NumberOf(row, subColumns_[kSubEventKeyMode]);
    const int32_t buttons = NumberOf(row, subColumns_[kSubEventMouseButton]);
    const int32_t h = NumberOf(row, subColumns_[kSubEventMouseX]);
    const int32_t v = NumberOf(row, subColumns_[kSubEventMouseY]);
    // The wheel has its own member in the event and returns early; the other kinds set only their
    // type and share v.mouse below. An unknown kind leaves the event as it came.
    switch (NumberOf(row, subColumns_[kSubEventMouseType])) {
    case kXiTestMouseWheel:
        event.type = XinEventMouseWheel;
        event.v.wheel.shift = Bit(mode, 1), event.v.wheel.control = Bit(mode, 2);
        // For the wheel the button column is a set of bits, 1 left, 2 middle and 4 right, so 5
        // means left and right. The other mouse events pass the number on unchanged.
        event.v.wheel.left = Bit(buttons, 1), event.v.wheel.middle = Bit(buttons, 2);
        event.v.wheel.right = Bit(buttons, 4);
        event.v.wheel.delta = NumberOf(row, subColumns_[kSubEventMouseDelta]);
        event.v.wheel.h = h, event.v.wheel.v = v;
        return;
    case kXiTestMouseMove:
        event.type = XinEventMouseMove;
        break;
    case kXiTestMouseDouble:
        event.type = XinEventMouseDouble;
        break;
    case kXiTestMouseDown:
        event.type = XinEventMouseDown;
        break;
    case kXiTestMouseUp:
        event.type = XinEventMouseUp;
        break;
    default:
        return;
    }
    event.v.mouse.h = h, event.v.mouse.v = v;
    event.v.mouse.shift = Bit(mode, 1), event.v.mouse.control = Bit(mode, 2),
    event.v.mouse.alt = Bit(mode, 4);
    event.v.mouse.button = static_cast<uint16_t>(buttons);
}

// --- Window operations, pauses and checkpoints ---------------------------------------------------

XiCvTestControllerImp::RowOutcome XiCvTestControllerImp::PlayOperation(const XiDbRowImp& row, int32_t type,
                                                                       const XiHandle<XiWindowImp>& window,
                                                                       XinWindow* target,
                                                                       const XiHandle<XiWindowImp>& entered) {
    // Carries out the rows that act on a window or run a checkpoint. window is empty for the main
    // frame, so cases that need a window object test it, and the others work on target. A type
    // without a case does nothing.
    switch (type) {
    case kXiTestEventFocus:
        XinWindowBringToTop(target);
        XinWindowActivate(target);
        break;
    case kXiTestEventMove: {
        plat::WINDOWPLACEMENT placement{};
        const plat::HWND frame = FrameOf(target);
        // A minimized or maximized frame is restored before the rectangle is read, because the
        // move keeps the size it finds and should find the normal one.
        if (frame && plat::GetWindowPlacement(frame, &placement) &&
            (placement.showCmd == plat::SW_MINIMIZE || placement.showCmd == plat::SW_SHOWMAXIMIZED ||
             placement.showCmd == plat::SW_SHOWMINIMIZED))
            (void)plat::ShowWindow(frame, plat::SW_SHOWNORMAL);
        XinRect r{};
        XinWindowClientRectGet(target, &r);
        // The row holds only the new top left corner, so the size is carried over: a window from
        // 10 to 110 moved to a top of 50 gets a bottom of 150.
        const int32_t height = r.bottom - r.top, width = r.right - r.left;
        r.top = static_cast<int16_t>(NumberOf(row, subColumns_[kSubEventMouseY]));
        r.left = static_cast<int16_t>(NumberOf(row, subColumns_[kSubEventMouseX]));
        r.bottom = static_cast<int16_t>(r.top + height), r.right = static_cast<int16_t>(r.left + width);
        XinWindowRectSet(target, &r);
        break;
    }
    case kXiTestEventSize:
        PlaySize(row, target);
        break;
    case kXiTestEventClose:
        if (window.IsSet()) {
            (void)window->Close(false);
            // Closing the window this loop runs for has to end the loop too. In the outermost loop
            // entered is empty and never equals a window that is set, so the rows there play on.
            if (window.Get() == entered.Get())
                return RowOutcome::kReturn;
        } else if (XinDialogAskMessage("Quit", "Resume", nullptr,
                                       "Allow the recorded sequence to quit the application?") == 0) {
            // Quitting would end the program that plays the test, so the user decides; only the
            // answer 0, the Quit button, gets here.
            XinAppQuit();
        }
        break;
    case kXiTestEventTabs:
        PlayTabs(row, window);
        break;
    case kXiTestEventPause: {
        // A length beyond a day or below zero is a damaged row, not a wait.
        const int32_t seconds = std::clamp(NumberOf(row, subColumns_[kSubPauseLength]), 0, kMaxPauseSeconds);
        // The length in the row is in seconds, and the limit above keeps the product within range.
        plat::SleepMilliseconds(seconds * 1000);
        break;
    }
    case kXiTestEventApplicationState:
    case kXiTestEventWindowState:
        ReplayStateCheckpoint(row, type, window);
        break;
    case kXiTestEventDatabase:
        RestoreDatabase(TextOf(row, subColumns_[kSubFileName]), TextOf(row, subColumns_[kSubCopyFileName]),
                        TextOf(row, subColumns_[kSubDatabaseName]));
        break;
    case kXiTestEventFile:
        CompareFiles(TextOf(row, subColumns_[kSubFileName]), TextOf(row, subColumns_[kSubCopyFileName]));
        break;
    case kXiTestEventScreenImage:
        // For a screen image the key mode column holds the kind of window to capture.
        CompareScreenImage(TextOf(row, subColumns_[kSubFileName]),
                           NumberOf(row, subColumns_[kSubEventKeyMode]));
        break;
    default:
        break;
    }
    return RowOutcome::kNext;
}

// Brings the frame into its recorded state, then gives the window its recorded size while the top
// left corner stays where it is. Minimizing takes precedence and ends the method, as no size
// applies then.
void XiCvTestControllerImp::PlaySize(const XiDbRowImp& row, XinWindow* target) {
    const plat::HWND frame = FrameOf(target);
    if (NumberOf(row, subColumns_[kSubEventMinimize]) != 0) {
        if (frame)
            (void)plat::ShowWindow(frame, plat::SW_MINIMIZE);
        return;
    }
    // In a size row the tab changing column serves as the flag for a maximized window.
    const bool maximized = NumberOf(row, subColumns_[kSubEventControlTabChanging]) != 0;
    // The state is set before the rectangle is read, so the corner taken below is that of the
    // window as it is now shown.
    if (frame)
        (void)plat::ShowWindow(frame, maximized ? plat::SW_SHOWMAXIMIZED : plat::SW_SHOWNORMAL);
    XinRect r{};
    XinWindowClientRectGet(target, &r);
    XinPoint corners[2];
    corners[0].Set(r.left, r.top);
    corners[1].Set(r.right, r.bottom);
    XinWindow* top = XinWindowGetTopFrame(target);
    // A window that is its own top frame already has its corners in the right coordinates.
    if (top && top != target)
        XinWindowPointsTranslate(target, top, corners, 2);
    XinRect task{};
    XinWindowClientRectGet(XinWindowTaskGet(), &task);
    // The corner is made relative to the task window and the size from the row is added: a corner
    // at 130 with a task top of 30 gives 100, and a recorded height of 200 then a bottom of 300.
    r.top = static_cast<int16_t>(corners[0].vertical - task.top);
    r.left = static_cast<int16_t>(corners[0].horizontal - task.left);
    r.bottom = static_cast<int16_t>(r.top + NumberOf(row, subColumns_[kSubEventMouseY]));
    r.right = static_cast<int16_t>(r.left + NumberOf(row, subColumns_[kSubEventMouseX]));
    XinWindowRectSet(target, &r);
    XinWindowUpdate(XinWindowMainFrameGet());
}

void XiCvTestControllerImp::PlayTabs(const XiDbRowImp& row, const XiHandle<XiWindowImp>& window) {
    // The task window has no interface whose tabs a row could name.
    if (window.IsEmpty() || window->GetInterface().IsEmpty())
        return;
    XiHandle<XiControlImp> control;
    window->GetInterface()->FindById(control, NumberOf(row, subColumns_[kSubEventControlID]));
    // The id may be unknown or belong to another kind of control; the test must come before the
    // cast, and such a row is ignored.
    if (control.HoldsKind<XiFolderTabsImp>())
        static_cast<XiFolderTabsImp*>(control.Get())
            ->SelectTab(NumberOf(row, subColumns_[kSubEventControlTabID]));
}

// name is the file as it is now and copy the one kept with the recording. Records one finding at
// most, for a file that does not open or for a difference, and nothing when they agree.
void XiCvTestControllerImp::CompareFiles(const XiString& name, const XiString& copy) {
    XiString message;
    FILE* fresh = std::fopen(name.c_str(), "r");
    if (!fresh) {
        LookupString(message, kXiMsgTestCannotOpen, name.c_str());
        return RecordError(message);
    }
    FILE* recorded = std::fopen(copy.c_str(), "r");
    if (!recorded) {
        // The first file is already open at this point and has to be closed on this way out too.
        std::fclose(fresh);
        LookupString(message, kXiMsgTestCannotOpen, copy.c_str());
        return RecordError(message);
    }
    const TextFileComparison compared = CompareTextFiles(fresh, recorded);
    std::fclose(fresh);
    std::fclose(recorded);
    if (!compared.differs)
        return;
    // The line count stops where the comparison stopped, so it tells the reader of the message how
    // far into the fresh file the difference lies.
    LookupString(message, kXiMsgTestFileDiffers, name.c_str(), copy.c_str(), compared.lines);
    // The recorded file goes first here, the reverse of the order in the message.
    RecordFileDifference(message, copy, name);
}
