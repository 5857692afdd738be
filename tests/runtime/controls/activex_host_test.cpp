/*
 * Tests a control that hosts a component, its event handlers and its property notifications, with
 * FakeHost taking the place of the host the native layer calls. Windows are built from property
 * lists; opening one makes the control ask the host for a window, and refreshing it compares the
 * handlers with the events the host knows. Events and notifications are then handed to the control
 * directly. GroupProbe counts the runs of a handler's actions and lets a test look at the state
 * while they run.
 */
#include "runtime/controls/activex_host.h"

#include <map>
#include <string>
#include <vector>

#include "script/model/class_def.h"
#include "script/model/script_function.h"
#include "script/model/script_variable.h"
#include "script/model/value_object.h"
#include "script/model/variable_context.h"
#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xin/activex_site.h"
#include "xin/window_create.h"

namespace {

using namespace shown;

// A component host for the tests: the hosting window is a plain child
// window, the hosted control has the events of the table and no dispatch
// interface.
struct FakeHost {
    // Maps an event name to its argument names. The key compare is exact, so "Click" and "click"
    // are two events. It is static because the host functions take no object.
    static inline std::map<std::string, std::vector<std::string>> events;
    static bool Create(XinWindow** out, void* def) {
        // The definition is copied, so changing kind and style leaves the caller's record as it
        // was.
        XinWindowDef child = *static_cast<XinWindowDef*>(def);
        child.kind = 0;
        child.style = 1;
        return XinWindowCreate(out, &child) != 0;
    }
    static void* Dispatch(XinWindow*) { return nullptr; }
    static bool EventArgNames(XinWindow*, const char* event, std::vector<std::string>& names) {
        const auto found = events.find(event);
        if (found == events.end())
            return false;
        names = found->second;
        return true;
    }
    static constexpr XinActiveXHost kHost{&Create, &Dispatch, &EventArgNames};
};

Prop Argument(const char* name) {
    return Composite(1037, {Text(1004, name), Keyword(1005, 1009)}); // LongInt
}

Prop Handler(const char* name, std::vector<Prop> arguments) {
    // The name goes in front and an action group behind, so Handler("Click", {x, y}) lists name,
    // x, y and group 1030.
    arguments.insert(arguments.begin(), Text(1004, name));
    arguments.push_back(Composite(1030));
    return Composite(3941, std::move(arguments));
}

class ActiveXHostTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        before = XinActiveXHostSet(&FakeHost::kHost);
        FakeHost::events = {{"Click", {"x", "y"}}, {"Changed", {"value"}}};
    }
    void TearDown() override {
        // The base tears down while the fake host is still set; the host that was there before
        // returns last.
        ShownControlsTest::TearDown();
        XinActiveXHostSet(before);
    }
    static int32_t VariableOf(XiCvActiveXImp& control, int32_t handler, const char* name) {
        XiHandle<XiVariableImp> variable;
        control.GetHandler(handler)->GetLocalContext()->LookupVariable(variable, XiString(name));
        XiValue value;
        if (variable.IsSet())
            variable->GetValue(value);
        // -999 stands for a variable that is missing or has no value, and differs from the 7 and 9
        // the tests pass in.
        return value.IsSet() ? value.AsLongInt() : -999;
    }
    const XinActiveXHost* before = nullptr;
};

TEST_F(ActiveXHostTest, HandlersAreCheckedAgainstTheEventsCaseSensitivelyAtEveryRefresh) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3696, 10,
                      {Str(1076, "Fake.Control"), Handler("Click", {Argument("x"), Argument("z")}),
                       Handler("click", {}), Handler("Changed", {Argument("value")})})},
             {});
    auto* control = Find<XiCvActiveXImp>(window, 10);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->GetNativeWindow(), nullptr) << "the fake host made the hosting window";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Clearing first also drops what the opening reported, so each round shows its own refresh
        // alone.
        errors->Clear();
        SendHookEvent(*control, [](XiCvHookImp& hook) { hook.Refresh(); });
        // Click has x and y but no z, which gives 3260 with the argument; click differs in case
        // from Click, which gives 3259. Changed with value fits and adds nothing.
        EXPECT_EQ(Messages(), (std::vector<std::string>{"101 3260 Click z", "101 3259 click"}))
            << "reported at every refresh; nothing is removed";
    }
    EXPECT_EQ(control->GetHandlerCount(), 3);
}

TEST_F(ActiveXHostTest, AnEventRunsTheFirstHandlerOfItsExactNameWithItsArguments) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3696, 20,
                      {Str(1076, "Fake.Control"), Handler("click", {Argument("x")}),
                       Handler("Click", {Argument("x"), Argument("y")}), Handler("Click", {Argument("x")})})},
             {});
    auto* control = Find<XiCvActiveXImp>(window, 20);
    ASSERT_NE(control, nullptr);
    XinActiveXArg args[2]{};
    args[0].name = "x";
    args[0].kind = 3;
    args[0].long_value = 7;
    args[1].name = "y";
    args[1].kind = 3;
    args[1].long_value = 9;
    std::vector<int32_t> seen;
    GroupProbe::runs = 0;
    // Index 1 is the first handler spelled "Click". Index 0 is "click", and the second "Click" at
    // index 2 would raise the run count to 2 if it ran too.
    GroupProbe::during = [&] { seen = {VariableOf(*control, 1, "x"), VariableOf(*control, 1, "y")}; };
    control->OnControlEvent(XiActiveXEvent(XiString("Click"), 2, args));
    EXPECT_EQ(GroupProbe::runs, 1) << "only the first handler of the name, never the one differing in case";
    EXPECT_EQ(seen, (std::vector<int32_t>{7, 9})) << "the arguments are in place while the body runs";
    control->OnControlEvent(XiActiveXEvent(XiString("Unknown"), 0, nullptr));
    EXPECT_EQ(GroupProbe::runs, 1) << "an event without handler is ignored";
}

TEST_F(ActiveXHostTest, AnObjectInAHandlersVariableIsMarkedInUseForTheWholeCall) {
    for (const ExecuteStatus status : {kXiExecuteGoOn, kXiExecuteAbort}) {
        SCOPED_TRACE(status);
        XiHandle<XiCvWindowImp> window =
            Open({Control(3696, 25, {Str(1076, "Fake.Control"), Handler("Click", {Argument("x")})})}, {});
        auto* control = Find<XiCvActiveXImp>(window, 25);
        ASSERT_NE(control, nullptr);
        auto classDef = XiMake<XiResClassDefImp>(XiString("Thing"));
        auto object = XiMake<XiResValueObjectImp>(classDef.Get());
        // The value is typed with the class before it takes the object, and the variable joins the
        // handler's own context, where the call has to find it.
        XiValueType type(new XiValueTypeImp(XiString(), kXiTypeObject, 0));
        type->SetClassDef(classDef);
        XiValue held(XiMake<XiValueImp>(type));
        held->SetObject(object);
        ASSERT_TRUE(control->GetHandler(0)->GetLocalContext()->AddVariable(
            XiMake<XiResVariableImp>(XiString("thing"), held), false));
        bool during = false;
        GroupProbe::status = status;
        GroupProbe::during = [&] { during = object->IsInCall(); };
        control->OnControlEvent(XiActiveXEvent(XiString("Click"), 0, nullptr));
        EXPECT_TRUE(during);
        EXPECT_FALSE(object->IsInCall()) << "unmarked after the call, whatever its status";
        GroupProbe::status = kXiExecuteGoOn;
        // The lambda refers to locals of this round, so it must be gone before the round ends.
        GroupProbe::during = nullptr;
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(ActiveXHostTest, APropertyChangeWritesTheDispatchIdThenRunsTheActions) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3696, 30,
                      {Str(1076, "Fake.Control"),
                       Composite(3700, {Expr(3699, "Changed"), Composite(3294), Int(4444, 1)})})},
             {{"Changed", XiValue(int32_t{0})}});
    auto* control = Find<XiCvActiveXImp>(window, 30);
    ASSERT_NE(control, nullptr);
    int32_t during = 0;
    // Read from inside the actions: the variable starts at 0, so 42 here proves the id was written
    // before they ran.
    GroupProbe::during = [&] { during = ValueOf(window->GetContext(), "Changed").AsLongInt(); };
    XiActiveXNotification record("Caption", 42);
    control->OnActiveXNotify(record);
    EXPECT_EQ(during, 42);
    EXPECT_EQ(GroupProbe::runs, 1);
    EXPECT_EQ(MessagesOf(*readErrors), std::vector<std::string>{})
        << "an unknown id inside the clause is skipped silently";
}

TEST_F(ActiveXHostTest, WithoutAHostNothingIsHostedAndNothingIsChecked) {
    XinActiveXHostSet(nullptr);
    // The fake host's table has no "Nowhere", so a check against it would report the handler; an
    // empty message list shows that none ran.
    XiHandle<XiCvWindowImp> window =
        Open({Control(3696, 40, {Str(1076, "Fake.Control"), Handler("Nowhere", {})})}, {});
    auto* control = Find<XiCvActiveXImp>(window, 40);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetNativeWindow(), nullptr);
    EXPECT_TRUE(Messages().empty()) << "no hosting window: the refresh checks nothing";
    GroupProbe::runs = 0;
    control->OnControlEvent(XiActiveXEvent(XiString("Nowhere"), 0, nullptr));
    EXPECT_EQ(GroupProbe::runs, 1) << "events delivered by the native layer still reach the handlers";
}

} // namespace
