/*
 * Exercises text fields at three levels: by direct calls on a bare window, by reading back the
 * pixels they draw, and as objects of an interface that gets its clicks through xi_event. In the
 * first two, a field reports to Callback, which logs each event type in g_log and answers as
 * g_log's switches say, while error codes collect in g_errors. SetUp resets all of this and
 * prepares the font that Def puts into every definition; TearDown deletes the fields listed in
 * made.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "tests/xin/xin_fixture.h"
#include "xi/lib/drawing.h"
#include "xi/base/font.h"
#include "xi/lib/geometry.h"
#include "xi/lib/preferences.h"
#include "xi/text/field.h"
#include "xi/base/tree_memory.h"
#include "xin/drawing.h"

namespace {

// Written as 0xRRGGBB, the form At also returns, so drawn pixels compare directly with the
// definition's colours.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

struct CallbackLog {
    std::vector<uint32_t> types;
    bool refuse_keys = false;
    bool take_focus = true;
} g_log;

void Callback(STX_EVENT* e) {
    g_log.types.push_back(e->type);
    if (e->type == kStxKeyComing && g_log.refuse_keys)
        e->refused = 1;
    // A press does not give the field the focus by itself: the owner has to call stx_focus_set
    // here or refuse.
    if (e->type == kStxWantsFocus) {
        if (g_log.take_focus)
            stx_focus_set(e->stx, 1);
        else
            e->refused = 1;
    }
}

std::vector<int32_t> g_errors;
uint16_t RecordError(int32_t code, int32_t, int32_t) {
    g_errors.push_back(code);
    return 0;
}

// Fields on the bare test document window, in the default font.
class FieldTest : public xin_test::XinTest {
protected:
    void SetUp() override {
        // Fontconfig reads this variable when it loads its configuration, so it must be set before
        // anything uses a font.
        setenv("FONTCONFIG_FILE", QN_TEST_FONTS_CONF, 1);
        XinTest::SetUp();
        XiPrefsReset();
        XiFontGet(font, 3, 9, false, false, false);
        XiFontSetDefault(font);
        w = DocRecord();
        XinWindowFontMap(w, font->GetXinFont());
        int32_t leading = 0, ascent = 0, descent = 0;
        font->GetMetrics(&leading, &ascent, &descent);
        // Expected box heights are worked out from this sum, so the tests do not depend on the
        // size the font really has.
        font_height = leading + ascent + descent;
        g_log = CallbackLog{};
        g_errors.clear();
        XinErrorHandlerSet(RecordError);
    }
    void TearDown() override {
        // The fields go while their window and font still exist. Then the fixture's own handle is
        // dropped, the default font released, and fonts left without a holder come last.
        for (STX_RECORD* s : made)
            stx_delete(s);
        XinErrorHandlerSet(nullptr);
        font = XiFontHandle();
        XiFontReleaseDefault();
        XiFontReleaseEmpty();
        XinTest::TearDown();
    }

    // Active and plain colours are the same, so pixel checks need not allow for the focus. Tests
    // change the returned copy before creating a field from it.
    STX_DEF Def(int32_t top = 10, int32_t left = 10, int32_t width = 100) const {
        STX_DEF def{};
        def.top = top;
        def.left = left;
        def.width = width;
        def.attrib = kStxEnabled | kStxVisible;
        def.buf_size = 40;
        def.font = font;
        def.fore_color = def.active_fore_color = kRed;
        def.back_color = def.active_back_color = kGreen;
        def.callback = Callback;
        return def;
    }
    STX_RECORD* Make(STX_DEF def) {
        XiRect button{};
        STX_RECORD* s = stx_create(w, &def, &button);
        EXPECT_NE(s, nullptr);
        made.push_back(s);
        return s;
    }
    static int32_t Height(const XiRect& r) { return r.bottom - r.top; }
    static int32_t Width(const XiRect& r) { return r.right - r.left; }
    // Hands the key straight to the field, past the window. The result is 1 when the field used
    // the key and 0 when the owner refused it or, as with the tab, the field leaves it to others.
    static int32_t Key(STX_RECORD* s, uint16_t key) {
        XinEvent e = XinEventMake(XinEventCharacter);
        e.v.key.key = key;
        return stx_event(s, &e);
    }

    XiFontHandle font;
    XinWindow* w = nullptr;
    int32_t font_height = 0;
    std::vector<STX_RECORD*> made;
};

TEST_F(FieldTest, BoxHeightBorderAndButtonLayout) {
    struct Row {
        const char* name;
        uint16_t border;
        uint16_t button, button_left;
        int32_t button_width;
        int32_t height, inset, button_wide;
    } const rows[] = {
        {"flat: font + 4", 0, 0, 0, 0, font_height + 4, 2, 0},
        {"bordered: font + 6", 1, 0, 0, 0, font_height + 6, 3, 0},
        {"width-0 button as wide as the text is high", 1, 1, 0, 0, font_height + 6, 3, font_height},
        {"flat button spans the whole box", 0, 1, 0, 0, font_height + 4, 2, font_height + 4},
        {"a given button width, at the left", 1, 1, 1, 7, font_height + 6, 3, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        STX_DEF def = Def();
        def.border_3d = row.border;
        def.has_button = row.button;
        def.button_left = row.button_left;
        def.button_kind = 1;
        def.button_width = row.button_width;
        XiRect button{};
        STX_RECORD* s = stx_create(w, &def, &button);
        ASSERT_NE(s, nullptr);
        made.push_back(s);
        EXPECT_EQ(Height(s->rect), row.height);
        // The box is the text plus an inset on each side, 2 when flat and 3 with a border, so a
        // width of 100 gives 104 or 106. The button comes out of the 100: one 7 wide leaves 93 for
        // the text.
        EXPECT_EQ(Width(s->rect), 100 + 2 * row.inset);
        EXPECT_EQ(Width(button), row.button_wide);
        EXPECT_EQ(Width(s->text_rect), 100 - row.button_wide);
        EXPECT_EQ(s->multi_line, 0);
        if (row.button_left) {
            EXPECT_EQ(button.right, s->text_rect.left);
        } else if (row.button) {
            EXPECT_EQ(button.right, s->rect.right - row.inset);
        }
    }
    EXPECT_EQ(font_height + 4 == 15, font_height == 11);
}

// The height of form_rect picks the kind: 16 units make a multi-line field that fills the
// converted rectangle, 8 units a one-line field whose height comes from the font.
TEST_F(FieldTest, ATallDefinitionRectangleMakesAMultiLineField) {
    STX_DEF def = Def();
    def.form_rect = XiRect{8, 8, 24, 88}; // 16 form units high
    STX_RECORD* s = Make(def);
    XiPoint corner{24, 88}, origin{8, 8};
    XiFuToPixels(nullptr, &corner, 1);
    XiFuToPixels(nullptr, &origin, 1);
    EXPECT_EQ(s->multi_line, 1);
    EXPECT_EQ(s->rect.top, origin.vertical);
    EXPECT_EQ(Height(s->rect), corner.vertical - origin.vertical);
    EXPECT_EQ(Width(s->rect), corner.horizontal - origin.horizontal) << "the rectangle is the field's whole place";
    EXPECT_EQ(s->text->multi_line, 1);

    STX_DEF low = Def();
    low.form_rect = XiRect{8, 8, 16, 88}; // one line: only the place counts
    STX_RECORD* one = Make(low);
    EXPECT_EQ(one->multi_line, 0);
    EXPECT_EQ(Height(one->rect), font_height + 4);
}

TEST_F(FieldTest, TypingGoesThroughTheOwnerAndFillsTheText) {
    STX_RECORD* s = Make(Def());
    stx_focus_set(s, 1);
    EXPECT_EQ(Key(s, 'a'), 1);
    EXPECT_EQ(Key(s, 'b'), 1);
    EXPECT_STREQ(stx_get_text(s, nullptr, 0), "ab");
    // stx_focus_set adds no entry, so the log starts with the first key, and for each key the
    // owner is asked before the text changes.
    EXPECT_EQ(g_log.types, (std::vector<uint32_t>{kStxKeyComing, kStxChanged, kStxKeyComing, kStxChanged}));

    g_log.types.clear();
    g_log.refuse_keys = true;
    EXPECT_EQ(Key(s, 'c'), 0);
    EXPECT_STREQ(stx_get_text(s, nullptr, 0), "ab") << "a refused key changes nothing";
    EXPECT_EQ(Key(s, XinKeyTab), 0);
    // The single entry comes from 'c': the tab is turned away without asking the owner.
    EXPECT_EQ(g_log.types, std::vector<uint32_t>{kStxKeyComing});
}

TEST_F(FieldTest, AFullAutoTabFieldMovesTheFocusOn) {
    STX_DEF def = Def();
    def.auto_tab = 1;
    def.buf_size = 5;
    STX_RECORD* s = Make(def);
    stx_focus_set(s, 1);
    // Counts the tab characters that reached the window. The test does not pump messages, so the
    // tab has to arrive before Key returns.
    auto tabs = [&] {
        int n = 0;
        for (const xin_test::Seen& seen : xin_test::Log())
            n +=
                seen.window == w && seen.event.type == XinEventCharacter && seen.event.v.key.key == XinKeyTab;
        return n;
    };
    for (const char c : std::string("abc"))
        Key(s, static_cast<uint8_t>(c));
    EXPECT_EQ(tabs(), 0);
    Key(s, 'd');
    EXPECT_EQ(tabs(), 1) << "the fourth character fills the buffer of five";
    Key(s, 'e');
    EXPECT_STREQ(stx_get_text(s, nullptr, 0), "abcd");
}

TEST_F(FieldTest, TextCopiesAreBoundedAndAZeroSizeWritesNothing) {
    STX_RECORD* s = Make(Def());
    stx_set_text(s, "hello");
    char buffer[8];
    // The 'x' bytes show what a copy left alone: a size of 4 writes "hel" and its terminator into
    // bytes 0 to 3, and byte 4 keeps its mark.
    std::memset(buffer, 'x', sizeof buffer);
    stx_get_text(s, buffer, 0);
    EXPECT_EQ(buffer[0], 'x');
    stx_get_text(s, buffer, 4);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(buffer[4], 'x');
    stx_get_text(s, buffer, 8);
    EXPECT_STREQ(buffer, "hello");
}

TEST_F(FieldTest, FocusChangesAndTheirErrors) {
    STX_DEF def = Def();
    def.attrib |= kStxSelectAll;
    STX_RECORD* s = Make(def);
    stx_set_text(s, "abcd");
    stx_focus_set(s, 1);
    EXPECT_EQ(s->text->editing, 1);
    int32_t start = -1, end = -1;
    stx_get_selection(s, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4) << "select all on entry by key";
    stx_focus_set(s, 1);
    EXPECT_EQ(g_errors, std::vector<int32_t>{kXinErrorFocusState});
    stx_focus_set(s, 0);
    EXPECT_EQ(s->text->editing, 0);
    // The field is out of the focus here and has kStxSelectAll, yet the selection ends up as 1 to
    // 2: the range asked for wins over the select-all on entry.
    stx_set_selection(s, 1, 2);
    EXPECT_EQ(s->focused, 1) << "setting a selection focuses the field";
    stx_get_selection(s, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
}

TEST_F(FieldTest, APressAsksForTheFocusAndARefusalKeepsItOut) {
    STX_RECORD* s = Make(Def());
    stx_set_text(s, "abcdef");
    XinEvent down = XinEventMake(XinEventMouseDown);
    down.v.mouse.v = s->text_rect.top + 2;
    // Far to the right of the six characters, so the hit falls at the end of the text, position 6.
    down.v.mouse.h = s->text_rect.right - 1;
    g_log.take_focus = false;
    // The press counts as handled even when the focus is refused, but mouse_down stays 0.
    EXPECT_EQ(stx_event(s, &down), 1);
    EXPECT_EQ(s->focused, 0);
    EXPECT_EQ(s->mouse_down, 0);
    g_log.take_focus = true;
    EXPECT_EQ(stx_event(s, &down), 1);
    EXPECT_EQ(s->focused, 1);
    EXPECT_EQ(s->mouse_down, 1);
    int32_t start = -1, end = -1;
    stx_get_selection(s, &start, &end);
    EXPECT_EQ(start, 6) << "the press put the caret where it hit";
    XinEvent up = XinEventMake(XinEventMouseUp);
    up.v.mouse = down.v.mouse;
    EXPECT_EQ(stx_event(s, &up), 1);
    EXPECT_EQ(s->mouse_down, 0);
    XinEvent outside = down;
    outside.v.mouse.h = s->rect.right + 5;
    EXPECT_EQ(stx_event(s, &outside), 0);
    // Neither the press outside the box nor stx_set_text sent the owner anything.
    EXPECT_EQ(g_log.types, (std::vector<uint32_t>{kStxWantsFocus, kStxWantsFocus}));
}

// Pixels of fields drawn into the document window while a drawing is open.
class FieldPixelTest : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        // The drawing stays open for the whole test, since At reads through xidc until TearDown
        // closes it. The white fill gives a known ground for pixels outside a field.
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        xidc = XinWindowDrawContextGet(w, nullptr);
        const plat::RECT all{0, 0, 300, 200};
        plat::FillRect(xidc->DC(), &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
    }
    void TearDown() override {
        XinWindowDrawClose(w);
        FieldTest::TearDown();
    }
    uint32_t At(int32_t x, int32_t y) const {
        const plat::COLORREF c = plat::GetPixel(xidc->DC(), x, y);
        // COLORREF keeps red in the low byte, so the channels are put back in 0xRRGGBB order:
        // 0x0000FF becomes 0xFF0000.
        return (static_cast<uint32_t>(plat::GetRValue(c)) << 16) | (plat::GetGValue(c) << 8) |
               plat::GetBValue(c);
    }
    XIDC* xidc = nullptr;
};

TEST_F(FieldPixelTest, FlatFramedFieldIsFramedInItsForeAndFilledWithItsBack) {
    STX_DEF def = Def();
    def.attrib |= kStxFrame;
    STX_RECORD* s = Make(def);
    stx_draw(s, 0);
    const XiRect& r = s->rect;
    EXPECT_EQ(At(r.left, r.top + 5), kRed);
    EXPECT_EQ(At(r.left + 20, r.top), kRed);
    EXPECT_EQ(At(r.left + 1, r.top + 1), kGreen);
    EXPECT_EQ(At(r.left + 50, r.top + 3), kGreen);
    EXPECT_EQ(At(r.left - 1, r.top + 5), 0xFFFFFFu) << "nothing outside the box";
}

TEST_F(FieldPixelTest, FocusedSelectAllFieldShowsItsTextInExchangedColours) {
    STX_DEF def = Def();
    def.attrib |= kStxSelectAll;
    STX_RECORD* s = Make(def);
    // Blanks leave no ink, so every pixel of their cells shows the background colour.
    stx_set_text(s, "   ");
    stx_focus_set(s, 1);
    xi_text_draw(s->text, 0, 0, 0);
    const XiRect& t = s->text_rect;
    const int32_t blanks = font->TextWidth("   ", 3);
    EXPECT_EQ(At(t.left + 1, t.top + 2), kRed) << "selected blanks take the text colour as background";
    EXPECT_EQ(At(t.left + blanks - 1, t.top + 2), kRed);
    EXPECT_EQ(At(t.left + blanks + 2, t.top + 2), kGreen);
    stx_focus_set(s, 0);
    // No draw call comes between, so losing the focus repaints the text by itself.
    EXPECT_EQ(At(t.left + 1, t.top + 2), kGreen) << "out of the focus the selection is gone";
}

TEST_F(FieldPixelTest, PasswordFieldDrawsOneHashACharacter) {
    STX_DEF secret = Def(10);
    secret.attrib |= kStxPassword;
    // This field stands 50 below the other, so the pixel at y in one is compared with y + 50 in
    // the other.
    STX_DEF plain = Def(60);
    plain.fore_color = plain.active_fore_color = kBlue;
    STX_RECORD* a = Make(secret);
    STX_RECORD* b = Make(plain);
    stx_set_text(a, "wiki");
    stx_set_text(b, "####");
    stx_draw(a, 0);
    stx_draw(b, 0);
    const XiRect& t = a->text_rect;
    int32_t inked = 0;
    for (int32_t y = t.top; y < t.bottom; ++y) {
        for (int32_t x = t.left; x < t.right; ++x) {
            const bool ink_a = At(x, y) == kRed, ink_b = At(x, y + 50) == kBlue;
            ASSERT_EQ(ink_a, ink_b) << x << "," << y;
            inked += ink_a;
        }
    }
    // Two fields without any ink would also match pixel for pixel; this rules that out.
    EXPECT_GT(inked, 0);
    EXPECT_STREQ(stx_get_text(a, nullptr, 0), "wiki") << "the mask is only drawn";
}

class FieldObjectTest : public xi_test::XiLibTest {};

// The focus editor of a window is the editor of its interface's focus field;
// a field taking the focus stops the editing of the one before it.
TEST_F(FieldObjectTest, TheFocusEditorFollowsTheFocusField) {
    XiObjDef* def = xi_test::ItfDef();
    xi_test::FieldDef(def, 5, {20, 10, 40, 150});
    xi_test::FieldDef(def, 6, {60, 10, 80, 150});
    XiObj* itf = Make(def);
    ASSERT_NE(itf, nullptr);
    XinWindow* window = XiItfDataOf(itf)->window;
    STX_RECORD* first = static_cast<XiFieldData*>(Child(itf, 0)->data)->stx;
    STX_RECORD* second = static_cast<XiFieldData*>(Child(itf, 1)->data)->stx;
    // The first focusable object takes the focus when the interface is made.
    EXPECT_EQ(xi_text_focus_get(window), stx_get_text_editor(first));
    // Press and release go through the window at one point inside the field, so the interface
    // changes the focus, not the test.
    auto click = [&](STX_RECORD* s) {
        XinEvent down = XinEventMake(XinEventMouseDown);
        down.v.mouse.v = (s->rect.top + s->rect.bottom) / 2;
        down.v.mouse.h = s->rect.left + 5;
        XinEvent up = down;
        up.type = XinEventMouseUp;
        xi_event(window, &down);
        xi_event(window, &up);
    };
    click(second);
    EXPECT_EQ(xi_text_focus_get(window), stx_get_text_editor(second));
    EXPECT_EQ(stx_focus_txt(window), second->text);
    EXPECT_EQ(first->text->editing, 0);
    EXPECT_EQ(second->text->editing, 1);
    // Setting a focus state the field already has is an error, so an empty list fits a change made
    // once for each field.
    EXPECT_TRUE(xi_test::Errors().empty());
}

} // namespace
