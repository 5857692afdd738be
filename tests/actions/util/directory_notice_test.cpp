/*
 * Runs the directory-changing statement against two open windows and counts how often a control in
 * each is told about it. The counters must rise together, whether or not the change succeeded.
 */
#include <gtest/gtest.h>

#include "actions/util/file_actions.h"
#include "actions/util/registration.h"
#include "script/model/action_factory.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using namespace wintest;

// A control that counts the notices of a changed current directory, as a
// folder list would read its folder again.
class FolderList : public XiControlImp {
    XI_TYPE_KIND(FolderList, XiControlImp)

public:
    using XiControlImp::XiControlImp;
    void OnDirectoryChanged() override { ++notices; }
    int notices = 0;
};

class DirectoryNoticeTest : public WindowTest {};

// The first case names the directory already current, the second one that cannot be entered. The
// result tells them apart, but both leave the counters one higher, so they read 1 and then 2.
TEST_F(DirectoryNoticeTest, EveryOpenWindowsControlsHearOfADirectoryChangeEvenAFailedOne) {
    ClearActionMakers();
    ASSERT_TRUE(RegisterUtilityActions());
    XiHandle<XiCvWindowImp> first = Build({}, "First");
    XiHandle<XiCvWindowImp> second = Build({}, "Second");
    // Both controls may carry id 7 because they live in different windows.
    auto inFirst = XiMake<FolderList>(xi_test::RectDef(nullptr, 7, XiRect{1, 1, 5, 5}));
    auto inSecond = XiMake<FolderList>(xi_test::RectDef(nullptr, 7, XiRect{1, 1, 5, 5}));
    first->GetInterface()->AddChild(inFirst);
    second->GetInterface()->AddChild(inSecond);
    ASSERT_TRUE(first->Show());
    ASSERT_TRUE(second->Show());

    const struct {
        const char* directory;
        bool changed;
    } cases[] = {{".", true}, {"/nowhere/at/all", false}};
    const XiResVariableContext root(application->GetRootContext());
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        XiResource reader = PropertyReader(Str(3466, c.directory), readErrors);
        XiResAction action;
        MakeAction(action, *reader, root);
        ASSERT_TRUE(action.IsSet());
        action->Bind(root);
        XiValue result(action->GetResultType());
        // A failed change does not stop the script; failure shows just in the boolean result.
        EXPECT_EQ(action->Execute(root, result), kXiExecuteGoOn);
        EXPECT_EQ(result.AsBoolean(), c.changed);
        ++expected;
        EXPECT_EQ(inFirst->notices, expected);
        EXPECT_EQ(inSecond->notices, expected);
    }
    // The makers are shared state outside the fixture, so they are emptied again for later tests.
    ClearActionMakers();
}

} // namespace
