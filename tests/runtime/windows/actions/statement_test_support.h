#pragma once

// What the tests of the control, progress and status-bar statements share:
// a note receiver that keeps every message, message texts that show their
// id and arguments, and a fixture that makes statements from definitions
// and runs them in a context.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "tests/runtime/windows/window_fixture.h"

namespace stmttest {

using namespace wintest;

// A receiver that keeps every message it is given, as "code text".
class Kept : public XiErrorImp {
public:
    bool Report(int32_t code, const XiString& message) override {
        XiErrorImp::Report(code, message);
        messages.push_back(std::to_string(code) + " " + message.c_str());
        return true;
    }
    std::vector<std::string> messages;
};

// The messages of these statements, showing their id and arguments.
class StatementIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {3035, "3035"}, {3117, "3117"},    {3124, "3124"}, {3044, "3044 %d"},
            {3107, "3107"}, {3118, "3118 %s"}, {3132, "3132"}, {3280, "3280 %s"}};
        auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

// The statement made from the property in the context (reading errors
// into errors) and bound there; empty, with a failed expectation, when none
// was made.
inline XiResAction MakeBound(const Prop& property, const XiCvContext& context, const XiError& errors) {
    XiResource reader = PropertyReader(property, errors);
    XiResAction action;
    MakeAction(action, *reader, XiResVariableContext(context));
    EXPECT_TRUE(action.IsSet());
    if (action.IsSet())
        action->Bind(XiResVariableContext(context));
    return action;
}

// Registers the statements of the test (and only those) and keeps the
// action note receiver's messages.
class StatementTest : public WindowTest {
protected:
    using Register = bool (*)();
    explicit StatementTest(Register registerStatements) : register_(registerStatements) {}
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new StatementIds);
        ClearActionMakers();
        ASSERT_TRUE(register_());
        GetActionErrors(savedErrors);
        GetActionNoteErrors(savedNote);
        note = XiMake<Kept>();
        SetActionNoteErrors(note);
    }
    void TearDown() override {
        SetActionErrors(savedErrors);
        SetActionNoteErrors(savedNote);
        ClearActionMakers();
        WindowTest::TearDown();
    }
    // The statement made from the property and bound in the context.
    XiResAction Make(const Prop& property, const XiCvContext& context) {
        return MakeBound(property, context, readErrors);
    }
    XiResAction Make(const Prop& property) { return Make(property, application->GetRootContext()); }
    // Runs it in the context into the result; the result.
    static XiValue Run(const XiResAction& action, const XiCvContext& context,
                       const XiValue& result = XiValue()) {
        EXPECT_EQ(action->Execute(XiResVariableContext(context), result), kXiExecuteGoOn);
        return result;
    }
    XiValue Run(const XiResAction& action, const XiValue& result = XiValue()) {
        return Run(action, application->GetRootContext(), result);
    }
    // The note receiver's messages since the last call.
    std::vector<std::string> TakeNotes() {
        std::vector<std::string> taken;
        taken.swap(note->messages);
        return taken;
    }

    XiHandle<Kept> note;
    XiError savedErrors, savedNote;

private:
    Register register_;
};

} // namespace stmttest
