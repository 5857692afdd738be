#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "db/query/optimizer/operator.h"
#include "db/query/optimizer/properties.h"
#include "db/query/optimizer/task_blocks.h"

class XiDbOptGroupImp;
class XiDbOptSearchSpaceImp;

// An operator with input expressions: the form in which trees enter the memo
// and in which rules take and give expressions.
class XiDbOptExprImp : public XiImp {
    XI_TYPE_OWN(XiDbOptExprImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptExprImp)

public:
    // The inputs stop at the first empty handle.
    explicit XiDbOptExprImp(const XiDbOptOp& op, const XiHandle<XiDbOptExprImp>& input1 = {},
                            const XiHandle<XiDbOptExprImp>& input2 = {},
                            const XiHandle<XiDbOptExprImp>& input3 = {});
    XiDbOptExprImp(const XiDbOptOp& op, const XiHandleArray& inputs);
    ~XiDbOptExprImp() override;

    const XiDbOptOp& Operator() const noexcept { return op_; }
    // The operator's ClassId (empty without an operator), kept: rules
    // compare it with every multi-expression they try to match.
    XiTypeId OperatorClass() const noexcept { return class_; }
    int32_t InputCount() const noexcept { return count_; }
    // REQUIRES: 0 <= i < InputCount().
    XiHandle<XiDbOptExprImp> Input(int32_t i) const;
    // The same input without a handle, for a caller that only reads it.
    // REQUIRES: 0 <= i < InputCount().
    const XiDbOptExprImp& InputRef(int32_t i) const {
        assert(i >= 0 && i < count_);
        return i < kInlineInputs ? *near_[i] : *far_->AtAs<XiDbOptExprImp>(i - kInlineInputs);
    }
    // The operator's line, then every input one level deeper.
    void Dump(int32_t depth) const;

private:
    void AppendInput(const XiHandle<XiDbOptExprImp>& input);

    // Rules make and drop these by the thousand while they search, and
    // nearly every operator has at most three inputs: those stay in place,
    // without a list to allocate.
    static constexpr int32_t kInlineInputs = 3;
    XiDbOptOp op_;
    XiTypeId class_;                               // op_'s ClassId; operators never change
    int32_t count_ = 0;                            // inputs in all
    XiHandle<XiDbOptExprImp> near_[kInlineInputs]; // the first inputs, in input order
    XiHandleArray* far_ = nullptr;                 // owned, XiDbOptExprImp: the inputs past the first three
};

using XiDbOptExpr = XiHandle<XiDbOptExprImp>;

// One operator inside the memo; its inputs are groups. Owned by its group.
class XiDbOptMultiExprImp : public XiImp {
    XI_TYPE_OWN(XiDbOptMultiExprImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptMultiExprImp)

public:
    // Shares the operator and copies every input that is not a bound leaf
    // into the memo first; the hash mixes in each input group's id.
    XiDbOptMultiExprImp(XiDbOptSearchSpaceImp& space, const XiDbOptExprImp& expression);
    // With the input groups already copied in and the hash made from them.
    XiDbOptMultiExprImp(XiDbOptSearchSpaceImp& space, const XiDbOptOp& op, XiDbOptGroupImp* const* inputs,
                        int32_t count, uint32_t hash);
    // The same with the hash made when first asked: the memo never looks a
    // physical multi-expression up (it keeps every physical substitute), so
    // the search never asks a physical one for its hash.
    XiDbOptMultiExprImp(XiDbOptSearchSpaceImp& space, const XiDbOptOp& op, XiDbOptGroupImp* const* inputs,
                        int32_t count);

    int32_t Arity() const noexcept { return op_->Arity(); }
    const XiDbOptOp& Operator() const noexcept { return op_; }
    // The operator's ClassId, kept: the search asks it of every
    // multi-expression it schedules rules for, looks up or matches.
    XiTypeId OperatorClass() const noexcept { return class_; }
    int32_t InputCount() const noexcept { return count_; }
    // REQUIRES: 0 <= i < InputCount().
    XiDbOptGroupImp* Input(int32_t i) const noexcept {
        assert(i >= 0 && i < count_);
        return i < kNearInputs ? near_[i] : static_cast<XiDbOptGroupImp*>(far_.At(i));
    }
    // Every input group, in input order.
    const XiPtrArray& InputGroups() const;
    XiDbOptGroupImp* Group() const noexcept { return group_; }
    void SetGroup(XiDbOptGroupImp* group) noexcept { group_ = group; }
    XiDbOptMultiExprImp* Next() const noexcept { return next_; }
    void SetNext(XiDbOptMultiExprImp* next) noexcept { next_ = next; }
    // The operator's hash with each input group's id mixed in.
    uint32_t Hash() const noexcept { return hashMade_ ? hash_ : MakeHash(); }
    uint32_t FiredRules() const noexcept { return fired_; }

    // REQUIRES: 0 <= rule < 32.
    bool CanFire(int32_t rule) const noexcept {
        assert(rule >= 0 && rule < 32);
        return (fired_ & (1u << rule)) == 0;
    }
    void SetFired(int32_t rule) noexcept {
        assert(rule >= 0 && rule < 32);
        fired_ |= 1u << rule;
    }
    void SetFiredMask(uint32_t mask) noexcept { fired_ = mask; }
    // A task that applies the rule to this multi-expression has been
    // pushed and not yet performed: its application is still to come.
    // REQUIRES: 0 <= rule < 32.
    bool IsScheduled(int32_t rule) const noexcept {
        assert(rule >= 0 && rule < 32);
        return (scheduled_ & (1u << rule)) != 0;
    }
    void SetScheduled(int32_t rule) noexcept {
        assert(rule >= 0 && rule < 32);
        scheduled_ |= 1u << rule;
    }
    void ClearScheduled(int32_t rule) noexcept {
        assert(rule >= 0 && rule < 32);
        scheduled_ &= ~(1u << rule);
    }
    // Another multi-expression of the group left the rule's substitute to
    // this one's application, still to come, which then makes it even in a
    // search that is done. REQUIRES: 0 <= rule < 32; set only while the
    // rule is scheduled here and has not fired.
    bool IsOwed(int32_t rule) const noexcept {
        assert(rule >= 0 && rule < 32);
        return (owed_ & (1u << rule)) != 0;
    }
    void SetOwed(int32_t rule) noexcept {
        assert(IsScheduled(rule) && CanFire(rule) && "only an application still to come can be owed");
        owed_ |= 1u << rule;
    }

    // The owning search space's CopyIn.
    XiHandle<XiDbOptMultiExprImp> CopyIn(const XiDbOptExprImp& expression, XiHandle<XiDbOptGroupImp>& group);
    XiHandle<XiDbOptMultiExprImp> CopyIn(const XiDbOptOp& op, XiDbOptGroupImp* const* inputs, int32_t count,
                                         XiHandle<XiDbOptGroupImp>& group);
    // Same class, arity and input groups, then the operators' Equals.
    bool Equals(const XiDbOptMultiExprImp& other) const;
    // Every input's first logical multi-expression and then the operator
    // are bound by the property (asked of item trees).
    bool IsBoundBy(const XiDbOptLogicalPropImp& prop) const;
    // The operator's narrowing with this multi-expression's input groups.
    bool NarrowIndex(XiDbOptPlanIndexImp& plan) const;
    // The operator's script expression over this multi-expression's inputs.
    XiHandle<XiExprImp> MakeExpression(const XiDbRowGroupImp& group) const {
        return op_->MakeExpression(group, InputGroups());
    }
    // The pipe of this plan node for the order (its operator's MakePipe over
    // this multi-expression's input groups).
    XiHandle<XiDbPipeImp> MakePipe(const XiHandle<XiDbRowGroupImp>& environment,
                                   const XiDbOptPhysicalPropImp& required) const {
        return op_->MakePipe(environment, required, InputGroups());
    }
    // The cost of the plan that the logical tree itself describes.
    XiHandle<XiDbOptCostImp> EstimateCost() const;
    // The operator's own cost over its plan inputs' properties (0.0 when it
    // has none), made once: it depends only on the groups, which never
    // change, while a group may be searched many times under other bounds.
    // The plan inputs are the first Arity() input groups (a loops index join
    // carries its inner table's group beyond them). REQUIRES: a group.
    const XiDbOptLocalCost& LocalCost() {
        if (!localCostMade_)
            MakeLocalCost();
        return localCost_;
    }

    // The operator over the leaves of its input groups, leaf i for input i:
    // what every rule whose pattern is this operator over leaves 0, 1, ...
    // binds, and rules only read what they are given. Made on first use and
    // kept; it holds the input groups, so the owning search space forgets it
    // (ForgetBoundExpression) before it lets go of its groups.
    // REQUIRES: InputCount() <= 3.
    const XiHandle<XiDbOptExprImp>& LeafBoundExpression();
    void ForgetBoundExpression() noexcept { leafBound_.Reset(); }

private:
    uint32_t MakeHash() const;
    void MakeLocalCost();
    // EstimateCost's value.
    double EstimateValue() const;

    uint32_t fired_ = 0;     // bit i: rule i applied or barred
    uint32_t scheduled_ = 0; // bit i: a task applying rule i is pending
    uint32_t owed_ = 0;      // bit i: rule i's substitute was left to this one (IsOwed)
    XiDbOptOp op_;           // shared with the expression it was made from
    XiTypeId class_;         // op_'s ClassId; operators never change
    void AppendInput(XiDbOptGroupImp* group);

    // The memo makes thousands of these and reads their inputs all the
    // time; operators take them as a list only to build a plan: the first
    // inputs stay in place, and the list is made when first asked (or at
    // once, beyond the first four).
    static constexpr int32_t kNearInputs = 4;
    int32_t count_ = 0;                       // inputs in all
    XiDbOptGroupImp* near_[kNearInputs] = {}; // the first inputs, not counted
    mutable XiPtrArray far_{10};              // XiDbOptGroupImp, all inputs, not counted; see above
    XiDbOptGroupImp* group_ = nullptr;
    XiDbOptSearchSpaceImp* space_;
    mutable uint32_t hash_;
    mutable uint8_t hashMade_ = 1;        // hash_ holds the hash
    XiDbOptMultiExprImp* next_ = nullptr; // hash chain
    XiDbOptLocalCost localCost_;          // LocalCost's, once localCostMade_
    uint8_t localCostMade_ = 0;
    XiHandle<XiDbOptExprImp> leafBound_; // LeafBoundExpression's; empty until first asked
};

using XiDbOptMultiExpr = XiHandle<XiDbOptMultiExprImp>;

// The best plan of a group for one physical property; without a plan it
// records the bound with which a search for the property started.
class XiDbOptWinnerImp : public XiImp {
    XI_TYPE_OWN(XiDbOptWinnerImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptWinnerImp)

public:
    XiDbOptWinnerImp(const XiDbOptMultiExpr& plan, const XiHandle<XiDbOptPhysicalPropImp>& property,
                     const XiHandle<XiDbOptCostImp>& cost, bool done)
        : plan(plan), property(property), cost(cost), done(done ? 1 : 0) {}

    // settled: a plan within the bound. more: no plan yet, and the bound is
    // larger than the one an earlier search found nothing within.
    bool Fits(const XiDbOptCostImp& bound, bool& more) const;
    // Recorded for exactly this order (kind, parts and directions).
    bool HasProperty(const XiDbOptPhysicalPropImp& p) const { return property->SameOrder(p); }
    bool SamePropertyAs(const XiDbOptWinnerImp& other) const { return HasProperty(*other.property); }

    XiDbOptMultiExpr plan; // physical; empty when no plan is known
    XiHandle<XiDbOptPhysicalPropImp> property;
    XiHandle<XiDbOptCostImp> cost; // the plan's total, or the search's bound
    uint8_t done;
};

// A short list of handles that keeps its first entries in place: the memo
// makes groups by the hundred, and most of a group's lists hold only a few
// multi-expressions or winners, so a list allocates only past them (and
// then doubles). Only the slots below the count hold a handle: the others
// are raw storage, so a group's unused slots cost nothing to make or to
// free. Entries are released last first, as a handle array does.
template <int32_t kInPlace> class XiDbOptHandleList {
public:
    XiDbOptHandleList() noexcept = default;
    ~XiDbOptHandleList() { RemoveAll(); }

    XiDbOptHandleList(const XiDbOptHandleList&) = delete;
    XiDbOptHandleList& operator=(const XiDbOptHandleList&) = delete;

    int32_t GetCount() const noexcept { return count_; }
    // REQUIRES: 0 <= index < GetCount().
    XiHandleBase& At(int32_t index) noexcept {
        assert(index >= 0 && index < count_);
        return slots_[index];
    }
    const XiHandleBase& At(int32_t index) const noexcept {
        assert(index >= 0 && index < count_);
        return slots_[index];
    }
    template <class T> T* AtAs(int32_t index) const noexcept {
        assert(index >= 0 && index < count_);
        return static_cast<T*>(slots_[index].Get());
    }
    void Append(const XiHandleBase& element) {
        if (count_ == capacity_)
            Grow();
        new (&slots_[count_]) XiHandleBase(element);
        ++count_;
    }
    // Releases every entry, last first; count 0.
    void RemoveAll() noexcept {
        // Detached first, as releasing an entry may look at this list.
        XiHandleBase* old = slots_;
        const int32_t count = count_;
        const bool onHeap = old != InPlace();
        slots_ = InPlace();
        count_ = 0;
        capacity_ = kInPlace;
        for (int32_t i = count - 1; i >= 0; --i)
            old[i].~XiHandleBase();
        if (onHeap)
            ::operator delete(old);
    }

private:
    XiHandleBase* InPlace() noexcept { return reinterpret_cast<XiHandleBase*>(inPlace_); }

    void Grow() {
        const size_t capacity = 2 * static_cast<size_t>(static_cast<uint32_t>(capacity_));
        auto* fresh = static_cast<XiHandleBase*>(::operator new(capacity * sizeof(XiHandleBase)));
        for (int32_t i = 0; i < count_; ++i) {
            new (&fresh[i]) XiHandleBase(std::move(slots_[i]));
            slots_[i].~XiHandleBase();
        }
        if (slots_ != InPlace())
            ::operator delete(slots_);
        slots_ = fresh;
        capacity_ = static_cast<int32_t>(capacity);
    }

    // Storage for the first entries; only [0, count_) hold handles.
    alignas(XiHandleBase) unsigned char inPlace_[kInPlace * sizeof(XiHandleBase)];
    XiHandleBase* slots_ = InPlace();
    int32_t count_ = 0;
    int32_t capacity_ = kInPlace;
};

// Which of a group's two lists a multi-expression belongs to: logical and
// item operators go to the logical one, which the memo's hash table indexes.
enum class XiDbOptMemoList { kLogical, kPhysical };

// Multi-expressions that produce the same result, with the group's logical
// property, lower bound and winners. Owned by the search space.
class XiDbOptGroupImp : public XiImp {
    XI_TYPE_OWN(XiDbOptGroupImp)
    XI_DB_OPT_TASK_BLOCKS(XiDbOptGroupImp)

public:
    // REQUIRES: first is a logical or item multi-expression.
    XiDbOptGroupImp(const XiDbOptMultiExpr& first, int32_t id);

    int32_t Id() const noexcept { return id_; }
    XiDbOptMultiExpr FirstLogicalMultiExpr() const;
    void AddMultiExpr(const XiDbOptMultiExpr& m);
    // The same for a caller that knows the list already (the memo, which
    // tells it by the operator before it makes m).
    // REQUIRES: list is the one m's operator belongs to.
    void AddMultiExpr(const XiDbOptMultiExpr& m, XiDbOptMemoList list);
    // The one after m in m's list, or empty.
    XiDbOptMultiExpr NextMultiExpr(const XiDbOptMultiExprImp& m) const;
    const XiDbOptHandleList<8>& LogicalList() const noexcept { return logical_; }
    const XiDbOptHandleList<16>& PhysicalList() const noexcept { return physical_; }

    XiHandle<XiDbOptLogicalPropImp>& LogicalPropRef() noexcept { return logicalProp_; }
    XiHandle<XiDbOptCostImp>& LowerBoundRef() noexcept { return lowerBound_; }

    bool IsChanged() const noexcept { return changed_ != 0; }
    void SetChanged() noexcept { changed_ = 1; }
    bool IsExploring() const noexcept { return exploring_ != 0; }
    void SetExploring() noexcept { exploring_ = 1; }
    bool IsExplored() const noexcept { return explored_ != 0; }
    void SetExplored(bool flag = true) noexcept { explored_ = flag ? 1 : 0; }
    bool IsOptimized() const noexcept { return optimized_ != 0; }
    void SetOptimized() noexcept { optimized_ = 1; }

    // The winner recorded for exactly this order, or empty.
    XiHandle<XiDbOptWinnerImp> GetWinner(const XiDbOptPhysicalPropImp& p) const;
    // The same winner without a handle, or null; valid until the next SetWinner.
    XiDbOptWinnerImp* FindWinner(const XiDbOptPhysicalPropImp& p) const;
    // Replaces the winner for the same order, else appends.
    void SetWinner(const XiHandle<XiDbOptWinnerImp>& winner);
    // What SetWinner of a new winner without a plan for the order, the
    // bound and not done leaves: a search for the order starts within the
    // bound (RecordWinner).
    void SetSearchBound(const XiHandle<XiDbOptPhysicalPropImp>& property,
                        const XiHandle<XiDbOptCostImp>& bound);
    // What SetWinner of a new winner with these fields leaves, in the
    // record already kept for the order when there is one.
    void RecordWinner(const XiDbOptMultiExpr& plan, const XiHandle<XiDbOptPhysicalPropImp>& property,
                      const XiHandle<XiDbOptCostImp>& cost, bool done);
    const XiDbOptHandleList<4>& Winners() const noexcept { return winners_; }
    // settled / more-search for the context's order and bound.
    bool TestWinner(const XiDbOptContextImp& context, bool& more) const {
        return TestWinner(*context.required, *context.upperBound, more);
    }
    bool TestWinner(const XiDbOptPhysicalPropImp& required, const XiDbOptCostImp& bound, bool& more) const;
    // What every plan of the group costs at least, for any order: the
    // result of a finished search without an order that no plan good
    // enough by epsilon cut short anywhere (its winner's cost, or the
    // bound it found nothing within); until then the group's lower bound.
    // A plan for an order is also one without, and its inputs' orders
    // only add to what they cost, so no plan for an order costs less.
    double Floor() const noexcept {
        return XiDbOptCostImp::CompareValues(floor_, lowerBound_->value) > 0 ? floor_ : lowerBound_->value;
    }
    // The floor a search has proven, 0.0 before one has.
    double ProvenFloor() const noexcept { return floor_; }
    void RaiseFloor(double cost) noexcept {
        if (XiDbOptCostImp::CompareValues(cost, floor_) > 0)
            floor_ = cost;
    }
    // The group's first logical multi-expression is a leaf (a bound input
    // of a rule's pattern), which is neither costed nor searched.
    bool IsLeaf() const noexcept { return leaf_ != 0; }
    // Pushes a costing task per physical multi-expression that can meet the
    // context's order, the last first; the first pushed (performed last)
    // carries the last flag unless a task pushed before them completes the
    // group. True when the group has costings but none was pushed to
    // complete it: the caller then completes it (XiDbOptCompleteGroup) once
    // it has recorded its winner.
    [[nodiscard]] bool PushInputTasks(const XiHandle<XiDbOptContextImp>& context, double epsilon,
                                      bool completes = true);

    // Logical and item operators go to the logical list.
    static bool IsKindOfLogicalOrItem(const XiDbOptOpImp& op);

    // The expression that stands for this whole group as the leaf of the
    // number in a bound expression. Expressions never change, so the first
    // few numbers' leaves are made once and shared by every binding; each
    // holds the group, so the owning search space forgets them (ForgetLeaves)
    // before it lets go of its groups.
    XiHandle<XiDbOptExprImp> LeafExpression(int32_t leafIndex);
    void ForgetLeaves() noexcept;

private:
    // In place, what the groups of a 6-table join mostly hold: a join
    // group has several plans per way of joining its inputs (nested loops,
    // merge, index lookups), and a winner per order asked of it.
    XiDbOptHandleList<8> logical_;   // XiDbOptMultiExprImp, logical or item
    XiDbOptHandleList<16> physical_; // XiDbOptMultiExprImp, physical
    uint8_t changed_ = 0;
    uint8_t exploring_ = 0;
    uint8_t explored_ = 0;
    uint8_t reserved1_ = 0;
    uint8_t optimized_ = 0;
    uint8_t reserved2_ = 0;
    uint8_t leaf_ = 0;             // the first logical multi-expression is a leaf
    XiDbOptHandleList<4> winners_; // XiDbOptWinnerImp, one per order
    XiHandle<XiDbOptLogicalPropImp> logicalProp_;
    XiHandle<XiDbOptCostImp> lowerBound_;
    double floor_ = 0.0; // Floor's once raised above the lower bound
    int32_t id_;
    static constexpr int32_t kKeptLeaves = 4;      // a pattern has at most four leaves
    XiHandle<XiDbOptExprImp> leaves_[kKeptLeaves]; // LeafExpression's, by leaf number
};

using XiDbOptGroup = XiHandle<XiDbOptGroupImp>;

// The memo of one optimization: its groups, the root group and the hash
// table of multi-expressions (plain pointers into the groups' lists).
class XiDbOptSearchSpaceImp : public XiImp {
    XI_TYPE_OWN(XiDbOptSearchSpaceImp)
    XI_POOLED(XiDbOptSearchSpaceImp, 4)

public:
    XiDbOptSearchSpaceImp() = default;
    ~XiDbOptSearchSpaceImp() override;

    XiDbOptSearchSpaceImp(const XiDbOptSearchSpaceImp&) = delete;
    XiDbOptSearchSpaceImp& operator=(const XiDbOptSearchSpaceImp&) = delete;

    // Copies the expression in; empty when it was a duplicate. group in:
    // where to put it (may be empty); out: the group that holds it (for a
    // duplicate, the older of the given group and the duplicate's).
    XiDbOptMultiExpr CopyIn(const XiDbOptExprImp& expression, XiDbOptGroup& group);
    // The same for the operator over leaves of the input groups, without an
    // expression made of them: what a rule that knows its substitute's
    // shape hands the memo. The memo shares the operator.
    // REQUIRES: count is the operator's input count; every input is set.
    XiDbOptMultiExpr CopyIn(const XiDbOptOp& op, XiDbOptGroupImp* const* inputs, int32_t count,
                            XiDbOptGroup& group);
    XiDbOptMultiExprImp* FindDuplicate(const XiDbOptMultiExprImp& m) const;
    // The same search for an operator over input groups, before any
    // multi-expression is made of them.
    XiDbOptMultiExprImp* FindDuplicate(uint32_t hash, const XiDbOptOpImp& op, XiDbOptGroupImp* const* inputs,
                                       int32_t count) const;
    // Adds a logical or item multi-expression to the hash table. Physical ones
    // stay out of it: no copy looks them up, as every physical substitute is
    // kept, equal or not.
    void HashInsert(XiDbOptMultiExprImp& m);

    // Searches the root group for the order: epsilon half the estimate of the
    // copied-in plan, no bound. REQUIRES: a root group; no other search runs.
    void Optimize(const XiHandle<XiDbOptPhysicalPropImp>& required);
    // The root group's winner for the order, or empty when it has no plan.
    XiDbOptMultiExpr WinningPlan(const XiDbOptPhysicalPropImp& required) const;
    // The pipe tree of the winning plan over the query's row group; empty
    // without a plan.
    XiHandle<XiDbPipeImp> CopyOut(const XiHandle<XiDbRowGroupImp>& environment,
                                  const XiDbOptPhysicalPropImp& required) const;

    XiDbOptGroup& RootGroup() noexcept { return root_; }
    const XiHandleArray& Groups() const noexcept { return groups_; }
    int32_t BucketCount() const noexcept { return bucketCount_; }
    int32_t EntryCount() const noexcept { return entryCount_; }

private:
    void Rehash();
    // The group of an expression's input: the leaf's group, or where the
    // input was copied in (a new group or its duplicate's).
    XiDbOptGroupImp* InputGroup(const XiDbOptExprImp& input);
    // group in/out as for CopyIn, for a duplicate found in theirs.
    void ResolveDuplicate(XiDbOptGroupImp* theirs, XiDbOptGroup& group) const;
    // Adds the new multi-expression to group (made when empty) and, when
    // logical, to the hash, and hands it back. REQUIRES: list is the one m's
    // operator belongs to; a group to join when physical.
    XiDbOptMultiExpr Insert(XiDbOptMultiExpr m, XiDbOptGroup& group, XiDbOptMemoList list);

    XiDbOptGroup root_;
    XiHandleArray groups_{10}; // XiDbOptGroupImp in creation order
    int32_t nextGroupId_ = 1;
    static constexpr int32_t kFirstBucketCount = 256;
    int32_t bucketCount_ = 0;                 // 0 until the first hashed insertion, then 256, doubling
    int32_t entryCount_ = 0;                  // multi-expressions ever inserted
    int32_t hashedCount_ = 0;                 // of them, the ones in the hash table
    XiDbOptMultiExprImp** buckets_ = nullptr; // chain heads: firstBuckets_, or owned once grown
    // The first table, in place: every plan makes one search space, most never
    // outgrow it, and a table of this size from the heap costs more than the
    // rest of a small plan's memo. Cleared at the first insertion.
    XiDbOptMultiExprImp* firstBuckets_[kFirstBucketCount];
};

using XiDbOptSearchSpace = XiHandle<XiDbOptSearchSpaceImp>;
