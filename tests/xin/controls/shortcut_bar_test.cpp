/*
 * Exercises the shortcut bar through injected clicks, drags and clock steps, and checks both the
 * bar's own records and the native controls behind them. The fixture installs Keep as the
 * reaction, which turns the window's shortcut and drag events into Heard entries; the tests clear
 * that static list, inject input, pump the queue and then read what arrived. Drags started by an
 * entry run through a replaceable drag runner, which teardown takes out again.
 */
#include <gtest/gtest.h>

#include <QMimeData>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/drag_drop.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/controls/shortcut_bar.h"

namespace xin_test {
namespace {

using namespace plat;
using plat::detail::DragPhase;

struct Heard {
    uint32_t type;
    int32_t a, b, c, d; // a shortcut event's four words
    uint32_t item;      // a drop's list
    int32_t index;      // a drop's index
    std::string own, text;
};

// Static, so entries outlive a test; SetUp and the loops over cases clear it before counting.
std::vector<Heard>& Heards() {
    static std::vector<Heard> heard;
    return heard;
}

// Copies what an event carries into strings of its own, so a record does not depend on the event's
// pointers later. The range test takes in the drag types from enter to leave, and null format data
// or text becomes an empty string.
void Keep(XinWindow*, XinEvent* e) {
    if (e->type == XinEventShortcut) {
        const auto& s = e->v.shortcut;
        Heards().push_back(Heard{e->type, s.a, s.b, s.c, s.d, 0, 0, "", ""});
    } else if (e->type >= XinEventDragEnter && e->type <= XinEventDragLeave) {
        const auto& d = e->v.drag;
        Heards().push_back(
            Heard{e->type, 0, 0, 0, 0, d.item, d.sub_item,
                  d.format_data ? std::string(static_cast<const char*>(d.format_data), d.format_size) : "",
                  d.text ? d.text : ""});
        // The answer is 1 for each drag event that gets here, so a refusal seen in these tests
        // comes from the bar and not from this handler.
        e->v.drag.result = 1;
    }
}

class ShortcutBarTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        Heards().clear();
        Reaction() = Keep;
        large.Attach(CreateBitmap(32, 32, 1, 32, nullptr));
        small.Attach(CreateBitmap(16, 16, 1, 32, nullptr));
        // XiRect runs top, left, bottom, right, so the bar is 260 high and 120 wide.
        bar = XinShortcutBarCreate(DocRecord(), 77, XiRect{0, 0, 260, 120});
        ASSERT_NE(bar->bar, nullptr);
    }
    void TearDown() override {
        // The bar goes while the bitmaps it was given still exist, as they are members of the
        // fixture. The runner is reset because the one a test sets captures that test's locals.
        XinShortcutBarDestroy(bar);
        test::SetDragRunner(nullptr);
        XinTest::TearDown();
    }
    // Appends a section holding entries 500 and 501, at indexes 0 and 1, and pumps so that pending
    // messages are handled before a test asks for rectangles. With drops at 0 the section refuses
    // dropped text.
    XinShortcutSection* Section(const char* label, uint16_t drops = 1) {
        XinShortcutSection* s = XinShortcutSectionAdd(bar, -1, label, 0, 1, drops);
        XinShortcutItemAdd(s, 500, "First", 0, &small, &large, "first tip");
        XinShortcutItemAdd(s, 501, "Second", 1, &small, &large, "second tip");
        PumpUntilIdle();
        return s;
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    CBitmap large, small;
    XinShortcutBar* bar = nullptr;
};

TEST_F(ShortcutBarTest, SectionsGoWhereAskedAndTheLastRemovedLeavesNone) {
    XinShortcutSectionAdd(bar, -1, "A", 0, 1, 0);
    XinShortcutSectionAdd(bar, 5, "B", 0, 0, 0); // beyond the end: appended
    XinShortcutSectionAdd(bar, 0, "C", 0, 0, 0); // first; the others move down
    ASSERT_EQ(bar->section_count, 3);
    std::vector<std::string> labels, native;
    for (int i = 0; i < bar->section_count; ++i) {
        labels.push_back(bar->sections[static_cast<size_t>(i)]->label);
        native.push_back(bar->bar->GetBarLabel(i));
    }
    // The list grows as A, then A B because 5 is past the single section, then C A B.
    EXPECT_EQ(labels, (std::vector<std::string>{"C", "A", "B"}));
    // The native bar holds labels of its own, so an insertion must reach the same index in both
    // places.
    EXPECT_EQ(native, labels);
    EXPECT_EQ(bar->bar->GetActiveIndex(), 1) << "the active section moved down with its place";
    XinShortcutSectionLabelSet(bar->sections[2], "Bee");
    EXPECT_EQ(bar->bar->GetBarLabel(2), "Bee");
    // The later sections move down after each removal, so removing index 0 three times takes them
    // all.
    for (int i = 3; i > 0; --i)
        XinShortcutSectionRemove(bar, 0);
    EXPECT_EQ(bar->section_count, 0);
    EXPECT_TRUE(bar->sections.empty());
    EXPECT_EQ(bar->bar->GetBarCount(), 0);
    XinShortcutSectionRemove(bar, 0); // nothing left: nothing happens
    EXPECT_EQ(bar->section_count, 0);
}

TEST_F(ShortcutBarTest, EntriesShareTheImageIndexAndTheFirstOfEqualDataAnswers) {
    XinShortcutSection* s = Section("Tools");
    // This entry repeats data 500 under another label and has no tip, which separates the two
    // entries in the checks below.
    XinShortcutItemAdd(s, 500, "Again", 2, &small, &large, nullptr);
    CXINShortcutListCtrl* list = s->list_bar;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->GetItemImage(i), i);
    // One image index serves both sizes, so the large and the small list must grow together.
    EXPECT_EQ(ImageList_GetImageCount(bar->large_images), ImageList_GetImageCount(bar->small_images));
    XinShortcutItemTextSet(s, 500, "Renamed");
    EXPECT_EQ(list->GetItemText(0), "Renamed");
    EXPECT_EQ(list->GetItemText(2), "Again");
    // Entry 0 goes, being the first with data 500. Second and Again move up to indexes 0 and 1.
    XinShortcutItemRemove(s, 500);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(1), "Again");
    // Tools go by item data: the removal took the one tool of 500.
    EXPECT_EQ(list->Tooltip().GetToolCount(), 1);
}

TEST_F(ShortcutBarTest, ARightClickSendsTheEntryOrMinusOneBetweenEntries) {
    XinShortcutSection* s = Section("Tools");
    CXINShortcutListCtrl* list = s->list_bar;
    RECT icon, label, bounds;
    ASSERT_TRUE(list->GetItemRect(1, &icon, LVIR_ICON));
    list->GetItemRect(1, &label, LVIR_LABEL);
    list->GetItemRect(0, &bounds, LVIR_BOUNDS);
    // A hit needs the icon or the label. One pixel in from the corner of entry 0 is within its
    // bounds but on neither, and the last point lies two entry heights plus 2 below the top, past
    // both entries.
    struct Case {
        const char* name;
        POINT at;
        int32_t index;
    } cases[] = {{"on the icon", Centre(icon), 1},
                 {"on the label", Centre(label), 1},
                 {"inside an entry, off icon and label", POINT{bounds.left + 1, bounds.top + 1}, -1},
                 {"below the entries", POINT{5, bounds.top + 2 * (bounds.bottom - bounds.top) + 2}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heards().clear();
        ASSERT_TRUE(test::InjectClick(list->GetSafeHwnd(), c.at.x, c.at.y, MK_RBUTTON, false));
        PumpUntilIdle();
        ASSERT_EQ(Heards().size(), 1u);
        const Heard& h = Heards()[0];
        POINT screen = c.at;
        ClientToScreen(list->GetSafeHwnd(), &screen);
        // The vertical coordinate comes first in the event, and both are in screen coordinates, so
        // the client point is converted before comparing.
        EXPECT_EQ(h.a, screen.y);
        EXPECT_EQ(h.b, screen.x);
        EXPECT_EQ(h.c, list->GetListId());
        EXPECT_EQ(h.d, c.index);
        EXPECT_TRUE(XinShortcutSectionListIs(s, h.c));
    }
}

TEST_F(ShortcutBarTest, MenuSelectionTextIsTakenOnAnEmptyAreaAndOnlyWithDropsAllowed) {
    XinShortcutSection* open = Section("Open");
    XinShortcutSection* closed = Section("Closed", 0);
    RECT bounds;
    open->list_bar->GetItemRect(1, &bounds, LVIR_BOUNDS);
    // Entry 1 is the last, so 10 pixels below its bottom there is no entry under the point.
    const POINT empty{5, bounds.bottom + 10};
    struct Case {
        const char* name;
        XinShortcutSection* section;
        const char* text;
        DWORD effect;
        bool dropped;
    } cases[] = {{"menu selection", open, "MenuSelection(File.Open)", DROPEFFECT_COPY, true},
                 {"lower case", open, "menuselection(File.Open)", DROPEFFECT_NONE, false},
                 {"other text", open, "Menu", DROPEFFECT_NONE, false},
                 {"drops not allowed", closed, "MenuSelection(File.Open)", DROPEFFECT_NONE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->bar->ActivateBar(c.section == open ? 0 : 1);
        PumpUntilIdle();
        Heards().clear();
        QMimeData mime;
        mime.setText(c.text);
        HWND list = c.section->list_bar->GetSafeHwnd();
        // Entering already gives the verdict: a refused text returns no effect here, and the drop
        // that follows must return 0 as well.
        EXPECT_EQ(test::InjectDrag(list, DragPhase::kEnter, empty.x, empty.y, &mime, MK_LBUTTON, 0),
                  c.effect);
        const DWORD dropped =
            test::InjectDrag(list, DragPhase::kDrop, empty.x, empty.y, &mime, MK_LBUTTON, 0);
        EXPECT_EQ(dropped != 0, c.dropped);
        if (!c.dropped) {
            // A refused text must not reach the handler at all, neither on entering nor on the
            // drop.
            EXPECT_TRUE(Heards().empty());
            continue;
        }
        // Entering with an accepted text sends no event of its own, so the drop is the single
        // record.
        ASSERT_EQ(Heards().size(), 1u);
        EXPECT_EQ(Heards()[0].type, static_cast<uint32_t>(XinEventDrop));
        EXPECT_EQ(Heards()[0].text, c.text);
        EXPECT_EQ(Heards()[0].index, 2) << "past the last entry: the entry count";
        EXPECT_EQ(Heards()[0].item, static_cast<uint32_t>(c.section->list_bar->GetListId()));
    }
}

TEST_F(ShortcutBarTest, AnEntryDraggedWithinTheBarDropsWithItsTextAndTheTargetIndex) {
    EXPECT_EQ(XinShortcutEntryDragText(1234, 2), "DragEntry {\n  Section( 1234 )\n  Entry( 2 )\n}\n");
    XinShortcutSection* s = Section("Tools");
    CXINShortcutListCtrl* list = s->list_bar;
    RECT first, second;
    list->GetItemRect(0, &first, LVIR_ICON);
    list->GetItemRect(1, &second, LVIR_BOUNDS);
    const POINT from = Centre(first), end{5, second.bottom + 10};
    struct Case {
        const char* name;
        POINT at;
        int32_t index;
    } cases[] = {{"onto the second entry", Centre(second), 1}, {"past the end", end, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heards().clear();
        // Stands in for the drag loop: it is called when the list starts a drag and plays the
        // drag's own data back onto the same list, first as an enter and then as a drop at the
        // case's point.
        test::SetDragRunner([&](const DragData& data, DWORD allowed) -> DWORD {
            EXPECT_EQ(allowed, DROPEFFECT_COPY | DROPEFFECT_MOVE);
            HWND h = list->GetSafeHwnd();
            const DWORD effect =
                test::InjectDrag(h, DragPhase::kEnter, c.at.x, c.at.y, data.Mime(), MK_LBUTTON, 0);
            test::InjectDrag(h, DragPhase::kDrop, c.at.x, c.at.y, data.Mime(), MK_LBUTTON, 0);
            return effect;
        });
        HWND h = list->GetSafeHwnd();
        test::InjectMouse(h, test::MouseAction::kPress, from.x, from.y, MK_LBUTTON, 0);
        // The move by 10 pixels with the button held is what starts the drag, so the runner does
        // its work before the release is injected.
        test::InjectMouse(h, test::MouseAction::kMove, from.x + 10, from.y + 10, MK_LBUTTON, 0);
        test::InjectMouse(h, test::MouseAction::kRelease, from.x + 10, from.y + 10, MK_LBUTTON, 0);
        PumpUntilIdle();
        // Dragging an entry may also record other drag phases, so the drop is looked up by type
        // instead of being expected alone.
        const Heard* drop = nullptr;
        for (const Heard& heard : Heards())
            if (heard.type == XinEventDrop)
                drop = &heard;
        ASSERT_NE(drop, nullptr);
        // The text names the source, list id and entry 0, while the event's index names the
        // target: 1 on the second entry, 2 past the end.
        EXPECT_EQ(drop->own, XinShortcutEntryDragText(list->GetListId(), 0));
        EXPECT_EQ(drop->index, c.index);
    }
}

TEST_F(ShortcutBarTest, AfterScrollingTheTipsFollowTheEntries) {
    // The height shrinks to 100 before the entries are added, so the second one starts hidden and
    // has no rectangle.
    XinShortcutBarRectSet(bar, XiRect{0, 0, 100, 120}); // room for one large entry only
    XinShortcutSection* s = Section("Tools");
    CXINShortcutListCtrl* list = s->list_bar;
    RECT second;
    ASSERT_FALSE(list->GetItemRect(1, &second, LVIR_BOUNDS)) << "the second entry starts out of sight";
    RECT c;
    list->GetClientRect(&c);
    // The lower scroll arrow sits in the list's bottom right corner.
    ASSERT_TRUE(test::InjectClick(list->GetSafeHwnd(), c.right - 8, c.bottom - 8, MK_LBUTTON, false));
    PumpUntilIdle();
    ASSERT_EQ(list->GetTopIndex(), 1);
    // The same call failed before the scroll; with entry 1 on top it now succeeds.
    ASSERT_TRUE(list->GetItemRect(1, &second, LVIR_BOUNDS));
    const POINT at = Centre(second);
    test::InjectMouse(list->GetSafeHwnd(), test::MouseAction::kMove, at.x, at.y, 0, 0);
    PumpUntilIdle();
    // The tip waits for its delay, so the move has to be handled first, then the clock advanced,
    // then the queue pumped again for the timer.
    AdvanceClock(CToolTipCtrl::kInitialDelayMs);
    PumpUntilIdle();
    // Tool rectangles left where they were before the scroll would not give this text at this
    // point.
    EXPECT_EQ(list->Tooltip().GetShownText(), "second tip");
}

} // namespace
} // namespace xin_test
