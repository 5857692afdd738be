#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/xi/classes/test_controls.h"
#include "xi/classes/interface.h"
#include "xin/app.h"

namespace {

using xi_test::TestChildren;
using xi_test::TestInterface;

// A control of a given focus kind that may hold children.
class FocusNode : public XiControlImp {
    XI_TYPE_OWN(FocusNode)

public:
    FocusNode(int32_t id, int32_t kind) : XiControlImp(xi_test::OwnDefinition(id)), kind_(kind) {}
    void Add(const XiHandle<XiControlImp>& child) { children_.Add(this, child); }
    int32_t GetFocusKind() const override { return kind_; }
    int32_t GetChildCount() const override { return children_.Count(); }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override { children_.Get(out, index); }
    void GetRect(XiRect& out) const override { out = {}; }

private:
    int32_t kind_;
    TestChildren children_;
};

XiHandle<FocusNode> Field(int32_t id) {
    return XiMake<FocusNode>(id, kXiFocusSelf);
}
XiHandle<FocusNode> Container(int32_t id, std::initializer_list<XiHandle<FocusNode>> children) {
    XiHandle<FocusNode> c = XiMake<FocusNode>(id, kXiFocusContainer);
    for (const XiHandle<FocusNode>& child : children)
        c->Add(child);
    return c;
}
XiHandle<FocusNode> List(int32_t id) {
    return XiMake<FocusNode>(id, kXiFocusList);
}
XiHandle<FocusNode> Text(int32_t id) {
    return XiMake<FocusNode>(id, kXiFocusNone);
}

// The XIN errors raised while the fixture lives.
std::vector<int32_t> g_errors;
uint16_t RecordError(int32_t code, int32_t, int32_t) {
    g_errors.push_back(code);
    return 0; // continue
}

class FocusOrderTest : public testing::Test {
protected:
    void SetUp() override {
        g_errors.clear();
        XinErrorHandlerSet(RecordError);
        itf = XiMake<TestInterface>();
        itf->SetId(100);
    }
    void TearDown() override { XinErrorHandlerSet(nullptr); }

    // The next-focus id of every control of the tree, by id.
    std::map<int32_t, int32_t> Links() {
        std::map<int32_t, int32_t> links;
        Collect(itf, links);
        return links;
    }
    static void Collect(const XiHandle<XiControlImp>& c, std::map<int32_t, int32_t>& links) {
        XiHandle<XiControlImp> child;
        for (int32_t i = 0; i < c->GetChildCount(); ++i) {
            c->GetChild(child, i);
            links[child->GetId()] = child->GetNextFocusId();
            Collect(child, links);
        }
    }

    XiHandle<TestInterface> itf;
};

// How a tree links itself: fields after their neighbours, entering and
// leaving containers, containers and lists among themselves.
TEST_F(FocusOrderTest, TheTreeLinksEachControlAfterItsNeighbour) {
    struct Case {
        const char* name;
        std::vector<XiHandle<FocusNode>> children;
        std::map<int32_t, int32_t> links;
    } cases[] = {
        {"a form of three fields, then a field",
         {Container(10, {Field(1), Field(2), Field(3)}), Field(4)},
         {{10, 10}, {1, 2}, {2, 3}, {3, 4}, {4, 1}}},
        {"a lone focusable control links to itself", {Text(7), Field(1), Text(8)}, {{7, 0}, {1, 1}, {8, 0}}},
        {"a field before a button container enters it", {Field(1), Container(20, {Field(21), Field(22)})},
         {{1, 21}, {20, 20}, {21, 22}, {22, 1}}},
        {"fields skip texts and wrap around", {Field(1), Text(7), Field(2), Text(8)},
         {{1, 2}, {7, 0}, {2, 1}, {8, 0}}},
        {"lists take the focus like fields and link to containers",
         {List(30), Field(1), Container(20, {Field(21)}), List(31)},
         {{30, 20}, {1, 21}, {20, 31}, {21, 31}, {31, 30}}},
        {"an empty container is passed by", {Field(1), Container(20, {}), Field(2)},
         {{1, 2}, {20, 20}, {2, 1}}},
        {"a form's prompts after its fields are passed by, and the last field leaves the form",
         {List(30), Container(10, {Field(1), Text(7), Field(2), Text(8), Text(9)}), Field(4), Field(5)},
         {{30, 10}, {10, 30}, {1, 2}, {7, 0}, {2, 4}, {8, 0}, {9, 0}, {4, 5}, {5, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        itf = XiMake<TestInterface>();
        for (const XiHandle<FocusNode>& child : c.children)
            itf->Add(child);
        itf->BuildTabOrder();
        EXPECT_EQ(Links(), c.links);
        EXPECT_EQ(itf->GetNextFocusId(), 0) << "the interface is not in the focus order";
    }
    EXPECT_TRUE(g_errors.empty());
}

// An explicit next-focus id that names a control of the tree stays; one
// that names the root or nothing is reported, cleared, and the control is
// linked as if none had been given.
TEST_F(FocusOrderTest, ExplicitIdsAreCheckedAgainstTheTree) {
    struct Case {
        const char* name;
        int32_t explicit_id;
        int32_t link;
        std::vector<int32_t> errors;
    } cases[] = {
        {"a control elsewhere in the tree", 3, 3, {}},
        {"the control itself", 1, 1, {}},
        {"the interface", 100, 2, {kXiErrFocusIdNamesRoot}},
        {"no control", 55, 2, {kXiErrMissingFocusId}},
        {"-1 is no explicit id", -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_errors.clear();
        itf = XiMake<TestInterface>();
        itf->SetId(100);
        XiHandle<FocusNode> first = Field(1);
        first->SetNextFocusId(c.explicit_id);
        itf->Add(first);
        itf->Add(Field(2));
        itf->Add(Container(10, {Field(3)}));
        itf->BuildTabOrder();
        EXPECT_EQ(first->GetNextFocusId(), c.link);
        EXPECT_EQ(g_errors, c.errors);
    }

    // Without an interface at the root, the same errors are raised directly.
    g_errors.clear();
    XiHandle<FocusNode> form = Container(10, {Field(1), Field(2)});
    XiHandle<XiControlImp> a;
    form->GetChild(a, 0);
    a->SetNextFocusId(10);
    XiHandle<XiControlImp> b;
    form->GetChild(b, 1);
    b->SetNextFocusId(77);
    form->BuildTabOrder();
    EXPECT_EQ(g_errors, (std::vector<int32_t>{kXiErrFocusIdNamesRoot, kXiErrMissingFocusId}));
    EXPECT_EQ(a->GetNextFocusId(), 2);
    EXPECT_EQ(b->GetNextFocusId(), 0) << "the last of a root container has nowhere to go";
}

// Controls that a layout box holds are linked by the box, not by the pass;
// a container held by a box still links its children.
TEST_F(FocusOrderTest, ControlsInALayoutBoxAreLeftToTheBox) {
    XiHandle<FocusNode> boxed = Field(1);
    boxed->SetInLayoutBox(true);
    XiHandle<FocusNode> boxedForm = Container(10, {Field(11), Field(12)});
    boxedForm->SetInLayoutBox(true);
    itf->Add(boxed);
    itf->Add(Field(2));
    itf->Add(boxedForm);
    itf->BuildTabOrder();
    EXPECT_EQ(Links(), (std::map<int32_t, int32_t>{{1, 0}, {2, 11}, {10, 10}, {11, 12}, {12, 1}}));
}

// Without a parent there is no sibling to pass the focus to.
TEST_F(FocusOrderTest, AControlWithoutParentHasNoNeighbour) {
    XiHandle<FocusNode> lone = Field(1);
    XiHandle<XiControlImp> next;
    lone->FindNextFocusSibling(next);
    EXPECT_TRUE(next.IsNull());
    lone->FindNextFocusContainer(next);
    EXPECT_TRUE(next.IsNull());
    lone->BuildTabOrder();
    EXPECT_EQ(lone->GetNextFocusId(), 0);
    EXPECT_TRUE(g_errors.empty());
}

// Linking a row of children backwards, starting with the first one's tab
// stop, closes a ring; controls outside the focus order pass the id on and
// controls already linked keep their link.
TEST_F(FocusOrderTest, LinkingBackwardsClosesARing) {
    XiHandle<FocusNode> a = Field(1), t = Text(7), b = List(2), c = Field(3), d = Field(4);
    d->SetNextFocusId(1);
    EXPECT_EQ(a->FirstTabStop(), 1);
    EXPECT_EQ(b->FirstTabStop(), 2);
    EXPECT_EQ(t->FirstTabStop(), -1);
    EXPECT_EQ(Container(10, {})->FirstTabStop(), -1);

    int32_t id = a->FirstTabStop();
    for (FocusNode* n : {d.Get(), c.Get(), b.Get(), t.Get(), a.Get()})
        id = n->LinkTabOrder(id);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(a->GetNextFocusId(), 2);
    EXPECT_EQ(b->GetNextFocusId(), 3);
    EXPECT_EQ(c->GetNextFocusId(), 4);
    EXPECT_EQ(d->GetNextFocusId(), 1) << "linked already";
    EXPECT_EQ(t->GetNextFocusId(), 0);
}

// The controls' constructors start a control linked to itself. Until a
// link is set, the pass and a box's linking take that for no link, so a
// window made in code gets its focus order; a link set to the control itself
// still ends the chain.
TEST_F(FocusOrderTest, ControlsMadeLinkedToThemselvesAreLinkedAfterTheirNeighbours) {
    auto made = [](XiHandle<FocusNode> node) {
        static_cast<XiSelfDrawnDef*>(node->GetDefinition()->type_def)->next_cid = node->GetId();
        return node;
    };
    XiHandle<FocusNode> form = made(Container(10, {}));
    form->Add(made(Field(1)));
    form->Add(made(Field(2)));
    itf->Add(form);
    itf->Add(made(Field(3)));
    XiHandle<FocusNode> end = made(Field(4));
    end->SetNextFocusId(4);
    itf->Add(end);
    itf->Add(made(Text(7)));
    itf->BuildTabOrder();
    EXPECT_EQ(Links(), (std::map<int32_t, int32_t>{{10, 10}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {7, 7}}));
    EXPECT_TRUE(g_errors.empty());

    XiHandle<FocusNode> boxed = made(Field(5));
    EXPECT_EQ(boxed->LinkTabOrder(1), 5);
    EXPECT_EQ(boxed->GetNextFocusId(), 1) << "a box links it into its ring";
}

// The base's search by id: this control first, then its children depth
// first.
TEST_F(FocusOrderTest, FindByIdSearchesDepthFirst) {
    XiHandle<FocusNode> inner = Field(5);
    itf->Add(Container(10, {Field(3), Container(11, {inner})}));
    itf->Add(Field(5)); // the same id later in the tree
    XiHandle<XiControlImp> found;
    itf->FindById(found, 5);
    EXPECT_EQ(found.Get(), inner.Get());
    itf->FindById(found, 100);
    EXPECT_EQ(found.Get(), itf.Get());
    itf->FindById(found, 99);
    EXPECT_TRUE(found.IsNull());
}

} // namespace
