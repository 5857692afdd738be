/*
 * Opens three runtime windows whose definitions handle events by number, posts events from the
 * application's root context and reads each window's own variables to see which handler took the
 * text. The action makers are global state, so they are cleared and registered before the windows
 * are built and cleared again at the end.
 */
#include <gtest/gtest.h>

#include "actions/util/event_actions.h"
#include "actions/util/registration.h"
#include "script/model/action_factory.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using namespace wintest;

class UserEventTest : public WindowTest {};

TEST_F(UserEventTest, EveryRuntimeWindowRunsItsFirstHandlerOfTheEvent) {
    ClearActionMakers();
    ASSERT_TRUE(RegisterUtilityActions());
    const auto handler = [](int32_t id, const char* variable) {
        return Composite(kXiKwUserEventHandler,
                         {Int(kXiKwUserEventId, id), Expr(kXiKwUserEventText, variable)});
    };
    // The first window handles 7 twice, the second handles it behind a handler of 8, and the third
    // only handles 9. One post of 7 thus tells the first matching handler from the first handler
    // in the list.
    XiHandle<XiCvWindowImp> first = Build({handler(7, "got"), handler(7, "again")}, "First");
    XiHandle<XiCvWindowImp> second = Build({handler(8, "other"), handler(7, "got")}, "Second");
    XiHandle<XiCvWindowImp> third = Build({handler(9, "got")}, "Third");
    for (const auto& window : {first, second, third}) {
        for (const char* name : {"got", "again", "other"})
            AddVariable(window->GetContext(), name, XiValue(""));
        ASSERT_TRUE(window->Show());
    }

    const XiResVariableContext root(application->GetRootContext());
    const auto post = [&](int32_t event, const char* text) {
        XiResource reader = PropertyReader(Composite(3853, {Int(3579, event), Str(3854, text)}), readErrors);
        XiResAction action;
        MakeAction(action, *reader, root);
        ASSERT_TRUE(action.IsSet());
        action->Bind(root);
        // Runs in the root context, not in a window's, so the event has to find the windows by
        // itself.
        EXPECT_EQ(action->Execute(root, XiValue()), kXiExecuteGoOn);
    };
    post(7, "seven");
    EXPECT_STREQ(ValueOf(first->GetContext(), "got").AsString().c_str(), "seven");
    EXPECT_STREQ(ValueOf(first->GetContext(), "again").AsString().c_str(), "") << "only the first handler";
    EXPECT_STREQ(ValueOf(second->GetContext(), "got").AsString().c_str(), "seven");
    EXPECT_STREQ(ValueOf(second->GetContext(), "other").AsString().c_str(), "");
    EXPECT_STREQ(ValueOf(third->GetContext(), "got").AsString().c_str(), "") << "no handler of the event";
    // An event no window handles changes nothing.
    post(42, "none");
    EXPECT_STREQ(ValueOf(first->GetContext(), "got").AsString().c_str(), "seven");
    EXPECT_TRUE(Messages().empty());
    ClearActionMakers();
}

} // namespace
