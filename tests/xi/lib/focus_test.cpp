/*
 * Builds small interfaces from definitions and checks where the focus goes and which events tell
 * of it. The builders link objects through next_cid, Make turns the definition into live objects,
 * and a test then either asks xi_focus_neighbour for one step or sends keys and mouse events
 * through xi_event. Results are read from xi_get_focus and from the log behind Events(), which
 * already holds entries when a test acts, so tests note its size or a count first and judge what
 * was added. Refusing or queueing during a change goes through the Reaction() hook, which finds
 * its settings in g_case.
 */
#include <algorithm>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/focus.h"
#include "xi/text/field.h"

namespace xi_test {
namespace {

using FocusTest = XiLibTest;

// Rectangles are top, left, bottom, right, and each row lies 40 further down: row 2 spans 90 to
// 120, which leaves a gap of 10 to row 3. The link is stored as a bare cid, so it may name an
// object that is defined later.
XiObjDef* Button(XiObjDef* parent, int32_t cid, int32_t next, int32_t kind = kXiBtnPush, int32_t row = 0) {
    XiObjDef* b = ButtonDef(parent, cid, kind, "B", {10 + 40 * row, 10, 40 + 40 * row, 90});
    static_cast<XiBtnDef*>(b->type_def)->next_cid = next;
    return b;
}

// Fields start at 100 across, right of the buttons that end at 90, so a field and a button of the
// same row never overlap.
XiObjDef* Field(XiObjDef* parent, int32_t cid, int32_t next, int32_t row) {
    XiObjDef* f = FieldDef(parent, cid, {10 + 40 * row, 100, 30 + 40 * row, 250});
    static_cast<XiFieldDef*>(f->type_def)->next_cid = next;
    return f;
}

// Clears the whole attribute word, so the enabled bit goes together with the visible one. It edits
// the definition, hence the calls before Make.
void Hide(XiObjDef* button) {
    static_cast<XiBtnDef*>(button->type_def)->attrib = 0;
}

// Keeps the logged order, so a comparison with a fixed list checks sequence and number as well as
// content. Pass the log's size from before the action as from; if nothing was logged since, the
// result is empty.
std::vector<std::pair<int32_t, int32_t>> TypesAndReasons(size_t from, std::initializer_list<int32_t> types) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (size_t i = from; i < Events().size(); ++i) {
        if (std::find(types.begin(), types.end(), Events()[i].type) != types.end())
            out.push_back({Events()[i].type, Events()[i].value});
    }
    return out;
}

// One step of a tab order: the neighbour of the object start in the
// direction (0 forward, 1 back) must be the object expected.
struct TabStep {
    const char* name;
    int32_t start, direction, expected;
};

// The assertion on null leaves this helper but not the calling test: the remaining steps are
// skipped and the test's own later checks still run.
void ExpectTabOrder(XiObj* itf, std::initializer_list<TabStep> steps) {
    for (const TabStep& step : steps) {
        SCOPED_TRACE(step.name);
        XiObj* next = xi_focus_neighbour(xi_get_obj(itf, step.start), step.direction, 0);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->cid, step.expected);
    }
}

// Two separate chains: 10, 11, 12 (hidden), 13, which links to itself, and 20, 21, 22, where the
// last two are hidden.
TEST_F(FocusTest, TheTabOrderFollowsTheLinksAndEndsOnTheStartWithoutAFocusableMember) {
    XiObjDef* def = ItfDef();
    Button(def, 10, 11, kXiBtnPush, 0);
    Button(def, 11, 12, kXiBtnPush, 1);
    Hide(Button(def, 12, 13, kXiBtnPush, 2));
    Button(def, 13, 13, kXiBtnPush, 3);
    Button(def, 20, 21, kXiBtnPush, 4);
    Hide(Button(def, 21, 22, kXiBtnPush, 5));
    // 22 links back to 21 and not to 20, so the walk from 20 circles between hidden objects
    // without meeting its start again. A walk that stopped only on reaching the start would hang
    // here.
    Hide(Button(def, 22, 21, kXiBtnPush, 6));
    XiObj* itf = Make(def);
    ExpectTabOrder(itf, {
                            {"forward along the chain", 10, 0, 11},
                            {"the hidden one is passed over", 11, 0, 13},
                            {"a link to itself ends the chain", 13, 0, 13},
                            {"backward: the object linking here", 13, 1, 11},
                            {"a loop of hidden objects ends on the start", 20, 0, 20},
                        });
    EXPECT_TRUE(Errors().empty());
}

// A form is entered through its own link at its first field; back from
// that field lies the object linking to the form. As the class layer links
// them, the form's own link names the next form or list (here itself) and
// its last field the object after the form.
TEST_F(FocusTest, TheTabOrderEntersAFormAtItsFirstFieldAndLeavesItBackwardsFromThere) {
    // The ring is 10, form 4, fields 11 and 12, then 13 and back to 10. Button 10 names the form's
    // cid, yet the neighbour expected is field 11, since a form is passed through and not
    // returned.
    XiObjDef* def = ItfDef();
    Button(def, 10, 4, kXiBtnPush, 0);
    XiObjDef* form = xi_add_form_def(def, 4, 0);
    static_cast<XiFormDef*>(form->type_def)->next_cid = 4;
    Field(form, 11, 12, 1);
    Field(form, 12, 13, 2);
    Button(def, 13, 10, kXiBtnPush, 3);
    XiObj* itf = Make(def);
    ExpectTabOrder(itf, {
                            {"into the form at its first field", 10, 0, 11},
                            {"along the fields", 11, 0, 12},
                            {"out of the form from its last field", 12, 0, 13},
                            {"back into the form's last field", 13, 1, 12},
                            {"back along the fields", 12, 1, 11},
                            {"back out of the form from its first field", 11, 1, 10},
                        });
    EXPECT_TRUE(Errors().empty());
}

// Lists carry a link like the other focusable objects: the chain runs
// through them both ways, and one whose columns refuse the focus is passed.
TEST_F(FocusTest, TheTabOrderRunsThroughLists) {
    XiObjDef* def = ItfDef();
    Button(def, 10, 30, kXiBtnPush, 0);
    // The last argument is the list's link: 30 goes on to 11, and 31 below goes on to 12.
    XiObjDef* taking = xi_add_list_def(def, 30, 4, 12, 3, kXiAttrVisible | kXiAttrEnabled, 0, 0, 0, 0, 0, 11);
    xi_add_column_def(taking, 40, kXiAttrVisible | kXiAttrEnabled, 1, 5, 20, "a");
    Button(def, 11, 31, kXiBtnPush, 1);
    XiObjDef* refusing =
        xi_add_list_def(def, 31, 10, 12, 3, kXiAttrVisible | kXiAttrEnabled, 0, 0, 0, 0, 0, 12);
    // Both lists have the same attributes; the difference is kXiAttrNoCellFocus on this column.
    // The refusal therefore has to be found by looking at the columns, not at the list's own
    // attributes.
    xi_add_column_def(refusing, 41, kXiAttrVisible | kXiAttrEnabled | kXiAttrNoCellFocus, 1, 5, 20, "b");
    Button(def, 12, 10, kXiBtnPush, 2);
    XiObj* itf = Make(def);
    ExpectTabOrder(itf, {
                            {"into the list", 10, 0, 30},
                            {"out of the list along its link", 30, 0, 11},
                            {"past the list whose columns refuse the focus", 11, 0, 12},
                            {"back to the list that links here", 11, 1, 30},
                            {"back past the refusing list", 12, 1, 11},
                        });
    EXPECT_TRUE(Errors().empty());
    xi_delete(itf);
}

TEST_F(FocusTest, RadioButtonsOfAContainerAreEnteredAtTheFirstAndWalkedWithTheArrows) {
    XiObjDef* def = ItfDef();
    Button(def, 2, 30, kXiBtnPush, 0);
    XiObjDef* box = ContainerDef(def, 30, {60, 10, 200, 200});
    static_cast<XiContainerDef*>(box->type_def)->next_cid = 30; // the buttons carry the chain
    // Each radio button links to the following one, and the last leaves the container: for i = 3
    // the sum 35 is above 34, so 34 links to 9.
    for (int i = 0; i < 4; ++i)
        Button(box, 31 + i, 32 + i > 34 ? 9 : 32 + i, kXiBtnRadio, i + 2);
    Button(def, 9, 2, kXiBtnPush, 7);
    XiObj* itf = Make(def);
    XiObj* first = xi_get_obj(itf, 2);
    ASSERT_TRUE(xi_focus_set(first, 0));
    XinWindow* w = XiItfDataOf(itf)->window;
    // The steps build on each other, so their order matters: the focus runs 2, 31, 32, 9, 31.
    // Going back from 9 lands on 31 although 34 is the button that links to 9, because the group
    // is entered at its first button from either side.
    struct Step {
        const char* name;
        XinEvent key;
        int32_t expected;
    } steps[] = {{"tab into the container: its first button", CharEvent(9), 31},
                 {"down arrow: the next radio button", CharEvent(302), 32},
                 {"tab on: past the other radio buttons", CharEvent(9), 9},
                 {"back-tab from after the container: its first button", CharEvent(315, 1), 31}};
    for (Step& step : steps) {
        SCOPED_TRACE(step.name);
        plat::PumpUntilIdle(); // arrow keys wait while a repaint is pending
        xi_event(w, &step.key);
        EXPECT_EQ(xi_get_focus(itf)->cid, step.expected);
    }
}

// The reason travels as the value of the leave, enter and done events, so each step checks both
// where the focus went and how the events explain it.
TEST_F(FocusTest, ShiftTabMovesBackWithReasonTwoAndTabForwardWithReasonOne) {
    XiObjDef* def = ItfDef();
    XiObjDef* form = FormDef(def, 4);
    Field(form, 5, 6, 0);
    Field(form, 6, 7, 1);
    Field(form, 7, 7, 2);
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    // Creating the interface has already put the focus on the form's first field; the steps count
    // from there.
    ASSERT_EQ(xi_get_focus(itf)->cid, 5);
    struct Step {
        const char* name;
        XinEvent key;
        int32_t expected, reason;
    } steps[] = {{"tab", CharEvent(9), 6, 1},
                 {"tab", CharEvent(9), 7, 1},
                 {"shift+tab (315)", CharEvent(315, 1), 6, 2}};
    for (Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Taken anew for each step, so that the comparison sees the events of this key alone.
        const size_t from = Events().size();
        xi_event(w, &step.key);
        EXPECT_EQ(xi_get_focus(itf)->cid, step.expected);
        const auto seen = TypesAndReasons(from, {kXiEventFieldLeave, kXiEventFieldEnter, kXiEventFocusDone});
        const std::vector<std::pair<int32_t, int32_t>> want{{kXiEventFieldLeave, step.reason},
                                                            {kXiEventFieldEnter, step.reason},
                                                            {kXiEventFocusDone, step.reason}};
        // Equality demands exactly one event of each type, in the order leave, enter, done. Other
        // types in between are filtered out and don't matter.
        EXPECT_EQ(seen, want);
    }
}

// queued_answer starts at -1, which also means that no request has been made yet; RefuseOrQueue
// relies on that to act once.
struct RefusalCase {
    XiObj* queued_target = nullptr;
    int16_t queued_answer = -1;
    bool refuse_leave = false;
};
// The hook receives just the object and the event, so it reaches its case through this pointer. It
// points to a local of the running loop pass and must be set before the hook is installed.
RefusalCase* g_case = nullptr;

void RefuseOrQueue(XiObj*, XiEvent* e) {
    // The test for a negative answer limits this to the first leave. In the accepted row the
    // queued change from 6 to 7 raises a leave of its own, which must not queue the request again.
    if (e->type == kXiEventFieldLeave && g_case->queued_target && g_case->queued_answer < 0) {
        g_case->queued_answer = xi_focus_set(g_case->queued_target, 0);
        if (g_case->refuse_leave)
            e->refused = 1;
    }
}

// The focus starts on 5, and a change to 6 is requested while the hook asks for 7. Refused, the
// focus stays on 5 and 7 is forgotten; accepted, it goes to 6 and then to 7 before the outer call
// returns.
TEST_F(FocusTest, ARefusedLeaveKeepsTheFocusStillEndsTheChangeAndDropsQueuedRequests) {
    struct Row {
        const char* name;
        bool refuse;
        int32_t focus_after;
    } rows[] = {{"refused: the focus stays, the queued request is dropped", true, 5},
                {"accepted: the queued request runs after the change", false, 7}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObjDef* def = ItfDef();
        Field(def, 5, 6, 0);
        Field(def, 6, 7, 1);
        Field(def, 7, 5, 2);
        XiObj* itf = Make(def);
        RefusalCase c;
        c.queued_target = xi_get_obj(itf, 7);
        c.refuse_leave = row.refuse;
        g_case = &c;
        Reaction() = RefuseOrQueue;
        const size_t from = Events().size();
        const int16_t moved = xi_focus_set(xi_get_obj(itf, 6), 1);
        // Taken out before the checks and the deletion, so that no later event reaches the hook
        // once c is gone.
        Reaction() = nullptr;
        // The answer concerns the requested change to 6, so it is 1 in the accepted row even
        // though the focus ends on 7.
        EXPECT_EQ(moved, row.refuse ? 0 : 1);
        EXPECT_EQ(c.queued_answer, 1) << "a request during a change is queued and answered 1";
        EXPECT_EQ(xi_get_focus(itf)->cid, row.focus_after);
        const auto done = TypesAndReasons(from, {kXiEventFocusDone});
        // At least one, because the accepted row goes through two changes.
        EXPECT_GE(done.size(), 1u) << "event 49 ends the change either way";
        // However the change ended, nothing may stay queued and the focus must be idle again, or
        // the next request would be taken for one made during a change.
        EXPECT_EQ(XiItfDataOf(itf)->pending, nullptr);
        EXPECT_EQ(XiItfDataOf(itf)->focus_idle, 1);
        // The field kept or got its editing mark.
        STX_RECORD* stx = static_cast<XiFieldData*>(xi_get_focus(itf)->data)->stx;
        EXPECT_TRUE(stx->focused);
        xi_delete(itf);
    }
}

TEST_F(FocusTest, AltMnemonicFocusesACheckBoxThenActivatesIt) {
    XiObjDef* def = ItfDef();
    Field(def, 5, 8, 0);
    XiObjDef* check = Button(def, 8, 5, kXiBtnCheck, 2);
    auto* bd = static_cast<XiBtnDef*>(check->type_def);
    bd->text = const_cast<char*>("Keep");
    // The definition holds a capital K while the key sent is a small k, so the match has to ignore
    // case.
    bd->mnemonic = 'K';
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    // Measured after Make, which leaves the events of the initial focus out of the count below.
    const size_t from = Events().size();
    XinEvent alt_k = CharEvent('k', 0, 1);
    xi_event(w, &alt_k);
    EXPECT_EQ(xi_get_focus(itf)->cid, 8);
    EXPECT_EQ(alt_k.v.key.consumed, 1);
    const auto seen = TypesAndReasons(from, {kXiEventFocusDone, kXiEventButton});
    ASSERT_EQ(seen.size(), 2u);
    // The focus change must be finished before the button activates, and it carries reason 9 to
    // set it apart from a tab.
    EXPECT_EQ(seen[0], std::make_pair(int32_t{kXiEventFocusDone}, int32_t{9}));
    EXPECT_EQ(seen[1].first, kXiEventButton);
    EXPECT_EQ(Events().back().type == kXiEventXinPost ? 1 : 0, 1);
}

// The button covers 10 to 40 down and 10 to 90 across, so the press at 20, 20 and the move to 25,
// 30 are inside and 100, 200 is outside. Only the place of the release decides; leaving in between
// does no harm.
TEST_F(FocusTest, APressedButtonActivatesOnlyWhenReleasedInside) {
    struct Row {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> moves; // v, h after the press
        int32_t release_v, release_h;
        int activations;
    } rows[] = {{"released inside", {}, 20, 20, 1},
                {"dragged out, released outside", {{100, 200}}, 100, 200, 0},
                {"dragged out and back in", {{100, 200}, {25, 30}}, 25, 30, 1}};
    XiObjDef* def = ItfDef();
    Button(def, 7, 7, kXiBtnPush, 0);
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    auto* b = static_cast<XiBtnData*>(Child(itf, 0)->data);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one interface, so activations are counted as a difference.
        const int before = CountEvents(itf, kXiEventButton);
        XinEvent down = MouseEvent(XinEventMouseDown, 20, 20);
        xi_event(w, &down);
        EXPECT_EQ(b->pressed, 1);
        for (auto [v, h] : row.moves) {
            XinEvent move = MouseEvent(XinEventMouseMove, v, h);
            xi_event(w, &move);
            // Comparing with the bottom edge is enough for these moves, whose positions down are
            // 100 and 25. A row that leaves sideways would need a test of h too.
            EXPECT_EQ(b->pressed, v < 40 ? 1 : 0);
        }
        XinEvent up = MouseEvent(XinEventMouseUp, row.release_v, row.release_h);
        xi_event(w, &up);
        EXPECT_EQ(CountEvents(itf, kXiEventButton) - before, row.activations);
        EXPECT_EQ(b->pressed, 0);
        EXPECT_EQ(XiItfDataOf(itf)->mouse_obj, nullptr);
    }
}

// Field 5 links to 6, so landing on 9 can't come from the ordinary chain and proves the jump. The
// two ways to ask for it differ in their reason, 16 or 12.
TEST_F(FocusTest, DotDotEnterInAnUnchangedFieldJumpsToTheRangeTarget) {
    struct Row {
        const char* name;
        const char* keys;
        int32_t focus_after, reason;
    } rows[] = {{"\".\" \".\" Enter", "..\r", 9, 16},
                {"\"-\" Enter", "-\r", 9, 12},
                {"\".\" \"x\" resets the sequence", ".x\r", 5, 0}};
    // Every row needs a fresh interface, because a jump uses up the armed range.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObjDef* def = ItfDef();
        XiObjDef* form = FormDef(def, 4);
        Field(form, 5, 6, 0);
        Field(form, 6, 9, 1);
        Field(form, 9, 5, 2);
        XiObj* itf = Make(def);
        XinWindow* w = XiItfDataOf(itf)->window;
        XiObj* first = xi_get_obj(itf, 5);
        ASSERT_EQ(xi_get_focus(itf), first);
        ASSERT_EQ(xi_focus_enter_range(itf, 5, 6, 9), 1);
        const size_t from = Events().size();
        for (const char* k = row.keys; *k; ++k) {
            XinEvent e = CharEvent(static_cast<uint16_t>(*k == '\r' ? 13 : *k));
            xi_event(w, &e);
        }
        EXPECT_EQ(xi_get_focus(itf)->cid, row.focus_after);
        // Reason 0 marks the row without a jump, where there is no enter event to look for.
        if (row.reason) {
            const auto enter = TypesAndReasons(from, {kXiEventFieldEnter});
            ASSERT_FALSE(enter.empty());
            EXPECT_EQ(enter.back().second, row.reason);
            EXPECT_EQ(XiItfDataOf(itf)->enter_range_active, 0);
        }
        xi_delete(itf);
    }
}

// Each form has a single field that links to itself, so hiding it leaves nothing in its group and
// the search has to follow the form's link to the other form.
TEST_F(FocusTest, HidingTheFocusMovesItToTheNextGroupAndTheLastOneLeavesItOnTheInterface) {
    XiObjDef* def = ItfDef();
    XiObjDef* one = FormDef(def, 3);
    static_cast<XiFormDef*>(one->type_def)->next_cid = 4;
    XiObjDef* two = FormDef(def, 4);
    static_cast<XiFormDef*>(two->type_def)->next_cid = 3;
    Field(one, 5, 5, 0);
    Field(two, 6, 6, 1);
    XiObj* itf = Make(def);
    XiObj* a = xi_get_obj(itf, 5);
    XiObj* b = xi_get_obj(itf, 6);
    ASSERT_EQ(xi_get_focus(itf), a);
    // Passing the enabled bit alone drops the visible bit, which hides the field while it has the
    // focus.
    xi_set_attrib(a, kXiAttrEnabled);
    EXPECT_EQ(xi_get_focus(itf), b);
    // Field 5 is hidden already, so neither form has a field left to take the focus and the
    // interface itself becomes the focus object.
    xi_set_attrib(b, kXiAttrEnabled);
    EXPECT_EQ(xi_get_focus(itf), itf);
}

} // namespace
} // namespace xi_test
