/*
 * Sends native events through xi_event, or a ready-made XiEvent through XiEventCallbackDispatch,
 * and checks which events an interface's callback sees, in what order, and whether the interface
 * outlives them. Each test builds its interface with Make, installs a function in Reaction() to
 * act inside the callback, sends its events and then reads the log or what the reaction noted. The
 * reactions capture nothing, so they share state with the test through globals or static locals.
 */
#include <algorithm>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/events.h"
#include "xi/lib/focus.h"
#include "xi/lib/obj_services.h"
#include "xi/text/field.h"

namespace xi_test {
namespace {

using EventRoadTest = XiLibTest;

// Callers take Events().size() as from just before an action, so what was logged while the
// interface was being built stays out of the result.
std::vector<int32_t> TypesAfter(size_t from) {
    std::vector<int32_t> out;
    for (size_t i = from; i < Events().size(); ++i)
        out.push_back(Events()[i].type);
    return out;
}

// These two select what Refuse turns down: an event type and, for events that wrap a native one,
// also the native type, where -1 matches any. Rows that refuse nothing set the event type to 0.
uint16_t g_refuse_type = 0;
int32_t g_refuse_xin = -1;

void Refuse(XiObj*, XiEvent* e) {
    // The test of g_refuse_xin comes first so that v.xin_event is read only when a native type was
    // asked for; a close request is refused without looking at that member.
    if (e->type == g_refuse_type && (g_refuse_xin < 0 || e->v.xin_event.type == static_cast<uint32_t>(g_refuse_xin)))
        e->refused = 1;
}

TEST_F(EventRoadTest, CloseRequestsAreRefusableAndOtherwiseDeleteTheInterface) {
    struct Row {
        const char* name;
        bool refuse;
        bool alive_after;
    } rows[] = {{"refused: the interface stays", true, true}, {"accepted: it is deleted", false, false}};
    // The refused row runs first and its interface stays alive, so the second one cannot get the
    // same address and the counts per object do not mix.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObj* itf = Make(ItfDef());
        g_refuse_type = row.refuse ? kXiEventCloseRequest : 0;
        g_refuse_xin = -1;
        Reaction() = Refuse;
        XinEvent close = XinEventMake(XinEventCloseButton);
        xi_event(XiItfDataOf(itf)->window, &close);
        plat::PumpUntilIdle();
        EXPECT_EQ(XiItfAlive(itf), row.alive_after);
        EXPECT_EQ(CountEvents(itf, kXiEventCloseRequest), 1);
        EXPECT_EQ(CountEvents(itf, kXiEventDestroy), row.alive_after ? 0 : 1);
        Reaction() = nullptr;
    }
}

TEST_F(EventRoadTest, EachNativeEventGivesOnePostEventAndARefusedPreEventSkipsXisHandling) {
    XiObjDef* def = ItfDef();
    FieldDef(def, 5, {20, 10, 40, 150});
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    STX_RECORD* stx = static_cast<XiFieldData*>(Child(itf, 0)->data)->stx;
    ASSERT_TRUE(xi_focus_set(Child(itf, 0), 0));
    struct Row {
        const char* name;
        bool refuse;
        const char* text_after;
    } rows[] = {{"handled: the field takes the key", false, "a"}, {"refused: nothing typed", true, "a"}};
    // Both rows type into the same field, so the second expects the "a" left by the first; had the
    // refused key been handled, the text would be "aa".
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_refuse_type = row.refuse ? kXiEventXinPre : 0;
        g_refuse_xin = XinEventCharacter;
        Reaction() = Refuse;
        const size_t from = Events().size();
        XinEvent key = XinEventMake(XinEventCharacter);
        key.v.key.key = 'a';
        xi_event(w, &key);
        EXPECT_STREQ(stx_get_text(stx, nullptr, 0), row.text_after);
        const std::vector<int32_t> seen = TypesAfter(from);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), kXiEventXinPre), 1);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), kXiEventXinPost), 1);
        EXPECT_EQ(seen.back(), kXiEventXinPost);
        // Sending the post-event again does nothing: it is marked sent.
        XiPostEventSend(itf, &key);
        EXPECT_EQ(TypesAfter(from).size(), seen.size());
    }
}

TEST_F(EventRoadTest, ARightClickOnAFieldRunsItsHandlingThenSendsTheContextClick) {
    XiObjDef* def = ItfDef();
    RectDef(def, 4, {0, 0, 200, 300});
    FieldDef(def, 5, {20, 10, 40, 150});
    XiObj* itf = Make(def);
    XiObj* field = Child(itf, 1);
    XinWindow* w = XiItfDataOf(itf)->window;
    std::vector<std::pair<int32_t, XiObj*>> order;
    static std::vector<std::pair<int32_t, XiObj*>>* sink = nullptr;
    sink = &order;
    // Packs the point into one number, v * 1000 + h, which stays unambiguous while h is below
    // 1000: the press at 150, 250 gives 150250.
    Reaction() = [](XiObj*, XiEvent* e) {
        if (e->type == kXiEventContextClick)
            sink->push_back({e->v.point.v * 1000 + e->v.point.h, XiEventObj(e)});
    };
    const XiRect box = static_cast<XiFieldData*>(field->data)->rect;
    const int32_t v = (box.top + box.bottom) / 2, h = box.left + 4;
    XinEvent right = MouseEvent(XinEventMouseDown, v, h, 1);
    xi_event(w, &right);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].second, field);
    EXPECT_EQ(order[0].first, v * 1000 + h);
    // The field's own mouse handling saw the press: it asked for the focus.
    EXPECT_EQ(XiItfDataOf(itf)->focus, field);
    // On the background rect, the rect is the object, and nothing else runs.
    XinEvent elsewhere = MouseEvent(XinEventMouseDown, 150, 250, 1);
    xi_event(w, &elsewhere);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1].second, Child(itf, 0));
    EXPECT_EQ(order[1].first, 150 * 1000 + 250);
}

// A one-column container whose rectangle is a little short of its two
// buttons: the layout's slack lets the lower button reach past the
// container, and a right click there still names that button.
TEST_F(EventRoadTest, ARightClickOnAButtonPartlyPastItsContainerNamesTheButton) {
    XiObjDef* def = ItfDef();
    XiObjDef* box = ContainerDef(def, 4, XiRect{});
    auto* cd = static_cast<XiContainerDef*>(box->type_def);
    cd->rect = XiRect{8, 416, 32, 500}; // 24 form units: less than two buttons and their gap
    cd->orientation = 1;
    ButtonDef(box, 5, kXiBtnPush, "Continue", XiRect{});
    ButtonDef(box, 6, kXiBtnPush, "Cancel", XiRect{});
    XiObj* itf = Make(def);
    XiObj* container = Child(itf, 0);
    XiObj* cancel = Child(container, 1);
    const XiRect outer = static_cast<XiContainerData*>(container->data)->rect;
    const XiRect button = static_cast<XiBtnData*>(cancel->data)->rect;
    // Without this overhang the second point below would miss the button and the test would prove
    // nothing.
    ASSERT_GT(button.bottom, outer.bottom + 1) << "the lower button reaches past the container";
    static std::vector<XiObj*> clicked;
    clicked.clear();
    Reaction() = [](XiObj*, XiEvent* e) {
        if (e->type == kXiEventContextClick)
            clicked.push_back(XiEventObj(e));
    };
    const int32_t h = (button.left + button.right) / 2;
    // The first point is on the button and still inside the container, the second just past the
    // container. With a button from 90 to 110 and outer.bottom at 100 they would be 95 and 101.
    for (const int32_t v : {(button.top + outer.bottom) / 2, outer.bottom + 1}) {
        SCOPED_TRACE(v);
        XinEvent right = MouseEvent(XinEventMouseDown, v, h, 1);
        xi_event(XiItfDataOf(itf)->window, &right);
        ASSERT_FALSE(clicked.empty());
        EXPECT_EQ(clicked.back(), cancel);
    }
    Reaction() = nullptr;
}

TEST_F(EventRoadTest, AnInterfaceDeletedInItsButtonsCallbackDiesAfterTheOutermostCallback) {
    XiObjDef* def = ItfDef();
    ButtonDef(def, 7, kXiBtnPush, "Go", {10, 10, 40, 90});
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    // -1 means the callback never got as far as the deletion, which the later check for 1 tells
    // apart from an interface already dead, noted as 0.
    static int deleted_alive = -1;
    deleted_alive = -1;
    Reaction() = [](XiObj* i, XiEvent* e) {
        if (e->type != kXiEventButton)
            return;
        xi_delete(i);
        deleted_alive = XiItfAlive(i) ? 1 : 0;
    };
    XinEvent down = MouseEvent(XinEventMouseDown, 20, 20);
    XinEvent up = MouseEvent(XinEventMouseUp, 20, 20);
    xi_event(w, &down);
    xi_event(w, &up);
    plat::PumpUntilIdle();
    EXPECT_EQ(deleted_alive, 1) << "still alive inside the callback";
    EXPECT_FALSE(XiItfAlive(itf));
    EXPECT_EQ(CountEvents(itf, kXiEventButton), 1);
    EXPECT_EQ(CountEvents(itf, kXiEventDestroy), 1);
    // The button-up's post-event never reached the dead interface.
    EXPECT_EQ(std::count_if(Events().begin(), Events().end(),
                            [](const SeenEvent& e) { return e.type == kXiEventXinPost && e.xin_type == XinEventMouseUp; }),
              0);
}

// The same event is dispatched twice and only the reaction differs, so the answer reflects the
// state after the callback. Unlike xi_delete in the test above, XiItfDestroy does not wait for the
// callback to end.
TEST_F(EventRoadTest, ADispatchAnswersZeroOnceTheInterfaceIsGone) {
    XiObj* itf = Make(ItfDef());
    XiEvent e{};
    e.type = 77;
    EXPECT_EQ(XiEventCallbackDispatch(itf, &e), 1);
    Reaction() = [](XiObj* i, XiEvent* ev) {
        if (ev->type == 77)
            XiItfDestroy(i); // leaves the registry during the callback
    };
    EXPECT_EQ(XiEventCallbackDispatch(itf, &e), 0);
    EXPECT_FALSE(XiItfAlive(itf));
}

} // namespace
} // namespace xi_test
