#include "runtime/controls/field_control.h"

#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"

namespace {

using namespace shown;

// The names of the variables the window's context reports at the next pass.
std::vector<std::string> NextPass(XiCvContextImp& context) {
    XiChangedVariableList changes;
    (void)context.CollectChanges(changes);
    std::vector<std::string> names;
    for (int32_t i = 0; i < changes.GetCount(); ++i)
        names.emplace_back(changes.At(i)->GetName().c_str());
    return names;
}

// A user's edit counts as a change of the field's variable even when the
// value it leaves equals the one before (the value comparison sees none);
// the field that had the focus before reports its edit at the next pass,
// and each edit is reported once.
TEST_F(ShownControlsTest, AnEditedFieldReportsItsVariableOnceAtTheNextPass) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3021, 40,
                      {Control(3122, 42, {Int(1554, 12), Int(1555, 8), Expr(3495, "N")}),
                       Control(3122, 43, {Int(1554, 12), Int(1555, 8), Expr(3495, "M")})})},
             {{"N", XiValue(int32_t{3})}, {"M", XiValue(int32_t{4})}});
    XiCvContextImp& context = *window->GetContext();
    auto* n = Find<XiCvFieldImp>(window, 42);
    auto* m = Find<XiCvFieldImp>(window, 43);
    ASSERT_TRUE(n && m);
    XiObj* itf = window->GetCvInterface().GetCObject();
    const auto focus = [&](int32_t id) {
        (void)xi_focus_set(xi_get_obj(itf, id), 0);
        const XiObj* now = xi_get_focus(itf);
        ASSERT_EQ(now ? now->cid : -1, id);
    };
    const auto edit = [](XiCvFieldImp* field) { field->OnChange(XiHandle<XiControlImp>(field)); };
    (void)NextPass(context); // the values the window opened with

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> reported;
    } const steps[] = {
        {"the focus arrives, nothing edited", [&] { focus(42); }, {}},
        {"the user leaves the same value", [&] { edit(n); }, {"N"}},
        {"reported once", [] {}, {}},
        {"edited, then the focus moves on", [&] { edit(n); focus(43); }, {"N"}},
        {"the previous field is forgotten", [] {}, {}},
        {"both edited between two passes", [&] { edit(m); focus(42); edit(n); }, {"N", "M"}},
        {"a program's text is no edit", [&] { n->ShowValue(); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(NextPass(context), step.reported);
    }
    EXPECT_EQ(m->GetFieldValueObject()->variable->GetName().CompareString(XiString("M"), true), 0);
    EXPECT_TRUE(window->Close(true));
}

} // namespace
