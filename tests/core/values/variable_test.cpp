/*
 * Checks variables as named holders of a value handle: what cloning copies, what happens when two
 * variables share one value, and how assignment from another variable carries an array's shape
 * along. Setting a value converts it into the value object already held, so every variable on that
 * object sees the change, whereas setting the handle only redirects one variable. The last test
 * covers the script reference count of objects that are marked as held.
 */
#include "core/values/variable.h"

#include <gtest/gtest.h>

#include <vector>

#include "value_fixtures.h"

using namespace script_test;

namespace {

// Records the counts it is asked to reshape to.
class RecordingVariable : public XiVariableImp {
public:
    RecordingVariable(const XiString& name, const XiValueType& type) : XiVariableImp(name, type) {}
    // Only records the counts and reshapes nothing, so a test that uses this class needs a target
    // that already has the right shape.
    void ApplyDimensions(const std::vector<int32_t>& counts) override { seen = counts; }
    std::vector<int32_t> seen;
};

} // namespace

TEST(VariableTest, NameAndAlias) {
    XiHandle<XiVariableImp> v = XiMake<XiVariableImp>(XiString("count"), TypeOf(kXiTypeLongInt));
    v->SetName(XiString("renamed"));
    EXPECT_EQ(v->GetName(), "renamed");
    // The alias keeps the name given at construction; renaming does not touch it.
    EXPECT_EQ(v->GetAlias(), "count");
    EXPECT_FALSE(v->IsDeclaredByClass());
    EXPECT_EQ(v->GetValueType()->GetTypeCode(), kXiTypeLongInt);

    XiHandle<XiVariableImp> none = XiMake<XiVariableImp>();
    EXPECT_TRUE(none->GetName().IsEmpty());
    EXPECT_TRUE(none->GetValueType().IsNull());
}

TEST(VariableTest, CloneGivesADefaultValueOfTheType) {
    XiHandle<XiVariableImp> v = XiMake<XiVariableImp>(XiString("n"), XiValue(42));
    XiHandle<XiVariableImp> copy;
    v->Clone(copy);
    ASSERT_TRUE(copy.IsSet());
    EXPECT_EQ(copy->GetName(), "n");
    XiHandle<XiValueImp> value;
    copy->GetValue(value);
    EXPECT_EQ(value->GetTypeCode(), kXiTypeLongInt);
    // The clone has the type of the original but not its content: 0 here, while the original still
    // holds 42. The type object itself is shared, not copied.
    EXPECT_EQ(XiValue(value).AsLongInt(), 0);
    EXPECT_TRUE(copy->GetValueType().SameObject(v->GetValueType()));
    EXPECT_EQ(XiValue(v->GetValueHandle()).AsLongInt(), 42);
}

TEST(VariableTest, SharedValueAndConvertingSet) {
    XiValue shared(TypeOf(kXiTypeDouble));
    XiHandle<XiVariableImp> a = XiMake<XiVariableImp>(XiString("a"), shared);
    XiHandle<XiVariableImp> b = XiMake<XiVariableImp>(XiString("b"), shared);
    XiHandle<XiValueImp> out;
    a->SetValue(out, XiValue("2.5"));
    // The text "2.5" is converted to the double type of the existing value, and the handle
    // returned is that same object. This is why b sees 2.5 without being touched.
    EXPECT_TRUE(out.SameObject(shared));
    XiHandle<XiValueImp> seen;
    b->GetValue(seen);
    EXPECT_EQ(seen->GetTypeCode(), kXiTypeDouble);
    EXPECT_DOUBLE_EQ(XiValue(seen).AsDouble(), 2.5);

    XiValue other(7);
    // Replacing the handle ends the sharing: a later set through a must leave the 7 in b's new
    // value alone.
    b->SetValueHandle(other);
    a->SetValue(out, XiValue(1.0));
    EXPECT_EQ(XiValue(other).AsLongInt(), 7);
}

TEST(VariableTest, AssignFromVariableGathersTheShape) {
    XiValueType grid = ArrayType(ArrayType(TypeOf(kXiTypeLongInt), 4), 3);
    XiHandle<XiVariableImp> source = XiMake<XiVariableImp>(XiString("src"), grid);
    source->GetValueHandle()->GetElement(2)->GetElement(3)->AssignFrom(XiValue(9));
    XiHandle<RecordingVariable> target =
        XiMake<RecordingVariable>(XiString("dst"), ArrayType(ArrayType(TypeOf(kXiTypeLongInt), 4), 3));
    target->AssignFromVariable(source);
    // Counts are listed from the outermost array inwards: 3 rows of 4 elements give {3, 4}.
    EXPECT_EQ(target->seen, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(XiValue(target->GetValueHandle()->GetElement(2)->GetElement(3)).AsLongInt(), 9);

    XiHandle<RecordingVariable> scalar = XiMake<RecordingVariable>(XiString("s"), TypeOf(kXiTypeShortInt));
    scalar->AssignFromVariable(XiMake<XiVariableImp>(XiString("x"), XiValue(12)));
    // A scalar source has no dimensions, so no counts arrive, and the value is still converted
    // from long to short.
    EXPECT_TRUE(scalar->seen.empty());
    EXPECT_EQ(XiValue(scalar->GetValueHandle()).AsShortInt(), 12);
}

TEST(VariableTest, HeldObjectsCarryTwoScriptReferences) {
    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    XiValue value(ObjectType(customer.Get()));
    TestObject* object = ObjectOf(value);
    object->SetScriptRefs(1);
    object->SetHeld(true);
    EXPECT_TRUE(object->IsHeld());
    // Holding adds two script references to the one already there, 1 + 2 = 3, and letting go takes
    // both back.
    EXPECT_EQ(object->GetScriptRefs(), 3);
    object->SetHeld(false);
    EXPECT_FALSE(object->IsHeld());
    EXPECT_EQ(object->GetScriptRefs(), 1);
    EXPECT_EQ(object->referenceCalls, 2);
}
