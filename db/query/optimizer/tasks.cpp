#include "db/query/optimizer/tasks.h"

#include <bit>
#include <utility>
#include <vector>

#include "db/query/optimizer/binding.h"
#include "db/query/pipe.h"

namespace {

bool g_epsilonZero = false;
// A plan good enough by epsilon has ended a search in this optimization
// before its last costing: the costs recorded since may be above the least
// ones, so no floor is raised from them.
bool g_cutShort = false;
constexpr int32_t kTaskStackStep = 512;
// The process-wide rule set's handle (the very object Instance answers),
// found once per search: every multi-expression a search optimizes asks
// for the rules, and the handle's place never changes. Null while no
// search runs.
XiHandle<XiDbOptRuleSetImp>* g_searchRules = nullptr;

// The rule set's handle: empty once released, as Instance answers.
XiHandle<XiDbOptRuleSetImp>& RuleSet() {
    return g_searchRules ? *g_searchRules : XiDbOptRuleSetImp::Instance();
}

bool IsItem(const XiDbOptOpImp& op) {
    return op.IsItem();
}

const XiHandle<XiDbOptPhysicalPropImp>& NoOrder() {
    return XiDbOptNoOrder();
}

XiHandle<XiDbOptContextImp> NewContext(const XiHandle<XiDbOptPhysicalPropImp>& p, const XiDbOptCost& bound,
                                       double epsilon) {
    return XiMake<XiDbOptContextImp>(p, bound, false, epsilon);
}

// The group's TestWinner with no bound, also giving the winner it tested
// (null when there is none): one look through the winners instead of two.
// With no bound every recorded plan fits, and a search that found nothing
// can only be widened when its own bound was finite.
bool AskWinner(const XiDbOptGroupImp& group, const XiDbOptPhysicalPropImp& required,
               const XiDbOptWinnerImp*& winner, bool& more) {
    winner = group.FindWinner(required);
    if (!winner) {
        more = true;
        return false;
    }
    more = winner->plan.IsNull() && winner->cost->value != InfiniteCost;
    return winner->plan.IsSet();
}

// At the end of a group's search without an order: what it found is the
// group's floor, when nothing was cut short by epsilon (see Floor).
void RaiseFloorAfter(XiDbOptGroupImp& group, const XiDbOptContextImp& context,
                     const XiDbOptWinnerImp* winner) {
    if (winner && !g_cutShort && context.required->OrderKind() == XiDbOptPhysicalPropImp::kNoOrder)
        group.RaiseFloor(winner->cost->value);
}

// a >= b in cost order (infinite above every finite cost).
bool AtLeast(double a, double b) {
    return XiDbOptCostImp::CompareValues(a, b) >= 0;
}
bool AtLeast(const XiDbOptCostImp& a, const XiDbOptCostImp& b) {
    return AtLeast(a.value, b.value);
}

// The inputs of m that its plan reads. A loops index join carries its inner
// table's group beyond its arity: the lookups read that table, so the group
// is neither costed nor searched as an input.
int32_t PlanInputsOf(const XiDbOptMultiExprImp& m) {
    return m.Arity() < m.InputCount() ? m.Arity() : m.InputCount();
}

// What m's input i must deliver for m to meet the order; false when it
// cannot be met at all.
[[gnu::always_inline]] inline bool RequirementOf(const XiDbOptMultiExprImp& m,
                                                 const XiDbOptPhysicalPropImp& required, int32_t i,
                                                 const XiDbOptPhysicalPropImp*& out) {
    const XiDbOptOpImp& op = *m.Operator();
    if (!op.IsPhysical()) {
        out = NoOrder().Get();
        return true;
    }
    bool possible = true;
    out = op.RequiredOf(required, *m.Input(i)->LogicalPropRef(), i, possible);
    if (possible && !out)
        out = NoOrder().Get();
    return possible;
}

// Whether a costing of m would give up at its first step, and otherwise
// what every plan input of m that is not a leaf must deliver for m to meet
// the order (out, for the costing). It gives up when m cannot meet the
// order, or has more inputs than a costing holds: whatever the memo holds
// and whatever the bound, as the requirements depend only on the operator,
// the order and the inputs' logical properties, none of which ever changes.
// It also gives up when some input has no plan at all for its requirement,
// or the sum of m's own cost with its inputs' plans (an input without one
// at the floor a search has proven) reaches the bound. Nothing performed
// before the costing changes that answer: an input group with a plan, or
// searched without a bound and found without one, is never searched again
// for the same order, no search of an input group is under way (an input
// group's search never reaches the groups above it), floors only rise and
// no plan costs less than its group's floor, and the bound only falls (or
// the context is done, when a costing does nothing but complete the group).
// A costing left out for this hands its last flag on, as one that gives up
// would complete the group. One walk over the inputs answers both.
bool GivesUpAtOnce(XiDbOptMultiExprImp& m, const XiDbOptPhysicalPropImp& required,
                   const XiDbOptCostImp& bound, const XiDbOptPhysicalPropImp** out) {
    const int32_t inputs = PlanInputsOf(m);
    if (inputs > XiDbOptTaskOptimizeInputsImp::kMaxPlanInputs)
        return true;
    double costs[XiDbOptTaskOptimizeInputsImp::kMaxPlanInputs] = {};
    for (int32_t i = 0; i < inputs; ++i) {
        const XiDbOptGroupImp& input = *m.Input(i);
        if (input.IsLeaf())
            continue;
        if (!RequirementOf(m, required, i, out[i]))
            return true;
        bool more = false;
        const XiDbOptWinnerImp* winner = nullptr;
        const bool settled = AskWinner(input, *out[i], winner, more);
        if (!more && !settled)
            return true;
        // The lower bound is not sure to stay below what a search of the
        // input then records: only a floor a search has proven is.
        costs[i] = more ? input.ProvenFloor() : winner->cost->value;
    }
    const double factor = inputs > 0 ? m.Input(0)->LogicalPropRef()->Cardinality() : 1.0;
    return AtLeast(XiDbOptCostImp::Total(m.LocalCost(), costs, inputs, factor), bound.value);
}

} // namespace

void XiDbOptSetEpsilonZeroForTest(bool zero) {
    g_epsilonZero = zero;
}

bool XiDbOptEpsilonZeroForTest() {
    return g_epsilonZero;
}

namespace {

// The rules whose pattern's top may match an operator of a class, a bit per
// rule, found once per class in a search: the search asks it for every
// multi-expression it explores, and the rule set does not change while a
// search runs. The stack's Run empties it when the search ends.
class TopRules {
public:
    static constexpr int32_t kMostRules = 32; // a multi-expression's fired word has a bit per rule

    // Of the rules (REQUIRES: at most kMostRules), those whose top matches
    // the class, and when exploring only those with a logical substitute.
    uint32_t For(const XiDbOptRuleSetImp& rules, XiTypeId type, bool explore) {
        assert(rules.Count() <= kMostRules);
        if (&rules != rules_)
            Start(rules);
        const uint32_t top = TopOf(rules, type);
        return explore ? top & logical_ : top;
    }
    // Of the rules of the set last asked for, those with a logical
    // substitute.
    uint32_t Logical() const noexcept { return logical_; }
    void Clear() noexcept {
        rules_ = nullptr;
        known_.clear();
    }

private:
    struct Known {
        XiTypeId type;
        uint32_t top;
    };

    void Start(const XiDbOptRuleSetImp& rules) {
        rules_ = &rules;
        known_.clear();
        logical_ = 0;
        for (int32_t i = 0; i < rules.Count(); ++i) {
            if (rules.At(i)->HasLogicalSubstitute())
                logical_ |= 1u << i;
        }
    }
    uint32_t TopOf(const XiDbOptRuleSetImp& rules, XiTypeId type) {
        for (const Known& known : known_) {
            if (known.type == type)
                return known.top;
        }
        uint32_t top = 0;
        for (int32_t i = 0; i < rules.Count(); ++i) {
            if (rules.At(i)->TopMatchClass(type))
                top |= 1u << i;
        }
        known_.push_back({type, top});
        return top;
    }

    const XiDbOptRuleSetImp* rules_ = nullptr; // the set the masks are of; null for none yet
    uint32_t logical_ = 0;                     // the rules with a logical substitute
    std::vector<Known> known_;                 // the classes asked so far: a handful
};

TopRules& RulesByTop() {
    static TopRules* const rules = new TopRules();
    return *rules;
}

} // namespace

// ---- stack ----

void (*XiDbOptTaskStack::performObserver)(const XiDbOptTaskImp& task) = nullptr;

XiHandleArray& XiDbOptTaskStack::Tasks() {
    // The array grows whenever its count reaches its step times a power of
    // two, also when it only comes back there: the stack rises and falls by
    // a few tasks all the time, so a small step would copy it at every turn.
    static XiHandleArray tasks(kTaskStackStep);
    return tasks;
}

std::vector<XiDbOptTask>* XiDbOptTaskStack::running_ = nullptr;

namespace {

std::vector<XiDbOptTask>& RunningTasks() {
    static std::vector<XiDbOptTask>* const tasks = new std::vector<XiDbOptTask>();
    return *tasks;
}

} // namespace

void XiDbOptTaskStack::Run() {
    assert(!running_ && "one optimization at a time");
    std::vector<XiDbOptTask>& stack = RunningTasks();
    assert(stack.empty());
    // The waiting tasks keep their order, the last pushed on top.
    XiHandleArray& waiting = Tasks();
    for (int32_t i = 0; i < waiting.GetCount(); ++i)
        stack.push_back(XiDbOptTask::Cast(waiting.At(i)));
    while (waiting.GetCount() > 0)
        waiting.RemoveAt(waiting.GetCount() - 1);
    running_ = &stack;
    g_searchRules = &XiDbOptRuleSetImp::Instance();
    while (!stack.empty()) {
        XiDbOptTask task = std::move(stack.back());
        stack.pop_back();
        if (performObserver)
            performObserver(*task);
        task->Perform();
    }
    running_ = nullptr;
    g_searchRules = nullptr;
    XiDbOptForgetKeptRequirements();
    RulesByTop().Clear();
}

// ---- memo drivers ----

void XiDbOptSearchSpaceImp::Optimize(const XiHandle<XiDbOptPhysicalPropImp>& required) {
    assert(root_.IsSet());
    assert(XiDbOptTaskStack::Tasks().GetCount() == 0 && "one optimization at a time");
    XiDbOptCost estimate = root_->FirstLogicalMultiExpr()->EstimateCost();
    const double epsilon = g_epsilonZero ? 0.0 : 0.5 * estimate->value;
    g_cutShort = false;
    auto context = NewContext(required, XiMake<XiDbOptCostImp>(InfiniteCost), epsilon);
    XiDbOptTaskStack::PushNew<XiDbOptTaskOptimizeGroupImp>(context, root_.Get(), epsilon, false);
    XiDbOptTaskStack::Run();
}

XiDbOptMultiExpr XiDbOptSearchSpaceImp::WinningPlan(const XiDbOptPhysicalPropImp& required) const {
    if (root_.IsNull())
        return {};
    XiHandle<XiDbOptWinnerImp> winner = root_->GetWinner(required);
    return winner.IsSet() ? winner->plan : XiDbOptMultiExpr();
}

XiHandle<XiDbPipeImp> XiDbOptSearchSpaceImp::CopyOut(const XiHandle<XiDbRowGroupImp>& environment,
                                                     const XiDbOptPhysicalPropImp& required) const {
    XiDbOptMultiExpr plan = WinningPlan(required);
    return plan.IsSet() ? plan->MakePipe(environment, required) : XiHandle<XiDbPipeImp>();
}

bool XiDbOptGroupImp::PushInputTasks(const XiHandle<XiDbOptContextImp>& context, double epsilon,
                                     bool completes) {
    // A costing that cannot meet the order, or would give up at once, would
    // do nothing but complete the group when it is the last: it is not
    // pushed, and the last flag goes to the last one pushed (performed
    // last). With none pushed, the caller completes the group in its stead.
    bool last = completes;
    // One array serves every costing: a task takes its entries, and a
    // costing left out leaves entries that only the next one's overwrite
    // or hand on unread (a task reads those of its plan inputs that are
    // not leaves, which its requirements made).
    const XiDbOptPhysicalPropImp* requirements[XiDbOptTaskOptimizeInputsImp::kMaxPlanInputs] = {};
    for (int32_t i = physical_.GetCount() - 1; i >= 0; --i) {
        XiDbOptMultiExprImp& m = *physical_.AtAs<XiDbOptMultiExprImp>(i);
        if (GivesUpAtOnce(m, *context->required, *context->upperBound, requirements))
            continue;
        auto* task = new XiDbOptTaskOptimizeInputsImp(context, &m, epsilon, last);
        task->TakeRequirements(requirements);
        XiDbOptTaskStack::Push(XiDbOptTask(task));
        last = false;
    }
    return last && physical_.GetCount() > 0;
}

// ---- rules: scheduling ----

void XiDbOptScheduleRule(const XiDbOptRuleImp* rule, const XiHandle<XiDbOptContextImp>& context,
                         XiDbOptMultiExprImp* m, bool explore, double epsilon, bool last) {
    XiDbOptTaskStack::PushNew<XiDbOptTaskApplyRuleImp>(context, rule, m, explore, epsilon, last);
    m->SetScheduled(rule->Index());
    // The inputs the pattern looks into, the last first.
    uint32_t inputs = rule->InputsLookedInto();
    while (inputs != 0) {
        const int32_t i = 31 - std::countl_zero(inputs);
        inputs &= ~(1u << i);
        if (i >= m->InputCount())
            continue;
        // An optimized or explored group stays so: its exploration would
        // return at once.
        XiDbOptGroupImp* input = m->Input(i);
        if (!input->IsExploring() && !input->IsOptimized() && !input->IsExplored())
            XiDbOptTaskStack::PushNew<XiDbOptTaskExploreGroupImp>(context, input, epsilon, false);
    }
}

void XiDbOptRuleImp::ScheduleTasks(const XiHandle<XiDbOptContextImp>& context, const XiDbOptMultiExpr& m,
                                   bool explore, const XiDbOptCost& epsilon, bool last) const {
    XiDbOptScheduleRule(this, context, m.Get(), explore, epsilon->value, last);
}

// ---- OptimizeGroup ----

void XiDbOptTaskOptimizeGroupImp::Perform() {
    XiDbOptMultiExpr first = group_->FirstLogicalMultiExpr();
    if (IsItem(*first->Operator())) {
        group_->SetWinner(XiMake<XiDbOptWinnerImp>(first, NoOrder(), XiMake<XiDbOptCostImp>(0.0), true));
        return;
    }
    bool more = false;
    const bool settled = group_->TestWinner(*context_, more);
    if (!more)
        return;
    const XiHandle<XiDbOptPhysicalPropImp>& required = context_->required;
    if (!group_->IsOptimized()) {
        if (required->OrderKind() == XiDbOptPhysicalPropImp::kNoOrder) {
            group_->SetSearchBound(required, context_->upperBound);
            XiDbOptTaskStack::PushNew<XiDbOptTaskOptimizeExpressionImp>(context_, first.Get(), false,
                                                                        epsilon_, true);
            return;
        }
        XiDbOptTaskStack::PushNew<XiDbOptTaskOptimizeGroupImp>(context_, group_, epsilon_, true);
        auto unordered = NewContext(NoOrder(), context_->upperBound, epsilon_);
        XiDbOptTaskStack::PushNew<XiDbOptTaskOptimizeGroupImp>(unordered, group_, epsilon_, true);
        return;
    }
    // The sort enforcer comes after the plans the group already has: a plan
    // that delivers the order itself is costed first, so that a sort over
    // it is never taken at once as good enough when it is only dearer. The
    // enforcer's task then completes the group.
    XiHandle<XiDbOptRuleSetImp>& rules = RuleSet();
    const bool enforce = required->OrderKind() == XiDbOptPhysicalPropImp::kOrdered && !settled &&
                         rules.IsSet() && rules->Count() > 6;
    if (enforce)
        XiDbOptTaskStack::PushNew<XiDbOptTaskApplyRuleImp>(context_, rules->At(6), first.Get(), false,
                                                           epsilon_, true);
    const bool owed = group_->PushInputTasks(context_, epsilon_, !enforce);
    if (!settled)
        group_->SetSearchBound(required, context_->upperBound);
    if (owed)
        XiDbOptCompleteGroup(*group_, *context_);
}

// ---- ExploreGroup ----

void XiDbOptTaskExploreGroupImp::Perform() {
    if (group_->IsOptimized() || group_->IsExplored())
        return;
    group_->SetExploring();
    group_->SetExplored(false);
    XiDbOptTaskStack::PushNew<XiDbOptTaskOptimizeExpressionImp>(
        context_, group_->FirstLogicalMultiExpr().Get(), true, epsilon_, true);
}

// ---- OptimizeExpression ----

void XiDbOptTaskOptimizeExpressionImp::Perform() {
    if (IsItem(*m_->Operator())) {
        XiDbOptTaskStack::PushNew<XiDbOptTaskOptimizeInputsImp>(context_, m_, epsilon_, true);
        return;
    }
    const XiHandle<XiDbOptRuleSetImp>& set = RuleSet();
    if (set.IsNull())
        return; // released: no rules, no plan
    const XiDbOptRuleSetImp& rules = *set;
    // A move orders by its promise, then by the rule's index, both higher
    // first: one number, the promise above the index.
    struct Move {
        XiDbOptRuleImp* rule;
        int64_t order;
    };
    // A rule fires at most once per multi-expression, and the fired word
    // has a bit per rule: never more moves than bits.
    Move moves[TopRules::kMostRules];
    int32_t count = 0;
    const XiDbOptOpImp& op = *m_->Operator();
    const auto consider = [&](XiDbOptRuleImp* rule) {
        const int32_t promise = rule->Promise(op, *context_);
        if (promise > 0 && count < TopRules::kMostRules)
            moves[count++] = {rule,
                              (static_cast<int64_t>(promise) << 32) | static_cast<uint32_t>(rule->Index())};
    };
    if (rules.Count() <= TopRules::kMostRules) {
        // The candidates from the highest index down, those without a
        // logical substitute first: their promises are mostly the higher,
        // so the sort below finds them mostly in order already.
        TopRules& top = RulesByTop();
        const uint32_t candidates = top.For(rules, m_->OperatorClass(), explore_ != 0) & ~m_->FiredRules();
        const auto considerAll = [&](uint32_t part) {
            while (part != 0) {
                const int32_t i = 31 - std::countl_zero(part);
                part &= ~(1u << i);
                consider(rules.At(i));
            }
        };
        considerAll(candidates & ~top.Logical());
        considerAll(candidates & top.Logical());
    } else {
        const XiTypeId type = m_->OperatorClass();
        for (int32_t i = rules.Count() - 1; i >= 0; --i) {
            XiDbOptRuleImp* rule = rules.At(i);
            if (!m_->CanFire(i) || (explore_ && !rule->HasLogicalSubstitute()) || !rule->TopMatchClass(type))
                continue;
            consider(rule);
        }
    }
    // Higher order first (no two moves have the same order); an insertion
    // sort: a handful of moves, and no buffer to allocate.
    for (int32_t i = 1; i < count; ++i) {
        const Move move = moves[i];
        int32_t j = i;
        for (; j > 0 && move.order > moves[j - 1].order; --j)
            moves[j] = moves[j - 1];
        moves[j] = move;
    }
    bool last = last_ != 0;
    for (int32_t i = 0; i < count; ++i) {
        XiDbOptScheduleRule(moves[i].rule, context_, m_, explore_ != 0, epsilon_, last);
        last = false;
    }
}

// ---- ApplyRule ----

XiDbOptTaskApplyRuleImp::~XiDbOptTaskApplyRuleImp() {
    if (last_ && m_)
        CompleteOnEnd();
}

void XiDbOptTaskApplyRuleImp::CompleteOnEnd() {
    XiDbOptGroupImp* group = m_->Group();
    if (explore_) {
        group->SetExplored();
        return;
    }
    XiHandle<XiDbOptWinnerImp> winner = group->GetWinner(*context_->required);
    if (winner.IsSet()) {
        winner->done = 1;
        RaiseFloorAfter(*group, *context_, winner.Get());
    }
    group->SetOptimized();
}

template <class AppliedRule, class Bound>
void XiDbOptTaskApplyRuleImp::ApplyTo(const AppliedRule& rule, const Bound& bound) {
    if (!rule.Condition(bound, *m_, *context_))
        return;
    int32_t more = 0;
    do {
        XiDbOptGroup group(m_->Group());
        XiDbOptMultiExpr n;
        if (!rule.SubstituteInto(bound, *m_, *context_->required, more, group, n))
            break;
        if (n.IsNull())
            continue;
        n->SetFiredMask(rule_->Mask());
        if (!explore_ && !n->Operator()->IsLogical()) {
            PushCosting(n.Get());
            continue;
        }
        const bool last = last_ != 0;
        last_ = 0;
        XiDbOptTaskStack::PushNew<XiDbOptTaskOptimizeExpressionImp>(context_, n.Get(), explore_ != 0,
                                                                    epsilon_, last);
    } while (more != 0);
}

void XiDbOptTaskApplyRuleImp::PushCosting(XiDbOptMultiExprImp* n) {
    // A costing that would give up at once is left out, as the group's
    // search does (PushInputTasks): the last flag stays here for the next
    // substitute, or for this task's end to complete the group. A done
    // search costs nothing more.
    if (context_->done)
        return;
    const XiDbOptPhysicalPropImp* requirements[XiDbOptTaskOptimizeInputsImp::kMaxPlanInputs] = {};
    if (GivesUpAtOnce(*n, *context_->required, *context_->upperBound, requirements))
        return;
    auto* task = new XiDbOptTaskOptimizeInputsImp(context_, n, epsilon_, last_ != 0);
    last_ = 0;
    task->TakeRequirements(requirements);
    XiDbOptTaskStack::Push(XiDbOptTask(task));
}

void XiDbOptTaskApplyRuleImp::Perform() {
    const int32_t index = rule_->Index();
    m_->ClearScheduled(index);
    // A done search applies no more rules, except one whose substitute
    // another multi-expression left to this one: the group must hold it for
    // the searches that come to it later.
    if (!m_->CanFire(index) || (context_->done && !m_->IsOwed(index)))
        return;
    // The standard rules read their matches in the memo in place: no binding
    // to walk and no expression made per match.
    if (rule_->MatchesInPlace()) {
        const auto& rule = static_cast<const XiDbOptBuiltRuleImp&>(*rule_);
        XiDbOptMatchWalk walk(*m_, *rule.Before(), rule.PatternOperatorInputs());
        while (walk.Advance())
            ApplyTo(rule, walk.Current());
        m_->SetFired(rule_->Index());
        return;
    }
    // Most rules bind a multi-expression at most once, whole: they need no
    // binding to walk.
    XiDbOptExpr bound;
    switch (XiDbOptBinding::SingleMatch(*m_, *rule_, bound)) {
    case XiDbOptBinding::Single::kNone:
        break;
    case XiDbOptBinding::Single::kOne:
        ApplyTo(*rule_, *bound);
        break;
    case XiDbOptBinding::Single::kMany: {
        XiDbOptBinding binding(XiDbOptMultiExpr(m_), *rule_);
        while (binding.Advance()) {
            bound = binding.Extract();
            ApplyTo(*rule_, *bound);
        }
        break;
    }
    }
    m_->SetFired(rule_->Index());
}

// ---- OptimizeInputs ----

int32_t XiDbOptTaskOptimizeInputsImp::PlanInputCount() const {
    return planInputs_ >= 0 ? planInputs_ : PlanInputsOf(*m_);
}

bool XiDbOptTaskOptimizeInputsImp::IsLeafGroup(int32_t i) const {
    return m_->Input(i)->IsLeaf();
}

bool XiDbOptTaskOptimizeInputsImp::InputRequirement(int32_t i, const XiDbOptPhysicalPropImp*& out) const {
    return RequirementOf(*m_, *context_->required, i, out);
}

XiDbOptCost XiDbOptTaskOptimizeInputsImp::Sum() {
    return XiMake<XiDbOptCostImp>(SumValue());
}

double XiDbOptTaskOptimizeInputsImp::SumValue() {
    assert(planInputs_ >= 0 && "made by PrepareInputs");
    if (!sumKnown_) {
        sum_ = XiDbOptCostImp::Total(local_, inputCosts_, planInputs_, factor_);
        sumKnown_ = 1;
    }
    return sum_;
}

void XiDbOptTaskOptimizeInputsImp::SetInputCost(int32_t i, double cost) noexcept {
    // The same bits give the same sum.
    if (std::bit_cast<uint64_t>(inputCosts_[i]) == std::bit_cast<uint64_t>(cost))
        return;
    inputCosts_[i] = cost;
    sumKnown_ = 0;
}

// Step 3: the local cost and a first cost per input.
bool XiDbOptTaskOptimizeInputsImp::PrepareInputs(InputAnswer* answers) {
    const int32_t inputs = PlanInputCount();
    assert(inputs <= kMaxPlanInputs && "no operator has more inputs");
    if (inputs > kMaxPlanInputs)
        return false;
    // Neither changes while the task lives: the sums read them every time.
    // The inputs' costs start at zero (a leaf's stays so).
    planInputs_ = static_cast<int8_t>(inputs);
    factor_ = inputs > 0 ? m_->Input(0)->LogicalPropRef()->Cardinality() : 1.0;
    local_ = m_->LocalCost();
    sumKnown_ = 0;
    for (int32_t i = 0; i < inputs; ++i) {
        if (IsLeafGroup(i))
            continue;
        const XiDbOptPhysicalPropImp*& ri = requirements_[i];
        if (!given_ && !InputRequirement(i, ri))
            return false;
        XiDbOptGroupImp* input = m_->Input(i);
        InputAnswer& answer = answers[i];
        answer.more = false;
        answer.winner = nullptr;
        answer.settled = AskWinner(*input, *ri, answer.winner, answer.more);
        if (!answer.more && !answer.settled)
            return false;
        SetInputCost(i, answer.more ? input->Floor() : answer.winner->cost->value);
    }
    nextInput_ = 0;
    return true;
}

// Step 5: false to give up; pushed when an input search was started.
bool XiDbOptTaskOptimizeInputsImp::CostRemainingInputs(bool& pushed, const InputAnswer* answers) {
    pushed = false;
    const XiDbOptCostImp& bound = *context_->upperBound;
    const int32_t inputs = PlanInputCount();
    for (int32_t k = nextInput_; k < inputs; ++k) {
        if (IsLeafGroup(k))
            continue;
        const XiDbOptPhysicalPropImp* rk = requirements_[k];
        assert(rk && "every requirement was made by PrepareInputs");
        XiDbOptGroupImp* input = m_->Input(k);
        // Right after PrepareInputs nothing was performed: the input groups
        // answer as they did there.
        bool more = false;
        const XiDbOptWinnerImp* winner = nullptr;
        bool settled = false;
        if (answers) {
            more = answers[k].more;
            winner = answers[k].winner;
            settled = answers[k].settled;
        } else {
            settled = AskWinner(*input, *rk, winner, more);
        }
        if (!more && !settled)
            return false;
        if (!more) {
            // Right after PrepareInputs the cost is there already, and the
            // sum was found below the bound.
            if (answers)
                continue;
            SetInputCost(k, winner->cost->value);
            if (AtLeast(SumValue(), bound.value))
                return false;
            continue;
        }
        if (k == lastRequested_)
            return false; // searched for this task already, without a plan
        lastRequested_ = k;
        nextInput_ = k;
        const double total = SumValue();
        const double inputCost = inputCosts_[k];
        const bool infinite =
            bound.value == InfiniteCost || total == InfiniteCost || inputCost == InfiniteCost;
        const double inputBound = infinite ? InfiniteCost : bound.value - total + inputCost;
        if (!IsItem(*input->LogicalList().AtAs<XiDbOptMultiExprImp>(0)->Operator())) {
            // The input's search would find at once that an earlier one
            // already found nothing within this bound, and return; this
            // task, performed again, would then give up on the input.
            bool wider = false;
            (void)input->TestWinner(*rk, XiDbOptCostImp(inputBound), wider);
            if (!wider)
                return false;
        }
        XiDbOptTaskStack::Push(XiDbOptTask(this));
        const double share = XiDbOptCostImp::CompareValues(epsilon_, local_.value) > 0 ? epsilon_ : 0.0;
        const double inputEpsilon = share / m_->Arity();
        XiDbOptTaskStack::PushNew<XiDbOptTaskOptimizeGroupImp>(
            NewContext(XiHandle<XiDbOptPhysicalPropImp>(const_cast<XiDbOptPhysicalPropImp*>(rk)),
                       XiMake<XiDbOptCostImp>(inputBound), inputEpsilon),
            input, inputEpsilon, false);
        pushed = true;
        return true;
    }
    return true;
}

void XiDbOptTaskOptimizeInputsImp::Complete() {
    if (!last_)
        return;
    XiDbOptGroupImp* group = m_->Group();
    XiHandle<XiDbOptWinnerImp> winner = group->GetWinner(*context_->required);
    if (winner.IsSet()) {
        winner->done = 1;
        RaiseFloorAfter(*group, *context_, winner.Get());
    }
    group->SetOptimized();
}

void XiDbOptCompleteGroup(XiDbOptGroupImp& group, const XiDbOptContextImp& context) {
    // As the last costing does: on a done context it only marks the group.
    if (!context.done) {
        if (XiDbOptWinnerImp* winner = group.FindWinner(*context.required)) {
            winner->done = 1;
            RaiseFloorAfter(group, context, winner);
        }
    }
    group.SetOptimized();
}

void XiDbOptTaskOptimizeInputsImp::FinishWith(const XiHandle<XiDbOptWinnerImp>& previous,
                                              const XiDbOptCost& total) {
    XiDbOptGroupImp* group = m_->Group();
    const XiHandle<XiDbOptPhysicalPropImp>& required = context_->required;
    if (AtLeast(epsilon_, total->value)) {
        // The last costing of a group's search leaves nothing out when it
        // takes its plan as good enough.
        if (!last_)
            g_cutShort = true;
        group->RecordWinner(XiDbOptMultiExpr(m_), required, total, true);
        context_->upperBound = total;
        context_->done = 1;
        return;
    }
    if (AtLeast(*total, *context_->upperBound))
        return;
    if (previous.IsNull() || previous->plan.IsNull() || total->Compare(*previous->cost) < 0) {
        group->RecordWinner(XiDbOptMultiExpr(m_), required, total, last_ != 0);
        context_->upperBound = total;
    }
}

void XiDbOptTaskOptimizeInputsImp::Perform() {
    XiDbOptGroupImp* group = m_->Group();
    if (context_->done) {
        if (last_)
            group->SetOptimized();
        return;
    }
    // PrepareInputs sets the answers of the inputs that are not leaves,
    // the only ones read.
    InputAnswer answers[kMaxPlanInputs];
    const bool prepared = nextInput_ < 0;
    if (prepared && !PrepareInputs(answers))
        return Complete();
    if (AtLeast(SumValue(), context_->upperBound->value))
        return Complete();
    bool pushed = false;
    if (!CostRemainingInputs(pushed, prepared ? answers : nullptr))
        return Complete();
    if (pushed)
        return;
    const XiDbOptOpImp& op = *m_->Operator();
    const XiHandle<XiDbOptPhysicalPropImp>& required = context_->required;
    if (PlanInputCount() == 0 && required->OrderKind() != XiDbOptPhysicalPropImp::kNoOrder &&
        op.IsPhysical()) {
        XiHandleArray none(10);
        XiHandle<XiDbOptPhysicalPropImp> delivered = op.DeliveredPhysProp(none);
        if (delivered.IsNull() || !required->IsSatisfiedBy(*delivered))
            return Complete();
    }
    FinishWith(group->GetWinner(*required), Sum());
    Complete();
}
