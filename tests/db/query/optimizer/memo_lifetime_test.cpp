#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "db/query/optimizer/memo.h"
#include "db/query/optimizer/physical_ops.h"
#include "db/query/optimizer/task_blocks.h"

// The memo's objects (groups, multi-expressions, expressions, winners,
// costs, logical properties) come from free lists of their own: a block
// goes back to its list when the object's last handle goes, whoever holds
// it and whether or not its memo is still there. What a caller holds past
// its memo must keep its state while later memos take the freed blocks.

namespace {

// column = value, an item tree of three groups.
XiDbOptExpr Comparison(int32_t column, int32_t value) {
    auto attribute =
        XiMake<XiDbOptExprImp>(XiMake<XiDbOptAttributeOpImp>(XiMake<XiDbArrayPositionImp>(0, column)));
    auto constant = XiMake<XiDbOptExprImp>(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(value)));
    return XiMake<XiDbOptExprImp>(XiMake<XiDbOptComparisonOpImp>(22), attribute, constant);
}

// What a caller may hold of a memo: its root group with a plan, the plan's
// winner and cost, the group's logical property and a leaf standing for it.
struct Held {
    XiDbOptGroup group;
    XiDbOptMultiExpr plan;
    XiHandle<XiDbOptWinnerImp> winner;
    XiHandle<XiDbOptCostImp> cost;
    XiHandle<XiDbOptLogicalPropImp> prop;
    XiDbOptExpr leaf;
    int32_t id = 0;
    double selectivity = 0.0;

    void Reset() { *this = Held(); }
};

// Two live objects never share a block.
void Add(std::set<const void*>& addresses, const void* object) {
    EXPECT_TRUE(addresses.insert(object).second) << "two live objects in one block";
}

// Fills the memo with (column = value) AND (column + 1 = value + 1), a sort
// as the root's plan and its winner at the cost; the memo's every object
// goes into addresses.
Held Fill(XiDbOptSearchSpaceImp& space, int32_t column, int32_t value, double cost,
          std::set<const void*>& addresses) {
    Held held;
    XiDbOptGroup& root = space.RootGroup();
    (void)space.CopyIn(*XiMake<XiDbOptExprImp>(XiMake<XiDbOptComparisonOpImp>(29), Comparison(column, value),
                                               Comparison(column + 1, value + 1)),
                       root);
    XiDbOptGroup into = root;
    held.plan = space.CopyIn(*XiMake<XiDbOptExprImp>(XiMake<XiDbOptQSortOpImp>()), into);
    root->SetWinner(
        XiMake<XiDbOptWinnerImp>(held.plan, XiDbOptNoOrder(), XiMake<XiDbOptCostImp>(cost), true));
    held.group = root;
    held.winner = root->GetWinner(*XiDbOptNoOrder());
    held.cost = held.winner->cost;
    held.prop = root->LogicalPropRef();
    held.leaf = root->LeafExpression(0);
    held.id = root->Id();
    held.selectivity = held.prop->Selectivity();
    for (int32_t i = 0; i < space.Groups().GetCount(); ++i) {
        XiDbOptGroupImp& g = *space.Groups().AtAs<XiDbOptGroupImp>(i);
        Add(addresses, &g);
        Add(addresses, g.LogicalPropRef().Get());
        Add(addresses, g.LowerBoundRef().Get());
        for (int32_t j = 0; j < g.LogicalList().GetCount(); ++j)
            Add(addresses, g.LogicalList().AtAs<XiDbOptMultiExprImp>(j));
        for (int32_t j = 0; j < g.PhysicalList().GetCount(); ++j)
            Add(addresses, g.PhysicalList().AtAs<XiDbOptMultiExprImp>(j));
        for (int32_t j = 0; j < g.Winners().GetCount(); ++j) {
            const XiDbOptWinnerImp& w = *g.Winners().AtAs<XiDbOptWinnerImp>(j);
            Add(addresses, &w);
            Add(addresses, w.cost.Get());
        }
    }
    Add(addresses, held.leaf.Get());
    return held;
}

// Every held object still reads as it was made, and none of them shares its
// block with an object of another memo.
void ExpectIntact(const Held& held, double cost, const std::set<const void*>& others) {
    ASSERT_TRUE(held.group.IsSet());
    EXPECT_EQ(held.group->Id(), held.id);
    EXPECT_EQ(held.group->PhysicalList().GetCount(), 1);
    EXPECT_EQ(held.plan->Group(), held.group.Get());
    EXPECT_TRUE(held.plan->Operator()->IsKindOf(XiDbOptQSortOpImp::StaticTypeId()));
    EXPECT_EQ(held.winner->plan.Get(), held.plan.Get());
    EXPECT_EQ(held.cost.Get(), held.winner->cost.Get());
    EXPECT_EQ(held.cost->value, cost);
    EXPECT_DOUBLE_EQ(held.prop->Selectivity(), held.selectivity);
    EXPECT_EQ(held.prop.Get(), held.group->LogicalPropRef().Get());
    EXPECT_EQ(held.leaf->Operator()->LeafGroup().Get(), held.group.Get());
    for (const void* object :
         {static_cast<const void*>(held.group.Get()), static_cast<const void*>(held.plan.Get()),
          static_cast<const void*>(held.winner.Get()), static_cast<const void*>(held.cost.Get()),
          static_cast<const void*>(held.prop.Get()), static_cast<const void*>(held.leaf.Get())})
        EXPECT_EQ(others.count(object), 0u) << "a held object's block was handed out again";
}

TEST(OptimizerMemoLifetime, WhatIsHeldOutlivesItsMemoWhileOthersComeAndGo) {
    enum class Order {
        kMemoFirst,       // the memo goes, then what was held of it
        kHeldFirst,       // what was held goes before the memo
        kTwoMemosCrossed, // a second memo is filled while the first lives; the first goes first
    };
    struct Case {
        const char* name;
        Order order;
    } cases[] = {
        {"the memo goes before what is held of it", Order::kMemoFirst},
        {"what is held goes before the memo", Order::kHeldFirst},
        {"two memos at once, the older goes first", Order::kTwoMemosCrossed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::set<const void*> first, second;
            auto space = XiMake<XiDbOptSearchSpaceImp>();
            Held held = Fill(*space, 1, 5 + round, 2.5, first);
            XiDbOptSearchSpace other;
            if (c.order == Order::kTwoMemosCrossed) {
                other = XiMake<XiDbOptSearchSpaceImp>();
                Held cross = Fill(*other, 3, 7, 4.0, second);
                ExpectIntact(held, 2.5, second);
                ExpectIntact(cross, 4.0, first);
            }
            if (c.order == Order::kHeldFirst)
                held.Reset();
            space.Reset();
            // A memo made now takes the blocks the first one gave back.
            auto later = XiMake<XiDbOptSearchSpaceImp>();
            std::set<const void*> third;
            Held next = Fill(*later, 1, 5 + round, 9.0, third);
            ExpectIntact(next, 9.0, second);
            if (held.group.IsSet())
                ExpectIntact(held, 2.5, third);
            if (c.order == Order::kTwoMemosCrossed) {
                other.Reset();
                ExpectIntact(next, 9.0, {});
            }
            held.Reset();
            next.Reset();
        }
    }
}

// After one very large plan a list gives the heap its freed blocks past
// its bound, keeping the last freed; a list within the bound keeps all.
TEST(OptimizerTaskBlocks, TrimAllLeavesAListNoMoreThanItsBound) {
    // Static, as a class's list is: TrimAll knows the list from then on.
    static XiDbOptTaskBlocks blocks(XiDbOptTaskBlocks::Trimming::kByTrimAll);
    constexpr size_t kSize = 48;
    const int32_t kept = XiDbOptTaskBlocks::kKeptBlocks;
    const int32_t made = kept + 10;
    std::vector<void*> taken;
    for (int32_t i = 0; i < made; ++i)
        taken.push_back(blocks.Take(kSize));
    for (void* block : taken)
        blocks.Give(block);
    EXPECT_EQ(blocks.FreeCount(), made) << "kept until trimmed";
    XiDbOptTaskBlocks::TrimAll();
    EXPECT_EQ(blocks.FreeCount(), kept);
    for (int32_t i = made; i-- > made - kept;)
        EXPECT_EQ(blocks.Take(kSize), taken[static_cast<size_t>(i)]) << "kept block " << i;
    EXPECT_EQ(blocks.FreeCount(), 0);
    for (int32_t i = made - kept; i < made; ++i)
        blocks.Give(taken[static_cast<size_t>(i)]);
    XiDbOptTaskBlocks::TrimAll();
    EXPECT_EQ(blocks.FreeCount(), kept) << "a list within its bound keeps every block";
    for (int32_t i = 0; i < kept; ++i)
        ::operator delete(blocks.Take(kSize));
}

} // namespace
