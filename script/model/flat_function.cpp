#include "script/model/flat_function.h"

#include <typeinfo>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_code.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "script/model/action_expression.h"
#include "script/model/action_group.h"
#include "script/model/expr_function.h"
#include "script/model/function_argument.h"
#include "script/model/user_function_call.h"
#include "script/model/variable_context.h"

namespace {

// Numbers on the stack of one expression: deeper trees take the general way.
constexpr int32_t kMaxStack = 32;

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

int32_t XiFlatFunction::Run(const int32_t* arguments) const {
    const Statement* statement = statements_.data();
    for (;;) {
        XiValidateFocusInline(focusScope_);
        const int32_t number = statement->leaves ? Leaves(steps_.data() + statement->begin,
                                                          statement->end - statement->begin, arguments)
                                                 : Evaluate(statement->begin, statement->end, arguments);
        if (statement->falseTarget < 0)
            return number;
        statement = number != 0 ? statement + 1 : statements_.data() + statement->falseTarget;
    }
}

int32_t XiFlatFunction::Binary(Op op, int32_t left, int32_t right) noexcept {
    const auto l = static_cast<uint32_t>(left), r = static_cast<uint32_t>(right);
    switch (op) {
    case kAdd:
        return Wrap(l + r);
    case kSubtract:
        return Wrap(l - r);
    case kMultiply:
        return Wrap(l * r);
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
    default:
        return left != right;
    }
}

inline int32_t XiFlatFunction::Leaves(const Step* steps, int32_t count, const int32_t* arguments) noexcept {
    const auto leaf = [arguments](const Step& step) {
        return step.op == kSlot ? arguments[step.operand] : step.operand;
    };
    // The right operand's step comes first (see Evaluate).
    return count == 1 ? leaf(steps[0]) : Binary(steps[2].op, leaf(steps[1]), leaf(steps[0]));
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

// Builds the flat forms of one function and of the functions it calls.
// Each function being compiled is listed, so that a cycle of calls between
// two functions is left to the general way (only a function's calls of
// itself point back into its own form).
class XiFlatCompiler {
public:
    explicit XiFlatCompiler(uint64_t epoch) : epoch_(epoch) {}
    // A call met was not bound yet.
    bool Waiting() const noexcept { return waiting_; }

    std::shared_ptr<XiFlatFunction> Function(XiResActionUserFunctionImp& call) {
        if (!Suits(call) || typeid(*call.body_) != typeid(XiResActionGroupImp))
            return nullptr;
        const XiResVariableContextImp& local = *call.localContext_;
        auto* group = static_cast<XiResActionGroupImp*>(call.body_);
        if (typeid(local) != typeid(XiResVariableContextImp) || !group->IsBare() ||
            group->GetScope()->GetParentPointer() != call.localContext_.Get())
            return nullptr;
        std::shared_ptr<XiFlatFunction> form(new XiFlatFunction());
        form->slots_ = call.argumentCount_;
        form->focusScope_ = group->GetScope();
        form->body_ = call.body_;
        form->held_.emplace_back(call.body_);
        Compiling compiling{form.get(), call.sharedFrames_, call.body_, {}};
        for (int32_t i = 0; i < call.formals_.GetCount(); ++i)
            compiling.variables.push_back(call.formals_.AtAs<XiResArgumentImp>(i)->GetVariable());
        active_.push_back(&compiling);
        const bool made = Branch(*group) && !form->statements_.empty();
        active_.pop_back();
        return made ? form : nullptr;
    }

private:
    // What one function's compilation needs at hand.
    struct Compiling {
        XiFlatFunction* form;
        const XiResCallFrames* store;
        const XiResActionImp* body;
        std::vector<const XiVariableImp*> variables; // the formals', by slot
    };

    static bool Suits(const XiResActionUserFunctionImp& call) { return call.TakesFlatForm(); }

    // Whether the steps from begin are a leaf or an operator over two.
    bool AreLeaves(int32_t begin) const {
        const std::vector<XiFlatFunction::Step>& steps = active_.back()->form->steps_;
        const auto isLeaf = [](const XiFlatFunction::Step& step) {
            return step.op == XiFlatFunction::kSlot || step.op == XiFlatFunction::kNumber;
        };
        const size_t count = steps.size() - static_cast<size_t>(begin);
        const auto* first = steps.data() + begin;
        return (count == 1 && isLeaf(first[0])) ||
               (count == 3 && isLeaf(first[0]) && isLeaf(first[1]) && first[2].op >= XiFlatFunction::kAdd &&
                first[2].op <= XiFlatFunction::kNotEqual);
    }

    Compiling& Current() { return *active_.back(); }

    // A group's statements, or a single statement standing for a branch;
    // the last one a Return, or an If whose branches both end so.
    bool Branch(const XiResActionImp& action) {
        bool ends = false;
        if (typeid(action) == typeid(XiResActionGroupImp)) {
            const auto& group = static_cast<const XiResActionGroupImp&>(action);
            const std::vector<XiCompactStatement>& forms = group.GetCompactForms();
            if (!group.IsBare() || forms.empty() || forms.size() != static_cast<size_t>(group.GetCount()))
                return false;
            for (const XiCompactStatement& form : forms)
                if (!Statement(form, ends))
                    return false;
            return ends;
        }
        const XiCompactStatement form = const_cast<XiResActionImp&>(action).GetCompactForm();
        return Statement(form, ends) && ends;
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
            out.statements_.push_back({begin, static_cast<int32_t>(out.steps_.size()), -1, AreLeaves(begin)});
            ends = true;
            return true;
        }
        if (form.kind != XiCompactStatement::kBranch || !form.branches[1] || !compact ||
            expression.Code.GetTypeCode() != kXiTypeBoolean || root.GetTypeCode() != kXiTypeBoolean ||
            !Expression(root, 0))
            return false;
        out.held_.emplace_back(expression.Bound.Get());
        const size_t index = out.statements_.size();
        out.statements_.push_back({begin, static_cast<int32_t>(out.steps_.size()), 0, AreLeaves(begin)});
        // The Then branch follows the If and never runs on into what comes
        // after it; false goes to the Else branch or past the Then branch.
        if (!Branch(*form.branches[1]))
            return false;
        out.statements_[index].falseTarget = static_cast<int32_t>(out.statements_.size());
        ends = form.branches[0] != nullptr;
        return !form.branches[0] || Branch(*form.branches[0]);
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
        Current().form->steps_.push_back({op, operand});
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
            const std::vector<const XiVariableImp*>& slots = Current().variables;
            for (size_t i = 0; i < slots.size(); ++i)
                if (slots[i] == variable.GetVariableHandle().Get()) {
                    Append(XiFlatFunction::kSlot, static_cast<int32_t>(i));
                    return true;
                }
            return false;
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
        if (!IsClass<XiExprBinaryImp>(node))
            return false;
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
        if (!Expression(*right.Get(), depth) || !Expression(*left.Get(), depth + 1))
            return false;
        Append(op);
        return true;
    }

    // A call of a function the form takes: its focus check, its actuals in
    // order (left on the stack), the call.
    bool Call(const XiExprFunctionImp& node, int32_t depth) {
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
        Current().form->callees_.push_back(store.flat);
        return store.flat.get();
    }

    uint64_t epoch_;
    std::vector<Compiling*> active_;
    bool waiting_ = false;
};

std::shared_ptr<XiFlatFunction> XiFlatFunction::Compile(XiResActionUserFunctionImp& call, bool& waiting) {
    XiFlatCompiler compiler(XiFlatEpoch());
    std::shared_ptr<XiFlatFunction> form = compiler.Function(call);
    waiting = !form && compiler.Waiting();
    return form;
}
