/*
 * Exercises a tree node through small trees built by hand, checking child order and positions,
 * values and expressions, text output, equality, required children, removal and linked scopes.
 * Most tests create nodes from property definitions, change them through the node or its parent,
 * and then read back both the state and the notices that recording clients collected. A call that
 * refuses is checked twice, for its false result and for having left the node as it was. The
 * creation hook and the string table are shared by the whole process, so the tests that use them
 * set them up themselves, and the hook is put back before the checks that could end the test
 * early.
 */
#include <gtest/gtest.h>
#include <string>

#include "core/defs/node.h"
#include "core/defs/scope.h"
#include "core/defs/stream.h"
#include "core/expr/expr_identifier.h"
#include "core/values/value_type.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

// Reads the orders through ChildAt, so the result shows the sorted sequence of the list and not
// the positions, which are counted separately.
std::vector<int32_t> Orders(const XiResNode& parent) {
    std::vector<int32_t> orders;
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
        orders.push_back(parent->ChildAt(i)->GetOrder());
    return orders;
}

// Each test gets its own fixture object, so parent_ starts without children every time. The item_
// definition is shared by all the nodes a test makes from it, which is why those nodes differ only
// in order, value and identity.
class NodeTest : public WithMessageTexts {
protected:
    // A Long kind gives these nodes a value object, which the value tests need; the child list
    // tests only care about the order passed to NodeOf.
    XiResProperty item_ = Prop("Item", 10, kXiKindLong);
    XiResNode parent_ = NodeOf(Composite("List", 1));
};

// The list goes from 3 to 1,3 to 1,2,3 to 1,1,2,3. The two children of order 1 are told apart by
// pointer: the one added second stays in front of the one added fourth, so equal orders keep the
// order of adding.
TEST_F(NodeTest, ChildrenStaySortedByOrderInTheOrderOfAdding) {
    std::vector<XiResNode> added;
    for (int32_t order : {3, 1, 2, 1}) {
        added.push_back(NodeOf(item_, order));
        ASSERT_TRUE(parent_->AddChild(added.back(), kXiLinkParent));
    }
    EXPECT_EQ(Orders(parent_), (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(parent_->ChildAt(0), added[1].Get());
    EXPECT_EQ(parent_->ChildAt(1), added[3].Get());
    // Positions follow the order of adding, not the sorting.
    EXPECT_EQ(added[0]->GetPosition(), 0);
    // The last child added sits at index 1 of the list but has position 3, so an index must not be
    // used where a position is wanted.
    EXPECT_EQ(added[3]->GetPosition(), 3);
    EXPECT_EQ(added[2]->GetParentPointer(), parent_.Get());
    // The refusal comes from the child being held already, and the count of 4 below shows that
    // nothing was added twice.
    EXPECT_FALSE(parent_->AddChild(added[0], kXiLinkParent));
    EXPECT_EQ(parent_->GetChildCount(), 4);
}

// Many additions in mixed orders, read back at varying moments, give the
// order of the rule applied one addition at a time: each child after the
// last child whose order is not greater.
TEST_F(NodeTest, ManyAdditionsKeepTheRuleWhenReadAtAnyMoment) {
    // The same additions run once for each reading rhythm, so an order that depended on when the
    // list is looked at would fail in one of the cases.
    struct Case {
        const char* name;
        int32_t readEvery; // 0: read only at the end
    } cases[] = {{"read at the end", 0}, {"read after every addition", 1}, {"read now and then", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiResNode parent = NodeOf(Composite("List", 1));
        // These are plain pointers that own nothing; the handles in keep hold the nodes alive for
        // as long as the comparison needs them.
        std::vector<XiResNodeImp*> expected;
        std::vector<XiResNode> keep;
        // A fixed start makes each case see the same sequence on every run. The multiplication
        // below wraps in unsigned arithmetic, which is well defined.
        uint32_t seed = 12345;
        for (int32_t i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Mostly alternating orders, as a project's windows and actions.
            const int32_t order = i % 3 == 2 ? static_cast<int32_t>(seed >> 16) % 5 : 2 + i % 2;
            // Two of three children get order 2 or 3 by turns, and each third one gets 0 to 4 from
            // the upper half of the seed, which is never negative after the shift. With 400
            // children and five orders there are long runs of equal orders to keep stable.
            keep.push_back(NodeOf(item_, order));
            ASSERT_TRUE(parent->AddChild(keep.back(), kXiLinkParent));
            // The reference result walks back from the end past strictly greater orders and stops
            // at an equal one. With 2,3,3 in the list, a new 2 passes both 3s and lands at index
            // 1, behind the older 2.
            auto at = expected.end();
            while (at != expected.begin() && (*(at - 1))->GetOrder() > order)
                --at;
            expected.insert(at, keep.back().Get());
            // A step of 1 reads after each addition and a step of 7 after the additions 0, 7, 14
            // and so on. The test for zero comes first because the remainder by zero is undefined.
            if (c.readEvery > 0 && i % c.readEvery == 0) {
                ASSERT_EQ(parent->ChildAt(parent->GetChildCount() - 1), expected.back()) << i;
            }
        }
        // The sizes must agree before the loop, since it uses the child count to index into
        // expected.
        ASSERT_EQ(parent->GetChildCount(), static_cast<int32_t>(expected.size()));
        for (int32_t i = 0; i < parent->GetChildCount(); ++i)
            ASSERT_EQ(parent->ChildAt(i), expected[static_cast<size_t>(i)]) << i;
        // Removing and inserting by index work on the same order.
        ASSERT_TRUE(parent->RemoveChild(keep[10]));
        // The handle in keep still holds the removed node, so its pointer is valid to ask about,
        // and -1 is the answer for a node that is not a child.
        EXPECT_EQ(parent->IndexOf(keep[10].Get()), -1);
        EXPECT_EQ(parent->GetChildCount(), 399);
    }
}

// A node may be held by several parents (linked to one of them): adding it
// again is refused by each that holds it, and allowed elsewhere.
TEST_F(NodeTest, AChildOfSeveralParentsIsKnownToEach) {
    // One node goes into two lists, of which only the first becomes its parent. Membership
    // therefore can't be read from the parent pointer alone.
    XiResNode child = NodeOf(item_, 1);
    XiResNode first = NodeOf(Composite("List", 1)), second = NodeOf(Composite("List", 1));
    XiResNode third = NodeOf(Composite("List", 1));
    ASSERT_TRUE(first->AddChild(child, kXiLinkParent));
    ASSERT_TRUE(second->AddChild(child, kXiNoParentLink));
    EXPECT_FALSE(first->AddChild(child, kXiLinkParent));
    // Asking for the parent link this time makes no difference: second holds the child already,
    // even though it is not its parent.
    EXPECT_FALSE(second->AddChild(child, kXiLinkParent));
    EXPECT_TRUE(second->HasChild(child.Get()));
    EXPECT_FALSE(third->HasChild(child.Get()));
    // The parent that lets go is the linked one, and the other list must still know the child
    // afterwards.
    ASSERT_TRUE(first->RemoveChild(child));
    EXPECT_FALSE(first->HasChild(child.Get()));
    EXPECT_TRUE(second->HasChild(child.Get()));
    // Being held by second does not stop a list that lacks the child from taking it, now with the
    // parent link.
    EXPECT_TRUE(third->AddChild(child, kXiLinkParent));
}

// The index is a wish that gives way to the sorting. It is kept where the neighbours allow it,
// otherwise the child goes to the nearest place that keeps the orders ascending; -1 means behind
// the last child whose order is not greater.
TEST_F(NodeTest, InsertChildAtKeepsTheOrders) {
    struct Case {
        int32_t index;
        int32_t order;
        int32_t place;
    };
    // Existing orders 1, 2, 2, 4.
    const Case cases[] = {
        {0, 9, 4}, // greater than every order: the end
        {0, 0, 0}, {4, 4, 4}, {4, 3, 3}, {2, 2, 2}, {1, 2, 1}, {3, 1, 1}, {-1, 5, 4}, {-1, 1, 1},
    };
    // With orders 1,2,2,4, index 1 and index 2 are both kept for order 2, as either fits among the
    // equals. Index 4 with order 3 moves back to 3, in front of the 4, and index 3 with order 1
    // moves back to 1, behind the existing 1.
    for (const Case& c : cases) {
        XiResNode parent = NodeOf(Composite("List", 1));
        for (int32_t order : {1, 2, 2, 4})
            parent->AddChild(NodeOf(item_, order), kXiLinkParent);
        XiResNode child = NodeOf(item_, c.order);
        ASSERT_TRUE(parent->InsertChildAt(c.index, child, kXiNoParentLink)) << c.index << "/" << c.order;
        EXPECT_EQ(parent->IndexOf(child.Get()), c.place) << c.index << "/" << c.order;
        // The four children before it took positions 0 to 3, so the new one gets 4 wherever it
        // lands in the list.
        EXPECT_EQ(child->GetPosition(), 4); // the next position, even without a parent link
        EXPECT_EQ(child->GetParentPointer(), nullptr);
    }
    XiResNode child = NodeOf(item_, 1);
    EXPECT_FALSE(parent_->InsertChildAt(1, child, kXiLinkParent)); // beyond the count
    // The node to insert after is a new one that parent_ does not hold, so there is no place to
    // derive and the child stays out.
    EXPECT_FALSE(parent_->InsertChildAfter(NodeOf(item_, 1), child, kXiLinkParent));
    // An empty handle in place of the preceding child is accepted, unlike a node that is not a
    // child. The same child was refused twice above, so those refusals left nothing behind that
    // would block it now.
    EXPECT_TRUE(parent_->InsertChildAfter(XiResNode(), child, kXiLinkParent));
    EXPECT_FALSE(parent_->InsertChildAt(0, child, kXiLinkParent)); // already a child
}

// The positions start as 0, 1, 2. Removing b moves c from 2 to 1, and the next child added gets 2,
// so positions stay without gaps and the next one equals the count.
TEST_F(NodeTest, RemovingAChildClosesTheGapInPositions) {
    XiResNode a = AddNode(parent_, item_), b = AddNode(parent_, item_), c = AddNode(parent_, item_);
    ASSERT_TRUE(parent_->RemoveChild(b));
    EXPECT_EQ(a->GetPosition(), 0);
    EXPECT_EQ(c->GetPosition(), 1);
    EXPECT_EQ(b->GetParentPointer(), nullptr);
    EXPECT_FALSE(parent_->RemoveChild(b));
    XiResNode d = AddNode(parent_, item_);
    EXPECT_EQ(d->GetPosition(), 2);
    XiResNode found;
    parent_->FindChildByPosition(found, 1);
    EXPECT_EQ(found.Get(), c.Get());
    // The handle still holds c from the search before, so this also shows that a search without a
    // result empties it.
    parent_->FindChildByPosition(found, 3);
    EXPECT_TRUE(found.IsEmpty());
}

// The new node takes position 1 and pushes b from 1 to 2, while a in front of it stays at 0. The
// next child added then gets 3, so the insertion was counted as well.
TEST_F(NodeTest, InsertChildSortedPlacesBySourcePosition) {
    XiResNode a = AddNode(parent_, item_), b = AddNode(parent_, item_);
    XiResNode inserted = NodeOf(item_, 0);
    parent_->InsertChildSorted(1, inserted, 1, 0);
    EXPECT_EQ(parent_->IndexOf(inserted.Get()), 1);
    EXPECT_EQ(a->GetPosition(), 0);
    EXPECT_EQ(inserted->GetPosition(), 1);
    EXPECT_EQ(b->GetPosition(), 2);
    XiResNode next = AddNode(parent_, item_);
    EXPECT_EQ(next->GetPosition(), 3);
    parent_->InsertChildSorted(0, inserted, 1, 0); // already a child: nothing at all
    EXPECT_EQ(inserted->GetPosition(), 1);
}

// The log counts the notices a client gets, which separates real changes from calls that succeed
// without changing anything. A caller can't tell these two apart by the result, as both return
// true.
TEST_F(NodeTest, SetValueConvertsComparesAndRefuses) {
    XiResNode node = NodeOf(item_);
    std::vector<Seen> log;
    node->AddClient(XiMake<RecordingClient>("n", &log));
    // The node is of kind Long, so the text is converted to the number 42 before it is stored.
    ASSERT_TRUE(node->SetValue(XiValue(XiString("42"))));
    EXPECT_EQ(node->GetValue().AsLongInt(), 42);
    EXPECT_EQ(log.size(), 1u);

    // Setting the source text is a change of its own and sends a notice, although the value stays
    // the same.
    node->SetSourceText(XiString("0x2A"));
    EXPECT_EQ(log.size(), 2u);
    ASSERT_TRUE(node->SetValue(XiValue(int32_t(42)))); // equal: no notice, source text kept
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(node->HasSourceText());

    // A value that does not convert changes nothing at all.
    XiResNode ratio = NodeOf(Prop("Ratio", 11, kXiKindDouble));
    ASSERT_TRUE(ratio->SetValue(XiValue(2.5)));
    ratio->SetSourceText(XiString("2.50"));
    std::vector<Seen> ratioLog;
    ratio->AddClient(XiMake<RecordingClient>("r", &ratioLog));
    // A flag does not convert to a double. The checks below cover the four things a half-done
    // change could disturb: the number, the null state, the source text and the notices.
    EXPECT_FALSE(ratio->SetValue(XiValue(true)));
    EXPECT_EQ(ratio->GetValue().AsDouble(), 2.5);
    EXPECT_FALSE(ratio->GetValue()->IsNull());
    EXPECT_TRUE(ratio->HasSourceText());
    EXPECT_TRUE(ratioLog.empty());

    // A different value drops the source text, since the text as written would no longer describe
    // it. The notices so far are those for 42, for the source text and for 7.
    ASSERT_TRUE(node->SetValue(XiValue(int32_t(7))));
    EXPECT_FALSE(node->HasSourceText());
    EXPECT_STREQ(node->GetRawSourceText().c_str(), "");
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back().kind, 3u);

    // Kinds without a value object refuse values; only expressions take expressions.
    XiResNode composite = NodeOf(Composite("Box", 2));
    EXPECT_FALSE(composite->SetValue(XiValue(int32_t(1))));
    EXPECT_FALSE(node->SetExpression(XiExpr(XiValue(int32_t(1)))));
    XiResNode expression = NodeOf(Prop("Calc", 3, kXiKindExpression));
    EXPECT_FALSE(expression->SetValue(XiValue(int32_t(1))));
    std::vector<Seen> exprLog;
    expression->AddClient(XiMake<RecordingClient>("e", &exprLog));
    EXPECT_TRUE(expression->SetExpression(XiExpr(XiValue(int32_t(5)))));
    // This is a second expression object with the same content, so the comparison goes by content
    // and not by identity.
    EXPECT_TRUE(expression->SetExpression(XiExpr(XiValue(int32_t(5))))); // equal: nothing
    EXPECT_EQ(exprLog.size(), 1u);
}

// A node of a kind with a value object has one from the start, with the type that belongs to the
// kind and in the null state. The other kinds answer with an empty handle, so callers must check
// the handle before they use it.
TEST_F(NodeTest, ValueObjectsByKind) {
    struct Case {
        XiResPropertyKind kind;
        int32_t code; // -1: no value object
    };
    const Case cases[] = {
        {kXiKindNone, -1},   {kXiKindComposite, -1},  {kXiKindName, 1},    {kXiKindKeyword, 3},
        {kXiKindString, 1},  {kXiKindInteger, 2},     {kXiKindLong, 3},    {kXiKindDouble, 5},
        {kXiKindBoolean, 6}, {kXiKindExpression, -1}, {kXiKindBinary, -1},
    };
    for (const Case& c : cases) {
        XiResNode node = NodeOf(Prop("P", 1, c.kind));
        // The handle is empty for these kinds, so the type code and null checks below must not be
        // reached.
        if (c.code < 0) {
            EXPECT_TRUE(node->GetValue().IsEmpty()) << c.kind;
            continue;
        }
        ASSERT_TRUE(node->GetValue().IsSet()) << c.kind;
        EXPECT_EQ(node->GetValue()->GetTypeCode(), c.code) << c.kind;
        EXPECT_TRUE(node->GetValue()->IsNull()) << c.kind;
    }
}

// A node holds either a value or an expression, by its kind: the other
// answers empty, setting the other is refused, and a refusal leaves both
// the node and every other node without a value as they were.
TEST_F(NodeTest, ValueAndExpressionEachBelongToTheirKinds) {
    const XiResPropertyKind kinds[] = {kXiKindNone,    kXiKindComposite,  kXiKindName,  kXiKindKeyword,
                                       kXiKindString,  kXiKindInteger,    kXiKindLong,  kXiKindDouble,
                                       kXiKindBoolean, kXiKindExpression, kXiKindBinary};
    const XiExpr expression(XiHandle<XiExprIdentifierImp>(new XiExprIdentifierImp(XiString("Total"))));
    // This node is of the expression kind but is given nothing until the end. Checking it after
    // each refusal shows that an empty answer is not some shared object that another node's call
    // has filled.
    XiResNode bystander = NodeOf(Prop("Other", 2, kXiKindExpression));
    for (XiResPropertyKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        XiResNode node = NodeOf(Prop("P", 1, kind));
        const bool isExpression = kind == kXiKindExpression;
        EXPECT_EQ(node->SetExpression(expression), isExpression);
        EXPECT_EQ(node->GetExpression().IsSet(), isExpression);
        // This range relies on the kinds from Name to Boolean standing together in the
        // enumeration. A kind without a value placed between them would make the expectation
        // wrong.
        const bool hasValue = kind >= kXiKindName && kind <= kXiKindBoolean;
        EXPECT_EQ(node->SetValue(XiValue(static_cast<int32_t>(1))), hasValue);
        EXPECT_EQ(node->GetValue().IsSet(), hasValue);
        // The default value must not create a value or an expression on a kind that can't hold
        // one, so the answers below are the same as before the call.
        node->SetDefaultValue();
        EXPECT_EQ(node->GetValue().IsSet(), hasValue);
        EXPECT_EQ(node->GetExpression().IsSet(), isExpression);
        EXPECT_TRUE(bystander->GetValue().IsEmpty());
        EXPECT_TRUE(bystander->GetExpression().IsEmpty());
        XiResNode same = NodeOf(Prop("P", 1, kind));
        // The new node has a null value or no expression yet, so it differs from one that was
        // filled. For the kinds that hold neither, such as None and Binary, nothing was stored and
        // the two are equal.
        EXPECT_EQ(same->IsEqual(*node), !hasValue && !isExpression);
    }
    XiString text;
    // The expression kind still takes its default after all the checks, so the node was empty and
    // not unusable.
    bystander->SetDefaultValue();
    bystander->GetValueText(text);
    EXPECT_STREQ(text.c_str(), "default_value");
}

// A node held by more child lists than the count keeps: each parent still
// knows it as its child, and none that let go of it does.
TEST_F(NodeTest, AChildHeldByVeryManyListsIsKnownToEachOfThem) {
    XiResNode child = NodeOf(item_, 1);
    const XiResProperty list = XiResProperty(Composite("List", 1));
    std::vector<XiResNode> parents;
    // This is above 65535, the largest number an unsigned 16-bit count can hold.
    constexpr int32_t kParents = 70000;
    parents.reserve(kParents);
    for (int32_t i = 0; i < kParents; ++i) {
        parents.push_back(NodeOf(list));
        // Only the first list becomes the parent; the others hold the child without a link, so
        // their answers can't come from the parent pointer.
        ASSERT_TRUE(parents.back()->AddChild(child, i == 0 ? kXiLinkParent : kXiNoParentLink));
        ASSERT_TRUE(parents.back()->HasChild(child.Get())) << i;
    }
    // All but the first and the last let go of it.
    for (int32_t i = 1; i + 1 < kParents; ++i)
        ASSERT_TRUE(parents[i]->RemoveChild(child));
    // One list that still holds the child and one that let go are asked side by side, because a
    // count alone would not tell which lists are left.
    EXPECT_TRUE(parents[0]->HasChild(child.Get()));
    EXPECT_FALSE(parents[1]->HasChild(child.Get()));
    EXPECT_TRUE(parents[kParents - 1]->HasChild(child.Get()));
    ASSERT_TRUE(parents[0]->RemoveChild(child));
    EXPECT_FALSE(parents[0]->HasChild(child.Get()));
    EXPECT_TRUE(parents[kParents - 1]->HasChild(child.Get()));
    ASSERT_TRUE(parents[kParents - 1]->RemoveChild(child));
    EXPECT_FALSE(parents[kParents - 1]->HasChild(child.Get()));
    // A list that let go of the child can take it again, and by now no other list holds it.
    EXPECT_TRUE(parents[1]->AddChild(child, kXiLinkParent));
    EXPECT_TRUE(parents[1]->HasChild(child.Get()));
}

// A fresh node makes its default value only when it is needed: its first
// value, set or adopted, gives the same node as on one whose default was
// looked at first (value, type, length, source text), listened to or not.
TEST_F(NodeTest, TheFirstValueGivesTheSameNodeWhetherTheDefaultWasMadeOrNot) {
    // The value comes from a function and not from a stored object because adopting may take the
    // object over. Both nodes in each run need a value of their own, or the first would influence
    // the second.
    struct Case {
        const char* name;
        XiResPropertyKind kind;
        XiValue (*make)();
    };
    const Case cases[] = {
        {"literal text", kXiKindString,
         [] { return XiValue(kXiLiteralType, XiString("Field 1 of window 0")); }},
        {"long literal text", kXiKindName,
         [] { return XiValue(kXiLiteralType, XiString("a name well beyond the inline text room")); }},
        {"empty literal text", kXiKindString, [] { return XiValue(kXiLiteralType, XiString("")); }},
        {"text of its own type", kXiKindString, [] { return XiValue(XiString("own")); }},
        {"literal number", kXiKindLong, [] { return XiValue(kXiLiteralType, int32_t(40020)); }},
        {"literal zero", kXiKindKeyword, [] { return XiValue(kXiLiteralType, int32_t(0)); }},
        {"number into a short", kXiKindInteger, [] { return XiValue(kXiLiteralType, int32_t(-7)); }},
        {"literal double", kXiKindDouble, [] { return XiValue(kXiLiteralType, 2.5); }},
        {"literal flag", kXiKindBoolean, [] { return XiValue(kXiLiteralType, true); }},
        {"text into a number", kXiKindLong, [] { return XiValue(kXiLiteralType, XiString("12")); }},
        {"text that does not convert", kXiKindDouble, [] { return XiValue(kXiLiteralType, XiString("x")); }},
        {"null of the literal type", kXiKindLong,
         [] { return XiValue(XiLiteralValueType(kXiTypeLongInt), kXiNullValue); }},
        {"number of its own type into a short", kXiKindInteger, [] { return XiValue(int32_t(8)); }},
        {"literal short into a long", kXiKindLong, [] { return XiValue(kXiLiteralType, int16_t(5)); }},
        {"double into a long", kXiKindLong, [] { return XiValue(kXiLiteralType, 2.75); }},
        {"number into a double", kXiKindDouble, [] { return XiValue(int32_t(3)); }},
        {"number into text", kXiKindString, [] { return XiValue(kXiLiteralType, int32_t(-12)); }},
        {"flag into a number", kXiKindLong, [] { return XiValue(kXiLiteralType, true); }},
        {"null of its own type into a short", kXiKindInteger,
         [] { return XiValue(XiMake<XiValueTypeImp>(kXiTypeLongInt), kXiNullValue); }},
        {"literal held elsewhere too", kXiKindName,
         [] {
             // The static handle keeps a reference of its own, so the value returned is never held
             // by the node's caller alone. This is the case in which adopting must not take the
             // object over.
             static const XiValue held(kXiLiteralType, XiString("shared"));
             return held;
         }},
    };
    // Puts all that can be seen of the value and the source text into one string, so that a
    // failure shows the difference at once. It calls GetValue, which makes a missing default, so
    // it may be used on the fresh node only after the value was set.
    auto describe = [](const XiResNode& node) {
        const XiValue& value = node->GetValue();
        XiString text;
        value.AsString(text);
        std::string out = std::to_string(value->GetTypeCode()) + "/" + std::to_string(value->GetLength()) +
                          "/" + std::to_string(value->IsNull()) + "/" + text.c_str() + "/" +
                          node->GetRawSourceText().c_str() + "/" + std::to_string(node->HasSourceText());
        // The types are compared by pointer, which tells the shared literal type from a separate
        // type object with the same code. Equal type codes alone would hide that difference.
        out += value->GetType().Get() == XiLiteralValueType(value->GetTypeCode()).Get() ? "/literal type"
                                                                                        : "/own";
        return out;
    };
    for (const Case& c : cases) {
        // Each case runs four times, set or adopted and with or without a client, because each of
        // these combinations could take a different path to the same result.
        for (bool adopt : {false, true}) {
            for (bool listened : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (adopt ? ", adopted" : ", set") +
                             (listened ? ", listened" : ""));
                XiResProperty property = Prop("P", 1, c.kind);
                XiResNode fresh = NodeOf(property);
                XiResNode made = NodeOf(property);
                std::vector<Seen> freshLog, madeLog;
                if (listened) {
                    fresh->AddClient(XiMake<RecordingClient>("f", &freshLog));
                    made->AddClient(XiMake<RecordingClient>("m", &madeLog));
                }
                // Both nodes start with a source text, so the comparison also covers whether the
                // value clears it or, after a refusal, leaves it.
                fresh->SetSourceText(XiString("as written"));
                made->SetSourceText(XiString("as written"));
                // Looking at the value is what makes the default on this node. The line must stay
                // before the value is set, and the fresh node must not be read here, or the two
                // nodes would no longer differ in their history.
                ASSERT_TRUE(made->GetValue().IsSet());
                const bool freshResult = adopt ? fresh->AdoptValue(c.make()) : fresh->SetValue(c.make());
                const bool madeResult = adopt ? made->AdoptValue(c.make()) : made->SetValue(c.make());
                // A conversion that fails must fail on both nodes. The case goes on after a
                // refusal, since the state left behind has to match too.
                EXPECT_EQ(freshResult, madeResult);
                EXPECT_EQ(describe(fresh), describe(made));
                EXPECT_EQ(freshLog.size(), madeLog.size());
            }
        }
    }
    // A value someone else holds is never taken over: the node has a copy.
    const XiValue held(kXiLiteralType, XiString("kept apart"));
    XiResNode node = NodeOf(Prop("P", 1, kXiKindName));
    // The temporary is a second reference to the held value, so the node has to copy it. When the
    // statement ends the temporary is gone, and the count of 1 below shows that the node kept no
    // reference.
    ASSERT_TRUE(node->AdoptValue(XiValue(held)));
    EXPECT_NE(node->GetValue().Get(), held.Get());
    EXPECT_EQ(held->GetRefCount(), 1);
}

TEST_F(NodeTest, ValueTextsByKind) {
    // The table is shared, so it is emptied first; otherwise entries left by an earlier test could
    // answer for the two numbers that give the flag its texts.
    ClearStringTable();
    XiStringTableAppend(new FixedStringSet({{530, "Yes"}, {531, "No"}}));
    XiHandle<XiResKeywordPropertyImp> align = XiMake<XiResKeywordPropertyImp>(XiString("Align"), 5);
    align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Left"), 1));
    XiResNode keyword = NodeOf(align);
    EXPECT_TRUE(keyword->SetValue(XiValue(int32_t(1))));
    XiResNode text = NodeOf(Prop("Title", 6, kXiKindString));
    EXPECT_TRUE(text->SetValue(XiValue("a \"b\"")));
    XiResNode flag = NodeOf(Prop("Visible", 7, kXiKindBoolean));
    EXPECT_TRUE(flag->SetValue(XiValue(true)));
    XiResNode name = NodeOf(Prop("Font", 8, kXiKindName));
    EXPECT_TRUE(name->SetValue(XiValue("Arial")));
    XiResNode calc = NodeOf(Prop("Calc", 9, kXiKindExpression));
    calc->SetExpression(XiExpr(new XiExprIdentifierImp(XiString("total"))));

    struct Case {
        XiResNode node;
        const char* value;
        const char* display;
    };
    // The value text and the display text differ only for the flag: the first comes from the
    // string table, the second is a fixed quoted word. Texts of kind String are put in quotes,
    // names and keywords are not.
    const Case cases[] = {
        {keyword, "Left", "Left"}, {text, "\"a \"b\"\"", "\"a \"b\"\""},
        {flag, "Yes", "\"TRUE\""}, {name, "Arial", "Arial"},
        {calc, "total", "total"},
    };
    for (const Case& c : cases) {
        XiString value, display;
        c.node->GetValueText(value);
        c.node->GetValueDisplayText(display);
        EXPECT_STREQ(value.c_str(), c.value);
        EXPECT_STREQ(display.c_str(), c.display);
    }
    EXPECT_TRUE(flag->SetValue(XiValue(false)));
    XiString no;
    flag->GetValueText(no);
    EXPECT_STREQ(no.c_str(), "No");

    // A composite shows the value of its display-value child.
    XiResProperty shown = Prop("Label", 11, kXiKindString);
    // The mark belongs to the definition and not to the node. The unmarked child is added first
    // below, so taking simply the first child would give the wrong text.
    shown->SetDisplayValue(true);
    XiResNode box = NodeOf(Composite("Box", 10));
    AddValue(box, Prop("Other", 12, kXiKindString), XiValue("no"));
    AddValue(box, shown, XiValue("yes"));
    XiString boxText;
    box->GetValueText(boxText);
    EXPECT_STREQ(boxText.c_str(), "\"yes\"");

    // The source text as written stands in for the value text.
    XiString source;
    name->SetSourceText(XiString("arial"));
    name->GetSourceText(source);
    EXPECT_STREQ(source.c_str(), "arial");
}

TEST_F(NodeTest, GetTextShowsTheSubtree) {
    XiResNode window = NodeOf(Composite("Window", 1));
    AddValue(window, Prop("Title", 2, kXiKindString), XiValue("x"));
    XiString text;
    // The 1 asks for one line per child with indentation, and the 0 further down puts the same
    // tree on a single line. Each call replaces what the string held before.
    window->GetText(text, 1, 0);
    EXPECT_STREQ(text.c_str(), "Window {\n  Title( \"x\" )\n}");
    // A property without a name is shown by its id, here as PROP42.
    AddValue(window, Prop("", 42, kXiKindLong), XiValue(int32_t(3)));
    AddNode(window, Prop("Flag", 3, kXiKindNone));
    window->GetText(text, 0, 0);
    EXPECT_STREQ(text.c_str(), "Window { Title( \"x\" ) PROP42( 3 ) Flag() }");
    // A node whose property has neither a name nor an id is written as a comment around its value.
    // The level of 3 passed below adds no indentation in front of it.
    XiResNode comment = NodeOf(Prop("", 0, kXiKindName));
    EXPECT_TRUE(comment->SetValue(XiValue("note")));
    comment->GetText(text, 1, 3);
    EXPECT_STREQ(text.c_str(), "/* note */");
}

TEST_F(NodeTest, EqualityComparesPropertiesAndContent) {
    // The lambda returns a node, so it has to use EXPECT_TRUE; the ASSERT macros return without a
    // value and would not compile here.
    auto make = [](const char* name, XiResKeywordId id, int32_t value) {
        XiResNode node = NodeOf(Prop(name, id, kXiKindLong));
        EXPECT_TRUE(node->SetValue(XiValue(value)));
        return node;
    };
    // An empty name on either side matches any name as long as the ids agree. Two names that are
    // both given must be the same, even with equal ids.
    EXPECT_TRUE(make("Caption", 7, 1)->IsEqual(*make("", 7, 1)));
    EXPECT_TRUE(make("", 7, 1)->IsEqual(*make("Caption", 7, 1)));
    EXPECT_FALSE(make("Caption", 7, 1)->IsEqual(*make("Title", 7, 1)));
    EXPECT_FALSE(make("Caption", 7, 1)->IsEqual(*make("", 8, 1)));
    EXPECT_FALSE(make("Caption", 7, 1)->IsEqual(*make("Caption", 7, 2)));
    EXPECT_FALSE(make("Caption", 7, 1)->IsEqual(*NodeOf(Prop("Caption", 7, kXiKindString))));

    XiResProperty box = Composite("Box", 1);
    XiResNode left = NodeOf(box), right = NodeOf(box);
    // The two children are separate objects, so the comparison goes down into the subtree and
    // compares content.
    left->AddChild(make("A", 2, 1), kXiLinkParent);
    right->AddChild(make("A", 2, 1), kXiLinkParent);
    EXPECT_TRUE(left->IsEqual(*right));
    right->AddChild(make("B", 3, 1), kXiLinkParent);
    EXPECT_FALSE(left->IsEqual(*right));
}

// Width is required inside Frame, which is itself required. While Frame is missing only Frame is
// reported, because there is no node yet in which Width could be missing.
TEST_F(NodeTest, RequiredChildrenAreCheckedAndFilledIn) {
    XiHandle<XiResCompositePropertyImp> window = Composite("Window", 1);
    XiResProperty title = Prop("Title", 2, kXiKindString);
    title->SetRequired(true);
    XiResProperty frame = Composite("Frame", 3);
    frame->SetRequired(true);
    XiResProperty width = Prop("Width", 4, kXiKindInteger);
    width->SetRequired(true);
    frame->AddProperty(width, 0);
    window->AddProperty(title, 0);
    window->AddProperty(frame, 0);
    window->AddProperty(Prop("Note", 5, kXiKindString), 0);

    XiResNode node = NodeOf(window);
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    XiResStream none;
    EXPECT_FALSE(node->CheckRequired(errors, none));
    EXPECT_EQ(Errors(errors),
              (std::vector<std::string>{"101: Missing Frame in Window", "101: Missing Title in Window"}));

    // Fills in the missing children at all levels: Frame is made and gets its Width with the
    // default 0. Note is not required and is left out, so the count is 2.
    node->AddRequiredChildren();
    EXPECT_EQ(node->GetChildCount(), 2);
    XiResNode made;
    node->FindChild(made, 2);
    ASSERT_TRUE(made.IsSet());
    EXPECT_STREQ(made->GetValue().AsString().c_str(), "default_value");
    // The order is taken from the place of the definition in the schema, so children filled in
    // later are sorted as the schema lists them.
    EXPECT_EQ(made->GetOrder(), title->GetOrdinal());
    node->FindChild(made, 3);
    ASSERT_TRUE(made.IsSet());
    ASSERT_EQ(made->GetChildCount(), 1);
    EXPECT_EQ(made->ChildAt(0)->GetValue().AsInt(), 0);
    errors->Clear();
    EXPECT_TRUE(node->CheckRequired(errors, none));
    EXPECT_EQ(errors->GetErrorCount(), 0);

    // A single property may be added once; a repeatable one any number of times.
    XiResNode second = NodeOf(title);
    // The window holds a Title by now, so a second one is refused. Setting the flag afterwards
    // changes the answer for the same node, as the definition is asked at the time of the call.
    EXPECT_FALSE(second->CanAddTo(*node));
    title->SetRepeatable(true);
    EXPECT_TRUE(second->CanAddTo(*node));
}

// The answer "nothing is required here" is kept between checks: every
// change of the schema that makes a property required must be seen.
TEST_F(NodeTest, RequiredCheckFollowsLaterSchemaChanges) {
    XiHandle<XiResCompositePropertyImp> form = Composite("Form", 1);
    XiResProperty name = Prop("Name", 2, kXiKindName);
    form->AddProperty(name, 0);
    XiHandle<XiResCompositePropertyImp> common = Composite("Common", 3);
    XiResNode node = NodeOf(form);
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
    XiResStream none;
    // Clears the group first, so each result shows only what this check found and not the errors
    // of the one before.
    auto check = [&] {
        errors->Clear();
        node->CheckRequired(errors, none);
        return Errors(errors);
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(check(), Texts{});
    name->SetRequired(true); // a flag set on a child already added
    EXPECT_EQ(check(), Texts{"101: Missing Name in Form"});
    name->SetRequired(false);
    EXPECT_EQ(check(), Texts{});
    XiResProperty tag = Prop("Tag", 4, kXiKindLong);
    tag->SetRequired(true);
    form->AddInclude(common, 0); // an include with nothing required yet
    EXPECT_EQ(check(), Texts{});
    // The form itself is not touched here; only the included definition changes. An answer kept
    // for the form must notice this too, and the error names Form, where the child is missing, not
    // Common.
    common->AddProperty(tag, 0); // a required definition added to the include
    EXPECT_EQ(check(), Texts{"101: Missing Tag in Form"});
    // The new child has no value of its own, so its presence alone satisfies the check.
    ASSERT_TRUE(node->AddChild(NodeOf(tag), kXiLinkParent));
    EXPECT_EQ(check(), Texts{});
}

TEST_F(NodeTest, DeleteDetachesChildrenAndLeavesTheParent) {
    XiResNode root = XiMake<XiResNodeImp>(Composite("", -1), 1, true);
    XiResNode box = AddNode(root, Composite("Box", 1));
    XiResNode inner = AddNode(box, item_);
    std::vector<Seen> log;
    // The client is attached to the root only, so it hears of changes further down just because
    // they are passed up through the parents.
    root->AddClient(XiMake<RecordingClient>("root", &log));
    // The children are detached before the node leaves its parent. In the other order the removal
    // of inner could no longer reach the root, and its notice would be missing from the log.
    box->Delete();
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(box->GetChildCount(), 0);
    EXPECT_EQ(inner->GetParentPointer(), nullptr);
    EXPECT_EQ(box->GetParentPointer(), nullptr);
    ASSERT_EQ(log.size(), 2u); // the inner child's removal, passed up, then the box's own
    EXPECT_EQ(log[0].kind, 2u);
    // The notice names the node it came through as well, which here is the box between inner and
    // the root.
    EXPECT_EQ(log[0].via, box.Get());
    EXPECT_EQ(log[1].node, box.Get());

    log.clear();
    root->Delete(); // a parentless root announces its own removal
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].node, root.Get());
    EXPECT_EQ(log[0].kind, 2u);
}

TEST_F(NodeTest, DefaultValuesByKind) {
    XiHandle<XiResKeywordPropertyImp> align = XiMake<XiResKeywordPropertyImp>(XiString("Align"), 5);
    // Right has the higher number but is added first, so the default of 3 shows that the first
    // keyword added is taken, not the smallest number.
    align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Right"), 3));
    align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Left"), 1));
    XiResNode keyword = NodeOf(align);
    keyword->SetDefaultValue();
    EXPECT_EQ(keyword->GetValue().AsInt(), 3);
    XiResNode flag = NodeOf(Prop("F", 1, kXiKindBoolean));
    flag->SetDefaultValue();
    // The default is a real false and not null, which matters because a new node starts out with a
    // null value.
    EXPECT_FALSE(flag->GetValue()->IsNull());
    EXPECT_FALSE(flag->GetValue().AsBoolean());
    // Simple kinds keep their value type and tell no client.
    const struct {
        XiResPropertyKind kind;
        int32_t typeCode;
        const char* text;
    } simple[] = {
        {kXiKindName, kXiTypeVarString, "default_value"}, {kXiKindString, kXiTypeVarString, "default_value"},
        {kXiKindInteger, kXiTypeShortInt, nullptr},       {kXiKindLong, kXiTypeLongInt, nullptr},
        {kXiKindDouble, kXiTypeDouble, nullptr},
    };
    std::vector<Seen> log;
    for (const auto& c : simple) {
        XiResNode node = NodeOf(Prop("P", 3, c.kind));
        node->AddClient(XiResNodeClient(new RecordingClient("p", &log)));
        node->SetDefaultValue();
        ASSERT_TRUE(node->GetValue().IsSet());
        EXPECT_FALSE(node->GetValue()->IsNull()) << c.kind;
        EXPECT_EQ(node->GetValue()->GetTypeCode(), c.typeCode) << c.kind;
        if (c.text)
            EXPECT_STREQ(node->GetValue().AsString().c_str(), c.text);
        else
            EXPECT_EQ(node->GetValue().AsDouble(), 0.0) << c.kind;
    }
    EXPECT_TRUE(log.empty());

    // The default expression is an identifier and not a text constant, so its text comes out
    // without quotes.
    XiResNode calc = NodeOf(Prop("C", 2, kXiKindExpression));
    calc->SetDefaultValue();
    ASSERT_TRUE(calc->GetExpression().HoldsKind<XiExprIdentifierImp>());
    XiString text;
    calc->GetValueText(text);
    EXPECT_STREQ(text.c_str(), "default_value");
}

} // namespace

namespace {

// Gives every composite node a scope of its own, as the project's hook does.
void GiveCompositesAContext(const XiResNode& node) {
    // Nodes of other kinds stay without a scope, which gives the test a gap in the chain to look
    // across.
    if (node->GetKind() == kXiKindComposite)
        node->SetContext(XiMake<XiResScopeImp>());
}

TEST(NodeContextTest, AddedChildrenAreLinkedUnderTheNearestScopeWhileTheHookIsSet) {
    // The hook is shared by all nodes of the process, so the earlier one is kept and put back. It
    // is restored before the first ASSERT, because a failing one leaves the test at once and would
    // leave the hook set for later tests.
    XiResNodeCreatedHook previous = XiResNodeImp::GetNodeCreatedHook();
    XiResNodeImp::SetNodeCreatedHook(GiveCompositesAContext);
    XiResNode outer = NodeOf(Composite("Outer", 1));
    XiResNode plain = NodeOf(Prop("Plain", 2, kXiKindLong));
    XiResNode inner = NodeOf(Composite("Inner", 3));
    XiResNodeImp::SetNodeCreatedHook(previous);

    XiResScope outerScope, innerScope;
    outer->GetContext(outerScope);
    inner->GetContext(innerScope);
    ASSERT_TRUE(outerScope.IsSet());
    ASSERT_TRUE(innerScope.IsSet());
    XiResScope none;
    plain->GetContext(none);
    EXPECT_TRUE(none.IsEmpty());

    // Links between scopes are made when a child is added, and only while a hook is set. It
    // therefore has to be in place again for these two calls, although no node is created here.
    XiResNodeImp::SetNodeCreatedHook(GiveCompositesAContext);
    outer->AddChild(plain, kXiLinkParent);
    plain->AddChild(inner, kXiLinkParent); // found through the parent without a scope
    XiResNodeImp::SetNodeCreatedHook(previous);
    EXPECT_EQ(innerScope->GetParentPointer(), outerScope.Get());

    // Removing always detaches the scopes of the removed subtree.
    outer->RemoveChild(plain);
    // No hook is set by the test at this point, so detaching does not depend on it, unlike
    // linking. The scope of inner is reached although the node removed is plain, which has none.
    EXPECT_EQ(innerScope->GetParentPointer(), nullptr);

    // Without the hook nothing is linked.
    outer->AddChild(plain, kXiLinkParent);
    // Adding plain brings inner back under outer, as the subtree stayed together, but the scopes
    // remain apart.
    EXPECT_EQ(innerScope->GetParentPointer(), nullptr);
}

} // namespace
