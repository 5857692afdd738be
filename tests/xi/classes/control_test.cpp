#include <gtest/gtest.h>

#include <type_traits>

#include "tests/xi/classes/test_controls.h"
#include "xi/classes/control.h"
#include "xi/classes/interface.h"

namespace {

using xi_test::TestControl;
using xi_test::TestInterface;

TEST(XiControlParent, LinkToTheParentTakesNoReference) {
    XiHandle<TestControl> parent = XiMake<TestControl>();
    XiHandle<TestControl> child = XiMake<TestControl>();
    EXPECT_TRUE(child->GetParent().IsEmpty());

    child->SetParent(parent);
    EXPECT_EQ(parent->GetRefCount(), 1);
    XiHandle<XiControlImp> answered = child->GetParent();
    EXPECT_EQ(answered.Get(), parent.Get());
    EXPECT_EQ(parent->GetRefCount(), 2); // the answer is a counted handle of its own

    child->SetParent(XiHandle<XiControlImp>());
    EXPECT_TRUE(child->GetParent().IsEmpty());
}

// The interface is found from any depth below it, and not at all while the
// control is detached or when the tree's root is not an interface.
TEST(XiControlInterface, RootOfTheParentChainWhenItIsAnInterface) {
    XiHandle<TestInterface> itf = XiMake<TestInterface>();
    XiHandle<TestControl> group = XiMake<TestControl>(1);
    XiHandle<TestControl> field = XiMake<TestControl>(2);
    itf->Add(group);
    field->SetParent(group);

    XiHandle<XiInterfaceImp> found;
    field->GetInterface(found);
    EXPECT_EQ(found.Get(), itf.Get());
    itf->GetInterface(found);
    EXPECT_EQ(found.Get(), itf.Get()) << "the interface holds itself";

    field->SetDetached(true);
    EXPECT_TRUE(field->IsDetached());
    field->GetInterface(found);
    EXPECT_TRUE(found.IsEmpty());
    field->SetDetached(false);

    XiHandle<TestControl> loose = XiMake<TestControl>();
    field->SetParent(loose);
    field->GetInterface(found);
    EXPECT_TRUE(found.IsEmpty()) << "a root that is not an interface";
}

TEST(XiControlAttributes, BitOneIsSetAndClearedAlone) {
    XiHandle<TestControl> control = XiMake<TestControl>();
    control->SetAttribute(64, true);
    EXPECT_FALSE(control->HasAttributeBit1());

    control->SetAttributeBit1(true);
    EXPECT_TRUE(control->HasAttributeBit1());
    EXPECT_EQ(control->GetAttributes(), 65u);
    control->SetAttributeBit1(false);
    EXPECT_FALSE(control->HasAttributeBit1());
    EXPECT_EQ(control->GetAttributes(), 64u);
    EXPECT_FALSE(control->GetStateFlag());
}

// A kind that keeps its attributes elsewhere answers them through its own
// getter, and the bit tests follow it.
TEST(XiControlAttributes, BitTestsAskTheKindsGetter) {
    class AlwaysEnabled : public TestControl {
    public:
        uint32_t GetAttributes() const override { return 1; }
    };
    XiHandle<AlwaysEnabled> control = XiMake<AlwaysEnabled>();
    EXPECT_TRUE(control->HasAttributeBit1());
    EXPECT_FALSE(control->HasAttribute(64));
}

} // namespace
