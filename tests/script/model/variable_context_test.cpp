/*
 * Checks the scopes that hold a script's variables, functions, classes and types: how they are
 * linked, how names are found in them, and what cloning, listing, initialising and reading
 * declarations do. A lookup writes into a handle given by the caller and empties it on a miss. The
 * last four tests check LookupVariableKept, which is helped by a memo the caller carries from call
 * to call, against plain LookupVariable or the expected place in the scope. There the order of
 * calls is the point, since an earlier lookup leaves something in the memo for a later one.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "script/model/variable_context.h"
#include "tests/core/defs/defs_test_support.h"
#include "tests/script/model/model_test_support.h"

using namespace defstest;

namespace {

TEST(VariableContextTest, ParentsAndChildrenStayLinkedBothWays) {
    XiResVariableContext outer = XiMake<XiResVariableContextImp>();
    XiResVariableContext other = XiMake<XiResVariableContextImp>();
    XiResVariableContext inner = XiMake<XiResVariableContextImp>();
    EXPECT_EQ(inner->GetKind(), 1u);
    inner->SetParent(outer);
    EXPECT_EQ(outer->GetChildCount(), 1);
    // Setting another parent also takes the child out of the old one's list, so the counts change
    // from 1 and 0 to 0 and 1.
    inner->SetParent(other);
    EXPECT_EQ(outer->GetChildCount(), 0);
    EXPECT_EQ(other->GetChildCount(), 1);
    XiResScope parent;
    inner->GetParent(parent);
    EXPECT_EQ(parent.Get(), other.Get());
    // An empty scope as parent just unlinks. GetParent then has to empty the handle, which until
    // here still held other.
    inner->SetParent(XiResScope());
    EXPECT_EQ(other->GetChildCount(), 0);
    inner->GetParent(parent);
    EXPECT_TRUE(parent.IsEmpty());

    // A parent never keeps a child alive, nor a child its parent.
    inner->SetParent(outer);
    // outer was the only handle to that scope, so this frees it, and the child's pointer must go
    // null rather than dangle. The other way round, a freed child leaves its parent's list.
    outer.Reset();
    EXPECT_EQ(inner->GetParentPointer(), nullptr);
    inner->SetParent(other);
    inner.Reset();
    EXPECT_EQ(other->GetChildCount(), 0);
}

TEST(VariableContextTest, ActionDefinitionsAreFoundUpTheChain) {
    XiHandle<XiResCompositePropertyImp> actions = Composite("Actions", 1);
    actions->AddProperty(Composite("OpenWindow", 2000), 0);
    XiResVariableContext global = XiMake<XiResVariableContextImp>();
    XiResVariableContext local = XiMake<XiResVariableContextImp>();
    local->SetParent(global);
    global->SetActionsSchema(actions);
    XiResProperty found;
    // The local scope has no actions of its own yet, so the search goes to its parent; the name
    // matches without regard to case.
    local->FindDefinition(found, XiString("openwindow"));
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetId(), 2000);
    // An inner actions definition answers first, and the names it lacks go on up.
    XiHandle<XiResCompositePropertyImp> inner = Composite("Actions", 1);
    inner->AddProperty(Composite("Close", 2001), 0);
    local->SetActionsSchema(inner);
    local->FindDefinition(found, XiString("Close"));
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetId(), 2001);
    local->FindDefinition(found, XiString("OpenWindow"));
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetId(), 2000);
    // The search only goes outwards: Close is defined in the local scope and stays unseen from the
    // global one. found held 2000 before this call, so the miss must empty it.
    global->FindDefinition(found, XiString("Close"));
    EXPECT_TRUE(found.IsEmpty());
    local->FindDefinition(found, XiString("Missing"));
    EXPECT_TRUE(found.IsEmpty());
}

// A declaration maker that records what it read and refuses the name "dup".
bool MakeNamed(XiHandleBase& out, XiResourceImp& reader, const XiResScope&) {
    XiString name;
    // Reads on until the reader offers no more; keyword 2 carries the name, the others are passed
    // over. On a refusal out is left as it came.
    while (reader.Next()) {
        if (reader.GetKeywordId() == 2)
            name = reader.GetName();
    }
    if (name == "dup")
        return false;
    out = XiMake<XiResKeywordImp>(name, 1);
    return true;
}

TEST(VariableContextTest, DeclarationsAreMadeByTheirCode) {
    // The makers are kept outside the test, by code, so the entry is taken out again at the end
    // with a null maker.
    RegisterDeclarationMaker(7, MakeNamed);
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    // Writes one composite 50 with an optional code and a name under keyword 2, the keyword
    // MakeNamed looks for. EndComposite closes it, so that the next declaration stands beside it
    // and not inside it.
    auto declare = [&](bool withCode, int32_t code, const char* name) {
        builder.AddProperty(50, kXiKindComposite);
        if (withCode) {
            builder.AddProperty(kXiKwId, kXiKindInteger);
            EXPECT_TRUE(builder.SetValue(XiValue(code)));
        }
        builder.AddProperty(2, kXiKindName);
        EXPECT_TRUE(builder.SetValue(XiValue(name)));
        builder.EndComposite(50);
    };
    // Only the first can succeed: 7 has a maker, 8 has none, the third carries no code although 7
    // is passed, and the fourth reaches the maker, which refuses its name.
    declare(true, 7, "made");
    declare(true, 8, "unknown");
    declare(false, 7, "nocode");
    declare(true, 7, "dup");
    // A marker after the declarations: reading it next shows that a failed declaration was passed
    // over to its end too.
    builder.AddProperty(60, kXiKindLong);

    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    XiResourceImp reader(builder.Root(), errors);
    XiResVariableContext context = XiMake<XiResVariableContextImp>();
    std::vector<std::string> made;
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(reader.Next());
        XiHandleBase object;
        ReadDeclaration(object, reader, context);
        made.push_back(object.IsSet() ? static_cast<XiResKeywordImp*>(object.Get())->GetName().c_str() : "-");
    }
    EXPECT_EQ(made, (std::vector<std::string>{"made", "-", "-", "-"}));
    // Every declaration was left whole: the walk goes on after the last.
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.GetKeywordId(), 60);
    EXPECT_EQ(errors->GetErrorCount(), 0);
    RegisterDeclarationMaker(7, nullptr);
}

TEST(VariableContextTest, NamesDifferingInCaseAreOneName) {
    XiResVariableContext context = XiMake<XiResVariableContextImp>();
    XiHandle<XiResVariableImp> first = modeltest::Declared("Total", kXiTypeLongInt);
    XiHandle<XiResVariableImp> second = modeltest::Declared("TOTAL", kXiTypeLongInt);
    EXPECT_TRUE(context->AddVariable(first, false));
    EXPECT_FALSE(context->AddVariable(second, false));
    EXPECT_EQ(context->GetVariableCount(), 1);
    // The second argument lets a name in twice. The lookup then still answers with the earlier of
    // the two.
    EXPECT_TRUE(context->AddVariable(second, true));
    XiHandle<XiVariableImp> found;
    context->LookupVariable(found, XiString("total"));
    EXPECT_EQ(found.Get(), first.Get());
    context->GetVariable(found, context->GetVariableCount());
    EXPECT_TRUE(found.IsEmpty());

    EXPECT_TRUE(context->AddFunction(XiMake<modeltest::TestFunction>("Sum"), false));
    EXPECT_FALSE(context->AddFunction(XiMake<modeltest::TestFunction>("sum"), false));
    EXPECT_TRUE(context->AddClass(XiMake<modeltest::TestScriptClass>("Point"), false));
    EXPECT_FALSE(context->AddClass(XiMake<modeltest::TestScriptClass>("POINT"), false));
    EXPECT_TRUE(context->AddType(XiMake<XiValueTypeImp>(XiString("Money"), kXiTypeNumeric, 2), false));
    EXPECT_FALSE(context->AddType(XiMake<XiValueTypeImp>(XiString("money"), kXiTypeLongInt, 0), false));
    // One call removes one variable: the first match goes, and TOTAL, added second, now answers to
    // the name.
    context->RemoveVariable(XiString("TOTAL"));
    context->LookupVariable(found, XiString("total"));
    EXPECT_EQ(found.Get(), second.Get());
}

// A lookup finds the first name that the order of names finds equal without
// regard to case: hyphens and apostrophes are passed over, accents count.
TEST(VariableContextTest, LookupsFollowTheOrderOfNames) {
    // C4 and E4 are the capital and small form of one accented letter in Latin-1. The escape ends
    // before the r, which is no hex digit.
    const char* const declared[] = {"qty", "price", "-x", "co-op", "\xC4rger", "9lives", "Name"};
    XiResVariableContext context = XiMake<XiResVariableContextImp>();
    for (const char* name : declared)
        ASSERT_TRUE(context->AddVariable(modeltest::Declared(name, kXiTypeLongInt), false)) << name;
    // For example, "x" finds "-x", and both "coop" and "CO'OP" find "co-op", but "arger" does not
    // find the accented name. A shorter or longer text is no match: "nam" misses "Name" and
    // "pricey" misses "price".
    const struct {
        const char* lookup;
        int32_t found; // index into declared; -1: none
    } cases[] = {
        {"QTY", 0},    {"price", 1},  {"x", 2},    {"coop", 3}, {"CO'OP", 3}, {"\xE4rger", 4},
        {"arger", -1}, {"9LIVES", 5}, {"name", 6}, {"nam", -1}, {"", -1},     {"pricey", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lookup);
        XiHandle<XiVariableImp> found;
        context->LookupVariable(found, XiString(c.lookup));
        // Left empty for -1, so a miss is compared as null with null.
        XiHandle<XiVariableImp> expected;
        if (c.found >= 0)
            context->GetVariable(expected, c.found);
        EXPECT_EQ(found.Get(), expected.Get());
    }
}

TEST(VariableContextTest, CloneIsUnlinkedSharesVariablesCopiesFunctions) {
    XiResVariableContext global = XiMake<XiResVariableContextImp>();
    XiResVariableContext context = XiMake<XiResVariableContextImp>();
    context->SetParent(global);
    XiResVariableContext child = XiMake<XiResVariableContextImp>();
    child->SetParent(context);
    auto owner = XiMake<modeltest::TestScriptClass>("Owner");
    // The clone must drop its links and its owner class, so the original is given a parent, a
    // child and an owner; without them the null checks below would prove nothing.
    context->SetOwnerClass(owner.Get());
    context->SetMethodContext(true);
    XiHandle<XiResVariableImp> x = modeltest::Declared("x", kXiTypeLongInt);
    ASSERT_TRUE(context->AddVariable(x, false));
    auto f = XiMake<modeltest::TestFunction>("f");
    ASSERT_TRUE(context->AddFunction(f, false));

    XiHandle<XiExprContextImp> cloned;
    context->Clone(cloned);
    ASSERT_TRUE(cloned.HoldsKind<XiResVariableContextImp>());
    auto* copy = static_cast<XiResVariableContextImp*>(cloned.Get());
    EXPECT_EQ(copy->GetParentPointer(), nullptr);
    EXPECT_EQ(copy->GetChildCount(), 0);
    EXPECT_EQ(copy->GetOwnerClassPointer(), nullptr);
    EXPECT_EQ(copy->GetOuterPointer(), nullptr);
    EXPECT_TRUE(copy->IsMethodContext());
    // The variable is the same object in both scopes, so a change made to it through one is seen
    // in the other. The function is a separate object, found under the same name.
    XiHandle<XiVariableImp> shared;
    copy->LookupVariable(shared, XiString("x"));
    EXPECT_EQ(shared.Get(), x.Get());
    XiResFunctionDef copied;
    copy->FindFunction(copied, XiString("F"));
    ASSERT_TRUE(copied.IsSet());
    EXPECT_NE(copied.Get(), f.Get());
    // The clone shares the error collection of the context it came from.
    EXPECT_EQ(copy->GetErrors().Get(), context->GetErrors().Get());

    // The outer link follows the parent and is cleared with it.
    EXPECT_EQ(child->GetOuterPointer(), context.Get());
    context.Reset();
    EXPECT_EQ(child->GetOuterPointer(), nullptr);
    EXPECT_EQ(child->GetParentPointer(), nullptr);
}

TEST(VariableContextTest, ContentsListInnerNamesOnce) {
    XiResVariableContext global = XiMake<XiResVariableContextImp>();
    XiResVariableContext local = XiMake<XiResVariableContextImp>();
    local->SetParent(global);
    ASSERT_TRUE(global->AddVariable(modeltest::Declared("count", kXiTypeLongInt), false));
    ASSERT_TRUE(global->AddFunction(XiMake<modeltest::TestFunction>("count"), false));
    ASSERT_TRUE(local->AddVariable(modeltest::Declared("Count", kXiTypeLongInt), false));
    ASSERT_TRUE(local->AddVariable(modeltest::Declared("mine", kXiTypeLongInt), false));
    XiHandleArray contents(10);
    local->CollectContents(contents);
    std::vector<std::string> listed;
    for (int32_t i = 0; i < contents.GetCount(); ++i) {
        auto* entry = contents.AtAs<XiContextContentsImp>(i);
        listed.push_back(std::string(entry->GetName().c_str()) + ":" + std::to_string(entry->GetKind()));
    }
    // A name hides an outer one of the same kind only: the local Count stands for the global
    // variable count, while the function count is still listed, with kind 2. The inner scope's
    // names come first, in the order added.
    EXPECT_EQ(listed, (std::vector<std::string>{"Count:1", "mine:1", "count:2"}));
}

TEST(VariableContextTest, ObjectVariablesAreInitialisedLast) {
    auto point = XiMake<modeltest::TestScriptClass>("Point");
    XiResVariableContext context = XiMake<XiResVariableContextImp>();
    auto object = XiMake<XiResVariableImp>(XiString("p"), modeltest::ObjectType(point.Get()));
    XiHandle<XiResVariableImp> n = modeltest::Declared("n", kXiTypeLongInt, "3");
    ASSERT_TRUE(context->AddVariable(object, false));
    ASSERT_TRUE(context->AddVariable(n, false));
    context->InitialiseVariables();
    EXPECT_TRUE(n->GetValueHandle()->IsNull());
    // This handle keeps the object alive through ReleaseVariables, so its count can be seen going
    // from 1 to 0.
    XiHandle<XiValueObjectImp> held = object->GetValueHandle()->GetObject();
    ASSERT_TRUE(held.IsSet());
    EXPECT_EQ(held->GetScriptRefs(), 1);
    context->ReleaseVariables();
    EXPECT_EQ(held->GetScriptRefs(), 0);
}

TEST(VariableContextTest, TypeDeclarationsAreCheckedBeforeTheyAreAdded) {
    ClearStringTable();
    XiStringTableAppend(new modeltest::IdStrings);
    struct Case {
        const char* name;
        int32_t baseType;
        int32_t length;
        std::vector<int> messages;
        bool added;
    };
    // A length of 0 means that no length is written, not that 0 is written. The order matters: the
    // last case is refused because Code from the first is still in the shared context.
    const Case cases[] = {
        {"Code", 1007, 8, {}, true},
        {"Text", 1007, 0, {682}, false},
        {"Memo", 1017, 4, {687}, false},
        {"code", 1009, 0, {645}, false},
    };
    XiResVariableContext context = XiMake<XiResVariableContextImp>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
        builder.AddProperty(kXiKwNamedType, kXiKindComposite);
        builder.AddProperty(kXiKwBaseType, kXiKindKeyword);
        EXPECT_TRUE(builder.SetValue(XiValue(c.baseType)));
        if (c.length > 0) {
            builder.AddProperty(kXiKwLength, kXiKindInteger);
            EXPECT_TRUE(builder.SetValue(XiValue(static_cast<int16_t>(c.length))));
        }
        builder.AddProperty(kXiKwVariableName, kXiKindName);
        EXPECT_TRUE(builder.SetValue(XiValue(c.name)));
        builder.EndComposite(kXiKwNamedType);
        XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
        XiResourceImp reader(builder.Root(), errors);
        ASSERT_TRUE(reader.Next());
        context->ReadTypeDeclaration(reader);
        EXPECT_EQ(modeltest::MessageIds(errors), c.messages);
        XiValueType found;
        // Finding a type by name is not enough. For the last case the lookup finds the string type
        // Code from the first, so the type code is compared as well: a string where a long integer
        // was declared counts as not added.
        context->FindType(found, XiString(c.name));
        EXPECT_EQ(found.IsSet() &&
                      found->GetTypeCode() == (c.baseType == 1007 ? kXiTypeString : kXiTypeLongInt),
                  c.added);
    }
    ClearStringTable();
}

} // namespace

// A lookup helped by the memo of an earlier one answers as a fresh lookup
// after whatever changed in between: the list, a name, the scope itself.
TEST(VariableContextTest, AKeptLookupAnswersAsAFreshOneAfterAChange) {
    struct Case {
        const char* name;
        void (*change)(XiResVariableContextImp& context);
        const char* lookup;
    };
    // The variables stand at 0, 1 and 2, and the memo is filled while c is at 2. Removing a moves
    // c to 1; removing or renaming c leaves no match, so the result must be empty; renaming a to
    // "C" puts an earlier match at 0. In each of these, going by the remembered place alone would
    // give the wrong answer.
    const Case cases[] = {
        {"NothingChanged", [](XiResVariableContextImp&) {}, "c"},
        {"AnotherBodyOfTheSameText", [](XiResVariableContextImp&) {}, "C"},
        {"AnEarlierVariableRemoved", [](XiResVariableContextImp& c) { c.RemoveVariable(XiString("a")); },
         "c"},
        {"TheFoundVariableRemoved", [](XiResVariableContextImp& c) { c.RemoveVariable(XiString("c")); }, "c"},
        {"ASecondOfTheNameAddedAfter",
         [](XiResVariableContextImp& c) {
             // It stands after the found one: the first match stays.
             ASSERT_TRUE(c.AddVariable(modeltest::Declared("c", kXiTypeLongInt), true));
         },
         "c"},
        {"TheFoundVariableRenamed", [](XiResVariableContextImp& c) { c.VariablePointerAt(2)->SetName("d"); },
         "c"},
        {"AnEarlierVariableRenamedToTheName",
         [](XiResVariableContextImp& c) { c.VariablePointerAt(0)->SetName("C"); }, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResVariableContext context = XiMake<XiResVariableContextImp>();
        for (const char* name : {"a", "b", "c"})
            ASSERT_TRUE(context->AddVariable(modeltest::Declared(name, kXiTypeLongInt), false));
        const XiString first("c");
        XiMemberLookupMemo memo;
        XiHandle<XiVariableImp> found;
        context->LookupVariableKept(found, first, memo);
        ASSERT_EQ(found.Get(), context->VariablePointerAt(2));
        c.change(*context);
        // The same name body as the first lookup, unless the case names another text.
        const XiString lookup = std::string(c.lookup) == "c" ? first : XiString(c.lookup);
        XiHandle<XiVariableImp> expected;
        context->LookupVariable(expected, lookup);
        context->LookupVariableKept(found, lookup, memo);
        EXPECT_EQ(found.Get(), expected.Get());
        // And again, from what the second lookup left in the memo.
        context->LookupVariableKept(found, lookup, memo);
        EXPECT_EQ(found.Get(), expected.Get());
    }
}

// A scope made where a freed one stood is not taken for it: its variables
// stand in another order.
TEST(VariableContextTest, AKeptLookupIsNotTakenForAScopeMadeInTheSamePlace) {
    // Storage in the test itself, so that both scopes are certain to stand at one address; a heap
    // might place the second elsewhere. Nothing destroys an object made by placement new on its
    // own, hence the explicit destructor calls.
    alignas(XiResVariableContextImp) unsigned char place[sizeof(XiResVariableContextImp)];
    const XiString name("y");
    XiMemberLookupMemo memo;
    XiHandle<XiVariableImp> found;
    auto* first = new (place) XiResVariableContextImp();
    for (const char* n : {"x", "y"})
        ASSERT_TRUE(first->AddVariable(modeltest::Declared(n, kXiTypeLongInt), false));
    first->LookupVariableKept(found, name, memo);
    ASSERT_EQ(found.Get(), first->VariablePointerAt(1));
    first->~XiResVariableContextImp();

    auto* second = new (place) XiResVariableContextImp();
    for (const char* n : {"y", "x"})
        ASSERT_TRUE(second->AddVariable(modeltest::Declared(n, kXiTypeLongInt), false));
    // The memo was filled with y at 1. In this scope x stands at 1, so taking the address as proof
    // of the same scope would give the wrong variable.
    second->LookupVariableKept(found, name, memo);
    EXPECT_EQ(found.Get(), second->VariablePointerAt(0));
    found.Reset();
    second->~XiResVariableContextImp();
}

// One memo serves the member scopes of many objects of a class, whose
// members are copies of the class's: each lookup finds the scope's own
// member, as a lookup without the memo does, also where a scope's members
// have other names, stand in another order, or were renamed.
TEST(VariableContextTest, AKeptLookupServesScopesOfTheSameMembers) {
    XiResVariableContext declared = XiMake<XiResVariableContextImp>();
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(declared->AddVariable(modeltest::Declared(name, kXiTypeLongInt), false));
    const auto copy = [&] {
        XiResVariableContext scope = XiMake<XiResVariableContextImp>();
        declared->CopyVariablesTo(scope);
        return scope;
    };
    const auto ofNames = [](std::initializer_list<const char*> names) {
        XiResVariableContext scope = XiMake<XiResVariableContextImp>();
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
        // returning a scope cannot do.
        for (const char* name : names)
            EXPECT_TRUE(scope->AddVariable(modeltest::Declared(name, kXiTypeLongInt), false));
        return scope;
    };
    XiResVariableContext reordered = copy();
    reordered->RemoveVariable(XiString("a"));
    // Copied here with the old names; the rename waits until its turn in the loop, when the memo
    // has already served scopes like it.
    XiResVariableContext renamed = copy();
    XiResVariableContext first = copy();
    // One memo runs through the table from top to bottom, so a row also tests what the rows above
    // left in it. The place of c changes on the way: 2 for the copies and for the same texts, 0 in
    // the other order, 1 with a gone, 0 after the rename, and none without the member.
    const std::pair<const char*, XiResVariableContext> scopes[] = {
        {"a copy", first},
        {"another copy", copy()},
        {"the same texts declared anew", ofNames({"a", "b", "c"})},
        {"the same texts in another order", ofNames({"c", "a", "b"})},
        {"an earlier member gone", reordered},
        {"a copy again", copy()},
        {"a copy with a member renamed", renamed},
        {"without the member", ofNames({"a", "b"})},
        {"the first copy again", first},
    };
    const XiString name("c");
    XiMemberLookupMemo memo;
    for (const auto& [what, scope] : scopes) {
        SCOPED_TRACE(what);
        // a becomes c, so two members have the name and the one at 0 must win over the one at 2.
        if (scope.Get() == renamed.Get())
            renamed->VariablePointerAt(0)->SetName("c");
        XiHandle<XiVariableImp> expected, found;
        scope->LookupVariable(expected, name);
        scope->LookupVariableKept(found, name, memo);
        EXPECT_EQ(found.Get(), expected.Get());
    }
}

// Copies of a class's members made after one of its members was renamed
// carry the new names: a lookup kept from an earlier copy finds the new
// copy's own member, not the place the earlier names had it.
TEST(VariableContextTest, AKeptLookupTellsCopiesMadeBeforeAndAfterARename) {
    XiResVariableContext declared = XiMake<XiResVariableContextImp>();
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(declared->AddVariable(modeltest::Declared(name, kXiTypeLongInt), false));
    const auto copy = [&] {
        XiResVariableContext scope = XiMake<XiResVariableContextImp>();
        declared->CopyVariablesTo(scope);
        return scope;
    };
    const XiString name("c");
    XiMemberLookupMemo memo;
    XiHandle<XiVariableImp> found;
    XiResVariableContext before = copy();
    before->LookupVariableKept(found, name, memo);
    ASSERT_EQ(found.Get(), before->VariablePointerAt(2));
    // Only the declared scope is renamed. before keeps a, b, c, since its members are copies,
    // while a copy made from now on holds c, b, c and must answer with place 0.
    declared->VariablePointerAt(0)->SetName("c");
    XiResVariableContext after = copy();
    // The earlier copy first, so that the memo is renewed after the rename.
    before->LookupVariableKept(found, name, memo);
    EXPECT_EQ(found.Get(), before->VariablePointerAt(2));
    after->LookupVariableKept(found, name, memo);
    EXPECT_EQ(found.Get(), after->VariablePointerAt(0));
    before->LookupVariableKept(found, name, memo);
    EXPECT_EQ(found.Get(), before->VariablePointerAt(2));
}
