// The control-creation statement: a control defined inside the statement
// joins an open window, its focus cycle, a form and groups.

#include "actions/util/control_create_action.h"
#include "runtime/controls/form.h"
#include "tests/actions/util/window_statement_fixture.h"
#include "xi/controls/button.h"
#include "xi/controls/control_group.h"
#include "xi/controls/text.h"
#include "xi/controls/toggle.h"

namespace {

using namespace windowstatements;

// Opens its window through the fixture and supplies two probes. TabWalk shows where a control
// landed in the focus cycle, and CountOf shows how often one object hangs in the window's tree.
// The tests make a statement from properties in a window's context, run it, then look the new
// control up by id and read the collected messages.
class ControlCreateTest : public WindowStatementTest {
protected:
    // Buttons 50 -> 51 -> 52 -> 50, the form "Orders" (30) and the group 40.
    XiHandle<XiCvWindowImp> OpenWindow() {
        // The ids used here must stay clear of those the tests insert, such as 60, 61, 70 and 80.
        // The names are for expressions inside the statements: N gives a field its value, and Id
        // gives a control its id at run time.
        return Open({Control(3115, 50, {Str(1065, "One")}), Control(3115, 51, {Str(1065, "Two")}),
                     Control(3115, 52, {Str(1065, "Three")}), Control(3117, 30, {Text(2011, "Orders")}),
                     Control(3035, 40, {})},
                    {{"N", XiValue("value")}, {"Id", XiValue(int32_t{60})}});
    }
    // The ids the focus visits from the control with Tab, n times.
    std::vector<int32_t> TabWalk(const XiHandle<XiCvWindowImp>& window, int32_t from, int n) {
        // The starting control is not part of the result. From 50 in the untouched window, three
        // steps give 51, 52, 50, so the last entry shows that the cycle has closed.
        XiObj* itf = window->GetCvInterface().GetCObject();
        EXPECT_TRUE(xi_focus_set(xi_get_obj(itf, from), 0));
        std::vector<int32_t> visited;
        for (int i = 0; i < n; ++i) {
            // 9 is the code of the Tab character.
            Type(window, 9);
            visited.push_back(FocusId(window));
        }
        return visited;
    }
    static int CountOf(const XiHandle<XiCvWindowImp>& window, const XiControlImp* control) {
        int count = 0;
        // A std::function lets the lambda call itself by name.
        std::function<void(XiControlImp&)> walk = [&](XiControlImp& c) {
            XiHandle<XiControlImp> child;
            for (int32_t i = 0; i < c.GetChildCount(); ++i) {
                c.GetChild(child, i);
                // Objects are compared by address, not by id, so a second control with the same id
                // would not be counted as this one.
                if (child.Get() == control)
                    ++count;
                // A group is compared like other children but not entered, so a control that sits
                // in the window and also belongs to a group is not counted again through that
                // group.
                if (child.IsSet() && !child->IsKindOf(XiGroupImp::StaticTypeId()))
                    walk(*child);
            }
        };
        walk(window->GetCvInterface());
        return count;
    }
};

// Both cases start from 50 -> 51 -> 52 -> 50 and insert button 60. Without 3088 it comes after 52,
// at the end; with 3088 naming 51 it slips between 50 and 51. The control is defined in the
// statement itself, so it does not exist in the window before the run.
TEST_F(ControlCreateTest, TheNewControlJoinsTheFocusCycleLastOrBeforeTheNamedControl) {
    struct Case {
        const char* name;
        std::vector<Prop> place;
        std::vector<int32_t> walk; // Tab from 50
    } const cases[] = {
        {"last without a successor", {}, {51, 52, 60, 50}},
        {"before the successor", {Int(3088, 51)}, {60, 51, 52, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = OpenWindow();
        // Checked before the statement is made, so that a wrong order afterwards can be put down
        // to the insertion.
        EXPECT_EQ(TabWalk(window, 50, 3), (std::vector<int32_t>{51, 52, 50})) << "the cycle before";
        std::vector<Prop> statement = c.place;
        statement.push_back(Int(3090, 40));
        statement.push_back(Control(3115, 60, {Str(1065, "New")}));
        const XiResAction create = Make(Composite(3087, statement), window->GetContext());
        EXPECT_EQ(Run(create, window->GetContext()), kXiExecuteGoOn);
        auto* button = Find<XiButtonImp>(window, 60);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsCreated());
        // Four steps now, since the cycle has grown by one control and must still end at 50.
        EXPECT_EQ(TabWalk(window, 50, 4), c.walk);
        auto* group = Find<XiGroupImp>(window, 40);
        ASSERT_NE(group, nullptr);
        // Group 40 was opened without members, so the new control is expected at index 0.
        EXPECT_EQ(group->GetMemberId(0), 60) << "the group took the new control";
        EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{});
        ASSERT_TRUE(window->Close(true));
    }
}

// A field needs a form as its parent. Without 3089 it gets a new one, with a matching name it goes
// into form 30, and with an unknown name the run ends in a message and no field.
TEST_F(ControlCreateTest, AFieldComesInAFormOfItsOwnOrInTheNamedFormWithItsPromptAndNumber) {
    struct Case {
        const char* name;
        const char* form; // 3089; null: none
        bool ownForm;
        std::string messages;
    } const cases[] = {
        {"a form of its own", nullptr, true, ""},
        {"the named form, case ignored", "ORDERS", false, ""},
        {"no form of the name", "Nowhere", false, "106 3283 Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = OpenWindow();
        // The statement's own text and number are meant for the control: the prompt must show Name
        // although the definition says Old, and the field must be found under item number 4.
        std::vector<Prop> statement{Str(3000, "Name"), Int(1795, 4)};
        if (c.form)
            statement.push_back(Str(3089, c.form));
        statement.push_back(Control(3122, 70, {Expr(3495, "N"), Composite(1562, {Str(1065, "Old")})}));
        const XiResAction create = Make(Composite(3087, statement), window->GetContext());
        Run(create, window->GetContext());
        std::vector<std::string> messages = TakeReadMessages();
        // An empty message list becomes an empty string, so one column serves the good cases and
        // the failing one.
        EXPECT_EQ(messages.empty() ? std::string() : messages.front(), c.messages);
        auto* field = Find<XiCvFieldImp>(window, 70);
        // The failing case stops here, as there is no field to examine; its ownForm value is not
        // read.
        if (!c.messages.empty()) {
            EXPECT_EQ(field, nullptr) << "nothing inserted";
            ASSERT_TRUE(window->Close(true));
            continue;
        }
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->IsCreated());
        const XiHandle<XiControlImp> parent = field->GetParent();
        ASSERT_TRUE(parent.IsSet());
        EXPECT_TRUE(parent->IsKindOf(XiFormImp::StaticTypeId()));
        // Form 30 is the one named Orders. ORDERS must lead to it, while a form made for the field
        // must have another id.
        EXPECT_EQ(parent->GetId() == 30, !c.ownForm);
        // New or named, the form is a direct child of the window's interface.
        EXPECT_EQ(parent->GetParent().Get(), &window->GetCvInterface());
        ASSERT_TRUE(field->GetLabel().IsSet()) << "the prompt is built";
        XiString prompt;
        field->GetLabel()->GetText(prompt);
        EXPECT_NE(std::string(prompt.c_str()).find("Name"), std::string::npos)
            << "[" << prompt.c_str() << "]";
        // The prompt is a sibling of the form, not a child of it, although the field it belongs to
        // lies inside the form.
        EXPECT_EQ(field->GetLabel()->GetParent().Get(), &window->GetCvInterface());
        XiHandle<XiControlImp> numbered;
        window->GetCvInterface().FindByNumber(numbered, 4);
        EXPECT_EQ(numbered.Get(), field) << "found by its item number";
        // N is known only to the window, so reading "value" proves that the field was bound in the
        // window's context.
        EXPECT_EQ(TextOf(XiValue(field->GetBoundValue())), "value") << "bound to the window's names";
        ASSERT_TRUE(window->Close(true));
    }
}

// The same two properties as for a field, 3000 and 1795, end up differently here: the text becomes
// the box's own caption instead of a separate prompt.
TEST_F(ControlCreateTest, ACheckBoxTakesItsCaptionAndNumberAndJoinsTheWindowDirectly) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    const XiResAction create =
        Make(Composite(3087, {Str(3000, "Paid"), Int(1795, 7), Control(3116, 80, {Str(1065, "Old")})}),
             window->GetContext());
    Run(create, window->GetContext());
    auto* box = Find<XiCheckBoxImp>(window, 80);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParent().Get(), &window->GetCvInterface()) << "no form for a check box";
    XiString caption;
    box->GetText(caption);
    EXPECT_NE(std::string(caption.c_str()).find("Paid"), std::string::npos) << caption.c_str();
    XiHandle<XiControlImp> numbered;
    window->GetCvInterface().FindByNumber(numbered, 7);
    EXPECT_EQ(numbered.Get(), box);
    EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{});
}

// Covers three ways an insertion is refused: the statement has already inserted its control, the
// definition's id is in use, or the id given for the run is in use.
TEST_F(ControlCreateTest, ASecondRunAndAUsedIdAreReportedAndInsertNothing) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    const XiCvContext& context = window->GetContext();
    const XiResAction create = Make(Composite(3087, {Control(3115, 60, {Str(1065, "New")})}), context);
    Run(create, context);
    Run(create, context);
    Run(create, context);
    // Three runs give two messages: the first inserts, and the other two are reported one by one.
    EXPECT_EQ(TakeReadMessages(), (std::vector<std::string>{"106 3284", "106 3284"}));
    auto* button = Find<XiButtonImp>(window, 60);
    ASSERT_NE(button, nullptr);
    // The refused runs must not have hung the same object into the tree again.
    EXPECT_EQ(CountOf(window, button), 1);

    // The definition's id is taken: reported when bound and when run.
    const XiResAction clash = Make(Composite(3087, {Control(3115, 51, {Str(1065, "Clash")})}), context);
    // Making the statement already reports 3286. Taking the messages here leaves just the run's
    // 3285 for the next check.
    EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{"109 3286 51"});
    Run(clash, context);
    EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{"109 3285 51"});
    XiString caption;
    Find<XiButtonImp>(window, 51)->GetText(caption);
    EXPECT_STREQ(caption.c_str(), "Two") << "the window's own control stays";
    // The id given at run time is checked too.
    const XiResAction given = Make(Composite(3087, {Int(1050, 52), Control(3115, 61, {})}), context);
    Run(given, context);
    // The definition's 61 is free, so making the statement reports nothing; the run replaces it
    // with 52, which is taken.
    EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{"109 3285 52"});
    // The refused control must not fall back to the id of its definition.
    EXPECT_EQ(Find<XiButtonImp>(window, 61), nullptr);
}

// The id is an expression, read anew at each run. With Id at 60 the original inserts button 60,
// and with Id at 61 the copy inserts button 61; the definition's 65 is used by neither.
TEST_F(ControlCreateTest, ACopyInsertsAControlOfItsOwn) {
    XiHandle<XiCvWindowImp> window = OpenWindow();
    const XiCvContext& context = window->GetContext();
    const XiResAction create = Make(Composite(3087, {Expr(1050, "Id"), Control(3115, 65, {})}), context);
    XiResAction copy;
    create->Clone(copy);
    // The copy is bound separately before its control is looked at.
    copy->Bind(XiResVariableContext(context));
    const auto* original = static_cast<XiCvActionControlCreateImp*>(create.Get());
    const auto* clone = static_cast<XiCvActionControlCreateImp*>(copy.Get());
    ASSERT_TRUE(clone->GetControl().IsSet());
    // Sharing one control object would make the copy's run a second insertion of the original's
    // control.
    EXPECT_NE(clone->GetControl().Get(), original->GetControl().Get());
    Run(create, context);
    // Assigning through this value changes the window's own Id, which the copy reads when it runs.
    XiValue(ValueOf(context, "Id")).AssignValue(XiValue(int32_t{61}));
    Run(copy, context);
    EXPECT_TRUE(clone->IsCreated());
    auto* first = Find<XiButtonImp>(window, 60);
    auto* second = Find<XiButtonImp>(window, 61);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(CountOf(window, first), 1);
    EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{});
}

// Made without a window's context, the statement reports 3281 and keeps no control. Running it is
// still allowed and lets the script go on.
TEST_F(ControlCreateTest, OutsideAWindowTheStatementIsReportedAndDoesNothing) {
    const XiResAction create = Make(Composite(3087, {Int(3088, 51), Control(3115, 60, {})}));
    EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{"101 3281"});
    EXPECT_EQ(Run(create, application->GetRootContext()), kXiExecuteGoOn);
    EXPECT_EQ(static_cast<XiCvActionControlCreateImp*>(create.Get())->GetControl().Get(), nullptr);
    // A second control definition is reported and ignored.
    XiHandle<XiCvWindowImp> window = OpenWindow();
    const XiResAction two =
        Make(Composite(3087, {Control(3115, 60, {}), Control(3115, 61, {})}), window->GetContext());
    EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{"101 3282"});
    // The first definition stays usable after the complaint about the second, so button 60 appears
    // and 61 does not.
    Run(two, window->GetContext());
    EXPECT_NE(Find<XiButtonImp>(window, 60), nullptr);
    EXPECT_EQ(Find<XiButtonImp>(window, 61), nullptr);
}

} // namespace
