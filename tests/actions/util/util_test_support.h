#pragma once

// Fixtures of the utility statements' tests: statements read from script
// text under a schema of their own, inside plain statement groups, bound
// and run in the runtime application's root context, in a fresh temporary
// folder that is current while the test runs.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "actions/util/registration.h"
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

namespace utiltest {

// The whole text of the file; empty when it cannot be read.
inline std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One statement of the schema: its name, type code and expression properties.
struct StatementDef {
    const char* name;
    XiResKeywordId code;
    std::vector<std::pair<const char*, XiResKeywordId>> properties; // none: the node's own value
};

// A group schema holding the statements.
inline XiHandle<XiResCompositePropertyImp> GroupSchema(const std::vector<StatementDef>& statements) {
    auto group = XiMake<XiResCompositePropertyImp>(XiString("Group"), 1030);
    group->SetRepeatable(true);
    for (const StatementDef& s : statements) {
        if (s.properties.empty()) {
            group->AddProperty(dbtest::Simple(s.name, s.code, kXiKindExpression), 1);
            continue;
        }
        auto statement = XiMake<XiResCompositePropertyImp>(XiString(s.name), s.code);
        statement->SetRepeatable(true);
        for (const auto& [name, id] : s.properties)
            statement->AddProperty(dbtest::Simple(name, id, kXiKindExpression), 1);
        group->AddProperty(XiResProperty(statement), 1);
    }
    return group;
}

class UtilActionsTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_TRUE(actiontest::RegisterGroupStatements());
        ASSERT_TRUE(RegisterUtilityActions());
        notes = XiMake<XiErrorGroupImp>(0);
        SetActionNoteErrors(XiError(notes));
    }
    void TearDown() override {
        SetActionNoteErrors(XiError());
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        RuntimeTest::TearDown();
    }
    // The group of the text, read under the schema and bound in the root
    // context; reading errors are kept in readErrors.
    XiResAction Group(const std::string& text, const XiHandle<XiResCompositePropertyImp>& schema) {
        readErrors->Clear();
        return actiontest::LoadGroup(text, schema, XiMake<XiResVariableContextImp>(), readErrors,
                                     RootScope());
    }
    // The group's first statement.
    static XiResAction First(const XiResAction& group) { return actiontest::FirstOf(group); }
    // Runs the action with a result receiver of the action's result type.
    XiValue Call(const XiResAction& action) {
        XiValue result(action->GetResultType());
        EXPECT_EQ(action->Execute(RootScope(), result), kXiExecuteGoOn);
        return result;
    }
    XiResVariableContext RootScope() { return XiResVariableContext(application->GetRootContext()); }
    void Declare(const char* name, int32_t type, const XiValue& value = XiValue()) {
        auto variable = XiMake<XiResVariableImp>(XiString(name), XiMake<XiValueTypeImp>(type));
        if (value.IsSet())
            XiValue(variable->GetValueHandle()).AssignValue(value);
        ASSERT_TRUE(Root().AddVariable(variable, false));
    }
    // An Array variable of VarString elements holding the texts.
    void DeclareTexts(const char* name, const std::vector<const char*>& texts) {
        auto type = XiValueType(new XiValueTypeImp(XiString(), kXiTypeArray, 0));
        type->SetLength(static_cast<int32_t>(texts.size()));
        type->SetElementType(XiMake<XiValueTypeImp>(kXiTypeVarString));
        auto variable = XiMake<XiResVariableImp>(XiString(name), type);
        const XiValue& value = variable->GetValueHandle();
        for (size_t i = 0; i < texts.size(); ++i)
            XiValue(value->GetElement(static_cast<int32_t>(i))).AssignValue(XiValue(texts[i]));
        ASSERT_TRUE(Root().AddVariable(variable, false));
    }
    XiValue Value(const char* name) {
        XiHandle<XiVariableImp> variable;
        Root().LookupVariable(variable, XiString(name));
        return variable.IsSet() ? XiValue(variable->GetValueHandle()) : XiValue();
    }
    // "code message" of each error the group collected.
    static std::vector<std::string> Messages(const XiErrorGroupImp& group) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < group.GetErrorCount(); ++i)
            out.push_back(std::to_string(group.GetErrorAt(i)->GetCode()) + " " +
                          group.GetErrorAt(i)->GetMessage().c_str());
        return out;
    }
    const std::string& Folder() const { return folder_; }

    XiHandle<XiErrorGroupImp> readErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> notes;
};

// The tools a test needs; missing, the test is skipped, or fails under CI.
inline bool HaveTool(const char* command) {
    const std::string probe = std::string("command -v ") + command + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}
#define UTIL_REQUIRE(condition, what)                                                                        \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            if (std::getenv("CI"))                                                                           \
                FAIL() << what << " is missing";                                                             \
            GTEST_SKIP() << what << " is missing";                                                           \
        }                                                                                                    \
    } while (0)

// Runs the shell command; its exit status and its output (stdout and stderr).
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
    std::string text;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A test peer: a program started for one test that prints the port it
// listens on as its first line of output; stopped when the object goes.
class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { Stop(); }

    // Starts the program with its arguments and waits up to ten seconds for
    // its port; false (the program stopped) when none came.
    bool Start(const std::vector<std::string>& arguments) {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        pollfd wait{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&wait, 1, 10000) > 0) {
            char buffer[256];
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            line.append(buffer, static_cast<size_t>(got));
        }
        ::close(out[0]);
        port_ = std::atoi(line.c_str());
        if (port_ <= 0)
            Stop();
        return port_ > 0;
    }
    int Port() const { return port_; }
    void Stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace utiltest
