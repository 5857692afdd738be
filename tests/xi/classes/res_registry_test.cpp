/*
 * Checks that a registry of creators, keyed by keyword id, runs the creator registered for a code
 * and passes its object back, or an empty handle if there is none. The creators append each call
 * to one static log, emptied before each test; the tests compare that log, and the number stored
 * in the made object, with what they expect. The shared registries are cleared after each test, so
 * no registration carries over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/classes/resource_fixture.h"
#include "xi/classes/res_registry.h"

namespace xi_test {
namespace {

// What each creator was called with, in order.
struct Call {
    int32_t creator;
    XiResKeywordId node;
    // Only the address is compared; no reference is held, so it must not be dereferenced later.
    const XiImp* first;
};
std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

class Made : public XiImp {
    XI_TYPE_OWN(Made)

public:
    explicit Made(int32_t by) : by(by) {}
    int32_t by;
};

// Each N gives a distinct function with the signature Register takes, so the number in the log and
// in the object tells which registration ran.
template <int32_t N>
XiHandle<XiImp>& MakeN(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                       const XiHandle<XiResInterfaceImp>&) {
    Calls().push_back({N, node.GetKeywordId(), first.Get()});
    out = XiHandle<XiImp>(new Made(N));
    return out;
}

XiHandle<XiImp>& MakeNothing(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                             const XiHandle<XiResInterfaceImp>&) {
    Calls().push_back({0, node.GetKeywordId(), first.Get()});
    // The test passes in a filled handle; left alone, it would look like an object made here.
    out.Reset();
    return out;
}

class RegistryTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        Calls().clear();
    }
    void TearDown() override {
        ClearResMakeInfoRegistries();
        ResourceTest::TearDown();
    }
};

TEST_F(RegistryTest, TheFirstEntryOfTheCodeMakesTheObject) {
    XiResMakeInfoList list;
    list.Register(1050, MakeN<1>);
    list.Register(1504, MakeN<2>);
    list.Register(1050, MakeN<3>); // a second registration of one code
    list.Register(1510, MakeNothing);
    // The reader stands on Disabled, keyword 1504 in TestSchema. The code looked up is a separate
    // argument: looking up 1050 still logs node 1504.
    XiResource reader = First("Disabled(true)");
    XiHandle<XiImp> extra(new Made(9));

    struct Case {
        XiResKeywordId code;
        int32_t madeBy; // 0: nothing made
        std::vector<int32_t> called;
    } const cases[] = {
        {1050, 1, {1}}, {1504, 2, {2}}, {1510, 0, {0}}, {1777, 0, {}}, // unregistered: no creator is called
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Calls().clear();
        XiHandle<XiImp> out(new Made(-1)); // replaced in every case
        list.Create(out, c.code, *reader, extra, XiHandle<XiResInterfaceImp>());
        if (c.madeBy == 0)
            EXPECT_TRUE(out.IsNull());
        else
            EXPECT_EQ(static_cast<Made*>(out.Get())->by, c.madeBy);
        std::vector<int32_t> called;
        for (const Call& call : Calls()) {
            called.push_back(call.creator);
            EXPECT_EQ(call.node, 1504) << "the creator reads the node it was given";
            EXPECT_EQ(call.first, extra.Get()) << "the extra handle is passed through";
        }
        EXPECT_EQ(called, c.called);
    }

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    XiHandle<XiImp> out;
    list.Create(out, 1050, *reader, extra, XiHandle<XiResInterfaceImp>());
    EXPECT_TRUE(out.IsNull());
}

TEST_F(RegistryTest, TheRegistrationFunctionsFillTheirOwnRegistries) {
    // One code goes into two registries. In a shared table the first entry would win and both
    // lookups would give 1.
    RegisterResMakeInfo(1604, MakeN<1>);
    RegisterButtonItemMaker(1604, MakeN<2>);
    XiResource reader = First("Disabled(true)");
    XiHandle<XiImp> fromObjects, fromButtons, fromForms;
    XiResObjectRegistry().Create(fromObjects, 1604, *reader, XiHandleBase(), XiHandle<XiResInterfaceImp>());
    XiButtonItemRegistry().Create(fromButtons, 1604, *reader, XiHandleBase(), XiHandle<XiResInterfaceImp>());
    XiFormItemRegistry().Create(fromForms, 1604, *reader, XiHandleBase(), XiHandle<XiResInterfaceImp>());
    ASSERT_TRUE(fromObjects.IsSet());
    ASSERT_TRUE(fromButtons.IsSet());
    EXPECT_EQ(static_cast<Made*>(fromObjects.Get())->by, 1);
    EXPECT_EQ(static_cast<Made*>(fromButtons.Get())->by, 2);
    EXPECT_TRUE(fromForms.IsNull());

    ClearResMakeInfoRegistries();
    EXPECT_EQ(XiResObjectRegistry().GetCount(), 0);
    EXPECT_EQ(XiButtonItemRegistry().GetCount(), 0);
}

} // namespace
} // namespace xi_test
