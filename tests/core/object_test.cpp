#include "core/object.h"

#include <gtest/gtest.h>

namespace {

// Counts destructions so that tests see exactly when the last handle lets go.
int g_destroyed = 0;

class Base : public XiImp {
    XI_TYPE_KIND(Base, XiImp)
public:
    ~Base() override { ++g_destroyed; }
};

// Asks its base: of kind Base too.
class Chained : public Base {
    XI_TYPE_KIND(Chained, Base)
};

// Answers for its own kind only.
class Alone : public Base {
    XI_TYPE_OWN(Alone)
};

// Below Alone: the chain stops at Alone, so it is not of kind Base.
class BelowAlone : public Alone {
    XI_TYPE_KIND(BelowAlone, Alone)
};

class Selfish : public XiImp {
    XI_TYPE_OWN(Selfish)
public:
    // A constructor that hands out and drops a handle to itself.
    Selfish() {
        IncRef();
        { XiHandle<Selfish> self(this); }
        DecRef();
    }
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(ObjectTest, HandlesOwnTheObjectAndTheLastReleaseDestroysIt) {
    Base* raw = new Base;
    EXPECT_EQ(raw->GetRefCount(), 0);
    {
        XiHandle<Base> a(raw);
        EXPECT_EQ(raw->GetRefCount(), 1);
        {
            XiHandle<Base> copy(a);
            EXPECT_EQ(raw->GetRefCount(), 2);
        }
        EXPECT_EQ(raw->GetRefCount(), 1);
        a = a;  // self-assignment keeps the object alive
        EXPECT_EQ(raw->GetRefCount(), 1);
        EXPECT_EQ(g_destroyed, 0);
        a = XiHandle<Base>();  // the only handle lets go
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_TRUE(a.IsEmpty());
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ObjectTest, EmptyHandlesCompareAndReleaseSafely) {
    XiHandle<Base> a(nullptr), b;
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.IsNull());
    EXPECT_FALSE(a.IsSet());
    EXPECT_TRUE(a.SameObject(b));
    EXPECT_FALSE(a != b);
    EXPECT_EQ(a.operator->(), nullptr);
    XiHandle<Base> c(new Base);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(c.IsNot(nullptr));
    EXPECT_FALSE(c.IsNot(c.Get()));
}

TEST_F(ObjectTest, AssignmentWhereTheNewObjectLivesOnlyThroughTheOld) {
    // holder owns the only handle to inner; assigning inner's handle over the
    // handle to holder must not destroy inner on the way.
    struct Holder : Base {
        XiHandle<Base> inner;
    };
    XiHandle<Base> h(new Holder);
    static_cast<Holder*>(h.Get())->inner = XiHandle<Base>(new Base);
    h = static_cast<Holder*>(h.Get())->inner;
    EXPECT_EQ(g_destroyed, 1);  // the holder only
    EXPECT_EQ(h->GetRefCount(), 1);
}

TEST_F(ObjectTest, KindTestsFollowTheChainOfTheSecondForm) {
    struct Case {
        const XiImp* object;
        XiTypeId type;
        bool kind;
    };
    Base base;
    Chained chained;
    Alone alone;
    BelowAlone below;
    const Case cases[] = {
        {&base, Base::StaticTypeId(), true},        {&chained, Chained::StaticTypeId(), true},
        {&chained, Base::StaticTypeId(), true},     {&alone, Alone::StaticTypeId(), true},
        {&alone, Base::StaticTypeId(), false},      {&below, Alone::StaticTypeId(), true},
        {&below, Base::StaticTypeId(), false},      {&base, Chained::StaticTypeId(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object->IsKindOf(c.type), c.kind) << c.object->ClassId().value << " / " << c.type.value;
    EXPECT_EQ(alone.ClassId(), Alone::StaticTypeId());
    g_destroyed = 0;
}

TEST_F(ObjectTest, TypeIdsAreDistinctAndStartAtOne) {
    XiTypeId ids[] = {Base::StaticTypeId(), Chained::StaticTypeId(), Alone::StaticTypeId(),
                      BelowAlone::StaticTypeId(), Selfish::StaticTypeId()};
    for (size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_GE(ids[i].value, 1u);
        for (size_t j = i + 1; j < std::size(ids); ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
}

TEST_F(ObjectTest, SelfHoldDuringConstructionKeepsTheObjectAlive) {
    Selfish* s = new Selfish;
    EXPECT_EQ(s->GetRefCount(), 0);
    XiHandle<Selfish> h(s);
    EXPECT_EQ(s->GetRefCount(), 1);
}

TEST_F(ObjectTest, DerivedHandleConvertsToBaseAndCastsBack) {
    XiHandle<Chained> c(new Chained);
    XiHandle<Base> b = c;
    EXPECT_EQ(c->GetRefCount(), 2);
    ASSERT_TRUE(b.HoldsKind<Chained>());
    XiHandle<Chained> back = XiHandle<Chained>::Cast(b);
    EXPECT_TRUE(back.SameObject(c));
}

}  // namespace
