#include "actions/db/definition_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expr/expr_identifier.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::Group;
using dbtest::Simple;

// List { Row { Cell("text") Width(n) Rule(expression) } ... }
class DefinitionRecordsTest : public ::testing::Test {
protected:
    DefinitionRecordsTest() {
        row = Group("Row", 101);
        cell = Simple("Cell", 102, kXiKindString);
        width = Simple("Width", 103, kXiKindInteger);
        rule = Simple("Rule", 104, kXiKindExpression);
        row->AddProperty(cell, 0);
        row->AddProperty(width, 0);
        row->AddProperty(rule, 0);
        list = Group("List", 100);
        list->AddProperty(XiResProperty(row), 0);
    }
    XiResNode Node(const XiResProperty& property, const char* text = nullptr) {
        XiResNode node = XiMake<XiResNodeImp>(property, 0, false);
        if (text) {
            EXPECT_TRUE(node->SetValue(XiValue(text)));
        }
        return node;
    }
    XiResNode Row(const char* text, int32_t number) {
        XiResNode made = Node(XiResProperty(row));
        XiResNode size = Node(width);
        EXPECT_TRUE(size->SetValue(XiValue(number)));
        EXPECT_TRUE(made->AddChild(Node(cell, text), kXiLinkParent));
        EXPECT_TRUE(made->AddChild(size, kXiLinkParent));
        return made;
    }
    // A list root holding rows of the texts, numbered from 1.
    XiResNode List(std::vector<const char*> texts) {
        XiResNode made = XiMake<XiResNodeImp>(XiResProperty(list), 0, true);
        int32_t number = 0;
        for (const char* text : texts)
            EXPECT_TRUE(made->AddChild(Row(text, ++number), kXiLinkParent));
        return made;
    }
    static XiResNode ChildOf(const XiResNode& node, int32_t index) {
        XiResNode child;
        node->GetChild(child, index);
        return child;
    }
    static std::string Text(const XiResNode& node) {
        XiString text;
        node->GetText(text, 0, 0);
        return text.c_str();
    }
    static std::string CellText(const XiResNode& row) {
        return ChildOf(row, 0)->GetValue().AsString().c_str();
    }

    XiHandle<XiResCompositePropertyImp> row, list;
    XiResProperty cell, width, rule;
};

TEST_F(DefinitionRecordsTest, ACopiedTreeHasItsOwnNodesAndValues) {
    XiResNode original = List({"a", "b"});
    XiResNode withRule = Node(rule);
    ASSERT_TRUE(withRule->SetExpression(XiExpr(new XiExprIdentifierImp(XiString("Items.Qty")))));
    ASSERT_TRUE(ChildOf(original, 1)->AddChild(withRule, kXiLinkParent));
    XiResNode copy = CopyNodeTree(original);
    ASSERT_EQ(copy->GetChildCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(Text(ChildOf(copy, i)), Text(ChildOf(original, i)));
    EXPECT_FALSE(copy.SameObject(original));
    EXPECT_FALSE(copy->IsRoot());
    XiResNode copiedRow = ChildOf(copy, 0);
    EXPECT_EQ(copiedRow->GetParentPointer(), copy.Get());
    EXPECT_FALSE(copiedRow.SameObject(ChildOf(original, 0)));
    EXPECT_TRUE(ChildOf(ChildOf(copy, 1), 2)->GetExpression().IsSet())
        << "an expression is part of the content";
    ASSERT_TRUE(ChildOf(ChildOf(original, 0), 0)->SetValue(XiValue("changed")));
    EXPECT_EQ(CellText(copiedRow), "a");
    EXPECT_TRUE(CopyNodeTree(XiResNode()).IsEmpty());
}

TEST_F(DefinitionRecordsTest, EachKindOfReplacementChangesTheTargetAsItsHandlesSay) {
    struct Case {
        const char* name;
        bool child;
        bool source;
        bool newNode;
        std::vector<std::string> cells; // the target's rows afterwards
    } cases[] = {
        {"removal", true, false, false, {"a", "c"}},
        {"removal with a new node", true, false, true, {"a", "c"}},
        {"value copy", true, true, true, {"a", "b", "c"}},
        {"nothing", true, true, false, {"a", "b", "c"}},
        {"insertion", false, false, true, {"a", "b", "c", "new"}},
        {"replacement of all children", false, true, false, {"x", "y"}},
        {"all children dropped", false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResNode target = List({"a", "b", "c"});
        XiResNode source = List({"x", "y"});
        XiResNode newNode = Row("new", 9);
        const XiResNode child = ChildOf(target, 1);
        NodeReplacement replacement(target, c.child ? child : XiResNode(), 3, c.source ? source : XiResNode(),
                                    c.newNode ? newNode : XiResNode(), -1, XiString("list.qnr"));
        EXPECT_TRUE(replacement.GetRoot().SameObject(target));
        replacement.Apply();
        std::vector<std::string> cells;
        for (int32_t i = 0; i < target->GetChildCount(); ++i)
            cells.push_back(CellText(ChildOf(target, i)));
        EXPECT_EQ(cells, c.cells);
        // Nothing of the other trees is taken over: they keep their nodes.
        EXPECT_EQ(source->GetChildCount(), 2);
        for (int32_t i = 0; i < target->GetChildCount(); ++i) {
            EXPECT_FALSE(ChildOf(target, i).SameObject(newNode));
            EXPECT_NE(ChildOf(target, i)->GetParentPointer(), source.Get());
        }
    }
}

TEST_F(DefinitionRecordsTest, AValueCopyChangesTheChildInPlaceAndLaterChangesDoNotReachIt) {
    XiResNode target = Row("old", 1);
    XiResNode child = ChildOf(target, 0);
    XiResNode other = Row("other", 2);
    XiResNode newNode = Node(cell, "new");
    NodeReplacement replacement(target, child, -1, other, newNode, -1, XiString("row.qnr"));
    replacement.Apply();
    EXPECT_TRUE(ChildOf(target, 0).SameObject(child));
    EXPECT_EQ(CellText(target), "new");
    ASSERT_TRUE(newNode->SetValue(XiValue("later")));
    EXPECT_EQ(CellText(target), "new");
    EXPECT_EQ(CellText(other), "other");
}

TEST_F(DefinitionRecordsTest, AnInsertedCopyKeepsItsChildrenWhenTheNewNodeChanges) {
    XiResNode target = List({"a"});
    XiResNode newNode = Row("new", 5);
    NodeReplacement(target, XiResNode(), -1, XiResNode(), newNode, -1, XiString("list.qnr")).Apply();
    ASSERT_EQ(target->GetChildCount(), 2);
    XiResNode added = ChildOf(target, 1);
    ASSERT_TRUE(newNode->RemoveChild(ChildOf(newNode, 0)));
    ASSERT_TRUE(ChildOf(newNode, 0)->SetValue(XiValue(int32_t{77})));
    EXPECT_EQ(added->GetChildCount(), 2);
    EXPECT_EQ(CellText(added), "new");
}

TEST_F(DefinitionRecordsTest, RecordsForOneFileGiveOneChangedResourceInTheOrderOfFirstApplication) {
    XiResNode first = List({"a", "b"});
    XiResNode second = List({"c"});
    ChangedResourceList changed;
    NodeReplacement one(ChildOf(first, 0), ChildOf(ChildOf(first, 0), 1), 1, XiResNode(), XiResNode(), -1,
                        XiString("first.qnr"));
    NodeReplacement two(second, XiResNode(), -1, XiResNode(), Row("d", 2), -1, XiString("second.qnr"));
    NodeReplacement three(ChildOf(first, 1), ChildOf(ChildOf(first, 1), 1), 1, XiResNode(), XiResNode(), -1,
                          XiString("first.qnr"));
    EXPECT_TRUE(one.GetRoot().SameObject(first)) << "the root is found from the target";
    ApplyAndNote(one, changed);
    ApplyAndNote(two, changed);
    ChangedResource& again = ApplyAndNote(three, changed);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(&again, changed[0].get());
    EXPECT_STREQ(changed[0]->GetFileName().c_str(), "first.qnr");
    EXPECT_TRUE(changed[0]->GetRoot().SameObject(first));
    EXPECT_STREQ(changed[1]->GetFileName().c_str(), "second.qnr");
    EXPECT_EQ(ChildOf(first, 0)->GetChildCount(), 1);
    EXPECT_EQ(ChildOf(first, 1)->GetChildCount(), 1);
    // File names compare with case.
    NodeReplacement upper(second, XiResNode(), -1, XiResNode(), Row("e", 3), -1, XiString("FIRST.qnr"));
    ApplyAndNote(upper, changed);
    EXPECT_EQ(changed.size(), 3u);
}

} // namespace
