#include "script/model/user_function_call.h"

#include <algorithm>
#include <cassert>
#include <tuple>

#include "core/defs/resource_reader.h"
#include "core/expr/expr_code.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "script/model/action_errors.h"
#include "script/model/action_group.h"
#include "script/model/class_def.h"
#include "script/model/flat_function.h"
#include "script/model/function_argument.h"
#include "script/model/function_def.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/value_object.h"
#include "script/model/variable_context.h"

namespace {

XiResArgumentImp* FormalAt(const XiHandleArray& formals, int32_t i) {
    return formals.AtAs<XiResArgumentImp>(i);
}

XiExprImp* ActualAt(const XiHandleArray& actuals, int32_t i) {
    return i < actuals.GetCount() ? actuals.AtAs<XiExprImp>(i) : nullptr;
}

XiString ObjectText(const XiHandleArray& actuals) {
    XiString text;
    if (XiExprImp* object = ActualAt(actuals, 0))
        object->ToTextAs(text, kXiTextScript);
    return text;
}

void ReportRunTime(const XiResVariableContext& runtime, int32_t id, const XiString& a,
                   const XiString& b = XiString()) {
    XiString message;
    LookupString(message, id, a, b);
    if (runtime.IsSet())
        runtime->GetErrors()->Report(kXiErrRunTime, message);
}

XiString Qualified(const XiString& className, const XiString& function) {
    XiString text = className;
    text.AppendText("::");
    text.Append(function);
    return text;
}

// The script class a class definition is; null for other kinds.
XiResClassDefImp* ScriptClassOf(XiValueObjectDefImp* classDef) {
    return classDef && classDef->IsKindOf(XiResClassDefImp::StaticTypeId())
               ? static_cast<XiResClassDefImp*>(classDef)
               : nullptr;
}

XiResClassDefImp* ClassOfType(const XiValueType& type) {
    return ScriptClassOf(type.IsSet() ? type->GetClassDefPointer() : nullptr);
}

} // namespace

XiResActionUserFunctionImp::XiResActionUserFunctionImp(XiResourceImp& callReader,
                                                       const XiValueType& resultType,
                                                       const XiResVariableContext& localContext,
                                                       XiResActionImp* body, int32_t argumentCount,
                                                       const XiString& name, const XiResNode& bodyNode,
                                                       const XiHandleArray& arguments, bool methodCall)
    : localContext_(localContext), body_(body), methodCall_(methodCall ? 1 : 0),
      argumentCount_(argumentCount), name_(name), bodyNode_(bodyNode) {
    // The name never changes: tested once instead of on every call.
    constructorOrDestructor_ = name_.Equals(XiString("Constructor")) || name_.Equals(XiString("Destructor"));
    SetResultType(resultType);
    for (int32_t i = 0; i < arguments.GetCount(); ++i) {
        XiResArgument copy;
        arguments.AtAs<XiResArgumentImp>(i)->Clone(copy);
        formals_.Append(copy);
    }
    while (callReader.Next()) {
        const int32_t position = callReader.GetKeywordId();
        if (position < 1)
            continue;
        while (actuals_.GetCount() < position)
            actuals_.Append(XiHandleBase());
        XiExpr actual = callReader.GetValue();
        XiExpr copy;
        if (actual.IsSet())
            actual->Clone(copy);
        actuals_.At(position - 1) = copy;
    }
    while (actuals_.GetCount() < formals_.GetCount())
        actuals_.Append(XiHandleBase());
}

XiResActionUserFunctionImp::XiResActionUserFunctionImp(const XiResActionUserFunctionImp& other)
    : XiResActionImp(other), localContext_(other.localContext_), body_(other.body_),
      methodCall_(other.methodCall_), qualified_(other.qualified_), argumentCount_(other.argumentCount_),
      name_(other.name_), bodyNode_(other.bodyNode_),
      constructorOrDestructor_(other.constructorOrDestructor_), sharedFrames_(other.sharedFrames_) {
    for (int32_t i = 0; i < other.actuals_.GetCount(); ++i) {
        XiExpr copy;
        if (XiExprImp* actual = other.actuals_.AtAs<XiExprImp>(i))
            actual->Clone(copy);
        actuals_.Append(copy);
    }
    for (int32_t i = 0; i < other.formals_.GetCount(); ++i) {
        XiResArgument copy;
        FormalAt(other.formals_, i)->Clone(copy);
        formals_.Append(copy);
    }
}

int32_t XiResActionUserFunctionImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                              const XiExprContext& lookup) {
    for (int32_t i = 0; i < actuals_.GetCount(); ++i) {
        if (XiExprImp* actual = actuals_.AtAs<XiExprImp>(i)) {
            const int32_t answer = actual->DependsOn(list, context, lookup);
            if (answer != 0)
                return answer;
        }
    }
    return body_ ? body_->DependsOn(list, context, lookup) : 0;
}

void XiResActionUserFunctionImp::Bind(const XiResVariableContext& context) {
    if (bound_)
        XiNextFlatEpoch();
    bound_ = 1;
    const bool constructor = name_.Equals(XiString("Constructor"));
    const int32_t pairs = std::min(actuals_.GetCount(), formals_.GetCount());
    for (int32_t i = 0; i < pairs; ++i) {
        XiResArgumentImp* formal = FormalAt(formals_, i);
        XiExpr actual(actuals_.AtAs<XiExprImp>(i));
        if (!constructor) {
            formal->ResolveClassName(localContext_);
            formal->BindActual(actual, context);
        } else if (i == 0) {
            formal->BindActual(actual, context);
        } else {
            const XiResVariableContext parent(context->GetParentContext());
            if (parent.IsEmpty())
                continue;
            formal->BindActual(actual, parent);
            if (parent->GetErrors()->GetCode() != 0) {
                XiError notes;
                GetActionNoteErrors(notes);
                if (notes.IsSet())
                    parent->GetErrors()->ForwardTo(notes);
                parent->GetErrors()->Clear();
            }
        }
        actuals_.At(i) = actual;
    }
    actualCodes_.clear();
    actualCodes_.resize(static_cast<size_t>(pairs));
    for (int32_t i = 0; i < pairs; ++i) {
        const XiExpr actual(actuals_.AtAs<XiExprImp>(i));
        XiExprCode& code = actualCodes_[static_cast<size_t>(i)];
        // Only a pure number: its general pass may follow a compact run.
        if (code.Compile(actual) && (code.GetTypeCode() != kXiTypeLongInt || code.HasSideEffect()))
            code.Clear();
    }
    // A plain call whose actuals all have compact forms may run the flat
    // form with their numbers.
    flatCompact_ = TakesFlatForm();
    for (int32_t i = 0; flatCompact_ && i < pairs; ++i)
        flatCompact_ = HasCompactForm(ActualAt(actuals_, i), i);
}

ExecuteStatus XiResActionUserFunctionImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    XiValidateFocusInline(context);
    if (methodCall_ && !IsConstructorOrDestructor())
        return MethodCall(context, result);
    if (!body_)
        return kXiExecuteGoOn;
    if (body_->IsExecuting())
        return RecursiveCall(context, result);
    return PlainCall(context, result);
}

[[gnu::always_inline]] inline int32_t
XiResActionUserFunctionImp::PassArguments(const XiHandleArray& formals, const XiResVariableContext& scope,
                                          const XiResVariableContext& runtime, int32_t first, int32_t end) {
    int32_t failure = 0;
    const int32_t pairs = std::min(argumentCount_, std::min(actuals_.GetCount(), formals.GetCount()));
    for (int32_t i = first; i < pairs && i < end; ++i) {
        int32_t status = 0;
        XiExprImp* actual = ActualAt(actuals_, i);
        if (PassCompact(FormalAt(formals, i), actual, i) ||
            FormalAt(formals, i)->PassVariableReference(actual))
            continue;
        FormalAt(formals, i)->PassActual(XiExpr(actual), scope, runtime, status);
        if (failure == 0)
            failure = status;
    }
    return failure;
}

[[gnu::always_inline]] inline bool XiResActionUserFunctionImp::HasCompactForm(const XiExprImp* actual,
                                                                              int32_t index) const noexcept {
    if (static_cast<size_t>(index) >= actualCodes_.size())
        return false;
    const XiExprCode& code = actualCodes_[static_cast<size_t>(index)];
    return code.IsSet() && code.GetRoot() == actual;
}

[[gnu::always_inline]] inline bool XiResActionUserFunctionImp::PassCompact(XiResArgumentImp* formal,
                                                                           XiExprImp* actual, int32_t index) {
    int32_t number = 0;
    if (!HasCompactForm(actual, index) || !actualCodes_[static_cast<size_t>(index)].Run(number))
        return false;
    return formal->PassNumber(number);
}

[[gnu::always_inline]] inline void
XiResActionUserFunctionImp::UndoArguments(const XiHandleArray& formals, const XiResVariableContext& scope,
                                          const XiResVariableContext& runtime) {
    const int32_t pairs = std::min(actuals_.GetCount(), formals.GetCount());
    for (int32_t i = 0; i < pairs; ++i) {
        XiResArgumentImp* formal = FormalAt(formals, i);
        XiExprImp* actual = ActualAt(actuals_, i);
        // Every by-reference argument gets its own value back, scalars too:
        // otherwise a later call that omits it would reset the caller's value.
        if (formal->IsByReference())
            formal->RestoreVariable(XiExpr(actual), scope, runtime);
        // A tree with a compact form has only plain variables, literals and
        // operators, none of which lets anything go.
        if (actual && !HasCompactForm(actual, i))
            actual->Release();
        // Only an object held by a declared variable that is no reference is
        // let go; the value is asked first, as most arguments hold no object.
        XiVariableImp* variable = scope->VariablePointerAt(i);
        if (!variable)
            continue;
        const XiValue& value = variable->GetValueHandle();
        if (value.IsEmpty() || value->GetTypeCode() != kXiTypeObject || !value->IsInitialised() ||
            !variable->IsKindOf(XiResVariableImp::StaticTypeId()) ||
            static_cast<XiResVariableImp*>(variable)->IsReferenceVariable())
            continue;
        XiHandle<XiValueObjectImp> object = value->GetObject();
        if (object.IsSet())
            object->ReleaseScriptReference();
    }
}

[[gnu::always_inline]] inline void XiResActionUserFunctionImp::ReportMissingReturn(const XiValue& result,
                                                                                   ExecuteStatus status) {
    (void)result;
    if (GetResultType().IsEmpty() || status == kXiExecuteReturn)
        return;
    XiString message;
    LookupString(message, kXiMsgMissingReturn, name_);
    ReportActionNote(kXiErrRunTime, message);
}

namespace {

// Flat runs under way: a form is not compiled again while one may run.
int32_t gFlatRuns = 0;

// The most arguments a flat call passes.
constexpr int32_t kMaxFlatSlots = 16;

} // namespace

void XiResActionUserFunctionImp::RenewFlat(XiResCallFrames& store, uint64_t epoch) {
    if (gFlatRuns != 0)
        return;
    store.flat.reset();
    if (store.flatWait > 0) {
        --store.flatWait;
        return;
    }
    bool waiting = false;
    store.flat = XiFlatFunction::IsEnabled() ? XiFlatFunction::Compile(*this, waiting) : nullptr;
    if (waiting) {
        store.flatWait = 1u << std::min<uint32_t>(store.flatTries++, 16);
        return;
    }
    store.flatEpoch = epoch;
    store.flatBody = body_;
}

bool XiResActionUserFunctionImp::TakesFlatForm() const noexcept {
    const int32_t count = argumentCount_;
    if (methodCall_ || constructorOrDestructor_ || !body_ || !sharedFrames_ ||
        GetResultTypeCode() != kXiTypeLongInt || count > kMaxFlatSlots || formals_.GetCount() != count ||
        actuals_.GetCount() != count)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const XiResArgumentImp* formal = FormalAt(formals_, i);
        if (!ActualAt(actuals_, i) || formal->IsByReference() || !formal->GetVariable() ||
            formal->GetType().IsEmpty() || formal->GetType()->GetTypeCode() != kXiTypeLongInt)
            return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool XiResActionUserFunctionImp::RunFlatForm(const XiValue* result,
                                                                           int32_t& number) {
    XiResCallFrames& store = *sharedFrames_;
    const uint64_t epoch = XiFlatEpoch();
    if (store.flatEpoch != epoch || store.flatBody != body_) {
        RenewFlat(store, epoch);
        if (store.flatEpoch != epoch || store.flatBody != body_)
            return false;
    }
    const XiFlatFunction* flat = store.flat.get();
    if (!flat || !XiFlatFunction::IsEnabled() || flat->GetSlotCount() != argumentCount_ ||
        (result && (result->IsEmpty() || (*result)->GetTypeCode() != kXiTypeLongInt)))
        return false;
    // What the body group checks and sets up around its statements: its
    // scope linked under the local one, with the locals the form has slots
    // for (their values the form's own), no error pending there.
    XiResVariableContextImp* scope = flat->GetScope();
    if (scope->GetParentPointer() != localContext_.Get() ||
        scope->GetVariableCount() != flat->GetLocalCount() || scope->HasPendingError())
        return false;
    // The arguments as the general pass computes them. The argument
    // variables are left alone: only the body reads them, and the flat form
    // reads the slots instead (every general call passes all of them anew).
    const int32_t count = argumentCount_;
    int32_t numbers[kMaxFlatSlots];
    for (int32_t i = 0; i < count; ++i) {
        if (!actualCodes_[static_cast<size_t>(i)].Run(numbers[i]))
            return false;
    }
    ++gFlatRuns;
    body_->SetExecuting(true);
    number = flat->RunCalled(numbers);
    body_->SetExecuting(false);
    --gFlatRuns;
    return true;
}

[[gnu::always_inline]] inline bool XiResActionUserFunctionImp::RunFlat(const XiValue& result) {
    int32_t number = 0;
    if (!RunFlatForm(&result, number))
        return false;
    (void)result->StoreLongInt(number);
    return true;
}

bool XiResActionUserFunctionImp::RunFlatNumber(const XiResVariableContext& context, int32_t& number) {
    // Execute's way to MethodCall's compact run or to PlainCall's flat run:
    // a focus check that has a target to validate is left to Execute, as is
    // any other way.
    if (GetResultType().IsEmpty() || GetResultType()->GetTypeCode() != kXiTypeLongInt ||
        (context.IsSet() && context->FocusTarget()))
        return false;
    if (methodCall_)
        return !IsConstructorOrDestructor() && RunCompactMethod(context, nullptr, number);
    if (!flatCompact_ || body_->IsExecuting())
        return false;
    // A form to compile again is left to the general call too, which
    // counts its calls towards the next try as it always does.
    const XiResCallFrames& store = *sharedFrames_;
    if (store.flatEpoch != XiFlatEpoch() || store.flatBody != body_)
        return false;
    localContext_->SetOuterContext(context);
    return RunFlatForm(nullptr, number);
}

ExecuteStatus XiResActionUserFunctionImp::PlainCall(const XiResVariableContext& context,
                                                    const XiValue& result) {
    localContext_->SetOuterContext(context);
    if (flatCompact_ && RunFlat(result))
        return kXiExecuteGoOn;
    // The body counts as running while the arguments are passed: an actual
    // that calls this function again (directly or through another one)
    // then passes into a fresh scope, as a call from the running body does,
    // instead of overwriting the arguments passed before it. Not for a
    // constructor or a destructor: a body built afresh from their node
    // lacks the base class's construct statements that their kept body
    // holds. (The flag was clear, the body not running: cleared after.)
    body_->SetExecuting(!IsConstructorOrDestructor());
    const int32_t failure = PassArguments(formals_, localContext_, context, 0, argumentCount_);
    body_->SetExecuting(false);
    if (failure == 0) {
        const ExecuteStatus status = body_->Execute(localContext_, result);
        ReportMissingReturn(result, status);
    } else if (context.IsSet() && context->GetErrors()->GetCode() != 0 && IsConstructorOrDestructor()) {
        XiError notes;
        GetActionNoteErrors(notes);
        if (notes.IsSet())
            context->GetErrors()->ForwardTo(notes);
    }
    UndoArguments(formals_, localContext_, context);
    return kXiExecuteGoOn;
}

void XiResActionUserFunctionImp::MakeFreshScope(XiResVariableContext& scope, XiHandleArray& formals,
                                                bool method) {
    XiResFunctionDefImp::MakeLocalContext(scope);
    scope->SetMethodContext(method || localContext_->IsMethodContext());
    if (XiResScopeImp* parent = localContext_->GetParentPointer())
        scope->SetParent(XiResScope(parent));
    for (int32_t i = 0; i < formals_.GetCount(); ++i) {
        XiResArgument copy;
        FormalAt(formals_, i)->Clone(copy);
        copy->DeclareVariable(scope);
        formals.Append(copy);
    }
}

[[gnu::always_inline]] inline std::unique_ptr<XiResActionUserFunctionImp::Frame>
XiResActionUserFunctionImp::TakeFrame(bool method) {
    XiResCallFrames& frames = sharedFrames_ ? *sharedFrames_ : ownFrames_;
    std::vector<std::unique_ptr<Frame>>& idle = frames.idle[method ? 1 : 0];
    if (idle.empty()) {
        auto frame = std::make_unique<Frame>();
        MakeFreshScope(frame->scope, frame->formals, method);
        return frame;
    }
    std::unique_ptr<Frame> frame = std::move(idle.back());
    idle.pop_back();
    frame->scope->SetMethodContext(method || localContext_->IsMethodContext());
    XiResScopeImp* parent = localContext_->GetParentPointer();
    if (frame->scope->GetParentPointer() != parent)
        frame->scope->SetParent(XiResScope(parent));
    return frame;
}

[[gnu::always_inline]] inline void XiResActionUserFunctionImp::KeepFrame(std::unique_ptr<Frame> frame,
                                                                         bool method) {
    // A kept scope stays among its parent's children, which only the
    // parent's destruction walks (and unlinks it then): linking it anew at
    // every call would search that list twice.
    if (frame->body.IsSet())
        (sharedFrames_ ? *sharedFrames_ : ownFrames_).idle[method ? 1 : 0].push_back(std::move(frame));
    else
        frame->scope->SetParent(XiResScope());
}

namespace {

// The type objects of the formals' values as passed: what binding a body
// against them depends on (a by-reference argument carries its caller's).
std::vector<XiValueType> ArgumentTypes(const XiHandleArray& formals) {
    std::vector<XiValueType> types;
    types.reserve(static_cast<size_t>(formals.GetCount()));
    for (int32_t i = 0; i < formals.GetCount(); ++i) {
        XiResVariableImp* variable = formals.AtAs<XiResArgumentImp>(i)->GetVariable();
        if (variable && variable->GetValueHandle().IsSet())
            types.push_back(variable->GetValueHandle()->GetType());
        else
            types.emplace_back();
    }
    return types;
}

// The type object the formal's value holds as passed; null when none.
XiValueTypeImp* PassedType(const XiHandleArray& formals, int32_t i) {
    XiResVariableImp* variable = formals.AtAs<XiResArgumentImp>(i)->GetVariable();
    return variable && variable->GetValueHandle().IsSet() ? variable->GetValueHandle()->GetType().Get()
                                                          : nullptr;
}

// Whether the formals hold the types a body was built for, as ArgumentTypes
// would give them (without making the list on every call): the same type
// object, or Object types of the same class, since a method's "this" is
// given a type of its own class for every call.
[[gnu::always_inline]] inline bool SameTypes(const std::vector<XiValueType>& built,
                                             const XiHandleArray& formals) {
    if (built.size() != static_cast<size_t>(formals.GetCount()))
        return false;
    for (size_t i = 0; i < built.size(); ++i) {
        const XiValueTypeImp* a = built[i].Get();
        const XiValueTypeImp* b = PassedType(formals, static_cast<int32_t>(i));
        if (a == b)
            continue;
        if (!a || !b || a->GetTypeCode() != kXiTypeObject || b->GetTypeCode() != kXiTypeObject ||
            a->GetClassDefPointer() != b->GetClassDefPointer())
            return false;
    }
    return true;
}

// The compact method call's checks of the body its idle frame keeps: built
// for "this" of the class (its type replaced for the call) and the
// arguments' own types, each argument after "this" a number.
[[gnu::always_inline]] inline bool BuiltForTheCall(const XiResCallFrame& frame,
                                                   const XiHandle<XiValueObjectDefImp>& held, int32_t count) {
    const XiValueTypeImp* builtThis = frame.argumentTypes[0].Get();
    if (!builtThis || builtThis->GetTypeCode() != kXiTypeObject ||
        builtThis->GetClassDefPointer() != held.Get())
        return false;
    for (int32_t i = 1; i < count; ++i) {
        XiResArgumentImp* formal = FormalAt(frame.formals, i);
        if (!formal->TakesNumber() ||
            frame.argumentTypes[static_cast<size_t>(i)].Get() != PassedType(frame.formals, i))
            return false;
    }
    return true;
}

// Whether nothing has been reported to the receiver since its state was
// taken: a group counts its errors, a plain receiver keeps the last code.
struct QuietCheck {
    explicit QuietCheck(const XiError& receiver) : receiver_(receiver) {
        if (receiver_.IsEmpty())
            return;
        code_ = receiver_->GetCode();
        if (receiver_.HoldsKind<XiErrorGroupImp>())
            count_ = static_cast<XiErrorGroupImp*>(receiver_.Get())->GetErrorCount();
    }
    bool StillQuiet() const {
        if (receiver_.IsEmpty())
            return true;
        if (receiver_.HoldsKind<XiErrorGroupImp>())
            return static_cast<XiErrorGroupImp*>(receiver_.Get())->GetErrorCount() == count_ &&
                   receiver_->GetCode() == code_;
        return code_ == 0 && receiver_->GetCode() == 0;
    }

private:
    XiError receiver_;
    int32_t code_ = 0;
    int32_t count_ = 0;
};

} // namespace

[[gnu::always_inline]] inline ExecuteStatus
XiResActionUserFunctionImp::RunFreshBody(Frame& frame, const XiResNode& bodyNode,
                                         const XiHandle<XiValueObjectDefImp>& objectClass,
                                         const XiResVariableContext& runtime, const XiValue& result) {
    if (frame.body.IsSet() && frame.bodyNode.SameObject(bodyNode) &&
        frame.objectClass.SameObject(objectClass) && SameTypes(frame.argumentTypes, frame.formals)) {
        const ExecuteStatus status = frame.body->Execute(frame.scope, result);
        ReportMissingReturn(result, status);
        return status;
    }
    return BuildAndRunBody(frame, bodyNode, objectClass, runtime, result);
}

ExecuteStatus XiResActionUserFunctionImp::BuildAndRunBody(Frame& frame, const XiResNode& bodyNode,
                                                          const XiHandle<XiValueObjectDefImp>& objectClass,
                                                          const XiResVariableContext& runtime,
                                                          const XiValue& result) {
    const XiResVariableContext& scope = frame.scope;
    frame.body.Reset();
    std::vector<XiValueType> types = ArgumentTypes(frame.formals);
    const XiError errors = runtime.IsSet() ? runtime->GetErrors() : XiError();
    XiError notes;
    GetActionNoteErrors(notes);
    const QuietCheck errorsQuiet(errors), notesQuiet(notes), scopeQuiet(scope->GetErrors());
    XiResourceImp reader(bodyNode, errors);
    XiResAction body;
    MakeGroupAction(body, reader, scope);
    if (body.IsEmpty())
        return kXiExecuteGoOn;
    body->Bind(scope);
    // A build that reported something is not kept: building again reports
    // it again, as every such call does.
    if (errors.IsSet() && errorsQuiet.StillQuiet() && notesQuiet.StillQuiet() && scopeQuiet.StillQuiet()) {
        frame.body = body;
        frame.bodyNode = bodyNode;
        frame.objectClass = objectClass;
        frame.argumentTypes = std::move(types);
    }
    const ExecuteStatus status = body->Execute(scope, result);
    ReportMissingReturn(result, status);
    return status;
}

[[gnu::always_inline]] inline ExecuteStatus
XiResActionUserFunctionImp::RecursiveCall(const XiResVariableContext& context, const XiValue& result) {
    std::unique_ptr<Frame> frame = TakeFrame(false);
    // The frame is this call's alone until it is kept again: its scope
    // stays held without a handle of its own.
    const XiResVariableContext& scope = frame->scope;
    scope->SetOuterContext(context);
    if (PassArguments(frame->formals, scope, context, 0, argumentCount_) == 0)
        (void)RunFreshBody(*frame, bodyNode_, XiHandle<XiValueObjectDefImp>(), context, result);
    UndoArguments(frame->formals, scope, context);
    KeepFrame(std::move(frame), false);
    return kXiExecuteGoOn;
}

// Out of line: inlined into Execute it leaves RunMethod a call of its own,
// which costs a method call more than this call saves.
[[gnu::noinline]] ExecuteStatus XiResActionUserFunctionImp::MethodCall(const XiResVariableContext& context,
                                                                       const XiValue& result) {
    int32_t number = 0;
    if (RunCompactMethod(context, &result, number)) {
        (void)result->StoreLongInt(number);
        return kXiExecuteGoOn;
    }
    std::unique_ptr<Frame> frame = TakeFrame(true);
    const XiResVariableContext scope = frame->scope;
    const XiHandleArray& formals = frame->formals;
    scope->SetOuterContext(context);
    ExecuteStatus status = kXiExecuteGoOn;
    // The object first: a value that does not suit the class is reported
    // before the other arguments are evaluated.
    int32_t failure = PassArguments(formals, scope, context, 0, 1);
    XiResArgumentImp* self = formals.GetCount() > 0 ? FormalAt(formals, 0) : nullptr;
    XiExprImp* objectExpression = ActualAt(actuals_, 0);
    if (failure == kXiPassRefused) {
        XiValueType type;
        if (qualified_ && self)
            type = self->GetType();
        else if (objectExpression)
            objectExpression->GetType(type);
        XiResClassDefImp* cls = ClassOfType(type);
        ReportRunTime(context, kXiMsgMemberNotSuited, Qualified(cls ? cls->Name() : XiString(), name_),
                      ObjectText(actuals_));
        UndoArguments(formals, scope, context);
        KeepFrame(std::move(frame), true);
        return kXiExecuteAbort;
    }
    const int32_t rest = PassArguments(formals, scope, context, 1, argumentCount_);
    if (failure == 0)
        failure = rest;
    XiResVariableImp* thisVariable = self ? self->GetVariable() : nullptr;
    const XiValue thisValue = thisVariable ? thisVariable->GetValueHandle() : XiValue();
    XiHandle<XiValueObjectImp> object;
    if (thisValue.IsSet() && thisValue->IsInitialised())
        object = thisValue->GetObject();
    if (failure == kXiPassNoValue || object.IsEmpty()) {
        ReportRunTime(context, kXiMsgNoObject, ObjectText(actuals_));
        status = kXiExecuteAbort;
    } else if (failure == 0) {
        status = RunMethod(object, self, thisValue, *frame, context, result);
    }
    UndoArguments(formals, scope, context);
    KeepFrame(std::move(frame), true);
    return status;
}

namespace {

// Out of line: the compile is rare, the check before it in line at each call.
[[gnu::noinline]] void CompileMethodForm(XiResCallFrame& frame, uint64_t epoch) {
    frame.flat = XiFlatFunction::CompileMethod(*frame.body, *frame.scope, frame.formals);
    frame.flatEpoch = epoch;
    frame.flatBody = frame.body.Get();
}

} // namespace

[[gnu::always_inline]] inline const XiFlatFunction* XiResActionUserFunctionImp::MethodForm(Frame& frame,
                                                                                           uint64_t epoch) {
    if (frame.flatEpoch != epoch || frame.flatBody != frame.body.Get()) [[unlikely]]
        CompileMethodForm(frame, epoch);
    return frame.flat.get();
}

[[gnu::always_inline]] inline bool
XiResActionUserFunctionImp::RunCompactMethod(const XiResVariableContext& context, const XiValue* result,
                                             int32_t& number) {
    // Each check stands for a step of the general way that would go
    // otherwise than the form: asked in that way's order, before anything
    // is changed.
    const int32_t count = argumentCount_;
    std::vector<std::unique_ptr<Frame>>& idle = (sharedFrames_ ? *sharedFrames_ : ownFrames_).idle[1];
    if (qualified_ || idle.empty() || gFlatRuns != 0 || !XiFlatFunction::IsEnabled() || count < 1 ||
        count > kMaxFlatSlots || actuals_.GetCount() != count ||
        (result && (result->IsEmpty() || (*result)->GetTypeCode() != kXiTypeLongInt)) ||
        GetResultTypeCode() != kXiTypeLongInt)
        return false;
    // The frame the general way would take, with a body kept for the
    // method's class, its scope linked where that way leaves it.
    Frame& frame = *idle.back();
    if (frame.body.IsEmpty() || frame.formals.GetCount() != count ||
        frame.argumentTypes.size() != static_cast<size_t>(count) || !frame.scope->IsMethodContext() ||
        frame.scope->GetParentPointer() != localContext_->GetParentPointer())
        return false;
    // "this": a plain variable passed by reference, holding a live object
    // of the class in which the call last found the method itself.
    XiExprImp* objectExpression = ActualAt(actuals_, 0);
    XiResArgumentImp* self = FormalAt(frame.formals, 0);
    // The class is asked once for the pass's check and the memo's.
    const XiValueImp* thisValue = self->PlainReferenceValue(objectExpression);
    if (!thisValue || thisValue->GetTypeCode() != kXiTypeObject)
        return false;
    XiValueObjectImp* object = thisValue->IsInitialised() ? thisValue->GetObjectPointer() : nullptr;
    if (!object || object->GetScriptRefs() == 0)
        return false;
    XiHandle<XiValueObjectDefImp> held;
    object->GetClass(held);
    if (held.IsEmpty() || !self->AcceptsObject(*thisValue, held.Get()))
        return false;
    // The memo's class itself (a script class: no kind test needed).
    const XiResClassDefImp* start = memoClass_;
    const uint64_t epoch = XiFlatEpoch();
    if (!start || held.Get() != static_cast<const XiValueObjectDefImp*>(start) || epoch != memoEpoch_ ||
        start->MemberContext().Get() != memoScope_ ||
        memoScope_->FunctionPointerAt(memoIndex_) != memoMethod_)
        return false;
    XiResNode bodyNode;
    memoMethod_->GetBodyNode(bodyNode);
    if (bodyNode.IsEmpty() || !frame.bodyNode.SameObject(bodyNode) || !frame.objectClass.SameObject(held))
        return false;
    // The formal's own value, given back after a general call, holds no
    // object that the call would let go of (a reference variable lets go
    // of none).
    const XiResVariableImp* thisVariable = self->GetVariable();
    const XiValueImp* ownThis = thisVariable->GetValueHandle().Get();
    if (!thisVariable->IsReferenceVariable() && ownThis && ownThis->GetTypeCode() == kXiTypeObject &&
        ownThis->IsInitialised() && ownThis->GetObjectPointer())
        return false;
    if (!BuiltForTheCall(frame, held, count))
        return false;
    const XiFlatFunction* flat = MethodForm(frame, epoch);
    if (!flat || flat->GetSlotCount() != count - 1)
        return false;
    // What the body group checks and sets up around its statements (see
    // RunFlat); no focus check that could run script between them, which
    // could change the members the slots hold.
    XiResVariableContextImp* scope = flat->GetScope();
    if (scope->GetParentPointer() != frame.scope.Get() ||
        scope->GetVariableCount() != flat->GetLocalCount() || scope->HasPendingError() ||
        scope->FocusTarget())
        return false;
    // The arguments as the general pass computes them (each pure), then
    // the members, each a LongInt of its own with a number.
    int32_t slots[kMaxFlatSlots];
    for (int32_t i = 1; i < count; ++i) {
        if (!HasCompactForm(ActualAt(actuals_, i), i) ||
            !actualCodes_[static_cast<size_t>(i)].Run(slots[i - 1]))
            return false;
    }
    const int32_t members = flat->GetMemberCount();
    const int32_t base = count - 1 + flat->GetLocalCount();
    if (base + members > kMaxFlatSlots)
        return false;
    XiValueImp* memberValues[kMaxFlatSlots];
    for (int32_t i = 0; i < members; ++i) {
        XiValueImp* value = XiExprCode::PlainMemberValue(*object, flat->MemberName(i));
        if (!value || !value->PeekLongInt(slots[base + i]))
            return false;
        // A hand loop: a body reads a member or two, too few for a search's
        // set-up to pay.
        for (int32_t j = 0; j < i; ++j) {
            if (memberValues[j] == value)
                return false;
        }
        memberValues[i] = value;
    }
    frame.scope->SetOuterContext(context);
    ++gFlatRuns;
    frame.body->SetExecuting(true);
    number = flat->RunMethod(slots, memberValues);
    frame.body->SetExecuting(false);
    --gFlatRuns;
    return true;
}

ExecuteStatus XiResActionUserFunctionImp::RunMethod(const XiHandle<XiValueObjectImp>& object,
                                                    XiResArgumentImp* self, const XiValue& thisValue,
                                                    Frame& frame, const XiResVariableContext& context,
                                                    const XiValue& result) {
    XiHandle<XiValueObjectDefImp> held;
    object->GetClass(held);
    XiResClassDefImp* start = qualified_ && self ? ClassOfType(self->GetType()) : ScriptClassOf(held.Get());
    XiResFunctionDef method;
    XiResClassDefImp* owner = start;
    const uint64_t epoch = XiFlatEpoch();
    if (start && start == memoClass_ && epoch == memoEpoch_ && start->MemberContext().Get() == memoScope_ &&
        memoScope_->FunctionPointerAt(memoIndex_) == memoMethod_) {
        method = XiResFunctionDef(memoMethod_);
    } else {
        for (; owner && method.IsEmpty(); owner = method.IsEmpty() ? owner->GetBaseClass() : owner)
            owner->FindMethod(method, name_);
        if (method.IsEmpty())
            return kXiExecuteGoOn;
        memoClass_ = nullptr;
        const XiResVariableContextImp* scope = owner == start ? start->MemberContext().Get() : nullptr;
        const int32_t index = scope ? scope->FindFunctionIndex(name_) : -1;
        if (index >= 0 && scope->FunctionPointerAt(index) == method.Get()) {
            memoClass_ = start;
            memoScope_ = scope;
            memoMethod_ = method.Get();
            memoIndex_ = index;
            memoEpoch_ = epoch;
        }
    }
    XiResNode bodyNode;
    method->GetBodyNode(bodyNode);
    if (bodyNode.IsEmpty()) {
        if (!missingBodyReported_)
            ReportRunTime(context, kXiMsgNotAScriptMethod, Qualified(owner->Name(), name_));
        missingBodyReported_ = 1;
        return kXiExecuteAbort;
    }
    if (object->GetScriptRefs() == 0 && !object->IsInDestructor()) {
        XiString message;
        LookupString(message, kXiMsgObjectGone, name_, ObjectText(actuals_));
        ReportActionNote(kXiErrRunTime, message);
        return kXiExecuteAbort;
    }
    const XiValueType savedType = thisValue->GetType();
    thisValue->ReplaceType(frame.ThisType(held.Get()));
    (void)RunFreshBody(frame, bodyNode, held, context, result);
    thisValue->ReplaceType(savedType);
    return kXiExecuteGoOn;
}

namespace {

// What can be told of a type object: a kept one serves again only while it
// reads as it did when it was made.
auto TypeState(const XiValueTypeImp& type) {
    return std::make_tuple(type.GetName().GetLength(), type.GetTypeCode(), type.GetLength(),
                           type.GetDecimals(), type.HasExplicitWidth(), type.GetGeneralFormat(),
                           type.GetInitiallyNull(), type.GetElementType().Get(), type.GetClassDefPointer());
}

} // namespace

[[gnu::noinline]] XiResCallFrame::~XiResCallFrame() = default;

const XiValueType& XiResCallFrame::ThisType(XiValueObjectDefImp* classDef) {
    // The type a method's "this" takes for one call is new to that call:
    // one that only the frame holds, unchanged, for the same class, cannot
    // be told from a new one. Anything that kept it or changed it gets its
    // own, and the frame makes another.
    if (thisType.IsEmpty() || thisType->GetRefCount() != 1 || thisType->GetClassDefPointer() != classDef ||
        TypeState(*thisType) != thisTypeMade) {
        thisType = XiObjectTypeOf(classDef);
        thisTypeMade = TypeState(*thisType);
    }
    return thisType;
}

void XiResActionUserFunctionImp::Clone(XiResAction& out) const {
    out = XiResAction(new XiResActionUserFunctionImp(*this));
}
