#pragma once

// Statements of rows, lists, query fields and configuration files run in
// runtime windows over the offscreen main frame, against Items (Id, A, B;
// key Id) of a file database of the newer kind in a temporary folder: the
// statements are made in a window's context, as the window's definition
// makes them, bound and run there; message texts show their id and
// arguments.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "actions/flow/flow_actions.h"
#include "runtime/controls/registration.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"
#include "xi/list/list_record.h"

namespace liststatements {

using namespace listtest;

class StatementTexts : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {628, "628 %s"},      {2029, "2029 %s"}, {3033, "3033 %d"}, {3052, "3052 %s %s"},
            {3081, "3081 %s %s"}, {3017, "3017 %s"}, {3039, "3039"},    {3018, "3018 %s"}};
        const auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

class ListStatementsTest : public ListTest {
protected:
    static void SetUpTestSuite() {
        static const bool registered = (RegisterRuntimeControls(), RegisterRuntimeControlMakers(), true);
        (void)registered;
    }
    void SetUp() override {
        ListTest::SetUp();
        XiStringTableAppend(new StatementTexts);
        ClearActionMakers();
        ASSERT_TRUE(RegisterScriptStatements());
        ASSERT_TRUE(RegisterFlowActions());
    }
    void TearDown() override {
        ClearActionMakers();
        ListTest::TearDown();
    }
    // The statement of the property made in the window's context and bound there.
    XiResAction Make(const Prop& property, const XiHandle<XiCvWindowImp>& window) {
        XiResource reader = PropertyReader(property, readErrors);
        XiResAction action;
        const XiResVariableContext context(window->GetContext());
        MakeAction(action, *reader, context);
        EXPECT_TRUE(action.IsSet());
        if (action.IsSet())
            action->Bind(context);
        return action;
    }
    static ExecuteStatus Run(const XiResAction& action, const XiHandle<XiCvWindowImp>& window,
                             const XiValue& result = XiValue()) {
        return action->Execute(XiResVariableContext(window->GetContext()), result);
    }
    // Runs a statement of a Boolean result in the window; the result.
    static bool Answer(const XiResAction& action, const XiHandle<XiCvWindowImp>& window) {
        XiValue result(false);
        EXPECT_EQ(Run(action, window, result), kXiExecuteGoOn);
        return result.AsBoolean();
    }
    // A shown window of one list (id 7) over Items with a column per field
    // (ids 11, 12, 13 of Id, A, B) and the properties.
    XiCvListImp* ShowList(XiHandle<XiCvWindowImp>& window, std::vector<Prop> properties = {}) {
        properties.insert(properties.begin(), {Text(3008, "Items"), Int(1731, 300), Int(1732, 220)});
        XiCvListImp* list = ReadList(std::move(properties), window);
        if (!list)
            return nullptr;
        list->AddMember(XiMake<XiCvColumnImp>(11, 6, XiString("Id")));
        list->AddMember(XiMake<XiCvColumnImp>(12, 6, XiString("A")));
        list->AddMember(XiMake<XiCvColumnImp>(13, 6, XiString("B")));
        EXPECT_TRUE(window->Show());
        return list;
    }
    // The ids of the list's shown columns, in order.
    static std::vector<int32_t> ShownIds(XiCvListImp& list) {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < list.GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            list.GetChild(child, i);
            ids.push_back(child.IsSet() ? child->GetId() : -1);
        }
        return ids;
    }
    // The ids of the view's records in its order.
    static std::vector<int32_t> ViewIds(const XiDbView& view) {
        std::vector<int32_t> ids;
        XiDbRowGroup record;
        for (bool more = view->First(record); more && record.IsSet();) {
            ids.push_back(record->GetFirstRow()->ColumnAt(0)->GetValue().AsLong());
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        return ids;
    }
};

} // namespace liststatements
