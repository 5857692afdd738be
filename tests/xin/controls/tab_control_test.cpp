/*
 * Checks the tab control from its definition to its pixels: creation and refusals, selection by
 * call and by click, tool texts, themed painting, and the page that the parent window paints. A
 * test fills a definition, creates a control from it under the document window, and finds the
 * control again by its id. What the control tells its parent is read back from the shared event
 * log, so tests clear the log before the step they measure and pump the queue after it. The tab
 * set calls at the end work on the same definitions and the same registered controls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window/input.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/tool_tip.h"
#include "platform/window/window.h"
#include "xin/drawing.h"
#include "xin/host_paint.h"
#include "xin/controls/tab_control.h"
#include "xin/controls/tab_set.h"
#include "tests/xin/xin_fixture.h"

namespace {

using xin_test::Log;
using xin_test::XinTest;

class XinTabControlTest : public XinTest {
protected:
    void TearDown() override {
        // Some tests free their definition themselves and leave def null, so the free call is
        // given null here too.
        XinTabControlDefFree(def);
        XinTest::TearDown();
    }
    // Three tabs, ids 1..3, "One" "Two" "Three".
    XinTabControlDef* MakeDef(int32_t id) {
        // The rectangle is top 10, left 10, bottom 110, right 210, thus 100 high and 200 wide. The
        // fixture keeps one pointer, so a loop that calls this again must first free the previous
        // definition.
        def = XinTabControlDefCreate(id, XiRect{10, 10, 110, 210}, 0, 0);
        const char* texts[] = {"One", "Two", "Three"};
        for (int32_t i = 0; i < 3; ++i) {
            XinTabDef* tab = XinTabDefAdd(def);
            XinTabDefIdSet(tab, i + 1);
            XinTabDefTextSet(tab, texts[i]);
        }
        return def;
    }
    // Picks the control events sent to the document window out of the log and returns copies,
    // which stay valid after the log is cleared.
    std::vector<XinEvent> Controls() const {
        std::vector<XinEvent> out;
        for (const auto& s : Log()) {
            if (s.event.type == XinEventControl && s.window == DocRecord())
                out.push_back(s.event);
        }
        return out;
    }
    XinTabControlDef* def = nullptr;
};

TEST_F(XinTabControlTest, CreationRefusals) {
    // A wanted count of -1 means that no control is found under the id.
    struct Case {
        const char* name;
        int32_t id;
        int32_t bad_tab; // index of a tab whose id becomes 0, -1 none
        int32_t want;
        int32_t want_count;
    } cases[] = {
        {"id 0", 0, -1, 0, -1},
        {"id -1", -1, -1, 0, -1},
        {"tab id 0 stops filling", 4, 1, 0, 1},
        {"made", 5, -1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDef(c.id);
        // An id of 0 in tab 1 ends the filling after tab 0. Creation then reports 0, yet the
        // control stays registered with that one tab.
        if (c.bad_tab >= 0)
            XinTabDefIdSet(def->tabs[c.bad_tab], 0);
        EXPECT_EQ(XinTabControlCreate(DocRecord(), def), c.want);
        CXinTabControl* control = XinTabControlFind(DocRecord(), c.id);
        EXPECT_EQ(control ? control->Count() : -1, c.want_count);
        // Runs for the refused ids as well, where there is no control to destroy.
        XinTabControlDestroy(DocRecord(), &c.id);
        XinTabControlDefFree(def);
        def = nullptr;
    }
    // Ids 0 and -1 still get a definition and are refused only at creation; -2 is refused here
    // already.
    EXPECT_EQ(XinTabControlDefCreate(-2, XiRect{}, 0, 0), nullptr);
}

TEST_F(XinTabControlTest, SelectionAndDisabledTabs) {
    MakeDef(7);
    const int32_t id = 7;
    XinTabDefEnabledSet(def->tabs[0], 0);
    ASSERT_EQ(XinTabControlCreate(DocRecord(), def), 1);
    EXPECT_EQ(XinTabControlCurrentGet(DocRecord(), &id), 2); // the first enabled one
    // The misses differ: id 0 gives 0, while an unknown id and a null pointer give -1.
    const int32_t zero = 0, other = 8;
    EXPECT_EQ(XinTabControlCurrentGet(DocRecord(), &zero), 0);
    EXPECT_EQ(XinTabControlCurrentGet(DocRecord(), &other), -1);
    EXPECT_EQ(XinTabControlCurrentGet(DocRecord(), nullptr), -1);

    Log().clear();
    XinTabControlSelect(DocRecord(), &id, 3);
    std::vector<XinEvent> events = Controls();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].v.control.kind, 13u);
    // A selection by call sends just the changed event, position 0, with the new tab's id as its
    // action. The changing event, position 1, comes only with a click.
    EXPECT_EQ(events[0].v.control.position, 0u);
    EXPECT_EQ(events[0].v.control.action, 3);
    Log().clear();
    XinTabControlSelect(DocRecord(), &id, 9); // no such tab: nothing
    EXPECT_TRUE(Controls().empty());

    // A click on the disabled first tab changes nothing and sends nothing.
    CXinTabControl* control = XinTabControlFind(DocRecord(), id);
    plat::RECT item{};
    ASSERT_TRUE(control->GetItemRect(0, &item));
    Log().clear();
    // Mouse messages carry client coordinates, x in the low word and y in the high word; this is
    // the middle of the tab.
    const plat::LPARAM at = plat::MAKELPARAM(static_cast<plat::WORD>((item.left + item.right) / 2),
                                             static_cast<plat::WORD>((item.top + item.bottom) / 2));
    control->SendMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
    control->SendMessage(plat::WM_LBUTTONUP, 0, at);
    plat::PumpUntilIdle();
    EXPECT_EQ(XinTabControlCurrentGet(DocRecord(), &id), 3);
    EXPECT_TRUE(Controls().empty());
    // A click on tab 2: changing (from 3), then changed (to 2).
    ASSERT_TRUE(control->GetItemRect(1, &item));
    const plat::LPARAM at2 = plat::MAKELPARAM(static_cast<plat::WORD>((item.left + item.right) / 2),
                                              static_cast<plat::WORD>((item.top + item.bottom) / 2));
    control->SendMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at2);
    control->SendMessage(plat::WM_LBUTTONUP, 0, at2);
    plat::PumpUntilIdle();
    events = Controls();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].v.control.position, 1u);
    EXPECT_EQ(events[1].v.control.position, 0u);
    EXPECT_EQ(events[1].v.control.action, 2);

    // All disabled: nothing selected after filling.
    XinTabControlDestroy(DocRecord(), &id);
    // The definition outlives the control made from it, so it can be altered and used to create
    // the control again.
    for (int32_t i = 0; i < 3; ++i)
        XinTabDefEnabledSet(def->tabs[i], 0);
    ASSERT_EQ(XinTabControlCreate(DocRecord(), def), 1);
    EXPECT_EQ(XinTabControlCurrentGet(DocRecord(), &id), -1);
}

TEST_F(XinTabControlTest, ToolTextsAndEraseAnnouncesThePageOnce) {
    MakeDef(3);
    const int32_t id = 3;
    XinTabDefTooltipSet(def->tabs[0], std::string(100, 't').c_str());
    ASSERT_EQ(XinTabControlCreate(DocRecord(), def), 1);
    CXinTabControl* control = XinTabControlFind(DocRecord(), id);
    // The tool's id is the tab's index. The structure's text buffer holds 80 characters, so a tip
    // of 100 is cut to 79 plus the terminator.
    struct Case {
        const char* name;
        uintptr_t index;
        size_t want;
    } cases[] = {{"cut to 79", 0, 79}, {"no tip", 1, 0}, {"past the definition", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::NMTTDISPINFOA info;
        info.hdr.code = plat::TTN_GETDISPINFOA;
        info.hdr.idFrom = c.index;
        control->SendMessage(plat::WM_NOTIFY, 0, reinterpret_cast<plat::LPARAM>(&info));
        // Without a tip the answer is an empty string and not a null pointer, even for an index
        // past the tabs.
        ASSERT_NE(info.lpszText, nullptr);
        EXPECT_EQ(std::strlen(info.lpszText), c.want);
    }

    plat::PumpUntilIdle();
    Log().clear();
    control->page_painted = 0;
    plat::HDC dc = plat::GetDC(control->GetSafeHwnd());
    // Two erases before the queue runs must lead to one page request, or the parent would paint
    // the same page twice.
    control->SendMessage(plat::WM_ERASEBKGND, reinterpret_cast<plat::WPARAM>(dc), 0);
    control->SendMessage(plat::WM_ERASEBKGND, reinterpret_cast<plat::WPARAM>(dc), 0);
    plat::ReleaseDC(control->GetSafeHwnd(), dc);
    plat::PumpUntilIdle();
    int pages = 0;
    for (const auto& s : Log())
        pages += s.window == DocRecord() && s.event.type == XinEventPrintUpdate ? 1 : 0;
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(control->page_painted, 0); // the parent painted it
    XiRect page{};
    ASSERT_TRUE(XinTabControlPageRectGet(DocRecord(), &id, &page));
    EXPECT_GT(page.bottom, page.top);

    // A page message of a control no longer registered is dropped.
    control->page_painted = 0;
    dc = plat::GetDC(control->GetSafeHwnd());
    control->SendMessage(plat::WM_ERASEBKGND, reinterpret_cast<plat::WPARAM>(dc), 0);
    plat::ReleaseDC(control->GetSafeHwnd(), dc);
    // The erase has only queued its page message. Destroying the control before the pump makes
    // that message arrive for an id that is no longer found.
    XinTabControlDestroy(DocRecord(), &id);
    Log().clear();
    plat::PumpUntilIdle();
    for (const auto& s : Log())
        EXPECT_NE(s.event.type, XinEventPrintUpdate);
}

TEST_F(XinTabControlTest, TheWideToolTextIsTheSameTipWidened) {
    MakeDef(3);
    const int32_t id = 3;
    XinTabDefTooltipSet(def->tabs[0], std::string(100, 't').c_str());
    // Byte E9 has the same value in Unicode, but 80 is the euro sign, U+20AC, in Windows-1252.
    // Widening byte by byte would pass the first and fail the second.
    XinTabDefTooltipSet(def->tabs[1], "caf\xe9 \x80");
    ASSERT_EQ(XinTabControlCreate(DocRecord(), def), 1);
    CXinTabControl* control = XinTabControlFind(DocRecord(), id);
    struct Case {
        const char* name;
        uintptr_t index;
        std::u16string want;
    } cases[] = {{"cut to 79", 0, std::u16string(79, u't')},
                 {"Windows-1252 letters", 1, u"caf\u00e9 \u20ac"},
                 {"no tip", 2, u""},
                 {"past the definition", 5, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::NMTTDISPINFOW info;
        info.hdr.code = plat::TTN_GETDISPINFOW;
        info.hdr.idFrom = c.index;
        // Marks the buffer, so an empty result proves that the control wrote the terminator
        // itself.
        info.szText[0] = u'x';
        control->SendMessage(plat::WM_NOTIFY, 0, reinterpret_cast<plat::LPARAM>(&info));
        // The text has to lie in the caller's structure, which leaves no question of who owns it.
        ASSERT_EQ(info.lpszText, info.szText);
        EXPECT_EQ(std::u16string(info.lpszText), c.want);
    }
}

// What the host's themed tab painter was asked to draw.
struct TabPart {
    // The pane around the page is reported with -1, tabs with their index from 0.
    int32_t index;
    std::string text;
    XiRect rect;
    // Eight times the tab position, combined with 1 for the pane, 2 for the selected tab or 32 for
    // a disabled one. A disabled tab on the left gives 16 | 32 = 48.
    int32_t flags;
};
// The hooks capture nothing and reach this list through its static storage.
std::vector<TabPart>& Parts() {
    static std::vector<TabPart> parts;
    return parts;
}

TEST_F(XinTabControlTest, WithThemesThePaneAndTabsGoToTheHostsPainterSelectedLast) {
    XinThemeHooks hooks;
    hooks.themes_available = [] { return int32_t{1}; };
    hooks.tab_item_draw = [](XinWindow*, int32_t index, const char* text, const XiRect& rect, int32_t flags) {
        Parts().push_back(TabPart{index, text ? text : "", rect, flags});
        return int32_t{1};
    };
    // The hooks are shared by the whole program, so the earlier ones are kept and put back at the
    // end.
    const XinThemeHooks saved = XinThemeHooksSet(hooks);
    plat::SetCursorPos(3000, 3000); // over no tab
    struct Case {
        const char* name;
        uint32_t position;
        int32_t orientation;
    } cases[] = {{"top", 0, 0}, {"bottom", 1, 8}, {"left", 2, 16}, {"right", 3, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDef(6);
        def->position = c.position;
        XinTabDefEnabledSet(def->tabs[2], 0);
        ASSERT_EQ(XinTabControlCreate(DocRecord(), def), 1);
        CXinTabControl* control = XinTabControlFind(DocRecord(), 6);
        control->SetCurSel(1);
        plat::PumpUntilIdle();
        // Creation and selection have painted by now; clearing here leaves the parts of a single
        // repaint, one pane and three tabs.
        Parts().clear();
        control->Invalidate();
        plat::PumpUntilIdle();
        ASSERT_EQ(Parts().size(), 4u);
        EXPECT_EQ(Parts()[0].index, -1);
        EXPECT_EQ(Parts()[0].flags, c.orientation | 1);
        std::vector<int32_t> order, flags;
        for (size_t i = 1; i < Parts().size(); ++i) {
            order.push_back(Parts()[i].index);
            flags.push_back(Parts()[i].flags);
        }
        // Tab 1 is selected and comes last, so its enlarged rectangle is not painted over by tab
        // 2.
        EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 1}));
        EXPECT_EQ(flags, (std::vector<int32_t>{c.orientation, c.orientation | 32, c.orientation | 2}));
        EXPECT_EQ(Parts()[3].text, "Two");
        plat::RECT item{};
        control->GetItemRect(1, &item);
        const XiRect& sel = Parts()[3].rect;
        EXPECT_EQ(sel.left, item.left - 2);
        EXPECT_EQ(sel.top, item.top - 2);
        // The selected tab grows by 2 pixels, but by 1 at the bottom when the tabs are on top: an
        // item bottom of 20 becomes 21 there and 22 in the other positions.
        EXPECT_EQ(sel.bottom, item.bottom + 2 - (c.position == 0 ? 1 : 0));
        control->GetItemRect(0, &item);
        // An unselected tab keeps its right edge, except with tabs on the left, where it reaches
        // one pixel further.
        EXPECT_EQ(Parts()[1].rect.right, item.right + (c.position == 2 ? 1 : 0));
        const int32_t id = 6;
        // The control goes before the definition it was made from, and def is then nulled so that
        // teardown does not free it twice.
        XinTabControlDestroy(DocRecord(), &id);
        XinTabControlDefFree(def);
        def = nullptr;
    }
    XinThemeHooksSet(saved);
}

// Paints the page of a tab control red when its parent is asked to (event 44).
void RedPageHandler(XinWindow* w, XinEvent* event) {
    // Logging first keeps the event visible to code that reads the log, whatever this handler does
    // with it.
    xin_test::LoggingHandler(w, event);
    if (event->type != XinEventPrintUpdate)
        return;
    XiDrawTools tools;
    tools.pen.pattern = 0;
    // Red sits in the high byte here, unlike in a COLORREF, where RGB(255, 0, 0) is 0x0000FF; the
    // test compares against the latter.
    tools.brush.color = 0xFF0000;
    XinWindowDrawToolsSet(w, &tools);
    const XiRect r{event->v.paint.top, event->v.paint.left, event->v.paint.bottom, event->v.paint.right};
    XinWindowRectDraw(w, &r);
}

// The colour the screen shows at a point: the top-level surface under it, grabbed.
plat::COLORREF ScreenColour(plat::POINT p) {
    // Takes the first visible top-level widget whose geometry holds the point and shifts the point
    // by the widget's origin, as the grabbed image starts at 0, 0. With no such widget the result
    // is CLR_INVALID.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->geometry().contains(p.x, p.y)) {
            const QImage shown = widget->grab().toImage();
            const QRgb c = shown.pixel(p.x - widget->geometry().left(), p.y - widget->geometry().top());
            return plat::RGB(qRed(c), qGreen(c), qBlue(c));
        }
    }
    return plat::CLR_INVALID;
}

TEST_F(XinTabControlTest, ThePageTheParentPaintsShowsInTheDisplayArea) {
    MakeDef(3);
    const int32_t id = 3;
    // Installed before the control exists, so its first page request is already painted red; the
    // logging handler is put back at the end.
    DocRecord()->handler = RedPageHandler;
    ASSERT_EQ(XinTabControlCreate(DocRecord(), def), 1);
    CXinTabControl* control = XinTabControlFind(DocRecord(), id);
    control->Invalidate();
    plat::PumpUntilIdle();
    plat::RECT page{};
    ASSERT_TRUE(control->PageRectGet(&page));
    plat::RECT tab{};
    ASSERT_TRUE(control->GetItemRect(0, &tab));
    // The corner point shows that the paint reaches the page's edge, and the tab point that it
    // does not spill over the strip.
    struct Point {
        const char* name;
        int x, y;
        bool red;
    } points[] = {{"page middle", (page.left + page.right) / 2, (page.top + page.bottom) / 2, true},
                  {"page corner", page.left + 1, page.top + 1, true},
                  {"a tab", (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2, false}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        plat::POINT screen{p.x, p.y};
        plat::ClientToScreen(control->GetSafeHwnd(), &screen);
        const plat::COLORREF shown = ScreenColour(screen);
        // An invalid colour is also not red and would let the tab case pass without anything being
        // looked at.
        EXPECT_NE(shown, plat::CLR_INVALID);
        EXPECT_EQ(shown == plat::RGB(255, 0, 0), p.red);
    }
    DocRecord()->handler = xin_test::LoggingHandler;
}

TEST_F(XinTabControlTest, TabSetCallsMakeFillAndMeasureTheStrip) {
    XinTabControlDef* set = XinTabSetCreate(9, XiRect{10, 10, 110, 210}, 0, 0);
    ASSERT_NE(set, nullptr);
    def = set; // freed by the fixture
    XiRect insets{};
    // The definition exists, but nothing is inserted in the window yet, so there is no rectangle
    // and no selection.
    EXPECT_FALSE(XinTabSetGetDisplayRect(DocRecord(), set, &insets)); // no strip yet
    EXPECT_EQ(XinTabSetGetSelected(DocRecord(), set), -1);
    const char* texts[] = {"One", "Two"};
    for (int32_t i = 0; i < 2; ++i) {
        XinTabDef* tab = XinTabSetAddTab(set);
        XinTabSetTabId(tab, i + 1);
        XinTabSetTabText(tab, texts[i]);
    }
    XinTabSetTabEnabled(set->tabs[0], 0);
    ASSERT_TRUE(XinTabSetInsertAll(DocRecord(), set));
    EXPECT_EQ(XinTabControlFind(DocRecord(), 9)->Count(), 2);
    EXPECT_EQ(XinTabSetGetSelected(DocRecord(), set), 2); // the first enabled one
    // The result holds the distance from each edge, not a rectangle: the top one includes the row
    // of tabs and exceeds 10, the others stay from 0 to 9.
    ASSERT_TRUE(XinTabSetGetDisplayRect(DocRecord(), set, &insets));
    EXPECT_GT(insets.top, 10); // below the row of tabs
    EXPECT_GE(insets.left, 0);
    EXPECT_LT(insets.left, 10);
    EXPECT_GE(insets.bottom, 0);
    EXPECT_LT(insets.bottom, 10);
    EXPECT_GE(insets.right, 0);
    EXPECT_LT(insets.right, 10);
    // Tab 1 was disabled before insertion; it is enabled by id on the live strip, and the
    // selection then moves from 2 to 1 with one event.
    XinTabSetEnableById(DocRecord(), set, 1, 1);
    Log().clear();
    XinTabSetSelect(DocRecord(), set, 1);
    EXPECT_EQ(XinTabSetGetSelected(DocRecord(), set), 1);
    ASSERT_EQ(Controls().size(), 1u);
    EXPECT_EQ(Controls()[0].v.control.position, 0u);
    // Removing the tabs leaves an empty control registered. Only the destroy call below
    // unregisters it, and the definition remains for the fixture to free.
    XinTabSetRemoveAll(DocRecord(), set);
    EXPECT_EQ(XinTabControlFind(DocRecord(), 9)->Count(), 0);
    XinTabSetDestroy(DocRecord(), set);
    EXPECT_EQ(XinTabControlFind(DocRecord(), 9), nullptr);
}

} // namespace
