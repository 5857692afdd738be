#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "actions/flow/flow_actions.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"
#include "script/actions/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"
#include "tests/actions/statement_loading.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xi/classes/disk_files.h"

namespace flowtest {

// Runs statements of the system actions in the root context, with the
// actions' error receiver collecting what they report.
class SystemActionsTest : public runtimetest::RuntimeTest {
protected:
    // The statements the test writes, under a group.
    virtual XiHandle<XiResCompositePropertyImp> Schema() = 0;

    void SetUp() override {
        RuntimeTest::SetUp();
        ClearActionMakers();
        ASSERT_TRUE(RegisterScriptStatements());
        ASSERT_TRUE(RegisterFlowActions());
        GetActionErrors(savedErrors);
        SetActionErrors(reported);
        SetActionNoteErrors(notes);
        RegisterDiskProtocol();
    }
    void TearDown() override {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        SetActionErrors(savedErrors);
        SetActionNoteErrors(XiError());
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        RuntimeTest::TearDown();
    }
    // A new empty folder of the test's own under the temporary folder,
    // removed again at the end of the test.
    std::string MakeFolder(const char* name) {
        folder = testing::TempDir() + name + "_" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }
    XiResAction Group(const std::string& text) {
        return actiontest::LoadGroup(text, Schema(), XiMake<XiResVariableContextImp>(), readErrors,
                                     XiResVariableContext(application->GetRootContext()));
    }
    // Runs the one statement of the text, answering into result.
    ExecuteStatus Run(const std::string& text, const XiValue& result = XiValue()) {
        XiResAction group = Group(text);
        XiResAction statement;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(statement, 0);
        EXPECT_TRUE(statement.IsSet()) << text;
        if (statement.IsEmpty())
            return kXiExecuteGoOn;
        return statement->Execute(XiResVariableContext(application->GetRootContext()), result);
    }
    void Declare(const char* name, int32_t type, const XiValue& value) {
        Root().RemoveVariable(XiString(name));
        auto variable = XiMake<XiResVariableImp>(XiString(name), XiMake<XiValueTypeImp>(type));
        XiValue(variable->GetValueHandle()).AssignValue(value);
        ASSERT_TRUE(Root().AddVariable(variable, false));
    }
    XiValue Value(const char* name) {
        XiHandle<XiVariableImp> variable;
        Root().LookupVariable(variable, XiString(name));
        return variable.IsSet() ? XiValue(variable->GetValueHandle()) : XiValue();
    }
    // The texts reported since the last call, joined by '|'.
    std::string Reported() {
        std::string out;
        for (int32_t i = 0; i < reported->GetErrorCount(); ++i)
            out += (out.empty() ? "" : "|") + std::string(reported->GetErrorAt(i)->GetMessage().c_str());
        reported->Clear();
        return out;
    }

    XiHandle<XiErrorGroupImp> readErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> reported = XiMake<XiErrorGroupImp>(0); // the actions' error receiver
    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>(0);    // the action note receiver
    XiError savedErrors;
    std::string folder; // MakeFolder's, empty without one
};

} // namespace flowtest
