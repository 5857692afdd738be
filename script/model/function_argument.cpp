/*
 * Turns one declared parameter of a script function from resource text into a variable of the
 * function's local scope, and moves call values through that variable. Reading settles type,
 * default and direction; tying it to a scope makes or finds the variable; binding rewrites and
 * checks the caller's expression; running converts, copies or shares its value. Binding and
 * passing share one acceptance test, so a call refused early and one refused late follow the same
 * rule. The variable belongs to the scope and is held here by raw pointer, so the scope must
 * outlive its use. A by-reference pass has to be followed by the restore step before the next
 * pass.
 */
#include "script/model/function_argument.h"
#include "script/model/value_object.h"

#include <cassert>
#include <typeinfo>

#include "core/defs/resource_reader.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/variable.h"
#include "script/model/action_expression.h"
#include "script/model/class_def.h"
#include "script/model/expr_parser.h"
#include "script/model/function_def.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

void ReportToContext(const XiResVariableContext& context, int32_t id, const XiString& text) {
    XiString message;
    LookupString(message, id, text);
    context->GetErrors()->Report(1, message);
}

// Makes a new type object on each call, so setting the class on it cannot alter a type held
// elsewhere.
XiValueType ObjectTypeOf(const XiResClassDef& classDef) {
    XiValueType type(new XiValueTypeImp(XiString(), kXiTypeObject, 0));
    type->SetClassDef(classDef);
    return type;
}

// The class an expression's type names, or the class of the object it holds.
const XiValueObjectDefImp* ExpressionClass(const XiExpr& expression) {
    XiHandle<XiValueObjectDefImp> classDef;
    expression->GetClassDef(classDef);
    // The local handle lets go on return, so the pointer is borrowed: it serves only while
    // something else holds the class. Null means no class was found.
    return classDef.Get();
}

} // namespace

XiResArgumentImp::XiResArgumentImp() = default;

XiResArgumentImp::XiResArgumentImp(XiResourceImp& reader, const XiResVariableContext& context,
                                   XiResFunctionDefImp* owner) {
    if (reader.ExpectComposite()) {
        while (reader.Next())
            ReadProperty(reader, context, owner);
    }
    // Runs even when the node was not composite, so that an argument left without a type is still
    // reported.
    Finish(reader);
}

XiResArgumentImp::XiResArgumentImp(const XiString& name, const XiValueType& type, XiResVariableImp* variable,
                                   bool byReference, bool required)
    : name_(name), type_(type), byReference_(byReference ? 1 : 0), required_(required ? 1 : 0),
      variable_(variable) {}

// The saved value and both cached plain-pass answers are not copied: the copy asks for itself, and
// restoring it before a pass of its own does nothing. It points at the original's variable until
// it is declared in another scope.
XiResArgumentImp::XiResArgumentImp(const XiResArgumentImp& other)
    : XiImp(other), name_(other.name_), type_(other.type_), byReference_(other.byReference_),
      required_(other.required_), variable_(other.variable_), className_(other.className_) {
    if (other.defaultValue_.IsSet()) {
        defaultValue_ = XiValue(other.defaultValue_->GetType());
        defaultValue_->Assign(other.defaultValue_);
    }
}

void XiResArgumentImp::Clone(XiResArgument& out) const {
    out = XiMake<XiResArgumentImp>(*this);
}

bool XiResArgumentImp::ReadProperty(XiResourceImp& reader, const XiResVariableContext& context,
                                    XiResFunctionDefImp* owner) {
    switch (reader.GetKeywordId()) {
    case kXiKwVariableName:
        name_ = reader.GetName();
        break;
    case kXiKwArgumentByReference:
        byReference_ = reader.GetBoolean() ? 1 : 0;
        break;
    case kXiKwArgumentDefault:
        // A default is kept only if the type is already known, so the type has to be read before
        // it.
        ReadDefault(reader);
        break;
    case kXiKwArgumentOptional:
        // The property states the opposite of the field: optional true stores required 0.
        required_ = reader.GetBoolean() ? 0 : 1;
        break;
    case kXiKwClassName:
        ReadClass(reader, context, owner);
        break;
    case kXiKwNamedType:
        if (type_.IsSet()) {
            XiString function;
            // Without an owner the function's name stays empty in the message.
            if (owner)
                owner->GetName(function);
            XiReportThroughReader(reader, kXiMsgTypeGivenTwice, name_, function);
        } else {
            XiResVariableImp::FindTypeInScope(reader, context.Get(), type_);
        }
        break;
    default:
        // A keyword not handled above may still describe the type; it is unknown only once the
        // type reader refuses it too.
        if (!XiResVariableImp::ReadTypeProperty(reader, type_))
            reader.ReportUnknownProperty();
        break;
    }
    return true;
}

void XiResArgumentImp::ReadDefault(XiResourceImp& reader) {
    ActionExpression expression;
    expression.Read(reader);
    // Only context-free expressions (literals and the like) bind here.
    const XiResVariableContext empty = XiMake<XiResVariableContextImp>();
    // When binding fails or no type is known yet, the default and the required flag stay as they
    // were.
    if (!expression.Bind(XiResScope(empty), XiHandle<XiExprParserImp>()) || type_.IsEmpty())
        return;
    XiValue value;
    expression.Evaluate(value, XiExprContext(empty), false);
    // The default is held in the argument's declared type, so the literal is converted once here.
    // An expression that gives no value still leaves a set default, a fresh value of that type.
    defaultValue_ = XiValue(type_);
    if (value.IsSet())
        defaultValue_->Assign(value);
    // Having a default is enough to let a call omit the argument, with no separate optional
    // property.
    required_ = 0;
}

void XiResArgumentImp::ReadClass(XiResourceImp& reader, const XiResVariableContext& context,
                                 XiResFunctionDefImp* owner) {
    if (type_.IsSet()) {
        XiString function;
        if (owner)
            owner->GetName(function);
        XiReportThroughReader(reader, kXiMsgTypeGivenTwice, name_, function);
        return;
    }
    className_ = reader.GetName();
    XiResClassDef classDef;
    XiResVariableImp::FindClassInScope(classDef, className_, context.Get());
    if (classDef.IsEmpty())
        return; // resolved when a call is bound
    type_ = ObjectTypeOf(classDef);
    // A name left beside an empty type marks a class still to be found, which Finish does not
    // report; once the type is known the name is dropped.
    className_.Empty();
}

void XiResArgumentImp::Finish(XiResourceImp& reader) {
    if (type_.IsEmpty()) {
        if (className_.IsEmpty())
            XiReportThroughReader(reader, kXiMsgArgumentWithoutType, name_);
        return;
    }
    // A fixed string needs a length of at least 1, while a variable string must carry none: length
    // 20 passes for the first and is reported for the second, length 0 the other way round.
    if (type_->GetTypeCode() == kXiTypeString && type_->GetLength() < 1)
        XiReportThroughReader(reader, kXiMsgStringWithoutLength);
    else if (type_->GetTypeCode() == kXiTypeVarString && type_->GetLength() > 0)
        XiReportThroughReader(reader, kXiMsgVarStringWithLength);
}

void XiResArgumentImp::DeclareVariable(const XiResVariableContext& local) {
    if (type_.IsEmpty() || local.IsEmpty())
        return;
    XiHandle<XiVariableImp> existing;
    local->LookupVariable(existing, name_);
    if (existing.IsSet()) {
        // A variable of another kind under the same name leaves the pointer null; a later pass of
        // an actual then ends with kXiPassTypeCheckFailed.
        variable_ =
            existing.HoldsKind<XiResVariableImp>() ? static_cast<XiResVariableImp*>(existing.Get()) : nullptr;
        // The cached answer belongs to the former variable, so it must be cleared wherever the
        // pointer changes.
        variablePlain_ = kPlainPassUnasked;
        return;
    }
    auto variable = XiMake<XiResVariableImp>(name_, type_);
    variable->SetReferenceVariable(byReference_ != 0);
    if (defaultValue_.IsSet())
        variable->SetInitialValue(defaultValue_);
    // The pointer is kept only if the scope took the variable; otherwise the local handle is its
    // last owner and the pointer would dangle.
    if (local->AddVariable(variable, false)) {
        variable_ = variable.Get();
        variablePlain_ = kPlainPassUnasked;
    }
}

void XiResArgumentImp::ResolveClassName(const XiResVariableContext& context) {
    // A variable already tied means the type was known, so repeated calls do nothing.
    if (variable_)
        return;
    if (className_.IsEmpty()) {
        ReportToContext(context, kXiMsgUnknownClass, className_);
        return;
    }
    XiResClassDef classDef;
    XiResVariableImp::FindClassInScope(classDef, className_, context.Get());
    if (classDef.IsEmpty()) {
        ReportToContext(context, kXiMsgUnknownClass, className_);
        return;
    }
    type_ = ObjectTypeOf(classDef);
    DeclareVariable(context);
}

// Replaces the caller's expression in place with its bound and, where there is one, simplified
// form, which is what PassActual later evaluates. An omitted actual or an untied argument is left
// alone.
void XiResArgumentImp::BindActual(XiExpr& actual, const XiResVariableContext& context) {
    if (actual.IsEmpty() || !variable_)
        return;
    auto parser = XiMake<XiResExprParserImp>(XiResScope(context), false);
    XiExpr bound;
    actual->Bind(bound, XiExprParser(parser));
    actual = bound;
    if (parser->GetErrors()->GetCode() != 0) {
        // Binding collects its errors in the parser's own list, so an earlier error in the context
        // is not mistaken for a failure of this actual.
        parser->GetErrors()->ForwardTo(context->GetErrors());
        return;
    }
    if (actual.IsEmpty())
        return;
    XiExpr simplified;
    actual->Simplify(simplified);
    if (simplified.IsSet())
        actual = simplified;
    actual->TypeCheck(context->GetErrors());
    const int32_t code = actual->GetTypeCode();
    const XiValueType& own = variable_->GetValueHandle()->GetType();
    // By reference both sides share one value, so nothing can be converted: the actual must be an
    // accessor with the very same type code, even where a by-value argument would accept a
    // convertible one.
    if (variable_->IsReferenceVariable()) {
        if (!actual->IsAccessor()) {
            ReportToContext(context, kXiMsgReferenceNeedsVariable, variable_->GetName());
        } else if (code != own->GetTypeCode() ||
                   (code == kXiTypeObject && !Accepts(code, ExpressionClass(actual), true))) {
            ReportToContext(context, kXiMsgReferenceTypeDiffers, variable_->GetName());
        }
        return;
    }
    XiValueType actualType;
    actual->GetType(actualType);
    if (!Accepts(code, ExpressionClass(actual), actualType.IsSet()))
        ReportToContext(context, kXiMsgArgumentNotConvertible, variable_->GetName());
}

bool XiResArgumentImp::Accepts(int32_t code, const XiValueObjectDefImp* actualClass, bool hasType) const {
    const XiValueType& own = variable_ ? variable_->GetValueHandle()->GetType() : type_;
    const int32_t ownCode = own->GetTypeCode();
    if (code == kXiTypeObject && ownCode == kXiTypeObject) {
        const XiValueObjectDefImp* ownClass = own->GetClassDefPointer();
        // The same class first: every class counts as derived from itself.
        return hasType && actualClass &&
               (!ownClass || actualClass == ownClass || actualClass->IsDerivedFrom(ownClass));
    }
    return XiValueImp::CanConvert(code, ownCode);
}

void XiResArgumentImp::PassActual(const XiExpr& actual, const XiResVariableContext&,
                                  const XiResVariableContext& runtime, int32_t& status) {
    if (actual.IsEmpty()) {
        // An omitted actual falls back to the initial value, which DeclareVariable took from the
        // default; the status is not touched.
        if (variable_)
            variable_->ResetToInitialValue();
        return;
    }
    // Nulling the variable keeps the body from seeing the value an earlier call left there.
    auto makeNull = [&](int32_t failure) {
        status = failure;
        if (variable_ && variable_->GetValueHandle().IsSet())
            variable_->GetValueHandle()->SetNull(true);
    };
    if (!variable_ || !actual->TypeCheck(XiError())) {
        makeNull(kXiPassTypeCheckFailed);
        return;
    }
    XiValue value;
    actual->Evaluate(value, XiExprContext(runtime));
    if (value.IsEmpty()) {
        makeNull(kXiPassNoValue);
        return;
    }
    const int32_t code = value->GetTypeCode();
    const XiValueObjectDefImp* actualClass = nullptr;
    XiHandle<XiValueObjectImp> object;
    if (code == kXiTypeObject) {
        object = value->GetObject();
        XiHandle<XiValueObjectDefImp> classDef;
        if (object.IsSet())
            object->GetClass(classDef);
        // The instance's own class decides, so an object of a derived class held under a base type
        // is judged as derived. The declared class counts only when there is no instance to ask.
        actualClass = classDef.IsSet() ? classDef.Get() : value->GetType()->GetClassDefPointer();
    }
    XiValueType actualType;
    actual->GetType(actualType);
    if (!Accepts(code, actualClass, actualType.IsSet())) {
        makeNull(kXiPassRefused);
        return;
    }
    if (byReference_) {
        // Must come before the handle is replaced. A second pass without a restore between would
        // save the caller's value as the variable's own.
        savedValue_ = variable_->GetValueHandle();
        variable_->SetValueHandle(value);
        return;
    }
    if (type_.IsSet() && type_->GetTypeCode() == kXiTypeObject) {
        PassObject(value);
        return;
    }
    XiValue ignored;
    variable_->SetValue(ignored, value);
}

bool XiResArgumentImp::PassVariableReference(const XiExprImp* actual) {
    if (!TakesVariableReference(actual))
        return false;
    // The cast holds because TakesVariableReference accepts only a node of exactly this class.
    const XiValue& value =
        static_cast<const XiExprVariableImp*>(actual)->GetVariableHandle()->GetValueHandle();
    savedValue_ = variable_->GetValueHandle();
    variable_->SetValueHandle(value);
    return true;
}

bool XiResArgumentImp::TakesVariableReference(const XiExprImp* actual) const {
    const XiValueImp* value = PlainReferenceValue(actual);
    if (!value)
        return false;
    const int32_t code = value->GetTypeCode();
    const XiValueObjectDefImp* actualClass = nullptr;
    if (code == kXiTypeObject) {
        XiHandle<XiValueObjectDefImp> classDef;
        if (XiValueObjectImp* object = value->GetObjectPointer())
            object->GetClass(classDef);
        actualClass = classDef.IsSet() ? classDef.Get() : value->GetType()->GetClassDefPointer();
    }
    return Accepts(code, actualClass, value->GetType().IsSet());
}

const XiValueImp* XiResArgumentImp::PlainReferenceValue(const XiExprImp* actual) const {
    // A derived node may evaluate or type itself its own way.
    if (!byReference_ || !variable_ || !actual || !PlainPass() ||
        typeid(*actual) != typeid(XiExprVariableImp))
        return nullptr;
    const auto* node = static_cast<const XiExprVariableImp*>(actual);
    // Other kinds of node are left to the general evaluation. Null is also returned when the
    // variable holds no value.
    if (node->GetKind() != XiExprVariableImp::kPlain)
        return nullptr;
    // The node's type check and evaluation: the variable's own value.
    return node->GetVariableHandle()->GetValueHandle().Get();
}

bool XiResArgumentImp::AcceptsObject(const XiValueImp& value, const XiValueObjectDefImp* objectClass) const {
    return Accepts(kXiTypeObject, objectClass, value.GetType().IsSet());
}

void XiResArgumentImp::PassObject(const XiValue& value) {
    XiValue own = variable_->GetValueHandle();
    XiHandle<XiValueObjectImp> held = own->GetObject();
    // Script references to the instance from an earlier call may remain; copying into it would
    // change it for their holders, so the variable goes on with a clone.
    if (held.IsSet() && held->GetScriptRefs() != 0) {
        held = held->Clone();
        own->SetObject(held);
    }
    XiHandle<XiValueObjectImp> source = value->GetObject();
    if (source.IsEmpty() || !value->IsInitialised()) {
        own->SetObject(XiHandle<XiValueObjectImp>());
        return;
    }
    if (held.IsEmpty()) {
        // An earlier call left the variable without object: a fresh instance.
        if (XiValueObjectDefImp* classDef = type_->GetClassDefPointer())
            classDef->CreateInstance(held);
        own->SetObject(held);
    }
    // Still empty when the type names no class or no instance was made; the variable then stays
    // without an object.
    if (held.IsSet())
        XiCopyConstructObject(held, source, value);
}

void XiResArgumentImp::RestoreVariable(const XiExpr&, const XiResVariableContext&,
                                       const XiResVariableContext&) {
    // A by-value pass saves nothing, so restoring after it has no effect; the reset below makes a
    // repeated restore harmless too.
    if (savedValue_.IsEmpty() || !variable_)
        return;
    variable_->SetValueHandle(savedValue_);
    savedValue_.Reset();
}
