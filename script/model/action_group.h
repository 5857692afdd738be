#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_factory.h"

class XiResourceImp;
class XiResVariableContextImp;

// A statement list with its own scope: the body of a loop, a branch, a case
// or a script function, or the actions of an event. Its definition is a
// composite of script definitions (local variables, types) and statements in
// any order. It runs its statements in order and stops at the first one that
// answers a status other than 0, answering that status.
//
// The local scope is one object for the group's life: each run links it under
// the run-time context and initialises its variables afresh, so locals keep
// no values between runs. Not re-entrant.
class XiResActionGroupImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionGroupImp, XiResActionImp)

public:
    // No statements; a local scope without parent.
    XiResActionGroupImp();
    // A local scope under the parent, then the properties of the current
    // composite: each one that ReadProperty does not take is reported.
    XiResActionGroupImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& parent);
    // Clones of the statements, a clone of the scope, and the result type of
    // the last statement.
    XiResActionGroupImp(const XiResActionGroupImp& other);
    ~XiResActionGroupImp() override = default;

    void GetLocalContext(XiHandle<XiResVariableContextImp>& out) const override;
    // Links the scope under the context and binds every statement in it.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    // What a loop does with its body: Execute again and again until it
    // answers break (0 then), abort or return (that status). Only for a
    // group of this very class, whose Execute is this class's. This and
    // ExecuteAsPureLoop are kept out of line: inlined together into the
    // loop statement, each one's loop came out slower.
    [[gnu::noinline]] ExecuteStatus ExecuteAsLoopBody(const XiHandle<XiResVariableContextImp>& context,
                                                      const XiValue& result);
    // What ExecuteAsLoopBody does, for a group whose statements were all
    // pure (see IsPure) when it was bound: the checks that pure compact
    // code cannot change are made once for a stretch of such statements.
    [[gnu::noinline]] ExecuteStatus ExecuteAsPureLoop(const XiHandle<XiResVariableContextImp>& context,
                                                      const XiValue& result);
    bool IsPureLoop() const noexcept { return pureLoop_; }
    void Clone(XiResAction& out) const override;
    // Passed to every statement in order.
    void CheckReturn(const XiValueType& resultType, const XiError& errors) override;

    // A script definition goes into the local scope, a statement (made by the
    // factory with the local scope as its context) to the end of the list;
    // false for anything else.
    bool ReadProperty(XiResourceImp& reader);
    // Empty outside 0 .. count - 1.
    void GetStatement(XiResAction& out, int32_t index) const;
    int32_t GetCount() const noexcept { return statements_.GetCount(); }
    // The statements' compact forms as Bind found them, by position (empty
    // once the list changed after).
    const std::vector<XiCompactStatement>& GetCompactForms() const noexcept { return compact_; }
    // The scope is of the plain class and has no variables, so a run sets
    // nothing up around its statements.
    bool IsBare() const noexcept;
    // The scope is of the plain class, whose registration steps do nothing;
    // a run then sets up only its variables.
    bool HasPlainScope() const noexcept { return plainScope_; }
    const XiHandle<XiResVariableContextImp>& GetScope() const noexcept { return localScope_; }
    // REQUIRES: the statement is set.
    void Append(const XiResAction& statement);
    void InsertFirst(const XiResAction& statement);

    // The creator of the factory signature: a group from the reader under
    // the context.
    static XiResActionImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // Registers the creator under the code and, when that succeeds, makes it
    // the group creator.
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

protected:
    // No statements; the given scope (a derived group's own kind) is the
    // local scope. REQUIRES: scope is set.
    explicit XiResActionGroupImp(const XiHandle<XiResVariableContextImp>& scope);

private:
    // Let go of the scope after a run.
    void EndRun();
    // Sets plainScope_ for the scope just set.
    void NoteScopeClass();

    // Execute's body, for Execute and the loop.
    [[gnu::always_inline]] inline ExecuteStatus
    RunStatements(const XiHandle<XiResVariableContextImp>& context, const XiValue& result);

    // Runs of the statements for the loop, each as RunStatements, with the
    // checks that pure compact code cannot change made once for a stretch
    // of such statements: the next run follows at once while what was set
    // up for the first still serves; the status of the last run made (0
    // where the next must be set up anew). Cleared tells
    // whether the errors were cleared after the loop's last run with
    // nothing run but pure code since; it is kept so.
    [[gnu::always_inline]] inline ExecuteStatus RunLoopPass(const XiHandle<XiResVariableContextImp>& context,
                                                            const XiValue& result, bool& cleared);
    // The form is a Do, a jump or a branch whose expression has compact
    // code for its bound tree, a condition's giving a flag.
    [[gnu::always_inline]] static inline bool IsPure(const XiCompactStatement& form);
    // The bits of a pure state: the form is pure, and each branch of a
    // branch form is a group of this very class (a derived group runs its
    // own way), which RunPureBranch may run.
    // Or, in place of kPureForm, kCallsCondition: the form is a branch or
    // a jump whose condition compares numbers of calls, which the pass runs
    // by ActionExpression::RunQuietCondition where that takes it: then as
    // a pure form's, else from the calls made on its general way. Or
    // kCallsDo alone: the form is a Do of arithmetic over calls, which the
    // pass runs by ActionExpression::RunQuietStatement where that takes it,
    // else from the calls made on its general way.
    static constexpr uint8_t kPureForm = 1, kElseGroup = 2, kThenGroup = 4, kCallsCondition = 8;
    static constexpr uint8_t kCallsDo = 16;
    // The pure state of the form: its bits, 0 where it is neither pure nor
    // a condition over calls.
    static uint8_t PureState(const XiCompactStatement& form);
    // An If whose taken branch runs by RunPureBranch, with the Ifs around
    // it (outer, null at the loop's pass). RunCompactly holds a statement
    // while it runs; pure code changes no statement list, so each If is
    // held (HoldBranches) only once anything else is to run under it,
    // which saves a count change per branch taken. The pointers come
    // first: with the index second, a loop taking a side on every turn
    // ran about a quarter slower (the frame written by overlapping
    // stores that the read of held waited on).
    struct BranchHold {
        XiResActionGroupImp* owner; // the group whose statement at index the If is
        BranchHold* outer;
        XiResActionImp* held; // null until held, then holding a count
        int32_t index;
    };
    // Holds the If of every frame from this one out that is not held yet
    // (the frames around a held one are held). Before anything but pure
    // code runs under the frame. Null does nothing.
    [[gnu::noinline, gnu::cold]] static void HoldBranches(BranchHold* frame);
    // The branch that the branch form at index took (the Then branch where
    // number is not 0), run as the If's compact form runs it (its Execute,
    // this group executing, the If held). A group that AsPureBranch gives
    // runs by RunPureBranch instead. pure and clear as for RunPureBranch;
    // outer the Ifs whose branches this If runs in, null in the loop's pass.
    // from is the first statement of the side to run: those before it ran
    // their pure code already (see RunDoSide).
    // REQUIRES: the branch taken is there.
    ExecuteStatus RunTakenBranch(int32_t index, const XiCompactStatement& form, uint8_t state, int32_t number,
                                 const XiValue& result, bool& pure, bool clear, BranchHold* outer,
                                 int32_t from = 0);
    // The side that the branch form at index took in a loop's pass, as a
    // pure If's side runs there: true where the pass goes straight on
    // (nothing but pure code ran, or no side), else with the side's status
    // (onlyPure then as the side left it). The pass's own loop keeps the
    // same steps written out: through this function there, every turn of a
    // loop of pure statements took more instructions.
    [[gnu::always_inline]] inline bool RunPassSide(int32_t index, const XiCompactStatement& form, uint8_t state,
                                                   int32_t number, const XiValue& result, bool& onlyPure,
                                                   bool cleared, ExecuteStatus& status);
    // What a loop's pass does with a statement whose pure code did not
    // answer: one of kCallsCondition, while the pass is quiet (kPassQuiet),
    // has its condition run by RunQuietCondition and then goes on as a pure
    // form's (kPassPure where nothing but pure code ran and the pass goes
    // straight on; onlyPure and cleared as the pass holds them), else runs
    // from the calls made (FinishCallsCondition); one of kCallsDo, while
    // the pass is quiet, runs by RunQuietStatement (then kPassPure), else
    // from the calls made (FinishCallsStatement); any other statement, or
    // where the check fails, runs as RunStatement runs it. Out of line and
    // with the pass's flags in one argument: the pass's own loop stays as
    // small as it was.
    static constexpr uint32_t kPassQuiet = 1, kPassOnlyPure = 2, kPassCleared = 4;
    static constexpr ExecuteStatus kPassPure = static_cast<ExecuteStatus>(-1);
    [[gnu::noinline]] ExecuteStatus RunPassStatement(int32_t index, uint32_t flags, const XiValue& result);
    // The statement at index, a branch or a jump of kCallsCondition whose
    // condition's flat calls made made calls before the next gave way: the
    // rest of its run as RunCompactly would run it (the statement held,
    // this group executing), the calls made not made again.
    [[gnu::noinline]] ExecuteStatus FinishCallsCondition(int32_t index, size_t made, const XiValue& result);
    // The same for a Do of kCallsDo: the rest of its run as RunCompactly
    // would run it (this group executing), the calls made not made again.
    [[gnu::noinline]] ExecuteStatus FinishCallsStatement(int32_t index, size_t made);
    // The most frequent side in a loop's pass, a group of Do statements
    // only (as AsPureBranch gives it, its pure states current), run here
    // without RunTakenBranch's frame: -1 when each one's pure code answered
    // (the side then ends as RunPureBranch ends a side of pure code alone);
    // else the statement from which RunTakenBranch goes on, those before it
    // run (0 for a side of another kind, nothing run). Nothing but pure code
    // runs here, so neither the If's hold nor the executing flag is needed
    // for it.
    [[gnu::noinline]] static int32_t RunDoSide(XiResActionImp* side, const XiResVariableContextImp* scope);
    // The group, where it may run its statements by RunPureBranch as a
    // branch of a statement in scope: bare and linked under scope, which
    // it then asks nothing of, no error pending in its own scope, its
    // forms serving; else null. REQUIRES: the group is of this very class.
    static XiResActionGroupImp* AsPureBranch(XiResActionImp* branch, const XiResVariableContextImp* scope);
    // What Execute does, for a group that AsPureBranch gave, while pure:
    // each pure form's code runs in turn (a Do's alone, a jump's status
    // answered, a pure branch's taken group the same way), and from the
    // first statement that is not pure or whose code declines, the rest
    // as RunStatements runs them; pure is then false. clear tells that the
    // plain receiver is known to be clear (nothing but pure code ran since
    // it was cleared): a run of pure code alone then leaves it, as clearing
    // it again at the end would. A branch of a loop's pass runs so without
    // the group's setting up, which its pure code cannot need.
    // holds the frame of the If whose branch this is.
    // Its statements before from have run their pure code already.
    ExecuteStatus RunPureBranch(const XiValue& result, bool& pure, bool clear, BranchHold* holds,
                                int32_t from = 0);
    // pure_ taken again from the forms, as IsPure finds them now.
    [[gnu::noinline]] void TakePureStates();
    // The pure states a loop pass reads: taken again first where any
    // argument changed since they were taken; null where the forms serve no
    // more (the list changed after Bind).
    [[gnu::always_inline]] inline const uint8_t* CurrentPureStates();
    // The statement at index as RunStatements runs it: inline there, out
    // of line for the loop's pass.
    [[gnu::always_inline]] inline ExecuteStatus RunStatementInline(int32_t index, const XiValue& result);
    ExecuteStatus RunStatement(int32_t index, const XiValue& result);
    // Runs the statement at index by its compact form, else its general
    // way, as Execute runs a statement.
    [[gnu::always_inline]] inline ExecuteStatus RunCompactly(const XiCompactStatement& form, int32_t index,
                                                             const XiValue& result);

    XiHandleArray statements_{10};                 // XiResActionImp, in execution order
    XiHandle<XiResVariableContextImp> localScope_; // the group's own scope; never empty
    // The statements' compact forms as Bind found them, by position; empty
    // (none used) once the list changed after.
    std::vector<XiCompactStatement> compact_;
    // PureState of each form of compact_, as the arguments stood
    // when ActionExpression::Changes was pureChanges_: what IsPure reads
    // changes only through an argument's Set or Bind, and the forms only
    // through Bind, which takes these again.
    std::vector<uint8_t> pure_;
    uint64_t pureChanges_ = 0;
    // Every form of compact_ is a pure Do (see RunDoSide), as pure_ holds.
    bool pureDos_ = false;
    // The scope is of the plain class, whose registration steps do nothing
    // while it has no variables; the scope object is the group's for life.
    bool plainScope_ = false;
    // Bind ran before: binding again changes what a kept flat form was
    // made from.
    bool bound_ = false;
    // Every statement was pure (IsPure) or a condition over calls when
    // bound (see PureState): a loop runs the body by
    // RunLoopPass, which takes each statement's state again where an
    // argument changed, else by RunStatements.
    bool pureLoop_ = false;
};

// The group creator hook. The registration of the run-time group stores its
// creator here, so that every statement list made through MakeGroupAction is
// a run-time group; null removes it.
void SetGroupActionCreator(XiActionCreator creator);
// Target := a new group made by the group creator from the reader's current
// property under the context; empty when no creator is stored.
void MakeGroupAction(XiResAction& target, XiResourceImp& reader,
                     const XiHandle<XiResVariableContextImp>& context);
// Makes a statement of the reader's current property with the factory and
// adds it to the target as AppendToActionGroup does at the end; false, target
// unchanged, when no statement results.
bool AppendActionFromNode(XiResAction& target, XiResourceImp& reader,
                          const XiHandle<XiResVariableContextImp>& context);
// An empty target takes the statement; a group gets it at its end or before
// its first statement; a single other statement is replaced by a new plain
// group holding it, and the new statement is then added as before.
// REQUIRES: the statement is set.
void AppendToActionGroup(XiResAction& target, const XiResAction& statement, bool atEnd);
