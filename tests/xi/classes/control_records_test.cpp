#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/control.h"
#include "xi/lib/access.h"

namespace xi_test {
namespace {

// A control over a definition record, as a kind's constructor makes one.
class RecordControl : public XiControlImp {
    XI_TYPE_OWN(RecordControl)

public:
    explicit RecordControl(XiObjDef* def) : XiControlImp(def) {}
    void GetRect(XiRect& out) const override { out = {}; }
};

using ControlRecordsTest = XiLibTest;

std::string TextOf(const XiControlImp& control) {
    XiString text;
    control.GetText(text);
    return text.c_str();
}

TEST_F(ControlRecordsTest, BeforeCreationTheDefinitionIsReadAndEditedByType) {
    XiObjDef* def = ItfDef();
    XiObjDef* form = FormDef(def, 2);
    XiObjDef* field = FieldDef(form, 3, {});
    XiObjDef* box = ContainerDef(def, 4, {0, 0, 30, 400});
    XiObjDef* button = ButtonDef(def, 5, kXiBtnPush, "OK", {});
    XiObjDef* line = LineDef(def, 6, {5, 5}, {5, 50});
    XiObjDef* text = TextDef(def, 7, "Name", {});
    // The root owns the definition tree and is destroyed after the others.
    auto root = XiMake<RecordControl>(def);
    auto c = [](XiObjDef* d) { return XiMake<RecordControl>(d); };
    auto formC = c(form), fieldC = c(field), boxC = c(box), buttonC = c(button), lineC = c(line),
         textC = c(text);
    EXPECT_EQ(button->app_data, reinterpret_cast<uintptr_t>(buttonC.Get()))
        << "the definition names its control";

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> holds;
        int32_t error; // 0: none
    } const cases[] = {
        {"text of a button goes into the definition", [&] { buttonC->SetText("Cancel"); },
         [&] { return TextOf(*buttonC) == "Cancel"; }, 0},
        {"a container has no text to set", [&] { boxC->SetText("x"); }, [] { return true; },
         kXiErrNoTextToSet},
        {"a form has no text to read", [] {}, [&] { return TextOf(*formC).empty(); }, kXiErrNoTextWord},
        {"a form has no attribute word", [] {}, [&] { return formC->GetAttributes() == 0; },
         kXiErrNoAttributeWord},
        {"nor one to set", [&] { formC->SetAttributes(65); }, [] { return true; }, kXiErrNoAttributeToSet},
        {"attribute bits of a text",
         [&] { textC->SetAttributes(0x41), textC->SetAttributeBits(0x40, false); },
         [&] { return static_cast<XiTextDef*>(text->type_def)->attrib == 0x1 && textC->HasAttributes(1); },
         0},
        {"a field's top is its position's first word", [&] { fieldC->SetDefTop(24); },
         [&] { return static_cast<XiFieldDef*>(field->type_def)->pos_v == 24; }, 0},
        {"a field has no bottom", [&] { fieldC->SetDefBottom(9); }, [] { return true; },
         kXiErrNoDefinitionWord},
        {"a field has no pixel right", [&] { fieldC->SetPixelRight(9); }, [] { return true; },
         kXiErrNoPixelWord},
        {"a line's pixel right is its second point's", [&] { lineC->SetPixelRight(77); },
         [&] { return static_cast<XiLineDef*>(line->type_def)->pixel_point2.horizontal == 77; }, 0},
        {"a container's left", [&] { boxC->SetDefLeft(16); },
         [&] { return static_cast<XiContainerDef*>(box->type_def)->rect.left == 16; }, 0},
        {"the id is the definition's", [&] { buttonC->SetId(55); },
         [&] { return button->cid == 55 && buttonC->GetId() == 55; }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Errors().clear();
        k.act();
        EXPECT_TRUE(k.holds());
        EXPECT_EQ(Errors(), k.error ? std::vector<int32_t>{k.error} : std::vector<int32_t>{});
    }
    EXPECT_FALSE(buttonC->IsCreated());
}

TEST_F(ControlRecordsTest, OnceCreatedTheObjectAnswersAndTheDefinitionWordsAreClosed) {
    XiObjDef* def = ItfDef();
    XiObjDef* button = ButtonDef(def, 5, kXiBtnPush, "OK", {10, 10, 30, 80});
    auto buttonC = XiMake<RecordControl>(button);
    XiObj* itf = Make(def);
    ASSERT_NE(itf, nullptr);
    XiObj* obj = Child(itf, 0);
    ASSERT_EQ(obj->app_data, reinterpret_cast<uintptr_t>(buttonC.Get()));
    buttonC->AttachCObject(obj);
    EXPECT_TRUE(buttonC->IsCreated());
    EXPECT_EQ(buttonC->GetDefinition(), nullptr);
    EXPECT_EQ(buttonC->GetId(), 5);
    buttonC->SetText("Go");
    EXPECT_EQ(TextOf(*buttonC), "Go");
    buttonC->SetAttributeBits(1, false);
    EXPECT_FALSE(buttonC->HasAttributes(1));
    EXPECT_EQ(xi_get_attrib(obj) & 1, 0u);

    Errors().clear();
    buttonC->SetDefTop(3);
    buttonC->SetPixelTop(3);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrDefinitionCreated, kXiErrPixelCreated}));
}

} // namespace
} // namespace xi_test
