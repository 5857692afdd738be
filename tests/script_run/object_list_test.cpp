/*
 * Runs scripts against the built-in ObjectList and ObjectListIter classes and checks elements,
 * indexes and the moment objects are destroyed. Each script is the prelude followed by a test's
 * own statements, so the variables the prelude uses must be declared before loading. The counter
 * d, raised by Item's destructor, is the measure of lifetime: copied into r or g it shows
 * destructions up to that statement, and read after Run it shows the total. Where a script cannot
 * see enough, tests take the list or iterator object out of its variable and question it directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "script/model/class_def.h"
#include "script/model/object_list.h"
#include "script/model/object_list_iter.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"
#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::StatementRunner;

// The two built-in classes as a project declares them, a script class Item
// whose destructor counts in d, and the objects a, b, c (v = 1, 2, 3), the
// list l and the reference x.
constexpr const char* kPrelude =
    "Class { Kind(1912) BuiltIn(ObjectList) Create { }\n"
    " Create { Argument { Name(source) Id(1912) Type(Expression) } }\n"
    " Operation { Name(Add) Argument { Name(object) Id(1911) Type(Expression) } }\n"
    " Operation { Name(ReplaceObject) Argument { Name(index) Id(1913) Type(Expression) }"
    " Argument { Name(object) Id(1911) Type(Expression) } }\n"
    " Operation { Name(Delete) Argument { Name(object) Id(1911) Type(Expression) } }\n"
    " Operation { Name(Clear) }\n"
    " Operation { Name(GetObject) Argument { Name(index) Id(1913) Type(Expression) }"
    " Argument { Name(object) Id(1911) Type(Expression) } }\n"
    " Operation { Name(GetCount) } }\n"
    "Class { Kind(1914) BuiltIn(ObjectListIter) Create { }\n"
    " Create { Argument { Name(list) Id(1633) Type(Expression) } }\n"
    " Operation { Name(Head) } Operation { Name(Next) } Operation { Name(Valid) }\n"
    " Operation { Name(GetCounters) }\n"
    " Operation { Name(GetObject) Argument { Name(object) Id(1911) Type(Expression) } } }\n"
    "Class { Name(Item) Variable { Name(v) Type(LongInt) }\n"
    " Constructor { Argument { Name(n) Type(LongInt) } Body { Do(v = n) } }\n"
    " Destructor { Body { Do(d = d + 1) } } }\n"
    "Variable { Name(a) New(Item{ n(1) }) }\n"
    "Variable { Name(b) New(Item{ n(2) }) }\n"
    "Variable { Name(c) New(Item{ n(3) }) }\n"
    "Variable { Name(l) New(ObjectList{ }) }\n"
    "Variable { Name(x) Class(Item) }\n";

// gtest makes a new fixture for each test, so every test starts with its own runner and with d at
// 0.
class ObjectListTest : public ::testing::Test {
protected:
    // The makers are registered through static functions and so outlast a single test. They are
    // cleared before registering, to drop any left by other tests, and again in TearDown.
    // Registration has to come before Load, which reads the prelude's built-in classes.
    void SetUp() override {
        XiResClassDefImp::ClearClassMakers();
        XiResObjectListClassDefImp::Register(kXiKwObjectListClass);
        XiResObjectListIterClassDefImp::Register(kXiKwObjectListIterClass);
        run.Declare("r", kXiTypeLongInt, "0");
        run.Declare("g", kXiTypeLongInt, "0");
        run.Declare("d", kXiTypeLongInt, "0");
        run.Declare("ok", kXiTypeBoolean);
        run.Declare("ok2", kXiTypeBoolean);
        run.Declare("s", kXiTypeVarString);
    }
    void TearDown() override { XiResClassDefImp::ClearClassMakers(); }

    // Loads the prelude and the statements and runs them without faults.
    void RunScript(const std::string& statements) {
        // These assertions leave only RunScript, so after a failed load the calling test still
        // goes through its own checks and may report further failures.
        ASSERT_TRUE(run.Load((kPrelude + statements).c_str()));
        ASSERT_EQ(run.ErrorIds(), "");
        ASSERT_EQ(run.Run(), 0);
        EXPECT_EQ(run.NoteIds(), "");
    }
    int32_t Long(const char* name) { return run.Value(name).AsLongInt(); }
    bool Flag(const char* name) { return run.Value(name).AsBoolean(); }
    // Returns a std::string copy, so the characters stay valid after the value read here is gone.
    std::string Text(const char* name) { return run.Value(name).AsString().c_str(); }

    StatementRunner run;
};

// Looks the class up from C++ through the group's local context, under the name ObjectList given
// by BuiltIn in the prelude.
TEST_F(ObjectListTest, TheDeclaredClassHasItsMethodsWithThisAndTheDeclaredArguments) {
    RunScript("");
    XiResClassDef list;
    XiResVariableContext local;
    run.Group()->GetLocalContext(local);
    XiResVariableImp::FindClassInScope(list, XiString("ObjectList"), local.Get());
    ASSERT_TRUE(list.IsSet());
    EXPECT_TRUE(list->IsKindOf(XiResObjectListClassDefImp::StaticTypeId()));
    XiResFunctionDef replace;
    list->FindMethod(replace, XiString("ReplaceObject"));
    ASSERT_TRUE(replace.IsSet());
    const auto& signature = replace->GetSignature();
    // ReplaceObject declares two arguments, index and object; the third property is this, which
    // the class adds itself.
    ASSERT_EQ(signature->GetPropertyCount(), 3);
    for (const char* name : {"this", "index", "object"}) {
        XiResProperty property;
        signature->FindPropertyByName(property, XiString(name), nullptr);
        EXPECT_TRUE(property.IsSet()) << name;
    }
    XiResAction call;
    XiResourceImp reader(XiResNode{}, XiError{});
    replace->MakeCall(call, reader, local, kXiCallMethod);
    EXPECT_TRUE(call.IsEmpty()); // the class builds the calls itself
    // The prelude has two Create entries, one without arguments and one taking source.
    EXPECT_EQ(list->GetConstructorCount(), 2);
}

// The same object may be in the list more than once, and Delete takes out a single occurrence, so
// the count goes from 2 to 1. r packs two facts: count * 10 plus the destructions so far, 2 * 10 +
// 0. An object destroyed too early would make it 21.
TEST_F(ObjectListTest, AddingTwiceAndDeletingOnceLeavesOneSharedElement) {
    RunScript("Do(ok = l.Add{ object(a) }) Do(l.Add{ object(a) }) Do(r = l.GetCount{ })\n"
              "Do(ok2 = l.Delete{ object(a) }) Do(g = l.GetCount{ }) Do(r = r * 10 + d)");
    EXPECT_TRUE(Flag("ok"));
    EXPECT_TRUE(Flag("ok2"));
    EXPECT_EQ(Long("r"), 20); // count 2, no object destroyed while held
    EXPECT_EQ(Long("g"), 1);
    EXPECT_EQ(Long("d"), 3); // at the end each object is released exactly once
}

// With values 1, 2, 3 in the list, deleting b leaves 1, 3, so index 1 now answers c. The second
// Delete finds no b and answers false.
TEST_F(ObjectListTest, DeletingTheMiddleMovesTheLaterElementsDown) {
    RunScript("Do(l.Add{ object(a) }) Do(l.Add{ object(b) }) Do(l.Add{ object(c) })\n"
              "Do(l.Delete{ object(b) }) Do(ok = l.GetObject{ index(1) object(x) }) Do(r = x.v)\n"
              "Do(ok2 = l.Delete{ object(b) })");
    EXPECT_TRUE(Flag("ok"));
    EXPECT_EQ(Long("r"), 3);
    EXPECT_FALSE(Flag("ok2")); // no longer in the list
    EXPECT_EQ(Long("d"), 3);
}

// With two elements the valid indexes are 0 and 1, so the cases try the nearest values outside on
// both sides, -1 and 2.
TEST_F(ObjectListTest, IndexesOutsideTheListAnswerFalseAndChangeNothing) {
    struct Case {
        const char* name;
        const char* statements;
    } cases[] = {
        {"GetObject -1", "Do(ok = l.GetObject{ index(-1) object(x) })"},
        {"GetObject at the count", "Do(ok = l.GetObject{ index(2) object(x) })"},
        {"ReplaceObject at the count", "Do(ok = l.ReplaceObject{ index(2) object(c) })"},
        {"ReplaceObject -1", "Do(ok = l.ReplaceObject{ index(-1) object(c) })"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own runner because each loads a full script with the prelude; the
        // class makers registered in SetUp serve them all.
        StatementRunner one;
        one.Declare("r", kXiTypeLongInt, "0");
        one.Declare("g", kXiTypeLongInt, "0");
        one.Declare("d", kXiTypeLongInt, "0");
        // Starts as TRUE so that the false expected later must come from the call under test.
        one.Declare("ok", kXiTypeBoolean, "TRUE");
        // x is set to a through the valid index 0 first. A failing GetObject that cleared or
        // replaced x would then change r, which must remain 1.
        ASSERT_TRUE(one.Load((std::string(kPrelude) +
                              "Do(l.Add{ object(a) }) Do(l.Add{ object(b) }) "
                              "Do(l.GetObject{ index(0) object(x) })\n" +
                              c.statements + " Do(r = x.v)")
                                 .c_str()));
        ASSERT_EQ(one.ErrorIds(), "");
        ASSERT_EQ(one.Run(), 0);
        EXPECT_FALSE(one.Value("ok").AsBoolean());
        EXPECT_EQ(one.Value("r").AsLongInt(), 1); // x still holds a
        EXPECT_EQ(one.Value("d").AsLongInt(), 3);
    }
}

// On the empty list index 0 is already outside, so ReplaceObject answers false, while Clear
// answers true with nothing to remove. Later b takes the place of a: x.v is 2 and d is 0, giving 2
// * 10 + 0 = 20. The replaced a survives because its variable still holds it.
TEST_F(ObjectListTest, ReplaceClearAndEmptyLists) {
    RunScript("Do(ok = l.ReplaceObject{ index(0) object(a) })\n"
              "Do(ok2 = l.Clear{ }) Do(r = l.GetCount{ })\n"
              "Do(l.Add{ object(a) }) Do(l.ReplaceObject{ index(0) object(b) })\n"
              "Do(l.GetObject{ index(0) object(x) }) Do(g = x.v * 10 + d)");
    EXPECT_FALSE(Flag("ok"));
    EXPECT_TRUE(Flag("ok2"));
    EXPECT_EQ(Long("r"), 0);
    EXPECT_EQ(Long("g"), 20); // b, and nothing destroyed
    EXPECT_EQ(Long("d"), 3);
}

TEST_F(ObjectListTest, ClearingReleasesTheObjectsOnlyItHeld) {
    // The temporaries of Item{ } live only in the list: clearing it runs
    // their destructors; a, held by its variable too, stays.
    RunScript("Do(l.Add{ object(Item{ n(7) }) }) Do(l.Add{ object(a) }) Do(l.Add{ object(Item{ n(8) }) })\n"
              "Do(l.GetObject{ index(2) object(x) }) Do(r = x.v) Do(l.Clear{ }) Do(g = d)");
    EXPECT_EQ(Long("r"), 8);
    EXPECT_EQ(Long("g"), 1); // the 7; the 8 is still held by x
    // The variables' a, b and c plus the two temporaries, each destroyed once.
    EXPECT_EQ(Long("d"), 5);
}

TEST_F(ObjectListTest, ANewListFromAnotherSharesItsObjectsButNotItsElements) {
    RunScript("Do(l.Add{ object(a) }) Do(l.Add{ object(b) })\n"
              "Group { Variable { Name(m) New(ObjectList{ source(l) }) }\n"
              " Do(m.Add{ object(c) }) Do(r = l.GetCount{ }) Do(g = m.GetCount{ })\n"
              " Do(m.GetObject{ index(0) object(x) }) Do(x.v = 42) Do(ok = a.v == 42) }");
    EXPECT_EQ(Long("r"), 2);
    EXPECT_EQ(Long("g"), 3);
    EXPECT_TRUE(Flag("ok")); // the same object, not a copy
    EXPECT_EQ(Long("d"), 3);
}

// Method names are matched with regard to case: a declared add is not taken for the list's Add,
// and the error comes at loading. RunScript is not used because it insists on an empty error list.
TEST_F(ObjectListTest, AMethodDeclaredInAnotherCaseIsNoMethodOfTheList) {
    std::string prelude = kPrelude;
    // 9 is the length of "Name(Add)", so exactly that text is exchanged and the rest of the
    // prelude stays as it is.
    prelude.replace(prelude.find("Name(Add)"), 9, "Name(add)");
    ASSERT_TRUE(run.Load((prelude + "Do(ok = l.add{ object(a) })").c_str()));
    EXPECT_EQ(run.ErrorIds(), "101/642");
    run.Run();
    EXPECT_EQ(XiObjectListOf(run.Value("l"))->GetCount(), 0);
    EXPECT_EQ(run.Value("d").AsLongInt(), 3);
}

// The iterator begins at index 0 and Next raises the index by one. Two steps from a reach c at
// index 2; a third makes the index 3, equal to the size, where Valid and GetObject answer false.
// The index stays there and does not wrap round to the head.
TEST_F(ObjectListTest, AnIteratorWalksTheListAsItIsNow) {
    RunScript(
        "Do(l.Add{ object(a) }) Do(l.Add{ object(b) }) Do(l.Add{ object(c) })\n"
        "Variable { Name(it) New(ObjectListIter{ list(l) }) }\n"
        "Do(it.Head{ }) Do(it.GetObject{ object(x) }) Do(r = x.v)\n"
        "Do(it.Next{ }) Do(it.Next{ }) Do(it.GetObject{ object(x) }) Do(g = x.v)\n"
        "Do(it.Next{ }) Do(ok = it.Valid{ }) Do(ok2 = it.GetObject{ object(x) }) Do(s = it.GetCounters{ })");
    EXPECT_EQ(Long("r"), 1);
    EXPECT_EQ(Long("g"), 3);
    EXPECT_FALSE(Flag("ok"));
    EXPECT_FALSE(Flag("ok2"));
    EXPECT_EQ(Text("s"), "array size is 3 index is 3");
    EXPECT_EQ(Long("d"), 3);
}

// Two different cases: it is attached to a list without elements, none to no list at all. Both
// must answer every question without an object to point to, and a failed GetObject must leave x
// empty.
TEST_F(ObjectListTest, AnIteratorOnAnEmptyOrNoListIsNeverValid) {
    RunScript("Variable { Name(it) New(ObjectListIter{ list(l) }) }\n"
              "Variable { Name(none) New(ObjectListIter{ }) }\n"
              "Do(it.Head{ }) Do(ok = it.Valid{ }) Do(ok2 = it.GetObject{ object(x) })"
              " Do(s = it.GetCounters{ })\n"
              "Do(none.Next{ }) Do(r = none.Valid{ }) Do(a = a)");
    EXPECT_FALSE(Flag("ok"));
    EXPECT_FALSE(Flag("ok2"));
    EXPECT_EQ(Text("s"), "array size is 0 index is 0");
    EXPECT_EQ(Long("r"), 0);
    // static_cast checks nothing, so the type written here has to agree with the
    // New(ObjectListIter{ }) that made none.
    auto* none = static_cast<XiResObjectListIterObjectImp*>(run.Value("none")->GetObject().Get());
    EXPECT_EQ(std::string(none->Counters().c_str()), "array size is 0 index is 0");
    EXPECT_TRUE(run.Value("x")->GetObject().IsEmpty());
}

// The iterator keeps only an index, which Delete does not adjust. Next moves it to 1, on b;
// deleting b shifts c down to 1; the following Next goes to 2, now equal to the size, so the walk
// ends without visiting c. Code that deletes the current element must therefore not call Next
// before looking at the same index again.
TEST_F(ObjectListTest, DeletingTheCurrentElementDuringAWalkSkipsTheNextOne) {
    RunScript("Do(l.Add{ object(a) }) Do(l.Add{ object(b) }) Do(l.Add{ object(c) })\n"
              "Variable { Name(it) New(ObjectListIter{ list(l) }) }\n"
              "Do(it.Next{ }) Do(l.Delete{ object(b) }) Do(it.Next{ })\n"
              "Do(ok = it.Valid{ }) Do(s = it.GetCounters{ })");
    EXPECT_FALSE(Flag("ok")); // c moved to 1 and was passed over
    EXPECT_EQ(Text("s"), "array size is 2 index is 2");
}

TEST_F(ObjectListTest, ACopiedIteratorStartsAtTheHeadOfTheSameList) {
    // Loaded but not run, since a run would release the objects at its end; the test needs them
    // alive to examine references.
    ASSERT_TRUE(
        run.Load((std::string(kPrelude) + "Variable { Name(it) New(ObjectListIter{ list(l) }) }").c_str()));
    ASSERT_EQ(run.ErrorIds(), "");
    XiResVariableContext local;
    run.Group()->GetLocalContext(local);
    // Creates the objects of the prelude's variables, which without a run do not exist yet. It
    // must come before the list and the iterator are taken out of l and it.
    local->InitialiseVariables();
    XiResObjectListObjectImp* list = XiObjectListOf(run.Value("l"));
    for (const char* name : {"a", "b", "c"})
        list->Add(run.Value(name));
    const XiValue it = run.Value("it");
    auto* walked = static_cast<XiResObjectListIterObjectImp*>(it->GetObject().Get());
    walked->Next();
    walked->Next();
    // The handle has to stay in scope as long as fresh is used, because fresh is only a raw
    // pointer into it.
    XiHandle<XiValueObjectImp> copy = walked->Clone();
    auto* fresh = static_cast<XiResObjectListIterObjectImp*>(copy.Get());
    EXPECT_FALSE(fresh->Valid()); // a clone is attached to nothing
    // Attaches the clone to the list of the iterator held in it, but takes over the list alone and
    // not the position: fresh is at 0 while walked remains at 2.
    fresh->CopyConstruct(walked->GetClassPointer(), it, true);
    EXPECT_EQ(std::string(fresh->Counters().c_str()), "array size is 3 index is 0");
    EXPECT_EQ(std::string(walked->Counters().c_str()), "array size is 3 index is 2");
    // Of these three references the variable's is released next, which leaves two, and each Detach
    // below takes away one more. The elements must stay until the last is gone.
    EXPECT_EQ(list->GetScriptRefs(), 3); // its variable and both iterators
    // The list stays reachable through an iterator when its variable lets go.
    run.Value("l")->GetObject()->ReleaseScriptReference();
    EXPECT_FALSE(list->IsDestroyed());
    EXPECT_EQ(list->GetCount(), 3);
    fresh->Detach();
    walked->Detach();
    // list is still read after its last script reference has gone, so those references govern the
    // elements and not the memory of the list object.
    EXPECT_EQ(list->GetCount(), 0); // the last reference released its objects
}

} // namespace
