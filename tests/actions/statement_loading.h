#pragma once

// What the statement tests of the action folders share: the statement
// registry made ready for groups, a group read from text and bound, its
// first statement, and the open databases closed after a test.

#include <gtest/gtest.h>

#include <string>

#include "db/core/db_context.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/db/core/db_test_support.h"

namespace actiontest {

// Clears the statement makers and registers the group (1030) and the
// script's own statements; the test registers its folder's next. False
// when a registration failed.
[[nodiscard]] inline bool RegisterGroupStatements() {
    ClearActionMakers();
    return XiResActionGroupImp::Register(1030) && RegisterScriptStatements();
}

// The group of the text, read under the schema in the reading context
// (reading errors into errors), made for and bound in the running context.
// Empty, with a failed expectation, when none was made.
inline XiResAction LoadGroup(const std::string& text, const XiHandle<XiResCompositePropertyImp>& schema,
                             const XiResVariableContext& reading, const XiHandle<XiErrorGroupImp>& errors,
                             const XiResVariableContext& running) {
    auto reader = dbtest::ReaderOf(text, schema, reading, errors);
    XiResAction group;
    MakeGroupAction(group, *reader, running);
    EXPECT_TRUE(group.IsSet()) << text;
    if (group.IsSet())
        group->Bind(running);
    return group;
}

// The group's first statement; empty when the group has none.
inline XiResAction FirstOf(const XiResAction& group) {
    XiResAction first;
    if (group.IsSet())
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
    return first;
}

// Closes every open database of the context, discarding its changes.
inline void CloseOpenDatabases(XiDbContextImp& context) {
    for (int32_t i = 0; i < context.GetDatabaseCount(); ++i)
        if (context.DatabaseAt(i)->IsOpen())
            (void)context.DatabaseAt(i)->CloseDiscard(true);
}

} // namespace actiontest
