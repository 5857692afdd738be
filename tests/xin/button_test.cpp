/*
 * Drives push buttons, radio buttons and check boxes through the messages a user's input would
 * cause, then compares the logged events, the control's state or its painted pixels with what is
 * expected. Each button is a child of the fixture's document window and reports to the fixture's
 * logging handler, or to none where a test fills in its own options. The log and the reaction are
 * shared, so tests that count events clear the log just before the input, and tests that install a
 * reaction reset it to null. Loops remove their button before making the next one.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/button.h"
#include "xin/tips_mdi.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"
#include "xin/window_ops.h"
#include "xin_fixture.h"

namespace {

using xin_test::Log;
using xin_test::XinTest;

class XinButtonTest : public XinTest {
protected:
    // The rectangle reads top, left, bottom, right, so the button is 80 wide and 30 high with its
    // corner at (10, 10) of the parent. A failed creation is only an EXPECT here, because ASSERT
    // needs a void function; the result can therefore be null, which the loops check for
    // themselves.
    XinWindow* Make(int32_t def_kind, bool hover = false) {
        XinButtonOptions o;
        o.text = "Press";
        o.rect = XiRect{10, 10, 40, 90};
        o.id = 17;
        o.hover = hover;
        o.handler = xin_test::LoggingHandler;
        XinWindow* record = nullptr;
        EXPECT_EQ(XinButtonCreate(&record, DocRecord(), def_kind, o), 1u);
        return record;
    }
    // Keeps the log's order but drops types 22 and 9, so that they cannot be the front entry,
    // which is the one the character test compares.
    static std::vector<uint32_t> AllTypes() {
        std::vector<uint32_t> out;
        for (const auto& s : Log()) {
            if (s.event.type != 22 && s.event.type != 9)
                out.push_back(s.event.type);
        }
        return out;
    }
    // Both messages use the same client point inside the button, so the release counts as a click
    // on it. Pumping afterwards lets posted messages reach the log before the caller reads it.
    void Click(plat::CWnd* w) {
        w->SendMessage(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MAKELPARAM(5, 5));
        w->SendMessage(plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(5, 5));
        plat::PumpUntilIdle();
    }
};

TEST_F(XinButtonTest, DestroyingAButtonThroughTheWindowCallsFreesItsRecordOnce) {
    for (int32_t def_kind : {4, 5, 6}) {
        SCOPED_TRACE(def_kind);
        XinWindow* record = Make(def_kind);
        ASSERT_NE(record, nullptr);
        // Taken before the destroy, since the record must not be read afterwards; the handle is
        // then used only to ask whether the window still exists.
        plat::HWND hwnd = record->native->GetSafeHwnd();
        XinWindowDestroy(record); // the sanitizer reports a second free
        plat::PumpUntilIdle();
        EXPECT_FALSE(plat::IsWindow(hwnd));
    }
}

TEST_F(XinButtonTest, StylesAndOneActivationPerClick) {
    struct Case {
        const char* name;
        int32_t def_kind;
        plat::DWORD style;
        int32_t kind;
    } cases[] = {
        {"push", 4, 0x4001000B, XinKindButton},
        {"radio", 5, 0x40010004, XinKindRadio},
        {"check box", 6, 0x40010002, XinKindCheckBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XinWindow* record = Make(c.def_kind);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, c.kind);
        // The visible bit is masked out, so the table's styles hold whether or not the button is
        // shown.
        EXPECT_EQ(record->native->GetStyle() & ~plat::WS_VISIBLE, c.style);
        // The id 17 asked for in Make does not become the native control id; all three kinds carry
        // 59999.
        EXPECT_EQ(plat::GetDlgCtrlID(record->native->GetSafeHwnd()), 59999);
        // Drops what creation logged, so that the count below covers this one click.
        Log().clear();
        Click(record->native);
        int controls = 0;
        for (const auto& s : Log())
            controls += s.event.type == XinEventControl ? 1 : 0;
        EXPECT_EQ(controls, 1);
        // The native pointer is saved first, because the record is not to be used once it has been
        // detached.
        plat::CWnd* native = record->native;
        XinWindowDetach(DocRecord(), record); // as the window calls do before a destroy
        native->DestroyWindow();
        plat::PumpUntilIdle();
    }
    XinWindow* none = nullptr;
    // Creation returns 0 both without a parent and for a definition kind outside the button kinds,
    // here 7.
    EXPECT_EQ(XinButtonCreate(&none, nullptr, 4, XinButtonOptions{}), 0u);
    EXPECT_EQ(XinButtonCreate(&none, DocRecord(), 7, XinButtonOptions{}), 0u);
}

TEST_F(XinButtonTest, CharactersOfACheckedBox) {
    XinWindow* box = Make(6);
    // One box serves all three rows. It is checked once, before the loop, so '1' arrives at a box
    // that is already checked.
    box->native->SendMessage(plat::BM_SETCHECK, 1, 0);
    struct Case {
        const char* name;
        char ch;
        uint32_t want;
    } cases[] = {{"1 goes to the parent", '1', 11}, {"0 activates", '0', 17}, {". activates", '.', 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        box->native->SendMessage(plat::WM_CHAR, static_cast<plat::WPARAM>(c.ch), 1);
        ASSERT_FALSE(AllTypes().empty());
        EXPECT_EQ(AllTypes().front(), c.want);
    }
}

XinWindow* g_box = nullptr;

// The dark pixels the screen shows inside the box of a check box.
int DarkPixelsInBox(plat::HWND button) {
    // Works from the button's screen rectangle, which is turned into image coordinates below.
    // Returns -1 when no top-level widget is visible, so that a missing window cannot pass for an
    // empty box with 0 dark pixels.
    plat::RECT r;
    plat::GetWindowRect(button, &r);
    // Only the first visible top-level widget is grabbed, so the button has to lie in that one.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        const QImage shown = widget->grab().toImage();
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        // The box is taken as 13 pixels square, at the button's left edge and centred vertically:
        // in a button 30 high it starts (30 - 13) / 2 = 8 rows down. The loops skip 2 pixels on
        // each side, leaving a 9 by 9 area of 81 pixels that excludes the border.
        const int top = r.top + (r.bottom - r.top - 13) / 2 - origin.y(), left = r.left - origin.x();
        int dark = 0;
        for (int y = top + 2; y < top + 11; ++y)
            for (int x = left + 2; x < left + 11; ++x)
                dark += shown.rect().contains(x, y) && qGray(shown.pixel(x, y)) < 64 ? 1 : 0;
        return dark;
    }
    return -1;
}

TEST_F(XinButtonTest, ACheckBoxSetByItsClickHandlerShowsTheCheck) {
    g_box = Make(6);
    // Sets the check from within the click's own event, so the test covers a repaint requested
    // while the button is still handling the mouse.
    xin_test::Reaction() = [](XinWindow*, XinEvent* e) {
        if (e->type == XinEventControl)
            XinButtonCheckSet(g_box, 1);
    };
    plat::PumpUntilIdle();
    // An unchecked box must give exactly 0, which shows that the border and the background do not
    // count as dark.
    EXPECT_EQ(DarkPixelsInBox(g_box->native->GetSafeHwnd()), 0);
    Click(g_box->native);
    EXPECT_EQ(g_box->native->SendMessage(plat::BM_GETCHECK, 0, 0), 1);
    EXPECT_GT(DarkPixelsInBox(g_box->native->GetSafeHwnd()), 10) << "the check is drawn";
    // A later test would otherwise run this lambda with a g_box that no longer exists.
    xin_test::Reaction() = nullptr;
}

// A focused button hears the keys as the keyboard sends them: key down,
// character, key up.
TEST_F(XinButtonTest, SpaceAndReturnActivateAFocusedButtonOnce) {
    struct Case {
        const char* name;
        int32_t def_kind;
        plat::WPARAM key;
    } cases[] = {
        {"space on a check box", 6, plat::VK_SPACE},     {"space on a radio button", 5, plat::VK_SPACE},
        {"space on a push button", 4, plat::VK_SPACE},   {"return on a check box", 6, plat::VK_RETURN},
        {"return on a push button", 4, plat::VK_RETURN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XinWindow* record = Make(c.def_kind);
        ASSERT_NE(record, nullptr);
        // The focus change is pumped through before the log is cleared, so its events stay out of
        // the counts.
        plat::SetFocus(record->native->GetSafeHwnd());
        plat::PumpUntilIdle();
        Log().clear();
        record->native->SendMessage(plat::WM_KEYDOWN, c.key, 1);
        // SendMessage bypasses the translation that normally turns a key down into a character, so
        // the test sends the character itself. A button that acted on more than one of the three
        // messages would log two controls and fail.
        record->native->SendMessage(plat::WM_CHAR, c.key == plat::VK_SPACE ? ' ' : '\r', 1);
        record->native->SendMessage(plat::WM_KEYUP, c.key, 1);
        plat::PumpUntilIdle();
        int controls = 0, commands = 0;
        for (const auto& s : Log()) {
            controls += s.event.type == XinEventControl ? 1 : 0;
            commands += s.event.type == XinEventMenuCommand ? 1 : 0;
        }
        EXPECT_EQ(controls, 1);
        EXPECT_EQ(commands, 0);
        plat::CWnd* native = record->native;
        XinWindowDetach(DocRecord(), record);
        native->DestroyWindow();
        plat::PumpUntilIdle();
    }
}

TEST_F(XinButtonTest, HoverAndRightClick) {
    XinWindow* push = Make(4);
    Log().clear();
    // Two moves and one leave must give just {1, 0}: the second move finds the pointer already
    // inside and reports nothing. The button was made with hover false, and the events still come.
    push->native->SendMessage(plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(3, 3));
    push->native->SendMessage(plat::WM_MOUSEMOVE, 0, plat::MAKELPARAM(4, 4));
    push->native->SendMessage(plat::WM_MOUSELEAVE, 0, 0);
    plat::PumpUntilIdle();
    std::vector<int> hovers;
    for (const auto& s : Log()) {
        if (s.event.type == 45)
            hovers.push_back(s.event.v.button_hover.inside);
    }
    EXPECT_EQ(hovers, (std::vector<int>{1, 0}));

    Log().clear();
    push->native->SendMessage(plat::WM_RBUTTONDOWN, 0, plat::MAKELPARAM(2, 3));
    bool seen = false;
    for (const auto& s : Log()) {
        if (s.event.type != 7)
            continue;
        seen = true;
        EXPECT_EQ(s.event.v.mouse.button, 1);
        // The click at (2, 3) in the button is reported relative to the parent: 10 + 2 = 12 and 10
        // + 3 = 13.
        EXPECT_EQ(s.event.v.mouse.h, 12); // the parent's point
        EXPECT_EQ(s.event.v.mouse.v, 13);
    }
    EXPECT_TRUE(seen);
}

} // namespace

namespace {

// The button PaintRed draws on; while it is null, draw events are ignored.
XinWindow* g_painted = nullptr;

// Drawing takes two events. Type 42 asks, and setting query[1] to 1 accepts; type 43 then brings
// the rectangle to fill. The colour 0x0000FF is red because a native colour keeps red in its
// lowest byte.
void PaintRed(XinWindow*, XinEvent* event) {
    if (event->type == 42 && event->v.draw_query.query[0] == 17)
        event->v.draw_query.query[1] = 1;
    if (event->type != 43 || !g_painted)
        return;
    const auto& d = event->v.button_draw;
    plat::HWND hwnd = g_painted->native->GetSafeHwnd();
    plat::HDC dc = plat::GetDC(hwnd);
    plat::RECT r{d.left, d.top, d.right, d.bottom};
    plat::HBRUSH red = plat::CreateSolidBrush(0x0000FF);
    plat::FillRect(dc, &r, red);
    plat::DeleteObject(red);
    plat::ReleaseDC(hwnd, dc);
}

TEST_F(XinButtonTest, DrawnByTheXiLayerWhenItAnswersTheQuery) {
    XinWindow* push = Make(4);
    g_painted = push;
    xin_test::Reaction() = PaintRed;
    push->native->Invalidate();
    plat::PumpUntilIdle();
    // Cleared before the second Invalidate below, so that the query then goes unanswered and the
    // button paints itself.
    xin_test::Reaction() = nullptr;
    g_painted = nullptr;
    bool asked = false, drawn = false;
    for (const auto& s : Log()) {
        asked = asked || s.event.type == 42;
        drawn = drawn || s.event.type == 43;
    }
    EXPECT_TRUE(asked);
    ASSERT_TRUE(drawn);
    plat::HDC dc = plat::GetDC(push->native->GetSafeHwnd());
    // The centre of the 80 by 30 button.
    EXPECT_EQ(plat::GetPixel(dc, 40, 15), 0x0000FFu);
    // Without the answer the classic face is drawn.
    push->native->Invalidate();
    plat::PumpUntilIdle();
    EXPECT_EQ(plat::GetPixel(dc, 6, 6), plat::GetSysColor(plat::COLOR_BTNFACE));
    EXPECT_EQ(plat::GetPixel(dc, 0, 0), plat::GetSysColor(plat::COLOR_BTNHIGHLIGHT));
    plat::ReleaseDC(push->native->GetSafeHwnd(), dc);
}

} // namespace

namespace {

TEST_F(XinButtonTest, ColourSettersReachOnlyButtons) {
    struct Row {
        const char* name;
        int32_t which;
        uint32_t color; // XiColor
        bool text;      // the text colour changes, else the background
    };
    const Row rows[] = {{"text", 0, 0x112233, true}, {"background", 1, 0x445566, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh button for each row, so back_set starts false and becomes true only in the
        // background row.
        XinWindow* record = Make(6);
        auto* button = dynamic_cast<CXinButton*>(record->native);
        ASSERT_NE(button, nullptr);
        const plat::COLORREF text = button->text_color, back = button->back_color;
        XinButtonColorSet(record, row.which, row.color);
        const plat::COLORREF native = XinColorToNative(row.color);
        EXPECT_EQ(button->text_color, row.text ? native : text);
        EXPECT_EQ(button->back_color, row.text ? back : native);
        EXPECT_EQ(button->back_set, !row.text);
        XinButtonColorSet(record, 2, 0); // neither
        EXPECT_EQ(button->text_color, row.text ? native : text);
        XinWindowDetach(DocRecord(), record);
        button->DestroyWindow();
        plat::PumpUntilIdle();
    }
    XinButtonColorSet(DocRecord(), 0, 0x112233); // not a button: nothing
    XinButtonColorSet(nullptr, 0, 0);
}

TEST_F(XinTest, IconSetServesDocumentWindows) {
    auto* frame = dynamic_cast<CChildFrame*>(DocRecord()->native);
    ASSERT_NE(frame, nullptr);
    // Clears the small icon first, so that a non-null icon later can only come from the call under
    // test.
    frame->SendMessage(plat::WM_SETICON, plat::ICON_SMALL, 0);
    XinWindowIconSet(DocRecord(), nullptr, 0, 0); // neither the window nor its tab
    EXPECT_EQ(frame->SendMessage(plat::WM_GETICON, plat::ICON_SMALL, 0), 0);
    XinWindowIconSet(DocRecord(), "", 1, 1);
    const auto icon =
        reinterpret_cast<plat::HICON>(frame->SendMessage(plat::WM_GETICON, plat::ICON_SMALL, 0));
    EXPECT_NE(icon, nullptr); // the program's icon: no application icon was set
    EXPECT_EQ(frame->small_icon, icon);
    plat::CWnd* main = XinMainFrameGet();
    const plat::LRESULT before = main->SendMessage(plat::WM_GETICON, plat::ICON_SMALL, 0);
    // The main frame's record is passed with the window flag set, and its icon must still be the
    // one read before.
    XinWindowIconSet(XinWindowMainFrameGet(), nullptr, 1, 0); // other kinds are not served
    EXPECT_EQ(main->SendMessage(plat::WM_GETICON, plat::ICON_SMALL, 0), before);
}

} // namespace

namespace {

TEST_F(XinButtonTest, TheDefinitionsColoursAndFontReachTheButton) {
    CXinFont* wanted = XinFontCreate();
    XinFontSizeSet(wanted, 14);
    XinFontBoldSet(wanted, 1);
    struct Row {
        const char* name;
        bool colours, font;
    } rows[] = {{"none", false, false}, {"colours", true, false}, {"font", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinButtonOptions o;
        o.text = "Press";
        o.rect = XiRect{10, 10, 40, 90};
        // The colour values are filled in for every row, so the "none" and "font" rows show that
        // these flags, not the values, decide; without them the system's button colours apply.
        o.has_text_color = o.has_back_color = row.colours;
        o.text_color = 0x112233;
        o.back_color = 0x445566;
        o.font = row.font ? wanted : nullptr;
        XinWindow* record = nullptr;
        ASSERT_EQ(XinButtonCreate(&record, DocRecord(), 4, o), 1u);
        auto* button = dynamic_cast<CXinButton*>(record->native);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text_color,
                  row.colours ? XinColorToNative(0x112233) : plat::GetSysColor(plat::COLOR_BTNTEXT));
        EXPECT_EQ(button->back_color,
                  row.colours ? XinColorToNative(0x445566) : plat::GetSysColor(plat::COLOR_BTNFACE));
        EXPECT_EQ(button->back_set, row.colours);
        const auto shown = reinterpret_cast<plat::HFONT>(button->SendMessage(plat::WM_GETFONT, 0, 0));
        if (row.font) {
            ASSERT_NE(button->font, nullptr);
            EXPECT_NE(button->font, wanted) << "the button keeps a copy of its own";
            EXPECT_TRUE(XinFontEqual(button->font, wanted));
            EXPECT_EQ(shown, static_cast<plat::HFONT>(*button->font));
            // The copied font must reach the control's own font message and its drawing context
            // alike, or text would be measured or drawn with another font.
            EXPECT_EQ(button->GetXIDC()->WindowFontGet(), static_cast<plat::HFONT>(*button->font));
        } else {
            EXPECT_EQ(button->font, nullptr);
            EXPECT_EQ(button->GetXIDC()->WindowFontGet(), nullptr);
        }
        XinWindowDetach(DocRecord(), record);
        button->DestroyWindow();
        plat::PumpUntilIdle();
    }
    // The test still owns this font, since the button worked with its own copy.
    XinFontDestroy(wanted);
}

} // namespace
