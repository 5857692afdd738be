#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/classes/test_controls.h"
#include "xi/classes/control_iter.h"

namespace {

class NodeHook;

// A control that holds its children as a parent does (one reference each);
// Remove takes it out of its parent. Destruction is recorded in a log.
class Node : public XiControlImp {
    XI_TYPE_OWN(Node)

public:
    Node(int32_t id, std::vector<int32_t>* destroyed)
        : XiControlImp(xi_test::OwnDefinition(id)), destroyed_(destroyed) {}
    ~Node() override { destroyed_->push_back(GetId()); }

    void Add(const XiHandle<XiControlImp>& child) { children_.Add(this, child); }
    void Drop(const XiControlImp* child) { children_.Drop(child); }

    int32_t GetChildCount() const override { return children_.Count(); }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override { children_.Get(out, index); }
    void Remove() override {
        XiHandle<XiControlImp> parent = GetParent();
        if (parent.IsNull())
            return;
        SetParent(XiHandle<XiControlImp>());
        static_cast<Node*>(parent.Get())->Drop(this);
    }
    inline void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    void GetRect(XiRect& out) const override { out = {}; }

    int32_t Id() const { return GetId(); }

private:
    std::vector<int32_t>* destroyed_;
    xi_test::TestChildren children_;
};

// The hook of a Node: passes a visit down the tree to every child that has
// a hook of its type, in child order.
class NodeHook : public XiHookImp {
    XI_TYPE_KIND(NodeHook, XiHookImp)

public:
    explicit NodeHook(Node* node) : node_(node) {}
    void Visit(std::vector<int32_t>& log) {
        log.push_back(node_->Id());
        XiHandle<XiControlIterImp> iter = XiMake<XiControlIterImp>(XiHandle<XiControlImp>(node_));
        for (iter->First(); iter->HasCurrent(); iter->Next()) {
            XiHandle<XiHookImp> hook;
            iter->Current()->CreateHook(hook, NodeHook::StaticTypeId());
            if (hook.IsSet())
                static_cast<NodeHook*>(hook.Get())->Visit(log);
        }
    }

private:
    Node* node_; // the hook lives shorter than its control
};

void Node::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == NodeHook::StaticTypeId())
        out = XiMake<NodeHook>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

class ControlIterTest : public testing::Test {
protected:
    // A root with children 1, 2, 3 (and more when asked).
    void SetUp() override {
        root = XiMake<Node>(0, &destroyed);
        for (int32_t id = 1; id <= 3; ++id)
            root->Add(XiMake<Node>(id, &destroyed));
    }
    std::vector<int32_t> Walk(XiControlIterImp& iter) {
        std::vector<int32_t> ids;
        for (iter.First(); iter.HasCurrent(); iter.Next())
            ids.push_back(static_cast<Node*>(iter.Current())->Id());
        return ids;
    }
    std::vector<int32_t> ChildIds() {
        XiHandle<XiControlIterImp> iter = XiMake<XiControlIterImp>(root);
        return Walk(*iter);
    }

    std::vector<int32_t> destroyed;
    XiHandle<Node> root;
};

TEST_F(ControlIterTest, AControlWithoutChildrenHasNothingToWalk) {
    XiHandle<XiControlImp> lone = XiMake<xi_test::TestControl>(9);
    XiControlIterImp iter(lone);
    EXPECT_FALSE(iter.First());
    EXPECT_FALSE(iter.HasCurrent());
    EXPECT_FALSE(iter.Next());
    EXPECT_FALSE(iter.RemoveCurrent());
}

TEST_F(ControlIterTest, WalksTheChildrenInOrderAndStopsAtTheEnd) {
    XiControlIterImp iter(root);
    EXPECT_TRUE(iter.First());
    EXPECT_EQ(Walk(iter), (std::vector<int32_t>{1, 2, 3}));

    iter.First();
    EXPECT_TRUE(iter.Next());
    EXPECT_TRUE(iter.Next());
    EXPECT_FALSE(iter.Next()) << "stepping off the last child";
    EXPECT_FALSE(iter.HasCurrent());
    EXPECT_FALSE(iter.Next()) << "and no further";
    EXPECT_TRUE(iter.First());
    EXPECT_EQ(static_cast<Node*>(iter.Current())->Id(), 1);

    // A snapshot: a child added later is not seen, and nothing is counted.
    const int32_t refs = static_cast<Node*>(iter.Current())->GetRefCount();
    root->Add(XiMake<Node>(4, &destroyed));
    EXPECT_EQ(Walk(iter), (std::vector<int32_t>{1, 2, 3}));
    iter.First();
    EXPECT_EQ(static_cast<Node*>(iter.Current())->GetRefCount(), refs);
}

TEST_F(ControlIterTest, RemovingInMidWalkGoesOnWithTheNextChild) {
    XiControlIterImp iter(root);
    std::vector<int32_t> seen;
    for (iter.First(); iter.HasCurrent();) {
        const int32_t id = static_cast<Node*>(iter.Current())->Id();
        seen.push_back(id);
        if (id == 2)
            EXPECT_TRUE(iter.RemoveCurrent()); // no Next: the index names child 3 now
        else
            iter.Next();
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ChildIds(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(destroyed, (std::vector<int32_t>{2})) << "the parent's reference was the last";

    EXPECT_FALSE(iter.RemoveCurrent()) << "past the end nothing is removed";
    EXPECT_EQ(ChildIds(), (std::vector<int32_t>{1, 3}));

    // Removing every child as the walk goes.
    XiControlIterImp all(root);
    all.First();
    while (all.RemoveCurrent()) {
    }
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(destroyed, (std::vector<int32_t>{2, 1, 3}));
}

// Hooks are made on request, one new object per call, and carry a call down
// the tree to the children that have a hook of the type asked for.
TEST_F(ControlIterTest, HooksAreNewOnEveryRequestAndWalkTheChildrenThatHaveOne) {
    XiHandle<XiHookImp> first, second, other;
    root->CreateHook(first, NodeHook::StaticTypeId());
    root->CreateHook(second, NodeHook::StaticTypeId());
    root->CreateHook(other, XiHookImp::StaticTypeId());
    ASSERT_TRUE(first.IsSet());
    ASSERT_TRUE(second.IsSet());
    EXPECT_FALSE(first.SameObject(second));
    EXPECT_EQ(first->GetRefCount(), 1) << "the caller's handle owns the hook";
    EXPECT_TRUE(other.IsNull()) << "a type other than the kind's hook";

    // Child 2 gets children of its own; a control without hooks is skipped.
    XiHandle<XiControlImp> two;
    root->GetChild(two, 1);
    static_cast<Node*>(two.Get())->Add(XiMake<Node>(21, &destroyed));
    static_cast<Node*>(two.Get())->Add(XiMake<xi_test::TestControl>(22));
    static_cast<Node*>(two.Get())->Add(XiMake<Node>(23, &destroyed));
    std::vector<int32_t> log;
    static_cast<NodeHook*>(first.Get())->Visit(log);
    EXPECT_EQ(log, (std::vector<int32_t>{0, 1, 2, 21, 23, 3}));

    XiHandle<XiHookImp> none;
    XiMake<xi_test::TestControl>(5)->CreateHook(none, NodeHook::StaticTypeId());
    EXPECT_TRUE(none.IsNull()) << "the base has no hook";
}

} // namespace
