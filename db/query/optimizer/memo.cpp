#include "db/query/optimizer/memo.h"

#include <algorithm>
#include <vector>

#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/physical_ops.h"

namespace {

XiTypeId ClassOf(const XiDbOptOp& op) {
    return op.IsSet() ? op->ClassId() : XiTypeId{};
}

} // namespace

// ---- expressions ----

XiDbOptExprImp::XiDbOptExprImp(const XiDbOptOp& op, const XiDbOptExpr& input1, const XiDbOptExpr& input2,
                               const XiDbOptExpr& input3)
    : op_(op), class_(ClassOf(op)) {
    const XiDbOptExpr* inputs[] = {&input1, &input2, &input3};
    for (const XiDbOptExpr* input : inputs) {
        if (input->IsNull())
            break;
        AppendInput(*input);
    }
}

XiDbOptExprImp::XiDbOptExprImp(const XiDbOptOp& op, const XiHandleArray& inputs)
    : op_(op), class_(ClassOf(op)) {
    for (int32_t i = 0; i < inputs.GetCount(); ++i)
        AppendInput(XiDbOptExpr::Cast(inputs.At(i)));
}

XiDbOptExprImp::~XiDbOptExprImp() {
    delete far_;
}

void XiDbOptExprImp::AppendInput(const XiDbOptExpr& input) {
    if (count_ < kInlineInputs) {
        near_[count_] = input;
    } else {
        if (!far_)
            far_ = new XiHandleArray(10);
        far_->Append(input);
    }
    ++count_;
}

XiDbOptExpr XiDbOptExprImp::Input(int32_t i) const {
    assert(i >= 0 && i < count_);
    return i < kInlineInputs ? near_[i] : XiDbOptExpr::Cast(far_->At(i - kInlineInputs));
}

void XiDbOptExprImp::Dump(int32_t depth) const {
    op_->DumpLine(depth);
    for (int32_t i = 0; i < count_; ++i)
        Input(i)->Dump(depth + 1);
}

namespace {

// The logical properties of some input groups, in input order, for one call
// of an operator. Groups and multi-expressions are made by the hundred in a
// search and each asks for such a list once: the lists share one storage,
// kept from one to the next (a nested list, which no operator makes, gets
// its own).
class InputProps {
public:
    InputProps() : list_(Shared().GetCount() == 0 && !inUse_ ? Shared() : own_) {
        if (&list_ == &Shared())
            inUse_ = true;
    }
    ~InputProps() {
        for (int32_t i = list_.GetCount() - 1; i >= 0; --i)
            list_.RemoveAt(i);
        if (&list_ == &Shared())
            inUse_ = false;
    }
    InputProps(const InputProps&) = delete;
    InputProps& operator=(const InputProps&) = delete;

    void Append(const XiDbOptGroupImp& group) {
        list_.Append(const_cast<XiDbOptGroupImp&>(group).LogicalPropRef());
    }
    const XiHandleArray& List() const noexcept { return list_; }

private:
    static XiHandleArray& Shared() {
        static XiHandleArray* const shared = new XiHandleArray(10);
        return *shared;
    }
    static bool inUse_;
    XiHandleArray own_{10};
    XiHandleArray& list_;
};

bool InputProps::inUse_ = false;

} // namespace

// ---- multi-expressions ----

namespace {

// The hash of a multi-expression so far with input i's group mixed in.
uint32_t MixInput(uint32_t hash, int32_t i, const XiDbOptGroupImp& input) {
    return OptimizerHash(static_cast<uint32_t>(input.Id()) * static_cast<uint32_t>(i + 1), hash);
}

} // namespace

// Operators never change once made, so the memo shares the expression's
// operator instead of copying it (a join's copy makes two attribute lists).
XiDbOptMultiExprImp::XiDbOptMultiExprImp(XiDbOptSearchSpaceImp& space, const XiDbOptExprImp& expression)
    : op_(expression.Operator()), class_(expression.OperatorClass()), space_(&space), hash_(op_->Hash()) {
    for (int32_t i = 0; i < expression.InputCount(); ++i) {
        const XiDbOptExprImp& input = expression.InputRef(i);
        XiDbOptGroupImp* group = nullptr;
        if (input.Operator()->IsLeaf()) {
            group = static_cast<XiDbOptGroupImp*>(input.Operator()->LeafGroup().Get());
        } else {
            XiDbOptGroup found;
            (void)space.CopyIn(input, found);
            group = found.Get();
        }
        assert(group && "an input without a group");
        hash_ = MixInput(hash_, i, *group);
        AppendInput(group);
    }
}

XiDbOptMultiExprImp::XiDbOptMultiExprImp(XiDbOptSearchSpaceImp& space, const XiDbOptOp& op,
                                         XiDbOptGroupImp* const* inputs, int32_t count, uint32_t hash)
    : op_(op), class_(ClassOf(op)), space_(&space), hash_(hash) {
    // What AppendInput leaves for each input in turn: the first ones in
    // place, without a list. Copied one by one: the compiler makes a loop
    // of them a call of memcpy, dearer than the copy of so few.
    if (count <= kNearInputs) {
        static_assert(kNearInputs == 4, "one case per input in place");
        switch (count) {
        case 4:
            near_[3] = inputs[3];
            [[fallthrough]];
        case 3:
            near_[2] = inputs[2];
            [[fallthrough]];
        case 2:
            near_[1] = inputs[1];
            [[fallthrough]];
        case 1:
            near_[0] = inputs[0];
            break;
        default:
            break;
        }
        count_ = count;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        AppendInput(inputs[i]);
}

XiDbOptMultiExprImp::XiDbOptMultiExprImp(XiDbOptSearchSpaceImp& space, const XiDbOptOp& op,
                                         XiDbOptGroupImp* const* inputs, int32_t count)
    : XiDbOptMultiExprImp(space, op, inputs, count, 0) {
    hashMade_ = 0;
}

uint32_t XiDbOptMultiExprImp::MakeHash() const {
    uint32_t hash = op_->Hash();
    for (int32_t i = 0; i < count_; ++i)
        hash = MixInput(hash, i, *Input(i));
    hash_ = hash;
    hashMade_ = 1;
    return hash;
}

void XiDbOptMultiExprImp::AppendInput(XiDbOptGroupImp* group) {
    if (count_ < kNearInputs)
        near_[count_] = group;
    if (count_ >= kNearInputs || far_.GetCount() > 0) {
        // Past the first four the list holds every input.
        for (int32_t i = far_.GetCount(); i < count_; ++i)
            far_.Append(near_[i]);
        far_.Append(group);
    }
    ++count_;
}

const XiPtrArray& XiDbOptMultiExprImp::InputGroups() const {
    for (int32_t i = far_.GetCount(); i < count_; ++i)
        far_.Append(Input(i));
    return far_;
}

XiDbOptMultiExpr XiDbOptMultiExprImp::CopyIn(const XiDbOptExprImp& expression, XiDbOptGroup& group) {
    return space_->CopyIn(expression, group);
}

XiDbOptMultiExpr XiDbOptMultiExprImp::CopyIn(const XiDbOptOp& op, XiDbOptGroupImp* const* inputs,
                                             int32_t count, XiDbOptGroup& group) {
    return space_->CopyIn(op, inputs, count, group);
}

bool XiDbOptMultiExprImp::Equals(const XiDbOptMultiExprImp& other) const {
    if (class_ != other.class_ || Arity() != other.Arity() || InputCount() != other.InputCount())
        return false;
    for (int32_t i = InputCount() - 1; i >= 0; --i) {
        if (Input(i) != other.Input(i))
            return false;
    }
    return op_->Equals(*other.op_);
}

bool XiDbOptMultiExprImp::IsBoundBy(const XiDbOptLogicalPropImp& prop) const {
    for (int32_t i = 0; i < InputCount(); ++i) {
        if (!Input(i)->FirstLogicalMultiExpr()->IsBoundBy(prop))
            return false;
    }
    if (!op_->IsItem())
        return true;
    return static_cast<const XiDbOptItemOpImp&>(*op_).IsBoundBy(prop);
}

bool XiDbOptMultiExprImp::NarrowIndex(XiDbOptPlanIndexImp& plan) const {
    if (!op_->IsItem())
        return false;
    return static_cast<const XiDbOptItemOpImp&>(*op_).NarrowIndex(plan, InputGroups());
}

namespace {

// An equality join on attributes can always run as a merge of its two inputs
// sorted on their join attributes: each input is read once. Its nested
// loops, the estimate of the logical join, read the inner input once per
// outer row; with that alone, half the estimate of a join of two large tables
// would take the first complete plan of any kind as good enough.
double MergeEstimate(const XiDbOptEqJoinOpImp& join, const XiDbOptLogicalPropImp& own,
                     const XiDbOptLogicalPropImp* const* props, const double* costs) {
    const XiDbOptMergeJoinOpImp merge(join.Pairs(), join.JoinKind());
    const XiDbOptQSortOpImp sort;
    XiDbOptLocalCost local;
    (void)merge.LocalCostValue(own, props, 2, local);
    double total = local.value;
    for (int32_t i = 0; i < 2; ++i) {
        const double input = costs[i];
        if (input == InfiniteCost)
            return InfiniteCost;
        (void)sort.LocalCostValue(*props[i], nullptr, 0, local);
        total += input + local.value;
    }
    return total;
}

} // namespace

XiHandle<XiDbOptCostImp> XiDbOptMultiExprImp::EstimateCost() const {
    return XiMake<XiDbOptCostImp>(EstimateValue());
}

// The inputs' estimates come first; the operators are asked for their own
// costs as plain numbers (LocalCostValue), without lists or cost objects.
double XiDbOptMultiExprImp::EstimateValue() const {
    constexpr int32_t kFewInputs = 4;
    const int32_t count = InputCount();
    double few[kFewInputs];
    std::vector<double> many;
    double* costs = few;
    if (count > kFewInputs) {
        many.resize(static_cast<size_t>(count));
        costs = many.data();
    }
    for (int32_t i = 0; i < count; ++i) {
        XiDbOptMultiExprImp& first = *Input(i)->LogicalList().AtAs<XiDbOptMultiExprImp>(0);
        costs[i] = first.Operator()->IsItem() ? 0.0 : first.EstimateValue();
    }
    XiDbOptInputProps props(count);
    for (int32_t i = 0; i < count; ++i)
        props[i] = Input(i)->LogicalPropRef().Get();
    assert(group_);
    const XiDbOptLogicalPropImp& own = *group_->LogicalPropRef();
    XiDbOptLocalCost local;
    if (!op_->LocalCostValue(own, props.Data(), count, local))
        return 0.0;
    const double factor = count > 0 ? Input(0)->LogicalPropRef()->Cardinality() : 1.0;
    double total = XiDbOptCostImp::Total(local, costs, count, factor);
    if (class_ == XiDbOptEqJoinOpImp::StaticTypeId() || op_->IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId())) {
        const auto& join = static_cast<const XiDbOptEqJoinOpImp&>(*op_);
        if (count == 2 && join.LeftAttributes().GetCount() > 0) {
            const double merge = MergeEstimate(join, own, props.Data(), costs);
            if (merge != InfiniteCost && (total == InfiniteCost || merge < total))
                total = merge;
        }
    }
    return total;
}

void XiDbOptMultiExprImp::MakeLocalCost() {
    assert(group_);
    const int32_t count = Arity() < InputCount() ? Arity() : InputCount();
    XiDbOptInputProps props(count);
    for (int32_t i = 0; i < count; ++i)
        props[i] = Input(i)->LogicalPropRef().Get();
    // An operator without a cost of its own costs nothing.
    if (!op_->LocalCostValue(*group_->LogicalPropRef(), props.Data(), count, localCost_))
        localCost_ = XiDbOptLocalCost{};
    localCostMade_ = 1;
}

const XiDbOptExpr& XiDbOptMultiExprImp::LeafBoundExpression() {
    assert(count_ <= 3);
    if (leafBound_.IsNull()) {
        XiDbOptExpr inputs[3];
        for (int32_t i = 0; i < count_; ++i)
            inputs[i] = Input(i)->LeafExpression(i);
        leafBound_ = XiMake<XiDbOptExprImp>(op_, inputs[0], inputs[1], inputs[2]);
    }
    return leafBound_;
}

// ---- winners ----

bool XiDbOptWinnerImp::Fits(const XiDbOptCostImp& bound, bool& more) const {
    if (plan.IsNull()) {
        // A search within the recorded bound found nothing: only a larger
        // bound can find a plan.
        more = bound.Compare(*cost) > 0;
        return false;
    }
    more = false;
    return bound.Compare(*cost) >= 0;
}

// ---- groups ----

bool XiDbOptGroupImp::IsKindOfLogicalOrItem(const XiDbOptOpImp& op) {
    return op.IsLogical() || op.IsItem();
}

XiDbOptGroupImp::XiDbOptGroupImp(const XiDbOptMultiExpr& first, int32_t id) : id_(id) {
    const XiDbOptOpImp& op = *first->Operator();
    assert(IsKindOfLogicalOrItem(op));
    first->SetGroup(this);
    logical_.Append(first);
    InputProps props;
    for (int32_t i = 0; i < first->InputCount(); ++i)
        props.Append(*first->Input(i));
    logicalProp_ = op.DeriveLogicalProp(props.List());
    leaf_ = op.IsLeaf() ? 1 : 0;
    if (op.IsItem()) {
        explored_ = 1;
        optimized_ = 1;
    }
    double bound = 0.0;
    if (op.IsLogical() && !op.IsKindOf(XiDbOptGetOpImp::StaticTypeId()) && logicalProp_.IsSet())
        bound = CostRowRead * logicalProp_->Cardinality();
    lowerBound_ = XiMake<XiDbOptCostImp>(bound);
}

XiDbOptMultiExpr XiDbOptGroupImp::FirstLogicalMultiExpr() const {
    assert(logical_.GetCount() > 0);
    return XiDbOptMultiExpr::Cast(logical_.At(0));
}

void XiDbOptGroupImp::AddMultiExpr(const XiDbOptMultiExpr& m) {
    AddMultiExpr(m, IsKindOfLogicalOrItem(*m->Operator()) ? XiDbOptMemoList::kLogical
                                                          : XiDbOptMemoList::kPhysical);
}

void XiDbOptGroupImp::AddMultiExpr(const XiDbOptMultiExpr& m, XiDbOptMemoList list) {
    assert((list == XiDbOptMemoList::kLogical) == IsKindOfLogicalOrItem(*m->Operator()));
    m->SetGroup(this);
    if (list == XiDbOptMemoList::kLogical)
        logical_.Append(m);
    else
        physical_.Append(m);
}

namespace {

template <class List> XiDbOptMultiExpr NextInList(const List& list, const XiDbOptMultiExprImp& m) {
    for (int32_t i = 0; i + 1 < list.GetCount(); ++i) {
        if (list.At(i).Get() == &m)
            return XiDbOptMultiExpr::Cast(list.At(i + 1));
    }
    return {};
}

} // namespace

XiDbOptMultiExpr XiDbOptGroupImp::NextMultiExpr(const XiDbOptMultiExprImp& m) const {
    return IsKindOfLogicalOrItem(*m.Operator()) ? NextInList(logical_, m) : NextInList(physical_, m);
}

XiDbOptExpr XiDbOptGroupImp::LeafExpression(int32_t leafIndex) {
    if (leafIndex < 0 || leafIndex >= kKeptLeaves)
        return XiMake<XiDbOptExprImp>(XiMake<XiDbOptLeafOpImp>(leafIndex, XiDbOptGroup(this)));
    XiDbOptExpr& leaf = leaves_[leafIndex];
    if (leaf.IsNull())
        leaf = XiMake<XiDbOptExprImp>(XiMake<XiDbOptLeafOpImp>(leafIndex, XiDbOptGroup(this)));
    return leaf;
}

void XiDbOptGroupImp::ForgetLeaves() noexcept {
    for (XiDbOptExpr& leaf : leaves_)
        leaf.Reset();
    for (int32_t i = 0; i < logical_.GetCount(); ++i)
        logical_.AtAs<XiDbOptMultiExprImp>(i)->ForgetBoundExpression();
}

XiHandle<XiDbOptWinnerImp> XiDbOptGroupImp::GetWinner(const XiDbOptPhysicalPropImp& p) const {
    return XiHandle<XiDbOptWinnerImp>(FindWinner(p));
}

XiDbOptWinnerImp* XiDbOptGroupImp::FindWinner(const XiDbOptPhysicalPropImp& p) const {
    // A search asks with the property its winner was recorded for, most
    // often the very same object, which needs no comparison of orders: the
    // objects are looked through first. SetWinner keeps one winner per
    // order, so the winner recorded with the object is the one winner the
    // orders alone would find.
    const int32_t count = winners_.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        XiDbOptWinnerImp* winner = winners_.AtAs<XiDbOptWinnerImp>(i);
        if (winner->property.Get() == &p)
            return winner;
    }
    for (int32_t i = 0; i < count; ++i) {
        XiDbOptWinnerImp* winner = winners_.AtAs<XiDbOptWinnerImp>(i);
        if (winner->HasProperty(p))
            return winner;
    }
    return nullptr;
}

void XiDbOptGroupImp::SetWinner(const XiHandle<XiDbOptWinnerImp>& winner) {
    changed_ = 1;
    for (int32_t i = 0; i < winners_.GetCount(); ++i) {
        if (winners_.AtAs<XiDbOptWinnerImp>(i)->SamePropertyAs(*winner)) {
            winners_.At(i) = winner;
            return;
        }
    }
    winners_.Append(winner);
}

void XiDbOptGroupImp::SetSearchBound(const XiHandle<XiDbOptPhysicalPropImp>& property,
                                     const XiHandle<XiDbOptCostImp>& bound) {
    RecordWinner(XiDbOptMultiExpr(), property, bound, false);
}

void XiDbOptGroupImp::RecordWinner(const XiDbOptMultiExpr& plan,
                                   const XiHandle<XiDbOptPhysicalPropImp>& property,
                                   const XiHandle<XiDbOptCostImp>& cost, bool done) {
    // The record for the order takes the new answer in place: FindWinner
    // finds the one winner that SetWinner would replace.
    XiDbOptWinnerImp* winner = FindWinner(*property);
    if (!winner) {
        SetWinner(XiMake<XiDbOptWinnerImp>(plan, property, cost, done));
        return;
    }
    changed_ = 1;
    winner->plan = plan;
    winner->property = property;
    winner->cost = cost;
    winner->done = done ? 1 : 0;
}

bool XiDbOptGroupImp::TestWinner(const XiDbOptPhysicalPropImp& required, const XiDbOptCostImp& bound,
                                 bool& more) const {
    if (const XiDbOptWinnerImp* winner = FindWinner(required))
        return winner->Fits(bound, more);
    more = true;
    return false;
}

// ---- search space ----

XiDbOptSearchSpaceImp::~XiDbOptSearchSpaceImp() {
    // A group's kept leaves hold the group itself.
    for (int32_t i = 0; i < groups_.GetCount(); ++i)
        groups_.AtAs<XiDbOptGroupImp>(i)->ForgetLeaves();
    if (buckets_ != firstBuckets_)
        delete[] buckets_;
    // The groups go here rather than after this body, so that the free
    // lists are trimmed once a very large memo has given its blocks back.
    root_.Reset();
    groups_.RemoveAll();
    XiDbOptTaskBlocks::TrimAll();
}

XiDbOptGroupImp* XiDbOptSearchSpaceImp::InputGroup(const XiDbOptExprImp& input) {
    if (input.Operator()->IsLeaf())
        return static_cast<XiDbOptGroupImp*>(input.Operator()->LeafGroup().Get());
    XiDbOptGroup found;
    (void)CopyIn(input, found);
    return found.Get();
}

void XiDbOptSearchSpaceImp::ResolveDuplicate(XiDbOptGroupImp* theirs, XiDbOptGroup& group) const {
    if (group.IsNull()) {
        group = XiDbOptGroup(theirs);
        return;
    }
    if (group.Get() == theirs)
        return;
    for (int32_t i = 0; i < groups_.GetCount(); ++i) {
        XiImp* g = groups_.At(i).Get();
        if (g == theirs)
            group = XiDbOptGroup(theirs);
        if (g == theirs || g == group.Get())
            break;
    }
}

XiDbOptMultiExpr XiDbOptSearchSpaceImp::Insert(XiDbOptMultiExpr m, XiDbOptGroup& group,
                                               XiDbOptMemoList list) {
    assert((list == XiDbOptMemoList::kLogical) == XiDbOptGroupImp::IsKindOfLogicalOrItem(*m->Operator()));
    if (group.IsNull()) {
        group = XiMake<XiDbOptGroupImp>(m, nextGroupId_++);
        groups_.Append(group);
    } else {
        group->AddMultiExpr(m, list);
    }
    group->SetChanged();
    ++entryCount_;
    if (list == XiDbOptMemoList::kLogical)
        HashInsert(*m);
    return m;
}

XiDbOptMultiExpr XiDbOptSearchSpaceImp::CopyIn(const XiDbOptExprImp& expression, XiDbOptGroup& group) {
    // Rules give mostly expressions the memo already holds: one with few
    // inputs is looked up before a multi-expression is made of it. The
    // inputs are copied in first all the same, in the same order.
    constexpr int32_t kFewInputs = 4;
    const int32_t count = expression.InputCount();
    if (count <= kFewInputs) {
        XiDbOptGroupImp* inputs[kFewInputs];
        for (int32_t i = 0; i < count; ++i)
            inputs[i] = InputGroup(expression.InputRef(i));
        return CopyIn(expression.Operator(), inputs, count, group);
    }
    XiDbOptMultiExpr m = XiMake<XiDbOptMultiExprImp>(*this, expression);
    const bool logical = XiDbOptGroupImp::IsKindOfLogicalOrItem(*m->Operator());
    if (logical) {
        if (XiDbOptMultiExprImp* duplicate = FindDuplicate(*m)) {
            ResolveDuplicate(duplicate->Group(), group);
            return {};
        }
    }
    return Insert(std::move(m), group, logical ? XiDbOptMemoList::kLogical : XiDbOptMemoList::kPhysical);
}

XiDbOptMultiExpr XiDbOptSearchSpaceImp::CopyIn(const XiDbOptOp& op, XiDbOptGroupImp* const* inputs,
                                               int32_t count, XiDbOptGroup& group) {
    for (int32_t i = 0; i < count; ++i)
        assert(inputs[i] && "an input without a group");
    // A physical one is always added, and never looked up by its hash.
    if (!XiDbOptGroupImp::IsKindOfLogicalOrItem(*op))
        return Insert(XiMake<XiDbOptMultiExprImp>(*this, op, inputs, count), group,
                      XiDbOptMemoList::kPhysical);
    // The hash and the duplicate check of an expression's copy, over the
    // groups its inputs would have been copied into.
    uint32_t hash = op->Hash();
    for (int32_t i = 0; i < count; ++i)
        hash = MixInput(hash, i, *inputs[i]);
    if (XiDbOptMultiExprImp* duplicate = FindDuplicate(hash, *op, inputs, count)) {
        ResolveDuplicate(duplicate->Group(), group);
        return {};
    }
    return Insert(XiMake<XiDbOptMultiExprImp>(*this, op, inputs, count, hash), group,
                  XiDbOptMemoList::kLogical);
}

XiDbOptMultiExprImp* XiDbOptSearchSpaceImp::FindDuplicate(const XiDbOptMultiExprImp& m) const {
    if (hashedCount_ == 0)
        return nullptr;
    for (XiDbOptMultiExprImp* x = buckets_[m.Hash() % static_cast<uint32_t>(bucketCount_)]; x;
         x = x->Next()) {
        if (x->Hash() == m.Hash() && x->Equals(m))
            return x;
    }
    return nullptr;
}

XiDbOptMultiExprImp* XiDbOptSearchSpaceImp::FindDuplicate(uint32_t hash, const XiDbOptOpImp& op,
                                                          XiDbOptGroupImp* const* inputs,
                                                          int32_t count) const {
    if (hashedCount_ == 0)
        return nullptr;
    for (XiDbOptMultiExprImp* x = buckets_[hash % static_cast<uint32_t>(bucketCount_)]; x; x = x->Next()) {
        if (x->Hash() != hash || x->OperatorClass() != op.ClassId() || x->Arity() != op.Arity() ||
            x->InputCount() != count)
            continue;
        bool same = true;
        for (int32_t i = count - 1; i >= 0 && same; --i)
            same = x->Input(i) == inputs[i];
        if (same && x->Operator()->Equals(op))
            return x;
    }
    return nullptr;
}

void XiDbOptSearchSpaceImp::HashInsert(XiDbOptMultiExprImp& m) {
    assert(XiDbOptGroupImp::IsKindOfLogicalOrItem(*m.Operator()));
    ++hashedCount_;
    if (!buckets_) {
        bucketCount_ = kFirstBucketCount;
        std::fill(firstBuckets_, firstBuckets_ + kFirstBucketCount, nullptr);
        buckets_ = firstBuckets_;
    } else if (2 * hashedCount_ > bucketCount_) {
        Rehash();
    }
    XiDbOptMultiExprImp*& head = buckets_[m.Hash() % static_cast<uint32_t>(bucketCount_)];
    m.SetNext(head);
    head = &m;
}

void XiDbOptSearchSpaceImp::Rehash() {
    const int32_t oldCount = bucketCount_;
    const int32_t newCount = oldCount * 2;
    auto** fresh = new XiDbOptMultiExprImp*[newCount]();
    for (int32_t i = oldCount - 1; i >= 0; --i) {
        XiDbOptMultiExprImp* x = buckets_[i];
        while (x) {
            XiDbOptMultiExprImp* next = x->Next();
            const int32_t target =
                static_cast<int32_t>(x->Hash() % static_cast<uint32_t>(newCount)) == i ? i : i + oldCount;
            x->SetNext(fresh[target]);
            fresh[target] = x;
            x = next;
        }
    }
    if (buckets_ != firstBuckets_)
        delete[] buckets_;
    buckets_ = fresh;
    bucketCount_ = newCount;
}
