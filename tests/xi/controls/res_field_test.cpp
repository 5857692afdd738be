/*
 * Checks fields read from definition text and the prompts that go with them. Read feeds the
 * properties of a text one by one to a field, which stores them in its definition, its limits or a
 * separate prompt definition. BuildPrompt later turns that prompt definition into a label beside
 * the field, while GetFocusTarget wraps label, spacer and field in a row for use in a box.
 * Refusals show up in two places, as message ids in the fixture's error group and as codes in the
 * XIN error list. The prompt switch, the 3D preference and the application's settings act from
 * outside the field, so tests set them before the step they influence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/application.h"
#include "xi/controls/form.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/res_field.h"
#include "xi/lib/preferences.h"
#include "xi/lib/xi_obj.h"

namespace xi_test {
namespace {

class ResFieldTest : public ControlsTest {
protected:
    void TearDown() override {
        // One test switches prompts off for the whole process. Doing the reset here also covers a
        // test that stops early at a failed assertion.
        SetFieldPromptsEnabled(true);
        ControlsTest::TearDown();
    }
    // The field keywords and the prompt composite.
    static XiHandle<XiResCompositePropertyImp> FieldSchema() {
        auto prompt = Group("Prompt", 1562);
        // Id, Right and Width carry the same keyword ids here as on the field itself, so the
        // nesting decides who gets the value: Prompt{Id(4)} Id(9) gives the prompt 4 and the field
        // 9. Gap differs, with 1595 inside the prompt and 1734 outside.
        AddSimple(prompt, {{"Id", 1050, kXiKindInteger},
                           {"Text", 1065, kXiKindExpression},
                           {"Right", 1547, kXiKindBoolean},
                           {"Width", 1555, kXiKindInteger},
                           {"Gap", 1595, kXiKindInteger},
                           {"Color", 1751, kXiKindLong},
                           {"Junk", 1999, kXiKindInteger}});
        auto root = ControlSchema();
        Add(root, prompt);
        for (auto [name, id] : {std::pair{"Width", 1555},
                                {"Lines", 1556},
                                {"Buffer", 1554},
                                {"PixelWidth", 1731},
                                {"InnerId", 1795},
                                {"MaxWidth", 1857},
                                {"MinLines", 1890},
                                {"Gap", 1734}})
            Add(root, Simple(name, id, kXiKindInteger));
        for (auto [name, id] : {std::pair{"Right", 1547}, {"Bit32", 1550}, {"Outside", 1736}})
            Add(root, Simple(name, id, kXiKindBoolean));
        // Odd passes the schema but is no value the field reader accepts. Frame(Odd) therefore
        // reaches the reader, is reported as 602 and leaves the 3D border at 1.
        Add(root,
            Keywords("Frame", 1551, {{"NoFrame", 1558}, {"Single", 1559}, {"Double", 1560}, {"Odd", 1998}}));
        Add(root, Keywords("Button", 1552, {{"NoButton", 1561}, {"LeftButton", 1514}, {"Odd", 1998}}));
        Add(root, Simple("Bit256", 1548, kXiKindExpression));
        return root;
    }
    // A field read from the definition text; a property it does not take is
    // reported, as the runtime field does.
    XiHandle<XiResFieldImp> Read(const std::string& text) {
        auto field = XiMake<XiResFieldImp>();
        XiResource node = Reader(text, FieldSchema());
        // A false answer from the field means the property was not taken; the loop reports it and
        // goes on, so a bad property does not stop those after it.
        if (node->ExpectComposite())
            while (node->NextInOrder())
                if (!field->ReadFieldProperty(*node))
                    node->ReportUnknownProperty();
        return field;
    }
    static XiFieldDef* Def(const XiHandle<XiResFieldImp>& f) {
        return static_cast<XiFieldDef*>(f->GetDefinition()->type_def);
    }
};

TEST_F(ResFieldTest, APromptIsGivenAWidthFromItsLetters) {
    struct Case {
        const char* text;
        int32_t width;
    } cases[] = {{"Name", 48}, {"ID2", 50}, {"", 0}, {"a~b c", 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XiPromptWidthEstimate(XiString(c.text)), c.width);
        FieldPromptDef p;
        p.SetText(XiString(c.text));
        // SetText also stores the estimate as the width while width_given is unset, so \"Name\"
        // yields 48 without a Width property.
        EXPECT_EQ(p.width, c.width);
        p.width_given = true;
        p.SetText(XiString("WWW"));
        EXPECT_EQ(p.width, c.width) << "a given width stays";
    }
}

// A field already placed by PixelLeft refuses a prompt: message 3127 appears and the prompt text
// stays empty.
TEST_F(ResFieldTest, TheReaderSetsTheFieldAndReportsWhatItRefuses) {
    struct Case {
        const char* text;
        std::function<bool(XiResFieldImp&)> holds;
        // Message ids from the error group go here, XIN codes into the next member. Buffer(0)
        // shows the difference: it leaves the length at 1 and reports no message, but raises
        // kXiErrBufferLength.
        std::vector<int32_t> reported;
        std::vector<int32_t> xin;
    } cases[] = {
        {"Width(20)",
         [](XiResFieldImp& f) {
             // A single Width sets the definition's width and all three limits, which fixes the
             // field at 20.
             const XiFieldLimits& l = f.Limits();
             return Def(XiHandle<XiResFieldImp>(&f))->width == 20 && l.preferred_width == 20 &&
                    l.minimum_width == 20 && l.maximum_width == 20;
         },
         {},
         {}},
        {"Lines(3) MinLines(2)",
         [](XiResFieldImp& f) {
             // Lines(3) sets all three line limits, then MinLines(2) lowers the minimum alone,
             // leaving 2, 3 and 3.
             const XiFieldLimits& l = f.Limits();
             return l.preferred_lines == 3 && l.minimum_lines == 2 && l.maximum_lines == 3;
         },
         {},
         {}},
        {"PixelWidth(90) MaxWidth(4) InnerId(12)",
         [](XiResFieldImp& f) {
             return f.Limits().maximum_pixel_width == 90 && f.Limits().maximum_width == 4 &&
                    f.GetInnerId() == 12;
         },
         {},
         {}},
        {"Buffer(0)", [](XiResFieldImp& f) { return f.GetBufferLength() == 1; }, {}, {kXiErrBufferLength}},
        {"Frame(NoFrame) Button(LeftButton) Outside(false) Gap(3)",
         [](XiResFieldImp& f) {
             // NoFrame clears the 3D border and LeftButton sets both the button flag and its kind.
             // For Outside and Gap it is enough here that they are taken without a message.
             const XiFieldDef* d = Def(XiHandle<XiResFieldImp>(&f));
             return d->border_3d == 0 && d->has_button == 1 && d->button_kind == 1;
         },
         {},
         {}},
        {"Frame(Odd) Button(Odd)",
         [](XiResFieldImp& f) { return Def(XiHandle<XiResFieldImp>(&f))->border_3d == 1; },
         {602, 602},
         {}},
        {"Right(true) Bit256(true)",
         [](XiResFieldImp& f) { return f.HasAttributes(16) && f.HasAttributes(256); },
         {},
         {}},
        {"Junk(1) Prompt{Junk(2)}", [](XiResFieldImp& f) { return f.HasPrompt(); }, {618, 618}, {}},
        {"PixelLeft(5) Prompt{Text(\"Name\")}",
         [](XiResFieldImp& f) { return !f.HasPrompt() && f.GetPromptDef()->text.IsEmpty(); },
         {3127},
         {}},
        {"Prompt{Text(\"Name\") Id(4) Gap(3) Right(false)} Id(9)",
         [](XiResFieldImp& f) {
             // The width 48 is not in the text; it comes from the estimate for \"Name\".
             const FieldPromptDef* p = f.GetPromptDef();
             return f.HasPrompt() && std::string(p->text.c_str()) == "Name" && p->width == 48 && p->id == 4 &&
                    p->gap == 3 && !p->right_aligned && f.GetId() == 9;
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both places for errors are emptied, as either would otherwise carry entries over into
        // the next case.
        errors = XiMake<XiErrorGroupImp>(0);
        Errors().clear();
        auto f = Read(c.text);
        EXPECT_TRUE(c.holds(*f));
        EXPECT_EQ(IdsOf(errors), c.reported);
        EXPECT_EQ(Errors(), c.xin);
    }
}

TEST_F(ResFieldTest, AFlatFieldWithoutThe3DLookIsReported) {
    // The preference outlasts the field. With the look off, Bit32(false) still clears the
    // attribute but adds message 688; with it on, the same text passes quietly. The second half
    // also leaves the preference at 1 for later tests.
    xi_set_pref(kXiPref3DLook, 0);
    auto f = Read("Bit32(false)");
    EXPECT_FALSE(f->HasAttributes(32));
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{688});
    errors = XiMake<XiErrorGroupImp>(0);
    xi_set_pref(kXiPref3DLook, 1);
    Read("Bit32(false)");
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{});
}

TEST_F(ResFieldTest, BuildingThePromptPlacesALabelLeftOfTheField) {
    XiApplication app;
    struct Case {
        const char* name;
        // The inner id goes before the text for 0, after it for 1, and is left out for 2. Without
        // an InnerId nothing is added even for 1, as the mnemonic case shows.
        int32_t display;
        const char* definition;
        const char* shown;
        uint32_t mnemonic;
    } cases[] = {
        {"id after", 1, "InnerId(12) Prompt{Text(\"Name\")}", "Name (12)", 0},
        {"id before", 0, "InnerId(12) Prompt{Text(\"Name\")}", "12) Name", 0},
        {"no id shown", 2, "InnerId(12) Prompt{Text(\"Name\")}", "Name", 0},
        {"mnemonic", 1, "Prompt{Text(\"~Name\")}", "Name", 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.SetIdDisplay(c.display);
        auto form = XiMake<XiFormImp>(0);
        auto f = Read(c.definition);
        // The definition text gives no position, so it is set by hand before the prompt is built;
        // the label's place is worked out from these two values.
        Def(f)->pos_v = 16;
        Def(f)->pos_h = 100;
        form->AddChild(f);
        f->BuildPrompt(form);
        ASSERT_TRUE(f->IsPromptBuilt());
        // Building uses up the prompt definition; from here on the label is the place to look.
        EXPECT_EQ(f->GetPromptDef(), nullptr);
        ASSERT_TRUE(f->GetLabel().IsSet());
        const auto* label = static_cast<XiTextDef*>(f->GetLabel()->GetDefinition()->type_def);
        EXPECT_STREQ(label->text, c.shown) << "the marker is taken out";
        // The letter behind the marker ends up on the field, not on the label, and stays 0 when
        // the text has no marker.
        EXPECT_EQ(Def(f)->mnemonic, c.mnemonic);
        EXPECT_EQ(form->GetChildCount(), 2);
        // The label is as wide as the stored text's estimate, marker included.
        const int32_t width = XiPromptWidthEstimate(XiString(c.mnemonic ? "~Name" : c.shown));
        EXPECT_EQ(label->rect.top, 16);
        EXPECT_EQ(label->rect.bottom, 24);
        // The label ends 8 before the field. For the plain \"Name\", 48 wide, that puts its right
        // edge at 92 and its left edge at 44.
        EXPECT_EQ(label->rect.right, 100 - 8);
        EXPECT_EQ(label->rect.left, 100 - 8 - width);
        EXPECT_TRUE(f->GetLabel()->HasAttributes(16)) << "right-aligned by default";
        f->BuildPrompt(form);
        EXPECT_EQ(form->GetChildCount(), 2) << "built once";
    }
}

TEST_F(ResFieldTest, APromptIsLeftUnbuiltWhenThereIsNoneOrPromptsAreOff) {
    auto form = XiMake<XiFormImp>(0);
    auto none = Read("Id(3)");
    none->BuildPrompt(form);
    EXPECT_EQ(none->GetPromptDef(), nullptr) << "nothing to build: the definition goes";
    EXPECT_FALSE(none->IsPromptBuilt());

    // Unlike the case above, a prompt held back by the switch keeps its definition, and the form
    // gains no label.
    SetFieldPromptsEnabled(false);
    auto off = Read("Prompt{Text(\"Name\")}");
    form->AddChild(off);
    off->BuildPrompt(form);
    EXPECT_FALSE(off->IsPromptBuilt());
    EXPECT_NE(off->GetPromptDef(), nullptr);
    EXPECT_EQ(form->GetChildCount(), 1);
}

TEST_F(ResFieldTest, InABoxThePromptSpacerAndFieldFormARow) {
    auto parent = XiMake<XiFormImp>(0);
    auto f = Read("Prompt{Text(\"Name\") Gap(6)}");
    parent->AddChild(f);
    XiHandle<XiControlImp> target;
    // Asking for the target creates the label and the spacer and puts the row together, without a
    // call to BuildPrompt.
    f->GetFocusTarget(target, parent);
    ASSERT_TRUE(target.HoldsKind<XiBoxImp>());
    ASSERT_EQ(target->GetChildCount(), 3);
    XiHandle<XiControlImp> child;
    target->GetChild(child, 0);
    EXPECT_EQ(child.Get(), f->GetLabel().Get());
    EXPECT_EQ(child->GetHorizontalAlignment(), 1);
    EXPECT_EQ(child->GetVerticalAlignment(), 2);
    target->GetChild(child, 1);
    EXPECT_EQ(child.Get(), f->GetSpacer().Get());
    // Preferred and maximum width are both the prompt's Gap, so the spacer does not grow when the
    // row gets wider.
    EXPECT_EQ(f->GetSpacer()->GetLayoutSizes().preferred_width, 6);
    EXPECT_EQ(f->GetSpacer()->GetLayoutSizes().maximum_width, 6);
    target->GetChild(child, 2);
    EXPECT_EQ(child.Get(), f.Get());
    EXPECT_EQ(parent->GetChildCount(), 3) << "the field, the spacer and the box; the label joins later";

    XiHandle<XiControlImp> plain;
    auto noPrompt = Read("Id(2)");
    // With no prompt there is nothing to wrap, and the field itself is the target.
    noPrompt->GetFocusTarget(plain, parent);
    EXPECT_EQ(plain.Get(), noPrompt.Get());
}

TEST_F(ResFieldTest, HidingAndDisablingReachTheBuiltPrompt) {
    XiApplication app;
    auto form = XiMake<XiFormImp>(0);
    auto f = Read("Prompt{Text(\"Name\")}");
    form->AddChild(f);
    XiHandle<XiControlImp> target;
    // This call makes the spacer, so it has to come first for the checks on GetSpacer below.
    f->GetFocusTarget(target, form);
    f->BuildPrompt(form);
    f->SetShown(false);
    EXPECT_FALSE(f->GetLabel()->IsShownItself());
    EXPECT_FALSE(f->GetSpacer()->IsShownItself());
    f->SetEnabled(false);
    EXPECT_FALSE(f->GetLabel()->IsEnabled());
    // The flag counts at the moment SetEnabled runs. Disabling reached the label while the flag
    // had its initial value; now the field is enabled again and the label stays as it was.
    app.SetAppFlag(false);
    f->SetEnabled(true);
    EXPECT_FALSE(f->GetLabel()->IsEnabled()) << "the label follows only while the application's flag is set";
}

} // namespace
} // namespace xi_test
