/*
 * Builds script variables in two ways, from lists of declaration properties through ReadDeclared
 * and directly from a value type, and checks the type, value and messages that come out. The
 * fixture gives each test a fresh string table, error group and outer context. Later tests follow
 * a variable past its declaration: initialising, resizing an array, comparing with a saved state,
 * resetting and cloning. Several checks keep their own handle to an object so as to look at it
 * after the variable has let go.
 */
#include <gtest/gtest.h>

#include "tests/script/model/model_test_support.h"

using namespace modeltest;

namespace {

class ScriptVariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The string table is shared beyond the test, so it is emptied before these strings go in
        // and again in TearDown; otherwise they would still be there for the next test.
        ClearStringTable();
        XiStringTableAppend(new IdStrings);
        errors = XiMake<XiErrorGroupImp>(0);
        context = XiMake<XiResVariableContextImp>();
    }
    void TearDown() override { ClearStringTable(); }

    XiHandle<XiErrorGroupImp> errors;
    XiResVariableContext context;
};

// Base type keywords as a declaration writes them. Values report other constants: Base(kLongInt)
// leads to kXiTypeLongInt.
constexpr int32_t kString = 1007, kLongInt = 1009, kNumeric = 1012, kVarString = 1017;

TEST_F(ScriptVariableTest, DeclarationsReportWhatTheyCannotUse) {
    struct Case {
        const char* name;
        std::vector<DeclProp> props;
        bool hasType;
        std::vector<int> messages;
    };
    // Messages are compared in the order reported. In the third case the length finds no base type
    // yet (648), and the string then ends without a length (682). A rejected value counts as
    // absent, so length -1 gives 602 and then the same 682. A bad dimension or a second type costs
    // a message, but the type already read stays.
    const std::vector<Case> cases = {
        {"long", {Name("n"), Base(kLongInt)}, true, {}},
        {"string with length", {Name("s"), Base(kString), Int(kXiKwLength, 10)}, true, {}},
        {"length before base type", {Name("s"), Int(kXiKwLength, 10), Base(kString)}, false, {648, 682}},
        {"string without length", {Name("s"), Base(kString)}, false, {682}},
        {"varstring with length", {Name("v"), Base(kVarString), Int(kXiKwLength, 5)}, false, {687}},
        {"no type", {Name("x")}, false, {655}},
        {"unknown base type", {Name("x"), Base(1999)}, false, {602, 655}},
        {"negative length", {Name("s"), Base(kString), Int(kXiKwLength, -1)}, false, {602, 682}},
        {"zero dimension", {Name("a"), Base(kLongInt), Int(kXiKwDimension, 0)}, true, {602}},
        {"unknown named type", {Name("x"), NameProp(kXiKwNamedType, "Money")}, false, {646, 655}},
        {"unknown class", {Name("o"), NameProp(kXiKwClassName, "Point")}, false, {657, 655}},
        {"named type after a type",
         {Name("x"), Base(kLongInt), NameProp(kXiKwNamedType, "Money")},
         true,
         {647}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases report into one group; without this the messages of earlier cases would be
        // counted again.
        errors->Clear();
        XiHandle<XiResVariableImp> variable = ReadDeclared(c.props, context, errors);
        EXPECT_EQ(variable->HasType(), c.hasType);
        EXPECT_EQ(MessageIds(errors), c.messages);
    }
}

TEST_F(ScriptVariableTest, DimensionsNestInTheOrderWritten) {
    // The first dimension is the outermost: 3 then 4 gives an array of 3 rows, each an array of 4
    // long integers.
    XiHandle<XiResVariableImp> grid = ReadDeclared(
        {Name("grid"), Base(kLongInt), Int(kXiKwDimension, 3), Int(kXiKwDimension, 4)}, context, errors);
    ASSERT_TRUE(grid->HasType());
    EXPECT_EQ(errors->GetErrorCount(), 0);
    const XiValue& value = grid->GetValueHandle();
    ASSERT_EQ(value->GetTypeCode(), kXiTypeArray);
    ASSERT_EQ(value->GetElementCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        XiValue row = value->GetElement(i);
        ASSERT_EQ(row->GetTypeCode(), kXiTypeArray);
        ASSERT_EQ(row->GetElementCount(), 4);
        EXPECT_EQ(row->GetElement(0)->GetTypeCode(), kXiTypeLongInt);
    }
    EXPECT_EQ(grid->GetName(), "grid");
    EXPECT_EQ(grid->GetAlias(), "grid");
}

TEST_F(ScriptVariableTest, NamedTypesAndClassesAreFoundUpTheScopes) {
    // Both are added to the outer context only, while the declarations are read in its child, so
    // they have to be found through the parent link. Finding "Money" as "money" also shows that
    // case does not count.
    XiValueType money(new XiValueTypeImp(XiString("Money"), kXiTypeNumeric, 2));
    ASSERT_TRUE(context->AddType(money, false));
    auto point = XiMake<TestScriptClass>("Point");
    ASSERT_TRUE(context->AddClass(point, false));
    XiResVariableContext local = XiMake<XiResVariableContextImp>();
    local->SetParent(context);

    XiHandle<XiResVariableImp> price =
        ReadDeclared({Name("price"), NameProp(kXiKwNamedType, "money")}, local, errors);
    ASSERT_TRUE(price->HasType());
    EXPECT_EQ(price->GetValueType().Get(), money.Get()); // the declared type itself, shared

    XiHandle<XiResVariableImp> ref =
        ReadDeclared({Name("p"), NameProp(kXiKwClassName, "Point")}, local, errors);
    ASSERT_TRUE(ref->HasType());
    EXPECT_TRUE(ref->IsDeclaredByClass());
    EXPECT_EQ(ref->GetValueType()->GetClassDefPointer(), point.Get());
    // Declared by class: a reference that holds no object of its own.
    EXPECT_TRUE(ref->GetValueHandle()->GetObject().IsEmpty());
    EXPECT_EQ(errors->GetErrorCount(), 0);
}

TEST_F(ScriptVariableTest, InitialiseGivesObjectsTheirDeclaredState) {
    auto point = XiMake<TestScriptClass>("Point");
    point->AddMember("x", kXiTypeLongInt);
    // Declared by class: no object after initialising, even one assigned before.
    auto ref = XiMake<XiResVariableImp>(XiString("r"), ObjectType(point.Get()));
    ref->SetDeclaredByClass(true);
    // A variable made from an object type starts with an object; checking this first makes the
    // empty handle below a result of Initialise.
    ASSERT_TRUE(ref->GetValueHandle()->GetObject().IsSet());
    ref->Initialise(context);
    EXPECT_TRUE(ref->GetValueHandle()->GetObject().IsEmpty());

    // An object that scripts still refer to is replaced by a new instance.
    auto owned = XiMake<XiResVariableImp>(XiString("o"), ObjectType(point.Get()));
    // The handle keeps the first object alive, so the new instance cannot come to stand at the
    // same address and pass for it.
    XiHandle<XiValueObjectImp> first = owned->GetValueHandle()->GetObject();
    first->SetScriptRefs(1);
    owned->Initialise(context);
    XiHandle<XiValueObjectImp> second = owned->GetValueHandle()->GetObject();
    ASSERT_TRUE(second.IsSet());
    EXPECT_FALSE(second.SameObject(first));
    EXPECT_EQ(second->GetScriptRefs(), 1);

    // Scalars become null.
    XiHandle<XiResVariableImp> n = Declared("n", kXiTypeLongInt, "5");
    n->Initialise(context);
    EXPECT_TRUE(n->GetValueHandle()->IsNull());
}

TEST_F(ScriptVariableTest, ResizingAnObjectArrayReleasesAndConstructs) {
    auto point = XiMake<TestScriptClass>("Point");
    XiValueType array(new XiValueTypeImp(XiString(), kXiTypeArray, 0));
    array->SetLength(5);
    array->SetElementType(ObjectType(point.Get()));
    auto points = XiMake<XiResVariableImp>(XiString("points"), array);
    XiValue value = points->GetValueHandle();
    points->Initialise(context);
    std::vector<XiHandle<XiValueObjectImp>> objects;
    for (int32_t i = 0; i < 5; ++i) {
        objects.push_back(value->GetElement(i)->GetObject());
        ASSERT_TRUE(objects.back().IsSet());
        objects.back()->SetScriptRefs(1);
    }
    // Going from 5 to 3 drops indexes 3 and 4, whose objects lose their script reference, while
    // index 2 keeps its own. Going up to 6 then needs new objects at 3, 4 and 5. The one handle in
    // value sees both sizes, so the array is resized in place.
    points->ApplyDimensions({3});
    EXPECT_EQ(value->GetElementCount(), 3);
    EXPECT_EQ(objects[3]->GetScriptRefs(), 0);
    EXPECT_EQ(objects[4]->GetScriptRefs(), 0);
    EXPECT_EQ(objects[2]->GetScriptRefs(), 1);
    points->ApplyDimensions({6});
    ASSERT_EQ(value->GetElementCount(), 6);
    for (int32_t i = 3; i < 6; ++i)
        EXPECT_TRUE(value->GetElement(i)->GetObject().IsSet()) << i;
}

TEST_F(ScriptVariableTest, ChangesAndClones) {
    XiValueType array(new XiValueTypeImp(XiString(), kXiTypeArray, 0));
    array->SetLength(1);
    array->SetElementType(XiMake<XiValueTypeImp>(kXiTypeLongInt));
    auto now = XiMake<XiResVariableImp>(XiString("a"), array);
    auto saved = XiMake<XiResVariableImp>(XiString("a"), array);
    XiValue(now->GetValueHandle()->GetElement(0)).AssignValue(XiValue(int32_t(1)));
    XiValue(saved->GetValueHandle()->GetElement(0)).AssignValue(XiValue(int32_t(1)));
    XiChangedVariableList list;
    EXPECT_FALSE(now->AppendIfChanged(list, saved));
    // Element 0 is now 2 against the saved 1, so the current variable goes on the list.
    XiValue(now->GetValueHandle()->GetElement(0)).AssignValue(XiValue(int32_t(2)));
    EXPECT_TRUE(now->AppendIfChanged(list, saved));
    EXPECT_TRUE(list.Contains(now));

    XiHandle<XiResVariableImp> n = Declared("n", kXiTypeLongInt, "5");
    // Three values are in play: 5 from the declaration, 9 as the initial value and 1 as the
    // current one. The reset brings back 9.
    n->SetInitialValue(XiValue(int32_t(9)));
    XiValue(n->GetValueHandle()).AssignValue(XiValue(int32_t(1)));
    n->ResetToInitialValue();
    EXPECT_EQ(XiValue(n->GetValueHandle()).AsLongInt(), 9);
    XiHandle<XiVariableImp> clone;
    n->Clone(clone);
    // Clone hands back the base type, so the kind is checked before the cast below. The clone has
    // a value of its own and carries no initial value, though n has one.
    ASSERT_TRUE(clone.HoldsKind<XiResVariableImp>());
    EXPECT_EQ(clone->GetName(), "n");
    EXPECT_FALSE(clone->GetValueHandle().SameObject(n->GetValueHandle()));
    EXPECT_TRUE(static_cast<XiResVariableImp*>(clone.Get())->GetInitialValue().IsEmpty());
}

} // namespace
