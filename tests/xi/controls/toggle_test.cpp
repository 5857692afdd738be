/*
 * Checks radio buttons and check boxes: their measured sizes, the looks they can take, their
 * separate labels and the inner id in their text. Looks and labels are settled in the definition,
 * so the tests set them before CreateWith and expect errors from the same setters afterwards.
 * Expected sizes are worked out from the default font's metrics and the width of the text in the
 * current window. A separate label is a text control of its own that the button keeps in step with
 * itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/application.h"
#include "xi/controls/field.h"
#include "xi/controls/form.h"
#include "xi/controls/toggle.h"
#include "xi/lib/interface.h"

namespace xi_test {
namespace {

class ToggleTest : public ControlsTest {
protected:
    // Gives the definition, which is where the looks are set before creation. The look of a
    // created button is read from its XiBtnData instead.
    static XiBtnDef* Def(const XiHandle<XiButtonImp>& b) {
        return static_cast<XiBtnDef*>(b->GetDefinition()->type_def);
    }
    // The leading is dropped, since the expected toggle heights are built from ascent and descent
    // alone.
    static void Metrics(int32_t& ascent, int32_t& descent) {
        XiFontHandle font;
        XiFontGetDefault(font);
        int32_t leading = 0;
        font->GetMetrics(&leading, &ascent, &descent);
    }
    XiHandle<XiControlImp> NoParent() { return XiHandle<XiControlImp>(); }
};

TEST_F(ToggleTest, PlainTogglesMeasureByTheirLook) {
    // All five carry the same text, so the differences in size come from their looks alone.
    auto drawnRadio = XiMake<XiRadioButtonImp>(0, XiString("Radio"), XiRect{});
    auto nativeRadio = XiMake<XiRadioButtonImp>(0, XiString("Radio"), XiRect{});
    nativeRadio->SetNativeControl(true);
    auto drawnCheck = XiMake<XiCheckBoxImp>(0, XiString("Radio"), XiRect{});
    auto nativeCheck = XiMake<XiCheckBoxImp>(0, XiString("Radio"), XiRect{});
    nativeCheck->SetNativeControl(true);
    auto pushCheck = XiMake<XiCheckBoxImp>(0, XiString("Radio"), XiRect{});
    pushCheck->SetPushLook(true);
    CreateWith({drawnRadio, nativeRadio, drawnCheck, nativeCheck, pushCheck});
    int32_t ascent = 0, descent = 0;
    Metrics(ascent, descent);
    const int32_t tw = TextWidth("Radio"), sw = TextWidth(" ");
    const int32_t h = ascent + descent + 1;
    // A drawn toggle is at least 14 high, and its width grows with its height. If h is 16 the mark
    // adds 2 + 12 * 3 / 2 = 20 to the text width; if h is 12 the height becomes 14 and it adds 2 +
    // 10 * 3 / 2 = 17.
    const int32_t drawnHeight = std::max(h, 14);
    struct Case {
        const char* name;
        XiHandle<XiToggleImp> toggle;
        int32_t width, height;
    } cases[] = {
        {"drawn radio", drawnRadio, tw + 2 + (drawnHeight - 4) * 3 / 2, drawnHeight},
        {"native radio", nativeRadio, tw + sw + 15, std::max(h, 12)},
        {"drawn check box", drawnCheck, tw + 2 + (drawnHeight - 4) * 3 / 2, drawnHeight},
        {"native check box", nativeCheck, tw + sw + 16, std::max(h, 13)},
        {"push-look check box", pushCheck, tw + 8 + 6, ascent + descent + 4 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.toggle->MeasureLayout(window);
        const XiLayoutSizes& s = c.toggle->GetLayoutSizes();
        // Preferred, minimum and maximum are equal, so a toggle has one fixed size.
        EXPECT_EQ((std::vector<int32_t>{s.preferred_width, s.minimum_width, s.maximum_width}),
                  (std::vector<int32_t>{c.width, c.width, c.width}));
        EXPECT_EQ((std::vector<int32_t>{s.preferred_height, s.minimum_height, s.maximum_height}),
                  (std::vector<int32_t>{c.height, c.height, c.height}));
    }
}

// The default font lasts the whole run; the window an edit field first
// measured it in does not. A window made after that one is gone measures
// the same as before, rather than on the window that went away.
TEST_F(ToggleTest, MeasuresTheSameAfterTheWindowTheFontWasMappedToIsGone) {
    auto form = XiMake<XiFormImp>(0);
    form->AddChild(XiMake<XiFieldImp>(7, XiPoint{}, 10, 20)); // maps the default font onto its window
    CreateWith({form});
    const int32_t tw = TextWidth("Radio");
    ASSERT_GT(tw, 0);
    // The interface lets go of its window as a window object's end makes it
    // do, then the window goes.
    XiObj* first = itf->GetCObject();
    ASSERT_TRUE(XiItfAlive(first));
    window.Reset();
    // The interface object has to let go of the window before xi_delete ends it, so it is not left
    // tied to a deleted one. The pending events are then run before the window is checked to be
    // gone.
    itf->DetachTree();
    xi_delete(first);
    plat::PumpUntilIdle();
    ASSERT_FALSE(XiItfAlive(first));

    itf = XiMake<XiInterfaceImp>(ItfDef());
    auto again = XiMake<XiRadioButtonImp>(0, XiString("Radio"), XiRect{});
    CreateWith({again});
    EXPECT_EQ(TextWidth("Radio"), tw);
    int32_t ascent = 0, descent = 0;
    Metrics(ascent, descent);
    const int32_t drawnHeight = std::max(ascent + descent + 1, 14);
    // The new button must measure in the new window; the expected width uses the text width taken
    // in the first one.
    again->MeasureLayout(window);
    EXPECT_EQ(again->GetLayoutSizes().preferred_width, tw + 2 + (drawnHeight - 4) * 3 / 2);
}

TEST_F(ToggleTest, LooksAndTheLabelOnlyBeforeCreation) {
    auto radio = XiMake<XiRadioButtonImp>(0, XiString("R"), XiRect{});
    auto check = XiMake<XiCheckBoxImp>(0, XiString("C"), XiRect{});
    EXPECT_EQ(Def(radio)->kind, kXiBtnRadio);
    EXPECT_EQ(Def(check)->kind, kXiBtnCheck);
    radio->SetTabLook(true);
    EXPECT_EQ(Def(radio)->kind, kXiBtnRadio2);
    // The push look replaces the tab look set just before it, and gives a radio button another
    // kind than a check box.
    radio->SetPushLook(true);
    EXPECT_EQ(Def(radio)->kind, kXiBtnDrawn5);
    check->SetPushLook(true);
    EXPECT_EQ(Def(check)->kind, kXiBtnDrawn4);
    EXPECT_TRUE(Errors().empty());
    CreateWith({radio, check});
    // Each of these four calls comes too late and adds one error, in this order. Attaching a label
    // reports the same error as the push look, and the live kind stays as it was created.
    radio->SetPushLook(false);
    radio->SetTabLook(false);
    check->SetPushLook(false);
    check->AttachLabel(itf);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrToggleLookCreated, kXiErrTabLookCreated,
                                              kXiErrToggleLookCreated, kXiErrToggleLookCreated}));
    EXPECT_EQ(static_cast<XiBtnData*>(radio->GetCObject()->data)->kind, kXiBtnDrawn5);
}

TEST_F(ToggleTest, ASeparateLabelFollowsTheButton) {
    auto parent = XiMake<XiInterfaceImp>(ItfDef());
    auto schema = ControlSchema();
    Add(schema, Keywords("Look", 1551, {{"Label", 1855}, {"Plain", 1746}, {"Odd", 1998}}));
    XiResource read = Reader("Text(\"~Yes\") Look(Label)", schema);
    // Look(Label) makes the reader create the label as a second control and add it to the parent
    // passed in; the button itself is not added.
    auto radio = XiMake<XiResRadioButtonImp>(*read, XiHandle<XiControlImp>(parent));
    EXPECT_TRUE(radio->IsStyleGiven());
    XiHandle<XiTextImp> label;
    radio->GetLabel(label);
    ASSERT_TRUE(label.IsSet());
    ASSERT_EQ(parent->GetChildCount(), 1);
    XiHandle<XiControlImp> child;
    parent->GetChild(child, 0);
    EXPECT_EQ(child.Get(), label.Get());
    const auto* td = static_cast<XiTextDef*>(label->GetDefinition()->type_def);
    EXPECT_STREQ(td->text, "Yes");
    // The two definitions point at each other, so each side can be found from the other.
    EXPECT_EQ(td->label_of_def, radio->GetDefinition());
    EXPECT_EQ(Def(radio)->label_def, label->GetDefinition());
    EXPECT_EQ(Def(radio)->native_mode, 2);

    // td was fetched before these changes and is read again after them, so the label has to update
    // its definition in place. Text, mnemonic and the enabled bit must all reach both controls.
    radio->SetText(XiString("&Go"));
    EXPECT_EQ(Def(radio)->mnemonic, 'G');
    EXPECT_EQ(td->mnemonic, 'G');
    EXPECT_STREQ(td->text, "Go");
    radio->SetAttributeBits(kXiAttrEnabled, false);
    EXPECT_EQ(td->attrib & kXiAttrEnabled, 0u);
    EXPECT_EQ(Def(radio)->attrib & kXiAttrEnabled, 0u);
    EXPECT_TRUE(IdsOf(errors).empty());

    // A check box with a label leaves its own text alone.
    auto check = XiMake<XiCheckBoxImp>(0, XiString("Own"), XiRect{});
    check->AttachLabel(parent);
    // Only the label takes the new text, with its marker stripped; the button's definition still
    // says "Own".
    check->SetText(XiString("&New"));
    EXPECT_STREQ(Def(check)->text, "Own");
    XiHandle<XiTextImp> checkLabel;
    check->GetLabel(checkLabel);
    EXPECT_STREQ(static_cast<XiTextDef*>(checkLabel->GetDefinition()->type_def)->text, "New");
}

TEST_F(ToggleTest, TheCheckBoxLabelShowsItsInnerIdByTheApplicationsWord) {
    XiApplication app;
    auto schema = ControlSchema();
    Add(schema, Simple("InnerId", 1795, kXiKindInteger));
    // Display 0 puts the inner id before the text, 1 puts it behind in brackets and 2 leaves it
    // out. Without an inner id the text stays plain, even with display 0.
    struct Case {
        int32_t display;
        const char* text;
        const char* shown;
    } cases[] = {
        {0, "InnerId(7) Text(\"Yes\")", "7) Yes"},
        {1, "InnerId(7) Text(\"Yes\")", "Yes (7)"},
        {2, "InnerId(7) Text(\"Yes\")", "Yes"},
        {0, "Text(\"Yes\")", "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The display mode is set before the check box is made, so it is already in force while
        // the definition is read.
        app.SetIdDisplay(c.display);
        XiResource node = Reader(c.text, schema);
        auto check = XiMake<XiResCheckBoxImp>(*node, XiHandle<XiControlImp>());
        XiString text;
        check->GetText(text);
        EXPECT_STREQ(text.c_str(), c.shown);
    }
    XiResource node = Reader("InnerId(12) HMargins(3) Checked(true)", schema);
    auto check = XiMake<XiResCheckBoxImp>(*node, XiHandle<XiControlImp>());
    EXPECT_TRUE(check->IsChecked());
    XiHandle<XiControlImp> found;
    // The search starts at the check box and can return that control itself.
    check->FindByInnerId(found, 12);
    EXPECT_EQ(found.Get(), check.Get());
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{618}); // a check box has no margins
}

} // namespace
} // namespace xi_test
