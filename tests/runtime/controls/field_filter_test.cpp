// Field filters showing a view's filter as script text, and the
// field-filter action setting it from a text.
#include "runtime/controls/field_filter.h"
#include "tests/runtime/controls/field_test_support.h"

namespace {

using namespace fieldtest;

class FieldFilterTest : public FieldWindowTest {
protected:
    // A window over the record with the view ItemsView of the record's
    // group, and the controls.
    XiHandle<XiCvWindowImp> OpenWithView(const std::vector<Prop>& controls) {
        XiHandle<XiCvWindowImp> window = OpenOver(controls, {{"T", XiValue("")}}, false);
        view = XiMake<XiDbViewImp>(group);
        view->SetNameOnly(XiString("ItemsView")); // its row keeps the name Shown
        view->Bind(XiResScope(window->GetContext().Get()));
        window->GetContext()->AddViewScope(view);
        EXPECT_TRUE(window->Show());
        return window;
    }
    // The action of the properties, bound in the window's context.
    XiHandle<XiCvActionFieldFilterImp> Action(const XiHandle<XiCvWindowImp>& window, std::vector<Prop> properties) {
        XiResource node = Definition({Composite(3182, std::move(properties))}, readErrors);
        EXPECT_TRUE(node->NextInOrder());
        auto action = XiMake<XiCvActionFieldFilterImp>(*node);
        action->Bind(XiResVariableContext(window->GetContext().Get()));
        return action;
    }
    // Runs the action with the text in T; its Boolean result.
    bool Run(const XiHandle<XiCvWindowImp>& window, XiCvActionFieldFilterImp& action, const char* text) {
        XiValue(ValueOf(window->GetContext(), "T")).AssignValue(XiValue(text));
        XiValue result(false);
        EXPECT_EQ(action.Execute(XiResVariableContext(window->GetContext().Get()), result), kXiExecuteGoOn);
        return result.AsBoolean();
    }
    static std::string FilterText(XiDbViewImp& view) {
        XiString text;
        if (view.UserFilterRef().IsSet())
            view.UserFilterRef()->ToTextAs(text, 0);
        return text.c_str();
    }
    XiDbView view;
};

TEST_F(FieldFilterTest, EveryFieldFilterOnTheViewShowsTheFilterTheActionSet) {
    XiHandle<XiCvWindowImp> window = OpenWithView(
        {Control(3183, 50, {Text(3152, "ItemsView")}), Control(3183, 51, {Text(3350, "ItemsView")})});
    auto* first = Find<XiCvFieldFilterImp>(window, 50);
    auto* second = Find<XiCvFieldFilterImp>(window, 51);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetView().Get(), view.Get());
    XiHandle<XiCvActionFieldFilterImp> action = Action(window, {Expr(3495, "T"), Text(3152, "ItemsView")});
    EXPECT_TRUE(Run(window, *action, "Shown.Qty > 3"));
    const std::string shown = FilterText(*view);
    EXPECT_NE(shown.find("Qty"), std::string::npos) << shown;
    EXPECT_EQ(Shown(*first), shown);
    EXPECT_EQ(Shown(*second), shown);

    EXPECT_FALSE(Run(window, *action, "Shown.Qty >")) << "a text that does not read";
    EXPECT_FALSE(Run(window, *action, "Shown.Nothing > 1")) << "a text that does not bind";
    EXPECT_EQ(FilterText(*view), shown) << "neither changes the filter";
    EXPECT_TRUE(Run(window, *action, "Shown.Qty < 9")) << "earlier errors do not refuse a good text";
    EXPECT_TRUE(Run(window, *action, ""));
    EXPECT_EQ(FilterText(*view), "") << "an empty text removes the filter";
    EXPECT_EQ(Shown(*first), "");
}

TEST_F(FieldFilterTest, AFieldFilterRegistersOneClientForAsLongAsItLives) {
    XiHandle<XiCvWindowImp> window = OpenWithView({Control(3183, 50, {Text(3152, "ItemsView")})});
    auto* field = Find<XiCvFieldFilterImp>(window, 50);
    ASSERT_NE(field, nullptr);
    const int32_t before = view->GetClientCount();
    for (int i = 0; i < 3; ++i)
        SendHookEvent(*field, [](XiCvHookImp& hook) { hook.Refresh(); });
    EXPECT_EQ(view->GetClientCount(), before) << "the refreshes add no client";
    ASSERT_TRUE(window->Close(true));
    window.Reset();
    plat::PumpUntilIdle();
    EXPECT_EQ(view->GetClientCount(), before - 1) << "none once the field is gone";
}

TEST_F(FieldFilterTest, DefinitionErrorsOfTheViewNameAndTheItems) {
    XiHandle<XiCvWindowImp> window = OpenWithView({Control(3183, 50, {Text(3350, "ItemsView"), Text(3152, "Other")})});
    auto* field = Find<XiCvFieldFilterImp>(window, 50);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetView().Get(), view.Get()) << "the first name stays";
    EXPECT_EQ(MessagesOf(*readErrors), (std::vector<std::string>{"101 3079"}));
    readErrors->Clear();
    XiHandle<XiCvActionFieldFilterImp> action =
        Action(window, {Text(3350, "ItemsView"), Text(3152, "Other"),
                        Composite(2130, {Text(3664, "Shown"), Expr(3495, "T"), Text(3664, "Elsewhere"),
                                         Expr(3495, "T")})});
    EXPECT_EQ(MessagesOf(*readErrors), (std::vector<std::string>{"101 3079", "101 2115 Elsewhere"}));
}

} // namespace
