#include <gtest/gtest.h>

#include "tests/xi/classes/test_controls.h"
#include "xi/classes/event_records.h"

namespace {

// A mouse-move handler names the hover text through its record; the next
// mouse record starts without one, so a stale text never shows for a new
// position.
TEST(XiEventRecords, EachMouseRecordStartsWithoutHoverText) {
    XiMouseEvent move({10, 20}, true, false, 0, 0);
    EXPECT_EQ(move.point.vertical, 10);
    EXPECT_EQ(move.point.horizontal, 20);
    EXPECT_TRUE(move.shift);
    EXPECT_FALSE(move.control);
    move.SetHoverText(XiString("Saves the record"));
    EXPECT_TRUE(XiMouseEvent::GetHoverText() == "Saves the record");

    const XiMouseEvent next({11, 20}, false, false, 0, 0);
    EXPECT_TRUE(XiMouseEvent::GetHoverText().IsEmpty());

    const XiMouseEvent wheel({0, 0}, false, true, 2, -120);
    EXPECT_EQ(wheel.button, 2);
    EXPECT_EQ(wheel.wheel_delta, -120);
}

// A cell handler hands an object back through the shared handle; a fresh
// request neither clears it nor claims it.
TEST(XiEventRecords, CellRequestHandsAnObjectBackThroughTheSharedHandle) {
    XiHandle<xi_test::TestControl> object = XiMake<xi_test::TestControl>(7);
    {
        XiCellRequest request;
        EXPECT_FALSE(request.object_given);
        EXPECT_TRUE(request.bitmap.IsNull());
        EXPECT_TRUE(request.bitmap2.IsNull());
        EXPECT_TRUE(request.text.IsEmpty());
        EXPECT_TRUE(request.tip.IsEmpty());
        request.SetCellObject(object);
        EXPECT_TRUE(request.object_given);
    }
    EXPECT_EQ(XiCellRequest::SharedObject().Get(), object.Get());
    EXPECT_EQ(object->GetRefCount(), 2) << "the shared handle holds a reference";

    const XiCellRequest fresh;
    EXPECT_FALSE(fresh.object_given);
    EXPECT_EQ(XiCellRequest::SharedObject().Get(), object.Get());
    XiCellRequest::SharedObject().Reset();
    EXPECT_EQ(object->GetRefCount(), 1);
}

// What the list gets back when no handler writes an answer.
TEST(XiEventRecords, AnswersStartAtWhatTheCallerGetsWithoutAHandler) {
    EXPECT_EQ(XiEvent22Record{}.result, 50);
    EXPECT_EQ(XiEvent35Record{}.result, 2u);
    EXPECT_EQ(XiEvent38Record{}.flag, 1);
    const XiDropEvent drop;
    EXPECT_FALSE(drop.answers[0] || drop.answers[1] || drop.answers[2]);
    EXPECT_FALSE(XiNotifyEvent{}.answer);
}

} // namespace
