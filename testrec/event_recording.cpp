// Recording of input, menu, window and control events as row pairs of
// TestSubItem and TestCycleSubItem, and taking back a recorded menu row.

#include <cassert>

#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/foreign_key.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/views/foreign_key_row.h"
#include "platform/os/test_clock.h"
#include "testrec/test_controller.h"
#include "xi/classes/window.h"
#include "xin/main_frame.h"

namespace {

// Packs up to three switches into bits 1, 2 and 4; shift with alt gives 1 + 4 = 5. An argument
// counts as set when it is not zero, whatever its value, so 128 adds no more than 1 does.
int32_t Flags(uint16_t first, uint16_t second, uint16_t third = 0) {
    return (first ? 1 : 0) + (second ? 2 : 0) + (third ? 4 : 0);
}

// A missing column and a null value both give an empty text. Comparisons built on this therefore
// treat null and empty as equal.
std::string TextOf(const XiDbRowImp& row, int32_t position) {
    XiDbColumnImp* column = row.ColumnAtOrNull(position);
    if (!column || column->GetValue()->IsNull())
        return std::string();
    XiString text;
    column->GetValue()->ToString(text);
    return text.c_str();
}

// Gives 0 for a missing column or a null value, so a caller cannot tell these from a stored 0.
int32_t NumberOf(const XiDbRowImp& row, int32_t position) {
    XiDbColumnImp* column = row.ColumnAtOrNull(position);
    return column && !column->GetValue()->IsNull() ? column->GetValue().AsLongInt() : 0;
}

// The recorded kind of the event: false for an event that is not recorded;
// 0 for a control event, whose kind its control's kind gives.
bool RecordedEventType(const XinEvent& event, int32_t& eventType) {
    // Zero with a true return means "record it, but the type comes later", which is the control
    // event's case. The caller must test for it before storing the type.
    eventType = 0;
    switch (event.type) {
    case XinEventFocus:
        eventType = kXiTestEventFocus;
        return true;
    case XinEventMove:
        eventType = kXiTestEventMove;
        return true;
    case XinEventResize:
        eventType = kXiTestEventSize;
        return true;
    case XinEventCloseButton:
        eventType = kXiTestEventClose;
        return true;
    // All mouse events share one recorded type; kSubEventMouseType tells them apart.
    case XinEventMouseDown:
    case XinEventMouseUp:
    case XinEventMouseMove:
    case XinEventMouseDouble:
    case XinEventMouseWheel:
        eventType = kXiTestEventMouse;
        return true;
    case XinEventCharacter:
        eventType = kXiTestEventCharacter;
        return true;
    case XinEventKeyDown:
        eventType = kXiTestEventKeyDown;
        return true;
    case XinEventMenuCommand:
        eventType = kXiTestEventMenu;
        return true;
    case XinEventControl:
        return true; // by the control's kind
    default:
        return false;
    }
}

} // namespace

// Filters the event, prepares a row pair, fills the columns that its type uses and stores the
// pair. Several columns serve more than one event type, so a row can be read only together with
// its recorded type.
void XiCvTestControllerImp::RecordEvent(XinWindow* window, const XinEvent& event) {
    if (state_ != kXiTestRecording || !HasRecordingTables())
        return;
    // Without timing no move is recorded, and in drag mode only those made while a button is held.
    // The test stands before NewSubItemRows, so a skipped move uses up no sequence number.
    if (event.type == XinEventMouseMove &&
        (timingMode_ == kXiTestTimingNone || (timingMode_ == kXiTestTimingDrag && !buttonHeld_)))
        return;
    int32_t eventType = 0;
    if (!RecordedEventType(event, eventType))
        return;
    XiDbRow row, cycleRow;
    // Must run before the switch below changes buttonHeld_. In drag mode a press then still finds
    // the flag clear and restarts the clock, and the release still finds it set and gets a time.
    NewSubItemRows(row, cycleRow, window, event.type == XinEventMouseDown);
    // A control event leaves the type to SetControlEventFields. For a control kind not handled
    // there, the column keeps the value copied from the template row.
    if (eventType != 0)
        SetSub(*row, kSubEventType, XiValue(eventType));
    switch (event.type) {
    case XinEventMove:
        SetSub(*row, kSubEventMouseX, XiValue(int16_t(event.v.move.h)));
        SetSub(*row, kSubEventMouseY, XiValue(int16_t(event.v.move.v)));
        break;
    case XinEventResize:
        // A resize borrows columns of other events: the maximized state goes into the tab-changing
        // column, and width and height go into the mouse position.
        SetSub(*row, kSubEventMinimize, XiValue(int16_t(event.v.size.minimized)));
        SetSub(*row, kSubEventControlTabChanging, XiValue(int16_t(event.v.size.maximized)));
        SetSub(*row, kSubEventMouseX, XiValue(int16_t(event.v.size.width)));
        SetSub(*row, kSubEventMouseY, XiValue(int16_t(event.v.size.height)));
        break;
    case XinEventMouseDown:
    case XinEventMouseUp:
    case XinEventMouseMove:
    case XinEventMouseDouble: {
        // Indexed by the distance from XinEventMouseDown, so the order here must follow the
        // enumeration: down, up, move, double. A move is at distance 2 and picks the third entry.
        // The assertion checks the range, not the order.
        static constexpr int32_t kMouseTypes[] = {kXiTestMouseDown, kXiTestMouseUp, kXiTestMouseMove,
                                                  kXiTestMouseDouble};
        assert(event.type >= XinEventMouseDown && event.type - XinEventMouseDown < 4);
        SetSub(*row, kSubEventMouseType, XiValue(kMouseTypes[event.type - XinEventMouseDown]));
        SetSub(*row, kSubEventMouseX, XiValue(event.v.mouse.h));
        SetSub(*row, kSubEventMouseY, XiValue(event.v.mouse.v));
        SetSub(*row, kSubEventKeyMode,
               XiValue(Flags(event.v.mouse.shift, event.v.mouse.control, event.v.mouse.alt)));
        SetSub(*row, kSubEventMouseButton, XiValue(int16_t(event.v.mouse.button)));
        // Set only after this event's rows were prepared, so the change takes effect from the next
        // event on, for both the move filter and drag timing.
        if (event.type == XinEventMouseDown)
            buttonHeld_ = true;
        else if (event.type == XinEventMouseUp)
            buttonHeld_ = false;
        break;
    }
    case XinEventMouseWheel:
        SetSub(*row, kSubEventMouseType, XiValue(int32_t{kXiTestMouseWheel}));
        SetSub(*row, kSubEventKeyMode, XiValue(Flags(event.v.wheel.shift, event.v.wheel.control)));
        // Several buttons can be down while the wheel turns, so this column holds bits here: left
        // 1, middle 2, right 4. For the other mouse events it holds the event's button value as
        // given.
        SetSub(*row, kSubEventMouseButton,
               XiValue(Flags(event.v.wheel.left, event.v.wheel.middle, event.v.wheel.right)));
        SetSub(*row, kSubEventMouseDelta, XiValue(event.v.wheel.delta));
        SetSub(*row, kSubEventMouseX, XiValue(event.v.wheel.h));
        SetSub(*row, kSubEventMouseY, XiValue(event.v.wheel.v));
        break;
    case XinEventCharacter:
    case XinEventKeyDown:
        SetSub(*row, kSubEventKeyMode,
               XiValue(Flags(event.v.key.shift, event.v.key.control, event.v.key.alt)));
        SetSub(*row, kSubEventKey, XiValue(int16_t(event.v.key.key)));
        break;
    case XinEventMenuCommand:
        SetSub(*row, kSubEventMenuTag, XiValue(static_cast<int32_t>(event.v.command.tag)));
        SetSub(*row, kSubEventKeyMode, XiValue(Flags(event.v.command.shift, event.v.command.control)));
        break;
    case XinEventControl:
        SetControlEventFields(*row, event);
        break;
    default:
        break;
    }
    StoreSubItemRows(*row, *cycleRow);
}

// Completes a control event's row, including the type that RecordEvent left open. The control's id
// is stored for every kind, even one without a case below.
void XiCvTestControllerImp::SetControlEventFields(XiDbRowImp& row, const XinEvent& event) {
    SetSub(row, kSubEventControlID, XiValue(int16_t(event.v.control.id)));
    switch (event.v.control.kind) {
    case kControlTabs:
        SetSub(row, kSubEventType, XiValue(int32_t{kXiTestEventTabs}));
        // For tabs the event's action is stored as the tab's id and its position as the changing
        // flag. The scroll kinds below store the same two fields as a scroll action and a
        // position.
        SetSub(row, kSubEventControlTabID, XiValue(event.v.control.action));
        SetSub(row, kSubEventControlTabChanging, XiValue(int16_t(event.v.control.position)));
        break;
    case kControlScroll7:
    case kControlScroll8:
        SetSub(row, kSubEventType,
               XiValue(int32_t{event.v.control.kind == kControlScroll7 ? kXiTestEventScroll7
                                                                       : kXiTestEventScroll8}));
        SetSub(row, kSubEventControlScrollPosition, XiValue(int16_t(event.v.control.position)));
        SetSub(row, kSubEventControlScrollAction, XiValue(event.v.control.action));
        break;
    case kControlKind4:
        SetSub(row, kSubEventType, XiValue(int32_t{kXiTestEventControl4}));
        break;
    case kControlKind6:
        SetSub(row, kSubEventType, XiValue(int32_t{kXiTestEventControl6}));
        break;
    case kControlKind5:
        SetSub(row, kSubEventType, XiValue(int32_t{kXiTestEventControl5}));
        break;
    default:
        break; // only the control's id
    }
}

// Both rows start as copies of the templates subItemRow_ and cycleRow_, so a column that nobody
// sets afterwards keeps the template's value. Nothing reaches the database until StoreSubItemRows
// is called with the pair.
void XiCvTestControllerImp::NewSubItemRows(XiDbRow& row, XiDbRow& cycleRow, XinWindow* window,
                                           bool restartTimer) {
    assert(HasRecordingTables());
    row = XiDbRow(new XiDbRowImp(*subItemTable_));
    row->CopyValuesFrom(*subItemRow_);
    cycleRow = XiDbRow(new XiDbRowImp(*cycleTable_));
    cycleRow->CopyValuesFrom(*cycleRow_);
    // Both rows carry the same number. It is used up here, not when the pair is stored: if the
    // pair numbered 40 is dropped, the next one is still 50 and a gap remains.
    SetSub(*row, kSubSequenceNbr, XiValue(nextSequence_));
    SetColumn(*cycleRow, cycleColumns_[kCycSequenceNbr], XiValue(nextSequence_));
    nextSequence_ += 10;
    // Start mode times every row, drag mode only rows made while a button is held. The press that
    // begins a drag gets no time but sets the clock anew. A second press during the drag is timed
    // like any other row and does not restart the clock.
    if (timingMode_ == kXiTestTimingStart || (timingMode_ == kXiTestTimingDrag && buttonHeld_))
        SetSub(*row, kSubEventTime, XiValue(ElapsedMilliseconds()));
    else if (timingMode_ == kXiTestTimingDrag && restartTimer)
        startTime_ = plat::ClockMilliseconds();
    // A native window pointer means nothing in a later run, so the window is stored as a name and
    // its ordinal among windows of that name. Playback looks it up by the same pair. The main
    // frame is not found this way and gets a fixed name and instance. For any other window, or
    // null, both columns keep the template's values.
    if (XiHandle<XiWindowImp> found = XiWindowImp::FindByNative(window); found.IsSet()) {
        SetSub(*row, kSubEventWindow, XiValue(found->GetName()));
        SetSub(*row, kSubEventWindowInstance, XiValue(XiWindowImp::OrdinalOfName(found)));
    } else if (window && window == XinWindowMainFrameGet()) {
        SetSub(*row, kSubEventWindow, XiValue(kMainFrameName));
        SetSub(*row, kSubEventWindowInstance, XiValue(int32_t{kMainFrameInstance}));
    }
}

// Inserts the item before the cycle row that refers to it, inside one transaction where the
// database starts one.
void XiCvTestControllerImp::StoreSubItemRows(XiDbRowImp& row, XiDbRowImp& cycleRow) {
    assert(HasRecordingTables());
    XiDbDatabaseImp* database = subItemTable_->GetDatabase();
    // When this is false the inserts still run, but no transaction of this method exists, so none
    // may be aborted or ended below.
    const bool inTransaction = database && database->BeginTransaction(false);
    if (!subItemTable_->InsertRecord(row, false)) {
        XinDebugLog("TestSubItem insert failed.");
        // A cycle row without its item would be an orphan that playback
        // cannot follow: neither is kept.
        if (inTransaction)
            (void)database->AbortTransaction();
        return;
    }
    if (!cycleTable_->InsertRecord(cycleRow, false))
        XinDebugLog("TestCycleSubItem insert failed.");
    if (inTransaction)
        (void)database->EndTransaction(true);
}

// Takes back the newest recorded menu command with this tag by deleting both of its rows. It does
// not depend on the recording state, and nextSequence_ is not wound back, so later rows keep
// rising past the gap.
void XiCvTestControllerImp::RemoveLastMenuEvent(int32_t tag) {
    if (!HasRecordingTables())
        return;
    // The key links a cycle row to its item. Without it the two cannot be paired, and nothing is
    // removed.
    XiDbForeignKey key;
    cycleTable_->FindForeignKey(key, XiString("TestCycleSubItem2TestSubItem"));
    if (key.IsEmpty())
        return;
    // The cycle row is the group's first access row, and the item is attached to it through the
    // foreign key. One pass over the range can then test columns of both tables.
    XiDbRowGroup group =
        XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("TestCycleSubItem"), *cycleTable_));
    XiDbAccessRowImp* cycle = group->AccessRowAt(0);
    XiHandle<XiDbForeignKeyAccessRowImp> item(
        new XiDbForeignKeyAccessRowImp(XiString("TestSubItem"), *cycle, key));
    if (!group->AddAccessRow(XiDbAccessRow(item.Get()), XiError()))
        return;
    XiHandle<XiDbRangeImp> range;
    // The range gets an empty expression; the matching rows are picked one by one in the loop
    // below.
    cycleTable_->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    if (range.IsEmpty())
        return;
    // The newest pair of this cycle, build, test and application whose item
    // is a command row of the tag.
    static constexpr XiCvCycleColumn kSameAs[] = {kCycTestItemID, kCycTestCycleID, kCycTestClassID,
                                                  kCycApplicationID, kCycBuildID};
    XiDbRow newestCycle, newestItem;
    int32_t newest = 0;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        group->Refresh();
        const XiDbRowImp& cycleNow = *cycle->GetRow();
        const XiDbRowImp& itemNow = *item->GetRow();
        bool same = NumberOf(itemNow, subColumns_[kSubEventType]) == kXiTestEventMenu &&
                    NumberOf(itemNow, subColumns_[kSubEventMenuTag]) == tag;
        // Compared as text, so that one loop serves every column whatever its type.
        for (XiCvCycleColumn column : kSameAs)
            same =
                same && TextOf(cycleNow, cycleColumns_[column]) == TextOf(*cycleRow_, cycleColumns_[column]);
        const int32_t sequence = NumberOf(cycleNow, cycleColumns_[kCycSequenceNbr]);
        // The highest sequence number wins, whatever order the range delivers. With matches
        // numbered 30, 10 and 50, the first is taken because nothing is held yet, 10 is skipped
        // and 50 replaces 30.
        if (!same || (newestCycle.IsSet() && sequence <= newest))
            continue;
        newest = sequence;
        // Copies of the values: the range's rows move on with it.
        newestCycle = XiDbRow(new XiDbRowImp(*cycleTable_));
        newestCycle->CopyValuesFrom(cycleNow);
        newestItem = XiDbRow(new XiDbRowImp(*subItemTable_));
        newestItem->CopyValuesFrom(itemNow);
    }
    // The scan is given up before the deletes, which work from the copied rows and no longer need
    // it.
    range.Reset();
    if (newestCycle.IsEmpty())
        return;
    // Both deletes share one transaction where the database starts one. The cycle row goes first
    // because it refers to the item, the reverse of the order used when storing.
    XiDbDatabaseImp* database = subItemTable_->GetDatabase();
    const bool inTransaction = database && database->BeginTransaction(false);
    (void)cycleTable_->DeleteRecord(*newestCycle, XiHandleBase());
    (void)subItemTable_->DeleteRecord(*newestItem, XiHandleBase());
    if (inTransaction)
        (void)database->EndTransaction(true);
}
