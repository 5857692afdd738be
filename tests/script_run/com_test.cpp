/*
 * Runs short scripts that declare COM classes and checks what reaches a fake automation server and
 * what comes back. SetUp registers the server under the ProgId Test.Recorder with a Behaviour that
 * sets its answers and records its calls. RunScript puts the class declarations before a test's
 * statements, loads and runs them, and compares the reported notes. The tests then read the
 * recorded calls for the outgoing side and the script's variables for the returning side. The last
 * test runs no script statements: it constructs the object by hand and evaluates a member
 * expression on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "platform/automation/automation.h"
#include "script/model/com_class.h"
#include "script/model/com_dispatcher.h"
#include "tests/script/model/com_test_server.h"
#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::StatementRunner;
using namespace plat;

// Message texts that show every argument, so that tests see what a message
// carries.
class AllArguments : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        if (id == 610 || id == 768 || id == 734 || id == 554)
            return XiString(); // texts the readers look up for themselves
        XiString text;
        // Only the id is filled in here; each doubled percent sign leaves a placeholder for the
        // message's own arguments. Id 717 gives "#717 %s|%s|%s", which a failed call can turn into
        // "#717 Fails|Recorder|Disk full".
        text.Format("#%d %%s|%%s|%%s", static_cast<int>(id));
        return text;
    }
};

// The declarations differ from the server on purpose. Title is dispatched as Caption, Unknown is a
// member the server does not list, and Put3 declares c as a plain LongInt although the type
// library makes it a pointer. Missing names a ProgId that no test registers.
constexpr const char* kRecorder =
    "ComClass { Name(Recorder) ProgId(\"Test.Recorder\")\n"
    " Variable { Name(Count) Type(LongInt) }\n"
    " Variable { Name(Title) Type(VarString) DispatchName(\"Caption\") }\n"
    " Method { Name(Put3) Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) Optional(TRUE) "
    "}"
    " Argument { Name(c) Type(LongInt) Optional(TRUE) } }\n"
    " Method { Name(Flag) Argument { Name(on) Type(Boolean) } Argument { Name(back) Type(Boolean)"
    " ByReference(TRUE) } }\n"
    " Method { Name(Send) Argument { Name(v) Type(LongInt) Dimension(3) ByReference(TRUE) } }\n"
    " Method { Name(Fails) Result { Type(LongInt) } } Method { Name(Unknown) }\n"
    " Method { Name(Total) Result { Type(LongInt) } }\n"
    " Method { Name(Caption) DispatchName(\"Caption\") Invoke(Get) Result { Type(VarString) } } }\n"
    "ComClass { Name(Missing) ProgId(\"No.Such.Class\") Variable { Name(Count) Type(LongInt) }\n"
    " Method { Name(Go) Result { Type(LongInt) } } }\n";

class ComScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered classes and message texts live outside the fixture, so leftovers are cleared
        // before this test adds its own.
        ClearAutomationClasses();
        ClearStringTable();
        XiStringTableAppend(new AllArguments);
        recorder = std::make_shared<comtest::Behaviour>();
        // Unknown is left out, so a call of it fails for want of the member, while Fails exists
        // and fails when it is called.
        recorder->members = {"Count", "Caption", "Put3", "Flag", "Send", "Fails", "Total"};
        recorder->results["Count"] = comtest::Long(7);
        recorder->results["Total"] = comtest::Long(12);
        recorder->results["Caption"] = comtest::Text("Sheet 1");
        // These values are what the server leaves in by-reference arguments: 99 for Put3, and 1
        // for Flag, which is not the COM true value of -1.
        recorder->writeBack["Put3"] = 99;
        recorder->writeBack["Flag"] = 1;
        recorder->failMember = "Fails";
        recorder->description = "Disk full";
        // Put3's third parameter is a pointer to a long.
        comtest::Register(
            "Test.Recorder", 1, recorder,
            comtest::LibraryOf({comtest::Method(u"Put3", {VT_I4, VT_I4, VT_PTR}, {u"a", u"b", u"c"})}));
        for (const char* name : {"r", "q", "z"})
            run.Declare(name, kXiTypeLongInt, "0");
        // Starts TRUE, so that a FALSE after the call to Flag can only have been read back.
        run.Declare("flag", kXiTypeBoolean, "TRUE");
        run.Declare("s", kXiTypeVarString);
    }
    void TearDown() override { ClearAutomationClasses(); }

    // The notes are code/id pairs in the order reported, and the default expects none. A failed
    // ASSERT leaves only this helper, so the calling test still goes on to its own checks.
    void RunScript(const std::string& statements, const char* notes = "") {
        ASSERT_TRUE(run.Load((kRecorder + statements).c_str()));
        ASSERT_EQ(run.ErrorIds(), "");
        ASSERT_EQ(run.Run(), 0);
        EXPECT_EQ(run.NoteIds(), notes);
    }
    // The reference points into the recorded calls, so take it once the script has finished
    // calling the server.
    const comtest::Call& LastCall() {
        EXPECT_FALSE(recorder->calls.empty());
        return recorder->calls.back();
    }

    StatementRunner run;
    std::shared_ptr<comtest::Behaviour> recorder;
};

TEST_F(ComScriptTest, ArgumentsTravelLastFirstWithOmittedOnesMarkedAndPointersReadBack) {
    RunScript("Variable { Name(o) New(Recorder{ }) }\n"
              "Do(z = 3) Do(o.Put3{ a(1) c(z) })");
    const comtest::Call& call = LastCall();
    EXPECT_EQ(call.member, "Put3");
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
    ASSERT_EQ(call.arguments.size(), 3u);
    // The script does not declare c by reference; the VT_PTR in the registered type library is
    // what makes it travel as a pointer.
    EXPECT_EQ(call.arguments[0].vt, VT_I4 | VT_BYREF); // c, the last, is element 0
    EXPECT_EQ(call.arguments[0].number, 3);
    // The omitted b still takes its place, as VT_ERROR with DISP_E_PARAMNOTFOUND, COM's mark for a
    // missing optional argument. Without it a and c would stand next to each other.
    EXPECT_EQ(call.arguments[1].vt, VT_ERROR);
    EXPECT_EQ(call.arguments[1].number, 0x80020004);
    EXPECT_EQ(call.arguments[2].vt, VT_I4);
    EXPECT_EQ(call.arguments[2].number, 1);
    EXPECT_EQ(run.Value("z").AsLongInt(), 99); // the server's value reached the variable
    EXPECT_EQ(recorder->live, 0);              // released with the script's objects
    EXPECT_EQ(recorder->lastServer, u"");      // made on this machine
}

TEST_F(ComScriptTest, BooleansTravelAsMinusOneAndReadBackTrueOnlyForMinusOne) {
    RunScript("Variable { Name(o) New(Recorder{ }) }\nDo(o.Flag{ on(TRUE) back(flag) })");
    const comtest::Call& call = LastCall();
    ASSERT_EQ(call.arguments.size(), 2u);
    // Arguments are stored in reverse, so element 1 is "on" and element 0 is "back".
    EXPECT_EQ(call.arguments[1].vt, VT_BOOL);
    EXPECT_EQ(call.arguments[1].number, -1);
    EXPECT_EQ(call.arguments[0].vt, VT_BOOL | VT_BYREF);
    EXPECT_FALSE(run.Value("flag").AsBoolean()); // the server left 1 in the cell
}

TEST_F(ComScriptTest, PropertiesAreGotAndPutUnderTheirDispatchNames) {
    RunScript("Variable { Name(o) New(Recorder{ }) }\n"
              "Do(r = o.Count) Do(o.Title = \"hello\") Do(s = o.Caption{ })");
    EXPECT_EQ(run.Value("r").AsLongInt(), 7);
    EXPECT_EQ(std::string(run.Value("s").AsString().c_str()), "Sheet 1");
    ASSERT_EQ(recorder->calls.size(), 3u);
    // The calls come in statement order: the get of Count, this put, then the get of Caption. The
    // script wrote Title, yet the server sees the dispatch name.
    const comtest::Call& put = recorder->calls[1];
    EXPECT_EQ(put.member, "Caption");
    EXPECT_EQ(put.flags, DISPATCH_PROPERTYPUT);
    // IDispatch expects the new value of a property put to be a named argument with the id
    // DISPID_PROPERTYPUT.
    ASSERT_EQ(put.named.size(), 1u);
    EXPECT_EQ(put.named[0], DISPID_PROPERTYPUT);
    ASSERT_EQ(put.arguments.size(), 1u);
    EXPECT_EQ(put.arguments[0].vt, VT_BSTR);
    EXPECT_EQ(put.arguments[0].text, "hello");
    // Caption is declared as a method, but its Invoke(Get) makes the call a property get.
    EXPECT_EQ(recorder->calls[2].flags, DISPATCH_PROPERTYGET);
}

TEST_F(ComScriptTest, AWholeNumberArrayTravelsAsAZeroBasedSafeArray) {
    RunScript("Variable { Name(o) New(Recorder{ }) }\nVariable { Name(arr) Type(LongInt) Dimension(3) }\n"
              "Do(arr[0] = 5) Do(arr[1] = 6) Do(arr[2] = 7) Do(o.Send{ v(arr) })");
    const comtest::Call& call = LastCall();
    ASSERT_EQ(call.arguments.size(), 1u);
    // The comparison is exact: the elements are VT_INT rather than VT_I4, and VT_BYREF is absent
    // although the argument is declared ByReference.
    EXPECT_EQ(call.arguments[0].vt, VT_ARRAY | VT_INT);
    ASSERT_EQ(call.arguments[0].bounds.size(), 1u);
    EXPECT_EQ(call.arguments[0].bounds[0].lLbound, 0);
    EXPECT_EQ(call.arguments[0].bounds[0].cElements, 3u);
    EXPECT_EQ(call.arguments[0].elements, (std::vector<int32_t>{5, 6, 7}));
}

TEST_F(ComScriptTest, FailedCallsAreReportedAndLeaveTheResultNull) {
    // Total succeeds between the failures, which shows that a failed call does not end the run. q
    // is set to 5 first, so its null must come from the failed call.
    RunScript("Variable { Name(o) New(Recorder{ }) }\n"
              "Do(o.Fails{ }) Do(o.Unknown{ }) Do(r = o.Total{ }) Do(q = 5) Do(q = o.Fails{ })",
              "106/717 106/715 106/717");
    // The first note carries the member, the script's class name and the server's description, in
    // that order.
    const std::string first = run.Notes()->GetErrorAt(0)->GetMessage().c_str();
    EXPECT_NE(first.find("Fails|Recorder|Disk full"), std::string::npos) << first;
    EXPECT_EQ(run.Value("r").AsLongInt(), 12);
    EXPECT_TRUE(run.Value("q")->IsNull());
}

TEST_F(ComScriptTest, AClassNoOneRegisteredReports722AndItsObjectDoesNothing) {
    // One note is expected for four statements that use or follow the missing object: creating it
    // reports, and the later call, put and get stay silent. r is 5 beforehand, so that the null
    // from Go shows.
    RunScript(
        "Variable { Name(m) New(Missing{ }) }\nDo(r = 5) Do(r = m.Go{ }) Do(m.Count = 3) Do(q = m.Count)",
        "106/722");
    const std::string text = run.Notes()->GetErrorAt(0)->GetMessage().c_str();
    EXPECT_NE(text.find("No.Such.Class|Missing"), std::string::npos) << text;
    EXPECT_TRUE(run.Value("r")->IsNull());
    EXPECT_EQ(run.Value("q").AsLongInt(), 3); // the cached value
}

TEST_F(ComScriptTest, AnObjectOnAnotherMachineIsAskedForByName) {
    RunScript("Variable { Name(far) New(Recorder{ }) Server(\"remote.host\") }");
    // No member is called; creating the object is enough to pass the server name on.
    EXPECT_EQ(recorder->lastServer, u"remote.host");
}

TEST_F(ComScriptTest, ArgumentTypesComeFromTheCalledObjectsOwnTypeData) {
    // Other is created after o; its Put3 takes three plain longs.
    auto other = std::make_shared<comtest::Behaviour>();
    // This server has the same member and parameter names as the recorder and differs in the type
    // of c, so types looked up by name alone would be mixed up.
    other->members = {"Put3"};
    comtest::Register(
        "Test.Other", 2, other,
        comtest::LibraryOf({comtest::Method(u"Put3", {VT_I4, VT_I4, VT_I4}, {u"a", u"b", u"c"})}));
    RunScript(
        std::string("ComClass { Name(Other) ProgId(\"Test.Other\") Method { Name(Put3)"
                    " Argument { Name(a) Type(LongInt) } Argument { Name(b) Type(LongInt) Optional(TRUE) }"
                    " Argument { Name(c) Type(LongInt) Optional(TRUE) } } }\n") +
        "Variable { Name(o) New(Recorder{ }) }\nVariable { Name(p) New(Other{ }) }\n"
        "Do(z = 3) Do(o.Put3{ a(1) b(2) c(z) }) Do(p.Put3{ a(1) b(2) c(z) })");
    ASSERT_EQ(recorder->calls.size(), 1u);
    // The same script argument c(z) goes by pointer to o and by value to p. o's call has already
    // set z to 99 when p's is made, and z keeps that value.
    EXPECT_EQ(recorder->calls[0].arguments[0].vt, VT_I4 | VT_BYREF);
    ASSERT_EQ(other->calls.size(), 1u);
    EXPECT_EQ(other->calls[0].arguments[0].vt, VT_I4);
    EXPECT_EQ(run.Value("z").AsLongInt(), 99);
}

TEST_F(ComScriptTest, AMemberTheObjectLacksIsMadeFromItsDeclarationAndReadsTheObject) {
    // The script's objects live only while it runs: this one is constructed
    // here, as the run would, and released at the end.
    ASSERT_TRUE(run.Load((std::string(kRecorder) + "Variable { Name(o) New(Recorder{ }) }").c_str()));
    XiResVariableContext local;
    run.Group()->GetLocalContext(local);
    XiHandle<XiVariableImp> o;
    local->LookupVariable(o, XiString("o"));
    ASSERT_TRUE(o.IsSet());
    XiHandle<XiValueObjectImp> object = o->GetValueHandle()->GetObject();
    ASSERT_TRUE(object.HoldsKind<XiResCOMObjectImp>());
    auto* com = static_cast<XiResCOMObjectImp*>(object.Get());
    // Load does not create the server object, so it is constructed here with no arguments and no
    // server name.
    com->Construct(XiExpr(), XiString());
    ASSERT_NE(com->GetInterface(), nullptr);
    // With the member gone from the object's context, evaluating o.Count has to make it again from
    // the class declaration.
    com->GetMemberContext()->RemoveVariable(XiString("Count"));

    XiExpr count(new XiExprBinaryImp(kXiOpMember, XiExpr(new XiExprVariableImp(o, XiExprVariableImp::kPlain)),
                                     XiExpr(new XiExprIdentifierImp(XiString("Count")))));
    // Leaves only the calls made by the evaluation below to be counted.
    recorder->calls.clear();
    XiValue value;
    count->Evaluate(value, XiExprContext(local.Get()));
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value.AsLongInt(), 7); // got from the object, not the declaration's cache
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].member, "Count");
    EXPECT_EQ(recorder->calls[0].flags, DISPATCH_PROPERTYGET);
    XiHandle<XiVariableImp> made;
    com->GetMemberContext()->LookupVariable(made, XiString("Count"));
    EXPECT_TRUE(made.IsSet()); // kept for the next access
    // The handles o and object are still in scope here, so it is this call, not their end, that
    // lets the server object go.
    com->ReleaseScriptReference();
    EXPECT_EQ(recorder->live, 0);
}

} // namespace
