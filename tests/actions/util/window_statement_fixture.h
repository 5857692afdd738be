#pragma once

// Utility statements run in open runtime windows over the offscreen main
// frame: the windows' controls written as definition tables, the
// statements made in a window's context (as the window's definition makes
// them), bound and run there, with message texts that show their id and
// arguments and a note receiver that keeps what it is told.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "actions/util/registration.h"
#include "runtime/controls/field_control.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "tests/runtime/controls/shown_controls_fixture.h"
#include "tests/runtime/windows/actions/statement_test_support.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xi/lib/interface.h"

namespace windowstatements {

using namespace shown;

class StatementIdTexts : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {3110, "3110 %s"}, {3123, "3123 %d"}, {3281, "3281"},    {3282, "3282"},
            {3283, "3283 %s"}, {3284, "3284"},    {3285, "3285 %d"}, {3286, "3286 %d"}};
        const auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

class WindowStatementTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        XiStringTableAppend(new StatementIdTexts);
        ClearActionMakers();
        ASSERT_TRUE(RegisterUtilityActions());
        GetActionNoteErrors(savedNote);
        note = XiMake<stmttest::Kept>();
        SetActionNoteErrors(note);
    }
    void TearDown() override {
        SetActionNoteErrors(savedNote);
        ClearActionMakers();
        ShownControlsTest::TearDown();
    }
    // The statement made from the property in the context and bound there.
    XiResAction Make(const Prop& property, const XiCvContext& context) {
        return stmttest::MakeBound(property, context, readErrors);
    }
    XiResAction Make(const Prop& property) { return Make(property, application->GetRootContext()); }
    // Runs it in the context; the status.
    static ExecuteStatus Run(const XiResAction& action, const XiCvContext& context,
                             const XiValue& result = XiValue()) {
        return action->Execute(XiResVariableContext(context), result);
    }
    // Runs a statement with a Boolean result; the result.
    static bool Answer(const XiResAction& action, const XiCvContext& context) {
        XiValue result(false);
        EXPECT_EQ(Run(action, context, result), kXiExecuteGoOn);
        return result.AsBoolean();
    }
    // The id of the control holding the window's focus; -1 when none.
    static int32_t FocusId(const XiHandle<XiCvWindowImp>& window) {
        const XiObj* focus = xi_get_focus(window->GetCvInterface().GetCObject());
        return focus ? focus->cid : -1;
    }
    // Types the key into the window as the user would.
    static void Type(const XiHandle<XiCvWindowImp>& window, uint16_t key, bool shift = false) {
        XiObj* itf = window->GetCvInterface().GetCObject();
        XinEvent e = XinEventMake(XinEventCharacter);
        e.v.key.key = key;
        e.v.key.shift = shift ? 1 : 0;
        xi_event(XiItfDataOf(itf)->window, &e);
    }
    // "code text" of what the definitions' readers received since the last call.
    std::vector<std::string> TakeReadMessages() {
        std::vector<std::string> out = MessagesOf(*readErrors);
        readErrors->Clear();
        return out;
    }
    std::vector<std::string> TakeNotes() {
        std::vector<std::string> taken;
        taken.swap(note->messages);
        return taken;
    }

    XiHandle<stmttest::Kept> note;
    XiError savedNote;
};

} // namespace windowstatements
