/*
 * Checks a text field and the form that holds such fields, partly on their definitions before
 * anything is created and partly on a live interface. The fixture's helpers flatten rectangles and
 * layout sizes into vectors, so one comparison covers a whole result and a failure prints all its
 * numbers. Layout tests first call CreateWith with no controls, only to get a window to measure
 * in; each table row then builds a fresh field, sets it up, measures it and, where placement
 * matters, arranges it. Expected sizes are worked out from the default font's metrics, so they
 * hold for whatever font the machine supplies.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/classes/interface_fixture.h"
#include "tests/xi/controls/controls_fixture.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/lib/xi_obj.h"
#include "xin/fonts.h"

namespace xi_test {
namespace {

// Same order as XiRect's own braces, top, left, bottom, right, so expected vectors read like the
// rectangles passed in.
std::vector<int32_t> Edges(const XiRect& r) {
    return {r.top, r.left, r.bottom, r.right};
}

class EditFieldTest : public ControlsTest {
protected:
    // The cast holds because a field's definition carries a XiFieldDef in type_def; the pointer is
    // borrowed from the field, so keep the field alive while using it.
    static XiFieldDef* Def(const XiHandle<XiFieldImp>& f) {
        return static_cast<XiFieldDef*>(f->GetDefinition()->type_def);
    }
    // Width 10 and buffer size 20 at the origin; tests that depend on other values set them
    // themselves.
    static XiHandle<XiFieldImp> NewField(int32_t id = 0) { return XiMake<XiFieldImp>(id, XiPoint{}, 10, 20); }
    // The default font's average character width.
    static int32_t CharWidth() {
        XiFontHandle font;
        XiFontGetDefault(font);
        return XinFontCharWidthGet(font->GetXinFont());
    }
    static std::vector<int32_t> Heights(const XiLayoutSizes& s) {
        return {s.preferred_height, s.minimum_height, s.maximum_height};
    }
    static std::vector<int32_t> Widths(const XiLayoutSizes& s) {
        return {s.preferred_width, s.minimum_width, s.maximum_width};
    }
};

TEST_F(EditFieldTest, TheConstructorBuildsAFramedFieldDefinition) {
    // XiPoint is vertical first: {3, 4} becomes pos_v 3 and pos_h 4. The constructor stores the
    // buffer size as given, 30, while SetBufferLength further down adds one for the terminating
    // zero.
    auto f = XiMake<XiFieldImp>(7, XiPoint{3, 4}, 12, 30);
    const XiFieldDef& d = *Def(f);
    EXPECT_EQ((std::vector<int32_t>{d.pos_v, d.pos_h, d.width, d.buf_size}),
              (std::vector<int32_t>{3, 4, 12, 30}));
    EXPECT_EQ(d.attrib, 0x41u | 2 | 4 | 8 | 128);
    EXPECT_EQ(d.next_cid, 7);
    EXPECT_EQ(d.border_3d, 1);
    EXPECT_EQ(d.border_2, 0);
    EXPECT_EQ(f->GetInnerId(), -1);
    EXPECT_EQ(f->GetFocusKind(), kXiFocusSelf);
}

// Lengths are clamped to 1..32766 and a clamped value is reported as well as corrected. The stored
// size is one more, so the upper limit gives 32767, the largest signed 16-bit number.
TEST_F(EditFieldTest, TheBufferLengthIsHeldToItsRange) {
    struct Case {
        int32_t given, kept;
        bool reported;
    } cases[] = {{0, 1, true}, {-5, 1, true}, {40000, 32766, true}, {32766, 32766, false}, {10, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        auto f = NewField();
        // The error list accumulates, so it is emptied for each row; otherwise a report from the
        // row before would fail the comparison.
        Errors().clear();
        f->SetBufferLength(c.given);
        EXPECT_EQ(f->GetBufferLength(), c.kept);
        EXPECT_EQ(Def(f)->buf_size, c.kept + 1) << "the XI buffer holds the terminating zero";
        EXPECT_EQ(Errors(), c.reported ? std::vector<int32_t>{kXiErrBufferLength} : std::vector<int32_t>{});
    }
}

// Height is lines times line height plus 6 with a frame or 4 without, and the minimum is one line.
// A maximum of -1 lines follows the preferred height, while 0 lines gives a maximum of 0, meaning
// no limit. With a line height of 16, three framed lines give 54, 22 and 54.
TEST_F(EditFieldTest, HeightsCountLinesAndTheFrame) {
    CreateWith({});
    const int32_t lh = LineHeight();
    struct Case {
        const char* name;
        int32_t frameStyle, lines, maxLines;
        std::vector<int32_t> heights;
    } cases[] = {
        {"three lines framed", 1, 3, 3, {3 * lh + 6, lh + 6, 3 * lh + 6}},
        {"three lines plain", 0, 3, 3, {3 * lh + 4, lh + 4, 3 * lh + 4}},
        {"second frame", 2, 1, -1, {lh + 6, lh + 6, lh + 6}},
        {"no maximum", 0, 2, 0, {2 * lh + 4, lh + 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = NewField();
        f->SetFrameStyle(c.frameStyle);
        f->Limits().preferred_lines = c.lines;
        f->Limits().maximum_lines = c.maxLines;
        f->MeasureLayout(window);
        EXPECT_EQ(Heights(f->GetLayoutSizes()), c.heights);
        EXPECT_EQ(f->GetFrameHeight(), c.frameStyle ? 6 : 4);
        EXPECT_EQ(f->GetLineHeight(), lh);
    }
}

// Minimum and maximum default to half and one and a half times the preferred content, and 6 is
// added for the frame: 100 pixels give 106, 56 and 156. An explicit minimum of 80 replaces the
// half, giving 86. A scroll bar adds 16 to each of the three. With nothing set, the halving is
// applied to the total, frame included.
TEST_F(EditFieldTest, WidthsCountCharactersOrPixelsAndTheButton) {
    CreateWith({});
    const int32_t a = CharWidth(), lh = LineHeight();
    ASSERT_GT(a, 0);
    struct Case {
        const char* name;
        std::function<void(XiFieldImp&)> set;
        std::vector<int32_t> widths;
        int32_t outside;
    } cases[] = {
        {"nothing set", [](XiFieldImp&) {}, {a + 6, (a + 6) / 2, (a + 6) + (a + 6) / 2}, 0},
        {"characters",
         [](XiFieldImp& f) { f.DefaultWidthLimits(10); },
         {10 * a + 6, 5 * a + 6, 15 * a + 6},
         0},
        {"pixels",
         [](XiFieldImp& f) { f.SetPixelWidth(100), f.Limits().minimum_pixel_width = 80; },
         {106, 86, 156},
         0},
        {"scroll bar",
         [](XiFieldImp& f) { f.SetPixelWidth(100), f.SetScrollBarFlag(true); },
         {122, 72, 172},
         0},
        {"inside button as wide as a line",
         [](XiFieldImp& f) { f.SetPixelWidth(100), f.SetButtonKind(1); },
         {106 + lh, 56 + lh, 156 + lh},
         0},
        {"outside button with a gap",
         [](XiFieldImp& f) {
             // Width 20 with gap 3 takes up 22 pixels, one less than their sum, and the same 22 is
             // reported as the outside width.
             f.SetPixelWidth(100), f.SetButtonKind(2), f.SetButtonWidth(20), f.SetButtonInside(false),
                 f.SetButtonGap(3);
         },
         {106 + 22, 56 + 22, 156 + 22},
         22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = NewField();
        c.set(*f);
        f->MeasureLayout(window);
        EXPECT_EQ(Widths(f->GetLayoutSizes()), c.widths);
        EXPECT_EQ(f->GetOutsideButtonWidth(), c.outside);
        // The rectangle offers a width of 1000, far more than the maximum, so the field is cut to
        // its maximum less the outside button. In the last row that is 178 - 22 = 156.
        f->ArrangeLayout(XiRect{0, 0, 100, 1000}, false);
        EXPECT_EQ(f->GetLayoutRect().right, c.widths[2] - c.outside)
            << "the outside button's room is left free";
    }
}

// Spare height that cannot hold a whole line is left out of the field, and the alignment decides
// where it goes: 0 below, 1 above, 2 split. With a line height of 16 the spare is 15, so the tops
// are 10, 25 and 10 + 15 / 2 = 17.
TEST_F(EditFieldTest, ArrangingKeepsWholeLinesPlacedByTheAlignment) {
    CreateWith({});
    const int32_t lh = LineHeight();
    const int32_t fitted = 3 * lh + 4;
    const int32_t given = fitted + lh - 1; // not quite a fourth line
    struct Case {
        int32_t alignment, top;
    } cases[] = {{0, 10}, {1, 10 + given - fitted}, {2, 10 + (given - fitted) / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto f = NewField();
        f->SetFrameStyle(0);
        // No upper limit on lines, so the height is decided by whole lines alone and not by a
        // maximum.
        f->Limits().maximum_lines = 0;
        f->SetVerticalAlignment(c.alignment);
        // One and a half times 50 is already above the 60 offered, so the width limit does not cut
        // the rectangle and only the vertical placement varies.
        f->SetPixelWidth(50);
        f->MeasureLayout(window);
        f->ArrangeLayout(XiRect{10, 0, 10 + given, 60}, false);
        EXPECT_EQ(Edges(f->GetLayoutRect()), (std::vector<int32_t>{c.top, 0, c.top + fitted, 60}));
    }
}

// Most setters only write the definition, which is used up when the control is created, so a later
// call is reported. The selection is the reverse: it needs the live control and is reported before
// creation.
TEST_F(EditFieldTest, DefinitionSettersRefuseACreatedField) {
    auto f = NewField(5);
    auto form = XiMake<XiFormImp>(4);
    form->AddChild(f);
    int32_t start = -1, end = -1;
    Errors().clear();
    f->GetSelection(start, end);
    f->SetSelection(0, 1);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrSelectionRead, kXiErrSelectionSet}));
    CreateWith({form});
    // The definition the live object was made from, read to show that a refused setter left it
    // alone.
    const XiFieldDef& made = *static_cast<const XiFieldData*>(f->GetCObject()->data)->made_from;
    // Each row gives a call, a condition that must hold afterwards and the expected error, 0 for
    // none. The lines row differs from its neighbours: the new count is kept in the limits
    // although the call is reported. Buffer length and selection may still change on a created
    // field.
    RunStateCases({
        {"frame style", [&] { f->SetFrameStyle(0); }, [&] { return made.border_3d == 1; },
         kXiErrFrameStyleCreated},
        {"button kind", [&] { f->SetButtonKind(1); }, [&] { return made.has_button == 0; },
         kXiErrButtonKindCreated},
        {"button icon", [&] { f->SetButtonIcon(9); }, [] { return true; }, kXiErrButtonIconCreated},
        {"option 1657", [&] { f->SetOption1657(true); }, [&] { return !f->GetOption1657(); },
         kXiErrOption1657Created},
        {"button width", [&] { f->SetButtonWidth(9); }, [] { return true; }, kXiErrButtonWidthCreated},
        {"scroll bar", [&] { f->SetScrollBarFlag(true); }, [] { return true; }, kXiErrScrollBarCreated},
        {"option 1741", [&] { f->SetOption1741(true); }, [&] { return !f->GetOption1741(); },
         kXiErrOption1741Created},
        {"inside", [&] { f->SetButtonInside(false); }, [] { return true; }, kXiErrButtonInsideCreated},
        {"gap", [&] { f->SetButtonGap(2); }, [] { return true; }, kXiErrButtonGapCreated},
        {"runtime option", [&] { f->SetRuntimeOption(true); }, [&] { return !f->GetRuntimeOption(); },
         kXiErrRuntimeOptionCreated},
        {"pixel width", [&] { f->SetPixelWidth(9); }, [&] { return f->Limits().preferred_pixel_width == -1; },
         kXiErrPixelWidthCreated},
        {"pixel height", [&] { f->SetPixelHeight(9); }, [] { return true; }, kXiErrPixelHeightCreated},
        {"option 1737", [&] { f->SetOption1737(9); }, [&] { return f->GetOption1737() == 0; },
         kXiErrOption1737Created},
        {"lines", [&] { f->SetLines(4); }, [&] { return f->Limits().preferred_lines == 4; },
         kXiErrLinesCreated},
        {"buffer", [&] { f->SetBufferLength(8); }, [&] { return f->GetBufferLength() == 8; }, 0},
        {"selection", [&] { f->SetSelection(0, 0); }, [] { return true; }, 0},
    });
}

// The rectangle starts at the field's position: top 16 plus 24 gives bottom 40, left 8 plus width
// 40 gives right 48. Changing the width moves only the right edge, 8 + 80 = 88. A value of 8
// counts as a single line, which empties the rectangle, and a later width change must not bring it
// back.
TEST_F(EditFieldTest, WidthAndLinesShapeTheMultiLineRectangle) {
    auto f = XiMake<XiFieldImp>(0, XiPoint{16, 8}, 40, 20);
    f->SetLines(24);
    EXPECT_EQ(Edges(Def(f)->rect), (std::vector<int32_t>{16, 8, 40, 48}));
    f->SetDefinedWidth(80);
    EXPECT_EQ(Def(f)->width, 80);
    EXPECT_EQ(Edges(Def(f)->rect), (std::vector<int32_t>{16, 8, 40, 88}));
    f->SetLines(8);
    f->SetDefinedWidth(60);
    EXPECT_EQ(Edges(Def(f)->rect), (std::vector<int32_t>{0, 0, 0, 0})) << "one line needs no rectangle";
    EXPECT_EQ(f->GetDefinedWidth(), 60);
}

// A form has no visibility of its own to change: SetShown goes to each child's own flag, and the
// form still answers that it is shown. Buffer lengths are handed on to the children in the same
// way.
TEST_F(EditFieldTest, AFormShowsAndHidesEachFieldNotItself) {
    // The form holds the definitions of its fields: it goes last.
    auto form = XiMake<XiFormImp>(3);
    auto a = NewField(1), b = NewField(2);
    form->AddChild(a);
    form->AddChild(b);
    form->SetShown(false);
    EXPECT_FALSE(a->IsShownItself());
    EXPECT_FALSE(b->IsShownItself());
    EXPECT_TRUE(form->IsShownItself());
    form->SetContainerShown(false);
    EXPECT_FALSE(a->IsVisible());
    form->SetBufferLengths(12);
    EXPECT_EQ(b->GetBufferLength(), 12);
    EXPECT_EQ(form->GetFocusKind(), kXiFocusContainer);
    EXPECT_EQ(static_cast<XiFormDef*>(form->GetDefinition()->type_def)->next_cid, 3);
}

} // namespace
} // namespace xi_test
