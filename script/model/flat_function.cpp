#include "script/model/flat_function.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_code.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "core/values/value.h"
#include "script/model/action_errors.h"
#include "script/model/action_expression.h"
#include "script/model/action_group.h"
#include "script/model/expr_function.h"
#include "script/model/function_argument.h"
#include "script/model/user_function_call.h"
#include "script/model/variable_context.h"

namespace {

// Numbers on the stack of one expression: deeper trees take the general way.
constexpr int32_t kMaxStack = 32;

// Formal and local slots of one function together.
constexpr int32_t kMaxFlatFrame = 16;

bool& FlatEnabled() noexcept {
    static bool enabled = true;
    return enabled;
}

uint64_t& Epoch() noexcept {
    static uint64_t epoch = 1;
    return epoch;
}

template <class Node> bool IsClass(const XiExprImp& node) {
    return typeid(node) == typeid(Node);
}

int32_t Wrap(uint32_t number) {
    return static_cast<int32_t>(number);
}

} // namespace

uint64_t XiFlatEpoch() noexcept {
    return Epoch();
}

void XiNextFlatEpoch() noexcept {
    ++Epoch();
}

void XiFlatFunction::SetEnabled(bool flag) noexcept {
    FlatEnabled() = flag;
}

bool XiFlatFunction::IsEnabled() noexcept {
    return FlatEnabled() && XiExprCode::IsEnabled();
}

XiFlatFunction::~XiFlatFunction() = default;

// In line: RunsQuietly asks it before every quiet call.
[[gnu::always_inline]] inline bool XiFlatFunction::FocusQuiet() const noexcept {
    for (XiResVariableContextImp* scope : focusScopes_) {
        if (scope->FocusTarget())
            return false;
    }
    return true;
}

int32_t XiFlatFunction::RunIn(int32_t* slots, XiValueImp* const* members) const {
    const Statement* const first = statements_.data();
    const Statement* statement = first;
    for (;;) {
        if (statement->kind >= kJump) {
            // A group that ran to its end clears the action errors, as any
            // group does; a lone statement standing for a branch does not.
            if (statement->kind == kGroupJump)
                ClearActionErrors();
            statement = first + statement->target;
            continue;
        }
        XiValidateFocusInline(focusScope_);
        const int32_t number = statement->leaves ? Leaves(steps_.data() + statement->begin,
                                                          statement->end - statement->begin, slots)
                                                 : Evaluate(statement->begin, statement->end, slots);
        switch (statement->kind) {
        case kReturn:
            return number;
        case kIf:
            statement = number != 0 ? statement + 1 : first + statement->target;
            continue;
        case kStoreMember:
            // The member's value is a LongInt of its own (see RunMethod).
            (void)members[statement->target - slots_ - locals_]->StoreLongInt(number);
            slots[statement->target] = number;
            ++statement;
            continue;
        default:
            slots[statement->target] = number;
            ++statement;
            continue;
        }
    }
}

int32_t XiFlatFunction::RunWithLocals(const int32_t* arguments) const {
    int32_t slots[kMaxFlatFrame];
    std::copy(arguments, arguments + slots_, slots);
    return RunIn(slots);
}

// Inline into both of its callers: called out of line, the call cost more
// than most operators it computes.
[[gnu::always_inline]] inline int32_t XiFlatFunction::Binary(Op op, int32_t left, int32_t right) noexcept {
    const auto l = static_cast<uint32_t>(left), r = static_cast<uint32_t>(right);
    switch (op) {
    case kAdd:
        return Wrap(l + r);
    case kSubtract:
        return Wrap(l - r);
    case kMultiply:
        return Wrap(l * r);
    case kRemainder:
        // As the operator computes it; -1 as divisor gives 0 without the
        // overflow of the smallest number.
        return right == -1 ? 0 : left % right;
    case kLessEqual:
        return left <= right;
    case kGreaterEqual:
        return left >= right;
    case kLess:
        return left < right;
    case kGreater:
        return left > right;
    case kEqual:
        return left == right;
    case kAnd:
        return (left & right) != 0;
    case kOr:
        return (left | right) != 0;
    default:
        return left != right;
    }
}

[[gnu::always_inline]] inline int32_t XiFlatFunction::Leaf(const Step& step, const int32_t* arguments) noexcept {
    if (step.op == kSlotWithNumber)
        return Binary(step.binary, arguments[step.slot], step.operand);
    return step.op == kSlot ? arguments[step.operand] : step.operand;
}

inline int32_t XiFlatFunction::Leaves(const Step* steps, int32_t count, const int32_t* arguments) noexcept {
    if (count == 1)
        return Leaf(steps[0], arguments);
    // The right operand's step comes first (see Evaluate). Asked in order
    // of frequency: a pair costs no more tests than it did alone.
    const auto pair = [steps, arguments] {
        return Binary(steps[2].op, Leaf(steps[1], arguments), Leaf(steps[0], arguments));
    };
    if (count == 3)
        return pair();
    if (count == 4)
        return Binary(steps[3].binary, pair(), steps[3].operand);
    return Terms(steps, count, arguments);
}

// Out of line: the loop of RunIn stays as small as it was.
[[gnu::noinline]] int32_t XiFlatFunction::Terms(const Step* steps, int32_t count,
                                                const int32_t* arguments) noexcept {
    const auto term = [arguments](const Step* at, int32_t length) {
        return length == 1 ? Leaf(at[0], arguments)
                           : Binary(at[2].op, Leaf(at[1], arguments), Leaf(at[0], arguments));
    };
    // The right term first, as Evaluate reads the steps: of three steps
    // where both are, or where its third step is its operator.
    const int32_t right = count == 7 || (steps[2].op >= kAdd && steps[2].op <= kOr) ? 3 : 1;
    const int32_t left = count - 1 - right;
    return Binary(steps[count - 1].op, term(steps + right, left), term(steps, right));
}

int32_t XiFlatFunction::Evaluate(int32_t begin, int32_t end, const int32_t* arguments) const {
    int32_t stack[kMaxStack];
    int32_t top = -1;
    // The way each call under way takes: true where its function runs
    // already or a plain call of it passes its arguments (a call of its
    // own), false for a plain call. Either way a call's actuals are its
    // slots on the stack: no other call can pass into them.
    bool recursive[kMaxStack];
    int32_t calls = -1;
    const Step* step = steps_.data() + begin;
    const Step* const last = steps_.data() + end;
    // Binary steps find their left operand on top: the right one was
    // computed first, as the general evaluation makes the calls.
    for (; step != last; ++step) {
        switch (step->op) {
        case kSlot:
            stack[++top] = arguments[step->operand];
            continue;
        case kNumber:
            stack[++top] = step->operand;
            continue;
        case kSlotWithNumber:
            stack[++top] = Binary(step->binary, arguments[step->slot], step->operand);
            continue;
        case kWithNumber:
            stack[top] = Binary(step->binary, stack[top], step->operand);
            continue;
        case kFocus: {
            XiValidateFocusInline(focusScope_);
            XiResActionImp* body = calls_[static_cast<size_t>(step->operand)].callee->body_;
            // As the general way: a plain call's body counts as running
            // from its first actual to its end.
            recursive[++calls] = body->IsExecuting();
            if (!recursive[calls])
                body->SetExecuting(true);
            continue;
        }
        case kCall: {
            const Call& call = calls_[static_cast<size_t>(step->operand)];
            const int32_t base = top - call.count + 1;
            stack[base] = call.callee->Run(stack + base);
            if (!recursive[calls--])
                call.callee->body_->SetExecuting(false);
            top = base;
            continue;
        }
        default:
            --top;
            stack[top] = Binary(step->op, stack[top + 1], stack[top]);
            continue;
        }
    }
    return stack[0];
}

// Apart from Leaves, whose copy in RunIn stays as it was: a second caller
// of it changed how RunIn was compiled, and recursion ran slower.
int32_t XiFlatFunction::RunLone(const int32_t* arguments) const {
    const Statement& lone = statements_.front();
    const Step* const steps = steps_.data() + lone.begin;
    XiValidateFocusInline(focusScope_);
    if (lone.end - lone.begin == 1)
        return Leaf(steps[0], arguments);
    // The right operand's step comes first (see Evaluate).
    const int32_t pair = Binary(steps[2].op, Leaf(steps[1], arguments), Leaf(steps[0], arguments));
    return lone.end - lone.begin == 3 ? pair : Binary(steps[3].binary, pair, steps[3].operand);
}

// Builds the flat forms of one function and of the functions it calls.
// Each function being compiled is listed, so that a cycle of calls between
// two functions is left to the general way (only a function's calls of
// itself point back into its own form).
class XiFlatCompiler {
public:
    explicit XiFlatCompiler(uint64_t epoch) : epoch_(epoch) {}
    // A call met was not bound yet.
    bool Waiting() const noexcept { return waiting_; }

    // See XiFlatFunction::RunsQuietly.
    static bool RunsQuietly(const XiExprFunctionImp& node) noexcept {
        if (!node.MayCallFlat())
            return false;
        // A script call's statement is of exactly that class.
        const auto& call = static_cast<const XiResActionUserFunctionImp&>(*node.GetStatement().Get());
        // A method's compact run declines, before it changes anything,
        // where its body's scope has a focus target, the only one its form
        // checks.
        if (call.methodCall_)
            return !call.IsConstructorOrDestructor();
        if (!call.flatCompact_ || !call.sharedFrames_)
            return false;
        const XiResCallFrames& store = *call.sharedFrames_;
        return store.flat && store.flatEpoch == XiFlatEpoch() && store.flatBody == call.body_ &&
               store.flat->FocusQuiet();
    }

    std::shared_ptr<XiFlatFunction> Function(XiResActionUserFunctionImp& call) {
        if (!Suits(call) || typeid(*call.body_) != typeid(XiResActionGroupImp))
            return nullptr;
        const XiResVariableContextImp& local = *call.localContext_;
        auto* group = static_cast<XiResActionGroupImp*>(call.body_);
        if (typeid(local) != typeid(XiResVariableContextImp) || !group->HasPlainScope() ||
            group->GetScope()->GetParentPointer() != call.localContext_.Get())
            return nullptr;
        std::shared_ptr<XiFlatFunction> form(new XiFlatFunction());
        form->slots_ = call.argumentCount_;
        form->focusScope_ = group->GetScope();
        form->focusScopes_.push_back(form->focusScope_.Get());
        form->body_ = call.body_;
        form->held_.emplace_back(call.body_);
        Compiling compiling{form.get(), call.sharedFrames_, call.body_, {}, 0};
        for (int32_t i = 0; i < call.formals_.GetCount(); ++i)
            compiling.variables.push_back(call.formals_.AtAs<XiResArgumentImp>(i)->GetVariable());
        if (!Locals(*group->GetScope(), compiling))
            return nullptr;
        form->locals_ = static_cast<int32_t>(compiling.variables.size()) - form->slots_;
        active_.push_back(&compiling);
        bool ends = false;
        const bool made = Block(*group, true, ends) && ends && !form->statements_.empty();
        active_.pop_back();
        if (!made)
            return nullptr;
        // Nothing comes before a first statement that returns: it can read
        // no local (none is assigned yet). Two terms, or calls, stay with
        // RunIn.
        const XiFlatFunction::Statement& first = form->statements_.front();
        form->lone_ = first.kind == XiFlatFunction::kReturn && first.leaves && first.end - first.begin <= 4;
        return form;
    }

    std::shared_ptr<XiFlatFunction> Method(const XiResActionImp& body, const XiResVariableContextImp& scope,
                                           const XiHandleArray& formals) {
        const int32_t count = formals.GetCount();
        if (count < 1 || typeid(body) != typeid(XiResActionGroupImp) ||
            typeid(scope) != typeid(XiResVariableContextImp))
            return nullptr;
        const auto& group = static_cast<const XiResActionGroupImp&>(body);
        if (!group.HasPlainScope() || group.GetScope()->GetParentPointer() != &scope)
            return nullptr;
        std::shared_ptr<XiFlatFunction> form(new XiFlatFunction());
        form->slots_ = count - 1;
        form->focusScope_ = group.GetScope();
        form->focusScopes_.push_back(form->focusScope_.Get());
        form->body_ = const_cast<XiResActionImp*>(&body);
        form->held_.emplace_back(form->body_);
        Compiling compiling{form.get(), nullptr, &body, {}, 0};
        compiling.self = formals.AtAs<XiResArgumentImp>(0)->GetVariable();
        if (!compiling.self)
            return nullptr;
        // The arguments after "this", each a LongInt passed by value.
        for (int32_t i = 1; i < count; ++i) {
            const XiResArgumentImp* formal = formals.AtAs<XiResArgumentImp>(i);
            if (formal->IsByReference() || !formal->GetVariable() || formal->GetType().IsEmpty() ||
                formal->GetType()->GetTypeCode() != kXiTypeLongInt)
                return nullptr;
            compiling.variables.push_back(formal->GetVariable());
        }
        if (!Locals(*group.GetScope(), compiling))
            return nullptr;
        form->locals_ = static_cast<int32_t>(compiling.variables.size()) - form->slots_;
        active_.push_back(&compiling);
        bool ends = false;
        const bool made =
            Block(group, true, ends) && ends && !form->statements_.empty() &&
            compiling.variables.size() + form->members_.size() <= static_cast<size_t>(kMaxFlatFrame);
        active_.pop_back();
        return made ? form : nullptr;
    }

private:
    // What one function's compilation needs at hand.
    struct Compiling {
        XiFlatFunction* form;
        const XiResCallFrames* store;
        const XiResActionImp* body;
        std::vector<const XiVariableImp*> variables; // the formals', then the locals', by slot
        // The locals assigned on every way to the statement being compiled,
        // one bit per local slot (the first local lowest).
        uint32_t assigned;
        // A method's "this", whose LongInt members take slots; null for a
        // function.
        const XiVariableImp* self = nullptr;
    };

    // The body group's local variables as slots after the formal ones:
    // each a LongInt script variable of the plain access, which every run
    // of the group makes null again (so it is read only once assigned).
    static bool Locals(const XiResVariableContextImp& scope, Compiling& compiling) {
        const int32_t count = scope.GetVariableCount();
        if (count == 0)
            return true;
        if (compiling.variables.size() + static_cast<size_t>(count) > static_cast<size_t>(kMaxFlatFrame))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            const XiVariableImp* variable = scope.VariablePointerAt(i);
            if (!variable || typeid(*variable) != typeid(XiResVariableImp) || !variable->HasPlainAccess() ||
                variable->IsDeclaredByClass() ||
                static_cast<const XiResVariableImp*>(variable)->IsReferenceVariable())
                return false;
            const XiValue& value = variable->GetValueHandle();
            if (value.IsEmpty() || value->GetTypeCode() != kXiTypeLongInt)
                return false;
            compiling.variables.push_back(variable);
        }
        return true;
    }

    // The slot of a variable of the function; -1 for any other.
    int32_t SlotOf(const XiVariableImp* variable) {
        const std::vector<const XiVariableImp*>& slots = Current().variables;
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == variable)
                return static_cast<int32_t>(i);
        return -1;
    }
    // The identifier of a member of a method's "this" that the node reads
    // (`n` in a method's body stands for `this.n`); null for any other node.
    const XiExprIdentifierImp* MemberOfThis(const XiExprImp& node) {
        const XiVariableImp* self = Current().self;
        if (!self || !IsClass<XiExprBinaryImp>(node) || node.GetOperatorCode() != kXiOpMember)
            return nullptr;
        XiExpr object, name;
        node.GetChild(object, 0);
        node.GetChild(name, 1);
        if (object.IsEmpty() || name.IsEmpty() || !IsClass<XiExprVariableImp>(*object.Get()) ||
            !IsClass<XiExprIdentifierImp>(*name.Get()))
            return nullptr;
        const auto& variable = static_cast<const XiExprVariableImp&>(*object.Get());
        if (variable.GetKind() != XiExprVariableImp::kPlain || variable.GetVariableHandle().Get() != self)
            return nullptr;
        return static_cast<const XiExprIdentifierImp*>(name.Get());
    }

    // The slot of the member the identifier names: one per name, after the
    // locals (a run checks that two names do not find one member).
    int32_t MemberSlot(const XiExprIdentifierImp& name) {
        XiFlatFunction& out = *Current().form;
        const XiString& text = name.GetName();
        size_t i = 0;
        for (; i < out.members_.size(); ++i) {
            const XiString& other = out.members_[i]->GetName();
            if (other.GetLength() == text.GetLength() &&
                std::memcmp(other.c_str(), text.c_str(), static_cast<size_t>(text.GetLength())) == 0)
                break;
        }
        if (i == out.members_.size()) {
            out.members_.push_back(&name);
            out.held_.emplace_back(const_cast<XiExprIdentifierImp*>(&name));
        }
        return out.slots_ + out.locals_ + static_cast<int32_t>(i);
    }

    // The bit of a local slot in Compiling::assigned.
    uint32_t LocalBit(int32_t slot) { return 1u << (slot - Current().form->slots_); }

    static bool Suits(const XiResActionUserFunctionImp& call) { return call.TakesFlatForm(); }

    // Whether the steps from begin are a leaf, an operator over two, or
    // that operator's number fused with a literal (`v * v % 17`).
    bool AreLeaves(int32_t begin) const {
        const std::vector<XiFlatFunction::Step>& steps = active_.back()->form->steps_;
        const auto isLeaf = [](const XiFlatFunction::Step& step) {
            return step.op == XiFlatFunction::kSlot || step.op == XiFlatFunction::kNumber ||
                   step.op == XiFlatFunction::kSlotWithNumber;
        };
        const auto isOperator = [](XiFlatFunction::Op op) {
            return op >= XiFlatFunction::kAdd && op <= XiFlatFunction::kOr;
        };
        // A leaf, or an operator over two leaves.
        const auto isTerm = [&](const XiFlatFunction::Step* at, size_t length) {
            return length == 1 ? isLeaf(at[0]) : isLeaf(at[0]) && isLeaf(at[1]) && isOperator(at[2].op);
        };
        const size_t count = steps.size() - static_cast<size_t>(begin);
        const auto* first = steps.data() + begin;
        if (count == 5 || count == 7) {
            // Two terms and their operator (see XiFlatFunction::Terms).
            if (!isOperator(first[count - 1].op))
                return false;
            if (count == 7)
                return isTerm(first, 3) && isTerm(first + 3, 3);
            return isOperator(first[2].op) ? isTerm(first, 3) && isTerm(first + 3, 1)
                                           : isTerm(first, 1) && isTerm(first + 1, 3);
        }
        return (count == 1 && isLeaf(first[0])) ||
               ((count == 3 || (count == 4 && first[3].op == XiFlatFunction::kWithNumber)) && isLeaf(first[0]) &&
                isLeaf(first[1]) && first[2].op >= XiFlatFunction::kAdd && first[2].op <= XiFlatFunction::kNotEqual);
    }

    Compiling& Current() { return *active_.back(); }

    // A group's statements (the body's own group, with its locals, or a
    // branch's, bare), or a single statement standing for a branch; ends
    // tells whether every way through it returns. Nothing follows a
    // statement that returns on every way.
    bool Block(const XiResActionImp& action, bool body, bool& ends) {
        ends = false;
        if (typeid(action) == typeid(XiResActionGroupImp)) {
            const auto& group = static_cast<const XiResActionGroupImp&>(action);
            const std::vector<XiCompactStatement>& forms = group.GetCompactForms();
            if (!(body ? group.HasPlainScope() : group.IsBare()) || forms.empty() ||
                forms.size() != static_cast<size_t>(group.GetCount()))
                return false;
            for (const XiCompactStatement& form : forms)
                if (ends || !Statement(form, ends))
                    return false;
            return true;
        }
        const XiCompactStatement form = const_cast<XiResActionImp&>(action).GetCompactForm();
        return Statement(form, ends);
    }

    // A branch that may run on past its If: where it does, a jump to the
    // statement that follows (set once that is known) ends it.
    bool Branch(const XiResActionImp& action, bool& ends, std::vector<size_t>& jumps) {
        if (!Block(action, false, ends))
            return false;
        if (!ends) {
            XiFlatFunction& out = *Current().form;
            const bool group = typeid(action) == typeid(XiResActionGroupImp);
            jumps.push_back(out.statements_.size());
            out.statements_.push_back(
                {0, 0, -1, group ? XiFlatFunction::kGroupJump : XiFlatFunction::kJump, false});
        }
        return true;
    }

    // An assignment of LongInt arithmetic to a local: the form of a Do.
    bool Store(const XiCompactStatement& form) {
        XiFlatFunction& out = *Current().form;
        ActionExpression& expression = *form.expression;
        const XiExprImp& root = *expression.Bound.Get();
        // As the group runs it: the compact code, or the calls form.
        const bool compact = expression.Code.IsSet() && expression.Code.GetRoot() == &root &&
                             expression.Code.GetTypeCode() == kXiTypeLongInt &&
                             expression.Code.HasSideEffect();
        const bool calls = !expression.Code.IsSet() && expression.Calls.code.IsSet() &&
                           expression.Calls.code.GetRoot() == &root && !expression.Unresolved &&
                           expression.Checked;
        if (!(compact || calls) || !IsClass<XiExprBinaryImp>(root) || root.GetOperatorCode() != kXiOpAssign ||
            root.GetTypeCode() != kXiTypeLongInt)
            return false;
        XiExpr target, source;
        root.GetChild(target, 0);
        root.GetChild(source, 1);
        if (target.IsSet() && source.IsSet())
            if (const XiExprIdentifierImp* name = MemberOfThis(*target.Get()))
                return compact && target->GetTypeCode() == kXiTypeLongInt &&
                       source->GetTypeCode() == kXiTypeLongInt &&
                       StoreMember(*name, *source.Get(), expression);
        if (target.IsEmpty() || source.IsEmpty() || !IsClass<XiExprVariableImp>(*target.Get()) ||
            source->GetTypeCode() != kXiTypeLongInt)
            return false;
        const auto& variable = static_cast<const XiExprVariableImp&>(*target.Get());
        const int32_t slot = SlotOf(variable.GetVariableHandle().Get());
        if (variable.GetKind() != XiExprVariableImp::kPlain || slot < out.slots_)
            return false;
        const int32_t begin = static_cast<int32_t>(out.steps_.size());
        if (!Expression(*source.Get(), 0))
            return false;
        out.held_.emplace_back(expression.Bound.Get());
        out.statements_.push_back(
            {begin, static_cast<int32_t>(out.steps_.size()), slot, XiFlatFunction::kStore, AreLeaves(begin)});
        Current().assigned |= LocalBit(slot);
        return true;
    }

    // An assignment of LongInt arithmetic to a member of "this".
    bool StoreMember(const XiExprIdentifierImp& name, const XiExprImp& source, ActionExpression& expression) {
        XiFlatFunction& out = *Current().form;
        const int32_t begin = static_cast<int32_t>(out.steps_.size());
        if (!Expression(source, 0))
            return false;
        const int32_t slot = MemberSlot(name);
        out.held_.emplace_back(expression.Bound.Get());
        out.statements_.push_back({begin, static_cast<int32_t>(out.steps_.size()), slot,
                                   XiFlatFunction::kStoreMember, AreLeaves(begin)});
        return true;
    }

    // One statement; ends tells whether every way through it returns.
    bool Statement(const XiCompactStatement& form, bool& ends) {
        XiFlatFunction& out = *Current().form;
        if (!form.expression || form.expression->Bound.IsEmpty())
            return false;
        ActionExpression& expression = *form.expression;
        const XiExprImp& root = *expression.Bound.Get();
        const bool compact = expression.Code.IsSet() && expression.Code.GetRoot() == &root;
        const int32_t begin = static_cast<int32_t>(out.steps_.size());
        if (form.kind == XiCompactStatement::kReturn) {
            // As the group runs it: the compact code, or the calls form
            // where the expression has no compact code.
            const bool calls =
                !expression.Code.IsSet() && expression.Calls.code.IsSet() && !expression.Calls.target;
            if (root.GetTypeCode() != kXiTypeLongInt ||
                !(calls || (compact && expression.Code.GetTypeCode() == kXiTypeLongInt &&
                            !expression.Code.HasSideEffect())) ||
                !Expression(root, 0))
                return false;
            out.held_.emplace_back(expression.Bound.Get());
            out.statements_.push_back({begin, static_cast<int32_t>(out.steps_.size()), -1,
                                       XiFlatFunction::kReturn, AreLeaves(begin)});
            ends = true;
            return true;
        }
        if (form.kind == XiCompactStatement::kDo) {
            ends = false;
            return Store(form);
        }
        if (form.kind != XiCompactStatement::kBranch || !form.branches[1] || !compact ||
            expression.Code.GetTypeCode() != kXiTypeBoolean || root.GetTypeCode() != kXiTypeBoolean ||
            !Expression(root, 0))
            return false;
        out.held_.emplace_back(expression.Bound.Get());
        const size_t index = out.statements_.size();
        out.statements_.push_back(
            {begin, static_cast<int32_t>(out.steps_.size()), 0, XiFlatFunction::kIf, AreLeaves(begin)});
        // The Then branch follows the If; false goes to the Else branch or
        // past the Then branch. A branch that runs on jumps past the If.
        // The locals assigned after the If: those of each branch that runs
        // on, on every way.
        const uint32_t before = Current().assigned;
        std::vector<size_t> jumps;
        bool thenEnds = false, elseEnds = false;
        if (!Branch(*form.branches[1], thenEnds, jumps))
            return false;
        const uint32_t afterThen = Current().assigned;
        out.statements_[index].target = static_cast<int32_t>(out.statements_.size());
        Current().assigned = before;
        if (form.branches[0] && !Branch(*form.branches[0], elseEnds, jumps))
            return false;
        const uint32_t afterElse = Current().assigned;
        ends = thenEnds && elseEnds;
        Current().assigned = thenEnds ? afterElse : elseEnds ? afterThen : afterThen & afterElse;
        for (size_t jump : jumps)
            out.statements_[jump].target = static_cast<int32_t>(out.statements_.size());
        // A jump to the end of the body, where nothing follows, would run
        // off it: the body's own Block refuses a body that does not end.
        return true;
    }

    static bool Operator(int32_t code, bool& comparison, XiFlatFunction::Op& op) {
        comparison = true;
        switch (code) {
        case kXiOpAdd:
            op = XiFlatFunction::kAdd;
            comparison = false;
            return true;
        case kXiOpSubtract:
            op = XiFlatFunction::kSubtract;
            comparison = false;
            return true;
        case kXiOpMultiply:
            op = XiFlatFunction::kMultiply;
            comparison = false;
            return true;
        case kXiOpRemainder:
            op = XiFlatFunction::kRemainder;
            comparison = false;
            return true;
        case kXiOpLessEqual:
            op = XiFlatFunction::kLessEqual;
            return true;
        case kXiOpGreaterEqual:
            op = XiFlatFunction::kGreaterEqual;
            return true;
        case kXiOpLess:
            op = XiFlatFunction::kLess;
            return true;
        case kXiOpGreater:
            op = XiFlatFunction::kGreater;
            return true;
        case kXiOpEqual:
            op = XiFlatFunction::kEqual;
            return true;
        case kXiOpNotEqual:
            op = XiFlatFunction::kNotEqual;
            return true;
        default:
            return false;
        }
    }

    void Append(XiFlatFunction::Op op, int32_t operand = 0) {
        Current().form->steps_.push_back({op, XiFlatFunction::kAdd, 0, operand});
    }

    // Whether the node is a literal of a LongInt number other than 0.
    static bool IsNonZeroNumber(const XiExprImp& node) {
        int32_t number = 0;
        return IsNumber(node, number) && number != 0;
    }

    // The steps of a node at stack depth depth: its number left on top.
    bool Expression(const XiExprImp& node, int32_t depth) {
        if (depth >= kMaxStack)
            return false;
        const int32_t code = node.GetTypeCode();
        if (IsClass<XiExprVariableImp>(node)) {
            const auto& variable = static_cast<const XiExprVariableImp&>(node);
            if (variable.GetKind() != XiExprVariableImp::kPlain || code != kXiTypeLongInt)
                return false;
            const int32_t slot = SlotOf(variable.GetVariableHandle().Get());
            // A local is read only where every way has assigned it.
            if (slot < 0 || (slot >= Current().form->slots_ && !(Current().assigned & LocalBit(slot))))
                return false;
            Append(XiFlatFunction::kSlot, slot);
            return true;
        }
        if (IsClass<XiExprValueImp>(node)) {
            const XiValue& value = static_cast<const XiExprValueImp&>(node).GetValue();
            int32_t number = 0;
            if (value.IsEmpty() || !value->PeekLongInt(number))
                return false;
            Append(XiFlatFunction::kNumber, number);
            return true;
        }
        if (IsClass<XiExprFunctionImp>(node))
            return code == kXiTypeLongInt && Call(static_cast<const XiExprFunctionImp&>(node), depth);
        if (const XiExprIdentifierImp* name = MemberOfThis(node)) {
            if (code != kXiTypeLongInt)
                return false;
            Append(XiFlatFunction::kSlot, MemberSlot(*name));
            return true;
        }
        if (!IsClass<XiExprBinaryImp>(node))
            return false;
        if (node.GetOperatorCode() == kXiOpAnd || node.GetOperatorCode() == kXiOpOr)
            return Logical(node, depth);
        bool comparison = false;
        XiFlatFunction::Op op{};
        if (!Operator(node.GetOperatorCode(), comparison, op) ||
            code != (comparison ? kXiTypeBoolean : kXiTypeLongInt))
            return false;
        XiExpr left, right;
        node.GetChild(left, 0);
        node.GetChild(right, 1);
        if (left.IsEmpty() || right.IsEmpty() || left->GetTypeCode() != kXiTypeLongInt ||
            right->GetTypeCode() != kXiTypeLongInt)
            return false;
        // Nothing in the form may fail: a remainder only by a literal that
        // is not 0.
        if (op == XiFlatFunction::kRemainder && !IsNonZeroNumber(*right.Get()))
            return false;
        int32_t literal = 0;
        if (IsNumber(*right.Get(), literal))
            return WithNumber(op, *left.Get(), literal, depth);
        if (!Expression(*right.Get(), depth) || !Expression(*left.Get(), depth + 1))
            return false;
        Append(op);
        return true;
    }

    // Whether the node is a literal of a LongInt number, and its number.
    static bool IsNumber(const XiExprImp& node, int32_t& number) {
        if (!IsClass<XiExprValueImp>(node))
            return false;
        const XiValue& value = static_cast<const XiExprValueImp&>(node).GetValue();
        return value.IsSet() && value->PeekLongInt(number);
    }

    // The operator over the left operand and a literal: one step after the
    // left operand's, or one step alone where the left operand is a slot.
    bool WithNumber(XiFlatFunction::Op op, const XiExprImp& left, int32_t literal, int32_t depth) {
        const size_t begin = Current().form->steps_.size();
        if (!Expression(left, depth))
            return false;
        std::vector<XiFlatFunction::Step>& steps = Current().form->steps_;
        XiFlatFunction::Step& last = steps.back();
        if (steps.size() == begin + 1 && last.op == XiFlatFunction::kSlot && last.operand >= 0 &&
            last.operand <= UINT16_MAX) {
            last = {XiFlatFunction::kSlotWithNumber, op, static_cast<uint16_t>(last.operand), literal};
            return true;
        }
        steps.push_back({XiFlatFunction::kWithNumber, op, 0, literal});
        return true;
    }

    // && or || over two flags: both sides computed, which the shortened
    // evaluation matches only where neither side calls a function (nothing
    // else in the form can fail or change anything).
    bool Logical(const XiExprImp& node, int32_t depth) {
        if (node.GetTypeCode() != kXiTypeBoolean)
            return false;
        XiExpr left, right;
        node.GetChild(left, 0);
        node.GetChild(right, 1);
        if (left.IsEmpty() || right.IsEmpty() || left->GetTypeCode() != kXiTypeBoolean ||
            right->GetTypeCode() != kXiTypeBoolean)
            return false;
        const size_t begin = Current().form->steps_.size();
        if (!Expression(*right.Get(), depth) || !Expression(*left.Get(), depth + 1))
            return false;
        const std::vector<XiFlatFunction::Step>& steps = Current().form->steps_;
        for (size_t i = begin; i < steps.size(); ++i)
            if (steps[i].op == XiFlatFunction::kFocus || steps[i].op == XiFlatFunction::kCall)
                return false;
        Append(node.GetOperatorCode() == kXiOpAnd ? XiFlatFunction::kAnd : XiFlatFunction::kOr);
        return true;
    }

    // A call of a function the form takes: its focus check, its actuals in
    // order (left on the stack), the call.
    bool Call(const XiExprFunctionImp& node, int32_t depth) {
        // A method's form calls nothing: its members stay in slots only
        // while nothing else can reach them.
        if (Current().self)
            return false;
        const XiResAction& statement = node.GetStatement();
        if (!node.IsPrepared()) {
            waiting_ = true;
            return false;
        }
        if (statement.IsEmpty() || typeid(*statement.Get()) != typeid(XiResActionUserFunctionImp))
            return false;
        auto& call = static_cast<XiResActionUserFunctionImp&>(*statement.Get());
        if (!Suits(call))
            return false;
        const XiFlatFunction* callee = Callee(call);
        if (!callee)
            return false;
        const int32_t count = call.argumentCount_;
        if (depth + count >= kMaxStack)
            return false;
        XiFlatFunction& out = *Current().form;
        const auto index = static_cast<int32_t>(out.calls_.size());
        out.calls_.push_back({callee, count});
        Append(XiFlatFunction::kFocus, index);
        for (int32_t i = 0; i < count; ++i) {
            if (!Expression(*call.actuals_.AtAs<XiExprImp>(i), depth + i))
                return false;
        }
        Append(XiFlatFunction::kCall, index);
        out.held_.emplace_back(statement.Get());
        return true;
    }

    // The form a call runs: the one being compiled for a call of itself,
    // else the called function's own (kept by its calls for this epoch, or
    // compiled now); null for a function being compiled further out.
    const XiFlatFunction* Callee(XiResActionUserFunctionImp& call) {
        if (call.sharedFrames_ == Current().store)
            return call.body_ == Current().body ? Current().form : nullptr;
        for (const Compiling* compiling : active_)
            if (compiling->store == call.sharedFrames_)
                return nullptr;
        XiResCallFrames& store = *call.sharedFrames_;
        if (store.flatEpoch != epoch_ || store.flatBody != call.body_) {
            const bool waitingBefore = waiting_;
            waiting_ = false;
            store.flat = Function(call);
            if (!waiting_) {
                store.flatBody = call.body_;
                store.flatEpoch = epoch_;
            }
            waiting_ = waiting_ || waitingBefore;
        }
        if (!store.flat)
            return nullptr;
        XiFlatFunction& form = *Current().form;
        form.callees_.push_back(store.flat);
        // The callee's checks are made by its form, which the call runs.
        for (XiResVariableContextImp* scope : store.flat->focusScopes_) {
            if (std::find(form.focusScopes_.begin(), form.focusScopes_.end(), scope) == form.focusScopes_.end())
                form.focusScopes_.push_back(scope);
        }
        return store.flat.get();
    }

    uint64_t epoch_;
    std::vector<Compiling*> active_;
    bool waiting_ = false;
};

std::shared_ptr<XiFlatFunction> XiFlatFunction::CompileMethod(const XiResActionImp& body,
                                                              const XiResVariableContextImp& scope,
                                                              const XiHandleArray& formals) {
    XiFlatCompiler compiler(XiFlatEpoch());
    return compiler.Method(body, scope, formals);
}

std::shared_ptr<XiFlatFunction> XiFlatFunction::Compile(XiResActionUserFunctionImp& call, bool& waiting) {
    XiFlatCompiler compiler(XiFlatEpoch());
    std::shared_ptr<XiFlatFunction> form = compiler.Function(call);
    waiting = !form && compiler.Waiting();
    return form;
}

bool XiFlatFunction::RunsQuietly(const XiExprFunctionImp& call) noexcept {
    return XiFlatCompiler::RunsQuietly(call);
}
