#include "script/model/action_group.h"

#include <cassert>
#include <typeinfo>

#include "core/defs/resource_reader.h"
#include "script/model/action_errors.h"
#include "script/model/action_expression.h"
#include "script/model/flat_function.h"
#include "script/model/script_definitions.h"
#include "script/model/variable_context.h"

namespace {

XiActionCreator& GroupCreator() {
    static XiActionCreator creator = nullptr;
    return creator;
}

} // namespace

XiResActionGroupImp::XiResActionGroupImp() : localScope_(XiMake<XiResVariableContextImp>()) {
    NoteScopeClass();
}

XiResActionGroupImp::XiResActionGroupImp(const XiResVariableContext& scope) : localScope_(scope) {
    assert(scope.IsSet());
    NoteScopeClass();
}

void XiResActionGroupImp::NoteScopeClass() {
    const XiResVariableContextImp& scope = *localScope_;
    plainScope_ = typeid(scope) == typeid(XiResVariableContextImp);
}

XiResActionGroupImp::XiResActionGroupImp(XiResourceImp& reader, const XiResVariableContext& parent)
    : XiResActionGroupImp() {
    localScope_->SetParent(parent);
    const XiResNode& current = reader.GetCurrent();
    if (current.IsEmpty() || current->GetKind() != kXiKindComposite)
        return;
    while (reader.Next()) {
        if (!ReadProperty(reader))
            reader.ReportUnknownProperty();
    }
}

XiResActionGroupImp::XiResActionGroupImp(const XiResActionGroupImp& other) : XiResActionImp(other) {
    for (int32_t i = 0; i < other.statements_.GetCount(); ++i) {
        XiResAction copy;
        other.statements_.AtAs<XiResActionImp>(i)->Clone(copy);
        statements_.Append(copy);
    }
    XiExprContext scope;
    other.localScope_->Clone(scope);
    localScope_ = XiResVariableContext::Cast(scope);
    NoteScopeClass();
    if (statements_.GetCount() > 0)
        SetResultType(statements_.AtAs<XiResActionImp>(statements_.GetCount() - 1)->GetResultType());
}

bool XiResActionGroupImp::IsBare() const noexcept {
    return plainScope_ && localScope_->GetVariableCount() == 0;
}

void XiResActionGroupImp::GetLocalContext(XiResVariableContext& out) const {
    out = localScope_;
}

void XiResActionGroupImp::Bind(const XiResVariableContext& context) {
    if (bound_)
        XiNextFlatEpoch();
    bound_ = true;
    localScope_->SetParent(context);
    localScope_->ReparentDefinitions(localScope_);
    for (int32_t i = 0; i < statements_.GetCount(); ++i)
        statements_.AtAs<XiResActionImp>(i)->Bind(localScope_);
    compact_.clear();
    for (int32_t i = 0; i < statements_.GetCount(); ++i) {
        // Kept also where the expression has no compact code (a Return of
        // calls): RunCompactly then goes on the general way as the
        // statement's Execute would, after the same focus check, without
        // the statement's call and its second try of the form.
        compact_.push_back(statements_.AtAs<XiResActionImp>(i)->GetCompactForm());
    }
    TakePureStates();
    pureLoop_ = !compact_.empty();
    for (const uint8_t pure : pure_)
        pureLoop_ = pureLoop_ && pure != 0;
}

void XiResActionGroupImp::TakePureStates() {
    pure_.clear();
    pureDos_ = !compact_.empty();
    for (const XiCompactStatement& form : compact_) {
        pure_.push_back(PureState(form));
        pureDos_ = pureDos_ && (pure_.back() & kPureForm) != 0 && form.kind == XiCompactStatement::kDo;
    }
    pureChanges_ = ActionExpression::Changes;
}

const uint8_t* XiResActionGroupImp::CurrentPureStates() {
    if (compact_.empty())
        return nullptr;
    if (pureChanges_ != ActionExpression::Changes)
        TakePureStates();
    return pure_.data();
}

ExecuteStatus XiResActionGroupImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    return RunStatements(context, result);
}

ExecuteStatus XiResActionGroupImp::ExecuteAsLoopBody(const XiResVariableContext& context,
                                                     const XiValue& result) {
    for (;;) {
        const ExecuteStatus status = RunStatements(context, result);
        if (status == kXiExecuteBreak)
            return kXiExecuteGoOn;
        if (status == kXiExecuteAbort || status == kXiExecuteReturn)
            return status;
    }
}

ExecuteStatus XiResActionGroupImp::RunStatements(const XiResVariableContext& context, const XiValue& result) {
    // Linked anew only when the parent changes: relinking to the same parent
    // searches its list of children for nothing.
    XiResVariableContextImp* scope = localScope_.Get();
    if (scope->GetParentPointer() != context.Get())
        scope->SetParent(context);
    // A scope of the plain class without variables has nothing to set up
    // or let go of around the run (its registration steps do nothing).
    const auto bare = [&] { return plainScope_ && scope->GetVariableCount() == 0; };
    if (!bare()) {
        scope->InitialiseVariables();
        scope->Register();
    }
    for (int32_t i = 0; i < statements_.GetCount(); ++i) {
        const ExecuteStatus status = RunStatementInline(i, result);
        if (status != kXiExecuteGoOn) {
            if (!bare())
                EndRun();
            return status;
        }
    }
    if (!bare())
        EndRun();
    ClearActionErrors();
    return kXiExecuteGoOn;
}

ExecuteStatus XiResActionGroupImp::RunStatementInline(int32_t index, const XiValue& result) {
    // The forms serve while they are the list's (asked at every step: a
    // list changed after Bind has none, and Bind leaves one per statement).
    if (!compact_.empty() && compact_[static_cast<size_t>(index)].kind != XiCompactStatement::kNone)
        return RunCompactly(compact_[static_cast<size_t>(index)], index, result);
    // The list may not change while a statement runs, but the statement is
    // held all the same.
    const XiResAction statement(statements_.AtAs<XiResActionImp>(index));
    SetExecuting(true);
    const ExecuteStatus status = statement->Execute(localScope_, result);
    SetExecuting(false);
    return status;
}

ExecuteStatus XiResActionGroupImp::RunCompactly(const XiCompactStatement& form, int32_t index,
                                                const XiValue& result) {
    // What the statement's Execute does, without its call: the focus check
    // (while the group counts as executing, as the check may run script),
    // the compact form, and where that declines the rest of the general way.
    XiResVariableContextImp* scope = localScope_.Get();
    assert(scope && "a running group holds its scope");
    XiResVariableContextImp* focus = scope->FocusTarget();
    ExecuteStatus status = kXiExecuteGoOn;
    if (form.kind == XiCompactStatement::kDo && !focus) {
        // No focus check runs and a Do's pure code runs no script, so
        // nothing can see the executing flag while it runs: the flag is
        // only left cleared, as after any statement.
        int32_t number = 0;
        if (form.expression->RunCompact(number, scope)) {
            SetExecuting(false);
            return kXiExecuteGoOn;
        }
    }
    SetExecuting(true);
    if (focus)
        (void)focus->ValidateFocus();
    // A statement that runs script is held, as Execute holds it; a compact
    // run runs none.
    if (form.kind != XiCompactStatement::kBranch) {
        if (!XiRunCompactStatement(form, localScope_, result, status)) {
            const XiResAction statement(statements_.AtAs<XiResActionImp>(index));
            status = statement->ExecuteGeneral(localScope_, result);
        }
    } else {
        const XiResAction statement(statements_.AtAs<XiResActionImp>(index));
        if (!XiRunCompactStatement(form, localScope_, result, status))
            status = statement->ExecuteGeneral(localScope_, result);
    }
    SetExecuting(false);
    return status;
}

void XiResActionGroupImp::EndRun() {
    localScope_->ReleaseVariables();
    localScope_->Unregister();
}

void XiResActionGroupImp::Clone(XiResAction& out) const {
    out = XiMake<XiResActionGroupImp>(*this);
}

void XiResActionGroupImp::CheckReturn(const XiValueType& resultType, const XiError& errors) {
    for (int32_t i = 0; i < statements_.GetCount(); ++i)
        statements_.AtAs<XiResActionImp>(i)->CheckReturn(resultType, errors);
}

bool XiResActionGroupImp::ReadProperty(XiResourceImp& reader) {
    if (ReadScriptDefinition(reader, localScope_))
        return true;
    XiResAction statement;
    if (!AppendActionFromNode(statement, reader, localScope_))
        return false;
    statements_.Append(statement);
    compact_.clear();
    pure_.clear();
    XiNextFlatEpoch();
    return true;
}

void XiResActionGroupImp::GetStatement(XiResAction& out, int32_t index) const {
    if (index < 0 || index >= statements_.GetCount()) {
        out.Reset();
        return;
    }
    out = XiResAction(statements_.AtAs<XiResActionImp>(index));
}

void XiResActionGroupImp::Append(const XiResAction& statement) {
    assert(statement.IsSet());
    statements_.Append(statement);
    compact_.clear();
    pure_.clear();
    XiNextFlatEpoch();
}

void XiResActionGroupImp::InsertFirst(const XiResAction& statement) {
    assert(statement.IsSet());
    statements_.InsertAt(statement, 0);
    compact_.clear();
    pure_.clear();
    XiNextFlatEpoch();
}

XiResActionImp* XiResActionGroupImp::Create(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiResActionGroupImp(reader, context);
}

bool XiResActionGroupImp::Register(XiResKeywordId typeCode) {
    if (!RegisterAction(typeCode, Create))
        return false;
    SetGroupActionCreator(Create);
    return true;
}

void SetGroupActionCreator(XiActionCreator creator) {
    GroupCreator() = creator;
}

void MakeGroupAction(XiResAction& target, XiResourceImp& reader, const XiResVariableContext& context) {
    target.Reset();
    if (GroupCreator()) {
        target.FromPointer(GroupCreator()(reader, context));
        return;
    }
    // Nobody reads the composite: its contents are passed over, so that the
    // caller's walk goes on after it rather than inside it.
    const XiResNode& current = reader.GetCurrent();
    if (current.IsSet() && current->GetKind() == kXiKindComposite) {
        while (reader.Next())
            reader.SkipRest();
    }
}

bool AppendActionFromNode(XiResAction& target, XiResourceImp& reader, const XiResVariableContext& context) {
    XiResAction made;
    MakeAction(made, reader, context);
    if (made.IsEmpty())
        return false;
    AppendToActionGroup(target, made, true);
    return true;
}

void AppendToActionGroup(XiResAction& target, const XiResAction& statement, bool atEnd) {
    assert(statement.IsSet());
    if (target.IsEmpty()) {
        target = statement;
        return;
    }
    if (!target.HoldsKind<XiResActionGroupImp>()) {
        auto group = XiMake<XiResActionGroupImp>();
        group->Append(target);
        target = group;
    }
    auto* group = static_cast<XiResActionGroupImp*>(target.Get());
    if (atEnd)
        group->Append(statement);
    else
        group->InsertFirst(statement);
}

// Apart from ExecuteAsLoopBody: each keeps the inlining of its own run.
ExecuteStatus XiResActionGroupImp::ExecuteAsPureLoop(const XiResVariableContext& context,
                                                     const XiValue& result) {
    bool cleared = false;
    for (;;) {
        const ExecuteStatus status = RunLoopPass(context, result, cleared);
        if (status == kXiExecuteBreak)
            return kXiExecuteGoOn;
        if (status == kXiExecuteAbort || status == kXiExecuteReturn)
            return status;
    }
}

// Out of line: the pass runs statements this way only where their compact
// code declines, and the loop's own code stays small.
[[gnu::noinline]] ExecuteStatus XiResActionGroupImp::RunStatement(int32_t index, const XiValue& result) {
    return RunStatementInline(index, result);
}

ExecuteStatus XiResActionGroupImp::RunLoopPass(const XiResVariableContext& context, const XiValue& result,
                                               bool& cleared) {
    XiResVariableContextImp* scope = localScope_.Get();
    if (scope->GetParentPointer() != context.Get())
        scope->SetParent(context);
    // A scope with anything to set up runs the general way.
    const auto bare = [&] { return plainScope_ && scope->GetVariableCount() == 0; };
    if (!bare() || compact_.empty())
        return RunStatements(context, result);
    // A statement leaves the flag cleared, as does a compact run here.
    SetExecuting(false);
    // What RunCompactly asks before each statement, no focus target and no
    // error pending in the scope, holds from one statement to the next
    // while only pure compact code runs between them, or flat calls that
    // RunQuietCondition takes: that code runs no script, reports nothing,
    // links no context and binds nothing. It is asked again after anything
    // else ran (a branch, a statement's general way), and the forms and
    // their pure states are taken again then, as that may have changed the
    // list or bound an argument again.
    const XiCompactStatement* forms = compact_.data();
    bool quiet = !scope->FocusTarget() && !scope->HasPendingError();
    const uint8_t* pure = quiet ? CurrentPureStates() : nullptr;
    // A pass that ran only pure code leaves all that was set up or asked
    // above as it found it: the next one starts at once, and without
    // clearing the errors where they were cleared after the pass before
    // (nothing reported since).
    for (;;) {
        bool onlyPure = true;
        for (int32_t i = 0; i < statements_.GetCount(); ++i) {
            ExecuteStatus status = kXiExecuteGoOn;
            int32_t number = 0;
            if (pure && (pure[i] & kPureForm) != 0 && forms[i].expression->Code.Run(number)) {
                const XiCompactStatement& form = forms[i];
                if (form.kind == XiCompactStatement::kDo)
                    continue;
                if (form.kind == XiCompactStatement::kJump) {
                    if ((number != 0) != form.onTrue || form.jump == kXiExecuteGoOn)
                        continue;
                    status = form.jump;
                } else {
                    XiResActionImp* side = form.branches[number != 0 ? 1 : 0];
                    if (!side)
                        continue;
                    int32_t from = 0;
                    // Asked here first: a side of another kind goes straight on.
                    if (onlyPure && (pure[i] & (number != 0 ? kThenGroup : kElseGroup)) != 0 &&
                        static_cast<XiResActionGroupImp*>(side)->pureDos_) {
                        from = RunDoSide(side, scope);
                        if (from < 0) {
                            // As RunPureBranch ends a side of pure code alone.
                            if (!cleared)
                                ClearActionErrors();
                            continue;
                        }
                    }
                    // A branch of pure code alone leaves the pass pure.
                    bool pureBranch = onlyPure;
                    status = RunTakenBranch(i, form, pure[i], number, result, pureBranch, cleared && onlyPure,
                                            nullptr, from);
                    onlyPure = pureBranch;
                    if (onlyPure && status == kXiExecuteGoOn)
                        continue;
                }
            } else {
                const uint32_t flags = (pure ? kPassQuiet : 0U) | (onlyPure ? kPassOnlyPure : 0U) |
                                       (cleared ? kPassCleared : 0U);
                status = RunPassStatement(i, flags, result);
                if (status == kPassPure)
                    continue;
            }
            onlyPure = false;
            if (status != kXiExecuteGoOn) {
                if (!bare())
                    EndRun();
                cleared = false;
                return status;
            }
            forms = compact_.data();
            quiet = !scope->FocusTarget() && !scope->HasPendingError();
            pure = quiet ? CurrentPureStates() : nullptr;
        }
        if (onlyPure && cleared)
            continue;
        if (!bare())
            EndRun();
        ClearActionErrors();
        cleared = true;
        // After anything else ran, the pass starts as this one did where
        // its scope is still linked as this one linked it and bare, and the
        // forms still serve (their states and the checks before the first
        // statement were taken again after the last one that was not pure).
        if (!onlyPure && (scope->GetParentPointer() != context.Get() || !bare() || compact_.empty()))
            return kXiExecuteGoOn;
    }
}

bool XiResActionGroupImp::IsPure(const XiCompactStatement& form) {
    // The checks of the expression's own compact run but the pending error;
    // a condition must give a flag.
    constexpr unsigned kPureKinds =
        1U << XiCompactStatement::kDo | 1U << XiCompactStatement::kJump | 1U << XiCompactStatement::kBranch;
    if (((1U << form.kind) & kPureKinds) == 0)
        return false;
    const ActionExpression& expression = *form.expression;
    const XiExprCode& code = expression.Code;
    const XiExprImp* root = code.GetRoot();
    return root && root == expression.Bound.Get() &&
           (form.kind == XiCompactStatement::kDo || code.GetTypeCode() == kXiTypeBoolean);
}

uint8_t XiResActionGroupImp::PureState(const XiCompactStatement& form) {
    uint8_t state = kPureForm;
    if (!IsPure(form)) {
        if (form.kind == XiCompactStatement::kDo)
            return form.expression->HasCallsStatement() ? kCallsDo : 0;
        // A condition over calls, which the statement's compact form runs
        // by RunCallsCondition as the pure code above would decline.
        if ((form.kind != XiCompactStatement::kBranch && form.kind != XiCompactStatement::kJump) ||
            !form.expression->HasCallsCondition())
            return 0;
        state = kCallsCondition;
    }
    if (form.kind != XiCompactStatement::kBranch)
        return state;
    const auto plainGroup = [](const XiResActionImp* branch) {
        return branch && typeid(*branch) == typeid(XiResActionGroupImp);
    };
    if (plainGroup(form.branches[0]))
        state |= kElseGroup;
    if (plainGroup(form.branches[1]))
        state |= kThenGroup;
    return state;
}

ExecuteStatus XiResActionGroupImp::RunTakenBranch(int32_t index, const XiCompactStatement& form,
                                                  uint8_t state, int32_t number, const XiValue& result,
                                                  bool& pure, bool clear, BranchHold* outer, int32_t from) {
    XiResActionImp* branch = form.branches[number != 0 ? 1 : 0];
    assert(branch && "the callers pass over a branch that is not there");
    // Held while its branch runs, as RunCompactly holds it, from the moment
    // anything but pure code is to run under it.
    BranchHold hold{this, outer, nullptr, index};
    SetExecuting(true);
    const uint8_t plainGroup = number != 0 ? kThenGroup : kElseGroup;
    XiResActionGroupImp* group =
        pure && (state & plainGroup) != 0 ? AsPureBranch(branch, localScope_.Get()) : nullptr;
    ExecuteStatus status = kXiExecuteGoOn;
    if (group) {
        status = group->RunPureBranch(result, pure, clear, &hold, from);
    } else {
        pure = false;
        HoldBranches(&hold);
        status = branch->Execute(localScope_, result);
    }
    SetExecuting(false);
    if (hold.held)
        XiBaseObject::Release(hold.held);
    return status;
}

int32_t XiResActionGroupImp::RunDoSide(XiResActionImp* side, const XiResVariableContextImp* scope) {
    const XiResActionGroupImp* group = AsPureBranch(side, scope);
    if (!group || group->pureChanges_ != ActionExpression::Changes || !group->pureDos_)
        return 0;
    const XiCompactStatement* forms = group->compact_.data();
    const int32_t count = group->statements_.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t number = 0;
        if (!forms[i].expression->Code.Run(number))
            return i;
    }
    return -1;
}

bool XiResActionGroupImp::RunPassSide(int32_t index, const XiCompactStatement& form, uint8_t state,
                                      int32_t number, const XiValue& result, bool& onlyPure, bool cleared,
                                      ExecuteStatus& status) {
    XiResActionImp* side = form.branches[number != 0 ? 1 : 0];
    if (!side)
        return true;
    int32_t from = 0;
    // Asked here first: a side of another kind goes straight on.
    if (onlyPure && (state & (number != 0 ? kThenGroup : kElseGroup)) != 0 &&
        static_cast<XiResActionGroupImp*>(side)->pureDos_) {
        from = RunDoSide(side, localScope_.Get());
        if (from < 0) {
            // As RunPureBranch ends a side of pure code alone.
            if (!cleared)
                ClearActionErrors();
            return true;
        }
    }
    // A branch of pure code alone leaves the pass pure.
    bool pureBranch = onlyPure;
    status = RunTakenBranch(index, form, state, number, result, pureBranch, cleared && onlyPure, nullptr, from);
    onlyPure = pureBranch;
    return onlyPure && status == kXiExecuteGoOn;
}

ExecuteStatus XiResActionGroupImp::RunPassStatement(int32_t index, uint32_t flags, const XiValue& result) {
    const uint8_t state = (flags & kPassQuiet) != 0 ? pure_[static_cast<size_t>(index)] : 0;
    if (state == kCallsDo) {
        size_t made = 0;
        if (compact_[static_cast<size_t>(index)].expression->RunQuietStatement(localScope_, made))
            return kPassPure;
        return made != 0 ? FinishCallsStatement(index, made) : RunStatement(index, result);
    }
    if ((state & kCallsCondition) == 0)
        return RunStatement(index, result);
    const XiCompactStatement& form = compact_[static_cast<size_t>(index)];
    int32_t number = 0;
    size_t made = 0;
    if (!form.expression->RunQuietCondition(localScope_, number, made))
        return made != 0 ? FinishCallsCondition(index, made, result) : RunStatement(index, result);
    if (form.kind == XiCompactStatement::kJump) {
        if ((number != 0) != form.onTrue || form.jump == kXiExecuteGoOn)
            return kPassPure;
        return form.jump;
    }
    bool onlyPure = (flags & kPassOnlyPure) != 0;
    ExecuteStatus status = kXiExecuteGoOn;
    if (RunPassSide(index, form, state, number, result, onlyPure, (flags & kPassCleared) != 0, status))
        return kPassPure;
    return status;
}

ExecuteStatus XiResActionGroupImp::FinishCallsCondition(int32_t index, size_t made, const XiValue& result) {
    const XiCompactStatement& form = compact_[static_cast<size_t>(index)];
    ActionExpression& expression = *form.expression;
    // As RunCompactly runs the statement from its condition's run on (no
    // focus target: the pass found none), the If held.
    const XiResAction statement(statements_.AtAs<XiResActionImp>(index));
    SetExecuting(true);
    int32_t number = 0;
    expression.FinishCallsCondition(localScope_, localScope_->GetErrors().Get(), made, number);
    ExecuteStatus status = kXiExecuteGoOn;
    if (form.kind == XiCompactStatement::kJump) {
        if ((number != 0) == form.onTrue)
            status = form.jump;
    } else if (XiResActionImp* branch = form.branches[number != 0 ? 1 : 0]) {
        status = branch->Execute(localScope_, result);
    }
    SetExecuting(false);
    return status;
}

ExecuteStatus XiResActionGroupImp::FinishCallsStatement(int32_t index, size_t made) {
    // As RunCompactly runs a Do from its calls on (no focus target: the
    // pass found none); a Do's compact run holds no statement.
    SetExecuting(true);
    ExecuteStatus status = kXiExecuteGoOn;
    compact_[static_cast<size_t>(index)].expression->FinishCallsStatement(
        localScope_, localScope_->GetErrors().Get(), nullptr, made, status);
    SetExecuting(false);
    return status;
}

void XiResActionGroupImp::HoldBranches(BranchHold* frame) {
    for (; frame && !frame->held; frame = frame->outer) {
        frame->held = frame->owner->statements_.AtAs<XiResActionImp>(frame->index);
        XiBaseObject::AddRef(frame->held);
    }
}

XiResActionGroupImp* XiResActionGroupImp::AsPureBranch(XiResActionImp* branch,
                                                       const XiResVariableContextImp* scope) {
    auto* group = static_cast<XiResActionGroupImp*>(branch);
    assert(typeid(*branch) == typeid(XiResActionGroupImp));
    XiResVariableContextImp* own = group->localScope_.Get();
    // Linked under a plain scope, a plain one has the same focus target,
    // which the caller found to be none.
    if (!group->plainScope_ || own->GetVariableCount() != 0 || own->GetParentPointer() != scope ||
        group->compact_.empty() || own->HasPendingError())
        return nullptr;
    return group;
}

ExecuteStatus XiResActionGroupImp::RunPureBranch(const XiValue& result, bool& pure, bool clear,
                                                 BranchHold* holds, int32_t from) {
    const uint8_t* states = CurrentPureStates();
    for (int32_t i = from; i < statements_.GetCount(); ++i) {
        ExecuteStatus status = kXiExecuteGoOn;
        int32_t number = 0;
        // The forms are read only while pure: a statement run its way may
        // change the list.
        if (pure && (states[i] & kPureForm) != 0 &&
            compact_[static_cast<size_t>(i)].expression->Code.Run(number)) {
            const XiCompactStatement& form = compact_[static_cast<size_t>(i)];
            if (form.kind == XiCompactStatement::kDo)
                continue;
            if (form.kind == XiCompactStatement::kJump) {
                if ((number != 0) != form.onTrue || form.jump == kXiExecuteGoOn)
                    continue;
                status = form.jump;
            } else if (form.branches[number != 0 ? 1 : 0]) {
                status = RunTakenBranch(i, form, states[i], number, result, pure, clear, holds);
            }
        } else {
            // What the pure code did is what RunStatements would have done
            // up to here; the rest runs its way.
            pure = false;
            HoldBranches(holds);
            status = RunStatement(i, result);
        }
        // A bare group lets go of nothing.
        if (status != kXiExecuteGoOn)
            return status;
    }
    if (!pure || !clear)
        ClearActionErrors();
    return kXiExecuteGoOn;
}
