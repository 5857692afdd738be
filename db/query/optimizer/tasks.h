#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "db/query/optimizer/memo.h"
#include "db/query/optimizer/rule.h"
#include "db/query/optimizer/task_blocks.h"

// The search: small tasks on one process-wide last-in, first-out stack. A
// task that must run after others is pushed before them. Every task carries
// the context it works for; a done context stops every later task on it.
// The groups, multi-expressions and rules a task names are not counted: the
// memo and the rule set outlive every task of their search (the stack is
// empty when a search ends), and a search pushes and pops thousands.
class XiDbOptTaskImp : public XiImp {
    XI_TYPE_OWN(XiDbOptTaskImp)

public:
    virtual void Perform() = 0;
    const XiHandle<XiDbOptContextImp>& Context() const noexcept { return context_; }

protected:
    explicit XiDbOptTaskImp(const XiHandle<XiDbOptContextImp>& context) : context_(context) {}

    XiHandle<XiDbOptContextImp> context_;
};

using XiDbOptTask = XiHandle<XiDbOptTaskImp>;
using XiDbOptCost = XiHandle<XiDbOptCostImp>;

// The process-wide stack and its driver. Tasks pushed while no search runs
// wait in Tasks(); Run takes them over and keeps the tasks pushed while it
// runs in a stack of its own, which Tasks() does not show.
struct XiDbOptTaskStack {
    static XiHandleArray& Tasks();
    static void Push(XiDbOptTask task) {
        if (running_)
            running_->push_back(std::move(task));
        else
            Tasks().Append(task);
    }
    // Makes a task and pushes it: Push(XiMake<T>(...)) without handing the
    // new handle on by copy.
    template <class T, class... Args> static void PushNew(Args&&... args) {
        Push(XiDbOptTask(new T(std::forward<Args>(args)...)));
    }
    // Pops and performs until the stack is empty. REQUIRES: not already
    // running (one optimization at a time).
    static void Run();
    // Test hook: every Perform reports its task here (null: nobody listens).
    static void (*performObserver)(const XiDbOptTaskImp& task);

private:
    // The stack of the running search, null while none runs. A search
    // pushes and pops a few thousand tasks, by the one at a time: a plain
    // vector, which keeps its storage from one search to the next, moves
    // each handle in and out without touching its count.
    static std::vector<XiDbOptTask>* running_;
};

// What a task on a whole group carries besides its context.
class XiDbOptGroupTaskImp : public XiDbOptTaskImp {
    XI_TYPE_KIND(XiDbOptGroupTaskImp, XiDbOptTaskImp)

public:
    XiDbOptGroupTaskImp(const XiHandle<XiDbOptContextImp>& context, XiDbOptGroupImp* group, double epsilon,
                        bool last)
        : XiDbOptTaskImp(context), group_(group), epsilon_(epsilon), last_(last ? 1 : 0) {}

protected:
    XiDbOptGroupImp* group_; // the memo's
    double epsilon_;         // the cost that is good enough for the search
    uint8_t last_;
};

// Optimizes a group for the context's order within its bound.
class XiDbOptTaskOptimizeGroupImp : public XiDbOptGroupTaskImp {
    XI_TYPE_KIND(XiDbOptTaskOptimizeGroupImp, XiDbOptGroupTaskImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptTaskOptimizeGroupImp)

public:
    using XiDbOptGroupTaskImp::XiDbOptGroupTaskImp;
    void Perform() override;
};

// Starts the exploration of a group with transformation rules.
class XiDbOptTaskExploreGroupImp : public XiDbOptGroupTaskImp {
    XI_TYPE_KIND(XiDbOptTaskExploreGroupImp, XiDbOptGroupTaskImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptTaskExploreGroupImp)

public:
    using XiDbOptGroupTaskImp::XiDbOptGroupTaskImp;
    void Perform() override;
};

// Schedules the rules that match a multi-expression, by promise.
class XiDbOptTaskOptimizeExpressionImp : public XiDbOptTaskImp {
    XI_TYPE_KIND(XiDbOptTaskOptimizeExpressionImp, XiDbOptTaskImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptTaskOptimizeExpressionImp)

public:
    XiDbOptTaskOptimizeExpressionImp(const XiHandle<XiDbOptContextImp>& context, XiDbOptMultiExprImp* m,
                                     bool explore, double epsilon, bool last)
        : XiDbOptTaskImp(context), m_(m), epsilon_(epsilon), explore_(explore ? 1 : 0), last_(last ? 1 : 0) {}
    void Perform() override;

private:
    XiDbOptMultiExprImp* m_; // the memo's
    double epsilon_;         // the cost that is good enough for the search
    uint8_t explore_;
    uint8_t last_;
};

// Costs a multi-expression's inputs under the bound, one input search at a
// time (the task pushes itself again while an input group is searched), and
// records the plan as the group's winner when it qualifies.
class XiDbOptTaskOptimizeInputsImp : public XiDbOptTaskImp {
    XI_TYPE_KIND(XiDbOptTaskOptimizeInputsImp, XiDbOptTaskImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptTaskOptimizeInputsImp)

public:
    // The most plan inputs an operator has.
    static constexpr int32_t kMaxPlanInputs = 4;

    XiDbOptTaskOptimizeInputsImp(const XiHandle<XiDbOptContextImp>& context, XiDbOptMultiExprImp* m,
                                 double epsilon, bool last)
        : XiDbOptTaskImp(context), m_(m), last_(last ? 1 : 0), epsilon_(epsilon) {}
    // Hands over what each plan input must deliver, found already for the
    // context's order (the entries of leaf inputs are not read), so that
    // the costing does not find it again. The operator's RequiredOf answers
    // for the context's order: they live as long as the task's
    // multi-expression and context do. REQUIRES: not yet performed.
    void TakeRequirements(const XiDbOptPhysicalPropImp* const* requirements) noexcept {
        assert(nextInput_ < 0);
        for (int32_t i = 0; i < kMaxPlanInputs; ++i)
            requirements_[i] = requirements[i];
        given_ = 1;
    }
    void Perform() override;

private:
    // What an input group answered for its requirement: its winner (null
    // for none), whether that plan fits, whether a search may find more.
    struct InputAnswer {
        const XiDbOptWinnerImp* winner;
        bool settled;
        bool more;
    };

    int32_t PlanInputCount() const;
    // Also gives each input's answer (the entries of leaf inputs are not
    // set), for the costing step right after it.
    bool PrepareInputs(InputAnswer* answers);
    bool InputRequirement(int32_t i, const XiDbOptPhysicalPropImp*& out) const;
    bool IsLeafGroup(int32_t i) const;
    XiDbOptCost Sum();
    // Sum's value, made without a cost object; found again only once an
    // input's cost has changed.
    double SumValue();
    void SetInputCost(int32_t i, double cost) noexcept;
    // answers: the inputs' answers from the PrepareInputs of this same
    // Perform, or null to ask the input groups.
    bool CostRemainingInputs(bool& pushed, const InputAnswer* answers);
    void FinishWith(const XiHandle<XiDbOptWinnerImp>& winner, const XiDbOptCost& total);
    void Complete();

    XiDbOptMultiExprImp* m_; // the memo's
    uint8_t last_;
    uint8_t given_ = 0;      // requirements_ were handed over
    int8_t planInputs_ = -1; // PlanInputCount, kept by PrepareInputs
    double factor_ = 1.0;    // what the local cost multiplies later inputs by, kept by PrepareInputs
    int32_t nextInput_ = -1;
    int32_t lastRequested_ = -1;
    // The inputs' costs so far, lower bounds until searched: costs never
    // change once made, so their values are kept.
    double inputCosts_[kMaxPlanInputs] = {};
    double sum_ = 0.0; // SumValue's, while sumKnown_
    uint8_t sumKnown_ = 0;
    // What each input must deliver, found once by PrepareInputs (or given):
    // it depends only on the context's order and the input's group, and the
    // task is performed again after every input search. RequiredOf answers,
    // which m_'s operator and the context keep alive.
    const XiDbOptPhysicalPropImp* requirements_[kMaxPlanInputs] = {};
    XiDbOptLocalCost local_; // m_'s own cost, kept by PrepareInputs
    double epsilon_;         // the cost that is good enough for the search
};

// Applies one rule to a multi-expression: every binding that meets the
// condition gives substitutes, which join the multi-expression's group.
class XiDbOptTaskApplyRuleImp : public XiDbOptTaskImp {
    XI_TYPE_KIND(XiDbOptTaskApplyRuleImp, XiDbOptTaskImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptTaskApplyRuleImp)

public:
    XiDbOptTaskApplyRuleImp(const XiHandle<XiDbOptContextImp>& context, const XiDbOptRuleImp* rule,
                            XiDbOptMultiExprImp* m, bool explore, double epsilon, bool last)
        : XiDbOptTaskImp(context), rule_(rule), m_(m), epsilon_(epsilon), explore_(explore ? 1 : 0),
          last_(last ? 1 : 0) {}
    // Completes the group when the task still holds the last flag.
    ~XiDbOptTaskApplyRuleImp() override;
    void Perform() override;

    const XiDbOptRuleImp* Rule() const noexcept { return rule_; }
    // The multi-expression the rule is applied to.
    XiDbOptMultiExprImp* Expression() const noexcept { return m_; }

private:
    // The condition, then each substitute copied in and its task pushed:
    // for a rule that reads matches (XiDbOptBuiltRuleImp, XiDbOptMatch),
    // or for any rule and a binding's expression (XiDbOptRuleImp, XiDbOptExprImp).
    template <class AppliedRule, class Bound> void ApplyTo(const AppliedRule& rule, const Bound& bound);
    // Pushes the costing of a new physical substitute, unless it would give
    // up at once.
    void PushCosting(XiDbOptMultiExprImp* n);
    // The destructor's work for a task that still holds the last flag: the
    // group explored, or its winner done and the group optimized. Out of
    // line, so that the destructor of nearly every task, which holds no
    // last flag, stays a test and a return.
    [[gnu::noinline]] void CompleteOnEnd();

    const XiDbOptRuleImp* rule_; // the rule set's
    XiDbOptMultiExprImp* m_;     // the memo's
    double epsilon_; // the cost that is good enough for the search
    uint8_t explore_;
    uint8_t last_;
};

// What the last costing task of a group's search does when it ends without
// a plan: marks the winner for the context's order done (unless the context
// is done) and the group optimized.
void XiDbOptCompleteGroup(XiDbOptGroupImp& group, const XiDbOptContextImp& context);

// Test hook: a zero epsilon makes the search exhaustive.
void XiDbOptSetEpsilonZeroForTest(bool zero);
bool XiDbOptEpsilonZeroForTest();
